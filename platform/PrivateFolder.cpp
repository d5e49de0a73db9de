#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace PrivateFolder {

bool make(const QString& path, QString* failureReason) {
    const auto fail = [failureReason](const QString& why) {
        if (failureReason)
            *failureReason = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No folder was given."));
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray native = QFile::encodeName(absolute);
    // The folders above are shared places (the home's data folder); only the last one is made private.
    const QString parent = QFileInfo(absolute).absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return fail(QStringLiteral("The folder \"%1\" could not be made.").arg(parent));
    // Made owner-only from the start, so that there is no moment in which others may enter it.
    const bool made = ::mkdir(native.constData(), S_IRWXU) == 0;
    if (!made && errno != EEXIST)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));

    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(info.st_mode))
        return fail(QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    // A new folder gets exactly 0700 (the umask may have taken owner bits too); an existing one only loses
    // what it grants others, so an owner's own choice (a folder made read-only) stays.
    const mode_t wanted = made ? S_IRWXU : (info.st_mode & S_IRWXU);
    if ((info.st_mode & 0777) != wanted && ::chmod(native.constData(), wanted) != 0)
        qWarning("Couldn't make the folder %s private: %s", native.constData(), std::strerror(errno));
    return true;
}

} // namespace PrivateFolder
