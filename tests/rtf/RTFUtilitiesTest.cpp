/*
 * Checks the unit, colour, hexadecimal and picture helpers used around RTF text. Inches become
 * twips, 1440 to the inch, and colours become the text that serves as their table key. Bytes
 * become hex digits and back, and pictures travel as PNG data written in hex inside a \pict group.
 * The main picture test builds on the hex routines: it cuts the digits out of the group, decodes
 * them and compares pixels with the source image.
 */
#include "rtf/RTFUtilities.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace RTFUtilities;

TEST(RTFUtilitiesUnits, InchesToTwipsDropsTheFraction) {
    const struct {
        double inches;
        qint32 twips;
    } cases[] = {
        {1.0, 1440}, {0.5, 720}, {0.99999, 1439}, {-0.25, -360}, {8.5, 12240}, {11.0, 15840}, {0.3333, 479},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inchesToTWIPS(c.inches), c.twips) << c.inches;
}

// In C++ converting a double that the integer type cannot hold is undefined behaviour, so the
// limits must be applied before the conversion. NaN compares false with any limit and needs an
// answer of its own, 0.
TEST(RTFUtilitiesUnits, InchesToTwipsSaturatesValuesNoIntegerHolds) {
    constexpr qint32 highest = std::numeric_limits<qint32>::max();
    constexpr qint32 lowest = std::numeric_limits<qint32>::min();
    EXPECT_EQ(inchesToTWIPS(1e300), highest);
    EXPECT_EQ(inchesToTWIPS(-1e300), lowest);
    EXPECT_EQ(inchesToTWIPS(std::numeric_limits<double>::infinity()), highest);
    EXPECT_EQ(inchesToTWIPS(std::nan("")), 0);
}

TEST(RTFUtilitiesUnits, TwipsToInches) {
    EXPECT_DOUBLE_EQ(TWIPSToInches(720), 0.5);
    EXPECT_DOUBLE_EQ(TWIPSToInches(-1440), -1.0);
}

// The key is red, green and blue in decimal, separated by single blanks and without padding.
TEST(RTFUtilitiesColors, ColorTextIsTheTableKey) {
    EXPECT_EQ(colorToString(QColor(0, 0, 0)), QStringLiteral("0 0 0"));
    EXPECT_EQ(colorToString(QColor(255, 255, 255)), QStringLiteral("255 255 255"));
    EXPECT_EQ(colorToString(QColor(0, 128, 255)), QStringLiteral("0 128 255"));
    // The key ignores transparency: equal colours give equal keys.
    EXPECT_EQ(colorToString(QColor(0, 128, 255, 10)), colorToString(QColor(0, 128, 255)));
}

TEST(RTFUtilitiesHex, BytesToHexAndBack) {
    // The explicit length 2 is needed because a byte array built from a plain C string would end
    // at the leading NUL.
    EXPECT_EQ(binaryToHex(QByteArray("\x00\xAB", 2)), QByteArray("00AB"));
    EXPECT_EQ(binaryToHex(QByteArray()), QByteArray());
    EXPECT_EQ(hexToBinary("00ab"), QByteArray("\x00\xAB", 2));
    EXPECT_EQ(hexToBinary("00AB"), QByteArray("\x00\xAB", 2));
    EXPECT_EQ(hexToBinary(""), QByteArray());

    // Every byte value makes the round trip. Values from 128 up are negative where char is signed,
    // so a conversion that failed to treat bytes as unsigned would show up in this half.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QByteArray hex = binaryToHex(all);
    ASSERT_EQ(hex.size(), 512);
    EXPECT_EQ(hex.left(6), QByteArray("000102"));
    EXPECT_EQ(hex.right(4), QByteArray("FEFF"));
    EXPECT_EQ(hexToBinary(hex), all);
}

TEST(RTFUtilitiesHex, OddLengthDropsTheLoneDigit) {
    // The buffer holds whole pairs only; the last digit must neither be read past nor written past.
    EXPECT_EQ(hexToBinary("A"), QByteArray());
    EXPECT_EQ(hexToBinary("ABC"), QByteArray("\xAB"));
    // 4001 digits hold 2000 whole pairs and one digit over, so the result has 2000 bytes.
    const QByteArray odd = QByteArray(4001, 'f');
    const QByteArray bytes = hexToBinary(odd);
    EXPECT_EQ(bytes.size(), 2000);
    EXPECT_EQ(bytes, QByteArray(2000, '\xFF'));
}

