// Backspace and Delete: the selection when there is one, a word with the word key, else one
// character; every deletion recorded for undo, the deleted text's style kept as the typing style.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"

#include <algorithm>

void FormattedText::getDeletedRange(FTInsertionOffset& start, FTInsertionOffset& end) const {
    doc->getSelectionRange(start, end);
    const FTParagraph* paragraph = doc->getParagraph(start.paragraph);
    if (paragraph && start.offset > paragraph->getLength())
        start.offset = std::max(start.offset - 1, 0);
}

void FormattedText::saveUndoDelete(const QString& name) {
    if (!doc || !doc->isSelected())
        return;
    FTInsertionOffset start;
    FTInsertionOffset end;
    getDeletedRange(start, end);
    undo->saveDelete(name, start, end);
}

void FormattedText::deleteSelection(const QString& undoName) {
    saveUndoDelete(undoName);
    setSelectStyleBinding();
    doc->deleteSelected();
    update(true, true);
    if (doc->getLength() == 0)
        setStyleBinding(nullptr);
}

void FormattedText::deleteOneCharacter(bool forward) {
    // The deleted character's style becomes the typing style.
    FTInsertionOffset at = doc->getInsertionOffset();
    if (forward && !doc->isInResizeMode()) {
        if (const auto next = at + 1)
            at = *next;
    }
    const std::shared_ptr<FTObject> character = doc->getObjectAtOffset(at);
    if (std::dynamic_pointer_cast<FTStyleRun>(character))
        setStyleBinding(character);
    // What the key takes away, asked before it does: nothing at the document's start (Backspace)
    // or end (Delete), so that undo never puts back text that was not there.
    std::shared_ptr<FTBase> removed = undo->getDeletionObject(forward);
    FTParagraphPtr joined;
    if (doc->deleteCharacter(forward, joined) && !removed)
        removed = joined;
    doc->clearResizePicture();
    if (forward)
        undo->saveForwardDelete(removed, *doc->getInsertionPoint());
    else
        undo->saveBackspace(removed, *doc->getInsertionPoint());
}

bool FormattedText::handleDeleteKeys(const QString& key) {
    const int code = key.isEmpty() ? 0 : key.at(0).unicode();
    if (code == 8) {
        handleBackwardDelete();
        return true;
    }
    if (code != 127)
        return false;
    if (mReadOnly)
        return true;
    dropEmptySelection();
    if (doc->isSelected())
        deleteSelection(QStringLiteral("Delete"));
    else if (isWordKeyPressed())
        handleOptionDeleteWord(true);
    else
        deleteOneCharacter(true);
    callTextChanged();
    return true;
}

void FormattedText::handleBackwardDelete() {
    if (mReadOnly)
        return;
    dropEmptySelection();
    if (doc->isSelected())
        deleteSelection(QStringLiteral("Delete"));
    else if (isWordKeyPressed())
        handleOptionDeleteWord(false);
    else
        deleteOneCharacter(false);
    callTextChanged();
}

void FormattedText::handleOptionDeleteWord(bool forward) {
    if (doc->isSelected())
        return;
    const FTInsertionOffset caret = doc->getInsertionOffset();
    const FTParagraph* paragraph = doc->getParagraph(caret.paragraph);
    if (!paragraph)
        return;
    const int length = paragraph->getLength();
    const int offset = std::clamp(caret.offset, 0, length);
    FTInsertionOffset from = doc->newInsertionOffset(caret.paragraph, offset);
    FTInsertionOffset to = from;
    if (forward ? offset == length : offset == 0) {
        // At a paragraph's edge the key takes the paragraph break alone, as the plain key does:
        // Markdown parts paragraphs with blank lines, and a word beyond them is not what was meant.
        const int neighbour = caret.paragraph + (forward ? 1 : -1);
        const FTParagraph* beyond = doc->getParagraph(neighbour);
        if (!beyond)
            return;
        if (forward)
            to = doc->newInsertionOffset(neighbour, 0);
        else
            from = doc->newInsertionOffset(neighbour, beyond->getLength());
    } else {
        // The blanks and signs next to the caret, then the word after them; never past the paragraph.
        // Forward from inside a word, the blank or sign that ends it goes with it.
        const QString text = paragraph->getText(true);
        const int size = std::min(length, static_cast<int>(text.size()));
        const auto dividesAt = [&text](int i) { return FTUtilities::isWordDivider(text.at(i)); };
        int o = std::min(offset, size);
        if (forward) {
            const bool inWord = o < size && !dividesAt(o);
            while (o < size && dividesAt(o))
                ++o;
            while (o < size && !dividesAt(o))
                ++o;
            if (inWord && o < size)
                ++o;
            to.offset = o;
            to = doc->alignToCluster(to, true);
        } else {
            while (o > 0 && dividesAt(o - 1))
                --o;
            while (o > 0 && !dividesAt(o - 1))
                --o;
            from.offset = o;
            from = doc->alignToCluster(from, false);
        }
    }
    if (from == to)
        return;
    doc->selectSegment(from, to);
    // A word's deletion leaves the typing style as it was.
    saveUndoDelete(forward ? QStringLiteral("Forward Delete") : QStringLiteral("Delete"));
    doc->deleteSelected();
    update(true, true);
}
