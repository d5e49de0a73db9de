// The typing style: what sets it, where it is found, and the font-name rule.

#include "CommandTestSupport.h"

#include "engine/items/FTTab.h"

using TypingStyleTest = CommandTest;

TEST_F(TypingStyleTest, OnlyAStyleRunOrNothingReplacesIt) {
    load(QStringLiteral("abc"));
    // Offsets 0 to 3 cover the whole of "abc", so the run found at (0, 1) is bold and the style
    // taken from it can be told apart from a plain one.
    doc().changeBoldStyle(at(0, 0), at(0, 3), true);
    control->setStyleBinding(runAt(0, 1));
    const auto bold = control->getCurrentStyleBinding();
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->getBold());

    // A tab is an item but no style run, so binding it must leave the very same style object in
    // place. Null, tried next, is different: it clears the typing style.
    control->setStyleBinding(std::make_shared<FTTab>(control.get(), true));
    EXPECT_EQ(control->getCurrentStyleBinding(), bold);
    control->setStyleBinding(nullptr);
    EXPECT_FALSE(control->getCurrentStyleBinding());
}

TEST_F(TypingStyleTest, SelectStyleBindingTakesTheStyleAtTheSelectionsEnd) {
    load(QStringLiteral("plain bold"));
    // Offsets 6 to 10 are the word "bold"; the caret at offset 2 below sits in the plain part.
    doc().changeBoldStyle(at(0, 6), at(0, 10), true);
    click(0, 2);
    control->setSelectStyleBinding();
    EXPECT_FALSE(control->getCurrentStyleBinding()) << "nothing without a selection";

    // The selection starts in plain text and ends at offset 8, inside the bold word. A bold result
    // can therefore come from the selection's end but not from its start.
    select(0, 0, 0, 8);
    control->setSelectStyleBinding();
    ASSERT_TRUE(control->getCurrentStyleBinding());
    EXPECT_TRUE(control->getCurrentStyleBinding()->getBold());
}

// Before a tab that opens a paragraph the caret stands on no style run: the typing style is made
// all the same, the paragraph stays as it was, and the text typed there takes the typing style.
TEST_F(TypingStyleTest, WithoutARunAtTheCaretTheTypingStyleChangesNoText) {
    load(QStringLiteral("x"));
    FTParagraph& paragraph = *doc().getParagraph(0);
    paragraph.clearItems(-1);
    paragraph.addObject(std::make_shared<FTTab>(control.get(), true));
    paragraph.addObject(std::make_shared<FTStyleRun>(control.get(), QStringLiteral("after"), true));
    // The items were changed directly on the paragraph, so the layout is brought up to date before
    // a click places the caret in it.
    control->updateFull();
    click(0, 0);
    // Without this precondition the test could pass through the ordinary case, where a run at the
    // caret supplies the style.
    ASSERT_FALSE(doc().getCurrentStyleRun());
    // This snapshot is compared twice: after the bold command, which must not touch the text, and
    // after the undo, which must take the typed character out again.
    const QString before = doc().getXML();

    std::shared_ptr<FTCharacterStyle> style;
    std::shared_ptr<FTStyleRun> run;
    control->findInsertionReferences(style, run);
    ASSERT_TRUE(run);
    ASSERT_TRUE(style);
    // The returned style is the control's own typing style, compared by pointer and not by look.
    EXPECT_EQ(style, control->getCurrentStyleBinding());
    std::shared_ptr<FTCharacterStyle> again;
    // An empty pointer goes in, so getting the same object back shows that the first call stored
    // the style.
    control->findInsertionReferences(again, run);
    EXPECT_EQ(again, style) << "the typing style is found, not made again";

    // Nothing is selected, so the command has no text to change and turns bold on in the typing
    // style alone.
    control->changeBoldStyle();
    EXPECT_EQ(doc().getXML(), before);
    type(QStringLiteral("z"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("z\tafter")});
    // One mark for each character of "z", the tab and "after": the typed letter is bold and the
    // six that follow keep their look.
    EXPECT_EQ(boldMask(0), QStringLiteral("b......"));
    control->editUndoAction();
    EXPECT_EQ(doc().getXML(), before);
}

TEST_F(TypingStyleTest, FontNamesAreTrimmedAndSystemNamesBecomeArial) {
    // Trimming comes first, then the whole name is compared without regard to case: "
    // sMALLsYSTEM\t" becomes Arial, while "Systems" has one letter too many and stays. A name that
    // is empty after trimming also becomes Arial. U+017F, the long s, folds to a plain s; an
    // accented e does not fold to e.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  Georgia "), QStringLiteral("Georgia")},
        {QStringLiteral("system"), QStringLiteral("Arial")},
        {QStringLiteral("SmallSystem"), QStringLiteral("Arial")},
        {QString(), QStringLiteral("Arial")},
        {QStringLiteral("   "), QStringLiteral("Arial")},
        {QStringLiteral("Systems"), QStringLiteral("Systems")},
        {QStringLiteral("SYSTEM"), QStringLiteral("Arial")},
        {QStringLiteral(" sMALLsYSTEM\t"), QStringLiteral("Arial")},
        // Names that only fold to the system names, and one that looks like them but does not fold.
        {QStringLiteral("\u017Fystem"), QStringLiteral("Arial")},
        {QStringLiteral("SMALL\u017FYSTEM"), QStringLiteral("Arial")},
        {QStringLiteral("Syst\u00E9m"), QStringLiteral("Syst\u00E9m")},
        {QStringLiteral("Smallsystem\u00E9"), QStringLiteral("Smallsystem\u00E9")},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(control->checkFontName(given), expected) << given.toStdString();
}

TEST_F(TypingStyleTest, ADefaultFontSizeOfNoPointsIsTwelve) {
    // Zero and a negative size both give 12, while 1, the smallest positive size, is kept, so the
    // limit lies between 0 and 1.
    for (const auto& [given, expected] :
         {std::pair{0, 12}, std::pair{-3, 12}, std::pair{1, 1}, std::pair{18, 18}}) {
        control->setDefaultFontSize(given);
        EXPECT_EQ(control->DefaultFontSize(), expected) << given;
    }
}
