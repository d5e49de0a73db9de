/*
 * Runs the real update window against small HTTP servers on this machine and checks what the user
 * is told, what is requested and what is left in the download folder. A test sets up the feed's
 * answer and a script of user choices, starts a check and waits for the window to be deleted,
 * which is the sign that the check has ended. Labels and bars die with the window, so they are
 * read from callbacks that the script runs while a question or message is up. The script is handed
 * over inside the settings, so it has to be replaced before the settings are built, or be put into
 * them again. Heap counting and processor load serve the test of memory use during an endless
 * download.
 */
#include "EndlessHttpServer.h"
#include "LocalHttpServer.h"

#include "dialogs/UpdateInteraction.h"
#include "dialogs/updateWindow.h"
#include "prefs/prefsClass.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <malloc.h>
#include <sched.h>

#if defined(__SANITIZE_ADDRESS__)
// Declared by hand, so no sanitizer header is needed. With C linkage the linker checks the name
// alone, so the parameter types have to match the runtime's.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
// The free hook is given a pointer without a size; this supplies the number of bytes to subtract.
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*);
#endif

namespace {

using Offer = UpdateInteraction::Offer;

// Answers the update check's questions from a script and records everything it was told.
struct ScriptedInteraction : UpdateInteraction {
    // With no answer scripted, a check that finds a newer version ends at the offer and downloads
    // nothing.
    Offer offerAnswer = Offer::Cancel;
    bool openAnswer = false;
    // The three hooks run inside the question or message itself, while the window still exists.
    // That is the moment to read its labels, its bar or the server's connections; after the check
    // there is no window left to ask.
    std::function<void()> whenOfferedToOpen;
    std::function<void()> whenInformed;
    std::function<void()> whenReporting;

    QStringList informed;
    // Filled in step with errorDetails, so the same index gives a message and its detail. The
    // offers and explanations below pair up in the same way.
    QStringList errors;
    QStringList errorDetails;
    QStringList offers;
    QStringList explanations;
    QStringList openOffers;
    QList<QUrl> opened;

    void inform(QWidget*, const QString& message) override {
        informed.append(message);
        // Calling an empty std::function throws std::bad_function_call, so a hook that no test has
        // set is skipped.
        if (whenInformed)
            whenInformed();
    }
    void reportError(QWidget*, const QString& message, const QString& detail) override {
        errors.append(message);
        errorDetails.append(detail);
        if (whenReporting)
            whenReporting();
    }
    Offer offerUpgrade(QWidget*, const QString& message, const QString& explanation) override {
        offers.append(message);
        explanations.append(explanation);
        return offerAnswer;
    }
    bool offerToOpen(QWidget*, const QString& message) override {
        openOffers.append(message);
        if (whenOfferedToOpen)
            whenOfferedToOpen();
        return openAnswer;
    }
    bool openUrl(const QUrl& url) override {
        // The address is recorded and nothing is launched, so no browser or archive program starts
        // during a test run.
        opened.append(url);
        return true;
    }
};

// Builds a feed page around the three values. They go in with one arg call, which replaces all
// places in a single pass, so a percent sequence inside one value, such as %2F in an address, is
// not taken for a place marker. Nothing is escaped for XML: a value holding & or < would break the
// page.
QByteArray feedPage(const QString& version, const QUrl& download, const char* free = "Yes") {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<update>\n"
                          "  <CurrentVersion>%1</CurrentVersion>\n"
                          "  <Description>Tables line up and the preview is faster.</Description>\n"
                          "  <Free>%2</Free>\n  <DownloadURLOSX>%3</DownloadURLOSX>\n</update>\n")
        .arg(version, QString::fromLatin1(free), download.toString(QUrl::FullyEncoded))
        .toUtf8();
}

