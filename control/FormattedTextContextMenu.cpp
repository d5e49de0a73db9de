// The contextual menu: a secondary click lets the picture under the point fill the menu, else the
// owner, and routes the chosen item the same way; the caret is where it was when the menu was
// built. Qt shows the menu synchronously, so the click's press ends when the menu closes.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTModelServices.h"
#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTParagraph.h"
#include "platform/AccessKeys.h"

#include <QContextMenuEvent>
#include <QMenu>

void FormattedText::contextMenuEvent(QContextMenuEvent* event) {
    if (!doc) {
        event->ignore();
        return;
    }
    const QPoint at = widgetToDisplay(event->pos());
    QMenu base(this);
    const bool filled = callConstructContexualMenu(&base, at.x(), at.y());
    if (filled && !base.isEmpty()) {
        // The items come from the owner and the pictures, often named after the text (a spelling
        // suggestion): those without an access key of their own get one.
        AccessKeys::complete(base);
        if (QAction* chosen = execContextualMenu(base, event->globalPos()))
            callContextualMenuAction(chosen);
    }
    // Dismissed or chosen, the menu has closed: keys and input-method text must work at once.
    endContextualPress();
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
