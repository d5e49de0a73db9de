// The style and attribute commands: on a selection, on the word at the caret or on the typing style,
// each change one named undo step that undoes and redoes exactly.

#include "CommandTestSupport.h"

#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTPicture.h"

#include <functional>

namespace {

// A toggle command with the attribute it switches on a run and on the typing style.
struct Toggle {
    // Serves both as the trace text and as the undo step name the command must record, so it has
    // to match getUndoName() letter for letter.
    const char* name;
    // Held as a pointer to a member without arguments, so one test body can run every toggle
    // through control.get()->*command.
    void (FormattedText::*command)();
    // Reads the attribute from text already in the document. The two script toggles look at the
    // sign of the same scriptLevel, so a run can't count as both.
    std::function<bool(const FTStyleRun&)> onRun;
    // Reads the same attribute from the typing style, for the cases where the command finds no
    // text to change.
    std::function<bool(const FTCharacterStyle&)> onStyle;
    // Gives a range the attribute.
    std::function<void(FTDocument&, const FTInsertionOffset&, const FTInsertionOffset&)> give;
};

// Returns a new vector on each call. The range-for loops below keep that temporary alive until
// they end, so their references into it stay valid.
std::vector<Toggle> toggles() {
    return {
        {"Bold", &FormattedText::changeBoldStyle, [](const FTStyleRun& r) { return r.bold; },
         [](const FTCharacterStyle& s) { return s.getBold(); },
         [](FTDocument& d, const auto& s, const auto& e) { d.changeBoldStyle(s, e, true); }},
        {"Italic", &FormattedText::changeItalicStyle, [](const FTStyleRun& r) { return r.italic; },
         [](const FTCharacterStyle& s) { return s.getItalic(); },
         [](FTDocument& d, const auto& s, const auto& e) { d.changeItalicStyle(s, e, true); }},
        {"Underline", &FormattedText::changeUnderlineStyle, [](const FTStyleRun& r) { return r.underline; },
         [](const FTCharacterStyle& s) { return s.getUnderline(); },
         [](FTDocument& d, const auto& s, const auto& e) { d.changeUnderlineStyle(s, e, true); }},
        {"Strikethrough", &FormattedText::changeStrikeThrough,
         [](const FTStyleRun& r) { return r.strikeThrough; },
         [](const FTCharacterStyle& s) { return s.getStrikeThrough(); },
         [](FTDocument& d, const auto& s, const auto& e) { d.changeStrikeThrough(s, e, true); }},
        {"Subscript", &FormattedText::changeSubscript, [](const FTStyleRun& r) { return r.scriptLevel < 0; },
         [](const FTCharacterStyle& s) { return s.getScriptLevel() < 0; },
         [](FTDocument& d, const auto& s, const auto& e) { d.changeSubscript(s, e, true); }},
        {"Superscript", &FormattedText::changeSuperscript,
         [](const FTStyleRun& r) { return r.scriptLevel > 0; },
         [](const FTCharacterStyle& s) { return s.getScriptLevel() > 0; },
         [](FTDocument& d, const auto& s, const auto& e) { d.changeSuperscript(s, e, true); }},
    };
}

} // namespace

// Adds to the command fixture a way to see a toggle's effect on a whole paragraph as one string,
// so a single comparison also catches characters changed outside the intended range.
class StyleCommandsTest : public CommandTest {
protected:
    // Which characters of paragraph 0 have the toggle's attribute, as "x" and ".".
    QString mask(const Toggle& toggle) {
        QString result;
        for (int i = 0; i < doc().getParagraph(0)->getLength(); ++i) {
            // May come back empty, hence the test of run before it is dereferenced below; such a
            // position counts as not having the attribute.
            const auto run = runAt(0, i);
            // The && binds tighter than the ?:, and += takes the result of the whole expression,
            // so exactly one character is added per position.
            result += run && toggle.onRun(*run) ? QLatin1Char('x') : QLatin1Char('.');
        }
        return result;
    }
};

