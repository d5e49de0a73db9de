/*
 * Holds the document's selection as two stored ends plus a mark for which end moves, and passes
 * caret work on to insertionPoint. selectSegment orders and clamps two positions, drops the old
 * selection, stores the new ends through setSelectionRange, which notifies the control, and then
 * records the moving end. While a picture is being resized, getSelectionRange derives the range
 * from that picture instead, so the queries built on it treat the picture as the selection. Resize
 * state is a picture, its paragraph and a handle number, which are set and dropped together.
 */
#include "engine/document/FTDocument.h"

#include "engine/document/FTSelectionSupport.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTItemKinds.h"

#include <algorithm>
#include <utility>

namespace {

// Brings a selection end into the document: a paragraph past the last becomes the end of the
// document, an offset past the last paragraph's length its length (nothing follows the last
// paragraph), and elsewhere an offset beyond the paragraph mark the position after the mark.
// A start beyond its paragraph's end stands at the start of the next paragraph, so that it names
// no character of the paragraph it was written on.
void clampEnd(const FTDocument& doc, FTInsertionOffset& position, bool isStart) {
    const int last = doc.getParagraphCount() - 1;
    // An empty document or a negative paragraph index leaves the position as it came, since there
    // is no paragraph to measure it against.
    if (last < 0 || position.paragraph < 0)
        return;
    if (position.paragraph > last) {
        position.paragraph = last;
        position.offset = doc.getParagraph(last)->getLength();
        position.bias = false;
        return;
    }
    const int length = doc.getParagraph(position.paragraph)->getLength();
    if (position.paragraph == last) {
        if (position.offset > length) {
            position.offset = length;
            position.bias = false;
        }
    } else if (isStart && position.offset > length) {
        // With a paragraph of length 5 that is not the last, offset 6 lies after its mark: a start
        // there becomes offset 0 of the next paragraph, while an end stays at 6. An end at offset
        // 9 is cut back to 6.
        ++position.paragraph;
        position.offset = 0;
        position.bias = true;
    } else if (position.offset > length + 1) {
        position.offset = length + 1;
        position.bias = false;
    }
}

} // namespace

// ---- selection state ----

bool FTDocument::isSelected() const {
    return isInResizeMode() || selectEnd.isSet();
}

// The resized picture takes precedence over the stored ends. Offsets lie between characters, so a
// picture at position 4 gives a start of 3 and an end one step on; if that step yields no
// position, the range collapses to its start.
void FTDocument::getSelectionRange(FTInsertionOffset& start, FTInsertionOffset& end) const {
    auto* self = const_cast<FTDocument*>(this);
    if (isInResizeMode() && resizeParagraph) {
        start = FTInsertionOffset(self, resizeParagraph->getAbsoluteIndex(),
                                  resizePicture->getStartPosition() - 1, false);
        end = start.add(1).value_or(start);
        return;
    }
    start = FTInsertionOffset(self, selectStart.paragraph, selectStart.offset, selectStart.bias);
    end = FTInsertionOffset(self, selectEnd.paragraph, selectEnd.offset, selectEnd.bias);
}

// Clears only the stored ends. Resize mode is left as it is, so isSelected can still answer true
// afterwards.
void FTDocument::setSelectionRange() {
    selectStart.clear();
    selectEnd.clear();
    parentControl->callSelectionChangedEvent();
}

// A null, unset or reversed pair clears the selection instead of being stored; equal ends are
// accepted. The ends are rebuilt with this document as their owner, and their bias is settled only
// once both are in place.
void FTDocument::setSelectionRange(const FTInsertionOffset* start, const FTInsertionOffset* end) {
    if (!start || !end || start->compare(*end) > 0 || !start->isSet() || !end->isSet()) {
        setSelectionRange();
        return;
    }
    selectStart = FTInsertionOffset(this, start->paragraph, start->offset, start->bias);
    selectEnd = FTInsertionOffset(this, end->paragraph, end->offset, end->bias);
    FTInsertionOffset::setRelativeEndBias(selectStart, selectEnd);
    parentControl->callSelectionChangedEvent();
}

