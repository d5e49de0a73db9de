/*
 * Walks, clamps and compares a caret place made of a paragraph index, an offset and a bias, asking
 * the document for paragraph counts and lengths each time, so nothing about the text is cached
 * here. The set overloads, and add through them, end in checkOffset; constructors, copy, clear and
 * the moveTo methods write the fields without it. A place can therefore go stale when the text
 * changes, until checkOffset runs again. Lengths are read through paragraphAt, which throws
 * FTNilObjectError where the document or paragraph is absent.
 */
#include "engine/foundation/FTInsertionOffset.h"

#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTModelServices.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

FTInsertionOffset::FTInsertionOffset(FTDocumentServices* document) : doc(document) {}

FTInsertionOffset::FTInsertionOffset(FTDocumentServices* document, int paragraphIndex, int characterOffset,
                                     bool biasFlag)
    : bias(biasFlag), offset(std::max(characterOffset, 0)), paragraph(std::max(paragraphIndex, 0)),
      doc(document) {}

FTInsertionOffset FTInsertionOffset::clone() const {
    return FTInsertionOffset(doc, paragraph, offset, bias);
}

void FTInsertionOffset::copy(const FTInsertionOffset& source) {
    paragraph = source.paragraph;
    offset = source.offset;
    bias = source.bias;
}

FTParagraphServices& FTInsertionOffset::paragraphAt(int index) const {
    if (!doc)
        throw FTNilObjectError("FTInsertionOffset: no document");
    FTParagraphServices* p = doc->getParagraph(index);
    if (!p)
        throw FTNilObjectError("FTInsertionOffset: no paragraph " + std::to_string(index));
    return *p;
}

int FTInsertionOffset::lengthOf(int index) const {
    return paragraphAt(index).getLength();
}

void FTInsertionOffset::checkOffset() {
    if (!doc)
        throw FTNilObjectError("FTInsertionOffset::checkOffset: no document");
    // With no paragraphs there is nothing to clamp to, so the values stay as they are.
    const int last = doc->getParagraphCount() - 1;
    if (last < 0)
        return;
    if (paragraph > last) {
        paragraph = last;
        offset = lengthOf(last);
        bias = false;
        return;
    }
    const int length = lengthOf(paragraph);
    if (length == 0) {
        offset = 0;
        bias = true;
    } else if (offset > length + 1) {
        // The place after the paragraph end stays valid: with length 5, offset 6 is kept and 7
        // becomes 6.
        offset = length + 1;
        bias = false;
    }
}

void FTInsertionOffset::set(const FTInsertionOffset* source) {
    if (source) {
        paragraph = source->paragraph;
        offset = source->offset;
        bias = source->bias;
    } else {
        paragraph = 0;
        offset = 0;
        bias = true;
    }
    // The source may belong to another document, so its values are checked against this one's.
    checkOffset();
}

void FTInsertionOffset::set(int paragraphIndex, int characterOffset) {
    // Unlike in the constructor, a negative index is not raised to 0; checkOffset looks it up as
    // given.
    paragraph = paragraphIndex;
    bias = characterOffset < 1;
    offset = std::max(characterOffset, 0);
    checkOffset();
}

void FTInsertionOffset::clear() {
    paragraph = -1;
    offset = -1;
    bias = false;
}

FTParagraphServices* FTInsertionOffset::getParagraphServices() const {
    // Answers null where paragraphAt would throw, so an unset position can be asked for its
    // paragraph.
    if (!doc || paragraph < 0)
        return nullptr;
    return doc->getParagraph(paragraph);
}

FTParagraph* FTInsertionOffset::getParagraph() const {
    FTParagraphServices* p = getParagraphServices();
    return p ? p->asParagraph() : nullptr;
}

bool FTInsertionOffset::isEnd() const {
    if (!doc)
        throw FTNilObjectError("FTInsertionOffset::isEnd: no document");
    const int last = doc->getParagraphCount() - 1;
    return paragraph == last && offset >= lengthOf(last);
}

bool FTInsertionOffset::isBeginningOfParagraph() const {
    const int length = lengthOf(paragraph);
    // In an empty paragraph offset 0 is both start and end, so the bias alone decides: true counts
    // as the beginning, false as the end, never both.
    return length > 0 ? offset == 0 : bias;
}

bool FTInsertionOffset::isEndOfParagraph() const {
    const int length = lengthOf(paragraph);
    return length > 0 ? offset >= length : !bias;
}

bool FTInsertionOffset::isBetweenLines(bool& atLineStart) const {
    const FTParagraphServices& p = paragraphAt(paragraph);
    int lineIndex = 0;
    int offsetInLine = 0;
    p.findLine(0, offset, bias, lineIndex, offsetInLine);
    // Tested before the line's end, so a line of length 0 is reported as a start.
    if (offsetInLine == 0) {
        atLineStart = true;
        return true;
    }
    atLineStart = false;
    return offsetInLine == p.getLineLength(lineIndex, lineIndex);
}

bool FTInsertionOffset::isBetweenLines() const {
    bool atLineStart = false;
    return isBetweenLines(atLineStart);
}

void FTInsertionOffset::moveToBeginning() {
    paragraph = 0;
    offset = 0;
    bias = true;
}

void FTInsertionOffset::moveToBeginningOfParagraph() {
    offset = 0;
    bias = true;
}

void FTInsertionOffset::moveToEnd() {
    if (!doc)
        throw FTNilObjectError("FTInsertionOffset::moveToEnd: no document");
    const FTParagraphServices& last = paragraphAt(doc->getParagraphCount() - 1);
    paragraph = last.getAbsoluteIndex();
    offset = last.getLength();
    bias = false;
}

