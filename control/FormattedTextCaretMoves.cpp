// The caret keys: the arrows with Shift and the word key (by word left and right, by paragraph up
// and down), Home and End in their four forms, and the page keys, which scroll and take the caret
// with the page.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"

#include <algorithm>
#include <cmath>

using KeyBindings::Key;

bool FormattedText::handleArrowKeys() {
    switch (currentAction.key) {
    case Key::Left:
        handleLeftArrowKey();
        return true;
    case Key::Right:
        handleRightArrowKey();
        return true;
    case Key::Down:
        handleDownArrowKey();
        return true;
    case Key::Up:
        handleUpArrowKey();
        return true;
    default:
        return false;
    }
}

bool FormattedText::handlePageKeys(bool inhibit) {
    const Key key = currentAction.key;
    if (key != Key::Home && key != Key::End && key != Key::PageUp && key != Key::PageDown)
        return false;
    setInhibitUpdates(inhibit);
    if (key == Key::Home) {
        handleHomeKey();
    } else if (key == Key::End) {
        handleEndKey();
    } else if (vScrollbar) {
        // A control without a vertical bar has nothing to page through.
        movePage(key == Key::PageDown);
    }
    return true;
}

void FormattedText::movePage(bool down) {
    // As in the desktop's other text views, the caret keeps its place on the screen and its column
    // while the page turns, and the next arrow key goes on from there; Shift selects on the way.
    const bool extend = isShiftKeyPressed();
    FTInsertionOffset fixed = doc->getInsertionOffset();
    FTInsertionOffset start, end;
    if (extend) {
        dropEmptySelection();
        fixed = moveCaretToMovingEnd();
        doc->deselectAll();
    } else if (takeSelection(start, end)) {
        doc->setInsertionPoint(down ? end : start, false);
    }
    showCaretIfHidden();
    const int step = getDisplayHeight();
    // Line by line, so that the caret keeps its column, to the last line whose top lies within a page
    // of where it stood; from the first or the last line on to the document's start or end. The view
    // then moves by as much as the caret did, so that the caret keeps its row on the screen exactly:
    // a page is seldom a whole number of lines, and a move of a page would creep a row each time.
    const int column = static_cast<int>(doc->getInsertionPoint()->getCaretOffset(false));
    int top = 0;
    int bottom = 0;
    int scrollBy = down ? step : -step;
    if (findCaretBand(top, bottom)) {
        const int startTop = top;
        const int target = top + (down ? step : -step);
        FTInsertionOffset kept = doc->getInsertionOffset();
        int keptTop = top;
        bool atDocumentEnd = false;
        for (bool first = true;; first = false) {
            const FTInsertionOffset from = doc->getInsertionOffset();
            doc->moveInsertionPointByLine(down ? 1 : -1, column, getDisplayScale());
            const FTInsertionOffset to = doc->getInsertionOffset();
            if ((to == from && to.bias == from.bias) || !findCaretBand(top, bottom)) {
                atDocumentEnd = true;
                break;
            }
            // One line at least, however tall: a line higher than the page is passed, not stuck at.
            if ((down ? top > target : top < target) && !first) {
                doc->setInsertionPoint(kept, false);
                break;
            }
            kept = to;
            keptTop = top;
            if (down ? top >= target : top <= target)
                break;
        }
        // At the document's start or end the view goes a whole page, as far as it can.
        if (!atDocumentEnd)
            scrollBy = keptTop - startTop;
    }
    vScrollTo(vScrollbar->value() + scrollBy);
    const FTInsertionOffset caret = doc->getInsertionOffset();
    if (extend && caret != fixed)
        doc->selectSegment(fixed, caret);
    doc->setMovingEndFromCaret();
    noteKeySelection();
    showCaretIfHidden();
    undo->startNewInsertion(caret);
    setStyleBinding(nullptr);
    callSelectionChangedEvent();
    doc->blinkCaret(true);
    update();
}