// Takes the indexes as given, neither ordering nor clamping them, so callers pass the earlier end
// first and stay within the paragraphs. selectSegment is the entry for positions that may be
// reversed or out of range.
void FTDocument::setSelectionRange(int startParagraph, int startOffset, int endParagraph, int endOffset) {
    selectStart = FTInsertionOffset(this);
    selectEnd = FTInsertionOffset(this);
    selectStart.set(startParagraph, startOffset);
    selectEnd.set(endParagraph, endOffset);
    FTInsertionOffset::setRelativeEndBias(selectStart, selectEnd);
    parentControl->callSelectionChangedEvent();
}

void FTDocument::selectSegment(const FTInsertionOffset& startPosition, const FTInsertionOffset& endPosition) {
    if (parentControl->InhibitSelections())
        return;
    if (!startPosition.isSet() || !endPosition.isSet() || getParagraphCount() == 0)
        return;
    // Working on local copies keeps the caller's positions unchanged by the swap and the clamping,
    // and keeps them valid when the old selection is cleared below.
    FTInsertionOffset start(this, startPosition.paragraph, startPosition.offset, startPosition.bias);
    FTInsertionOffset end(this, endPosition.paragraph, endPosition.offset, endPosition.bias);
    // The first position given is where the selection is held, the second the end that Shift keys move.
    const bool backward = start.compare(end) > 0;
    // A selection held at paragraph 2, offset 5 and dragged back to paragraph 1, offset 3 is
    // stored as (1,3) to (2,5), with the left end recorded as the moving one.
    if (backward)
        std::swap(start, end);
    clampEnd(*this, start, true);
    clampEnd(*this, end, false);
    // Clamping a start past its paragraph's end may carry it past an end in that paragraph.
    if (start.compare(end) > 0)
        start = end;
    FTInsertionOffset::setRelativeEndBias(start, end);
    // Dropping the old selection first also puts the caret back where it was. The control
    // therefore hears of two changes when one selection replaces another.
    if (isSelected())
        deselectAll();
    setSelectionRange(&start, &end);
    // Set after the range is stored, from the order in which the positions were given, because the
    // stored ends no longer show it. Equal positions count as forward.
    movingEnd = backward ? MovingEndTagLeft : MovingEndTagRight;
    insertionPoint->setCaretState(false);
}

void FTDocument::selectSegment(int startParagraph, int startOffset, int endParagraph, int endOffset) {
    selectSegment(newInsertionOffset(startParagraph, startOffset),
                  newInsertionOffset(endParagraph, endOffset));
}

void FTDocument::selectAll() {
    if (parentControl->InhibitSelections() || getParagraphCount() == 0)
        return;
    // Resize mode has to end first, or getSelectionRange would go on reporting the picture rather
    // than the whole text.
    setResizePicture();
    const int last = getParagraphCount() - 1;
    // The end is the last paragraph's length, not one more, because no position follows the last
    // paragraph.
    setSelectionRange(0, 0, last, getParagraph(last)->getLength());
    insertionPoint->setCaretState(false);
}

void FTDocument::deselectAll() {
    if (!isSelected())
        return;
    // The caret is read before the ends are cleared and put back afterwards, so removing a
    // selection does not move it.
    const FTInsertionOffset caret = getInsertionOffset();
    setSelectionRange();
    setInsertionPoint(&caret, false);
}

// Sends the current range through selectSegment again, which clamps it to the paragraphs as they
// now stand.
void FTDocument::reselect() {
    if (parentControl->InhibitSelections() || !isSelected())
        return;
    FTInsertionOffset start(this);
    FTInsertionOffset end(this);
    getSelectionRange(start, end);
    // The range is already in order, so selectSegment would record the right end as moving; the
    // earlier value is kept here and restored.
    const MovingEndTag moving = movingEnd;
    selectSegment(start, end);
    movingEnd = moving;
}

// A caret at or before the start makes the left end the moving one, and a caret further on the
// right. For a selection from offset 2 to 8, a caret at 2 gives left and one at 8 gives right.
void FTDocument::setMovingEndFromCaret() {
    if (!isSelected()) {
        movingEnd = MovingEndTagNone;
        return;
    }
    FTInsertionOffset start(this);
    FTInsertionOffset end(this);
    getSelectionRange(start, end);
    // compare answers -1 for an unset caret, which so counts as standing at the start.
    movingEnd = insertionPoint->position().compare(start) <= 0 ? MovingEndTagLeft : MovingEndTagRight;
}

