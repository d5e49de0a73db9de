/*
 * Drives the control with mouse events and checks the caret, the selection and the events the
 * owner hears. A press places the caret, follows a link or, with Shift, extends the selection, and
 * quick presses at one place go from caret to word to paragraph. The tests move the clock
 * themselves through ticks, in sixtieths of a second, so whether two presses belong together does
 * not depend on how fast the test runs. Points are looked up by paragraph and offset in the open
 * text, so openWith comes first. A press lasts until its release, or until a move shows that the
 * button is up.
 */
#include "MouseTestSupport.h"

#include <QStyleHints>

// Mouse clicks through Qt's events: caret placement, click series, word and paragraph selection,
// Shift-clicks, hyperlinks, the owner's say over a press, and where a click lands at any zoom,
// sideways scroll and device pixel ratio.

using MouseClicks = MouseTest;

TEST_F(MouseClicks, AClickPlacesTheCaretAndReportsTheClick) {
    openWith(QStringLiteral("hello world"));
    const QPoint p = at(0, 4);
    click(p);
    EXPECT_EQ(caret(), std::make_pair(0, 4));
    EXPECT_FALSE(selection());
    // SelectionChanged comes between the click and MouseUp, so the owner knows the new caret place
    // before it hears of the release.
    EXPECT_EQ(mouse.named({"MouseDown", "SingleClick", "MouseUp", "SelectionChanged"}),
              QStringList({"MouseDown", "SingleClick", "SelectionChanged", "MouseUp"}));
    EXPECT_EQ(mouse.points.front(), p) << "the owner hears display pixels";
    EXPECT_FALSE(control->isInMouseDownEvent());
    EXPECT_EQ(control->getUndoManager()->getNewInsertionFlag(), true);
}

TEST_F(MouseClicks, ADoubleClickSelectsTheWordUnderTheCaret) {
    struct Case {
        const char* text;
        int offset;
        // The expected start and end offsets, or nothing where a double click selects no word.
        std::optional<std::pair<int, int>> word;
    };
    // A word that ends its paragraph takes the paragraph end with it; the last paragraph has none.
    const Case cases[] = {
        {"the last word\rnext", 11, std::make_pair(9, 14)},
        {"the last word", 11, std::make_pair(9, 13)},
        {"one two three", 5, std::make_pair(4, 7)},
        {"we don't know", 5, std::make_pair(3, 8)},
        {"a.b", 1, std::make_pair(0, 1)},
        {"a  b", 2, std::nullopt},
    };
    // In "one two three" offset 5 lies in "two", which gives 4 to 7. The apostrophe of "don't"
    // belongs to the word, giving 3 to 8, but the full stop of "a.b" ends it after a. Offset 2 of
    // "a  b" lies between two spaces, where there is no word. In the first case the end is 14 and
    // not 13 because the paragraph end is taken too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        openWith(QString::fromLatin1(c.text));
        const QPoint p = at(0, c.offset);
        click(p);
        // The first click raised SingleClick already. With the log cleared, the counts below
        // belong to the second click alone.
        mouse.clearLog();
        quickClick(p);
        if (c.word)
            EXPECT_EQ(selection(), (Range{0, c.word->first, 0, c.word->second}));
        else
            EXPECT_FALSE(selection());
        EXPECT_EQ(mouse.count("DoubleClick"), 1) << "also when nothing was selected";
        EXPECT_EQ(mouse.count("SingleClick"), 0);
        restart();
    }
}

