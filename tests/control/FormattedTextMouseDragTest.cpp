/*
 * Drives a text control through press, dragTo and release, then reads back the selection, caret,
 * event counts, undo stack and picture size. The shared tick count acts as the clock: a step of
 * 1000 before a press keeps it apart from earlier clicks, while a step of 5 lets it count as the
 * next click of a series. The picture tests first click the picture's centre to enter resize mode,
 * and only then press a handle or the picture again. pictureRect tells them where to press, and
 * sizeAtScale1 what size came out, whatever the display's scale.
 */
#include "MouseTestSupport.h"

#include "engine/layout/FTPage.h"

// Holding the button: drag selection by character, word and paragraph, scrolling past the edge,
// the drags of the selection and of a picture, and resizing a picture by its handles.

using MouseDrag = MouseTest;

namespace {

// Where a picture stands in the display, from where it was drawn.
QRect pictureRect(FormattedText& control, FTPicture& picture) {
    FTPage* page = nullptr;
    int left = 0, top = 0;
    EXPECT_TRUE(control.findPictureCoordinates(&picture, page, left, top));
    int x = 0, y = 0;
    // A null page falls back to page 0 for the conversion, so x and y are set in either case and
    // are then replaced outside page view.
    control.convertPageToDisplayCoordinates(page ? page->getAbsolutePage() : 0, left, top, x, y);
    if (!control.isPageViewMode()) {
        // Outside page view a picture's drawn place is already in display pixels.
        x = left;
        y = top;
    }
    // The size is that of the image the picture holds now, so the box goes stale after a resize
    // and has to be asked for again.
    return QRect(x, y, picture.getPicture().width(), picture.getPicture().height());
}

// The casts drop fractions rather than round them: a width of 79.9 would read as 79 and fail a
// comparison with 80.
QSize sizeAtScale1(FTPicture& picture) {
    return QSize(int(picture.getWidth(1.0, 0.0)), int(picture.getHeight(1.0)));
}

} // namespace

TEST_F(MouseDrag, DraggingSelectsFromThePressPointAndBackToItSelectsNothing) {
    openWith(QStringLiteral("abcdefghijklmnopqrst\rsecond paragraph"));
    // Points are given as paragraph and offset, and the carriage return splits the text in two, so
    // below lies at offset 6 of "second paragraph". A Range reads start paragraph, start, end
    // paragraph, end.
    const QPoint from = at(0, 4), to = at(0, 11), below = at(1, 6);
    ticks += 1000;
    press(from);
    dragTo(to);
    EXPECT_EQ(selection(), (Range{0, 4, 0, 11}));
    EXPECT_EQ(caret(), std::make_pair(0, 11)) << "the caret is the moving end";
    dragTo(below);
    EXPECT_EQ(selection(), (Range{0, 4, 1, 6}));
    // Back at offset 4 the moving end meets the press point, so there must be no selection at all,
    // not an empty range. The release there still counts as a single click.
    dragTo(from);
    EXPECT_FALSE(selection());
    release(from);
    EXPECT_EQ(caret(), std::make_pair(0, 4));
    EXPECT_EQ(mouse.count("SingleClick"), 1);
    EXPECT_FALSE(control->isInMouseDownEvent());
}

