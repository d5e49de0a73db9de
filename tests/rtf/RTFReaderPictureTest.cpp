// Pictures embedded in RTF.
#include "RTFReaderRecorder.h"

#include "rtf/RTFUtilities.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage sample(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 40));
    image.setPixelColor(0, 0, QColor(0, 0, 255));
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray hex(const QByteArray& bytes) {
    return RTFUtilities::binaryToHex(bytes).toLower();
}

// Hexadecimal data wrapped into lines as word processors write it.
QByteArray wrapped(const QByteArray& digits, int width) {
    QByteArray out;
    for (qsizetype i = 0; i < digits.size(); i += width)
        out += digits.mid(i, width) + "\r\n";
    return out;
}

} // namespace

TEST(RTFReaderPicture, PngAndJpegKeepTheirOwnSize) {
    for (const char* format : {"PNG", "JPEG"}) {
        const QByteArray blip = QByteArray(format) == "PNG" ? "\\pngblip" : "\\jpegblip";
        RTFReaderRecorder reader;
        reader.parse("{\\rtf1 a{\\pict" + blip + "\\picw10\\pich10 " + hex(encoded(sample(7, 5), format)) +
                     "}b}");
        ASSERT_EQ(reader.pictures.size(), 1u) << format;
        EXPECT_EQ(reader.pictures[0].size(), QSize(7, 5)) << format;
        // The data never becomes text; the text after the group does.
        EXPECT_EQ(reader.plainText(), QStringLiteral("a\uFFFCb")) << format;
        EXPECT_FALSE(reader.getPictureFlag());
    }
}

TEST(RTFReaderPicture, DataWrappedIntoLinesIsReadWhole) {
    const QImage image = sample(16, 9);
    RTFReaderRecorder reader;
    reader.parse(
        "{\\rtf1 {\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn x}{\\sv 1}}}\\picw423\\pich238\\picwgoal240"
        "\\pichgoal135\\pngblip\\bliptag-1\r\n" +
        wrapped(hex(encoded(image, "PNG")), 128) + "}}{\\nonshppict{\\pict\\wmetafile8 0100}}x}");
    ASSERT_EQ(reader.pictures.size(), 1u);
    EXPECT_EQ(reader.pictures[0].size(), QSize(16, 9));
    EXPECT_EQ(reader.pictures[0].pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(reader.plainText(), QStringLiteral("\uFFFCx"));
}

TEST(RTFReaderPicture, OtherFormatsUseTheCanvasSize) {
    const QByteArray bmp = hex(encoded(sample(20, 20), "BMP"));
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1 {\\pict\\wbitmap\\picw10\\pich10 " + bmp + "}{\\pict\\dibitmap\\picw30\\pich25 " +
                 bmp + "}{\\pict\\emfblip\\picw2000000000\\pich2000000000 " + bmp + "}}");
    ASSERT_EQ(reader.pictures.size(), 3u);
    // The top left corner of a larger picture, and a larger canvas transparent where the picture ends.
    EXPECT_EQ(reader.pictures[0].size(), QSize(10, 10));
    EXPECT_EQ(reader.pictures[0].pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(reader.pictures[1].size(), QSize(30, 25));
    EXPECT_EQ(reader.pictures[1].pixelColor(29, 24).alpha(), 0);
    // A canvas beyond the bounds is not made.
    EXPECT_EQ(reader.pictures[2].size(), QSize(20, 20));
}

TEST(RTFReaderPicture, UnreadableOrMissingDataGivesNoPicture) {
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1 a{\\pict\\wmetafile8 0100090000}b{\\pict 89504e47}c{\\pict\\pngblip zz}d"
                 "{\\pict\\macpict 0011}e}");
    EXPECT_TRUE(reader.pictures.empty());
    EXPECT_EQ(reader.plainText(), QStringLiteral("abcde"));
}

TEST(RTFReaderPicture, HugePicturesAreLeftOut) {
    // A PNG whose header claims 60000 x 60000 pixels: the size is read before anything is decoded.
    QByteArray png = encoded(sample(1, 1), "PNG");
    // IHDR's width and height follow the 8-byte signature and the chunk's length and type.
    const auto put32 = [&png](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
    };
    put32(16, 60000);
    put32(20, 60000);
    // The chunk's checksum over its type and data, so that only the size can make it fail.
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= uchar(png.at(i));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(29, ~crc);
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1 {\\pict\\pngblip " + hex(png) + "}x}");
    EXPECT_TRUE(reader.pictures.empty());
    EXPECT_EQ(reader.plainText(), QStringLiteral("x"));
}

