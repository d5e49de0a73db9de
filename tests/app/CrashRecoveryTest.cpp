// After a program ends without closing its windows (a crash, a kill), the next start offers the text of the
// backup copies it left, each in a window that names its document; copies that another running program
// writes are never taken, and copies that hold nothing to lose are cleared away.

#include "support/AppTestSupport.h"
#include "support/FaultInjection.h"
#include "support/FileModes.h"

#include "editor/BackupCopies.h"
#include "editor/ftcMarkdown.h"
#include "editor/windowRefClass.h"
#include "engine/document/FTDocument.h"

#include <QLockFile>

#include <deque>

#include <ctime>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace app_test;

namespace {

QByteArray bytesOf(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
}

class CrashRecovery : public AppTest {
protected:
    static void type(docWindow* window, const QString& text) {
        window->ftcArea->getDoc()->insertString(text, nullptr);
        window->ftcArea->callTextChanged();
    }
    static QString textOf(docWindow* window) { return window->documentText(); }

    QString backupsFolder() const { return QDir(dataHome).filePath(QStringLiteral("Vezuvi Folder/Backups")); }
    QStringList backupFiles() const {
        return QDir(backupsFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // The program ends without closing its windows: the copies stay and nobody holds them any more.
    void crash() {
        app.reset();
        flushDeletions();
    }
    // The window titled `title`, or nullptr.
    docWindow* windowTitled(const QString& title) const {
        for (docWindow* window : app->documentWindows()) {
            if (window->documentTitle() == title)
                return window;
        }
        return nullptr;
    }
    // A copy as a window of a program writes it: the text, and the note naming its document.
    QString leaveCopy(const QString& name, const QByteArray& text, const BackupCopies::Origin& origin) const {
        QDir().mkpath(backupsFolder());
        const QString copy = BackupCopies::copyFile(backupsFolder(), name);
        QFile out(copy);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        EXPECT_TRUE(BackupCopies::writeNote(copy, origin));
        return copy;
    }

    // Sets the time `file` was last written to `seconds` ago.
    static void age(const QString& file, qint64 seconds) {
        const timespec then{time(nullptr) - seconds, 0};
        const timespec times[2] = {then, then};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    AnsweringPresenter answering;
};

TEST_F(CrashRecovery, TheNextStartOffersTheUnsavedTextInWindowsThatNameTheirDocuments) {
    const QString notes = makeDocument(QStringLiteral("notes.md"), "saved text\n");
    startApp();
    docWindow* edited = app->OpenDocument(notes);
    type(edited, QStringLiteral("unsaved "));
    edited->saveBackup();
    edited->waitForBackup();
    docWindow* untitled = app->NewDocument();
    const QString untitledName = untitled->documentTitle();
    type(untitled, QStringLiteral("never saved"));
    untitled->saveBackup();
    untitled->waitForBackup();
    // Each copy carries the name of its document beside it, and the copy itself stays the plain text.
    EXPECT_EQ(bytesOf(edited->backupFile), QByteArray("unsaved saved text\n"));
    const BackupCopies::Origin note = BackupCopies::readNote(edited->backupFile);
    EXPECT_EQ(note.file, notes);
    EXPECT_EQ(note.name, QStringLiteral("notes.md"));
    EXPECT_EQ(BackupCopies::readNote(untitled->backupFile).name, untitledName);
    EXPECT_TRUE(BackupCopies::readNote(untitled->backupFile).file.isEmpty());
    crash();

    answering.shown.clear();
    startApp();
    ASSERT_EQ(answering.shown.size(), 1);
    const MessageBoxRequest& offer = answering.shown.first();
    EXPECT_EQ(offer.message, QStringLiteral("Do you want to recover the unsaved text of these documents?"));
    EXPECT_TRUE(offer.explanation.startsWith(QStringLiteral("notes.md\n") + untitledName + u'\n') ||
                offer.explanation.startsWith(untitledName + QStringLiteral("\nnotes.md\n")))
        << offer.explanation.toStdString();
    EXPECT_EQ(offer.buttons, (QStringList{QStringLiteral("Recover"), QStringLiteral("Not Now")}));
    EXPECT_EQ(offer.cancelButton, 1);

    // Recovered: a window for each, titled as recovered, with the text as it was, unsaved. The document's
    // window is the one of its file, so that the reopened list does not open the older text beside it.
    ASSERT_EQ(app->documentWindows().size(), 2);
    docWindow* recovered = windowTitled(QStringLiteral("notes.md (recovered)"));
    ASSERT_NE(recovered, nullptr);
    EXPECT_EQ(recovered->theFile, notes);
    EXPECT_EQ(textOf(recovered), QStringLiteral("unsaved saved text\n"));
    EXPECT_TRUE(recovered->contentsChanged());
    EXPECT_TRUE(recovered->showsRecoveredText());
    EXPECT_EQ(recovered->windowMenuRef->text(), QStringLiteral("notes.md (recovered)"));
    EXPECT_EQ(app->windowOf(notes), recovered);
    docWindow* recoveredUntitled = windowTitled(untitledName + QStringLiteral(" (recovered)"));
    ASSERT_NE(recoveredUntitled, nullptr);
    EXPECT_TRUE(recoveredUntitled->theFile.isEmpty());
    EXPECT_EQ(textOf(recoveredUntitled), QStringLiteral("never saved"));

    // Save puts the text into the document's file; the copy and its note go, and the title is the file's.
    const QString copy = recovered->backupFile;
    ASSERT_TRUE(recovered->FileSave());
    EXPECT_EQ(bytesOf(notes), QByteArray("unsaved saved text\n"));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(BackupCopies::noteFile(copy)));
    EXPECT_EQ(recovered->documentTitle(), QStringLiteral("notes.md"));
    EXPECT_EQ(recovered->windowMenuRef->text(), QStringLiteral("notes.md"));
    EXPECT_FALSE(recovered->showsRecoveredText());

    // Discarded: closing without saving removes the copy and its note.
    const QString untitledCopy = recoveredUntitled->backupFile;
    answering.answers = {1}; // Don't Save
    recoveredUntitled->close();
    flushDeletions();
    EXPECT_FALSE(QFileInfo::exists(untitledCopy));
    EXPECT_FALSE(QFileInfo::exists(BackupCopies::noteFile(untitledCopy)));
}

TEST_F(CrashRecovery, NotNowKeepsTheTextForTheNextStart) {
    startApp();
    docWindow* window = app->NewDocument();
    type(window, QStringLiteral("draft"));
    window->saveBackup();
    window->waitForBackup();
    const QString copy = window->backupFile;
    crash();

    answering.answers = {1};
    startApp();
    EXPECT_EQ(answering.shown.size(), 1);
    ASSERT_EQ(app->documentWindows().size(), 1);
    EXPECT_FALSE(app->documentWindows().first()->showsRecoveredText());
    EXPECT_EQ(bytesOf(copy), QByteArray("draft"));
    quitAndEnd();
    EXPECT_EQ(bytesOf(copy), QByteArray("draft"));

    answering.shown.clear();
    startApp();
    ASSERT_EQ(answering.shown.size(), 1);
    EXPECT_EQ(answering.shown.first().message,
              QStringLiteral("Do you want to recover the unsaved text of \"Untitled 2\"?"));
    ASSERT_NE(windowTitled(QStringLiteral("Untitled 2 (recovered)")), nullptr);
}

// A recovered window goes on backing up into the same copy, so that its text survives another crash.
TEST_F(CrashRecovery, RecoveredTextSurvivesASecondCrash) {
    startApp();
    docWindow* window = app->NewDocument();
    type(window, QStringLiteral("first"));
    window->saveBackup();
    window->waitForBackup();
    const QString copy = window->backupFile;
    crash();

    startApp();
    docWindow* recovered = windowTitled(QStringLiteral("Untitled 2 (recovered)"));
    ASSERT_NE(recovered, nullptr);
    EXPECT_EQ(recovered->backupFile, copy);
    type(recovered, QStringLiteral("second "));
    recovered->saveBackup();
    recovered->waitForBackup();
    EXPECT_EQ(recovered->backupFile, copy);
    EXPECT_EQ(bytesOf(copy), QByteArray("second first"));
    EXPECT_EQ(BackupCopies::readNote(copy).name, QStringLiteral("Untitled 2"));
    crash();

    answering.shown.clear();
    startApp();
    ASSERT_EQ(answering.shown.size(), 1);
    docWindow* again = windowTitled(QStringLiteral("Untitled 2 (recovered)"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(textOf(again), QStringLiteral("second first"));

    // Save As proposes the document's name, not the title that says it is recovered.
    QString proposed;
    app->services.chooseFileToSave = [&](QWidget*, const QString& name) {
        proposed = name;
        return QString();
    };
    again->FileSave();
    EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("Untitled 2.md"));
}

// The file may change while the program is down (a colleague's sync, a checkout): the recovered text
// replaces such a change only when the author says so, and a file left as it was is saved over at once.
TEST_F(CrashRecovery, SavingRecoveredTextAsksFirstWhenTheFileChangedSinceTheCrash) {
    const QString changedLater = makeDocument(QStringLiteral("changed.md"), "saved text\n");
    const QString leftAlone = makeDocument(QStringLiteral("alone.md"), "kept text\n");
    startApp();
    for (const QString& file : {changedLater, leftAlone}) {
        docWindow* window = app->OpenDocument(file);
        type(window, QStringLiteral("unsaved "));
        window->saveBackup();
        window->waitForBackup();
    }
    crash();
    {
        QFile out(changedLater);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write("a colleague's longer text\n");
    }

    startApp();
    docWindow* recovered = windowTitled(QStringLiteral("changed.md (recovered)"));
    docWindow* unchanged = windowTitled(QStringLiteral("alone.md (recovered)"));
    ASSERT_NE(recovered, nullptr);
    ASSERT_NE(unchanged, nullptr);

    answering.shown.clear();
    answering.answers = {2}; // Cancel
    EXPECT_FALSE(recovered->FileSave() && !recovered->contentsChanged());
    ASSERT_EQ(answering.shown.size(), 1);
    EXPECT_EQ(answering.shown.first().message,
              QStringLiteral("The file \"changed.md\" has been changed by another program."));
    EXPECT_EQ(bytesOf(changedLater), QByteArray("a colleague's longer text\n"));
    EXPECT_TRUE(recovered->contentsChanged());

    answering.shown.clear();
    ASSERT_TRUE(unchanged->FileSave());
    EXPECT_TRUE(answering.shown.isEmpty());
    EXPECT_EQ(bytesOf(leftAlone), QByteArray("unsaved kept text\n"));
}

// Only copies that no running program writes are offered; a copy that holds nothing the author could
// lose is removed without a word, and so are notes and locks that outlived their copies.
TEST_F(CrashRecovery, OnlyCopiesThatNoRunningProgramHoldsAndThatHoldUnsavedTextAreOffered) {
    const QString same = makeDocument(QStringLiteral("same.md"), "as on disk\n");
    const QString older = makeDocument(QStringLiteral("older.md"), "old\n");
    struct Case {
        const char* name;
        QByteArray text;
        BackupCopies::Origin origin;
        bool offered;
        bool kept;
    };
    const Case cases[] = {
        {"aaaaaaaaaaaaaaaaaaaa", "newer\n", {older, QStringLiteral("older.md")}, true, true},
        {"bbbbbbbbbbbbbbbbbbbb", "as on disk\n", {same, QStringLiteral("same.md")}, false, false},
        {"cccccccccccccccccccc", "", {QString(), QStringLiteral("Untitled 1")}, false, false},
        {"dddddddddddddddddddd", "live text", {QString(), QStringLiteral("Untitled 4")}, false, true},
        {"eeeeeeeeeeeeeeeeeeee",
         "left by a killed program",
         {QString(), QStringLiteral("Untitled 7")},
         true,
         true},
        {"ffffffffffffffffffff",
         "a gone file's text",
         {QStringLiteral("/nowhere/gone.md"), QStringLiteral("gone.md")},
         true,
         true},
    };
    QStringList copies;
    for (const Case& c : cases)
        copies << leaveCopy(QString::fromLatin1(c.name), c.text, c.origin);
    // A copy from before notes existed: offered under a plain name.
    const QString bare = BackupCopies::copyFile(backupsFolder(), QStringLiteral("gggggggggggggggggggg"));
    {
        QFile out(bare);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("no note");
    }
    // Leftovers of copies that are gone.
    const QString strayNote = BackupCopies::noteFile(
        BackupCopies::copyFile(backupsFolder(), QStringLiteral("hhhhhhhhhhhhhhhhhhhh")));
    ASSERT_TRUE(BackupCopies::writeNote(
        BackupCopies::copyFile(backupsFolder(), QStringLiteral("hhhhhhhhhhhhhhhhhhhh")), {}));

    // Another running program writes "ddd...": it holds the lock beside the copy.
    QLockFile live(copies.at(3) + QStringLiteral(".lock"));
    live.setStaleLockTime(0);
    ASSERT_TRUE(live.tryLock(0));
    // "eee..." was written by a program that was killed while it held its lock.
    const std::string child = faults::runInChild([&] {
        auto* held = new QLockFile(copies.at(4) + QStringLiteral(".lock"));
        held->setStaleLockTime(0);
        return held->tryLock(0) ? std::string() : std::string("the child could not lock");
    });
    ASSERT_EQ(child, "");
    ASSERT_TRUE(QFileInfo::exists(copies.at(4) + QStringLiteral(".lock")));

    startApp();
    QStringList titles;
    for (docWindow* window : app->documentWindows())
        titles << window->documentTitle();
    titles.sort();
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Untitled (recovered)"), QStringLiteral("Untitled 7 (recovered)"),
                           QStringLiteral("gone.md (recovered)"), QStringLiteral("older.md (recovered)")}));
    for (qsizetype i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(QFileInfo::exists(copies.at(i)), cases[i].kept);
        EXPECT_EQ(QFileInfo::exists(BackupCopies::noteFile(copies.at(i))), cases[i].kept);
    }
    EXPECT_EQ(bytesOf(copies.at(3)), QByteArray("live text"));
    EXPECT_EQ(bytesOf(older), QByteArray("old\n"));
    EXPECT_EQ(bytesOf(same), QByteArray("as on disk\n"));
    EXPECT_FALSE(QFileInfo::exists(strayNote));
    EXPECT_FALSE(QFileInfo::exists(strayNote.chopped(9) + QStringLiteral(".lock")));

