/*
 * Moves the caret, and the moving end of the selection, by grapheme cluster, display line or page.
 * Vertical moves choose a paragraph and a line, and moveToLine then turns x into an offset for the
 * insertion point. Growing the selection by a cluster first measures the step at the moving end;
 * addToSelection then reads the range and hands it to one handler per movingEnd state. The
 * handlers edit the range in place and may change movingEnd, so updateSelectionAndMovingEnd has to
 * run after them.
 */
#include "engine/document/FTDocument.h"

#include "engine/document/FTSelectionSupport.h"
#include "engine/foundation/FTClusters.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTScrollbarServices.h"
#include "engine/layout/FTLine.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

using FTSelectionSupport::toInteger;

namespace {

// The last display line of a paragraph; 0 for a paragraph not composed yet.
int lastLineOf(const FTParagraph& paragraph) {
    return std::max(paragraph.getLineCount(), 1) - 1;
}

// The offset at which a display line starts.
int lineStartOf(const FTParagraph& paragraph, int line) {
    const int count = paragraph.getLineCount();
    if (line <= 0 || count == 0)
        return 0;
    return paragraph.getLineLength(0, std::min(line, count) - 1);
}

// The offset at which a display line ends; the paragraph's length on its last line.
int lineEndOf(const FTParagraph& paragraph, int line) {
    const int count = paragraph.getLineCount();
    if (count == 0 || line >= count - 1)
        return paragraph.getLength();
    return paragraph.getLineLength(0, std::max(line, 0));
}

double lineWidthOf(const FTParagraph& paragraph, int line, double scale) {
    FTLine* composed = paragraph.getLine(line);
    return composed ? composed->getWidth(scale) : 0.0;
}

} // namespace

// ---- grapheme clusters ----

int FTDocument::getClusterLength(const FTInsertionOffset& position, bool forward) const {
    // Steps are measured in offsets, not in visible characters. Where a letter and its combining
    // mark take offsets 3 and 4, the step forward from 3 is 2, and so is the step back from 5. The
    // answer is at least 1, so a caller that steps by it makes progress.
    const FTParagraph* paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        return 1;
    const int length = paragraph->getLength();
    const int offset = position.offset;
    // A paragraph end counts one, as does a step from past it.
    if (forward ? offset >= length : (offset <= 0 || offset > length))
        return 1;
    const QString text = paragraph->getText(true);
    const int step =
        forward ? FTClusters::next(text, offset) - offset : offset - FTClusters::previous(text, offset);
    return std::max(step, 1);
}

std::optional<FTInsertionOffset> FTDocument::stepCluster(const FTInsertionOffset& position,
                                                         bool forward) const {
    const int length = getClusterLength(position, forward);
    return position.add(forward ? length : -length);
}

FTInsertionOffset FTDocument::alignToCluster(const FTInsertionOffset& position, bool forward) const {
    const FTParagraph* paragraph = getParagraph(position.paragraph);
    // Paragraph start and end are cluster boundaries already, and offsets outside the text have
    // nothing to align to, so they come back unchanged.
    if (!paragraph || position.offset <= 0 || position.offset >= paragraph->getLength())
        return position;
    FTInsertionOffset aligned = position;
    aligned.offset = FTClusters::align(paragraph->getText(true), position.offset, forward);
    return aligned;
}

// ---- caret movement ----

void FTDocument::moveInsertionPoint(int count, bool recompute) {
    if (count == 0)
        return;
    std::optional<FTInsertionOffset> result = getInsertionOffset();
    // A step without a result ends the loop and drops the whole move: the caret stays where it was
    // instead of stopping partway.
    for (int i = 0; i < std::abs(count) && result; ++i)
        result = stepCluster(*result, count > 0);
    if (!result)
        return;
    // An offset between two lines is both the end of one and the start of the next. The bias picks
    // the next line, so the caret shows at its start.
    if (isOffsetBetweenLines(*result))
        result->bias = true;
    insertionPoint->setInsertionPoint(&*result, recompute);
}

void FTDocument::moveInsertionPointByLine(int lines, int x, double scale) {
    if (lines == 0)
        return;
    const FTInsertionOffset position = getInsertionOffset();
    FTParagraph* paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        return;
    if ((lines < 0 && position.isBeginning()) || (lines > 0 && position.isEnd()))
        return;
    int offsetInLine = 0;
    // Widened before the addition, so a very large line count cannot overflow.
    const long long target =
        static_cast<long long>(paragraph->getInsertionLine(position.offset, position.bias, offsetInLine)) +
        lines;
    if (target < 0) {
        if (FTParagraph* previous = getParagraph(position.paragraph - 1))
            moveToLine(previous, lastLineOf(*previous), x, scale);
        else
            insertionPoint->setInsertionPoint(0, 0, false, true);
    } else if (target > lastLineOf(*paragraph)) {
        if (FTParagraph* next = getNextParagraph(position.paragraph))
            moveToLine(next, 0, x, scale);
        else
            moveInsertionPointToEnd(false);
    } else {
        moveToLine(paragraph, static_cast<int>(target), x, scale);
    }
}

