#pragma once

#include <QObject>
#include <QTimer>

class FormattedText;

// A repeating timer of the editing control. It runs on the event loop, or, when driven by hand,
// only keeps its running state and ticks when its owner (a test, a benchmark) calls tick(); so no
// test ever waits for a period.
class FTControlTimer : public QObject {
public:
    FTControlTimer(FormattedText* control, int periodMilliseconds);
    ~FTControlTimer() override;

    int period() const { return periodMs; }
    bool isRunning() const { return running; }
    // Switches between the event loop and ticks by hand; a running timer keeps running.
    void setDrivenByHand(bool byHand);
    bool isDrivenByHand() const { return byHand; }

    // One tick, as the event loop delivers it.
    virtual void tick() = 0;

protected:
    // The platform timer's mode: repeating or off.
    void setRepeating(bool repeating);

    FormattedText* parentControl = nullptr;

private:
    QTimer timer;
    int periodMs = 0;
    bool running = false;
    bool byHand = false;
};

// The deferred redraw: every 55 ms it serves the redraw and scroll requests that edits left. Starting
// and stopping it each update the control at once, so a request pending when the focus goes is
// served then.
//
// A request need not wait for the period: serveSoon serves it on the next pass of the event loop,
// after the input that arrived with it, so that a key is on screen within a frame and keys that
// arrive together are drawn once. Driven by hand, only ticks serve requests.
class FTUpdateTimer : public FTControlTimer {
public:
    static constexpr int kPeriod = 55;

    explicit FTUpdateTimer(FormattedText* control);

    void start();
    void stop();
    void tick() override;
    // One tick on the next pass of the event loop while the timer runs there; any number of calls
    // before it make one tick.
    void serveSoon();

private:
    bool soonPending = false;
};

// The caret blink: shown and hidden every 333 ms. After start the caret shows for two periods
// before it is first hidden.
class FTInsertionPointTimer : public FTControlTimer {
public:
    static constexpr int kPeriod = 333;

    explicit FTInsertionPointTimer(FormattedText* control);

    void start();
    void stop();
    void tick() override;

    // The caret state the next tick shows.
    bool nextState() const { return state; }

private:
    bool state = false;
};

// Composition in slices: while the document has paragraphs waiting to be composed (a long text after a
// new width or when it was opened), every pass of the event loop composes a slice of them, well under a
// frame, until none waits. Driven by hand, only ticks compose.
class FTCompositionTimer : public FTControlTimer {
public:
    explicit FTCompositionTimer(FormattedText* control);

    // Runs until no paragraph waits; starting it again while it runs changes nothing.
    void start();
    void stop();
    void tick() override;
};
