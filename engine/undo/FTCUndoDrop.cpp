/*
 * Replays drops, moves and page breaks from stored positions and engine XML: a replay selects a
 * range and deletes it, or sets the insertion point and inserts the XML again. A position fits the
 * state of the document it was measured in, so the order of deletions and insertions matters. The
 * move also learns during undo where its content ends at the origin, and its redo depends on that.
 */
#include "engine/undo/FTCUndoDrop.h"
#include "engine/undo/FTCUndoParagraphAttributes.h"

#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"

using FTCUndoParagraphAttributes::attributesAt;
using FTCUndoParagraphAttributes::setAttributesAt;

// ---- drop ----

FTCUndoDrop::FTCUndoDrop(FTCUndoManager* manager, const FTInsertionOffset& start,
                         const FTInsertionOffset& end, const QString& xml,
                         const FTInsertionOffset& selectStart, const FTInsertionOffset& selectEnd)
    : FTCUndoBase(manager, QStringLiteral("Drop")), selectEnd(selectEnd.clone()),
      selectStart(selectStart.clone()) {
    startPosition = start.clone();
    endPosition = end.clone();
    content = xml;
}

// Content dropped in paragraph 4 and ending in paragraph 6 gives 4 to 4 here and 4 to 6 in
// spanAfter().
FTCUndoBase::Span FTCUndoDrop::spanBefore() const {
    return {startPosition.paragraph, startPosition.paragraph};
}

FTCUndoBase::Span FTCUndoDrop::spanAfter() const {
    return {startPosition.paragraph, endPosition.paragraph};
}

void FTCUndoDrop::undo() {
    FTDocument& d = document();
    d.selectSegment(startPosition, endPosition);
    d.deleteSelected();
}

void FTCUndoDrop::redo() {
    FTDocument& d = document();
    // The insertion would otherwise replace whatever is selected.
    d.deselectAll();
    d.setInsertionPoint(startPosition, false);
    // The dropped content's first paragraph carries the attributes the drop left there.
    d.insertXml(content, true, true);
}

// ---- move ----

FTCUndoMove::FTCUndoMove(FTCUndoManager* manager, const FTInsertionOffset& origin,
                         const FTInsertionOffset& newStart, const FTInsertionOffset& newEnd,
                         const QString& xml, const FTUtilities::ParagraphAttributes& firstPa,
                         const FTUtilities::ParagraphAttributes& lastPa,
                         const std::optional<FTUtilities::ParagraphAttributes>& targetPa)
    : FTCUndoBase(manager, QStringLiteral("Move")), firstPa(firstPa), lastPa(lastPa),
      selectEnd(newEnd.clone()), selectStart(newStart.clone()), targetPa(targetPa) {
    // endPosition stays unset here; the first undo finds it.
    startPosition = origin.clone();
    content = xml;
    // Read from the live document, so the record must be made once the content stands at its new
    // place.
    selectStartPa = attributesAt(document(), selectStart.paragraph);
    selectEndPa = attributesAt(document(), selectEnd.paragraph);
}

void FTCUndoMove::undo() {
    FTDocument& d = document();
    d.deselectAll();
    setAttributesAt(d, selectStart.paragraph, selectStartPa);
    setAttributesAt(d, selectEnd.paragraph, selectEndPa);
    // The new place is emptied before anything returns to the origin, because startPosition counts
    // the text with the content absent from both places.
    d.selectSegment(selectStart, selectEnd);
    d.deleteSelected();
    // Has to follow the deletion: the same paragraph was given selectStartPa above, which would
    // otherwise stay on it.
    if (targetPa)
        setAttributesAt(d, selectStart.paragraph, *targetPa);
    d.markDirtyParagraphsForSpellCheck();
    d.compose();
    d.setInsertionPoint(startPosition, false);
    d.insertXml(content, true, false);
    // The insertion point now stands behind the restored content; redo deletes up to here.
    endPosition = d.getInsertionOffset();
    d.selectSegment(startPosition, endPosition);
    setAttributesAt(d, startPosition.paragraph, firstPa);
    // Written second, so lastPa stands when the content lies within one paragraph.
    setAttributesAt(d, endPosition.paragraph, lastPa);
}

void FTCUndoMove::redo() {
    FTDocument& d = document();
    // Without an earlier undo there is no known range at the origin to delete.
    if (!endPosition.isSet())
        return;
    d.deselectAll();
    d.selectSegment(startPosition, endPosition);
    // The origin goes first, since selectStart was measured with the content already gone from
    // there.
    d.deleteSelected();
    d.markDirtyParagraphsForSpellCheck();
    d.compose();
    d.deselectAll();
    d.setInsertionPoint(selectStart, false);
    d.insertXml(content, false, false);
    d.selectSegment(selectStart, d.getInsertionOffset());
    setAttributesAt(d, selectStart.paragraph, selectStartPa);
    setAttributesAt(d, selectEnd.paragraph, selectEndPa);
}

// ---- page break ----

FTCUndoPageBreak::FTCUndoPageBreak(FTCUndoManager* manager, const FTInsertionOffset& start,
                                   const FTInsertionOffset& end, const QString& xml)
    : FTCUndoBase(manager, QStringLiteral("Page Break")) {
    startPosition = start.clone();
    // An unset end tells spanBefore() that one paragraph was affected.
    if (end.isSet())
        endPosition = end.clone();
    content = xml;
    // Makes the manager drop the empty runs its next typing record takes, as those would predate
    // the break.
    madeBeforeChange = true;
    // Made right before the break goes in; with a selection, its deletion came first.
    if (content.isEmpty())
        takeRunsBefore(startPosition.paragraph, startPosition.paragraph);
}

FTCUndoBase::Span FTCUndoPageBreak::spanBefore() const {
    // A selection from paragraph 3 to 5 gives 3 to 5 before the break and 3 to 4 after it.
    return {startPosition.paragraph, endPosition.isSet() ? endPosition.paragraph : startPosition.paragraph};
}

FTCUndoBase::Span FTCUndoPageBreak::spanAfter() const {
    // The break starts a paragraph of its own after the position.
    return {startPosition.paragraph, startPosition.paragraph + 1};
}

void FTCUndoPageBreak::undo() {
    FTDocument& d = document();
    d.deselectAll();
    // Joins the paragraph that the break started back on, so that startPosition fits the text
    // again before the replaced content goes in.
    d.combineParagraphs(startPosition.paragraph);
    d.setInsertionPoint(startPosition, false);
    if (!content.isEmpty()) {
        d.insertXml(content, true, false);
        d.selectSegment(startPosition, endPosition);
    }
    d.markAllPagesDirty();
}

void FTCUndoPageBreak::redo() {
    FTDocument& d = document();
    d.deselectAll();
    if (!content.isEmpty()) {
        // Non-empty content needs a set endPosition, since the selection is made up to it.
        d.selectSegment(startPosition, endPosition);
        d.deleteSelected();
        d.deselectAll();
    }
    d.setInsertionPoint(startPosition, false);
    d.insertPageBreak(startPosition);
    d.markAllPagesDirty();
}