void FTDocument::moveInsertionPointInCurrentLine(int x, double scale) {
    const FTInsertionOffset position = getInsertionOffset();
    FTParagraph* paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        return;
    int offsetInLine = 0;
    moveToLine(paragraph, paragraph->getInsertionLine(position.offset, position.bias, offsetInLine), x,
               scale);
}

void FTDocument::moveToLine(FTParagraph* paragraph, int line, int x, double scale) {
    if (!paragraph)
        return;
    line = std::clamp(line, 0, lastLineOf(*paragraph));
    int target = 0;
    // Without a composed line there is nothing to measure, so x only chooses between the
    // paragraph's start and end. Past a line's width lineEndOf is used, because findLineOffset
    // would answer one beyond the paragraph's length on the last line: 16 instead of 15 for lines
    // of 10 and 5.
    if (!paragraph->getLine(line))
        target = x > 0 ? paragraph->getLength() : 0;
    else if (x >= lineWidthOf(*paragraph, line, scale))
        target = lineEndOf(*paragraph, line);
    else
        target = findLineOffset(paragraph, x, line, scale);
    insertionPoint->setInsertionPoint(paragraph->getAbsoluteIndex(), target, false, false);
    // Set after the position, whose call passes a false bias. With x at 0 the caret belongs to the
    // start of this line; elsewhere a shared offset stays at the end of the line that was aimed
    // at.
    insertionPoint->setBias(x == 0);
}

void FTDocument::moveInsertionPointToLineStart(bool recompute) {
    const FTInsertionOffset position = getInsertionOffset();
    FTParagraph* paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        return;
    int offsetInLine = 0;
    const int line = paragraph->getInsertionLine(position.offset, position.bias, offsetInLine);
    // Already shown at the start of its line.
    if (position.bias && offsetInLine == 0)
        return;
    // The true bias matters on wrapped lines: the same offset also ends the line above, and the
    // caret would otherwise show there.
    insertionPoint->setInsertionPoint(position.paragraph, lineStartOf(*paragraph, line), recompute, true);
}

void FTDocument::moveInsertionPointToLineEnd(bool recompute) {
    const FTInsertionOffset position = getInsertionOffset();
    FTParagraph* paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        return;
    int offsetInLine = 0;
    const int line = paragraph->getInsertionLine(position.offset, position.bias, offsetInLine);
    // The false bias keeps the caret at the end of this line rather than at the start of the next,
    // which has the same offset.
    insertionPoint->setInsertionPoint(position.paragraph, std::max(lineEndOf(*paragraph, line), 0), recompute,
                                      false);
}

void FTDocument::moveInsertionPointToBeginning(bool recompute) {
    if (getParagraphCount() == 0)
        return;
    insertionPoint->setInsertionPoint(0, 0, recompute, false);
}

void FTDocument::moveInsertionPointToEnd(bool recompute) {
    const int last = getParagraphCount() - 1;
    if (last < 0)
        return;
    insertionPoint->setInsertionPoint(last, getParagraph(last)->getLength(), recompute, false);
}

int FTDocument::getPageScrollPosition(int page, int maximum) const {
    if (page <= 0)
        return 0;
    const double pitch = parentControl->getScale() * getPageHeightLength() + getPageSpace();
    // The pitch is multiplied before it becomes an integer, so its fraction is not lost on each
    // page: a pitch of 800.5 puts page 4 at 3202, not 3200.
    const int target = toInteger(page * pitch);
    // The outer max also covers a negative maximum, which gives 0.
    return std::max(0, std::min(target, maximum));
}

void FTDocument::moveToPage(int page) {
    FTScrollbarServices* bar = parentControl->getVScrollbar();
    if (!bar)
        return;
    bar->setScrollValue(getPageScrollPosition(page, bar->scrollMaximum()));
}

// ---- extending the selection by characters ----

void FTDocument::addClusterToSelection(bool forward) {
    // The end that moves: the caret without a selection, else the selection's moving end.
    FTInsertionOffset moving = getInsertionOffset();
    if (isSelected() && movingEnd != MovingEndTagNone) {
        FTInsertionOffset start(this);
        FTInsertionOffset end(this);
        getSelectionRange(start, end);
        moving = movingEnd == MovingEndTagLeft ? start : end;
    }
    // Measured at the end that moves, since clusters there may differ in length from those at the
    // caret.
    const int length = getClusterLength(moving, forward);
    addToSelection(forward ? length : -length);
}

void FTDocument::addToSelection(int count) {
    if (count == 0)
        return;
    FTInsertionOffset start(this);
    FTInsertionOffset end(this);
    int length = 0;
    if (isSelected()) {
        getSelectionRange(start, end);
        length = getSelectionLength();
    } else {
        start = getInsertionOffset();
        end = start;
    }
    // The handlers read the lengths of these paragraphs without testing for null, so both ends are
    // checked first.
    if (!getParagraph(start.paragraph) || !getParagraph(end.paragraph))
        return;
    bool result = false;
    switch (movingEnd) {
    case MovingEndTagNone:
        result = addToSelectionMovingEndNone(count, length, start, end);
        break;
    case MovingEndTagLeft:
        result = addToSelectionMovingEndLeft(count, length, start, end);
        break;
    case MovingEndTagRight:
        result = addToSelectionMovingEndRight(count, length, start, end);
        break;
    }
    // Also called when a handler answers false, as after a collapse, where the handler has already
    // cleared movingEnd and placed the caret.
    updateSelectionAndMovingEnd(result, start, end);
    insertionPoint->calculateCaretOffset();
}

