#include "platform/SaveJournal.h"

#include "platform/FileIO.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using FileIO::Descriptor;
using FileIO::systemReason;

namespace SaveJournal {

namespace {

// The note's first line; a note without its last line ("end") was cut off while it was written, before
// the file was touched.
constexpr char noteHeader[] = "save journal 1";
constexpr char noteSuffix[] = ".note";
constexpr char oldSuffix[] = ".old";
constexpr char newSuffix[] = ".new";

// A new file of the author's alone holding `bytes`, synced; 0 or the error number. Nothing stays on failure.
int putSynced(const QByteArray& path, QByteArrayView bytes) {
    Descriptor file(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isOpen())
        return errno;
    // The mode given, whatever the umask took from it.
    const int error = FileIO::putContent(file.get(), bytes, S_IRUSR | S_IWUSR);
    if (error)
        ::unlink(path.constData());
    return error;
}

QByteArray noteBytes(const QByteArray& target, dev_t device, ino_t inode, qsizetype oldSize,
                     qsizetype newSize) {
    QByteArray note = noteHeader;
    note += "\ndevice " + QByteArray::number(quint64(device));
    note += "\ninode " + QByteArray::number(quint64(inode));
    note += "\nold " + QByteArray::number(oldSize);
    note += "\nnew " + QByteArray::number(newSize);
    // Hexadecimal, so that any byte a file name may hold (a line end included) reads back as it was.
    note += "\nfile " + target.toHex();
    note += "\nend\n";
    return note;
}

struct Note {
    QByteArray target;
    dev_t device = 0;
    ino_t inode = 0;
    qsizetype oldSize = -1;
    qsizetype newSize = -1;
};

// The note's content, or nothing when it is not a whole note.
std::optional<Note> parseNote(const QByteArray& bytes) {
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() != 8 || lines.at(0) != noteHeader || lines.at(6) != "end" || !lines.at(7).isEmpty())
        return std::nullopt;
    Note note;
    bool ok[5] = {};
    const auto value = [&](int line, const char* key, int slot) -> QByteArray {
        const QByteArray prefix = QByteArray(key) + ' ';
        if (!lines.at(line).startsWith(prefix))
            return QByteArray();
        ok[slot] = true;
        return lines.at(line).mid(prefix.size());
    };
    bool numbers[4] = {};
    note.device = dev_t(value(1, "device", 0).toULongLong(&numbers[0]));
    note.inode = ino_t(value(2, "inode", 1).toULongLong(&numbers[1]));
    note.oldSize = value(3, "old", 2).toLongLong(&numbers[2]);
    note.newSize = value(4, "new", 3).toLongLong(&numbers[3]);
    note.target = QByteArray::fromHex(value(5, "file", 4));
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) ||
        !std::all_of(std::begin(numbers), std::end(numbers), [](bool b) { return b; }) ||
        note.target.isEmpty() || note.oldSize < 0 || note.newSize < 0)
        return std::nullopt;
    return note;
}

// The whole content of the file at `path`, or nothing when it cannot be read.
std::optional<QByteArray> contentOf(const QByteArray& path) {
    Descriptor file(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    QByteArray bytes;
    if (!file.isOpen() || FileIO::readWhole(file.get(), bytes) != 0)
        return std::nullopt;
    return bytes;
}

// Whether every byte of `now` is the byte at its place in `newBytes` or in `oldBytes`, with a length between
// theirs: what a write of `newBytes` over `oldBytes` can leave when it is cut off at any moment, whatever
// parts of it reached the disk.
bool isBetween(const QByteArray& now, const QByteArray& oldBytes, const QByteArray& newBytes) {
    if (now.size() < std::min(oldBytes.size(), newBytes.size()) ||
        now.size() > std::max(oldBytes.size(), newBytes.size()))
        return false;
    constexpr qsizetype block = 4096;
    for (qsizetype at = 0; at < now.size(); at += block) {
        const qsizetype size = std::min(block, now.size() - at);
        const auto sameIn = [&](const QByteArray& other) {
            return at + size <= other.size() &&
                   std::memcmp(now.constData() + at, other.constData() + at, size_t(size)) == 0;
        };
        if (sameIn(newBytes) || sameIn(oldBytes))
            continue;
        for (qsizetype i = at; i < at + size; ++i) {
            const bool fromNew = i < newBytes.size() && newBytes.at(i) == now.at(i);
            const bool fromOld = i < oldBytes.size() && oldBytes.at(i) == now.at(i);
            if (!fromNew && !fromOld)
                return false;
        }
    }
    return true;
}

} // namespace

