/*
 * Checks the RTF text that character and paragraph style records produce, the colours they collect
 * and the record built from a reader's formatting state. Setters mark a value as defined,
 * getAttributes turns defined values into control words, and the writer passed in supplies the
 * font and colour numbers. Those numbers exist once the writer has run getRTF, so the fixture
 * calls it before a test body starts. The colour and state tests need no lookups and do without
 * the fixture.
 */
#include "rtf/RTFCharacterStyle.h"
#include "rtf/RTFDictionary.h"
#include "rtf/RTFParagraphStyle.h"
#include "rtf/RTFStyleAttributes.h"
#include "rtf/RTFWriter.h"

#include <QColor>

#include <gtest/gtest.h>

namespace {

// A writer whose tables number Times \f0, Helvetica \f1, black 1 and red 2, ready for attribute lookups.
class RTFStyleRecords : public ::testing::Test {
protected:
    // The order of first use fixes the numbers. The default context's font takes \f0 and the run's
    // Helvetica follows as \f1; black holds colour 1 without being asked for, so red gets 2. A
    // group opened before any paragraph is never written as text, but its font still enters the
    // table. getRTF is called for its effect on the tables, since lookups throw std::out_of_range
    // until they are filled; its result is dropped.
    void SetUp() override {
        writer.setFont(QStringLiteral("Times"));
        writer.setForegroundColor(QColor(255, 0, 0));
        writer.startGroup();
        writer.setFont(QStringLiteral("Helvetica"));
        writer.endGroup();
        writer.getRTF();
    }
    RTFWriter writer;
};

} // namespace

// Font sizes are written in half points, so 12 gives \fs24 and 11 gives \fs22. Each word ends in a
// blank, which separates it from whatever the caller appends.
TEST_F(RTFStyleRecords, CharacterAttributeText) {
    RTFCharacterStyle style(QStringLiteral("S"));
    EXPECT_EQ(style.getAttributes(writer), QString());
    style.setFontName(QStringLiteral("Helvetica"));
    style.setFontSize(12);
    style.setBold(true);
    style.setTextColor(QColor(255, 0, 0));
    EXPECT_EQ(style.getAttributes(writer), QStringLiteral("\\f1 \\fs24 \\b \\cf2 "));

    RTFCharacterStyle all(QStringLiteral("All"));
    // Lower-case "times" finds the entry made for "Times", as the font lookup ignores case.
    all.setFontName(QStringLiteral("times"));
    all.setFontSize(11);
    all.setBold(true);
    all.setItalic(true);
    all.setUnderline(true);
    all.setStrikeThrough(true);
    all.setScriptLevel(1); // never written
    all.setTextColor(QColor(0, 0, 0));
    all.setBackgroundColor(QColor(255, 0, 0));
    EXPECT_EQ(all.getAttributes(writer), QStringLiteral("\\f0 \\fs22 \\b \\i \\ul \\strike \\cf1 \\cb2 "));
}

// A setter marks its value as defined even when that value is false, zero or empty, yet none of
// these yields a control word. The defined flag alone therefore does not decide the output: bold
// set to false writes nothing, not \b0.
TEST_F(RTFStyleRecords, FalseSwitchesAndEmptyValuesWriteNothing) {
    RTFCharacterStyle style(QStringLiteral("S"));
    style.setBold(false);
    style.setItalic(false);
    style.setUnderline(false);
    style.setStrikeThrough(false);
    style.setFontSize(0);
    style.setFontName(QString());
    EXPECT_TRUE(style.isBoldDefined() && style.isItalicDefined() && style.isUnderlineDefined() &&
                style.isStrikeThroughDefined() && style.isFontSizeDefined() && style.isFontNameDefined());
    EXPECT_FALSE(style.isTextColorDefined() || style.isBackgroundColorDefined() ||
                 style.isScriptLevelDefined());
    EXPECT_EQ(style.getAttributes(writer), QString());
    style.setFontSize(-4);
    EXPECT_EQ(style.getAttributes(writer), QString());
}

// Lengths are inches times 1440: 0.25 gives 360 and 0.125 gives 180. Line spacing counts in units
// of 240 per line, so 1.5 gives \sl360, and \slmult1 marks it as a multiple of single spacing.
TEST_F(RTFStyleRecords, ParagraphAttributeText) {
    RTFParagraphStyle style(QStringLiteral("P"));
    EXPECT_EQ(style.getAttributes(writer), QString());
    style.setAlignment(2);
    style.setFirstIndent(0.25);
    style.setBeforeSpace(0.125);
    style.setLineSpacing(1.5);
    EXPECT_EQ(style.getAttributes(writer), QStringLiteral("\\qc \\fi360 \\sb180 \\sl360 \\slmult1 "));

    // The character part follows the paragraph part.
    style.setFontName(QStringLiteral("Helvetica"));
    // These values are set after the line spacing, yet \sa, \li and \ri come out before \sl: the
    // output order is fixed and does not follow the calls.
    style.setAfterSpace(-0.125);
    style.setLeftMargin(0);
    style.setRightMargin(1);
    EXPECT_EQ(style.getAttributes(writer),
              QStringLiteral("\\qc \\fi360 \\sb180 \\sa-180 \\li0 \\ri1440 \\sl360 \\slmult1 \\f1 "));
}