namespace {

// The paragraph start (up) or end (down) that Shift with the word key extends to.
FTInsertionOffset paragraphBoundary(FTDocument& doc, const FTInsertionOffset& caret, bool down) {
    FTInsertionOffset x = caret;
    if (down) {
        if (x.offset == doc.getParagraph(x.paragraph)->getLength())
            x.paragraph = std::min(x.paragraph + 1, doc.getParagraphCount() - 1);
        x.offset = doc.getParagraph(x.paragraph)->getLength();
    } else {
        if (x.offset == 0)
            x.paragraph = std::max(x.paragraph - 1, 0);
        x.offset = 0;
    }
    return x;
}

void extendToParagraphBoundary(FTDocument& doc, bool down) {
    const FTInsertionOffset caret = doc.getInsertionOffset();
    const FTInsertionOffset x = paragraphBoundary(doc, caret, down);
    doc.setInsertionPoint(x, false);
    if (doc.isSelected()) {
        FTInsertionOffset start, end;
        doc.getSelectionRange(start, end);
        if (caret == start)
            doc.selectSegment(x, end);
        else
            doc.selectSegment(start, x);
    } else {
        doc.selectSegment(caret, x);
    }
    doc.setMovingEndFromCaret();
}

} // namespace

void FormattedText::noteKeySelection() {
    if (isShiftKeyPressed() && doc->isSelected())
        selectionOfferPending = true;
}

void FormattedText::endCaretMove() {
    noteKeySelection();
    // Every move, Shift ones included, ends the typing step: the next key is a step of its own.
    undo->startNewInsertion(doc->getInsertionOffset());
    scrollToCaret();
    setStyleBinding(nullptr);
}

bool FormattedText::takeSelection(FTInsertionOffset& start, FTInsertionOffset& end) {
    dropEmptySelection();
    if (!doc->isSelected())
        return false;
    doc->getSelectionRange(start, end);
    deselectAll();
    return true;
}

void FormattedText::moveSideways(bool right) {
    if (isShiftKeyPressed()) {
        if (isWordKeyPressed())
            right ? handleShiftOptionRightArrowKey() : handleShiftOptionLeftArrowKey();
        else
            doc->addClusterToSelection(right);
    } else {
        FTInsertionOffset start, end;
        if (takeSelection(start, end)) {
            // To the selection's end that the key points at, and no further.
            doc->setInsertionPoint(right ? end : start, right);
        } else if (isWordKeyPressed()) {
            setInsertionPoint(doc->findWordBoundaryAtInsertion(right, false), false);
        } else {
            doc->moveInsertionPoint(right ? 1 : -1, true);
        }
        doc->setMovingEndFromCaret();
    }
    endCaretMove();
}

void FormattedText::moveVertically(bool down) {
    if (isShiftKeyPressed()) {
        if (isWordKeyPressed())
            down ? handleShiftOptionDownArrowKey() : handleShiftOptionUpArrowKey();
        else
            extendByLine(down);
    } else {
        FTInsertionOffset start, end;
        if (takeSelection(start, end)) {
            // From the selection's end, or from one character before its start, the move goes on.
            if (down)
                doc->setInsertionPoint(end, true);
            else if (const auto before = doc->stepCluster(start, false))
                doc->setInsertionPoint(*before, true);
        }
        if (isWordKeyPressed()) {
            FTInsertionOffset target = paragraphBoundary(*doc, doc->getInsertionOffset(), down);
            if (down)
                target.bias = false;
            setInsertionPoint(target, down);
        } else {
            const int column = static_cast<int>(doc->getInsertionPoint()->getCaretOffset(false));
            doc->moveInsertionPointByLine(down ? 1 : -1, column, getDisplayScale());
        }
        doc->setMovingEndFromCaret();
    }
    endCaretMove();
}

void FormattedText::extendByLine(bool down) {
    // The caret's end goes where Up or Down would take the caret, keeping its column, and the anchor stays:
    // from a line's end the caret goes to the end of the line above or below, never past its paragraph mark.
    const FTInsertionOffset anchor = moveCaretToMovingEnd();
    const int column = static_cast<int>(doc->getInsertionPoint()->getCaretOffset(false));
    doc->deselectAll();
    doc->moveInsertionPointByLine(down ? 1 : -1, column, getDisplayScale());
    const FTInsertionOffset caret = doc->getInsertionOffset();
    if (caret != anchor)
        doc->selectSegment(anchor, caret);
    doc->setMovingEndFromCaret();
}

