/*
 * Checks what each view mode does to margins, page width, zoom, scrollbars and notices to the
 * owner. Settings made before opening are applied by the opening; later mode changes act on the
 * open document at once. Edit view replaces the document's page width with the display's, while
 * the control keeps the page's own width to give back when another mode is chosen. Margins and
 * page size go through the undo manager, so those tests look at its state as well as at the
 * document.
 */
#include "ControlTestSupport.h"

// The four view modes, the set-up applied at opening, and the margins and page size commands.

using ViewModes = ControlTest;

TEST_F(ViewModes, EachModeOpensWithItsSetUp) {
    struct Case {
        int mode;
        double left; // the document's left margin after opening
        bool pageView, normalView, editView, singleView;
    };
    // The left margins are chosen to differ so that their source shows: 0.5 is the control's
    // margin, 0.25 the edit view margin, and 1.0 matches neither setting made below.
    for (const Case c : {Case{0, 0.5, true, false, false, false}, Case{1, 0.5, false, true, false, false},
                         Case{2, 0.25, false, false, true, false}, Case{3, 1.0, false, false, false, true}}) {
        FormattedText opened;
        opened.setTimersDrivenByHand(true);
        opened.setTextMeasurer(&measurer);
        opened.setMode(c.mode);
        opened.setLeftMargin(0.5);
        opened.setEditViewMargin(0.25);
        opened.Event_Open();
        EXPECT_EQ(opened.isPageViewMode(), c.pageView) << c.mode;
        EXPECT_EQ(opened.isNormalViewMode(), c.normalView) << c.mode;
        EXPECT_EQ(opened.isEditViewMode(), c.editView) << c.mode;
        EXPECT_EQ(opened.isSingleViewMode(), c.singleView) << c.mode;
        // Single view keeps the document's own margins until the owner sets them.
        EXPECT_EQ(opened.getDoc()->getLeftMargin(), c.left) << c.mode;
    }
}

TEST_F(ViewModes, EditViewFromAZoomedPageViewResetsTheZoomHidesTheBarAndWrapsAtTheDisplay) {
    lendScrollbars();
    open();
    control->setScale(2.0, true);
    owner.clearLog();
    control->setEditViewMode(0.06);
    EXPECT_TRUE(control->isEditViewMode());
    EXPECT_EQ(control->getScale(), 1.0);
    EXPECT_EQ(owner.count("TextChanged"), 1) << "through the zoom reset";
    EXPECT_TRUE(control->getHScrollbar()->isHidden());
    EXPECT_FALSE(control->getVScrollbar()->isHidden());
    // The page width is the display width divided by 72, so a display 360 wide would give a page
    // width of 5.0.
    EXPECT_DOUBLE_EQ(doc().getPageWidth(), control->getDisplayWidth() / 72.0);

    owner.clearLog();
    control->setEditViewMode(0.06);
    EXPECT_EQ(owner.count("TextChanged"), 0) << "already in edit view: the zoom is not touched";
}

TEST_F(ViewModes, LeavingEditViewGivesThePageItsOwnWidthBack) {
    control->setPageWidth(8.5);
    open();
    control->setEditViewMode(0.06);
    // Edit view must really have changed the width, or finding 8.5 again afterwards would prove
    // nothing.
    ASSERT_NE(doc().getPageWidth(), 8.5);
    control->setPageViewMode();
    EXPECT_EQ(doc().getPageWidth(), 8.5);

    control->setEditViewMode(0.06);
    // The new size is kept for later while the text goes on wrapping at the display; leaving for
    // single view then brings out 6.0 by 9.0.
    control->setPageSize(6.0, 9.0); // while in edit view: the page's width from now on
    EXPECT_DOUBLE_EQ(doc().getPageWidth(), control->getDisplayWidth() / 72.0) << "still wraps at the display";
    control->setSingleViewMode(0.1);
    EXPECT_EQ(doc().getPageWidth(), 6.0);
    EXPECT_EQ(doc().getPageHeight(), 9.0);
}

TEST_F(ViewModes, MarginsAndPageSizeAreUndoableStepsAndUnchangedValuesRecordNothing) {
    open();
    FTCUndoManager& undo = *control->getUndoManager();
    // The margins are already zero, so this call changes nothing and must leave neither an undo
    // step nor a notice.
    control->setMargins(0.0, 0.0, 0.0, 0.0);
    EXPECT_FALSE(undo.isUndoable());
    EXPECT_EQ(owner.count("TextChanged"), 0);

    control->setMargins(1.0, 0.5, 0.25, 0.75);
    EXPECT_EQ(doc().getLeftMargin(), 1.0);
    EXPECT_EQ(doc().getBottomMargin(), 0.75);
    EXPECT_EQ(undo.getUndoName(), QStringLiteral("Margins"));
    EXPECT_EQ(owner.count("TextChanged"), 1);
    // One undo takes back all four margins together, since they were set as one step.
    undo.undo();
    EXPECT_EQ(doc().getLeftMargin(), 0.0);
    EXPECT_EQ(doc().getBottomMargin(), 0.0);

    control->setPageSize(8.5, 11.0);
    // The margins step has already been undone, so an undoable state here could only come from
    // this call.
    EXPECT_FALSE(undo.isUndoable()) << "the same size";
    control->setPageSize(5.0, 7.0);
    EXPECT_EQ(undo.getUndoName(), QStringLiteral("Page Size"));
    undo.undo();
    EXPECT_EQ(doc().getPageWidth(), 8.5);
    EXPECT_EQ(doc().getPageHeight(), 11.0);
}

TEST_F(ViewModes, AReadOnlyControlRefusesNewMargins) {
    open();
    control->setReadOnly(true);
    // Cleared after the switch to read-only, so the count below covers the refused command alone.
    owner.clearLog();
    control->setMargins(1.0, 1.0, 1.0, 1.0);
    EXPECT_EQ(doc().getLeftMargin(), 0.0);
    EXPECT_FALSE(control->getUndoManager()->isUndoable());
    EXPECT_EQ(owner.count("TextChanged"), 0);
}

TEST_F(ViewModes, PageAndNormalViewScrollToTheTopAndShowBothBars) {
    lendScrollbars();
    control->setMode(EditViewMode);
    open();
    // Two hundred one-letter paragraphs, joined by carriage returns, make the text long enough for
    // the bar to reach 50.
    setText(QStringList(200, QStringLiteral("x")).join(QChar(13)));
    control->vScrollTo(50);
    ASSERT_EQ(control->getVScrollbar()->value(), 50);
    control->setNormalViewMode();
    EXPECT_EQ(control->getVScrollbar()->value(), 0);
    EXPECT_FALSE(control->getHScrollbar()->isHidden());
    // The log is not cleared before the change to page view, so the count of one that follows
    // belongs to that change.
    EXPECT_EQ(owner.count("TextChanged"), 0) << "normal view raises none";
    control->setPageViewMode();
    EXPECT_EQ(owner.count("TextChanged"), 1);
}