// A toggle looks at the selection as a whole: if part of it lacks the attribute, all of it gets
// it, and only a selection that has it throughout loses it.
TEST_F(StyleCommandsTest, TogglesSwitchOnUnlessEverythingHasTheAttribute) {
    for (const Toggle& toggle : toggles()) {
        SCOPED_TRACE(toggle.name);
        // Loading inside the loop gives every toggle its own text, so the attribute of the
        // previous one can't show up in the mask.
        load(QStringLiteral("one two three"));
        toggle.give(doc(), at(0, 4), at(0, 7));

        // Mixed: all of it on.
        select(0, 2, 0, 9);
        (control.get()->*toggle.command)();
        // The selection covers offsets 2 to 8, of which 4 to 6 had the attribute already. Flipping
        // each character on its own would give "..xx...xx...." instead.
        EXPECT_EQ(mask(toggle), QStringLiteral("..xxxxxxx...."));
        EXPECT_EQ(undo().getUndoName(), QString::fromLatin1(toggle.name));
        EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 1);
        EXPECT_TRUE(doc().isSelected()) << "the selection stays for the next command";

        // All of it has it: off.
        (control.get()->*toggle.command)();
        // This also clears 4 to 6, which had the attribute before the first command. Undo
        // therefore can't just toggle again; it has to bring back what each character had.
        EXPECT_EQ(mask(toggle), QStringLiteral("............."));

        // The first undo takes back the switching off, the second the switching on, which leaves
        // the attribute on 4 to 6, where it was given directly through the document. The single
        // redo then repeats only the first command.
        control->editUndoAction();
        EXPECT_EQ(mask(toggle), QStringLiteral("..xxxxxxx...."));
        control->editUndoAction();
        EXPECT_EQ(mask(toggle), QStringLiteral("....xxx......"));
        control->editRedoAction();
        EXPECT_EQ(mask(toggle), QStringLiteral("..xxxxxxx...."));
    }
}

// With no selection the command widens the caret at 6 to the word around it, "three" at offsets 4
// to 8, and leaves the blanks on both sides alone.
TEST_F(StyleCommandsTest, ACaretInsideAWordChangesThatWordAsOneStep) {
    for (const Toggle& toggle : toggles()) {
        SCOPED_TRACE(toggle.name);
        load(QStringLiteral("one three five"));
        click(0, 6);
        (control.get()->*toggle.command)();
        EXPECT_EQ(mask(toggle), QStringLiteral("....xxxxx....."));
        // The word is changed without being left selected, and no typing style is left pending,
        // since the change went into the text.
        EXPECT_FALSE(doc().isSelected());
        EXPECT_FALSE(control->getCurrentStyleBinding());
        ASSERT_EQ(undo().getUndoName(), QString::fromLatin1(toggle.name));
        control->editUndoAction();
        EXPECT_EQ(mask(toggle), QStringLiteral(".............."));
        // A single undo has emptied the history, so the whole word was recorded as one step.
        EXPECT_FALSE(undo().isUndoable()) << "one step";
    }
}

// Where the caret touches no word from the inside, the command has no text to change. It goes into
// the style that the next typed text takes, and the document and the undo history stay as they
// are.
TEST_F(StyleCommandsTest, OutsideAWordTheTypingStyleChangesInstead) {
    for (const Toggle& toggle : toggles()) {
        SCOPED_TRACE(toggle.name);
        // At a word's end, between two blanks, in an empty paragraph.
        for (const auto& [paragraph, offset] : {std::pair{0, 3}, std::pair{0, 4}, std::pair{1, 0}}) {
            // The trailing return makes paragraph 1, which is empty; the two blanks put offset 4
            // between blanks, and offset 3 is the end of "one".
            load(QStringLiteral("one  two\r"));
            const QString before = doc().getXML();
            click(paragraph, offset);
            (control.get()->*toggle.command)();
            // Comparing the XML of the whole document shows that nothing in it changed, not only
            // that the attribute is missing.
            EXPECT_EQ(doc().getXML(), before);
            EXPECT_FALSE(undo().isUndoable());
            // The owner is told although the document is unchanged, because the typing style is
            // different.
            EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 1);
            ASSERT_TRUE(control->getCurrentStyleBinding());
            EXPECT_TRUE(toggle.onStyle(*control->getCurrentStyleBinding()));

            // A second call before typing takes it back; a third puts it on for the typed text.
            (control.get()->*toggle.command)();
            // The style is still there after the second call, only with the attribute off; that is
            // why it can be dereferenced without another check.
            EXPECT_FALSE(toggle.onStyle(*control->getCurrentStyleBinding()));
            (control.get()->*toggle.command)();
            type(QStringLiteral("z"));
            // The typed character lands at the offset where the caret stood, so its run is looked
            // up with the same paragraph and offset.
            const auto typed = runAt(paragraph, offset);
            ASSERT_TRUE(typed);
            EXPECT_TRUE(toggle.onRun(*typed));
        }
    }
}

