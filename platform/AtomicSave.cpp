#include "platform/AtomicSave.h"

#include "platform/PrivateFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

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

namespace {

// The pieces an in-place write goes in; a failure between two of them is what the old content is kept for.
constexpr qsizetype inPlacePiece = 64 * 1024;

// Writes all of `size` bytes at `offset`; 0, or the error number of the write that failed.
int writeAt(int fd, const char* data, qsizetype size, off_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(size), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        data += written;
        size -= written;
        offset += written;
    }
    return 0;
}

int syncFile(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

// The whole content of the open file, read from its start; 0, or the error number of the read that failed.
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

// Gives back the set-id bits that the kernel takes away when a process without the privilege writes the file,
// where it lets them be given back (to the owner, and set-group-id only for a group it is in).
void keepMode(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) != (old.st_mode & 07777))
        (void)::fchmod(fd, old.st_mode & 07777);
}

struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

enum class Replaced { Done, Refused, NotTheSameFile };

// Writes a new file beside `target` that is the old one in all but its content, and renames it over the old
// one. NotTheSameFile when no new file can be that: the folder takes none or refuses the rename, or the
// owner, group or mode cannot be given to it.
Replaced replaceKeepingIdentity(const QByteArray& target, const struct stat& old, QByteArrayView bytes,
                                QString& reason) {
    QByteArray temporary = target + ".XXXXXX";
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.fd < 0) {
        reason = systemReason(errno);
        return Replaced::NotTheSameFile;
    }
    const auto discard = [&](int error, Replaced outcome) {
        reason = systemReason(error);
        ::unlink(temporary.constData());
        return outcome;
    };
    if (const int error = writeAt(file.fd, bytes.data(), bytes.size(), 0))
        return discard(error, Replaced::Refused);
    // Owner and group first: changing them clears the set-id bits, which the mode then gives back.
    struct stat made {};
    if (::fstat(file.fd, &made) != 0)
        return discard(errno, Replaced::Refused);
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(file.fd, old.st_uid, old.st_gid) != 0)
        return discard(errno, Replaced::NotTheSameFile);
    if (::fchmod(file.fd, old.st_mode & 07777) != 0)
        return discard(errno, Replaced::NotTheSameFile);
    // The kernel drops the set-group-id bit without a word for a group the process is not in.
    if (::fstat(file.fd, &made) != 0)
        return discard(errno, Replaced::Refused);
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid ||
        (made.st_mode & 07777) != (old.st_mode & 07777))
        return discard(EPERM, Replaced::NotTheSameFile);
    if (const int error = syncFile(file.fd))
        return discard(error, Replaced::Refused);
    if (::rename(temporary.constData(), target.constData()) != 0) {
        // A sticky folder lets only the file's owner replace it; a file mounted on its name cannot be.
        const int error = errno;
        return discard(error, error == EPERM || error == EACCES || error == EBUSY ? Replaced::NotTheSameFile
                                                                                  : Replaced::Refused);
    }
    syncFolderOf(QFile::decodeName(target));
    return Replaced::Done;
}

