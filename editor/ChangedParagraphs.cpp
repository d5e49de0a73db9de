/*
 * Collects the paragraphs that one document reports as changed, until a caller takes them in one
 * go. Single reports go into a set, so repeats count once; a report on the whole document sets a
 * flag instead, and taking then reads the document's own list. Removals clear the log before the
 * leaving hooks run, so a departed paragraph is not handed out later.
 */
#include "editor/ChangedParagraphs.h"

#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"

ChangedParagraphs::~ChangedParagraphs() {
    watch(nullptr);
}

void ChangedParagraphs::watch(FTDocument* document) {
    if (document == watched)
        return;
    if (watched)
        watched->removeParagraphWatcher(this);
    // Pointers noted for the previous document must not be taken as the new one's.
    discard();
    watched = document;
    if (watched)
        watched->addParagraphWatcher(this);
}

std::vector<FTParagraph*> ChangedParagraphs::take() {
    std::vector<FTParagraph*> paragraphs;
    if (everything && watched) {
        paragraphs.reserve(static_cast<size_t>(watched->getParagraphCount()));
        for (int i = 0; i < watched->getParagraphCount(); ++i)
            paragraphs.push_back(watched->getParagraph(i));
    } else {
        paragraphs.assign(changed.begin(), changed.end());
    }
    discard();
    return paragraphs;
}

void ChangedParagraphs::discard() {
    // Emptying a hash set walks its whole bucket array, which a new text leaves as large as the
    // document; a fresh set keeps a keystroke's cost to the paragraphs it changed.
    changed = std::pmr::unordered_set<FTParagraph*>(&memory);
    everything = false;
}

void ChangedParagraphs::paragraphChanged(FTParagraph& paragraph) {
    if (!everything)
        changed.insert(&paragraph);
}

void ChangedParagraphs::allParagraphsChanged(FTDocument& document) {
    if (&document != watched) {
        FTParagraphWatcher::allParagraphsChanged(document);
        return;
    }
    // The flag now stands for the whole list, so single notes are dropped here and later ones
    // skipped until the log is emptied.
    changed = std::pmr::unordered_set<FTParagraph*>(&memory);
    everything = true;
}

void ChangedParagraphs::paragraphRemoved(FTParagraph& paragraph) {
    if (!everything)
        changed.erase(&paragraph);
    leaving(paragraph);
}

void ChangedParagraphs::paragraphsRemoved(FTDocument& document, int first, int count) {
    if (&document != watched) {
        FTParagraphWatcher::paragraphsRemoved(document, first, count);
        return;
    }
    const int end = first + count;
    // With 3 noted and 5000 going, 3 indexes are looked up instead of 5000 erasures tried. This
    // relies on the paragraphs still being listed at their old indexes.
    if (!everything && changed.size() < static_cast<size_t>(count)) {
        // The few paragraphs noted are looked at, rather than each of the many that go.
        for (auto noted = changed.begin(); noted != changed.end();) {
            const int index = (*noted)->getAbsoluteIndex();
            if (index >= first && index < end)
                noted = changed.erase(noted);
            else
                ++noted;
        }
    } else if (!everything) {
        for (int i = first; i < end; ++i)
            changed.erase(document.getParagraph(i));
    }
    leavingTogether(document, first, count);
}

void ChangedParagraphs::leavingTogether(const FTDocument& document, int first, int count) {
    for (int i = first; i < first + count; ++i)
        leaving(*document.getParagraph(i));
}

void ChangedParagraphs::allParagraphsRemoved() {
    discard();
    allLeaving();
}

void ChangedParagraphs::documentDestroyed() {
    allParagraphsRemoved();
    // Cleared without unregistering, so that watch(nullptr) in the destructor returns at once and
    // does not call into the destroyed document.
    watched = nullptr;
}
