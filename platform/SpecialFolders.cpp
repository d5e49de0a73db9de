/*
 * Asks Qt for each per-user location and brings the answer into one absolute, cleaned form, while
 * the program's own folders are worked out from where the executable lies.
 */
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

QString writable(QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    // The empty answer is caught first because QDir takes an empty path as the current directory,
    // which would then pass for the folder asked for.
    return path.isEmpty() ? QString() : QDir::cleanPath(QDir(path).absolutePath());
}

} // namespace

namespace SpecialFolders {

QString applicationSupport() {
    // The generic location has no organisation or application name appended, so callers add their
    // own subfolder.
    return writable(QStandardPaths::GenericDataLocation);
}
QString preferences() {
    return writable(QStandardPaths::ConfigLocation);
}
QString temporary() {
    return writable(QStandardPaths::TempLocation);
}
QString desktop() {
    return writable(QStandardPaths::DesktopLocation);
}
QString documents() {
    return writable(QStandardPaths::DocumentsLocation);
}
QString home() {
    return writable(QStandardPaths::HomeLocation);
}

QString applicationFolder() {
    // Without an application object Qt cannot tell where the executable lies (and warns).
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath();
}

QString resources() {
    const QString executableFolder = applicationFolder();
    if (executableFolder.isEmpty())
        return {};
    // Resolved on the text alone, without looking at the disk: "/opt/x/bin" gives
    // "/opt/x/Resources", whether or not that exists.
    return QDir::cleanPath(executableFolder + QStringLiteral("/../Resources"));
}

} // namespace SpecialFolders
