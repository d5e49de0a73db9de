// The system's end as the program hears it: the signal's handler only tells the event loop, where the last
// work runs once; then the program ends by that signal, and within a bound however the work goes.

#include "app/SystemEnd.h"

#include "editor/MarkdownClass.h"
#include "platform/AtomicSave.h"
#include "platform/SaveJournal.h"
#include "support/FaultInjection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <sys/wait.h>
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

// Runs `body` in a forked child, which is to end by a signal, and gives back its wait status.
int endOfChild(const std::function<void()>& body, int timeoutMs = 30000) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    return child < 0 ? 0 : faults::waitForChild(child, timeoutMs);
}

bool endedBy(int status, int signal) {
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

std::string contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(no file)");
}

// The names in `folder`, hidden ones included, one after another.
std::string namesIn(const QDir& folder) {
    return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(QStringLiteral(" "))
        .toStdString();
}

// Whether SIGPIPE is ignored or caught, as the status of the process `pid` lists it.
bool pipeSignalTaken(const std::string& status) {
    bool taken = false;
    for (const QByteArray& line : QByteArray::fromStdString(status).split('\n')) {
        if (line.startsWith("SigIgn:") || line.startsWith("SigCgt:"))
            taken = taken || (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGPIPE - 1) & 1u) != 0;
    }
    return taken;
}

