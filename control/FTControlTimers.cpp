/*
 * Drives the control's periodic work: a base timer keeps the wanted running state apart from the
 * platform timer, and the derived timers turn each tick into a redraw, a caret change or a slice
 * of composition.
 */
#include "control/FTControlTimers.h"

#include "control/FormattedText.h"

FTControlTimer::FTControlTimer(FormattedText* control, int periodMilliseconds)
    : parentControl(control), periodMs(periodMilliseconds) {
    timer.setInterval(periodMs);
    timer.setSingleShot(false);
    QObject::connect(&timer, &QTimer::timeout, this, [this] { tick(); });
}

FTControlTimer::~FTControlTimer() {
    timer.stop();
}

void FTControlTimer::setDrivenByHand(bool value) {
    byHand = value;
    if (byHand)
        timer.stop();
    else if (running)
        timer.start();
}

// The wanted state is recorded even while ticks come by hand, so that setDrivenByHand(false) knows
// whether to start the platform timer.
void FTControlTimer::setRepeating(bool repeating) {
    running = repeating;
    if (running && !byHand)
        timer.start();
    else
        timer.stop();
}

FTUpdateTimer::FTUpdateTimer(FormattedText* control) : FTControlTimer(control, kPeriod) {}

void FTUpdateTimer::start() {
    setRepeating(true);
    parentControl->update(true, true);
}

void FTUpdateTimer::stop() {
    setRepeating(false);
    parentControl->update(true, true);
}

void FTUpdateTimer::tick() {
    parentControl->updateDraw();
}

void FTUpdateTimer::serveSoon() {
    if (soonPending || !isRunning() || isDrivenByHand())
        return;
    soonPending = true;
    // Posted behind the events already waiting, so that a burst of keys is handled before it draws;
    // a timer stopped or driven by hand meanwhile has served the request already or leaves it to
    // its ticks.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the tick, so that a request made during the drawing can post another
            // one.
            soonPending = false;
            if (isRunning() && !isDrivenByHand())
                tick();
        },
        Qt::QueuedConnection);
}

FTInsertionPointTimer::FTInsertionPointTimer(FormattedText* control) : FTControlTimer(control, kPeriod) {}

void FTInsertionPointTimer::start() {
    setRepeating(true);
    parentControl->blinkCaret(true);
    // The first tick, at 333 ms, therefore shows the caret again, and the second, at 666 ms, hides
    // it.
    state = true;
}

void FTInsertionPointTimer::stop() {
    setRepeating(false);
    parentControl->blinkCaret(false);
    state = false;
}

void FTInsertionPointTimer::tick() {
    parentControl->blinkCaret(state);
    state = !state;
}

// An interval of 0 makes a QTimer fire on each pass of the event loop.
FTCompositionTimer::FTCompositionTimer(FormattedText* control) : FTControlTimer(control, 0) {}

void FTCompositionTimer::start() {
    if (!isRunning())
        setRepeating(true);
}

void FTCompositionTimer::stop() {
    setRepeating(false);
}

void FTCompositionTimer::tick() {
    // A false answer from composeSlice ends the run; start must be called again for later work.
    if (!parentControl->composeSlice())
        stop();
}
