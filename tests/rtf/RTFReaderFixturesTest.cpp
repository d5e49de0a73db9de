// RTF written the way other word processors write it, read by the generic reader.
#include "RTFReaderRecorder.h"

#include "rtf/RTFParagraphStyle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Gives the bytes of a file in the data folder, undecoded, since decoding them is the reader's
// work. A file that does not open is reported with its path, but the test goes on with empty
// input, because a fatal assertion cannot stand in a function that returns a value.
QByteArray fixture(const char* name) {
    // The test run names the data folder: a compiler cache may record this source's path relative to the build.
    const QString path =
        qEnvironmentVariable("QUORVEL_TEST_DATA", QStringLiteral(QUORVEL_DEFAULT_TEST_DATA)) +
        QLatin1Char('/') + QLatin1StringView(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return file.readAll();
}

} // namespace

TEST(RTFReaderFixtures, CyrillicCodePage) {
    // The text is held as bytes of a Cyrillic code page, so reading it as Latin text would give
    // accented letters instead. The empty string at the end of the expected list is a last
    // paragraph without text, which counts as a paragraph too.
    RTFReaderRecorder reader;
    reader.parse(fixture("cyrillic_ansicpg1251.rtf"));
    EXPECT_EQ(reader.paragraphTexts(), (QStringList{QStringLiteral("Привет, мир!"),
                                                    QStringLiteral("Жирный текст and Latin"), QString()}));
    EXPECT_TRUE(reader.runWith(QStringLiteral("Жирный"))->style.bold);
    // Bold has to end within the paragraph, between two neighbouring words.
    EXPECT_FALSE(reader.runWith(QStringLiteral("текст"))->style.bold);
    EXPECT_EQ(reader.runWith(QStringLiteral("Привет"))->style.fontSize, 11);
    // The reader keeps paragraph measures in twips, 1440 to the inch and 20 to the point, so 200
    // is a space of 10 points.
    EXPECT_EQ(reader.paragraphs[0].attributes.afterspace, 200.0);
}

TEST(RTFReaderFixtures, JapaneseDoubleByteText) {
    // A Japanese character takes two bytes here, and the reader has to join them before it
    // decodes; taken singly they would give other characters and a longer text.
    RTFReaderRecorder reader;
    reader.parse(fixture("japanese_fcharset128.rtf"));
    EXPECT_EQ(reader.paragraphTexts(),
              (QStringList{QStringLiteral("日本語のテキスト"), QStringLiteral("日本"), QString()}));
    // Font names are decoded like the text: this one holds full-width letters and a full-width
    // blank, so a comparison with plain "MS" would fail.
    EXPECT_EQ(reader.lookUpFont(1)->font, QStringLiteral("ＭＳ 明朝"));
    EXPECT_EQ(reader.lookUpFont(0)->font, QStringLiteral("Times New Roman"));
    EXPECT_EQ(reader.runWith(QStringLiteral("日本語"))->style.font->font, QStringLiteral("ＭＳ 明朝"));
}

TEST(RTFReaderFixtures, FieldsAndNestedGroups) {
    RTFReaderRecorder reader;
    reader.parse(fixture("fields_nested.rtf"));
    // Of a field only the result is text. The instruction with the address must not show up in the
    // paragraph.
    EXPECT_EQ(reader.paragraphTexts(),
              (QStringList{QStringLiteral("See the example site for more nested detail here."),
                           QStringLiteral("Greek: α and bullet •."), QStringLiteral("Done"), QString()}));
    const auto* link = reader.runWith(QStringLiteral("the example site"));
    // runWith() gives a pointer, and the checks below follow it, so the test has to stop here when
    // there is no such run.
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->style.hyperlink, QStringLiteral("http://www.example.com/page?a=1&b=2"));
    EXPECT_TRUE(link->style.underline);
    EXPECT_EQ(link->style.textColor, QColor(0, 0, 255));
    // The link ends with its field: text that follows in the same paragraph carries no address.
    EXPECT_TRUE(reader.runWith(QStringLiteral(" for "))->style.hyperlink.isEmpty());
    // Three attributes meet on this one word, and the text after it must be without the italic
    // again, so closing a group has to bring back the state from before it opened.
    EXPECT_TRUE(reader.runWith(QStringLiteral("detail"))->style.underline);
    EXPECT_TRUE(reader.runWith(QStringLiteral("detail"))->style.italic);
    EXPECT_TRUE(reader.runWith(QStringLiteral("detail"))->style.bold);
    EXPECT_FALSE(reader.runWith(QStringLiteral(" here"))->style.italic);
}