// A write to an output whose reader has gone (the terminal closed under `quorvelauthor 2>&1 | tee log`) fails
// instead of ending the program. The programs it starts (the preview's scripts with QProcess, the dictionary
// and the desktop's opener detached) get the signal's default back, also once the preview's browser engine
// has set it to be ignored in the program.
TEST(SystemEnd, AClosedOutputDoesNotEndTheProgramAndWhatItStartsHasTheDefault) {
    const int status = endOfChild([] {
        SystemEnd::outliveClosedOutputs();
        int ends[2];
        if (::pipe(ends) != 0)
            ::_exit(2);
        ::close(ends[0]);
        const bool failed = ::write(ends[1], "Ending on SIGHUP.\n", 18) < 0 && errno == EPIPE;
        ::_exit(failed ? 0 : 3);
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? sigabbrev_np(WTERMSIG(status)) : "") << " status " << status;

    struct sigaction former {};
    ::sigaction(SIGPIPE, nullptr, &former);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    for (const bool browserEngine : {false, true}) {
        SCOPED_TRACE(browserEngine ? "SIGPIPE ignored, as the browser engine leaves it" : "SIGPIPE handled");
        SystemEnd::outliveClosedOutputs();
        if (browserEngine)
            ::sigaction(SIGPIPE, &ignored, nullptr);
        QProcess started;
        started.start(QStringLiteral("cat"), {QStringLiteral("/proc/self/status")});
        ASSERT_TRUE(started.waitForFinished(10000));
        EXPECT_FALSE(pipeSignalTaken(started.readAllStandardOutput().toStdString()))
            << "started with QProcess";

        const QString written =
            folder.filePath(browserEngine ? QStringLiteral("ignored") : QStringLiteral("handled"));
        QProcess detached;
        detached.setProgram(QStringLiteral("cat"));
        detached.setArguments({QStringLiteral("/proc/self/status")});
        detached.setStandardOutputFile(written);
        ASSERT_TRUE(detached.startDetached());
        ASSERT_TRUE(
            loopUntil([&written] { return contentOf(written).find("SigCgt:") != std::string::npos; }));
        EXPECT_FALSE(pipeSignalTaken(contentOf(written))) << "started detached";
    }
    ::sigaction(SIGPIPE, &former, nullptr);
}

// The end comes in the middle of a save that a slow disk (a USB stick, a network folder) holds up beyond the
// end's bound: the save goes on, within the bound for a save, and the end's work follows it, so that the file
// holds the words; a save that outlasts that bound too is cut off, and no temporary file of it stays beside
// the document. A save into the file itself (it has a second name) keeps its journal until the file is whole,
// so that even cut off the next start finishes it.
TEST(SystemEnd, TheEndDuringASlowSaveKeepsTheWordsAndLeavesNoTemporaryFile) {
    const struct {
        const char* what;
        bool secondName;
        std::chrono::seconds slowFor;
        bool finishes;
    } cases[] = {
        {"a new file renamed over the old one", false, 2s, true},
        {"into the file itself, which has a second name", true, 2s, true},
        {"a new file, held up past the bound for a save", false, 20s, false},
        {"into the file itself, held up past the bound for a save", true, 20s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QDir documents(root.filePath(QStringLiteral("documents")));
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("documents")));
        const QString document = documents.filePath(QStringLiteral("doc.md"));
        const QString journal = root.filePath(QStringLiteral("Before Saving"));
        const QString seenByTheWork = root.filePath(QStringLiteral("work"));
        {
            QFile old(document);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("Saved before.\n") > 0);
        }
        if (c.secondName) {
            const QByteArray second = QFile::encodeName(root.filePath(QStringLiteral("second name.md")));
            ASSERT_EQ(::link(QFile::encodeName(document).constData(), second.constData()), 0);
        }
        const std::string words = "Saved before.\nAnd the words typed since.\n";

        QElapsedTimer clock;
        clock.start();
        const int status = endOfChild([&] {
            SystemEnd end(1s, 3s);
            end.beforeEnding([&] {
                QFile seen(seenByTheWork);
                if (seen.open(QIODevice::WriteOnly))
                    seen.write(QByteArray::fromStdString(contentOf(document)));
            });
            const auto slowDisk = [&c] {
                ::raise(SIGTERM);
                std::this_thread::sleep_for(c.slowFor);
            };
            AtomicSave::SaveOptions options;
            options.copyFolder = journal;
            options.beforeSync = slowDisk;
            options.inPlaceFault = [&slowDisk](qint64 written) {
                if (written == 0)
                    slowDisk();
                return 0;
            };
            (void)AtomicSave::writeFile(document, QByteArray::fromStdString(words), nullptr, options);
            loopUntil([] { return false; });
        });
        EXPECT_TRUE(endedBy(status, SIGTERM)) << "status " << status;
        EXPECT_LT(clock.elapsed(), 15000) << "the end waited for a save past its bound";

        EXPECT_EQ(namesIn(documents), "doc.md");
        if (c.finishes) {
            EXPECT_EQ(contentOf(document), words);
            EXPECT_EQ(contentOf(seenByTheWork), words) << "the end's work did not follow the save";
            EXPECT_TRUE(SaveJournal::repairCutOffSaves(journal).isEmpty());
        } else if (c.secondName) {
            const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(journal);
            ASSERT_EQ(repairs.size(), 1);
            EXPECT_EQ(repairs.first().outcome, SaveJournal::Repair::Outcome::Finished);
            EXPECT_EQ(contentOf(document), words);
        } else {
            // Cut off before it put the new file in place: the document is as it was saved.
            EXPECT_EQ(contentOf(document), "Saved before.\n");
            EXPECT_FALSE(QFile::exists(seenByTheWork));
        }
    }
}

// The preview's files hold the author's whole text, unsaved words included: they go with the end, though it
// ends the process past their destructors.
TEST(SystemEnd, ThePreviewsFilesGoWithTheEnd) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir folder(temporary.path());

    const int status = endOfChild([&] {
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        SystemEnd end;
        MarkdownConversion conversion;
        conversion.start(QStringLiteral("# Notes\n\nWords not saved yet.\n"), true);
        // Both files, the text and the scripts' errors, are there while the scripts run.
        if (folder.entryList(QDir::Files).size() != 2)
            ::_exit(2);
        ::raise(SIGTERM);
        loopUntil([] { return false; });
    });
    EXPECT_TRUE(endedBy(status, SIGTERM)) << "status " << status;
    EXPECT_EQ(namesIn(folder), "");
}

} // namespace
