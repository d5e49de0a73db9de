/*
 * Gives undo records their document and keeps the empty runs on both sides of a change.
 * aboutToReplay takes the runs of the state about to be left, and replayed puts back those of the
 * state just reached, so the two have to enclose each undo or redo.
 */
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

FTDocument* FTCUndoBase::documentIfAny() const {
    // A document set on the record itself goes before the control's.
    if (doc)
        return doc;
    return parentControl ? parentControl->getDoc() : nullptr;
}

FTDocument& FTCUndoBase::document() const {
    FTDocument* document = documentIfAny();
    if (!document)
        throw FTNilObjectError("FTCUndoBase: the record has no document");
    return *document;
}

void FTCUndoBase::takeRunsBefore(int first, int last, int skipFirst, int skipLast) {
    // A manager can start its first typing record before its control has a document.
    if (const FTDocument* document = documentIfAny())
        runsBefore.capture(*document, first, last, skipFirst, skipLast);
}

void FTCUndoBase::adoptRunsBefore(const FTCUndoEmptyRuns& runs) {
    // Runs already taken stay; a later offer cannot replace them.
    if (!runsBefore.isSet())
        runsBefore = runs;
}

void FTCUndoBase::aboutToReplay(bool undoing) {
    if (undoing) {
        const auto [first, last] = spanAfter();
        // The default span, 0 to -1, fails this test and captures nothing.
        if (first <= last)
            runsAfter.capture(document(), first, last);
    } else if (!runsBefore.isSet()) {
        // Unlike the runs after the change, which are taken afresh at each undo, these are kept
        // once set.
        const auto [first, last] = spanBefore();
        if (first <= last)
            runsBefore.capture(document(), first, last);
    }
}

void FTCUndoBase::replayed(bool undoing) {
    (undoing ? runsBefore : runsAfter).restore(document());
}

void FTCUndoBase::tidyAfterKey() const {
    FTDocument& d = document();
    const int caret = d.getInsertionOffset().paragraph;
    // With the caret in paragraph 5 this tidies 4 and then 5; a null paragraph is passed over.
    for (int index : {caret - 1, caret})
        if (FTParagraph* paragraph = d.getParagraph(index))
            paragraph->optimizeParagraph();
}