    // Once its program has ended, the other program's copy is offered too.
    live.unlock();
    crash();
    answering.shown.clear();
    startApp();
    ASSERT_EQ(answering.shown.size(), 1);
    EXPECT_TRUE(answering.shown.first().explanation.contains(QStringLiteral("Untitled 4\n")))
        << answering.shown.first().explanation.toStdString();
}

// Copies left behind by the thousand (many crashes, or files put there) are looked at without a lock made
// and synced for each: only a copy offered to the author is claimed. Each is handled as one alone would be.
TEST_F(CrashRecovery, ThousandsOfStrayCopiesAreLookedAtWithoutALockEach) {
    const QString saved = makeDocument(QStringLiteral("saved.md"), "the saved text\n");
    QDir().mkpath(backupsFolder());
    // What a killed program leaves in its lock file: the number of a process that has ended.
    const QString template_ = QDir(backupsFolder()).filePath(QStringLiteral("template"));
    ASSERT_EQ(faults::runInChild([&] {
                  auto* held = new QLockFile(template_);
                  held->setStaleLockTime(0);
                  return held->tryLock(0) ? std::string() : std::string("the child could not lock");
              }),
              "");
    const QByteArray staleLock = bytesOf(template_);
    ASSERT_FALSE(staleLock.isEmpty());
    QFile::remove(template_);

    const auto nameOf = [](int number) {
        QString name(20, u'a');
        for (int k = 19; number > 0; --k, number /= 26)
            name[k] = QChar(static_cast<char16_t>(u'a' + number % 26));
        return name;
    };
    const auto put = [](const QString& file, const QByteArray& bytes) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    // Copies of the saved text or of nothing, half with the lock of a killed program: nothing to lose. A lock
    // taken for each would show as thousands of lock files made, as it would for ten times as many copies.
    constexpr int kStray = 2000;
    const QByteArray savedNote = BackupCopies::noteBytes({saved, QStringLiteral("saved.md")});
    const QByteArray untitledNote = BackupCopies::noteBytes({QString(), QStringLiteral("Untitled 3")});
    for (int i = 0; i < kStray; ++i) {
        const QString copy = BackupCopies::copyFile(backupsFolder(), nameOf(i));
        const bool ofSaved = i % 3 != 0;
        ASSERT_TRUE(put(copy, ofSaved ? QByteArray("the saved text\n") : QByteArray()));
        ASSERT_TRUE(put(BackupCopies::noteFile(copy), ofSaved ? savedNote : untitledNote));
        if (i % 2 == 0) {
            ASSERT_TRUE(put(copy + QStringLiteral(".lock"), staleLock));
        }
    }
    // Among them, text to lose (one with a killed program's lock, one without a lock), and a copy that a
    // running program writes.
    const QString lost = leaveCopy(QStringLiteral("zzzzzzzzzzzzzzzzzzzx"), "changed text\n",
                                   {saved, QStringLiteral("saved.md")});
    ASSERT_TRUE(put(lost + QStringLiteral(".lock"), staleLock));
    const QString untitled = leaveCopy(QStringLiteral("zzzzzzzzzzzzzzzzzzzy"), "never saved",
                                       {QString(), QStringLiteral("Untitled 9")});
    const QString live =
        leaveCopy(QStringLiteral("zzzzzzzzzzzzzzzzzzzz"), "", {QString(), QStringLiteral("Untitled 1")});
    QLockFile liveLock(live + QStringLiteral(".lock"));
    liveLock.setStaleLockTime(0);
    ASSERT_TRUE(liveLock.tryLock(0));

    // Every file made in the folder from here on.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(backupsFolder()).constData(), IN_CREATE), 0);
    startApp();
    QStringList locksMade;
    bool overflowed = false;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            overflowed = overflowed || (event->mask & IN_Q_OVERFLOW) != 0;
            const QString name = event->len > 0 ? QFile::decodeName(event->name) : QString();
            if (name.endsWith(QStringLiteral("lock")))
                locksMade << name;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    EXPECT_FALSE(overflowed) << "a flood of files was made";
    // The claims of the two copies offered, and the removal of the killed program's lock beside one of them.
    EXPECT_LE(locksMade.size(), 3) << locksMade.mid(0, 5).join(u' ').toStdString();

    QStringList titles;
    for (docWindow* window : app->documentWindows())
        titles << window->documentTitle();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Untitled 9 (recovered)"),
                                   QStringLiteral("saved.md (recovered)")}));
    // The copies that held nothing to lose are gone with their notes and the locks their programs left; the
    // running program's copy stays, and so do the offered ones while their windows are open.
    EXPECT_EQ(
        backupFiles(),
        (QStringList{QFileInfo(lost).fileName(), QFileInfo(lost).fileName() + QStringLiteral(".document"),
                     QFileInfo(lost).fileName() + QStringLiteral(".lock"), QFileInfo(untitled).fileName(),
                     QFileInfo(untitled).fileName() + QStringLiteral(".document"),
                     QFileInfo(untitled).fileName() + QStringLiteral(".lock"), QFileInfo(live).fileName(),
                     QFileInfo(live).fileName() + QStringLiteral(".document"),
                     QFileInfo(live).fileName() + QStringLiteral(".lock")}));
    EXPECT_EQ(bytesOf(saved), QByteArray("the saved text\n"));
}

