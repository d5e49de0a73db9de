#include "app/QtFolders.h"

#include "platform/FileIO.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QtFolders {

namespace {

// No file can be made under a device: what is kept there is read from nowhere and written nowhere.
const char* const nowhere = "/dev/null";

// Whether a folder of the running user's stands at `path`, links followed.
bool runningUsersFolder(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid();
}

// Whether the runtime folder holds a session bus of the running user's, which the D-Bus library takes when
// no address is named.
bool runningUsersBus() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    return !runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &info) == 0 &&
           S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

// Whether what stands at `path`, links followed, is the running user's.
bool runningUsers(const QByteArray& path) {
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && info.st_uid == ::geteuid();
}

// The kernel follows at most this many links in one name before it gives up (ELOOP).
constexpr int linksFollowedAtMost = 40;

// Where a name leads as the kernel resolves it, for a folder that may not be there yet. Names are bytes
// throughout, never decoded: the libraries hand the kernel the bytes, and a name that is not UTF-8 read as
// text names another file.
struct Resolved {
    // The walk met what the running user does not decide: a link that is not the running user's, a name
    // looked up in a folder that is not the running user's (its owner decides what stands there), or a name
    // the kernel would refuse (a name under a file, too many links).
    bool outOfReach = false;
    // The folder the walk stands in last, links followed: the cache folder itself when it stands, else the
    // nearest folder above where it would be made.
    QByteArray standing;
    // The folders still to be made under `standing`, in order.
    QByteArrayList missing;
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

// Walks the absolute name `path` as the kernel does, one component after another, never cleaned as text
// first: "." stays, ".." goes to the parent of the folder reached so far (links already followed), a link
// is read and its target walked in its place (a relative one from the link's folder). The libraries hand the
// name to the kernel as it is, so "her-link/.." is the parent of where her link points, not the folder that
// holds the link; and a missing folder is made, so a ".." after it comes back to where it would be made.
Resolved resolve(const QByteArray& path) {
    Resolved walk;
    walk.standing = "/";
    QByteArrayList ahead = components(path);
    int links = 0;
    while (!ahead.isEmpty()) {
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
        // Whoever owns the folder decides what stands at any name in it, and can change it after this walk.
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
            if (info.st_uid != ::geteuid() || ++links > linksFollowedAtMost) {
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
    return walk;
}

// Whether the cache folder named `name` would be made or written where she decides. The name is judged as
// the kernel resolves it when the libraries use it (see resolve): it lies in her folders; a link on its way
// is not the running user's (its owner says where it leads); a folder on its way is not the running user's;
// or the folder itself, the folder it lies in, or the nearest folder that stands above it (where it would be
// made) is not the running user's.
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
    if (walk.outOfReach)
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

// The running user's own cache folder in `ownHome`, or nowhere where that is not its own or lies in hers.
QByteArray ownCache(const QString& ownHome) {
    if (!QDir::isAbsolutePath(ownHome) || !runningUsersFolder(ownHome))
        return nowhere;
    const QString cache = QDir::cleanPath(ownHome) + QStringLiteral("/.cache");
    struct stat info {};
    if (FileIO::herFolderHolding(cache) ||
        (::lstat(QFile::encodeName(cache).constData(), &info) == 0 && !runningUsersFolder(cache)))
        return nowhere;
    return QFile::encodeName(cache);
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
