/*
 * Checks the picture the control draws into and what ends up on the screen. The first tests read
 * sizes, scales and alignment offsets from the control; the later ones render it and sample single
 * pixels. Positions in the picture and on the screen differ by the frame, so a column of the
 * picture is looked up with the frame's pixel added. Before a caret or selection is sampled, the
 * control is updated so that the picture holds the new state.
 */
#include "ControlTestSupport.h"

#include "engine/paragraph/FTParagraph.h"

#include <QGuiApplication>
#include <QPalette>

// The display picture: its size at every device pixel ratio, the zoom, the pages' alignment, what a
// resize does in edit view, and what the screen shows.

using DisplayPicture = ControlTest;

TEST_F(DisplayPicture, ThePictureEndsWhereAVisibleBarBeginsAndIsNeverEmpty) {
    lendScrollbars();
    control->resize(600, 400);
    open();
    FTScrollbar& bar = *control->getVScrollbar();
    ASSERT_EQ(bar.width(), 16);
    EXPECT_EQ(bar.x(), 584);
    EXPECT_EQ(control->getDisplayWidth(), 583) << "from x = 1 up to the bar";
    control->showVerticalScrollbar(false);
    EXPECT_EQ(control->getDisplayWidth(), 598) << "the width less the frame";
    // A frame of one pixel on each side leaves 2 - 2 = 0 pixels, and the size is held at 1 so that
    // a picture still exists.
    resizeTo(2, 2);
    EXPECT_EQ(control->getDisplayWidth(), 1);
    EXPECT_EQ(control->getDisplayHeight(), 1);
}

TEST_F(DisplayPicture, TheDevicePixelRatioScalesThePictureTheResolutionAndTheDisplayScale) {
    lendScrollbars();
    open();
    struct Case {
        double ratio;
        int width; // with the vertical bar at 584
        double resolution;
    };
    // The width is the bar's place in device pixels less the frame: 584 x 1.5 = 876, less 1, is
    // 875, and 584 x 2 = 1168, less 2, is 1166. The resolution is 72 times the ratio.
    for (const Case c : {Case{1.0, 583, 72.0}, Case{1.5, 875, 108.0}, Case{2.0, 1166, 144.0}}) {
        control->setDevicePixelRatioOverride(c.ratio);
        EXPECT_EQ(control->getDisplayWidth(), c.width) << c.ratio;
        EXPECT_EQ(control->GetResolution(), c.resolution) << c.ratio;
        EXPECT_EQ(control->getDisplayScale(), c.ratio) << c.ratio;
        EXPECT_EQ(control->IsHiDPT(), c.ratio != 1.0) << c.ratio;
        EXPECT_EQ(doc().getResolution(), c.resolution) << "the document measures in the new pixels";
        // A widget point maps to the picture pixel under it, the frame counted, and back.
        const QPoint pixel = control->widgetToDisplay(QPointF(100.0, 50.0));
        EXPECT_EQ(pixel, QPoint(int(100 * c.ratio) - control->displayOrigin(),
                                int(50 * c.ratio) - control->displayOrigin()));
        EXPECT_EQ(control->displayToWidget(pixel), QPointF(100.0, 50.0)) << c.ratio;
    }
}

TEST_F(DisplayPicture, ZoomChangesOnlyWherePagesAreZoomed) {
    open();
    control->setScale(0.5, true);
    EXPECT_EQ(control->getScale(), 0.5);
    EXPECT_EQ(control->getDisplayScale(), 1.0) << "text is rendered at 1 below a zoom of 1";
    EXPECT_EQ(owner.count("TextChanged"), 1);

    owner.clearLog();
    control->setScale(2.0, false);
    EXPECT_EQ(control->getScale(), 2.0);
    EXPECT_EQ(control->getDisplayScale(), 2.0);
    EXPECT_EQ(owner.count("TextChanged"), 0);
    EXPECT_EQ(owner.count("PreDisplayDraw"), 0) << "without relayout only the two fields change";

    // A zoom of zero or below is ignored and the 2.0 set before stays.
    for (const double bad : {0.0, -1.0}) {
        control->setScale(bad, true);
        EXPECT_EQ(control->getScale(), 2.0) << bad;
    }
    control->setEditViewMode(0.06);
    EXPECT_EQ(control->getScale(), 1.0) << "edit view resets the zoom";
    control->setScale(3.0, true);
    EXPECT_EQ(control->getScale(), 1.0) << "and keeps it";
}

TEST_F(DisplayPicture, CentredPagesStandInTheMiddleUnlessWiderThanTheDisplay) {
    control->setPageWidth(3.0); // 216 pixels
    open();
    // No bars are lent here, so the display is 600 - 2 = 598 pixels wide; centring leaves 191
    // pixels on each side and right alignment puts all 382 on the left.
    control->setDisplayAlignment(1);
    EXPECT_EQ(control->getDisplayAlignmentOffset(), (598 - 216) / 2);
    control->setDisplayAlignment(2);
    EXPECT_EQ(control->getDisplayAlignmentOffset(), 598 - 216);
    control->setDisplayAlignment(7);
    EXPECT_EQ(control->getDisplayAlignmentOffset(), 0) << "an unknown code aligns left";
    // 20 inches are 1440 pixels, for which centring would give a negative offset and push the
    // page's left edge out of view.
    control->setPageSize(20.0, 11.0);
    control->setDisplayAlignment(1);
    EXPECT_EQ(control->getDisplayAlignmentOffset(), 0) << "a page wider than the display";
}

