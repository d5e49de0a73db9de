#include "LayoutTestSupport.h"

#include <QPainter>

namespace {

class LineDrawingTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        canvas = QImage(200, 100, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
    }
    // Draws line `index` of the paragraph at (x, y) and answers the band height.
    int drawLine(int index, double x, double y, bool withBeforeSpace = false, int firstIndent = 0,
                 bool endOfDoc = false, bool pilcrowSelected = false) {
        QPainter g(&canvas);
        return p->getLine(index)->draw(nullptr, g, withBeforeSpace, firstIndent, 0, x, y, 0, 200,
                                       p->getAlignment(), false, 1.0, endOfDoc, pilcrowSelected);
    }
    QImage canvas;
};

TEST_F(LineDrawingTest, DrawingRecordsWhereTheLineWent) {
    control.mode = PageViewMode;
    p->setBeforeSpace(0.25);
    p->setAfterSpace(0.5);
    compose({run(QStringLiteral("aaaa bbbb cccc"))});
    ASSERT_EQ(p->getLineCount(), 2);

    // The first line of a left-aligned paragraph stands first-indent pixels in; its band includes
    // the space before only when that is drawn.
    EXPECT_EQ(drawLine(0, 10.0, 5.0, true, 7), 12 + 18);
    FTLine& first = *p->getLine(0);
    EXPECT_EQ(first.getXPos(), 17);
    EXPECT_EQ(first.getTop(), 5);
    EXPECT_EQ(first.getBottom(), 5 + 30);
    EXPECT_EQ(first.getYPos(), 5 + 18 + 9);
    EXPECT_TRUE(first.getDrawBeforeSpace());

    // The last line carries the space after; a later line gets no indent.
    EXPECT_EQ(drawLine(1, 10.0, 35.0, false, 7), 12 + 36);
    EXPECT_EQ(p->getLine(1)->getXPos(), 10);
    EXPECT_EQ(control.drawnLines, (std::vector<FTLine*>{&first, p->getLine(1)}));

    p->setAlignment(AlignmentCenter);
    drawLine(0, 10.0, 5.0, true, 7);
    EXPECT_EQ(first.getXPos(), 10);
}

TEST_F(LineDrawingTest, OutsidePageViewTheBandIsRecordedOnTheContinuousPage) {
    control.mode = EditViewMode;
    control.yDisplayPosition = -300;
    compose({run(QStringLiteral("abc"))});
    drawLine(0, 0.0, 20.0);
    EXPECT_EQ(p->getLine(0)->getTop(), 320);
    EXPECT_EQ(p->getLine(0)->getBottom(), 332);
    EXPECT_TRUE(p->getLine(0)->isPointInLine(0, 325, true));
}

TEST_F(LineDrawingTest, DrawingFarOutRecordsWhereTheLineWentInFull) {
    compose({run(QStringLiteral("abc"))});
    FTLine& line = *p->getLine(0);
    struct Case {
        const char* name;
        int mode;
        int yDisplayPosition;
        double x, y;
        int left, top;
    };
    // Drawn in turn: each drawing replaces what the one before recorded.
    const Case cases[] = {
        {"near", PageViewMode, 0, 10.0, 5.0, 10, 5},
        {"far right", PageViewMode, 0, 40000.0, 5.0, 40000, 5},
        {"far left", PageViewMode, 0, -40000.0, 7.0, -40000, 7},
        {"far down the continuous page", EditViewMode, -5000000, 12.0, 20.0, 12, 5000020},
        {"near again", PageViewMode, 0, 3.0, 4.0, 3, 4},
    };
    for (const Case& c : cases) {
        control.mode = c.mode;
        control.yDisplayPosition = c.yDisplayPosition;
        const int band = drawLine(0, c.x, c.y);
        ASSERT_GT(band, 0) << c.name;
        EXPECT_EQ(line.getXPos(), c.left) << c.name;
        EXPECT_EQ(line.getTop(), c.top) << c.name;
        EXPECT_EQ(line.getBottom(), c.top + band) << c.name;
        // The baseline stays a drawing coordinate in every view.
        EXPECT_EQ(line.getYPos(), static_cast<int>(c.y + line.getAscent(1.0))) << c.name;
        EXPECT_TRUE(line.isPointInLine(c.left + 1, c.top + band, false)) << c.name;
        EXPECT_FALSE(line.isPointInLine(c.left + 1, c.top + band + 1, false)) << c.name;
        EXPECT_FALSE(line.isPointInLine(c.left - 1, c.top, false)) << c.name;
    }
}

TEST_F(LineDrawingTest, ParagraphEndMarkAndItsHighlight) {
    compose({run(QStringLiteral("abc"))});
    const QColor highlight(0xDA, 0xDA, 0xDA);
    // Not selected, marks off: nothing after the text.
    drawLine(0, 0.0, 0.0);
    EXPECT_EQ(canvas.pixelColor(31, 2), QColor(Qt::white));
    // A selected paragraph end is highlighted right after the last item, grey without the focus.
    drawLine(0, 0.0, 0.0, false, 0, false, true);
    EXPECT_EQ(canvas.pixelColor(31, 2), highlight);
    EXPECT_TRUE(p->getLine(0)->getSelectPilcrow());

    // The document's last paragraph shows neither mark nor highlight.
    canvas.fill(Qt::white);
    drawLine(0, 0.0, 0.0, false, 0, true, true);
    EXPECT_EQ(canvas.pixelColor(31, 2), QColor(Qt::white));

    // A line that does not end its paragraph has no mark.
    compose({run(QStringLiteral("aaaa bbbb cccc"))});
    canvas.fill(Qt::white);
    drawLine(0, 0.0, 0.0, false, 0, false, true);
    EXPECT_EQ(canvas.pixelColor(101, 2), QColor(Qt::white));
}

TEST_F(LineDrawingTest, MarksAreDrawnWhenInvisiblesAreShown) {
    control.showPilcrows = true;
    control.showInvisibles = true;
    compose({run(QStringLiteral("abc"))});
    drawLine(0, 0.0, 0.0);
    bool inked = false;
    for (int x = 30; x < 45; ++x)
        for (int y = 0; y < 12; ++y)
            inked = inked || canvas.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(inked);
}

} // namespace
