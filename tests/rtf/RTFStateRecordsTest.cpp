/*
 * Pins down the value records that hold RTF formatting state: what they contain when fresh, after
 * reset() and after a copy. Fresh and reset are separate states, since a few fields differ between
 * them, so each is checked by itself. Font ownership is the other rule: assigning the pointer
 * shares a font-table entry, while copying a whole style gives the copy a font object of its own.
 */
#include "rtf/RTFDocumentAttributes.h"
#include "rtf/RTFFont.h"
#include "rtf/RTFParagraphAttributes.h"
#include "rtf/RTFStyleAttributes.h"

#include <gtest/gtest.h>

#include <memory>

TEST(RTFStyleAttributes, FreshStateAndReset) {
    RTFStyleAttributes state;
    EXPECT_EQ(state.unicodeSkipCount, 1);
    ASSERT_TRUE(state.font);
    EXPECT_TRUE(state.font->font.isEmpty());
    EXPECT_EQ(state.font->characterSet, -1);
    EXPECT_EQ(state.fontSize, 0);
    // Fresh is black but reset() gives white; with useBackgroundColor false in both states, the
    // flag rather than the colour tells whether a background applies.
    EXPECT_EQ(state.backgroundColor, QColor(0, 0, 0));
    EXPECT_EQ(state.textColor, QColor(0, 0, 0));
    EXPECT_FALSE(state.useBackgroundColor);
    EXPECT_FALSE(state.useForegroundColor);

    // Each field checked after reset() first holds some other value, so a field that reset()
    // skipped would show.
    state.bold = state.italic = state.underline = state.strikeThrough = true;
    state.useBackgroundColor = state.useForegroundColor = true;
    state.textColor = QColor(1, 2, 3);
    state.characterStyle = 4;
    state.fontSize = 12;
    state.scriptLevel = 1;
    state.hyperlink = QStringLiteral("x");
    state.unicodeSkipCount = 2;
    state.reset();
    EXPECT_EQ(state.backgroundColor, QColor(255, 255, 255));
    EXPECT_FALSE(state.useBackgroundColor);
    EXPECT_FALSE(state.useForegroundColor);
    EXPECT_FALSE(state.bold || state.italic || state.underline || state.strikeThrough);
    EXPECT_EQ(state.textColor, QColor(0, 0, 0));
    EXPECT_EQ(state.characterStyle, 0);
    EXPECT_EQ(state.fontSize, 0);
    EXPECT_EQ(state.scriptLevel, 0);
    EXPECT_TRUE(state.hyperlink.isEmpty());
    // "\uc" survives "\plain".
    EXPECT_EQ(state.unicodeSkipCount, 2);
}

TEST(RTFStyleAttributes, GroupCopyOwnsItsFontAndTableEntriesStayIntact) {
    // A font-table entry, shared by the state after "\f".
    auto entry = std::make_shared<RTFFont>();
    entry->font = QStringLiteral("Helvetica");
    entry->characterSet = 77;

    RTFStyleAttributes outer;
    // Assigning the pointer shares the entry, so outer.font and entry are one object until
    // outer.reset() replaces it.
    outer.font = entry;
    outer.scriptLevel = 1;
    outer.unicodeSkipCount = 3;
    outer.hyperlink = QStringLiteral("target");

    RTFStyleAttributes inner(&outer);
    // Equal values in a different object: a font change inside a group must not reach the
    // enclosing group or the table.
    EXPECT_NE(inner.font.get(), entry.get());
    EXPECT_EQ(inner.font->font, QStringLiteral("Helvetica"));
    EXPECT_EQ(inner.font->characterSet, 77);
    EXPECT_EQ(inner.scriptLevel, 1);
    EXPECT_EQ(inner.unicodeSkipCount, 3);
    EXPECT_EQ(inner.hyperlink, QStringLiteral("target"));

    inner.font->font = QStringLiteral("Changed");
    EXPECT_EQ(outer.font->font, QStringLiteral("Helvetica"));
    EXPECT_EQ(entry->font, QStringLiteral("Helvetica"));

    // "\plain" on a state that shares a table entry replaces the state's font, not the entry's fields.
    outer.reset();
    EXPECT_EQ(entry->font, QStringLiteral("Helvetica"));
    EXPECT_EQ(entry->characterSet, 77);
    EXPECT_TRUE(outer.font->font.isEmpty());

    // C++ copies follow the same rule.
    RTFStyleAttributes copy = inner;
    EXPECT_NE(copy.font.get(), inner.font.get());
    // Assignment has to separate the fonts just as construction does, here over a font that copy
    // already holds.
    copy = outer;
    EXPECT_NE(copy.font.get(), outer.font.get());
}

TEST(RTFFont, CharacterSetZeroCounts) {
    RTFFont font;
    EXPECT_FALSE(font.hasCharSet());
    // 0 is a real character set, so -1 marks "none" and hasCharSet() cannot simply test for
    // nonzero.
    font.characterSet = 0;
    EXPECT_TRUE(font.hasCharSet());
    font.font = QStringLiteral("Times");
    const RTFFont copy = font.clone();
    EXPECT_EQ(copy.font, QStringLiteral("Times"));
    EXPECT_EQ(copy.characterSet, 0);
    font.reset();
    EXPECT_TRUE(font.font.isEmpty());
    EXPECT_EQ(font.characterSet, -1);
}

TEST(RTFParagraphAttributes, FreshLeftResetToNone) {
    RTFParagraphAttributes paragraph;
    EXPECT_EQ(paragraph.alignment, RTFUtilities::RTFAlignLeft);
    EXPECT_EQ(paragraph.backgroundColor, QColor(255, 255, 255));

    // Stops keep the order in which they were added; they are not sorted.
    paragraph.tabStops << 1440 << 720;
    EXPECT_EQ(paragraph.tabStops, (QList<qint32>{1440, 720}));
    paragraph.afterspace = paragraph.beforeSpace = paragraph.lineSpacing = 240;
    paragraph.leftMargin = paragraph.rightMargin = paragraph.firstIndent = -360;
    paragraph.pageBreak = true;
    paragraph.backgroundColor = QColor(1, 2, 3);
    paragraph.reset();
    // Fresh paragraphs are left-aligned, whereas reset ones carry no alignment.
    EXPECT_EQ(paragraph.alignment, RTFUtilities::RTFAlignNone);
    EXPECT_TRUE(paragraph.tabStops.isEmpty());
    // A field left at 240 would make this sum 240, 480 or 720.
    EXPECT_EQ(paragraph.afterspace + paragraph.beforeSpace + paragraph.lineSpacing, 0);
    EXPECT_EQ(paragraph.leftMargin + paragraph.rightMargin + paragraph.firstIndent, 0);
    EXPECT_FALSE(paragraph.pageBreak);
    EXPECT_EQ(paragraph.backgroundColor, QColor(255, 255, 255));
}

TEST(RTFDocumentAttributes, LetterPageWithInchMargins) {
    const RTFDocumentAttributes page;
    // Sizes are in twips, 1440 to the inch: 12240 / 1440 = 8.5 and 15840 / 1440 = 11.
    EXPECT_EQ(page.pageWidth, 12240);
    EXPECT_EQ(page.pageHeight, 15840);
    EXPECT_EQ(page.leftMargin, 1440);
    EXPECT_EQ(page.rightMargin, 1440);
    EXPECT_EQ(page.topMargin, 1440);
    EXPECT_EQ(page.bottomMargin, 1440);
}
