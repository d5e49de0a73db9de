/*
 * Tests character formatting over a range given by two offsets, and the lookup of the run whose
 * style counts at the caret. A change splits runs at the ends of the range, so most tests compare
 * the paragraph's runs before and after through describe, which puts a bar between runs and a star
 * after a bold one. Others build the items by hand and keep pointers to them, to see which items
 * an operation changes and which it passes over. The last tests place the caret and ask for the
 * current style run.
 */
#include "SelectionTestSupport.h"

// Character formatting over a range and the style run at the caret.

namespace {

std::shared_ptr<FTStyleRun> runAt(const FTParagraph& p, int index) {
    // The returned pointer shares ownership with the paragraph's item, so the run stays alive
    // while a test holds it. An index without an item gives null.
    const auto item = p.getItem(index);
    return item ? std::shared_ptr<FTStyleRun>(item, FTItemKinds::asRun(item)) : nullptr;
}

} // namespace

TEST_F(SelectionTest, ARangeInsideOneRunChangesOnlyItsMiddle) {
    setParagraphs({"abcdef"});
    doc->changeBoldStyle(at(0, 2), at(0, 4), true);
    EXPECT_EQ(describe(0), "ab|cd*|ef");
}

TEST_F(SelectionTest, AWalkOverSeveralParagraphsChangesExactlyTheRange) {
    setParagraphs({"zero", "abcdef", "ghi", "jkl", "mno"});
    // The range starts inside paragraph 1, which is split after "abc", and covers paragraph 2
    // whole, which therefore stays one run.
    doc->changeBoldStyle(at(1, 3), at(3, 0), true);
    EXPECT_EQ(describe(0), "zero");
    EXPECT_EQ(describe(1), "abc|def*");
    EXPECT_EQ(describe(2), "ghi*");
    EXPECT_EQ(describe(3), "jkl"); // the range ends before its first character
    EXPECT_EQ(describe(4), "mno");

    doc->changeItalicStyle(at(0, 0), at(2, 3), true); // whole start and end paragraphs
    for (int i = 0; i <= 2; ++i) {
        const FTParagraph& p = *doc->getParagraph(i);
        for (int k = 0; k < p.getItemCount(); ++k)
            EXPECT_TRUE(runAt(p, k)->italic) << i << ":" << k;
    }
    EXPECT_FALSE(runAt(*doc->getParagraph(3), 0)->italic);
}

TEST_F(SelectionTest, AReversedRangeChangesTheSameCharactersAsTheOrderedOne) {
    setParagraphs({"zero", "abcdef", "ghi", "jkl", "mno"});
    // The later end comes first. Put in order, the range runs from 1:3 to 3:1 and so also takes
    // the "j" of the fourth paragraph.
    doc->changeBoldStyle(at(3, 1), at(1, 3), true);
    EXPECT_EQ(describe(0), "zero");
    EXPECT_EQ(describe(1), "abc|def*");
    EXPECT_EQ(describe(2), "ghi*");
    EXPECT_EQ(describe(3), "j*|kl");
    EXPECT_EQ(describe(4), "mno");
}

TEST_F(SelectionTest, AnEmptyRangeInsideTextChangesNothing) {
    setParagraphs({"abcdef"});
    doc->getParagraph(0)->makeDirty();
    // The set is emptied first, so that a dirty paragraph found afterwards can only come from the
    // call.
    doc->clearDirtyParagraphs();
    doc->changeBoldStyle(at(0, 3), at(0, 3), true);
    EXPECT_EQ(describe(0), "abcdef");
    EXPECT_EQ(doc->getParagraph(0)->getItemCount(), 1);
    EXPECT_FALSE(doc->hasDirtyParagraphs());
}

TEST_F(SelectionTest, AnEmptyParagraphTakesTheChangeOnItsRun) {
    setParagraphs({"ab", "", "cd"});
    // Both ends are at offset 0 and the range holds no character. Inside text that changes
    // nothing, but an empty paragraph has only its empty run to carry the style, so the run takes
    // it.
    doc->changeBoldStyle(at(1, 0, true), at(1, 0, false), true);
    EXPECT_TRUE(runAt(*doc->getParagraph(1), 0)->bold);
    doc->changeItalicStyle(at(0, 1), at(1, 0), true); // an empty end paragraph inside a range
    EXPECT_TRUE(runAt(*doc->getParagraph(1), 0)->italic);
}

TEST_F(SelectionTest, UnsetEndsChangeNothingAndRaiseNothing) {
    setParagraphs({"abc"});
    doc->selectSegment(at(0, 0), at(0, 3));
    control.selectionChangedEvents = 0;
    FTInsertionOffset unset(doc.get());
    // A cleared offset stands at no position. The call must give up before it touches the text or
    // the selection, hence no event, where an applied change raises two.
    unset.clear();
    doc->changeBoldStyle(unset, at(0, 3), true);
    EXPECT_EQ(describe(0), "abc");
    EXPECT_EQ(control.selectionChangedEvents, 0);
}

TEST_F(SelectionTest, AChangeReappliesTheSelection) {
    setParagraphs({"abc"});
    doc->selectSegment(at(0, 0), at(0, 2));
    control.selectionChangedEvents = 0;
    doc->changeBoldStyle(at(0, 0), at(0, 2), true);
    EXPECT_EQ(control.selectionChangedEvents, 2);
    EXPECT_EQ(po(range().second), std::make_pair(0, 2));
}