// Backups are the author's unsaved text: the folders are hers alone, and so are the copies and their notes,
// whatever the umask and however loose the folders were before.
TEST_F(CrashRecovery, CopiesAndTheirFoldersAreTheAuthorsAlone) {
    const ScopedUmask usual(022);
    const QString support = QDir(dataHome).filePath(QStringLiteral("Vezuvi Folder"));
    ASSERT_TRUE(QDir().mkpath(backupsFolder()));
    ASSERT_TRUE(QFile::setPermissions(support, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                   QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(backupsFolder(), QFile::permissions(support)));
    ASSERT_EQ(modeOf(backupsFolder()), 0755);

    startApp();
    docWindow* window = app->getFrontmostWindow();
    type(window, QStringLiteral("private"));
    window->saveBackup();
    window->waitForBackup();
    EXPECT_EQ(modeOf(support), 0700);
    EXPECT_EQ(modeOf(backupsFolder()), 0700);
    EXPECT_EQ(modeOf(window->backupFile), 0600);
    EXPECT_EQ(modeOf(BackupCopies::noteFile(window->backupFile)), 0600);
}

// Two crashes left two copies of one document: only the newer text may go into the document's file. The
// older opens without a file, under a title that tells the two apart, and Save asks where to put it.
TEST_F(CrashRecovery, OfTwoCopiesOfOneDocumentOnlyTheNewestSavesIntoItsFile) {
    const QString document = makeDocument(QStringLiteral("a.md"), "saved\n");
    // Either name may come first in the folder: the time each copy was written decides.
    const std::pair<const char*, const char*> namings[] = {{"aaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbb"},
                                                           {"bbbbbbbbbbbbbbbbbbbb", "aaaaaaaaaaaaaaaaaaaa"}};
    for (const auto& [olderName, newerName] : namings) {
        SCOPED_TRACE(olderName);
        const BackupCopies::Origin origin{document, QStringLiteral("a.md"), std::nullopt};
        age(leaveCopy(QString::fromLatin1(olderName), "older text\n", origin), 7200);
        age(leaveCopy(QString::fromLatin1(newerName), "newer text\n", origin), 3600);

        answering.shown.clear();
        startApp();
        ASSERT_EQ(answering.shown.size(), 1);
        EXPECT_TRUE(answering.shown.first().explanation.startsWith(QStringLiteral("a.md\na.md (older copy)\n")))
            << answering.shown.first().explanation.toStdString();
        docWindow* newer = windowTitled(QStringLiteral("a.md (recovered)"));
        docWindow* older = windowTitled(QStringLiteral("a.md (recovered, older copy)"));
        ASSERT_NE(newer, nullptr);
        EXPECT_EQ(app->getFrontmostWindow(), newer);
        ASSERT_NE(older, nullptr);
        EXPECT_EQ(textOf(newer), QStringLiteral("newer text\n"));
        EXPECT_EQ(newer->theFile, document);
        EXPECT_EQ(textOf(older), QStringLiteral("older text\n"));
        EXPECT_TRUE(older->theFile.isEmpty());

        // Save in the older window goes through Save As, proposing a name of its own.
        QStringList proposed;
        app->services.chooseFileToSave = [&](QWidget*, const QString& name) {
            proposed << name;
            return QString();
        };
        older->FileSave();
        EXPECT_EQ(proposed, QStringList{QDir(documentsFolder()).filePath(QStringLiteral("a (older copy).md"))});
        EXPECT_EQ(bytesOf(document), QByteArray("saved\n"));
        ASSERT_TRUE(newer->FileSave());
        EXPECT_EQ(bytesOf(document), QByteArray("newer text\n"));
        EXPECT_TRUE(proposed.size() == 1);

        // Ready for the other naming: no copies, and the document as it was.
        crash();
        QDir(backupsFolder()).removeRecursively();
        QFile::remove(document);
        makeDocument(QStringLiteral("a.md"), "saved\n");
    }

    // Three copies: the two older ones are numbered from the newer to the older.
    const BackupCopies::Origin origin{document, QStringLiteral("a.md"), std::nullopt};
    const char* names[] = {"cccccccccccccccccccc", "dddddddddddddddddddd", "eeeeeeeeeeeeeeeeeeee"};
    for (int i = 0; i < 3; ++i)
        age(leaveCopy(QString::fromLatin1(names[i]), "text " + QByteArray::number(i), origin), 3600 * (i + 1));
    startApp();
    ASSERT_NE(windowTitled(QStringLiteral("a.md (recovered)")), nullptr);
    EXPECT_EQ(textOf(windowTitled(QStringLiteral("a.md (recovered)"))), QStringLiteral("text 0"));
    ASSERT_NE(windowTitled(QStringLiteral("a.md (recovered, older copy 1)")), nullptr);
    EXPECT_EQ(textOf(windowTitled(QStringLiteral("a.md (recovered, older copy 1)"))), QStringLiteral("text 1"));
    ASSERT_NE(windowTitled(QStringLiteral("a.md (recovered, older copy 2)")), nullptr);
    EXPECT_EQ(textOf(windowTitled(QStringLiteral("a.md (recovered, older copy 2)"))), QStringLiteral("text 2"));
}

// Saves that were cut off (a crash, a kill) leave temporary files in the backups folder and beside the
// preferences file. The next start removes them, and only them: never a file of a copy that another running
// program holds, nor one that a live save is still writing.
TEST_F(CrashRecovery, TheNextStartRemovesWhatCutOffSavesLeftAndNothingElse) {
    const BackupCopies::Origin untitled{QString(), QStringLiteral("Untitled 3"), std::nullopt};
    const QString copy = leaveCopy(QStringLiteral("aaaaaaaaaaaaaaaaaaaa"), "unsaved", untitled);
    const QString held = leaveCopy(QStringLiteral("bbbbbbbbbbbbbbbbbbbb"), "another program's", untitled);
    QLockFile heldLock(held + QStringLiteral(".lock"));
    heldLock.setStaleLockTime(0);
    ASSERT_TRUE(heldLock.tryLock(0));
    writePrefsFile("<?xml version=\"1.0\"?><prefs/>");
    const QString prefsTemporary = prefsPath() + QStringLiteral(".Ab12Cd");
    struct Planted {
        QString file;
        qint64 age;
        bool removed;
    };
    const QString lone = BackupCopies::copyFile(backupsFolder(), QStringLiteral("cccccccccccccccccccc"));
    const Planted planted[] = {
        {copy + QStringLiteral(".Xy12Ab"), 3600, true},
        {BackupCopies::noteFile(copy) + QStringLiteral(".Qw34Er"), 3600, true},
        {lone + QStringLiteral(".Zz99Yy"), 3600, true},
        {held + QStringLiteral(".Hh11Hh"), 3600, false},
        {copy + QStringLiteral(".Fresh1"), 0, false},
        {copy + QStringLiteral(".bak"), 3600, false},
        {QDir(backupsFolder()).filePath(QStringLiteral("notes.txt.Ab12Cd")), 3600, false},
        {prefsTemporary, 3600, true},
        {prefsPath() + QStringLiteral(".Fresh2"), 0, false},
        {prefsPath() + QStringLiteral(".orig"), 3600, false},
        {QDir(configHome).filePath(QStringLiteral("otherprogram.xml.Ab12Cd")), 3600, false},
    };
    for (const Planted& file : planted) {
        QFile out(file.file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << file.file.toStdString();
        out.write("left");
        out.close();
        age(file.file, file.age);
    }

    startApp();
    for (const Planted& file : planted)
        EXPECT_EQ(QFileInfo::exists(file.file), !file.removed) << file.file.toStdString();
    EXPECT_NE(windowTitled(QStringLiteral("Untitled 3 (recovered)")), nullptr);
    EXPECT_EQ(bytesOf(held), QByteArray("another program's"));
}

// The start reads back only the copies that are the author's alone: whatever someone else put in the backups
// folder's place or in it is neither offered nor touched, and the box names it.
TEST_F(CrashRecovery, OnlyCopiesOfTheAuthorsAloneAreOfferedAndTheRestIsNamed) {
    enum class Planted {
        LinkAtBackups,
        BackupsOfAnother,
        CopyOfAnother,
        NoteIsALink,
        CopyWithASecondName,
        LockOfAnother
    };
    const struct {
        const char* name;
        Planted planted;
        bool needsRoot;
    } cases[] = {
        {"a link in the backups folder's place", Planted::LinkAtBackups, false},
        {"a backups folder of another user's", Planted::BackupsOfAnother, true},
        {"a copy of another user's", Planted::CopyOfAnother, true},
        {"a link in a note's place", Planted::NoteIsALink, false},
        {"a copy with a second name", Planted::CopyWithASecondName, false},
        {"a lock of another user's", Planted::LockOfAnother, true},
    };
    constexpr uid_t nobody = 65534;
    const auto handOver = [](const QString& path) {
        return ::lchown(QFile::encodeName(path).constData(), nobody, nobody) == 0;
    };
    const QString document = makeDocument(QStringLiteral("doc.md"), "saved\n");
    const QString elsewhere = QDir(documentsFolder()).filePath(QStringLiteral("elsewhere"));
    const QString name = QStringLiteral("aaaaaaaaaaaaaaaaaaaa");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "[  SKIPPED ] " << c.name << ": only root can give files to another user\n";
            continue;
        }
        ASSERT_TRUE(QDir(dataHome).removeRecursively());
        ASSERT_TRUE(QDir(elsewhere).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(QDir(dataHome).filePath(QStringLiteral("Vezuvi Folder"))));
        const QString folder = c.planted == Planted::LinkAtBackups ? elsewhere : backupsFolder();
        ASSERT_TRUE(QDir().mkpath(folder));
        // A copy of unsaved text of the document, as a killed program leaves it.
        const QString copy = BackupCopies::copyFile(folder, name);
        {
            QFile out(copy);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("planted text\n");
        }
        ASSERT_TRUE(BackupCopies::writeNote(copy, {document, QStringLiteral("doc.md"), std::nullopt}));
        const QString lock = copy + QStringLiteral(".lock");
        {
            QFile out(lock);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        }
        QString named;
        switch (c.planted) {
        case Planted::LinkAtBackups:
            ASSERT_TRUE(QFile::link(elsewhere, backupsFolder()));
            named = backupsFolder();
            break;
        case Planted::BackupsOfAnother:
            for (const QString& path : {backupsFolder(), copy, BackupCopies::noteFile(copy), lock})
                ASSERT_TRUE(handOver(path));
            named = backupsFolder();
            break;
        case Planted::CopyOfAnother:
            ASSERT_TRUE(handOver(copy));
            named = copy;
            break;
        case Planted::NoteIsALink: {
            named = BackupCopies::noteFile(copy);
            const QString moved = QDir(documentsFolder()).filePath(QStringLiteral("note"));
            QFile::remove(moved);
            ASSERT_TRUE(QFile::rename(named, moved));
            ASSERT_TRUE(QFile::link(moved, named));
            break;
        }
        case Planted::CopyWithASecondName: {
            const QString second = QDir(documentsFolder()).filePath(QStringLiteral("second"));
            QFile::remove(second);
            ASSERT_EQ(::link(QFile::encodeName(copy).constData(), QFile::encodeName(second).constData()), 0);
            named = copy;
            break;
        }
        case Planted::LockOfAnother:
            ASSERT_TRUE(handOver(lock));
            named = lock;
            break;
        }
        const QStringList before =
            QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);

        answering.shown.clear();
        startApp();
        EXPECT_EQ(windowTitled(QStringLiteral("doc.md (recovered)")), nullptr);
        QString shown;
        for (const MessageBoxRequest& box : answering.shown)
            shown += box.message + u'\n' + box.explanation + u'\n';
        EXPECT_TRUE(shown.contains(u'"' + named + u'"')) << shown.toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), before);
        EXPECT_EQ(bytesOf(copy), QByteArray("planted text\n"));
        EXPECT_EQ(bytesOf(document), QByteArray("saved\n"));
        crash();
    }
}

