// The generic reader's body walk and control words, observed through its events.
#include "RTFReaderRecorder.h"

#include <gtest/gtest.h>

namespace {

QString parsed(const QByteArray& rtf) {
    RTFReaderRecorder reader;
    reader.parse(rtf);
    return reader.plainText();
}

// The character state of the run that holds "x" in {\rtf1 <words> x}.
RTFStyleAttributes stateAfter(const QByteArray& words, const QByteArray& header = QByteArray()) {
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1 " + header + words + " x}");
    const RTFReaderRecorder::Run* run = reader.runWith(QStringLiteral("x"));
    EXPECT_NE(run, nullptr) << words.constData();
    return run ? run->style : RTFStyleAttributes();
}

const QByteArray kColors = "{\\colortbl ;\\red255\\green0\\blue0;}";

} // namespace

TEST(RTFReaderWalk, EmptyAndNonRTFTextAreReadWithoutFailure) {
    RTFReaderRecorder empty;
    empty.parse(QByteArray());
    EXPECT_EQ(empty.starts, 1);
    EXPECT_EQ(empty.ends, 1);
    EXPECT_EQ(empty.plainText(), QString());
    // A page of 8.5 x 11 inches with one-inch margins when no page words are given.
    EXPECT_EQ(empty.endAttributes.pageWidth, 12240);
    EXPECT_EQ(empty.endAttributes.pageHeight, 15840);
    EXPECT_EQ(empty.endAttributes.leftMargin, 1440);

    // Text that is no group keeps its first and last byte.
    EXPECT_EQ(parsed("Hello"), QStringLiteral("Hello"));
    EXPECT_EQ(parsed("{\\rtf1 Hello}"), QStringLiteral("Hello"));
    EXPECT_EQ(parsed(QByteArray("{\\rtf1 Hello}\r\n\0", 17)), QStringLiteral("Hello"));
}

TEST(RTFReaderWalk, ControlWordSwitchesAndLevels) {
    struct Case {
        const char* words;
        bool bold;
        bool underline;
        qint32 script;
    };
    const Case cases[] = {
        {"\\b", true, false, 0},
        {"\\b1", true, false, 0},
        {"\\b5", true, false, 0},
        {"\\b-1", true, false, 0},
        {"\\b\\b0", false, false, 0},
        {"\\b \\b0 ", false, false, 0},
        {"\\ul", false, true, 0},
        {"\\ul\\ulnone", false, false, 0},
        {"\\ul\\ul0", false, false, 0},
        {"\\super", false, false, 1},
        {"\\super0", false, false, 0},
        {"\\super2", false, false, 1},
        {"\\sub", false, false, -1},
        {"\\sub\\nosupersub", false, false, 0},
        {"\\b\\super\\plain", false, false, 0},
    };
    for (const Case& c : cases) {
        const RTFStyleAttributes state = stateAfter(c.words);
        EXPECT_EQ(state.bold, c.bold) << c.words;
        EXPECT_EQ(state.underline, c.underline) << c.words;
        EXPECT_EQ(state.scriptLevel, c.script) << c.words;
    }
}

TEST(RTFReaderWalk, FontSizesAreHalfPointsRoundedAwayFromZero) {
    const std::pair<const char*, qint32> cases[] = {{"\\fs24", 12}, {"\\fs25", 13},
                                                    {"\\fs23", 12}, {"\\fs", 0},
                                                    {"\\fs1", 1},   {"\\fs99999999999", 2147483647}};
    for (const auto& [words, points] : cases)
        EXPECT_EQ(stateAfter(words).fontSize, points) << words;
}