TEST_F(MouseDrag, AfterADoubleClickTheSelectionGrowsByWholeWords) {
    openWith(QStringLiteral("one two three four five"));
    // The words span 0-3, 4-7, 8-13, 14-18 and 19-23. Offset 9 is therefore in "three", 15 in
    // "four" and 5 in "two", while 19 is the first position of "five", right after the blank at
    // 18.
    const QPoint word = at(0, 9), right = at(0, 15), left = at(0, 5), afterBlank = at(0, 19);
    const QPoint inside = at(0, 11);
    click(word);
    ticks += 5;
    // This second press completes the double click and stays down, so the drags below extend from
    // the word 8-13, not from the point pressed.
    press(word);
    ASSERT_EQ(selection(), (Range{0, 8, 0, 13}));
    dragTo(right);
    EXPECT_EQ(selection(), (Range{0, 8, 0, 18})) << "to the end of the word under the pointer";
    dragTo(inside);
    EXPECT_EQ(selection(), (Range{0, 8, 0, 13})) << "inside the word: the word";
    // Going left turns the selection round: it starts at 4, the start of "two", but still ends at
    // 13, because the clicked word stays selected whichever way the pointer goes.
    dragTo(left);
    EXPECT_EQ(selection(), (Range{0, 4, 0, 13})) << "from the start of the word under the pointer";
    dragTo(afterBlank);
    EXPECT_EQ(selection(), (Range{0, 8, 0, 18})) << "just after a blank: ends before it";
    release(afterBlank);
    EXPECT_EQ(selection(), (Range{0, 8, 0, 18})) << "the release keeps it";
    // The button went down on a word that the same press selected, which must not be taken for the
    // start of dragging that text away.
    EXPECT_TRUE(scripted().dragsStarted.isEmpty());
}

TEST_F(MouseDrag, AfterATripleClickTheSelectionGrowsByWholeParagraphs) {
    openWith(QStringLiteral("first\rsecond one\rthird one\rfourth"));
    const QPoint second = at(1, 3), third = at(2, 4), first = at(0, 2);
    click(second);
    quickClick(second);
    ticks += 5;
    press(second);
    // "second one" has 10 characters, so an end of 11 takes in the paragraph's end as well.
    // Downwards the end is 9, the bare length of "third one", without its paragraph end.
    ASSERT_EQ(selection(), (Range{1, 0, 1, 11}));
    dragTo(third);
    EXPECT_EQ(selection(), (Range{1, 0, 2, 9})) << "down: up to the text end of the pointer's paragraph";
    dragTo(first);
    EXPECT_EQ(selection(), (Range{0, 0, 1, 11})) << "up: to the end of the clicked paragraph, its end included";
    release(first);
}

TEST_F(MouseDrag, DraggingPastTheBottomEdgeScrollsAndExtends) {
    control->setMode(NormalViewMode);
    lendScrollbars();
    QStringList lines;
    for (int i = 0; i < 120; ++i)
        lines << QStringLiteral("line %1").arg(i);
    openWith(lines.join(QChar(13)));
    const QPoint from = at(1, 2);
    ticks += 1000;
    press(from);
    const int bottom = control->getDisplayHeight();
    int lastParagraph = 0;
    for (int step = 1; step <= 5; ++step) {
        // Each step puts the pointer 20 pixels further below the display, from 20 to 100. Every
        // one must reach a later paragraph than the step before, which the strict comparison with
        // lastParagraph checks.
        dragTo(QPoint(from.x(), bottom + 20 * step));
        const std::optional<Range> selected = selection();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->startParagraph, 1);
        EXPECT_EQ(selected->start, 2);
        EXPECT_GT(selected->endParagraph, lastParagraph) << "step " << step;
        lastParagraph = selected->endParagraph;
    }
    EXPECT_GT(control->getVScrollbar()->value(), 0);
    // The display position is the bar's value with its sign turned, so scrolling down makes it
    // negative.
    EXPECT_EQ(control->getYDisplayPosition(), -control->getVScrollbar()->value());
    // The same point as the fifth drag step, so any change in the selection would come from the
    // release itself.
    release(QPoint(from.x(), bottom + 100));
    ASSERT_TRUE(selection());
    EXPECT_EQ(selection()->endParagraph, lastParagraph) << "the release keeps what the drag selected";
    EXPECT_EQ(caret().first, lastParagraph);
}

