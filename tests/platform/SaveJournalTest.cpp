#include "platform/SaveJournal.h"

#include "platform/AtomicSave.h"
#include "support/FaultInjection.h"
#include "support/FileModes.h"
#include "support/SavedFileContents.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace faults;
using namespace saved_files;
using Outcome = SaveJournal::Repair::Outcome;

namespace {


ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// One piece of a write into the file itself.
constexpr qsizetype piece = 64 * 1024;

// An article with a second name, which a save can only write into, and the journal folder of its saves.
struct LinkedArticle {
    QTemporaryDir temp;
    QString path = temp.filePath(QStringLiteral("article.md"));
    QString secondName = temp.filePath(QStringLiteral("published.md"));
    QString journal = temp.filePath(QStringLiteral("private/Before Saving"));

    explicit LinkedArticle(const QByteArray& old) {
        EXPECT_TRUE(putBytes(path, old));
        EXPECT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(secondName).constData()), 0);
    }

    // Saves `bytes` with `fault` called before each piece.
    bool save(const QByteArray& bytes, std::function<int(qint64)> fault, QString* reason = nullptr) {
        AtomicSave::SaveOptions options;
        options.copyFolder = journal;
        options.inPlaceFault = std::move(fault);
        return AtomicSave::writeFile(path, bytes, reason, options);
    }
};

// The sizes of a save: longer than the old text, so that a cut leaves the file's old end behind the new
// start, and shorter, so that a cut leaves the file longer than the new text.
const struct {
    const char* name;
    qsizetype oldSize;
    qsizetype newSize;
} sizes[] = {{"growing", 3 * piece + 100, 4 * piece + 7}, {"shrinking", 4 * piece + 7, 3 * piece + 100}};

} // namespace

// A write into the file that fails after any piece gives the file its old text back, and then nothing of
// the save is left in the journal folder. Runs as any user: a second name needs no root.
TEST(SaveJournal, AFailedWriteIntoTheFileRestoresItAndLeavesNoJournal) {
    for (const auto& size : sizes) {
        const QByteArray old = content(size.oldSize, 1);
        const QByteArray replacement = content(size.newSize, 2);
        for (qsizetype failAt = 0; failAt < size.newSize; failAt += piece) {
            SCOPED_TRACE(std::string(size.name) + ", failing at byte " + std::to_string(failAt));
            LinkedArticle article(old);
            const ino_t inode = inodeOf(article.path);
            QString reason;
            EXPECT_FALSE(article.save(
                replacement, [&](qint64 written) { return written == failAt ? ENOSPC : 0; }, &reason));
            EXPECT_EQ(reason, QStringLiteral("No space left on device"));
            EXPECT_EQ(bytesOf(article.path), old);
            EXPECT_EQ(inodeOf(article.path), inode);
            EXPECT_EQ(bytesOf(article.secondName), old);
            EXPECT_EQ(filesIn(article.journal), QStringList());
            // A save after it goes through and leaves nothing either.
            EXPECT_TRUE(article.save(replacement, nullptr));
            EXPECT_EQ(bytesOf(article.secondName), replacement);
            EXPECT_EQ(filesIn(article.journal), QStringList());
        }
    }
}

