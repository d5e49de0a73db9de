// The Edit menu's clipboard commands: Copy, Cut, Paste and Clear and their availability.

#include "control/FTClipboardOffer.h"
#include "control/FTClipboardWatch.h"
#include "control/FTDragItem.h"
#include "control/FTSelectionClipboard.h"
#include "control/FTSelectionOffer.h"
#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/document/FTXmlReadError.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/undo/FTCUndoManager.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// The selection's deletion, recorded under the name before it happens.
void recordSelectionDeletion(FTDocument& document, FTCUndoManager& undo, const QString& name) {
    FTInsertionOffset start(&document);
    FTInsertionOffset end(&document);
    if (!document.isSelected())
        return;
    document.getSelectionRange(start, end);
    // The record is made from offsets that name existing text, so callers run this before
    // deleteSelected(), never after it.
    undo.saveDelete(name, start, end);
}

} // namespace

// Takes one of two routes: a picture in resize mode is written out at once as finished data, any
// other selection is handed over as an FTClipboardOffer for its range. The document and its
// selection stay as they were.
void FormattedText::copySelected() {
    if (!doc || !doc->isSelected())
        return;
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    doc->getSelectionRange(start, end);
    if (doc->isInResizeMode()) {
        // One picture: its XML and the picture itself.
        auto data = std::make_unique<QMimeData>();
        // Written as UTF-8 because pasteFrom() decodes this flavour with fromUtf8(); the two must
        // change together.
        FTFlavours::write(*data, FTFlavours::kEngineXml, doc->getXML(start, end).toUtf8());
        if (const std::shared_ptr<FTPicture> picture = doc->getResizePicture())
            data->setImageData(picture->getOriginalPicture());
        // The clipboard takes ownership of the data, hence release(): a unique_ptr still holding
        // it would delete it a second time.
        QGuiApplication::clipboard()->setMimeData(data.release());
        return;
    }
    QGuiApplication::clipboard()->setMimeData(new FTClipboardOffer(*this, *doc, start, end));
}

// The flag tells a clipboard set to null from one never set: the first gives null, which makes the
// callers do nothing, and the second falls back to the platform's.
FTSelectionClipboard* FormattedText::getSelectionClipboard() const {
    return selectionClipboardSet ? selectionClipboard : FTSelectionClipboard::platform();
}

void FormattedText::offerSelection() {
    // Cleared ahead of the early returns, so a call that finds nothing to offer uses up the
    // request too.
    selectionOfferPending = false;
    FTSelectionClipboard* clipboard = getSelectionClipboard();
    // A picture in resize mode has no text to offer.
    if (!clipboard || !doc || doc->isInResizeMode() || !hasSelectedContent())
        return;
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    doc->getSelectionRange(start, end);
    clipboard->offer(std::make_unique<FTSelectionOffer>(*doc, start, end));
}

void FormattedText::pasteSelectionAt(int x, int y) {
    FTSelectionClipboard* clipboard = getSelectionClipboard();
    if (!doc || mReadOnly || !clipboard)
        return;
    commitComposition();
    // Read before the selection goes: it may be this control's own offer.
    const QString text = clipboard->text();
    // With nothing to paste, the selection and the caret are still untouched here.
    if (text.isEmpty())
        return;
    // The old selection is only dropped, not deleted: its text stays and the pasted text goes in
    // at the point.
    doc->deselectAll();
    doc->deselectResizePictures();
    bool bias = false;
    if (!doc->findInsertionPoint(x, y, bias))
        return;
    doc->setMovingEndFromCaret();
    setStyleBinding(nullptr);
    InsertTextWithUndo(text);
    callSelectionChangedEvent();
}

void FormattedText::editCopyAction() {
    if (doc && doc->isSelected())
        copySelected();
}

void FormattedText::editCutAction() {
    if (!doc || mReadOnly || !doc->isSelected())
        return;
    commitComposition();
    // Tested again because ending the composition can change the document and take the selection
    // with it.
    if (!doc->isSelected())
        return;
    // Copying comes first, since copySelected() does nothing once the selection is gone.
    copySelected();
    recordSelectionDeletion(*doc, *undo, QStringLiteral("Cut"));
    // Typing after the cut goes on in the style of the first character cut.
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    doc->getSelectionRange(start, end);
    FTInsertionOffset first = start;
    // The lookup goes one place past the start to reach the character after it: a start of 4 in a
    // paragraph of length 10 looks at 5. A start of 10 has no character after it there and stays
    // 10.
    if (const FTParagraph* paragraph = doc->getParagraph(start.paragraph);
        paragraph && start.offset < paragraph->getLength())
        first.offset = start.offset + 1;
    // Looked up while the run is still in the document; an object that is no style run leaves the
    // binding alone.
    if (auto run = std::dynamic_pointer_cast<FTStyleRun>(doc->getObjectAtOffset(first)))
        setStyleBinding(run);
    deleteSelected();
    update(true, true);
}