// Subscript and superscript share one signed level. Asking for the opposite script goes straight
// to the other sign, and asking for the same one again returns to 0: from -1, superscript gives 1
// and then 0.
TEST_F(StyleCommandsTest, ScriptLevelsOfTheTypingStyleFlipThroughZero) {
    // A lone blank with the caret behind it offers no word, so the commands act on the typing
    // style.
    load(QStringLiteral(" "));
    struct Case {
        int level;
        void (FormattedText::*command)();
        // The levels expected after the first and after the second call of the same command.
        int first, second;
    };
    const Case cases[] = {
        {-1, &FormattedText::changeSuperscript, 1, 0},
        {1, &FormattedText::changeSubscript, -1, 0},
        {0, &FormattedText::changeSubscript, -1, 0},
    };
    for (const Case& c : cases) {
        click(0, 1);
        std::shared_ptr<FTCharacterStyle> style;
        std::shared_ptr<FTStyleRun> run;
        // Fills both pointers through its parameters; the starting level is then written into the
        // returned style before the command runs.
        control->findInsertionReferences(style, run);
        style->setScriptLevel(c.level);
        (control.get()->*c.command)();
        EXPECT_EQ(control->getCurrentStyleBinding()->getScriptLevel(), c.first) << c.level;
        (control.get()->*c.command)();
        EXPECT_EQ(control->getCurrentStyleBinding()->getScriptLevel(), c.second) << c.level;
    }
}

// Commands that take a value follow the same rule as the toggles: the selection if there is one,
// otherwise, at a word's end, the typing style.
TEST_F(StyleCommandsTest, ValueCommandsReachTheRangeAndTheTypingStyle) {
    load(QStringLiteral("word other"));
    select(0, 0, 0, 4);
    control->changeFont(QStringLiteral("Courier"));
    control->changeSize(20);
    control->changeTextColor(QColor(255, 0, 0));
    control->changeBackgroundColor(QColor(0, 255, 0));
    control->changeMark(QColor(255, 255, 0));
    // Read once after all five commands, so it also shows that a later change doesn't wipe out an
    // earlier one.
    const auto run = runAt(0, 1);
    EXPECT_EQ(run->font(), QStringLiteral("Courier"));
    EXPECT_EQ(run->fontSize(), 20);
    EXPECT_EQ(run->textColor, QColor(255, 0, 0));
    EXPECT_TRUE(run->useBackgroundColor());
    EXPECT_TRUE(run->marked);
    // Each command makes its own step, and the history names the latest one.
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Mark"));
    // Offset 6 lies in "other", outside the selection, and keeps the size of 10 that the loaded
    // text has.
    EXPECT_EQ(runAt(0, 6)->fontSize(), 10);

    // Called without a colour, these two take the background and the mark away again.
    control->changeBackgroundColor();
    control->changeMark();
    EXPECT_FALSE(runAt(0, 1)->useBackgroundColor());
    EXPECT_FALSE(runAt(0, 1)->marked);

    // Offset 4 is the end of "word", so the following commands change the typing style.
    click(0, 4);
    control->changeSize(30);
    control->changeMark();
    control->changePlainStyle();
    const auto style = control->getCurrentStyleBinding();
    ASSERT_TRUE(style);
    // The size set before changePlainStyle survives it: plain resets attributes such as bold, not
    // the font size.
    EXPECT_EQ(style->getFontSize(), 30);
    // Starts as true so that the false expected below can only come from isMarkDefined writing it.
    bool markOn = true;
    EXPECT_TRUE(style->isMarkDefined(markOn));
    EXPECT_FALSE(markOn);
    // Plain leaves bold defined rather than unset, so the typed text gets an explicit value for
    // it.
    EXPECT_TRUE(style->isBoldDefined());
}

