// The flavours as the platform carries them, and the drag item over QMimeData and QDrag.

#include "control/FTDragItem.h"

#include "control/FTClipboardOffer.h"

#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace FTFlavours {

namespace {

// RTF is written under this name alone; the alternative below is accepted only when reading.
const QString kRtfMime = QStringLiteral("text/rtf");
// Some word processors offer RTF only under this name.
const QString kRtfAlternativeMime = QStringLiteral("application/rtf");
const QString kTextMime = QStringLiteral("text/plain");

bool isRtf(const QString& flavour) {
    return flavour == kRtf;
}

} // namespace

// For flavours other than RTF, outer blanks and letter case are dropped from the name, so that
// bytes stored under one spelling are found under another.
QString mimeType(const QString& flavour) {
    if (isRtf(flavour))
        return kRtfMime;
    return QStringLiteral("application/x-quorvel-") + flavour.trimmed().toLower();
}

bool carries(const QMimeData& data, const QString& flavour) {
    if (isRtf(flavour))
        return data.hasFormat(kRtfMime) || data.hasFormat(kRtfAlternativeMime);
    return data.hasFormat(mimeType(flavour));
}

// The alternative RTF name is read only when the usual one is absent. The result is empty when the
// data holds neither.
QByteArray read(const QMimeData& data, const QString& flavour) {
    if (isRtf(flavour) && !data.hasFormat(kRtfMime))
        return data.data(kRtfAlternativeMime);
    return data.data(mimeType(flavour));
}

void write(QMimeData& data, const QString& flavour, const QByteArray& bytes) {
    data.setData(mimeType(flavour), bytes);
}

// The pairs are replaced before the single returns, which would otherwise make two line feeds of
// each pair. For example, a CR LF b CR c becomes a LF b CR c in the first step and a LF b LF c in
// the second.
QString withPlatformLineEnds(QString text) {
    // Paragraphs rarely hold a line feed: most texts are looked through once.
    if (text.contains(QLatin1Char('\n')))
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

bool carriesText(const QMimeData& data) {
    // QMimeData::hasText also answers true for a list of URLs alone.
    return data.hasFormat(kTextMime);
}

// Keeps the order of the URLs and leaves out those that are not local, so the list can be empty
// although the data has URLs.
QStringList localFiles(const QMimeData& data) {
    QStringList files;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

// An array shorter than five bytes is compared whole and so never matches.
bool looksLikeRtf(const QByteArray& bytes) {
    return bytes.left(5).toLower() == QByteArrayLiteral("{\\rtf");
}

// When the file cannot be opened, bytes keeps what it held before.
bool readFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    // readAll does not report a failure itself, so the file's error state tells a broken read from
    // a complete one; bytes may then hold only a part.
    return file.error() == QFileDevice::NoError;
}

} // namespace FTFlavours

// ---- the drag item ----

FTDragItem::FTDragItem() = default;

// An item for an outgoing drag. It owns its data, and the pointer the getters read through is set
// to the same object, so they see what the setters store. The setters do nothing without owned
// data.
FTDragItem::FTDragItem(QWidget* source, const QRect& outline, const QPoint& hotSpot)
    : source(source), outline(outline), hotSpot(hotSpot), owned(std::make_unique<QMimeData>()) {
    data = owned.get();
}

// The item only points at the dropped data, which must outlive it.
FTDragItem::FTDragItem(const QMimeData* dropped) : data(dropped) {
    if (!data)
        return;
    files = FTFlavours::localFiles(*data);
    // Files count as separate items only when the engine's XML is not among the data; with it,
    // NextItem returns false at once.
    fileItems = !files.isEmpty() && !FTFlavours::carries(*data, FTFlavours::kEngineXml);
}

FTDragItem::~FTDragItem() = default;

void FTDragItem::Drag() {
    if (!source || !owned)
        return;
    // Qt deletes the drag once it is over.
    auto* drag = new QDrag(source);
    // The drag takes ownership of what it is given, so it gets a copy and the item keeps its own
    // data.
    drag->setMimeData(mimeData().release());
    // The outline of what is dragged follows the pointer; it is never larger than the window.
    const QSize room = source->window() ? source->window()->size() : source->size();
    const QSize size(std::min(outline.width(), room.width()), std::min(outline.height(), room.height()));
    if (size.width() > 0 && size.height() > 0) {
        QPixmap frame(size);
        frame.fill(Qt::transparent);
        QPainter g(&frame);
        g.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
        // A one-pixel pen draws the right and bottom edges at x + width and y + height, so one is
        // taken off each to keep them inside the pixmap.
        g.drawRect(0, 0, size.width() - 1, size.height() - 1);
        // The painter has to let go of the pixmap before it is handed on.
        g.end();
        drag->setPixmap(frame);
        drag->setHotSpot(hotSpot);
    }
    // A drop elsewhere copies; a drop into the same control moves, which the control does itself.
    drag->exec(Qt::CopyAction);
}

// Moves on to the next file and tells whether there is one. After the last file, current stands
// one past the end and FolderItemAvailable is false.
bool FTDragItem::NextItem() {
    if (!fileItems)
        return false;
    ++current;
    return current < files.size();
}

