// Saving a document window and its backup copies: exact bytes on disk, failed writes that lose nothing, the
// close question's three answers, and one backup copy per window that no other window ever writes.

#include "WindowTestSupport.h"

#include "ConverterTestSupport.h"

#include "app/CutOffSaves.h"
#include "app/vorlLibrary.h"
#include "editor/BackupCopies.h"
#include "editor/BackupTexts.h"
#include "editor/BackupWriter.h"
#include "platform/AtomicSave.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace window_test;

namespace {

class Saving : public WindowTest {};

// A copy written whole while its outcome waits for the window's event loop, then discarded by a Save before
// the outcome arrives: the window hears that it was dropped, since the discard removed it, and never takes
// the removed file for its copy. Without a discard it hears that the copy was written.
TEST(BackupWriterDelivery, ACopyDiscardedAfterItWasWrittenIsDeliveredAsDropped) {
    for (const bool discarded : {false, true}) {
        SCOPED_TRACE(discarded ? "discarded" : "kept");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("copy"));
        std::vector<BackupResult> heard;
        BackupWriter writer([&heard](const BackupResult& result) { heard.push_back(result); });
        ASSERT_TRUE(writer.write({file, QByteArray("note"), {QStringLiteral("text")}, 7}));
        // The event loop does not run: the outcome waits while the copy takes its name.
        for (int i = 0; i < 1000 && !QFileInfo::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(QFileInfo::exists(file));
        ASSERT_TRUE(heard.empty());
        if (discarded)
            writer.discard(file);
        writer.wait();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard.front().outcome,
                  discarded ? BackupResult::Outcome::Dropped : BackupResult::Outcome::Written);
        EXPECT_EQ(heard.front().revision, 7u);
        EXPECT_EQ(QFileInfo::exists(file), !discarded);
    }
}

// A new copy's name is held by a lock that the writer takes on its own thread before the copy goes under it,
// so that making and syncing the lock file never holds up the window. A name that a running program holds
// already is refused there, and nothing is written under it.
TEST(BackupWriterDelivery, TheHoldOnANewNameIsTakenOnTheWritersThread) {
    for (const bool heldElsewhere : {false, true}) {
        SCOPED_TRACE(heldElsewhere ? "held elsewhere" : "free");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("copy"));
        QLockFile other(file + QStringLiteral(".lock"));
        if (heldElsewhere) {
            ASSERT_TRUE(other.tryLock(0));
        }
        auto lock = std::make_shared<QLockFile>(file + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);

        std::vector<BackupResult> heard;
        BackupWriter writer([&heard](const BackupResult& result) { heard.push_back(result); });
        QThread* committedOn = nullptr;
        bool lockedAtCommit = false;
        writer.beforeCommit = [&] {
            committedOn = QThread::currentThread();
            lockedAtCommit = lock->isLocked();
        };
        BackupWriter::Copy copy{file, QByteArray("note"), {QStringLiteral("text")}, 3};
        copy.lock = lock;
        ASSERT_TRUE(writer.write(std::move(copy)));
        writer.wait();
        ASSERT_EQ(heard.size(), 1u);
        if (heldElsewhere) {
            EXPECT_EQ(heard.front().outcome, BackupResult::Outcome::Failed);
            EXPECT_TRUE(heard.front().nameRefused);
            EXPECT_TRUE(heard.front().nameHeldElsewhere);
            EXPECT_EQ(committedOn, nullptr);
            EXPECT_FALSE(QFileInfo::exists(file));
            EXPECT_FALSE(QFileInfo::exists(BackupCopies::noteFile(file)));
            continue;
        }
        EXPECT_EQ(heard.front().outcome, BackupResult::Outcome::Written);
        EXPECT_FALSE(heard.front().nameRefused);
        ASSERT_NE(committedOn, nullptr);
        EXPECT_NE(committedOn, QThread::currentThread());
        EXPECT_TRUE(lockedAtCommit) << "the name was held before the copy took it";
        EXPECT_TRUE(lock->isLocked());
        EXPECT_EQ(bytesOf(file), QByteArray("text"));
    }
}

TEST_F(Saving, OpenEditSaveAndReopenGiveTheSameBytes) {
    const QByteArray original = "# Caf\xc3\xa9 notes\n\n* one\n\ttabbed\nlast line";
    docWindow* window = openFile(QStringLiteral("notes.md"), original);
    const QString path = window->theFile;
    EXPECT_FALSE(window->contentsChanged());

    // Saving what was opened writes back exactly what was read.
    window->FileSave();
    EXPECT_EQ(bytesOf(path), original);

    FTDocument& document = doc(window);
    FTInsertionOffset end = document.getInsertionOffset();
    end.moveToEnd();
    document.setInsertionPoint(end, true);
    type(window, QStringLiteral("\r\u00fcber \U0001F600"));
    EXPECT_TRUE(window->contentsChanged());
    EXPECT_TRUE(window->FileSave());
    EXPECT_FALSE(window->contentsChanged());
    const QByteArray saved = original + "\n\xc3\xbc"
                                        "ber \xf0\x9f\x98\x80";
    EXPECT_EQ(bytesOf(path), saved);

    window->close();
    flushDeletions();
    docWindow* reopened = app->OpenDocument(path);
    ASSERT_NE(reopened, nullptr);
    reopened->FileSave();
    EXPECT_EQ(bytesOf(path), saved);
}

TEST_F(Saving, ParagraphsAreWrittenWithLineFeedsAndNoneAfterTheLast) {
    docWindow* window = app->NewDocument();
    type(window, QStringLiteral("a\r\rb"));
    const QString path = QDir(documentsFolder()).filePath(QStringLiteral("three.md"));
    fileToSave = path;
    window->FileSave();
    EXPECT_EQ(bytesOf(path), QByteArray("a\n\nb"));
}

