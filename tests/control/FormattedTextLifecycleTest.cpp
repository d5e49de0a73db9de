/*
 * Follows a control through its life: opening, gaining and losing the focus, becoming read-only
 * and closing. Opening asks the owner for a document and two scroll bars, composes the text and
 * then raises Open. Closing stops the timers, raises Close while the document still exists and
 * drops the document afterwards. Gaining the focus starts the two timers and losing it stops them.
 * The order is checked through the owner's log and by tests made inside its handlers, and the last
 * test uses a window that is both parent and owner.
 */
#include "ControlTestSupport.h"

#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTTabStop.h"

// Opening, closing, the focus, read-only and the computed design-time properties.

using Lifecycle = ControlTest;

TEST_F(Lifecycle, AControlWithoutAnyHandlerOpensAloneOnAnEmptyLetterPageInPageView) {
    // This control has no owner, so nobody answers the requests for a document and bars and the
    // built-in defaults have to serve.
    FormattedText alone;
    // Opening composes the text and so has to measure it, which is why the measurer is in place
    // first.
    alone.setTextMeasurer(&measurer);
    alone.setTimersDrivenByHand(true);
    alone.Event_Open();
    ASSERT_NE(alone.getDoc(), nullptr);
    EXPECT_TRUE(alone.isPageViewMode());
    EXPECT_EQ(alone.getDoc()->getPageWidth(), 8.5);
    EXPECT_EQ(alone.getDoc()->getPageHeight(), 11.0);
    // An empty document still has one paragraph, of length 0, which gives the caret a place to
    // stand.
    EXPECT_EQ(alone.getDoc()->getParagraphCount(), 1);
    EXPECT_EQ(alone.getDoc()->getLength(), 0);
    EXPECT_FALSE(alone.getUndoManager()->isUndoable());
    // With no owner to lend them there are no bars, so null is a normal result of both getters.
    EXPECT_EQ(alone.getHScrollbar(), nullptr);
    EXPECT_EQ(alone.getVScrollbar(), nullptr);
    EXPECT_TRUE(alone.isInitialized());
    EXPECT_GE(alone.getDoc()->getNumberOfPages(), 1);
}

TEST_F(Lifecycle, OpeningAsksForTheBarsThenRaisesOpenAfterComposingAndNoCaretMove) {
    lendScrollbars();
    // The tests sit inside the handler because, once Event_Open has returned, it can no longer be
    // told whether composing came before or after Open.
    owner.onOpen = [](FormattedText& c) {
        // The document is composed and the caret at its start when the owner hears Open.
        EXPECT_FALSE(c.getDoc()->hasDirtyParagraphs());
        EXPECT_EQ(c.getDoc()->getInsertionOffset().paragraph, 0);
        EXPECT_TRUE(c.isInitialized());
    };
    control->Event_Open();
    const QStringList expected = {"NewDocument", "GetHorizontalScrollbar", "GetVerticalScrollbar"};
    // The first three entries are compared in their order. Whatever follows them in the log is
    // left open here.
    EXPECT_EQ(owner.log.mid(0, 3), expected);
    EXPECT_EQ(owner.count("Open"), 1);
    // Putting the caret at the start is part of opening and is not reported as a move.
    EXPECT_EQ(owner.count("InsertionPointChanged"), 0);
    EXPECT_EQ(control->getHScrollbar(), owner.horizontalBar.data());
    // The lent bar becomes a child widget of the control, whoever its parent was before.
    EXPECT_EQ(control->getVScrollbar()->parentWidget(), control.get());
    // A second opening does nothing.
    control->Event_Open();
    EXPECT_EQ(owner.count("Open"), 1);
}

TEST_F(Lifecycle, TheOwnersDocumentIsTakenAndEmptied) {
    FTDocument* made = nullptr;
    owner.onNewDocument = [&](FormattedText& c) {
        auto document = std::make_unique<FTDocument>(&c, QColor(1, 2, 3));
        // Ownership leaves with the returned unique_ptr, so a raw pointer is kept to recognise the
        // document later.
        made = document.get();
        return document;
    };
    control->Event_Open();
    EXPECT_EQ(control->getDoc(), made);
    EXPECT_EQ(doc().getParagraphCount(), 1);
}

