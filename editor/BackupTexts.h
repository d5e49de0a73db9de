#pragma once

#include "editor/ChangedParagraphs.h"

#include <QStringList>

#include <memory>
#include <vector>

class FTDocument;
class FTParagraph;
class QTimer;

// A document's text paragraph by paragraph, as its backup copies take it, kept from one copy to the next:
// taking it costs the window's thread what changed since the last copy and a look along the paragraph list,
// not a look into every paragraph. Each paragraph's string is shared with the paragraph, not copied, and an
// edit gives the paragraph a string of its own. Before the first copy the list is filled on the event loop a
// slice at a time, so that the first copy of a long text does not fill it from empty at once either.
class BackupTexts : private ChangedParagraphs {
public:
    explicit BackupTexts(FTDocument& document);
    ~BackupTexts() override;

    BackupTexts(const BackupTexts&) = delete;
    BackupTexts& operator=(const BackupTexts&) = delete;

    // Fills the list on the event loop unless it is full or being filled. Cheap when there is nothing to do.
    void prepare();
    // Whether the list holds every paragraph (as it stood when each was taken).
    bool prepared() const { return complete; }
    // The document's text now, paragraph by paragraph. Valid until the next call or a change of the document.
    const QStringList& take();

    // How many paragraphs one slice of the filling takes in.
    static constexpr int kSlice = 16384;

private:
    void leaving(const FTParagraph& paragraph) override;
    void allLeaving() override;
    // Takes up to `count` more paragraphs into the list; false once it holds every one.
    bool fillSome(int count);
    // The text of the paragraph at the index of `order` taken into `texts`.
    void takeText(size_t index);

    FTDocument& document;
    std::unique_ptr<QTimer> filling;
    // The paragraphs whose texts `texts` holds, in the order the document held them when they were taken.
    std::vector<const FTParagraph*> order;
    QStringList texts;
    // The room of the list before, for the next copy's look along the document.
    std::vector<const FTParagraph*> spare;
    // order[0 .. filled) have their texts taken; the rest are to be taken still.
    size_t filled = 0;
    // A paragraph left the document since the list was last set right: some may stand elsewhere now.
    bool moved = false;
    // The list holds every paragraph, set right at the last copy or filled since.
    bool complete = false;
    // The paragraph count when the filling last looked.
    size_t countSeen = 0;
};
