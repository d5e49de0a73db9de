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

void FormattedText::saveUndoDelete(const QString& name) {
    if (!doc || !doc->isSelected())
        return;
    FTInsertionOffset start;
    FTInsertionOffset end;
    doc->getSelectionRange(start, end);
    const FTParagraph* paragraph = doc->getParagraph(start.paragraph);
    if (paragraph && start.offset > paragraph->getLength())
        start.offset = std::max(start.offset - 1, 0);
    undo->saveDelete(name, doc->getXML(start, end), start, end);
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
    const int count = doc->getParagraphCount();
    const int step = forward ? 1 : -1;
    int p = caret.paragraph;
    // Positions o are 1-based into the paragraph's text; outside 1..length there is no character,
    // and no character divides no words.
    int o = forward ? caret.offset : caret.offset - 1;
    const auto isDivider = [&](int paragraph, int position) {
        const FTParagraph* at = doc->getParagraph(paragraph);
        if (!at)
            return false;
        const QString text = at->getText(true);
        return position >= 1 && position <= text.size() && FTUtilities::isWordDivider(text.at(position - 1));
    };
    const auto lengthOf = [&](int paragraph) {
        const FTParagraph* at = doc->getParagraph(paragraph);
        return at ? at->getLength() : 0;
    };
    if (isDivider(p, o))
        o += step;
    while (p < count) {
        const int length = lengthOf(p);
        bool stopped = false;
        while (o >= 0 && o <= length) {
            if (isDivider(p, o)) {
                stopped = true;
                break;
            }
            o += step;
        }
        if (stopped)
            break;
        // Off the paragraph's end: on into the neighbour, the paragraph break going with the word.
        p += step;
        if (p < 0) {
            p = 0;
            o = 0;
            break;
        }
        o = forward ? 1 : lengthOf(p);
    }
    FTInsertionOffset from = doc->newInsertionOffset(caret.paragraph, caret.offset);
    FTInsertionOffset to = doc->newInsertionOffset(std::max(p, 0), std::max(o, 0));
    if (from == to)
        return;
    if (from > to)
        std::swap(from, to);
    if (to.paragraph >= count) {
        to = doc->newInsertionOffset(count - 1, lengthOf(count - 1));
        if (from == to)
            return;
    }
    doc->selectSegment(from, to);
    // A word's deletion leaves the typing style as it was.
    saveUndoDelete(forward ? QStringLiteral("Forward Delete") : QStringLiteral("Delete"));
    doc->deleteSelected();
    update(true, true);
}