// A save cut off before any piece, as a crash would cut it, leaves the file old, new or torn, and its
// journal; the next start finishes it: the whole new text in the same file (both names), and the old text
// kept as a copy that the report names.
TEST(SaveJournal, TheNextStartFinishesASaveCutOffAfterAnyPiece) {
    for (const auto& size : sizes) {
        const QByteArray old = content(size.oldSize, 3);
        const QByteArray replacement = content(size.newSize, 4);
        for (qsizetype cutAt = 0; cutAt < size.newSize; cutAt += piece) {
            SCOPED_TRACE(std::string(size.name) + ", cut off at byte " + std::to_string(cutAt));
            LinkedArticle article(old);
            const ino_t inode = inodeOf(article.path);
            EXPECT_FALSE(article.save(
                replacement, [&](qint64 written) { return written == cutAt ? AtomicSave::cutOff : 0; }));
            // What a crash leaves: the new text up to the cut, then the old.
            const QByteArray torn = bytesOf(article.path);
            EXPECT_EQ(torn.left(cutAt), replacement.left(cutAt));
            EXPECT_EQ(torn.mid(cutAt), old.mid(cutAt));
            EXPECT_EQ(filesIn(article.journal).size(), 3);

            const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(article.journal);
            ASSERT_EQ(repairs.size(), 1);
            const SaveJournal::Repair& repair = repairs.first();
            EXPECT_EQ(repair.outcome, Outcome::Finished);
            EXPECT_EQ(repair.file, QFileInfo(article.path).canonicalFilePath());
            EXPECT_EQ(bytesOf(article.path), replacement);
            EXPECT_EQ(bytesOf(article.secondName), replacement);
            EXPECT_EQ(inodeOf(article.path), inode);
            // The old text stays, under a name that says what it is, the author's alone; nothing else does.
            EXPECT_EQ(bytesOf(repair.oldCopy), old);
            EXPECT_TRUE(repair.oldCopy.endsWith(QStringLiteral(" (before the cut-off save).md")))
                << repair.oldCopy.toStdString();
            EXPECT_EQ(modeOf(repair.oldCopy), 0600);
            EXPECT_EQ(filesIn(article.journal), QStringList{QFileInfo(repair.oldCopy).fileName()});
            // Done once: the next start finds nothing.
            EXPECT_TRUE(SaveJournal::repairCutOffSaves(article.journal).isEmpty());
        }
    }
}

