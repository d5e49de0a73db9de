#include "PrefsTestSupport.h"

#include "prefs/prefsClass.h"
#include "support/FaultInjection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <iostream>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using faults::waitForChild;
using prefs_test::str;

namespace {

// Saves in a forked child. The child's file size limit makes the kernel stop it inside its write.
class PrefsKillDuringSave : public prefs_test::PrefsFolderTest {
protected:
    void SetUp() override {
        PrefsFolderTest::SetUp();
        prefsClass old{QLatin1String(fileName)};
        old.setString(QStringLiteral("generation"), QStringLiteral("old"));
        old.setInteger(QStringLiteral("textsize"), 14);
        ASSERT_TRUE(old.savePrefs());
        oldFile = readPrefsFile();
        ASSERT_FALSE(oldFile.isEmpty());
    }

    // A store far larger than one write of the file system, whose every entry is checked on reading back.
    static void fillLarge(prefsClass& prefs, int entries) {
        prefs.setString(QStringLiteral("generation"), QStringLiteral("new"));
        for (int i = 0; i < entries; ++i)
            prefs.setString(QStringLiteral("entry%1").arg(i), QString(200, QChar(u'a' + i % 26)));
    }

    // The file loads, and is either the old file untouched or the whole new store.
    void expectOldOrCompleteNewFile(int newEntries) {
        const QByteArray now = readPrefsFile();
        prefsClass loaded{QLatin1String(fileName)};
        ASSERT_TRUE(loaded.loadPrefs()) << str(loaded.lastError());
        if (loaded.getString(QStringLiteral("generation"), QString()) == QStringLiteral("old")) {
            EXPECT_EQ(now, oldFile);
            return;
        }
        EXPECT_EQ(loaded.getString(QStringLiteral("generation"), QString()), QStringLiteral("new"));
        EXPECT_EQ(loaded.getPrefList().size(), newEntries + 1);
        EXPECT_EQ(loaded.getString(QStringLiteral("entry%1").arg(newEntries - 1), QString()).size(), 200);
    }

    QByteArray oldFile;
};

constexpr rlim_t fileSizeLimit = 64 * 1024;

TEST_F(PrefsKillDuringSave, AChildKilledInsideTheWriteLeavesTheOldFile) {
    prefsClass large{QLatin1String(fileName)};
    fillLarge(large, 5000); // about 1.3 MB, twenty times the limit
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_DFL);
        large.savePrefs();
        _exit(0);
    }
    const int status = waitForChild(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not interrupted";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(readPrefsFile(), oldFile);
    expectOldOrCompleteNewFile(5000);
}

// With the signal ignored, a write beyond the file size limit fails with "File too large", as one on a full
// disk does. A small store used to be reported saved while the file was left empty or cut off.
TEST_F(PrefsKillDuringSave, AFullDiskFailsSmallAndLargeSavesAndKeepsTheOldFile) {
    for (const int entries : {10, 5000}) {
        SCOPED_TRACE(entries);
        prefsClass store{QLatin1String(fileName)};
        fillLarge(store, entries);
        bool saved = false;
        {
            const faults::FileSizeLimit limit(rlim_t(oldFile.size() / 2));
            saved = store.savePrefs();
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(store.lastError(), QStringLiteral("(2 File too large)"));
        EXPECT_EQ(readPrefsFile(), oldFile);
        // The half-written temporary file is gone too.
        EXPECT_EQ(QDir(configHome).entryList(QDir::Files | QDir::Hidden), QStringList{QLatin1String(fileName)});
    }
}

// The same on a real full file system of the test's own (root only): the next start still loads the old
// preferences.
TEST_F(PrefsKillDuringSave, AFullFileSystemFailsTheSaveAndTheOldFileStillLoads) {
    for (const int entries : {10, 5000}) {
        SCOPED_TRACE(entries);
        QTemporaryDir scratch;
        const QString mountPoint = scratch.path();
        const std::string report = faults::runInChild([&] {
            std::string why;
            if (!faults::mountScratchFileSystem(mountPoint, 128 * 1024, why))
                return faults::skipMark + why;
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(mountPoint));
            prefsClass old{QLatin1String(fileName)};
            old.setString(QStringLiteral("generation"), QStringLiteral("old"));
            if (!old.savePrefs())
                return std::string("the old file could not be saved");
            faults::fillFileSystem(mountPoint, QStringLiteral("ballast"));
            prefsClass store{QLatin1String(fileName)};
            fillLarge(store, entries);
            std::string outcome = store.savePrefs() ? "saved" : str(store.lastError());
            prefsClass next{QLatin1String(fileName)};
            if (!next.loadPrefs() || next.getString(QStringLiteral("generation"), QString()) != "old")
                outcome += ", the old preferences are lost";
            if (QDir(mountPoint).entryList(QDir::Files | QDir::Hidden).size() != 2)
                outcome += ", a temporary file was left";
            return outcome;
        });
        if (report.rfind(faults::skipMark, 0) == 0)
            GTEST_SKIP() << report;
        EXPECT_EQ(report, "(2 No space left on device)");
    }
}

// Kills land at fixed moments from the start to well after the end of a save, and at random moments within
// one save's time (QUORVEL_KILL_SEED repeats a run; QUORVEL_KILL_COUNT makes it longer).
TEST_F(PrefsKillDuringSave, AChildKilledAtAnyMomentLeavesAWholeFile) {
    // About 3 MB: far larger than one write of the file system, yet within what a start reads.
    const int entries = 12000;
    prefsClass large{QLatin1String(fileName)};
    fillLarge(large, entries);

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(large.savePrefs());
    const qint64 saveUs = std::max<qint64>(clock.nsecsElapsed() / 1000, 1000);
    const QByteArray original = oldFile;

    bool seeded = false;
    const int given = qEnvironmentVariableIntValue("QUORVEL_KILL_SEED", &seeded);
    const quint32 seed = seeded ? quint32(given) : QRandomGenerator::system()->generate();
    QRandomGenerator random(seed);
    std::cout << "[ kill seed ] " << seed << " (one save takes " << saveUs << " us)\n";
    bool counted = false;
    const int randomKills = qEnvironmentVariableIntValue("QUORVEL_KILL_COUNT", &counted);
    std::vector<qint64> delaysUs;
    for (const int ms : {0, 1, 3, 10, 30, 100, 300, 1000})
        delaysUs.push_back(qint64(ms) * 1000);
    for (int i = 0; i < (counted ? randomKills : 12); ++i)
        delaysUs.push_back(qint64(random.bounded(quint64(saveUs * 6 / 5))));

    for (const qint64 delayUs : delaysUs) {
        SCOPED_TRACE(delayUs);
        // Every kill starts from the old file, so that one before the rename shows as the old file.
        writePrefsFile(original);
        oldFile = original;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            const char started = 's';
            (void)!write(ready[1], &started, 1);
            large.savePrefs();
            _exit(0);
        }
        close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        ASSERT_EQ(poll(&wait, 1, 30000), 1) << "the child did not start saving";
        char started = 0;
        ASSERT_EQ(read(ready[0], &started, 1), 1);
        close(ready[0]);
        usleep(useconds_t(delayUs));
        kill(child, SIGKILL);
        waitForChild(child);
        expectOldOrCompleteNewFile(entries);
    }
}

} // namespace