TEST_F(SelectionTest, FontSizeStepsStopAtTheirLimits) {
    setParagraphs({"ab"});
    auto big = run("x");
    big->setFontSize(1000);
    auto twelve = run("y");
    twelve->setFontSize(12);
    setItems(0, {twelve, big});
    // The step is one and the limits are 1000 and 1: 12 becomes 13 and 9 becomes 8, while runs
    // already at a limit keep their size.
    doc->makeFontBigger(at(0, 0), at(0, 2));
    EXPECT_EQ(twelve->getFontSize(), 13);
    EXPECT_EQ(big->getFontSize(), 1000);

    auto one = run("a");
    one->setFontSize(1);
    auto nine = run("b");
    nine->setFontSize(9);
    setItems(0, {one, nine});
    doc->makeFontSmaller(at(0, 0), at(0, 2));
    EXPECT_EQ(one->getFontSize(), 1);
    EXPECT_EQ(nine->getFontSize(), 8);
}

TEST_F(SelectionTest, TextOperationsPassOverTabsAndPicturesWhileItemOperationsChangeThem) {
    setParagraphs({"x"});
    auto a = run("ab");
    auto t = tab();
    auto pic = picture(20, 20);
    auto b = run("cd");
    setItems(0, {a, t, pic, b});
    // A tab and a picture take one offset each, so 0 to 6 covers "ab", the tab, the picture and
    // "cd".
    doc->changeTextColor(at(0, 0), at(0, 6), QColor(255, 0, 0));
    EXPECT_EQ(a->textColor, QColor(255, 0, 0));
    EXPECT_EQ(t->textColor, QColor(0, 0, 0));
    EXPECT_EQ(pic->textColor, QColor(0, 0, 0));
    doc->changeUnderlineStyle(at(0, 0), at(0, 6), true);
    EXPECT_TRUE(t->underline);
    EXPECT_TRUE(pic->underline);
}

TEST_F(SelectionTest, TitleCaseFromTheMiddleOfAWordLeavesItsFirstLetter) {
    setParagraphs({"hello big world"});
    // Offset 2 lies inside "hello", so no word begins there and its letter stays small; the words
    // that begin within the range get their capitals.
    doc->changeToTitleCase(at(0, 2), at(0, 15));
    EXPECT_EQ(doc->getParagraph(0)->getText(false), "hello Big World");
}

TEST_F(SelectionTest, HyperLinkColoursEqualToTheItemsSwitchCustomColoursOff) {
    setParagraphs({"link"});
    auto r = runAt(*doc->getParagraph(0), 0);
    // The flag is switched on first, because the test is that passing the run's own four colours
    // switches it off.
    r->setExtra(&FTItemExtras::useCustomHyperLinkColor, true);
    doc->ChangeHyperLinkColor(at(0, 0), at(0, 4), r->extras().hyperLinkColor,
                              r->extras().hyperLinkColorRollover, r->extras().hyperLinkColorVisited,
                              r->extras().hyperLinkColorDisabled, true, true, true, true);
    EXPECT_FALSE(runAt(*doc->getParagraph(0), 0)->extras().useCustomHyperLinkColor);
}

TEST_F(SelectionTest, CurrentStyleRunIsTheRunBeforeTheCaret) {
    setParagraphs({"x"});
    auto bold = boldRun("ab");
    auto plain = run("cd");
    auto t = tab();
    setItems(0, {bold, plain, t});
    // The items end at offsets 2, 4 and 5. At 2 the caret touches both runs and the one before it
    // wins.
    putCaret(0, 2);
    EXPECT_EQ(doc->getCurrentStyleRun(), bold);
    // Nothing stands before offset 0, so the paragraph's first run answers.
    putCaret(0, 0);
    EXPECT_EQ(doc->getCurrentStyleRun(), bold);
    putCaret(0, 5); // just after the tab
    EXPECT_EQ(doc->getCurrentStyleRun(), plain);
    putCaret(0, 3);
    EXPECT_EQ(doc->getCurrentStyleRun(), plain);
}

TEST_F(SelectionTest, CurrentStyleRunIsNoneInPictureResizeMode) {
    setParagraphs({"x"});
    auto pic = picture(20, 20);
    setItems(0, {run("ab"), pic});
    putCaret(0, 1);
    // The caret stays inside "ab", where a run would be found; the mode alone makes the answer
    // null.
    doc->setResizePicture(pic, doc->getParagraph(0));
    EXPECT_EQ(doc->getCurrentStyleRun(), nullptr);
}

TEST_F(SelectionTest, CopyStyleAtInsertionCopiesTheRunsAttributes) {
    setParagraphs({"x"});
    auto bold = boldRun("ab");
    bold->textColor = QColor(0, 128, 0);
    setItems(0, {bold, run("cd")});
    putCaret(0, 1);
    FTStyleRun target(&control, QString(), true);
    doc->copyStyleAtInsertion(target);
    EXPECT_TRUE(target.bold);
    EXPECT_EQ(target.textColor, QColor(0, 128, 0));
}
