// The Edit menu's glue: the six items the window hands the control, their auto-enable while the
// control has the focus, their enabling and titles, the handlers, and undo and redo.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/undo/FTCUndoManager.h"

#include <array>

namespace {

// The items in the order their auto-enable settings are kept.
std::array<QAction*, 6> itemsInOrder(const FTEditMenuItems& items) {
    return {items.undo.data(), items.redo.data(),  items.cut.data(),
            items.copy.data(), items.paste.data(), items.clear.data()};
}

std::array<bool*, 6> flagsInOrder(FTUtilities::AutoEnableData& state) {
    return {&state.undo, &state.redo, &state.cut, &state.copy, &state.paste, &state.clear};
}

// "&Undo Bold"; "&Undo" alone for a step without a name.
QString titled(const QString& prefix, const QString& stepName) {
    return (prefix + QLatin1Char(' ') + stepName).trimmed();
}

} // namespace

void FormattedText::setEditMenuItems(const FTEditMenuItems& items) {
    editMenuItems = items;
}

void FormattedText::setEditMenuAutoEnable(bool restore) {
    if (!editMenuItems.autoEnable || !editMenuItems.setAutoEnable)
        return;
    // Taking the items over twice would save the control's own settings as the items' settings.
    if (restore != editMenuTakenOver)
        return;
    editMenuTakenOver = !restore;
    const std::array<QAction*, 6> items = itemsInOrder(editMenuItems);
    const std::array<bool*, 6> flags = flagsInOrder(editMenuAutoEnableState);
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i])
            continue;
        if (restore) {
            editMenuItems.setAutoEnable(items[i], *flags[i]);
        } else {
            *flags[i] = editMenuItems.autoEnable(items[i]);
            editMenuItems.setAutoEnable(items[i], false);
        }
    }
}

void FormattedText::callEnableMenuItems() {
    const auto enable = [](QAction* item) {
        if (item)
            item->setEnabled(true);
    };
    if (isClearActionAvailable())
        enable(editMenuItems.clear);
    if (isCopyActionAvailable())
        enable(editMenuItems.copy);
    if (isCutActionAvailable())
        enable(editMenuItems.cut);
    if (isPasteActionAvailable())
        enable(editMenuItems.paste);
    if (QAction* item = editMenuItems.undo) {
        if (isUndoActionAvailable()) {
            item->setEnabled(true);
            item->setText(titled(QStringLiteral("&Undo"), undo->getUndoName()));
        } else {
            item->setText(QStringLiteral("&Undo"));
        }
    }
    if (QAction* item = editMenuItems.redo) {
        if (isRedoActionAvailable()) {
            item->setEnabled(true);
            item->setText(titled(QStringLiteral("&Redo"), undo->getRedoName()));
        } else {
            item->setText(QStringLiteral("&Redo"));
        }
    }
    raiseEnableMenuItems();
}

bool FormattedText::_EditUndo_Action() {
    editUndoAction();
    return true;
}

bool FormattedText::_EditRedo_Action() {
    editRedoAction();
    return true;
}

bool FormattedText::_EditCut_Action() {
    editCutAction();
    return true;
}

bool FormattedText::_EditCopy_Action() {
    editCopyAction();
    return true;
}

bool FormattedText::_EditPaste_Action() {
    editPasteAction();
    return true;
}

bool FormattedText::_EditClear_Action() {
    editClearAction();
    return true;
}

void FormattedText::editUndoAction() {
    if (!undo || mReadOnly)
        return;
    // A composition is committed first, and is then what the undo takes back.
    commitComposition();
    undo->undo();
    textChangedByCommand();
    update(true, true);
    keepCaretColumn();
}

void FormattedText::editRedoAction() {
    if (!undo || mReadOnly)
        return;
    commitComposition();
    undo->redo();
    textChangedByCommand();
    update(true, true);
    keepCaretColumn();
}

void FormattedText::keepCaretColumn() {
    // A replay puts the caret where its step began or ended without measuring it: Up, Down and the page
    // keys would go on from the column the caret had before the replay.
    if (doc)
        doc->getInsertionPoint()->getCaretOffset(true);
}

bool FormattedText::isUndoActionAvailable() const {
    return undo && !mReadOnly && undo->isUndoable();
}

bool FormattedText::isRedoActionAvailable() const {
    return undo && !mReadOnly && undo->isRedoable();
}