TEST(RTFReaderWalk, ColoursComeFromTheTableAndOutsideItAreBlack) {
    const std::tuple<const char*, QColor> cases[] = {{"\\cf1", QColor(255, 0, 0)},
                                                     {"\\cf0", QColor(0, 0, 0)},
                                                     {"\\cf2", QColor(0, 0, 0)},
                                                     {"\\cf-1", QColor(0, 0, 0)}};
    for (const auto& [words, colour] : cases) {
        const RTFStyleAttributes state = stateAfter(words, kColors);
        EXPECT_EQ(state.textColor, colour) << words;
        EXPECT_TRUE(state.useForegroundColor) << words;
    }
    const RTFStyleAttributes background = stateAfter("\\cb1", kColors);
    EXPECT_EQ(background.backgroundColor, QColor(255, 0, 0));
    EXPECT_TRUE(background.useBackgroundColor);
}

TEST(RTFReaderWalk, GroupsRestoreTheEnclosingState) {
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1 a{\\b b{\\i c}d}e}");
    EXPECT_EQ(reader.plainText(), QStringLiteral("abcde"));
    EXPECT_FALSE(reader.runWith(QStringLiteral("a"))->style.bold);
    EXPECT_TRUE(reader.runWith(QStringLiteral("b"))->style.bold);
    EXPECT_TRUE(reader.runWith(QStringLiteral("c"))->style.bold);
    EXPECT_TRUE(reader.runWith(QStringLiteral("c"))->style.italic);
    EXPECT_FALSE(reader.runWith(QStringLiteral("d"))->style.italic);
    EXPECT_FALSE(reader.runWith(QStringLiteral("e"))->style.bold);
    EXPECT_EQ(reader.getStackLevel(), 0);

    // A brace too many changes no state and leaves the level one lower.
    RTFReaderRecorder extra;
    extra.parse("{\\rtf1 \\b a}b}");
    EXPECT_EQ(extra.getStackLevel(), -1);
    EXPECT_TRUE(extra.runWith(QStringLiteral("b"))->style.bold);
}

TEST(RTFReaderWalk, VeryDeepNestingIsBoundedAndStaysBalanced) {
    const int depth = 20000;
    QByteArray rtf = "{\\rtf1 ";
    rtf += QByteArray(depth, '{');
    rtf += "\\b deep";
    rtf += QByteArray(depth, '}');
    rtf += "after}";
    RTFReaderRecorder reader;
    reader.parse(rtf);
    EXPECT_EQ(reader.plainText(), QStringLiteral("deepafter"));
    EXPECT_TRUE(reader.runWith(QStringLiteral("deep"))->style.bold);
    EXPECT_FALSE(reader.runWith(QStringLiteral("after"))->style.bold);
    EXPECT_EQ(reader.getStackLevel(), 0);
}

TEST(RTFReaderWalk, UnicodeCharactersAndTheirFallbacks) {
    const std::pair<const char*, QString> cases[] = {
        // One fallback byte under the default count.
        {"{\\rtf1 a\\u8364?b}", QStringLiteral("a\u20ACb")},
        // Two escaped fallback bytes under \uc2, none of them raised.
        {"{\\rtf1 \\uc2\\u8364\\'80\\'80b}", QStringLiteral("\u20ACb")},
        // \uc0: nothing skipped.
        {"{\\rtf1 \\uc0\\u8364 ?}", QStringLiteral("\u20AC?")},
        // A negative number stands for the code less 65536.
        {"{\\rtf1 \\u-3913?}", QString(QChar(char16_t(61623)))},
        // A character beyond U+FFFF arrives as its two surrogate halves.
        {"{\\rtf1 \\u-10179?\\u-8694?}", QString::fromUcs4(U"\U0001F60A")},
        // A lone half is no character.
        {"{\\rtf1 \\u-10179?x}", QStringLiteral("\uFFFDx")},
        // A control word as fallback is one character; a brace ends the fallback.
        {"{\\rtf1 \\u8364\\'3fb}", QStringLiteral("\u20ACb")},
        {"{\\rtf1 \\uc3{\\u8364}b}", QStringLiteral("\u20ACb")},
        // A fallback past the end ends the walk.
        {"{\\rtf1 \\uc9\\u8364 ab}", QStringLiteral("\u20AC")},
        // \uc set in a group lasts to its end.
        {"{\\rtf1 {\\uc2\\u8364 ab}\\u8364 cd}", QStringLiteral("\u20AC\u20ACd")},
        // A number beyond U+FFFF is the character itself, in its two halves.
        {"{\\rtf1 \\u128512?}", QString::fromUcs4(U"\U0001F600")},
        // U+FEFF is read as a byte-order mark, which gives no character.
        {"{\\rtf1 a\\u65279?b}", QStringLiteral("ab")},
    };
    for (const auto& [rtf, text] : cases)
        EXPECT_EQ(parsed(rtf), text) << rtf;
}