TEST(RTFReaderPicture, TotalPictureMemoryIsBounded) {
    // 5000 x 5000 pixels count 100 MB each: ten fit the bound of one text, the eleventh is left out.
    QImage filled(5000, 5000, QImage::Format_Mono);
    filled.fill(0);
    const QByteArray group = "{\\pict\\pngblip " + hex(encoded(filled, "PNG")) + "}";
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 0; i < 11; ++i)
        rtf += group;
    rtf += "}";
    RTFReaderRecorder reader;
    reader.parse(rtf);
    EXPECT_EQ(reader.pictures.size(), 10u);
}

TEST(RTFReaderPicture, BinaryPictureData) {
    const QByteArray png = encoded(sample(3, 2), "PNG");
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1 {\\pict\\pngblip\\bin" + QByteArray::number(png.size()) + " " + png + "}x}");
    ASSERT_EQ(reader.pictures.size(), 1u);
    EXPECT_EQ(reader.pictures[0].size(), QSize(3, 2));
    EXPECT_EQ(reader.plainText(), QStringLiteral("\uFFFCx"));
}

TEST(RTFReaderPicture, ShapesShowTheirPictureOnceAndTheirPropertiesAreNoText) {
    const QByteArray first = hex(encoded(sample(4, 3), "PNG"));
    const QByteArray second = hex(encoded(sample(2, 2), "PNG"));
    const auto pib = [](const QByteArray& data) {
        return "{\\sp{\\sn pib}{\\sv {\\pict\\picw4\\pich3\\picwgoal60\\pichgoal45\\pngblip\r\n" + data +
               "}}}";
    };
    const struct {
        const char* label;
        QByteArray shape;
    } cases[] = {
        // The properties' names and values and a writer's own frame properties stay out of the text.
        {"picture shape",
         "{\\shp{\\*\\shpinst\\shpleft0\\shpright576{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn wzName}{\\sv "
         "Picture 1}}" +
             pib(first) + "{\\abiframeprops wrap-mode:wrapped-both; frame-type:image}}}"},
        // The result is the same shape drawn for older readers.
        {"with result",
         "{\\shp{\\*\\shpinst" + pib(first) + "}{\\shprslt {\\pict\\pngblip " + second + "}}}"},
        // A second picture in the properties is another form of the same.
        {"two pictures", "{\\shp{\\*\\shpinst" + pib(first) + "{\\sp{\\sn fillBlip}{\\sv {\\pict\\pngblip " +
                             second + "}}}}}"},
    };
    for (const auto& c : cases) {
        RTFReaderRecorder reader;
        reader.parse("{\\rtf1 a" + c.shape + "b}");
        ASSERT_EQ(reader.pictures.size(), 1u) << c.label;
        EXPECT_EQ(reader.pictures[0].size(), QSize(4, 3)) << c.label;
        EXPECT_EQ(reader.plainText(), QStringLiteral("a\uFFFCb")) << c.label;
    }

    // Each shape shows its own picture.
    RTFReaderRecorder two;
    two.parse("{\\rtf1 {\\shp{\\*\\shpinst" + pib(first) + "}}{\\shp{\\*\\shpinst" + pib(first) + "}}}");
    EXPECT_EQ(two.pictures.size(), 2u);
}

TEST(RTFReaderPicture, TheTextOfATextBoxIsText) {
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1 before{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard boxed "
                 "text\\par}}{\\shprslt{\\pard boxed text\\par}}} after}");
    EXPECT_EQ(reader.plainText(), QStringLiteral("beforeboxed text\n after"));
}