Entry::~Entry() {
    close();
}

void Entry::close() {
    if (noteFd >= 0)
        ::close(noteFd);
    noteFd = -1;
}

bool Entry::open(const QString& folder, const QByteArray& target, dev_t device, ino_t inode,
                 QByteArrayView oldBytes, QByteArrayView newBytes, QString& reason) {
    remove();
    const auto fail = [&](const QString& why) {
        reason = QStringLiteral("No copy of its content could be kept in \"%1\": %2").arg(folder, why);
        return false;
    };
    QString made;
    if (!PrivateFolder::make(folder, &made))
        return fail(made);
    const QString base = QFileInfo(QFile::decodeName(target)).completeBaseName().left(100);
    QByteArray note = QFile::encodeName(QDir(folder).filePath(base)) + " XXXXXX" + noteSuffix;
    const int suffixSize = int(std::strlen(noteSuffix));
    noteFd = ::mkostemps(note.data(), suffixSize, O_CLOEXEC);
    if (noteFd < 0)
        return fail(systemReason(errno));
    stem = note.chopped(suffixSize);
    // Held while the save runs, so that a start meanwhile (another session of the same author) leaves it.
    (void)::flock(noteFd, LOCK_EX | LOCK_NB);
    int error = ::fchmod(noteFd, S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
    if (!error)
        error = putSynced(stem + oldSuffix, oldBytes);
    if (!error)
        error = putSynced(stem + newSuffix, newBytes);
    // The note last: with it the entry counts.
    if (!error) {
        const QByteArray text = noteBytes(target, device, inode, oldBytes.size(), newBytes.size());
        error = FileIO::writeAll(noteFd, text.constData(), text.size(), 0);
    }
    if (!error)
        error = FileIO::syncFile(noteFd);
    if (error) {
        remove();
        return fail(systemReason(error));
    }
    FileIO::syncFolder(folder);
    return true;
}

void Entry::remove() {
    if (stem.isEmpty())
        return;
    ::unlink((stem + noteSuffix).constData());
    ::unlink((stem + oldSuffix).constData());
    ::unlink((stem + newSuffix).constData());
    FileIO::syncFolderOf(QFile::decodeName(stem));
    stem.clear();
    close();
}

QString Entry::oldCopy() const {
    return stem.isEmpty() ? QString() : QFile::decodeName(stem + oldSuffix);
}

namespace {

// Gives the kept content at `from` a name that says what it is and opens with the file's kind; the new
// path, or `from` itself when it cannot be renamed.
QString keepAs(const QByteArray& from, const QByteArray& stem, const QByteArray& target, const char* what) {
    const QString suffix = QFileInfo(QFile::decodeName(target)).suffix();
    const QByteArray to = stem + " (" + what + ")" +
                          (suffix.isEmpty() ? QByteArray() : QFile::encodeName(QLatin1Char('.') + suffix));
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0)
        return QFile::decodeName(from);
    return QFile::decodeName(to);
}

Repair repairOne(const QByteArray& stem, int noteFd) {
    Repair repair;
    const QByteArray notePath = stem + noteSuffix;
    const QByteArray oldPath = stem + oldSuffix;
    const QByteArray newPath = stem + newSuffix;
    QByteArray noteText;
    (void)FileIO::readWhole(noteFd, noteText);
    const std::optional<Note> note = parseNote(noteText);
    const auto clear = [&] {
        ::unlink(notePath.constData());
        ::unlink(oldPath.constData());
        ::unlink(newPath.constData());
    };
    if (!note) {
        // Cut off while it was made: the file had not been touched.
        clear();
        return repair;
    }
    repair.file = QFile::decodeName(note->target);
    const std::optional<QByteArray> oldBytes = contentOf(oldPath);
    const std::optional<QByteArray> newBytes = contentOf(newPath);
    if (!oldBytes || !newBytes || oldBytes->size() != note->oldSize || newBytes->size() != note->newSize) {
        // The note is written only after both contents were synced: something else took them away.
        repair.outcome = Repair::Outcome::LeftAlone;
        repair.reason = QStringLiteral("The copies of the file's contents were removed.");
        if (oldBytes)
            repair.oldCopy = keepAs(oldPath, stem, note->target, "before the cut-off save");
        if (newBytes)
            repair.newCopy = keepAs(newPath, stem, note->target, "the cut-off save");
        ::unlink(notePath.constData());
        return repair;
    }

    const auto keepBoth = [&](Repair::Outcome outcome, const QString& why) {
        repair.outcome = outcome;
        repair.reason = why;
        if (outcome == Repair::Outcome::Failed) {
            // The entry stays whole for the next start; the author is told where the contents are.
            repair.oldCopy = QFile::decodeName(oldPath);
            repair.newCopy = QFile::decodeName(newPath);
            return repair;
        }
        repair.oldCopy = keepAs(oldPath, stem, note->target, "before the cut-off save");
        repair.newCopy = keepAs(newPath, stem, note->target, "the cut-off save");
        ::unlink(notePath.constData());
        return repair;
    };

    Descriptor file(::open(note->target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen()) {
        const int error = errno;
        if (error == ENOENT || error == ELOOP || error == ENOTDIR)
            return keepBoth(Repair::Outcome::LeftAlone, QStringLiteral("The file is no longer there."));
        return keepBoth(Repair::Outcome::Failed, systemReason(error));
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return keepBoth(Repair::Outcome::Failed, systemReason(errno));
    if (!S_ISREG(info.st_mode) || info.st_dev != note->device || info.st_ino != note->inode)
        return keepBoth(Repair::Outcome::LeftAlone, QStringLiteral("Another file has taken its name since."));
    QByteArray now;
    if (const int error = FileIO::readWhole(file.get(), now))
        return keepBoth(Repair::Outcome::Failed, systemReason(error));
    if (now == *newBytes) {
        // The save had finished; only the clearing of its entry was cut off.
        clear();
        return repair;
    }
    if (now != *oldBytes && !isBetween(now, *oldBytes, *newBytes))
        return keepBoth(Repair::Outcome::LeftAlone,
                        QStringLiteral("Another program has changed the file since."));
    // The author chose to save: the save is finished, and what the file held before is kept.
    if (const int error = FileIO::putContent(file.get(), *newBytes, info.st_mode))
        return keepBoth(Repair::Outcome::Failed, systemReason(error));
    repair.outcome = Repair::Outcome::Finished;
    repair.oldCopy = keepAs(oldPath, stem, note->target, "before the cut-off save");
    ::unlink(newPath.constData());
    ::unlink(notePath.constData());
    return repair;
}

} // namespace

QList<Repair> repairCutOffSaves(const QString& folder) {
    QList<Repair> repairs;
    if (folder.isEmpty())
        return repairs;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    const QString noteEnd = QString::fromLatin1(noteSuffix);
    // Contents whose note is gone belong to entries that were being removed; a live save makes its note
    // before them.
    for (const QString& entry : entries) {
        if (!entry.endsWith(QString::fromLatin1(oldSuffix)) &&
            !entry.endsWith(QString::fromLatin1(newSuffix)))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(entry));
        struct stat named {};
        if (::lstat((path.chopped(4) + noteSuffix).constData(), &named) != 0 && errno == ENOENT)
            ::unlink(path.constData());
    }
    for (const QString& entry : entries) {
        const QByteArray path = QFile::encodeName(dir.filePath(entry));
        if (!entry.endsWith(noteEnd))
            continue;
        Descriptor note(::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!note.isOpen())
            continue;
        struct stat info {};
        if (::fstat(note.get(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // A live save holds its note locked.
        if (::flock(note.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        Repair repair = repairOne(path.chopped(qsizetype(std::strlen(noteSuffix))), note.get());
        // Cleared without a word: an entry cut off before the file was touched, or one of a save that had
        // finished.
        if (!repair.file.isEmpty() &&
            !(repair.outcome == Repair::Outcome::Finished && repair.oldCopy.isEmpty()))
            repairs.append(repair);
    }
    FileIO::syncFolder(folder);
    return repairs;
}

} // namespace SaveJournal
