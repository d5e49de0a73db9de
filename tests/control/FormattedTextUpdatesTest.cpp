/*
 * Checks when a control composes and draws, by recording each call of the immediate update and
 * counting the owner's drawing notices. A plain request just sets a flag, which the redraw timer,
 * a direct call or the loss of focus then serves through the immediate form. The fixture opens the
 * control with its timers driven by hand, so time passes only when a test ticks them, and then
 * clears both records so that the opening does not count. One test hands the redraw timer back to
 * the event loop to see how queued keys share a drawing.
 */
#include "ControlTestSupport.h"

// The deferred redraw, the immediate update, the two timers and the timing report.

namespace {

// A control that records its immediate updates, as a subclass that recolours before composing
// would see them.
class CountingControl : public FormattedText {
public:
    // The call is recorded before it is passed on, so an entry proves that an update was asked
    // for, not that anything was drawn. This override would also hide the base's other overloads;
    // the using declaration below keeps the call without arguments available.
    void update(bool compose, bool redraw) override {
        immediate.emplace_back(compose, redraw);
        FormattedText::update(compose, redraw);
    }
    using FormattedText::update;
    std::vector<std::pair<bool, bool>> immediate;
    // Reads the blink state held by the insertion point, not the pixels on the display.
    bool caretShown() const { return getDoc()->getInsertionPoint()->getCaretState(); }
};

class Updates : public ::testing::Test {
protected:
    void SetUp() override {
        control.setOwner(&owner);
        control.setTextMeasurer(&measurer);
        control.setTimersDrivenByHand(true);
        control.setDevicePixelRatioOverride(1.0);
        control.setMode(EditViewMode);
        control.resize(300, 200);
        control.Event_Open();
        control.immediate.clear();
        owner.clearLog();
    }
    // The measurer and the owner are declared before the control because it is given their
    // addresses: members are destroyed in reverse order, so both outlive it.
    FixedWidthMeasurer measurer;
    RecordingOwner owner;
    CountingControl control;
};

} // namespace

TEST_F(Updates, RequestsWaitForTheTimerAndAreLostWhileInhibited) {
    control.update();
    EXPECT_TRUE(control.getUpdateFlag());
    EXPECT_TRUE(control.immediate.empty()) << "a request neither composes nor draws";

    // Serves the pending request at once and clears the flag. Whether it composes depends on the
    // dirty paragraphs: none here, one after the insertion below.
    control.updateDraw();
    ASSERT_EQ(control.immediate.size(), 1u);
    EXPECT_EQ(control.immediate[0], std::make_pair(false, true)) << "nothing dirty: a redraw only";
    EXPECT_FALSE(control.getUpdateFlag());

    control.getDoc()->insertString(QStringLiteral("abc"), nullptr);
    control.update();
    control.updateDraw();
    EXPECT_EQ(control.immediate.back(), std::make_pair(true, true)) << "a dirty paragraph composes";

    // The setter returns the previous state, which lets a caller restore it later, as the last
    // line of this test does.
    const bool was = control.setInhibitUpdates(true);
    EXPECT_FALSE(was);
    control.update();
    EXPECT_FALSE(control.getUpdateFlag()) << "the request is lost";
    control.update(true, true);
    // The two drawings are those of the earlier updateDraw calls. The recorded list would not do
    // here, since it gains an entry even for an inhibited update.
    EXPECT_EQ(owner.count("PreDisplayDraw"), 2) << "the immediate form does nothing either";
    EXPECT_TRUE(control.setInhibitUpdates(was));
}

TEST_F(Updates, TheCaretShowsForTwoPeriodsAfterTheFocusComesThenBlinks) {
    control.callGotFocus();
    FTInsertionPointTimer& blink = *control.getInsertionPointTimer();
    EXPECT_EQ(blink.period(), 333);
    EXPECT_EQ(control.getUpdateTimer()->period(), 55);
    EXPECT_TRUE(control.caretShown());
    std::vector<bool> shown;
    // The first tick leaves the caret shown, which completes the two periods; the second hides it,
    // and from then on each tick flips it.
    for (int tick = 0; tick < 5; ++tick) {
        blink.tick();
        shown.push_back(control.caretShown());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false, true}));
}

