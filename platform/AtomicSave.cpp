#include "platform/AtomicSave.h"

#include "platform/SaveJournal.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace AtomicSave {

using FileIO::Descriptor;
using FileIO::systemReason;

namespace {

// The names of the extended attributes of the file (open as `fd`, or else at `path`, which is followed), each
// ended by a zero byte; false where they cannot be listed. A file system without extended attributes lists
// none.
bool attributeNames(int fd, const QByteArray& path, QByteArray& names) {
    for (;;) {
        const ssize_t size =
            fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::listxattr(path.constData(), nullptr, 0);
        if (size < 0) {
            names.clear();
            return errno == ENOTSUP;
        }
        names.resize(qsizetype(size));
        const ssize_t got = fd >= 0 ? ::flistxattr(fd, names.data(), size_t(size))
                                    : ::listxattr(path.constData(), names.data(), size_t(size));
        if (got >= 0) {
            names.resize(qsizetype(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

std::optional<QByteArray> attributeValue(int fd, const QByteArray& path, const char* name) {
    for (;;) {
        const ssize_t size =
            fd >= 0 ? ::fgetxattr(fd, name, nullptr, 0) : ::getxattr(path.constData(), name, nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(qsizetype(size), Qt::Uninitialized);
        const ssize_t got = fd >= 0 ? ::fgetxattr(fd, name, value.data(), size_t(size))
                                    : ::getxattr(path.constData(), name, value.data(), size_t(size));
        if (got >= 0) {
            value.resize(qsizetype(got));
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

QList<QByteArray> splitNames(const QByteArray& names) {
    QList<QByteArray> list = names.split('\0');
    list.removeAll(QByteArray());
    return list;
}

// Gives the new file `made` exactly the extended attributes of the old one (`entry` in the folder open as
// `folder`, the file `was`), its access control list among them (an attribute like any other), and takes
// away any it got from its folder's default list. 0, or the error number of an attribute that could not be
// read, given or taken away.
int copyAttributes(int folder, const QByteArray& entry, const struct stat& was, int made) {
    Descriptor old(::openat(folder, entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // An old file the author may not read still lists its attributes, by the name the system gives the
    // file held only as a place.
    QByteArray byName;
    if (!old.isOpen()) {
        old.reset(::openat(folder, entry.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        byName = "/proc/self/fd/" + QByteArray::number(old.get());
    }
    struct stat opened {};
    if (!old.isOpen() || ::fstat(old.get(), &opened) != 0)
        return errno;
    if (!S_ISREG(opened.st_mode) || opened.st_dev != was.st_dev || opened.st_ino != was.st_ino)
        return ESTALE;
    const int oldFd = byName.isEmpty() ? old.get() : -1;
    QByteArray oldNames;
    QByteArray newNames;
    if (!attributeNames(oldFd, byName, oldNames) || !attributeNames(made, QByteArray(), newNames))
        return errno ? errno : EIO;
    const QList<QByteArray> keep = splitNames(oldNames);
    for (const QByteArray& name : splitNames(newNames)) {
        if (!keep.contains(name) && ::fremovexattr(made, name.constData()) != 0)
            return errno;
    }
    for (const QByteArray& name : keep) {
        const std::optional<QByteArray> value = attributeValue(oldFd, byName, name.constData());
        if (!value)
            return errno ? errno : EIO;
        if (::fsetxattr(made, name.constData(), value->constData(), size_t(value->size()), 0) != 0)
            return errno;
    }
    return 0;
}

bool sameMode(int fd, const struct stat& old) {
    struct stat now {};
    return ::fstat(fd, &now) == 0 && (now.st_mode & 07777) == (old.st_mode & 07777);
}

// Gives the entry `from` of the folder open as `folder` the name `to` there unless an entry has that name; 0
// or the error number (EEXIST when one has). Where the file system cannot rename without replacing, the name
// is claimed first by creating it exclusively and the finished file then renamed over that empty claim,
// which leaves it empty for no longer than one rename.
int placeWithoutReplacing(int folder, const QByteArray& from, const QByteArray& to) {
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    const int claim =
        ::openat(folder, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0)
        return errno;
    ::close(claim);
    if (::renameat(folder, from.constData(), folder, to.constData()) != 0) {
        const int error = errno;
        ::unlinkat(folder, to.constData(), 0);
        return error;
    }
    return 0;
}

// Enough for any folder a person keeps; past it something is wrong and trying on would not help.
constexpr int maxNames = 1000;

// What an entry of `mode` is, in the words the author reads.
QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    return QStringLiteral("something that is not a file");
}

QString refusedAt(const QString& path, const QString& standing) {
    return QStringLiteral("\"%1\" is %2, not a file. A save never replaces or writes into it, so it is left "
                          "as it is.")
        .arg(QFileInfo(path).fileName(), standing);
}

QString takenMeanwhile() {
    return QStringLiteral(
        "Something was put at the file's name while it was being saved; it is left as it is.");
}

// The random part of a temporary name: mkostemp's six letters or digits.
constexpr int randomLength = 6;
// A name too long for "<name>.XXXXXX" keeps its first bytes and a digest of the whole name, which tells it
// from every other name that begins the same way: "<first bytes>.<16 hex digits>-XXXXXX". The '-' keeps
// such a name from ever looking like a temporary of a file that is really called "<first bytes>.<digits>".
constexpr int digestLength = 16;

QByteArray digestOfName(const QByteArray& name) {
    return QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(digestLength);
}

// `name` cut to at most `bytes`, never inside a UTF-8 sequence.
QByteArray cutName(const QByteArray& name, qsizetype bytes) {
    if (name.size() <= bytes)
        return name;
    qsizetype end = bytes;
    while (end > 0 && (uchar(name[end]) & 0xC0) == 0x80)
        --end;
    return name.left(end);
}

// What comes before the random part of a temporary file for the file `name` in its folder, `lead` first
// (a dot for a hidden one): "<lead><name>." while that fits in a name, else the shortened form above.
QByteArray temporaryStem(const QByteArray& name, const QByteArray& lead) {
    if (lead.size() + name.size() + 1 + randomLength <= NAME_MAX)
        return lead + name + '.';
    const qsizetype room = NAME_MAX - lead.size() - 1 - digestLength - 1 - randomLength;
    return lead + cutName(name, room) + '.' + digestOfName(name) + '-';
}

// Why the link `link` (described by `info`), an entry of the folder `folder` (`folderInfo`), is not followed:
// the system's own rule for links in shared folders, which it applies to the links it follows itself when
// asked to. In a folder where everyone may make files and only an entry's owner may remove it (sticky and
// world-writable, as /tmp), a link is followed only when it is the running user's or the folder owner's:
// anyone else's may have been put there to turn a save into a file of their choosing. Empty when it may be
// followed.
QString linkNotFollowed(const QByteArray& link, const struct stat& info, const QByteArray& folder,
                        const struct stat& folderInfo) {
    const mode_t shared = S_ISVTX | S_IWOTH;
    if (info.st_uid == ::geteuid() || (folderInfo.st_mode & shared) != shared ||
        info.st_uid == folderInfo.st_uid)
        return QString();
    return QStringLiteral(
               "\"%1\" is a link that another user (%2) put in \"%3\", a folder where everyone may "
               "make files. Such a link is followed only when it is yours or the folder owner's, so "
               "nothing was written through it, and it is left as it is.")
        .arg(QFile::decodeName(link.mid(link.lastIndexOf('/') + 1)), FileIO::userName(info.st_uid),
             QFile::decodeName(folder));
}

// A folder held only as a place to reach entries from: the walk needs no right to read a folder on the way,
// as a walk along a path needs none. Never a link: one put there after it was looked at is not followed.
int openPlace(int folder, const char* name) {
    return ::openat(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Where a walk along the links of a path ended: the folder that holds the last name, open, and that name.
struct Walked {
    Descriptor folder;
    QByteArray name;
    // The path without links that the walk took, for what the author reads and the journal.
    QByteArray path;
};

// The folder the walk reached, as Walked's: open for reading where the author may read it, so that a new
// entry in it can be synced, else as the place it was reached as.
bool walkedTo(Descriptor& folder, const QByteArray& name, const QByteArray& path, Walked& walked) {
    const int readable = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    walked.folder.reset(readable >= 0 ? readable : folder.release());
    walked.name = name;
    walked.path = path;
    return true;
}

// Where the absolute path `path` leads: every link on the way followed, each only where linkNotFollowed lets
// it, to the folder that holds the last name. Each folder is opened from the one before it, never again by
// a path, so that the folder reached is the one whose links were looked at. With `nothingAtEnd`, the last
// name may name nothing (the file a save is to make there). False, with `*refusal` set for a link that is
// not followed, else with errno set (a loop, a chain too long, a missing folder, a file where a folder
// should be, a path that ends at a folder).
bool followLinks(const QByteArray& path, bool nothingAtEnd, Walked& walked, QString* refusal) {
    // The names still to walk, the next one last.
    QList<QByteArray> rest = path.split('/');
    std::reverse(rest.begin(), rest.end());
    const auto atEnd = [&rest] {
        return std::all_of(rest.cbegin(), rest.cend(),
                           [](const QByteArray& name) { return name.isEmpty() || name == "."; });
    };
    Descriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return false;
    // The path of `folder`, empty for the root.
    QByteArray reached;
    int hops = 0;
    while (!rest.isEmpty()) {
        const QByteArray name = rest.takeLast();
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            folder.reset(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!folder.isOpen())
                return false;
            reached.truncate(qMax(qsizetype(0), reached.lastIndexOf('/')));
            continue;
        }
        const QByteArray next = reached + '/' + name;
        struct stat entry {};
        if (::fstatat(folder.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && nothingAtEnd && atEnd())
                return walkedTo(folder, name, next, walked);
            return false;
        }
        if (S_ISLNK(entry.st_mode)) {
            struct stat folderInfo {};
            if (::fstat(folder.get(), &folderInfo) != 0)
                return false;
            const QByteArray folderPath = reached.isEmpty() ? QByteArrayLiteral("/") : reached;
            if (const QString why = linkNotFollowed(next, entry, folderPath, folderInfo); !why.isEmpty()) {
                if (refusal)
                    *refusal = why;
                errno = EACCES;
                return false;
            }
            if (++hops > 40) {
                errno = ELOOP;
                return false;
            }
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t length =
                ::readlinkat(folder.get(), name.constData(), target.data(), size_t(target.size()));
            if (length < 0)
                return false;
            if (length >= target.size()) {
                errno = ENAMETOOLONG;
                return false;
            }
            target.truncate(length);
            if (target.startsWith('/')) {
                folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!folder.isOpen())
                    return false;
                reached.clear();
            }
            QList<QByteArray> parts = target.split('/');
            std::reverse(parts.begin(), parts.end());
            rest.append(parts);
            continue;
        }
        if (atEnd())
            return walkedTo(folder, name, next, walked);
        if (!S_ISDIR(entry.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        folder.reset(openPlace(folder.get(), name.constData()));
        if (!folder.isOpen())
            return false;
        reached = next;
    }
    // The path ends at a folder, which holds no file of that name.
    errno = EISDIR;
    return false;
}

} // namespace

QString refusedLink(const QString& path) {
    if (path.isEmpty())
        return QString();
    QString refusal;
    Walked walked;
    followLinks(QFile::encodeName(QFileInfo(path).absoluteFilePath()), true, walked, &refusal);
    return refusal;
}

QString notAFile(const QString& path) {
    if (path.isEmpty())
        return QString();
    const QByteArray native = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(native.constData(), &entry) != 0 || S_ISREG(entry.st_mode))
        return QString();
    if (!S_ISLNK(entry.st_mode))
        return kindOf(entry.st_mode);
    // A link that names nothing (yet) makes the file it names; one that names a file is saved through.
    if (::stat(native.constData(), &entry) != 0 || S_ISREG(entry.st_mode))
        return QString();
    return QStringLiteral("a link to ") + kindOf(entry.st_mode);
}

Writer::Writer(const QString& path, SaveOptions options) : path(path), options(std::move(options)) {}

Writer::~Writer() {
    cancel();
}

bool Writer::fail(int error) {
    return fail(systemReason(error));
}

bool Writer::fail(const QString& why) {
    if (reason.isEmpty())
        reason = why.isEmpty() ? QStringLiteral("Unknown error") : why;
    cancel();
    return false;
}

void Writer::cancel() {
    if (state == State::Committed)
        return;
    state = State::Ended;
    if (!temporary.isEmpty())
        ::unlinkat(folder.get(), temporary.constData(), 0);
    forgetTemporary();
    file.reset();
    pending.clear();
    whole = QByteArrayView();
    underWay.reset();
}

void Writer::forgetTemporary() {
    temporary.clear();
    temporaryMark.reset();
    record.reset();
}

// A new file beside the file in its folder, named after it (`lead` first, see temporaryStem) and six random
// letters or digits, of `mode` (less what the umask takes), locked; the descriptor, or -1 with errno set.
int Writer::makeTemporary(mode_t mode, const QByteArray& lead) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray stem = temporaryStem(leaf, lead);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = stem;
        for (int i = 0; i < randomLength; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        const int fd = ::openat(folder.get(), name.constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            temporary = name;
            // An end that comes before the save does (a shutdown that cannot wait for it) removes it.
            temporaryMark.emplace(folder.get(), name);
            // Held until the file is renamed or removed: a start-up clearing away what interrupted saves
            // left sees that this one is alive. A file system without locks costs only that protection.
            (void)::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool Writer::open() {
    if (state != State::Unopened)
        return fail(EINVAL);
    if (path.isEmpty())
        return fail(QStringLiteral("No file was given."));
    // The author's text and settings are worth the end's wait; a download is not.
    if (options.kind != Kind::NewFile)
        underWay.emplace();
    bool opened = false;
    switch (options.kind) {
    case Kind::SameFile:
        opened = openSameFile();
        break;
    case Kind::Private:
        opened = openPrivate();
        break;
    case Kind::NewFile:
        opened = openNewFile();
        break;
    }
    if (!opened)
        return false;
    state = State::Open;
    return true;
}

// Follows the links of the path `named` to the folder the file goes into, which every later step goes
// through (see followLinks).
bool Writer::walkTo(const QByteArray& named, bool nothingAtEnd) {
    QString refusal;
    Walked walked;
    if (!followLinks(named, nothingAtEnd, walked, &refusal))
        return fail(refusal.isEmpty() ? systemReason(errno) : refusal);
    folder.reset(walked.folder.release());
    leaf = walked.name;
    target = walked.path;
    if (options.folderFound)
        options.folderFound();
    return true;
}

// Opens the folder of `file` (an absolute path), whose links the save does not walk itself (a private file, a
// download), once: every later step goes through it.
bool Writer::openFolderOf(const QByteArray& file) {
    const qsizetype slash = file.lastIndexOf('/');
    const QByteArray where = slash <= 0 ? QByteArrayLiteral("/") : file.left(slash);
    int fd = ::open(where.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder the author may enter and not read takes new files all the same; only its sync is lost.
    if (fd < 0 && errno == EACCES)
        fd = ::open(where.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    folder.reset(fd);
    leaf = file.mid(slash + 1);
    if (options.folderFound)
        options.folderFound();
    return true;
}

bool Writer::openSameFile() {
    const QByteArray named = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // A device, a pipe, a socket or a folder at the name, or at the end of the links there, is nobody's
    // text: a new file renamed over it would take its place, a write into it would feed a program or a
    // device.
    const QString standing = notAFile(path);
    if (!standing.isEmpty())
        return fail(refusedAt(path, standing));
    // A link is followed: the file it names is saved and the link stays.
    if (::stat(named.constData(), &old) == 0) {
        if (!S_ISREG(old.st_mode))
            return fail(refusedAt(path, kindOf(old.st_mode)));
        if (!walkTo(named, false))
            return false;
        // The links may have been turned elsewhere between the two looks: what is saved is the file that
        // was looked at.
        struct stat reached {};
        if (::fstatat(folder.get(), leaf.constData(), &reached, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(errno);
        if (!S_ISREG(reached.st_mode))
            return fail(refusedAt(path, kindOf(reached.st_mode)));
        if (reached.st_dev != old.st_dev || reached.st_ino != old.st_ino)
            return fail(QStringLiteral("The file was replaced while it was being saved."));
        if (::faccessat(folder.get(), leaf.constData(), W_OK, 0) != 0)
            return fail(errno);
        existed = true;
        // A second name of the file would keep the old content under a new file.
        if (old.st_nlink <= 1 && !takeOnlyIfTheSameFile())
            return false;
        if (file.isOpen())
            return true;
        return turnInPlace();
    }
    if (errno != ENOENT)
        return fail(errno);
    // Nothing stands at the name yet, or a link (a chain of links) that names nothing: the file is made
    // where the last link points, and only there. The commit gives the new file that name only while nothing
    // stands at it, so that a link, a pipe or a device put there meanwhile is never replaced or followed.
    if (!walkTo(named, true))
        return false;
    // Something stands there now after all.
    struct stat present {};
    if (::fstatat(folder.get(), leaf.constData(), &present, AT_SYMLINK_NOFOLLOW) == 0)
        return fail(takenMeanwhile());
    file.reset(makeTemporary(0666));
    if (!file.isOpen())
        return fail(errno);
    const int error = FileIO::giveToFolderOwner(file.get(), folder.get());
    return error == 0 || fail(error);
}

// Starts the new file that is to be renamed over the old one, given what the old one is besides its content.
// False only for a failure that refuses the save; where no new file can be the same file, no file is left
// open, and the save goes into the file itself.
bool Writer::takeOnlyIfTheSameFile() {
    Descriptor made(makeTemporary(S_IRUSR | S_IWUSR));
    if (!made.isOpen()) {
        // The reason for a save that cannot be written into the file either.
        renameRefused = systemReason(errno);
        return true;
    }
    const auto notTheSame = [&] {
        ::unlinkat(folder.get(), temporary.constData(), 0);
        forgetTemporary();
        return true;
    };
    // Owner and group first: changing them clears the set-id bits, which the mode then gives back.
    struct stat now {};
    if (::fstat(made.get(), &now) != 0) {
        const int error = errno;
        notTheSame();
        return fail(error);
    }
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(made.get(), old.st_uid, old.st_gid) != 0)
        return notTheSame();
    // Before the mode: giving an access control list sets the group's bits to its mask, which the old mode
    // holds already; the mode given after it keeps the list's mask as it was.
    if (copyAttributes(folder.get(), leaf, old, made.get()) != 0 ||
        ::fchmod(made.get(), old.st_mode & 07777) != 0)
        return notTheSame();
    // The kernel drops the set-group-id bit without a word for a group the process is not in.
    if (::fstat(made.get(), &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid ||
        !sameMode(made.get(), old))
        return notTheSame();
    file.reset(made.release());
    road = Road::Rename;
    return true;
}

// The save goes into the file itself: the new content is gathered until the commit, when the journal takes
// it whole before the file is touched.
bool Writer::turnInPlace() {
    if (options.copyFolder.isEmpty()) {
        return fail(!renameRefused.isEmpty()
                        ? renameRefused
                        : QStringLiteral("The file can only be saved by writing into it, and there is no "
                                         "folder for a copy of its content."));
    }
    road = Road::InPlace;
    return true;
}

// The new file written so far cannot be the same file after all: its content goes into the file itself.
bool Writer::leaveTheNewFile() {
    if (!whole.data()) {
        if (const int error = FileIO::readWhole(file.get(), pending))
            return fail(error);
    }
    ::unlinkat(folder.get(), temporary.constData(), 0);
    forgetTemporary();
    file.reset();
    return turnInPlace();
}

bool Writer::openPrivate() {
    target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (!openFolderOf(target))
        return false;
    // In a folder of the running user's, the program's own private file is hers whoever owned the one it
    // replaces (a file that a program run as root left there): she may replace what is in her folder, and a
    // file kept another's would stop every later save. Elsewhere a file replaced stays its owner's.
    struct stat folderStatus {};
    const bool ownFolder = ::fstat(folder.get(), &folderStatus) == 0 && folderStatus.st_uid == ::geteuid();
    struct stat existing {};
    bool replacing = false;
    if (::fstatat(folder.get(), leaf.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode))
            return fail(EISDIR);
        // Her own file that she made read-only stays as it is.
        const bool takenOver = ownFolder && existing.st_uid != ::geteuid();
        if (S_ISREG(existing.st_mode) && !takenOver &&
            ::faccessat(folder.get(), leaf.constData(), W_OK, 0) != 0)
            return fail(errno);
        // A link is replaced, never followed; a pipe, a device or a socket is nobody's private file.
        if (!S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))
            return fail(refusedAt(path, kindOf(existing.st_mode)));
        replacing = S_ISREG(existing.st_mode);
    }
    file.reset(makeTemporary(S_IRUSR | S_IWUSR));
    if (!file.isOpen())
        return fail(errno);
    // The umask may have taken the owner's own bits away.
    if (::fchmod(file.get(), S_IRUSR | S_IWUSR) != 0)
        return fail(errno);
    if (!replacing) {
        const int error = FileIO::giveToFolderOwner(file.get(), folder.get());
        return error == 0 || fail(error);
    }
    if (existing.st_uid != ::geteuid() && ownFolder)
        return true;
    // The file that takes the old one's place is its owner's still (a program run as root writing her
    // preferences), and in its group, or it does not take the place.
    if (existing.st_uid != ::geteuid()) {
        if (::fchown(file.get(), existing.st_uid, existing.st_gid) != 0)
            return fail(
                QStringLiteral("\"%1\" belongs to another user (%2), and a file written in its place "
                               "could not be left to them: %3. It is left as it is.")
                    .arg(QFileInfo(path).fileName(), FileIO::userName(existing.st_uid), systemReason(errno)));
        return true;
    }
    // A group the author is not in cannot be given; the file is still hers alone to read.
    struct stat made {};
    if (::fstat(file.get(), &made) == 0 && made.st_gid != existing.st_gid)
        (void)::fchown(file.get(), uid_t(-1), existing.st_gid);
    return true;
}

bool Writer::openNewFile() {
    target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (!openFolderOf(target))
        return false;
    // Hidden, so that nobody takes it for the file while it grows.
    file.reset(makeTemporary(0666, QByteArrayLiteral(".")));
    if (!file.isOpen())
        return fail(errno);
    const int error = FileIO::giveToFolderOwner(file.get(), folder.get());
    return error == 0 || fail(error);
}

bool Writer::write(QByteArrayView piece) {
    if (state != State::Open)
        return fail(QStringLiteral("The file is not open for saving."));
    if (road == Road::InPlace) {
        pending.append(piece);
        return true;
    }
    if (options.kind == Kind::SameFile && !options.copyFolder.isEmpty() && !temporary.isEmpty() && !record) {
        record = std::make_unique<SaveJournal::Temporary>();
        // A save without its record is a save all the same.
        (void)record->open(options.copyFolder, target, folder.get(), temporary,
                           whole.data() ? qint64(whole.size()) : -1);
    }
    if (const int error = FileIO::writeAll(file.get(), piece.data(), piece.size()))
        return fail(error);
    return true;
}

bool Writer::finish() {
    if (state != State::Open)
        return fail(QStringLiteral("The file is not open for saving."));
    if (road == Road::Rename) {
        // Writing took the set-id bits away unless the process may keep them; the owner gives them back.
        if (existed && !sameMode(file.get(), old) &&
            (::fchmod(file.get(), old.st_mode & 07777) != 0 || !sameMode(file.get(), old)) &&
            !leaveTheNewFile())
            return false;
        if (road == Road::Rename) {
            if (options.beforeSync)
                options.beforeSync();
            if (const int error = FileIO::syncFile(file.get()))
                return fail(error);
        }
    }
    state = State::Finished;
    return true;
}

bool Writer::commit(FolderSync sync) {
    if (state == State::Open && !finish())
        return false;
    if (state != State::Finished)
        return fail(QStringLiteral("The file is not open for saving."));
    bool placed = false;
    if (road == Road::InPlace)
        placed = commitInPlace(whole.data() ? whole : QByteArrayView(pending));
    else if (options.kind == Kind::NewFile)
        placed = commitNewName();
    else
        placed = commitRenamed();
    if (!placed)
        return false;
    state = State::Committed;
    forgetTemporary();
    // The data reached the disk before; a failure to close now cannot lose it.
    file.reset();
    pending.clear();
    whole = QByteArrayView();
    if (sync == FolderSync::Now)
        syncFolder();
    underWay.reset();
    return true;
}

bool Writer::commitRenamed() {
    if (options.kind == Kind::SameFile && !existed) {
        // Made where nothing stood: should anything stand there now, it stays.
        const int placed = placeWithoutReplacing(folder.get(), temporary, leaf);
        if (placed == EEXIST)
            return fail(takenMeanwhile());
        if (placed != 0)
            return fail(placed);
        saved = QFile::decodeName(target);
        return true;
    }
    // Only the regular file the save began with, or a file put in its place, is replaced.
    struct stat standing {};
    if (::fstatat(folder.get(), leaf.constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(standing.st_mode) && !(options.kind == Kind::Private && S_ISLNK(standing.st_mode)))
        return fail(refusedAt(QFile::decodeName(target), kindOf(standing.st_mode)));
    if (::renameat(folder.get(), temporary.constData(), folder.get(), leaf.constData()) == 0) {
        saved = QFile::decodeName(target);
        return true;
    }
    const int error = errno;
    // A sticky folder lets only the file's owner replace it; a file mounted on its name cannot be.
    if (!existed || (error != EPERM && error != EACCES && error != EBUSY))
        return fail(error);
    if (!leaveTheNewFile())
        return false;
    return commitInPlace(whole.data() ? whole : QByteArrayView(pending));
}

bool Writer::commitNewName() {
    for (int attempt = 1; attempt <= maxNames; ++attempt) {
        if (attempt > 1 && !options.otherName)
            break;
        const QString name = attempt == 1 ? QFile::decodeName(leaf) : options.otherName(attempt);
        const int placed = placeWithoutReplacing(folder.get(), temporary, QFile::encodeName(name));
        if (placed == EEXIST)
            continue;
        if (placed != 0)
            return fail(placed);
        saved = QDir(QFileInfo(path).absolutePath()).absoluteFilePath(name);
        return true;
    }
    return fail(
        QStringLiteral("Too many files named \u201c%1\u201d already.").arg(QFileInfo(path).fileName()));
}

bool Writer::commitInPlace(QByteArrayView bytes) {
    Descriptor into(::openat(folder.get(), leaf.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!into.isOpen())
        return fail(errno);
    struct stat opened {};
    if (::fstat(into.get(), &opened) != 0 || opened.st_dev != old.st_dev || opened.st_ino != old.st_ino)
        return fail(QStringLiteral("The file was replaced while it was being saved."));
    QByteArray previous;
    if (const int error = FileIO::readWhole(into.get(), previous))
        return fail(error);
    // Before the first byte goes into the file, the next start can finish this save from here, whenever
    // it is cut off.
    SaveJournal::Entry journal;
    QString why;
    if (!journal.open(options.copyFolder, target, opened.st_dev, opened.st_ino, previous, bytes, why))
        return fail(why);

    const int error = FileIO::putContent(into.get(), bytes, old.st_mode, options.inPlaceFault);
    if (error == cutOff) {
        // As a crash leaves it: the file and the journal stay for the next start.
        return fail(QStringLiteral("The save was cut off."));
    }
    if (!error) {
        journal.remove();
        saved = QFile::decodeName(target);
        return true;
    }
    if (FileIO::putContent(into.get(), previous, old.st_mode) == 0) {
        journal.remove();
        // The file is as it was, as after any failed save.
        return fail(error);
    }
    return fail(QStringLiteral("%1. The file could not be given its old content back; the next start of the "
                               "program finishes the save, and until then the old content is kept in "
                               "\"%2\".")
                    .arg(systemReason(error), journal.oldCopy()));
}

void Writer::syncFolder() const {
    // A write into the file itself made no new entry.
    // A folder the author may only enter cannot be synced, which costs nothing but that guarantee.
    if (state == State::Committed && road == Road::Rename && !saved.isEmpty())
        (void)::fsync(folder.get());
}

bool Writer::putWhole(QByteArrayView bytes) {
    if (road == Road::InPlace && state == State::Open && pending.isEmpty()) {
        // The journal and the file take the caller's bytes as they are, without a copy of a long text.
        whole = bytes.data() ? bytes : QByteArrayView("", 0);
        state = State::Finished;
        return commit();
    }
    if (road == Road::Rename && state == State::Open)
        whole = bytes.data() ? bytes : QByteArrayView("", 0);
    return write(bytes) && commit();
}

bool writeFile(const QString& path, QByteArrayView bytes, QString* failureReason,
               const SaveOptions& options) {
    Writer writer(path, options);
    if (writer.open() && writer.putWhole(bytes))
        return true;
    if (failureReason)
        *failureReason = writer.failureReason();
    return false;
}

bool writePrivateFile(const QString& path, QByteArrayView bytes, QString* failureReason) {
    return writeFile(path, bytes, failureReason, {Kind::Private, {}, {}, {}, {}});
}

int removeLeftTemporaries(const QString& path, qint64 minimumAge) {
    if (path.isEmpty())
        return 0;
    return removeLeftTemporaries(
        path, QFileInfo(path).absoluteDir().entryList(QDir::Files | QDir::Hidden | QDir::System), minimumAge);
}

int removeLeftTemporaries(const QString& path, const QStringList& entries, qint64 minimumAge) {
    if (path.isEmpty())
        return 0;
    const QFileInfo file(path);
    const QDir folder = file.absoluteDir();
    // The stem the writer gives this file's temporaries and mkostemp's six characters; anything else beside
    // the file is not ours to remove.
    const QString stem = QFile::decodeName(temporaryStem(QFile::encodeName(file.fileName()), QByteArray()));
    const QRegularExpression ours(QLatin1Char('^') + QRegularExpression::escape(stem) +
                                  QStringLiteral("[A-Za-z0-9]{%1}$").arg(randomLength));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int removed = 0;
    for (const QString& entry : entries) {
        if (!ours.match(entry).hasMatch())
            continue;
        const QByteArray native = QFile::encodeName(folder.filePath(entry));
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        // Under the lock nobody writes it; and the name still stands for the file that was locked.
        struct stat named {};
        const bool leftOver = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                              now - qint64(info.st_mtim.tv_sec) >= minimumAge &&
                              ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                              ::lstat(native.constData(), &named) == 0 && named.st_ino == info.st_ino &&
                              named.st_dev == info.st_dev;
        if (leftOver && ::unlink(native.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace AtomicSave