TEST_F(MouseDrag, APressInsideTheSelectionDragsItOnceTheDelayHasPassed) {
    openWith(QStringLiteral("abcdefghijklmnopqrst"));
    const QPoint inside = at(0, 6), elsewhere = at(0, 16), start = at(0, 3);
    // Offset 6 lies inside the selected 3-12, so the press picks up the text. A drag to 16 must
    // then leave the range alone instead of selecting from 6.
    doc().selectSegment(0, 3, 0, 12);
    ticks += 1000;
    press(inside);
    dragTo(elsewhere);
    EXPECT_EQ(scripted().dragsStarted, QStringList{"content"});
    EXPECT_EQ(selection(), (Range{0, 3, 0, 12}));
    release(elsewhere);
    EXPECT_EQ(selection(), (Range{0, 3, 0, 12})) << "the release that ends a drag is no click";

    // A selection made by this press's own drag is never dragged.
    scripted().dragsStarted.clear();
    ticks += 1000;
    // Offset 16 is outside 3-12, so this press starts a new selection. It grows backwards to 6 and
    // then to 3, and is reported in text order as 3-16, although the press was at its end.
    press(elsewhere);
    dragTo(inside);
    ticks += 100;
    dragTo(start);
    EXPECT_TRUE(scripted().dragsStarted.isEmpty());
    EXPECT_EQ(selection(), (Range{0, 3, 0, 16}));
    release(start);
}

TEST_F(MouseDrag, TheCornerHandleResizesInProportionAndAltFreesTheSides) {
    openWith(QStringLiteral("ab"));
    doc().setInsertionPoint(0, 1, true);
    const std::shared_ptr<FTPicture> picture = insertPicture(80, 40);
    ASSERT_EQ(sizeAtScale1(*picture), QSize(80, 40));
    const QRect box = pictureRect(*control, *picture);
    click(box.center());
    ASSERT_EQ(doc().getResizePicture(), picture) << "a click puts the picture into resize mode";
    EXPECT_EQ(mouse.count("TextChanged"), 0) << "entering resize mode changes no text";

    // The corner follows the pointer, measured from the picture's top-left corner.
    struct Case {
        Qt::KeyboardModifiers modifiers;
        QPoint corner;
        QSize expected;
    };
    // The cases build on each other: 80 by 40 becomes 120 by 60, then 150 by 75, then 90 by 80. In
    // the second, a width of 100 asks for a height of 50, while a height of 100 asks for a width
    // of 200. The expected 150 lies midway between 100 and 200, and 75 keeps the two-to-one shape.
    const Case cases[] = {
        {Qt::NoModifier, QPoint(120, 60), QSize(120, 60)},
        {Qt::NoModifier, QPoint(100, 100), QSize(150, 75)}, // off the diagonal: proportions kept
        {Qt::AltModifier, QPoint(90, 80), QSize(90, 80)},
    };
    int changes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modifiers << " " << c.corner.x() << "," << c.corner.y());
        // Measured anew in each turn, because the previous case moved the corner.
        const QRect now = pictureRect(*control, *picture);
        // The grab point is a little inside the corner, at 76, 36 in an 80 by 40 picture. The
        // result must still be 120 by 60 when the pointer ends at 120, 60, so the gap between
        // pointer and corner at the press is not carried along.
        const QPoint handle = now.bottomRight() - QPoint(3, 3);
        ticks += 1000;
        press(handle);
        EXPECT_EQ(doc().getResizeHandle(), FTPicture::HandleCorner);
        EXPECT_FALSE(picture->getDrawHandles()) << "no handles while they move";
        // A stop halfway to the target gives the drag two moves, yet only one TextChanged and one
        // undo step may come of it.
        dragTo((handle + now.topLeft() + c.corner) / 2, c.modifiers);
        dragTo(now.topLeft() + c.corner, c.modifiers);
        release(now.topLeft() + c.corner, c.modifiers);
        EXPECT_EQ(sizeAtScale1(*picture), c.expected);
        ++changes;
        EXPECT_EQ(mouse.count("TextChanged"), changes);
        EXPECT_EQ(control->getUndoManager()->getUndoName(), QStringLiteral("Image Resize"));
        EXPECT_EQ(doc().getResizePicture(), picture) << "stays in resize mode";
        EXPECT_TRUE(picture->getDrawHandles());
    }

    // One undo a step: each gives the size before it back.
    control->getUndoManager()->undo();
    EXPECT_EQ(sizeAtScale1(*picture), QSize(150, 75));
    control->getUndoManager()->undo();
    EXPECT_EQ(sizeAtScale1(*picture), QSize(120, 60));
    control->getUndoManager()->undo();
    EXPECT_EQ(sizeAtScale1(*picture), QSize(80, 40));
}

