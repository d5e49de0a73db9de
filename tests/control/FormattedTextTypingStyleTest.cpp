// The typing style: what sets it, where it is found, and the font-name rule.

#include "CommandTestSupport.h"

#include "engine/items/FTTab.h"

using TypingStyleTest = CommandTest;

TEST_F(TypingStyleTest, OnlyAStyleRunOrNothingReplacesIt) {
    load(QStringLiteral("abc"));
    doc().changeBoldStyle(at(0, 0), at(0, 3), true);
    control->setStyleBinding(runAt(0, 1));
    const auto bold = control->getCurrentStyleBinding();
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->getBold());

    control->setStyleBinding(std::make_shared<FTTab>(control.get(), true));
    EXPECT_EQ(control->getCurrentStyleBinding(), bold);
    control->setStyleBinding(nullptr);
    EXPECT_FALSE(control->getCurrentStyleBinding());
}

TEST_F(TypingStyleTest, SelectStyleBindingTakesTheStyleAtTheSelectionsEnd) {
    load(QStringLiteral("plain bold"));
    doc().changeBoldStyle(at(0, 6), at(0, 10), true);
    click(0, 2);
    control->setSelectStyleBinding();
    EXPECT_FALSE(control->getCurrentStyleBinding()) << "nothing without a selection";

    select(0, 0, 0, 8);
    control->setSelectStyleBinding();
    ASSERT_TRUE(control->getCurrentStyleBinding());
    EXPECT_TRUE(control->getCurrentStyleBinding()->getBold());
}

TEST_F(TypingStyleTest, FindInsertionReferencesMakesARunWhereTheCaretHasNone) {
    // A paragraph without items, and one holding only a tab with the caret after it.
    load(QStringLiteral("\r"));
    FTParagraph& empty = *doc().getParagraph(0);
    empty.clearItems(-1);
    FTParagraph& tabbed = *doc().getParagraph(1);
    tabbed.clearItems(-1);
    tabbed.addObject(std::make_shared<FTTab>(control.get(), true));
    struct Case {
        FTParagraph* paragraph;
        int offset;
        int runIndex;
    };
    for (const Case& c : {Case{&empty, 0, 0}, Case{&tabbed, 1, 1}}) {
        click(c.paragraph->getAbsoluteIndex(), c.offset);
        ASSERT_FALSE(doc().getCurrentStyleRun());
        const int items = c.paragraph->getItemCount();

        std::shared_ptr<FTCharacterStyle> style;
        std::shared_ptr<FTStyleRun> run;
        control->findInsertionReferences(style, run);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->getLength(), 0);
        EXPECT_EQ(c.paragraph->getItemCount(), items + 1);
        EXPECT_EQ(c.paragraph->getItem(c.runIndex), run);
        ASSERT_TRUE(style);
        EXPECT_EQ(style, control->getCurrentStyleBinding());

        // A second call finds the same typing style and makes no second run.
        std::shared_ptr<FTCharacterStyle> again;
        control->findInsertionReferences(again, run);
        EXPECT_EQ(again, style);
        EXPECT_EQ(c.paragraph->getItemCount(), items + 1);
    }
}

TEST_F(TypingStyleTest, FontNamesAreTrimmedAndSystemNamesBecomeArial) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  Georgia "), QStringLiteral("Georgia")},
        {QStringLiteral("system"), QStringLiteral("Arial")},
        {QStringLiteral("SmallSystem"), QStringLiteral("Arial")},
        {QString(), QStringLiteral("Arial")},
        {QStringLiteral("   "), QStringLiteral("Arial")},
        {QStringLiteral("Systems"), QStringLiteral("Systems")},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(control->checkFontName(given), expected) << given.toStdString();
}
