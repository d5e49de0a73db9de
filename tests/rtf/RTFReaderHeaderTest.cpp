// The reader's header tables: preamble, fonts, colours and the stylesheet.
#include "RTFReaderRecorder.h"

#include "rtf/RTFCharacterStyle.h"
#include "rtf/RTFParagraphStyle.h"
#include "rtf/RTFUtilities.h"

#include <gtest/gtest.h>

TEST(RTFReaderHeader, FontTable) {
    RTFReaderRecorder reader;
    // The table mixes entries in braces with bare ones that end at a semicolon. "No Number" has no
    // \f word, so it can be looked up under no number and must not slip into the text either.
    reader.parse("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}{\\f1\\fnil Courier;}"
                 "\\f3\\froman\\fcharset0 Times New Roman;\\f4\\fswiss Arial;No Number;"
                 "{\\f5\\fcharset238 Caf\\'e9 \\'9ar;}{\\f6\\fcharset128 \\'82\\'6c\\'82\\'72 Gothic;}"
                 "{\\f7\\fnil Sl\\u228\\'3f;}{\\f8\\fnil Semi\\'3bcolon;}}body}");
    const std::tuple<qint32, QString, qint32> cases[] = {
        {0, QStringLiteral("Helvetica"), 0},
        {1, QStringLiteral("Courier"), -1},
        {3, QStringLiteral("Times New Roman"), 0},
        {4, QStringLiteral("Arial"), -1},
        // Names decode in their own character set, double-byte names in pairs.
        {5, QStringLiteral("Caf\u00E9 \u0161r"), 238},
        {6, QStringLiteral("\uFF2D\uFF33 Gothic"), 128},
        {7, QStringLiteral("Sl\u00E4"), -1},
        {8, QStringLiteral("Semi;colon"), -1},
        {2147483647, QStringLiteral("Symbol"), 77},
    };
    for (const auto& [number, name, characterSet] : cases) {
        const std::shared_ptr<RTFFont> font = reader.lookUpFont(number);
        EXPECT_EQ(font->font, name) << number;
        EXPECT_EQ(font->characterSet, characterSet) << number;
    }
    // A missing number gives a new empty font every time.
    EXPECT_TRUE(reader.lookUpFont(9)->font.isEmpty());
    // Both fonts live until the comparison is done, so different addresses do prove two objects.
    EXPECT_NE(reader.lookUpFont(9).get(), reader.lookUpFont(9).get());
    EXPECT_EQ(reader.plainText(), QStringLiteral("body"));
}

TEST(RTFReaderHeader, FontEntryIsSharedAndSurvivesPlain) {
    RTFReaderRecorder reader;
    // \plain has to give the run another font, not empty the one it has. That font is the table's
    // own entry, so clearing its name would leave font 1 nameless for "b" and for the lookup as
    // well.
    reader.parse("{\\rtf1{\\fonttbl{\\f1\\fcharset204 Arial;}}{\\f1\\plain a}\\f1 b}");
    EXPECT_EQ(reader.lookUpFont(1)->font, QStringLiteral("Arial"));
    EXPECT_EQ(reader.runWith(QStringLiteral("b"))->style.font->font, QStringLiteral("Arial"));
    EXPECT_TRUE(reader.runWith(QStringLiteral("a"))->style.font->font.isEmpty());
}