TEST(RTFReaderWalk, EscapedBytesDecodeInTheFontCodePageOrCharacterSet) {
    const std::pair<const char*, QString> cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\'e9}", QStringLiteral("\u00E9")},
        // Any code page is honoured, not only 1252 and 10000.
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\'e9}", QStringLiteral("\u0439")},
        {"{\\rtf1\\ansi\\ansicpg10000{\\fonttbl{\\f0 Arial;}}\\'8e}", QStringLiteral("\u00E9")},
        {"{\\rtf1\\pc{\\fonttbl{\\f0 Arial;}}\\'82}", QStringLiteral("\u00E9")},
        {"{\\rtf1\\mac{\\fonttbl{\\f0 Arial;}}\\'8e}", QStringLiteral("\u00E9")},
        // The font's character set comes first.
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0\\'e9}", QStringLiteral("\u00E9")},
        {"{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset204 Arial;}}\\f1\\'e9}", QStringLiteral("\u0439")},
        // Character set 1 is the document's own code page.
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f1\\fcharset1 Arial;}}\\f1\\'e9}", QStringLiteral("\u0439")},
        // Without header tables the preamble's words still count.
        {"{\\rtf1\\ansi\\ansicpg1251 \\'e9}", QStringLiteral("\u0439")},
        // Raw bytes above ASCII are text in the same character set.
        {"{\\rtf1\\ansi\\ansicpg1251 \xe9}", QStringLiteral("\u0439")},
        // Character set 88 is Mac Central European.
        {"{\\rtf1{\\fonttbl{\\f1\\fcharset88 X;}}\\f1\\'81}", QStringLiteral("\u0100")},
        // The Symbol font's own table.
        {"{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}\\f1\\'61\\'b7}", QStringLiteral("\u03B1\u2022")},
    };
    for (const auto& [rtf, text] : cases)
        EXPECT_EQ(parsed(rtf), text) << rtf;
}

TEST(RTFReaderWalk, DoubleByteCharactersJoinTheirTwoBytes) {
    const QByteArray header = "{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset128 MS Mincho;}}\\f1 ";
    // \'83\'65 is one katakana character; a trail byte may also be written as a plain character.
    EXPECT_EQ(parsed(header + "\\'83\\'65\\'83X\\'83g}"), QStringLiteral("\u30C6\u30B9\u30C8"));
    // Single-byte characters between them stay what they are.
    EXPECT_EQ(parsed(header + "A\\'82\\'a0B}"), QStringLiteral("A\u3042B"));
    // A lead byte without its trail byte is no character, and the next word still works.
    EXPECT_EQ(parsed(header + "\\'83\\par x}"), QStringLiteral("\uFFFD\nx"));
    // Chinese (GBK) and Korean sets as well.
    EXPECT_EQ(parsed("{\\rtf1{\\fonttbl{\\f1\\fcharset134 SimSun;}}\\f1\\'d6\\'d0}"),
              QStringLiteral("\u4E2D"));
    EXPECT_EQ(parsed("{\\rtf1{\\fonttbl{\\f1\\fcharset129 Gulim;}}\\f1\\'c7\\'d1}"),
              QStringLiteral("\uD55C"));
}

TEST(RTFReaderWalk, TextWordsAndSymbols) {
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1 a\\tab b\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\endash\\emdash\\emspace"
                 "\\enspace\\qmspace\\~\\_\\-\\\\\\{\\}\\|}");
    EXPECT_EQ(reader.plainText(), QStringLiteral("a\tb''\"\"\u2022\u2013\u2014\u2003\u2002\u2005 -\\{}\\|"));
    EXPECT_TRUE(reader.events.contains(QStringLiteral("hyphenation")));
    EXPECT_TRUE(reader.events.contains(QStringLiteral("esc:{")));
}