// Makes test data that can be rebuilt from its size alone, so a saved file is compared with a
// second call. Bytes run 0, 131, 6 (262 & 0xff) and so on. The i / 977 term shifts the pattern by
// one every 977 bytes, which keeps it from simply repeating every 256 bytes: a lost or repeated
// block shows up as a difference. The product has to fit an int, so sizes must stay below about 16
// million.
QByteArray payload(int size) {
    // The buffer starts with arbitrary contents, so the loop has to write each byte before it is
    // returned.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 977) & 0xff);
    return bytes;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one, so a comparison proves the file
    // exists only when the expected contents are not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The code is either an HTTP status, such as 404, or a QNetworkReply::NetworkError value, such as
// 4 for TimeoutError, depending on where the fetch failed.
QString communicationError(int code) {
    return QStringLiteral(
               "There was a communication error with the website. Please try again later. (Code: %1)")
        .arg(code);
}

const QString feedTarget = QStringLiteral("/updates/author.xml");

#if defined(__SANITIZE_ADDRESS__)
// The heap the process holds, counted as every allocation and every free happens, in whichever thread: no
// sampling, whose lateness on a busy machine (a sampler held between reading one thread's figures and the
// next's) would count memory long freed as held. What the address sanitizer keeps in quarantine after a free
// is not counted: the program let go of it.
class HeapCount {
public:
    // False when the sanitizer took no hooks (it keeps only a few pairs): then nothing is counted.
    static bool start() {
        // The static local makes the installation happen once per process, whichever thread asks
        // first. The hooks then stay in for the rest of the run. Blocks allocated before that were
        // not added but are subtracted when freed, so the total means nothing by itself;
        // differences between two readings do.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&allocated, &freed) != 0;
        return installed;
    }
    static qint64 now() { return held.load(std::memory_order_relaxed); }
    // Lowers the peak to the present level, so growth is measured from here and not from an
    // earlier, higher moment.
    static void resetPeak() { highest.store(now(), std::memory_order_relaxed); }
    static qint64 peak() { return highest.load(std::memory_order_relaxed); }

private:
    // Runs inside the allocator on whichever thread allocates. It must not allocate anything
    // itself, as that would call it again.
    static void allocated(const volatile void*, size_t size) {
        // fetch_add returns the total before the addition, so the size is added once more to get
        // the level this allocation reached: 100 held and 40 asked for gives 140.
        const qint64 reached = held.fetch_add(qint64(size), std::memory_order_relaxed) + qint64(size);
        qint64 seen = highest.load(std::memory_order_relaxed);
        // Raises the peak without a lock. A failed exchange loads the current peak into seen, and
        // the condition is tested again. With 140 reached and 120 seen, another thread may store
        // 150 first: the exchange fails, seen becomes 150 and the loop ends, leaving the higher
        // value in place.
        while (reached > seen && !highest.compare_exchange_weak(seen, reached, std::memory_order_relaxed)) {
        }
    }
    static void freed(const volatile void* pointer) {
        held.fetch_sub(qint64(__sanitizer_get_allocated_size(pointer)), std::memory_order_relaxed);
    }
    // Shared by all threads and by each HeapWatch, hence atomic. Relaxed order is enough because
    // these are plain counters and no other data is published through them.
    static inline std::atomic<qint64> held = 0;
    static inline std::atomic<qint64> highest = 0;
};

// The largest growth of the heap while it lives.
class HeapWatch {
public:
    // The hooks go in before the baseline is read, and the peak is reset after it. The peak is one
    // value for the whole process, so watches must not overlap: a second one would reset the peak
    // of the first.
    HeapWatch() : counting(HeapCount::start()) {
        start = HeapCount::now();
        HeapCount::resetPeak();
    }
    // Whether the heap is watched at all; a watch that sees nothing would call any download small.
    bool watching() const { return counting; }
    qint64 peakGrowth() const { return HeapCount::peak() - start; }

private:
    const bool counting;
    qint64 start = 0;
};
#else
// The largest growth of the heap (bytes allocated and not yet freed) while it lives, sampled on a thread of
// its own so that a busy event loop cannot hide a peak.
class HeapWatch {
public:
    // The baseline is taken before the sampling thread starts, so that thread's own start-up
    // allocations count as growth. They are tiny next to the megabytes being looked for.
    HeapWatch() : start(heapInUse()), peak(start), sampler([this] { sample(); }) {}
    ~HeapWatch() {
        // The flag has to be set before the join, because the sampler leaves its loop on nothing
        // else and the join would wait forever.
        stop = true;
        sampler.join();
    }
    bool watching() const { return true; }
    qint64 peakGrowth() const { return peak - start; }

private:
    static qint64 heapInUse() {
        const struct mallinfo2 info = mallinfo2();
        // Large blocks are mapped separately and appear in hblkhd, not in uordblks, so both are
        // needed to see big buffers.
        return qint64(info.uordblks + info.hblkhd);
    }
    void sample() {
        while (!stop) {
            // After construction the sampler is the sole writer of the peak, so a separate load
            // and store loses no update. A rise that comes and goes within one two-millisecond
            // sleep can be missed.
            peak = std::max(peak.load(), heapInUse());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    const qint64 start;
    std::atomic<qint64> peak;
    std::atomic<bool> stop = false;
    // Declared last because members are initialised in this order: the thread starts at once and
    // reads the peak and the stop flag, which must exist by then.
    std::thread sampler;
};
#endif

// For its life, the calling thread, and every thread it starts meanwhile, runs on two of the processors the
// process may use, which two more threads keep busy: a machine that other work keeps busy.
class TwoBusyCores {
public:
    TwoBusyCores() {
        CPU_ZERO(&kept);
        // If the present processor set cannot be read there is nothing to restore later, so the
        // object does nothing: no pinning and no spinning threads.
        if (::sched_getaffinity(0, sizeof kept, &kept) != 0)
            return;
        cpu_set_t two;
        CPU_ZERO(&two);
        // Takes the first two processors the thread may use: from 2, 3 and 6 it picks 2 and 3. If
        // one is allowed, that one alone is taken and everything shares it.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
            if (CPU_ISSET(cpu, &kept)) {
                CPU_SET(cpu, &two);
                ++taken;
            }
        }
        // Pid 0 means the calling thread. New threads inherit the processor set of their creator,
        // so this has to come before the spinning threads are started for them to land on the same
        // two processors.
        pinned = ::sched_setaffinity(0, sizeof two, &two) == 0;
        for (int i = 0; i < 2; ++i)
            spinners.emplace_back([this] {
                // The flag is atomic so that the loop has to look at it afresh; a plain bool could
                // be read once and the loop would not end. Relaxed order suffices, as nothing but
                // the flag itself is passed between the threads.
                while (!stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    // Ends and joins the spinning threads first, then gives the thread its processors back. The
    // restoring call also acts on the calling thread, so the object has to be destroyed on the
    // thread that made it.
    ~TwoBusyCores() {
        stop = true;
        for (std::thread& spinner : spinners)
            spinner.join();
        if (pinned)
            ::sched_setaffinity(0, sizeof kept, &kept);
    }
    // The spinning threads hold a pointer to this object and read its flag, so it must stay at one
    // address for its whole life.
    TwoBusyCores(const TwoBusyCores&) = delete;
    TwoBusyCores& operator=(const TwoBusyCores&) = delete;

private:
    cpu_set_t kept;
    // Stays false when the set could not be changed; the destructor then leaves the processors
    // alone. The spinning threads still run in that case, only not tied to two processors.
    bool pinned = false;
    std::atomic<bool> stop = false;
    std::vector<std::thread> spinners;
};

// Collects what the program logs while it lives.
class LogCapture {
public:
    // While this lives, messages go to the list instead of the previous handler. The handler is
    // global, so two captures would have to be destroyed in the reverse order of their creation.
    LogCapture() { previous = qInstallMessageHandler(&LogCapture::keep); }
    ~LogCapture() {
        qInstallMessageHandler(previous);
        // The list outlives the object, so it is emptied here; otherwise the next capture would
        // begin with old lines.
        lines().clear();
    }
    // Qt calls the handler as a plain function without an object, so the messages are kept in a
    // static list.
    static QStringList& lines() {
        static QStringList kept;
        return kept;
    }

private:
    static void keep(QtMsgType, const QMessageLogContext&, const QString& message) {
        lines().append(message);
    }
    QtMessageHandler previous;
};

// A port that was just free and is closed again: nobody listens there.
QUrl unreachableFeed() {
    // Port 0 lets the system choose a free one. The address is built while the probe still
    // listens, and the probe's destructor then closes the port. If listening fails, the empty
    // address returned is not valid, which the caller can test for.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return {};
    return QUrl(QStringLiteral("http://127.0.0.1:%1/updates/author.xml").arg(probe.serverPort()));
}

// Googletest builds a new fixture for each test, so each starts with its own server, an empty
// folder and a blank script.
class UpdateCheck : public ::testing::Test {
protected:
    LocalHttpServer server;
    QTemporaryDir folder;
    // The settings carry a copy of this pointer. Assigning a new script here does not reach
    // settings built earlier; those need their interaction set again, as several tests do.
    std::shared_ptr<ScriptedInteraction> ui = std::make_shared<ScriptedInteraction>();
    // Becomes null by itself when the window is deleted. Tests wait for that, and must check it
    // before touching the window after any event processing.
    QPointer<updateWindow> window;

    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    UpdateSettings settings() const {
        UpdateSettings settings;
        settings.feedUrl = server.url(feedTarget);
        // The version that feeds are compared with: 2.2.0 is newer, 2.1.0 is not. It is fixed here
        // so that the results do not change with the program's own version.
        settings.running = AppVersion{2, 1, 0, AppVersion::Beta};
        settings.downloadFolder = folder.path();
        // Shorter than the ten seconds that runCheck waits, so a server that falls silent yields a
        // reported timeout before the test gives up.
        settings.timeout = std::chrono::milliseconds(5000);
        settings.interaction = ui;
        return settings;
    }

    void serveFeed(const QString& version, const QUrl& download, const char* free = "Yes") {
        server.route(feedTarget, {200, feedPage(version, download, free)});
    }

    // Starts a check as the Help menu or the start-up does, and waits until it has ended and closed.
    void runCheck(bool automatic = false, UpdateSettings with = {}) {
        // Settings without an interaction stand for "use the fixture's own". The whole object is
        // replaced, so a test that changes one field has to start from settings(); otherwise its
        // change would be lost here.
        if (!with.interaction)
            with = settings();
        window = new updateWindow(with);
        // Set before the start, so the check knows from its first step whether failures and "no
        // update" are to be shown.
        window->automaticCheck = automatic;
        window->start();
        // A failed ASSERT returns from this helper, not from the calling test, which goes on with
        // its own expectations while the window may still exist.
        ASSERT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 10000)) << "the check never ended";
    }

    // Hidden files are listed too, so a partial download left under a name starting with a dot
    // would also be noticed.
    QStringList savedFiles() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(UpdateCheck, CurrentVersionIsAnnouncedOnlyWhenAskedFor) {
    // Against 2.1.0 these are an equal version, an older last number, an older first number
    // despite the larger second one, a version with its last part missing, and text that is no
    // version. None of them may lead to an offer.
    for (const char* version : {"2.1.0", "2.0.9", "1.10.0", "2.1", "not a version"}) {
        SCOPED_TRACE(version);
        for (const bool automatic : {false, true}) {
            ui = std::make_shared<ScriptedInteraction>();
            serveFeed(QString::fromLatin1(version), server.url(QStringLiteral("/files/u.zip")));
            QString label;
            // The label has to be copied while the message is up; once runCheck returns, the
            // window has been deleted.
            ui->whenInformed = [&] { label = window->statusLabel()->text(); };
            runCheck(automatic);
            EXPECT_TRUE(ui->offers.isEmpty());
            EXPECT_TRUE(ui->errors.isEmpty());
            if (automatic) {
                EXPECT_TRUE(ui->informed.isEmpty());
            } else {
                EXPECT_EQ(ui->informed, QStringList{QStringLiteral(
                                            "You are using the current version. No update is available.")});
                EXPECT_EQ(label, QStringLiteral("This version is current."));
            }
        }
    }
    // Reading the feed must not start a download by itself, in none of the ten runs above.
    EXPECT_FALSE(server.requests().contains(QStringLiteral("/files/u.zip")));
}

TEST_F(UpdateCheck, NewerVersionIsOfferedWithTheFreeOrPaidWording) {
    const QUrl download = server.url(QStringLiteral("/files/u.zip"));
    // The second number counts as 10 against 1, so 2.10.0 is newer than 2.1.0. The lower-case
    // "yes" checks that the free wording does not depend on the spelling "Yes" that feedPage uses
    // by default.
    serveFeed(QStringLiteral("2.10.0"), download, "yes");
    runCheck();
    ASSERT_EQ(ui->offers.size(), 1);
    EXPECT_EQ(ui->offers[0],
              QStringLiteral("Version 2.10.0 is now available. (You are using version 2.1.0b.) "
                             "This is a free upgrade. Would you like to automatically download "
                             "this update?"));
    EXPECT_EQ(ui->explanations[0], QStringLiteral("Tables line up and the preview is faster."));

    ui = std::make_shared<ScriptedInteraction>();
    serveFeed(QStringLiteral("3.0"), download, "No");
    // An automatic check still makes the offer; it keeps quiet about a current version, not about
    // a new one.
    runCheck(true);
    ASSERT_EQ(ui->offers.size(), 1);
    EXPECT_EQ(ui->offers[0],
              QStringLiteral("Version 3.0 is now available. (You are using version 2.1.0b.) This "
                             "is a paid upgrade. Would you like to download it automatically?"));
    // Cancel ends the check without fetching anything.
    EXPECT_FALSE(server.requests().contains(QStringLiteral("/files/u.zip")));
    EXPECT_TRUE(savedFiles().isEmpty());
}

TEST_F(UpdateCheck, ALongVersionIsShownOnOneShortLine) {
    // A last number of 5000 digits fits no integer type. The version is still newer, because its
    // first number, 3, already exceeds 2.
    const QString version = QStringLiteral("3.0.") + QString(5000, u'1');
    // Three line breaks are placed after the first 20 characters, to see whether they reach the
    // message.
    server.route(feedTarget, {200, QStringLiteral("<CurrentVersion>%1\n\n\n%2</CurrentVersion>")
                                       .arg(version.left(20), version.mid(20))
                                       .toUtf8()});
    runCheck();
    ASSERT_EQ(ui->offers.size(), 1);
    // The breaks shrink to one space, and the text is cut to 40 characters before the ellipsis:
    // 20, the space and 19 more.
    EXPECT_TRUE(ui->offers[0].startsWith(
        QStringLiteral("Version %1 %2\u2026 is now available. ").arg(version.left(20), version.mid(20, 19))))
        << ui->offers[0].left(100).toStdString();
}

TEST_F(UpdateCheck, TheZerosBeforeAVersionsNumbersAreNotShown) {
    // Leading zeros go from each number on its own, while a number that is just 0 keeps its digit:
    // 10.0.01 becomes 10.0.1. The runs of 50000 zeros show that the zeros are dropped before the
    // text is shortened, since otherwise the message would show nothing but zeros.
    const struct {
        QString feed;
        QString shown;
    } cases[] = {
        {QString(50000, u'0') + QStringLiteral("99.0.0"), QStringLiteral("99.0.0")},
        {QStringLiteral("3.") + QString(50000, u'0') + QStringLiteral("7.0"), QStringLiteral("3.7.0")},
        {QStringLiteral("10.0.01"), QStringLiteral("10.0.1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        ui = std::make_shared<ScriptedInteraction>();
        serveFeed(c.feed, server.url(QStringLiteral("/files/u.zip")), "yes");
        runCheck();
        ASSERT_EQ(ui->offers.size(), 1);
        EXPECT_TRUE(ui->offers[0].startsWith(QStringLiteral("Version %1 is now available. ").arg(c.shown)))
            << ui->offers[0].left(100).toStdString();
    }
}

TEST_F(UpdateCheck, AnErrorAnswerIsReportedWithItsCodeAndNothingIsSaved) {
    // The 302 is sent without a Location header, so there is nowhere to follow it to and it ends
    // as an error with its own code.
    for (const int status : {404, 500, 302}) {
        SCOPED_TRACE(status);
        // The feed answered with an error page that even holds a newer version: it is not a feed.
        ui = std::make_shared<ScriptedInteraction>();
        server.route(feedTarget,
                     {status, feedPage(QStringLiteral("9.0.0"), server.url(QStringLiteral("/u.zip")))});
        runCheck();
        EXPECT_EQ(ui->errors, QStringList{communicationError(status)});
        EXPECT_TRUE(ui->offers.isEmpty());

        // The download answered with an error page: it is reported, not saved and not offered for opening.
        ui = std::make_shared<ScriptedInteraction>();
        // The offer has to be accepted here, or the check would end before it ever requests the
        // broken download.
        ui->offerAnswer = Offer::Download;
        const QString target = QStringLiteral("/files/broken-%1.zip").arg(status);
        serveFeed(QStringLiteral("2.2.0"), server.url(target));
        server.route(target, {status, QByteArray("<html>error page</html>")});
        runCheck();
        EXPECT_EQ(ui->errors, QStringList{communicationError(status)});
        EXPECT_TRUE(ui->openOffers.isEmpty());
        EXPECT_TRUE(savedFiles().isEmpty()) << savedFiles().join(u',').toStdString();
    }
}

TEST_F(UpdateCheck, DownloadShowsProgressAndSavesTheWholeFile) {
    // The 17 extra bytes make the size 307217, which is no whole number of kilobytes: the label
    // and the bar must show 300, rounded down. Sent in pieces of 25 KB it takes 13 of them, the
    // last one holding the 17 bytes, spread over roughly 600 ms.
    const QByteArray file = payload(300 * 1024 + 17);
    const QString target = QStringLiteral("/files/QuorvelAuthor-2.2.0.tar.gz");
    serveFeed(QStringLiteral("2.2.0"), server.url(target));
    // Pieces far enough apart for the network layer to report each (it reports progress at most every 100
    // ms).
    server.route(target, {200, file, {{"Content-Type", "application/gzip"}}, 25 * 1024, 50});
    ui->offerAnswer = Offer::Download;
    ui->openAnswer = true;

    QList<int> values;
    QString labelAtEnd;
    int maximumAtEnd = -1;
    bool barShown = false;
    ui->whenOfferedToOpen = [&] {
        labelAtEnd = window->statusLabel()->text();
        maximumAtEnd = window->progressBar()->maximum();
        barShown = !window->progressBar()->isHidden();
    };
    // Built by hand instead of through runCheck, because the progress signal has to be connected
    // before the check starts for the first values to be caught.
    window = new updateWindow(settings());
    QObject::connect(window->progressBar(), &QProgressBar::valueChanged,
                     [&](int value) { values.append(value); });
    window->start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 10000));

    EXPECT_TRUE(ui->errors.isEmpty()) << ui->errors.join(u'\n').toStdString();
    const QString saved = QDir(folder.path()).filePath(QStringLiteral("QuorvelAuthor-2.2.0.tar.gz"));
    EXPECT_EQ(contentsOf(saved), file);
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("QuorvelAuthor-2.2.0.tar.gz")});

    EXPECT_EQ(labelAtEnd, QStringLiteral("Downloading: 300KB downloaded..."));
    EXPECT_EQ(maximumAtEnd, 300);
    EXPECT_TRUE(barShown);
    // With a single value the bar would have jumped straight to the end, and the sorted check
    // below would prove nothing.
    ASSERT_GE(values.size(), 2) << "progress was shown only at the end";
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 300);

    ASSERT_EQ(ui->openOffers.size(), 1);
    EXPECT_TRUE(ui->openOffers[0].startsWith(QStringLiteral("The file 'QuorvelAuthor-2.2.0.tar.gz' ")));
    EXPECT_TRUE(ui->openOffers[0].endsWith(QStringLiteral("Would you like to open it now?")));
    // The address must be a file URL of the saved copy, not the address it was downloaded from.
    EXPECT_EQ(ui->opened, QList<QUrl>{QUrl::fromLocalFile(saved)});
}

TEST_F(UpdateCheck, DownloadNeverReplacesAFileAlreadyThere) {
    const QString target = QStringLiteral("/files/Author.tar.gz");
    serveFeed(QStringLiteral("2.2.0"), server.url(target));
    server.route(target, {200, QByteArray("new contents")});
    ui->offerAnswer = Offer::Download;
    // With the plain name and (2) taken, the first run has to choose (3) and the second (4). The
    // number goes before the whole .tar.gz ending, not between .tar and .gz.
    for (const char* name : {"Author.tar.gz", "Author (2).tar.gz"}) {
        // The file object ends with each turn of the loop, which flushes and closes the file
        // before the checks run.
        QFile old(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray("the user's own ") + name);
    }

    runCheck();
    runCheck();

    EXPECT_TRUE(ui->errors.isEmpty()) << ui->errors.join(u'\n').toStdString();
    const QDir dir(folder.path());
    EXPECT_EQ(contentsOf(dir.filePath(QStringLiteral("Author.tar.gz"))), "the user's own Author.tar.gz");
    EXPECT_EQ(contentsOf(dir.filePath(QStringLiteral("Author (2).tar.gz"))),
              "the user's own Author (2).tar.gz");
    EXPECT_EQ(contentsOf(dir.filePath(QStringLiteral("Author (3).tar.gz"))), "new contents");
    EXPECT_EQ(contentsOf(dir.filePath(QStringLiteral("Author (4).tar.gz"))), "new contents");
    EXPECT_EQ(savedFiles().size(), 4);
    // Both runs share one script, so the second question is at index 1.
    ASSERT_EQ(ui->openOffers.size(), 2);
    EXPECT_TRUE(ui->openOffers[1].startsWith(QStringLiteral("The file 'Author (4).tar.gz' ")));
    // The scripted answer to opening is no, so a saved file is offered but not opened.
    EXPECT_TRUE(ui->opened.isEmpty());
}

TEST_F(UpdateCheck, UnsafeDownloadAddressesAreRefusedBeforeAnythingIsFetched) {
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    // Each address fails on its own ground. An encoded slash (%2F) or backslash (%5C) would put a
    // folder separator into the decoded name, a leading dot would make a hidden file, and a path
    // ending in a slash gives no name at all. The long one has 304 characters, where common file
    // systems allow 255 bytes. The last ones fail on host, scheme and an empty address.
    const QString unsafe[] = {
        base + QStringLiteral("/files/..%2F..%2Fevil.zip"),
        base + QStringLiteral("/files/..%2F.bashrc"),
        base + QStringLiteral("/files/.hidden"),
        base + QStringLiteral("/files/"),
        base + QStringLiteral("/files/a%5C..%5Cevil.zip"),
        // A name longer than a folder can hold would be refused only once the whole download is in.
        base + QStringLiteral("/files/") + QString(300, u'a') + QStringLiteral(".zip"),
        // Plain HTTP from a host other than the feed's could be anybody's file.
        QStringLiteral("http://localhost:%1/files/u.zip").arg(server.port()),
        QStringLiteral("file:///etc/hostname"),
        QString(),
    };
    for (const QString& address : unsafe) {
        SCOPED_TRACE(address.toStdString());
        ui = std::make_shared<ScriptedInteraction>();
        ui->offerAnswer = Offer::Download;
        // The feed is written out here rather than by feedPage, which takes a QUrl and writes it
        // in encoded form. This way the address stands in the feed exactly as listed.
        server.route(feedTarget, {200, QStringLiteral("<CurrentVersion>2.2.0</CurrentVersion>"
                                                      "<DownloadURLOSX>%1</DownloadURLOSX>")
                                           .arg(address)
                                           .toUtf8()});
        // The server's list keeps growing through the loop, so the requests of one turn are found
        // by difference.
        const qsizetype requestsBefore = server.requests().size();
        runCheck();
        EXPECT_EQ(ui->errors.size(), 1);
        EXPECT_TRUE(ui->openOffers.isEmpty());
        EXPECT_EQ(server.requests().size(), requestsBefore + 1) << "only the feed was fetched";
    }
    EXPECT_TRUE(savedFiles().isEmpty());
    QDir parent(folder.path());
    parent.cdUp();
    EXPECT_FALSE(parent.exists(QStringLiteral("evil.zip")));
}

TEST_F(UpdateCheck, ARedirectMayNotLeadPlainHttpToAnotherHost) {
    const QString target = QStringLiteral("/files/u.zip");
    serveFeed(QStringLiteral("2.2.0"), server.url(target));
    server.route(target,
                 {302,
                  QByteArray(),
                  {{"Location",
                    QStringLiteral("http://localhost:%1/elsewhere/u.zip").arg(server.port()).toLatin1()}}});
    // The target has contents to serve, so the empty folder at the end comes from refusing the
    // redirect and not from a missing file.
    server.route(QStringLiteral("/elsewhere/u.zip"), {200, QByteArray("not from the magazine")});
    ui->offerAnswer = Offer::Download;
    runCheck();
    EXPECT_EQ(ui->errors.size(), 1);
    EXPECT_FALSE(server.requests().contains(QStringLiteral("/elsewhere/u.zip")));
    EXPECT_TRUE(savedFiles().isEmpty());
}

TEST_F(UpdateCheck, ASilentServerTimesOutWithOneMessage) {
    UpdateSettings quick = settings();
    // Short enough to keep the test quick; the server sends nothing at all, so no slow answer can
    // be mistaken for silence.
    quick.timeout = std::chrono::milliseconds(150);
    LocalHttpServer::Response silent;
    silent.silent = true;
    server.route(feedTarget, silent);
    runCheck(false, quick);
    EXPECT_EQ(ui->errors, QStringList{communicationError(QNetworkReply::TimeoutError)});
    EXPECT_EQ(ui->errorDetails, QStringList{QStringLiteral("The server did not answer in time.")});

    // A download that stops half-way leaves nothing behind.
    ui = std::make_shared<ScriptedInteraction>();
    ui->offerAnswer = Offer::Download;
    // The settings still hold the first script, so without this line the second run would write
    // into the old recordings and be offered the answer Cancel.
    quick.interaction = ui;
    const QString target = QStringLiteral("/files/stalls.zip");
    serveFeed(QStringLiteral("2.2.0"), server.url(target));
    LocalHttpServer::Response stalls{200, payload(64 * 1024)};
    // The first 20 of 64 KB arrive and then nothing, so the failure comes when part of the file
    // has already been received.
    stalls.stallAfter = 20 * 1024;
    server.route(target, stalls);
    runCheck(false, quick);
    EXPECT_EQ(ui->errors, QStringList{communicationError(QNetworkReply::TimeoutError)});
    EXPECT_TRUE(ui->openOffers.isEmpty());
    EXPECT_TRUE(savedFiles().isEmpty()) << savedFiles().join(u',').toStdString();
}

TEST_F(UpdateCheck, AFeedThatCannotBeFetchedIsReportedOnceWhenAskedForAndOnlyLoggedAtLaunch) {
    LocalHttpServer::Response silent;
    silent.silent = true;
    server.route(feedTarget, silent);
    // The three failures arise at different points: on connecting, on the scheme before anything
    // is sent, and on waiting for an answer. Each has its own code in the message.
    const struct {
        const char* what;
        QUrl feed;
        int code;
    } cases[] = {
        {"nobody listens", unreachableFeed(), QNetworkReply::ConnectionRefusedError},
        {"not a web address", QUrl(QStringLiteral("ftp://127.0.0.1/updates/author.xml")),
         QNetworkReply::ProtocolUnknownError},
        {"the server says nothing", server.url(feedTarget), QNetworkReply::TimeoutError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Catches the empty address that unreachableFeed returns when it found no port.
        ASSERT_TRUE(c.feed.isValid());
        UpdateSettings offline = settings();
        offline.feedUrl = c.feed;
        offline.timeout = std::chrono::milliseconds(150);

        runCheck(false, offline);
        EXPECT_EQ(ui->errors, QStringList{communicationError(c.code)});

        ui = std::make_shared<ScriptedInteraction>();
        offline.interaction = ui;
        // Created after the check that was asked for, so the list holds lines from the automatic
        // one alone. It is destroyed at the end of each turn, which empties the list for the next
        // case.
        LogCapture log;
        runCheck(true, offline);
        EXPECT_TRUE(ui->errors.isEmpty()) << ui->errors.join(u'\n').toStdString();
        // The filter keeps lines containing the message, so other log output does not disturb the
        // count, while logging the failure twice would.
        EXPECT_EQ(LogCapture::lines().filter(communicationError(c.code)).size(), 1)
            << LogCapture::lines().join(u'\n').toStdString();
        // The next turn builds its settings from this pointer, so it needs a fresh script before
        // it begins.
        ui = std::make_shared<ScriptedInteraction>();
    }
}

TEST_F(UpdateCheck, TheLaunchCheckReportsAFailureOnceTheAuthorWatchesIt) {
    // "Check for Updates..." while the check at launch still runs shows that same check.
    LocalHttpServer::Response silent;
    silent.silent = true;
    server.route(feedTarget, silent);
    UpdateSettings quick = settings();
    quick.timeout = std::chrono::milliseconds(150);
    window = new updateWindow(quick);
    window->automaticCheck = true;
    window->start();
    // No events are processed between the start and this call, so the timeout of 150 ms can only
    // strike once exec runs its loop and the window is shown. The failure is then reported
    // although the check began as automatic.
    window->exec();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(ui->errors, QStringList{communicationError(QNetworkReply::TimeoutError)});
}

TEST_F(UpdateCheck, AFeedThatNeverEndsIsStoppedAtTheLimit) {
    // Far longer than the test waits: only the size limit can end these checks in time.
    UpdateSettings patient = settings();
    patient.timeout = std::chrono::minutes(10);
    patient.feedTimeLimit = std::chrono::minutes(10);
    // The description is opened and not closed, so the page never becomes a complete feed that
    // could end the reading early.
    const QByteArray endlessPage = "<update><Description>" + QByteArray(16 * 1024, 'x');
    LocalHttpServer::Response unmarked{200, endlessPage, {}, 16 * 1024, 1};
    unmarked.endless = true;
    LocalHttpServer::Response chunked = unmarked;
    chunked.chunked = true;
    // A length far past the limit, then silence: refused on the announcement alone.
    LocalHttpServer::Response announced{200, endlessPage};
    // The product is 2147483648, one more than a 32-bit int can hold, so the first factor is
    // widened before multiplying.
    announced.announcedLength = qint64(2) * 1024 * 1024 * 1024;
    // After 1 KB nothing more comes, so a count of received bytes would stay far below the limit;
    // the announced length has to decide.
    announced.stallAfter = 1024;
    const struct {
        const char* what;
        LocalHttpServer::Response response;
    } cases[] = {{"no length", unmarked}, {"in chunks", chunked}, {"a large length", announced}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui = std::make_shared<ScriptedInteraction>();
        patient.interaction = ui;
        server.route(feedTarget, c.response);
        runCheck(false, patient);
        EXPECT_EQ(ui->errors, QStringList{communicationError(QNetworkReply::UnknownContentError)});
        // The number is formatted with the default locale, grouping marks included, so the
        // expectation holds whatever language the machine is set to.
        EXPECT_EQ(ui->errorDetails,
                  QStringList{QStringLiteral("The update information is larger than %1 bytes.")
                                  .arg(QLocale().toString(patient.feedSizeLimit))});
        EXPECT_TRUE(ui->offers.isEmpty());
        // The program hung up, and the server stopped sending.
        EXPECT_TRUE(QTest::qWaitFor([this] { return server.openConnections() == 0; }, 5000));
    }
    EXPECT_EQ(patient.feedSizeLimit, UpdateSettings().feedSizeLimit) << "the real limit was tried";
}

TEST_F(UpdateCheck, AFeedThatTricklesIsStoppedAtTheTimeLimit) {
    // A byte now and then keeps the silence timer from ever running out.
    UpdateSettings quick = settings();
    quick.timeout = std::chrono::minutes(10);
    quick.feedTimeLimit = std::chrono::milliseconds(300);
    // One byte every 20 ms makes about 15 bytes in the 300 ms allowed, far too few for the size
    // limit to come into play.
    LocalHttpServer::Response trickle{200, QByteArray("<update> "), {}, 1, 20};
    trickle.endless = true;
    server.route(feedTarget, trickle);
    runCheck(false, quick);
    EXPECT_EQ(ui->errors, QStringList{communicationError(QNetworkReply::TimeoutError)});
    // The code is the same as for a silent server, so the detail text is what shows that the
    // overall time limit ended this check.
    EXPECT_EQ(ui->errorDetails,
              QStringList{QStringLiteral("The update information did not arrive in time.")});
    EXPECT_TRUE(QTest::qWaitFor([this] { return server.openConnections() == 0; }, 5000));
}

TEST_F(UpdateCheck, ADownloadPastItsLimitOrItsAnnouncedSizeIsStoppedAndLeavesNothing) {
    const QString target = QStringLiteral("/files/u.zip");
    const qint64 limit = 64 * 1024;
    const QString tooLarge = QStringLiteral("The update was not downloaded, because it is too large.");
    const QString pastAnnounced =
        QStringLiteral("The update was not downloaded, because the server sent more than it announced.");

    LocalHttpServer::Response endless{200, payload(8 * 1024), {}, 8 * 1024, 1};
    endless.endless = true;
    LocalHttpServer::Response announcedLarge{200, payload(4 * 1024)};
    // One byte over the limit, 65537 against 65536, is the smallest announcement that must be
    // refused. The last case below sends exactly 65536 bytes and must be saved.
    announcedLarge.announcedLength = limit + 1;
    announcedLarge.stallAfter = 1024;
    // Chunks take precedence over the length, so the length announced does not end the body.
    LocalHttpServer::Response moreThanAnnounced = endless;
    moreThanAnnounced.chunked = true;
    moreThanAnnounced.announcedLength = 1000;
    const struct {
        const char* what;
        LocalHttpServer::Response response;
        // The case that sends more than announced runs with the ordinary limit, so the size limit
        // of 64 KB cannot end it first and give the other message.
        qint64 limit;
        QString error; // empty: saved
    } cases[] = {
        {"without end", endless, limit, tooLarge},
        {"announced past the limit", announcedLarge, limit, tooLarge},
        {"more than announced", moreThanAnnounced, UpdateSettings().downloadSizeLimit, pastAnnounced},
        {"exactly the limit", {200, payload(int(limit)), {}, 8 * 1024, 1}, limit, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui = std::make_shared<ScriptedInteraction>();
        ui->offerAnswer = Offer::Download;
        UpdateSettings patient = settings();
        patient.timeout = std::chrono::minutes(10);
        patient.downloadSizeLimit = c.limit;
        serveFeed(QStringLiteral("2.2.0"), server.url(target));
        server.route(target, c.response);
        runCheck(false, patient);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(ui->errors.isEmpty()) << ui->errors.join(u'\n').toStdString();
            EXPECT_EQ(contentsOf(QDir(folder.path()).filePath(QStringLiteral("u.zip"))), payload(int(limit)));
            // Leaves the folder empty again, so a case placed after this one could still expect no
            // files and find the name free.
            QFile::remove(QDir(folder.path()).filePath(QStringLiteral("u.zip")));
            continue;
        }
        EXPECT_EQ(ui->errors, QStringList{c.error});
        EXPECT_TRUE(ui->openOffers.isEmpty());
        EXPECT_TRUE(savedFiles().isEmpty()) << savedFiles().join(u',').toStdString();
        // The connection closes a little after the window has gone, so the count is waited for
        // instead of read once.
        EXPECT_TRUE(QTest::qWaitFor([this] { return server.openConnections() == 0; }, 5000));
    }
}

TEST_F(UpdateCheck, AnEndlessDownloadHoldsLittleMemoryAndEndsWithAMessage) {
    // Far from both sides: with Qt's read buffer capped the download holds a few megabytes at most, also on a
    // busy machine; uncapped, Qt has piled up several times the bound by the time the size limit ends it.
    constexpr qint64 bound = 32 * 1024 * 1024;
    const struct {
        const char* what;
        int status;
        QString error;
    } cases[] = {
        // Ended by its status alone, before any of its body is taken.
        {"an error answer", 404, communicationError(404)},
        // Taken into the file as it comes, until the size limit.
        {"a file", 200, QStringLiteral("The update was not downloaded, because it is too large.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EndlessHttpServer endless(c.status);
        ASSERT_TRUE(endless.isRunning());
        ui = std::make_shared<ScriptedInteraction>();
        ui->offerAnswer = Offer::Download;
        UpdateSettings patient = settings();
        patient.timeout = std::chrono::minutes(10);
        // Enough for Qt, left to read the socket faster than the window takes the pieces, to pile up more
        // than the bound.
        patient.downloadSizeLimit = qint64(64) * 1024 * 1024;
        serveFeed(QStringLiteral("2.2.0"), endless.url(QStringLiteral("/files/u.zip")));

        // The window's thread shares two processors with work that keeps them busy, and with Qt's network
        // thread, which may read the socket faster than the window takes the pieces.
        const TwoBusyCores busy;
        // Created after the load threads, so their allocations belong to the baseline and not to
        // the download's growth.
        HeapWatch heap;
        ASSERT_TRUE(heap.watching()) << "the heap's allocations cannot be counted";
        // Not run through runCheck, because the wait below has to stop on a second condition, the
        // growth of the heap.
        window = new updateWindow(patient);
        window->start();
        const bool ended =
            QTest::qWaitFor([&] { return window.isNull() || heap.peakGrowth() > bound; }, 60000);
        // A check that has run away is stopped here, before it takes the machine's memory.
        if (window)
            delete window.data();
        // This also holds when the wait stopped because the heap passed the bound; that case fails
        // on the next line instead.
        EXPECT_TRUE(ended) << "the download never ended";
        EXPECT_LT(heap.peakGrowth(), bound) << heap.peakGrowth() / (1024 * 1024) << " MB";
        EXPECT_EQ(ui->errors, QStringList{c.error});
        EXPECT_TRUE(ui->openOffers.isEmpty());
        EXPECT_TRUE(savedFiles().isEmpty()) << savedFiles().join(u',').toStdString();
    }
}

TEST_F(UpdateCheck, AnErrorAnswerIsHungUpOnWhileItsMessageIsUp) {
    const QString target = QStringLiteral("/files/u.zip");
    LocalHttpServer::Response endless{404, QByteArray(16 * 1024, 'e'), {}, 16 * 1024, 1};
    endless.endless = true;
    serveFeed(QStringLiteral("2.2.0"), server.url(target));
    server.route(target, endless);
    ui->offerAnswer = Offer::Download;
    // The message box runs an event loop of its own until the author closes it, which (unlike the tests'
    // waits) leaves objects given up before it alive.
    bool hungUp = false;
    // Stands in for the message box. It looks at the server every 10 ms and leaves as soon as no
    // connection is open, which must happen while the report is still up and not after it returns.
    ui->whenReporting = [&] {
        QEventLoop box;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            hungUp = server.openConnections() == 0;
            if (hungUp)
                box.quit();
        });
        look.start(10);
        // Ends the loop after five seconds if the connection stays open, so the test fails on
        // hungUp instead of hanging. With the loop as its context, the call is dropped once the
        // loop is gone.
        QTimer::singleShot(5000, &box, &QEventLoop::quit);
        box.exec();
    };
    runCheck();
    EXPECT_EQ(ui->errors, QStringList{communicationError(404)});
    EXPECT_TRUE(hungUp);
}

TEST_F(UpdateCheck, ADownloadThatTricklesIsStoppedAtTheTimeLimit) {
    // A byte now and then keeps the silence timer from ever running out.
    const QString target = QStringLiteral("/files/u.zip");
    UpdateSettings quick = settings();
    quick.timeout = std::chrono::minutes(10);
    quick.downloadTimeLimit = std::chrono::milliseconds(300);
    LocalHttpServer::Response trickle{200, QByteArray("u"), {}, 1, 20};
    trickle.endless = true;
    serveFeed(QStringLiteral("2.2.0"), server.url(target));
    server.route(target, trickle);
    ui->offerAnswer = Offer::Download;
    runCheck(false, quick);
    EXPECT_EQ(ui->errors,
              QStringList{QStringLiteral("The update was not downloaded, because it took too long.")});
    // The limit of 300 ms is shown in seconds as 0.3, written with the decimal mark of the default
    // locale.
    EXPECT_EQ(
        ui->errorDetails,
        QStringList{QStringLiteral("A download may take at most %1 seconds.").arg(QLocale().toString(0.3))});
    EXPECT_TRUE(savedFiles().isEmpty()) << savedFiles().join(u',').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([this] { return server.openConnections() == 0; }, 5000));
}

TEST_F(UpdateCheck, ADownloadOfferedByTheLaunchCheckIsShownWithItsProgressAndCancel) {
    const QString target = QStringLiteral("/files/slow.zip");
    serveFeed(QStringLiteral("2.2.0"), server.url(target));
    LocalHttpServer::Response slow{200, payload(64 * 1024)};
    // The download stops part-way and stays unfinished, so the window can be examined and
    // cancelled without racing against the end of the file.
    slow.stallAfter = 30 * 1024;
    server.route(target, slow);
    ui->offerAnswer = Offer::Download;
    window = new updateWindow(settings());
    window->automaticCheck = true;
    window->start();
    EXPECT_FALSE(window->isVisible());
    // The pointer is tested first because the events processed while waiting could delete the
    // window.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window && window->isVisible(); }, 10000))
        << "the download runs out of sight";
    EXPECT_FALSE(window->progressBar()->isHidden());
    EXPECT_TRUE(window->cancelButton()->isVisible());
    EXPECT_TRUE(window->cancelButton()->isEnabled());
    // Cancelling is tested on a transfer under way, so the click waits until the server has seen
    // the request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().contains(target); }, 10000));
    ASSERT_FALSE(window.isNull());
    window->cancelButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 10000));
    EXPECT_TRUE(ui->errors.isEmpty());
    EXPECT_TRUE(savedFiles().isEmpty()) << savedFiles().join(u',').toStdString();
}

