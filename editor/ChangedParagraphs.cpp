#include "editor/ChangedParagraphs.h"

#include "engine/document/FTDocument.h"

ChangedParagraphs::~ChangedParagraphs() {
    watch(nullptr);
}

void ChangedParagraphs::watch(FTDocument* document) {
    if (document == watched)
        return;
    if (watched)
        watched->removeParagraphWatcher(this);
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
    changed = std::pmr::unordered_set<FTParagraph*>(&memory);
    everything = true;
}

void ChangedParagraphs::paragraphRemoved(FTParagraph& paragraph) {
    if (!everything)
        changed.erase(&paragraph);
    leaving(paragraph);
}

void ChangedParagraphs::allParagraphsRemoved() {
    discard();
    allLeaving();
}

void ChangedParagraphs::documentDestroyed() {
    allParagraphsRemoved();
    watched = nullptr;
}
