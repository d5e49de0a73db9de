/*
 * Checks how a composed paragraph is cut into slices, each covering a run of its lines on one
 * page. getProxyLines chooses a line range for the room available, addPartialProxy and
 * addFullProxy record slices in the paragraph's list, and getProxy builds one that stays outside
 * it. A slice answers heights, offsets and hit tests from the paragraph's lines, so composing
 * again discards the recorded slices and pointers to them must be fetched anew. The hit tests
 * write the drawn geometry by hand rather than painting.
 */
#include "LayoutTestSupport.h"

namespace {

// Three lines of 20 pixels ("aaaaaaaaaa" three times in runs of size 20), no spaces.
class SliceTest : public LayoutTest {
protected:
    // Ten characters of 10 pixels fill the 100-pixel column, so 30 characters make three lines.
    // The expected values below build on that count, hence the ASSERT.
    void SetUp() override {
        LayoutTest::SetUp();
        auto r = run(QString(30, QLatin1Char('a')));
        r->setFontSize(20);
        compose({r});
        ASSERT_EQ(p->getLineCount(), 3);
    }
};

struct ProxyLinesCase {
    int height;
    bool fits;
    int lastLine;
};

TEST_F(SliceTest, ProxyLinesTakeTheLinesWhoseHeightsStayBelowTheRoom) {
    // The sum must stay strictly below the room: at 60 two lines (40) are taken because the third
    // would reach 60 exactly, while 61 takes all three. At 20 not even one line fits.
    const ProxyLinesCase cases[] = {{60, true, 1}, {61, true, 2}, {21, true, 0}, {20, false, -1}};
    for (const auto& c : cases) {
        // Values no call would produce, so that the check on first also proves it is written when
        // nothing fits.
        int first = -7, last = -7;
        EXPECT_EQ(p->getProxyLines(c.height, first, last, true), c.fits) << "height " << c.height;
        EXPECT_EQ(first, 0);
        if (c.fits) {
            EXPECT_EQ(last, c.lastLine) << "height " << c.height;
        }
    }
}

TEST_F(SliceTest, ProxyLinesContinueAfterTheSlicesAlreadyMade) {
    int first = 0, last = 0;
    ASSERT_TRUE(p->getProxyLines(60, first, last, true));
    p->addPartialProxy(0, first, last, 0.0);
    EXPECT_TRUE(p->getProxyLines(100, first, last, false));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 2);
    p->addPartialProxy(1, first, last, 0.0);
    last = 42;
    // With every line already placed the call fails: first moves to 3, one past the last line, and
    // last keeps the caller's value.
    EXPECT_FALSE(p->getProxyLines(100, first, last, false));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 42);
    EXPECT_TRUE(p->getProxyLines(100, first, last, true));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(p->getProxyItemCount(), 0);
}

TEST_F(SliceTest, ClearingSlicesByPage) {
    for (int page = 1; page <= 3; ++page)
        p->addPartialProxy(page, page - 1, page - 1, 0.0);
    p->addPartialProxy(4, 2, 2, 0.0);
    EXPECT_EQ(p->getFirstProxyPage(), 1);
    EXPECT_EQ(p->getLastProxyPage(), 4);
    EXPECT_TRUE(p->hasPageProxy(3));
    // Removes the slices from page 2 onwards and keeps page 1; -1 below removes them all.
    p->clearProxies(2);
    ASSERT_EQ(p->getProxyItemCount(), 1);
    EXPECT_EQ(p->getProxyItem(0)->asProxy()->getPage(), 1);
    EXPECT_FALSE(p->hasPageProxy(3));
    p->clearProxies(-1);
    EXPECT_EQ(p->getProxyItemCount(), 0);
    EXPECT_THROW(p->getFirstProxyPage(), FTOutOfRangeError);
    EXPECT_THROW(p->getLastProxyPage(), FTOutOfRangeError);
    EXPECT_THROW(p->getProxyItem(0), FTOutOfRangeError);
}

