// Constructs that word processors write and the reader must keep: the text around removed groups, field
// results, line breaks, tables, list labels and the character attributes other programs use.
#include "RTFReaderRecorder.h"

#include <gtest/gtest.h>

namespace {

QStringList paragraphTexts(const QByteArray& rtf) {
    RTFReaderRecorder reader;
    reader.parse(rtf);
    return reader.paragraphTexts();
}

} // namespace

TEST(RTFReaderWordProcessor, ARemovedGroupStillEndsTheControlWordBeforeIt) {
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        // Digits after the group are text, not the word's number; a blank after it is text, not the
        // word's delimiter.
        {"{\\rtf1 Year {\\lang1033{\\*\\listtag0}2024} ends}", "Year 2024 ends"},
        {"{\\rtf1 E=mc{\\super\\lang1033{\\*\\listtag0}2}}", "E=mc2"},
        {"{\\rtf1 a{\\lang1033{\\*\\listtag0} b}}", "a b"},
        {"{\\rtf1 {\\i{\\*\\x}old}}", "old"},
        {"{\\rtf1 {\\lang1033{\\*\\x}-5}}", "-5"},
        // Nothing is added where nothing would run together.
        {"{\\rtf1 a{\\*\\x}b}", "ab"},
        {"{\\rtf1 {\\b x}{\\*\\x} y}", "x y"},
        {"{\\rtf1 {\\b }{\\*\\x}2}", "2"},
        // An escaped backslash followed by letters is text, not a word.
        {"{\\rtf1 \\\\b{\\*\\x}2}", "\\b2"},
        // A hexadecimal escape ends by itself.
        {"{\\rtf1 \\'e9{\\*\\x}2}", "\u00E92"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paragraphTexts(c.rtf), QStringList{QString::fromUtf8(c.text)}) << c.rtf;

    RTFReaderRecorder reader;
    reader.parse("{\\rtf1 {\\lang1033{\\*\\x}2024}}");
    EXPECT_FALSE(reader.events.contains(QStringLiteral("cmd:\\lang|10332024")));
}

TEST(RTFReaderWordProcessor, FontNamesSurviveRemovedGroupsInTheirEntries) {
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1\\ansi{\\fonttbl{\\f0\\froman{\\*\\panose 02020603050405020304}Times New Roman;}"
                 "{\\f1\\fswiss\\fprq2\\fcharset0 Liberation Sans{\\*\\falt Arial};}}\\f0 x}");
    EXPECT_EQ(reader.lookUpFont(0)->font, QStringLiteral("Times New Roman"));
    EXPECT_EQ(reader.lookUpFont(1)->font, QStringLiteral("Liberation Sans"));
}

TEST(RTFReaderWordProcessor, FieldResultsAreTextStarredOrNot) {
    for (const QByteArray result : {"{\\fldrslt the link}", "{\\*\\fldrslt the link}",
                                    "{\\*\\fldrslt{\\lang1033{\\*\\listtag0}the link}}"}) {
        const QByteArray rtf = "{\\rtf1 See {\\field{\\*\\fldinst {\\lang1033{\\*\\listtag0} HYPERLINK "
                               "\"http://a.example/\"}}" +
                               result + "} here.}";
        RTFReaderRecorder reader;
        reader.parse(rtf);
        EXPECT_EQ(reader.plainText(), QStringLiteral("See the link here.")) << rtf.constData();
        const RTFReaderRecorder::Run* link = reader.runWith(QStringLiteral("the link"));
        ASSERT_NE(link, nullptr) << rtf.constData();
        EXPECT_EQ(link->style.hyperlink, QStringLiteral("http://a.example/"));
        EXPECT_TRUE(reader.runWith(QStringLiteral(" here"))->style.hyperlink.isEmpty());
    }
}

TEST(RTFReaderWordProcessor, LineBreaksEndParagraphsOfTheSameStyle) {
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1 \\pard\\qc\\sb120\\sa240\\fi360\\li720 one\\line two\\line\nthree\\par four\\par "
                 "\\pard\\sb60 five\\line six}");
    ASSERT_EQ(reader.paragraphs.size(), 6u);
    const QStringList texts{reader.paragraphs[0].text(), reader.paragraphs[1].text(),
                            reader.paragraphs[2].text(), reader.paragraphs[3].text(),
                            reader.paragraphs[4].text(), reader.paragraphs[5].text()};
    EXPECT_EQ(texts, (QStringList{"one", "two", "three", "four", "five", "six"}));
    const struct {
        double before, after, first;
    } expected[] = {
        // The space before and the first-line indent go to the first line, the space after to the last.
        {120, 0, 360}, {0, 0, 0}, {0, 240, 0}, {120, 240, 360}, {60, 0, 0}, {0, 0, 0},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        const RTFParagraphAttributes& a = reader.paragraphs[i].attributes;
        EXPECT_EQ(a.beforeSpace, expected[i].before) << i;
        EXPECT_EQ(a.afterspace, expected[i].after) << i;
        EXPECT_EQ(a.firstIndent, expected[i].first) << i;
        // Everything else is the paragraph's own.
        if (i < 4) {
            EXPECT_EQ(a.alignment, RTFUtilities::RTFAlignCenter) << i;
            EXPECT_EQ(a.leftMargin, 720) << i;
        }
    }
}

