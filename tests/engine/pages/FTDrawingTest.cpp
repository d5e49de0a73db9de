// Drawing into a picture: the continuous page with its caret and selection, page view with its
// borders and gaps, the placement of aligned lines and what drawing records for hit testing.

#include "PagesTestSupport.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cstring>

namespace {

QRgb rgbAt(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

QRgb rgb(int r, int g, int b) {
    return qRgb(r, g, b) & 0xFFFFFF;
}

class DrawingTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        control.makeDisplay(300, 200);
        doc->adjustClippingPage();
    }
    const QImage& drawn(int y = 0) {
        doc->draw(0, y, control.getDisplayHeight());
        return control.finishedDisplay();
    }
};

TEST(BorderShades, EighthsOfTheBaseColour) {
    HeadlessControl control;
    FixedWidthMeasurer measurer;
    control.measurer = &measurer;
    FTDocument doc(&control, QColor(0x80, 0x80, 0x80));
    const std::vector<int> expected{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(doc.getPageBorderColor(i), QColor(expected[i], expected[i], expected[i])) << "shade " << i;
}

// Text starts at the left margin (72); the caret after three characters of 10 pixels stands in
// column 72 + 30, one pixel wide, over the line's band.
TEST_F(DrawingTest, TheCaretStandsInItsColumn) {
    setParagraphs({QStringLiteral("hello"), QStringLiteral("world")});
    control.focused = true;
    doc->setInsertionPoint(0, 3, true);
    doc->getInsertionPoint()->setCaretState(true);
    const QImage& image = drawn();
    const QRgb red = rgb(255, 0, 0);
    EXPECT_EQ(rgbAt(image, 102, 75), red);
    EXPECT_EQ(rgbAt(image, 102, 80), red);
    EXPECT_NE(rgbAt(image, 101, 75), red);
    EXPECT_NE(rgbAt(image, 103, 75), red);
    EXPECT_NE(rgbAt(image, 102, 95), red) << "no caret on the next line";
}

TEST_F(DrawingTest, NoCaretWithoutFocusOrInItsOffPhase) {
    setParagraphs({QStringLiteral("hello")});
    doc->setInsertionPoint(0, 3, true);
    doc->getInsertionPoint()->setCaretState(true);
    control.focused = false;
    const QImage& image = drawn();
    for (int x = 95; x < 110; ++x)
        EXPECT_NE(rgbAt(image, x, 75), rgb(255, 0, 0)) << "column " << x;
    EXPECT_TRUE(control.popupPositions.empty());
}

TEST_F(DrawingTest, TheSelectionBandCoversTheSelectedLineOnly) {
    setParagraphs({QStringLiteral("hello"), QStringLiteral("world"), QStringLiteral("again")});
    control.focused = true;
    doc->setSelectionRange(1, 0, 1, 5);
    const QImage& image = drawn();
    const QColor highlight = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    const QRgb band = rgb(highlight.red(), highlight.green(), highlight.blue());
    // Line 1's band is 82 .. 91; below its baseline (89) no glyph covers the highlight.
    EXPECT_EQ(rgbAt(image, 75, 91), band);
    EXPECT_EQ(rgbAt(image, 115, 91), band);
    EXPECT_EQ(rgbAt(image, 75, 81), rgb(255, 255, 255)) << "line 0 is not selected";
    EXPECT_EQ(rgbAt(image, 75, 101), rgb(255, 255, 255)) << "line 2 is not selected";
    EXPECT_EQ(rgbAt(image, 130, 91), rgb(255, 255, 255)) << "the band ends with the text";
}

TEST_F(DrawingTest, PagesStandAPitchApartWithAShadowAndAGap) {
    usePageView(100.0, 50.0);
    control.makeDisplay(200, 200);
    doc->adjustClippingPage();
    setLines(10);
    ASSERT_EQ(doc->getNumberOfPages(), 2);
    const QImage& image = drawn();
    const QRgb white = rgb(255, 255, 255);
    const QRgb grey = rgb(128, 128, 128);
    EXPECT_EQ(rgbAt(image, 80, 25), white) << "page 0";
    EXPECT_EQ(rgbAt(image, 80, 65), white) << "page 1 starts at the pitch of 60";
    EXPECT_EQ(rgbAt(image, 50, 50), rgb(0x30, 0x30, 0x30)) << "shadow under page 0";
    EXPECT_EQ(rgbAt(image, 50, 52), rgb(0x50, 0x50, 0x50));
    EXPECT_EQ(rgbAt(image, 50, 57), grey) << "the gap between the pages";
    EXPECT_EQ(rgbAt(image, 102, 25), rgb(0x50, 0x50, 0x50)) << "shadow right of page 0";
    EXPECT_EQ(rgbAt(image, 150, 25), grey);
    EXPECT_EQ(control.prePageDraws.size(), 2u);
    EXPECT_EQ(control.prePageDraws[0].scale, 1.0);
    EXPECT_FALSE(control.prePageDraws[0].printing);
}

TEST_F(DrawingTest, AZoomBelowOneDrawsThePageAndShrinksItsPicture) {
    usePageView(100.0, 50.0);
    control.makeDisplay(200, 200);
    control.scale = 0.5;
    doc->adjustClippingPage();
    setLines(3);
    EXPECT_EQ(doc->getClippingPageSize(), QSize(100, 50));
    const QImage& image = drawn();
    EXPECT_EQ(rgbAt(image, 40, 20), rgb(255, 255, 255));
    EXPECT_EQ(rgbAt(image, 80, 20), rgb(128, 128, 128)) << "the page is half as wide";
    EXPECT_EQ(rgbAt(image, 40, 40), rgb(128, 128, 128)) << "and half as high";
}

TEST_F(DrawingTest, ThePagePictureFollowsThePageSizeThroughDirectDrawing) {
    // The picture is made only when a zoom below 1 needs it; a page size changed while the page was
    // drawn straight onto the display must not leave a picture of the old size behind.
    usePageView(100.0, 50.0);
    setLines(3);
    auto drawAt = [&](double zoom) {
        control.makeDisplay(200, 200);
        control.scale = zoom;
        doc->adjustClippingPage();
        return drawn().copy();
    };
    const QRgb white = rgb(255, 255, 255);
    const QRgb grey = rgb(128, 128, 128);
    const QImage half = drawAt(0.5);
    EXPECT_EQ(rgbAt(half, 45, 10), white);
    const QImage whole = drawAt(1.0);
    EXPECT_EQ(rgbAt(whole, 90, 10), white);
    doc->setPageSize(60.0 / 72.0, 30.0 / 72.0);
    doc->compose();
    EXPECT_EQ(doc->getClippingPageSize(), QSize(60, 30));
    const QImage smaller = drawAt(0.5);
    EXPECT_EQ(rgbAt(smaller, 20, 10), white);
    EXPECT_EQ(rgbAt(smaller, 45, 10), grey) << "a picture of the old page size was drawn";
}

TEST_F(DrawingTest, OnAHighResolutionDisplayThePagePictureIsThePageAtTwiceItsSize) {
    // Resolution 144 and display scale 2 both carry the doubling; the picture holds it once.
    usePageView(100.0, 50.0);
    control.resolution = 144.0;
    control.displayScale = 2.0;
    doc->adjustClippingPage();
    EXPECT_EQ(doc->getClippingPageSize(), QSize(200, 100));
}

TEST_F(DrawingTest, MarginGuidesRunTwoPixelsOutsideTheTextArea) {
    usePageView(100.0, 50.0);
    control.makeDisplay(200, 200);
    doc->setPageSize(120.0 / 72.0, 70.0 / 72.0);
    doc->setMargins(10.0 / 72.0, 10.0 / 72.0, 10.0 / 72.0, 10.0 / 72.0);
    doc->adjustClippingPage();
    control.marginGuides = true;
    setLines(2);
    const QImage& image = drawn();
    const QRgb green = rgb(0, 200, 0);
    EXPECT_EQ(rgbAt(image, 8, 30), green) << "left edge";
    EXPECT_EQ(rgbAt(image, 111, 30), green) << "right edge";
    EXPECT_EQ(rgbAt(image, 60, 8), green) << "top edge";
    EXPECT_EQ(rgbAt(image, 60, 61), green) << "bottom edge";
    EXPECT_NE(rgbAt(image, 9, 30), green);
}

// A line wider than its column starts at the column's left edge, also when it is right-aligned.
TEST_F(DrawingTest, AlignedLinesStayInsideTheirColumn) {
    setParagraphs({QStringLiteral("abc"), QStringLiteral("x"), QStringLiteral("def")});
    paragraph(1).clearItems(-1);
    paragraph(1).addObject(picture(600, 20));
    struct Case {
        int paragraph;
        int alignment;
        int x;
    };
    // The column is 612 - 144 = 468 pixels wide from x 72.
    const std::vector<Case> cases{
        {0, AlignmentRight, 72 + 468 - 30},
        {0, AlignmentCenter, 72 + (468 - 30) / 2},
        {1, AlignmentRight, 72},
        {1, AlignmentCenter, 72},
        {2, AlignmentLeft, 72},
    };
    for (const auto& c : cases) {
        paragraph(c.paragraph).setAlignment(c.alignment);
        paragraph(c.paragraph).makeDirty();
        doc->compose();
        control.makeDisplay(300, 200);
        drawn();
        EXPECT_EQ(paragraph(c.paragraph).getLine(0)->getXPos(), c.x)
            << "paragraph " << c.paragraph << " alignment " << c.alignment;
    }
}

TEST_F(DrawingTest, TheContinuousPageDrawsTheVisibleSlicesAndRecordsWhereLinesStand) {
    setLines(60);
    control.yDisplayPosition = -300;
    drawn(-300);
    // The text begins at 72 - 300 on the display: slice 22 is at the top edge, 42 at the bottom.
    EXPECT_EQ(page(0).getStartParagraphNormalMode(), 22);
    EXPECT_EQ(page(0).getEndParagraphNormalMode(), 44);
    EXPECT_EQ(control.drawnLines.size(), 23u);
    // Lines record their place on the continuous page, whatever the scroll.
    EXPECT_EQ(paragraph(30).getLine(0)->getTop(), 72 + 300);
    EXPECT_EQ(paragraph(30).getLine(0)->getBottom(), 72 + 310);
    // A click on the display finds the slice through what the drawing recorded.
    FTParagraphProxy* hit = page(0).findParagraph(80, 72 + 305, 1.0, true);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->getParent(), &paragraph(30));
}