TEST_F(SliceTest, FullSliceReplacesPartialOnesAndRecompositionClearsAll) {
    p->addPartialProxy(0, 0, 1, 0.0);
    p->addPartialProxy(1, 2, 2, 0.0);
    p->addFullProxy(3, 12.5);
    ASSERT_EQ(p->getProxyItemCount(), 1);
    FTParagraphProxy* slice = p->getProxyItem(0)->asProxy();
    EXPECT_EQ(slice->getLineStart(), 0);
    EXPECT_EQ(slice->getLineEnd(), 2);
    EXPECT_EQ(slice->getComposePosition(), 12.5);
    EXPECT_EQ(p->getProxyById(slice->getProxyId()), slice);
    EXPECT_TRUE(p->hasLineId(p->getLine(0)->getId()));
    EXPECT_FALSE(p->hasLineId(p->getLine(1)->getId()));

    // Taken before composing again, because the slice itself does not outlive that.
    const int id = slice->getProxyId();
    p->makeDirty();
    p->composeLines();
    EXPECT_EQ(p->getProxyItemCount(), 0);
    EXPECT_EQ(p->getProxyById(id), nullptr);
}

TEST_F(SliceTest, ClearedSliceLeavesItsParagraph) {
    p->addPartialProxy(7, 0, 2, 0.0); // no page 7 in the document
    auto slice = std::shared_ptr<FTParagraphProxy>(p->getProxy(0, 100, false, 0.0)); // not in the list
    EXPECT_EQ(slice->getPage(), 0);
    FTParagraphProxy* placed = p->getProxyItem(0)->asProxy();
    // Read first: clear takes the slice out of the paragraph's list, which releases it.
    const int id = placed->getProxyId();
    placed->clear();
    EXPECT_EQ(p->getProxyById(id), nullptr);
    EXPECT_EQ(p->getProxyItemCount(), 0);
    p->removeProxy(12345); // unknown ids change nothing
}

TEST_F(SliceTest, GetProxyFitsLinesIntoAHeight) {
    EXPECT_EQ(p->getProxy(0, 100, false, 0.0), nullptr); // no slice yet
    p->addFullProxy(0, 0.0);
    EXPECT_EQ(p->getProxy(0, 0, false, 0.0), nullptr);
    EXPECT_EQ(p->getProxy(0, 19, false, 0.0), nullptr);
    // Here a line may fill the room exactly, whereas getProxyLines refuses a line of 20 in a room
    // of 20.
    auto one = p->getProxy(0, 20, false, 0.0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getLineEnd(), 0);
    auto two = p->getProxy(1, 100, false, 5.0);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getLineStart(), 1);
    EXPECT_EQ(two->getLineEnd(), 2);
    // The slices handed out by getProxy were not added to the list; it still holds just the full
    // one.
    EXPECT_EQ(p->getProxyItemCount(), 1);

    // The space before is measured at the display scale like the lines below it.
    p->setBeforeSpace(0.25);
    control.displayScale = 2.0;
    EXPECT_EQ(p->getProxy(0, 40 + 35, true, 0.0), nullptr);
    // At scale 2 the line takes 40 and the quarter inch before it 0.25 x 72 x 2 = 36, so 76 is the
    // least room that works.
    ASSERT_NE(p->getProxy(0, 40 + 36, true, 0.0), nullptr);
}

TEST_F(SliceTest, SliceHeightHonoursTheSpaceBeforeAtEveryScale) {
    p->setBeforeSpace(0.25);
    p->setAfterSpace(0.2);
    p->addFullProxy(0, 0.0);
    FTParagraphProxy* slice = p->getProxyItem(0)->asProxy();
    // 60 of lines, 18 before, 14.4 after, rounded down.
    EXPECT_DOUBLE_EQ(slice->getHeight(true, 1.0), 92.0);
    EXPECT_DOUBLE_EQ(slice->getHeight(false, 1.0), 74.0);
    // Asked again after the other flag, so a height remembered for one combination must not answer
    // for another.
    EXPECT_DOUBLE_EQ(slice->getHeight(true, 1.0), 92.0);
    EXPECT_DOUBLE_EQ(slice->getHeight(false, 2.0), 148.0);
    EXPECT_DOUBLE_EQ(slice->getHeight(true, 2.0), 184.0);
    EXPECT_EQ(slice->getLineCount(), 3);
}

