#include "ControlTestSupport.h"

#include "engine/layout/FTLine.h"

// The lent scroll bars: their ranges, scrolling through them, the wheel, and the control's own
// scrolling to the caret, the pointer and the selection.

using Scrolling = ControlTest;

namespace {

// The caret's rows in the display picture, drawn in pure red: first and last, or -1 when not shown.
std::pair<int, int> caretRows(FormattedText& control) {
    control.getDisplay();
    const QImage& picture = control.getDisplayPicture();
    int first = -1, last = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < 40; ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) == 0xFF0000u) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

QString lines(int count) {
    return QStringList(count, QStringLiteral("a line")).join(QChar(13));
}

} // namespace

TEST_F(Scrolling, RangesFollowTheDocumentAndTheDisplay) {
    lendScrollbars();
    open();
    // Page view: the page is 612 pixels wide with a gap of 10; a display 500 wide leaves 122.
    resizeTo(517, 402);
    ASSERT_EQ(control->getDisplayWidth(), 500);
    EXPECT_EQ(control->getHScrollbar()->maximum(), 122);
    EXPECT_EQ(control->getHScrollbar()->pageStep(), 311) << "half the content's width";

    control->setEditViewMode(0.0); // hides the horizontal bar: the display is 400 high
    ASSERT_EQ(control->getDisplayHeight(), 400);
    setText(lines(100));
    EXPECT_EQ(control->getVScrollbar()->pageStep(), 300);
    EXPECT_GT(control->getVScrollbar()->maximum(), 0);
    setText(QStringLiteral("short"));
    EXPECT_EQ(control->getVScrollbar()->maximum(), 0);
    EXPECT_EQ(control->getVScrollbar()->pageStep(), 0);
}

TEST_F(Scrolling, ScrollingToAValueIsHeldToTheBarsRangeAndQuietWhenNothingMoves) {
    lendScrollbars();
    control->setMode(EditViewMode);
    open();
    setText(lines(100));
    FTScrollbar& bar = *control->getVScrollbar();
    control->vScrollTo(-5);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(owner.count("ScrollChanged"), 0) << "already there";
    control->vScrollTo(bar.maximum() + 100);
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_EQ(control->getYDisplayPosition(), -bar.maximum());
    ASSERT_EQ(owner.scrollChanges.size(), 1u);
    EXPECT_EQ(owner.scrollChanges[0], std::make_pair(-bar.maximum(), 0)) << "y first";
    control->vScrollTo(bar.maximum());
    EXPECT_EQ(owner.count("ScrollChanged"), 1);
}

TEST_F(Scrolling, BelowAZoomOfOneTheContinuousViewsScrollInUnscaledPixels) {
    lendScrollbars();
    open();
    setText(lines(200));
    control->setScale(0.5, true);
    control->vScroll(100);
    EXPECT_EQ(control->getYDisplayPosition(), -100) << "page view";
    control->setNormalViewMode();
    control->vScroll(100);
    EXPECT_EQ(control->getYDisplayPosition(), -200) << "normal view";
}

TEST_F(Scrolling, WhileUpdatesAreInhibitedABarStillMovesTheDisplayButNothingIsDrawn) {
    lendScrollbars();
    control->setMode(EditViewMode);
    open();
    setText(lines(100));
    owner.clearLog();
    const bool was = control->setInhibitUpdates(true);
    control->getVScrollbar()->setValue(40);
    EXPECT_EQ(control->getYDisplayPosition(), -40);
    EXPECT_EQ(owner.count("ScrollChanged"), 1);
    EXPECT_EQ(owner.count("PreDisplayDraw"), 0);
    control->setInhibitUpdates(was);
}

TEST_F(Scrolling, TheWheelMovesTheBarsByFourPixelsAStep) {
    lendScrollbars();
    control->setMode(NormalViewMode);
    control->setPageWidth(20.0);
    open();
    setText(lines(100));
    control->mouseWheelScroll(control->getHScrollbar(), control->getVScrollbar(), 2, 3, 4);
    EXPECT_EQ(control->getVScrollbar()->value(), 12);
    EXPECT_EQ(control->getHScrollbar()->value(), 8);
    control->mouseWheelScroll(nullptr, control->getVScrollbar(), 5, -100, 4);
    EXPECT_EQ(control->getVScrollbar()->value(), 0) << "the bar holds its range";
}

TEST_F(Scrolling, DraggingOutsideTheDisplayScrollsByTheDistanceOutside) {
    lendScrollbars();
    control->setMode(EditViewMode);
    open();
    setText(lines(100));
    const int h = control->getDisplayHeight();
    control->scrollToMouse(10, h);
    EXPECT_EQ(control->getVScrollbar()->value(), 0) << "on the edge is inside";
    control->scrollToMouse(10, h + 7);
    EXPECT_EQ(control->getVScrollbar()->value(), 7);
    control->vScrollTo(3);
    control->scrollToMouse(10, -7);
    EXPECT_EQ(control->getVScrollbar()->value(), 0);
}