// Edits on the continuous page put the composed paragraphs' new slices into their slots; the slices
// below keep theirs. Drawing then shows every paragraph, and a click finds it, where the positions
// measured afresh put it: a paragraph given a background is painted at its new place, and a click on
// a shown paragraph's first line lands in that paragraph, at the character boundary nearest to it.
TEST_F(DrawingTest, AfterEditsTheContinuousPageDrawsAndFindsEveryParagraphWhereItStands) {
    setLines(60);
    FTParagraph* painted = &paragraph(35);
    painted->setBackgroundColor(QColor(0, 0, 255));
    painted->makeDirty();
    doc->compose();
    FTParagraphPtr removed;
    struct Case {
        const char* name;
        std::function<void()> edit;
    };
    const std::vector<Case> cases{
        {"Return inside a shown paragraph",
         [&] {
             doc->setInsertionPoint(30, 1, false);
             doc->insertString(QStringLiteral("\r"), nullptr);
         }},
        {"Return at the start of the first shown paragraph",
         [&] {
             doc->setInsertionPoint(22, 0, false);
             doc->insertString(QStringLiteral("\r"), nullptr);
         }},
        {"a shown paragraph grown by two lines",
         [&] {
             doc->setInsertionPoint(26, 2, false);
             doc->insertString(QString(100, QLatin1Char('q')), nullptr);
         }},
        {"two paragraphs joined",
         [&] {
             doc->setInsertionPoint(28, 0, false);
             doc->deleteCharacter(false, removed);
         }},
        {"a paragraph above the shown ones taken out",
         [&] {
             doc->setSelectionRange(3, 0, 4, 0);
             doc->deleteSelected();
         }},
        {"typing in the painted paragraph",
         [&] {
             doc->setInsertionPoint(painted->getAbsoluteIndex(), 1, false);
             doc->insertString(QStringLiteral("xy"), nullptr);
         }},
    };
    for (const Case& c : cases) {
        c.edit();
        doc->compose();
        control.makeDisplay(300, 200);
        control.yDisplayPosition = -300;
        const QImage& image = drawn(-300);
        FTPage& pg = page(0);
        std::vector<double> tops;
        for (int i = 0; i < pg.getParagraphCount(); ++i)
            tops.push_back(pg.getParagraph(i)->getYPosition());
        pg.computePositions();
        for (int i = 0; i < pg.getParagraphCount(); ++i)
            ASSERT_EQ(tops[static_cast<size_t>(i)], pg.getParagraph(i)->getYPosition())
                << c.name << ", slice " << i;

        const int first = pg.getStartParagraphNormalMode();
        const int last = pg.getEndParagraphNormalMode();
        ASSERT_LT(first, last) << c.name;
        for (int i = first; i <= last; ++i) {
            const int top = static_cast<int>(tops[static_cast<size_t>(i)]);
            EXPECT_EQ(paragraph(i).getLine(0)->getTop(), top) << c.name << ", paragraph " << i;
            FTParagraphProxy* hit = pg.findParagraph(80, top + 5, 1.0, true);
            ASSERT_NE(hit, nullptr) << c.name << ", paragraph " << i;
            EXPECT_EQ(hit->getParent(), &paragraph(i)) << c.name << ", paragraph " << i;
            // 12 pixels into the line: nearer the end of the first character than the second.
            bool lineStart = false;
            if (paragraph(i).getLength() >= 2) {
                EXPECT_EQ(hit->findOffset(72 + 12, top + 5, 0, -1, lineStart), 1)
                    << c.name << ", paragraph " << i;
            }
        }
        const int paintedTop = static_cast<int>(tops[static_cast<size_t>(painted->getAbsoluteIndex())]) - 300;
        ASSERT_GT(paintedTop, 2) << c.name;
        ASSERT_LT(paintedTop, 195) << c.name;
        EXPECT_EQ(rgbAt(image, 250, paintedTop + 5), rgb(0, 0, 255)) << c.name;
        EXPECT_EQ(rgbAt(image, 250, paintedTop - 2), rgb(255, 255, 255)) << c.name;
    }
}