void FTDocument::updateSelectionAndMovingEnd(bool select, const FTInsertionOffset& startPosition,
                                             const FTInsertionOffset& endPosition) {
    deselectAll();
    if (!select) {
        movingEnd = MovingEndTagNone;
        return;
    }
    FTInsertionOffset start = startPosition;
    FTInsertionOffset end = endPosition;
    // The caret goes to the very end that the selection keeps.
    if (start.isSet() && end.isSet() && getParagraphCount() > 0) {
        // Repeats the ordering and clamping of selectSegment, since that method adjusts its own
        // copies and hands nothing back.
        if (start.compare(end) > 0)
            std::swap(start, end);
        clampEnd(*this, start, true);
        clampEnd(*this, end, false);
        if (start.compare(end) > 0)
            start = end;
    }
    // movingEnd is an input here: it decides where the caret goes, so the value that selectSegment
    // writes is overwritten with the earlier one. Anything but the right tag puts the caret at the
    // start.
    const MovingEndTag moving = movingEnd;
    selectSegment(start, end);
    movingEnd = moving;
    setInsertionPoint(movingEnd == MovingEndTagRight ? &end : &start, false);
}

// Stores each position with its paragraph's id and length, so that setSelectionState can tell
// whether the paragraph has changed since. A missing paragraph is recorded as -1 for both.
FTDocument::SelectionState FTDocument::getSelectionState() const {
    const auto place = [this](const FTInsertionOffset& position) {
        const FTParagraph* paragraph = getParagraph(position.paragraph);
        return SelectionState::Place{position, paragraph ? paragraph->getId() : -1,
                                     paragraph ? paragraph->getLength() : -1};
    };
    SelectionState state;
    state.caret = place(insertionPoint->position());
    // Looks at the stored end rather than isSelected, so a picture in resize mode does not count
    // as a selection in the saved state.
    state.selected = selectEnd.isSet();
    if (state.selected) {
        state.start = place(selectStart);
        state.end = place(selectEnd);
    }
    state.movingEnd = movingEnd;
    state.column = insertionPoint->getCaretOffset(false);
    return state;
}

bool FTDocument::setSelectionState(const SelectionState& state) {
    // A place still holds if the same index has a paragraph with the same id and length. An edit
    // that keeps the length passes, as the offset still fits.
    const auto stands = [this](const SelectionState::Place& place) {
        const FTParagraph* paragraph = getParagraph(place.position.paragraph);
        return paragraph && paragraph->getId() == place.paragraphId &&
               paragraph->getLength() == place.paragraphLength;
    };
    // Every place is checked before anything changes, so a false result leaves selection, caret
    // and moving end untouched.
    if (!stands(state.caret) || (state.selected && (!stands(state.start) || !stands(state.end))))
        return false;
    if (state.selected) {
        setSelectionRange(state.start.position, state.end.position);
        insertionPoint->setCaretState(false);
    } else if (selectEnd.isSet()) {
        setSelectionRange();
    }
    movingEnd = state.movingEnd;
    insertionPoint->setInsertionPoint(&state.caret.position, false);
    insertionPoint->setCaretOffset(state.column);
    return true;
}

int FTDocument::getSelectionLength() const {
    if (!isSelected())
        return 0;
    FTInsertionOffset start(const_cast<FTDocument*>(this));
    FTInsertionOffset end(const_cast<FTDocument*>(this));
    getSelectionRange(start, end);
    if (!getParagraph(start.paragraph) || !getParagraph(end.paragraph))
        return 0;
    // Equal ends normally count as nothing, but a start with bias set and an end without it count
    // as one.
    if (start.compare(end) == 0)
        return start.bias && !end.bias ? 1 : 0;
    int length = end - start;
    // An end in an empty paragraph has no character there to count, so the paragraph itself adds
    // one.
    if (end.isEndOfParagraph() && getParagraph(end.paragraph)->getLength() == 0)
        ++length;
    return length;
}

bool FTDocument::isPositionSelected(const FTInsertionOffset& position) const {
    if (!isSelected())
        return false;
    FTInsertionOffset start(const_cast<FTDocument*>(this));
    FTInsertionOffset end(const_cast<FTDocument*>(this));
    getSelectionRange(start, end);
    // Both ends are included, so a position exactly at the start or the end counts as selected.
    return position.compare(start) >= 0 && position.compare(end) <= 0;
}

