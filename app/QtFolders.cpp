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

// Whether the cache folder the libraries take from the environment would be made or written in her folders:
// it lies in them by its name, or what stands there (a link of hers followed) is not the running user's.
bool cacheOutOfReach() {
    const QString named = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString cache = named.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : named;
    if (FileIO::herFolderHolding(cache))
        return true;
    struct stat info {};
    return ::stat(QFile::encodeName(cache).constData(), &info) == 0 && info.st_uid != ::geteuid();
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
}

} // namespace QtFolders