TEST_F(Lifecycle, ClosingStopsTheTimersBeforeCloseAndDropsTheDocumentAfterIt) {
    // Real timers are wanted here, so that one of them is running when the close begins.
    control->setTimersDrivenByHand(false);
    open();
    control->callGotFocus();
    ASSERT_TRUE(control->getUpdateTimer()->isRunning());
    // The state tested here, timers gone but document and undo manager present, holds while Close
    // is being raised and can be seen from this handler.
    owner.onClose = [](FormattedText& c) {
        // The document and undo manager still exist, but no timer can tick into the closing control.
        EXPECT_NE(c.getDoc(), nullptr);
        EXPECT_NE(c.getUndoManager(), nullptr);
        EXPECT_EQ(c.getUpdateTimer(), nullptr);
        EXPECT_EQ(c.getInsertionPointTimer(), nullptr);
    };
    control->Event_Close();
    EXPECT_EQ(owner.count("Close"), 1);
    // From here on both getters return null, so a caller that may run after a close has to test
    // for it.
    EXPECT_EQ(control->getDoc(), nullptr);
    EXPECT_EQ(control->getUndoManager(), nullptr);
    // Requests after closing are harmless, and a second close raises nothing.
    control->update(true, true);
    control->updateDraw();
    control->Event_Close();
    EXPECT_EQ(owner.count("Close"), 1);
}

TEST_F(Lifecycle, AControlThatNeverOpenedClosesSilently) {
    control->Event_Close();
    // Destroying the control must not raise the event either, so this is done before the count.
    control.reset();
    EXPECT_EQ(owner.count("Close"), 0);
}

TEST_F(Lifecycle, AnOwnerDestroyedFirstIsForgottenByItsControl) {
    auto shortLived = std::make_unique<RecordingOwner>();
    control->setOwner(shortLived.get());
    control->Event_Open();
    // The owner's destruction clears the control's pointer to it. A pointer left behind would be
    // followed when Close is raised below.
    shortLived.reset();
    EXPECT_EQ(control->getOwner(), nullptr);
    control->Event_Close(); // raises Close into nobody
}

TEST_F(Lifecycle, FocusStartsAndStopsTheTimersAroundItsEvents) {
    open();
    control->callGotFocus();
    EXPECT_TRUE(control->getFocusState());
    EXPECT_TRUE(control->getUpdateTimer()->isRunning());
    EXPECT_TRUE(control->getInsertionPointTimer()->isRunning());
    // Just these two names are picked from the log, so other events around a focus change do not
    // disturb the comparison.
    EXPECT_EQ(owner.named({"GotFocus", "LostFocus"}), QStringList{"GotFocus"});

    // Losing the focus stops the timers but keeps the objects, so the pointers can still be used.
    // After Event_Close they are null.
    control->Event_LostFocus();
    EXPECT_FALSE(control->getFocusState());
    EXPECT_FALSE(control->getUpdateTimer()->isRunning());
    EXPECT_FALSE(control->getInsertionPointTimer()->isRunning());
    EXPECT_EQ(owner.named({"GotFocus", "LostFocus"}), (QStringList{"GotFocus", "LostFocus"}));
}

namespace {

// A control whose completion pop-up can be marked as showing.
class PopupControl : public FormattedText {
public:
    // Sets the flag directly, so the case can be tested without opening a real pop-up.
    void setPopupShowing(bool showing) { m_bAutoCompleteVisible = showing; }
};

} // namespace