// Without a selection both indexes name the caret's paragraph, so callers can treat the two cases
// alike.
void FTDocument::getSelectedParagraphIndexes(int& first, int& last) const {
    if (isSelected()) {
        FTInsertionOffset start(const_cast<FTDocument*>(this));
        FTInsertionOffset end(const_cast<FTDocument*>(this));
        getSelectionRange(start, end);
        first = start.paragraph;
        last = end.paragraph;
        return;
    }
    first = insertionPoint->position().paragraph;
    last = first;
}

std::vector<FTParagraph*> FTDocument::getSelectedParagraphs() const {
    std::vector<FTParagraph*> list;
    if (isSelected()) {
        int first = 0;
        int last = 0;
        getSelectedParagraphIndexes(first, last);
        // A negative first index is raised to 0 and missing paragraphs are skipped, so the list
        // holds no null entries.
        for (int i = std::max(first, 0); i <= last; ++i) {
            if (FTParagraph* paragraph = getParagraph(i))
                list.push_back(paragraph);
        }
        return list;
    }
    if (FTParagraphServices* current = insertionPoint->getCurrentParagraph())
        list.push_back(current->asParagraph());
    return list;
}

// ---- the caret ----

FTInsertionOffset FTDocument::getInsertionOffset() const {
    return insertionPoint->getOffset();
}

void FTDocument::setInsertionPoint(const FTInsertionOffset* position, bool recompute) {
    if (!position)
        return;
    insertionPoint->setInsertionPoint(position, recompute);
}

void FTDocument::setInsertionPoint(FTParagraph* paragraph, int offset, bool recompute) {
    if (!paragraph)
        return;
    insertionPoint->setInsertionPoint(paragraph, offset, recompute, false);
}

void FTDocument::setInsertionPoint(int paragraphIndex, int offset, bool recompute) {
    insertionPoint->setInsertionPoint(paragraphIndex, offset, recompute, false);
}

// Takes over paragraph and offset but not the bias, which starts as false.
FTInsertionOffset FTDocument::newInsertionOffset(const FTInsertionOffset& position) {
    return FTInsertionOffset(this, position.paragraph, position.offset, false);
}

FTInsertionOffset FTDocument::newInsertionOffset(int paragraphIndex, int offset) {
    return FTInsertionOffset(this, paragraphIndex, offset, false);
}

void FTDocument::blinkCaret(bool on) {
    insertionPoint->setCaretState(on);
}

void FTDocument::resetInsertionCaret() {
    insertionPoint->reset();
    if (getParagraphCount() > 0)
        insertionPoint->setInsertionPoint(0, 0, true, true);
}

// ---- picture resize mode ----

void FTDocument::setResizePicture(const std::shared_ptr<FTPicture>& picture, FTParagraph* paragraph,
                                  int handle) {
    if (!picture || !paragraph)
        throw FTNilObjectError("FTDocument::setResizePicture: no picture or paragraph");
    // Ends any earlier resize before the lookup, so that resize is over even if the paragraph
    // turns out not to belong to the document and the exception is thrown.
    setResizePicture();
    resizeParagraph = getParagraphPtr(findParagraphIndex(paragraph->getId()));
    if (!resizeParagraph)
        throw FTNilObjectError("FTDocument::setResizePicture: the paragraph is not in the document");
    resizePicture = picture;
    resizeHandle = handle;
    picture->setResizeMode(true);
}

void FTDocument::setResizePicture() {
    if (resizeParagraph)
        resizeParagraph->deselectResizePictures();
    // The picture may already have left its paragraph (deleted while being resized).
    if (resizePicture)
        resizePicture->setResizeMode(false);
    resizePicture.reset();
    resizeParagraph.reset();
    resizeHandle = -1;
}

// Drops only the document's own record and sets the handle to 0. The picture's resize flag is not
// changed, unlike in the overload without arguments, which also sets the handle to -1.
void FTDocument::clearResizePicture() {
    resizePicture.reset();
    resizeParagraph.reset();
    resizeHandle = 0;
}

void FTDocument::deselectResizePictures() {
    // The sweep over all paragraphs runs only when a picture is recorded.
    if (resizePicture) {
        for (const auto& paragraph : paragraphs)
            paragraph->deselectResizePictures();
    }
    setResizePicture();
}

FTParagraph* FTDocument::findParagraphContainingPicture(const FTPicture& picture) const {
    for (const auto& paragraph : paragraphs) {
        if (paragraph->containsPicture(picture))
            return paragraph.get();
    }
    return nullptr;
}