// While the item stands on a file, the text that came with the whole drop is held back; the
// picture and the raw data follow the same rule.
bool FTDragItem::TextAvailable() const {
    return data && !onFileItem() && FTFlavours::carriesText(*data);
}

bool FTDragItem::PictureAvailable() const {
    return data && !onFileItem() && data->hasImage();
}

bool FTDragItem::FolderItemAvailable() const {
    return current < files.size();
}

bool FTDragItem::RawDataAvailable(const QString& type) const {
    return data && !onFileItem() && FTFlavours::carries(*data, type);
}

QString FTDragItem::text() const {
    return TextAvailable() ? data->text() : QString();
}

void FTDragItem::setText(const QString& text) {
    if (owned)
        owned->setText(FTFlavours::withPlatformLineEnds(text));
}

QImage FTDragItem::picture() const {
    return PictureAvailable() ? qvariant_cast<QImage>(data->imageData()) : QImage();
}

void FTDragItem::setPicture(const QImage& picture) {
    if (owned)
        owned->setImageData(picture);
}

// Gives an empty string when current is outside the list, instead of failing.
QString FTDragItem::folderItem() const {
    return files.value(current);
}

void FTDragItem::setFolderItem(const QString& path) {
    if (!owned)
        return;
    owned->setUrls({QUrl::fromLocalFile(path)});
    // The list is kept in step with the URLs, so that folderItem returns the path just set. A
    // second call replaces the first path.
    files = {path};
}

QByteArray FTDragItem::RawData(const QString& type) const {
    return RawDataAvailable(type) ? FTFlavours::read(*data, type) : QByteArray();
}

void FTDragItem::setRawData(const QString& type, const QByteArray& bytes) {
    if (owned)
        FTFlavours::write(*owned, type, bytes);
}

QByteArray FTDragItem::PrivateRawData(const QString& type) const {
    // Private data belongs to the drag as a whole, whichever item is current.
    return data ? FTFlavours::read(*data, type) : QByteArray();
}

// Shares one store with the raw data here: of two writes under the same type, the later one stays.
void FTDragItem::setPrivateRawData(const QString& type, const QByteArray& bytes) {
    setRawData(type, bytes);
}

// Replaces the item's whole data, so text, picture or raw data must be set after the offer, or
// they are lost.
void FTDragItem::setOffer(std::unique_ptr<FTClipboardOffer> offer) {
    if (!owned)
        return;
    owned = std::move(offer);
    // The assignment above deleted the object this pointer referred to.
    data = owned.get();
}

std::unique_ptr<QMimeData> FTDragItem::mimeData() const {
    // Copying every format would make the offer's flavours now.
    if (const auto* offer = dynamic_cast<const FTClipboardOffer*>(data))
        return offer->copy();
    // An item without data gives an empty object, not null.
    auto copy = std::make_unique<QMimeData>();
    if (data) {
        for (const QString& format : data->formats())
            copy->setData(format, data->data(format));
    }
    return copy;
}

// ---- the test drag item ----

FTTestDragItem::FTTestDragItem() = default;

FTTestDragItem::~FTTestDragItem() = default;

bool FTTestDragItem::RawDataAvailable(const QString& type) const {
    return rawDataDictionary.count(type) > 0 || (offer && FTFlavours::carries(*offer, type));
}

// Bytes set with setRawData come before the offer's flavour of the same type, even when they are
// empty.
QByteArray FTTestDragItem::RawData(const QString& type) const {
    const auto found = rawDataDictionary.find(type);
    if (found != rawDataDictionary.end())
        return found->second;
    return offer && FTFlavours::carries(*offer, type) ? FTFlavours::read(*offer, type) : QByteArray();
}

void FTTestDragItem::setOffer(std::unique_ptr<FTClipboardOffer> given) {
    offer = std::move(given);
}

void FTTestDragItem::setRawData(const QString& type, const QByteArray& data) {
    rawDataDictionary[type] = data;
}

// Private data has its own dictionary here, so RawData does not find it, unlike in FTDragItem.
QByteArray FTTestDragItem::PrivateRawData(const QString& type) const {
    const auto found = privateRawDataDictionary.find(type);
    return found == privateRawDataDictionary.end() ? QByteArray() : found->second;
}

void FTTestDragItem::setPrivateRawData(const QString& type, const QByteArray& data) {
    privateRawDataDictionary[type] = data;
}

// Starts from a copy of the offer, if there is one, and lays the fields over it, so that a field
// that is set replaces the offer's data of the same type.
std::unique_ptr<QMimeData> FTTestDragItem::mimeData() const {
    std::unique_ptr<QMimeData> data;
    if (offer)
        data = offer->copy();
    else
        data = std::make_unique<QMimeData>();
    // An empty Text counts as not set and leaves the offer's own text in place.
    if (!Text.isEmpty())
        data->setText(FTFlavours::withPlatformLineEnds(Text));
    if (!Picture.isNull())
        data->setImageData(Picture);
    if (!FolderItem.isEmpty())
        data->setUrls({QUrl::fromLocalFile(FolderItem)});
    for (const auto& [type, bytes] : rawDataDictionary)
        FTFlavours::write(*data, type, bytes);
    // Written last, so private bytes win over raw bytes of the same type.
    for (const auto& [type, bytes] : privateRawDataDictionary)
        FTFlavours::write(*data, type, bytes);
    return data;
}
