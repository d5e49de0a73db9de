// What the writer writes, the reader reads back: every attribute the writer can say, pictures, styles, the
// page set-up and text with characters that need escaping.
#include "RTFReaderRecorder.h"

#include "rtf/RTFContext.h"
#include "rtf/RTFParagraphStyle.h"
#include "rtf/RTFUtilities.h"
#include "rtf/RTFWriter.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace RTFUtilities;

namespace {

// Writes one run in a group of its own. The attributes are set after the group opens and before
// the text, so they apply to this text and end with the group; without a callback the run keeps
// the surrounding state.
void addRun(RTFWriter& writer, const QString& text, const std::function<void()>& attributes = {}) {
    writer.startGroup();
    if (attributes)
        attributes();
    writer.setText(text);
    writer.endGroup();
}

} // namespace

// Each run carries different attributes, so one that leaked out of its group would show in a
// neighbour: the plain run must stay plain, and the run after the link must have no target.
TEST(RTFReaderRoundTrip, CharacterAttributes) {
    RTFWriter writer;
    writer.newParagraph();
    addRun(writer, QStringLiteral("plain "));
    addRun(writer, QStringLiteral("styled"), [&] {
        writer.setFont(QStringLiteral("Georgia"));
        writer.setFontSize(15);
        writer.setBold();
        writer.setItalic();
        writer.setUnderline();
        writer.setStrikeThrough();
        writer.setForegroundColor(QColor(10, 20, 30));
        writer.setBackgroundColor(QColor(250, 240, 230));
    });
    // The argument is the font size of the raised text, not a distance: it comes back as fontSize
    // 9 with scriptLevel 1.
    addRun(writer, QStringLiteral("up"), [&] { writer.setSuperscript(9); });
    addRun(writer, QStringLiteral("down"), [&] { writer.setSubscript(8); });
    // The target holds blanks, quotes and a backslash, which have meanings of their own in a field
    // instruction or in RTF.
    addRun(writer, QStringLiteral("link"),
           [&] { writer.setHyperLink(QStringLiteral("https://x.example/a \"b\" \\c")); });
    addRun(writer, QStringLiteral(" end"));

    RTFReaderRecorder reader;
    // Latin-1 has no characters above U+00FF, so whatever lies beyond must already be written as
    // ASCII escapes in the string getRTF returns.
    reader.parse(writer.getRTF().toLatin1());
    EXPECT_EQ(reader.plainText(), QStringLiteral("plain styledupdownlink end"));

    const RTFStyleAttributes plain = reader.runWith(QStringLiteral("plain"))->style;
    EXPECT_FALSE(plain.bold || plain.italic || plain.underline || plain.useForegroundColor);

    const RTFStyleAttributes styled = reader.runWith(QStringLiteral("styled"))->style;
    EXPECT_EQ(styled.font->font, QStringLiteral("Georgia"));
    EXPECT_EQ(styled.fontSize, 15);
    EXPECT_TRUE(styled.bold && styled.italic && styled.underline && styled.strikeThrough);
    EXPECT_TRUE(styled.useForegroundColor);
    EXPECT_EQ(styled.textColor, QColor(10, 20, 30));
    EXPECT_TRUE(styled.useBackgroundColor);
    EXPECT_EQ(styled.backgroundColor, QColor(250, 240, 230));

    EXPECT_EQ(reader.runWith(QStringLiteral("up"))->style.scriptLevel, 1);
    EXPECT_EQ(reader.runWith(QStringLiteral("up"))->style.fontSize, 9);
    EXPECT_EQ(reader.runWith(QStringLiteral("down"))->style.scriptLevel, -1);

    const RTFStyleAttributes link = reader.runWith(QStringLiteral("link"))->style;
    // The quotes come back as the URL escape they were written as.
    EXPECT_EQ(link.hyperlink, QStringLiteral("https://x.example/a %22b%22 \\c"));
    // The callback asked for neither underline nor colour; both come with setHyperLink.
    EXPECT_TRUE(link.underline);
    EXPECT_EQ(link.textColor, QColor(0, 0, 255));
    EXPECT_TRUE(reader.runWith(QStringLiteral(" end"))->style.hyperlink.isEmpty());
}