TEST_F(DisplayPicture, InEditViewANarrowerControlWrapsTheTextAgainAtItsWidth) {
    control->setMode(EditViewMode);
    control->setEditViewMargin(0.0);
    open();
    setText(QString(30, QChar('a')) + QStringLiteral(" ") + QString(20, QChar('b')));
    // 51 characters of 10 pixels in 598 pixels: one line.
    EXPECT_EQ(doc().getParagraph(0)->getLineCount(), 1);
    // The display shrinks to 498 pixels, less than the 510 the text needs, so the line breaks at
    // the blank. In edit view the page width follows the display: 498 pixels are 498 / 72 inches.
    resizeTo(500, 400);
    EXPECT_DOUBLE_EQ(doc().getPageWidth(), 498 / 72.0);
    EXPECT_FALSE(doc().hasDirtyParagraphs()) << "the resize composed at once";
    EXPECT_EQ(doc().getParagraph(0)->getLineCount(), 2) << "the paragraph was broken again";
    resizeTo(900, 400);
    EXPECT_EQ(doc().getParagraph(0)->getLineCount(), 1);
}

namespace {

// The alpha byte is masked off, so colours compare as plain RGB.
QRgb at(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

} // namespace

TEST_F(DisplayPicture, TheScreenShowsTheFrameThePageGapAndTheBackground) {
    control->setPageWidth(3.0);
    control->setPageHeight(2.0);
    control->setBorderColor(QColor(0x12, 0x34, 0x56));
    open();
    const QImage shown = render();
    EXPECT_EQ(at(shown, 0, 0), 0x123456u) << "frame";
    EXPECT_EQ(at(shown, 599, 399), 0x123456u);
    EXPECT_EQ(at(shown, 100, 50), 0xFFFFFFu) << "page 0";
    // Page 0 is 144 pixels high; its gap of 10 lies below it, then page 1.
    EXPECT_EQ(at(shown, 260, 50), 0xA0ADCDu) << "the background right of the page's shadow";
    // The frame takes row 0 and page 0 rows 1 to 144, so the gap covers rows 145 to 154 and the
    // sample at 153 lies inside it.
    EXPECT_EQ(at(shown, 100, 1 + 144 + 8), 0xA0ADCDu) << "the gap between the pages";
    EXPECT_EQ(owner.count("Paint"), 1);

    // Without the border the corner pixel no longer has the frame's colour but white.
    control->setDrawControlBorder(false);
    EXPECT_EQ(at(render(), 0, 0), 0xFFFFFFu);
}

TEST_F(DisplayPicture, TheCaretBlinksOnScreenAndTheSelectionIsHighlighted) {
    control->setMode(EditViewMode);
    control->setEditViewMargin(0.0);
    control->setCaretColor(QColor(255, 0, 0));
    open();
    setText(QStringLiteral("abcdefghij"));
    control->callGotFocus();
    doc().setInsertionPoint(0, 5, true);
    control->update(false, true);
    // Offset 5 at 10 pixels a character: the caret's column is x 50 in the picture, 51 on screen.
    const auto caretColumn = [&](const QImage& image) {
        // The search starts at 1 to pass over the frame's column, and -1 stands for no caret in
        // the row.
        for (int x = 1; x < 200; ++x)
            if (at(image, x, 6) == 0xFF0000u)
                return x;
        return -1;
    };
    EXPECT_EQ(caretColumn(render()), 51);
    control->getInsertionPointTimer()->tick();
    control->getInsertionPointTimer()->tick(); // the second tick hides it
    control->update(false, true);
    EXPECT_EQ(caretColumn(render()), -1);

    setText(QStringLiteral("a     b"));
    // Offsets 1 to 5 cover picture columns 10 to 50. Column 25 is inside them; 55 is in the last
    // blank, which is not selected, and ahead of the "b" at 60, so no glyph disturbs either
    // sample.
    doc().selectSegment(0, 1, 0, 5);
    control->update(false, true);
    // The colour is read from the palette, since it depends on the desktop's theme.
    const QRgb highlight = QGuiApplication::palette().color(QPalette::Highlight).rgb() & 0xFFFFFF;
    const QImage shown = render();
    EXPECT_EQ(at(shown, 1 + 25, 5), highlight) << "inside the selected blanks";
    EXPECT_NE(at(shown, 1 + 55, 5), highlight) << "past them";
}

TEST_F(DisplayPicture, AtAFractionalRatioThePictureLandsOnWholeDevicePixels) {
    control->setMode(EditViewMode);
    control->setEditViewMargin(0.0);
    control->setCaretColor(QColor(255, 0, 0));
    control->setDevicePixelRatioOverride(1.5);
    open();
    setText(QStringLiteral("abcdefghij"));
    control->callGotFocus();
    doc().setInsertionPoint(0, 5, true);
    control->update(false, true);
    const QImage shown = render();
    // 600 widget pixels at a ratio of 1.5 are 900 device pixels, so the samples below count device
    // pixels.
    ASSERT_EQ(shown.width(), 900);
    // The caret stands at x 75 in the picture's pixels (offset 5 at 15 pixels a character), two
    // pixels wide; the picture sits one device pixel in, so the caret is pure red there, no blend.
    EXPECT_EQ(at(shown, 1 + 75, 8), 0xFF0000u);
    EXPECT_EQ(at(shown, 1 + 76, 8), 0xFF0000u);
    // The columns beside the caret must be pure white as well: a picture placed at a fraction of a
    // pixel would tint one of them.
    EXPECT_EQ(at(shown, 1 + 74, 8), 0xFFFFFFu);
    EXPECT_EQ(at(shown, 1 + 77, 8), 0xFFFFFFu);
}