void FormattedText::editPasteAction() {
    if (!doc || mReadOnly)
        return;
    insertWithUndo(QStringLiteral("Paste"), [&] {
        // A true result ends the paste with the clipboard unread; the return leaves only the
        // lambda, so insertWithUndo() still finishes its step.
        if (raisePasteAction())
            return;
        if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
            pasteFrom(*data);
    });
}

// Tries the flavours in a fixed order: engine XML, RTF, local files, text, image. The first that
// applies ends the paste, even if it inserts nothing.
void FormattedText::pasteFrom(const QMimeData& data) {
    if (FTFlavours::carries(data, FTFlavours::kEngineXml)) {
        try {
            insertXML(QString::fromUtf8(FTFlavours::read(data, FTFlavours::kEngineXml)));
            return;
        } catch (const FTXmlReadError&) {
            // Another program's fragment that is not the engine's XML: the next flavour goes in.
        }
    }
    if (FTFlavours::carries(data, FTFlavours::kRtf)) {
        const QByteArray rtf = FTFlavours::read(data, FTFlavours::kRtf);
        // Another program's bytes under the name of RTF that are no RTF: the next flavour goes in.
        if (FTFlavours::looksLikeRtf(rtf)) {
            // Latin-1 turns each byte into the character of the same number, so byte 0xE9 reaches
            // the RTF reader as U+00E9, undecoded.
            insertRTF(QString::fromLatin1(rtf));
            return;
        }
    }
    if (data.hasUrls()) {
        const QStringList files = FTFlavours::localFiles(data);
        // URLs that name no local file fall through to the text below; of several files only the
        // first is used.
        if (!files.isEmpty()) {
            const QString& file = files.first();
            const QFileInfo info(file);
            // A folder or a missing file ends the paste with nothing inserted.
            if (!info.isFile())
                return;
            if (FTUtilities::isPictureFile(file)) {
                QImage picture;
                if (picture.load(file))
                    insertPicture(picture, QString());
                return;
            }
            QByteArray bytes;
            // A file that is not text, or cannot be read, is represented by its name without the
            // folder: /tmp/a.bin gives a.bin.
            if (!FTUtilities::isTextfile(file) || !FTFlavours::readFile(file, bytes)) {
                insertText(info.fileName());
                return;
            }
            // RTF bytes are read in the RTF's own code page; other text files are UTF-8.
            if (FTFlavours::looksLikeRtf(bytes))
                insertRTF(QString::fromLatin1(bytes));
            else
                insertText(QString::fromUtf8(bytes));
            return;
        }
    }
    // Text is tested before the image, so data carrying both goes in as text.
    if (FTFlavours::carriesText(data)) {
        insertText(data.text());
        return;
    }
    if (data.hasImage())
        insertPicture(qvariant_cast<QImage>(data.imageData()), QString());
}

void FormattedText::editClearAction() {
    if (!doc || mReadOnly || !doc->isSelected())
        return;
    commitComposition();
    if (!doc->isSelected())
        return;
    // The former state is kept and put back later, so a caller that had already switched updates
    // off finds them still off.
    const bool previous = setInhibitUpdates(true);
    recordSelectionDeletion(*doc, *undo, QStringLiteral("Clear"));
    deleteSelected();
    // Typing goes on in the style found where the selection was.
    if (auto run = std::dynamic_pointer_cast<FTStyleRun>(doc->getObjectAtOffset(doc->getInsertionOffset())))
        setStyleBinding(run);
    setInhibitUpdates(previous);
    // Asked for after the restore, because the update inside deleteSelected() ran while updates
    // were inhibited.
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
    // Without a watch the clipboard itself is examined on each call.
    return clipboardWatch ? clipboardWatch->holdsPastable() : FTClipboardWatch::clipboardHoldsPastable();
}

void FormattedText::setClipboardWatch(FTClipboardWatch* watch) {
    clipboardWatch = watch;
}
