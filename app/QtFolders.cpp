#include "app/QtFolders.h"

#include "platform/FileIO.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/limits.h>
#include <linux/magic.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace QtFolders {

namespace {

// No file can be made under a device: what is kept there is read from nowhere and written nowhere.
const char* const nowhere = "/dev/null";

// Whether the runtime folder holds a session bus of the running user's, which the D-Bus library takes when
// no address is named.
bool runningUsersBus() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    return !runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &info) == 0 &&
           S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

// Whether the folder's default access list, which what is made in it takes as its own (the umask left aside),
// lets anyone but the owner write there: an entry other than the owner's that grants writing. The mask is
// left out, which can only count a list as letting others write where it would not. A list that cannot be
// read counts as letting them.
bool defaultListLetsOthersWrite(const QByteArray& folder) {
    QByteArray list(XATTR_SIZE_MAX, Qt::Uninitialized);
    const ssize_t size =
        ::getxattr(folder.constData(), "system.posix_acl_default", list.data(), size_t(list.size()));
    if (size < 0)
        return errno != ENODATA && errno != ENOTSUP;
    constexpr qsizetype header = sizeof(posix_acl_xattr_header);
    constexpr qsizetype entry = sizeof(posix_acl_xattr_entry);
    if (size < header || (size - header) % entry != 0 ||
        qFromLittleEndian<quint32>(list.constData()) != POSIX_ACL_XATTR_VERSION)
        return true;
    for (qsizetype at = header; at < size; at += entry) {
        const quint16 tag = qFromLittleEndian<quint16>(list.constData() + at);
        const quint16 permissions = qFromLittleEndian<quint16>(list.constData() + at + 2);
        if (tag != ACL_USER_OBJ && tag != ACL_MASK && (permissions & ACL_WRITE) != 0)
            return true;
    }
    return false;
}

// Whether a folder of the running user's alone stands at `path`, links followed: it owns it, and no one else
// may write in it or in the folders the libraries make in it. Whoever else may write in a folder can rename
// what stands in it and put her own at its name, or make a missing name first, at any time after this
// check; the sticky bit keeps her only from renaming what is not hers. An access list's entries for others
// than the owner give no more than the group bits of the mode show (they are its mask).
bool runningUsers(const QByteArray& path) {
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && !defaultListLetsOthersWrite(path);
}

// The kernel follows at most this many links in one name before it gives up (ELOOP).
constexpr int linksFollowedAtMost = 40;

// The proc file system's own folder (the one mounted at /proc) has this inode number.
constexpr ino_t procRootInode = 1;

// Where a name leads as the kernel resolves it, for a folder that may not be there yet. Names are bytes
// throughout, never decoded: the libraries hand the kernel the bytes, and a name that is not UTF-8 read as
// text names another file.
struct Resolved {
    // The walk met what the running user does not decide: a link that is not the running user's, a name
    // looked up in a folder that is not the running user's alone (whoever may write in it decides what stands
    // there, see runningUsers), a link of another process's (see linkOfAnotherProcess), or a name the kernel
    // would refuse (a name under a file, too many links).
    bool outOfReach = false;
    // The folder the walk stands in last, links followed: the cache folder itself when it stands, else the
    // nearest folder above where it would be made.
    QByteArray standing;
    // The folders still to be made under `standing`, in order.
    QByteArrayList missing;
    // Where the walk stood after each leading part of the name as given (its first component, its first two,
    // and so on), links followed: the folder, or an empty name where a folder on the way is still to be made.
    QByteArrayList reached;
};

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray parentOf(const QByteArray& folder) {
    const qsizetype slash = folder.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : folder.left(slash);
}

QByteArrayList components(const QByteArray& path) {
    QByteArrayList parts = path.split('/');
    parts.removeAll(QByteArray());
    return parts;
}

bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool procRoot(const QByteArray& folder) {
    struct statfs system {};
    struct stat info {};
    return ::statfs(folder.constData(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC &&
           ::stat(folder.constData(), &info) == 0 && info.st_ino == procRootInode;
}

// Whether a link in `folder` (a name with no link in it) is another process's, which the walk cannot follow.
// On the proc file system, the links of its own folder (self, thread-self, mounts) lead where their text
// says. Every other link there belongs to a process (its cwd, root, exe, fd/N): the kernel goes straight to
// what the process holds, which the text names only as this program sees the files, and not at all for a
// process in another mount namespace or a removed folder; and the process decides where it leads, at any
// time. The program's own are its own decision, and the walk follows their text (the kernel's answer is
// checked after the walk, see kernelAgrees).
bool linkOfAnotherProcess(const QByteArray& folder) {
    struct statfs system {};
    if (::statfs(folder.constData(), &system) != 0)
        return true;
    if (system.f_type != PROC_SUPER_MAGIC || procRoot(folder))
        return false;
    // The process's folder is the one in the proc file system's own folder that holds the link.
    for (QByteArray process = folder;;) {
        const QByteArray up = parentOf(process);
        if (up == process)
            return true;
        if (procRoot(up)) {
            struct stat own {};
            struct stat holder {};
            return ::stat(joined(up, "self").constData(), &own) != 0 ||
                   ::stat(process.constData(), &holder) != 0 || !sameFile(own, holder);
        }
        process = up;
    }
}

// Walks the absolute name `path` as the kernel does, one component after another, never cleaned as text
// first: "." stays, ".." goes to the parent of the folder reached so far (links already followed), a link
// is read and its target walked in its place (a relative one from the link's folder). The libraries hand the
// name to the kernel as it is, so "her-link/.." is the parent of where her link points, not the folder that
// holds the link; and a missing folder is made, so a ".." after it comes back to where it would be made.
Resolved resolve(const QByteArray& path) {
    Resolved walk;
    walk.standing = "/";
    QByteArrayList ahead = components(path);
    // The components of the name as given are the last ones ahead until the walk takes them: a link's text
    // goes before them.
    qsizetype given = ahead.size();
    int links = 0;
    for (;;) {
        if (ahead.size() < given) {
            given = ahead.size();
            walk.reached.append(walk.missing.isEmpty() ? walk.standing : QByteArray());
        }
        if (ahead.isEmpty())
            return walk;
        const QByteArray name = ahead.takeFirst();
        if (name == ".")
            continue;
        if (!walk.missing.isEmpty()) {
            if (name == "..")
                walk.missing.removeLast();
            else
                walk.missing.append(name);
            continue;
        }
        // Whoever may write in the folder decides what stands at any name in it, and can change it after this
        // walk.
        if (!runningUsers(walk.standing)) {
            walk.outOfReach = true;
            return walk;
        }
        if (name == "..") {
            walk.standing = parentOf(walk.standing);
            continue;
        }
        const QByteArray next = joined(walk.standing, name);
        struct stat info {};
        if (::lstat(next.constData(), &info) != 0) {
            // Nothing there: it is made, as a folder of the running user's, in the folder reached so far.
            if (errno != ENOENT) {
                walk.outOfReach = true;
                return walk;
            }
            walk.missing.append(name);
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            // Its owner says where it leads.
            if (info.st_uid != ::geteuid() || ++links > linksFollowedAtMost ||
                linkOfAnotherProcess(walk.standing)) {
                walk.outOfReach = true;
                return walk;
            }
            QByteArray target(PATH_MAX, '\0');
            const ssize_t length = ::readlink(next.constData(), target.data(), size_t(target.size()));
            if (length <= 0 || length >= target.size()) {
                walk.outOfReach = true;
                return walk;
            }
            target.truncate(length);
            if (target.startsWith('/'))
                walk.standing = "/";
            ahead = components(target) + ahead;
            continue;
        }
        // The kernel looks no name up under a file.
        if (!S_ISDIR(info.st_mode) && !ahead.isEmpty()) {
            walk.outOfReach = true;
            return walk;
        }
        walk.standing = next;
    }
}

// Whether the kernel, given the absolute name `path`, reaches what the walk reached (see Resolved::reached)
// for each leading part of it: the same folder, by device and inode, where the walk found one, and nothing
// where the walk would make the first missing one (past that the kernel finds nothing until it is made).
// Where the walk read a name otherwise than the kernel does (a link whose text does not say where the kernel
// goes), they differ here.
bool kernelAgrees(const QByteArray& path, const QByteArrayList& reached) {
    FileIO::Descriptor folder(::open("/", O_PATH | O_CLOEXEC));
    if (!folder.isOpen())
        return false;
    const QByteArrayList parts = components(path);
    for (qsizetype i = 0; i < parts.size() && i < reached.size(); ++i) {
        FileIO::Descriptor next(::openat(folder.get(), parts[i].constData(), O_PATH | O_CLOEXEC));
        if (!next.isOpen())
            return errno == ENOENT && reached[i].isEmpty();
        struct stat kernel {};
        struct stat walked {};
        if (reached[i].isEmpty() || ::fstat(next.get(), &kernel) != 0 ||
            ::stat(reached[i].constData(), &walked) != 0 || !sameFile(kernel, walked))
            return false;
        folder.reset(next.release());
    }
    return parts.size() == reached.size();
}

// Whether the cache folder named `name` would be made or written where she decides. The name is judged as
// the kernel resolves it when the libraries use it (see resolve): it lies in her folders; a link on its way
// is not the running user's (its owner says where it leads) or is another process's; a folder on its way is
// not the running user's alone (see runningUsers); the kernel reaches another folder than the walk for it; or
// the folder itself, the folder it lies in, or the nearest folder that stands above it (where it would be
// made) is not the running user's alone. Every folder of the name being the running user's alone, no one else
// can change where it leads between this check and the libraries' use of it.
bool nameOutOfReach(const QByteArray& name) {
    QByteArray absolute = name;
    if (!name.startsWith('/')) {
        QByteArray current(PATH_MAX, '\0');
        if (!::getcwd(current.data(), size_t(current.size())))
            return true;
        absolute = joined(QByteArray(current.constData()), name);
    }
    if (FileIO::herFolderHolding(QDir::cleanPath(QFile::decodeName(absolute))))
        return true;
    const Resolved walk = resolve(absolute);
    if (walk.outOfReach || !kernelAgrees(absolute, walk.reached))
        return true;
    const QByteArray cache =
        walk.missing.isEmpty() ? walk.standing : joined(walk.standing, walk.missing.join('/'));
    if (FileIO::herFolderHolding(QFile::decodeName(cache)))
        return true;
    if (!walk.missing.isEmpty())
        return !runningUsers(walk.standing);
    return !runningUsers(cache) || !runningUsers(parentOf(cache));
}

// Whether the cache folder the libraries take from the environment (XDG_CACHE_HOME, else .cache in HOME)
// would be made or written where she decides, by any name they take it by: Qt reads the environment as text
// (a byte that is not UTF-8 becomes U+FFFD, written back as UTF-8, and HOME is cleaned), where the graphics
// and font libraries pass the bytes as they are.
bool cacheOutOfReach() {
    const QByteArray named = qgetenv("XDG_CACHE_HOME");
    QByteArrayList names;
    if (named.isEmpty()) {
        names.append(QFile::encodeName(QDir::homePath() + QStringLiteral("/.cache")));
        const QByteArray home = qgetenv("HOME");
        if (!home.isEmpty())
            names.append(home + "/.cache");
    } else {
        names = {named, QFile::encodeName(QFile::decodeName(named))};
    }
    return std::any_of(names.cbegin(), names.cend(), nameOutOfReach);
}

// The running user's own cache folder in `ownHome`, or nowhere where that home is not a folder of its own or
// its cache folder is judged out of reach as a named one is.
QByteArray ownCache(const QString& ownHome) {
    if (!QDir::isAbsolutePath(ownHome) || !runningUsers(QFile::encodeName(ownHome)))
        return nowhere;
    const QByteArray cache = QFile::encodeName(QDir::cleanPath(ownHome) + QStringLiteral("/.cache"));
    return nameOutOfReach(cache) ? QByteArray(nowhere) : cache;
}

} // namespace

QString runningUsersHome() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_dir)
        return {};
    return QFile::decodeName(found->pw_dir);
}

void keepOutOfHerFolders(const QString& systemTemporary, const QString& ownHome) {
    if (FileIO::herFolders().isEmpty())
        return;
    if (FileIO::herFolderHolding(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation))) {
        const QString none = QString::fromLatin1(nowhere);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, none);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, none);
    }
    if (FileIO::herFolderHolding(QDir::tempPath()) && !systemTemporary.isEmpty())
        qputenv("TMPDIR", QFile::encodeName(systemTemporary));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (!runtime.isEmpty() &&
        (::stat(runtime.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()))
        qunsetenv("XDG_RUNTIME_DIR");
    // Qt's compiled shaders, the graphics driver's, the fonts' and the browser engine's caches all follow
    // XDG_CACHE_HOME, and so do the programs started from here.
    if (cacheOutOfReach())
        qputenv("XDG_CACHE_HOME", ownCache(ownHome));
    // With no session bus named and none in the runtime folder, the D-Bus library starts one for the display
    // (dbus-launch), which records its address under HOME and outlives the program. An address no library
    // can reach keeps it from starting one, here and in the programs started from here.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && !runningUsersBus())
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

} // namespace QtFolders