// The names are compared exactly, including the lower-case "opacity" beside the capitalised
// others, so changing a step name in a command has to be matched here.
TEST_F(StyleCommandsTest, TheStepNamesAreTheCommands) {
    struct Case {
        std::function<void(FormattedText&)> command;
        const char* name;
    };
    const Case cases[] = {
        {[](FormattedText& c) { c.ChangeOpacity(0.5); }, "opacity"},
        {[](FormattedText& c) { c.ChangeShadow(true, Qt::gray, 2, 3, 0.5, 45); }, "Shadow"},
        {[](FormattedText& c) { c.changeCharacterStyle(7); }, "Character Style"},
        {[](FormattedText& c) { c.changeToTitleCase(); }, "Title Case"},
        {[](FormattedText& c) { c.changeToLowerCase(); }, "Lower Case"},
        {[](FormattedText& c) { c.changePlainStyle(); }, "Plain"},
        {[](FormattedText& c) { c.changeTextColor(Qt::red); }, "Text Color"},
        {[](FormattedText& c) { c.changeBackgroundColor(); }, "Background Color"},
        {[](FormattedText& c) { c.changeLineSpacing(2.0); }, "Line Spacing"},
        {[](FormattedText& c) { c.changeRightAlignment(); }, "Right Alignment"},
        {[](FormattedText& c) { c.changeParagraphBackgroundColor(); }, "Paragraph Color"},
    };
    for (const Case& c : cases) {
        load(QStringLiteral("Some Words here"));
        // The selection runs from inside "Some" to inside "Words" and so contains the capital W,
        // which gives the lower-case command something to change.
        select(0, 2, 0, 8);
        c.command(*control);
        // Stops here if no step was recorded, so that a missing step isn't reported as a wrong
        // name.
        ASSERT_TRUE(undo().isUndoable()) << c.name;
        EXPECT_EQ(undo().getUndoName(), QString::fromLatin1(c.name));
    }
}

// Upper-casing "straße" turns 6 characters into the 7 of "STRASSE". Undo has to replace the longer
// range with the shorter text, and redo the reverse; using one length for both would leave a
// character over or take one from the blank.
TEST_F(StyleCommandsTest, CaseChangesUndoExactlyAlsoWhenTheLengthChanges) {
    load(QStringLiteral("die straße hier"));
    click(0, 7);
    control->changeToUpperCase();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("die STRASSE hier")});
    control->editUndoAction();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("die straße hier")});
    control->editRedoAction();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("die STRASSE hier")});

    // Nothing to change: no step, but the owner hears of it.
    load(QStringLiteral("end"));
    // Offset 3 is the end of "end", so there is no word around the caret, and a change of case has
    // no typing style to fall back on.
    click(0, 3);
    control->changeToUpperCase();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("end")});
    EXPECT_FALSE(undo().isUndoable());
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 1);
}

// Selecting all of an empty paragraph yields a range without characters. The commands then act as
// they do at a caret without a word, and the next typed character shows the result.
TEST_F(StyleCommandsTest, AnEmptySelectionInAnEmptyParagraphRecordsNoStep) {
    load(QString());
    control->selectAll();
    const QString before = doc().getXML();
    control->changeBoldStyle();
    control->changeSize(30);
    EXPECT_EQ(doc().getXML(), before);
    EXPECT_FALSE(undo().isUndoable());
    type(QStringLiteral("t"));
    EXPECT_TRUE(boldAt(0, 0)) << "the typing style took the change";
    EXPECT_EQ(runAt(0, 0)->fontSize(), 30);
}

// The limits hold on both routes, for a word in the text and for the typing style. A step at a
// limit leaves the size there instead of going to 0 or 1001.
TEST_F(StyleCommandsTest, FontSizeStepsStopAtOneAndAThousand) {
    load(QStringLiteral("tiny huge"));
    // Set directly through the document, so that both words start exactly at a limit: "tiny" at 1
    // and "huge" at 1000.
    doc().changeSize(1, at(0, 0), at(0, 4));
    doc().changeSize(1000, at(0, 5), at(0, 9));
    click(0, 2);
    control->makeFontSmaller();
    click(0, 7);
    control->makeFontBigger();
    EXPECT_EQ(runAt(0, 0)->fontSize(), 1);
    EXPECT_EQ(runAt(0, 6)->fontSize(), 1000);

    // The end of "tiny" is not inside a word, so the steps below apply to the typing style, whose
    // size is set by hand to each limit in turn.
    click(0, 4);
    std::shared_ptr<FTCharacterStyle> style;
    std::shared_ptr<FTStyleRun> run;
    control->findInsertionReferences(style, run);
    style->setFontSize(1000);
    control->makeFontBigger();
    EXPECT_EQ(style->getFontSize(), 1000);
    style->setFontSize(1);
    control->makeFontSmaller();
    EXPECT_EQ(style->getFontSize(), 1);
}