TEST(RTFUtilitiesHex, PairsAreTakenStrictlyAndReadLikeANumber) {
    // A pair gives the value of its leading hex digits; none gives 0. Blanks are not skipped.
    EXPECT_EQ(hexToBinary("a?"), QByteArray("\x0A"));
    EXPECT_EQ(hexToBinary("?a"), QByteArray(1, '\0'));
    EXPECT_EQ(hexToBinary("zz"), QByteArray(1, '\0'));
    // The first pair is the blank and the A, which gives 0, and the 1 left over is dropped.
    // Skipping the blank would have given the byte A1 instead.
    EXPECT_EQ(hexToBinary(" A1"), QByteArray(1, '\0'));
}

// The goal size is in twips at 20 to the point, one pixel counting as one point: 16 * 20 = 320 and
// 8 * 20 = 160.
TEST(RTFUtilitiesPictures, PictureGroupHoldsThePngAsHex) {
    QImage image(16, 8, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    // A single pixel of another colour, at unequal coordinates, reveals swapped axes or colour
    // channels after decoding. PNG is lossless, so exact comparison is sound.
    image.setPixelColor(3, 4, QColor(255, 0, 0));
    const QString group = convertPNG(image);
    const QString prefix = QStringLiteral("{\\pict \\pngblip \\picw16 \\pich8 \\picwgoal320 \\pichgoal160 ");
    ASSERT_TRUE(group.startsWith(prefix)) << group.left(40).toStdString();
    ASSERT_TRUE(group.endsWith(u'}'));
    // The digits lie between the prefix and the closing brace, which accounts for the extra 1.
    const QString hex = group.mid(prefix.size(), group.size() - prefix.size() - 1);
    const QByteArray png = pictureToPNGString(image);
    EXPECT_EQ(hex.size(), png.size() * 2);
    EXPECT_EQ(hex, QString::fromLatin1(binaryToHex(png)));
    EXPECT_FALSE(hex.contains(u' ') || hex.contains(u'\n'));

    const QImage decoded = PNGStringToPicture(hexToBinary(hex.toLatin1()));
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.size(), image.size());
    EXPECT_EQ(decoded.pixelColor(3, 4), QColor(255, 0, 0));
    EXPECT_EQ(decoded.pixelColor(0, 0), QColor(10, 200, 30));
}

TEST(RTFUtilitiesPictures, OnePixelPicture) {
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString group = convertPNG(image);
    EXPECT_TRUE(
        group.startsWith(QStringLiteral("{\\pict \\pngblip \\picw1 \\pich1 \\picwgoal20 \\pichgoal20 ")));
    EXPECT_TRUE(group.endsWith(u'}'));
}

TEST(RTFUtilitiesPictures, GoalSizeIsTheDisplaySizeInTwips) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Pixels are points unless the picture shows at another size; fractions of a point round to a twip.
    const struct {
        QSizeF display;
        const char* words;
    } cases[] = {
        {QSizeF(), "\\picw40 \\pich20 \\picwgoal800 \\pichgoal400 "},
        {QSizeF(30, 15), "\\picw40 \\pich20 \\picwgoal600 \\pichgoal300 "},
        {QSizeF(33.33, 16.66), "\\picw40 \\pich20 \\picwgoal667 \\pichgoal333 "},
        {QSizeF(0, 15), "\\picw40 \\pich20 \\picwgoal800 \\pichgoal400 "},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(convertPNG(image, c.display).contains(QLatin1StringView(c.words)))
            << c.words << " in " << convertPNG(image, c.display).left(80).toStdString();
}

// Failure is reported by an empty result or a null image, so callers have to test for that before
// using the picture.
TEST(RTFUtilitiesPictures, NullAndUndecodableData) {
    EXPECT_TRUE(pictureToPNGString(QImage()).isEmpty());
    EXPECT_TRUE(convertPNG(QImage()).isEmpty());
    EXPECT_TRUE(PNGStringToPicture(QByteArray("not a picture at all")).isNull());
    EXPECT_TRUE(stringToPicture(QByteArray()).isNull());
}

// PNG data goes through the JPEG routine on purpose: the decoder looks at the data and is not
// bound to the format in the routine's name.
TEST(RTFUtilitiesPictures, DecodersRecogniseTheFormatFromTheData) {
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QImage fromPngThroughJpegRoutine = JPEGStringToPicture(pictureToPNGString(image));
    ASSERT_FALSE(fromPngThroughJpegRoutine.isNull());
    EXPECT_EQ(fromPngThroughJpegRoutine.size(), QSize(5, 3));
}
