/*
 * Batch notices fall back to one virtual call per paragraph, in list order, for watchers that do
 * not override them.
 */
#include "engine/document/FTParagraphWatcher.h"

#include "engine/document/FTDocument.h"

FTParagraphWatcher::~FTParagraphWatcher() = default;

void FTParagraphWatcher::paragraphsRemoved(FTDocument& document, int first, int count) {
    // With a count of zero nothing is reported.
    for (int i = first; i < first + count; ++i)
        paragraphRemoved(*document.getParagraph(i));
}

void FTParagraphWatcher::allParagraphsChanged(FTDocument& document) {
    for (int i = 0; i < document.getParagraphCount(); ++i)
        paragraphChanged(*document.getParagraph(i));
}
