#include "platform/SaveJournal.h"

#include "platform/AtomicSave.h"
#include "support/FaultInjection.h"
#include "support/FileModes.h"
#include "support/SavedFileContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace faults;
using namespace saved_files;
using Outcome = SaveJournal::Repair::Outcome;

namespace {

// A start of the program in another session of the same author, run at every lock and sync this process
// takes while it is set: at each step of a save, as the scheduler may let the other session in.
std::function<void()> rivalStart;
bool rivalRunning = false;

void letTheRivalIn() {
    if (rivalStart && !rivalRunning) {
        rivalRunning = true;
        rivalStart();
        rivalRunning = false;
    }
}

} // namespace

// This program's own definitions come before the C library's, for the code under test as well.
extern "C" int flock(int fd, int operation) noexcept {
    letTheRivalIn();
    return int(::syscall(SYS_flock, fd, operation));
}

extern "C" int fsync(int fd) {
    letTheRivalIn();
    return int(::syscall(SYS_fsync, fd));
}

namespace {

ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// One piece of a write into the file itself.
constexpr qsizetype piece = 64 * 1024;

// The parts of the entry of a save into a file with a second name: the note, both texts, and the name the
// entry keeps for the file while it is written.
constexpr qsizetype entryParts = 4;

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
            EXPECT_EQ(filesIn(article.journal).size(), entryParts);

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
        ASSERT_EQ(entry.size(), entryParts);
        const QString note = QDir(article.journal).filePath(entry.at(2));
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
    EXPECT_EQ(filesIn(article.journal).size(), entryParts);
    // Once it may be written, a start of the journal's owner finishes the save.
    ASSERT_EQ(::chmod(QFile::encodeName(article.path).constData(), 0666), 0);
    EXPECT_EQ(runInChild([&]() -> std::string {
                  if (!dropPrivileges())
                      return "privileges could not be dropped";
                  const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(article.journal);
                  if (repairs.size() != 1 || repairs.first().outcome != Outcome::Finished)
                      return "the save was not finished";
                  return std::string();
              }),
              "");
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

namespace {

// An article with a second name and a save of it cut off after its first piece went in, as a crash leaves it.
struct CutOffArticle : LinkedArticle {
    QByteArray old;
    QByteArray replacement;
    QByteArray torn;

    CutOffArticle(const QByteArray& old, const QByteArray& replacement, qsizetype cutAt = piece)
        : LinkedArticle(old), old(old), replacement(replacement) {
        EXPECT_FALSE(
            save(replacement, [cutAt](qint64 written) { return written == cutAt ? AtomicSave::cutOff : 0; }));
        torn = bytesOf(path);
    }