TEST_F(Scrolling, TheCaretIsBroughtIntoViewWithAMarginAndNotMovedWhenInView) {
    lendScrollbars();
    control->setMode(EditViewMode);
    control->setCaretColor(QColor(255, 0, 0));
    open();
    setText(lines(100));
    control->callGotFocus();
    doc().setInsertionPoint(1, 2, true);
    control->scrollToCaret();
    EXPECT_EQ(control->getVScrollbar()->value(), 0) << "a line near the top stays";

    doc().setInsertionPoint(60, 2, true);
    control->scrollToCaret();
    control->update(false, true);
    const auto [top, bottom] = caretRows(*control);
    const int h = control->getDisplayHeight();
    ASSERT_GE(top, 0) << "the caret is in view";
    EXPECT_LE(bottom, h - 30);
    EXPECT_GT(bottom, h - 30 - 25) << "no further than needed";

    doc().setInsertionPoint(0, 0, true);
    control->scrollToCaret();
    EXPECT_EQ(control->getVScrollbar()->value(), 0);
}

TEST_F(Scrolling, TheSelectionIsScrolledIntoViewAndStaysSelected) {
    lendScrollbars();
    control->setMode(EditViewMode);
    open();
    setText(lines(100));
    doc().selectSegment(70, 1, 72, 3);
    control->scrollToSelection();
    EXPECT_GT(control->getVScrollbar()->value(), 0);
    FTInsertionOffset start, end;
    doc().getSelectionRange(start, end);
    EXPECT_EQ(std::make_pair(start.paragraph, start.offset), std::make_pair(70, 1));
    EXPECT_EQ(std::make_pair(end.paragraph, end.offset), std::make_pair(72, 3));
}

TEST_F(Scrolling, ATickWithOnlyAScrollPendingScrollsAndClearsTheRequest) {
    lendScrollbars();
    control->setMode(EditViewMode);
    open();
    setText(lines(100));
    doc().setInsertionPoint(80, 0, true);
    owner.clearLog();
    control->requestScrollToCaret();
    control->updateDraw();
    EXPECT_GT(control->getVScrollbar()->value(), 0);
    EXPECT_FALSE(control->getScrollToCaretFlag());
    EXPECT_EQ(owner.count("PreDisplayDraw"), 1) << "the scroll's own redraw, no other";
}

TEST_F(Scrolling, AutoHiddenBarsComeAndGoWithTheContent) {
    lendScrollbars();
    control->setMode(EditViewMode);
    control->setVScrollbarAutoHide(true);
    open();
    EXPECT_TRUE(control->getVScrollbar()->isHidden());
    EXPECT_EQ(control->getDisplayWidth(), 598) << "the display took the bar's room";
    setText(lines(100));
    EXPECT_FALSE(control->getVScrollbar()->isHidden());
    EXPECT_EQ(control->getDisplayWidth(), 583);
}

// Texts set through the control, one after the other: the bar shows exactly when the text is longer
// than the display, whether that is known from its paragraphs alone or only once it is composed, and
// the lines are broken at the width the display has beside the bar or without it.
TEST_F(Scrolling, AutoHiddenBarsFitTheTextsSetInTurnAndTheLinesFitTheDisplay) {
    lendScrollbars();
    control->setMode(EditViewMode);
    control->setVScrollbarAutoHide(true);
    open();
    // A first word of 58 characters fits a line of the display without the bar and is broken beside it.
    const QString words =
        QString(58, QChar('x')) + QChar(' ') + QStringList(400, QStringLiteral("a")).join(QChar(' '));
    struct Case {
        const char* name;
        QString text;
        bool barShown;
    };
    const Case cases[] = {
        {"more paragraphs than rows", lines(1000), true},
        {"short", QStringLiteral("short"), false},
        {"few paragraphs, long once wrapped", QStringList(12, words).join(QChar(13)), true},
        {"one wrapping paragraph", words, false},
        {"many paragraphs again", lines(1000) + QChar(13) + words, true},
    };
    for (const Case& c : cases) {
        control->setText(c.text);
        EXPECT_EQ(!control->getVScrollbar()->isHidden(), c.barShown) << c.name;
        EXPECT_EQ(control->getDisplayWidth(), c.barShown ? 583 : 598) << c.name;
        const FTParagraph& last = *doc().getParagraph(doc().getParagraphCount() - 1);
        std::vector<int> composed;
        for (int i = 0; i < last.getLineCount(); ++i)
            composed.push_back(last.getLine(i)->getLength());
        doc().markAllParagraphsDirty();
        doc().compose();
        std::vector<int> fresh;
        for (int i = 0; i < last.getLineCount(); ++i)
            fresh.push_back(last.getLine(i)->getLength());
        EXPECT_EQ(composed, fresh) << c.name << ": the lines were broken at the display's width";
    }
}

TEST_F(Scrolling, ABarScrollsAlongItsLongerSideAndIgnoresChangesWithoutAControl) {
    struct Case {
        int width, height;
        bool horizontal;
    };
    for (const Case c : {Case{16, 348, false}, Case{100, 16, true}, Case{20, 20, false}}) {
        FTScrollbar bar(Qt::Vertical);
        bar.resize(c.width, c.height);
        bar.Event_Open();
        EXPECT_EQ(bar.isHorizontalScroll(), c.horizontal) << c.width << "x" << c.height;
    }
    FTScrollbar loose(Qt::Vertical);
    loose.setMaximum(50);
    loose.setValue(20); // no control: nothing to move, nothing breaks
    EXPECT_EQ(loose.value(), 20);
}