// Centre and right have their own numbers, 2 and 3. The other values tried, including 0, -1 and 4,
// fall back to \ql, so an unknown alignment still gives a valid word.
TEST_F(RTFStyleRecords, ParagraphWordsByFlagOrByValue) {
    const struct {
        qint32 alignment;
        const char* word;
    } alignments[] = {{1, "\\ql "}, {0, "\\ql "}, {-1, "\\ql "}, {2, "\\qc "}, {3, "\\qr "}, {4, "\\ql "}};
    for (const auto& c : alignments) {
        RTFParagraphStyle style(QStringLiteral("P"));
        style.setAlignment(c.alignment);
        EXPECT_EQ(style.getAttributes(writer), QString::fromLatin1(c.word)) << c.alignment;
    }

    RTFParagraphStyle zeros(QStringLiteral("P"));
    zeros.setFirstIndent(0); // defined: written with 0
    zeros.setBeforeSpace(0); // by value: nothing
    zeros.setAfterSpace(0);
    zeros.setLineSpacing(0);
    zeros.setParagraphBackgroundColor(QColor(1, 2, 3)); // never written
    EXPECT_EQ(zeros.getAttributes(writer), QStringLiteral("\\fi0 "));

    RTFParagraphStyle negative(QStringLiteral("P"));
    negative.setFirstIndent(-0.25);
    negative.setBeforeSpace(-0.125);
    negative.setLineSpacing(1.15); // a whole number of 240ths
    EXPECT_EQ(negative.getAttributes(writer), QStringLiteral("\\fi-360 \\sb-180 \\sl276 \\slmult1 "));
}

// The dictionary is keyed by the colour's text, so one record's text colour and the other's
// background, both 5 6 7, share a single entry.
TEST(RTFStyleRecordColors, DefinedColoursOnlyAndOneKeyPerColour) {
    RTFDictionary colors;
    RTFCharacterStyle none(QStringLiteral("none"));
    none.findColors(colors);
    EXPECT_EQ(colors.size(), 0);

    RTFCharacterStyle a(QStringLiteral("a"));
    a.setTextColor(QColor(5, 6, 7));
    RTFParagraphStyle b(QStringLiteral("b"));
    b.setBackgroundColor(QColor(5, 6, 7));
    b.setParagraphBackgroundColor(QColor(8, 8, 8)); // carried, never collected
    a.findColors(colors);
    b.findColors(colors);
    EXPECT_EQ(colors.keys(), QList<QString>{QStringLiteral("5 6 7")});
}

TEST(RTFStyleRecordFromState, TakesTheReadersFormatting) {
    RTFStyleAttributes state;
    state.bold = true;
    state.font->font = QStringLiteral("Courier");
    state.fontSize = 10;
    state.scriptLevel = -1;
    state.underline = true;
    state.characterStyle = 7;
    state.hyperlink = QStringLiteral("ignored");
    state.textColor = QColor(1, 2, 3); // not in use

    // The switches count as defined even when the state has them off, as italic is here. The
    // state's style number 7 is not taken over: the record starts with number 0 and an empty name.
    const RTFCharacterStyle record(state);
    EXPECT_TRUE(record.getBold() && record.isBoldDefined());
    EXPECT_EQ(record.getFontName(), QStringLiteral("Courier"));
    EXPECT_EQ(record.getFontSize(), 10);
    EXPECT_EQ(record.getScriptLevel(), -1);
    EXPECT_TRUE(record.isItalicDefined() && !record.getItalic());
    EXPECT_TRUE(record.isStrikeThroughDefined() && record.isUnderlineDefined() && record.getUnderline());
    EXPECT_FALSE(record.isTextColorDefined() || record.isBackgroundColorDefined());
    EXPECT_EQ(record.getStyleNumber(), 0);
    EXPECT_TRUE(record.getStyleName().isEmpty());
    RTFDictionary colors;
    record.findColors(colors);
    EXPECT_EQ(colors.size(), 0);

    // The text colour was already in the state, but a record takes a colour only while its use
    // flag is on. That is why the first record has no colours and this one has both.
    state.useForegroundColor = true;
    state.useBackgroundColor = true;
    state.backgroundColor = QColor(9, 9, 9);
    const RTFCharacterStyle coloured(state);
    EXPECT_EQ(coloured.getTextColor(), QColor(1, 2, 3));
    EXPECT_EQ(coloured.getBackgroundColor(), QColor(9, 9, 9));
    EXPECT_TRUE(coloured.isTextColorDefined() && coloured.isBackgroundColorDefined());
}