TEST_F(UpdateCheck, ARedirectWithinTheSiteIsFollowed) {
    const QByteArray file = payload(40 * 1024);
    serveFeed(QStringLiteral("2.2.0"), server.url(QStringLiteral("/files/Author.zip")));
    // The redirect carries 8 KB of its own body, which must not end up in the saved file. Its
    // Location has no host, so it stays on the same server.
    LocalHttpServer::Response moved{
        302, QByteArray(8 * 1024, 'm'), {{"Location", "/files/Author-2.2.0.zip"}}};
    server.route(QStringLiteral("/files/Author.zip"), moved);
    server.route(QStringLiteral("/files/Author-2.2.0.zip"), {200, file});
    ui->offerAnswer = Offer::Download;
    runCheck();
    EXPECT_TRUE(ui->errors.isEmpty()) << ui->errors.join(u'\n').toStdString();
    // The file keeps the name from the feed's address, Author.zip, not the one the redirect led
    // to.
    EXPECT_EQ(contentsOf(QDir(folder.path()).filePath(QStringLiteral("Author.zip"))), file);
}

TEST_F(UpdateCheck, ACompressedFeedIsCountedAsItArrives) {
    // A gzip stream of empty blocks without end: unpacked, it would never grow, and only the clock would
    // stop it. The feed is asked for unencoded, so what arrives is what counts.
    const QByteArray gzipHeader("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    // Five bytes repeated 8192 times make 40960 bytes to receive that unpack to nothing, so a
    // limit on unpacked size would not be reached.
    const QByteArray emptyStoredBlocks = QByteArray("\x00\x00\x00\xff\xff", 5).repeated(8192);
    EndlessHttpServer endless(200, "Content-Encoding: gzip\r\n", emptyStoredBlocks, gzipHeader);
    ASSERT_TRUE(endless.isRunning());
    UpdateSettings patient = settings();
    patient.feedUrl = endless.url(feedTarget);
    patient.timeout = std::chrono::minutes(10);
    patient.feedTimeLimit = std::chrono::minutes(10);
    window = new updateWindow(patient);
    window->start();
    // Twenty seconds lie far below both ten-minute limits, so a check that ends in this time was
    // ended by the feed's size.
    const bool ended = QTest::qWaitFor([this] { return window.isNull(); }, 20000);
    if (window)
        delete window.data();
    EXPECT_TRUE(ended) << "the feed was still being read";
    EXPECT_EQ(ui->errors, QStringList{communicationError(QNetworkReply::UnknownContentError)});
}

TEST_F(UpdateCheck, GoToWebsiteOpensTheSiteAndLeavesNoWindowBehind) {
    serveFeed(QStringLiteral("2.2.0"), server.url(QStringLiteral("/files/u.zip")));
    ui->offerAnswer = Offer::GoToWebsite;
    // No start call follows: instance both creates the window and sets the check going.
    updateWindow* first = updateWindow::instance(settings());
    window = first;
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 10000));
    // The site opened is the root of the server that holds the feed, not the folder of the feed or
    // the download.
    EXPECT_EQ(ui->opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()))});

    // The next check is a new one that fetches the feed again.
    ui->offerAnswer = Offer::Cancel;
    // Counted before the second check, because the first has already fetched the same address.
    const qsizetype fetches = server.requests().count(feedTarget);
    window = updateWindow::instance(settings());
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->automaticCheck);
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 10000));
    EXPECT_EQ(server.requests().count(feedTarget), fetches + 1);
}