TEST_F(DrawingTest, ASlicePaintsItsParagraphsBackgroundAcrossTheColumn) {
    setParagraphs({QStringLiteral("a"), QStringLiteral("b")});
    paragraph(1).setBackgroundColor(QColor(0, 0, 255));
    paragraph(1).makeDirty();
    doc->compose();
    const QImage& image = drawn();
    EXPECT_EQ(rgbAt(image, 200, 85), rgb(0, 0, 255));
    EXPECT_EQ(rgbAt(image, 200, 78), rgb(255, 255, 255));
}

// The page is drawn straight onto the display, in the continuous view and in page view: what the
// display's painter was left with by earlier drawing must not show, and must be given back as it was.
TEST_F(DrawingTest, ThePageIgnoresAndKeepsTheDisplayPaintersState) {
    for (const bool pageView : {false, true}) {
        SCOPED_TRACE(pageView ? "page view" : "continuous page");
        if (pageView)
            usePageView(250.0, 150.0);
        control.makeDisplay(300, 200);
        doc->adjustClippingPage();
        setParagraphs({QStringLiteral("hello"), QStringLiteral("world"), QStringLiteral("again")});
        control.focused = true;
        control.marginGuides = true;
        doc->setSelectionRange(1, 0, 1, 3);
        const QImage fresh = drawn().copy();

        control.makeDisplay(300, 200);
        QPainter& g = *control.getDisplay();
        g.setOpacity(0.4);
        g.setPen(QColor(255, 0, 0));
        g.setBrush(QColor(0, 255, 0));
        g.setLayoutDirection(Qt::RightToLeft);
        g.setRenderHint(QPainter::Antialiasing, true);
        g.setRenderHint(QPainter::TextAntialiasing, false);
        g.setCompositionMode(QPainter::CompositionMode_Multiply);
        g.setClipRect(0, 100, 300, 100);
        doc->draw(0, 0, control.getDisplayHeight());
        EXPECT_EQ(g.opacity(), 0.4);
        EXPECT_EQ(g.layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(g.compositionMode(), QPainter::CompositionMode_Multiply);
        EXPECT_EQ(g.clipBoundingRect(), QRectF(0, 100, 300, 100));
        EXPECT_TRUE(g.transform().isIdentity());
        const QImage& disturbed = control.finishedDisplay();
        // Above the display's clip nothing is drawn; below it, what a fresh painter draws on the page
        // (page view's outlines around the page are drawn with the display's painter as it stands).
        EXPECT_EQ(rgbAt(disturbed, 80, 50), rgb(128, 128, 128));
        const QRect below(0, 100, pageView ? 250 : 300, pageView ? 50 : 100);
        EXPECT_EQ(disturbed.copy(below), fresh.copy(below));

        // Placed further right and lower, the page is drawn there; in the continuous view the page
        // background fills the display's left edge.
        control.makeDisplay(300, 200);
        doc->draw(20, pageView ? 10 : 0, control.getDisplayHeight());
        const QImage shifted = control.finishedDisplay().copy();
        if (pageView) {
            EXPECT_EQ(shifted.copy(20, 10, 250, 150), fresh.copy(0, 0, 250, 150));
        } else {
            EXPECT_EQ(rgbAt(shifted, 5, 50), rgb(255, 255, 255));
            EXPECT_EQ(shifted.copy(20, 0, 280, 200), fresh.copy(0, 0, 280, 200));
        }
    }
}

} // namespace

