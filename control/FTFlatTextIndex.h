#pragma once

#include "engine/document/FTParagraphWatcher.h"

#include <vector>

class FTDocument;

// The flat character index over a document, as the input methods address it: each paragraph's
// characters and one place for each paragraph's end, the last paragraph's end being the end of
// the text. Paragraph p starts at the sum of (length + 1) over the paragraphs before it.
//
// The running sums live in a Fenwick tree, so a query costs O(log n) at any document size. A
// paragraph marked dirty is measured again at the next query; a paragraph leaving the list, or
// a change in the number of paragraphs, rebuilds the tree from the paragraphs' lengths.
class FTFlatTextIndex : public FTParagraphWatcher {
public:
    ~FTFlatTextIndex() override;
    // The document whose paragraphs leave the list through this index's notice; none stops watching.
    void watch(FTDocument* document);

    // The paragraph at the index changed its content (or may have).
    void paragraphChanged(int index);
    // Everything is measured again at the next query.
    void invalidate();

    // The marks by index carry the changes; what the watcher adds is that later paragraphs moved.
    void paragraphChanged(FTParagraph&) override {}
    void allParagraphsChanged(FTDocument&) override {}
    void paragraphRemoved(FTParagraph&) override { stale = true; }
    void allParagraphsRemoved() override { stale = true; }
    void documentDestroyed() override;

    // The flat index of the paragraph's first character; the paragraph must exist.
    int paragraphStart(const FTDocument& doc, int paragraph);
    // Characters plus the ends of every paragraph but the last.
    int textLength(const FTDocument& doc);
    // The paragraph whose characters or end the index names (0 <= index <= text length), with the
    // index's offset in it.
    void locate(const FTDocument& doc, int index, int& paragraph, int& offset);

private:
    void validate(const FTDocument& doc);
    void rebuild(const FTDocument& doc);
    void add(int paragraph, long long delta);
    long long prefix(int count) const; // sum over paragraphs [0, count)

    std::vector<int> contribution; // length + 1 of each paragraph
    std::vector<long long> tree;
    std::vector<int> changed;
    bool stale = true;
    FTDocument* watched = nullptr;
};
