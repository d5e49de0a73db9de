#include "platform/SaveJournal.h"

#include "platform/FileIO.h"
#include "platform/PrivateFolder.h"
#include "platform/Unfinished.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using FileIO::Descriptor;
using FileIO::systemReason;

namespace SaveJournal {

namespace {

// The note's first line. The lines up to the file's name come first and are synced before the contents; the
// closing line ("end") is written last, once both contents are synced, and only a note that has it counts.
constexpr char noteHeader[] = "save journal 2";
// The notes of the program's earlier versions, which say nothing of when the file was made.
constexpr char firstHeader[] = "save journal 1";
constexpr char noteEnd[] = "end\n";
constexpr char noteSuffix[] = ".note";
constexpr char oldSuffix[] = ".old";
constexpr char newSuffix[] = ".new";
// The name the entry keeps for a file with other names while the save writes it: a hard link, made before the
// note takes its name (the link changes the file's inode, which the note records as it is then).
constexpr char linkSuffix[] = ".link";
// Where no link could be kept (the file is on another file system): the file's other names beside it, one
// "name <hexadecimal>" line each. Written with the texts, before the note's closing line.
constexpr char namesSuffix[] = ".names";
// The other names noted at most; a file with more is reached under one of them as well as under any.
constexpr qsizetype namesNoted = 16;
// A note while it is made, locked, before it takes its name: no start ever finds a note unlocked that a live
// save is making.
constexpr char draftSuffix[] = ".draft";
// The record of a save's new file beside its file (see Temporary), made as a draft and locked before it takes
// this name, as a note is.
constexpr char temporarySuffix[] = ".temporary";
constexpr char temporaryHeader[] = "save temporary 1";
// A draft is locked the instant after it is made; one whose lock is free an hour after it was written was
// left by a save cut off before its note took its name, which never touched its file.
constexpr qint64 draftSeconds = 60 * 60;
// Longer than any note (its file's name is at most PATH_MAX bytes, twice that in hexadecimal): what is longer
// is not read as one.
constexpr qsizetype noteLimit = 4 * PATH_MAX;
// The start compares a file with an entry's texts this many bytes at a time, whatever their length.
constexpr qsizetype compareBlock = 1024 * 1024;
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

enum class Part { Note, Old, New, Draft, Link, Names, Temporary };

// The stem of the entry whose part `name` is, and which part; nothing for any other name.
std::optional<std::pair<QByteArray, Part>> partOf(const QByteArray& name) {
    const std::pair<const char*, Part> endings[] = {
        {noteSuffix, Part::Note},          {oldSuffix, Part::Old},   {newSuffix, Part::New},
        {draftSuffix, Part::Draft},        {linkSuffix, Part::Link}, {namesSuffix, Part::Names},
        {temporarySuffix, Part::Temporary}};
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

// Gives `from` in `folder` the name `to` where nothing has that name; 0 or the error number (EEXIST where
// something has).
int renameWithoutReplacing(int folder, const QByteArray& from, const QByteArray& to) {
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system that cannot rename without replacing. Only the author's own saves and starts make names
    // in the folder, each of a stem no other holds: nothing can take `to` between the look and the rename.
    struct stat taken {};
    if (::fstatat(folder, to.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::renameat(folder, from.constData(), folder, to.constData()) == 0 ? 0 : errno;
}

// At most `limit` bytes of the open file from its start; 0, or the error number of the read that failed.
// `*whole` tells whether that was all of it.
int readUpTo(int fd, qsizetype limit, QByteArray& content, bool* whole) {
    content.resize(limit + 1);
    qsizetype got = 0;
    while (got < content.size()) {
        const ssize_t read = ::pread(fd, content.data() + got, size_t(content.size() - got), off_t(got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0) {
            content.clear();
            return errno;
        }
        if (read == 0)
            break;
        got += read;
    }
    *whole = got <= limit;
    content.truncate(std::min(got, limit));
    return 0;
}

// A moment as a file system keeps it.
struct Stamp {
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    bool operator==(const Stamp&) const = default;
};

QByteArray textOf(const std::optional<Stamp>& stamp) {
    if (!stamp)
        return "unknown";
    return QByteArray::number(stamp->seconds) + '.' + QByteArray::number(stamp->nanoseconds);
}

// The moment `text` names; nothing for "unknown"; `*ok` false for anything else.
std::optional<Stamp> stampOf(const QByteArray& text, bool* ok) {
    *ok = true;
    if (text == "unknown")
        return std::nullopt;
    const QList<QByteArray> parts = text.split('.');
    bool secondsOk = false;
    bool nanosecondsOk = false;
    Stamp stamp;
    if (parts.size() == 2) {
        stamp.seconds = parts.at(0).toLongLong(&secondsOk);
        stamp.nanoseconds = parts.at(1).toLongLong(&nanosecondsOk);
    }
    *ok = secondsOk && nanosecondsOk;
    return stamp;
}

// What tells one file from another: its device and inode, when it was made, where the file system keeps
// that, and when its inode last changed. An inode number freed by a removed file goes to the next file made
// on the volume, so that a file made anew at the name (a copy put back, a checkout) may well have the
// removed one's number; it never has its birth.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::optional<Stamp> born;
    std::optional<Stamp> changed;
    // How many names the file has.
    quint64 links = 1;
};

// The identity of `path` in `folder` (as statx takes them, with its `flags`); 0 or the error number.
int identityOf(int folder, const char* path, int flags, Identity& identity) {
    struct statx info {};
    if (::statx(folder, path, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return errno;
    identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    identity.inode = ino_t(info.stx_ino);
    identity.links = info.stx_nlink;
    if (info.stx_mask & STATX_BTIME)
        identity.born = Stamp{info.stx_btime.tv_sec, info.stx_btime.tv_nsec};
    if (info.stx_mask & STATX_CTIME)
        identity.changed = Stamp{info.stx_ctime.tv_sec, info.stx_ctime.tv_nsec};
    return 0;
}

// The other names of the file `device` and `inode` in the folder `folder` (the paths, `except` the name
// given), at most `namesNoted`; the listing compares inode numbers, and only a name with the file's is
// looked at.
QList<QByteArray> namesBeside(const QByteArray& folder, dev_t device, ino_t inode, const QByteArray& except) {
    QList<QByteArray> found;
    const int listed =
        ::open(folder.isEmpty() ? "/" : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return found;
    DIR* listing = ::fdopendir(listed);
    if (!listing) {
        ::close(listed);
        return found;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (found.size() >= namesNoted)
            break;
        const QByteArray name(entry->d_name);
        if (ino_t(entry->d_ino) != inode || name == "." || name == ".." || name == except)
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_dev == device && info.st_ino == inode)
            found.append(folder + '/' + name);
    }
    ::closedir(listing);
    return found;
}

QByteArray folderOf(const QByteArray& path) {
    return path.left(path.lastIndexOf('/'));
}

QByteArray noteHead(const QByteArray& target, const Identity& identity, qsizetype oldSize,
                    qsizetype newSize) {
    QByteArray note = noteHeader;
    note += "\ndevice " + QByteArray::number(quint64(identity.device));
    note += "\ninode " + QByteArray::number(quint64(identity.inode));
    note += "\nborn " + textOf(identity.born);
    note += "\nchanged " + textOf(identity.changed);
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
    // Nothing in a note of an earlier version, or where the file system did not say.
    std::optional<Stamp> born;
    std::optional<Stamp> changed;
    qsizetype oldSize = -1;
    qsizetype newSize = -1;
    // The closing line is there: both contents were synced before it, and the file may have been written.
    bool whole = false;
};

// The values of `keys`, one a line from the second of `lines` on ("key value"), or nothing where a line does
// not begin with its key. The caller has seen that there are as many lines.
std::optional<QHash<QByteArray, QByteArray>> keyedValues(const QList<QByteArray>& lines,
                                                         const QList<QByteArray>& keys) {
    QHash<QByteArray, QByteArray> values;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QByteArray prefix = keys.at(i) + ' ';
        if (!lines.at(i + 1).startsWith(prefix))
            return std::nullopt;
        values.insert(keys.at(i), lines.at(i + 1).mid(prefix.size()));
    }
    return values;
}

// The note's content, or nothing when it does not name its file yet.
std::optional<Note> parseNote(const QByteArray& bytes) {
    const QList<QByteArray> lines = bytes.split('\n');
    const bool first = lines.at(0) == firstHeader;
    if (!first && lines.at(0) != noteHeader)
        return std::nullopt;
    QList<QByteArray> keys = {"device", "inode"};
    if (!first)
        keys += {"born", "changed"};
    keys += {"old", "new", "file"};
    // The lines after the keys': the closing one where it is there, and the empty rest after the last line
    // end.
    const qsizetype ending = keys.size() + 1;
    Note note;
    note.whole = lines.size() == ending + 2 && lines.at(ending) == "end" && lines.at(ending + 1).isEmpty();
    const bool named = lines.size() == ending + 1 && lines.at(ending).isEmpty();
    if (!note.whole && !named)
        return std::nullopt;
    const std::optional<QHash<QByteArray, QByteArray>> read = keyedValues(lines, keys);
    if (!read)
        return std::nullopt;
    const QHash<QByteArray, QByteArray>& values = *read;
    bool ok[6] = {true, true, true, true, true, true};
    note.device = dev_t(values.value("device").toULongLong(&ok[0]));
    note.inode = ino_t(values.value("inode").toULongLong(&ok[1]));
    note.oldSize = values.value("old").toLongLong(&ok[2]);
    note.newSize = values.value("new").toLongLong(&ok[3]);
    if (!first) {
        note.born = stampOf(values.value("born"), &ok[4]);
        note.changed = stampOf(values.value("changed"), &ok[5]);
    }
    note.target = QByteArray::fromHex(values.value("file"));
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) ||
        !note.target.startsWith('/') || note.oldSize < 0 || note.newSize < 0)
        return std::nullopt;
    return note;
}

QByteArray temporaryText(const QByteArray& target, const QByteArray& name, const Identity& identity,
                         qint64 length) {
    QByteArray text = temporaryHeader;
    text += "\ndevice " + QByteArray::number(quint64(identity.device));
    text += "\ninode " + QByteArray::number(quint64(identity.inode));
    text += "\nborn " + textOf(identity.born);
    text += "\nlength " + QByteArray::number(length);
    text += "\nfile " + target.toHex();
    text += "\nname " + name.toHex();
    text += '\n';
    return text;
}

// What a record of a save's new file says.
struct TemporaryNote {
    QByteArray target;
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
    std::optional<Stamp> born;
    // -1 where the save did not know it.
    qint64 length = -1;
};

std::optional<TemporaryNote> parseTemporary(const QByteArray& bytes) {
    const QList<QByteArray> lines = bytes.split('\n');
    const QList<QByteArray> keys = {"device", "inode", "born", "length", "file", "name"};
    if (lines.size() != keys.size() + 2 || lines.at(0) != temporaryHeader || !lines.last().isEmpty())
        return std::nullopt;
    const std::optional<QHash<QByteArray, QByteArray>> read = keyedValues(lines, keys);
    if (!read)
        return std::nullopt;
    const QHash<QByteArray, QByteArray>& values = *read;
    bool ok[4] = {};
    TemporaryNote note;
    note.device = dev_t(values.value("device").toULongLong(&ok[0]));
    note.inode = ino_t(values.value("inode").toULongLong(&ok[1]));
    note.born = stampOf(values.value("born"), &ok[2]);
    note.length = values.value("length").toLongLong(&ok[3]);
    note.target = QByteArray::fromHex(values.value("file"));
    note.name = QByteArray::fromHex(values.value("name"));
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) ||
        !note.target.startsWith('/') || note.name.isEmpty() || note.name.contains('/') || note.name == "." ||
        note.name == "..")
        return std::nullopt;
    return note;
}

// An entry's two texts, open, and their lengths.
struct Texts {
    int oldFd = -1;
    qint64 oldSize = 0;
    int newFd = -1;
    qint64 newSize = 0;
};

// What a file holds against an entry's texts.
struct Against {
    bool isOld = false;
    bool isNew = false;
    // Every byte is the byte at its place in the new text or in the old one, with a length between theirs:
    // what a write of the new text over the old can leave when it is cut off at any moment, whatever parts
    // of it reached the disk.
    bool between = false;
    // The read that failed.
    int error = 0;