TEST_F(MouseDrag, TheSideHandlesKeepProportionsUnlessAltIsHeld) {
    struct Case {
        bool right; // else the bottom handle
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {true, Qt::NoModifier},
        {true, Qt::AltModifier},
        {false, Qt::NoModifier},
        {false, Qt::AltModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.right ? "right " : "bottom ") << c.modifiers);
        openWith(QStringLiteral("ab"));
        const std::shared_ptr<FTPicture> picture = insertPicture(80, 40);
        const QRect box = pictureRect(*control, *picture);
        click(box.center());
        // Two pixels inside the edge and at the middle of the side, well away from the corner
        // handle.
        const QPoint handle =
            c.right ? QPoint(box.right() - 2, box.center().y()) : QPoint(box.center().x(), box.bottom() - 2);
        // The right edge to 120, or the bottom edge to 60.
        const QPoint target = c.right ? QPoint(box.left() + 120, handle.y()) : QPoint(handle.x(), box.top() + 60);
        ticks += 1000;
        press(handle);
        ASSERT_EQ(doc().getResizeHandle(), c.right ? FTPicture::HandleRight : FTPicture::HandleBottom);
        dragTo(target, c.modifiers);
        release(target, c.modifiers);
        const QSize size = sizeAtScale1(*picture);
        if (c.modifiers & Qt::AltModifier) {
            EXPECT_EQ(size, c.right ? QSize(120, 40) : QSize(80, 60)) << "only the dragged side moves";
        } else {
            // Without Alt only growth and the two-to-one shape are checked, to within one pixel
            // for rounding, not an exact size.
            EXPECT_GT(size.width(), 80);
            EXPECT_NEAR(size.width(), 2 * size.height(), 1) << "both sides, in proportion";
        }
        restart();
    }
}

TEST_F(MouseDrag, AResizeBackToTheStartingSizeRecordsNothing) {
    openWith(QStringLiteral("ab"));
    const std::shared_ptr<FTPicture> picture = insertPicture(80, 40);
    const QRect box = pictureRect(*control, *picture);
    click(box.center());
    // Taken after the insertion and the click, so that only a step added by the resize could
    // change it.
    const int steps = control->getUndoManager()->getUndoStackSize();
    const QPoint handle = box.bottomRight() - QPoint(3, 3);
    ticks += 1000;
    press(handle);
    // The picture really grows to 120 by 60 on the way, so the comparison has to be between the
    // sizes at press and release, not whether anything moved.
    dragTo(box.topLeft() + QPoint(120, 60));
    dragTo(box.topLeft() + QPoint(80, 40));
    release(box.topLeft() + QPoint(80, 40));
    EXPECT_EQ(sizeAtScale1(*picture), QSize(80, 40));
    EXPECT_EQ(control->getUndoManager()->getUndoStackSize(), steps);
    EXPECT_EQ(mouse.count("TextChanged"), 0);

    // A press on the picture that grabs no handle changes nothing either.
    click(box.center());
    EXPECT_EQ(mouse.count("TextChanged"), 0);
}

