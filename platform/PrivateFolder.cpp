#include "platform/PrivateFolder.h"

#include "platform/FileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The folders above are shared places (the home's data folder, which may well be a link the author
    // made); only the last one is made private, and only it must be no link.
    const QString parent = QFileInfo(absolute).absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return fail(QStringLiteral("The folder \"%1\" could not be made.").arg(parent));
    // Made owner-only from the start, so that there is no moment in which others may enter it. mkdir never
    // follows a link standing at the path.
    const bool made = ::mkdir(native.constData(), S_IRWXU) == 0;
    if (!made && errno != EEXIST)
        return fail(FileIO::systemReason(errno));

    // The folder is looked at and tightened through one handle that cannot be a link: a link there would
    // send the author's private files wherever it points, and a mode changed through it would change that
    // folder instead.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat entry {};
        if (::lstat(native.constData(), &entry) == 0 && S_ISLNK(entry.st_mode))
            return fail(QStringLiteral("It is a symbolic link, which is never followed for private files."));
        // An owner's folder that she may not read is still hers to use; its mode stays as she set it.
        if (error == EACCES && ::lstat(native.constData(), &entry) == 0 && S_ISDIR(entry.st_mode))
            return true;
        return fail(FileIO::systemReason(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(FileIO::systemReason(error));
    }
    // A new folder gets exactly 0700 (the umask may have taken owner bits too); an existing one only loses
    // what it grants others, so an owner's own choice (a folder made read-only) stays.
    const mode_t wanted = made ? S_IRWXU : (info.st_mode & S_IRWXU);
    if ((info.st_mode & 0777) != wanted && ::fchmod(fd, wanted) != 0)
        qWarning("Couldn't make the folder %s private: %s", native.constData(), std::strerror(errno));
    ::close(fd);
    return true;
}

} // namespace PrivateFolder