TEST(RTFReaderFixtures, StylesheetBeforeColourTable) {
    RTFReaderRecorder reader;
    // Colours are named by their number in the colour table, and in this file the table follows
    // the stylesheet. Reading the styles first must not spoil the colours that the runs end up
    // with.
    reader.parse(fixture("stylesheet_before_colortbl.rtf"));
    EXPECT_EQ(reader.paragraphTexts(), (QStringList{QStringLiteral("A Title"), QStringLiteral("Quoted text"),
                                                    QStringLiteral("code")}));
    EXPECT_EQ(reader.runWith(QStringLiteral("A Title"))->style.textColor, QColor(255, 0, 0));
    EXPECT_EQ(reader.runWith(QStringLiteral("Quoted"))->style.textColor, QColor(0, 128, 0));
    EXPECT_EQ(reader.runWith(QStringLiteral("code"))->style.font->font, QStringLiteral("Courier New"));
    EXPECT_EQ(reader.paragraphs[0].attributes.alignment, RTFUtilities::RTFAlignCenter);
    // 720 twips are half an inch.
    EXPECT_EQ(reader.paragraphs[1].attributes.leftMargin, 720.0);
    // Page measures are twips as well: 11906 is the 210 mm width of A4, and 1417 is 2.5 cm.
    EXPECT_EQ(reader.endAttributes.pageWidth, 11906);
    EXPECT_EQ(reader.endAttributes.topMargin, 1417);
    const std::vector<RTFParagraphStyle> styles = reader.getParagraphStyles();
    ASSERT_EQ(styles.size(), 3u);
    QStringList names;
    for (const RTFParagraphStyle& style : styles)
        names << style.getStyleName();
    // The styles come back in this order, and the list is compared as a whole, so an extra or
    // missing style fails too.
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Normal"), QStringLiteral("Title"), QStringLiteral("Quote")}));
}