TEST_F(MouseDrag, APictureInResizeModeIsDraggedNotSelected) {
    openWith(QStringLiteral("abcdef"));
    const QPoint text = at(0, 1);
    doc().setInsertionPoint(0, 3, true);
    const std::shared_ptr<FTPicture> picture = insertPicture(60, 30);
    const QRect box = pictureRect(*control, *picture);
    click(box.center());
    ticks += 1000;
    // The centre is clear of the handles, so this press takes hold of the picture itself. Only the
    // first click entered resize mode, which is why a single click is counted once in all.
    press(box.center());
    ticks += 15;
    dragTo(text);
    EXPECT_EQ(scripted().dragsStarted, QStringList{"picture"});
    EXPECT_EQ(doc().getResizePicture(), picture);
    release(text);
    EXPECT_EQ(doc().getResizePicture(), picture);
    EXPECT_EQ(mouse.count("SingleClick"), 1) << "a press on the picture already in resize mode is no new click";
}

TEST_F(MouseDrag, AClickBesideThePictureLeavesResizeMode) {
    openWith(QStringLiteral("abcdef"));
    doc().setInsertionPoint(0, 3, true);
    const std::shared_ptr<FTPicture> picture = insertPicture(60, 30);
    const QRect box = pictureRect(*control, *picture);
    click(box.center());
    ASSERT_TRUE(doc().isInResizeMode());
    click(QPoint(box.right() + 40, box.center().y()));
    EXPECT_FALSE(doc().isInResizeMode());
    EXPECT_FALSE(selection());
}

TEST_F(MouseDrag, TheCornerFollowsThePointerInEveryViewScrollAndRatio) {
    struct Case {
        int mode;
        double ratio;
        bool scrolled;
    };
    const Case cases[] = {
        {EditViewMode, 1.0, true}, {NormalViewMode, 1.0, true}, {PageViewMode, 1.0, false},
        {PageViewMode, 1.0, true}, {NormalViewMode, 1.5, true}, {PageViewMode, 2.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " ratio " << c.ratio << " scrolled " << c.scrolled);
        control->setMode(c.mode);
        control->setDevicePixelRatioOverride(c.ratio);
        lendScrollbars();
        QStringList lines;
        for (int i = 0; i < 80; ++i)
            lines << QStringLiteral("line %1").arg(i);
        openWith(lines.join(QChar(13)));
        // Paragraph 60 of 80 forces a scroll before the picture can be seen; paragraph 2 is meant
        // to need none. The assertion on the display position below confirms both.
        const int paragraph = c.scrolled ? 60 : 2;
        doc().setInsertionPoint(paragraph, 2, true);
        const std::shared_ptr<FTPicture> picture = insertPicture(80, 40);
        // Scrolled down step by step until the picture is drawn in the display's upper half, so that
        // the drag stays inside the display and scrolls nothing.
        const QRect display(0, 0, control->getDisplayWidth(), control->getDisplayHeight() / 2);
        QRect box = pictureRect(*control, *picture);
        // Every scroll moves the drawn place, so the box is measured again after each 20 pixels.
        // The bar's maximum ends the loop if the picture never fits, and the assertion after it
        // then fails.
        for (int value = 0; !display.contains(box) && value <= control->getVScrollbar()->maximum(); value += 20) {
            control->vScrollTo(value);
            box = pictureRect(*control, *picture);
        }
        ASSERT_TRUE(display.contains(box));
        ASSERT_EQ(c.scrolled, control->getYDisplayPosition() < 0);
        click(box.center());
        ASSERT_EQ(doc().getResizePicture(), picture);
        const double scale = control->getDisplayScale();
        ticks += 1000;
        press(box.bottomRight() - QPoint(2, 2));
        // The pointer works in display pixels but the expected size is at scale 1, so the target
        // is scaled up: at a scale of 1.5 the corner goes to 180, 90 and the picture must still
        // come out as 120 by 60.
        const QPoint corner = box.topLeft() + QPoint(qRound(120 * scale), qRound(60 * scale));
        dragTo(corner);
        release(corner);
        EXPECT_EQ(sizeAtScale1(*picture), QSize(120, 60));
        restart();
    }
}