TEST_F(Updates, TheCaretKeepsItsStateWhereItMayNotBlink) {
    control.callGotFocus();
    ASSERT_TRUE(control.caretShown());
    control.getDoc()->insertString(QStringLiteral("abcdef"), nullptr);
    control.update(true, true);

    struct Case {
        const char* name;
        std::function<void()> enter;
        std::function<void()> leave;
    };
    // Each row enters a state in which blinking is refused and then leaves it, so that the next
    // row starts from a caret that can blink.
    const std::vector<Case> cases = {
        {"read-only", [&] { control.setReadOnly(true); }, [&] { control.setReadOnly(false); }},
        {"selection", [&] { control.getDoc()->selectSegment(0, 1, 0, 3); },
         [&] { control.getDoc()->setSelectionRange(); }},
        {"no focus", [&] { control.callLostFocus(); }, [&] { control.callGotFocus(); }},
    };
    for (const Case& c : cases) {
        control.blinkCaret(true);
        ASSERT_TRUE(control.caretShown()) << c.name;
        c.enter();
        // Read after entering the state, because entering may itself change the caret. Asking for
        // the opposite value then shows a refusal whether the caret was shown or hidden.
        const bool before = control.caretShown();
        control.blinkCaret(!before);
        EXPECT_EQ(control.caretShown(), before) << c.name;
        c.leave();
    }
}

TEST_F(Updates, LosingTheFocusServesAPendingRedrawAtOnce) {
    control.callGotFocus();
    // Drops what gaining the focus recorded, so the first entry below belongs to the loss of
    // focus.
    control.immediate.clear();
    control.update();
    control.callLostFocus();
    ASSERT_FALSE(control.immediate.empty());
    EXPECT_EQ(control.immediate.front(), std::make_pair(true, true)) << "the redraw timer's stop";
    EXPECT_FALSE(control.getUpdateFlag());
}

TEST_F(Updates, AFreshTimingReportCountsNothingAndAveragesZero) {
    const QString expected =
        QStringLiteral("Key strokes = 0 Total time = 0.000000000 Average Time = 0.000000000\n"
                       "Updates = 0 Total time = 0.000000000 Average Time = 0.000000000\n");
    // With a count of zero the averages must still print as zero, not as the result of a division
    // by zero.
    EXPECT_EQ(control.getOptimizationData(), expected);
    control.clearKeyStrokeTiming();
    EXPECT_EQ(control.getOptimizationData(), expected);
}

TEST_F(Updates, RefreshAndAFullUpdateComposeAndRedrawAtOnce) {
    control.Refresh(false);
    control.updateFull();
    EXPECT_EQ(control.immediate, (std::vector<std::pair<bool, bool>>{{true, true}, {true, true}}));
    EXPECT_FALSE(control.getDoc()->hasDirtyParagraphs());
}

TEST_F(Updates, KeysAreDrawnOnTheNextPassOfTheEventLoopOnceForKeysThatCameTogether) {
    control.callGotFocus();
    // The redraw timer runs on the event loop, as in the program; its period never passes here.
    control.setTimersDrivenByHand(false);
    // The blink timer stays under manual control, so a blink cannot add a drawing to the count.
    control.getInsertionPointTimer()->setDrivenByHand(true);
    owner.clearLog();
    for (int i = 0; i < 3; ++i) {
        // Posted, not sent, so that all six events are queued before any is handled. The event
        // queue owns the posted events and deletes them.
        QCoreApplication::postEvent(
            &control, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
        QCoreApplication::postEvent(
            &control, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    }
    // A pass handles what is waiting; the redraw asked for by the first key waits behind the other two.
    for (int pass = 0; pass < 3 && (control.getUpdateFlag() || control.getDoc()->getText().size() < 3);
         ++pass)
        QCoreApplication::processEvents();
    EXPECT_EQ(control.getDoc()->getText(), QStringLiteral("aaa"));
    EXPECT_FALSE(control.getUpdateFlag()) << "served without waiting for the redraw timer";
    EXPECT_FALSE(control.getScrollToCaretFlag());
    EXPECT_EQ(owner.count("PreDisplayDraw"), 1) << "three keys, one drawing";
    control.setTimersDrivenByHand(true);
}

TEST_F(Updates, ARequestDrivenByHandWaitsForTheTick) {
    control.callGotFocus();
    control.update();
    // Running the event loop must not serve the request in this mode; the tick does.
    QCoreApplication::processEvents();
    EXPECT_TRUE(control.getUpdateFlag());
    control.getUpdateTimer()->tick();
    EXPECT_FALSE(control.getUpdateFlag());
}