void FTInsertionOffset::moveToEndOfParagraph() {
    offset = lengthOf(paragraph);
    bias = false;
}

void FTInsertionOffset::moveToNextParagraph() {
    if (!doc)
        throw FTNilObjectError("FTInsertionOffset::moveToNextParagraph: no document");
    // An unset position (-1) passes this test when the document has a paragraph, and moves to the
    // start of paragraph 0.
    if (paragraph + 1 > doc->getParagraphCount() - 1)
        return;
    ++paragraph;
    offset = 0;
    bias = true;
}

void FTInsertionOffset::moveToPreviousParagraph() {
    if (paragraph - 1 < 0)
        return;
    // The length is read before the index changes: if the look-up throws, the position is still
    // whole.
    offset = lengthOf(paragraph - 1);
    --paragraph;
    bias = false;
}

std::optional<FTInsertionOffset> FTInsertionOffset::add(int count) const {
    if (!doc || paragraph < 0 || !doc->getParagraph(paragraph))
        return std::nullopt;
    // Starts at the document's beginning, which is also the answer when the backward walk runs out
    // of paragraphs.
    FTInsertionOffset result(doc, 0, 0, true);
    // 64 bits: a count near the 32-bit limits must not wrap.
    long long u = static_cast<long long>(offset) + count;
    if (count < 0) {
        if (u >= 0) {
            result.set(paragraph, static_cast<int>(u));
        } else {
            // Leaving the paragraph through its start: r characters remain once the walk stands at
            // the end of the paragraph before.
            long long r = -u - 1;
            // From offset 2 with count -5, u is -3 and r is 2; if the paragraph before has length
            // 4, the result is its offset 2. Passing a whole paragraph uses up its length plus one
            // for its end.
            for (int i = paragraph - 1; i >= 0; --i) {
                const int length = lengthOf(i);
                if (r <= length) {
                    result.set(i, static_cast<int>(length - r));
                    break;
                }
                r -= length + 1;
            }
        }
    } else {
        const int length = lengthOf(paragraph);
        if (u <= length) {
            result.set(paragraph, static_cast<int>(u));
        } else {
            // From offset 3 in a paragraph of length 4 with count 4, u is 7 and becomes 2, the
            // offset in the next paragraph. Count 0 comes this way too: from offset length + 1 it
            // gives the next paragraph's start, or the document's end if there is none.
            u -= length + 1;
            const int count_ = doc->getParagraphCount();
            bool placed = false;
            for (int i = paragraph + 1; i < count_; ++i) {
                const int li = lengthOf(i);
                if (u <= li) {
                    result.set(i, static_cast<int>(u));
                    placed = true;
                    break;
                }
                u -= li + 1;
            }
            if (!placed) {
                const int last = count_ - 1;
                result.set(last, lengthOf(last));
            }
        }
    }
    if (result.offset == 0)
        result.bias = true;
    return result;
}

int FTInsertionOffset::findDistance(const FTInsertionOffset& a, const FTInsertionOffset& b) {
    if (a.paragraph == b.paragraph)
        return a.offset - b.offset;
    const bool aIsLater = a.paragraph > b.paragraph;
    const FTInsertionOffset& lo = aIsLater ? b : a;
    const FTInsertionOffset& hi = aIsLater ? a : b;
    // Sums the rest of the earlier paragraph, the paragraphs between and the part of the later
    // one. With lengths 5, 0 and 4, from (0, 2) to (2, 3) is 3 + 1 + 3 = 7.
    long long distance =
        std::llabs(static_cast<long long>(lo.offset) - std::max(lo.lengthOf(lo.paragraph), 1));
    for (int k = lo.paragraph + 1; k < hi.paragraph; ++k)
        distance += std::max(lo.lengthOf(k), 1);
    // The cap keeps an offset of length + 1 from counting the paragraph end.
    distance += std::min(hi.lengthOf(hi.paragraph), hi.offset);
    // Cut to INT_MAX, so that the negation below cannot overflow.
    const int d = static_cast<int>(std::min<long long>(distance, INT_MAX));
    return aIsLater ? d : -d;
}

int FTInsertionOffset::compare(const FTInsertionOffset* other) const {
    // Comes before the field comparisons, so two unset positions do not compare as equal.
    if (!other || paragraph < 0 || other->paragraph < 0)
        return -1;
    if (other->paragraph < paragraph)
        return 1;
    if (paragraph < other->paragraph)
        return -1;
    if (other->offset < offset)
        return 1;
    if (offset < other->offset)
        return -1;
    return 0;
}

QString FTInsertionOffset::dump() const {
    return QStringLiteral("(%1, %2, %3)")
        .arg(paragraph)
        .arg(offset)
        .arg(bias ? QStringLiteral("true") : QStringLiteral("false"));
}

// The two ends test in opposite order, which matters in an empty paragraph, where offset 0 is also
// the length: the start gets true and the end false, so the range runs from the paragraph's
// beginning to its end. Offsets strictly inside a paragraph keep their bias.
void FTInsertionOffset::setRelativeEndBias(FTInsertionOffset& start, FTInsertionOffset& end) {
    if (start.offset == 0)
        start.bias = true;
    else if (start.offset == start.lengthOf(start.paragraph))
        start.bias = false;
    if (end.offset == end.lengthOf(end.paragraph))
        end.bias = false;
    else if (end.offset == 0)
        end.bias = true;
}
