/*
 * Converts lengths, colours, hexadecimal text and pictures between the forms the program uses and
 * those RTF holds. For export, convertPNG chains pictureToPNGString and binaryToHex and wraps the
 * result in a picture group; for import, hexToBinary turns digits back into bytes that
 * stringToPicture can decode. The functions share no state apart from one constant table of byte
 * texts, built on first use, so they need no order of calls.
 */
#include "rtf/RTFUtilities.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace RTFUtilities {

namespace {

using HexTable = std::array<std::array<char, 2>, 256>;

// Built once, on the first call; C++ guards the initialisation of a local static against
// concurrent first calls. Byte 175 is 0xAF, so its entry is digits[10] and digits[15], "AF".
const HexTable& hexConvert() {
    static const HexTable table = [] {
        HexTable t{};
        static constexpr char digits[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i)
            t[i] = {digits[i >> 4], digits[i & 0xF]};
        return t;
    }();
    return table;
}


} // namespace

qint32 inchesToTWIPS(double inches) {
    const double twips = std::trunc(inches * 1440.0);
    // NaN fails both limit tests below and would reach the integer cast, which is undefined for
    // it. Infinities are caught by the limits.
    if (std::isnan(twips))
        return 0;
    if (twips >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (twips <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(twips);
}

namespace {

// Twenty twips to the point, rounded to the nearest twip; saturated like inchesToTWIPS.
qint32 pointsToTWIPS(double points) {
    // 12.34 points are 246.8 twips and become 247, where inchesToTWIPS would cut the fraction off.
    // clamp lets NaN through, hence the test before it.
    const double twips = std::round(points * 20.0);
    if (std::isnan(twips))
        return 0;
    return qint32(std::clamp(twips, double(std::numeric_limits<qint32>::min()),
                             double(std::numeric_limits<qint32>::max())));
}

} // namespace

double TWIPSToInches(qint32 twips) {
    return double(twips) / 1440.0;
}

// Alpha has no place in the key, so colours that differ only in transparency share one entry.
QString colorToString(const QColor& color) {
    return QString::number(color.red()) + u' ' + QString::number(color.green()) + u' ' +
           QString::number(color.blue());
}

void initialize() {
    (void)hexConvert();
}

QByteArray binaryToHex(const QByteArray& data) {
    const HexTable& table = hexConvert();
    QByteArray out(data.size() * 2, Qt::Uninitialized);
    char* dst = out.data();
    for (const char byte : data) {
        // Where char is signed, a byte of 0x80 or more would be a negative index without the cast.
        const auto& pair = table[static_cast<unsigned char>(byte)];
        *dst++ = pair[0];
        *dst++ = pair[1];
    }
    return out;
}

QByteArray hexToBinary(const QByteArray& hex) {
    // Only whole pairs are read: a lone last digit has no byte of its own and is dropped.
    const qsizetype pairs = hex.size() / 2;
    QByteArray out(pairs, Qt::Uninitialized);
    for (qsizetype i = 0; i < pairs; ++i) {
        const int high = hexDigitValue(hex[2 * i]);
        const int low = hexDigitValue(hex[2 * i + 1]);
        int value = 0;
        // "4F" gives 4 * 16 + 15 = 79, "4G" gives 4, and "G4" gives 0 because its first character
        // is no digit.
        if (high >= 0)
            value = low >= 0 ? high * 16 + low : high;
        out[i] = char(value);
    }
    return out;
}

QByteArray pictureToPNGString(const QImage& picture) {
    if (picture.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG") || bytes.isEmpty())
        throw std::runtime_error("the picture could not be encoded as PNG");
    return bytes;
}

QString convertPNG(const QImage& picture, const QSizeF& displaySize) {
    if (picture.isNull())
        return {};
    const QByteArray hex = binaryToHex(pictureToPNGString(picture));
    // Readers take a picture without a goal size at their own idea of a pixel; the goal says how large the
    // picture shows.
    const bool sized = displaySize.width() > 0 && displaySize.height() > 0;
    // Both sides must be positive, otherwise the pixel size stands in for both: 300 pixels become
    // 300 points, a goal of 6000 twips.
    const double widthPoints = sized ? displaySize.width() : picture.width();
    const double heightPoints = sized ? displaySize.height() : picture.height();
    QString group;
    group.reserve(hex.size() + 80);
    group += u"{\\pict \\pngblip \\picw"_s;
    group += QString::number(picture.width());
    group += u" \\pich"_s;
    group += QString::number(picture.height());
    group += u" \\picwgoal"_s;
    group += QString::number(pointsToTWIPS(widthPoints));
    group += u" \\pichgoal"_s;
    group += QString::number(pointsToTWIPS(heightPoints));
    group += u' ';
    group += QLatin1StringView(hex);
    group += u'}';
    return group;
}

QImage stringToPicture(const QByteArray& data) {
    if (data.isEmpty())
        return {};
    return QImage::fromData(data);
}

QImage PNGStringToPicture(const QByteArray& data) {
    return stringToPicture(data);
}

QImage JPEGStringToPicture(const QByteArray& data) {
    return stringToPicture(data);
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace RTFUtilities