TEST_F(Saving, AFileKeepsItsLineEndsAndMarkThroughSaveSaveAsAndReopening) {
    const QStringList expected{QStringLiteral("# Head"), QString(), QStringLiteral("body"), QString()};
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray edited; // "new " typed at the start
    } files[] = {
        {"lf.md", "# Head\n\nbody\n", "new # Head\n\nbody\n"},
        {"crlf.md", "# Head\r\n\r\nbody\r\n", "new # Head\r\n\r\nbody\r\n"},
        {"cr.md", "# Head\r\rbody\r", "new # Head\r\rbody\r"},
        {"mark-crlf.md", "\xef\xbb\xbf# Head\r\n\r\nbody\r\n", "\xef\xbb\xbfnew # Head\r\n\r\nbody\r\n"},
        {"mark-lf.md", "\xef\xbb\xbf# Head\n\nbody\n", "\xef\xbb\xbfnew # Head\n\nbody\n"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        docWindow* window = openFile(QString::fromLatin1(file.name), file.bytes);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(paragraphs(window), expected);
        EXPECT_FALSE(window->contentsChanged());
        window->FileSave();
        EXPECT_EQ(bytesOf(window->theFile), file.bytes);

        type(window, QStringLiteral("new "));
        window->FileSave();
        EXPECT_EQ(bytesOf(window->theFile), file.edited);

        // Save As writes the document as its file is written.
        fileToSave =
            QDir(documentsFolder()).filePath(QStringLiteral("copy of ") + QString::fromLatin1(file.name));
        window->FileSaveAs();
        EXPECT_EQ(bytesOf(fileToSave), file.edited);
        window->close();
        flushDeletions();

        docWindow* reopened = app->OpenDocument(fileToSave);
        ASSERT_NE(reopened, nullptr);
        EXPECT_FALSE(reopened->contentsChanged());
        type(reopened, QStringLiteral("new "));
        reopened->FileSave();
        EXPECT_EQ(bytesOf(fileToSave), file.edited.startsWith("\xef\xbb\xbf")
                                           ? "\xef\xbb\xbfnew " + file.edited.mid(3)
                                           : "new " + file.edited);
        reopened->close();
        flushDeletions();
    }
}

