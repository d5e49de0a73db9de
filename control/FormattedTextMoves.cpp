// Moving content and pictures inside the control, inserting dropped files, and registering what the
// control accepts as drops.

#include "control/FTDragItem.h"
#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTPicture.h"
#include "engine/undo/FTCUndoManager.h"

#include <QFileInfo>
#include <QImage>

#include <algorithm>

namespace {

// A dropped file larger than this is not read: a drop cannot ask first, and a disk image or a log dropped by
// mistake would take the window's memory and time.
constexpr qint64 maxDroppedFileSize = qint64(64) * 1024 * 1024;

std::shared_ptr<FTDropFileType>& sharedDropFileTypes() {
    static std::shared_ptr<FTDropFileType> type;
    return type;
}

} // namespace

std::shared_ptr<FTDropFileType> FormattedText::getDropFileTypes() {
    return sharedDropFileTypes();
}

void FormattedText::setDropFileTypes(const std::shared_ptr<FTDropFileType>& type) {
    sharedDropFileTypes() = type;
}

void FormattedText::setUpAcceptDrops() {
    acceptingDrops = mDragAndDrop && !mReadOnly;
    setAcceptDrops(acceptingDrops);
    if (acceptingDrops && !getDropFileTypes())
        setDropFileTypes(std::make_shared<FTDropFileType>(
            FTDropFileType{QStringLiteral("FTCDropType"), QStringLiteral("????"), QStringLiteral("????"), {}}));
}

void FormattedText::handleMoveContent(const FTInsertionOffset& start, const FTInsertionOffset& end,
                                      const FTInsertionOffset& target) {
    if (!doc || start >= end || (target >= start && target <= end))
        return;
    doc->selectSegment(start, end);
    doc->markDirtySelectedParagraphs();
    const FTParagraph* first = doc->getParagraph(start.paragraph);
    const FTParagraph* last = doc->getParagraph(end.paragraph);
    if (!first || !last)
        return;
    const FTUtilities::ParagraphAttributes firstPa = first->getParagraphAttributes();
    const FTUtilities::ParagraphAttributes lastPa = last->getParagraphAttributes();
    const QString xml = doc->getXML(start, end);
    undo->noteStateBefore(std::min(start.paragraph, target.paragraph), std::max(end.paragraph, target.paragraph));
    moveTargetAttributes.reset();
    if (target > end)
        handleMoveContentDown(xml, start, end, target);
    else
        handleMoveContentUp(xml, target);
    update(true, true);
    FTInsertionOffset newStart(doc.get());
    FTInsertionOffset newEnd(doc.get());
    doc->getSelectionRange(newStart, newEnd);
    undo->saveMove(start, newStart, newEnd, xml, firstPa, lastPa, moveTargetAttributes);
}

void FormattedText::handleMoveContentDown(const QString& xml, const FTInsertionOffset& start,
                                          const FTInsertionOffset& end, const FTInsertionOffset& target) {
    // The source goes first and the content in after, as a redo of the move does, so that the move
    // and its redo leave the same document. Where the target then stands follows from the source's
    // extent, which lies wholly before it.
    FTInsertionOffset place = target;
    if (const FTParagraph* paragraph = doc->getParagraph(place.paragraph))
        place.offset = std::min(place.offset, paragraph->getLength());
    if (place.paragraph == end.paragraph) {
        place.offset = start.offset + place.offset - end.offset;
        place.paragraph = start.paragraph;
    } else {
        place.paragraph -= end.paragraph - start.paragraph;
    }
    doc->setResizePicture();
    doc->selectSegment(start, end);
    doc->deleteSelected();
    doc->deselectAll();
    if (const FTParagraph* paragraph = doc->getParagraph(place.paragraph))
        moveTargetAttributes = paragraph->getParagraphAttributes();
    doc->setInsertionPoint(place, false);
    doc->insertXml(xml, false, false);
    doc->selectSegment(place, doc->getInsertionOffset());
}

void FormattedText::handleMoveContentUp(const QString& xml, const FTInsertionOffset& target) {
    // The target lies before the selection, so the deletion leaves it where it was.
    doc->deleteSelected();
    if (const FTParagraph* paragraph = doc->getParagraph(target.paragraph))
        moveTargetAttributes = paragraph->getParagraphAttributes();
    setInsertionPoint(target, false);
    insertXML(xml);
    doc->selectSegment(target, doc->getInsertionOffset());
}

void FormattedText::handleMovePicture(const FTInsertionOffset& picturePosition, const FTInsertionOffset& target) {
    if (!doc)
        return;
    // Dropped just before itself: it stays.
    if (const std::optional<FTInsertionOffset> after = target + 1; after && *after == picturePosition)
        return;
    const bool previous = setInhibitUpdates(true);
    const std::optional<FTInsertionOffset> before = picturePosition - 1;
    if (doc->getPictureAtOffset(picturePosition) && before) {
        doc->setResizePicture();
        doc->selectSegment(*before, picturePosition);
        handleMoveContent(*before, picturePosition, target);
        FTInsertionOffset start(doc.get());
        FTInsertionOffset end(doc.get());
        doc->getSelectionRange(start, end);
        doc->deselectResizePictures();
        doc->setResizePictureAtOffset(start);
        doc->deselectAll();
    }
    setInhibitUpdates(previous);
    update(true, true);
}

bool FormattedText::handleFolderDrop(const QString& file, const FTInsertionOffset& target) {
    if (!doc)
        return false;
    // Only a regular file is opened: opening a pipe waits for a writer and a device never ends, either of
    // which would hold the window.
    const QFileInfo info(file);
    if (!info.isFile() || info.size() > maxDroppedFileSize)
        return false;
    const auto placeCaret = [&] {
        deselectAll();
        setInsertionPoint(target, true);
    };
    QImage picture;
    if (picture.load(file)) {
        placeCaret();
        insertPicture(picture, file);
        return true;
    }
    const QString suffix = FTUtilities::getSuffix(QFileInfo(file).fileName()).toCaseFolded();
    if (suffix == QLatin1String("txt")) {
        QString text;
        if (!FTUtilities::readTextFile(file, text))
            return false;
        placeCaret();
        insertText(text);
        return true;
    }
    if (suffix == QLatin1String("rtf")) {
        QByteArray bytes;
        if (!FTFlavours::readFile(file, bytes))
            return false;
        placeCaret();
        // Raw 8-bit characters are read in the RTF's own code page.
        insertRTF(QString::fromLatin1(bytes));
        return true;
    }
    return false;
}
