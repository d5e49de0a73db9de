// The contextual menu: a secondary click lets the picture under the point fill the menu, else the
// owner, and routes the chosen item the same way; the caret is where it was when the menu was
// built. Qt shows the menu synchronously, so the click's press ends when the menu closes. The menu
// key asks for the menu of the caret's place, shown where the caret is drawn.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTModelServices.h"
#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTParagraph.h"
#include "platform/AccessKeys.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScopedValueRollback>

#include <algorithm>

void FormattedText::contextMenuEvent(QContextMenuEvent* event) {
    if (!doc) {
        event->ignore();
        return;
    }
    const QPoint at = widgetToDisplay(event->pos());
    QMenu base(this);
    // Qt's point for the menu key is the middle of the caret's drawn place. Taken back to a place in the
    // text it need not give the caret (at a paragraph's end it gives the place past the paragraph's end,
    // which touches no word), so the menu is for the caret itself.
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    const QScopedValueRollback<bool> atCaret(contextualMenuAtCaret, fromKeyboard);
    const FTDocument::SelectionState before = doc->getSelectionState();
    const bool filled = callConstructContexualMenu(&base, at.x(), at.y());
    QAction* chosen = nullptr;
    if (filled && !base.isEmpty()) {
        // The items come from the owner and the pictures, often named after the text (a spelling
        // suggestion): those without an access key of their own get one.
        AccessKeys::complete(base);
        chosen = execContextualMenu(base, event->globalPos());
        if (chosen)
            callContextualMenuAction(chosen);
    }
    // Dismissed or chosen, the menu has closed: keys and input-method text must work at once.
    endContextualPress();
    // The keyboard's menu is the author's look at the caret's place while typing: closed without a choice
    // (Escape, a click elsewhere, the keyboard gone to another window) it leaves the selection and the caret
    // as the key found them, so that the next key types on instead of replacing a word the menu selected. A
    // right click keeps what its menu selected under the pointer, which the author saw being selected.
    if (fromKeyboard && !chosen && doc && doc->setSelectionState(before)) {
        blinkCaret(true);
        update(true, true);
        showCaretIfHidden();
    }
    event->setAccepted(filled);
}

QAction* FormattedText::execContextualMenu(QMenu& menu, const QPoint& globalPosition) {
    return menu.exec(globalPosition);
}

void FormattedText::endContextualPress() {
    inMouseDownEvent = false;
}

bool FormattedText::callConstructContexualMenu(QMenu* base, int x, int y) {
    if (!doc)
        return false;
    targetContextualMenuPicture.reset();
    contextualInsertionOffset = doc->getInsertionOffset();
    const FTInsertionOffset kept = doc->getInsertionOffset();
    // The caret visits the point only to find the paragraph under it.
    bool bias = false;
    doc->findInsertionPoint(x, y, bias);
    int page = 0;
    int pageX = 0;
    int pageY = 0;
    convertDisplayToPageCoordinates(x, y, page, pageX, pageY);
    FTParagraphServices* current = doc->getInsertionPoint()->getCurrentParagraph();
    FTParagraph* paragraph = current ? current->asParagraph() : nullptr;
    doc->setInsertionPoint(kept, false);
    if (const std::shared_ptr<FTPicture> picture = paragraph ? paragraph->findPictureItem(pageX, pageY) : nullptr) {
        targetContextualMenuPicture = picture;
        if (picture->callConstructContextualMenu(base, x, y))
            return true;
    }
    return raiseConstructContextualMenu(base, x, y);
}

std::optional<FTInsertionOffset> FormattedText::findContextualMenuOffset(int x, int y) {
    if (!doc)
        return std::nullopt;
    if (!contextualMenuAtCaret)
        return doc->findXYOffset(x, y);
    // A caret after its paragraph's end stands right after the paragraph's last character.
    FTInsertionOffset caret = contextualInsertionOffset;
    const FTParagraph* paragraph = doc->getParagraph(caret.paragraph);
    if (!paragraph)
        return std::nullopt;
    caret.offset = std::clamp(caret.offset, 0, paragraph->getLength());
    return caret;
}

bool FormattedText::callContextualMenuAction(QAction* item) {
    if (!doc)
        return false;
    bool handled = false;
    const FTInsertionOffset caret = doc->getInsertionPoint()->getOffset();
    if (doc->getParagraph(caret.paragraph)) {
        if (targetContextualMenuPicture && targetContextualMenuPicture->callContextualMenuAction(item)) {
            handled = true;
        } else {
            doc->setInsertionPoint(contextualInsertionOffset, false);
            handled = raiseContextualMenuAction(item);
        }
    }
    endContextualPress();
    targetContextualMenuPicture.reset();
    return handled;
}
