#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class FTClipboardOffer;
class QMimeData;
class QWidget;

// The flavours the editing controls exchange through the clipboard and drag and drop, and how they
// cross the platform. The private four-character flavours travel as MIME types of their own
// ("FTCx" as application/x-quorvel-ftcx), "RTF " as text/rtf (application/rtf, which some programs
// offer, is read too), files as text/uri-list, pictures as image data and text as text/plain.
namespace FTFlavours {

inline constexpr QLatin1String kEngineXml("FTCx");
inline constexpr QLatin1String kRtf("RTF ");
inline constexpr QLatin1String kDragSource("FTCp");

// The MIME type a flavour is written under.
QString mimeType(const QString& flavour);
// Whether the data carries the flavour, under any of the MIME types it is read from.
bool carries(const QMimeData& data, const QString& flavour);
// The flavour's bytes; empty when the data does not carry it.
QByteArray read(const QMimeData& data, const QString& flavour);
void write(QMimeData& data, const QString& flavour, const QByteArray& bytes);
// Plain text as other programs take it: the line ends of this platform. A text handed over is changed in
// place.
QString withPlatformLineEnds(QString text);
// Whether the data carries plain text of its own (not just the text form of its URLs).
bool carriesText(const QMimeData& data);
// The local files the data names, in its order.
QStringList localFiles(const QMimeData& data);
// Whether the bytes begin with "{\rtf", letter case ignored.
bool looksLikeRtf(const QByteArray& bytes);
// The whole content of a pasted or dropped file; false when it cannot be read.
bool readFile(const QString& path, QByteArray& bytes);

} // namespace FTFlavours

// The file type whose dropped files the controls accept: "FTCDropType", any Mac creator and type
// ("????"), no extension. Every local file matches it.
struct FTDropFileType {
    QString name;
    QString macCreator;
    QString macType;
    QStringList extensions;
};

// What one drag carries, as the control's drag start fills it and its drop reads it: the platform's
// drag item over QMimeData and QDrag.
//
// A drag of this program carries one item. A drop walks the items of what arrived: a drag of local
// files (that is not an engine control's) is one item per file, in the drag's order, since a file
// manager's text beside them only names the same files; anything else is one item with every
// flavour the drag carries.
class FTDragItem {
public:
    // A drag from the source widget whose outline is the rectangle, in the coordinates of the
    // source's window; hotSpot is where the pointer holds it, relative to its corner.
    FTDragItem(QWidget* source, const QRect& outline, const QPoint& hotSpot);
    // The items of a drop. The data must outlive the item.
    explicit FTDragItem(const QMimeData* data);
    virtual ~FTDragItem();

    FTDragItem(const FTDragItem&) = delete;
    FTDragItem& operator=(const FTDragItem&) = delete;

    // A Qt drag carries one set of data: no second item is made.
    virtual void AddItem(int left, int top, int width, int height) {}
    // Runs the drag until it is dropped or given up; QDrag::exec blocks meanwhile.
    virtual void Drag();
    // Goes on to the next item; false when there is none.
    virtual bool NextItem();

    virtual bool TextAvailable() const;
    virtual bool PictureAvailable() const;
    virtual bool FolderItemAvailable() const;
    virtual bool RawDataAvailable(const QString& type) const;

    // The item's properties: its text, picture and file (a local file's path; empty when none).
    virtual QString text() const;
    // Leaves the program with this platform's line ends.
    virtual void setText(const QString& text);
    virtual QImage picture() const;
    virtual void setPicture(const QImage& picture);
    virtual QString folderItem() const;
    virtual void setFolderItem(const QString& path);
    virtual QByteArray RawData(const QString& type) const;
    virtual void setRawData(const QString& type, const QByteArray& data);
    virtual QByteArray PrivateRawData(const QString& type) const;
    virtual void setPrivateRawData(const QString& type, const QByteArray& data);
    // The item carries the offer's flavours, made when the drop asks for them, with what is set on it
    // after.
    virtual void setOffer(std::unique_ptr<FTClipboardOffer> offer);

    // What crosses the platform: a new copy of the data.
    virtual std::unique_ptr<QMimeData> mimeData() const;

protected:
    // For a drag item that keeps its contents itself and never reaches the platform.
    FTDragItem();

private:
    // Whether the current item is one of the drag's files rather than its whole data.
    bool onFileItem() const { return fileItems && current < files.size(); }

    QWidget* source = nullptr;
    QRect outline;
    QPoint hotSpot;
    std::unique_ptr<QMimeData> owned;
    const QMimeData* data = nullptr;
    QStringList files;
    bool fileItems = false;
    qsizetype current = 0;
};

// A drag item that keeps what it is given in plain fields and two tables and never drags: the
// control's content drag makes one in test mode and hands it back for inspection.
class FTTestDragItem : public FTDragItem {
public:
    FTTestDragItem();
    ~FTTestDragItem() override;

    void Drag() override {}
    bool NextItem() override { return false; }

    bool TextAvailable() const override { return !Text.isEmpty(); }
    bool PictureAvailable() const override { return !Picture.isNull(); }
    bool FolderItemAvailable() const override { return !FolderItem.isEmpty(); }
    // Private data does not count.
    bool RawDataAvailable(const QString& type) const override;

    // The fields stand for the drag item's properties of the same names.
    QString Text;
    QImage Picture;
    QString FolderItem;
    qint64 Handle = 0;
    int DropLeft = 0;
    int DropTop = 0;

    QString text() const override { return Text; }
    void setText(const QString& text) override { Text = text; }
    QImage picture() const override { return Picture; }
    void setPicture(const QImage& picture) override { Picture = picture; }
    QString folderItem() const override { return FolderItem; }
    void setFolderItem(const QString& path) override { FolderItem = path; }
    QByteArray RawData(const QString& type) const override;
    void setRawData(const QString& type, const QByteArray& data) override;
    QByteArray PrivateRawData(const QString& type) const override;
    void setPrivateRawData(const QString& type, const QByteArray& data) override;
    // The offer's flavours count as raw data set on the item, the dictionary's winning.
    void setOffer(std::unique_ptr<FTClipboardOffer> offer) override;

    // The data a real drag of these contents would carry, to drop it where a test wants.
    std::unique_ptr<QMimeData> mimeData() const override;

private:
    std::map<QString, QByteArray> rawDataDictionary;
    std::map<QString, QByteArray> privateRawDataDictionary;
    std::unique_ptr<FTClipboardOffer> offer;
};