TEST_F(Saving, AReloadTakesTheLineEndsOfTheFileAsItIsNow) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "old\nlines\n");
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    keeper->show();
    keeper->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(keeper));
    putBytes(window->theFile, "\xef\xbb\xbftheir\r\nlines\r\n");
    {
        QFile file(window->theFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    answering.answers = {0}; // Reload
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_EQ(answering.shown.size(), 1);
    EXPECT_EQ(window->documentText(), QStringLiteral("their\nlines\n"));
    type(window, QStringLiteral("and "));
    window->FileSave();
    EXPECT_EQ(bytesOf(window->theFile), QByteArray("\xef\xbb\xbf"
                                                   "and their\r\nlines\r\n"));
}

TEST_F(Saving, SaveWithoutAFileGoesThroughSaveAsAndCancellingItChangesNothing) {
    docWindow* window = app->NewDocument();
    type(window, QStringLiteral("draft"));
    fileToSave.clear();
    EXPECT_TRUE(window->FileSave());
    EXPECT_EQ(proposedFiles, QStringList{QDir(documentsFolder()).filePath(QStringLiteral("Untitled 1.md"))});
    EXPECT_TRUE(window->contentsChanged());
    EXPECT_TRUE(window->theFile.isEmpty());
    EXPECT_EQ(window->documentTitle(), QStringLiteral("Untitled 1"));

    const QString path = QDir(documentsFolder()).filePath(QStringLiteral("chosen.md"));
    fileToSave = path;
    EXPECT_TRUE(window->FileSaveAs());
    EXPECT_EQ(window->theFile, path);
    EXPECT_EQ(window->documentTitle(), QStringLiteral("chosen.md"));
    EXPECT_EQ(window->windowMenuRef->text(), QStringLiteral("chosen.md"));
    EXPECT_EQ(vorlLibrary::fromString(app->recentFiles.value(0)), path);
    EXPECT_FALSE(window->contentsChanged());
    EXPECT_EQ(bytesOf(path), QByteArray("draft"));

    // A file's window proposes the file itself, whatever its name ends with.
    for (const char* name : {"chosen.md", "notes.markdown", "README"}) {
        docWindow* opened = openFile(QString::fromLatin1(name), "text");
        proposedFiles.clear();
        fileToSave.clear();
        opened->FileSaveAs();
        EXPECT_EQ(proposedFiles, QStringList{QDir(documentsFolder()).filePath(QString::fromLatin1(name))});
    }
}

// A bare name or one in a folder that has gone would start the dialog in the program's working directory.
TEST_F(Saving, SaveAsStartsInTheNearestFolderThatIsStillThereOrInTheDocumentsFolder) {
    const QString articles = QDir(documentsFolder()).filePath(QStringLiteral("articles"));
    const QString issue = QDir(articles).filePath(QStringLiteral("issue 12"));
    putBytes(QDir(issue).filePath(QStringLiteral("lead.md")), "lead");
    docWindow* window = app->OpenDocument(QDir(issue).filePath(QStringLiteral("lead.md")));
    ASSERT_NE(window, nullptr);
    const struct {
        const char* name;
        std::function<void()> change;
        QString proposed;
    } cases[] = {
        {"its folder is there", [] {}, QDir(issue).filePath(QStringLiteral("lead.md"))},
        {"its folder has gone", [&] { ASSERT_TRUE(QDir(issue).removeRecursively()); },
         QDir(articles).filePath(QStringLiteral("lead.md"))},
        {"the folder above has gone too", [&] { ASSERT_TRUE(QDir(articles).removeRecursively()); },
         QDir(documentsFolder()).filePath(QStringLiteral("lead.md"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        proposedFiles.clear();
        fileToSave.clear();
        window->FileSaveAs();
        EXPECT_EQ(proposedFiles, QStringList{c.proposed});
    }

    // A document without a file proposes its title in the Documents folder; on a desktop without one, in
    // the home folder.
    window->theFile.clear();
    window->setDocumentTitle(QStringLiteral("Untitled 3"));
    proposedFiles.clear();
    window->FileSaveAs();
    EXPECT_EQ(proposedFiles, QStringList{QDir(documentsFolder()).filePath(QStringLiteral("Untitled 3.md"))});
    putBytes(QDir(configHome).filePath(QStringLiteral("user-dirs.dirs")),
             "XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documentsFolder()) + "/gone\"\n");
    proposedFiles.clear();
    window->FileSaveAs();
    EXPECT_EQ(proposedFiles, QStringList{QDir::home().filePath(QStringLiteral("Untitled 3.md"))});
    answering.answers = {1};
    window->close();
    flushDeletions();
}

// What a failed save must keep: the file as it was, the text, the changed state, the backup copy, and the
// window itself when the save was the answer to the close question.
void expectNothingLost(docWindow* window, const QString& path, const QByteArray& before,
                       const QString& backup) {
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_TRUE(window->contentsChanged());
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_TRUE(window->documentText().contains(QStringLiteral("new words")));
}

TEST_F(Saving, AFailedWriteIntoAReadOnlyFileIsShownAndLosesNothing) {
    const QString folder = QDir(documentsFolder()).filePath(QStringLiteral("locked"));
    const QString path = QDir(folder).filePath(QStringLiteral("doc.md"));
    putBytes(path, "old text");
    docWindow* window = app->OpenDocument(path);
    ASSERT_NE(window, nullptr);
    type(window, QStringLiteral("new words"));
    window->saveBackup();
    window->waitForBackup();
    const QString backup = window->backupFile;

    QFile::setPermissions(path, QFileDevice::ReadOwner);
    QFile probe(path);
    if (probe.open(QIODevice::Append)) {
        probe.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        GTEST_SKIP() << "this user writes into read-only files; the full-disk test covers a failed write";
    }

    answering.shown.clear();
    window->FileSave();
    QPointer<docWindow> guard(window);
    answering.answers = {0}; // the close question: Save, which fails again
    window->close();
    flushDeletions();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    ASSERT_TRUE(guard);
    ASSERT_EQ(answering.shown.size(), 3);
    EXPECT_EQ(answering.shown.at(0).message, QStringLiteral("The document \"doc.md\" could not be saved."));
    EXPECT_FALSE(answering.shown.at(0).explanation.isEmpty());
    EXPECT_EQ(answering.shown.at(2).message, answering.shown.at(0).message);
    expectNothingLost(window, window->theFile, "old text", backup);
}

// A file with a second name (a link in a publishing folder) stays one file: the save writes into it, both
// names show the text, and a later save finds the file as the window left it.
TEST_F(Saving, AFileWithASecondNameIsWrittenIntoAndBothNamesHoldTheText) {
    docWindow* window = openFile(QStringLiteral("shared.md"), "old text");
    const QString path = window->theFile;
    const QString published = QDir(documentsFolder()).filePath(QStringLiteral("published/shared.md"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(published).absolutePath()));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(published).constData()), 0);
    const auto inode = [](const QString& file) {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const ino_t before = inode(path);

    for (const QString& typed : {QStringLiteral("new words "), QStringLiteral("more ")}) {
        type(window, typed);
        window->FileSave();
        EXPECT_FALSE(window->contentsChanged());
    }
    EXPECT_TRUE(answering.shown.isEmpty()) << answering.shown.value(0).explanation.toStdString();
    EXPECT_EQ(bytesOf(path), QByteArray("new words more old text"));
    EXPECT_EQ(bytesOf(published), bytesOf(path));
    EXPECT_EQ(inode(path), before);
    // The copy of the old content is gone once the new one is in.
    const QString copies = QDir(dataHome).filePath(QStringLiteral("Vezuvi Folder/Before Saving"));
    EXPECT_EQ(QDir(copies).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A save into a file with a second name that fails halfway gives the file its old text back and says so; one
// that is cut off halfway (the program killed) is finished by the next start, which says what it did and
// where the old text is. Neither needs root: the fault comes through the window's hook.
TEST_F(Saving, AFailedOrCutOffWriteIntoAFileWithASecondNameIsToldAndPutRight) {
    QByteArray old;
    for (int i = 0; old.size() < 200 * 1024; ++i)
        old += "Paragraph " + QByteArray::number(i) + " of the article, long enough to fill lines.\n\n";
    docWindow* window = openFile(QStringLiteral("shared.md"), old);
    const QString path = window->theFile;
    const QString published = QDir(documentsFolder()).filePath(QStringLiteral("published.md"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(published).constData()), 0);
    const QString journal = QDir(dataHome).filePath(QStringLiteral("Vezuvi Folder/Before Saving"));
    type(window, QStringLiteral("x"));

    window->inPlaceFault = [](qint64 written) { return written > 0 ? ENOSPC : 0; };
    answering.shown.clear();
    EXPECT_TRUE(window->FileSave());
    ASSERT_EQ(answering.shown.size(), 1);
    EXPECT_EQ(answering.shown.at(0).message,
              QStringLiteral("The document \"shared.md\" could not be saved."));
    EXPECT_TRUE(answering.shown.at(0).explanation.startsWith(
        QStringLiteral("No space left on device. The file on disk is unchanged.")))
        << answering.shown.at(0).explanation.toStdString();
    EXPECT_TRUE(answering.shown.at(0).explanation.contains(QStringLiteral("Make room on the disk")));
    EXPECT_EQ(bytesOf(published), old);
    EXPECT_TRUE(window->contentsChanged());
    EXPECT_EQ(QDir(journal).entryList(QDir::Files | QDir::Hidden), QStringList());

    window->inPlaceFault = [](qint64 written) { return written > 0 ? AtomicSave::cutOff : 0; };
    answering.shown.clear();
    window->FileSave();
    const QByteArray torn = bytesOf(path);
    ASSERT_NE(torn, old);
    ASSERT_NE(torn, "x" + old);
    // The next start, before any window reads the file.
    answering.shown.clear();
    EXPECT_EQ(CutOffSaves::repairAndTell(docWindow::savingCopyFolder()), 1);
    ASSERT_EQ(answering.shown.size(), 1);
    const MessageBoxRequest& told = answering.shown.first();
    EXPECT_EQ(told.message, QStringLiteral("The save of \"shared.md\" that was cut off has been finished."));
    const QStringList kept = QDir(journal).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(kept.size(), 1);
    const QString copy = QDir(journal).filePath(kept.first());
    EXPECT_TRUE(told.explanation.contains(copy)) << told.explanation.toStdString();
    EXPECT_TRUE(told.explanation.contains(QStringLiteral("now holds the whole text you saved")));
    EXPECT_EQ(bytesOf(copy), old);
    EXPECT_EQ(bytesOf(path), "x" + old);
    EXPECT_EQ(bytesOf(published), "x" + old);
}

// Save As into a folder that takes no new file names the folder and says what the author can do; the window
// keeps its file and its text.
TEST_F(Saving, SaveAsIntoAFolderThatTakesNoFileNamesItAndSaysWhatToDo) {
    const QString folder = QDir(documentsFolder()).filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Root writes into any folder its permissions close; a read-only file system refuses it too.
    const bool mounted = geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs",
                                                   MS_RDONLY, "size=64k") == 0;
    if (!mounted) {
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    docWindow* window = openFile(QStringLiteral("doc.md"), "old");
    type(window, QStringLiteral("new "));
    fileToSave = QDir(folder).filePath(QStringLiteral("copy.md"));
    answering.shown.clear();
    window->FileSaveAs();
    if (mounted)
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_EQ(answering.shown.size(), 1);
    const QString explanation = answering.shown.first().explanation;
    EXPECT_TRUE(
        explanation.startsWith(QStringLiteral("You may not make a file in the folder \"%1\" (%2). No file "
                                              "was made.")
                                   .arg(folder, mounted ? QStringLiteral("Read-only file system")
                                                        : QStringLiteral("Permission denied"))))
        << explanation.toStdString();
    EXPECT_TRUE(
        explanation.endsWith(QStringLiteral("Your text is still in this window. Choose another folder "
                                            "with Save As.")))
        << explanation.toStdString();
    EXPECT_EQ(window->documentTitle(), QStringLiteral("doc.md"));
    EXPECT_TRUE(window->contentsChanged());
}

// A file system of 64 KiB of the test's own, filled up.
class FullDisk : public Saving {
protected:
    void SetUp() override {
        mountPoint = QDir(documentsFolder()).filePath(QStringLiteral("small"));
        QDir().mkpath(mountPoint);
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") != 0) {
            mountPoint.clear();
            GTEST_SKIP() << "no permission to mount a small file system here";
        }
    }
    void TearDown() override {
        if (!mountPoint.isEmpty())
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    }
    void fill() {
        QFile filler(QDir(mountPoint).filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    QString mountPoint;
};

TEST_F(FullDisk, AFailedWriteOntoAFullDiskIsShownAndLosesNothing) {
    const QString path = QDir(mountPoint).filePath(QStringLiteral("doc.md"));
    putBytes(path, "old text");
    docWindow* window = app->OpenDocument(path);
    ASSERT_NE(window, nullptr);
    // More than the file system's last partial block holds.
    type(window, QString(20000, u'w') + QStringLiteral("new words"));
    window->saveBackup();
    window->waitForBackup();
    const QString backup = window->backupFile;
    fill();

    answering.shown.clear();
    window->FileSave();
    ASSERT_EQ(answering.shown.size(), 1);
    EXPECT_EQ(answering.shown.at(0).message, QStringLiteral("The document \"doc.md\" could not be saved."));
    EXPECT_TRUE(answering.shown.at(0).explanation.contains(QStringLiteral("space")))
        << answering.shown.at(0).explanation.toStdString();
    // What became of the file, and what the author can do.
    EXPECT_TRUE(answering.shown.at(0).explanation.contains(QStringLiteral("The file on disk is unchanged.")))
        << answering.shown.at(0).explanation.toStdString();
    EXPECT_TRUE(answering.shown.at(0).explanation.contains(QStringLiteral("Make room on the disk")));
    expectNothingLost(window, path, "old text", backup);

    // A full disk also keeps Save As from naming the document after a file it could not write.
    fileToSave = QDir(mountPoint).filePath(QStringLiteral("other.md"));
    window->FileSaveAs();
    EXPECT_EQ(window->theFile, path);
    EXPECT_EQ(window->documentTitle(), QStringLiteral("doc.md"));
    EXPECT_FALSE(QFileInfo::exists(fileToSave));
}

class CloseQuestion : public Saving {
protected:
    // A changed window of a file; the question's answer is queued before closing.
    docWindow* changedWindow() {
        docWindow* window = openFile(QStringLiteral("doc.md"), "old");
        type(window, QStringLiteral("new "));
        window->saveBackup();
        window->waitForBackup();
        return window;
    }
};

TEST_F(CloseQuestion, AsksWithSaveDontSaveAndCancel) {
    docWindow* window = changedWindow();
    answering.answers = {2};
    window->close();
    ASSERT_EQ(answering.shown.size(), 1);
    const MessageBoxRequest& question = answering.shown.first();
    EXPECT_EQ(question.message, QStringLiteral("Do you want to save changes to \"doc.md\" before closing?"));
    EXPECT_EQ(question.explanation, QStringLiteral("If you don't save, your changes will be lost. "));
    EXPECT_EQ(question.buttons,
              (QStringList{QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")}));
    EXPECT_EQ(question.cancelButton, 2);
    // Over the window being closed, not over whichever window happens to be in front.
    EXPECT_EQ(question.window, window);
}

TEST_F(CloseQuestion, EachAnswerDoesWhatItSays) {
    const struct {
        const char* name;
        int answer;
        bool closes;
        QByteArray fileAfter;
        bool backupKept;
    } cases[] = {
        {"Save", 0, true, "new old", false},
        {"Don't Save", 1, true, "old", false},
        {"Cancel", 2, false, "old", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        docWindow* window = changedWindow();
        const QString path = window->theFile;
        const QString backup = window->backupFile;
        ASSERT_TRUE(QFileInfo::exists(backup));
        QPointer<docWindow> guard(window);
        answering.answers = {c.answer};
        EXPECT_EQ(window->close(), c.closes);
        flushDeletions();
        EXPECT_EQ(bool(guard), !c.closes);
        EXPECT_EQ(bytesOf(path), c.fileAfter);
        EXPECT_EQ(QFileInfo::exists(backup), c.backupKept);
        if (guard) {
            EXPECT_TRUE(guard->contentsChanged());
            EXPECT_EQ(guard->documentText(), QStringLiteral("new old"));
            answering.answers = {1};
            guard->close();
            flushDeletions();
        }
    }
}

TEST_F(CloseQuestion, SaveInAnUntitledWindowWhoseDialogIsCancelledKeepsTheWindow) {
    docWindow* window = app->NewDocument();
    type(window, QStringLiteral("unsaved"));
    QPointer<docWindow> guard(window);
    fileToSave.clear();
    answering.answers = {0};
    EXPECT_FALSE(window->close());
    flushDeletions();
    ASSERT_TRUE(guard);
    EXPECT_EQ(guard->documentText(), QStringLiteral("unsaved"));
    EXPECT_TRUE(guard->contentsChanged());

    fileToSave = QDir(documentsFolder()).filePath(QStringLiteral("kept.md"));
    answering.answers = {0};
    EXPECT_TRUE(window->close());
    flushDeletions();
    EXPECT_FALSE(guard);
    EXPECT_EQ(bytesOf(fileToSave), QByteArray("unsaved"));
}

TEST_F(CloseQuestion, UnchangedWindowsCloseWithoutAskingAndAQuitKeepsAWindowTheAuthorKept) {
    docWindow* fresh = app->NewDocument();
    docWindow* opened = openFile(QStringLiteral("doc.md"), "text");
    EXPECT_TRUE(fresh->close());
    EXPECT_TRUE(opened->close());
    EXPECT_TRUE(answering.shown.isEmpty());

    docWindow* changed = openFile(QStringLiteral("doc.md"), "text");
    type(changed, QStringLiteral("more "));
    app->NewDocument();
    QPointer<docWindow> guard(changed);
    answering.answers = {2};
    app->quit();
    flushDeletions();
    EXPECT_TRUE(guard);
    EXPECT_EQ(calls.exits, 0);
}

TEST_F(CloseQuestion, TheQuitQuestionNamesTheDocumentItAsksAbout) {
    for (const char* name : {"first.md", "second.md"}) {
        docWindow* window = openFile(QString::fromLatin1(name), "text");
        type(window, QStringLiteral("more "));
    }
    answering.answers = {1, 1};
    app->quit();
    flushDeletions();
    QStringList asked;
    for (const MessageBoxRequest& request : answering.shown)
        asked.append(request.message);
    asked.sort();
    EXPECT_EQ(asked,
              (QStringList{QStringLiteral("Do you want to save changes to \"first.md\" before closing?"),
                           QStringLiteral("Do you want to save changes to \"second.md\" before closing?")}));
    EXPECT_EQ(calls.exits, 1);
}

class Backups : public Saving {
protected:
    // The messages that say a backup failed.
    QList<MessageBoxRequest> backupMessages() const {
        QList<MessageBoxRequest> told;
        for (const MessageBoxRequest& request : answering.shown) {
            if (request.message.endsWith(QStringLiteral("could not be backed up.")))
                told.append(request);
        }
        return told;
    }
    std::string messagesShown() const {
        std::string texts;
        for (const MessageBoxRequest& request : answering.shown)
            texts += request.message.toStdString() + " / " + request.explanation.toStdString() + "\n";
        return texts;
    }
};

TEST_F(Backups, TheTimerWritesTheTextIntoOneCopyNamedWithTwentyLetters) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "first\nsecond");
    ASSERT_TRUE(window->TimerAutoBackup->isActive());
    EXPECT_FALSE(window->TimerAutoBackup->isSingleShot());
    EXPECT_EQ(window->TimerAutoBackup->interval(), 30000);

    // A window whose timer runs faster shows the timer at work.
    docWindow* quick = openFile(QStringLiteral("quick.md"), "quick\ntext");
    type(quick, QStringLiteral("typed "));
    quick->TimerAutoBackup->setInterval(10);
    ASSERT_TRUE(waitUntil([&] { return !quick->backupFile.isEmpty(); }, 10000));
    EXPECT_TRUE(window->backupFile.isEmpty());
    ASSERT_EQ(backups().size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ 001\\.[a-z]{20}$")).match(backups().first()).hasMatch())
        << backups().first().toStdString();
    EXPECT_EQ(QFileInfo(quick->backupFile).fileName(), backups().first());
    EXPECT_EQ(quick->backupName.size(), 20);
    EXPECT_EQ(bytesOf(quick->backupFile), QByteArray("typed quick\ntext"));

    // Later ticks rewrite the same copy with the text of the moment.
    const QString first = quick->backupFile;
    type(quick, QStringLiteral("more "));
    ASSERT_TRUE(waitUntil([&] { return bytesOf(first).startsWith("typed more "); }, 10000));
    EXPECT_EQ(quick->backupFile, first);
    EXPECT_EQ(backups().size(), 1);
}

TEST_F(Backups, WindowsOpenedTogetherNeverShareACopyOrTouchOneACrashLeft) {
    // A copy a crash left behind: it must stay as it is.
    putBytes(QDir(backupsFolder()).filePath(QStringLiteral(" 001.leftbyacrashearlier")), "rescued text");

    QList<docWindow*> windows;
    for (int i = 0; i < 8; ++i) {
        windows << openFile(QStringLiteral("doc%1.md").arg(i),
                            QByteArray("text of ") + QByteArray::number(i));
        type(windows.last(), QStringLiteral("edited "));
        windows.last()->saveBackup();
        windows.last()->waitForBackup();
    }
    QSet<QString> names;
    for (int i = 0; i < windows.size(); ++i) {
        names.insert(windows.at(i)->backupName);
        EXPECT_EQ(bytesOf(windows.at(i)->backupFile), QByteArray("edited text of ") + QByteArray::number(i));
    }
    EXPECT_EQ(names.size(), windows.size());
    EXPECT_EQ(backups().size(), windows.size() + 1);
    EXPECT_EQ(bytesOf(QDir(backupsFolder()).filePath(QStringLiteral(" 001.leftbyacrashearlier"))),
              QByteArray("rescued text"));
}

TEST_F(Backups, SavingRemovesTheCopyAndTheNextChangeIsCopiedUnderTheSameName) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "text");
    type(window, QStringLiteral("edited "));
    window->saveBackup();
    window->waitForBackup();
    const QString name = window->backupName;
    const QString copy = window->backupFile;

    fileToSave = QDir(documentsFolder()).filePath(QStringLiteral("renamed.md"));
    window->FileSaveAs();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(BackupCopies::noteFile(copy)));
    // The file holds the text: no copy is needed until the next change.
    window->saveBackup();
    window->waitForBackup();
    EXPECT_FALSE(QFileInfo::exists(copy));
    type(window, QStringLiteral("more "));
    window->saveBackup();
    window->waitForBackup();
    EXPECT_EQ(window->backupName, name);
    EXPECT_EQ(window->backupFile, copy);
    EXPECT_EQ(bytesOf(copy), QByteArray("edited more text"));
    // The note beside the copy names the document as it is called now.
    EXPECT_EQ(BackupCopies::readNote(copy).file, fileToSave);
    EXPECT_EQ(BackupCopies::readNote(copy).name, QStringLiteral("renamed.md"));

    // The folder went away while the program ran: the next tick makes it again, and the copy with it,
    // though the text has not changed since the last copy.
    QDir(backupsFolder()).removeRecursively();
    window->saveBackup();
    window->waitForBackup();
    EXPECT_EQ(bytesOf(copy), QByteArray("edited more text"));
}

// While the author reads why a Save As failed, the window is still the document of its file: a backup
// tick meanwhile (the message runs an event loop) names that file in its note, not the one never written.
TEST_F(Backups, AFailedSaveAsKeepsTheWindowsFileWhileTheFailureIsTold) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "old text");
    const QString path = window->theFile;
    type(window, QStringLiteral("new words "));
    fileToSave = QDir(documentsFolder()).filePath(QStringLiteral("gone/other.md"));

    QString fileMeanwhile;
    QString titleMeanwhile;
    BackupCopies::Origin noted;
    answering.whileShown = [&](const MessageBoxRequest&) {
        fileMeanwhile = window->theFile;
        titleMeanwhile = window->documentTitle();
        window->TimerAutoBackup->setInterval(10);
        if (waitUntil([&] { return !window->backupFile.isEmpty(); }, 10000))
            noted = BackupCopies::readNote(window->backupFile);
    };
    window->FileSaveAs();
    answering.whileShown = nullptr;

    ASSERT_EQ(answering.shown.size(), 1);
    EXPECT_EQ(answering.shown.at(0).message, QStringLiteral("The document \"other.md\" could not be saved."));
    EXPECT_EQ(fileMeanwhile, path);
    EXPECT_EQ(titleMeanwhile, QStringLiteral("doc.md"));
    EXPECT_EQ(noted.file, path);
    EXPECT_EQ(noted.name, QStringLiteral("doc.md"));
    EXPECT_EQ(window->theFile, path);
    EXPECT_EQ(window->documentTitle(), QStringLiteral("doc.md"));
    EXPECT_TRUE(window->contentsChanged());
    EXPECT_FALSE(QFileInfo::exists(fileToSave));
}

TEST_F(Backups, ACrashKeepsTheCopyAnOrderlyCloseRemovesIt) {
    docWindow* closed = openFile(QStringLiteral("closed.md"), "text");
    type(closed, QStringLiteral("saved at the close "));
    closed->saveBackup();
    closed->waitForBackup();
    const QString closedCopy = closed->backupFile;
    docWindow* crashed = openFile(QStringLiteral("crashed.md"), "text");
    type(crashed, QStringLiteral("unsaved "));
    crashed->saveBackup();
    crashed->waitForBackup();
    const QString crashedCopy = crashed->backupFile;

    ASSERT_TRUE(QFileInfo::exists(closedCopy));
    answering.answers = {0}; // Save
    closed->close();
    EXPECT_FALSE(QFileInfo::exists(closedCopy));
    EXPECT_FALSE(QFileInfo::exists(BackupCopies::noteFile(closedCopy)));
    // The process ends without closing its windows.
    const QString crashedFile = crashed->theFile;
    app.reset();
    flushDeletions();
    EXPECT_EQ(bytesOf(crashedCopy), QByteArray("unsaved text"));
    EXPECT_EQ(BackupCopies::readNote(crashedCopy).file, crashedFile);
}

// A tick copies only text that is safe nowhere yet: not the text its file holds, not the text the copy holds.
TEST_F(Backups, ACopyIsWrittenOnlyOfTextThatNoFileOrCopyHoldsYet) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "text");
    window->saveBackup();
    window->waitForBackup();
    EXPECT_TRUE(backups().isEmpty()) << "a copy of the text the file holds";

    type(window, QStringLiteral("new "));
    window->saveBackup();
    window->waitForBackup();
    ASSERT_EQ(backups().size(), 1);
    const QString copy = window->backupFile;
    EXPECT_EQ(bytesOf(copy), QByteArray("new text"));
    // Unchanged since: the tick leaves the copy alone (what the test put there stays).
    putBytes(copy, "left alone");
    window->saveBackup();
    window->waitForBackup();
    EXPECT_EQ(bytesOf(copy), QByteArray("left alone"));

    type(window, QStringLiteral("more "));
    window->saveBackup();
    window->waitForBackup();
    EXPECT_EQ(bytesOf(copy), QByteArray("new more text"));
    // New paragraphs, and a paragraph that changes after the copy took its text.
    type(window, QStringLiteral("one\rtwo\r"));
    window->saveBackup();
    window->waitForBackup();
    EXPECT_EQ(bytesOf(copy), QByteArray("new more one\ntwo\ntext"));
    type(window, QStringLiteral("three "));
    window->saveBackup();
    window->waitForBackup();
    EXPECT_EQ(bytesOf(copy), QByteArray("new more one\ntwo\nthree text"));

    ASSERT_TRUE(window->FileSave());
    window->saveBackup();
    window->waitForBackup();
    EXPECT_TRUE(backups().isEmpty());
}

// The moment between a copy's bytes reaching the disk and the copy taking its name, held by the test: the
// writing thread stops there at the `stopAt`-th file (the note is the first, the copy the second) until the
// test lets it go.
class CommitGate {
public:
    explicit CommitGate(int stopAt) : stopAt(stopAt) {}
    std::function<void()> hook() {
        return [this] {
            if (++calls == stopAt) {
                arrived.release();
                passage.tryAcquire(1, 20000);
            }
        };
    }
    bool reached() { return arrived.tryAcquire(1, 20000); }
    void open() { passage.release(); }

private:
    const int stopAt;
    std::atomic<int> calls{0};
    QSemaphore arrived;
    QSemaphore passage;
};

// The copy is written on another thread: the tick returns while it is written. A Save while it is written
// (of the note or of the copy) makes it stale: it never takes its name, and nothing of it stays behind.
// The texts a copy takes follow every kind of edit, the list being kept from one copy to the next and filled
// in slices before the first: typing, new and joined paragraphs, a deletion of whole paragraphs and its Undo
// and Redo, a new text.
TEST_F(Backups, TheTextACopyTakesIsTheDocumentsAfterEveryKindOfEdit) {
    QByteArray lines;
    for (int i = 0; i < 3 * BackupTexts::kSlice / 2; ++i)
        lines += "line " + QByteArray::number(i) + "\n";
    docWindow* window = openFile(QStringLiteral("long.md"), lines);
    FTDocument& document = doc(window);
    BackupTexts texts(document);
    const auto at = [&document](int paragraph, int offset) {
        return document.newInsertionOffset(paragraph, offset);
    };
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(texts.take(), paragraphs(window));
    };
    const struct {
        const char* name;
        std::function<void()> edit;
    } steps[] = {
        {"filled in slices, the first slice only",
         [&] {
             texts.prepare();
             QCoreApplication::processEvents();
             type(window, QStringLiteral("typed "));
         }},
        {"filled in slices",
         [&] {
             texts.prepare();
             while (!texts.prepared())
                 QCoreApplication::processEvents();
             document.setInsertionPoint(at(5, 2), false);
             type(window, QStringLiteral("x\ry"));
         }},
        {"a letter", [&] { type(window, QStringLiteral("z")); }},
        {"paragraphs joined",
         [&] {
             document.setSelectionRange(at(3, 1), at(9, 2));
             type(window, QStringLiteral("joined"));
         }},
        {"whole paragraphs deleted",
         [&] {
             document.setSelectionRange(at(10, 0), at(document.getParagraphCount() - 20, 3));
             window->ftcArea->_EditClear_Action();
         }},
        {"the deletion undone",
         [&] {
             window->ftcArea->_EditUndo_Action();
             ASSERT_GT(document.getParagraphCount(), 1000);
         }},
        {"and redone", [&] { window->ftcArea->_EditRedo_Action(); }},
        {"the last paragraph",
         [&] {
             document.setInsertionPoint(at(document.getParagraphCount() - 1, 0), false);
             type(window, QStringLiteral("\rend"));
         }},
        {"a new text", [&] { window->setDocumentText(QStringLiteral("new\rtext")); }},
        {"after the new text", [&] { type(window, QStringLiteral("more ")); }},
    };
    for (const auto& step : steps) {
        step.edit();
        check(step.name);
    }
}

TEST_F(Backups, TheCopyIsWrittenOffTheWindowsThreadAndASaveMeanwhileLeavesNoStaleCopy) {
    for (const int stopAt : {1, 2}) {
        SCOPED_TRACE(stopAt);
        docWindow* window = openFile(QStringLiteral("doc%1.md").arg(stopAt), "text");
        type(window, QStringLiteral("unsaved "));
        CommitGate gate(stopAt);
        window->backupWriting().beforeCommit = gate.hook();
        window->saveBackup();
        ASSERT_TRUE(gate.reached());
        EXPECT_TRUE(backups().isEmpty());
        EXPECT_TRUE(window->backupFile.isEmpty());

        ASSERT_TRUE(window->FileSave());
        gate.open();
        window->waitForBackup();
        EXPECT_TRUE(backups().isEmpty());
        EXPECT_TRUE(
            QDir(backupsFolder())
                .entryList(QDir::Files | QDir::Hidden)
                .filter(QRegularExpression(QStringLiteral("^ 001\\.[a-z]{20}(\\.document)?(\\.......)?$")))
                .isEmpty())
            << QDir(backupsFolder()).entryList(QDir::Files | QDir::Hidden).join(u'|').toStdString();
        EXPECT_EQ(bytesOf(window->theFile), QByteArray("unsaved text"));

        // The next change is copied as always.
        window->backupWriting().beforeCommit = nullptr;
        type(window, QStringLiteral("later "));
        window->saveBackup();
        window->waitForBackup();
        EXPECT_EQ(bytesOf(window->backupFile), QByteArray("unsaved later text"));
        window->FileSave();
    }
}

// A window that goes while its copy is written: closed without saving, nothing of the copy stays; gone
// without closing (its program ending at that moment), the copy is finished whole before the window lets go
// of its name.
TEST_F(Backups, AWindowThatGoesWhileItsCopyIsWrittenLeavesItWholeOrNotAtAll) {
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "gone");
        docWindow* window =
            openFile(closed ? QStringLiteral("closed.md") : QStringLiteral("gone.md"), "text");
        type(window, QStringLiteral("unsaved "));
        CommitGate gate(2);
        window->backupWriting().beforeCommit = gate.hook();
        window->saveBackup();
        ASSERT_TRUE(gate.reached());
        const QString copy = BackupCopies::copyFile(backupsFolder(), window->backupName);
        // The writing thread goes on a little later, while the window is being taken down.
        std::thread opener([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            gate.open();
        });
        if (closed) {
            answering.answers = {1}; // Don't Save
            window->close();
            flushDeletions();
        } else {
            delete window;
        }
        opener.join();
        EXPECT_EQ(QFileInfo::exists(copy), !closed);
        EXPECT_EQ(QFileInfo::exists(BackupCopies::noteFile(copy)), !closed);
        if (!closed) {
            EXPECT_EQ(bytesOf(copy), QByteArray("unsaved text"));
        }
        const QStringList left = QDir(backupsFolder()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.filter(QStringLiteral(".lock")).isEmpty()) << left.join(u'|').toStdString();
        EXPECT_EQ(left.size(), closed ? 0 : 2) << left.join(u'|').toStdString();
        if (!closed)
            BackupCopies::remove(copy);
    }
}

