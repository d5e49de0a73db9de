#include "LayoutTestSupport.h"

#include "engine/foundation/FTInsertionPoint.h"

namespace {

// "abc def" in a 50-pixel column: lines of lengths 4 and 3 (spans 0-4 and 4-7).
class CaretGeometryTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        setColumn(50.0);
        compose({run(QStringLiteral("abc def"))});
        // As drawing leaves them: baselines 20 and 32.
        p->getLine(0)->setDrawnGeometry(0, 20, 11, 23);
        p->getLine(1)->setDrawnGeometry(0, 32, 23, 35);
    }

    // The caret geometry of a position in paragraph `index`, measured from line 0.
    struct Geometry {
        double x, y, ascent, descent;
    };
    Geometry caretAt(int index, int offset, bool bias, double xIn = 0.0) {
        FTInsertionPoint caret(&control, doc.get(), false);
        caret.setInsertionPoint(index, offset, false, bias);
        Geometry g{xIn, -1, -1, -1};
        doc->getParagraph(index)->getInsertionPoint(0, caret, g.x, g.y, g.ascent, g.descent);
        return g;
    }
};

struct FindLineCase {
    int startLine, offset;
    bool bias;
    int line, offsetInLine;
};

TEST_F(CaretGeometryTest, FindLineAppliesTheBiasAtLineEnds) {
    ASSERT_EQ(spans(*p), (std::vector<std::pair<int, int>>{{1, 4}, {5, 3}}));
    const FindLineCase cases[] = {
        {0, 4, false, 0, 4}, {0, 4, true, 1, 0},  {0, 7, true, 1, 3},
        {0, 9, false, 1, 3}, {1, 2, false, 1, 3}, {0, 0, true, 0, 0},
    };
    for (const auto& c : cases) {
        int line = -1, k = -1;
        p->findLine(c.startLine, c.offset, c.bias, line, k);
        EXPECT_EQ(line, c.line) << "offset " << c.offset << " bias " << c.bias;
        EXPECT_EQ(k, c.offsetInLine) << "offset " << c.offset << " bias " << c.bias;
    }
    int k = -1;
    EXPECT_EQ(p->getInsertionLine(4, true, k), 1);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(p->getLineLength(0, 1), 7);
    EXPECT_EQ(p->getLineLength(1, 0), 0);
    EXPECT_THROW(p->getLineLength(0, 2), FTOutOfRangeError);
}

TEST_F(CaretGeometryTest, ParagraphsWithoutLinesAnswerLineZero) {
    auto uncomposed = p->clone();
    int line = -1, k = -1;
    uncomposed->findLine(0, 5, true, line, k);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(uncomposed->getLine(0), nullptr);
    EXPECT_EQ(uncomposed->getLineCount(), 0);

    compose({run(QString())});
    p->findLine(0, 0, true, line, k);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(k, 0);
}

TEST_F(CaretGeometryTest, BiasedCaretStandsAtTheStartOfTheNextLine) {
    const Geometry atEnd = caretAt(0, 4, false);
    EXPECT_DOUBLE_EQ(atEnd.x, 40.0);
    EXPECT_DOUBLE_EQ(atEnd.y, 0.0);
    const Geometry atStart = caretAt(0, 4, true);
    EXPECT_DOUBLE_EQ(atStart.x, 0.0);
    EXPECT_DOUBLE_EQ(atStart.y, 12.0);
    EXPECT_DOUBLE_EQ(atStart.ascent, 9.0);
    EXPECT_DOUBLE_EQ(atStart.descent, 3.0);
    EXPECT_EQ(p->getCaretOffset(4, false), 40);
    EXPECT_EQ(p->getCaretOffset(4, true), 0);
    EXPECT_EQ(p->findOffsetInLine(1, 25, 1.0), 3);
}

// The space before the paragraph counts at the display scale, whatever makes that scale (zoom or
// a high-resolution display); the document's first paragraph shows none.
TEST_F(CaretGeometryTest, SpaceBeforeCountsAtTheDisplayScale) {
    p->setBeforeSpace(0.25);
    EXPECT_DOUBLE_EQ(caretAt(0, 1, false).y, 0.0);

    FTParagraph* second = doc->addNewParagraph(p);
    second->setBeforeSpace(0.25);
    setItems(*second, {run(QStringLiteral("xy"))});
    second->composeLines();
    EXPECT_DOUBLE_EQ(caretAt(1, 1, false).y, 18.0);
    control.displayScale = 2.0;
    EXPECT_DOUBLE_EQ(caretAt(1, 1, false).y, 36.0);
    EXPECT_DOUBLE_EQ(caretAt(1, 1, false).x, 20.0);
}

TEST_F(CaretGeometryTest, AlignmentMovesTheCaret) {
    setColumn(100.0);
    p->setFirstIndent(0.25); // 18 px
    p->setAlignment(AlignmentLeft);
    p->makeDirty();
    p->composeLines();
    EXPECT_DOUBLE_EQ(caretAt(0, 1, false).x, 10.0 + 18.0);

    p->setAlignment(AlignmentCenter);
    p->makeDirty();
    p->composeLines();
    // First line width 82, line width 70: centred 6 further in, after the indent.
    EXPECT_DOUBLE_EQ(caretAt(0, 0, false).x, 18.0 + 6.0);

    p->setAlignment(AlignmentRight);
    p->makeDirty();
    p->composeLines();
    // No indent on a right-aligned first line: 100 - 70.
    EXPECT_DOUBLE_EQ(caretAt(0, 0, false).x, 30.0);
}

TEST_F(CaretGeometryTest, HeightsOfRunsOfLines) {
    p->setBeforeSpace(0.25);
    p->setAfterSpace(0.5);
    p->makeDirty();
    p->composeLines();
    EXPECT_DOUBLE_EQ(p->getHeight(true), 24.0 + 18.0 + 36.0);
    EXPECT_DOUBLE_EQ(p->getHeight(false), 24.0 + 36.0);
    EXPECT_DOUBLE_EQ(p->getHeight(true, 0, 1, 1.0), 78.0);
    EXPECT_DOUBLE_EQ(p->getHeight(false, 0, 0, 2.0), 24.0);
    // A range past the last line adds no space after.
    EXPECT_DOUBLE_EQ(p->getHeight(false, 1, 5, 1.0), 12.0);
    EXPECT_DOUBLE_EQ(p->getHeight(true, 1, 0, 1.0), 0.0);
    // From the baseline of line 0 to that of line 1: descent 3 and ascent 9.
    EXPECT_DOUBLE_EQ(p->getBaseLineOffset(1, 1), 12.0);
    EXPECT_DOUBLE_EQ(p->getBaseLineOffset(2, 1), 0.0);
}

} // namespace