// Before drawing, the document tells where a drawing at a scroll position will place each slice it
// shows, so that a redraw can be limited to the rows that changed; the drawing places them there.
TEST_F(DrawingTest, TheSlicesADrawingShowsAreKnownBeforeItDrawsThem) {
    QStringList texts;
    for (int i = 0; i < 40; ++i)
        texts << (i % 4 == 1
                      ? QString()
                      : QStringLiteral("paragraph %1 %2").arg(i).arg(QString(i % 7 * 6, QLatin1Char('w'))));
    setParagraphs(texts);
    for (const int i : {5, 6, 17})
        paragraph(i).setBeforeSpace(0.25);
    paragraph(9).setAfterSpace(0.5);
    for (int i = 0; i < doc->getParagraphCount(); ++i)
        paragraph(i).makeDirty();
    doc->compose();
    struct Case {
        const char* name;
        double displayScale;
        int y;
    };
    for (const Case c : {Case{"the top", 1.0, 0}, Case{"scrolled", 1.0, -213},
                         Case{"scrolled further", 1.0, -417}, Case{"a high-resolution display", 2.0, -301}}) {
        control.displayScale = c.displayScale;
        for (int i = 0; i < doc->getParagraphCount(); ++i)
            paragraph(i).makeDirty();
        doc->compose();
        control.makeDisplay(300, 200);
        control.yDisplayPosition = c.y;
        const std::vector<FTDrawnSlice> expected = doc->getNormalViewSlices(c.y);
        drawn(c.y);
        const std::vector<FTDrawnSlice>& placed = doc->getDrawnSlices();
        ASSERT_GT(placed.size(), 3u) << c.name;
        ASSERT_EQ(expected.size(), placed.size()) << c.name;
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_TRUE(expected[i].samePlace(placed[i]))
                << c.name << ", slice " << i << ": expected at " << expected[i].top << " ("
                << expected[i].height << " high), drawn at " << placed[i].top << " (" << placed[i].height
                << ")";
            // What a slice paints holds its own rows.
            EXPECT_TRUE(placed[i].ink.contains({placed[i].top, placed[i].top + placed[i].height}))
                << c.name << ", slice " << i;
            if (i > 0) {
                EXPECT_EQ(placed[i].top, placed[i - 1].top + placed[i - 1].height)
                    << c.name << ", slice " << i;
            }
        }
    }
}

