// The Edit menu's clipboard commands and their availability. Copy, Cut and Paste need the
// clipboard and are filled in by the clipboard work, which takes this file over; Clear and the
// availability tests stand on the selection alone.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/items/FTStyleRun.h"
#include "engine/undo/FTCUndoManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void FormattedText::editCopyAction() {}

void FormattedText::editCutAction() {}

void FormattedText::editPasteAction() {}

void FormattedText::editClearAction() {
    if (!doc || mReadOnly || !doc->isSelected())
        return;
    const bool previous = setInhibitUpdates(true);
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    const QString xml = doc->getSelectedXML(start, end);
    undo->saveDelete(QStringLiteral("Clear"), xml, start, end);
    deleteSelected();
    // Typing goes on in the style found where the selection was.
    if (auto run = std::dynamic_pointer_cast<FTStyleRun>(doc->getObjectAtOffset(doc->getInsertionOffset())))
        setStyleBinding(run);
    setInhibitUpdates(previous);
    update(true, true);
}

bool FormattedText::isCopyActionAvailable() const {
    return doc && doc->isSelected();
}

bool FormattedText::isCutActionAvailable() const {
    return !mReadOnly && isCopyActionAvailable();
}

bool FormattedText::isClearActionAvailable() const {
    return !mReadOnly && isCopyActionAvailable();
}

bool FormattedText::isPasteActionAvailable() const {
    if (mReadOnly)
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return false;
    // A file reference alone does not count.
    return data->hasFormat(QStringLiteral("application/x-quorvel-ftcx")) ||
           data->hasFormat(QStringLiteral("text/rtf")) || data->hasText() || data->hasImage();
}
