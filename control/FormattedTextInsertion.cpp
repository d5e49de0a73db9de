// The insertion operations: plain text, RTF, engine XML, pictures, items, tabs and page breaks at
// the caret, each replacing the selection. The plain forms are the owner's tools and record
// nothing; the forms that record a step take the state before they change the document.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/document/FTXmlReadError.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTCustom.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTTab.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"

#include <QPainter>

#include <algorithm>

namespace {

QString withoutNul(QString text) {
    text.remove(QChar(0));
    return text;
}

} // namespace

// ---- the recorded frame ----

bool FormattedText::recordInsertion(const QString& name, const std::function<bool()>& insert) {
    if (!doc)
        return false;
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    const QString replaced = doc->getSelectedXML(start, end);
    if (!doc->getParagraph(start.paragraph))
        return false;
    const FTUtilities::ParagraphAttributes firstPa = doc->getParagraph(start.paragraph)->getParagraphAttributes();
    // Content going into an empty paragraph takes the place of its run, and of the style typed there.
    const auto emptyRun = FTCUndoManager::getEmptyRun(*doc, start.paragraph);
    undo->noteStateBefore(start.paragraph, end.paragraph);
    // Every insertion that goes in deletes the selection first.
    const bool selected = doc->isSelected();
    if (!insert() || (selected && doc->isSelected()))
        return false;
    // The inserted content runs from where the selection started (the deletion leaves that place
    // as it was) to where the insertion left the caret.
    FTInsertionOffset newOffset = doc->getInsertionOffset();
    if (const FTParagraph* last = doc->getParagraph(newOffset.paragraph))
        newOffset.offset = std::min(newOffset.offset, last->getLength());
    const QString inserted = doc->getXML(start, newOffset);
    if (replaced.isEmpty() && newOffset <= start)
        return false;
    undo->saveCustomInsertion(name, start, end, newOffset, replaced, inserted, firstPa, emptyRun);
    return true;
}

// ---- text, RTF and XML ----

void FormattedText::insertText(const QString& text) {
    if (!doc || FTUtilities::prepareText(text).isEmpty())
        return;
    doc->insertString(text, nullptr);
    callTextChanged();
    update(true, true);
}

void FormattedText::InsertTextWithUndo(const QString& text) {
    if (!doc || mReadOnly)
        return;
    setMouseCursor(Qt::WaitCursor);
    const bool inserted = recordInsertion(QStringLiteral("Paste"), [&] {
        if (FTUtilities::prepareText(text).isEmpty())
            return false;
        insertText(text);
        return true;
    });
    if (inserted)
        callTextChanged();
    setMouseCursor(Qt::ArrowCursor);
}

bool FormattedText::insertRTF(const QString& rtf) {
    if (!doc)
        return false;
    // The reader takes characters up to 0xFF as the RTF's bytes, in its own code page.
    if (!doc->insertRtfString(withoutNul(rtf)))
        return false;
    callTextChanged();
    update(true, true);
    return true;
}

void FormattedText::InsertRTFWithUndo(const QString& rtf) {
    if (!doc || mReadOnly)
        return;
    setMouseCursor(Qt::WaitCursor);
    if (recordInsertion(QStringLiteral("Paste"), [&] { return insertRTF(rtf); }))
        callTextChanged();
    setMouseCursor(Qt::ArrowCursor);
}

bool FormattedText::insertXML(const QString& xml) {
    if (!doc)
        return false;
    const QString text = withoutNul(xml);
    if (text.isEmpty())
        return false;
    try {
        doc->insertXml(text, false, false);
    } catch (const FTXmlReadError&) {
        // The document reads the whole text before it changes anything.
        return false;
    }
    callTextChanged();
    update(true, true);
    return true;
}

// ---- pictures and items ----

void FormattedText::insertPicture(const QImage& picture, const QString& file) {
    if (!doc || picture.isNull())
        return;
    QImage copy(picture.size(), QImage::Format_ARGB32_Premultiplied);
    copy.fill(Qt::transparent);
    {
        QPainter painter(&copy);
        painter.drawImage(0, 0, picture);
    }
    auto item = std::make_shared<FTPicture>(this, copy, true, false);
    item->associatedFile = file;
    doc->insertPicture(item);
    callTextChanged();
    update(true, true);
}

void FormattedText::insertPictureWithUndo(const QImage& picture) {
    if (!doc || mReadOnly || picture.isNull())
        return;
    setMouseCursor(Qt::WaitCursor);
    const bool inserted = recordInsertion(QStringLiteral("Paste"), [&] {
        insertPicture(picture);
        return true;
    });
    if (inserted)
        callTextChanged();
    setMouseCursor(Qt::ArrowCursor);
}

void FormattedText::insertFTPicture(const std::shared_ptr<FTPicture>& item) {
    insertObject(item);
}

void FormattedText::insertObject(const std::shared_ptr<FTObject>& item) {
    if (!doc || !item)
        return;
    doc->insertObject(item);
    callTextChanged();
    update(true, true);
}

void FormattedText::insertCustomObject(const std::shared_ptr<FTCustom>& item, const QString& undoName) {
    if (!doc || !item)
        return;
    recordInsertion(undoName, [&] {
        insertObject(item);
        return true;
    });
}

void FormattedText::insertTab(int count) {
    if (!doc || count < 1)
        return;
    for (int i = 0; i < count; ++i)
        doc->insertObject(std::make_shared<FTTab>(this, true));
    callTextChanged();
    update(true, true);
}

// ---- page break ----

void FormattedText::insertPageBreak() {
    if (!doc)
        return;
    FTInsertionOffset start = doc->getInsertionOffset();
    FTInsertionOffset end(doc.get());
    end.clear();
    QString replaced;
    if (doc->isSelected()) {
        doc->getSelectionRange(start, end);
        replaced = doc->getXML(start, end);
        // The record follows the deletion: it learns here what the deletion is about to change.
        undo->noteStateBefore(start.paragraph, end.paragraph);
        doc->deleteSelected();
    }
    undo->savePageBreak(start, end, replaced);
    doc->insertPageBreak(start);
    callTextChanged();
    updatePages(true, true);
}
