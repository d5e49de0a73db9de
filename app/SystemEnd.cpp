#include "app/SystemEnd.h"

#include "platform/Unfinished.h"

#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <string>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// What the handlers read: set before a handler of ours can run, let go only after none can any more. A
// handler may touch nothing else.
int pipeEnds[2] = {-1, -1};
std::atomic<int> firstSignal{0};
unsigned boundSeconds = 10;
// What the bound grows by when it runs out while a save is under way; 0 once it has grown.
std::atomic<unsigned> saveSeconds{0};
bool interruptTakenAtTheEnd = false;

// The signals that end the program by the system's word, and their handling before this program took them.
struct Taken {
    int signal;
    struct sigaction former;
    bool taken;
};
Taken ending[] = {{SIGTERM, {}, false}, {SIGHUP, {}, false}};
struct sigaction formerInterrupt {};
struct sigaction formerAlarm {};

void outOfTime(int) {
    // A save cut off now would lose the words it was writing, which the end's work would otherwise copy
    // once the save has returned to the event loop.
    if (Unfinished::savesUnderWay()) {
        if (const unsigned more = saveSeconds.exchange(0); more > 0) {
            ::alarm(more);
            return;
        }
    }
    SystemEnd::endBy(firstSignal.load());
}

// A write to a pipe or socket whose reader has gone fails with EPIPE instead of ending the process. A handler
// rather than SIG_IGN: a caught signal is reset to its default by exec, an ignored one would be inherited.
void closedOutput(int) {}

void install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = handler;
    // A system call the signal comes in the middle of goes on, rather than failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

void heardSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    if (firstSignal.compare_exchange_strong(none, signal)) {
        // From now on the end is bounded, and the author's Ctrl+C in the terminal no longer cuts it off.
        install(SIGALRM, outOfTime);
        ::alarm(boundSeconds);
        if (interruptTakenAtTheEnd)
            install(SIGINT, heardSignal);
        const auto number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
    }
    errno = savedErrno;
}

} // namespace

SystemEnd::SystemEnd(std::chrono::seconds bound, std::chrono::seconds boundForASave, QObject* parent)
    : QObject(parent) {
    Q_ASSERT_X(pipeEnds[0] < 0, "SystemEnd", "one at a time");
    // Non-blocking, so that a handler never waits on the pipe; not handed to the programs the program starts.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("The system's end cannot be heard (%s): it ends the program at once.", std::strerror(errno));
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    boundSeconds = static_cast<unsigned>(std::max<std::chrono::seconds::rep>(1, bound.count()));
    saveSeconds =
        static_cast<unsigned>(std::max<std::chrono::seconds::rep>(0, (boundForASave - bound).count()));
    firstSignal = 0;
    ::sigaction(SIGINT, nullptr, &formerInterrupt);
    ::sigaction(SIGALRM, nullptr, &formerAlarm);
    interruptTakenAtTheEnd = formerInterrupt.sa_handler != SIG_IGN;
    notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SystemEnd::heard);
    for (Taken& signal : ending) {
        ::sigaction(signal.signal, nullptr, &signal.former);
        // Started with it ignored (nohup): whoever started the program wants it to outlive that signal.
        signal.taken = signal.former.sa_handler != SIG_IGN;
        if (signal.taken)
            install(signal.signal, heardSignal);
    }
}

SystemEnd::~SystemEnd() {
    if (pipeEnds[0] < 0)
        return;
    for (Taken& signal : ending) {
        if (signal.taken)
            ::sigaction(signal.signal, &signal.former, nullptr);
        signal.taken = false;
    }
    if (firstSignal.load() != 0) {
        ::alarm(0);
        ::sigaction(SIGINT, &formerInterrupt, nullptr);
        ::sigaction(SIGALRM, &formerAlarm, nullptr);
    }
    delete notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void SystemEnd::beforeEnding(std::function<void()> lastWork) {
    work = std::move(lastWork);
}

void SystemEnd::heard() {
    unsigned char number = 0;
    if (::read(pipeEnds[0], &number, 1) != 1)
        return;
    notifier->setEnabled(false);
    const int signal = number;
    // The end goes on whatever the work meets: a box telling of an error here would wait for an author who
    // may be gone. The work comes before any word in the log, which may go to an output that has gone.
    std::optional<std::string> failure;
    try {
        if (work)
            work();
    } catch (const std::exception& thrown) {
        failure = thrown.what();
    } catch (...) {
        failure = "an unknown error";
    }
    if (const char* name = sigabbrev_np(signal))
        qInfo("Ending on SIG%s.", name);
    if (failure)
        qCritical("Before the end: %s", failure->c_str());
    end(signal);
}

void SystemEnd::endBy(int signal) {
    Unfinished::removeFiles();
    struct sigaction standard {};
    sigemptyset(&standard.sa_mask);
    standard.sa_handler = SIG_DFL;
    ::sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // A signal whose default action does not end the process.
    ::_exit(128 + signal);
}

void SystemEnd::outliveClosedOutputs() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = closedOutput;
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}