TEST_F(UpdateCheck, CancelAbandonsTheDownloadAndSaysNothing) {
    const QString target = QStringLiteral("/files/slow.zip");
    serveFeed(QStringLiteral("2.2.0"), server.url(target));
    LocalHttpServer::Response slow{200, payload(64 * 1024)};
    slow.stallAfter = 30 * 1024;
    server.route(target, slow);
    ui->offerAnswer = Offer::Download;
    window = new updateWindow(settings());
    window->start();
    // The bar appears when the download begins, so from here on the click cancels a download and
    // not the reading of the feed.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window && !window->progressBar()->isHidden(); }, 10000));
    window->cancelButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 10000));
    EXPECT_TRUE(ui->errors.isEmpty());
    EXPECT_TRUE(ui->openOffers.isEmpty());
    EXPECT_TRUE(savedFiles().isEmpty()) << savedFiles().join(u',').toStdString();
}

TEST_F(UpdateCheck, TheMenuCheckIsModalAndReturnsWhenTheCheckEnds) {
    serveFeed(QStringLiteral("2.1.0"), server.url(QStringLiteral("/files/u.zip")));
    bool wasVisible = false;
    // Visibility is noted while the message is up; after exec returns there is no window left to
    // ask.
    ui->whenInformed = [&] { wasVisible = window && window->isVisible(); };
    window = updateWindow::instance(settings());
    // Returns when the check closes the window, with nobody pressing a button.
    window->exec();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(wasVisible);
    EXPECT_EQ(ui->informed.size(), 1);
}

