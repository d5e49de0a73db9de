/*
 * Extends selections by display lines with addToSelectionByLine, alone and mixed with character
 * steps. The anchor tag names the end of the range where the caret stands, which is the end that
 * moves; setAnchor derives it from caret and range, so it has to follow both. A line step aims at
 * the column remembered by the insertion point, with special results at line boundaries and at the
 * document's top and bottom. A second fixture sets range, caret side and column independently to
 * reach those cases, and a seeded random test checks that positions stay ordered and inside the
 * document.
 */
#include "SelectionTestSupport.h"

#include <random>

// Shift+Up and Shift+Down, and a property over random mixes of both kinds of extension.

class ExtendByLinesTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        // The width has to be set before the lines are composed, since the wrapping follows from
        // it.
        setColumn(60.0);
        setParagraphs({"aaaa bbbb cccc", "xy", "dddd eeee"});
        composeLines();
        ASSERT_EQ(doc->getParagraph(0)->getLineCount(), 3);
    }
    // getParagraphOffset counts from one and caret offsets from zero, hence the subtraction: the
    // second line of paragraph 0 reports 6 and starts at caret offset 5.
    int lineStart(int paragraph, int line) {
        return doc->getParagraph(paragraph)->getLine(line)->getParagraphOffset() - 1;
    }
    void click(int paragraph, int offset) {
        doc->deselectAll();
        putCaret(paragraph, offset);
        doc->setAnchor();
    }
    double caretOffset() { return doc->getInsertionPoint()->getCaretOffset(false); }
};

// Column 20 is two characters of width 10, so the line below gives 5 + 2 = 7. The step back up
// meets the fixed end at 2, which clears both the selection and the anchor.
TEST_F(ExtendByLinesTest, DownThenUpReturnsToTheCaret) {
    click(0, 2);
    ASSERT_EQ(caretOffset(), 20.0);
    doc->addToSelectionByLine(1);
    ASSERT_TRUE(doc->isSelected());
    EXPECT_EQ(po(range().first), std::make_pair(0, 2));
    EXPECT_EQ(po(range().second), std::make_pair(0, lineStart(0, 1) + 2));
    EXPECT_EQ(doc->getAnchor(), FTDocument::AnchorTagRight);
    EXPECT_EQ(po(caret()), std::make_pair(0, lineStart(0, 1) + 2));
    EXPECT_EQ(caretOffset(), 20.0);
    doc->addToSelectionByLine(-1);
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(po(caret()), std::make_pair(0, 2));
    EXPECT_EQ(doc->getAnchor(), FTDocument::AnchorTagNone);
}

// The upward step stops at the start of the paragraph's own line, {1, 0}, instead of entering
// paragraph 0.
TEST_F(ExtendByLinesTest, UpFromTheEndOfAOneLineParagraphTakesItWhole) {
    click(1, 2);
    doc->addToSelectionByLine(-1);
    ASSERT_TRUE(doc->isSelected());
    EXPECT_EQ(po(range().first), std::make_pair(1, 0));
    EXPECT_EQ(po(range().second), std::make_pair(1, 2));
    EXPECT_EQ(doc->getAnchor(), FTDocument::AnchorTagLeft);
}

// On the first line an upward step takes the text back to {0, 0}. From {0, 0} itself there is
// nothing left to take, so no selection arises.
TEST_F(ExtendByLinesTest, TheTopAndTheBottomOfTheDocument) {
    click(0, 2);
    doc->addToSelectionByLine(-1);
    EXPECT_EQ(po(range().first), std::make_pair(0, 0));
    EXPECT_EQ(po(range().second), std::make_pair(0, 2));

    click(0, 0);
    doc->addToSelectionByLine(-1);
    EXPECT_FALSE(doc->isSelected());

    // Down from the last line ends at the end of the document, never beyond it.
    const int length = doc->getParagraph(2)->getLength();
    // Paragraph 2 has length 9 and its second line starts at 5, so the range runs from 6 to 9.
    // From offset 9 the same step selects nothing.
    click(2, lineStart(2, 1) + 1);
    doc->addToSelectionByLine(1);
    ASSERT_TRUE(doc->isSelected());
    EXPECT_EQ(po(range().second), std::make_pair(2, length));
    click(2, length);
    doc->addToSelectionByLine(1);
    EXPECT_FALSE(doc->isSelected());
}

// Without an anchor a line step drops the range and leaves the caret at {1, 1}. addToSelection
// differs: it keeps such a range and moves the caret to its start.
TEST_F(ExtendByLinesTest, ASelectionWithoutAnchorIsCleared) {
    click(1, 1);
    doc->selectAll();
    doc->addToSelectionByLine(1);
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(po(caret()), std::make_pair(1, 1));
}