// The system's end: every window whose text no copy holds yet writes its copy, whole; the copy being written
// goes in first and the text typed meanwhile after it. A window whose copy holds its text writes nothing, nor
// one whose file holds it. Nothing is asked or told, no file is saved and no copy removed.
TEST_F(Backups, TheSystemsEndWritesTheCopyOfEveryWindowWhoseTextNoCopyHolds) {
    docWindow* writing = openFile(QStringLiteral("writing.md"), "text");
    type(writing, QStringLiteral("first "));
    CommitGate gate(2);
    writing->backupWriting().beforeCommit = gate.hook();
    writing->saveBackup();
    ASSERT_TRUE(gate.reached());
    type(writing, QStringLiteral("second "));

    docWindow* copied = openFile(QStringLiteral("copied.md"), "text");
    type(copied, QStringLiteral("copied "));
    copied->saveBackup();
    copied->waitForBackup();
    // Unchanged since: what the test puts into its copy stays.
    putBytes(copied->backupFile, "left alone");
    docWindow* fresh = openFile(QStringLiteral("fresh.md"), "text");
    type(fresh, QStringLiteral("never copied "));
    docWindow* unchanged = openFile(QStringLiteral("unchanged.md"), "text");

    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gate.open();
    });
    app->backUpForTheEnd();
    opener.join();

    EXPECT_EQ(bytesOf(writing->backupFile), QByteArray("first second text"));
    EXPECT_EQ(bytesOf(copied->backupFile), QByteArray("left alone"));
    EXPECT_EQ(bytesOf(fresh->backupFile), QByteArray("never copied text"));
    EXPECT_EQ(BackupCopies::readNote(fresh->backupFile).file, fresh->theFile);
    EXPECT_TRUE(unchanged->backupFile.isEmpty());
    EXPECT_EQ(backups().size(), 3);
    const QStringList left = QDir(backupsFolder()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.size(), 9) << "copies, notes and locks only: " << left.join(u'|').toStdString();
    for (docWindow* window : {writing, copied, fresh, unchanged}) {
        EXPECT_EQ(bytesOf(window->theFile), QByteArray("text"));
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_TRUE(answering.shown.isEmpty()) << messagesShown();
    EXPECT_EQ(calls.exits, 0);
}

