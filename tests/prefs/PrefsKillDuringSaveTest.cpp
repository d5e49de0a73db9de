#include "PrefsTestSupport.h"

#include "prefs/prefsClass.h"

#include <QDir>
#include <QElapsedTimer>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using prefs_test::str;

namespace {

// The child's wait status; a child that outlives the timeout is killed and the test fails instead of hanging.
int waitForChild(pid_t child, int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return status;
        if (done < 0 && errno != EINTR) {
            ADD_FAILURE() << "waitpid failed";
            return 0;
        }
        if (clock.elapsed() > timeoutMs) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the saving child did not finish in time";
            return status;
        }
        usleep(2000);
    }
}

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

TEST_F(PrefsKillDuringSave, AFullDiskFailsTheSaveAndKeepsTheOldFile) {
    prefsClass large{QLatin1String(fileName)};
    fillLarge(large, 5000);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With the signal ignored, the write fails with "file too large", as on a full disk.
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
        const bool saved = large.savePrefs();
        _exit(!saved && large.lastError() == QStringLiteral("(2 )") ? 0 : 1);
    }
    const int status = waitForChild(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save was not reported as code 2";
    EXPECT_EQ(readPrefsFile(), oldFile);
    // The half-written temporary file is gone too.
    EXPECT_EQ(QDir(configHome).entryList(QDir::Files | QDir::Hidden), QStringList{QLatin1String(fileName)});
}

TEST_F(PrefsKillDuringSave, AChildKilledAtAnyMomentLeavesAWholeFile) {
    const int entries = 20000; // about 5 MB
    prefsClass large{QLatin1String(fileName)};
    fillLarge(large, entries);
    for (const int delayMs : {0, 1, 3, 10, 30, 100, 300, 1000}) {
        SCOPED_TRACE(delayMs);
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
        usleep(useconds_t(delayMs) * 1000);
        kill(child, SIGKILL);
        waitForChild(child);
        expectOldOrCompleteNewFile(entries);
        oldFile = readPrefsFile();
    }
}

} // namespace