void FormattedText::handleLeftArrowKey() {
    moveSideways(false);
}

void FormattedText::handleRightArrowKey() {
    moveSideways(true);
}

void FormattedText::handleUpArrowKey() {
    moveVertically(false);
}

void FormattedText::handleDownArrowKey() {
    moveVertically(true);
}

void FormattedText::extendByWord(bool forward) {
    moveCaretToMovingEnd();
    const FTInsertionOffset caret = doc->getInsertionOffset();
    if (doc->isSelected()) {
        FTInsertionOffset start, end;
        doc->getSelectionRange(start, end);
        // Shrinking when the caret stands at the end this move pulls inward; past the selection's
        // other end the boundary is searched again and the selection turns around.
        FTInsertionOffset boundary =
            doc->findWordBoundaryAtInsertion(forward, caret == (forward ? start : end));
        if (forward ? boundary > end : boundary < start)
            boundary = doc->findWordBoundaryAtInsertion(forward, false);
        doc->setInsertionPoint(boundary, false);
        if (caret == start)
            doc->selectSegment(boundary, end);
        else
            doc->selectSegment(start, boundary);
    } else {
        const FTInsertionOffset boundary = doc->findWordBoundaryAtInsertion(forward, false);
        doc->setInsertionPoint(boundary, false);
        doc->selectSegment(caret, boundary);
    }
    doc->setMovingEndFromCaret();
}

void FormattedText::handleShiftOptionLeftArrowKey() {
    extendByWord(false);
}

void FormattedText::handleShiftOptionRightArrowKey() {
    extendByWord(true);
}

void FormattedText::handleShiftOptionUpArrowKey() {
    moveCaretToMovingEnd();
    extendToParagraphBoundary(*doc, false);
}

void FormattedText::handleShiftOptionDownArrowKey() {
    moveCaretToMovingEnd();
    extendToParagraphBoundary(*doc, true);
}

FTInsertionOffset FormattedText::moveCaretToMovingEnd() {
    const FTInsertionOffset caret = doc->getInsertionOffset();
    if (!doc->isSelected())
        return caret;
    FTInsertionOffset start, end;
    doc->getSelectionRange(start, end);
    const bool startMoves = doc->getMovingEnd() == FTDocument::MovingEndTagLeft;
    FTInsertionOffset moving = startMoves ? start : end;
    // An end past a paragraph's mark is the start of the next paragraph for the caret.
    if (const FTParagraph* paragraph = doc->getParagraph(moving.paragraph);
        paragraph && moving.offset > paragraph->getLength()) {
        if (moving.paragraph + 1 < doc->getParagraphCount())
            moving = FTInsertionOffset(doc.get(), moving.paragraph + 1, 0, true);
        else
            moving = FTInsertionOffset(doc.get(), moving.paragraph, paragraph->getLength(), false);
    }
    if (caret != moving || caret.bias != moving.bias)
        doc->setInsertionPoint(moving, true);
    return startMoves ? end : start;
}

void FormattedText::extendOrMoveToLineEnd(bool toEnd) {
    const bool shift = isShiftKeyPressed();
    const bool word = isWordKeyPressed();
    // Shift moves the caret's end of the selection; the anchor stays where the selection began.
    const FTInsertionOffset anchor = moveCaretToMovingEnd();
    doc->deselectAll();
    if (word) {
        toEnd ? doc->moveInsertionPointToEnd(true) : doc->moveInsertionPointToBeginning(true);
        composeAroundCaret();
        doc->moveToPage(toEnd ? doc->getNumberOfPages() : 0);
    } else {
        toEnd ? doc->moveInsertionPointToLineEnd(true) : doc->moveInsertionPointToLineStart(true);
    }
    const FTInsertionOffset caret = doc->getInsertionOffset();
    if (shift) {
        if (caret != anchor)
            doc->selectSegment(anchor, caret);
        // The view follows the caret's end.
        update(true, true);
    }
    doc->setMovingEndFromCaret();
    noteKeySelection();
    undo->startNewInsertion(caret);
    setStyleBinding(nullptr);
}

void FormattedText::handleHomeKey() {
    extendOrMoveToLineEnd(false);
}

void FormattedText::handleEndKey() {
    extendOrMoveToLineEnd(true);
}