// Two character steps give {0, 6}..{0, 8} with the caret at column 30. One line up from there is
// offset 3, before the start at 6, so the old start becomes the end and the anchor turns Left.
TEST_F(ExtendByLinesTest, TheEndPassingTheStartUpwardsExchangesTheEnds) {
    const int second = lineStart(0, 1);
    click(0, second + 1);
    doc->addToSelection(1);
    doc->addToSelection(1);
    ASSERT_EQ(doc->getAnchor(), FTDocument::AnchorTagRight);
    doc->addToSelectionByLine(-1);
    ASSERT_TRUE(doc->isSelected());
    EXPECT_EQ(doc->getAnchor(), FTDocument::AnchorTagLeft);
    EXPECT_EQ(po(range().first), std::make_pair(0, 3));
    EXPECT_EQ(po(range().second), std::make_pair(0, second + 1));
    EXPECT_EQ(po(caret()), std::make_pair(0, 3));
}

namespace {

::testing::AssertionResult insideDocument(const FTDocument& doc, const FTInsertionOffset& p) {
    const int last = doc.getParagraphCount() - 1;
    // Checked first, because the paragraph's length below is read through this index.
    if (p.paragraph < 0 || p.paragraph > last)
        return ::testing::AssertionFailure() << "paragraph " << p.paragraph;
    const int length = doc.getParagraph(p.paragraph)->getLength();
    // Offset length + 1 is accepted as the position behind a paragraph's end, except in the last
    // paragraph, where nothing follows. "xy" allows 0 to 3 in the middle of a document and 0 to 2
    // at its end.
    const int limit = p.paragraph == last ? length : length + 1;
    if (p.offset < 0 || p.offset > limit)
        return ::testing::AssertionFailure()
               << "offset " << p.offset << " in paragraph " << p.paragraph << " of length " << length;
    return ::testing::AssertionSuccess();
}

} // namespace

// Random selections, grown and shrunk by characters and by lines in any order, stay ordered and
// inside the document, and so does the caret.
TEST_F(ExtendByLinesTest, ExtendingNeverLeavesTheDocument) {
    // The fixed seed repeats the same sequence on each run, so the round and step in a failure
    // message are enough to find the case again.
    std::mt19937 random(20261212);
    // The empty word produces doubled, leading or trailing spaces, and a draw of no words produces
    // an empty paragraph.
    const QStringList words = {"a", "bb", "ccc", "dddd", "eeeee", ""};
    for (int round = 0; round < 60; ++round) {
        QStringList paragraphs;
        const int count = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < count; ++i) {
            QStringList line;
            const int n = static_cast<int>(random() % 6);
            for (int k = 0; k < n; ++k)
                line << words[static_cast<int>(random() % words.size())];
            paragraphs << line.join(QLatin1Char(' '));
        }
        setParagraphs(paragraphs);
        composeLines();
        const int p = static_cast<int>(random() % count);
        // Adding 1 includes the paragraph's end among the clicks and keeps the divisor above zero
        // for an empty paragraph.
        click(p, static_cast<int>(random() % (doc->getParagraph(p)->getLength() + 1)));
        for (int step = 0; step < 40; ++step) {
            const int direction = random() % 2 ? 1 : -1;
            const bool byLine = random() % 2;
            const std::string what = "round " + std::to_string(round) + " step " + std::to_string(step) +
                                     (byLine ? " line " : " char ") + std::to_string(direction);
            if (byLine)
                doc->addToSelectionByLine(direction);
            else
                doc->addToSelection(direction);
            // The caret is checked even when a step has closed the selection; the range is read
            // only while there is one.
            ASSERT_TRUE(insideDocument(*doc, caret())) << what;
            if (!doc->isSelected())
                continue;
            const auto [start, end] = range();
            ASSERT_TRUE(insideDocument(*doc, start)) << what;
            ASSERT_TRUE(insideDocument(*doc, end)) << what;
            // Equal ends are allowed, since an empty paragraph selected whole starts and ends at
            // the same offset.
            ASSERT_LE(start.compare(end), 0) << what;
        }
    }
}