// One step moves the size by 1, here from 10 to 11, first on the typing style and then on a word.
TEST_F(StyleCommandsTest, FontSizeStepsChangeAWordOrTheNextTypedText) {
    load(QStringLiteral("one  two"));
    click(0, 4);
    control->makeFontBigger();
    EXPECT_FALSE(undo().isUndoable());
    // Unlike the toggles, a size step on the typing style doesn't tell the owner.
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 0);
    type(QStringLiteral("x"));
    EXPECT_EQ(runAt(0, 4)->fontSize(), 11);

    // The typed "x" has made the text "one x two", so "two" now covers offsets 6 to 8 and the
    // caret at 7 is inside it. The blank at 5 must keep its size of 10.
    click(0, 7);
    control->makeFontBigger();
    EXPECT_EQ(runAt(0, 6)->fontSize(), 11);
    EXPECT_EQ(runAt(0, 8)->fontSize(), 11);
    EXPECT_EQ(runAt(0, 5)->fontSize(), 10);
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Size"));
    control->editUndoAction();
    EXPECT_EQ(runAt(0, 6)->fontSize(), 10);
}

TEST_F(StyleCommandsTest, AReadOnlyControlRefusesEveryCommandButTheMarginGuides) {
    load(QStringLiteral("some text\rmore"));
    // Selected across both paragraphs while the control can still be edited, so the character and
    // paragraph commands below would have something to change if they weren't refused.
    select(0, 1, 1, 2);
    control->setReadOnly(true);
    const QString before = doc().getXML();
    // Clears what loading and selecting may have logged, so the count at the end covers only the
    // refused commands.
    owner.clearLog();
    const std::function<void(FormattedText&)> commands[] = {
        [](FormattedText& c) { c.changeBoldStyle(); },
        [](FormattedText& c) { c.changeSuperscript(); },
        [](FormattedText& c) { c.changeFont(QStringLiteral("Courier")); },
        [](FormattedText& c) { c.changeToUpperCase(); },
        [](FormattedText& c) { c.ChangeOpacity(0.2); },
        [](FormattedText& c) { c.changeHyperLink(QStringLiteral("http://x"), false); },
        [](FormattedText& c) { c.removeHyperLink(); },
        [](FormattedText& c) { c.makeFontBigger(); },
        [](FormattedText& c) { c.changeCenterAlignment(); },
        [](FormattedText& c) { c.changeParagraphBackgroundColor(Qt::red); },
        [](FormattedText& c) { c.setParagraphStyle(0); },
        [](FormattedText& c) { c.changeParagraphMarigns(0, 1, 0.1, 0.2, 0.3, 0.4, 0.5); },
        [](FormattedText& c) {
            // This is the overload that takes a paragraph instead of a range of indices; it needs
            // its own entry because it is called separately.
            c.changeParagraphMarigns(c.getDoc()->getParagraph(0), 0.1, 0.2, 0.3, 0.4, 0.5);
        },
    };
    for (const auto& command : commands)
        command(*control);
    // A refused command must leave no trace: no change in the document, no undo step, no pending
    // typing style and no word to the owner.
    EXPECT_EQ(doc().getXML(), before);
    EXPECT_FALSE(undo().isUndoable());
    EXPECT_FALSE(control->getCurrentStyleBinding());
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 0);

    // The guides can still be switched while the control is read-only.
    control->changeMarginGuides(true);
    EXPECT_TRUE(control->ShowMarginGuides());
}

