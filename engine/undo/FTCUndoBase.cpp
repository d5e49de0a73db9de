#include "engine/undo/FTCUndoBase.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"

namespace {

FTInsertionOffset unsetPosition() {
    FTInsertionOffset position;
    position.clear();
    return position;
}

} // namespace

FTCUndoBase::FTCUndoBase(FTCUndoManager* manager, const QString& name)
    : FTBase(manager ? manager->getControl() : nullptr), endPosition(unsetPosition()),
      paragraphPosition(unsetPosition()), parent(manager), startPosition(unsetPosition()), undoName(name) {}

FTCUndoBase::~FTCUndoBase() = default;

FTDocument& FTCUndoBase::document() const {
    FTDocument* document = doc;
    if (!document && parentControl)
        document = parentControl->getDoc();
    if (!document)
        throw FTNilObjectError("FTCUndoBase: the record has no document");
    return *document;
}

void FTCUndoBase::tidyAfterKey() const {
    FTDocument& d = document();
    const int caret = d.getInsertionOffset().paragraph;
    for (int index : {caret - 1, caret})
        if (FTParagraph* paragraph = d.getParagraph(index))
            paragraph->optimizeParagraph();
}