// A negative count grows the selection, a positive one shrinks it. With 4 to 9 selected in one
// paragraph, a count of 5 collapses it to a caret at 9; a count of 7 carries the start to 11, past
// the fixed end, so the range becomes 9 to 11 and the right end moves from then on.
bool FTDocument::addToSelectionMovingEndLeft(int count, int length, FTInsertionOffset& start,
                                             FTInsertionOffset& end) {
    if (count < 0) {
        start = start.add(count).value_or(start);
        // A start at the end of a paragraph takes in none of its characters, so it goes one
        // cluster further back. An empty paragraph has no cluster to take and is left alone.
        if (start.isEndOfParagraph() && getParagraph(start.paragraph)->getLength() > 0)
            start = stepCluster(start, false).value_or(start);
        if (start.isBetweenLines())
            start.bias = true;
        return true;
    }
    if (length > 0 && count == length) {
        movingEnd = MovingEndTagNone;
        if (getParagraph(end.paragraph)->getLength() == 0)
            end = end.add(1).value_or(end);
        insertionPoint->setInsertionPoint(&end, true);
        return false;
    }
    const FTInsertionOffset moved = start.add(count).value_or(start);
    if (moved.compare(end) > 0) {
        start = end;
        end = moved;
        movingEnd = MovingEndTagRight;
    } else {
        start = moved;
    }
    return true;
}

// Mirrors the left-end handler. With 4 to 9 selected in one paragraph, a count of -5 leaves a
// caret at 4, and -7 moves the end to 2: the range becomes 2 to 4 and the left end moves next.
bool FTDocument::addToSelectionMovingEndRight(int count, int length, FTInsertionOffset& start,
                                              FTInsertionOffset& end) {
    if (count >= 1) {
        end = end.add(count).value_or(end);
        // An end at the start of a paragraph holds none of its text yet; one more cluster makes
        // the growth take in something there.
        if (end.isBeginningOfParagraph() && getParagraph(end.paragraph)->getLength() > 0)
            end = stepCluster(end, true).value_or(end);
        else
            end.bias = false;
        return true;
    }
    // Negated in 64 bits, because the smallest int has no positive counterpart.
    if (length >= 1 && -static_cast<long long>(count) == length) {
        movingEnd = MovingEndTagNone;
        insertionPoint->setInsertionPoint(&start, true);
        return false;
    }
    const FTInsertionOffset moved = end.add(count).value_or(end);
    if (moved.compare(start) < 0) {
        end = start;
        start = moved;
        movingEnd = MovingEndTagLeft;
    } else {
        end = moved;
        // While shrinking, an end that lands at the start of a paragraph with text moves back one
        // more, so it does not rest in a paragraph of which nothing is selected.
        if (end.isBeginningOfParagraph() && getParagraph(end.paragraph)->getLength() > 0)
            end = end.add(-1).value_or(end);
    }
    return true;
}

bool FTDocument::addToSelectionMovingEndNone(int count, int length, FTInsertionOffset& start,
                                             FTInsertionOffset& end) {
    // A selection that exists without a moving end is left as it is; a first step needs a plain
    // caret to start from.
    if (length != 0)
        return true;
    const FTInsertionOffset c = getInsertionOffset();
    if (!getParagraph(c.paragraph))
        return false;
    if (count < 0) {
        if (c.isBeginning())
            return false;
        start = c.add(count).value_or(c);
        end = c;
        // Growing backwards from an empty paragraph, the fixed end moves to the end of the
        // paragraph before, so the empty one is not part of the range. The max holds it at
        // paragraph 0.
        if (end.offset == 0 && getParagraph(end.paragraph)->getLength() == 0) {
            end.paragraph = std::max(end.paragraph - 1, 0);
            end.offset = getParagraph(end.paragraph)->getLength();
            end.bias = false;
        }
        movingEnd = MovingEndTagLeft;
        insertionPoint->setInsertionPoint(&start, true);
        return true;
    }
    if (count > 0) {
        if (c.isEnd())
            return false;
        start = c;
        end = c.add(count).value_or(c);
        // An empty paragraph has no characters to span. A single step selects it by giving both
        // ends offset 0 and telling them apart by bias: true at the start, false at the end.
        if (start.offset == 0 && getParagraph(start.paragraph)->getLength() == 0) {
            start.bias = true;
            if (count == 1)
                end = FTInsertionOffset(this, start.paragraph, 0, false);
        }
        movingEnd = MovingEndTagRight;
        insertionPoint->setInsertionPoint(&end, true);
        return true;
    }
    return true;
}