// A copy that cannot be written at the end is logged, not told: the author may be gone, and a box would hold
// the end up.
TEST_F(Backups, ACopyThatCannotBeWrittenAtTheEndIsNotTold) {
    const QString elsewhere = QDir(documentsFolder()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(backupsFolder()).absolutePath()));
    ASSERT_TRUE(QFile::link(elsewhere, backupsFolder()));
    docWindow* window = openFile(QStringLiteral("doc.md"), "text");
    type(window, QStringLiteral("unsaved "));
    app->backUpForTheEnd();
    EXPECT_TRUE(answering.shown.isEmpty()) << messagesShown();
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    ASSERT_TRUE(QFile::remove(backupsFolder()));
}

// Something that is no copy of the window's at its copy's name (a link to the author's other files, a
// folder) is left as it is, and the copy goes under a fresh name: the text stays backed up.
TEST_F(Backups, SomethingElseAtTheCopysNameIsLeftAloneAndTheCopyTakesAFreshName) {
    const QString outside = QDir(documentsFolder()).filePath(QStringLiteral("outside.txt"));
    putBytes(outside, "not a copy");
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "link" : "folder");
        answering.shown.clear();
        docWindow* window = openFile(QStringLiteral("doc.md"), "text");
        type(window, QStringLiteral("first "));
        window->saveBackup();
        window->waitForBackup();
        const QString name = window->backupName;
        const QString copy = window->backupFile;
        ASSERT_TRUE(QFile::remove(copy));
        if (link)
            ASSERT_TRUE(QFile::link(outside, copy));
        else
            ASSERT_TRUE(QDir().mkpath(copy));

        type(window, QStringLiteral("second "));
        window->saveBackup();
        window->waitForBackup();
        EXPECT_NE(window->backupName, name);
        EXPECT_EQ(bytesOf(window->backupFile), QByteArray("first second text"));
        EXPECT_EQ(BackupCopies::readNote(window->backupFile).name, QStringLiteral("doc.md"));
        EXPECT_EQ(bytesOf(outside), QByteArray("not a copy"));
        EXPECT_EQ(link, QFileInfo(copy).isSymLink());
        EXPECT_EQ(!link, QFileInfo(copy).isDir());
        EXPECT_FALSE(QFileInfo::exists(BackupCopies::noteFile(copy)));
        EXPECT_TRUE(answering.shown.isEmpty());

        answering.answers = {1}; // Don't Save
        window->close();
        flushDeletions();
        if (link)
            QFile::remove(copy);
        else
            QDir(copy).removeRecursively();
    }
}

