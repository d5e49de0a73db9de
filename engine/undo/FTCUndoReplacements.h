#pragma once

#include "engine/undo/FTCUndoBase.h"

#include <functional>
#include <memory>
#include <vector>

class FTParagraph;
using FTParagraphPtr = std::shared_ptr<FTParagraph>;

// One paragraph that Replace All changed: where it stands once replaced, how many paragraphs it became
// (a replacement holding paragraph ends splits it) and the paragraph as it was. The paragraphs it became
// are taken from the document at the first undo: until then the document holds them.
struct FTReplacedParagraph {
    int index = 0;
    int count = 1;
    FTParagraphPtr before;
    std::vector<FTParagraphPtr> after;
};

// Replacements made paragraph by paragraph, as one step: it holds the paragraphs they changed and
// nothing of the rest, and a replay swaps only those, the ones it takes out for the ones it kept.
class FTCUndoReplacements : public FTCUndoBase {
public:
    // The paragraphs in document order.
    FTCUndoReplacements(FTCUndoManager* manager, const QString& name,
                        std::vector<FTReplacedParagraph> changed);

    void redo() override;
    void undo() override;
    // The paragraphs leave and come back whole, with the empty runs they held: there are none to take
    // apart and put back, and putting them back would compose again every paragraph, however long, that
    // comes back at the width it was composed for.
    void aboutToReplay(bool) override {}
    void replayed(bool) override {}
    // How many paragraphs the step holds.
    int getParagraphCount() const { return static_cast<int>(changed.size()); }

protected:
    Span spanBefore() const override;
    Span spanAfter() const override;

private:
    // Puts the paragraphs kept in place of the `count` ones from `first` on, and answers those.
    std::vector<FTParagraphPtr> swapParagraphs(int first, int count, std::vector<FTParagraphPtr> kept);
    // Puts the caret, with nothing selected, where the last change ends in the paragraph at index, whose text
    // in the other state was other (paragraphs joined by "\r"): where Replace All leaves it. A selection of
    // every paragraph from the first change to the last, untouched ones among them, would go with the next
    // key typed; and the view comes to the end of what changed, as after Replace All, so that the rows after
    // it keep the heights they were composed to.
    void placeCaretAfterLastChange(int index, const QString& other);
    // Runs the swaps, and the caret's placement after them, with the caret's reports held: one move reported
    // at the end.
    void swapEach(const std::function<void()>& swaps);

    std::vector<FTReplacedParagraph> changed;
};