TEST_F(Lifecycle, LosingTheFocusToTheCompletionPopupIsIgnored) {
    PopupControl popup;
    popup.setTimersDrivenByHand(true);
    popup.setAutoComplete(true);
    popup.Event_Open();
    popup.callGotFocus();
    popup.setPopupShowing(true);
    // The pop-up takes the focus in the middle of typing, so this loss has to leave the focus
    // state and the timers as they were.
    popup.Event_LostFocus();
    EXPECT_TRUE(popup.getFocusState());
    EXPECT_TRUE(popup.getUpdateTimer()->isRunning());
    popup.setPopupShowing(false);
    // With the flag down, the same call counts as a real loss of the focus.
    popup.Event_LostFocus();
    EXPECT_FALSE(popup.getFocusState());
}

TEST_F(Lifecycle, ReadOnlyTakesThePictureOutOfResizeModeOnce) {
    control->setAllowPictures(true);
    open();
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    auto picture = std::make_shared<FTPicture>(control.get(), image, true, true);
    doc().insertPicture(picture);
    control->update(true, true);
    doc().setResizePicture(picture, doc().getParagraph(0));
    ASSERT_TRUE(doc().isInResizeMode());
    // Inserting the picture and entering resize mode may have drawn already. With the log cleared,
    // the one draw counted below belongs to the switch to read-only.
    owner.clearLog();

    control->setReadOnly(true);
    EXPECT_TRUE(control->ReadOnly());
    EXPECT_FALSE(doc().isInResizeMode());
    EXPECT_EQ(owner.count("PreDisplayDraw"), 1);
    // The same value again changes nothing, not even the display.
    control->setReadOnly(true);
    EXPECT_EQ(owner.count("PreDisplayDraw"), 1);
    // A read-only control lets no picture into resize mode.
    doc().setResizePicture(picture, doc().getParagraph(0));
    EXPECT_FALSE(doc().isInResizeMode());
}

TEST_F(Lifecycle, ComputedPropertiesHoldTheirValues) {
    FormattedText fresh;
    // A new control reads 0 and an empty name. The substitutes 12 and Arial appear once a setter
    // has been called, even with 0 or an empty name.
    EXPECT_EQ(fresh.DefaultFontSize(), 0);
    EXPECT_EQ(fresh.DefaultFont(), QString());
    EXPECT_EQ(fresh.DefaultTabStop(), 0.5);

    struct SizeCase {
        int set;
        int read;
    };
    // Zero and negative sizes are replaced by 12, while 9 is kept as it is.
    for (const SizeCase c : {SizeCase{0, 12}, SizeCase{-5, 12}, SizeCase{9, 9}}) {
        fresh.setDefaultFontSize(c.set);
        EXPECT_EQ(fresh.DefaultFontSize(), c.read) << c.set;
    }
    struct FontCase {
        const char* set;
        const char* read;
    };
    // Names are trimmed, and one that contains "system", in the capitals of either case here,
    // gives way to Arial, as does an empty one. "smallSYSTEM" is replaced, while "  Monaco " just
    // loses its spaces.
    for (const FontCase c : {FontCase{" System ", "Arial"}, FontCase{"smallSYSTEM", "Arial"},
                             FontCase{"", "Arial"}, FontCase{"  Monaco ", "Monaco"}}) {
        fresh.setDefaultFont(QString::fromUtf8(c.set));
        EXPECT_EQ(fresh.DefaultFont(), QString::fromUtf8(c.read)) << c.set;
    }
    for (const double bad : {0.0, -1.0}) {
        // An interval of zero or less could not move from one tab stop to the next, so 0.5 stands
        // in for it.
        fresh.setDefaultTabStop(bad);
        EXPECT_EQ(fresh.DefaultTabStop(), 0.5) << bad;
    }
}

TEST_F(Lifecycle, ANewTabIntervalLaysTheDocumentsStopsAtOnce) {
    open();
    // The document exists already, so its stops must be laid again. They are multiples of the
    // interval, 0.25 and 0.5, where the default interval would put the first one at 0.5.
    control->setDefaultTabStop(0.25);
    const auto& stops = doc().getDefaultTabStops();
    ASSERT_GE(stops.size(), 2u);
    EXPECT_DOUBLE_EQ(stops[0]->getTabStop(), 0.25);
    EXPECT_DOUBLE_EQ(stops[1]->getTabStop(), 0.5);
}

