#include "app/QtFolders.h"

#include "platform/FileIO.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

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
bool runningUsers(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid == ::geteuid();
}

// Whether the cache folder the libraries take from the environment would be made or written where she
// decides: it lies in her folders by its name; a link on its way is not the running user's (its owner says
// where it leads); or the folder itself, the folder it lies in, or the nearest folder that stands above it
// (where it would be made) is not the running user's.
bool cacheOutOfReach() {
    const QString named = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString cache = QDir::cleanPath(
        QFileInfo(named.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : named).absoluteFilePath());
    if (FileIO::herFolderHolding(cache))
        return true;
    QString standing = QStringLiteral("/");
    for (const QString& name : cache.split(u'/', Qt::SkipEmptyParts)) {
        const QString next = standing.endsWith(u'/') ? standing + name : standing + u'/' + name;
        struct stat info {};
        if (::lstat(QFile::encodeName(next).constData(), &info) != 0)
            return !runningUsers(standing);
        if (S_ISLNK(info.st_mode) && info.st_uid != ::geteuid())
            return true;
        standing = next;
    }
    return !runningUsers(cache) || !runningUsers(QFileInfo(cache).absolutePath());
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
