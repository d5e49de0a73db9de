#include "engine/document/FTParagraphWatcher.h"

#include "engine/document/FTDocument.h"

FTParagraphWatcher::~FTParagraphWatcher() = default;

void FTParagraphWatcher::allParagraphsChanged(FTDocument& document) {
    for (int i = 0; i < document.getParagraphCount(); ++i)
        paragraphChanged(*document.getParagraph(i));
}
