/*
 * Drives addToSelection one character at a time and compares the resulting range, caret and moving
 * end. The usual path is a click, which places the caret and derives the moving end from it,
 * followed by steps of 1 or -1. Cases that need a ready-made range select it first and then derive
 * the moving end. The other end of the range stays fixed while the moving end approaches, meets or
 * passes it.
 */
#include "SelectionTestSupport.h"

// Shift+Left and Shift+Right: paragraph 0 holds "abc" and paragraph 1 "de", each on one line.

class ExtendByCharactersTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        setParagraphs({"abc", "de"});
        composeLines();
    }
    // Places the caret with no selection and the moving end as the control leaves it after a click.
    void click(int paragraph, int offset) {
        // A test may click more than once, so the range left by earlier steps has to go before the
        // moving end is derived from the new caret.
        doc->deselectAll();
        putCaret(paragraph, offset);
        doc->setMovingEndFromCaret();
    }
    void expectRange(std::pair<int, int> start, std::pair<int, int> end, FTDocument::MovingEndTag movingEnd) {
        // A failed ASSERT returns from this helper, not from the calling test; it stops the ends
        // from being read when nothing is selected.
        ASSERT_TRUE(doc->isSelected());
        const auto [s, e] = range();
        EXPECT_EQ(po(s), start);
        EXPECT_EQ(po(e), end);
        EXPECT_EQ(doc->getMovingEnd(), movingEnd);
    }
};

// The third step goes from {0, 3} straight to {1, 1}: crossing the paragraph end takes "d" along.
// The step back skips {1, 0} in the same way.
TEST_F(ExtendByCharactersTest, GrowingToTheRightTakesTheFirstCharacterAfterAParagraphEnd) {
    click(0, 1);
    doc->addToSelection(1);
    expectRange({0, 1}, {0, 2}, FTDocument::MovingEndTagRight);
    EXPECT_EQ(po(caret()), std::make_pair(0, 2));
    doc->addToSelection(1);
    expectRange({0, 1}, {0, 3}, FTDocument::MovingEndTagRight);
    doc->addToSelection(1);
    expectRange({0, 1}, {1, 1}, FTDocument::MovingEndTagRight);
    doc->addToSelection(-1);
    expectRange({0, 1}, {0, 3}, FTDocument::MovingEndTagRight);
}

// The span from {0, 3} to {1, 0} holds no character, so its length is 0 although isSelected is
// true. The second step adds "d" and makes the length 1.
TEST_F(ExtendByCharactersTest, FromAParagraphEndTheFirstStepSelectsNothingButTheEnd) {
    click(0, 3);
    doc->addToSelection(1);
    expectRange({0, 3}, {1, 0}, FTDocument::MovingEndTagRight);
    EXPECT_EQ(doc->getSelectionLength(), 0);
    doc->addToSelection(1);
    expectRange({0, 3}, {1, 1}, FTDocument::MovingEndTagRight);
    EXPECT_EQ(doc->getSelectionLength(), 1);

    click(1, 0);
    doc->addToSelection(-1);
    expectRange({0, 3}, {1, 0}, FTDocument::MovingEndTagLeft);
    EXPECT_EQ(po(caret()), std::make_pair(0, 3));
    doc->addToSelection(-1);
    expectRange({0, 2}, {1, 0}, FTDocument::MovingEndTagLeft);
}

// Meeting the fixed end clears the selection, leaves the caret there and resets the moving end to
// None, whichever side the range grew on.
TEST_F(ExtendByCharactersTest, ShrinkingToTheLengthCollapses) {
    click(0, 1);
    doc->addToSelection(1);
    doc->addToSelection(-1);
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(po(caret()), std::make_pair(0, 1));
    EXPECT_EQ(doc->getMovingEnd(), FTDocument::MovingEndTagNone);

    click(0, 2);
    doc->addToSelection(-1);
    expectRange({0, 1}, {0, 2}, FTDocument::MovingEndTagLeft);
    doc->addToSelection(1);
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(po(caret()), std::make_pair(0, 2));
}

TEST_F(ExtendByCharactersTest, TheStartPassesTheEndAndTheMovingEndChangesSides) {
    doc->selectSegment(at(0, 3), at(1, 2));
    // The caret must stand on the start of the range before the moving end is derived; that is
    // what makes it Left.
    putCaret(0, 3);
    doc->setMovingEndFromCaret();
    ASSERT_EQ(doc->getMovingEnd(), FTDocument::MovingEndTagLeft);
    doc->addToSelection(1);
    expectRange({1, 0}, {1, 2}, FTDocument::MovingEndTagLeft);
    EXPECT_EQ(doc->getSelectionLength(), 2);
    doc->addToSelection(1);
    expectRange({1, 1}, {1, 2}, FTDocument::MovingEndTagLeft);
    doc->addToSelection(1);
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(po(caret()), std::make_pair(1, 2));

    // Stepping back from {0, 3}..{1, 0} gives a range with both ends at {1, 0} that still counts
    // as selected. The moving end stays Left there and turns Right with the next step, when the
    // range grows past the old fixed end.
    click(1, 0);
    doc->addToSelection(-1);
    doc->addToSelection(1);
    expectRange({1, 0}, {1, 0}, FTDocument::MovingEndTagLeft);
    EXPECT_EQ(doc->getSelectionLength(), 0);
    doc->addToSelection(1);
    expectRange({1, 0}, {1, 1}, FTDocument::MovingEndTagRight);
}

// Equal ends do not imply an empty selection: an empty paragraph selected whole has both ends at
// its offset 0, yet its length is 1.
TEST_F(ExtendByCharactersTest, AnEmptyParagraphIsSelectedWhole) {
    setParagraphs({"abc", "", "de"});
    composeLines();
    click(1, 0);
    doc->addToSelection(1);
    expectRange({1, 0}, {1, 0}, FTDocument::MovingEndTagRight);
    EXPECT_EQ(doc->getSelectionLength(), 1);
    doc->addToSelection(-1);
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(po(caret()), std::make_pair(1, 0));

    setParagraphs({"", "", "x"});
    composeLines();
    click(1, 0);
    doc->addToSelection(-1);
    expectRange({0, 0}, {0, 0}, FTDocument::MovingEndTagLeft);
    EXPECT_EQ(doc->getSelectionLength(), 1);
    doc->addToSelection(1);
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(po(caret()), std::make_pair(1, 0));
}

TEST_F(ExtendByCharactersTest, NothingIsSelectedPastTheDocumentEnds) {
    click(0, 0);
    doc->addToSelection(-1);
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(doc->getMovingEnd(), FTDocument::MovingEndTagNone);
    click(1, 2);
    doc->addToSelection(1);
    EXPECT_FALSE(doc->isSelected());
}

// selectAll leaves no moving end, so the step has no end to move. The range stays, but the caret
// still goes from {1, 1} to {0, 0}.
TEST_F(ExtendByCharactersTest, ASelectionWithoutMovingEndStaysAndTheCaretGoesToItsStart) {
    click(1, 1);
    doc->selectAll();
    doc->addToSelection(1);
    expectRange({0, 0}, {1, 2}, FTDocument::MovingEndTagNone);
    EXPECT_EQ(po(caret()), std::make_pair(0, 0));
}

TEST_F(ExtendByCharactersTest, TheCaretOffsetFollowsTheMovingEnd) {
    click(0, 1);
    doc->addToSelection(1);
    EXPECT_EQ(doc->getInsertionPoint()->getCaretOffset(false), 20.0);
}