TEST_F(SliceTest, LineHeightToAnOffset) {
    compose({run(QString(50, QLatin1Char('a')))}); // five lines of 10 characters, 12 px high
    p->addPartialProxy(0, 2, 4, 0.0);
    FTParagraphProxy* slice = p->getProxyItem(0)->asProxy();
    EXPECT_DOUBLE_EQ(slice->findLineHeightToOffset(20, true, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(slice->findLineHeightToOffset(20, false, 2.0), 24.0);
    // Outside the slice, and past the paragraph's end: the slice's last line.
    EXPECT_DOUBLE_EQ(slice->findLineHeightToOffset(19, true, 1.0), 24.0);
    EXPECT_DOUBLE_EQ(slice->findLineHeightToOffset(50, false, 1.0), 36.0);

    p->addFullProxy(0, 0.0);
    // The full slice replaced the partial one, so the old pointer must not be used any more.
    slice = p->getProxyItem(0)->asProxy();
    EXPECT_DOUBLE_EQ(slice->findLineHeightToOffset(10, true, 1.0), 12.0); // boundary: the later line
    slice->setYPosition(12.75);
    EXPECT_EQ(slice->getParagraphStart(), 12);
}

// ---- hit testing ----

// The slice drawn at (10, 100): lines at 100-120, 120-140, 140-160.
class SliceHitTest : public SliceTest {
protected:
    void SetUp() override {
        SliceTest::SetUp();
        p->addFullProxy(0, 0.0);
        slice = p->getProxyItem(0)->asProxy();
        draw(*slice);
    }
    // Places the slice and gives every line of the paragraph its band, as a drawing would. The
    // slice's top depends on its first line, so a slice that starts further down still agrees with
    // the bands.
    void draw(FTParagraphProxy& s) {
        s.setXPosition(10.0);
        s.setYPosition(100.0 + 20.0 * s.getLineStart());
        for (int i = 0; i < p->getLineCount(); ++i)
            p->getLine(i)->setDrawnGeometry(10, 115 + 20 * i, 100 + 20 * i, 120 + 20 * i);
    }
    // Not owned. A test that composes again or clears the slices has to set it anew before using
    // it.
    FTParagraphProxy* slice = nullptr;
};

TEST_F(SliceHitTest, AboveBelowAndInside) {
    EXPECT_TRUE(slice->isPointBeforeParagraph(99));
    EXPECT_FALSE(slice->isPointBeforeParagraph(100));
    EXPECT_TRUE(slice->isPointInParagraph(false, 50, 100, false, 1.0));
    EXPECT_TRUE(slice->isPointInParagraph(false, 50, 160, false, 1.0));
    EXPECT_FALSE(slice->isPointInParagraph(false, 50, 161, false, 1.0));
    // The right edge counts as inside: 10 plus the column's 100 is 110. With the fourth argument
    // true, the horizontal position is ignored.
    EXPECT_TRUE(slice->isPointInParagraph(false, 110, 120, false, 1.0));
    EXPECT_FALSE(slice->isPointInParagraph(false, 111, 120, false, 1.0));
    EXPECT_TRUE(slice->isPointInParagraph(false, 500, 120, true, 1.0));
    EXPECT_FALSE(slice->isPointAfterParagraph(false, 160));
    EXPECT_TRUE(slice->isPointAfterParagraph(false, 161));

    // A slice held apart from the paragraph's list, so that clearing it does not release it.
    auto apart = p->getProxy(0, 1000, false, 0.0);
    ASSERT_NE(apart, nullptr);
    draw(*apart);
    EXPECT_TRUE(apart->isPointInParagraph(false, 50, 120, false, 1.0));
    apart->clear();
    // A cleared slice has no paragraph left to ask, so its hit tests answer false from here on.
    EXPECT_EQ(apart->getParent(), nullptr);
    EXPECT_FALSE(apart->isPointInParagraph(false, 50, 120, false, 1.0));
    EXPECT_FALSE(apart->isPointAfterParagraph(false, 500));
    EXPECT_EQ(p->getProxyItemCount(), 1);
}

TEST_F(SliceHitTest, OffsetUnderAPoint) {
    bool lineStart = true;
    EXPECT_EQ(slice->findOffset(45, 125, 0, -1, lineStart), 10 + 4); // 35 px into line 1
    EXPECT_FALSE(lineStart);
    EXPECT_EQ(slice->findOffset(5, 125, 0, -1, lineStart), 10); // left of line 1
    EXPECT_TRUE(lineStart);
    EXPECT_EQ(slice->findOffset(45, 90, 0, -1, lineStart), 0); // above the first line
    EXPECT_TRUE(lineStart);
    EXPECT_EQ(slice->findOffset(45, 500, 0, -1, lineStart), 31); // below: past the paragraph's end
    EXPECT_FALSE(lineStart);
    EXPECT_EQ(slice->findOffset(45, 120, 0, -1, lineStart), 4); // a shared edge maps into the upper line
}

// A point below the first slice of a split paragraph stays on that slice's page.
TEST_F(SliceHitTest, BelowTheFirstSliceOfASplitParagraph) {
    p->clearProxies(-1);
    p->addPartialProxy(0, 0, 1, 0.0);
    p->addPartialProxy(1, 2, 2, 0.0);
    FTParagraphProxy* first = p->getProxyItem(0)->asProxy();
    FTParagraphProxy* second = p->getProxyItem(1)->asProxy();
    first->setYPosition(100.0);
    bool lineStart = true;
    EXPECT_EQ(first->findOffset(45, 150, 0, 1, lineStart), 20);
    EXPECT_FALSE(lineStart);
    // Above a slice that begins later in the paragraph no line's band holds the point.
    second->setYPosition(140.0);
    EXPECT_EQ(second->findOffset(45, 130, 2, 2, lineStart), 0);
    EXPECT_FALSE(lineStart);
}

TEST_F(SliceHitTest, RightAlignedLinesAreMeasuredFromTheirStart) {
    compose({run(QStringLiteral("abc"))});
    p->setAlignment(AlignmentRight);
    p->addFullProxy(0, 0.0);
    slice = p->getProxyItem(0)->asProxy();
    // This records the line's left as 10 despite the alignment, so the 70-pixel shift must come
    // from the slice's own calculation.
    draw(*slice);
    bool lineStart = false;
    // The 30-pixel line stands 70 pixels in: x 10 + 70 + 15 is between its second and third letters.
    EXPECT_EQ(slice->findOffset(95, 110, 0, -1, lineStart), 2);
    EXPECT_EQ(slice->findOffset(50, 110, 0, -1, lineStart), 0);
    EXPECT_TRUE(lineStart);
}

TEST_F(SliceHitTest, PictureUnderAPoint) {
    auto pic = picture(20, 10);
    compose({run(QStringLiteral("ab")), pic});
    p->addFullProxy(0, 0.0);
    slice = p->getProxyItem(0)->asProxy();
    pic->lastDrawnX = 50;
    pic->lastDrawnY = 200; // its bottom edge
    EXPECT_EQ(slice->isPointInPicture(55, 195, 1.0), pic.get());
    // The picture covers x 50 to 70 and y 190 to 200, which leaves 75 just outside.
    EXPECT_EQ(slice->isPointInPicture(75, 195, 1.0), nullptr);
    EXPECT_TRUE(slice->containsPicture(*pic));
    int x = 0, y = 0;
    EXPECT_TRUE(slice->findPictureCoordinates(*pic, x, y));
    EXPECT_EQ(x, 50);
    // A picture the slice does not hold resets both coordinates, so the 50 from the call before
    // does not linger.
    EXPECT_FALSE(slice->findPictureCoordinates(*picture(5, 5), x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

} // namespace
