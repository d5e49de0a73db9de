#include "dialogs/DownloadTarget.h"

#include "dialogs/UpdateFeed.h"
#include "platform/FileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace {

// Enough for any folder a person keeps; past it something is wrong and looping on would not help.
constexpr int maxAttempts = 1000;

using FileIO::systemReason;

// A new file only: a name that is taken, by a file or by a link, is never opened.
int createExclusive(const QByteArray& path) {
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// Gives `from` the name `to` unless an entry has that name; 0 or the reason. Where the file system cannot
// rename without replacing, the name is claimed first by creating it exclusively and the finished file
// then renamed over that empty claim, which leaves it empty for no longer than one rename.
int placeWithoutReplacing(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    const int claim = createExclusive(to);
    if (claim < 0)
        return errno;
    ::close(claim);
    if (::rename(from.constData(), to.constData()) != 0) {
        const int error = errno;
        ::unlink(to.constData());
        return error;
    }
    return 0;
}

} // namespace

DownloadTarget::~DownloadTarget() {
    discard();
}

bool DownloadTarget::fail(int error, QString* reason) {
    *reason = systemReason(error);
    discard();
    return false;
}

bool DownloadTarget::open(const QString& folderIn, const QString& nameIn, QString* error) {
    discard();
    saved.clear();
    if (!QFileInfo(folderIn).isDir()) {
        *error = QStringLiteral("The folder \u201c%1\u201d does not exist.")
                     .arg(QDir::toNativeSeparators(folderIn));
        return false;
    }
    folder = QDir(folderIn).absolutePath();
    name = nameIn;
    // Hidden, and named apart from any download, so that nobody takes it for the file while it grows.
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        const QString candidate = QDir(folder).filePath(
            QStringLiteral(".quorvel-download-%1.part")
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        descriptor = createExclusive(QFile::encodeName(candidate));
        if (descriptor >= 0) {
            temporary = candidate;
            return true;
        }
        if (errno != EEXIST)
            return fail(errno, error);
    }
    return fail(EEXIST, error);
}

bool DownloadTarget::write(const QByteArray& bytes, QString* error) {
    if (descriptor < 0) {
        *error = QStringLiteral("The download file is not open.");
        return false;
    }
    if (const int failed = FileIO::writeAll(descriptor, bytes.constData(), bytes.size()))
        return fail(failed, error);
    return true;
}

bool DownloadTarget::commit(QString* error) {
    if (descriptor < 0) {
        *error = QStringLiteral("The download file is not open.");
        return false;
    }
    // A file system that delays allocation may report a full disk only now, while the file can still be
    // given up.
    if (const int failed = FileIO::syncFile(descriptor))
        return fail(failed, error);
    const int fd = std::exchange(descriptor, -1);
    if (::close(fd) != 0)
        return fail(errno, error);
    const QByteArray from = QFile::encodeName(temporary);
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        const QString candidate = QDir(folder).filePath(UpdateRules::numberedFileName(name, attempt));
        const int placed = placeWithoutReplacing(from, QFile::encodeName(candidate));
        if (placed == EEXIST)
            continue;
        if (placed != 0)
            return fail(placed, error);
        temporary.clear();
        saved = candidate;
        FileIO::syncFolder(folder);
        return true;
    }
    *error = QStringLiteral("Too many files named \u201c%1\u201d already.").arg(name);
    discard();
    return false;
}

void DownloadTarget::discard() {
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (!temporary.isEmpty()) {
        ::unlink(QFile::encodeName(temporary).constData());
        temporary.clear();
    }
}
