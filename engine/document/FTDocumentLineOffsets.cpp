/*
 * Translates between positions on composed display lines and character offsets. A line's start is
 * the summed length of the lines before it, so the answers follow the current line breaks and
 * change when a paragraph is composed anew. For the selection, the lines' own selected state
 * decides which display lines it spans; the caret's line stands in when nothing is selected.
 */
#include "engine/document/FTDocument.h"

#include "engine/foundation/FTInsertionPoint.h"
#include "engine/layout/FTLine.h"

#include <algorithm>
#include <climits>

// The line-based answers of hit testing: offsets on display lines, the lines of the selection, line
// boundaries and document-wide character indexes.

int FTDocument::findLineOffset(const FTParagraph* paragraph, int x, int line, double scale) const {
    if (!paragraph || line < 0)
        return 0;
    const int count = paragraph->getLineCount();
    if (line >= count)
        return paragraph->getLength() + 1;
    FTLine* composed = paragraph->getLine(line);
    // Past the end of the last line the answer is one more than the total: with lines of 10 and 5
    // characters, 16. An x beyond the width of an earlier line is left to findOffsetInLine.
    if (line == count - 1 && x >= composed->getWidth(scale))
        return paragraph->getLineLength(0, count - 1) + 1;
    const int start = line > 0 ? paragraph->getLineLength(0, line - 1) : 0;
    return start + std::max(paragraph->findOffsetInLine(line, std::max(x, 0), scale), 0);
}

void FTDocument::findSelectionLines(int& startParagraph, int& startLine, int& endParagraph,
                                    int& endLine) const {
    if (!isSelected()) {
        const FTInsertionOffset caret = getInsertionOffset();
        const FTParagraph* paragraph = getParagraph(caret.paragraph);
        int line = 0;
        int offsetInLine = 0;
        if (paragraph)
            paragraph->findLine(0, caret.offset, caret.bias, line, offsetInLine);
        startParagraph = endParagraph = caret.paragraph;
        startLine = endLine = line;
        return;
    }
    FTInsertionOffset start(const_cast<FTDocument*>(this));
    FTInsertionOffset end(const_cast<FTDocument*>(this));
    getSelectionRange(start, end);
    startParagraph = start.paragraph;
    endParagraph = end.paragraph;

    const FTParagraph* first = getParagraph(start.paragraph);
    startLine = 0;
    if (first) {
        // The last line stands in when no line reports selected content; the max keeps it at 0 for
        // a paragraph without lines.
        startLine = std::max(first->getLineCount() - 1, 0);
        for (int i = 0; i < first->getLineCount(); ++i) {
            if (first->getLine(i)->isLineSelected()) {
                startLine = i;
                break;
            }
        }
    }

    const FTParagraph* last = getParagraph(end.paragraph);
    if (!last) {
        endLine = 0;
        return;
    }
    // An end before the first character of a paragraph takes in none of its lines, so the
    // selection ends on the last line of the paragraph before.
    if (end.isBeginningOfParagraph()) {
        if (end.paragraph > 0) {
            endParagraph = end.paragraph - 1;
            endLine = std::max(getParagraph(endParagraph)->getLineCount() - 1, 0);
        } else {
            endLine = 0;
        }
        return;
    }
    // The line on which the end stands, unless a line further down shows selected content.
    int offsetInLine = 0;
    last->findLine(0, end.offset, end.bias, endLine, offsetInLine);
    for (int i = last->getLineCount() - 1; i >= 0; --i) {
        if (last->getLine(i)->isLineSelected()) {
            endLine = i;
            break;
        }
    }
}

bool FTDocument::isOffsetBetweenLines(const FTInsertionOffset& position) const {
    if (position.offset == 0)
        return true;
    const FTParagraph* paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        return false;
    int sum = 0;
    for (int i = 0; i < paragraph->getLineCount(); ++i) {
        // The first sum to reach the offset settles it. With lines of 10 and 5, offset 10 is a
        // boundary and offset 7 is not; offset 15 runs out of the loop, as no line follows it.
        if (sum >= position.offset)
            return sum == position.offset;
        sum += paragraph->getLine(i)->getLength();
    }
    return false;
}

int FTDocument::insertionPointToOffset(int paragraph, int offset) const {
    if (paragraph < 0)
        return 0;
    const int count = getParagraphCount();
    // Summed in 64 bits and capped on return, so a long document cannot wrap to a negative index.
    // With paragraphs of 5 and 8, paragraph 1 at offset 3 gives 8.
    long long sum = 0;
    for (int i = 0; i < std::min(paragraph, count); ++i)
        sum += getParagraph(i)->getLength();
    // Past the last paragraph is the end of the document.
    if (paragraph < count)
        sum += std::min(std::max(offset, 0), getParagraph(paragraph)->getLength());
    return static_cast<int>(std::min<long long>(sum, INT_MAX));
}