TEST_F(Lifecycle, TheDesignTimeColoursReachTheDocument) {
    // Both colours are set before there is a document, so opening has to carry them over to it.
    control->setDefaultTextColor(QColor(0x12, 0x34, 0x56));
    // The components divide by 8, so seven eighths come out whole: 80 gives 70, 160 gives 140 and
    // 240 gives 210.
    control->setBackgroundColor(QColor(80, 160, 240));
    open();
    EXPECT_EQ(doc().getDefaultParagraphStyle()->getTextColor(), QColor(0x12, 0x34, 0x56));
    // The page-border shades are the background darkened in eighths, the lightest 7/8 of it.
    EXPECT_EQ(doc().getPageBorderColor(6), QColor(70, 140, 210));
}

namespace {

// A window that embeds a control the way the document windows do: it lends two bars, hears the
// control's events, and owns the control as a child widget.
class EmbeddingWindow : public QWidget, public FormattedTextOwner {
public:
    // The bars and the control are children of the window, so Qt deletes them and the raw pointers
    // need no delete. The control is not opened here; showing the window does that.
    EmbeddingWindow() {
        horizontal = new FTScrollbar(Qt::Horizontal, this);
        vertical = new FTScrollbar(Qt::Vertical, this);
        control = new FormattedText(this);
        // Being the parent widget does not make the window the owner. It is set before the first
        // show, because opening asks the owner for the bars.
        control->setOwner(this);
        control->setTimersDrivenByHand(true);
        control->setMode(EditViewMode);
        control->setGeometry(5, 5, 300, 200);
        // Leaves 5 pixels on each side of the control: 5 + 300 + 5 across and 5 + 200 + 5 down.
        resize(310, 210);
    }
    FTScrollbar* GetHorizontalScrollbar(FormattedText&) override { return horizontal; }
    FTScrollbar* GetVerticalScrollbar(FormattedText&) override { return vertical; }
    void ScrollChanged(FormattedText&, int y, int) override { lastScroll = y; }
    void Close(FormattedText&) override { ++closes; }

    FTScrollbar* horizontal;
    FTScrollbar* vertical;
    FormattedText* control;
    int lastScroll = 0;
    int closes = 0;
};

} // namespace

TEST(EmbeddedControl, OpensWhenItsWindowShowsScrollsThroughTheBarAndGoesWithTheWindow) {
    auto window = std::make_unique<EmbeddingWindow>();
    window->show();
    FormattedText& control = *window->control;
    ASSERT_TRUE(control.isInitialized()) << "showing opened it";
    EXPECT_EQ(control.getVScrollbar(), window->vertical);
    EXPECT_EQ(window->vertical->parentWidget(), &control);
    // QRect::right() is the last column inside the rectangle, hence the width less 1. The bar is a
    // child of the control by now, so its geometry is in the control's coordinates.
    EXPECT_EQ(window->vertical->geometry().right(), control.width() - 1) << "along the right edge";
    // 200 paragraphs overflow a control 200 pixels high. updateFull then composes them, so the bar
    // has room to go to 60.
    control.getDoc()->setText(QStringList(200, QStringLiteral("line")).join(QChar(13)));
    control.updateFull();
    window->vertical->setValue(60);
    // The reported position is that of the text and runs against the bar: 60 pixels down is -60.
    EXPECT_EQ(window->lastScroll, -60);
    control.Event_Close();
    EXPECT_EQ(window->closes, 1);

    // A window deleted with its control still open: the window's part goes first, its control (a
    // child) after it, and nothing reaches the owner that is gone.
    auto open = std::make_unique<EmbeddingWindow>();
    open->show();
    ASSERT_TRUE(open->control->isInitialized());
    // C++ destroys base classes in the reverse of their declared order. The FormattedTextOwner
    // part therefore goes before the QWidget part, which deletes the control, so a Close raised by
    // that control must find its owner pointer cleared.
    open.reset();
}