TEST_F(MouseClicks, PressesAtOnePlaceCountUpToATripleClickThenStartAgain) {
    openWith(QStringLiteral("first line\rsecond one here\rthird"));
    const QPoint p = at(1, 3);
    click(p);
    quickClick(p);
    quickClick(p);
    // "second one here" has 15 characters, and the paragraph end makes 16.
    EXPECT_EQ(selection(), (Range{1, 0, 1, 16})) << "the paragraph with its end";
    EXPECT_EQ(mouse.count("TripleClick"), 1);
    // The series runs to three. The fourth press leaves the selection and the click counts alone,
    // and the fifth counts as a first one again.
    quickClick(p);
    EXPECT_EQ(selection(), (Range{1, 0, 1, 16})) << "a fourth press runs no click of its own";
    EXPECT_EQ(mouse.count("SingleClick"), 1);
    quickClick(p);
    EXPECT_FALSE(selection()) << "a fifth starts a new series";
    EXPECT_EQ(mouse.count("SingleClick"), 2);
}

TEST_F(MouseClicks, OnlyQuickPressesAtOnePlaceJoinASeries) {
    openWith(QStringLiteral("alpha beta gamma"));
    // The desktop's double-click interval, in the control's ticks of a sixtieth of a second.
    const int window = QGuiApplication::styleHints()->mouseDoubleClickInterval() * 60 / 1000;
    // An interval of 400 milliseconds, for example, gives 400 * 60 / 1000 = 24 ticks. The same
    // limit serves double and triple clicks.
    EXPECT_EQ(control->getTripleClickTime(), window);
    const QPoint p = at(0, 8);
    click(p);
    // One tick past the interval is enough to break the series.
    ticks += window + 1;
    press(p);
    release(p);
    EXPECT_FALSE(selection()) << "past the interval the second press is a new single click";
    EXPECT_EQ(mouse.count("DoubleClick"), 0);

    click(at(0, 2));
    // The time is short enough and just the place differs, offset 2 against 8, so this tests the
    // place apart from the time.
    quickClick(at(0, 8));
    EXPECT_FALSE(selection()) << "a quick press elsewhere is a new single click";
    EXPECT_EQ(mouse.count("DoubleClick"), 0);

    // Each press counts from the one before it: a third press an interval after the second joins
    // the series however long ago the first came.
    click(p);
    // A gap of exactly the interval still joins. The third press then comes two intervals after
    // the first, which would be too late if the time were counted from the start of the series.
    ticks += window;
    press(p);
    release(p);
    // Offset 8 lies in "beta", which runs from 6 to 10.
    EXPECT_EQ(selection(), (Range{0, 6, 0, 10}));
    ticks += window;
    press(p);
    release(p);
    EXPECT_EQ(selection(), (Range{0, 0, 0, 16})) << "the last paragraph has no end to take";
    ticks += window + 1;
    press(p);
    release(p);
    EXPECT_FALSE(selection()) << "a press past the interval starts a new series";
}

TEST_F(MouseClicks, ShiftClickExtendsFromTheCaretOrTheSelection) {
    struct Case {
        std::optional<std::pair<int, int>> selected; // else the caret stands at 5
        int clickedAt;
        Range expected;
    };
    const Case cases[] = {
        {std::nullopt, 10, {0, 5, 0, 10}},
        {std::nullopt, 2, {0, 2, 0, 5}},
        {std::nullopt, 5, {0, 5, 0, 5}},
        {std::make_pair(3, 12), 1, {0, 1, 0, 12}},
        {std::make_pair(3, 12), 7, {0, 3, 0, 7}},
    };
    openWith(QStringLiteral("abcdefghijklmnopqrst"));
    std::vector<QPoint> points;
    // Offsets 0 to 12 cover all the places that the cases click.
    for (int offset = 0; offset <= 12; ++offset)
        points.push_back(at(0, offset));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clickedAt);
        // A plain click drops the selection of the case before and puts the caret at 5.
        click(points[5]);
        if (c.selected)
            doc().selectSegment(0, c.selected->first, 0, c.selected->second);
        click(points[c.clickedAt], Qt::ShiftModifier);
        // A click before the selection keeps its end, so 3 to 12 clicked at 1 gives 1 to 12. A
        // click inside it keeps its start, so 7 gives 3 to 7. A click at the caret itself still
        // makes a selection, an empty one from 5 to 5.
        EXPECT_EQ(selection(), c.expected);
        EXPECT_EQ(caret(), std::make_pair(0, c.clickedAt)) << "the caret is the moving end";
    }
}

