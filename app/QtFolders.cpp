#include "app/QtFolders.h"

#include "platform/FileIO.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace QtFolders {

void keepOutOfHerFolders(const QString& systemTemporary) {
    if (FileIO::herFolders().isEmpty())
        return;
    if (FileIO::herFolderHolding(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation))) {
        // No file can be made under a device, so Qt's settings are read from nowhere and written nowhere.
        const QString nowhere = QStringLiteral("/dev/null");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
    }
    if (FileIO::herFolderHolding(QDir::tempPath()) && !systemTemporary.isEmpty())
        qputenv("TMPDIR", QFile::encodeName(systemTemporary));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (!runtime.isEmpty() &&
        (::stat(runtime.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()))
        qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace QtFolders
