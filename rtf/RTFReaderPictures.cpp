// The RTF reader's embedded pictures: the hexadecimal data of a picture group becomes a picture when the
// group ends. Picture sizes and the memory that the pictures of one text take are bounded, so a document
// cannot make the reader allocate without limit.
#include "rtf/RTFReader.h"

#include "rtf/RTFUtilities.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Picture data as writers wrap it: blanks and other separators between the digits are not data.
QByteArray hexDigitsOnly(const QByteArray& text) {
    QByteArray digits;
    digits.reserve(text.size());
    for (const char c : text) {
        if (isHexDigit(c))
            digits.append(c);
    }
    return digits;
}

qint64 imageBytes(qint64 width, qint64 height) {
    return width * height * 4;
}

} // namespace

void RTFReader::completePicture() {
    const QByteArray data = RTFUtilities::hexToBinary(hexDigitsOnly(pictureData));
    pictureData.clear();
    QImage picture;
    switch (pictureType) {
    case 1:
    case 2:
        // PNG and JPEG pictures keep the size their data gives.
        picture = decodePicture(data, false);
        break;
    case 3:
        // A QuickDraw picture's data without the 512-byte header of a picture file.
        picture = decodePicture(QByteArray(512, '\0') + data, true);
        break;
    case -1:
        picture = decodePicture(data, true);
        break;
    default:
        break;
    }
    pictureFlag = false;
    pictureType = 0;
    if (picture.isNull())
        return;
    if (shapeLevel >= 0) {
        // A shape shows one picture; a second one in its properties is another form of the same.
        if (shapePictureTaken)
            return;
        shapePictureTaken = true;
    }
    beginContent();
    AddPicture(picture);
}

QImage RTFReader::decodePicture(const QByteArray& data, bool useCanvas) {
    if (data.isEmpty())
        return {};
    const qint64 budget = kMaxTotalPictureBytes - pictureBytes;
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is read from the picture's header before any pixel is decoded.
    const QSize size = reader.size();
    if (size.isValid()) {
        const qint64 needed = imageBytes(size.width(), size.height());
        if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide || needed > kMaxPictureBytes ||
            needed > budget)
            return {};
    }
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    qint64 used = qMax<qint64>(picture.sizeInBytes(), imageBytes(picture.width(), picture.height()));
    if (picture.width() > kMaxPictureSide || picture.height() > kMaxPictureSide || used > kMaxPictureBytes ||
        used > budget)
        return {};

    // "\picw" and "\pich" give the picture's canvas in pixels: the top left part of the picture shows, and
    // what the picture does not cover stays transparent. A canvas beyond the bounds is not made.
    if (useCanvas && picw >= 1 && pich >= 1 && picw <= kMaxPictureSide && pich <= kMaxPictureSide) {
        const qint64 canvasBytes = imageBytes(picw, pich);
        if (canvasBytes <= kMaxPictureBytes && used + canvasBytes <= budget) {
            QImage canvas(picw, pich, QImage::Format_ARGB32_Premultiplied);
            if (!canvas.isNull()) {
                canvas.fill(Qt::transparent);
                QPainter painter(&canvas);
                painter.drawImage(QPoint(0, 0), picture);
                painter.end();
                picture = canvas;
                used = canvasBytes;
            }
        }
    }
    pictureBytes += used;
    return picture;
}