TEST_F(MouseClicks, RepeatedShiftClicksKeepExtendingTheSelection) {
    openWith(QStringLiteral("one two three four five"));
    const QPoint from = at(0, 5), to = at(0, 10), further = at(0, 15), back = at(0, 2);
    click(from);
    click(to, Qt::ShiftModifier);
    click(to, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (Range{0, 5, 0, 10})) << "a second Shift-click at the same point changes nothing";
    // Without Shift this would be a double click and would select the word around offset 10.
    quickClick(to, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (Range{0, 5, 0, 10})) << "nor does a quick one";
    quickClick(further, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (Range{0, 5, 0, 15})) << "quick Shift-clicks never make a double click";
    EXPECT_EQ(mouse.count("DoubleClick"), 0);

    // A drag after a Shift-click goes on from the fixed end, by character.
    ticks += 1000;
    // Offset 5 stays the fixed end throughout. Dragging from 15 back to 2 passes over it, so the
    // selection turns round from 5 to 15 into 2 to 5.
    press(further, Qt::ShiftModifier);
    dragTo(back, Qt::ShiftModifier);
    release(back);
    EXPECT_EQ(selection(), (Range{0, 2, 0, 5}));
}

TEST_F(MouseClicks, APressInsideTheSelectionKeepsItUntilAReleaseWithoutDrag) {
    openWith(QStringLiteral("abcdefghijklmnopqrst"));
    const QPoint inside = at(0, 6), outside = at(0, 15);
    doc().selectSegment(0, 3, 0, 12);
    // Moves the clock far past the double-click interval, so this press starts a series of its
    // own.
    ticks += 1000;
    press(inside);
    // A press inside the selection may be the start of a drag, so the selection has to survive
    // until the release shows that it was a plain click.
    EXPECT_EQ(selection(), (Range{0, 3, 0, 12}));
    release(inside);
    EXPECT_FALSE(selection());
    EXPECT_EQ(caret(), std::make_pair(0, 6));

    doc().selectSegment(0, 3, 0, 12);
    ticks += 1000;
    press(outside);
    EXPECT_FALSE(selection()) << "a press outside removes it at once";
    release(outside);
    EXPECT_EQ(caret(), std::make_pair(0, 15));
}

TEST_F(MouseClicks, APressOnALinkRaisesHyperlinkClickWithItsTarget) {
    openWith(QStringLiteral("see the manual now"));
    const QPoint onLink = at(0, 10), onText = at(0, 2), inSelection = at(0, 11);
    // Offsets 8 to 14 are the word "manual", so the points at 10 and 11 lie on the link and the
    // one at 2 does not.
    doc().ChangeHyperLink(doc().newInsertionOffset(0, 8), doc().newInsertionOffset(0, 14),
                          QStringLiteral("https://example.org/manual"), false);
    control->updateFull();
    ticks += 1000;
    press(onLink);
    EXPECT_EQ(mouse.hyperlinks, QStringList{QStringLiteral("https://example.org/manual")})
        << "raised at the press";
    EXPECT_EQ(caret(), std::make_pair(0, 10)) << "after the caret moved";
    release(onLink);
    click(onText);
    EXPECT_EQ(mouse.hyperlinks.size(), 1);

    // The selection from 9 to 13 lies within the link, so the click at 11 is on the link and in
    // the selection at once, and the selection decides.
    doc().selectSegment(0, 9, 0, 13);
    click(inSelection);
    EXPECT_EQ(mouse.hyperlinks.size(), 1) << "a press inside a selection follows no link";
}