TEST(RTFReaderWalk, BlanksAfterWordsAndLineEnds) {
    // The one blank after a word delimits it; a second one is text. Line ends are no text; an escaped
    // line end is a paragraph mark.
    EXPECT_EQ(parsed("{\\rtf1 \\b  x}"), QStringLiteral(" x"));
    EXPECT_EQ(parsed("{\\rtf1 a\r\nb\nc\rd}"), QStringLiteral("abcd"));
    EXPECT_EQ(parsed("{\\rtf1 a\\\r\nb}"), QStringLiteral("a\nb"));
    EXPECT_EQ(parsed("{\\rtf1 a\\\\\nb}"), QStringLiteral("a\\b"));
    // A line end between a brace and a starred word does not keep the group from being skipped.
    EXPECT_EQ(parsed("{\\rtf1 a{\r\n\\*\\unknown hidden}b}"), QStringLiteral("ab"));
}

TEST(RTFReaderWalk, TextHeldAsAString) {
    // Characters beyond a byte are read as themselves; the skip count around them stays.
    RTFReaderRecorder reader;
    reader.parseText(QStringLiteral("{\\rtf1 a\u0416") + QString::fromUcs4(U"\U0001F600") +
                     QStringLiteral("\\u8364?b\\'e9}"));
    EXPECT_EQ(reader.plainText(),
              QStringLiteral("a\u0416") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("\u20ACb\u00E9"));
}

TEST(RTFReaderWalk, UnknownWordsAreReportedAndSkippedGroupsLeaveNothing) {
    RTFReaderRecorder reader;
    // Nested, so that the walk meets it (a top-level header group is taken out before).
    reader.parse("{\\rtf1 a\\foo12 {b{\\header \\pard\\qc Head\\par\\tab\\'e9\\u8364?{\\b x}}c}e}");
    EXPECT_EQ(reader.plainText(), QStringLiteral("abce"));
    EXPECT_TRUE(reader.events.contains(QStringLiteral("cmd:\\foo|12 ")));
    ASSERT_EQ(reader.skipped.size(), 1);
    EXPECT_TRUE(reader.skipped.at(0).startsWith(QStringLiteral("\\header ")));
    EXPECT_TRUE(reader.skipped.at(0).endsWith(QStringLiteral("}")));
    EXPECT_TRUE(reader.skipped.at(0).contains(QStringLiteral("Head")));
    // Paragraph words inside the skipped group did not reach the paragraph state.
    EXPECT_EQ(reader.paragraphs.back().attributes.alignment, RTFUtilities::RTFAlignLeft);
    EXPECT_FALSE(reader.events.contains(QStringLiteral("par")));
}

TEST(RTFReaderWalk, EveryBuiltInSkipWordSkipsItsGroupInAnyLetterCase) {
    for (const char* word : {"\\header", "\\footer", "\\headerl", "\\headerr", "\\headerf", "\\footerl",
                             "\\footerr", "\\footerf", "\\nonshppict", "\\shprslt", "\\HeaderF"}) {
        RTFReaderRecorder reader;
        reader.parse(QByteArray("{\\rtf1 a{{") + word + " hidden}b}c}");
        EXPECT_EQ(reader.plainText(), QStringLiteral("abc")) << word;
        ASSERT_EQ(reader.skipped.size(), 1) << word;
        EXPECT_EQ(reader.skipped.at(0), QString::fromLatin1(word) + QStringLiteral(" hidden}")) << word;
    }
    // A word that only starts like one is reported, not skipped.
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1 a{{\\headers shown}b}c}");
    EXPECT_EQ(reader.plainText(), QStringLiteral("ashownbc"));
    EXPECT_TRUE(reader.skipped.isEmpty());
}

