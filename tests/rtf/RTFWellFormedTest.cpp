/*
 * Checks that documents from the writer stay well formed and read back as intended, whatever
 * names, texts and numbers go in. RTFCheck is the judge: wellFormedError gives an empty string for
 * a sound document, and its other functions read font names, style names, link targets and text
 * back out. The first test feeds that checker broken documents, because the remaining tests mean
 * little if it accepts everything. After it come difficult strings, extreme numbers and one large
 * document that exercises most attributes together with a picture.
 */
#include "rtf/RTFCharacterStyle.h"
#include "rtf/RTFContext.h"
#include "rtf/RTFParagraphStyle.h"
#include "rtf/RTFUtilities.h"
#include "rtf/RTFWriter.h"

#include "RTFCheck.h"

#include <QColor>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace RTFUtilities;

namespace {

// A macro keeps the caller's line in the failure message, which a helper function would not. On
// failure the argument is evaluated a second time for the message, so pass something repeatable;
// getRTF qualifies, as it writes the same document again. The message is cut to 2000 characters
// because some values are thousands long.
#define EXPECT_WELL_FORMED(rtf)                                                                              \
    EXPECT_EQ(RTFCheck::wellFormedError(rtf), QString()) << (rtf).left(2000).toStdString()

struct Hostile {
    const char* label;
    QString value;
};

// Takes UTF-32 so that code points beyond U+FFFF can be written directly; in the QString each
// becomes a surrogate pair.
QString u32(const char32_t* text) {
    return QString::fromUcs4(text);
}

// Written unescaped, many of these would change the document's structure. A semicolon ends a font
// or style entry, a brace opens or closes a group, a backslash starts a control word, and a quote
// ends a link target. Others probe the encoding: characters outside ASCII, surrogate pairs,
// control characters and a NUL. The value with a leading blank and digits matters because both can
// be taken as part of a control word just before them: digits as its parameter, one blank as its
// delimiter.
const Hostile kHostile[] = {
    {"semicolon", QStringLiteral("Semi;colon")},
    {"closing brace", QStringLiteral("}")},
    {"opening brace", QStringLiteral("{")},
    {"backslash", QStringLiteral("\\")},
    {"control word", QStringLiteral("a\\par b")},
    {"braces", QStringLiteral("}}}{{{")},
    {"double quotes", QStringLiteral("\"quoted\" \"")},
    {"entry breakout", QStringLiteral("Name;}{\\rtf1 evil;}")},
    {"field breakout", QStringLiteral("x\"}}{\\fldrslt y}}")},
    {"escaped byte", QStringLiteral("\\'41")},
    {"unicode word", QStringLiteral("\\u65 x\\uc5")},
    {"latin", QStringLiteral("Ünïcødé ñ ÿ")},
    {"beyond the BMP", u32(U"Emoji \U0001F600 clef \U0001D11E")},
    {"last code point", u32(U"\U0010FFFF")},
    {"U+FFFF", QString(QChar(0xFFFF))},
    {"C1 control", QString(QChar(0x85)) + QChar(0x80) + QChar(0x9F)},
    {"NUL", QString(QChar(0)) + QStringLiteral("after")},
    {"tab", QStringLiteral("a\tb")},
    {"DEL and tilde", QStringLiteral("\x7F~")},
    {"leading blank and digits", QStringLiteral(" 12 -3")},
    {"long", QString(5000, u'}') + QString(5000, u';')},
    {"right-to-left", QStringLiteral("\u05D0\u05D1 \u0627")},
};

// One document in which the value is a font name, a paragraph and a character style name, a link target
// and the text of the link.
QString documentWith(const QString& value) {
    // The same value serves as the font name everywhere, so the font table must end up with one
    // entry, while the stylesheet gets two, one for each kind of style. The second run has neither
    // link nor character style and therefore starts directly with its font word, which the test
    // uses to find it.
    RTFWriter writer;
    RTFParagraphStyle paragraphStyle(value);
    paragraphStyle.setFontName(value);
    writer.addParagraphStyle(paragraphStyle);
    RTFCharacterStyle characterStyle(value);
    characterStyle.setBold(true);
    writer.addCharacterStyle(characterStyle);
    writer.newParagraph();
    writer.setParagraphStyle(value);
    writer.startGroup();
    writer.setCharacterStyle(value);
    writer.setFont(value);
    writer.setFontSize(12);
    writer.setHyperLink(value);
    writer.setText(value);
    writer.endGroup();
    writer.startGroup();
    writer.setFont(value);
    writer.setText(value);
    writer.endGroup();
    return writer.getRTF();
}

// The replacement character stands for half a surrogate pair; readers drop raw line ends.
QString asRead(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // The bound is tested before the next character is read, so a high half at the very end is
        // safe to look at. A complete pair is copied in one step and the index moves past its low
        // half; otherwise the next round would take that half for a lone one and replace it.
        if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            out += c;
            out += value[++i];
        } else if (c.isSurrogate()) {
            out += QChar(0xFFFD);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// Each broken document has one defect the checker must report. The \fs parameter 4294967294 is
// twice the largest 32-bit integer, as unchecked doubling of a font size into half points would
// give. -10179 and -8704 are the signed 16-bit forms of D83D and DE00, the two halves of U+1F600,
// each invalid without its partner.
TEST(RTFWellFormedChecker, CatchesMalformedDocuments) {
    const struct {
        const char* label;
        QString rtf;
    } broken[] = {
        {"no prolog", QStringLiteral("{\\rtf2 }")},
        {"open group", QStringLiteral("{\\rtf1 {\\b x}")},
        {"extra close", QStringLiteral("{\\rtf1 x}}")},
        {"closes early", QStringLiteral("{\\rtf1 x}{y}")},
        {"raw non-ASCII", QStringLiteral("{\\rtf1 \u00E9}")},
        {"raw NUL", QStringLiteral("{\\rtf1 a") + QChar(0) + u'}'},
        {"dangling minus", QStringLiteral("{\\rtf1 \\fi- x}")},
        {"parameter overflow", QStringLiteral("{\\rtf1 \\fs4294967294 x}")},
        {"unknown symbol", QStringLiteral("{\\rtf1 a\\;b}")},
        {"short hex", QStringLiteral("{\\rtf1 \\'4}")},
        {"\\u out of range", QStringLiteral("{\\rtf1 \\uc0\\u65536 }")},
        {"\\u without fallback", QStringLiteral("{\\rtf1 \\u233 }")},
        {"lone high surrogate", QStringLiteral("{\\rtf1 \\uc0\\u-10179 x}")},
        {"lone low surrogate", QStringLiteral("{\\rtf1 \\uc0\\u-8704 x}")},
        {"misplaced destination", QStringLiteral("{\\rtf1 x\\*\\cs1 y}")},
    };
    for (const auto& c : broken)
        EXPECT_FALSE(RTFCheck::wellFormedError(c.rtf).isEmpty()) << c.label;
    EXPECT_EQ(
        RTFCheck::wellFormedError(QStringLiteral("{\\rtf1 {\\*\\x a\\'E9\\u233 e\\uc0\\u-10179 \\u-8704 }}")),
        QString());
}

TEST(RTFWellFormedHostile, NamesTargetsAndTextsCannotBreakTheDocument) {
    // The label is traced because the values themselves are hard to recognise in a failure
    // message, some being unprintable or very long.
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.label);
        const QString rtf = documentWith(h.value);
        EXPECT_WELL_FORMED(rtf);
        const QString expected = asRead(h.value);
        // Each name reads back whole, as the single entry it was meant to be.
        EXPECT_EQ(RTFCheck::fontNames(rtf), QStringList{expected});
        EXPECT_EQ(RTFCheck::styleNames(rtf), (QStringList{expected, expected}));
        // The target differs from the other uses in one point: a double quote comes back as %22.
        // The copy is needed because replace changes the string it is called on, and expected is
        // used again below.
        EXPECT_EQ(RTFCheck::linkTargets(rtf),
                  QStringList{QString(expected).replace(u'"', QStringLiteral("%22"))});
        // The link's result and the second run both carry the text.
        const qsizetype result = rtf.indexOf(QStringLiteral("{\\fldrslt "));
        ASSERT_GE(result, 0);
        EXPECT_EQ(RTFCheck::plainText(RTFCheck::groupAt(rtf, result)), expected);
        // The blank after \f0 matters. The font table writes \f0\fnil without one, so its entry is
        // passed over and the last match is the run without the link.
        const qsizetype lastRun = rtf.lastIndexOf(QStringLiteral("{\\f0 "));
        ASSERT_GE(lastRun, 0);
        EXPECT_EQ(RTFCheck::plainText(RTFCheck::groupAt(rtf, lastRun)), expected);
    }
}