// A link at the support folder or at "Backups" would send the author's unsaved text wherever it points and
// change that folder's mode: it is never followed, and the author hears once that backups have stopped.
TEST_F(Backups, ALinkAtTheSupportFolderOrAtBackupsIsNeverFollowedAndIsToldOnce) {
    const QString support = QDir(dataHome).filePath(QStringLiteral("Vezuvi Folder"));
    for (const QString& place : {support, backupsFolder()}) {
        SCOPED_TRACE(place.toStdString());
        const QString elsewhere = QDir(documentsFolder()).filePath(QStringLiteral("elsewhere"));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        ASSERT_TRUE(QDir(support).removeRecursively());
        if (place != support) {
            ASSERT_TRUE(QDir().mkpath(support));
        }
        ASSERT_TRUE(QFile::link(elsewhere, place));

        answering.shown.clear();
        docWindow* window = openFile(QStringLiteral("doc.md"), "text");
        type(window, QStringLiteral("unsaved "));
        window->saveBackup();
        window->waitForBackup();
        type(window, QStringLiteral("more "));
        window->saveBackup();
        window->waitForBackup();
        const QList<MessageBoxRequest> told = backupMessages();
        ASSERT_EQ(told.size(), 1) << messagesShown();
        EXPECT_EQ(told.first().message,
                  QStringLiteral("The unsaved text of \"doc.md\" could not be backed up."));
        EXPECT_TRUE(told.first().explanation.contains(QStringLiteral("symbolic link")))
            << told.first().explanation.toStdString();
        EXPECT_EQ(modeOf(elsewhere), 0755);
        EXPECT_TRUE(
            QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

        answering.answers = {1}; // Don't Save
        window->close();
        flushDeletions();
        ASSERT_TRUE(QFile::remove(place));
        ASSERT_TRUE(QDir(elsewhere).removeRecursively());
    }
}

// The backups folder on a file system of 64 KiB of the test's own.
class BackupsOnASmallDisk : public Backups {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(backupsFolder()));
        if (::mount("tmpfs", QFile::encodeName(backupsFolder()).constData(), "tmpfs", 0,
                    "size=64k,mode=0700") != 0)
            GTEST_SKIP() << "no permission to mount a small file system here";
        mounted = true;
    }
    void TearDown() override {
        if (mounted)
            ::umount2(QFile::encodeName(backupsFolder()).constData(), MNT_DETACH);
    }
    QString ballast() const { return QDir(backupsFolder()).filePath(QStringLiteral("ballast")); }
    void fill() { faults::fillFileSystem(backupsFolder(), QStringLiteral("ballast")); }
    bool remount(bool readOnly) {
        return ::mount(nullptr, QFile::encodeName(backupsFolder()).constData(), nullptr,
                       MS_REMOUNT | (readOnly ? MS_RDONLY : 0), "size=64k,mode=0700") == 0;
    }
    // Types into the window and ticks its timer.
    static void typeAndTick(docWindow* window, const QString& text) {
        type(window, text);
        window->saveBackup();
        window->waitForBackup();
    }
    bool mounted = false;
};