TEST(RTFReaderHeader, ColourTableKeepsItsNumbering) {
    // Table text and the colours expected from number 0 on. A leading ";" is an entry too, black
    // at number 0. The three parts may come in any order, a missing one counts as 0, and 999 is
    // held at 255.
    const std::pair<QByteArray, QList<QColor>> cases[] = {
        {";\\red255\\green0\\blue0;\\red0\\green0\\blue255;",
         {QColor(0, 0, 0), QColor(255, 0, 0), QColor(0, 0, 255)}},
        {"\\red255\\green0\\blue0;\\red0\\green0\\blue255;", {QColor(255, 0, 0), QColor(0, 0, 255)}},
        {";;", {QColor(0, 0, 0), QColor(0, 0, 0)}},
        {"\\ctint255\\cshade255\\red10\\green20\\blue30;", {QColor(10, 20, 30)}},
        // An entry that cannot be read fully still takes its place, so later numbers stay right.
        {";\\red10\\blue30;\\red1\\green2\\blue3;", {QColor(0, 0, 0), QColor(10, 0, 30), QColor(1, 2, 3)}},
        {"\\blue3\\green2\\red1;\\cmaindarkone;\\red4\\green5\\blue6;",
         {QColor(1, 2, 3), QColor(0, 0, 0), QColor(4, 5, 6)}},
        {"\\red999\\green0\\blue0;", {QColor(255, 0, 0)}},
    };
    for (const auto& [table, colours] : cases) {
        RTFReaderRecorder reader;
        reader.parse("{\\rtf1{\\colortbl " + table + "}x}");
        for (qsizetype i = 0; i < colours.size(); ++i)
            EXPECT_EQ(reader.lookUpColor(qint32(i)), colours.at(i)) << table.constData() << " #" << i;
        // A number just past the end of the table gives black instead of failing.
        EXPECT_EQ(reader.lookUpColor(qint32(colours.size())), QColor(0, 0, 0)) << table.constData();
    }
}

TEST(RTFReaderHeader, StylesheetBeforeTheColourTableKeepsTheColours) {
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}}"
                 "{\\colortbl;\\red255\\green0\\blue0;}\\cf1 red}");
    EXPECT_EQ(reader.plainText(), QStringLiteral("red"));
    // \cf1 is red because the ";" right after \colortbl takes number 0.
    EXPECT_EQ(reader.runWith(QStringLiteral("red"))->style.textColor, QColor(255, 0, 0));
}