// This name comes from the default context, not from a run or a style. Its trailing backslash,
// left single, would swallow the semicolon that ends the font entry.
TEST(RTFWellFormedHostile, DefaultFontNameIsEscapedToo) {
    RTFWriter writer;
    writer.setFont(QStringLiteral("Odd;}{Name\\"));
    const QString rtf = writer.getRTF();
    EXPECT_WELL_FORMED(rtf);
    EXPECT_EQ(RTFCheck::fontNames(rtf), QStringList{QStringLiteral("Odd;}{Name\\")});
}

TEST(RTFWellFormedHostile, LineEndsInTextStayRaw) {
    // Line ends in text pass through as they are; a reader ignores them, the document stays well formed.
    RTFWriter writer;
    writer.newParagraph();
    // Only the last character changes on the way out: the single backslash is doubled.
    writer.setText(QStringLiteral("a\r\nb\n\\"));
    const QString rtf = writer.getRTF();
    EXPECT_WELL_FORMED(rtf);
    EXPECT_TRUE(rtf.contains(QStringLiteral("a\r\nb\n\\\\")));
}

TEST(RTFWellFormedHostile, NumbersStayWithinTheParameterRange) {
    const double hostile[] = {std::nan(""),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              1e-300};
    // Each value gets a fresh writer and reaches lengths by both routes, through a style record
    // and through the writer's own setters. Page size and margins take it too.
    for (const double v : hostile) {
        RTFWriter writer;
        writer.setPageSize(v, v);
        writer.setDocumentMargins(v, v, v, v);
        RTFParagraphStyle style(QStringLiteral("S"));
        style.setFirstIndent(v);
        style.setLeftMargin(v);
        style.setRightMargin(v);
        style.setBeforeSpace(v);
        style.setAfterSpace(v);
        style.setLineSpacing(v);
        // Sizes are doubled into half points, so the largest integer would leave the parameter
        // range: 2 * 2147483647 = 4294967294, one of the values the checker rejects.
        style.setFontSize(std::numeric_limits<qint32>::max());
        writer.addParagraphStyle(style);
        writer.newParagraph();
        writer.setBeforeSpace(v);
        writer.setAfterSpace(v);
        writer.setLineSpacing(v);
        writer.setLeftMargin(v);
        writer.setRightMargin(v);
        writer.setFirstIndent(v);
        writer.addTabStop(v);
        writer.startGroup();
        writer.setFontSize(std::numeric_limits<qint32>::max());
        writer.setSuperscript(std::numeric_limits<qint32>::max());
        writer.endGroup();
        EXPECT_WELL_FORMED(writer.getRTF());
    }
}

