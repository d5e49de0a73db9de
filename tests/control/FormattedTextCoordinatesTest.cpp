/*
 * Checks how a point of the display picture maps to a page point and back. Two helpers turn the
 * conversions' reference parameters into values that compare whole, so one result can be fed into
 * the other. Fixed examples give the arithmetic, a seeded sweep then repeats the round trip over
 * views, zooms and pixel ratios, and the last tests try neighbouring geometry: a hit test at a
 * drawn caret, a rectangle clipped to the control and a picture without a page.
 */
#include "ControlTestSupport.h"

#include "engine/items/FTPicture.h"
#include "engine/layout/FTPage.h"

#include <QRandomGenerator>

// Display and page coordinates: the worked examples, the two conversions as exact inverses in
// every view, zoom and device pixel ratio, and hit tests that land where the drawing put the text.

using Coordinates = ControlTest;

namespace {

// The defaulted comparison takes the page as well as x and y, so the right offset on the wrong
// page still fails.
struct PagePoint {
    int page, x, y;
    bool operator==(const PagePoint&) const = default;
};

PagePoint toPage(const FormattedText& control, int x, int y) {
    PagePoint p{};
    control.convertDisplayToPageCoordinates(x, y, p.page, p.x, p.y);
    return p;
}

QPoint toDisplay(const FormattedText& control, const PagePoint& p) {
    int x = 0, y = 0;
    control.convertPageToDisplayCoordinates(p.page, p.x, p.y, x, y);
    return QPoint(x, y);
}

} // namespace

TEST_F(Coordinates, TheWorkedExamples) {
    open(); // page view, 11-inch pages of 792 pixels, 10 apart
    // A page and its gap take 792 + 10 = 802 rows, so y 800 still counts from the top of page 0,
    // past its height, and 802 is row 0 of page 1.
    EXPECT_EQ(toPage(*control, 5, 800), (PagePoint{0, 5, 800})) << "in the gap below page 0";
    EXPECT_EQ(toPage(*control, 5, 802), (PagePoint{1, 5, 0}));

    control->setScale(0.5, true);
    // At zoom 0.5 a display pixel covers two page pixels: 50 / 0.5 = 100 and 20 / 0.5 = 40.
    EXPECT_EQ(toPage(*control, 50, 20), (PagePoint{0, 100, 40}));

    control->setNormalViewMode();
    control->vScroll(50); // a bar value of 50 at zoom 0.5 stands 100 unscaled pixels down
    EXPECT_EQ(control->getYDisplayPosition(), -100);
    // The zoom is undone before the scroll is added, 20 / 0.5 + 100 = 140, while the absolute
    // conversion below adds the scroll alone, 20 + 100 = 120.
    EXPECT_EQ(toPage(*control, 5, 20).y, 140);
    EXPECT_EQ(control->convertDisplayToAbsoluteCoordinates(20), 120);
}

TEST_F(Coordinates, APointHighAboveTheFirstPageStaysOnIt) {
    open();
    // No page lies above the first, so the negative y is kept rather than clamped to 0; clamping
    // would lose the way back to -2000.
    const PagePoint p = toPage(*control, 5, -2000);
    EXPECT_EQ(p.page, 0);
    EXPECT_EQ(p.y, -2000);
    EXPECT_EQ(toDisplay(*control, p), QPoint(5, -2000));
}

TEST_F(Coordinates, DisplayToPageAndBackAreExactInversesInEveryViewZoomAndRatio) {
    lendScrollbars();
    control->setPageWidth(3.0); // narrower than the display, so centring shifts the page
    control->setPageHeight(2.0);
    open();
    setText(QStringList(120, QStringLiteral("some words on a line")).join(QChar(13)));
    // The seed is fixed, so a failing point comes up again on the next run.
    QRandomGenerator random(20240519);
    for (const double ratio : {1.0, 1.5, 2.0}) {
        control->setDevicePixelRatioOverride(ratio);
        for (int mode = 0; mode < 4; ++mode) {
            for (const double zoom : {0.5, 1.0, 2.0}) {
                // Edit and single view always run at zoom 1.
                if ((mode == EditViewMode || mode == SingleViewMode) && zoom != 1.0)
                    continue;
                switch (mode) {
                case PageViewMode:
                    control->setPageViewMode();
                    break;
                case NormalViewMode:
                    control->setNormalViewMode();
                    break;
                case EditViewMode:
                    control->setEditViewMode(0.1);
                    break;
                default:
                    control->setSingleViewMode(0.1);
                    break;
                }
                // The zoom follows the mode, because entering edit view sets it back to 1.
                control->setScale(zoom, true);
                control->setDisplayAlignment(1);
                // With both directions scrolled, the round trip has to undo the scroll together
                // with the zoom and the centring.
                control->vScrollTo(37);
                control->hScroll(13);
                const QString where =
                    QStringLiteral("ratio %1 mode %2 zoom %3").arg(ratio).arg(mode).arg(zoom);
                for (int i = 0; i < 200; ++i) {
                    // The range reaches 20 pixels beyond the picture on either side, since points
                    // outside it must convert exactly too.
                    const int x = random.bounded(-20, control->getDisplayWidth() + 20);
                    const int y = random.bounded(-20, control->getDisplayHeight() + 20);
                    const PagePoint p = toPage(*control, x, y);
                    ASSERT_GE(p.page, 0) << where.toStdString();
                    ASSERT_EQ(toDisplay(*control, p), QPoint(x, y)) << where.toStdString();
                    ASSERT_EQ(toPage(*control, toDisplay(*control, p).x(), toDisplay(*control, p).y()), p)
                        << where.toStdString();
                }
            }
        }
    }
}

