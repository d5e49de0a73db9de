#pragma once

#include <QString>

#include <optional>

class FTDocumentServices;
class FTParagraph;
class FTParagraphServices;

// One place in a document: a 0-based paragraph index, a character offset in that paragraph (0 up to
// the paragraph's length + 1, the last standing after the paragraph end) and the bias, which says on
// which side of a soft line break the caret stands (true: at the start of the next line).
// Paragraph -1 means unset. A value type: copies are independent.
class FTInsertionOffset {
public:
    // (0, 0) with bias true.
    explicit FTInsertionOffset(FTDocumentServices* document = nullptr);
    // Negative paragraph and offset become 0; nothing is clamped against the document.
    FTInsertionOffset(FTDocumentServices* document, int paragraph, int offset, bool bias);

    // A new position from this one's values through the clamping constructor: an unset position
    // gives (0, 0) with bias false.
    FTInsertionOffset clone() const;
    // Takes paragraph, offset and bias of the source; the document stays.
    void copy(const FTInsertionOffset& source);

    // Clamps the position to the document: past the last paragraph to the end of the document, an
    // offset beyond length + 1 to length + 1, and any offset in an empty paragraph to 0 with bias
    // true. Raises FTNilObjectError when the paragraph does not exist.
    void checkOffset();
    // Takes the source's values (none: (0, 0), bias true), then clamps.
    void set(const FTInsertionOffset* source);
    void set(const FTInsertionOffset& source) { set(&source); }
    // Bias becomes (offset < 1) as given; a negative offset becomes 0; then clamps.
    void set(int paragraph, int offset);
    void clear();

    bool isSet() const { return paragraph >= 0; }
    // The paragraph at this position, or none when unset or out of range.
    FTParagraphServices* getParagraphServices() const;
    FTParagraph* getParagraph() const;
    FTDocumentServices* getDocument() const { return doc; }

    bool isBeginning() const { return paragraph == 0 && offset == 0; }
    bool isEnd() const;
    bool isBeginningOfParagraph() const;
    bool isEndOfParagraph() const;
    // Whether the position stands at a line boundary; atLineStart tells which side.
    bool isBetweenLines(bool& atLineStart) const;
    bool isBetweenLines() const;

    void moveToBeginning();
    void moveToBeginningOfParagraph();
    void moveToEnd();
    void moveToEndOfParagraph();
    void moveToNextParagraph();
    void moveToPreviousParagraph();

    // Moves by a count with each paragraph end counting one character, stopping at the start or end
    // of the document. None when this position's paragraph does not exist. The receiver is unchanged.
    std::optional<FTInsertionOffset> add(int count) const;
    std::optional<FTInsertionOffset> subtract(int count) const { return add(-count); }
    std::optional<FTInsertionOffset> operator+(int count) const { return add(count); }
    std::optional<FTInsertionOffset> operator-(int count) const { return add(-count); }
    friend std::optional<FTInsertionOffset> operator+(int count, const FTInsertionOffset& p) {
        return p.add(count);
    }
    friend std::optional<FTInsertionOffset> operator-(int count, const FTInsertionOffset& p) {
        return p.add(-count);
    }

    // The number of characters from other to this position: paragraph ends count nothing and an
    // empty paragraph counts one. Positive when this position lies later.
    int operator-(const FTInsertionOffset& other) const { return findDistance(*this, other); }

    // -1, 0 or 1 by paragraph, then offset; the bias is not compared. None, or an unset position
    // on either side, orders below everything (-1), so an unset position equals nothing.
    int compare(const FTInsertionOffset* other) const;
    int compare(const FTInsertionOffset& other) const { return compare(&other); }
    bool operator==(const FTInsertionOffset& other) const { return compare(other) == 0; }
    bool operator!=(const FTInsertionOffset& other) const { return compare(other) != 0; }
    bool operator<(const FTInsertionOffset& other) const { return compare(other) < 0; }
    bool operator>(const FTInsertionOffset& other) const { return compare(other) > 0; }
    bool operator<=(const FTInsertionOffset& other) const { return compare(other) <= 0; }
    bool operator>=(const FTInsertionOffset& other) const { return compare(other) >= 0; }

    // "(paragraph, offset, bias)" for debugging.
    QString dump() const;

    // Sets the biases of a range's two ends: a start at offset 0 leans to its line start, a start
    // or end at its paragraph's length to the end of the line before.
    static void setRelativeEndBias(FTInsertionOffset& start, FTInsertionOffset& end);

    bool bias = true;
    int offset = 0;
    int paragraph = 0;

private:
    FTParagraphServices& paragraphAt(int index) const;
    int lengthOf(int index) const;
    static int findDistance(const FTInsertionOffset& a, const FTInsertionOffset& b);

    FTDocumentServices* doc = nullptr;
};
