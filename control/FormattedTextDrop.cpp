// Receiving drags and drops: the drag entering, leaving and being dropped, and the drop itself.

#include "control/FTDragItem.h"
#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/document/FTXmlReadError.h"
#include "engine/items/FTCustom.h"
#include "engine/undo/FTCUndoManager.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScopedValueRollback>

#include <algorithm>
#include <optional>

namespace {

// Who started a drag, as its "FTCp" data says: a control's handle alone for its selection, or the
// handle, a paragraph index and the offset after a picture for one of its pictures.
struct DragSource {
    bool valid = false;
    qint64 handle = 0;
    bool picture = false;
    int paragraph = 0;
    int offset = 0;
};

// A field of plain decimal digits (no sign, no blanks) that fits the type.
template <class Number> bool decimalField(const QByteArray& field, Number& value) {
    if (field.isEmpty() || !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    bool ok = false;
    const qlonglong number = field.toLongLong(&ok);
    if (!ok || number > std::numeric_limits<Number>::max())
        return false;
    value = static_cast<Number>(number);
    return true;
}

// The data comes from outside: anything but one field or three is no source at all.
DragSource parseDragSource(const QByteArray& data) {
    DragSource source;
    const QList<QByteArray> fields = data.split('/');
    if (fields.size() != 1 && fields.size() != 3)
        return source;
    if (!decimalField(fields[0], source.handle))
        return source;
    if (fields.size() == 3) {
        source.picture = true;
        if (!decimalField(fields[1], source.paragraph) || !decimalField(fields[2], source.offset) ||
            source.offset < 1)
            return source;
    }
    source.valid = true;
    return source;
}

// A drop inserts a copy: the source keeps its content, whatever it proposed.
void acceptAsCopy(QDropEvent& event) {
    if (event.possibleActions() & Qt::CopyAction) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.acceptProposedAction();
    }
}

// What a dropped item may change: the paragraph it goes into (its text and attributes, in their normal form),
// and the number of paragraphs and characters (for an owner that puts the item elsewhere). The same before
// and after, the item put nothing in.
struct DropTarget {
    int paragraphs = 0;
    int length = 0;
    QString xml;
    bool operator==(const DropTarget&) const = default;
};

DropTarget dropTargetOf(FTDocument& doc, int paragraph) {
    DropTarget target;
    target.paragraphs = doc.getParagraphCount();
    target.length = doc.getLength();
    if (const FTParagraph* held = doc.getParagraph(paragraph))
        target.xml = doc.getXML(doc.newInsertionOffset(paragraph, 0),
                                doc.newInsertionOffset(paragraph, held->getLength()));
    return target;
}

} // namespace

bool FormattedText::acceptsDrop(const QMimeData& data) const {
    return FTFlavours::carriesText(data) || data.hasImage() || FTFlavours::carries(data, FTFlavours::kRtf) ||
           FTFlavours::carries(data, FTFlavours::kEngineXml) || FTFlavours::carries(data, FTFlavours::kDragSource) ||
           !FTFlavours::localFiles(data).isEmpty();
}

void FormattedText::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!doc || !acceptingDrops || !data || !acceptsDrop(*data)) {
        event->ignore();
        return;
    }
    if (Event_DragEnter(data, static_cast<int>(event->proposedAction()))) {
        // Refused: Qt sends neither a leave nor a drop after this.
        endDragHover();
        event->ignore();
        return;
    }
    acceptAsCopy(*event);
}

void FormattedText::dragMoveEvent(QDragMoveEvent* event) {
    if (dragHovering)
        acceptAsCopy(*event);
    else
        event->ignore();
}

void FormattedText::dragLeaveEvent(QDragLeaveEvent* event) {
    Event_DragExit(hoveringData.data(), hoveringAction);
    event->accept();
}

void FormattedText::dropEvent(QDropEvent* event) {
    acceptAsCopy(*event);
    Event_DropObject(event->mimeData(), static_cast<int>(event->proposedAction()), event->position());
}

bool FormattedText::Event_DragEnter(const QMimeData* item, int action) {
    dragHovering = true;
    hoveringData = const_cast<QMimeData*>(item);
    hoveringAction = action;
    setInhibitUpdates(true);
    return raiseDragEnter(item, action);
}

void FormattedText::endDragHover() {
    dragHovering = false;
    hoveringData = nullptr;
    setInhibitUpdates(false);
}

void FormattedText::Event_DragExit(const QMimeData* item, int action) {
    endDragHover();
    raiseDragExit(item, action);
}

void FormattedText::Event_DropObject(const QMimeData* item, int action, const QPointF& position) {
    endDragHover();
    callDropObject(item, action, widgetToDisplay(position));
}

