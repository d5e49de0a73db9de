#pragma once

#include <memory>
#include <utility>
#include <vector>

class FTDocument;
class FTObject;

// The empty runs of a stretch of paragraphs as one state of the document had them. Records
// replay text through engine XML of ranges, which cannot carry an empty run that stands beside a
// tab at a range's end, and the deletions of a replay leave the runs they emptied there. Such a
// run holds no character but decides the style typing at its place takes, so a replay puts back
// the empty runs of the state it restores.
class FTCUndoEmptyRuns {
public:
    // Takes the paragraphs first to last (clamped to the document), but for those from skipFirst to
    // skipLast: paragraphs that a record keeps as they are, whose runs no replay changes.
    void capture(const FTDocument& document, int first, int last, int skipFirst = 0, int skipLast = -1);
    // Gives each paragraph back its empty runs where the document still has the same paragraph
    // count and, in that paragraph, the same length and the same other items; leaves the rest.
    void restore(FTDocument& document) const;
    bool isSet() const { return paragraphCount >= 0; }
    // Adds the paragraphs that a later capture holds and this one does not. Between the two
    // captures paragraphs were joined right after `caret`: the later capture's paragraphs below it
    // stood `joins` places further down when this one was taken.
    void addLater(const FTCUndoEmptyRuns& later, int caret, int joins);
    void clear();

private:
    struct Paragraph {
        int index = 0;
        int length = 0;
        int otherItems = 0;
        std::vector<std::pair<int, std::shared_ptr<FTObject>>> runs;
    };
    int paragraphCount = -1;
    std::vector<Paragraph> paragraphs;
};