// A link command works on the selection, or else on the whole link around the caret. With neither,
// it does nothing and records no step.
TEST_F(StyleCommandsTest, HyperlinksChangeOnTheSelectionOrTheLinkAroundTheCaret) {
    load(QStringLiteral("see our site now"));
    click(0, 2);
    control->changeHyperLink(QStringLiteral("http://a"), true);
    EXPECT_FALSE(undo().isUndoable()) << "no link around the caret";

    select(0, 8, 0, 12);
    control->changeHyperLink(QStringLiteral("http://a"), true);
    EXPECT_EQ(runAt(0, 9)->extras().HyperLink, QStringLiteral("http://a"));
    EXPECT_TRUE(runAt(0, 9)->extras().inNewWindow);
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("hyperlink"));
    // Changing a link doesn't send TextChanged, unlike the toggles.
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 0);

    // The colour follows the caret, not the selection.
    select(0, 0, 0, 16);
    control->changeHyperLinkColor(Qt::red, Qt::green, Qt::blue, Qt::gray, false, true, true, true);
    // The name is still that of the earlier step: the selection contains the link, but the caret
    // at its end, 16, is outside it, so no colour step was added.
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("hyperlink"));

    // A caret at 10 is inside the link at 8 to 11; checking its first and last character shows
    // that the whole link takes the new address.
    click(0, 10);
    control->changeHyperLink(QStringLiteral("http://b"), false);
    EXPECT_EQ(runAt(0, 8)->extras().HyperLink, QStringLiteral("http://b"));
    EXPECT_EQ(runAt(0, 11)->extras().HyperLink, QStringLiteral("http://b"));
    control->changeHyperLinkColor(Qt::red, Qt::green, Qt::blue, Qt::gray, false, true, true, true);
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("hyperlinkcolor"));

    control->removeHyperLink();
    // Goes through all four characters, so a link removed only in part would be found.
    for (int i = 8; i < 12; ++i)
        EXPECT_TRUE(runAt(0, i)->extras().HyperLink.isEmpty()) << i;
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("hyperlink"));
    control->editUndoAction();
    EXPECT_EQ(runAt(0, 8)->extras().HyperLink, QStringLiteral("http://b"));
    EXPECT_EQ(runAt(0, 11)->extras().HyperLink, QStringLiteral("http://b"));
}

// The selection touches paragraphs 0 and 1, and both change in one step, so a single undo restores
// both. Paragraph 2 shows that the range stops there.
TEST_F(StyleCommandsTest, ParagraphCommandsChangeTheSelectedParagraphsAsOneStep) {
    load(QStringLiteral("a\rb\rc"));
    select(0, 0, 1, 1);
    control->changeCenterAlignment();
    EXPECT_EQ(doc().getParagraph(0)->getAlignment(), AlignmentCenter);
    EXPECT_EQ(doc().getParagraph(1)->getAlignment(), AlignmentCenter);
    EXPECT_EQ(doc().getParagraph(2)->getAlignment(), AlignmentLeft);
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Center Alignment"));
    control->editUndoAction();
    EXPECT_EQ(doc().getParagraph(0)->getAlignment(), AlignmentLeft);
    EXPECT_EQ(doc().getParagraph(1)->getAlignment(), AlignmentLeft);

    auto heading = std::make_shared<FTParagraphStyle>(control.get(), QStringLiteral("Heading"));
    heading->setLeftMargin(0.75);
    // The style is added to the document before use, because the command below names it only by
    // its id.
    doc().addParagraphStyle(heading);
    // A caret without a selection is enough for a paragraph command; it changes the paragraph the
    // caret is in.
    click(2, 0);
    owner.clearLog();
    control->setParagraphStyle(heading->getId());
    EXPECT_EQ(doc().getParagraph(2)->getLeftMargin(), 0.75);
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Paragraph Style"));
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 1);
}

TEST_F(StyleCommandsTest, MarginsStepHoldsTheParagraphsItChanged) {
    load(QStringLiteral("a\rb\rc\rd"));
    click(0, 0);
    // The two indices are inclusive and decide alone which paragraphs change; the caret is in
    // paragraph 0, which stays as it was. The values after them start with the first indent, 0.25,
    // and the left margin, 0.5.
    control->changeParagraphMarigns(2, 3, 0.25, 0.5, 0.5, 0.1, 0.2);
    EXPECT_EQ(doc().getParagraph(2)->getLeftMargin(), 0.5);
    EXPECT_EQ(doc().getParagraph(3)->getFirstIndent(), 0.25);
    EXPECT_EQ(doc().getParagraph(0)->getLeftMargin(), 0.0);
    ASSERT_EQ(undo().getUndoName(), QStringLiteral("Paragraph Margins"));

    // Keeping the XML of the whole document lets the redo be checked for all the values at once,
    // not only the two read above.
    const QString changed = doc().getXML();
    control->editUndoAction();
    EXPECT_EQ(doc().getParagraph(2)->getLeftMargin(), 0.0);
    EXPECT_EQ(doc().getParagraph(3)->getFirstIndent(), 0.0);
    control->editRedoAction();
    EXPECT_EQ(doc().getXML(), changed);
}