// The attributes are set on both a style and the paragraph using it, so the test also shows how
// the two are combined and in which order fonts and styles are numbered.
TEST(RTFWellFormedDocument, EveryAttributeAndAPicture) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    image.setPixelColor(2, 1, QColor(200, 100, 0));

    RTFWriter writer;
    RTFCharacterStyle emphasis(QStringLiteral("Emphasis"));
    emphasis.setBold(true);
    emphasis.setItalic(true);
    emphasis.setUnderline(true);
    emphasis.setStrikeThrough(true);
    emphasis.setFontName(QStringLiteral("Georgia"));
    emphasis.setFontSize(14);
    emphasis.setTextColor(QColor(128, 0, 0));
    emphasis.setBackgroundColor(QColor(255, 255, 0));
    writer.addCharacterStyle(emphasis);
    RTFParagraphStyle body(QStringLiteral("Body Text"));
    body.setAlignment(3);
    body.setFirstIndent(0.25);
    body.setBeforeSpace(0.1);
    body.setAfterSpace(0.2);
    body.setLeftMargin(0.5);
    body.setRightMargin(0.5);
    body.setLineSpacing(1.15);
    body.setFontName(QStringLiteral("Palatino"));
    writer.addParagraphStyle(body);
    writer.setPageSize(8.27, 11.69);
    writer.setDocumentMargins(1, 1, 0.75, 0.75);

    // A paragraph with every paragraph attribute, a styled run, a link, a tab, a picture and a marker.
    writer.newParagraph();
    writer.setPageBreak();
    writer.setParagraphStyle(QStringLiteral("Body Text"));
    writer.setAlignment(RTFAlignCenter);
    writer.setBeforeSpace(0.1);
    writer.setAfterSpace(0.2);
    writer.setLineSpacing(1.5);
    writer.setLeftMargin(0.25);
    writer.setRightMargin(0.125);
    writer.setFirstIndent(-0.25);
    writer.setParagraphBackgroundColor(QColor(240, 240, 240));
    writer.addTabStop(1);
    writer.addTabStop(2.5);
    writer.setForegroundColor(QColor(0, 128, 0)); // a marker's common part lands on the paragraph
    writer.startGroup();
    writer.setCharacterStyle(QStringLiteral("Emphasis"));
    writer.setFont(QStringLiteral("Helvetica"));
    writer.setFontSize(12);
    writer.setBold();
    writer.setItalic();
    writer.setBackgroundColor(QColor(255, 255, 0));
    writer.setStrikeThrough();
    writer.setUnderline();
    writer.setForegroundColor(QColor(128, 0, 0));
    writer.setText(QStringLiteral("Styled "));
    writer.endGroup();
    writer.startGroup();
    writer.setFont(QStringLiteral("Helvetica"));
    writer.setFontSize(12);
    writer.setHyperLink(QStringLiteral("https://example.org/a?b=\"c\"&d=\\e"));
    writer.setText(QStringLiteral("link"));
    writer.endGroup();
    writer.startGroup();
    writer.setText(QStringLiteral("\t"));
    writer.endGroup();
    writer.startGroup();
    writer.setSubscript(8);
    writer.setText(QStringLiteral("2"));
    writer.endGroup();
    writer.startGroup();
    writer.setSuperscript(8);
    writer.setText(QStringLiteral("3"));
    writer.endGroup();
    writer.startGroup();
    writer.setPicture(convertPNG(image));
    writer.endGroup();
    // An empty paragraph carries its run's attributes itself.
    writer.newParagraph();
    writer.setAlignment(RTFAlignRight);
    writer.setFont(QStringLiteral("Courier"));
    writer.setFontSize(10);
    writer.setBold();
    writer.setSuperscript(10);
    writer.newParagraph();
    writer.setAlignment(RTFAlignLeft);
    writer.startGroup();
    writer.setText(QString::fromUcs4(U"caf\u00E9 \u20AC \U0001F600"));
    writer.endGroup();

    const QString rtf = writer.getRTF();
    EXPECT_WELL_FORMED(rtf);
    // Fonts used by the paragraphs are numbered before those named only by styles: Helvetica 0,
    // Courier 1, Georgia 2, Palatino 3. The numbers \f3 and \f2 expected below follow from this.
    EXPECT_EQ(RTFCheck::fontNames(rtf), (QStringList{QStringLiteral("Helvetica"), QStringLiteral("Courier"),
                                                     QStringLiteral("Georgia"), QStringLiteral("Palatino")}));
    // The character style was added first, yet the paragraph style comes first in the sheet, which
    // makes them \s0 and \cs1.
    EXPECT_EQ(RTFCheck::styleNames(rtf),
              (QStringList{QStringLiteral("Body Text"), QStringLiteral("Emphasis")}));
    // A quote in a target is written as the URL's own escape, which every reader takes.
    EXPECT_EQ(RTFCheck::linkTargets(rtf),
              QStringList{QStringLiteral("https://example.org/a?b=%22c%22&d=\\e")});
    // Lengths are cut, not rounded: 8.27 * 1440 = 11908.8 gives 11908 and 11.69 * 1440 = 16833.6
    // gives 16833.
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\paperw11908 \\paperh16833 ")));
    // The style's attributes are written out after its number and the paragraph's own follow them.
    // As a later word overrides an earlier one, \qc wins over \qr and \sl360 over \sl276.
    EXPECT_TRUE(
        rtf.contains(QStringLiteral("{\\pard \\pagebb\\s0 \\qr \\fi360 \\sb144 \\sa288 \\li720 \\ri720 "
                                    "\\sl276 \\slmult1 \\f3 \\qc \\sb144 \\sa288 \\sl360 \\slmult1 ")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\cs1 \\f2 \\fs28 \\b \\i \\ul \\strike \\cf")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\pard \\qr \\f1 \\fs20 \\b \\super \\par}")));
    // Three paragraphs give two marks, since the last one has none.
    EXPECT_EQ(rtf.count(QStringLiteral("\\par}")), 2);
    // The number given to setSubscript and setSuperscript is a size in points, so 8 becomes \fs16
    // ahead of \sub or \super.
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\t}{\\fs16 \\sub 2}{\\fs16 \\super 3}")));

    // The picture group carries the picture itself.
    const QRegularExpression pict(QStringLiteral(
        "\\{\\\\pict \\\\pngblip \\\\picw3 \\\\pich2 \\\\picwgoal60 \\\\pichgoal40 ([0-9A-F]+)\\}"));
    // The match must succeed before its digits are decoded, hence the ASSERT; the later size check
    // likewise guards the pixel access.
    const QRegularExpressionMatch m = pict.match(rtf);
    ASSERT_TRUE(m.hasMatch());
    const QImage decoded = PNGStringToPicture(hexToBinary(m.captured(1).toLatin1()));
    ASSERT_EQ(decoded.size(), QSize(3, 2));
    EXPECT_EQ(decoded.pixelColor(2, 1), QColor(200, 100, 0));

    const qsizetype last = rtf.lastIndexOf(QStringLiteral("{\\pard "));
    EXPECT_EQ(RTFCheck::plainText(RTFCheck::groupAt(rtf, last)),
              QString::fromUcs4(U"caf\u00E9 \u20AC \U0001F600"));
}
