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
#include <functional>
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
};

// Sets the time `file` was last written to `seconds` ago.
void age(const QString& file, qint64 seconds) {
    const timespec then{time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

// The file a note names is the file the save was writing when it has the note's inode and, unless the texts
// show it is the same file anyway, its device: a reboot may number a volume anew. A file put back at the name
// after the crash (a copy restored, the torn file moved away) is another file, whatever it holds: it is never
// written, and where it holds parts of both texts the author is told it may be torn.
TEST(SaveJournal, TheSameFileIsKnownByItsInodeAndItsTextsNotByItsDeviceNumber) {
    enum class Then { Renumbered, PutBackOld, PutBackTorn, RenumberedAndPutBackOld, RenumberedAndChanged };
    const struct {
        const char* name;
        Then then;
        Outcome outcome;
    } cases[] = {
        {"the device was numbered anew", Then::Renumbered, Outcome::Finished},
        {"a copy of the old text was put back", Then::PutBackOld, Outcome::LeftAlone},
        {"a copy of the torn file was put back", Then::PutBackTorn, Outcome::MayBeTorn},
        {"numbered anew, and a copy of the old text put back", Then::RenumberedAndPutBackOld,
         Outcome::LeftAlone},
        {"numbered anew, and another program wrote the file", Then::RenumberedAndChanged, Outcome::LeftAlone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CutOffArticle article(content(3 * piece + 5, 21), content(3 * piece + 77, 22));
        const QString aside = article.temp.filePath(QStringLiteral("aside.md"));
        const bool renumbered = c.then == Then::Renumbered || c.then == Then::RenumberedAndPutBackOld ||
                                c.then == Then::RenumberedAndChanged;
        if (renumbered) {
            ASSERT_TRUE(article.rewriteNote("device", [](const QByteArray& device) {
                return QByteArray::number(device.toULongLong() + 1);
            }));
        }
        // The file moved away keeps its inode in use: what is put back at the name is another file.
        if (c.then == Then::PutBackOld || c.then == Then::PutBackTorn ||
            c.then == Then::RenumberedAndPutBackOld) {
            ASSERT_TRUE(QFile::rename(article.path, aside));
            ASSERT_TRUE(putBytes(article.path, c.then == Then::PutBackTorn ? article.torn : article.old));
        }
        if (c.then == Then::RenumberedAndChanged) {
            ASSERT_TRUE(putBytes(article.path, "another program's text"));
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
        EXPECT_EQ(bytesOf(article.secondName), c.then == Then::RenumberedAndChanged ? before : article.torn);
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
        EXPECT_EQ(filesIn(journal).size(), 3);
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
