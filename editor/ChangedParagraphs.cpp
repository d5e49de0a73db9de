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
    std::vector<FTParagraph*> paragraphs(changed.begin(), changed.end());
    discard();
    return paragraphs;
}

void ChangedParagraphs::discard() {
    // Emptying a hash set walks its whole bucket array, which a new text leaves as large as the
    // document; a fresh set keeps a keystroke's cost to the paragraphs it changed.
    changed = std::pmr::unordered_set<FTParagraph*>(&memory);
}

void ChangedParagraphs::paragraphChanged(FTParagraph& paragraph) {
    changed.insert(&paragraph);
}

void ChangedParagraphs::paragraphRemoved(FTParagraph& paragraph) {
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