    bool partsOfBoth() const { return between && !isOld && !isNew; }
};

// What the file open as `fd`, `size` bytes long, holds against `texts`, read from all three a block at a
// time, so that no text is ever held whole, and only as far as it takes to tell.
Against compare(int fd, qint64 size, const Texts& texts) {
    Against result;
    result.between =
        size >= std::min(texts.oldSize, texts.newSize) && size <= std::max(texts.oldSize, texts.newSize);
    if (!result.between)
        return result;
    result.isOld = size == texts.oldSize;
    result.isNew = size == texts.newSize;
    QByteArray now(compareBlock, Qt::Uninitialized);
    QByteArray oldPart(compareBlock, Qt::Uninitialized);
    QByteArray newPart(compareBlock, Qt::Uninitialized);
    for (qint64 at = 0; at < size && result.between; at += compareBlock) {
        const qsizetype length = qsizetype(std::min<qint64>(compareBlock, size - at));
        const qsizetype oldLength = qsizetype(std::clamp<qint64>(texts.oldSize - at, 0, length));
        const qsizetype newLength = qsizetype(std::clamp<qint64>(texts.newSize - at, 0, length));
        result.error = FileIO::readAt(fd, now.data(), length, at);
        if (!result.error)
            result.error = FileIO::readAt(texts.oldFd, oldPart.data(), oldLength, at);
        if (!result.error)
            result.error = FileIO::readAt(texts.newFd, newPart.data(), newLength, at);
        if (result.error)
            return result;
        const auto same = [&](const QByteArray& other, qsizetype otherLength, qsizetype from,
                              qsizetype count) {
            return from + count <= otherLength &&
                   std::memcmp(now.constData() + from, other.constData() + from, size_t(count)) == 0;
        };
        result.isOld = result.isOld && same(oldPart, oldLength, 0, length);
        result.isNew = result.isNew && same(newPart, newLength, 0, length);
        // Where a cut-off write left a piece half written, byte by byte; else a page at a time.
        constexpr qsizetype page = 4096;
        for (qsizetype from = 0; from < length && result.between; from += page) {
            const qsizetype count = std::min(page, length - from);
            if (same(newPart, newLength, from, count) || same(oldPart, oldLength, from, count))
                continue;
            for (qsizetype i = from; i < from + count; ++i) {
                const bool fromNew = i < newLength && newPart.at(i) == now.at(i);
                const bool fromOld = i < oldLength && oldPart.at(i) == now.at(i);
                if (!fromNew && !fromOld) {
                    result.between = false;
                    break;
                }
            }
        }
    }
    if (!result.between)
        result.isOld = result.isNew = false;
    return result;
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

// Removes the name `name` the entry kept for its file, when it is one (never a folder or anything else in its
// place).
void removeKeptName(int folder, const QByteArray& name) {
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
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
        if (renameWithoutReplacing(fd, from, to) != 0)
            return pathOf(from);
        if (part >= 0)
            (void)::futimens(part, nullptr);
        return pathOf(to);
    }
};

// The length of the open file, or -1.
qint64 sizeOf(const Descriptor& file) {
    struct stat info {};
    return file.isOpen() && ::fstat(file.get(), &info) == 0 ? qint64(info.st_size) : -1;
}

// The other names an entry's `.names` part notes, or nothing where it has none (the file had no other name, a
// link was kept instead, or an earlier version made the entry).
std::optional<QList<QByteArray>> notedNames(const Folder& folder, const QByteArray& stem) {
    QString why;
    const Descriptor part(PrivateFolder::openFile(folder.fd, stem + namesSuffix, O_RDONLY, &why));
    QByteArray text;
    bool whole = false;
    if (!part.isOpen() || readUpTo(part.get(), namesNoted * (2 * PATH_MAX + 8), text, &whole) != 0 || !whole)
        return std::nullopt;
    QList<QByteArray> names;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray path = line.startsWith("name ") ? QByteArray::fromHex(line.mid(5)) : QByteArray();
        if (path.startsWith('/'))
            names.append(path);
    }
    return names;
}

QStringList decoded(const QList<QByteArray>& paths) {
    QStringList names;
    for (const QByteArray& path : paths)
        names.append(QFile::decodeName(path));
    return names;
}

// Where the note's name leads to another file (`atName`) or to none, the file the save was writing may live
// on under other names. Reached under the name the entry kept for it, or one it had beside it, and shown to
// be that file, it is finished there as it would have been at its name; `repair` says what became of it.
void finishElsewhere(const Folder& folder, const QByteArray& stem, const Note& note, const Texts& texts,
                     const Identity* atName, Repair& repair) {
    const std::optional<QList<QByteArray>> noted = notedNames(folder, stem);
    const QByteArray keptName = stem + linkSuffix;
    struct stat kept {};
    const bool linked = ::fstatat(folder.fd, keptName.constData(), &kept, AT_SYMLINK_NOFOLLOW) == 0;
    if (!linked && !noted)
        return;
    struct Road {
        int folder;
        QByteArray name;
        // The entry's own name for the file: while it stands, no other file can have the file's inode.
        bool kept;
    };
    QList<Road> roads;
    if (linked)
        roads.append({folder.fd, keptName, true});
    for (const QByteArray& name : noted.value_or(QList<QByteArray>()))
        roads.append({AT_FDCWD, name, false});
    for (const Road& road : std::as_const(roads)) {
        int mayNotWrite = 0;
        Descriptor file(
            ::openat(road.folder, road.name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file.isOpen() && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
            mayNotWrite = errno;
            file.reset(
                ::openat(road.folder, road.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        }
        struct stat info {};
        Identity identity;
        if (!file.isOpen() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // The entry's own name is the only one left: the file lives on nowhere else.
        if (road.kept && info.st_nlink <= 1)
            return;
        if (identityOf(file.get(), "", AT_EMPTY_PATH, identity) != 0 || identity.inode != note.inode)
            continue;
        // The name leads to the file after all (only its device was numbered anew): nothing lives on
        // elsewhere.
        if (atName && atName->inode == identity.inode && atName->device == identity.device)
            return;
        const Against against = compare(file.get(), qint64(info.st_size), texts);
        const bool bornKnown = note.born && identity.born;
        if (!road.kept && ((identity.device != note.device && !against.between) ||
                           (bornKnown && *note.born != *identity.born)))
            continue;
        const QStringList beside =
            decoded(namesBeside(folderOf(note.target), identity.device, identity.inode, QByteArray()));
        repair.otherNames =
            beside.isEmpty() && !road.kept ? QStringList{QFile::decodeName(road.name)} : beside;
        const auto leave = [&](const QString& why) {
            repair.elsewhere = Repair::Elsewhere::LeftAlone;
            repair.elsewhereReason = why;
            repair.elsewhereHolds = against.isOld           ? Repair::Holds::OldText
                                    : against.partsOfBoth() ? Repair::Holds::PartsOfBoth
                                                            : Repair::Holds::Unknown;
        };
        const auto failed = [](int error) {
            return QStringLiteral("It could not be read or written: %1.").arg(systemReason(error));
        };
        if (against.error)
            return leave(failed(against.error));
        if (against.isNew) {
            repair.elsewhere = Repair::Elsewhere::Finished;
            return;
        }
        if (!against.between)
            return leave(QStringLiteral("Another program has changed it since."));
        if (!road.kept && against.isOld && !bornKnown && !(note.changed && note.changed == identity.changed))
            return leave(
                QStringLiteral("It holds the text it held before that save, and it changed since: the "
                               "program cannot tell it from a copy put there."));
        if (mayNotWrite || !modeLetsWrite(info))
            return leave(failed(mayNotWrite ? mayNotWrite : EACCES));
        if (const int error = FileIO::copyContent(file.get(), texts.newFd, texts.newSize, info.st_mode))
            return leave(failed(error));
        repair.elsewhere = Repair::Elsewhere::Finished;
        return;
    }
    repair.elsewhere = Repair::Elsewhere::Unreached;
    repair.otherNames = decoded(noted.value_or(QList<QByteArray>()));
}

// What became of the entry `stem`, whose note is open (and locked) as `noteFd`; nothing for an entry cleared
// without a word.
std::optional<Repair> repairOne(const Folder& folder, const QByteArray& stem, int noteFd) {
    const QByteArray noteName = stem + noteSuffix;
    const QByteArray oldName = stem + oldSuffix;
    const QByteArray newName = stem + newSuffix;
    // The name kept for the file goes before the note, whenever the entry ends.
    const auto dropNames = [&] {
        removeKeptName(folder.fd, stem + linkSuffix);
        removePrivate(folder.fd, stem + namesSuffix);
    };
    const auto clear = [&] {
        dropNames();
        removePrivate(folder.fd, noteName);
        removePrivate(folder.fd, oldName);
        removePrivate(folder.fd, newName);
    };
    QByteArray noteText;
    bool wholeText = false;
    (void)readUpTo(noteFd, noteLimit, noteText, &wholeText);
    const std::optional<Note> note = wholeText ? parseNote(noteText) : std::nullopt;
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
    // Only a text as long as the note says is ever read: anything else of any length is kept as it is.
    const Texts texts{oldFile.get(), sizeOf(oldFile), newFile.get(), sizeOf(newFile)};
    const bool wholeOld = oldFile.isOpen() && texts.oldSize == note->oldSize;
    const bool wholeNew = newFile.isOpen() && texts.newSize == note->newSize;

    if (!note->whole) {
        // Cut off while the entry was being made, before the file was touched: the file holds its old text
        // whole. Where the entry holds the whole new text, that text is kept for the author.
        if (!wholeNew) {
            clear();
            return std::nullopt;
        }
        repair.outcome = Repair::Outcome::NotBegun;
        repair.newCopy = folder.keep(newName, newFile.get(), stem, note->target, savingLabel);
        dropNames();
        removePrivate(folder.fd, oldName);
        removePrivate(folder.fd, noteName);
        return repair;
    }
    if (!wholeOld || !wholeNew) {
        // The note is written only after both contents were synced: something else took them away.
        repair.outcome = Repair::Outcome::LeftAlone;
        repair.reason = QStringLiteral("The copies of the file's contents were changed or removed since.");
        if (oldFile.isOpen())
            repair.oldCopy = folder.keep(oldName, oldFile.get(), stem, note->target, beforeLabel);
        if (newFile.isOpen())
            repair.newCopy = folder.keep(newName, newFile.get(), stem, note->target, savingLabel);
        dropNames();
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
            repair.entry = folder.pathOf(noteName);
            return repair;
        }
        repair.oldCopy = folder.keep(oldName, oldFile.get(), stem, note->target, beforeLabel);
        repair.newCopy = folder.keep(newName, newFile.get(), stem, note->target, savingLabel);
        dropNames();
        removePrivate(folder.fd, noteName);
        return repair;
    };
    // The note's name no longer leads to the file the save was writing (`atName` is what it leads to, if
    // anything): the file is finished where it lives on, and the name's file left alone.
    const auto lost = [&](const Identity* atName, Repair::Outcome outcome, const QString& reason) {
        finishElsewhere(folder, stem, *note, texts, atName, repair);
        return keepBoth(outcome, reason);
    };

    // Only a regular file is opened: opening a device or a pipe can do things of its own.
    struct stat named {};
    if (::lstat(note->target.constData(), &named) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return lost(nullptr, Repair::Outcome::LeftAlone, QStringLiteral("The file is no longer there."));
        return keepBoth(Repair::Outcome::Failed, systemReason(error));
    }
    if (!S_ISREG(named.st_mode))
        return lost(nullptr, Repair::Outcome::LeftAlone,
                    QStringLiteral("Another file has taken its name since."));
    // A file the start may not write is read all the same, so that the author learns what it holds.
    int mayNotWrite = 0;
    Descriptor file(::open(note->target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen() && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
        mayNotWrite = errno;
        file.reset(::open(note->target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    }
    if (!file.isOpen()) {
        const int error = errno;
        if (error == ENOENT || error == ELOOP)
            return lost(nullptr, Repair::Outcome::LeftAlone, QStringLiteral("The file is no longer there."));
        return keepBoth(Repair::Outcome::Failed, systemReason(mayNotWrite ? mayNotWrite : error));
    }
    struct stat info {};
    Identity identity;
    if (::fstat(file.get(), &info) != 0)
        return keepBoth(Repair::Outcome::Failed, systemReason(errno));
    if (!S_ISREG(info.st_mode))
        return lost(nullptr, Repair::Outcome::LeftAlone,
                    QStringLiteral("Another file has taken its name since."));
    if (const int error = identityOf(file.get(), "", AT_EMPTY_PATH, identity))
        return keepBoth(Repair::Outcome::Failed, systemReason(error));
    const Against against = compare(file.get(), qint64(info.st_size), texts);
    if (against.error)
        return keepBoth(Repair::Outcome::Failed, systemReason(against.error));
    repair.fileHolds = against.isOld           ? Repair::Holds::OldText
                       : against.partsOfBoth() ? Repair::Holds::PartsOfBoth
                                               : Repair::Holds::Unknown;
    const QString mayBeTorn = QStringLiteral("What stands at its name now is not the file that save was "
                                             "writing, yet it holds parts of both texts.");
    // The file the save was writing: its inode, and its device unless the texts show it is the same file
    // anyway (a reboot may number a volume or a removable disk anew). A file put back at the name (a copy
    // restored, the file moved away and back) is another file, whatever it holds, and is never written.
    if (identity.inode != note->inode || (identity.device != note->device && !against.between)) {
        if (against.partsOfBoth())
            return lost(&identity, Repair::Outcome::MayBeTorn, mayBeTorn);
        return lost(&identity, Repair::Outcome::LeftAlone,
                    QStringLiteral("Another file has taken its name since."));
    }
    // The same inode number is no proof: a file made anew at the name may have been given the removed one's.
    const bool bornKnown = note->born && identity.born;
    if (bornKnown && *note->born != *identity.born) {
        if (against.partsOfBoth())
            return lost(&identity, Repair::Outcome::MayBeTorn, mayBeTorn);
        return lost(&identity, Repair::Outcome::LeftAlone,
                    QStringLiteral("A new file was made at its name since (a copy put back or restored), "
                                   "so it is not the file that save was writing."));
    }
    if (against.isNew) {
        // The save had finished; only the clearing of its entry was cut off.
        clear();
        return std::nullopt;
    }
    if (!against.between)
        return keepBoth(Repair::Outcome::LeftAlone,
                        QStringLiteral("Another program has changed the file since."));
    // Without birth times: a file whose inode has not changed since the note was written is the file the
    // save was about to write, and a text part old and part new can only be that save's work. A file that
    // holds its old text whole and has changed since may be one put back at its name.
    if (against.isOld && !bornKnown && !(note->changed && note->changed == identity.changed))
        return keepBoth(Repair::Outcome::LeftAlone,
                        QStringLiteral("It holds the text it held before that save, and it changed since: "
                                       "the program cannot tell it from a copy put back at its name."));
    if (mayNotWrite || !modeLetsWrite(info))
        return keepBoth(Repair::Outcome::Failed, systemReason(mayNotWrite ? mayNotWrite : EACCES));
    // The author chose to save: the save is finished, and what the file held before is kept.
    if (const int error = FileIO::copyContent(file.get(), newFile.get(), texts.newSize, info.st_mode)) {
        repair.fileHolds = Repair::Holds::Unknown;
        return keepBoth(Repair::Outcome::Failed, systemReason(error));
    }
    repair.outcome = Repair::Outcome::Finished;
    repair.fileHolds = Repair::Holds::Unknown;
    repair.oldCopy = folder.keep(oldName, oldFile.get(), stem, note->target, beforeLabel);
    dropNames();
    removePrivate(folder.fd, newName);
    removePrivate(folder.fd, noteName);
    return repair;
}

// What the record `stem` (open as `recordFd`, locked) says of a save's new file: where that file is still the
// one the save made, its content is kept as a copy and it is removed from beside the document. The record
// goes, unless the file's folder cannot be reached now (a disk not plugged in), for `keptDays`.
std::optional<Repair> keepNewFile(const Folder& folder, const QByteArray& stem, int recordFd) {
    const QByteArray recordName = stem + temporarySuffix;
    const auto forget = [&]() -> std::optional<Repair> {
        ::unlinkat(folder.fd, recordName.constData(), 0);
        return std::nullopt;
    };
    QByteArray text;
    bool wholeText = false;
    const std::optional<TemporaryNote> note =
        readUpTo(recordFd, noteLimit, text, &wholeText) == 0 && wholeText ? parseTemporary(text)
                                                                          : std::nullopt;
    if (!note)
        return forget();
    const Descriptor beside(::open(folderOf(note->target).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!beside.isOpen()) {
        struct stat record {};
        if (::fstat(recordFd, &record) == 0 &&
            QDateTime::currentSecsSinceEpoch() - qint64(record.st_mtim.tv_sec) < keptSeconds)
            return std::nullopt;
        return forget();
    }
    // Only the very file the save made, the author's own with no other name, is read and removed: whatever
    // else has its name now (her own file, one another program put there) is left as it is.
    const Descriptor made(
        ::openat(beside.get(), note->name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    Identity identity;
    if (!made.isOpen() || ::fstat(made.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid() || info.st_nlink != 1 ||
        identityOf(made.get(), "", AT_EMPTY_PATH, identity) != 0 || identity.device != note->device ||
        identity.inode != note->inode || identity.born != note->born)
        return forget();
    const QByteArray copyName = stem + newSuffix;
    Descriptor copy(::openat(folder.fd, copyName.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.isOpen())
        return std::nullopt;
    if (FileIO::copyContent(copy.get(), made.get(), qint64(info.st_size), S_IRUSR | S_IWUSR) != 0) {
        // Tried again at the next start: the file stays until its text is kept.
        ::unlinkat(folder.fd, copyName.constData(), 0);
        return std::nullopt;
    }
    Repair repair;
    repair.outcome = Repair::Outcome::NotPlaced;
    repair.file = QFile::decodeName(note->target);
    repair.newWhole = note->length >= 0 && qint64(info.st_size) == note->length;
    repair.newCopy = folder.keep(copyName, copy.get(), stem, note->target, savingLabel);
    if (repair.newCopy == folder.pathOf(copyName))
        return std::nullopt;
    Identity atName;
    if (identityOf(beside.get(), note->name.constData(), AT_SYMLINK_NOFOLLOW, atName) == 0 &&
        atName.device == note->device && atName.inode == note->inode)
        ::unlinkat(beside.get(), note->name.constData(), 0);
    forget();
    return repair;
}

} // namespace

Temporary::Temporary() = default;

Temporary::~Temporary() {
    remove();
}

bool Temporary::open(const QString& folder, const QByteArray& target, int beside, const QByteArray& name,
                     qint64 length) {
    remove();
    Identity identity;
    QString refused;
    if (identityOf(beside, name.constData(), AT_SYMLINK_NOFOLLOW, identity) != 0 ||
        !PrivateFolder::make(folder, &refused))
        return false;
    folderFd = PrivateFolder::open(folder, &refused);
    if (folderFd < 0)
        return false;
    const QByteArray text = temporaryText(target, name, identity, length);
    const QByteArray base = baseOf(target) + ' ';
    for (int attempt = 0; attempt < 100 && record.isEmpty(); ++attempt) {
        const QByteArray stem = base + randomLetters();
        const QByteArray draft = stem + draftSuffix;
        Descriptor made(::openat(folderFd, draft.constData(),
                                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (!made.isOpen()) {
            if (errno == EEXIST)
                continue;
            break;
        }
        // Locked before it takes its name, as a note is: a start never finds a live save's record unlocked.
        (void)::flock(made.get(), LOCK_EX | LOCK_NB);
        int error = ::fchmod(made.get(), S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
        if (!error)
            error = FileIO::writeAll(made.get(), text.constData(), text.size(), 0);
        if (!error)
            error = renameWithoutReplacing(folderFd, draft, stem + temporarySuffix);
        if (error) {
            ::unlinkat(folderFd, draft.constData(), 0);
            if (error == EEXIST)
                continue;
            break;
        }
        recordFd = made.release();
        record = stem + temporarySuffix;
        mark = std::make_unique<Unfinished::File>(folderFd, record);
    }
    if (record.isEmpty()) {
        remove();
        return false;
    }
    return true;
}

void Temporary::remove() {
    if (!record.isEmpty())
        ::unlinkat(folderFd, record.constData(), 0);
    record.clear();
    mark.reset();
    if (recordFd >= 0)
        ::close(recordFd);
    recordFd = -1;
    if (folderFd >= 0)
        ::close(folderFd);
    folderFd = -1;
}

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
    Identity identity;
    if (const int error = identityOf(AT_FDCWD, target.constData(), AT_SYMLINK_NOFOLLOW, identity))
        return fail(systemReason(error));
    if (identity.device != device || identity.inode != inode) {
        reason = QStringLiteral("The file was replaced while it was being saved.");
        return false;
    }
    QString refused;
    if (!PrivateFolder::make(folder, &refused))
        return fail(refused);
    folderFd = PrivateFolder::open(folder, &refused);
    if (folderFd < 0)
        return fail(refused.isEmpty() ? systemReason(ENOENT) : refused);
    folderPath = QFile::encodeName(QFileInfo(folder).absoluteFilePath());
    const bool otherNames = identity.links > 1;
    bool linked = false;
    const QByteArray base = baseOf(target) + ' ';
    int error = 0;
    for (int attempt = 0; attempt < 100 && stem.isEmpty(); ++attempt) {
        const QByteArray name = base + randomLetters();
        const QByteArray draft = name + draftSuffix;
        const QByteArray link = name + linkSuffix;
        Descriptor made(::openat(folderFd, draft.constData(),
                                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (!made.isOpen()) {
            error = errno;
            if (error == EEXIST)
                continue;
            break;
        }
        // Held from before the note takes its name until the save is over, so that a start meanwhile
        // (another session of the same author) never finds it unlocked and clears it.
        (void)::flock(made.get(), LOCK_EX | LOCK_NB);
        // The kept name comes while the draft stands, so that a start meanwhile takes it for a live save's.
        Identity kept = identity;
        linked = otherNames && ::linkat(AT_FDCWD, target.constData(), folderFd, link.constData(), 0) == 0;
        if (linked && (identityOf(folderFd, link.constData(), AT_SYMLINK_NOFOLLOW, kept) != 0 ||
                       kept.device != device || kept.inode != inode)) {
            // Another file took the name meanwhile: it is none of this save's.
            ::unlinkat(folderFd, link.constData(), 0);
            linked = false;
            kept = identity;
        }
        // The note names the file first, synced: should the entry be cut off from here on, the start knows
        // whose texts the parts are, and can keep the new one where it got in whole.
        const QByteArray head = noteHead(target, kept, oldBytes.size(), newBytes.size());
        error = ::fchmod(made.get(), S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
        if (!error)
            error = FileIO::writeAll(made.get(), head.constData(), head.size(), 0);
        if (!error)
            error = FileIO::syncFile(made.get());
        if (!error)
            error = renameWithoutReplacing(folderFd, draft, name + noteSuffix);
        if (error) {
            if (linked)
                ::unlinkat(folderFd, link.constData(), 0);
            ::unlinkat(folderFd, draft.constData(), 0);
            if (error == EEXIST)
                continue;
            break;
        }
        noteFd = made.release();
        stem = name;
        headSize = head.size();
    }
    if (stem.isEmpty()) {
        close();
        return fail(systemReason(error));
    }
    error = putSynced(folderFd, stem + oldSuffix, oldBytes);
    if (!error)
        error = putSynced(folderFd, stem + newSuffix, newBytes);
    if (!error && otherNames && !linked) {
        QByteArray names;
        for (const QByteArray& other : namesBeside(folderOf(target), device, inode, fileNameOf(target)))
            names += "name " + other.toHex() + '\n';
        error = putSynced(folderFd, stem + namesSuffix, names);
    }
    // The closing line last: with it the entry counts, and the file may be written.
    if (!error)
        error = FileIO::writeAll(noteFd, noteEnd, qsizetype(std::strlen(noteEnd)), off_t(headSize));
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
        // The kept name first: it is never left behind a note that no longer counts.
        ::unlinkat(folderFd, (stem + linkSuffix).constData(), 0);
        ::unlinkat(folderFd, (stem + noteSuffix).constData(), 0);
        ::unlinkat(folderFd, (stem + oldSuffix).constData(), 0);
        ::unlinkat(folderFd, (stem + newSuffix).constData(), 0);
        ::unlinkat(folderFd, (stem + namesSuffix).constData(), 0);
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
    QList<QByteArray> temporaries;
    QList<std::pair<QByteArray, QByteArray>> contents;
    QList<QByteArray> drafts;
    QList<QByteArray> links;
    QSet<QByteArray> notTheAuthors;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 keptSince = now - keptSeconds;
    for (const QByteArray& name : PrivateFolder::names(journal.fd)) {
        const std::optional<std::pair<QByteArray, Part>> part = partOf(name);
        // Whatever else stands in the folder is none of the journal's, and is never touched.
        if (!part && !isKeptCopy(name))
            continue;
        struct stat info {};
        if (::fstatat(journal.fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (part && part->second == Part::Link) {
            // A name of the author's document, whoever owns it: never read as the journal's, only written
            // where it is the file its note names. Anything else in its place is none of the journal's.
            if (S_ISREG(info.st_mode))
                links.append(part->first);
            continue;
        }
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
        } else if (part->second == Part::Temporary) {
            temporaries.append(part->first);
        } else if (part->second == Part::Draft) {
            if (now - qint64(info.st_mtim.tv_sec) >= draftSeconds)
                drafts.append(name);
        } else {
            contents.append({name, part->first});
        }
    }
    for (const QByteArray& name : std::as_const(drafts)) {
        QString why;
        const Descriptor draft(PrivateFolder::openFile(journal.fd, name, O_RDONLY, &why));
        if (draft.isOpen() && ::flock(draft.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(journal.fd, name.constData(), 0);
    }
    // A kept name whose entry has neither a draft nor a note any more was left by a save cut off before its
    // note took its name, or by a removal: it must not stay a name of the file. The draft is looked for
    // first, as a live save names its note after it.
    for (const QByteArray& stem : std::as_const(links)) {
        struct stat entry {};
        if (::fstatat(journal.fd, (stem + draftSuffix).constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT &&
            ::fstatat(journal.fd, (stem + noteSuffix).constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT)
            removeKeptName(journal.fd, stem + linkSuffix);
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
    // The notes, and the records of new files beside the documents, that no live save holds locked.
    const auto readUnheld = [&](const QList<QByteArray>& stems, const char* ending, auto read) {
        for (const QByteArray& stem : stems) {
            if (notTheAuthors.contains(stem))
                continue;
            QString why;
            const Descriptor part(PrivateFolder::openFile(journal.fd, stem + ending, O_RDWR, &why));
            if (!part.isOpen()) {
                if (!why.isEmpty())
                    repairs.append(notTrusted(journal.pathOf(stem + ending), why));
                continue;
            }
            if (::flock(part.get(), LOCK_EX | LOCK_NB) != 0)
                continue;
            if (std::optional<Repair> repair = read(journal, stem, part.get()))
                repairs.append(std::move(*repair));
        }
    };
    readUnheld(notes, noteSuffix, repairOne);
    readUnheld(temporaries, temporarySuffix, keepNewFile);
    (void)::fsync(journal.fd);
    return repairs;
}

std::optional<Repair> stopTrying(const Repair& failed) {
    if (failed.outcome != Repair::Outcome::Failed || failed.entry.isEmpty())
        return std::nullopt;
    const QFileInfo named(failed.entry);
    const Descriptor opened(PrivateFolder::open(named.absolutePath(), nullptr));
    if (!opened.isOpen())
        return std::nullopt;
    const Folder folder{opened.get(), QFile::encodeName(named.absolutePath())};
    const QByteArray noteName = QFile::encodeName(named.fileName());
    const std::optional<std::pair<QByteArray, Part>> part = partOf(noteName);
    if (!part || part->second != Part::Note)
        return std::nullopt;
    const QByteArray& stem = part->first;
    QString why;
    const Descriptor note(PrivateFolder::openFile(folder.fd, noteName, O_RDWR, &why));
    // A start or a save is at the entry now.
    if (!note.isOpen() || ::flock(note.get(), LOCK_EX | LOCK_NB) != 0)
        return std::nullopt;
    QByteArray text;
    bool wholeText = false;
    const std::optional<Note> parsed =
        readUpTo(note.get(), noteLimit, text, &wholeText) == 0 && wholeText ? parseNote(text) : std::nullopt;
    if (!parsed || !parsed->whole || QFile::decodeName(parsed->target) != failed.file)
        return std::nullopt;
    const Descriptor oldFile(PrivateFolder::openFile(folder.fd, stem + oldSuffix, O_RDONLY, &why));
    const Descriptor newFile(PrivateFolder::openFile(folder.fd, stem + newSuffix, O_RDONLY, &why));
    if (!oldFile.isOpen() || !newFile.isOpen())
        return std::nullopt;
    Repair kept = failed;
    kept.outcome = Repair::Outcome::LeftAlone;
    kept.entry.clear();
    // The texts first: a note whose texts are gone still tells the next start of the save, and texts without
    // their note would be cleared.
    kept.oldCopy = folder.keep(stem + oldSuffix, oldFile.get(), stem, parsed->target, beforeLabel);
    kept.newCopy = folder.keep(stem + newSuffix, newFile.get(), stem, parsed->target, savingLabel);
    if (kept.oldCopy == folder.pathOf(stem + oldSuffix) || kept.newCopy == folder.pathOf(stem + newSuffix))
        return std::nullopt;
    removeKeptName(folder.fd, stem + linkSuffix);
    removePrivate(folder.fd, stem + namesSuffix);
    removePrivate(folder.fd, noteName);
    (void)::fsync(folder.fd);
    return kept;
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
