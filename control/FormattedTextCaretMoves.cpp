// The caret keys: the arrows with Shift and the word key (by word left and right, by paragraph up
// and down), Home and End in their four forms, and the page keys, which scroll.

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
        const int step = getDisplayHeight();
        const int value = vScrollbar->value() + (key == Key::PageUp ? -step : step);
        vScrollbar->setValue(std::clamp(value, 0, vScrollbar->maximum()));
    }
    return true;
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
    doc.setAnchor();
}

} // namespace

void FormattedText::endCaretMove() {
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
        doc->setAnchor();
    }
    endCaretMove();
}

void FormattedText::moveVertically(bool down) {
    if (isShiftKeyPressed()) {
        if (isWordKeyPressed())
            down ? handleShiftOptionDownArrowKey() : handleShiftOptionUpArrowKey();
        else
            doc->addToSelectionByLine(down ? 1 : -1);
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
        doc->setAnchor();
    }
    endCaretMove();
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
    doc->setAnchor();
}

void FormattedText::handleShiftOptionLeftArrowKey() {
    extendByWord(false);
}

void FormattedText::handleShiftOptionRightArrowKey() {
    extendByWord(true);
}

void FormattedText::handleShiftOptionUpArrowKey() {
    extendToParagraphBoundary(*doc, false);
}

void FormattedText::handleShiftOptionDownArrowKey() {
    extendToParagraphBoundary(*doc, true);
}

void FormattedText::handleHomeKey() {
    const bool shift = isShiftKeyPressed();
    const bool word = isWordKeyPressed();
    FTInsertionOffset start = doc->getInsertionOffset();
    FTInsertionOffset end = start;
    if (doc->isSelected())
        doc->getSelectionRange(start, end);
    if (shift && word) {
        doc->selectSegment(doc->newInsertionOffset(0, 0), end);
        update(true, true);
    } else if (shift) {
        doc->setInsertionPoint(start, false);
        doc->moveInsertionPointToLineStart(true);
        doc->selectSegment(doc->getInsertionOffset(), end);
        update(true, true);
    } else if (word) {
        doc->deselectAll();
        doc->moveInsertionPointToBeginning(true);
        doc->moveToPage(0);
    } else {
        doc->deselectAll();
        doc->moveInsertionPointToLineStart(true);
    }
    doc->setAnchor();
    undo->startNewInsertion(doc->getInsertionOffset());
    setStyleBinding(nullptr);
}

void FormattedText::handleEndKey() {
    const bool shift = isShiftKeyPressed();
    const bool word = isWordKeyPressed();
    FTInsertionOffset start = doc->getInsertionOffset();
    FTInsertionOffset end = start;
    if (doc->isSelected())
        doc->getSelectionRange(start, end);
    if (shift && word) {
        const int last = doc->getParagraphCount() - 1;
        doc->selectSegment(start, doc->newInsertionOffset(last, doc->getParagraph(last)->getLength()));
        update(true, true);
    } else if (shift) {
        doc->setInsertionPoint(end, false);
        doc->moveInsertionPointToLineEnd(true);
        doc->selectSegment(start, doc->getInsertionOffset());
        update(true, true);
    } else if (word) {
        doc->deselectAll();
        doc->moveInsertionPointToEnd(true);
        doc->moveToPage(doc->getNumberOfPages());
    } else {
        doc->deselectAll();
        doc->moveInsertionPointToLineEnd(true);
    }
    doc->setAnchor();
    undo->startNewInsertion(doc->getInsertionOffset());
    setStyleBinding(nullptr);
}
