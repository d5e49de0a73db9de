#pragma once

#include <memory>
#include <vector>

class FTControlServices;
class FTParagraphServices;

// A document fragment: copies of the paragraphs of a range, in document order, held apart from any
// document until a caller inserts them somewhere.
class FTSegment {
public:
    // Appends a full copy of the paragraph. A missing paragraph raises FTNilObjectError and leaves
    // the fragment unchanged.
    void addParagraph(const FTParagraphServices* paragraph);
    // Appends a copy of the paragraph cut down to the 1-based positions first to last.
    void addParagraph(const FTParagraphServices* paragraph, int first, int last);

    int getNumberOfParagraphs() const { return static_cast<int>(items.size()); }
    // The fragment's own paragraph (not a copy). Raises FTOutOfRangeError outside 0 .. count - 1.
    std::shared_ptr<FTParagraphServices> getParagraph(int index) const;

    // Moves every paragraph held, and through them their items, to the control and its document.
    void setParent(FTControlServices* control);

private:
    std::vector<std::shared_ptr<FTParagraphServices>> items;
};