TEST(RTFReaderHeader, StylesheetRecords) {
    RTFReaderRecorder reader;
    // The entries cover the ways a style can be written: with and without blanks between the
    // words, with a leading zero in the number, starred, without a name and without braces.
    reader.parse(
        "{\\rtf1{\\fonttbl{\\f1 Georgia;}}{\\colortbl;\\red0\\green128\\blue0;}"
        "{\\stylesheet{\\s0 Normal;}{\\s1 \\qc \\b \\fs28 Title;}{\\s2\\qr\\i Packed;}"
        "{\\s01 \\sl360 \\fi-360 \\li720 \\ri144 \\sb240 \\sa120 \\f1 \\cf1 \\ul \\super \\strike \\b0 Zero "
        "one;}"
        "{\\*\\cs10 \\additive \\b Strong;}{\\cs11 \\i \\cb1 Emphasis;}{\\*\\ts12 Table;}{\\s3 \\ql \\b};"
        "Bare name;}x}");
    const std::vector<RTFParagraphStyle> paragraphs = reader.getParagraphStyles();
    // The map points into the vector above, which therefore must stay unchanged as long as the map
    // is used.
    std::map<QString, const RTFParagraphStyle*> byName;
    for (const RTFParagraphStyle& style : paragraphs)
        byName[style.getStyleName()] = &style;

    // The presence of a name is asserted before the lookup because operator[] would add a null
    // pointer for a missing one, and the next line follows that pointer.
    ASSERT_TRUE(byName.count(QStringLiteral("Normal")));
    const RTFParagraphStyle& normal = *byName[QStringLiteral("Normal")];
    EXPECT_EQ(normal.getStyleNumber(), 0);
    // A style records whether an attribute was given at all, so "not set" stays distinct from a
    // value of zero or false.
    EXPECT_FALSE(normal.isAlignmentDefined() || normal.isBoldDefined() || normal.isFontSizeDefined());

    ASSERT_TRUE(byName.count(QStringLiteral("Title")));
    const RTFParagraphStyle& title = *byName[QStringLiteral("Title")];
    EXPECT_EQ(title.getStyleNumber(), 1);
    // The checks here use the bare numbers: 2 for \qc and, further down, 3 for \qr.
    EXPECT_EQ(title.getAlignment(), 2);
    EXPECT_TRUE(title.getBold());
    // \fs counts half-points, so \fs28 is 14.
    EXPECT_EQ(title.getFontSize(), 14);

    // Words written together without blanks: only the first of them is read.
    ASSERT_TRUE(byName.count(QStringLiteral("Packed")));
    EXPECT_EQ(byName[QStringLiteral("Packed")]->getAlignment(), 3);
    EXPECT_FALSE(byName[QStringLiteral("Packed")]->isItalicDefined());

    ASSERT_TRUE(byName.count(QStringLiteral("Zero one")));
    const RTFParagraphStyle& zero = *byName[QStringLiteral("Zero one")];
    // "01" is read as the number 1, the same as Title's. The two do not collide, since the raw
    // record is kept under the word as written, "s01".
    EXPECT_EQ(zero.getStyleNumber(), 1);
    // Styles give their measures converted, unlike the paragraphs the reader reports: 360 / 240 =
    // 1.5 lines, and twips divided by 1440 as inches, so -360 is -0.25 and 144 is 0.1.
    EXPECT_DOUBLE_EQ(zero.getLineSpacing(), 1.5);
    EXPECT_DOUBLE_EQ(zero.getFirstIndent(), -0.25);
    EXPECT_DOUBLE_EQ(zero.getLeftMargin(), 0.5);
    EXPECT_DOUBLE_EQ(zero.getRightMargin(), 0.1);
    EXPECT_DOUBLE_EQ(zero.getBeforeSpace(), 240.0 / 1440);
    EXPECT_DOUBLE_EQ(zero.getAfterSpace(), 120.0 / 1440);
    EXPECT_EQ(zero.getFontName(), QStringLiteral("Georgia"));
    EXPECT_EQ(zero.getTextColor(), QColor(0, 128, 0));
    EXPECT_TRUE(zero.getUnderline());
    EXPECT_EQ(zero.getScriptLevel(), 1);
    EXPECT_TRUE(zero.getStrikeThrough());
    // \b0 defines bold as off, which is not the same as leaving it undefined.
    EXPECT_TRUE(zero.isBoldDefined());
    EXPECT_FALSE(zero.getBold());
    // The stored record is what follows the style's number, with the name at its end and without
    // the semicolon.
    EXPECT_EQ(reader.lookUpStyle("s01"),
              QByteArray("\\sl360 \\fi-360 \\li720 \\ri144 \\sb240 \\sa120 \\f1 \\cf1 "
                         "\\ul \\super \\strike \\b0 Zero one"));

    // An entry without a name and a bare name give no style. Character styles stand in "{\\*\\cs" groups,
    // which are comments to the reader, and an unstarred "\\cs" entry has no number it knows.
    EXPECT_EQ(paragraphs.size(), 4u);
    EXPECT_TRUE(reader.getCharacterStyles().empty());
    EXPECT_TRUE(reader.lookUpStyle("cs10").isEmpty());
    // An entry with no style word at all is filed under "default".
    EXPECT_EQ(reader.lookUpStyle("default"), QByteArray("Bare name"));
}

