#include "SelectionTestSupport.h"

// Offsets on display lines, line boundaries, the lines of the selection and document-wide indexes.

class LineOffsetsTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        setColumn(60.0);
        setParagraphs({"aaaa bbbb cccc", "xy", "dddd eeee"});
        composeLines();
        ASSERT_EQ(doc->getParagraph(0)->getLineCount(), 3);
    }
    int lineStart(int paragraph, int line) {
        return doc->getParagraph(paragraph)->getLine(line)->getParagraphOffset() - 1;
    }
};

TEST_F(LineOffsetsTest, FindLineOffsetRoundsToTheNearestBoundary) {
    const FTParagraph* p = doc->getParagraph(0);
    const int start = lineStart(0, 1);
    EXPECT_EQ(doc->findLineOffset(p, 24, 1, 1.0), start + 2); // left half of the third character
    EXPECT_EQ(doc->findLineOffset(p, 25, 1, 1.0), start + 3); // its middle
    EXPECT_EQ(doc->findLineOffset(p, 28, 1, 1.0), start + 3);
    EXPECT_EQ(doc->findLineOffset(p, 500, 1, 1.0), lineStart(0, 2)); // past a middle line: its end
    EXPECT_EQ(doc->findLineOffset(p, 500, 2, 1.0), p->getLength() + 1);
    EXPECT_EQ(doc->findLineOffset(p, 10, -1, 1.0), 0);
    EXPECT_EQ(doc->findLineOffset(p, 10, 3, 1.0), p->getLength() + 1);
    EXPECT_EQ(doc->findLineOffset(p, 50, 1, 2.0), start + 3); // widths measured at the scale
}

TEST_F(LineOffsetsTest, LineBoundaries) {
    EXPECT_TRUE(doc->isOffsetBetweenLines(at(0, 0)));
    EXPECT_TRUE(doc->isOffsetBetweenLines(at(0, lineStart(0, 1))));
    EXPECT_TRUE(doc->isOffsetBetweenLines(at(0, lineStart(0, 2))));
    EXPECT_FALSE(doc->isOffsetBetweenLines(at(0, lineStart(0, 1) + 1)));
    EXPECT_FALSE(doc->isOffsetBetweenLines(at(0, doc->getParagraph(0)->getLength())));
}

TEST_F(LineOffsetsTest, DocumentIndexesLeaveParagraphEndsOut) {
    setParagraphs({"abcde", "fghi"});
    EXPECT_EQ(doc->insertionPointToOffset(1, 2), 7);
    EXPECT_EQ(doc->insertionPointToOffset(1, 9), 9);
    EXPECT_EQ(doc->insertionPointToOffset(2, 0), 9);
    EXPECT_EQ(doc->insertionPointToOffset(5, 3), 9); // far past the end: still the end
    EXPECT_EQ(doc->insertionPointToOffset(-1, 3), 0);
    EXPECT_EQ(doc->insertionPointToOffset(0, -4), 0);
}

TEST_F(LineOffsetsTest, SelectionLinesReportTheLinesShowingSelectedContent) {
    int sp = -9, sl = -9, ep = -9, el = -9;
    putCaret(0, lineStart(0, 1) + 1);
    doc->findSelectionLines(sp, sl, ep, el);
    EXPECT_EQ(std::make_pair(sp, sl), std::make_pair(0, 1));
    EXPECT_EQ(std::make_pair(ep, el), std::make_pair(0, 1));

    doc->selectSegment(at(0, lineStart(0, 1) + 1), at(2, 2));
    doc->findSelectionLines(sp, sl, ep, el);
    EXPECT_EQ(std::make_pair(sp, sl), std::make_pair(0, 1));
    EXPECT_EQ(std::make_pair(ep, el), std::make_pair(2, 0));

    // An end at offset 0 belongs to the paragraph before.
    doc->selectSegment(at(0, 1), at(2, 0));
    doc->findSelectionLines(sp, sl, ep, el);
    EXPECT_EQ(std::make_pair(ep, el), std::make_pair(1, 0));
}

TEST_F(LineOffsetsTest, AnEmptySelectionReportsTheLineItStandsOn) {
    // No line shows selected content; the end line is still the one the end stands on.
    doc->selectSegment(at(0, lineStart(0, 1) + 2), at(0, lineStart(0, 1) + 2));
    int sp = -9, sl = -9, ep = -9, el = -9;
    doc->findSelectionLines(sp, sl, ep, el);
    EXPECT_EQ(std::make_pair(ep, el), std::make_pair(0, 1));
}
