/*
 * Moves a simulated mouse over a text control and checks the cursor shape the control ends up
 * with. The shape depends on what lies under the point, on focus, on resize mode and on a handle
 * being dragged, and typing can replace it with a blank cursor until the mouse is heard from
 * again. Each test changes one of these states and then sends a move, press or leave event, since
 * that event is what brings the shape up to date.
 */
#include "MouseTestSupport.h"

#include <QCursor>

// The pointer's shape over the control and its hiding while the user types.

using MousePointer = MouseTest;

TEST_F(MousePointer, TheShapeFollowsWhatLiesUnderThePointer) {
    lendScrollbars();
    openWith(QStringLiteral("see the manual now\rsecond line"));
    const QPoint onLink = at(0, 10), onText = at(0, 2);
    // Offsets 8 to 14 cover the word "manual", so offset 10 is on the link and offset 2, in "see",
    // is on plain text.
    doc().ChangeHyperLink(doc().newInsertionOffset(0, 8), doc().newInsertionOffset(0, 14),
                          QStringLiteral("https://example.org"), false);
    control->updateFull();
    // The points 583 and 582 below hold only for these widths: 600 less 16 puts the first column
    // of the strip at widget x 584.
    ASSERT_EQ(control->width(), 600);
    ASSERT_EQ(control->getVScrollbar()->width(), 16);
    // Display pixels stand one frame pixel left of the control's own: widget x 584 is display 583.
    struct Case {
        const char* where;
        QPoint point;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {"text", onText, Qt::IBeamCursor},
        {"link", onLink, Qt::PointingHandCursor},
        {"bar strip", QPoint(583, 100), Qt::ArrowCursor},
        {"just left of it", QPoint(582, 100), Qt::IBeamCursor},
        {"below the text", QPoint(30, 300), Qt::IBeamCursor},
    };
    for (const bool readOnly : {false, true}) {
        control->setReadOnly(readOnly);
        control->callGotFocus();
        for (const Case& c : cases) {
            moveTo(c.point);
            EXPECT_EQ(control->cursor().shape(), c.shape) << c.where << (readOnly ? " read-only" : "");
        }
    }
    control->showVerticalScrollbar(false);
    moveTo(QPoint(583, 100));
    EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor) << "the strip keeps the arrow while the bar is hidden";
    EXPECT_EQ(control->getVScrollbar()->cursor().shape(), Qt::ArrowCursor) << "the bar never shows the I-beam";

    control->callLostFocus();
    // The pointer was last over the strip, so the arrow remains here where a focused control would
    // show the hand.
    moveTo(onLink);
    EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor) << "without the focus the shape stays";
    // Two rounds of five cases, one move over the hidden bar and one without focus make 12, so a
    // move is reported even when the shape does not change.
    EXPECT_EQ(mouse.count("MouseMove"), 12);
}

TEST_F(MousePointer, InResizeModeTheArrowShowsUntilAHandleIsDragged) {
    openWith(QStringLiteral("ab"));
    const QPoint text = at(0, 1);
    auto picture = insertPicture(80, 40);
    FTPage* page = nullptr;
    int left = 0, top = 0;
    ASSERT_TRUE(control->findPictureCoordinates(picture.get(), page, left, top));
    const QRect box(left, top, 80, 40);
    click(box.center());
    ASSERT_TRUE(doc().isInResizeMode());
    moveTo(text);
    EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor) << "over text too";

    const QPoint handle = box.bottomRight() - QPoint(3, 3);
    ticks += 1000;
    press(handle);
    EXPECT_EQ(control->cursor().shape(), Qt::SizeFDiagCursor);
    // The steps keep the picture's two-to-one shape and leave the original box behind, where the
    // shape must still hold.
    for (const QPoint by : {QPoint(10, 5), QPoint(30, 15), QPoint(60, 30)}) {
        dragTo(handle + by);
        EXPECT_EQ(control->cursor().shape(), Qt::SizeFDiagCursor) << "for the whole drag";
    }
    release(handle + QPoint(60, 30));
    EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor);

    struct Handle {
        QPoint point;
        Qt::CursorShape shape;
    };
    // The drag changed the size but not the top-left corner, so left and top are reused and only
    // width and height are read again.
    const QRect grown(left, top, picture->getPicture().width(), picture->getPicture().height());
    for (const Handle& h : {Handle{QPoint(grown.right() - 2, grown.center().y()), Qt::SizeHorCursor},
                            Handle{QPoint(grown.center().x(), grown.bottom() - 2), Qt::SizeVerCursor}}) {
        ticks += 1000;
        press(h.point);
        EXPECT_EQ(control->cursor().shape(), h.shape);
        release(h.point);
    }
}

TEST_F(MousePointer, ThePointerHiddenForTypingComesBackWithTheMouse) {
    control->show();
    openWith(QStringLiteral("some text"));
    const QPoint onText = at(0, 3);
    // The system pointer is placed as well as the simulated move sent, because hiding also depends
    // on where the real pointer is.
    QCursor::setPos(control->mapToGlobal(widgetPoint(onText)));
    moveTo(onText);
    ASSERT_EQ(control->cursor().shape(), Qt::IBeamCursor);
    scripted().setVisibleCursorState(false);
    EXPECT_EQ(control->cursor().shape(), Qt::BlankCursor);
    // Hiding twice must not need showing twice: a single move, even to the same point, brings the
    // I-beam back.
    scripted().setVisibleCursorState(false);
    moveTo(onText);
    EXPECT_EQ(control->cursor().shape(), Qt::IBeamCursor);

    // Keys typed on while it is hidden leave it to the pointer's own events; a pointer taken away without
    // them (no window system does) stays as the keys left it.
    scripted().setVisibleCursorState(false);
    // The pointer is now outside the control, but no event has told it so, and a further key must
    // leave the cursor blank.
    QCursor::setPos(control->mapToGlobal(QPoint(-50, -50)));
    scripted().setVisibleCursorState(false);
    EXPECT_EQ(control->cursor().shape(), Qt::BlankCursor);
    QCursor::setPos(control->mapToGlobal(widgetPoint(onText)));
    moveTo(onText);
    EXPECT_EQ(control->cursor().shape(), Qt::IBeamCursor);

    scripted().setVisibleCursorState(false);
    // Sent by hand, so the control hears of the exit even though the system pointer is still over
    // the text.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(control.get(), &leave);
    EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor) << "leaving shows the default pointer";
    EXPECT_EQ(mouse.count("MouseExit"), 1);

    control->setReadOnly(true);
    scripted().setVisibleCursorState(false);
    EXPECT_NE(control->cursor().shape(), Qt::BlankCursor) << "a read-only control never hides it";
}