// A synced copy of `content` in `folder`, of the author's alone, named after `target`; its path, or the empty
// text with the reason.
QString keepCopy(const QString& folder, const QByteArray& target, const QByteArray& content,
                 QString& reason) {
    QString made;
    if (!PrivateFolder::make(folder, &made)) {
        reason = QStringLiteral("No copy of its content could be kept in \"%1\": %2").arg(folder, made);
        return QString();
    }
    const QFileInfo file(QFile::decodeName(target));
    const QByteArray suffix =
        file.suffix().isEmpty() ? QByteArray() : QFile::encodeName(QLatin1Char('.') + file.suffix());
    QByteArray name =
        QFile::encodeName(QDir(folder).filePath(file.completeBaseName().left(100))) + " XXXXXX" + suffix;
    const auto fail = [&](int error) {
        reason = QStringLiteral("No copy of its content could be kept in \"%1\": %2")
                     .arg(folder, systemReason(error));
        return QString();
    };
    Descriptor copy(::mkostemps(name.data(), int(suffix.size()), O_CLOEXEC));
    if (copy.fd < 0)
        return fail(errno);
    int error = ::fchmod(copy.fd, S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
    if (!error)
        error = writeAt(copy.fd, content.constData(), content.size(), 0);
    if (!error)
        error = syncFile(copy.fd);
    if (error) {
        ::unlink(name.constData());
        return fail(error);
    }
    const QString path = QFile::decodeName(name);
    syncFolderOf(path);
    return path;
}

bool writeInPlace(const QByteArray& target, const struct stat& old, QByteArrayView bytes,
                  const SaveOptions& options, QString& reason) {
    if (options.copyFolder.isEmpty()) {
        if (reason.isEmpty())
            reason = QStringLiteral("The file can only be saved by writing into it, and there is no folder "
                                    "for a copy of its content.");
        return false;
    }
    Descriptor file(::open(target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.fd < 0) {
        reason = systemReason(errno);
        return false;
    }
    struct stat opened {};
    if (::fstat(file.fd, &opened) != 0 || opened.st_dev != old.st_dev || opened.st_ino != old.st_ino) {
        reason = QStringLiteral("The file was replaced while it was being saved.");
        return false;
    }
    QByteArray previous;
    if (const int error = readWhole(file.fd, previous)) {
        reason = systemReason(error);
        return false;
    }
    const QString copy = keepCopy(options.copyFolder, target, previous, reason);
    if (copy.isEmpty())
        return false;

    int error = 0;
    for (qsizetype written = 0; !error && written < bytes.size();) {
        const qsizetype piece = std::min(inPlacePiece, bytes.size() - written);
        if (options.inPlaceFault)
            error = options.inPlaceFault(written);
        if (!error)
            error = writeAt(file.fd, bytes.data() + written, piece, off_t(written));
        written += piece;
    }
    if (!error && ::ftruncate(file.fd, off_t(bytes.size())) != 0)
        error = errno;
    if (!error)
        error = syncFile(file.fd);
    if (!error) {
        keepMode(file.fd, old);
        ::unlink(QFile::encodeName(copy).constData());
        return true;
    }
    const bool restored = writeAt(file.fd, previous.constData(), previous.size(), 0) == 0 &&
                          ::ftruncate(file.fd, off_t(previous.size())) == 0 && syncFile(file.fd) == 0;
    keepMode(file.fd, old);
    reason = restored
                 ? QStringLiteral("%1. The file holds its old content again, and a copy of it is kept in "
                                  "\"%2\".")
                       .arg(systemReason(error), copy)
                 : QStringLiteral("%1. The file could not be given its old content back; that content is "
                                  "kept in \"%2\".")
                       .arg(systemReason(error), copy);
    return false;
}

bool save(const QString& path, QByteArrayView bytes, const SaveOptions& options, QString& reason) {
    const QByteArray named =
        path.isEmpty() ? QByteArray() : QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat old {};
    // A link is followed: the file it names is saved and the link stays. What is not a regular file yet (a
    // new file, a device) is written as it always was.
    if (named.isEmpty() || ::stat(named.constData(), &old) != 0 || !S_ISREG(old.st_mode)) {
        Writer writer(path);
        if (writer.open() && writer.write(bytes) && writer.commit())
            return true;
        reason = writer.failureReason();
        return false;
    }
    char* resolved = ::realpath(named.constData(), nullptr);
    if (!resolved) {
        reason = systemReason(errno);
        return false;
    }
    const QByteArray target(resolved);
    std::free(resolved);
    if (::access(target.constData(), W_OK) != 0) {
        reason = systemReason(errno);
        return false;
    }
    // A second name of the file would keep the old content under a new file.
    if (old.st_nlink <= 1) {
        switch (replaceKeepingIdentity(target, old, bytes, reason)) {
        case Replaced::Done:
            return true;
        case Replaced::Refused:
            return false;
        case Replaced::NotTheSameFile:
            break;
        }
    }
    return writeInPlace(target, old, bytes, options, reason);
}

} // namespace

bool writeFile(const QString& path, QByteArrayView bytes, QString* failureReason,
               const SaveOptions& options) {
    QString reason;
    if (save(path, bytes, options, reason))
        return true;
    if (failureReason)
        *failureReason = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
    return false;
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
