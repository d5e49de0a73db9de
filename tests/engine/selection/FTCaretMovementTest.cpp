#include "SelectionTestSupport.h"

// Caret movement by characters, display lines, line ends, document ends and pages. The text column
// is narrow enough that "aaaa bbbb cccc" wraps after each word.

namespace {

int lineStart(const FTParagraph& p, int line) {
    return p.getLine(line)->getParagraphOffset() - 1;
}

} // namespace

class CaretMovementTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        setColumn(60.0);
    }
    // Two paragraphs of three display lines each.
    void wrapped() {
        setParagraphs({"aaaa bbbb cccc", "dddd ee ffff"});
        composeLines();
        ASSERT_EQ(doc->getParagraph(0)->getLineCount(), 3);
        ASSERT_EQ(doc->getParagraph(1)->getLineCount(), 3);
    }
    double caretOffset() { return doc->getInsertionPoint()->getCaretOffset(false); }
    int x() { return static_cast<int>(caretOffset()); }
    void down() { doc->moveInsertionPointByLine(1, x(), 1.0); }
    void up() { doc->moveInsertionPointByLine(-1, x(), 1.0); }
};

TEST_F(CaretMovementTest, RightAndLeftCrossParagraphEnds) {
    setParagraphs({"abc", "", "de"});
    composeLines();
    putCaret(0, 3);
    doc->moveInsertionPoint(1, true);
    EXPECT_EQ(po(caret()), std::make_pair(1, 0));
    EXPECT_TRUE(caret().bias);
    putCaret(2, 0);
    doc->moveInsertionPoint(-1, true);
    EXPECT_EQ(po(caret()), std::make_pair(1, 0)); // an empty previous paragraph: its offset 0
    doc->moveInsertionPoint(-1, true);
    EXPECT_EQ(po(caret()), std::make_pair(0, 3));
    putCaret(2, 2);
    doc->moveInsertionPoint(1, true);
    EXPECT_EQ(po(caret()), std::make_pair(2, 2));
}

TEST_F(CaretMovementTest, AWrapOffsetIsShownAtTheStartOfTheLowerLine) {
    wrapped();
    const FTParagraph& p = *doc->getParagraph(0);
    const int wrap = lineStart(p, 1);
    putCaret(0, wrap - 1);
    doc->moveInsertionPoint(1, true);
    EXPECT_EQ(caret().offset, wrap);
    EXPECT_TRUE(caret().bias);
    EXPECT_EQ(caretOffset(), 0.0);
    putCaret(0, wrap + 1);
    doc->moveInsertionPoint(-1, true);
    EXPECT_EQ(caret().offset, wrap);
    EXPECT_TRUE(caret().bias);
    doc->moveInsertionPoint(-1, true);
    EXPECT_EQ(caret().offset, wrap - 1);
    EXPECT_FALSE(caret().bias);
}

TEST_F(CaretMovementTest, VerticalMovesKeepTheRememberedColumn) {
    setColumn(1000.0);
    setParagraphs({"abcdef", "ab", "abcdef"});
    composeLines();
    putCaret(0, 5);
    ASSERT_EQ(caretOffset(), 50.0);
    down();
    EXPECT_EQ(po(caret()), std::make_pair(1, 2)); // the end of the shorter line
    EXPECT_FALSE(caret().bias);
    down();
    EXPECT_EQ(po(caret()), std::make_pair(2, 5)); // back at the column
    EXPECT_EQ(caretOffset(), 50.0);
    up();
    up();
    EXPECT_EQ(po(caret()), std::make_pair(0, 5));
}

TEST_F(CaretMovementTest, VerticalMovesCrossIntoNeighbouringParagraphs) {
    wrapped();
    const FTParagraph& first = *doc->getParagraph(0);
    putCaret(0, lineStart(first, 2) + 2); // last line of paragraph 0
    down();
    EXPECT_EQ(po(caret()), std::make_pair(1, 2)); // first line of paragraph 1
    up();
    EXPECT_EQ(po(caret()), std::make_pair(0, lineStart(first, 2) + 2));
    putCaret(0, 2);
    up(); // the first line of the document, away from its start
    EXPECT_EQ(po(caret()), std::make_pair(0, 0));
    const FTParagraph& second = *doc->getParagraph(1);
    putCaret(1, lineStart(second, 2) + 1);
    down(); // the last line of the document
    EXPECT_EQ(po(caret()), std::make_pair(1, second.getLength()));
    doc->moveInsertionPointByLine(1, 0, 1.0); // at the end: nothing happens
    EXPECT_EQ(po(caret()), std::make_pair(1, second.getLength()));
}

TEST_F(CaretMovementTest, HomeAndEndKeepToTheDisplayLine) {
    wrapped();
    const FTParagraph& p = *doc->getParagraph(0);
    const int second = lineStart(p, 1);
    putCaret(0, second + 2);
    doc->moveInsertionPointToLineStart(true);
    EXPECT_EQ(caret().offset, second);
    EXPECT_TRUE(caret().bias);
    EXPECT_EQ(caretOffset(), 0.0);
    doc->moveInsertionPointToLineStart(true); // already at the start
    EXPECT_EQ(caret().offset, second);
    down();
    EXPECT_EQ(caret().offset, lineStart(p, 2));
    // End at the start of a wrapped line goes to the end of that same line.
    putCaret(0, second, true);
    doc->moveInsertionPointToLineEnd(true);
    EXPECT_EQ(caret().offset, lineStart(p, 2));
    EXPECT_FALSE(caret().bias);
    int line = -1;
    int inLine = 0;
    p.findLine(0, caret().offset, caret().bias, line, inLine);
    EXPECT_EQ(line, 1);
    putCaret(0, lineStart(p, 2) + 1, true);
    doc->moveInsertionPointToLineEnd(true);
    EXPECT_EQ(caret().offset, p.getLength());
}

TEST_F(CaretMovementTest, DocumentEnds) {
    setParagraphs({"abc", "de"});
    composeLines();
    putCaret(0, 1);
    doc->moveInsertionPointToEnd(true);
    EXPECT_EQ(po(caret()), std::make_pair(1, 2));
    doc->moveInsertionPointToBeginning(true);
    EXPECT_EQ(po(caret()), std::make_pair(0, 0));
    EXPECT_TRUE(caret().bias);
}

TEST_F(CaretMovementTest, PageScrollPositions) {
    control.mode = 0;            // page view
    doc->setPageSize(8.5, 11.0); // 792 pixels at 72 per inch
    EXPECT_EQ(doc->getPageScrollPosition(2, 100000), 1604);
    control.scale = 2.0;
    EXPECT_EQ(doc->getPageScrollPosition(2, 100000), 3188);
    EXPECT_EQ(doc->getPageScrollPosition(2, 3000), 3000);
    EXPECT_EQ(doc->getPageScrollPosition(-1, 3000), 0);
    EXPECT_EQ(doc->getPageScrollPosition(0, 3000), 0);
}