TEST_F(MouseClicks, SelectionChangedFollowsTheClickedPlaceInEveryParagraph) {
    openWith(QStringLiteral("abcdef\rabcdef"));
    const QPoint first = at(0, 3), second = at(1, 3), other = at(0, 4);
    click(first);
    EXPECT_EQ(mouse.count("SelectionChanged"), 1);
    // The event follows from a change of place and not from the click as such. The next click
    // shows that the paragraph is compared too: (0, 3) and (1, 3) share an offset.
    click(first);
    EXPECT_EQ(mouse.count("SelectionChanged"), 1) << "the same place again";
    click(second);
    EXPECT_EQ(mouse.count("SelectionChanged"), 2) << "offset 3 of another paragraph is another place";
    click(other);
    EXPECT_EQ(mouse.count("SelectionChanged"), 3);
}

TEST_F(MouseClicks, AnOwnerThatTakesThePressTakesItWhole) {
    openWith(QStringLiteral("abcdefghij"));
    const QPoint p = at(0, 7);
    doc().setInsertionPoint(0, 2, true);
    // Kept for the comparison at the end: a press taken by the owner must not add an undo record.
    const int steps = control->getUndoManager()->getUndoStackSize();
    mouse.takePresses = true;
    ticks += 1000;
    press(p);
    // The control does not enter its press state, so the drag and the release that follow have no
    // press to belong to.
    EXPECT_FALSE(control->isInMouseDownEvent());
    dragTo(at(0, 9));
    release(p);
    EXPECT_EQ(caret(), std::make_pair(0, 2));
    EXPECT_FALSE(selection());
    EXPECT_EQ(control->getUndoManager()->getUndoStackSize(), steps);
    EXPECT_EQ(mouse.named({"MouseDown", "MouseDrag", "MouseUp", "SingleClick"}), QStringList{"MouseDown"})
        << "no drag, no release";
}

TEST_F(MouseClicks, APressWhoseReleaseWentElsewhereEndsAtTheNextMove) {
    openWith(QStringLiteral("abcdefghij"));
    const QPoint p = at(0, 3), later = at(0, 8);
    ticks += 1000;
    press(p);
    ASSERT_TRUE(control->isInMouseDownEvent());
    // The release went to a window the press opened; the next move has no button down.
    moveTo(later);
    EXPECT_FALSE(control->isInMouseDownEvent());
    // The move finds a press in progress but no button down. It is used up in ending that press
    // with MouseUp, so MouseMove is first heard at the next move.
    EXPECT_EQ(mouse.named({"MouseUp", "MouseMove"}), QStringList{"MouseUp"});
    // The late move must not count as a drag, which would have taken the caret towards offset 8.
    EXPECT_EQ(caret(), std::make_pair(0, 3));
    moveTo(later);
    EXPECT_EQ(mouse.count("MouseMove"), 1);
    QTest::mouseRelease(control.get(), Qt::LeftButton); // Qt's record of the button, for later tests
}

