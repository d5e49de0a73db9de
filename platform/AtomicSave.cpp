#include "platform/AtomicSave.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
bool writePrivateFile(const QString& path, QByteArrayView bytes, QString* failureReason) {
    const auto fail = [failureReason](const QString& why) {
        if (failureReason)
            *failureReason = why.isEmpty() ? QStringLiteral("Unknown error") : why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file was given."));
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return fail(systemReason(EISDIR));
        if (S_ISREG(existing.st_mode) && ::access(target.constData(), W_OK) != 0)
            return fail(systemReason(errno));
    }

    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(systemReason(errno));
    const auto discard = [&](int error, bool open) {
        if (open)
            ::close(fd);
        ::unlink(temporary.constData());
        return fail(systemReason(error));
    };
    // The umask may have taken the owner's own bits away.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        return discard(errno, true);
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return discard(written < 0 ? errno : EIO, true);
        data += written;
        left -= written;
    }
    if (::fsync(fd) != 0 && errno != EINVAL)
        return discard(errno, true);
    if (::close(fd) != 0)
        return discard(errno, false);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return discard(errno, false);
    syncFolderOf(path);
    return true;
}

} // namespace AtomicSave