void FTDocument::findResizeModePicture(int x, int y) {
    for (const auto& paragraph : paragraphs) {
        if (const auto picture = paragraph->hasResizeModePicture()) {
            setResizePicture(picture, paragraph.get(), x, y);
            return;
        }
    }
    clearResizePicture();
}

void FTDocument::setResizePicture(const std::shared_ptr<FTPicture>& picture, FTParagraph* paragraph, int x,
                                  int y) {
    if (parentControl->ReadOnly() || !picture || !paragraph)
        return;
    FTParagraphPtr held = getParagraphPtr(findParagraphIndex(paragraph->getId()));
    if (!held)
        return;
    FTPage* page = nullptr;
    int picX = 0;
    int picY = 0;
    parentControl->findPictureCoordinates(picture.get(), page, picX, picY);
    const double s = parentControl->getScale();
    resizePicture = picture;
    resizeParagraph = held;
    int handle = 0;
    // Below full scale and outside page view, the point is divided by the scale before the
    // picture's place is subtracted: at scale 0.5, x = 120 becomes 240, and with picX = 200 the
    // handle test gets 40.
    if (s < 1.0 && !parentControl->isPageViewMode()) {
        handle = picture->isPointInHandle(FTSelectionSupport::toInteger(x / s) - picX,
                                          FTSelectionSupport::toInteger(y / s) - picY);
    } else {
        int pageIndex = 0;
        int px = 0;
        int py = 0;
        parentControl->convertDisplayToPageCoordinates(x, y, pageIndex, px, py);
        if (!parentControl->isPageViewMode()) {
            // Outside page view a picture's drawn place counts the scroll, as the display does.
            px += parentControl->getXDisplayPosition();
            py += parentControl->getYDisplayPosition();
        }
        handle = picture->isPointInHandle(px - picX, py - picY);
    }
    resizeHandle = handle;
    picture->setResizeMode(true);
}

void FTDocument::setResizePicture(const std::shared_ptr<FTPicture>& picture, FTParagraph* paragraph) {
    if (parentControl->ReadOnly() || !picture || !paragraph)
        return;
    FTParagraphPtr held = getParagraphPtr(findParagraphIndex(paragraph->getId()));
    if (!held)
        return;
    resizePicture = picture;
    resizeParagraph = held;
    resizeHandle = 0;
    picture->setResizeMode(true);
    const int index = held->getAbsoluteIndex();
    const int position = picture->getStartPosition();
    // The stored range is empty, both ends at the picture's position. While resize mode lasts,
    // getSelectionRange answers with the picture's own range instead.
    selectSegment(index, position, index, position);
}

void FTDocument::setResizePicture(FTParagraph* paragraph, int position, int x, int y) {
    if (parentControl->ReadOnly() || !paragraph)
        return;
    // Items are looked up by position, and an edit may have left those positions stale.
    paragraph->updatePositions(false);
    const auto item = paragraph->getItem(paragraph->findPictureItem(position));
    if (!item)
        return;
    if (!FTItemKinds::isPicture(*item)) {
        setResizePicture();
        return;
    }
    const auto picture = std::static_pointer_cast<FTPicture>(item);
    // Choosing the same picture again changes nothing, so its handle and the selection stay as
    // they are.
    if (picture == resizePicture)
        return;
    setResizePicture(picture, paragraph, x, y);
    const int index = paragraph->getAbsoluteIndex();
    const int start = picture->getStartPosition();
    selectSegment(index, start, index, start);
}

void FTDocument::setResizePictureAtOffset(const FTInsertionOffset& offset) {
    FTParagraph* paragraph = getParagraph(offset.paragraph);
    std::shared_ptr<FTObject> item;
    if (paragraph) {
        paragraph->updatePositions(false);
        // The picture sought is the one just after the offset: offset 3 looks up position 4,
        // matching the start that getSelectionRange reports for a picture at 4.
        item = paragraph->getItem(paragraph->findPictureItem(offset.offset + 1));
    }
    if (item && FTItemKinds::isPicture(*item)) {
        const auto picture = std::static_pointer_cast<FTPicture>(item);
        if (picture != resizePicture)
            setResizePicture(picture, paragraph);
        return;
    }
    resizePicture.reset();
    resizeParagraph.reset();
    resizeHandle = -1;
}