// A full disk: the author hears of it once, whichever windows fail and however often; each window keeps its
// last whole copy; once copies go through again, the next failure is told again.
TEST_F(BackupsOnASmallDisk, AFullDiskIsToldOnceAndAgainOnlyAfterBackupsWorkedAgain) {
    docWindow* one = openFile(QStringLiteral("one.md"), "one");
    docWindow* two = openFile(QStringLiteral("two.md"), "two");
    typeAndTick(one, QStringLiteral("a "));
    typeAndTick(two, QStringLiteral("b "));
    ASSERT_EQ(backups().size(), 2);
    fill();

    answering.shown.clear();
    const QString much(20000, u'w');
    typeAndTick(one, much);
    typeAndTick(two, much);
    one->saveBackup();
    one->waitForBackup();
    ASSERT_EQ(answering.shown.size(), 1);
    EXPECT_EQ(answering.shown.first().message,
              QStringLiteral("The unsaved text of \"one.md\" could not be backed up."));
    EXPECT_TRUE(answering.shown.first().explanation.contains(QStringLiteral("No space left on device")))
        << answering.shown.first().explanation.toStdString();
    EXPECT_EQ(bytesOf(one->backupFile), QByteArray("a one"));
    EXPECT_EQ(bytesOf(two->backupFile), QByteArray("b two"));

    // Room again: the copies go through, and a later failure is told again.
    ASSERT_TRUE(QFile::remove(ballast()));
    one->saveBackup();
    one->waitForBackup();
    two->saveBackup();
    two->waitForBackup();
    EXPECT_EQ(bytesOf(one->backupFile), "a " + much.toUtf8() + "one");
    EXPECT_EQ(answering.shown.size(), 1);
    fill();
    typeAndTick(two, much);
    ASSERT_EQ(answering.shown.size(), 2);
    EXPECT_EQ(answering.shown.last().message,
              QStringLiteral("The unsaved text of \"two.md\" could not be backed up."));
    ASSERT_TRUE(QFile::remove(ballast()));
}

// A backups folder that takes no new file (a read-only file system): no copy can even be named there.
TEST_F(BackupsOnASmallDisk, AFolderThatTakesNoNewFileIsTold) {
    ASSERT_TRUE(remount(true));
    docWindow* window = openFile(QStringLiteral("doc.md"), "text");
    answering.shown.clear();
    typeAndTick(window, QStringLiteral("first "));
    typeAndTick(window, QStringLiteral("second "));
    ASSERT_EQ(answering.shown.size(), 1) << messagesShown();
    EXPECT_TRUE(answering.shown.first().explanation.contains(QStringLiteral("Read-only file system")))
        << answering.shown.first().explanation.toStdString();

    // Writable again: the next tick writes the copy.
    ASSERT_TRUE(remount(false));
    window->saveBackup();
    window->waitForBackup();
    EXPECT_EQ(bytesOf(window->backupFile), QByteArray("first second text"));
}

} // namespace