TEST(RTFReaderWalk, HyperlinkFieldsSetTheLinkOfTheirResultOnly) {
    const std::tuple<const char*, QString, QString> cases[] = {
        {"{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"http://a.example/\"}}{\\fldrslt link}}after}",
         QStringLiteral("link"), QStringLiteral("http://a.example/")},
        // Switches after the target are not part of it.
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://b.example/\" \\\\o \"tip\"}{\\fldrslt "
         "link}}after}",
         QStringLiteral("link"), QStringLiteral("http://b.example/")},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \\\\l \"anchor\"}{\\fldrslt link}}after}",
         QStringLiteral("link"), QStringLiteral("#anchor")},
        // Escapes in the instruction belong to the target, not to the text.
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://c.example/caf\\'e9\"}{\\fldrslt link}}after}",
         QStringLiteral("link"), QStringLiteral("http://c.example/caf\u00E9")},
        // Letter case counts for the instruction word.
        {"{\\rtf1 {\\field{\\*\\fldinst hyperlink \"http://d.example/\"}{\\fldrslt link}}after}",
         QStringLiteral("link"), QString()},
    };
    for (const auto& [rtf, resultText, target] : cases) {
        RTFReaderRecorder reader;
        reader.parse(rtf);
        EXPECT_EQ(reader.plainText(), resultText + QStringLiteral("after")) << rtf;
        ASSERT_NE(reader.runWith(resultText), nullptr) << rtf;
        EXPECT_EQ(reader.runWith(resultText)->style.hyperlink, target) << rtf;
        EXPECT_TRUE(reader.runWith(QStringLiteral("after"))->style.hyperlink.isEmpty()) << rtf;
    }
}

TEST(RTFReaderWalk, SymbolFieldsGiveTheirCharacterOnce) {
    // The result group holds the same character; it must not come in twice.
    EXPECT_EQ(
        parsed("{\\rtf1 a{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}{\\fldrslt\\f3\\'b7}}b}"),
        QStringLiteral("a\u2022b"));
    // Codes above 255 are characters of their own.
    EXPECT_EQ(parsed("{\\rtf1 a{\\field{\\*\\fldinst SYMBOL 8364 \\\\f \"Symbol\"}{\\fldrslt x}}b}"),
              QStringLiteral("a\u20ACb"));
    // Without a font the code is a byte of the current font.
    EXPECT_EQ(parsed("{\\rtf1\\ansi\\ansicpg1252 a{\\field{\\*\\fldinst SYMBOL 233}{\\fldrslt x}}b}"),
              QStringLiteral("a\u00E9b"));
    // Another symbol font keeps its result.
    EXPECT_EQ(parsed("{\\rtf1 a{\\field{\\*\\fldinst SYMBOL 74 \\\\f \"Wingdings\"}{\\fldrslt J}}b}"),
              QStringLiteral("aJb"));
}