TEST_F(Scrolling, ACaretWithoutAPageSliceScrollsNothing) {
    lendScrollbars();
    control->setMode(EditViewMode);
    open();
    setText(lines(100));
    control->vScrollTo(100);
    doc().getInsertionPoint()->reset();
    control->scrollToCaret();
    EXPECT_EQ(control->getVScrollbar()->value(), 100);
}

TEST_F(Scrolling, PageViewBringsACaretOnALineNotYetDrawnIntoView) {
    lendScrollbars();
    control->setCaretColor(QColor(255, 0, 0));
    open();
    ASSERT_TRUE(control->isPageViewMode());
    setText(lines(120));
    control->callGotFocus();
    for (const int paragraph : {60, 119, 30, 0}) {
        doc().setInsertionPoint(paragraph, 2, true);
        control->scrollToCaret();
        control->update(false, true);
        const auto [top, bottom] = caretRows(*control);
        ASSERT_GE(top, 0) << "paragraph " << paragraph << " scrolled to "
                          << control->getVScrollbar()->value();
        EXPECT_LE(bottom, control->getDisplayHeight()) << paragraph;
    }
}

namespace {

// Characters 10 pixels wide where the display has the control's whole width and 8 beside the vertical bar:
// a text whose height meets the display's is longer than it without the bar and shorter beside it, so the
// layouts the bar's coming and going ask for always disagree. After a number of turns it gives in (the bar
// no longer changes what it measures), so that a control that never stops turning still comes back.
class DisagreeingControl : public TestControl {
public:
    class Narrower : public FixedWidthMeasurer {
    public:
        double width(const QString& text, const FTFontDescription& font, double scale) const override {
            return FixedWidthMeasurer::width(text, font, scale) * 0.8;
        }
    };

    const FTTextMeasurer& getTextMeasurer() const override {
        const bool beside = getVScrollbar() && !getVScrollbar()->isHidden();
        if (beside != lastBeside) {
            lastBeside = beside;
            ++turns;
        }
        return beside && turns < kGivesInAfter ? static_cast<const FTTextMeasurer&>(narrower) : wide;
    }

    static constexpr int kGivesInAfter = 40;
    FixedWidthMeasurer wide;
    Narrower narrower;
    mutable bool lastBeside = false;
    mutable int turns = 0;
};

} // namespace

// The bar comes when the text is longer than the display; beside the bar the text may come out shorter (a
// layout measures what it measures). The control settles all the same, in one pass with the bar shown, and
// goes on answering edits that bring the text's height to the display's and back.
TEST(ScrollingSettles, BarsSettleWhenTheLayoutsForAndWithoutTheBarDisagree) {
    RecordingOwner owner;
    owner.horizontalBar = new FTScrollbar(Qt::Horizontal);
    owner.horizontalBar->resize(100, 16);
    owner.verticalBar = new FTScrollbar(Qt::Vertical);
    owner.verticalBar->resize(16, 100);
    auto control = std::make_unique<DisagreeingControl>();
    control->setOwner(&owner);
    control->setTimersDrivenByHand(true);
    control->setDevicePixelRatioOverride(1.0);
    control->setDefaultFontSize(10);
    control->resize(600, 400);
    control->setMode(EditViewMode);
    control->setVScrollbarAutoHide(true);
    control->Event_Open();
    FTDocument& doc = *control->getDoc();
    const int rows = control->getDisplayHeight() / 10;
    // One line too many at 10 pixels a character, some lines too few at 8.
    const int perLine = control->getDisplayWidth() / 10;
    const QString text = QString(perLine * (rows + 1) - 1, QChar('a'));
    doc.setText(text);
    control->updateFull();
    EXPECT_FALSE(control->getVScrollbar()->isHidden()) << "the bar that came stays for the pass";
    EXPECT_LE(control->turns, 2) << "the bar came and stayed";
    EXPECT_EQ(control->getDisplayWidth(), 583) << "the display beside the bar";

    // Return and Backspace at the end take the text's height across the display's and back.
    QTest::keyClick(control.get(), Qt::Key_End, Qt::ControlModifier);
    for (int i = 0; i < 6; ++i) {
        const int before = control->turns;
        QTest::keyClick(control.get(), i % 2 == 0 ? Qt::Key_Return : Qt::Key_Backspace);
        control->getUpdateTimer()->tick();
        EXPECT_LE(control->turns - before, 3) << "edit " << i << ": at most one more layout for each turn";
        EXPECT_EQ(control->getDisplayWidth(), control->getVScrollbar()->isHidden() ? 598 : 583);
    }
    EXPECT_EQ(doc.getText(), text) << "every key reached the text";
    EXPECT_LT(control->turns, DisagreeingControl::kGivesInAfter) << "the layouts ended without giving in";
    control.reset();
    delete owner.horizontalBar;
    delete owner.verticalBar;
}
