#include "platform/FileIO.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
