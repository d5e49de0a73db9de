#include "app/RunningProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <latch>
#include <memory>
#include <ostream>
#include <vector>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Readable failures: the names of the outcomes and states, not their bytes.
inline void PrintTo(RunningProgram::Outcome outcome, std::ostream* out) {
    static const char* const names[] = {"HandedOver", "Serving",     "ServingUnguarded", "Alone",
                                        "NoAnswer",   "Unreachable", "OutOfReach"};
    *out << names[int(outcome)];
}
inline void PrintTo(RunningProgram::Reader::State state, std::ostream* out) {
    static const char* const names[] = {"Incomplete", "Complete", "Invalid"};
    *out << names[int(state)];
}

namespace {

using Outcome = RunningProgram::Outcome;
using State = RunningProgram::Reader::State;

// A socket bound at `path` that nobody listens on, as a program that crashed leaves it.
bool bindLeftSocket(const QByteArray& path) {
    const int left = socket(AF_UNIX, SOCK_STREAM, 0);
    if (left < 0)
        return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    const bool bound = bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(left);
    return bound;
}

QByteArray number(quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// What other programs, a crash or a cleaner leave at one of the program's names.
struct Planted {
    const char* what;
    // Puts it at the name; false when this machine cannot make it.
    std::function<bool(const QByteArray&)> make;
};
std::vector<Planted> planted() {
    const bool root = geteuid() == 0;
    // The lock files stand beside the socket, at its name and a suffix.
    const auto isLockFile = [](const QByteArray& name) {
        return name.endsWith(".lock") || name.endsWith(".running");
    };
    return {
        {"nothing", [](const QByteArray&) { return true; }},
        {"a stale one",
         [isLockFile](const QByteArray& name) {
             // A lock file of a start or a program that ended; a socket of a program that crashed.
             return isLockFile(name) ? QFile(QFile::decodeName(name)).open(QIODevice::WriteOnly)
                                     : bindLeftSocket(name);
         }},
        {"garbage",
         [](const QByteArray& name) {
             QFile file(QFile::decodeName(name));
             return file.open(QIODevice::WriteOnly) &&
                    file.write(QByteArray(300, '\xa7') + "\n99999\nhost\n") > 0;
         }},
        {"a pipe", [](const QByteArray& name) { return ::mkfifo(name.constData(), 0600) == 0; }},
        {"a link to a device",
         [](const QByteArray& name) { return ::symlink("/dev/zero", name.constData()) == 0; }},
        {"a folder",
         [](const QByteArray& name) {
             return QDir().mkpath(QFile::decodeName(name + "/inside")) &&
                    QFile(QFile::decodeName(name + "/inside/file")).open(QIODevice::WriteOnly);
         }},
        {"another user's",
         [root, isLockFile](const QByteArray& name) {
             if (!root)
                 return false; // only the superuser can give a file to another user
             const bool made = isLockFile(name) ? QFile(QFile::decodeName(name)).open(QIODevice::WriteOnly)
                                                : bindLeftSocket(name);
             return made && ::lchown(name.constData(), 65534, 65534) == 0;
         }},
    };
}

// A socket folder of the test's own, so that no test reaches a program of the session or of another test.
class RunningProgramTest : public ::testing::Test {
protected:
    QString socketPath() const { return folder.filePath(QStringLiteral("program")); }

    // Runs `work` on a thread of its own while this thread's event loop serves, as a second process would
    // start while the running program goes on; returns once it has ended.
    void elsewhere(const std::function<void()>& work) {
        std::unique_ptr<QThread> thread(QThread::create(work));
        thread->start();
        QElapsedTimer waited;
        waited.start();
        while (!thread->isFinished() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(thread->wait(30000));
    }

    // A later start with `files`, made on another thread.
    Outcome laterStart(const QList<QByteArray>& files, int timeoutMs = 10000) {
        return laterStartAt(socketPath(), files, timeoutMs);
    }
    Outcome laterStartAt(const QString& path, const QList<QByteArray>& files, int timeoutMs = 10000) {
        Outcome outcome = Outcome::Alone;
        elsewhere([&] {
            RunningProgram later(path);
            outcome = later.start(files, timeoutMs);
        });
        return outcome;
    }
    // Runs this thread's events for `ms`, as the running program goes on meanwhile.
    static void serveFor(int ms) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Runs this thread's events until `done` holds, for at most `ms`; whether it holds.
    static bool serveUntil(const std::function<bool()>& done, int ms = 10000) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // A later start made while the running program runs no events (it is stopped, or busy), waiting at
    // most `comeBackMs` for the program's socket to come back; `failure` gets what the start says.
    static Outcome startWhileBusy(const QString& path, const QList<QByteArray>& files, int comeBackMs,
                                  QString& failure) {
        RunningProgram::Limits limits;
        limits.comeBackMs = comeBackMs;
        Outcome outcome = Outcome::Alone;
        std::unique_ptr<QThread> later(QThread::create([&] {
            RunningProgram program(path, limits);
            outcome = program.start(files, 1000);
            failure = program.failure();
        }));
        later->start();
        EXPECT_TRUE(later->wait(10000));
        return outcome;
    }

    // A peer that connects and sends `bytes`; returns whether the program closed the connection on it
    // without answering, waiting for that at most `timeoutMs`.
    bool droppedAfterSending(const QByteArray& bytes, int timeoutMs = 5000) {
        bool dropped = false;
        elsewhere([&] {
            QLocalSocket peer;
            peer.connectToServer(socketPath());
            if (!peer.waitForConnected(5000))
                return;
            peer.write(bytes);
            peer.waitForBytesWritten(5000);
            QByteArray answer;
            QElapsedTimer waited;
            waited.start();
            while (peer.state() == QLocalSocket::ConnectedState && waited.elapsed() < timeoutMs) {
                peer.waitForReadyRead(50);
                answer += peer.readAll();
            }
            dropped = peer.state() != QLocalSocket::ConnectedState && answer.isEmpty();
        });
        return dropped;
    }

    QTemporaryDir folder{QStringLiteral("/tmp/qvrp-XXXXXX")};
};

TEST_F(RunningProgramTest, AStartBecomesTheProgramAndALaterOneHandsItsFilesOverEvenOverALeftSocket) {
    // A program that ended without closing (a crash) left its socket behind: bound, nobody listening.
    const QByteArray path = QFile::encodeName(socketPath());
    {
        const int left = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(left, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        ASSERT_EQ(bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(left);
    }
    ASSERT_TRUE(QFileInfo::exists(socketPath()));

    RunningProgram first(socketPath());
    ASSERT_EQ(first.start({"/documents/one.md"}), Outcome::Serving);
    // The socket is the user's alone.
    EXPECT_EQ(QFileInfo(socketPath()).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                   QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    QSignalSpy arrived(&first, &RunningProgram::filesArrived);

    EXPECT_EQ(laterStart({"/documents/two.md", "/documents/one.md"}), Outcome::HandedOver);
    EXPECT_EQ(laterStart({}), Outcome::HandedOver);
    ASSERT_TRUE(arrived.size() == 2 || arrived.wait(5000));
    ASSERT_TRUE(arrived.size() == 2 || arrived.wait(5000));
    EXPECT_EQ(arrived.at(0).at(0).toStringList(), (QStringList{"/documents/two.md", "/documents/one.md"}));
    EXPECT_EQ(arrived.at(1).at(0).toStringList(), QStringList());

    // A program that ends takes its socket away: the next start is the program at once.
    first.stopServing();
    EXPECT_FALSE(QFileInfo::exists(socketPath()));
    RunningProgram next(socketPath());
    EXPECT_EQ(next.start({}), Outcome::Serving);
}

TEST_F(RunningProgramTest, AProgramThatDoesNotAnswerInTimeIsReportedAndTakesTheRequestWhenItGoesOn) {
    RunningProgram first(socketPath());
    ASSERT_EQ(first.start({}), Outcome::Serving);
    QSignalSpy arrived(&first, &RunningProgram::filesArrived);
    // The program is busy: this thread runs no events while the later start waits for its answer.
    Outcome outcome = Outcome::HandedOver;
    std::unique_ptr<QThread> later(QThread::create([&] {
        RunningProgram program(socketPath());
        outcome = program.start({"/waiting.md"}, 300);
    }));
    QElapsedTimer waited;
    waited.start();
    later->start();
    ASSERT_TRUE(later->wait(10000));
    EXPECT_EQ(outcome, Outcome::NoAnswer);
    EXPECT_LT(waited.elapsed(), 5000);

    ASSERT_TRUE(!arrived.isEmpty() || arrived.wait(5000));
    EXPECT_EQ(arrived.at(0).at(0).toStringList(), QStringList{"/waiting.md"});
}

// The start that met no answer keeps its request open and hears when the program takes it after all, so that
// the box that says the program does not answer can go away.
TEST_F(RunningProgramTest, AStartThatMetNoAnswerHearsWhenTheProgramTakesItsFilesAfterAll) {
    std::latch serving(1);
    std::latch goOn(1);
    QStringList arrivedFiles;
    std::unique_ptr<QThread> busy(QThread::create([&] {
        RunningProgram first(socketPath());
        QEventLoop loop;
        QObject::connect(&first, &RunningProgram::filesArrived, [&](const QStringList& files) {
            arrivedFiles = files;
            loop.quit();
        });
        const Outcome started = first.start({});
        serving.count_down();
        if (started != Outcome::Serving)
            return;
        // Busy: no events until the later start has given up waiting.
        goOn.wait();
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }));
    busy->start();
    serving.wait();
    const auto finish = qScopeGuard([&] {
        goOn.count_down();
        busy->quit();
        busy->wait(10000);
    });

    RunningProgram later(socketPath());
    ASSERT_EQ(later.start({"/waiting.md"}, 300), Outcome::NoAnswer);
    ASSERT_TRUE(later.awaitsAnswer());
    QSignalSpy answered(&later, &RunningProgram::answered);
    later.watchAnswer();
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered.isEmpty());
    EXPECT_FALSE(later.wasAnswered());

    goOn.count_down();
    ASSERT_TRUE(answered.wait(10000));
    EXPECT_TRUE(later.wasAnswered());
    ASSERT_TRUE(busy->wait(10000));
    EXPECT_EQ(arrivedFiles, QStringList{"/waiting.md"});
}

TEST_F(RunningProgramTest, NamesAreTakenInTheFolderOfTheStartInTheFileSystemsBytes) {
    struct Case {
        const char* what;
        QList<QByteArray> arguments;
        QByteArray folder;
        QList<QByteArray> names;
    };
    const QList<Case> cases = {
        {"relative", {"notes.md", "sub/a.md"}, "/home/ann", {"/home/ann/notes.md", "/home/ann/sub/a.md"}},
        {"absolute stays", {"/srv/x.md"}, "/home/ann", {"/srv/x.md"}},
        {"dots are the file system's", {"../b.md", "./c.md"}, "/w", {"/w/../b.md", "/w/./c.md"}},
        {"the root folder", {"r.md"}, "/", {"/r.md"}},
        {"bytes that are not UTF-8", {"caf\xe9.md"}, "/d\xff", {"/d\xff/caf\xe9.md"}},
        {"an empty argument names nothing", {"", "e.md"}, "/f", {"/f/e.md"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunningProgram::absoluteNames(c.arguments, c.folder), c.names) << c.what;

    // The bytes reach the running program whole and open as the program's own command line would name them.
    RunningProgram first(socketPath());
    ASSERT_EQ(first.start({}), Outcome::Serving);
    QSignalSpy arrived(&first, &RunningProgram::filesArrived);
    EXPECT_EQ(laterStart({"/d\xff/caf\xe9.md"}), Outcome::HandedOver);
    ASSERT_TRUE(!arrived.isEmpty() || arrived.wait(5000));
    EXPECT_EQ(arrived.at(0).at(0).toStringList(), QStringList{QFile::decodeName("/d\xff/caf\xe9.md")});
}

TEST_F(RunningProgramTest, AMessageIsReadWithinItsBoundsWhateverWayItsBytesArrive) {
    RunningProgram::Limits limits;
    limits.maxFiles = 2;
    limits.maxNameBytes = 8;
    limits.maxMessageBytes = 30;
    const QByteArray header = QByteArrayLiteral("QVOP");
    const auto name = [](const QByteArray& bytes) { return number(quint32(bytes.size())) + bytes; };
    struct Case {
        const char* what;
        QByteArray bytes;
        State state;
        QList<QByteArray> files;
    };
    const QList<Case> cases = {
        {"no files", header + number(0), State::Complete, {}},
        {"two files",
         header + number(2) + name("/a.md") + name("/b/c.md"),
         State::Complete,
         {"/a.md", "/b/c.md"}},
        {"a name of the longest length",
         header + number(1) + name("/1234567"),
         State::Complete,
         {"/1234567"}},
        {"cut short", header + number(2) + name("/a.md") + number(4) + "/b", State::Incomplete, {}},
        {"another header", QByteArrayLiteral("GET / HTTP/1.0\r\n\r\n"), State::Invalid, {}},
        {"a wrong first byte", QByteArrayLiteral("X"), State::Invalid, {}},
        {"more files than allowed", header + number(3), State::Invalid, {}},
        {"a count that wraps", header + number(0xffffffff), State::Invalid, {}},
        {"a name too long", header + number(1) + name("/12345678"), State::Invalid, {}},
        {"an empty name", header + number(1) + number(0), State::Invalid, {}},
        {"a relative name", header + number(1) + name("a.md"), State::Invalid, {}},
        {"a NUL inside a name", header + number(1) + name(QByteArray("/a\0b", 4)), State::Invalid, {}},
        {"bytes after the end", header + number(1) + name("/a.md") + "x", State::Invalid, {}},
        {"more in all than allowed",
         header + number(2) + name("/1234567") + name("/1234567"),
         State::Invalid,
         {}},
    };
    for (const Case& c : cases) {
        RunningProgram::Reader whole(limits);
        EXPECT_EQ(whole.read(c.bytes), c.state) << c.what;
        RunningProgram::Reader byteByByte(limits);
        State state = State::Incomplete;
        for (char byte : c.bytes)
            state = byteByByte.read(QByteArray(1, byte));
        EXPECT_EQ(state, c.state) << c.what << ", byte by byte";
        if (c.state == State::Complete) {
            EXPECT_EQ(whole.files(), c.files) << c.what;
            EXPECT_EQ(byteByByte.files(), c.files) << c.what;
        }
    }
    // What a later start sends is read back as it was.
    RunningProgram::Reader reader(limits);
    EXPECT_EQ(reader.read(RunningProgram::encode({"/x.md", "/y z.md"})), State::Complete);
    EXPECT_EQ(reader.files(), (QList<QByteArray>{"/x.md", "/y z.md"}));
}

TEST_F(RunningProgramTest, APeerThatSendsGarbageOrStallsIsDroppedAndTheProgramServesTheNextStart) {
    RunningProgram::Limits limits;
    limits.readTimeoutMs = 300;
    RunningProgram first(socketPath(), limits);
    ASSERT_EQ(first.start({}), Outcome::Serving);
    QSignalSpy arrived(&first, &RunningProgram::filesArrived);

    EXPECT_TRUE(droppedAfterSending(QByteArrayLiteral("GET / HTTP/1.0\r\n\r\n")));
    EXPECT_TRUE(droppedAfterSending(QByteArrayLiteral("QVOP") + number(1) + number(5) + "a.md!"));
    EXPECT_TRUE(droppedAfterSending(QByteArrayLiteral("QVOP") + number(1) + number(1 << 30)));

    // A peer that sends half a list and then nothing neither holds the program nor keeps its place: a start
    // made meanwhile is served, and the stalled peer is dropped after the time limit.
    std::atomic<bool> stalledDropped = false;
    std::unique_ptr<QThread> stalled(QThread::create([&] {
        QLocalSocket peer;
        peer.connectToServer(socketPath());
        if (!peer.waitForConnected(5000))
            return;
        peer.write(QByteArrayLiteral("QVOP") + number(2) + number(6) + "/a");
        peer.waitForBytesWritten(5000);
        QElapsedTimer waited;
        waited.start();
        while (peer.state() == QLocalSocket::ConnectedState && waited.elapsed() < 10000)
            peer.waitForReadyRead(50);
        stalledDropped = peer.state() != QLocalSocket::ConnectedState && waited.elapsed() < 10000;
    }));
    stalled->start();
    EXPECT_EQ(laterStart({"/after.md"}), Outcome::HandedOver);
    QElapsedTimer waited;
    waited.start();
    while (!stalled->isFinished() && waited.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(stalled->wait(5000));
    EXPECT_TRUE(stalledDropped);

    ASSERT_TRUE(!arrived.isEmpty() || arrived.wait(5000));
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived.at(0).at(0).toStringList(), QStringList{"/after.md"});
}

TEST_F(RunningProgramTest, OfTwoStartsAtOnceOneBecomesTheProgramAndTheOtherHandsOver) {
    // Rounds, each on a socket of its own, since which start comes first is up to the machine.
    for (int round = 0; round < 20; ++round) {
        const QString path = folder.filePath(QStringLiteral("race") + QString::number(round));
        std::latch ready(2);
        Outcome outcomes[2] = {Outcome::Alone, Outcome::Alone};
        QStringList handed;
        const auto startOne = [&](int which) {
            RunningProgram program(path);
            ready.arrive_and_wait();
            outcomes[which] = program.start({QByteArray("/start") + QByteArray::number(which)}, 5000);
            if (outcomes[which] != Outcome::Serving)
                return;
            QEventLoop loop;
            QTimer::singleShot(3000, &loop, &QEventLoop::quit);
            QObject::connect(&program, &RunningProgram::filesArrived, &loop, [&](const QStringList& files) {
                handed = files;
                loop.quit();
            });
            loop.exec();
        };
        std::unique_ptr<QThread> first(QThread::create(startOne, 0));
        std::unique_ptr<QThread> second(QThread::create(startOne, 1));
        first->start();
        second->start();
        ASSERT_TRUE(first->wait(20000));
        ASSERT_TRUE(second->wait(20000));
        const bool firstServes = outcomes[0] == Outcome::Serving;
        ASSERT_EQ(outcomes[firstServes ? 1 : 0], Outcome::HandedOver) << "round " << round;
        ASSERT_EQ(outcomes[firstServes ? 0 : 1], Outcome::Serving) << "round " << round;
        ASSERT_EQ(handed, QStringList{firstServes ? "/start1" : "/start0"}) << "round " << round;
    }
}

TEST_F(RunningProgramTest, APeerOfAnotherUserIsTurnedAway) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to connect as another user";
    RunningProgram first(socketPath());
    ASSERT_EQ(first.start({}), Outcome::Serving);
    QSignalSpy arrived(&first, &RunningProgram::filesArrived);
    // Only a path the other user can reach makes the test possible: a real socket lies in a private folder.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::Permissions(0x7777)));
    ASSERT_TRUE(QFile::setPermissions(socketPath(), QFile::Permissions(0x7777)));

    const QByteArray path = QFile::encodeName(socketPath());
    const QByteArray message = RunningProgram::encode({"/etc/shadow"});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only calls that are safe after fork: the child is another user's start.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const int peer = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (peer < 0 || connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            _exit(3);
        if (write(peer, message.constData(), size_t(message.size())) != message.size())
            _exit(4);
        char answer[2];
        _exit(read(peer, answer, sizeof answer) > 0 ? 5 : 0);
    }
    int status = 0;
    QElapsedTimer waited;
    waited.start();
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the other user's start did not end";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not run, 2: no other user, 3: no connection, 4: not sent, "
                                         "5: answered";
    QCoreApplication::processEvents();
    EXPECT_TRUE(arrived.isEmpty());
}

TEST_F(RunningProgramTest, WhateverStandsAtTheLocksOrTheSocketsNameAStartBecomesTheProgramAtOnce) {
    const bool root = geteuid() == 0;
    int round = 0;
    for (const char* which : {"lock", "claim", "socket"}) {
        for (const Planted& row : planted()) {
            SCOPED_TRACE(std::string(which) + ": " + row.what);
            const QString path = folder.filePath(QStringLiteral("names%1/program").arg(++round));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            const QByteArray socketName = QFile::encodeName(path);
            const QByteArray lockName = socketName + ".lock";
            const QByteArray claimName = socketName + ".running";
            const QByteArrayView at(which);
            if (!row.make(at == "lock" ? lockName : at == "claim" ? claimName : socketName)) {
                ASSERT_FALSE(root) << "could not make it";
                std::cout << "[  SKIPPED ] " << which << ": " << row.what << " (needs root)\n";
                continue;
            }
            QElapsedTimer took;
            took.start();
            RunningProgram first(path);
            ASSERT_EQ(first.start({}, 5000), Outcome::Serving) << first.failure().toStdString();
            EXPECT_LT(took.elapsed(), 2000);
            struct stat seen {};
            ASSERT_EQ(::lstat(socketName.constData(), &seen), 0);
            EXPECT_TRUE(S_ISSOCK(seen.st_mode));
            for (const QByteArray& lockFile : {lockName, claimName}) {
                ASSERT_EQ(::lstat(lockFile.constData(), &seen), 0);
                EXPECT_TRUE(S_ISREG(seen.st_mode));
                EXPECT_EQ(seen.st_uid, geteuid());
            }

            // One program: a later start reaches it.
            QSignalSpy arrived(&first, &RunningProgram::filesArrived);
            EXPECT_EQ(laterStartAt(path, {"/later.md"}), Outcome::HandedOver);
            ASSERT_TRUE(!arrived.isEmpty() || arrived.wait(5000));
            EXPECT_EQ(arrived.at(0).at(0).toStringList(), QStringList{"/later.md"});
        }
    }

    // A start that holds the lock and does not finish (stopped in a debugger, a frozen disk) is not waited
    // on for good, and no second program starts beside the one that may be running: the start says so.
    const QByteArray lockName = QFile::encodeName(socketPath() + QStringLiteral(".lock"));
    const int held = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    QElapsedTimer took;
    took.start();
    RunningProgram blocked(socketPath());
    EXPECT_EQ(blocked.start({}, 300), Outcome::Unreachable);
    EXPECT_LT(took.elapsed(), 2000);
    EXPECT_TRUE(blocked.failure().contains(QStringLiteral("has not finished")))
        << blocked.failure().toStdString();
    EXPECT_FALSE(QFileInfo::exists(socketPath()));
    ::close(held);
    EXPECT_EQ(blocked.start({}), Outcome::Serving);
}

TEST_F(RunningProgramTest, WhateverTakesTheRunningProgramsSocketALaterStartReachesIt) {
    const bool root = geteuid() == 0;
    int round = 0;
    for (const Planted& row : planted()) {
        SCOPED_TRACE(std::string("the socket removed, then at its name: ") + row.what);
        const QString path = folder.filePath(QStringLiteral("taken%1/program").arg(++round));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        const QByteArray socketName = QFile::encodeName(path);
        RunningProgram first(path);
        ASSERT_EQ(first.start({}), Outcome::Serving) << first.failure().toStdString();
        QSignalSpy arrived(&first, &RunningProgram::filesArrived);

        // A cleaner of the runtime folder, or another program, takes the name while the program runs.
        ASSERT_EQ(::unlink(socketName.constData()), 0);
        if (!row.make(socketName)) {
            ASSERT_FALSE(root) << "could not make it";
            std::cout << "[  SKIPPED ] " << row.what << " (needs root)\n";
            continue;
        }
        // The later start's file opens in the running program, not in a second one.
        EXPECT_EQ(laterStartAt(path, {"/later.md"}), Outcome::HandedOver);
        ASSERT_TRUE(!arrived.isEmpty() || arrived.wait(5000));
        EXPECT_EQ(arrived.at(0).at(0).toStringList(), QStringList{"/later.md"});
        struct stat seen {};
        ASSERT_EQ(::lstat(socketName.constData(), &seen), 0);
        EXPECT_TRUE(S_ISSOCK(seen.st_mode));
    }
}

TEST_F(RunningProgramTest, ALaterStartThatCannotReachTheRunningProgramSaysSoAndNeverBecomesASecondOne) {
    RunningProgram first(socketPath());
    ASSERT_EQ(first.start({}), Outcome::Serving);
    QSignalSpy arrived(&first, &RunningProgram::filesArrived);
    const QByteArray socketName = QFile::encodeName(socketPath());
    const QByteArray claimName = socketName + ".running";
    const auto socketBack = [&socketName] {
        struct stat seen {};
        return ::lstat(socketName.constData(), &seen) == 0 && S_ISSOCK(seen.st_mode);
    };

    // The socket is removed while the program runs no events (stopped, or busy for a while): it cannot
    // put it back in time, and the start says so rather than opening its file in a program of its own.
    ASSERT_EQ(::unlink(socketName.constData()), 0);
    QString failure;
    EXPECT_EQ(startWhileBusy(socketPath(), {"/lost.md"}, 300, failure), Outcome::OutOfReach);
    EXPECT_TRUE(failure.contains(socketPath())) << failure.toStdString();
    EXPECT_FALSE(socketBack());

    // Going on, the program puts its socket back and the next start reaches it.
    EXPECT_EQ(laterStart({"/again.md"}), Outcome::HandedOver);
    ASSERT_TRUE(!arrived.isEmpty() || arrived.wait(5000));
    EXPECT_EQ(arrived.at(0).at(0).toStringList(), QStringList{"/again.md"});

    // A cleaner that empties the folder takes the claim along with the socket: the program puts both back,
    // so that once more a start that finds no socket knows that a program runs.
    ASSERT_EQ(::unlink(socketName.constData()), 0);
    ASSERT_EQ(::unlink(claimName.constData()), 0);
    ASSERT_TRUE(serveUntil(socketBack));
    ASSERT_EQ(::unlink(socketName.constData()), 0);
    EXPECT_EQ(startWhileBusy(socketPath(), {"/lost.md"}, 300, failure), Outcome::OutOfReach);
    EXPECT_FALSE(socketBack());
    EXPECT_EQ(laterStart({"/third.md"}), Outcome::HandedOver);

    // A program that stops serving as it ends lets go of its claim at once: the next start is the program,
    // though the ending one has not gone yet.
    first.stopServing();
    EXPECT_EQ(startWhileBusy(socketPath(), {}, 300, failure), Outcome::Serving) << failure.toStdString();
}

TEST_F(RunningProgramTest,
       ARemovalOfItsFolderLeavesTheProgramItsSessionAndALaterStartNeverBecomesASecondOne) {
    struct Case {
        const char* what;
        // Else the socket and the claim file are removed.
        bool wholeFolder;
        // The program runs events from the removal on (it finds its folder gone and cannot put its socket
        // back until the folder is there again); else it is stopped, or busy, until the start is made.
        bool serving;
    };
    const Case cases[] = {
        {"the runtime folder removed whole, the program stopped", true, false},
        {"the socket and the claim file removed, the program stopped", false, false},
        {"the runtime folder removed whole, the program serving", true, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString runtime = folder.filePath(QStringLiteral("runtime%1").arg(++round));
        ASSERT_TRUE(QDir().mkpath(runtime));
        const QString path = runtime + QStringLiteral("/program");
        const QByteArray socketName = QFile::encodeName(path);
        const QByteArray claimName = socketName + ".running";
        RunningProgram first(path);
        ASSERT_EQ(first.start({}), Outcome::Serving) << first.failure().toStdString();
        QSignalSpy arrived(&first, &RunningProgram::filesArrived);

        if (c.wholeFolder) {
            ASSERT_TRUE(QDir(runtime).removeRecursively());
            if (c.serving)
                serveFor(200);
            // As the next start's session makes it again.
            ASSERT_TRUE(QDir().mkpath(runtime));
        } else {
            ASSERT_EQ(::unlink(socketName.constData()), 0);
            ASSERT_EQ(::unlink(claimName.constData()), 0);
        }
        if (!c.serving) {
            // The program holds its session still: the start says that it cannot reach it, rather than
            // open its file a second time in a program of its own.
            QString failure;
            EXPECT_EQ(startWhileBusy(path, {"/first.md"}, 300, failure), Outcome::OutOfReach)
                << failure.toStdString();
            EXPECT_TRUE(failure.contains(path)) << failure.toStdString();
        }

        // Going on, the program puts back what was taken, and the next start's file opens in it.
        EXPECT_EQ(laterStartAt(path, {"/later.md"}), Outcome::HandedOver);
        ASSERT_TRUE(!arrived.isEmpty() || arrived.wait(5000));
        serveFor(100);
        ASSERT_EQ(arrived.size(), 1);
        EXPECT_EQ(arrived.at(0).at(0).toStringList(), QStringList{"/later.md"});
        struct stat seen {};
        ASSERT_EQ(::lstat(socketName.constData(), &seen), 0);
        EXPECT_TRUE(S_ISSOCK(seen.st_mode));
        ASSERT_EQ(::lstat(claimName.constData(), &seen), 0);
        EXPECT_TRUE(S_ISREG(seen.st_mode));
    }
}

TEST_F(RunningProgramTest, AClaimNameTakenByAnotherNeitherBlocksNorSplitsTheSessionAndIsNamed) {
    const bool root = geteuid() == 0;
    struct Squatter {
        const char* what;
        // The words that name it in the start's failure.
        const char* named;
        // Takes the name at `address`; the process that holds it, or 0 for this one; -1 when it cannot.
        std::function<pid_t(const sockaddr_un&, socklen_t, int& held)> take;
    };
    const Squatter squatters[] = {
        {"a socket of this user that takes no connections", "takes no connections",
         [](const sockaddr_un& address, socklen_t size, int& held) -> pid_t {
             held = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             return held >= 0 && ::bind(held, reinterpret_cast<const sockaddr*>(&address), size) == 0 ? 0
                                                                                                      : -1;
         }},
        {"a program of another user", "\"nobody\"",
         [root](const sockaddr_un& address, socklen_t size, int&) -> pid_t {
             if (!root)
                 return -1; // only the superuser can start a process of another user
             int ready[2];
             if (::pipe(ready) != 0)
                 return -1;
             const pid_t child = fork();
             if (child == 0) {
                 // Only calls that are safe after fork: the child is the other user's program.
                 const int held = socket(AF_UNIX, SOCK_STREAM, 0);
                 if (setgid(65534) != 0 || setuid(65534) != 0 || held < 0 ||
                     bind(held, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
                     listen(held, 8) != 0)
                     _exit(1);
                 if (write(ready[1], "R", 1) != 1)
                     _exit(1);
                 for (;;)
                     pause();
             }
             ::close(ready[1]);
             char answer = 0;
             const bool listening = child > 0 && ::read(ready[0], &answer, 1) == 1;
             ::close(ready[0]);
             if (child > 0 && !listening) {
                 ::kill(child, SIGKILL);
                 ::waitpid(child, nullptr, 0);
             }
             return listening ? child : -1;
         }},
    };
    int round = 0;
    for (const Squatter& squatter : squatters) {
        SCOPED_TRACE(squatter.what);
        const QString path = folder.filePath(QStringLiteral("squatted%1/program").arg(++round));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        const QByteArray socketName = QFile::encodeName(path);
        const QByteArray name = RunningProgram::claimAddress(path);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(size_t(name.size()) + 1, sizeof address.sun_path);
        memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
        const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        int held = -1;
        const pid_t holder = squatter.take(address, size, held);
        if (holder < 0) {
            ASSERT_FALSE(root) << "could not take the name";
            std::cout << "[  SKIPPED ] " << squatter.what << " (needs root)\n";
            continue;
        }
        const auto release = qScopeGuard([&] {
            if (held >= 0)
                ::close(held);
            if (holder > 0) {
                ::kill(holder, SIGKILL);
                ::waitpid(holder, nullptr, 0);
            }
        });

        // The program starts, and says what holds its name.
        auto first = std::make_unique<RunningProgram>(path);
        ASSERT_EQ(first->start({}, 2000), Outcome::ServingUnguarded) << first->failure().toStdString();
        const std::string said = first->failure().toStdString();
        EXPECT_NE(said.find("@" + name.toStdString()), std::string::npos) << said;
        EXPECT_NE(said.find(squatter.named), std::string::npos) << said;
        if (holder > 0) {
            EXPECT_NE(said.find("process " + std::to_string(holder)), std::string::npos) << said;
        }
        QSignalSpy firstArrived(first.get(), &RunningProgram::filesArrived);
        QSignalSpy supplanted(first.get(), &RunningProgram::supplanted);
        // A later start reaches it.
        EXPECT_EQ(laterStartAt(path, {"/later.md"}), Outcome::HandedOver);
        ASSERT_TRUE(!firstArrived.isEmpty() || firstArrived.wait(5000));

        // Its socket and claim file are removed while it runs no events: with nothing else to keep it out, a
        // start becomes a second program.
        ASSERT_EQ(::unlink(socketName.constData()), 0);
        ASSERT_EQ(::unlink((socketName + ".running").constData()), 0);
        RunningProgram second(path);
        ASSERT_EQ(second.start({}, 2000), Outcome::ServingUnguarded) << second.failure().toStdString();
        struct stat made {};
        ASSERT_EQ(::lstat(socketName.constData(), &made), 0);
        QSignalSpy secondArrived(&second, &RunningProgram::filesArrived);

        // The first comes back to find the claim held: it stops serving and leaves the second's socket in
        // place, so that every later start reaches one program, the second.
        EXPECT_TRUE(serveUntil([&] { return !supplanted.isEmpty(); }, 3000));
        serveFor(300);
        struct stat seen {};
        ASSERT_EQ(::lstat(socketName.constData(), &seen), 0);
        EXPECT_EQ(seen.st_ino, made.st_ino);
        for (const QByteArray& file : {QByteArray("/third.md"), QByteArray("/fourth.md")}) {
            EXPECT_EQ(laterStartAt(path, {file}), Outcome::HandedOver);
            ASSERT_TRUE(serveUntil([&] { return !secondArrived.isEmpty(); }));
            EXPECT_EQ(secondArrived.takeFirst().at(0).toStringList(), QStringList{QString::fromLatin1(file)});
        }
        serveFor(100);
        EXPECT_EQ(firstArrived.size(), 1);
        EXPECT_EQ(supplanted.size(), 1);

        // The first one ending takes nothing of the second's.
        first.reset();
        ASSERT_EQ(::lstat(socketName.constData(), &seen), 0);
        EXPECT_EQ(seen.st_ino, made.st_ino);
        EXPECT_EQ(laterStartAt(path, {"/fifth.md"}), Outcome::HandedOver);
        ASSERT_TRUE(serveUntil([&] { return !secondArrived.isEmpty(); }));

        // Nor does the taken name block the session: once the program ends, the next start is it.
        second.stopServing();
        RunningProgram next(path);
        EXPECT_EQ(next.start({}, 2000), Outcome::ServingUnguarded) << next.failure().toStdString();
    }
}

TEST_F(RunningProgramTest, AStartGetsThroughWhileStalledPeersHoldEveryPlace) {
    RunningProgram first(socketPath());
    ASSERT_EQ(first.start({}), Outcome::Serving);
    QSignalSpy arrived(&first, &RunningProgram::filesArrived);
    // As many peers as the program serves at once, each having sent the start of a header and then nothing.
    const QByteArray path = QFile::encodeName(socketPath());
    std::vector<int> stalled;
    for (int i = 0; i < RunningProgram::Limits().maxPeers; ++i) {
        const int peer = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(peer, 0);
        stalled.push_back(peer);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        ASSERT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::write(peer, "QV", 2), 2);
    }
    serveFor(200);

    // Well before the stalled peers run out of time.
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(laterStart({"/real.md"}, 3000), Outcome::HandedOver);
    EXPECT_LT(took.elapsed(), RunningProgram::Limits().readTimeoutMs);
    ASSERT_TRUE(!arrived.isEmpty() || arrived.wait(5000));
    EXPECT_EQ(arrived.at(0).at(0).toStringList(), QStringList{"/real.md"});
    for (const int peer : stalled)
        ::close(peer);
}

TEST_F(RunningProgramTest, AStartWhileTheProgramAsksWhetherToQuitWaitsForTheAnswer) {
    for (const bool goesOn : {true, false}) {
        SCOPED_TRACE(goesOn ? "the quit is cancelled" : "the quit goes through");
        auto first = std::make_unique<RunningProgram>(socketPath());
        bool ending = true;
        first->holdWhile([&ending] { return ending; });
        ASSERT_EQ(first->start({}), Outcome::Serving);
        QSignalSpy arrived(first.get(), &RunningProgram::filesArrived);

        Outcome outcome = Outcome::Alone;
        std::unique_ptr<QThread> later(QThread::create([&] {
            RunningProgram program(socketPath());
            // A short time for an answer: being told to wait, the start waits past it.
            outcome = program.start({"/double-clicked.md"}, 500);
        }));
        later->start();
        // The author takes her time over the question.
        serveFor(1500);
        EXPECT_FALSE(later->isFinished());
        EXPECT_TRUE(arrived.isEmpty());

        if (goesOn) {
            ending = false;
            first->takeHeld();
        } else {
            first.reset();
        }
        QElapsedTimer waited;
        waited.start();
        while (!later->isFinished() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(later->wait(5000));
        if (goesOn) {
            EXPECT_EQ(outcome, Outcome::HandedOver);
            ASSERT_TRUE(!arrived.isEmpty() || arrived.wait(5000));
            EXPECT_EQ(arrived.at(0).at(0).toStringList(), QStringList{"/double-clicked.md"});
        } else {
            // It became the program once the other had gone, and opens its file itself.
            EXPECT_EQ(outcome, Outcome::Serving);
        }
    }
}

TEST_F(RunningProgramTest, TheStartIsAnsweredBeforeItsFilesOpenAndAQuitWhileTheyOpenHarmsNothing) {
    RunningProgram first(socketPath());
    ASSERT_EQ(first.start({}), Outcome::Serving);
    QStringList opened;
    QObject::connect(&first, &RunningProgram::filesArrived, &first, [&](const QStringList& files) {
        // Opening may ask the author something, in an event loop of its own, and she may quit the program
        // from there: it stops serving, and its sockets go, the one that brought these files among them.
        QEventLoop question;
        QTimer::singleShot(500, &question, &QEventLoop::quit);
        question.exec();
        first.stopServing();
        opened = files;
    });
    qint64 answeredAfter = -1;
    Outcome outcome = Outcome::Alone;
    elsewhere([&] {
        QElapsedTimer took;
        took.start();
        RunningProgram later(socketPath());
        outcome = later.start({"/asked-about.md"});
        answeredAfter = took.elapsed();
    });
    EXPECT_EQ(outcome, Outcome::HandedOver);
    // The start was answered before the question, which may stay up for as long as the author likes.
    EXPECT_LT(answeredAfter, 500);
    serveFor(700);
    EXPECT_EQ(opened, QStringList{"/asked-about.md"});
}

} // namespace