// A line whose ink stands out of its band (marks stacked on a letter) is painted where a clip cuts
// through the neighbouring lines, so that the rows of any clip show what a drawing of everything shows.
TEST_F(DrawingTest, AClipShowsTheRowsADrawingOfEverythingShows) {
    QStringList texts;
    for (int i = 0; i < 12; ++i)
        texts << (i % 2 == 0 ? QStringLiteral("e\u0301\u0301\u0301\u0301 o\u0323\u0323\u0323\u0323 %1").arg(i)
                             : QStringLiteral("gjpqy %1").arg(i));
    setParagraphs(texts);
    control.makeDisplay(300, 200);
    const QImage whole = drawn().copy();
    for (int top = 70; top < 200; top += 3) {
        for (const int height : {1, 4, 10}) {
            control.makeDisplay(300, 200);
            QPainter& g = *control.getDisplay();
            g.setClipRect(0, top, 300, height);
            const QImage clipped = drawn();
            for (int y = top; y < std::min(top + height, 200); ++y)
                ASSERT_EQ(std::memcmp(clipped.constScanLine(y), whole.constScanLine(y),
                                      static_cast<size_t>(whole.bytesPerLine())),
                          0)
                    << "row " << y << " of the clip at " << top << ", " << height << " high";
        }
    }
}
