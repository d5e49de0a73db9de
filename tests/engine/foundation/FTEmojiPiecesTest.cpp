#include "engine/foundation/FTEmojiPieces.h"
#include "engine/foundation/FTTextMeasurer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

// A text holding emoji is measured and laid out piece by piece: each emoji cluster apart from the text
// around it. The pieces must be whole clusters, and measuring by pieces must give what measuring the whole
// text gives.

namespace {

const QString kFlagDE = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
const QString kFlagFR = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
const QString kThumbTone = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
const QString kFamily =
    QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
const QString kHeart = QString::fromUtf8("\xE2\x9D\xA4\xEF\xB8\x8F");
const QString kKeycap = QString::fromUtf8("1\xEF\xB8\x8F\xE2\x83\xA3");
const QString kHebrew = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
const QString kArabic = QString::fromUtf8("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85");

// The pieces written out: emoji in brackets, the text between as it stands; "whole" when not split.
QString pieces(const QString& text) {
    std::vector<FTEmojiPieces::Piece> found;
    if (!FTEmojiPieces::split(text, found))
        return QStringLiteral("whole");
    QString out;
    int at = 0;
    for (const FTEmojiPieces::Piece& piece : found) {
        if (piece.from != at)
            return QStringLiteral("gap");
        const QString part = text.mid(piece.from, piece.to - piece.from);
        out += piece.emoji ? u'[' + part + u']' : part;
        at = piece.to;
    }
    return at == text.size() ? out : QStringLiteral("short");
}

} // namespace

TEST(EmojiPieces, AnEmojiIsAPieceOfItsOwnAndTheTextBetweenStaysTogether) {
    const struct {
        const char* what;
        QString text;
        QString expected;
    } cases[] = {
        {"no emoji", QStringLiteral("plain text, caf\u00e9"), QStringLiteral("whole")},
        {"a row of flags pairs its indicators", kFlagDE + kFlagFR + kFlagDE,
         u'[' + kFlagDE + u']' + u'[' + kFlagFR + u']' + u'[' + kFlagDE + u']'},
        {"an odd indicator stands alone", kFlagDE + kFlagFR.left(2),
         u'[' + kFlagDE + u']' + u'[' + kFlagFR.left(2) + u']'},
        {"text around", QStringLiteral("AV ") + kThumbTone + QStringLiteral(" To"),
         QStringLiteral("AV [") + kThumbTone + QStringLiteral("] To")},
        {"joined family and presentation marks", kFamily + QStringLiteral("x") + kHeart + kKeycap,
         u'[' + kFamily + QStringLiteral("]x[") + kHeart + QStringLiteral("][") + kKeycap + u']'},
        {"right-to-left text is shaped whole", kHebrew + u' ' + kFlagDE, QStringLiteral("whole")},
        {"joining script is shaped whole", kArabic + kFlagDE + kArabic, QStringLiteral("whole")},
        {"a heart without its mark is text", QString::fromUtf8("\xE2\x9D\xA4 x"), QStringLiteral("whole")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pieces(c.text), c.expected) << c.what;
}

TEST(EmojiPieces, TheMeasurerGivesWhatMeasuringTheWholeTextGives) {
    const FTFontMetricsMeasurer measurer;
    const QStringList texts = {
        kFlagDE + kFlagFR + kFlagDE + kFlagFR,
        QStringLiteral("AV ") + kThumbTone + QStringLiteral(" To, WAVE ") + kFlagDE,
        kFamily + QStringLiteral("x") + kHeart + kKeycap + QStringLiteral(" office"),
        QStringLiteral("plain AVAV text"),
    };
    // Measuring takes a font at 72 dots to the inch, where a point is a pixel.
    QImage picture(1, 1, QImage::Format_ARGB32_Premultiplied);
    picture.setDotsPerMeterX(2835);
    picture.setDotsPerMeterY(2835);
    for (const char* family : {"DejaVu Sans", "DejaVu Sans Mono"}) {
        FTFontDescription description;
        description.name = QString::fromLatin1(family);
        description.size = 14;
        QFont font = FTFontMetricsMeasurer::installedFont(description.name);
        font.setPointSizeF(14);
        const QFontMetricsF metrics(font, &picture);
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            // Twice: the second time the emoji come from what the first measured.
            EXPECT_EQ(measurer.width(text, description, 1.0), metrics.horizontalAdvance(text)) << family;
            EXPECT_EQ(measurer.width(text, description, 1.0), metrics.horizontalAdvance(text)) << family;
        }
    }
}