TEST_F(MouseClicks, ClicksLandOnTheRightCharacterAtAnyZoomScrollAndRatio) {
    struct Case {
        int mode;
        double zoom, ratio;
        int sideways;
    };
    const Case cases[] = {
        {EditViewMode, 1.0, 1.0, 0},   {EditViewMode, 1.0, 1.5, 0},   {PageViewMode, 2.0, 1.0, 0},
        {PageViewMode, 1.5, 1.5, 0},   {NormalViewMode, 2.0, 1.5, 300}, {PageViewMode, 2.0, 1.5, 250},
        {NormalViewMode, 1.0, 2.0, 120}, {PageViewMode, 0.5, 1.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " zoom " << c.zoom << " ratio " << c.ratio
                                        << " scrolled " << c.sideways);
        control->setMode(c.mode);
        // A wide page leaves something to scroll to in the cases with a sideways offset.
        control->setPageWidth(12.0);
        lendScrollbars();
        control->setDevicePixelRatioOverride(c.ratio);
        openWith(QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"));
        control->setScale(c.zoom, true);
        control->hScrollTo(c.sideways);
        // Makes sure that the scroll really took place, or the scrolled cases would test nothing
        // new. The display position is the scroll with its sign turned: 300 gives -300.
        ASSERT_EQ(control->getXDisplayPosition(), -c.sideways);
        int checked = 0;
        // Samples the offsets 1, 5, 9 and so on up to 33, nine characters in all.
        for (int offset = 1; offset < 35; offset += 4) {
            // A quarter into a character lands before it, three quarters in after it.
            const std::optional<QPoint> left = drawnCaret(0, offset), right = drawnCaret(0, offset + 1);
            // A place with no drawn caret gives no point to click, so that character is skipped.
            if (!left || !right)
                continue;
            ++checked;
            const int width = right->x() - left->x();
            ASSERT_GT(width, 0);
            // For a character drawn from 40 to 60, the clicks fall at 45 and 55. The caret goes to
            // the nearer edge, so the first gives the offset before the character and the second
            // the one after it.
            for (const auto& [fraction, expected] : {std::pair{0.25, offset}, std::pair{0.75, offset + 1}}) {
                // Whole widget pixels, as the pointer delivers them.
                const double ratio = control->devicePixelRatioUsed();
                // Turns display pixels back into widget pixels by adding the display origin and
                // dividing by the ratio. With an origin of 0 and a ratio of 1.5, display x 33 is
                // widget x 22. Rounding moves the point a little, which is why the clicks keep
                // clear of the middle of the character.
                const QPoint widget(qRound((left->x() + width * fraction + control->displayOrigin()) / ratio),
                                    qRound((left->y() + control->displayOrigin()) / ratio));
                // The two clicks on a character lie close together, so the clock is moved on to
                // keep them from joining into a double click.
                ticks += 1000;
                QTest::mouseClick(control.get(), Qt::LeftButton, {}, widget);
                EXPECT_EQ(caret(), std::make_pair(0, expected)) << "offset " << offset << " at " << fraction;
            }
        }
        // Skipped characters must not let a case pass untested, so at least three of the nine have
        // to be clicked.
        EXPECT_GE(checked, 3) << "too few characters in view";
        restart();
    }
}

TEST_F(MouseClicks, TheWheelScrollsFourPixelsAUnitBeforeTheOwnerHearsIt) {
    control->setMode(NormalViewMode);
    lendScrollbars();
    openWith(QStringList(200, QStringLiteral("line")).join(QChar(13)));
    // Makes sure there is room below, so that the bar's end does not cut the scrolls short.
    ASSERT_GT(control->getVScrollbar()->maximum(), 200);
    EXPECT_TRUE(control->callMouseWheel(5, 5, 0, 3));
    // Three units at four pixels each take the bar from 0 to 12.
    EXPECT_EQ(control->getVScrollbar()->value(), 12);
    // MouseWheel is the last entry in the log, so anything the scroll itself raised came before
    // it.
    EXPECT_EQ(mouse.log.last(), QStringLiteral("MouseWheel"));

    // Through Qt: one notch towards the user scrolls down by the desktop's number of lines of the text, 10
    // pixels high at size 10 and doubled at ratio 2; a notch turned away scrolls them back.
    const int lines = QGuiApplication::styleHints()->wheelScrollLines();
    control->setDevicePixelRatioOverride(2.0);
    control->updateFull();
    const int before = control->getVScrollbar()->value();
    // Qt gives the wheel's turn in eighths of a degree. A usual notch is 15 degrees, hence 120,
    // and a negative value turns towards the user.
    const auto turn = [this](int eighths) {
        QWheelEvent notch(QPointF(50, 50), control->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, eighths), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(control.get(), &notch);
    };
    turn(-120);
    // With a desktop setting of 3 lines this is 3 * 10 * 2 = 60 pixels. The bar counts display
    // pixels, so the ratio of 2 doubles the distance.
    EXPECT_EQ(control->getVScrollbar()->value(), before + lines * 10 * 2);
    turn(120);
    EXPECT_EQ(control->getVScrollbar()->value(), before);
}