TEST_F(Coordinates, ScrolledSidewaysInNormalViewAClickLandsWhereTheCaretIsDrawn) {
    lendScrollbars();
    control->setMode(NormalViewMode);
    // 20 inches are 1440 pixels: the line of 120 characters, 1200 pixels long, stays unbroken and
    // is wider than the display, so there is something to scroll.
    control->setPageWidth(20.0);
    control->setCaretColor(QColor(255, 0, 0));
    open();
    setText(QString(120, QChar('m')));
    control->callGotFocus();
    control->hScrollTo(100);
    ASSERT_EQ(control->getXDisplayPosition(), -100);
    doc().setInsertionPoint(0, 30, true);
    control->update(false, true);
    control->getDisplay(); // the picture is read after drawing ends
    QImage picture = control->getDisplayPicture().copy();
    int column = -1;
    const int row = 10;
    // The scan goes column by column and stops at the first red pixel, which gives the caret's
    // left edge; the mask drops the alpha byte.
    for (int x = 0; x < picture.width() && column < 0; ++x) {
        for (int y = 0; y < 60 && column < 0; ++y)
            if ((picture.pixel(x, y) & 0xFFFFFF) == 0xFF0000u)
                column = x;
    }
    // Offset 30 stands 300 pixels into the line; scrolled by 100 it is drawn near x 200.
    ASSERT_GT(column, 150);
    ASSERT_LT(column, 250);
    bool bias = false;
    // The caret is moved away first, so the final check passes only if the hit test itself finds
    // offset 30.
    doc().setInsertionPoint(0, 0, true);
    ASSERT_TRUE(doc().findInsertionPoint(column + 2, row + doc().getTopMarginWidth(), bias));
    EXPECT_EQ(doc().getInsertionOffset().offset, 30);
}

TEST_F(Coordinates, ARectangleIsClippedToTheControlLessItsVisibleBars) {
    lendScrollbars();
    open();
    control->showHorizontalScrollbar(false);
    // The control stands at (0, 0) of its own window, 600 by 400, the vertical bar 16 wide.
    int left = 500, top = 300, width = 200, height = 200;
    control->constrainToDisplay(left, top, width, height);
    // The right edge would be 500 + 200 = 700; it is cut to 584, where the bar begins, which
    // leaves 84.
    EXPECT_EQ(width, 600 - 16 - 500) << "ends where the bar begins";
    EXPECT_EQ(height, 100) << "reaches the bottom edge while the horizontal bar is hidden";
    left = -10;
    top = -20;
    width = 50;
    height = 60;
    // The four values are changed in place. Here the left edge moves from -10 to 0 and the width
    // drops by the same 10, from 50 to 40; the top works alike, 60 - 20 = 40.
    control->constrainToDisplay(left, top, width, height);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(width, 40) << "the right edge stays";
    EXPECT_EQ(top, 0);
    EXPECT_EQ(height, 40);
}

TEST_F(Coordinates, APictureOnNoPageHasNoCoordinates) {
    control->setAllowPictures(true);
    open();
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::green);
    FTPicture loose(control.get(), image, true, true);
    // A pointer that is not null, and coordinates that are not 0, show that the failing call
    // resets its results; the pointer must not be followed.
    FTPage* page = reinterpret_cast<FTPage*>(1);
    int x = 7, y = 7;
    EXPECT_FALSE(control->findPictureCoordinates(&loose, page, x, y));
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}