TEST(RTFReaderFixtures, WrappedPictureData) {
    RTFReaderRecorder reader;
    reader.parse(fixture("picture_wrapped_hex.rtf"));
    // The test stops here when the count is wrong, since the lines below index the list.
    ASSERT_EQ(reader.pictures.size(), 1u);
    EXPECT_EQ(reader.pictures[0].size(), QSize(4, 3));
    // The first and the last pixel of the 4 by 3 picture. A hex digit lost or added where the data
    // breaks over a line would shift what follows and show in the last one.
    EXPECT_EQ(reader.pictures[0].pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(reader.pictures[0].pixelColor(3, 2), QColor(200, 30, 40));
    // In the text a picture is the single character U+FFFC, at the place where it stood.
    EXPECT_EQ(reader.paragraphTexts(),
              (QStringList{QStringLiteral("Before the picture \uFFFC after it."), QString()}));
}

TEST(RTFReaderFixtures, TextEditDocument) {
    RTFReaderRecorder reader;
    reader.parse(fixture("textedit_cocoa.rtf"));
    // The blank line between the two texts is kept as an empty paragraph. No empty entry ends this
    // list, unlike those of several other fixtures.
    EXPECT_EQ(reader.paragraphTexts(),
              (QStringList{QStringLiteral("Café — naïve"), QString(), QStringLiteral("code\tline")}));
    EXPECT_EQ(reader.runWith(QStringLiteral("code"))->style.textColor, QColor(196, 26, 22));
    EXPECT_EQ(reader.runWith(QStringLiteral("code"))->style.font->font, QStringLiteral("Menlo-Regular"));
    // Stops one centimetre apart, in whole twips: a centimetre is 566.9 of them.
    EXPECT_EQ(reader.paragraphs[0].attributes.tabStops, (QList<qint32>{566, 1133, 1700}));
    EXPECT_EQ(reader.endAttributes.pageWidth, 11900);
}

TEST(RTFReaderFixtures, LibreOfficeWriterDocument) {
    RTFReaderRecorder reader;
    reader.parse(fixture("libreoffice_writer.rtf"));
    // List labels are read as text, a bullet or a number followed by a tab, and pictures take one
    // U+FFFC each, so both count when paragraphs are looked up by index below.
    EXPECT_EQ(
        reader.paragraphTexts(),
        (QStringList{QStringLiteral("Year 2024 ends and E=mc2 and H2O."), QStringLiteral("Line one"),
                     QStringLiteral("line two"), QStringLiteral("line three"), QStringLiteral("a\t\tb"),
                     QStringLiteral("c\td\t"), QStringLiteral("after"),
                     QStringLiteral("Highlighted yellow text."), QStringLiteral("\uFFFCFloating picture."),
                     QStringLiteral("Inline \uFFFC end."), QStringLiteral("\u2022\tfirst item"),
                     QStringLiteral(" 1.\tcentred item on a new page"), QStringLiteral("Last page"),
                     QString()}));
    // Text that names no font is in the default font, whose name ends in a removed group.
    EXPECT_EQ(reader.runWith(QStringLiteral("Year"))->style.font->font, QStringLiteral("Liberation Serif"));
    const auto& year = reader.paragraphs[0].runs;
    // The runs split at the raised and the lowered 2: the text up to "E=mc", "2", " and H", "2",
    // "O.". That gives index 1 for the superscript, 3 for the subscript and 4 for the return to
    // the base line.
    ASSERT_EQ(year.size(), 5u);
    EXPECT_EQ(year[1].style.scriptLevel, 1);
    EXPECT_EQ(year[3].style.scriptLevel, -1);
    EXPECT_EQ(year[4].style.scriptLevel, 0);
    EXPECT_EQ(reader.runWith(QStringLiteral("yellow"))->style.backgroundColor, QColor(255, 255, 0));
    // The highlight has to be switched off again within the same paragraph.
    EXPECT_FALSE(reader.runWith(QStringLiteral(" text."))->style.useBackgroundColor);
    // The floating picture and the inline one; the inline picture's plain copy is not read.
    ASSERT_EQ(reader.pictures.size(), 2u);
    // Pictures are listed in reading order, and the differing sizes tell which is which.
    EXPECT_EQ(reader.pictures[0].size(), QSize(4, 3));
    EXPECT_EQ(reader.pictures[1].size(), QSize(2, 2));
    // The centred list item on a new page keeps both against its label's "\pard".
    const RTFParagraphAttributes& item = reader.paragraphs[11].attributes;
    EXPECT_EQ(item.alignment, RTFUtilities::RTFAlignCenter);
    EXPECT_TRUE(item.pageBreak);
    // Index 13 is the empty paragraph at the end, which must not inherit a page break from those
    // before it.
    EXPECT_FALSE(reader.paragraphs[13].attributes.pageBreak);
    EXPECT_EQ(reader.endAttributes.pageWidth, 11906);
}

TEST(RTFReaderFixtures, AbiWordDocument) {
    RTFReaderRecorder reader;
    reader.parse(fixture("abiword.rtf"));
    // The empty entry before "Float" is a paragraph of its own; dropping it would move the ones
    // behind it.
    EXPECT_EQ(
        reader.paragraphTexts(),
        (QStringList{QStringLiteral("Year 2024 ends and E=mc2."), QStringLiteral("See the link text here."),
                     QStringLiteral("Highlighted yellow text."), QStringLiteral("Before"),
                     QStringLiteral("a\tb"), QStringLiteral("c\td"), QString(), QStringLiteral("Float\uFFFC"),
                     QStringLiteral("Inline \uFFFC end."), QString()}));
    EXPECT_EQ(reader.runWith(QStringLiteral("the link text"))->style.hyperlink,
              QStringLiteral("http://example.com/a?b=1"));
    const auto& year = reader.paragraphs[0].runs;
    // Three runs: the text up to "E=mc", the raised "2" and the full stop.
    ASSERT_EQ(year.size(), 3u);
    EXPECT_EQ(year[1].text, QStringLiteral("2"));
    EXPECT_EQ(year[1].style.scriptLevel, 1);
    EXPECT_EQ(reader.runWith(QStringLiteral("yellow"))->style.backgroundColor, QColor(255, 255, 0));
    ASSERT_EQ(reader.pictures.size(), 2u);
    // Here the floating picture's mark ends its paragraph, where the LibreOffice fixture has it at
    // the start.
    EXPECT_EQ(reader.pictures[0].size(), QSize(4, 3));
    EXPECT_EQ(reader.pictures[1].size(), QSize(2, 2));
}

TEST(RTFReaderFixtures, PandocDocument) {
    RTFReaderRecorder reader;
    reader.parse(fixture("pandoc.rtf"));
    // The lines of the code block are separate paragraphs, and the four leading blanks of the
    // second belong to its text.
    EXPECT_EQ(
        reader.paragraphTexts(),
        (QStringList{QStringLiteral("Title"), QStringLiteral("Some text with a link and E=mc2 and H2O."),
                     QStringLiteral("int main() {"), QStringLiteral("    return 0;"), QStringLiteral("}"),
                     QStringLiteral("Name\tValue"), QStringLiteral("first second\t2"),
                     QStringLiteral("after"), QStringLiteral("\uFFFC"), QString()}));
    // The escaped quotes stay as %22: the address is handed on as written and not decoded.
    EXPECT_EQ(reader.runWith(QStringLiteral("link"))->style.hyperlink,
              QStringLiteral("http://example.com/%22q%22"));
    EXPECT_EQ(reader.runWith(QStringLiteral("return"))->style.font->font, QStringLiteral("Courier"));
    // The code block's lines sit together: the space after it follows its last line only.
    EXPECT_EQ(reader.paragraphs[2].attributes.afterspace, 0);
    // Index 4 is the closing "}" of the code block; 180 twips are 9 points.
    EXPECT_EQ(reader.paragraphs[4].attributes.afterspace, 180);
    ASSERT_EQ(reader.pictures.size(), 1u);
}