// An entry of nothing but control words keeps a name of at least one byte: the last word gives back a digit
// of its number, else its whole number, else a letter, else itself.
TEST(RTFReaderHeader, StylesheetEntryOfWordsOnly) {
    RTFReaderRecorder reader;
    // What the last word gives up is also lost to the formatting. \qc gives its "c" and leaves no
    // alignment word; \fs24 gives "4" and leaves \fs2, a size of 1; \li-5 gives its whole number.
    reader.parse("{\\rtf1{\\stylesheet{\\s4 \\qc;}{\\s5 \\qr \\fs24;}{\\s6 \\qr \\li-5;}{\\s7 \\qc \\b;}}x}");
    const std::vector<RTFParagraphStyle> paragraphs = reader.getParagraphStyles();
    struct Expected {
        qint32 number;
        QString name;
        bool aligned;
        qint32 fontSize;
    };
    const Expected cases[] = {
        {4, QStringLiteral("c"), false, 0},
        {5, QStringLiteral("4"), true, 1},
        {6, QStringLiteral("-5"), true, 0},
    };
    // The entry for s7 is the one left out: \b has a single letter and nothing to give back. The
    // loop below relies on this count when it indexes.
    ASSERT_EQ(paragraphs.size(), std::size(cases)) << "a name of a control word alone is no name";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const RTFParagraphStyle& style = paragraphs[i];
        // Names the style number in the message when one of the checks in this round fails.
        SCOPED_TRACE(cases[i].number);
        EXPECT_EQ(style.getStyleNumber(), cases[i].number);
        EXPECT_EQ(style.getStyleName(), cases[i].name);
        EXPECT_EQ(style.isAlignmentDefined(), cases[i].aligned);
        EXPECT_EQ(style.getFontSize(), cases[i].fontSize);
    }
}

TEST(RTFReaderHeader, PreambleWordsAndDump) {
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1\\mac\\uc2{\\fonttbl{\\f0 Geneva;}}{\\colortbl;\\red1\\green2\\blue3;}"
                 "{\\stylesheet{\\s1 Body;}}\\u8364 ab\\'8e}");
    // Mac Roman for the escaped byte; the preamble's skip count holds for the whole document.
    EXPECT_EQ(reader.plainText(), QStringLiteral("\u20AC\u00E9"));
    const QString listing = reader.dump();
    EXPECT_TRUE(listing.contains(QStringLiteral("Geneva")));
    // The colour is listed under its number in the table, after the empty entry 0.
    EXPECT_TRUE(listing.contains(QStringLiteral("1: 1 2 3")));
    EXPECT_TRUE(listing.contains(QStringLiteral("s1: Body")));
}

TEST(RTFReaderHeader, CharacterSetConversions) {
    EXPECT_EQ(RTFUtilities::convertEncoding(0xE9, 0), QStringLiteral("\u00E9"));
    EXPECT_EQ(RTFUtilities::convertEncoding(0x8E, 77), QStringLiteral("\u00E9"));
    // A character set that is not known, here 200 and then -1 for none given, decodes this byte as
    // set 0 does.
    EXPECT_EQ(RTFUtilities::convertEncoding(0xE9, 200), QStringLiteral("\u00E9"));
    EXPECT_EQ(RTFUtilities::convertEncoding(0xE9, -1), QStringLiteral("\u00E9"));
    EXPECT_EQ(RTFUtilities::convertEncoding(0xE9, 204), QStringLiteral("\u0439"));
    // These two sets are only required to agree; what the byte becomes is left open.
    EXPECT_EQ(RTFUtilities::convertEncoding(0xE9, 179), RTFUtilities::convertEncoding(0xE9, 180));
    EXPECT_EQ(RTFUtilities::convertEscapedCharacters("Caf\\'e9", 0), QStringLiteral("Caf\u00E9"));
    EXPECT_EQ(RTFUtilities::convertEscapedCharacters("plain", 0), QStringLiteral("plain"));
    // In a single-byte set two neighbouring escapes are two characters; in set 128 below, two
    // escapes make one.
    EXPECT_EQ(RTFUtilities::convertEscapedCharacters("a\\'e9\\'e8b", 0), QStringLiteral("a\u00E9\u00E8b"));
    EXPECT_EQ(RTFUtilities::convertEscapedCharacters("\\'82\\'a0", 128), QStringLiteral("\u3042"));
    // An escape cut short at the end of the text is read from the one digit it has, giving the
    // character 4.
    EXPECT_EQ(RTFUtilities::convertEscapedCharacters("x\\'4", 0), QStringLiteral("x\u0004"));
}