// Paragraph 0 "aaaa bbbb cccc" on three lines (from offsets 0, 5 and 10), paragraph 1 "wxyz" and
// paragraph 2 "dddd eeee" on two lines (from 0 and 5).
class ExtendByLinesAnchoredTest : public ExtendByLinesTest {
protected:
    void SetUp() override {
        ExtendByLinesTest::SetUp();
        // The base set-up supplies the column width. Its text is replaced here, so the lines have
        // to be composed again.
        setParagraphs({"aaaa bbbb cccc", "wxyz", "dddd eeee"});
        composeLines();
        ASSERT_EQ(doc->getParagraph(2)->getLineCount(), 2);
    }
    // A selection with the caret at one end and a remembered column of its own.
    void select(std::pair<int, int> from, std::pair<int, int> to, bool caretAtStart, int column) {
        doc->deselectAll();
        // Characters are 10 wide, so column 20 is measured at offset 2 of the first line.
        putCaret(0, column / 10); // measures the column on the first line
        const auto caretAt = caretAtStart ? from : to;
        // Moves the caret but keeps the column measured above, as the check of caretOffset
        // confirms. For {0, 5} with column 20 the caret stands at a line start while 20 stays
        // remembered.
        doc->getInsertionPoint()->setInsertionPoint(caretAt.first, caretAt.second, false, false);
        doc->selectSegment(at(from.first, from.second), at(to.first, to.second));
        // Comes last because the tag depends on which end of the new range the caret stands on.
        doc->setAnchor();
        ASSERT_EQ(caretOffset(), column);
        ASSERT_EQ(doc->getAnchor(), caretAtStart ? FTDocument::AnchorTagLeft : FTDocument::AnchorTagRight);
    }
    void expectRange(std::pair<int, int> start, std::pair<int, int> end, FTDocument::AnchorTag anchor) {
        ASSERT_TRUE(doc->isSelected());
        EXPECT_EQ(po(range().first), start);
        EXPECT_EQ(po(range().second), end);
        EXPECT_EQ(doc->getAnchor(), anchor);
    }
};

// Column 20 would lead to offset 2. A start standing exactly on a line start goes to the line
// start above instead, and the remembered column survives.
TEST_F(ExtendByLinesAnchoredTest, AStartAtALineStartGoesToTheStartOfTheLineAbove) {
    select({0, 5}, {0, 8}, true, 20);
    doc->addToSelectionByLine(-1);
    expectRange({0, 0}, {0, 8}, FTDocument::AnchorTagLeft);
    EXPECT_EQ(caretOffset(), 20.0);
}

// Offset 10 ends the second line and also starts the third. As the end of a range it counts as a
// line end, so it goes to 5, the end of the first line, and column 0 is not used.
TEST_F(ExtendByLinesAnchoredTest, AnEndAtALineEndGoesToTheEndOfTheLineAbove) {
    select({0, 1}, {0, 10}, false, 0);
    doc->addToSelectionByLine(-1);
    expectRange({0, 1}, {0, 5}, FTDocument::AnchorTagRight);
}

// The upward step stops at {0, 0} but keeps column 20. The step down then returns to offset 2 on
// the same first line rather than going to the second.
TEST_F(ExtendByLinesAnchoredTest, TheTopOfTheDocumentAndBackToTheColumn) {
    select({0, 2}, {0, 3}, true, 20);
    doc->addToSelectionByLine(-1);
    expectRange({0, 0}, {0, 3}, FTDocument::AnchorTagLeft);
    EXPECT_EQ(po(caret()), std::make_pair(0, 0));
    doc->addToSelectionByLine(1);
    expectRange({0, 2}, {0, 3}, FTDocument::AnchorTagLeft);
}

// The first step reaches offset 2 of "wxyz", above the start {2, 1}, so the ends are exchanged.
// The next step enters the last line of paragraph 0, where 10 + 2 = 12.
TEST_F(ExtendByLinesAnchoredTest, AnEndMovingAboveTheStartsParagraphExchangesTheEnds) {
    select({2, 1}, {2, 2}, false, 20);
    doc->addToSelectionByLine(-1);
    expectRange({1, 2}, {2, 1}, FTDocument::AnchorTagLeft);
    EXPECT_EQ(po(caret()), std::make_pair(1, 2));
    doc->addToSelectionByLine(-1);
    expectRange({0, 12}, {2, 1}, FTDocument::AnchorTagLeft);
    EXPECT_EQ(caretOffset(), 20.0);
}

// Here the ends are not exchanged as they are on the way up. The start lands on {1, 1}, past the
// end {0, 13}, so the selection closes with the caret at the landing point.
TEST_F(ExtendByLinesAnchoredTest, AStartPassingTheEndDownwardsClosesTheRange) {
    select({0, 11}, {0, 13}, true, 10);
    doc->addToSelectionByLine(1);
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(po(caret()), std::make_pair(1, 1));
    EXPECT_EQ(doc->getAnchor(), FTDocument::AnchorTagNone);
}

TEST_F(ExtendByLinesAnchoredTest, DownAtTheBottomEndsAtTheDocumentsEndInEveryVariant) {
    const int length = doc->getParagraph(2)->getLength();
    select({2, 6}, {2, 7}, false, 20);
    doc->addToSelectionByLine(1);
    expectRange({2, 6}, {2, length}, FTDocument::AnchorTagRight);
    // The start moving down past the last line closes the range at the end, where the caret stays.
    select({2, 6}, {2, 7}, true, 20);
    doc->addToSelectionByLine(1);
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(po(caret()), std::make_pair(2, length));
}