// What the next start finds besides a torn file: each left as the author or another program made it, with
// the texts kept where they would otherwise be lost.
TEST(SaveJournal, TheNextStartLeavesAFileThatChangedSinceAndClearsWhatNeedsNoRepair) {
    const QByteArray old = content(2 * piece + 5, 5);
    const QByteArray replacement = content(3 * piece + 9, 6);
    const QByteArray other = content(1000, 7);
    enum class Then { Finished, Replaced, Removed, ChangedByAnother, LiveSave, NoteCutOff };
    const struct {
        const char* name;
        Then then;
    } cases[] = {
        {"the save had finished", Then::Finished},
        {"another file took the name", Then::Replaced},
        {"the file was removed", Then::Removed},
        {"another program wrote the file", Then::ChangedByAnother},
        {"the save is still running", Then::LiveSave},
        {"the note was cut off", Then::NoteCutOff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkedArticle article(old);
        EXPECT_FALSE(article.save(replacement,
                                  [&](qint64 written) { return written == piece ? AtomicSave::cutOff : 0; }));
        QStringList entry = filesIn(article.journal);
        ASSERT_EQ(entry.size(), 3);
        const QString note = QDir(article.journal).filePath(entry.at(1));
        ASSERT_TRUE(note.endsWith(QStringLiteral(".note")));
        int liveLock = -1;
        switch (c.then) {
        case Then::Finished:
            ASSERT_TRUE(putBytes(article.path, replacement));
            break;
        case Then::Replaced:
            ASSERT_TRUE(QFile::remove(article.path));
            ASSERT_TRUE(putBytes(article.path, other));
            break;
        case Then::Removed:
            ASSERT_TRUE(QFile::remove(article.path));
            break;
        case Then::ChangedByAnother:
            ASSERT_TRUE(putBytes(article.path, other));
            break;
        case Then::LiveSave:
            liveLock = ::open(QFile::encodeName(note).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(liveLock, LOCK_EX | LOCK_NB), 0);
            break;
        case Then::NoteCutOff: {
            QFile cut(note);
            ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
            ASSERT_TRUE(cut.resize(cut.size() - 3));
            break;
        }
        }
        const QByteArray before = bytesOf(article.path);
        const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(article.journal);
        // The file itself is never written unless the save is finished into it.
        EXPECT_EQ(bytesOf(article.path), before);
        switch (c.then) {
        case Then::Finished:
        case Then::NoteCutOff:
            EXPECT_TRUE(repairs.isEmpty());
            EXPECT_EQ(filesIn(article.journal), QStringList());
            break;
        case Then::LiveSave:
            EXPECT_TRUE(repairs.isEmpty());
            EXPECT_EQ(filesIn(article.journal), entry);
            ::close(liveLock);
            break;
        case Then::Replaced:
        case Then::Removed:
        case Then::ChangedByAnother:
            ASSERT_EQ(repairs.size(), 1);
            EXPECT_EQ(repairs.first().outcome, Outcome::LeftAlone);
            EXPECT_FALSE(repairs.first().reason.isEmpty());
            EXPECT_EQ(bytesOf(repairs.first().oldCopy), old);
            EXPECT_EQ(bytesOf(repairs.first().newCopy), replacement);
            EXPECT_EQ(filesIn(article.journal).size(), 2);
            break;
        }
    }
}

// A file the start cannot write keeps its journal whole, so that a later start can still finish the save;
// the report says where both texts are.
TEST(SaveJournal, AFileTheStartCannotWriteKeepsItsJournal) {
    const QByteArray old = content(2 * piece, 8);
    const QByteArray replacement = content(2 * piece + 1, 9);
    LinkedArticle article(old);
    EXPECT_FALSE(
        article.save(replacement, [&](qint64 written) { return written == piece ? AtomicSave::cutOff : 0; }));
    const QByteArray torn = bytesOf(article.path);
    ASSERT_EQ(::chmod(QFile::encodeName(article.path).constData(), 0444), 0);
    // The folders must let the unprivileged child in.
    ASSERT_EQ(::chmod(QFile::encodeName(article.temp.path()).constData(), 0777), 0);
    const std::string report = runInChild([&]() -> std::string {
        // Root's child saves as "nobody", whose journal it is then.
        if (geteuid() == 0) {
            QStringList owned{QFileInfo(article.journal).absolutePath(), article.journal};
            for (const QString& file : filesIn(article.journal))
                owned.append(QDir(article.journal).filePath(file));
            for (const QString& path : owned) {
                if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
                    return "the journal could not be handed over";
            }
        }
        if (!dropPrivileges())
            return "privileges could not be dropped";
        const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(article.journal);
        std::string problems;
        if (repairs.size() != 1)
            return "repairs: " + std::to_string(repairs.size());
        const SaveJournal::Repair& repair = repairs.first();
        if (repair.outcome != Outcome::Failed)
            problems += "the outcome was not a failure\n";
        if (repair.reason != QStringLiteral("Permission denied"))
            problems += "the reason was " + repair.reason.toStdString() + "\n";
        if (bytesOf(repair.oldCopy) != old || bytesOf(repair.newCopy) != replacement)
            problems += "the report names no copies of the texts\n";
        return problems;
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(bytesOf(article.path), torn);
    EXPECT_EQ(filesIn(article.journal).size(), 3);
    // Once it may be written, a start finishes the save.
    ASSERT_EQ(::chmod(QFile::encodeName(article.path).constData(), 0644), 0);
    const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(article.journal);
    ASSERT_EQ(repairs.size(), 1);
    EXPECT_EQ(repairs.first().outcome, Outcome::Finished);
    EXPECT_EQ(bytesOf(article.secondName), replacement);
}

// The real thing: a process killed while it writes into the file, at the start of each piece, and the next
// start's repair in this one.
TEST(SaveJournal, AProcessKilledWhileItSavesLeavesWhatTheNextStartFinishes) {
    const QByteArray old = content(5 * piece + 11, 10);
    const QByteArray replacement = content(4 * piece + 3, 11);
    for (qsizetype killAt = 0; killAt < replacement.size(); killAt += piece) {
        SCOPED_TRACE("killed at byte " + std::to_string(killAt));
        LinkedArticle article(old);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            (void)article.save(replacement, [&](qint64 written) {
                if (written == killAt)
                    ::raise(SIGKILL);
                return 0;
            });
            _exit(0);
        }
        const int status = waitForChild(child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        EXPECT_NE(bytesOf(article.path), replacement);
        const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(article.journal);
        ASSERT_EQ(repairs.size(), 1);
        EXPECT_EQ(repairs.first().outcome, Outcome::Finished);
        EXPECT_EQ(bytesOf(article.secondName), replacement);
        EXPECT_EQ(bytesOf(repairs.first().oldCopy), old);
    }
}