// The copy holds the text with the program's own line ends; the file it is saved into keeps its own.
TEST_F(CrashRecovery, RecoveredTextIsSavedInTheFormatOfItsFile) {
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray saved;
    } cases[] = {
        {"crlf.md", "saved\r\ntext\r\n", "unsaved saved\r\ntext\r\n"},
        {"marked.md", "\xef\xbb\xbfsaved\r\ntext\r\n", "\xef\xbb\xbfunsaved saved\r\ntext\r\n"},
        {"lf.md", "saved\ntext\n", "unsaved saved\ntext\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = makeDocument(QString::fromLatin1(c.name), c.bytes);
        startApp();
        docWindow* window = app->OpenDocument(file);
        type(window, QStringLiteral("unsaved "));
        window->saveBackup();
        window->waitForBackup();
        EXPECT_EQ(bytesOf(window->backupFile), QByteArray("unsaved saved\ntext\n"));
        crash();

        startApp();
        docWindow* recovered = windowTitled(QString::fromLatin1(c.name) + QStringLiteral(" (recovered)"));
        ASSERT_NE(recovered, nullptr);
        ASSERT_EQ(recovered->theFile, file);
        answering.shown.clear();
        EXPECT_TRUE(recovered->FileSave());
        EXPECT_TRUE(answering.shown.isEmpty());
        EXPECT_EQ(bytesOf(file), c.saved);
        app.reset();
        flushDeletions();
    }
}

} // namespace