TEST(RTFReaderRoundTrip, TextThatNeedsEscaping) {
    // Covers RTF's own characters, a tab, Latin-1 letters up to U+00FF, characters beyond a byte,
    // and U+1F600, which takes two UTF-16 units (D83D DE00). U+00A0 must come back as itself:
    // through the recorder's NonbreakingSpace it would turn into a plain space and fail the
    // comparison.
    const QString text = QStringLiteral("Braces {x} back\\slash caf\u00E9 \u20AC \u0416 \u65E5 tab\there ") +
                         QString::fromUcs4(U"\U0001F600") + QStringLiteral(" \u00A0\u00FF");
    RTFWriter writer;
    writer.newParagraph();
    // A semicolon ends a name in the font table, so this one returns whole only if the writer
    // escapes it and the reader does not take the escaped one for the end.
    addRun(writer, text, [&] { writer.setFont(QStringLiteral("Caf\u00E9 Sans; Bold")); });
    RTFReaderRecorder reader;
    reader.parse(writer.getRTF().toLatin1());
    EXPECT_EQ(reader.plainText(), text);
    EXPECT_EQ(reader.runWith(QStringLiteral("Braces"))->style.font->font,
              QStringLiteral("Caf\u00E9 Sans; Bold"));
}

TEST(RTFReaderRoundTrip, ParagraphAttributesAndPageSetUp) {
    RTFWriter writer;
    writer.setPageSize(8.27, 11.69);
    // The order is left, right, top, bottom in inches, as the checks at the end show: 0.75 gives
    // 1080 twips on the left and 1.25 gives 1800 on the right.
    writer.setDocumentMargins(0.75, 1.25, 0.5, 1.5);

    writer.newParagraph();
    writer.setAlignment(RTFAlignCenter);
    writer.setBeforeSpace(0.25);
    writer.setAfterSpace(0.125);
    // Line spacing counts lines, not inches: 1.5 lines come back as 360 twips, 240 for each line,
    // whereas the spaces and margins here use 1440 twips to the inch.
    writer.setLineSpacing(1.5);
    writer.setLeftMargin(0.5);
    writer.setRightMargin(0.75);
    writer.setFirstIndent(-0.25);
    writer.setParagraphBackgroundColor(QColor(255, 255, 200));
    writer.addTabStop(1.0);
    writer.addTabStop(2.5);
    addRun(writer, QStringLiteral("first"));

    // Sets nothing but alignment and a page break, so the checks can show that the first
    // paragraph's margins do not carry over. The third does the same for the page break.
    writer.newParagraph();
    writer.setAlignment(RTFAlignRight);
    writer.setPageBreak();
    addRun(writer, QStringLiteral("second"));

    writer.newParagraph();
    writer.setAlignment(RTFAlignFull);
    addRun(writer, QStringLiteral("third"));

    RTFReaderRecorder reader;
    reader.parse(writer.getRTF().toLatin1());
    // Three newParagraph calls must give exactly three paragraphs, with no empty one before the
    // first or after the last. The assertion stops the test before the indexes below could run
    // past the end.
    ASSERT_EQ(reader.paragraphs.size(), 3u);
    EXPECT_EQ(reader.paragraphs[0].text(), QStringLiteral("first"));
    const RTFParagraphAttributes& first = reader.paragraphs[0].attributes;
    EXPECT_EQ(first.alignment, RTFAlignCenter);
    EXPECT_EQ(first.beforeSpace, 360.0);
    EXPECT_EQ(first.afterspace, 180.0);
    EXPECT_EQ(first.lineSpacing, 360.0);
    EXPECT_EQ(first.leftMargin, 720.0);
    EXPECT_EQ(first.rightMargin, 1080.0);
    EXPECT_EQ(first.firstIndent, -360.0);
    EXPECT_EQ(first.backgroundColor, QColor(255, 255, 200));
    // Tab stops are whole twips in the order they were added: 1.0 and 2.5 inches give 1440 and
    // 3600.
    EXPECT_EQ(first.tabStops, (QList<qint32>{1440, 3600}));
    EXPECT_FALSE(first.pageBreak);

    EXPECT_EQ(reader.paragraphs[1].text(), QStringLiteral("second"));
    EXPECT_EQ(reader.paragraphs[1].attributes.alignment, RTFAlignRight);
    EXPECT_TRUE(reader.paragraphs[1].attributes.pageBreak);
    EXPECT_EQ(reader.paragraphs[1].attributes.leftMargin, 0.0);

    EXPECT_EQ(reader.paragraphs[2].text(), QStringLiteral("third"));
    EXPECT_EQ(reader.paragraphs[2].attributes.alignment, RTFAlignFull);
    EXPECT_FALSE(reader.paragraphs[2].attributes.pageBreak);

    // 8.27 inches are 11908.8 twips, not a whole number, so the expected value comes from the same
    // conversion helper instead of a literal. The margins below come out whole and are written as
    // numbers.
    EXPECT_EQ(reader.endAttributes.pageWidth, inchesToTWIPS(8.27));
    EXPECT_EQ(reader.endAttributes.pageHeight, inchesToTWIPS(11.69));
    EXPECT_EQ(reader.endAttributes.leftMargin, 1080);
    EXPECT_EQ(reader.endAttributes.rightMargin, 1800);
    EXPECT_EQ(reader.endAttributes.topMargin, 720);
    EXPECT_EQ(reader.endAttributes.bottomMargin, 2160);
}