    // The entry's part that ends in `ending`.
    QString part(const char* ending) const {
        for (const QString& file : filesIn(journal)) {
            if (file.endsWith(QLatin1String(ending)))
                return QDir(journal).filePath(file);
        }
        return QString();
    }
    // Rewrites the line of the note that starts with `key`.
    bool rewriteNote(const QByteArray& key, const std::function<QByteArray(const QByteArray&)>& value) const {
        QList<QByteArray> lines = bytesOf(part(".note")).split('\n');
        for (QByteArray& line : lines) {
            if (line.startsWith(key + ' '))
                line = key + ' ' + value(line.mid(key.size() + 1));
        }
        return putBytes(part(".note"), lines.join('\n'));
    }
    // Makes the note one of the program's earlier version, which said nothing of when the file was made.
    bool asEarlierVersion() const {
        QList<QByteArray> lines = bytesOf(part(".note")).split('\n');
        if (lines.isEmpty() || lines.first() != "save journal 2")
            return false;
        lines.first() = "save journal 1";
        lines.removeIf(
            [](const QByteArray& line) { return line.startsWith("born ") || line.startsWith("changed "); });
        return putBytes(part(".note"), lines.join('\n'));
    }
};

// Sets the time `file` was last written to `seconds` ago.
void age(const QString& file, qint64 seconds) {
    const timespec then{time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

// The file a note names is the file the save was writing when it has the note's inode, was made when the note
// says (where the file system keeps that) and, unless the texts show it is the same file anyway, has its
// device: a reboot may number a volume anew. A file put back at the name after the crash (a copy restored,
// the torn file moved away) is another file, whatever it holds, even where it was given the removed file's
// inode number: it is never written, and where it holds parts of both texts the author is told it may be
// torn. A note without birth times (an earlier version's, or one of a file system that keeps none) still
// has a torn file finished; a file it cannot tell from one put back is left alone.
TEST(SaveJournal, TheSameFileIsKnownByItsInodeAndBirthNotByItsDeviceNumber) {
    enum class Then {
        Untouched,
        Renumbered,
        PutBackOld,
        PutBackTorn,
        RenumberedAndPutBackOld,
        RenumberedAndChanged,
        PutBackOldAtItsInode,
        PutBackTornAtItsInode,
    };
    // The note as the save wrote it, as one written where the file system keeps no birth times, or as the
    // program's earlier version wrote it.
    enum class Note { AsWritten, WithoutBirth, EarlierVersion };
    const struct {
        const char* name;
        qsizetype cutAt;
        Then then;
        Note note;
        Outcome outcome;
    } cases[] = {
        {"the device was numbered anew", piece, Then::Renumbered, Note::AsWritten, Outcome::Finished},
        {"a copy of the old text was put back", piece, Then::PutBackOld, Note::AsWritten, Outcome::LeftAlone},
        {"a copy of the torn file was put back", piece, Then::PutBackTorn, Note::AsWritten,
         Outcome::MayBeTorn},
        {"numbered anew, and a copy of the old text put back", piece, Then::RenumberedAndPutBackOld,
         Note::AsWritten, Outcome::LeftAlone},
        {"numbered anew, and another program wrote the file", piece, Then::RenumberedAndChanged,
         Note::AsWritten, Outcome::LeftAlone},
        {"a copy of the old text put back with the file's inode", piece, Then::PutBackOldAtItsInode,
         Note::AsWritten, Outcome::LeftAlone},
        {"a copy of the torn file put back with the file's inode", piece, Then::PutBackTornAtItsInode,
         Note::AsWritten, Outcome::MayBeTorn},
        {"cut off before the first piece", 0, Then::Untouched, Note::AsWritten, Outcome::Finished},
        {"no birth times: cut off after a piece", piece, Then::Untouched, Note::WithoutBirth,
         Outcome::Finished},
        {"no birth times: cut off before the first piece", 0, Then::Untouched, Note::WithoutBirth,
         Outcome::Finished},
        {"no birth times: numbered anew", piece, Then::Renumbered, Note::WithoutBirth, Outcome::Finished},
        {"no birth times: a copy of the old text put back with the file's inode", piece,
         Then::PutBackOldAtItsInode, Note::WithoutBirth, Outcome::LeftAlone},
        {"an earlier version's note: cut off after a piece", piece, Then::Untouched, Note::EarlierVersion,
         Outcome::Finished},
        {"an earlier version's note: numbered anew", piece, Then::Renumbered, Note::EarlierVersion,
         Outcome::Finished},
        {"an earlier version's note: the old text whole", 0, Then::Untouched, Note::EarlierVersion,
         Outcome::LeftAlone},
        {"an earlier version's note: a copy of the old text put back with the file's inode", piece,
         Then::PutBackOldAtItsInode, Note::EarlierVersion, Outcome::LeftAlone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CutOffArticle article(content(3 * piece + 5, 21), content(3 * piece + 77, 22), c.cutAt);
        const QString aside = article.temp.filePath(QStringLiteral("aside.md"));
        const bool renumbered = c.then == Then::Renumbered || c.then == Then::RenumberedAndPutBackOld ||
                                c.then == Then::RenumberedAndChanged;
        if (renumbered) {
            ASSERT_TRUE(article.rewriteNote("device", [](const QByteArray& device) {
                return QByteArray::number(device.toULongLong() + 1);
            }));
        }
        // The file moved away keeps its inode in use: what is put back at the name is another file.
        if (c.then != Then::Untouched && c.then != Then::Renumbered && c.then != Then::RenumberedAndChanged) {
            ASSERT_TRUE(QFile::rename(article.path, aside));
            const bool torn = c.then == Then::PutBackTorn || c.then == Then::PutBackTornAtItsInode;
            ASSERT_TRUE(putBytes(article.path, torn ? article.torn : article.old));
        }
        // As where the volume gave the removed file's inode number to the next file made on it.
        if (c.then == Then::PutBackOldAtItsInode || c.then == Then::PutBackTornAtItsInode) {
            ASSERT_TRUE(article.rewriteNote("inode", [&](const QByteArray&) {
                return QByteArray::number(quint64(inodeOf(article.path)));
            }));
        }
        if (c.then == Then::RenumberedAndChanged) {
            ASSERT_TRUE(putBytes(article.path, "another program's text"));
        }
        if (c.note == Note::WithoutBirth) {
            ASSERT_TRUE(article.rewriteNote("born", [](const QByteArray&) { return QByteArray("unknown"); }));
        } else if (c.note == Note::EarlierVersion) {
            ASSERT_TRUE(article.asEarlierVersion());
        }
        const QByteArray before = bytesOf(article.path);

        const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(article.journal);
        ASSERT_EQ(repairs.size(), 1);
        EXPECT_EQ(repairs.first().outcome, c.outcome);
        if (c.outcome == Outcome::Finished) {
            EXPECT_EQ(bytesOf(article.path), article.replacement);
            EXPECT_EQ(bytesOf(article.secondName), article.replacement);
            EXPECT_EQ(bytesOf(repairs.first().oldCopy), article.old);
            continue;
        }
        EXPECT_EQ(bytesOf(article.path), before);
        // The file moved aside lives on under its second name too, where the save is finished; the note made
        // to name the put-back file's inode names no file the start can reach under other names.
        const bool livesOn = c.then == Then::PutBackOld || c.then == Then::PutBackTorn ||
                             c.then == Then::RenumberedAndPutBackOld;
        // Without birth times such a file cannot be told from the file itself: it is left alone as one.
        const bool atItsInode =
            (c.then == Then::PutBackOldAtItsInode || c.then == Then::PutBackTornAtItsInode) &&
            c.note == Note::AsWritten;
        EXPECT_EQ(repairs.first().elsewhere, livesOn      ? SaveJournal::Repair::Elsewhere::Finished
                                             : atItsInode ? SaveJournal::Repair::Elsewhere::Unreached
                                                          : SaveJournal::Repair::Elsewhere::None);
        EXPECT_EQ(bytesOf(article.secondName), c.then == Then::RenumberedAndChanged ? before
                                               : livesOn                            ? article.replacement
                                                                                    : article.torn);
        EXPECT_EQ(bytesOf(repairs.first().oldCopy), article.old);
        EXPECT_EQ(bytesOf(repairs.first().newCopy), article.replacement);
        EXPECT_EQ(filesIn(article.journal).size(), 2);
    }
}

// The start keeps the texts it was not asked to put anywhere as copies named after the document, with its
// suffix: whatever that suffix is (one a part of a live entry ends in among them), a later start keeps them
// for the time the author was told, and then clears them away.
TEST(SaveJournal, KeptCopiesStayTheirTimeWhateverTheDocumentsSuffix) {
    for (const char* name : {"chapter.new", "chapter.old", "chapter.note", "notes.md", "README"}) {
        SCOPED_TRACE(name);
        QTemporaryDir temp;
        const QString path = temp.filePath(QString::fromUtf8(name));
        const QString journal = temp.filePath(QStringLiteral("Before Saving"));
        const QByteArray old = content(piece + 3, 23);
        const QByteArray replacement = content(2 * piece + 9, 24);
        ASSERT_TRUE(putBytes(path, old));
        ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                         QFile::encodeName(temp.filePath(QStringLiteral("second"))).constData()),
                  0);
        AtomicSave::SaveOptions options;
        options.copyFolder = journal;
        options.inPlaceFault = [](qint64 written) { return written == piece ? AtomicSave::cutOff : 0; };
        EXPECT_FALSE(AtomicSave::writeFile(path, replacement, nullptr, options));

        const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(journal);
        ASSERT_EQ(repairs.size(), 1);
        ASSERT_EQ(repairs.first().outcome, Outcome::Finished);
        const QString kept = repairs.first().oldCopy;
        const QString suffix = QFileInfo(path).suffix();
        EXPECT_TRUE(kept.endsWith(QStringLiteral(" (before the cut-off save)") +
                                  (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix)))
            << kept.toStdString();
        EXPECT_EQ(filesIn(journal), QStringList{QFileInfo(kept).fileName()});

        for (const qint64 days : {0, SaveJournal::keptDays - 1}) {
            age(kept, days * 24 * 60 * 60);
            EXPECT_TRUE(SaveJournal::repairCutOffSaves(journal).isEmpty());
            EXPECT_EQ(bytesOf(kept), old) << days << " days after";
        }
        age(kept, qint64(SaveJournal::keptDays) * 24 * 60 * 60);
        EXPECT_TRUE(SaveJournal::repairCutOffSaves(journal).isEmpty());
        EXPECT_EQ(filesIn(journal), QStringList());
        EXPECT_EQ(bytesOf(path), replacement);
    }
}

// A document may have the longest name a file system takes (255 bytes, 85 letters of three bytes each): every
// name the journal makes of it stays within that, cut where a character begins, and its save is finished.
TEST(SaveJournal, EveryNameOfTheJournalFitsWhateverTheDocumentsName) {
    const QString cjk = QString(84, QChar(0x6587));
    const struct {
        const char* name;
        QString fileName;
    } cases[] = {
        {"84 letters of three bytes and a suffix", cjk + QStringLiteral(".md")},
        {"85 letters of three bytes", cjk + QChar(0x6587)},
        {"127 letters of two bytes and one of one", QString(127, QChar(0xE9)) + u'x'},
        {"a suffix of 253 bytes", QStringLiteral("a.") + QString(253, u'b')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(QFile::encodeName(c.fileName).size(), 255);
        QTemporaryDir temp;
        const QString path = temp.filePath(c.fileName);
        const QString journal = temp.filePath(QStringLiteral("Before Saving"));
        const QByteArray old = content(piece + 3, 25);
        const QByteArray replacement = content(2 * piece + 9, 26);
        ASSERT_TRUE(putBytes(path, old));
        ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                         QFile::encodeName(temp.filePath(QStringLiteral("second"))).constData()),
                  0);
        AtomicSave::SaveOptions options;
        options.copyFolder = journal;
        options.inPlaceFault = [](qint64 written) { return written == piece ? AtomicSave::cutOff : 0; };
        QString reason;
        EXPECT_FALSE(AtomicSave::writeFile(path, replacement, &reason, options));
        EXPECT_EQ(reason, QStringLiteral("The save was cut off."));
        const auto fits = [](const QStringList& names) {
            for (const QString& name : names) {
                const QByteArray bytes = QFile::encodeName(name);
                if (bytes.size() > NAME_MAX || QString::fromUtf8(bytes).toUtf8() != bytes)
                    return false;
            }
            return true;
        };
        EXPECT_EQ(filesIn(journal).size(), entryParts);
        EXPECT_TRUE(fits(filesIn(journal))) << filesIn(journal).join(u'\n').toStdString();

        const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(journal);
        ASSERT_EQ(repairs.size(), 1);
        EXPECT_EQ(repairs.first().outcome, Outcome::Finished);
        EXPECT_EQ(bytesOf(path), replacement);
        EXPECT_EQ(bytesOf(repairs.first().oldCopy), old);
        EXPECT_TRUE(fits(filesIn(journal))) << filesIn(journal).join(u'\n').toStdString();
        EXPECT_TRUE(QFileInfo(repairs.first().oldCopy)
                        .fileName()
                        .startsWith(QFileInfo(c.fileName).completeBaseName().left(40)));
    }
}

// A save cut off while its entry was being made never touched the file. Where the entry holds the whole new
// text by then, that text is the author's work the file does not hold: it is kept and reported. An entry cut
// off before that is cleared without a word.
TEST(SaveJournal, AnEntryCutOffWhileItWasMadeKeepsTheNewTextWhereItIsWhole) {
    enum class Cut { AfterTheNewText, InTheNewText, BeforeTheTexts };
    for (const Cut cut : {Cut::AfterTheNewText, Cut::InTheNewText, Cut::BeforeTheTexts}) {
        SCOPED_TRACE(int(cut));
        // Cut off before the first piece: the file holds its old text, as before any write into it.
        CutOffArticle article(content(2 * piece, 27), content(2 * piece + 11, 28), 0);
        ASSERT_EQ(article.torn, article.old);
        // The note's closing line is written last, once both texts are synced.
        const QByteArray note = bytesOf(article.part(".note"));
        ASSERT_TRUE(note.endsWith("\nend\n"));
        ASSERT_TRUE(putBytes(article.part(".note"), note.chopped(4)));
        if (cut == Cut::InTheNewText) {
            QFile cutShort(article.part(".new"));
            ASSERT_TRUE(cutShort.resize(article.replacement.size() - 1000));
        } else if (cut == Cut::BeforeTheTexts) {
            ASSERT_TRUE(QFile::remove(article.part(".new")));
            ASSERT_TRUE(QFile::remove(article.part(".old")));
        }

        const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(article.journal);
        EXPECT_EQ(bytesOf(article.path), article.old);
        if (cut != Cut::AfterTheNewText) {
            EXPECT_TRUE(repairs.isEmpty());
            EXPECT_EQ(filesIn(article.journal), QStringList());
            continue;
        }
        ASSERT_EQ(repairs.size(), 1);
        EXPECT_EQ(repairs.first().outcome, Outcome::NotBegun);
        EXPECT_EQ(repairs.first().file, QFileInfo(article.path).canonicalFilePath());
        EXPECT_EQ(bytesOf(repairs.first().newCopy), article.replacement);
        EXPECT_TRUE(repairs.first().newCopy.endsWith(QStringLiteral(" (the cut-off save).md")));
        EXPECT_EQ(filesIn(article.journal), QStringList{QFileInfo(repairs.first().newCopy).fileName()});
        EXPECT_EQ(SaveJournal::keptContent(repairs.first().newCopy), article.replacement);
    }
}

// A start in another session of the same author that comes at any step while a save makes its entry finds
// nothing it may clear: the note is locked from before it has its name. The entry stays whole, and the
// start after the save was cut off finishes it.
TEST(SaveJournal, AStartWhileASaveMakesItsEntryLeavesIt) {
    LinkedArticle article(content(2 * piece + 3, 41));
    const QByteArray replacement = content(2 * piece + 60, 42);
    int rivals = 0;
    QList<SaveJournal::Repair> found;
    rivalStart = [&] {
        ++rivals;
        found += SaveJournal::repairCutOffSaves(article.journal);
    };
    const bool saved =
        article.save(replacement, [](qint64 written) { return written == piece ? AtomicSave::cutOff : 0; });
    rivalStart = nullptr;
    EXPECT_FALSE(saved);
    ASSERT_GT(rivals, 0) << "no start came while the entry was made";
    EXPECT_TRUE(found.isEmpty());
    EXPECT_EQ(filesIn(article.journal).size(), entryParts)
        << filesIn(article.journal).join(u'\n').toStdString();

    const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(article.journal);
    ASSERT_EQ(repairs.size(), 1);
    EXPECT_EQ(repairs.first().outcome, Outcome::Finished);
    EXPECT_EQ(bytesOf(article.secondName), replacement);
}

// A note that a save was making when it was cut off, before the note took its name, never let the save touch
// the file: a start clears it once it is old and no save holds it, and leaves it before.
TEST(SaveJournal, ANoteCutOffBeforeItTookItsNameIsClearedOnceItIsOld) {
    const struct {
        const char* name;
        qint64 age;
        bool held;
        bool cleared;
    } cases[] = {
        {"just made", 0, false, false},
        {"an hour old", 60 * 60, false, true},
        {"an hour old, held by a live save", 60 * 60, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString journal = temp.filePath(QStringLiteral("Before Saving"));
        ASSERT_TRUE(QDir().mkpath(journal));
        ASSERT_TRUE(QFile::setPermissions(journal, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString draft = QDir(journal).filePath(QStringLiteral("article Ab12Cd.draft"));
        ASSERT_TRUE(putBytes(draft, "save journal 2\n"));
        ASSERT_TRUE(QFile::setPermissions(draft, QFile::ReadOwner | QFile::WriteOwner));
        age(draft, c.age);
        const int held = c.held ? ::open(QFile::encodeName(draft).constData(), O_RDONLY | O_CLOEXEC) : -1;
        if (c.held) {
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        }

        EXPECT_TRUE(SaveJournal::repairCutOffSaves(journal).isEmpty());
        EXPECT_EQ(QFileInfo::exists(draft), !c.cleared);
        if (held >= 0)
            ::close(held);
    }
}

namespace {

// How much more memory than before (bytes) the process used at its peak while `body` ran, in a child.
std::string peakGrowth(const std::function<std::string()>& body, qint64* growth) {
    const auto peak = []() -> qint64 {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
        }
        return -1;
    };
    const std::string report = runInChild([&]() -> std::string {
        // The peak starts again from what the child uses now.
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
            return "the peak could not be reset";
        reset.close();
        const qint64 before = peak();
        const std::string problems = body();
        return problems + "growth " + std::to_string(peak() - before);
    });
    const std::size_t at = report.rfind("growth ");
    *growth = at == std::string::npos ? -1 : std::stoll(report.substr(at + 7));
    return at == std::string::npos ? report : report.substr(0, at);
}

} // namespace

// A start reads the texts of an entry and the file a piece at a time, and only where their lengths can be
// what the save left: a text or a file far longer than the note allows (another program's, a copy put there)
// is never read, and the texts of a long save are compared and written without being held whole.
TEST(SaveJournal, AStartHoldsNoTextWhole) {
    constexpr qint64 far = 256 * 1024 * 1024;
    constexpr qsizetype long_ = 40 * 1024 * 1024;
    enum class Then { NewTextFarLonger, FileFarLonger, LongSave };
    const struct {
        const char* name;
        Then then;
        Outcome outcome;
    } cases[] = {
        {"the new text far longer than its note says", Then::NewTextFarLonger, Outcome::LeftAlone},
        {"the file made far longer by another program", Then::FileFarLonger, Outcome::LeftAlone},
        {"a save of 40 MB", Then::LongSave, Outcome::Finished},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool longSave = c.then == Then::LongSave;
        CutOffArticle article(content(longSave ? long_ : 2 * piece + 5, 43),
                              content(longSave ? long_ + 9 : 3 * piece + 9, 44));
        // Sparse: as long as that to whoever reads it, without taking the disk.
        if (c.then == Then::NewTextFarLonger) {
            ASSERT_EQ(::truncate(QFile::encodeName(article.part(".new")).constData(), far), 0);
        }
        if (c.then == Then::FileFarLonger) {
            ASSERT_EQ(::truncate(QFile::encodeName(article.path).constData(), far), 0);
        }

        qint64 growth = -1;
        const std::string problems = peakGrowth(
            [&]() -> std::string {
                const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(article.journal);
                if (repairs.size() != 1)
                    return "repairs: " + std::to_string(repairs.size()) + "\n";
                return repairs.first().outcome == c.outcome ? std::string() : "another outcome\n";
            },
            &growth);
        EXPECT_EQ(problems, "");
        EXPECT_GE(growth, 0);
        EXPECT_LT(growth, 16 * 1024 * 1024);
        if (longSave)
            EXPECT_EQ(bytesOf(article.secondName), article.replacement);
        else
            EXPECT_EQ(QFileInfo(article.path).size(),
                      c.then == Then::FileFarLonger ? far : article.torn.size());
    }
}

// A save into a file the start may not write stays for the next start, which tells the author what the file
// holds, until she stops trying: then both texts are kept copies, the file is left as it is, and no later
// start finds the save. A start at the entry meanwhile keeps it as it is.
TEST(SaveJournal, TheAuthorMayStopTryingASaveThatCannotBeFinished) {
    const struct {
        const char* name;
        qsizetype cutAt;
        SaveJournal::Repair::Holds holds;
    } cases[] = {
        {"cut off before the first piece", 0, SaveJournal::Repair::Holds::OldText},
        {"cut off after a piece", piece, SaveJournal::Repair::Holds::PartsOfBoth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CutOffArticle article(content(2 * piece + 5, 45), content(2 * piece + 70, 46), c.cutAt);
        ASSERT_EQ(::chmod(QFile::encodeName(article.path).constData(), 0444), 0);
        SaveJournal::Repair failed;
        for (int start = 0; start < 2; ++start) {
            const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(article.journal);
            ASSERT_EQ(repairs.size(), 1);
            failed = repairs.first();
            EXPECT_EQ(failed.outcome, Outcome::Failed);
            EXPECT_EQ(failed.fileHolds, c.holds);
            EXPECT_EQ(filesIn(article.journal).size(), entryParts);
        }
        const int held = ::open(QFile::encodeName(failed.entry).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        EXPECT_FALSE(SaveJournal::stopTrying(failed).has_value());
        EXPECT_EQ(filesIn(article.journal).size(), entryParts);
        ::close(held);

        const std::optional<SaveJournal::Repair> stopped = SaveJournal::stopTrying(failed);
        ASSERT_TRUE(stopped.has_value());
        EXPECT_EQ(stopped->outcome, Outcome::LeftAlone);
        EXPECT_EQ(bytesOf(stopped->oldCopy), article.old);
        EXPECT_EQ(bytesOf(stopped->newCopy), article.replacement);
        EXPECT_EQ(filesIn(article.journal), (QStringList{QFileInfo(stopped->oldCopy).fileName(),
                                                         QFileInfo(stopped->newCopy).fileName()}));
        EXPECT_TRUE(SaveJournal::repairCutOffSaves(article.journal).isEmpty());
        EXPECT_EQ(bytesOf(article.path), article.torn);
        EXPECT_EQ(filesIn(article.journal).size(), 2);
    }
}

namespace {

dev_t deviceOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : 0;
}

nlink_t namesOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_nlink : 0;
}

} // namespace

// A file with a second name whose save was cut off may lose its first name before the next start (a checkout
// renames a new file onto it, or it is removed): the file the save was writing lives on, torn, under the
// second. The start finishes it there, through the name the entry kept for it (a link beside the entry) or,
// where the journal is on another file system, through the other names the entry noted beside it; what stands
// at the first name is left as it is, and both texts are kept. Where it can reach the file under no name, the
// repair says that it lives on under other names. The kept link never stays a name of the file. An entry an
// earlier version left (no kept name, nothing noted) is repaired as it always was.
TEST(SaveJournal, AFileThatLostItsNameIsFinishedUnderItsOtherNames) {
    using Elsewhere = SaveJournal::Repair::Elsewhere;
    enum class Then { Replaced, Removed, SecondNameChangedSince };
    enum class Journal { SameVolume, OtherVolume, OtherVolumeSecondNameElsewhere, EarlierVersion };
    const struct {
        const char* name;
        Journal journal;
        Then then;
        Elsewhere elsewhere;
    } cases[] = {
        {"a new file renamed onto the name", Journal::SameVolume, Then::Replaced, Elsewhere::Finished},
        {"the name removed", Journal::SameVolume, Then::Removed, Elsewhere::Finished},
        {"the second name written by another program since", Journal::SameVolume,
         Then::SecondNameChangedSince, Elsewhere::LeftAlone},
        {"the journal on another volume", Journal::OtherVolume, Then::Replaced, Elsewhere::Finished},
        {"the journal on another volume, the second name in another folder",
         Journal::OtherVolumeSecondNameElsewhere, Then::Replaced, Elsewhere::Unreached},
        {"an earlier version's entry", Journal::EarlierVersion, Then::Replaced, Elsewhere::None},
    };
    const QByteArray old = content(3 * piece + 5, 51);
    const QByteArray replacement = content(4 * piece + 17, 52);
    const QByteArray checkedOut = content(5000, 53);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkedArticle article(old);
        const bool otherVolume =
            c.journal == Journal::OtherVolume || c.journal == Journal::OtherVolumeSecondNameElsewhere;
        QTemporaryDir shared(QStringLiteral("/dev/shm/journal-XXXXXX"));
        if (otherVolume) {
            if (!shared.isValid() || deviceOf(shared.path()) == deviceOf(article.temp.path())) {
                std::cout << "[  SKIPPED ] " << c.name << ": no other volume at /dev/shm\n";
                continue;
            }
            article.journal = shared.filePath(QStringLiteral("Before Saving"));
        }
        if (c.journal == Journal::OtherVolumeSecondNameElsewhere) {
            ASSERT_TRUE(QDir(article.temp.path()).mkdir(QStringLiteral("published")));
            const QString elsewhere = article.temp.filePath(QStringLiteral("published/article.md"));
            ASSERT_TRUE(QFile::rename(article.secondName, elsewhere));
            article.secondName = elsewhere;
        }
        EXPECT_FALSE(article.save(
            replacement, [](qint64 written) { return written == 2 * piece ? AtomicSave::cutOff : 0; }));
        const QByteArray torn = bytesOf(article.secondName);
        ASSERT_EQ(torn.left(2 * piece), replacement.left(2 * piece));
        ASSERT_EQ(torn.mid(2 * piece), old.mid(2 * piece));
        if (c.journal == Journal::EarlierVersion) {
            for (const QString& file : filesIn(article.journal)) {
                if (file.endsWith(QStringLiteral(".link")) || file.endsWith(QStringLiteral(".names"))) {
                    ASSERT_TRUE(QFile::remove(QDir(article.journal).filePath(file)));
                }
            }
        }
        // The texts, the note, and the kept link or the noted names.
        ASSERT_EQ(filesIn(article.journal).size(), c.journal == Journal::EarlierVersion ? 3 : 4)
            << filesIn(article.journal).join(u' ').toStdString();
        if (c.then == Then::Removed) {
            ASSERT_TRUE(QFile::remove(article.path));
        } else {
            const QString made = article.temp.filePath(QStringLiteral("checked-out"));
            ASSERT_TRUE(putBytes(made, checkedOut));
            ASSERT_EQ(
                ::rename(QFile::encodeName(made).constData(), QFile::encodeName(article.path).constData()),
                0);
        }
        QByteArray second = torn;
        if (c.then == Then::SecondNameChangedSince) {
            second = "another program's text";
            QFile file(article.secondName);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_EQ(file.write(second), second.size());
            ASSERT_TRUE(file.resize(second.size()));
        }

        const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(article.journal);
        ASSERT_EQ(repairs.size(), 1);
        const SaveJournal::Repair& repair = repairs.first();
        EXPECT_EQ(repair.outcome, Outcome::LeftAlone);
        EXPECT_EQ(repair.elsewhere, c.elsewhere);
        EXPECT_EQ(bytesOf(article.path), c.then == Then::Removed ? QByteArray("<unreadable>") : checkedOut);
        EXPECT_EQ(bytesOf(article.secondName), c.elsewhere == Elsewhere::Finished ? replacement : second);
        // The names it lives on under, where the start knows them.
        const QStringList named = c.elsewhere == Elsewhere::Finished || c.elsewhere == Elsewhere::LeftAlone
                                      ? QStringList{QFileInfo(article.secondName).canonicalFilePath()}
                                      : QStringList();
        EXPECT_EQ(repair.otherNames, named);
        EXPECT_EQ(repair.elsewhereReason.isEmpty(), c.elsewhere != Elsewhere::LeftAlone);
        // Both texts are kept whatever became of the file; nothing else of the entry stays, and the file has
        // no name of the journal's any more.
        EXPECT_EQ(bytesOf(repair.oldCopy), old);
        EXPECT_EQ(bytesOf(repair.newCopy), replacement);
        EXPECT_EQ(filesIn(article.journal).size(), 2) << filesIn(article.journal).join(u' ').toStdString();
        EXPECT_EQ(namesOf(article.secondName), 1u);
        EXPECT_TRUE(SaveJournal::repairCutOffSaves(article.journal).isEmpty());
    }
}

// The name an entry keeps for its file goes with the entry: after a save that went through, one that failed
// and gave the file its old text back, and one cut off and finished at the next start, the file has the names
// it had; a kept name left behind by a save cut off before its note took its name is cleared by a start.
TEST(SaveJournal, TheNameAnEntryKeepsNeverStaysAName) {
    LinkedArticle article(content(2 * piece + 3, 54));
    const QByteArray replacement = content(2 * piece + 40, 55);
    EXPECT_TRUE(article.save(replacement, nullptr));
    EXPECT_EQ(namesOf(article.path), 2u);
    EXPECT_FALSE(article.save(content(piece, 56), [](qint64 written) { return written == 0 ? ENOSPC : 0; }));
    EXPECT_EQ(bytesOf(article.path), replacement);
    EXPECT_EQ(namesOf(article.path), 2u);
    EXPECT_EQ(filesIn(article.journal), QStringList());

    EXPECT_FALSE(article.save(content(piece, 57),
                              [](qint64 written) { return written == 0 ? AtomicSave::cutOff : 0; }));
    EXPECT_EQ(namesOf(article.path), 3u);
    ASSERT_EQ(SaveJournal::repairCutOffSaves(article.journal).size(), 1);
    EXPECT_EQ(namesOf(article.path), 2u);

    // As a save cut off between its kept name and its note leaves them: the draft is cleared once it is old,
    // and the kept name with it; a kept name beside a young draft belongs to a live save and stays.
    for (const bool old : {true, false}) {
        SCOPED_TRACE(old ? "an old draft" : "a young draft");
        const QString draft = QDir(article.journal).filePath(QStringLiteral("article Ab12Cd.draft"));
        const QString kept = QDir(article.journal).filePath(QStringLiteral("article Ab12Cd.link"));
        ASSERT_TRUE(putBytes(draft, "save journal 2\n"));
        ASSERT_TRUE(QFile::setPermissions(draft, QFile::ReadOwner | QFile::WriteOwner));
        if (old) {
            age(draft, 60 * 60);
        }
        ASSERT_EQ(::link(QFile::encodeName(article.path).constData(), QFile::encodeName(kept).constData()),
                  0);
        EXPECT_TRUE(SaveJournal::repairCutOffSaves(article.journal).isEmpty());
        EXPECT_EQ(QFileInfo::exists(kept), !old);
        EXPECT_EQ(namesOf(article.path), old ? 2u : 3u);
    }
}

namespace {

// A document saved by a new file renamed over it, in a folder where the author keeps a file of her own whose
// name looks like a save's temporary one, and the journal folder of its saves.
struct RenamedArticle {
    QTemporaryDir temp;
    QString folder = temp.filePath(QStringLiteral("documents"));
    QString path = QDir(folder).filePath(QStringLiteral("article.md"));
    QString own = QDir(folder).filePath(QStringLiteral("article.md.backup"));
    QString journal = temp.filePath(QStringLiteral("private/Before Saving"));

    RenamedArticle(const QByteArray& old, bool exists = true) {
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(putBytes(own, "her own backup"));
        if (exists) {
            EXPECT_TRUE(putBytes(path, old));
        }
    }

    // The save's new file beside the document, once a kill has cut the save off.
    QStringList leftBeside() const {
        QStringList left = filesIn(folder);
        left.removeAll(QStringLiteral("article.md"));
        left.removeAll(QStringLiteral("article.md.backup"));
        return left;
    }
};

// Runs `save` in a child that the kill ends inside it; whether the child ended by SIGKILL.
bool killedIn(const std::function<void(const std::function<void()>& kill)>& save) {
    const pid_t child = ::fork();
    if (child == 0) {
        save([] { ::raise(SIGKILL); });
        ::_exit(0);
    }
    const int status = child < 0 ? 0 : waitForChild(child);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

// A kill (a crash, SIGKILL after a stop's grace time) cuts off a save while it fills its new file beside the
// document, before the rename: that file would stay beside the document, unmentioned, with the text the
// author was saving. The next start keeps its text as a copy and reports it, whole or not, and removes the
// file from beside the document, which it leaves as it is; the author's own file of a look-alike name stays
// untouched.
TEST(SaveJournal, ANewFileThatAKillLeftBesideItsDocumentIsKeptAndRemovedByTheNextStart) {
    const QByteArray old = content(3 * piece, 51);
    const QByteArray replacement = content(3 * piece + 7, 52);
    const struct {
        const char* name;
        bool exists;
        bool inPieces;
    } cases[] = {
        {"a document saved again", true, false},
        {"a document saved for the first time", false, false},
        {"a document written in pieces, cut off before the last", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenamedArticle article(old, c.exists);
        AtomicSave::SaveOptions options;
        options.copyFolder = article.journal;
        ASSERT_TRUE(killedIn([&](const std::function<void()>& kill) {
            if (!c.inPieces) {
                options.beforeSync = kill;
                (void)AtomicSave::writeFile(article.path, replacement, nullptr, options);
                return;
            }
            AtomicSave::Writer writer(article.path, options);
            if (writer.open() && writer.write(QByteArrayView(replacement).first(piece)))
                kill();
        }));
        ASSERT_EQ(article.leftBeside().size(), 1) << filesIn(article.folder).join(u' ').toStdString();

        const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(article.journal);
        ASSERT_EQ(repairs.size(), 1);
        const SaveJournal::Repair& repair = repairs.first();
        EXPECT_EQ(repair.outcome, Outcome::NotPlaced);
        EXPECT_EQ(repair.file, QFileInfo(article.path).absoluteFilePath());
        EXPECT_EQ(repair.newWhole, !c.inPieces);
        EXPECT_EQ(SaveJournal::keptContent(repair.newCopy),
                  c.inPieces ? replacement.first(piece) : replacement);
        EXPECT_TRUE(repair.newCopy.endsWith(QStringLiteral(" (the cut-off save).md")));
        EXPECT_EQ(filesIn(article.journal), QStringList{QFileInfo(repair.newCopy).fileName()});
        EXPECT_EQ(article.leftBeside(), QStringList());
        EXPECT_EQ(bytesOf(article.path), c.exists ? old : QByteArray("<unreadable>"));
        EXPECT_EQ(bytesOf(article.own), "her own backup");
        EXPECT_TRUE(SaveJournal::repairCutOffSaves(article.journal).isEmpty()) << "told twice";
    }
}

// What the start finds at the recorded name is removed only where it is the very file the save made: a file
// put at that name since (another program's, or the author's own) stays as it is, and so does the record of a
// file whose folder cannot be reached now (a disk not plugged in), until it can. A start while a save runs
// (another session of the author's) never takes the live save's file: its record is locked from before it
// has its name.
TEST(SaveJournal, OnlyTheNewFileTheRecordNamesIsTakenAndOnlyOnceItsSaveIsOver) {
    const QByteArray old = content(piece, 53);
    const QByteArray replacement = content(piece + 5, 54);
    enum class Then { Replaced, Gone, FolderAway };
    for (const Then then : {Then::Replaced, Then::Gone, Then::FolderAway}) {
        SCOPED_TRACE(int(then));
        RenamedArticle article(old);
        AtomicSave::SaveOptions options;
        options.copyFolder = article.journal;
        ASSERT_TRUE(killedIn([&](const std::function<void()>& kill) {
            options.beforeSync = kill;
            (void)AtomicSave::writeFile(article.path, replacement, nullptr, options);
        }));
        ASSERT_EQ(article.leftBeside().size(), 1);
        const QString left = QDir(article.folder).filePath(article.leftBeside().first());
        const QString away = article.temp.filePath(QStringLiteral("unplugged"));
        switch (then) {
        case Then::Replaced:
            ASSERT_TRUE(QFile::remove(left));
            ASSERT_TRUE(putBytes(left, "another program's file"));
            break;
        case Then::Gone:
            ASSERT_TRUE(QFile::remove(left));
            break;
        case Then::FolderAway:
            ASSERT_TRUE(QDir().rename(article.folder, away));
            break;
        }

        EXPECT_TRUE(SaveJournal::repairCutOffSaves(article.journal).isEmpty());
        if (then == Then::FolderAway) {
            EXPECT_EQ(filesIn(article.journal).size(), 1) << "the record went while its folder was away";
            ASSERT_TRUE(QDir().rename(away, article.folder));
            const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(article.journal);
            ASSERT_EQ(repairs.size(), 1);
            EXPECT_EQ(repairs.first().outcome, Outcome::NotPlaced);
            EXPECT_EQ(SaveJournal::keptContent(repairs.first().newCopy), replacement);
            EXPECT_EQ(article.leftBeside(), QStringList());
            continue;
        }
        EXPECT_EQ(filesIn(article.journal), QStringList());
        EXPECT_EQ(bytesOf(left),
                  then == Then::Replaced ? QByteArray("another program's file") : QByteArray("<unreadable>"));
        EXPECT_EQ(bytesOf(article.path), old);
    }

    RenamedArticle article(old);
    int rivals = 0;
    QList<SaveJournal::Repair> found;
    rivalStart = [&] {
        ++rivals;
        found += SaveJournal::repairCutOffSaves(article.journal);
    };
    AtomicSave::SaveOptions options;
    options.copyFolder = article.journal;
    const bool saved = AtomicSave::writeFile(article.path, replacement, nullptr, options);
    rivalStart = nullptr;
    EXPECT_TRUE(saved);
    ASSERT_GT(rivals, 0) << "no start came while the save ran";
    EXPECT_TRUE(found.isEmpty());
    EXPECT_EQ(bytesOf(article.path), replacement);
    EXPECT_EQ(article.leftBeside(), QStringList());
    EXPECT_EQ(filesIn(article.journal), QStringList());
}
