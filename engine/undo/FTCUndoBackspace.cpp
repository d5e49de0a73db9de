/*
 * Replays runs of Backspace and Forward Delete. Undo walks the recorded objects from the latest
 * back to the first and puts them in at the caret, a paragraph as a split and an item as a copy;
 * redo presses the deletion key once for each object. Both depend on the caret being set first and
 * on one object standing for one key press.
 */
#include "engine/undo/FTCUndoBackspace.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/items/FTObject.h"
#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"

#include <algorithm>

FTCUndoDeletionRun::FTCUndoDeletionRun(FTCUndoManager* manager, const QString& name,
                                       const FTInsertionOffset& position)
    : FTCUndoBase(manager, name) {
    paragraphPosition = position.clone();
}

// Counts the recorded paragraphs; the items in the same list stand for characters and join
// nothing.
int FTCUndoDeletionRun::joinCount() const {
    return static_cast<int>(std::count_if(obj.begin(), obj.end(), [](const std::shared_ptr<FTBase>& object) {
        return dynamic_cast<const FTParagraph*>(object.get()) != nullptr;
    }));
}

// With the caret in paragraph 4 and two recorded paragraph ends, the run covers paragraphs 4 to 6
// before the deletion and paragraph 4 alone after it.
FTCUndoBase::Span FTCUndoDeletionRun::spanBefore() const {
    return {paragraphPosition.paragraph, paragraphPosition.paragraph + joinCount()};
}

FTCUndoBase::Span FTCUndoDeletionRun::spanAfter() const {
    return {paragraphPosition.paragraph, paragraphPosition.paragraph};
}

void FTCUndoDeletionRun::insertObject(const FTBase& object) {
    FTDocument& d = document();
    if (const auto* paragraph = dynamic_cast<const FTParagraph*>(&object)) {
        FTParagraph* created = d.insertNewParagraph(d.getInsertionOffset());
        if (!created)
            throw FTCUndoReplayError("a deletion record's paragraph end has no paragraph to split");
        created->copyParagraphStyle(*paragraph, false);
        // A paragraph that was empty gets back its own empty run.
        if (created->getLength() == 0 && paragraph->getLength() == 0 && paragraph->getItemCount() > 0) {
            created->clearItems(-1);
            for (int i = 0; i < paragraph->getItemCount(); ++i)
                created->addObjectFast(paragraph->getItem(i)->clone());
            created->updatePositions(true);
            created->makeDirty();
        }
        // The paragraph left empty by the split had its own empty run, recorded in front of the
        // copy's items when the deletion key merged the two.
        FTParagraph* emptied = d.getParagraph(created->getAbsoluteIndex() - 1);
        if (emptied && emptied->getLength() == 0 && paragraph->getLength() > 0 &&
            paragraph->getItemCount() > 0 && FTItemKinds::isRun(*paragraph->getItem(0)) &&
            paragraph->getItem(0)->getLength() == 0) {
            emptied->setOnlyItem(paragraph->getItem(0)->clone());
        }
        // The next object has to go in behind the restored paragraph end, so the caret moves to
        // the start of the created paragraph.
        d.getInsertionPoint()->setInsertionPoint(created, 0, false, false);
        return;
    }
    const auto* item = dynamic_cast<const FTObject*>(&object);
    if (!item)
        return;
    // A copy goes in, so that the record keeps its own object for the next undo.
    std::shared_ptr<FTObject> copy = item->clone();
    if (FTItemKinds::isPicture(*copy))
        static_cast<FTPicture&>(*copy).setResizeMode(false);
    d.insertObject(copy);
}

void FTCUndoDeletionRun::deleteCharacters(size_t n, bool forward) {
    FTDocument& d = document();
    for (size_t i = 0; i < n; ++i) {
        FTParagraphPtr removed;
        d.deleteCharacter(forward, removed);
        tidyAfterKey();
    }
    // Spell-check marking and composing wait until the whole run is deleted.
    d.markDirtyParagraphsForSpellCheck();
    d.compose();
}

void FTCUndoDeletionRun::redo() {
    FTDocument& d = document();
    d.deselectAll();
    d.setInsertionPoint(paragraphPosition, false);
    d.setResizePicture();
    // Each forward deletion takes what follows the caret, so one key per object from the left end
    // removes the run.
    deleteCharacters(obj.size(), true);
}

FTCUndoBackspace::FTCUndoBackspace(FTCUndoManager* manager, const FTInsertionOffset& position)
    : FTCUndoDeletionRun(manager, QStringLiteral("Backspace"), position) {}

void FTCUndoBackspace::undo() {
    FTDocument& d = document();
    d.deselectAll();
    d.setInsertionPoint(paragraphPosition, false);
    // Backspacing over abc records c, b, a; walking back inserts a, b, c and leaves the caret at
    // the right end, which redo needs as its start.
    for (auto it = obj.rbegin(); it != obj.rend(); ++it)
        insertObject(**it);
    runStart = d.getInsertionOffset();
    hasRunStart = true;
}

void FTCUndoBackspace::redo() {
    // Until an undo has stored the right end, the run is deleted forward from its left end.
    if (!hasRunStart) {
        FTCUndoDeletionRun::redo();
        return;
    }
    FTDocument& d = document();
    d.deselectAll();
    d.setInsertionPoint(runStart, false);
    d.setResizePicture();
    deleteCharacters(obj.size(), false);
}

FTCUndoForwardDelete::FTCUndoForwardDelete(FTCUndoManager* manager, const FTInsertionOffset& position)
    : FTCUndoDeletionRun(manager, QStringLiteral("Forward Delete"), position) {}

void FTCUndoForwardDelete::undo() {
    FTDocument& d = document();
    d.deselectAll();
    // The latest deletion first, each at the caret: every one then meets the paragraphs as its
    // own deletion left them (a join recorded the run of the paragraph it joined at that time).
    for (auto it = obj.rbegin(); it != obj.rend(); ++it) {
        // Inserting can move the caret, so it is set back each time: abc was recorded as a, b, c,
        // and c, then b, then a go in at the same place.
        d.setInsertionPoint(paragraphPosition, false);
        insertObject(**it);
    }
    d.setInsertionPoint(paragraphPosition, false);
}
