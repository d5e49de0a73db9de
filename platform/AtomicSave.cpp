#include "platform/AtomicSave.h"

#include "platform/FileIO.h"
#include "platform/SaveJournal.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace AtomicSave {

using FileIO::Descriptor;
using FileIO::syncFile;
using FileIO::syncFolderOf;
using FileIO::systemReason;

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
    // Nor for a folder that takes no new file.
    const QByteArray folder = QFile::encodeName(QFileInfo(file.fileName()).absolutePath());
    if (!QFileInfo::exists(file.fileName()) && ::access(folder.constData(), W_OK) != 0)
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

int writeAt(int fd, const char* data, qsizetype size, off_t offset) {
    return FileIO::writeAll(fd, data, size, offset);
}

// Gives back the set-id bits that the kernel takes away when a process without the privilege writes the file,
// where it lets them be given back (to the owner, and set-group-id only for a group it is in).
void keepMode(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) != (old.st_mode & 07777))
        (void)::fchmod(fd, old.st_mode & 07777);
}

// The names of the extended attributes of the file (open as `fd`, or else at `path`), each ended by a zero
// byte; false where they cannot be listed. A file system without extended attributes lists none.
bool attributeNames(int fd, const QByteArray& path, QByteArray& names) {
    for (;;) {
        const ssize_t size =
            fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::llistxattr(path.constData(), nullptr, 0);
        if (size < 0) {
            names.clear();
            return errno == ENOTSUP;
        }
        names.resize(qsizetype(size));
        const ssize_t got = fd >= 0 ? ::flistxattr(fd, names.data(), size_t(size))
                                    : ::llistxattr(path.constData(), names.data(), size_t(size));
        if (got >= 0) {
            names.resize(qsizetype(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

std::optional<QByteArray> attributeValue(int fd, const QByteArray& path, const char* name) {
    for (;;) {
        const ssize_t size =
            fd >= 0 ? ::fgetxattr(fd, name, nullptr, 0) : ::lgetxattr(path.constData(), name, nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(qsizetype(size), Qt::Uninitialized);
        const ssize_t got = fd >= 0 ? ::fgetxattr(fd, name, value.data(), size_t(size))
                                    : ::lgetxattr(path.constData(), name, value.data(), size_t(size));
        if (got >= 0) {
            value.resize(qsizetype(got));
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

QList<QByteArray> splitNames(const QByteArray& names) {
    QList<QByteArray> list = names.split('\0');
    list.removeAll(QByteArray());
    return list;
}

// Gives the new file `made` exactly the extended attributes of the old one at `target`, its access control
// list among them (an attribute like any other), and takes away any it got from its folder's default list.
// 0, or the error number of an attribute that could not be read, given or taken away.
int copyAttributes(const QByteArray& target, int made) {
    // An old file the author may not read still lists its attributes by its name.
    Descriptor old(::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    QByteArray oldNames;
    QByteArray newNames;
    if (!attributeNames(old.get(), target, oldNames) || !attributeNames(made, QByteArray(), newNames))
        return errno ? errno : EIO;
    const QList<QByteArray> keep = splitNames(oldNames);
    for (const QByteArray& name : splitNames(newNames)) {
        if (!keep.contains(name) && ::fremovexattr(made, name.constData()) != 0)
            return errno;
    }
    for (const QByteArray& name : keep) {
        const std::optional<QByteArray> value = attributeValue(old.get(), target, name.constData());
        if (!value)
            return errno ? errno : EIO;
        if (::fsetxattr(made, name.constData(), value->constData(), size_t(value->size()), 0) != 0)
            return errno;
    }
    return 0;
}

enum class Replaced { Done, Refused, NotTheSameFile };

// Writes a new file beside `target` that is the old one in all but its content, and renames it over the old
// one. NotTheSameFile when no new file can be that: the folder takes none or refuses the rename, or the
// owner, group, mode or an extended attribute cannot be given to it.
Replaced replaceKeepingIdentity(const QByteArray& target, const struct stat& old, QByteArrayView bytes,
                                QString& reason) {
    QByteArray temporary = target + ".XXXXXX";
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) {
        reason = systemReason(errno);
        return Replaced::NotTheSameFile;
    }
    const auto discard = [&](int error, Replaced outcome) {
        reason = systemReason(error);
        ::unlink(temporary.constData());
        return outcome;
    };
    if (const int error = writeAt(file.get(), bytes.data(), bytes.size(), 0))
        return discard(error, Replaced::Refused);
    // Owner and group first: changing them clears the set-id bits, which the mode then gives back.
    struct stat made {};
    if (::fstat(file.get(), &made) != 0)
        return discard(errno, Replaced::Refused);
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(file.get(), old.st_uid, old.st_gid) != 0)
        return discard(errno, Replaced::NotTheSameFile);
    // Before the mode: giving an access control list sets the group's bits to its mask, which the old mode
    // holds already; the mode given after it keeps the list's mask as it was.
    if (const int error = copyAttributes(target, file.get()))
        return discard(error, Replaced::NotTheSameFile);
    if (::fchmod(file.get(), old.st_mode & 07777) != 0)
        return discard(errno, Replaced::NotTheSameFile);
    // The kernel drops the set-group-id bit without a word for a group the process is not in.
    if (::fstat(file.get(), &made) != 0)
        return discard(errno, Replaced::Refused);
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid ||
        (made.st_mode & 07777) != (old.st_mode & 07777))
        return discard(EPERM, Replaced::NotTheSameFile);
    if (const int error = syncFile(file.get()))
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

bool writeInPlace(const QByteArray& target, const struct stat& old, QByteArrayView bytes,
                  const SaveOptions& options, QString& reason) {
    if (options.copyFolder.isEmpty()) {
        if (reason.isEmpty())
            reason = QStringLiteral("The file can only be saved by writing into it, and there is no folder "
                                    "for a copy of its content.");
        return false;
    }
    Descriptor file(::open(target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen()) {
        reason = systemReason(errno);
        return false;
    }
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0 || opened.st_dev != old.st_dev || opened.st_ino != old.st_ino) {
        reason = QStringLiteral("The file was replaced while it was being saved.");
        return false;
    }
    QByteArray previous;
    if (const int error = FileIO::readWhole(file.get(), previous)) {
        reason = systemReason(error);
        return false;
    }
    // Before the first byte goes into the file, the next start can finish this save from here, whenever
    // it is cut off.
    SaveJournal::Entry journal;
    if (!journal.open(options.copyFolder, target, opened.st_dev, opened.st_ino, previous, bytes, reason))
        return false;

    int error = 0;
    for (qsizetype written = 0; !error && written < bytes.size();) {
        const qsizetype piece = std::min(inPlacePiece, bytes.size() - written);
        if (options.inPlaceFault)
            error = options.inPlaceFault(written);
        if (error == cutOff) {
            reason = QStringLiteral("The save was cut off.");
            return false;
        }
        if (!error)
            error = writeAt(file.get(), bytes.data() + written, piece, off_t(written));
        written += piece;
    }
    if (!error && ::ftruncate(file.get(), off_t(bytes.size())) != 0)
        error = errno;
    if (!error)
        error = syncFile(file.get());
    if (!error) {
        keepMode(file.get(), old);
        journal.remove();
        return true;
    }
    const bool restored = writeAt(file.get(), previous.constData(), previous.size(), 0) == 0 &&
                          ::ftruncate(file.get(), off_t(previous.size())) == 0 && syncFile(file.get()) == 0;
    keepMode(file.get(), old);
    if (restored) {
        journal.remove();
        // The file is as it was, as after any failed save.
        reason = systemReason(error);
    } else {
        reason = QStringLiteral("%1. The file could not be given its old content back; the next start of the "
                                "program finishes the save, and until then the old content is kept in "
                                "\"%2\".")
                     .arg(systemReason(error), journal.oldCopy());
    }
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
    if (const int error = FileIO::writeAll(fd, piece.data(), piece.size()))
        return fail(error);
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
