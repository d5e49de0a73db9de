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

int putContent(int fd, QByteArrayView bytes, mode_t mode, const std::function<int(qint64)>& beforePiece) {
    constexpr qsizetype piece = 64 * 1024;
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
    if (!error && ::ftruncate(fd, off_t(bytes.size())) != 0)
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
