#pragma once

#include "engine/document/FTParagraphWatcher.h"

#include <memory_resource>
#include <unordered_set>
#include <vector>

class FTDocument;
class FTParagraph;

// The paragraphs of one document reported changed since they were last taken, for work kept beside
// the document (colouring, counts) that must follow the edits paragraph by paragraph. A paragraph that
// leaves the document leaves the log too, so every paragraph taken stands in the document's list.
class ChangedParagraphs : public FTParagraphWatcher {
public:
    ChangedParagraphs() = default;
    ~ChangedParagraphs() override;

    ChangedParagraphs(const ChangedParagraphs&) = delete;
    ChangedParagraphs& operator=(const ChangedParagraphs&) = delete;

    // Follows the document from now on (none follows nothing); a new document starts an empty log.
    void watch(FTDocument* document);
    FTDocument* watchedDocument() const { return watched; }

    // The paragraphs reported since the last call, each once, in no particular order; the log is empty
    // afterwards.
    std::vector<FTParagraph*> take();
    void discard();

protected:
    // A paragraph is leaving the document, or every paragraph at once.
    virtual void leaving(const FTParagraph& paragraph) {}
    virtual void allLeaving() {}
    // The paragraphs at first .. first + count - 1 are leaving the document together; they are still
    // listed. By default each leaves in turn.
    virtual void leavingTogether(const FTDocument& document, int first, int count);

private:
    void paragraphChanged(FTParagraph& paragraph) final;
    void allParagraphsChanged(FTDocument& document) final;
    void paragraphRemoved(FTParagraph& paragraph) final;
    void paragraphsRemoved(FTDocument& document, int first, int count) final;
    void allParagraphsRemoved() final;
    void documentDestroyed() final;

    FTDocument* watched = nullptr;
    // A new text reports every paragraph at once, which a pool of their own makes cheap.
    std::pmr::unsynchronized_pool_resource memory;
    std::pmr::unordered_set<FTParagraph*> changed{&memory};
    // Every paragraph in the list counts as changed, whatever the set holds: a new text or width marks
    // them all, and noting each one would cost as much as the marking.
    bool everything = false;
};