void FormattedText::callDropObject(const QMimeData* item, int action, const QPoint& position) {
    if (!doc || mReadOnly || !item)
        return;
    // The drop point is found in the text as it will stay, whoever takes the drop.
    commitComposition();
    if (raiseDropObject(item, action))
        return;

    FTParagraph* pictureParagraph = nullptr;
    std::shared_ptr<FTPicture> picture;
    if (doc->isPointInPicture(position.x(), position.y(), yDisplayPosition, getDisplayHeight(), pictureParagraph,
                              picture)) {
        // A custom object takes the drop; an ordinary picture takes none.
        if (auto custom = std::dynamic_pointer_cast<FTCustom>(picture))
            custom->callDropObject(item, action);
        return;
    }

    FTInsertionOffset selectStart(doc.get());
    FTInsertionOffset selectEnd(doc.get());
    selectStart.clear();
    selectEnd.clear();
    if (doc->isSelected())
        doc->getSelectionRange(selectStart, selectEnd);
    FTDragItem items(item);
    const DragSource source = parseDragSource(items.PrivateRawData(FTFlavours::kDragSource));
    const bool ownDrag = source.valid && source.handle == Handle();

    bool bias = false;
    doc->findInsertionPoint(position.x(), position.y(), bias);
    FTInsertionOffset point = doc->getInsertionOffset();
    // The control's own selection dropped onto itself: only the caret has moved.
    if (ownDrag && doc->isPositionSelected(point))
        return;

    bool changed = false;
    do {
        if (ownDrag && items.RawDataAvailable(FTFlavours::kEngineXml)) {
            changed = true;
            // A move records its own step.
            if (source.picture) {
                const FTParagraph* paragraph = doc->getParagraph(source.paragraph);
                if (paragraph && source.offset <= paragraph->getLength())
                    handleMovePicture(doc->newInsertionOffset(source.paragraph, source.offset), point);
            } else if (selectStart.isSet()) {
                handleMoveContent(selectStart, selectEnd, point);
            }
            continue;
        }
        // Each item goes in after the one before, so that the items keep the drag's order.
        const InsertionStep step = beginInsertionStep(point);
        const FTInsertionOffset itemStart = step.start;
        const DropTarget before = dropTargetOf(*doc, itemStart.paragraph);
        // Until the item is in: however an insertion ends, the control reports text changes again.
        std::optional<QScopedValueRollback<bool>> holding(std::in_place, holdingTextChanged, true);
        const auto placeCaret = [&] {
            // A selection, or a picture in resize mode, stays where it is: the drop replaces nothing.
            doc->deselectAll();
            doc->deselectResizePictures();
            setInsertionPoint(itemStart, true);
        };
        bool inserted = false;
        if (items.RawDataAvailable(FTFlavours::kEngineXml)) {
            placeCaret();
            try {
                insertXML(QString::fromUtf8(items.RawData(FTFlavours::kEngineXml)));
                inserted = true;
            } catch (const FTXmlReadError&) {
                // Another program's fragment that is not the engine's XML: the next form goes in.
            }
        }
        // Bytes under the name of RTF that are no RTF give way to the next form.
        const auto carriesRtf = [&] {
            return items.RawDataAvailable(FTFlavours::kRtf) &&
                   FTFlavours::looksLikeRtf(items.RawData(FTFlavours::kRtf));
        };
        if (!inserted && items.PictureAvailable()) {
            placeCaret();
            insertPicture(items.picture(), items.folderItem());
        } else if (!inserted && carriesRtf()) {
            placeCaret();
            insertRTF(QString::fromLatin1(items.RawData(FTFlavours::kRtf)));
        } else if (!inserted && items.TextAvailable()) {
            placeCaret();
            insertText(items.text());
        } else if (!inserted && items.FolderItemAvailable()) {
            const QString file = items.folderItem();
            if (!handleFolderDrop(file, itemStart))
                raiseDropFolderItem(file, itemStart);
        }
        holding.reset();
        const bool itemChanged = !(dropTargetOf(*doc, itemStart.paragraph) == before);
        if (itemChanged) {
            changed = true;
            callTextChanged();
        }
        // Recorded as a paste is, so that undo also gives back what the content replaced at the drop
        // point: the attributes of its paragraph and the run of an empty one. An item that put nothing in
        // is an empty step, which leaves the text where the owner saw it.
        point =
            recordInsertionStep(step, QStringLiteral("Drop"),
                                itemChanged ? FTCUndoEffect::ChangedDocument : FTCUndoEffect::ChangedNothing);
    } while (items.NextItem());
    if (changed)
        textChangedByCommand();
    update(true, true);
}