TEST(RTFReaderWordProcessor, TableRowsBecomeTabSeparatedParagraphs) {
    const struct {
        const char* body;
        QStringList paragraphs;
    } cases[] = {
        {"\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell\\pard\\intbl b\\cell\\row\\pard after",
         {"a\tb", "after"}},
        // Empty cells keep their place, at the end of a row too.
        {"\\pard\\intbl a\\cell\\cell b\\cell\\row", {"a\t\tb", ""}},
        {"\\pard\\intbl a\\cell\\cell\\row", {"a\t", ""}},
        {"\\pard\\intbl\\cell\\cell\\row", {"\t", ""}},
        // Paragraph marks and line breaks inside a cell keep the row together.
        {"{{\\pard\\intbl first\\par}{\\pard\\intbl second\\par}\\cell}{{\\pard\\intbl "
         "2\\par}\\cell}\\intbl\\row",
         {"first second\t2", ""}},
        {"\\pard\\intbl a\\line b\\cell\\par c\\cell\\row", {"a b\tc", ""}},
        // The row ends the table: a paragraph mark after it is a paragraph of its own.
        {"\\pard\\intbl a\\cell b\\cell\\row\\par x", {"a\tb", "", "x"}},
        {"\\pard\\intbl a\\nestcell b\\cell\\row", {"a\tb", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paragraphTexts(QByteArray("{\\rtf1 ") + c.body + "}"), c.paragraphs) << c.body;
}

TEST(RTFReaderWordProcessor, ListLabelsDoNotResetTheItemsParagraph) {
    // The label group's own "\pard\plain" resets the state for the label only.
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1 \\pard\\plain \\sa140\\pagebb\\qc{\\listtext\\pard\\plain  1.\\tab}\\li709\\fi-283 "
                 "item\\par \\pard\\sa140{\\pntext\\pard\\plain\\f1 \\'b7\\tab}\\qr next\\par}");
    ASSERT_GE(reader.paragraphs.size(), 2u);
    EXPECT_EQ(reader.paragraphs[0].text(), QStringLiteral(" 1.\titem"));
    EXPECT_EQ(reader.paragraphs[0].attributes.alignment, RTFUtilities::RTFAlignCenter);
    EXPECT_TRUE(reader.paragraphs[0].attributes.pageBreak);
    EXPECT_EQ(reader.paragraphs[0].attributes.afterspace, 140);
    EXPECT_EQ(reader.paragraphs[0].attributes.leftMargin, 709);
    EXPECT_FALSE(reader.paragraphs[1].attributes.pageBreak);
    EXPECT_EQ(reader.paragraphs[1].attributes.alignment, RTFUtilities::RTFAlignRight);
    EXPECT_EQ(reader.paragraphs[1].attributes.afterspace, 140);

    // A label group that holds its whole item, paragraph mark included, formats that item.
    RTFReaderRecorder whole;
    whole.parse("{\\rtf1 \\pard\\ql{\\listtext\\pard\\qc\\li709{\\tab item}{\\par}\n}\\pard\\qr next}");
    EXPECT_EQ(whole.paragraphs[0].text(), QStringLiteral("\titem"));
    EXPECT_EQ(whole.paragraphs[0].attributes.alignment, RTFUtilities::RTFAlignCenter);
    EXPECT_EQ(whole.paragraphs[0].attributes.leftMargin, 709);
    EXPECT_EQ(whole.paragraphs[1].attributes.alignment, RTFUtilities::RTFAlignRight);
}

TEST(RTFReaderWordProcessor, HighlightsAndRaisedTextAreCharacterAttributes) {
    const QByteArray colors = "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue0;}";
    const struct {
        const char* words;
        bool background;
        qint32 scriptLevel;
    } cases[] = {
        {"\\highlight2", true, 0},
        {"\\chcbpat2", true, 0},
        {"\\cb2\\highlight2", true, 0},
        // Colour 0 is the automatic colour: no background.
        {"\\highlight2 {\\highlight0", false, 0},
        {"\\chcbpat0", false, 0},
        {"\\up6", false, 1},
        {"\\up", false, 1},
        {"\\fs16\\up9", false, 1},
        {"\\dn4", false, -1},
        {"\\dn", false, -1},
        {"\\up6 {\\up0", false, 0},
        {"\\up-4", false, -1},
    };
    for (const auto& c : cases) {
        const QByteArray words = c.words;
        const QByteArray closing(words.count('{'), '}');
        RTFReaderRecorder reader;
        reader.parse("{\\rtf1 " + colors + "{" + words + " x" + closing + "}}");
        const RTFReaderRecorder::Run* run = reader.runWith(QStringLiteral("x"));
        ASSERT_NE(run, nullptr) << c.words;
        EXPECT_EQ(run->style.useBackgroundColor, c.background) << c.words;
        if (c.background) {
            EXPECT_EQ(run->style.backgroundColor, QColor(255, 255, 0)) << c.words;
        }
        EXPECT_EQ(run->style.scriptLevel, c.scriptLevel) << c.words;
    }
}

TEST(RTFReaderWordProcessor, TextThatNamesNoFontIsInTheDefaultFont) {
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fcharset204 Cyrillic Serif;}}"
                 "a\\'c0{\\f0 b}{\\plain c}}");
    EXPECT_EQ(reader.runWith(QStringLiteral("a"))->style.font->font, QStringLiteral("Cyrillic Serif"));
    // Escaped bytes are in the default font's character set.
    EXPECT_EQ(reader.plainText(), QStringLiteral("a\u0410bc"));
    EXPECT_EQ(reader.runWith(QStringLiteral("b"))->style.font->font, QStringLiteral("Arial"));
    // "\plain" goes back to the default font.
    EXPECT_EQ(reader.runWith(QStringLiteral("c"))->style.font->font, QStringLiteral("Cyrillic Serif"));

    // A default font that the table lacks names nothing.
    RTFReaderRecorder missing;
    missing.parse("{\\rtf1\\ansi\\deff7{\\fonttbl{\\f0 Arial;}}a}");
    EXPECT_TRUE(missing.runWith(QStringLiteral("a"))->style.font->font.isEmpty());
}
