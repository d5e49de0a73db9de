#include "platform/SaveJournal.h"

#include "platform/FileIO.h"
#include "platform/PrivateFolder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using FileIO::Descriptor;
using FileIO::systemReason;

namespace SaveJournal {

namespace {

// The note's first line. The lines up to the file's name come first and are synced before the contents; the
// closing line ("end") is written last, once both contents are synced, and only a note that has it counts.
constexpr char noteHeader[] = "save journal 1";
constexpr char noteEnd[] = "end\n";
constexpr char noteSuffix[] = ".note";
constexpr char oldSuffix[] = ".old";
constexpr char newSuffix[] = ".new";
// What the kept copies are, in their names.
constexpr char beforeLabel[] = "before the cut-off save";
constexpr char savingLabel[] = "the cut-off save";

// An entry's parts are named its stem and an ending; the stem is the document's name without its suffix, a
// blank and six letters or digits. A kept copy is named the stem, its label in brackets and the document's
// suffix (so that it opens as the document does): it never ends as a part does, whatever that suffix is.
constexpr qsizetype randomSize = 6;
// A longer suffix is no kind of file, and is left off a kept copy.
constexpr qsizetype suffixLimit = 16;
// Cut to this, the document's name leaves room for the longest name made of it, a kept copy's, within the
// bytes a file system takes for a name, however long the document's name is.
constexpr qsizetype baseLimit =
    NAME_MAX - 1 - randomSize - qsizetype(sizeof " ()" - 1 + sizeof beforeLabel - 1) - 1 - suffixLimit;

constexpr qint64 keptSeconds = qint64(keptDays) * 24 * 60 * 60;

// `bytes` cut to at most `limit` bytes where a character begins, so that no character of a UTF-8 name is
// split.
QByteArray cutToBytes(QByteArray bytes, qsizetype limit) {
    if (bytes.size() <= limit)
        return bytes;
    qsizetype end = limit;
    while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

QByteArray fileNameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// The document's name without its last suffix ("chapter" of "chapter.new"), cut to fit.
QByteArray baseOf(const QByteArray& target) {
    QByteArray name = fileNameOf(target);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot > 0)
        name.truncate(dot);
    return cutToBytes(name, baseLimit);
}

// The document's suffix with its dot (".md"), or nothing.
QByteArray suffixOf(const QByteArray& target) {
    const QByteArray name = fileNameOf(target);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || name.size() - dot - 1 > suffixLimit)
        return QByteArray();
    return name.mid(dot);
}

bool endsAsAStem(const QByteArray& name) {
    if (name.size() <= randomSize || name.at(name.size() - randomSize - 1) != ' ')
        return false;
    return std::all_of(name.end() - randomSize, name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

QByteArray randomLetters() {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray made;
    for (qsizetype i = 0; i < randomSize; ++i)
        made += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return made;
}

enum class Part { Note, Old, New };

// The stem of the entry whose part `name` is, and which part; nothing for any other name.
std::optional<std::pair<QByteArray, Part>> partOf(const QByteArray& name) {
    const std::pair<const char*, Part> endings[] = {
        {noteSuffix, Part::Note}, {oldSuffix, Part::Old}, {newSuffix, Part::New}};
    for (const auto& [ending, part] : endings) {
        if (!name.endsWith(ending))
            continue;
        const QByteArray stem = name.chopped(qsizetype(std::strlen(ending)));
        if (endsAsAStem(stem))
            return std::make_pair(stem, part);
    }
    return std::nullopt;
}

// Whether `name` is a copy that a start kept.
bool isKeptCopy(const QByteArray& name) {
    for (const char* label : {beforeLabel, savingLabel}) {
        const QByteArray mark = QByteArray(" (") + label + ')';
        const qsizetype at = name.lastIndexOf(mark);
        if (at < 0)
            continue;
        const QByteArray rest = name.mid(at + mark.size());
        if (!rest.isEmpty() && (rest.at(0) != '.' || rest.indexOf('.', 1) >= 0))
            continue;
        if (endsAsAStem(name.left(at)))
            return true;
    }
    return false;
}

// A new file `name` in `folder`, of the author's alone, holding `bytes`, synced; 0 or the error number.
// Nothing stays on failure.
int putSynced(int folder, const QByteArray& name, QByteArrayView bytes) {
    Descriptor file(
        ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isOpen())
        return errno;
    // The mode given, whatever the umask took from it.
    const int error = FileIO::putContent(file.get(), bytes, S_IRUSR | S_IWUSR);
    if (error)
        ::unlinkat(folder, name.constData(), 0);
    return error;
}

QByteArray noteHead(const QByteArray& target, dev_t device, ino_t inode, qsizetype oldSize,
                    qsizetype newSize) {
    QByteArray note = noteHeader;
    note += "\ndevice " + QByteArray::number(quint64(device));
    note += "\ninode " + QByteArray::number(quint64(inode));
    note += "\nold " + QByteArray::number(oldSize);
    note += "\nnew " + QByteArray::number(newSize);
    // Hexadecimal, so that any byte a file name may hold (a line end included) reads back as it was.
    note += "\nfile " + target.toHex();
    note += '\n';
    return note;
}

struct Note {
    QByteArray target;
    dev_t device = 0;
    ino_t inode = 0;
    qsizetype oldSize = -1;
    qsizetype newSize = -1;
    // The closing line is there: both contents were synced before it, and the file may have been written.
    bool whole = false;
};

// The note's content, or nothing when it does not name its file yet.
std::optional<Note> parseNote(const QByteArray& bytes) {
    const QList<QByteArray> lines = bytes.split('\n');
    Note note;
    note.whole = lines.size() == 8 && lines.at(6) == "end" && lines.at(7).isEmpty();
    const bool named = lines.size() == 7 && lines.at(6).isEmpty();
    if ((!note.whole && !named) || lines.at(0) != noteHeader)
        return std::nullopt;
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
        !note.target.startsWith('/') || note.oldSize < 0 || note.newSize < 0)
        return std::nullopt;
    return note;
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

// Whether the running user may write the file by what its mode grants her: root's privilege to write any file
// gives the start no right to write one whose owner never let it (a file of root's that a user's planted
// entry names). For any other user, opening the file for writing was the kernel's own check already.
bool modeLetsWrite(const struct stat& info) {
    if (::geteuid() != 0)
        return true;
    if (info.st_uid == 0)
        return (info.st_mode & S_IWUSR) != 0;
    bool inGroup = info.st_gid == ::getegid();
    std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
    const int count = groups.empty() ? 0 : ::getgroups(int(groups.size()), groups.data());
    for (int i = 0; i < count && !inGroup; ++i)
        inGroup = groups[size_t(i)] == info.st_gid;
    return (info.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) != 0;
}

// Removes `name` from `folder` when it is a private file of the author's.
void removePrivate(int folder, const QByteArray& name) {
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        PrivateFolder::whyNotPrivateFile(info).isEmpty())
        ::unlinkat(folder, name.constData(), 0);
}

Repair notTrusted(const QString& what, const QString& why) {
    Repair repair;
    repair.outcome = Repair::Outcome::NotTrusted;
    repair.file = what;
    repair.reason = why;
    return repair;
}

// One journal folder, open, as the start reads it.
struct Folder {
    int fd = -1;
    QByteArray path;

    QString pathOf(const QByteArray& name) const { return QFile::decodeName(path + '/' + name); }

    // Gives the part `from` (open as `fd`) of the entry `stem` of `target` the name of a copy kept as
    // `label`, and dates it now, so that it is kept its full time from the start that kept it. The path it
    // has afterwards.
    QString keep(const QByteArray& from, int part, const QByteArray& stem, const QByteArray& target,
                 const char* label) const {
        const QByteArray to = stem + " (" + label + ')' + suffixOf(target);
        bool renamed = ::renameat2(fd, from.constData(), fd, to.constData(), RENAME_NOREPLACE) == 0;
        // A file system that cannot rename without replacing: a second name that cannot replace anything, and
        // the first one goes.
        if (!renamed && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            renamed = ::linkat(fd, from.constData(), fd, to.constData(), 0) == 0 &&
                      ::unlinkat(fd, from.constData(), 0) == 0;
        if (!renamed)
            return pathOf(from);
        if (part >= 0)
            (void)::futimens(part, nullptr);
        return pathOf(to);
    }
};

// What became of the entry `stem`, whose note is open (and locked) as `noteFd`; nothing for an entry cleared
// without a word.
std::optional<Repair> repairOne(const Folder& folder, const QByteArray& stem, int noteFd) {
    const QByteArray noteName = stem + noteSuffix;
    const QByteArray oldName = stem + oldSuffix;
    const QByteArray newName = stem + newSuffix;
    const auto clear = [&] {
        removePrivate(folder.fd, noteName);
        removePrivate(folder.fd, oldName);
        removePrivate(folder.fd, newName);
    };
    QByteArray noteText;
    (void)FileIO::readWhole(noteFd, noteText);
    const std::optional<Note> note = parseNote(noteText);
    if (!note) {
        // Cut off before it named its file: nothing was written yet.
        clear();
        return std::nullopt;
    }

    Repair repair;
    repair.file = QFile::decodeName(note->target);
    QString why;
    const Descriptor oldFile(PrivateFolder::openFile(folder.fd, oldName, O_RDONLY, &why));
    const Descriptor newFile(PrivateFolder::openFile(folder.fd, newName, O_RDONLY, &why));
    QByteArray oldBytes;
    QByteArray newBytes;
    const bool oldRead = oldFile.isOpen() && FileIO::readWhole(oldFile.get(), oldBytes) == 0;
    const bool newRead = newFile.isOpen() && FileIO::readWhole(newFile.get(), newBytes) == 0;
    const bool wholeOld = oldRead && oldBytes.size() == note->oldSize;
    const bool wholeNew = newRead && newBytes.size() == note->newSize;

    if (!note->whole) {
        // Cut off while the entry was being made, before the file was touched: the file holds its old text
        // whole. Where the entry holds the whole new text, that text is kept for the author.
        if (!wholeNew) {
            clear();
            return std::nullopt;
        }
        repair.outcome = Repair::Outcome::NotBegun;
        repair.newCopy = folder.keep(newName, newFile.get(), stem, note->target, savingLabel);
        removePrivate(folder.fd, oldName);
        removePrivate(folder.fd, noteName);
        return repair;
    }
    if (!wholeOld || !wholeNew) {
        // The note is written only after both contents were synced: something else took them away.
        repair.outcome = Repair::Outcome::LeftAlone;
        repair.reason = QStringLiteral("The copies of the file's contents were removed.");
        if (oldRead)
            repair.oldCopy = folder.keep(oldName, oldFile.get(), stem, note->target, beforeLabel);
        if (newRead)
            repair.newCopy = folder.keep(newName, newFile.get(), stem, note->target, savingLabel);
        removePrivate(folder.fd, noteName);
        return repair;
    }

    const auto keepBoth = [&](Repair::Outcome outcome, const QString& reason) {
        repair.outcome = outcome;
        repair.reason = reason;
        if (outcome == Repair::Outcome::Failed) {
            // The entry stays whole for the next start; the author is told where the contents are.
            repair.oldCopy = folder.pathOf(oldName);
            repair.newCopy = folder.pathOf(newName);
            return repair;
        }
        repair.oldCopy = folder.keep(oldName, oldFile.get(), stem, note->target, beforeLabel);
        repair.newCopy = folder.keep(newName, newFile.get(), stem, note->target, savingLabel);
        removePrivate(folder.fd, noteName);
        return repair;
    };

    // Only a regular file is opened: opening a device or a pipe can do things of its own.
    struct stat named {};
    if (::lstat(note->target.constData(), &named) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return keepBoth(Repair::Outcome::LeftAlone, QStringLiteral("The file is no longer there."));
        return keepBoth(Repair::Outcome::Failed, systemReason(error));
    }
    if (!S_ISREG(named.st_mode))
        return keepBoth(Repair::Outcome::LeftAlone, QStringLiteral("Another file has taken its name since."));
    Descriptor file(::open(note->target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen()) {
        const int error = errno;
        if (error == ENOENT || error == ELOOP)
            return keepBoth(Repair::Outcome::LeftAlone, QStringLiteral("The file is no longer there."));
        return keepBoth(Repair::Outcome::Failed, systemReason(error));
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return keepBoth(Repair::Outcome::Failed, systemReason(errno));
    if (!S_ISREG(info.st_mode))
        return keepBoth(Repair::Outcome::LeftAlone, QStringLiteral("Another file has taken its name since."));
    QByteArray now;
    if (const int error = FileIO::readWhole(file.get(), now))
        return keepBoth(Repair::Outcome::Failed, systemReason(error));
    const bool torn = isBetween(now, oldBytes, newBytes);
    // The file the save was writing: its inode, and its device unless the contents show it is the same file
    // anyway (a reboot may number a volume or a removable disk anew). A file put back at the name (a copy
    // restored, the file moved away and back) is another file, whatever it holds, and is never written.
    if (info.st_ino != note->inode || (info.st_dev != note->device && !torn)) {
        if (torn && now != oldBytes && now != newBytes)
            return keepBoth(Repair::Outcome::MayBeTorn,
                            QStringLiteral("What stands at its name now is not the file that save was "
                                           "writing, yet it holds parts of both texts."));
        return keepBoth(Repair::Outcome::LeftAlone, QStringLiteral("Another file has taken its name since."));
    }
    if (now == newBytes) {
        // The save had finished; only the clearing of its entry was cut off.
        clear();
        return std::nullopt;
    }
    if (!torn)
        return keepBoth(Repair::Outcome::LeftAlone,
                        QStringLiteral("Another program has changed the file since."));
    if (!modeLetsWrite(info))
        return keepBoth(Repair::Outcome::Failed, systemReason(EACCES));
    // The author chose to save: the save is finished, and what the file held before is kept.
    if (const int error = FileIO::putContent(file.get(), newBytes, info.st_mode))
        return keepBoth(Repair::Outcome::Failed, systemReason(error));
    repair.outcome = Repair::Outcome::Finished;
    repair.oldCopy = folder.keep(oldName, oldFile.get(), stem, note->target, beforeLabel);
    removePrivate(folder.fd, newName);
    removePrivate(folder.fd, noteName);
    return repair;
}

} // namespace

Entry::~Entry() {
    close();
}

void Entry::close() {
    if (noteFd >= 0)
        ::close(noteFd);
    noteFd = -1;
    if (folderFd >= 0)
        ::close(folderFd);
    folderFd = -1;
}

bool Entry::open(const QString& folder, const QByteArray& target, dev_t device, ino_t inode,
                 QByteArrayView oldBytes, QByteArrayView newBytes, QString& reason) {
    remove();
    const auto fail = [&](const QString& why) {
        reason = QStringLiteral("No copy of its content could be kept in \"%1\": %2").arg(folder, why);
        return false;
    };
    QString refused;
    if (!PrivateFolder::make(folder, &refused))
        return fail(refused);
    folderFd = PrivateFolder::open(folder, &refused);
    if (folderFd < 0)
        return fail(refused.isEmpty() ? systemReason(ENOENT) : refused);
    folderPath = QFile::encodeName(QFileInfo(folder).absoluteFilePath());
    const QByteArray base = baseOf(target) + ' ';
    for (int attempt = 0; attempt < 100 && noteFd < 0; ++attempt) {
        const QByteArray name = base + randomLetters();
        noteFd = ::openat(folderFd, (name + noteSuffix).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (noteFd >= 0)
            stem = name;
        else if (errno != EEXIST)
            break;
    }
    if (noteFd < 0) {
        const int error = errno;
        close();
        return fail(systemReason(error));
    }
    // Held while the save runs, so that a start meanwhile (another session of the same author) leaves it.
    (void)::flock(noteFd, LOCK_EX | LOCK_NB);
    int error = ::fchmod(noteFd, S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
    // The note names the file first, synced: should the entry be cut off from here on, the start knows whose
    // texts the parts are, and can keep the new one where it got in whole.
    const QByteArray head = noteHead(target, device, inode, oldBytes.size(), newBytes.size());
    if (!error)
        error = FileIO::writeAll(noteFd, head.constData(), head.size(), 0);
    if (!error)
        error = FileIO::syncFile(noteFd);
    if (!error)
        error = putSynced(folderFd, stem + oldSuffix, oldBytes);
    if (!error)
        error = putSynced(folderFd, stem + newSuffix, newBytes);
    // The closing line last: with it the entry counts, and the file may be written.
    if (!error)
        error = FileIO::writeAll(noteFd, noteEnd, qsizetype(std::strlen(noteEnd)), off_t(head.size()));
    if (!error)
        error = FileIO::syncFile(noteFd);
    if (error) {
        remove();
        return fail(systemReason(error));
    }
    (void)::fsync(folderFd);
    return true;
}

void Entry::remove() {
    if (!stem.isEmpty() && folderFd >= 0) {
        ::unlinkat(folderFd, (stem + noteSuffix).constData(), 0);
        ::unlinkat(folderFd, (stem + oldSuffix).constData(), 0);
        ::unlinkat(folderFd, (stem + newSuffix).constData(), 0);
        (void)::fsync(folderFd);
    }
    stem.clear();
    close();
}

QString Entry::oldCopy() const {
    return stem.isEmpty() ? QString() : QFile::decodeName(folderPath + '/' + stem + oldSuffix);
}

QList<Repair> repairCutOffSaves(const QString& folder) {
    QList<Repair> repairs;
    if (folder.isEmpty())
        return repairs;
    QString refused;
    const Descriptor opened(PrivateFolder::open(folder, &refused));
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    if (!opened.isOpen()) {
        if (!refused.isEmpty())
            repairs.append(notTrusted(absolute, refused));
        return repairs;
    }
    const Folder journal{opened.get(), QFile::encodeName(absolute)};

    // Every part of an entry and every kept copy is looked at before anything is done: what is not the
    // author's alone is left as it is and reported, and so is the rest of an entry it belongs to.
    QList<QByteArray> notes;
    QList<std::pair<QByteArray, QByteArray>> contents;
    QSet<QByteArray> notTheAuthors;
    const qint64 keptSince = QDateTime::currentSecsSinceEpoch() - keptSeconds;
    for (const QByteArray& name : PrivateFolder::names(journal.fd)) {
        const std::optional<std::pair<QByteArray, Part>> part = partOf(name);
        // Whatever else stands in the folder is none of the journal's, and is never touched.
        if (!part && !isKeptCopy(name))
            continue;
        struct stat info {};
        if (::fstatat(journal.fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (const QString why = PrivateFolder::whyNotPrivateFile(info); !why.isEmpty()) {
            repairs.append(notTrusted(journal.pathOf(name), why));
            if (part)
                notTheAuthors.insert(part->first);
            continue;
        }
        if (!part) {
            // The author was told of the copy, and for how long it is kept.
            if (qint64(info.st_mtim.tv_sec) <= keptSince)
                ::unlinkat(journal.fd, name.constData(), 0);
        } else if (part->second == Part::Note) {
            notes.append(part->first);
        } else {
            contents.append({name, part->first});
        }
    }
    // Contents whose note is gone belong to entries that were being removed; a live save makes its note
    // before them.
    for (const auto& [name, stem] : std::as_const(contents)) {
        struct stat note {};
        if (!notTheAuthors.contains(stem) &&
            ::fstatat(journal.fd, (stem + noteSuffix).constData(), &note, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT)
            removePrivate(journal.fd, name);
    }
    for (const QByteArray& stem : std::as_const(notes)) {
        if (notTheAuthors.contains(stem))
            continue;
        QString why;
        const Descriptor note(PrivateFolder::openFile(journal.fd, stem + noteSuffix, O_RDWR, &why));
        if (!note.isOpen()) {
            if (!why.isEmpty())
                repairs.append(notTrusted(journal.pathOf(stem + noteSuffix), why));
            continue;
        }
        // A live save holds its note locked.
        if (::flock(note.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (std::optional<Repair> repair = repairOne(journal, stem, note.get()))
            repairs.append(std::move(*repair));
    }
    (void)::fsync(journal.fd);
    return repairs;
}

std::optional<QByteArray> keptContent(const QString& copy) {
    const QFileInfo named(copy);
    const Descriptor folder(PrivateFolder::open(named.absolutePath(), nullptr));
    if (!folder.isOpen())
        return std::nullopt;
    QString why;
    const Descriptor file(
        PrivateFolder::openFile(folder.get(), QFile::encodeName(named.fileName()), O_RDONLY, &why));
    QByteArray bytes;
    if (!file.isOpen() || FileIO::readWhole(file.get(), bytes) != 0)
        return std::nullopt;
    return bytes;
}

} // namespace SaveJournal