TEST(RTFReaderWalk, ParagraphWordsAndPageBreaks) {
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1 \\qc\\li720\\ri-360\\fi-180\\sb120\\sa240\\sl360\\tx720\\tx1440\\tx720 one\\par "
                 "two\\pard\\qf three\\par \\pard four\\page five\\par six}");
    ASSERT_EQ(reader.paragraphs.size(), 5u);
    const RTFParagraphAttributes& first = reader.paragraphs[0].attributes;
    EXPECT_EQ(first.alignment, RTFUtilities::RTFAlignCenter);
    EXPECT_EQ(first.leftMargin, 720.0);
    EXPECT_EQ(first.rightMargin, -360.0);
    EXPECT_EQ(first.firstIndent, -180.0);
    EXPECT_EQ(first.beforeSpace, 120.0);
    EXPECT_EQ(first.afterspace, 240.0);
    EXPECT_EQ(first.lineSpacing, 360.0);
    EXPECT_EQ(first.tabStops, (QList<qint32>{720, 1440, 720}));
    EXPECT_EQ(reader.paragraphs[1].text(), QStringLiteral("twothree"));
    EXPECT_EQ(reader.paragraphs[1].attributes.alignment, RTFUtilities::RTFAlignFull);
    EXPECT_TRUE(reader.paragraphs[1].attributes.tabStops.isEmpty());
    // "\page" ends the paragraph it stands in and the next one starts the new page.
    EXPECT_EQ(reader.paragraphs[2].text(), QStringLiteral("four"));
    EXPECT_FALSE(reader.paragraphs[2].attributes.pageBreak);
    EXPECT_EQ(reader.paragraphs[3].text(), QStringLiteral("five"));
    EXPECT_TRUE(reader.paragraphs[3].attributes.pageBreak);
    EXPECT_EQ(reader.paragraphs[4].text(), QStringLiteral("six"));
    EXPECT_FALSE(reader.paragraphs[4].attributes.pageBreak);
    EXPECT_EQ(reader.paragraphs[4].attributes.alignment, RTFUtilities::RTFAlignNone);

    // A break at the start of a paragraph marks that paragraph, also across "\pard".
    RTFReaderRecorder atStart;
    atStart.parse("{\\rtf1 a\\par \\page\\pard b\\par \\pagebb c\\par d}");
    ASSERT_EQ(atStart.paragraphs.size(), 4u);
    EXPECT_FALSE(atStart.paragraphs[0].attributes.pageBreak);
    EXPECT_TRUE(atStart.paragraphs[1].attributes.pageBreak);
    EXPECT_TRUE(atStart.paragraphs[2].attributes.pageBreak);
    EXPECT_FALSE(atStart.paragraphs[3].attributes.pageBreak);
}

TEST(RTFReaderWalk, PageSizeAndMargins) {
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1 \\margl1800\\margr1700\\margt1600\\margb1500\\paperw11906\\paperh16838 x}");
    EXPECT_EQ(reader.endAttributes.leftMargin, 1800);
    EXPECT_EQ(reader.endAttributes.rightMargin, 1700);
    EXPECT_EQ(reader.endAttributes.topMargin, 1600);
    EXPECT_EQ(reader.endAttributes.bottomMargin, 1500);
    EXPECT_EQ(reader.endAttributes.pageWidth, 11906);
    EXPECT_EQ(reader.endAttributes.pageHeight, 16838);
}

TEST(RTFReaderWalk, NamedStylesApplyOnlyWhenAskedAndNeverLoop) {
    const QByteArray rtf =
        "{\\rtf1{\\stylesheet{\\s1\\qc\\b Heading;}{\\s2 \\s3\\i Two;}{\\s3 \\s2\\ul Three;}}"
        "\\s1 a\\par \\s2 b}";
    RTFReaderRecorder plain;
    plain.parse(rtf);
    EXPECT_FALSE(plain.runWith(QStringLiteral("a"))->style.bold);

    RTFReaderRecorder styled(true);
    styled.parse(rtf);
    EXPECT_TRUE(styled.runWith(QStringLiteral("a"))->style.bold);
    EXPECT_EQ(styled.paragraphs[0].attributes.alignment, RTFUtilities::RTFAlignCenter);
    // Styles 2 and 3 name each other: each is applied once.
    EXPECT_TRUE(styled.runWith(QStringLiteral("b"))->style.italic);
    EXPECT_TRUE(styled.runWith(QStringLiteral("b"))->style.underline);
}

TEST(RTFReaderWalk, InfoHeaderAndFooterGroupsAtTheTopLevelAreTakenOut) {
    RTFReaderRecorder reader;
    reader.parse("{\\rtf1{\\fonttbl{\\f0 A;}}{\\info{\\title T}}{\\info{\\author U}}{\\headerr H}{\\footer F}"
                 "{\\upr{\\info{\\title V}}{\\*\\ud x}}body}");
    EXPECT_EQ(reader.plainText(), QStringLiteral("body"));
    ASSERT_EQ(reader.infoGroups.size(), 3);
    // Walked from the last group to the first.
    EXPECT_TRUE(reader.infoGroups.at(0).startsWith(QStringLiteral("{\\upr")));
    EXPECT_TRUE(reader.infoGroups.at(2).contains(QStringLiteral("\\title T")));
}
