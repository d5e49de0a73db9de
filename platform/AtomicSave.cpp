#include "platform/AtomicSave.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicSave {

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes the rename itself durable; a folder that cannot be synced costs nothing but that guarantee.
void syncFolderOf(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

Writer::Writer(const QString& path) : file(path) {}

Writer::~Writer() {
    if (!finished)
        cancel();
}

bool Writer::fail(const QString& why) {
    if (reason.isEmpty())
        reason = why.isEmpty() ? QStringLiteral("Unknown error") : why;
    cancel();
    return false;
}

bool Writer::open() {
    // Unbuffered, so that a write the file system refuses fails at once instead of inside commit().
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    // For a file that may not be written Qt names the file but not the cause; the system says which it is
    // ("Permission denied", "Read-only file system").
    const QByteArray native = QFile::encodeName(file.fileName());
    if (QFileInfo::exists(file.fileName()) && ::access(native.constData(), W_OK) != 0)
        return fail(systemReason(errno));
    return fail(file.errorString());
}

bool Writer::write(QByteArrayView piece) {
    if (finished || !file.isOpen())
        return fail(QStringLiteral("The file is not open for saving."));
    const char* data = piece.data();
    qint64 left = piece.size();
    while (left > 0) {
        const qint64 written = file.write(data, left);
        if (written <= 0)
            return fail(file.errorString());
        data += written;
        left -= written;
    }
    return true;
}

bool Writer::commit() {
    if (finished || !file.isOpen())
        return fail(QStringLiteral("The file is not open for saving."));
    if (!file.flush())
        return fail(file.errorString());
    // A file system that delays allocation may report a full disk only when the data is synced; QSaveFile
    // ignores that result, so it is checked here while the save can still be cancelled.
    if (::fsync(file.handle()) != 0 && errno != EINVAL)
        return fail(systemReason(errno));
    if (!file.commit()) {
        finished = true;
        if (reason.isEmpty())
            reason = file.errorString();
        return false;
    }
    finished = true;
    syncFolderOf(file.fileName());
    return true;
}

void Writer::cancel() {
    if (finished)
        return;
    finished = true;
    if (file.isOpen()) {
        // Committing a cancelled save removes the temporary file and leaves the old one.
        file.cancelWriting();
        (void)file.commit();
    }
}

bool writeFile(const QString& path, QByteArrayView bytes, QString* failureReason) {
    Writer writer(path);
    const bool saved = writer.open() && writer.write(bytes) && writer.commit();
    if (!saved && failureReason)
        *failureReason = writer.failureReason();
    return saved;
}

// QSaveFile resolves a symbolic link and replaces the file it points to, keeping the link; and it gives a new
// file the umask's mode. Neither suits a private file, so the temporary file is made and renamed here: it is
// created owner-only, and the rename replaces whatever entry stands at the path, a link included, without
// following it.
PrivateWriter::PrivateWriter(const QString& path)
    : target(path.isEmpty() ? QByteArray() : QFile::encodeName(QFileInfo(path).absoluteFilePath())) {}

PrivateWriter::~PrivateWriter() {
    cancel();
}

bool PrivateWriter::fail(int error) {
    if (reason.isEmpty())
        reason = systemReason(error);
    cancel();
    return false;
}

bool PrivateWriter::open() {
    if (done || fd >= 0)
        return fail(EINVAL);
    if (target.isEmpty()) {
        reason = QStringLiteral("No file was given.");
        done = true;
        return false;
    }
    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return fail(EISDIR);
        if (S_ISREG(existing.st_mode) && ::access(target.constData(), W_OK) != 0)
            return fail(errno);
    }
    temporary = target + ".XXXXXX";
    fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        temporary.clear();
        return fail(errno);
    }
    // Held until the file is renamed or removed: a start-up clearing away what interrupted saves left sees
    // that this one is alive. A file system without locks costs only that protection.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    // The umask may have taken the owner's own bits away.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        return fail(errno);
    return true;
}

bool PrivateWriter::write(QByteArrayView piece) {
    if (fd < 0 || finished)
        return fail(EBADF);
    const char* data = piece.data();
    qsizetype left = piece.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(written < 0 ? errno : EIO);
        data += written;
        left -= written;
    }
    return true;
}

bool PrivateWriter::finish() {
    if (fd < 0 || finished)
        return fail(EBADF);
    if (::fsync(fd) != 0 && errno != EINVAL)
        return fail(errno);
    finished = true;
    return true;
}

bool PrivateWriter::commit() {
    if (fd < 0 || !finished)
        return fail(EBADF);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);
    done = true;
    const int closing = fd;
    fd = -1;
    temporary.clear();
    // The data reached the disk in finish(); a failure to close now cannot lose it.
    ::close(closing);
    return true;
}

void PrivateWriter::syncFolder() const {
    if (!target.isEmpty())
        syncFolderOf(QFile::decodeName(target));
}

void PrivateWriter::cancel() {
    done = true;
    if (!temporary.isEmpty())
        ::unlink(temporary.constData());
    temporary.clear();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool writePrivateFile(const QString& path, QByteArrayView bytes, QString* failureReason) {
    PrivateWriter writer(path);
    const bool saved = writer.open() && writer.write(bytes) && writer.finish() && writer.commit();
    if (!saved) {
        if (failureReason) {
            const QString why = writer.failureReason();
            *failureReason = why.isEmpty() ? QStringLiteral("Unknown error") : why;
        }
        return false;
    }
    writer.syncFolder();
    return true;
}

int removeLeftTemporaries(const QString& path, qint64 minimumAge) {
    if (path.isEmpty())
        return 0;
    return removeLeftTemporaries(
        path, QFileInfo(path).absoluteDir().entryList(QDir::Files | QDir::Hidden | QDir::System), minimumAge);
}

int removeLeftTemporaries(const QString& path, const QStringList& entries, qint64 minimumAge) {
    if (path.isEmpty())
        return 0;
    const QFileInfo file(path);
    const QDir folder = file.absoluteDir();
    // mkostemp's six characters; anything else beside the file is not ours to remove.
    const QRegularExpression ours(QLatin1Char('^') + QRegularExpression::escape(file.fileName()) +
                                  QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int removed = 0;
    for (const QString& entry : entries) {
        if (!ours.match(entry).hasMatch())
            continue;
        const QByteArray native = QFile::encodeName(folder.filePath(entry));
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        // Under the lock nobody writes it; and the name still stands for the file that was locked.
        struct stat named {};
        const bool leftOver = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                              now - qint64(info.st_mtim.tv_sec) >= minimumAge &&
                              ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                              ::lstat(native.constData(), &named) == 0 && named.st_ino == info.st_ino &&
                              named.st_dev == info.st_dev;
        if (leftOver && ::unlink(native.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace AtomicSave