TEST(RTFReaderRoundTrip, Pictures) {
    QImage image(9, 6, QImage::Format_ARGB32);
    image.fill(QColor(12, 34, 56));
    // The last pixel differs from the fill, so a picture that was flipped or shifted would fail
    // although its size is right. PNG is lossless, which lets the colours be compared exactly.
    image.setPixelColor(8, 5, QColor(255, 0, 0));
    RTFWriter writer;
    writer.newParagraph();
    addRun(writer, QStringLiteral("a"));
    writer.startGroup();
    writer.setPicture(convertPNG(image));
    writer.endGroup();
    addRun(writer, QStringLiteral("b"));

    RTFReaderRecorder reader;
    reader.parse(writer.getRTF().toLatin1());
    ASSERT_EQ(reader.pictures.size(), 1u);
    EXPECT_EQ(reader.pictures[0].size(), image.size());
    EXPECT_EQ(reader.pictures[0].pixelColor(8, 5), QColor(255, 0, 0));
    EXPECT_EQ(reader.pictures[0].pixelColor(0, 0), QColor(12, 34, 56));
    EXPECT_EQ(reader.plainText(), QStringLiteral("a\uFFFCb"));
}

TEST(RTFReaderRoundTrip, ParagraphStyles) {
    RTFWriter writer;
    // The semicolon would end the name in the stylesheet if it were not escaped.
    RTFParagraphStyle title(QStringLiteral("Title; Main"));
    title.setAlignment(2);
    title.setBold(true);
    title.setFontSize(18);
    title.setFontName(QStringLiteral("Georgia"));
    title.setTextColor(QColor(120, 0, 0));
    title.setLeftMargin(0.5);
    title.setFirstIndent(-0.25);
    title.setLineSpacing(2.0);
    title.setBeforeSpace(0.125);
    writer.addParagraphStyle(title);
    RTFParagraphStyle body(QStringLiteral("Body \u00E9"));
    body.setItalic(true);
    writer.addParagraphStyle(body);
    writer.newParagraph();
    writer.setParagraphStyle(QStringLiteral("Title; Main"));
    addRun(writer, QStringLiteral("x"));

    // Styles are not applied by this reader, yet getParagraphStyles still returns those it read
    // from the stylesheet.
    RTFReaderRecorder reader;
    reader.parse(writer.getRTF().toLatin1());
    const std::vector<RTFParagraphStyle> styles = reader.getParagraphStyles();
    ASSERT_EQ(styles.size(), 2u);
    const RTFParagraphStyle& read = styles[0];
    EXPECT_EQ(read.getStyleName(), QStringLiteral("Title; Main"));
    // Numbers start at 0, so the first style added is style 0.
    EXPECT_EQ(read.getStyleNumber(), 0);
    EXPECT_EQ(read.getAlignment(), 2);
    EXPECT_TRUE(read.getBold());
    EXPECT_EQ(read.getFontSize(), 18);
    EXPECT_EQ(read.getFontName(), QStringLiteral("Georgia"));
    EXPECT_EQ(read.getTextColor(), QColor(120, 0, 0));
    // Lengths are inches again on this side. The values were chosen as whole twips, such as 0.5
    // for 720 and 0.125 for 180, so rounding on the way takes nothing from them.
    EXPECT_DOUBLE_EQ(read.getLeftMargin(), 0.5);
    EXPECT_DOUBLE_EQ(read.getFirstIndent(), -0.25);
    EXPECT_DOUBLE_EQ(read.getLineSpacing(), 2.0);
    EXPECT_DOUBLE_EQ(read.getBeforeSpace(), 0.125);
    EXPECT_EQ(styles[1].getStyleName(), QStringLiteral("Body \u00E9"));
    EXPECT_TRUE(styles[1].getItalic());
    // Neither the style names nor their attributes may show up as text.
    EXPECT_EQ(reader.plainText(), QStringLiteral("x"));
}