TEST_F(UpdateCheck, TheLaunchCheckRunsOnlyWhenEnabledAndNeverWaits) {
    // From here on QStandardPaths hands out test locations, apart from the folders of the real
    // user.
    QStandardPaths::setTestModeEnabled(true);
    // The launch check compares with the program's own version instead of the fixture's 2.1.0, so
    // the feed offers one low enough not to be newer.
    server.route(feedTarget, {200, feedPage(QStringLiteral("0.0.1"), server.url(QStringLiteral("/u.zip")))});
    prefsClass prefs(QStringLiteral("quorvelauthortestprefs.xml"));
    prefs.setString(UpdateSettings::feedKey, server.url(feedTarget).toString());
    // The launch check talks through real message boxes; none may appear, and none may block the test.
    int boxes = 0;
    QTimer closer;
    // A message box blocks its caller but runs an event loop, in which this timer still fires. It
    // closes the box and counts it, which both frees the test and records that a box appeared.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            box->close();
        }
    });
    closer.start(20);

    // The preference has not been set yet, and without it no window may be created.
    updateWindow::startLaunchCheck(prefs);
    EXPECT_EQ(updateWindow::current(), nullptr);

    prefs.setBoolean(QStringLiteral("checkforupdatesonlaunch"), true);
    updateWindow::startLaunchCheck(prefs);
    // It has returned before any answer could arrive, leaving a hidden, automatic check running.
    window = updateWindow::current();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->automaticCheck);
    EXPECT_FALSE(window->isVisible());
    // No events have been processed since the start, so a request on the server would mean that
    // the call had waited.
    EXPECT_TRUE(server.requests().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 10000));
    EXPECT_EQ(server.requests(), QStringList{feedTarget});
    // The running version is current against this feed, and an automatic check then says nothing.
    EXPECT_EQ(boxes, 0);

    // Offline at launch: nothing is shown. Asked for, the same failure is.
    prefs.setString(UpdateSettings::feedKey, unreachableFeed().toString());
    updateWindow::startLaunchCheck(prefs);
    window = updateWindow::current();
    ASSERT_FALSE(window.isNull());
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 10000));
    EXPECT_EQ(boxes, 0);
    // This call does wait: the check has run to its end when it returns, and its one box was
    // closed by the timer meanwhile.
    updateWindow::checkFromMenu(prefs);
    EXPECT_EQ(updateWindow::current(), nullptr);
    EXPECT_EQ(boxes, 1);
}

TEST(UpdateSettingsTest, TheFeedAddressIsAPreferenceWithTheMagazinesFeedAsDefault) {
    prefsClass prefs(QStringLiteral("quorvelauthortestprefs.xml"));
    UpdateSettings settings = UpdateSettings::fromPreferences(prefs);
    // The default applies because these preferences hold no feed address of their own.
    EXPECT_EQ(settings.feedUrl, QUrl(UpdateSettings::defaultFeedUrl));
    EXPECT_EQ(settings.feedUrl.scheme(), QStringLiteral("https"));
    EXPECT_EQ(settings.feedUrl.path(), QStringLiteral("/updates/author.xml"));
    EXPECT_TRUE(settings.interaction);

    // The key is spelled out instead of taken from feedKey, so renaming the constant's text, which
    // would orphan addresses already stored, makes this test fail. The spaces around the address
    // must be trimmed.
    prefs.setString(QStringLiteral("UpdateFeedURL"),
                    QStringLiteral(" http://127.0.0.1:8080/updates/author.xml "));
    settings = UpdateSettings::fromPreferences(prefs);
    EXPECT_EQ(settings.feedUrl, QUrl(QStringLiteral("http://127.0.0.1:8080/updates/author.xml")));
}

} // namespace