TEST_F(StyleCommandsTest, MarginsThatLeaveNoTextOrGoOffThePageAreIgnored) {
    load(QStringLiteral("a\rb"));
    doc().setPageWidth(8.5);
    doc().setLeftMargin(1.0);
    doc().setRightMargin(1.0);
    const QString before = doc().getXML();
    // The page leaves 8.5 - 1 - 1 = 6.5 for text, and margins of 6.0 and 0.5 use up all of it.
    control->changeParagraphMarigns(0, 1, 0.0, 6.0, 0.5, 0, 0);
    // The first line would start at 1.0 + 1.0 - 2.5 = -0.5, left of the page's edge.
    control->changeParagraphMarigns(doc().getParagraph(0), -2.5, 1.0, 1.0, 0, 0);
    EXPECT_EQ(doc().getXML(), before);
    EXPECT_FALSE(undo().isUndoable());
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 0);

    // A range that names no paragraph still makes its step and tells the owner.
    control->changeParagraphMarigns(1, 0, 0, 0.5, 0.5, 0, 0);
    EXPECT_EQ(doc().getXML(), before);
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Paragraph Margins"));
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 1);
}

TEST_F(StyleCommandsTest, ResetImageSizeRecordsOnlyARealChange) {
    control->setAllowPictures(true);
    load(QStringLiteral("ab"));
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    // The picture goes between "a" and "b" and takes up offset 1, so it is found below from offset
    // 2, the position right behind it.
    click(0, 1);
    doc().insertPicture(std::make_shared<FTPicture>(control.get(), image, true, true));
    control->updateFull();
    const auto picture = doc().getPictureAtOffset(at(0, 2));
    ASSERT_TRUE(picture);
    // resetImageSize takes no argument; it works on the picture named here as the one being
    // resized.
    doc().setResizePicture(picture, doc().getParagraph(0), 0);

    control->resetImageSize();
    EXPECT_FALSE(undo().isUndoable()) << "the picture had its own size";

    // Changes the size directly on the picture, without a step, so the only step in the history is
    // the one made by the reset.
    picture->setPictureSize(80, 40);
    control->resetImageSize();
    int width = 0;
    int height = 0;
    picture->getCurrentSize(width, height);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 20);
    ASSERT_EQ(undo().getUndoName(), QStringLiteral("Image Resize"));
    control->editUndoAction();
    // Looked up again in the document, so the check holds even if undo has put another picture
    // object in its place.
    doc().getPictureAtOffset(at(0, 2))->getCurrentSize(width, height);
    EXPECT_EQ(width, 80);
}

// An empty paragraph has no characters to carry anything, so undo must restore the attributes of
// the paragraph itself.
TEST_F(StyleCommandsTest, AnEmptyParagraphGetsItsAttributesBackOnUndo) {
    load(QStringLiteral("a\r\rc"));
    click(1, 0);
    control->changeRightAlignment();
    control->changeParagraphBackgroundColor(QColor(255, 0, 0));
    ASSERT_EQ(doc().getParagraph(1)->getAlignment(), AlignmentRight);
    control->editUndoAction();
    control->editUndoAction();
    EXPECT_EQ(doc().getParagraph(1)->getAlignment(), AlignmentLeft);
    EXPECT_EQ(doc().getParagraph(1)->getParagraphAttributes().backgroundColor, QColor(255, 255, 255));
    // Two steps were undone and one is redone, so only the alignment, the first of them, comes
    // back.
    control->editRedoAction();
    EXPECT_EQ(doc().getParagraph(1)->getAlignment(), AlignmentRight);
}

// The typing style made at a link's end carries the link; the text typed with it does not, and
// undoing that text leaves the paragraph as it was.
TEST_F(StyleCommandsTest, TextTypedWithAStyleAtALinksEndUndoesExactly) {
    load(QStringLiteral("see link\rnext"));
    select(0, 4, 0, 8);
    control->changeHyperLink(QStringLiteral("http://x"), false);
    click(0, 8);
    // Taken after the link was made, so that the undo below is expected to remove the typed text
    // but keep the link.
    const QString before = doc().getXML();
    control->makeFontBigger();
    type(QStringLiteral("ab"));
    EXPECT_TRUE(runAt(0, 8)->extras().HyperLink.isEmpty());
    EXPECT_EQ(runAt(0, 8)->fontSize(), 11);
    // The two characters were typed together and go in one undo; the size step before them only
    // touched the typing style and left no step of its own.
    control->editUndoAction();
    EXPECT_EQ(doc().getXML(), before);
}
