// The system's end as the program hears it: the signal's handler only tells the event loop, where the last
// work runs once; then the program ends by that signal, and within a bound however the work goes.

#include "app/SystemEnd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

bool loopUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void (*handlerOf(int signal))(int) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

// A death test starts the test program anew for its statement: no other thread of this one is forked with it.
class SystemEndDeathTest : public ::testing::Test {
protected:
    SystemEndDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The work runs on the event loop, not inside the handler; the first signal's, once, whatever follows it: the
// system's signals again, and the author's Ctrl+C in the terminal, which would otherwise cut the work off.
// Gone, the object gives every signal back its former handling and cancels the bound.
TEST(SystemEnd, TheFirstSignalIsHeardOnTheEventLoopOnceAndLaterOnesChangeNothing) {
    const std::vector<int> touched = {SIGTERM, SIGHUP, SIGINT, SIGALRM};
    std::vector<void (*)(int)> former;
    for (const int signal : touched)
        former.push_back(handlerOf(signal));
    for (const int first : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(first));
        int work = 0;
        std::vector<int> ends;
        {
            SystemEnd end;
            end.beforeEnding([&work] { ++work; });
            end.end = [&ends](int signal) { ends.push_back(signal); };
            ASSERT_EQ(::raise(first), 0);
            EXPECT_EQ(work, 0);
            for (const int later : {SIGTERM, SIGHUP, SIGINT})
                ASSERT_EQ(::raise(later), 0);
            ASSERT_TRUE(loopUntil([&ends] { return !ends.empty(); }));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            EXPECT_EQ(work, 1);
            EXPECT_EQ(ends, std::vector<int>{first});
        }
        for (size_t i = 0; i < touched.size(); ++i)
            EXPECT_EQ(handlerOf(touched[i]), former[i]) << sigabbrev_np(touched[i]);
        EXPECT_EQ(::alarm(0), 0u) << "the bound outlived the object";
    }
}

// A program started with a signal ignored (nohup) is meant to outlive it.
TEST(SystemEnd, ASignalIgnoredAtTheStartStaysIgnored) {
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    struct sigaction former {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignored, &former), 0);
    int work = 0;
    {
        SystemEnd end;
        end.beforeEnding([&work] { ++work; });
        end.end = [](int) {};
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
        ASSERT_EQ(::raise(SIGHUP), 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    }
    EXPECT_EQ(work, 0);
    ::sigaction(SIGHUP, &former, nullptr);
}

// The program ends by the signal that ended it, after its work: whoever sent it sees it end by that signal.
// The work tells on standard error, which is all that comes back from the program the death test starts.
TEST_F(SystemEndDeathTest, TheProgramEndsByTheSignalOnceItsWorkIsDone) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        EXPECT_EXIT(
            {
                SystemEnd end;
                end.beforeEnding([] { std::fputs("the last work is done\n", stderr); });
                ::raise(signal);
                loopUntil([] { return false; });
                std::exit(0);
            },
            ::testing::KilledBySignal(signal), "the last work is done");
    }
}

// The end is bounded from the signal's arrival on: a program whose event loop never comes to it (it hangs),
// or whose last work does not finish, ends by the signal all the same, instead of waiting for a harder kill.
TEST_F(SystemEndDeathTest, TheEndIsBoundedWhenTheLoopNeverComesOrTheWorkHangs) {
    for (const bool loopRuns : {false, true}) {
        SCOPED_TRACE(loopRuns ? "the work hangs" : "no event loop");
        QElapsedTimer clock;
        clock.start();
        EXPECT_EXIT(
            {
                SystemEnd end(1s);
                end.beforeEnding([] { std::this_thread::sleep_for(30s); });
                ::raise(SIGTERM);
                if (loopRuns)
                    loopUntil([] { return false; });
                else
                    std::this_thread::sleep_for(30s);
                std::exit(0);
            },
            ::testing::KilledBySignal(SIGTERM), "");
        EXPECT_LT(clock.elapsed(), 20000);
    }
}

} // namespace
