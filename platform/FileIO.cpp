#include "platform/FileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileIO {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

int writeAll(int fd, const char* data, qsizetype size, off_t offset) {
    while (size > 0) {
        const ssize_t written =
            offset < 0 ? ::write(fd, data, size_t(size)) : ::pwrite(fd, data, size_t(size), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        data += written;
        size -= written;
        if (offset >= 0)
            offset += written;
    }
    return 0;
}

int syncFile(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

namespace {

// The steps after the last piece of a whole content: the file cut to `size`, synced, and `mode` given back.
int finishContent(int fd, qint64 size, mode_t mode, int error) {
    if (!error && ::ftruncate(fd, off_t(size)) != 0)
        error = errno;
    if (!error)
        error = syncFile(fd);
    // A process without the privilege loses the set-id bits of a file it writes; the owner may give them
    // back, and set-group-id only for a group it is in.
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) != (mode & 07777))
        (void)::fchmod(fd, mode & 07777);
    return error;
}

} // namespace

int putContent(int fd, QByteArrayView bytes, mode_t mode, const std::function<int(qint64)>& beforePiece) {
    int error = 0;
    for (qsizetype written = 0; !error && written < bytes.size(); written += piece) {
        if (beforePiece)
            error = beforePiece(written);
        if (error == stopped)
            return stopped;
        if (!error)
            error =
                writeAll(fd, bytes.data() + written, std::min(piece, bytes.size() - written), off_t(written));
    }
    return finishContent(fd, bytes.size(), mode, error);
}

int copyContent(int fd, int from, qint64 size, mode_t mode) {
    QByteArray buffer(piece, Qt::Uninitialized);
    int error = 0;
    for (qint64 written = 0; !error && written < size; written += piece) {
        const qsizetype length = qsizetype(std::min<qint64>(piece, size - written));
        error = readAt(from, buffer.data(), length, written);
        if (!error)
            error = writeAll(fd, buffer.constData(), length, off_t(written));
    }
    return finishContent(fd, size, mode, error);
}

int readAt(int fd, char* into, qsizetype size, qint64 offset) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, into, size_t(size), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        // The file is shorter than it was a moment ago: something else is changing it.
        if (got == 0)
            return EIO;
        into += got;
        size -= got;
        offset += got;
    }
    return 0;
}

int readWhole(int fd, QByteArray& content) {
    content.clear();
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        content.reserve(qsizetype(info.st_size));
    char buffer[64 * 1024];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        content.append(buffer, got);
        offset += got;
    }
}

void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

void syncFolderOf(const QString& path) {
    syncFolder(QFileInfo(path).absolutePath());
}

QString userName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("user %1").arg(quint64(uid));
}

int giveToFolderOwner(int fd, int folder) {
    struct stat where {};
    struct stat made {};
    if (::fstat(folder, &where) != 0 || ::fstat(fd, &made) != 0)
        return errno;
    if (where.st_uid == ::geteuid() || (made.st_uid == where.st_uid && made.st_gid == where.st_gid))
        return 0;
    if (::fchown(fd, where.st_uid, where.st_gid) == 0)
        return 0;
    return errno == EPERM ? 0 : errno;
}

bool makeFolders(const QString& path) {
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    // The folders that are missing, from the top; the first that stands is where the making starts.
    QString standing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    struct stat info {};
    while (::stat(QFile::encodeName(standing).constData(), &info) != 0) {
        if (errno != ENOENT)
            return false;
        const QFileInfo entry(standing);
        missing.prepend(entry.fileName());
        standing = entry.absolutePath();
    }
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    Descriptor folder(::open(QFile::encodeName(standing).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return false;
    // Each folder is made in, and given away through, the descriptor of the one above it, so that a folder
    // renamed meanwhile does not send the rest elsewhere.
    for (const QString& name : std::as_const(missing)) {
        const QByteArray native = QFile::encodeName(name);
        const bool made = ::mkdirat(folder.get(), native.constData(), 0777) == 0;
        if (!made && errno != EEXIST)
            return false;
        // Only a folder made here is given away; one that another program made meanwhile is as it is.
        Descriptor next(::openat(folder.get(), native.constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | (made ? O_NOFOLLOW : 0)));
        if (!next.isOpen())
            return false;
        if (made) {
            if (const int error = giveToFolderOwner(next.get(), folder.get())) {
                errno = error;
                return false;
            }
        }
        folder.reset(next.release());
    }
    return true;
}

void Descriptor::reset(int other) {
    if (fd >= 0)
        ::close(fd);
    fd = other;
}

int Descriptor::release() {
    const int kept = fd;
    fd = -1;
    return kept;
}

} // namespace FileIO
