#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QSocketNotifier;

// The system's word that the program is to end: SIGTERM (a shutdown, a task manager's End) and
// SIGHUP (the terminal that started it was closed). The signal's handler only writes the signal's number into
// a pipe; the program hears of it on its event loop, does there what has to be done before it goes, and then
// ends by that same signal, so that whoever sent it sees the program end by it.
//
// From the first such signal on, the end is bounded: a program whose event loop never comes to it (it hangs)
// or whose last writes do not finish ends by the signal after `bound` all the same. A save under way then
// (Unfinished::Save: a document's save that holds the event loop, a backup copy on a slow disk) is given
// until `boundForASave` after the signal instead, within the time a system's stop gives before it kills
// (systemd: 90 s), and the work follows it; a save that outlasts that too is cut off, and the files under
// way go (Unfinished::removeFiles): its temporary file, never the document, which keeps what it held. Further
// signals, Ctrl+C in the terminal (SIGINT) included, neither hasten nor cut off the end meanwhile. A signal
// that the program was started with ignored (nohup) stays ignored. One object at a time; it gives the signals
// back their former handling when it goes.
class SystemEnd : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds defaultBound{10};
    // systemd kills a service 90 s after its stop signal unless told otherwise; this leaves a margin.
    static constexpr std::chrono::seconds defaultBoundForASave{80};

    explicit SystemEnd(std::chrono::seconds bound = defaultBound,
                       std::chrono::seconds boundForASave = defaultBoundForASave, QObject* parent = nullptr);
    ~SystemEnd() override;
    SystemEnd(const SystemEnd&) = delete;
    SystemEnd& operator=(const SystemEnd&) = delete;

    // What the program does on its event loop between the signal and its end (none by default).
    void beforeEnding(std::function<void()> work);

    // How the program ends once that work is done: endBy, unless a test puts another in its place.
    std::function<void(int signal)> end = &SystemEnd::endBy;

    // Ends the process by `signal`, as the signal's default action does, once the files of work under way
    // are removed. Safe inside a signal handler.
    [[noreturn]] static void endBy(int signal);

    // Keeps a write to an output whose reader has gone (the terminal closed under `program | tee log`) from
    // ending the program: it fails instead, as any other write may. The programs it starts get the signal's
    // default action back (so does Qt for those it starts, also once the preview's browser engine has set
    // the signal to be ignored in the program). Called first thing in main, before anything is written.
    static void outliveClosedOutputs();

private:
    void heard();

    QSocketNotifier* notifier = nullptr;
    std::function<void()> work;
};
