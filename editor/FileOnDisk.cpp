#include "editor/FileOnDisk.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHashFunctions>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileOnDisk::FileOnDisk(QObject* parent) : QObject(parent), watcher(new QFileSystemWatcher(this)) {
    connect(watcher, &QFileSystemWatcher::fileChanged, this, [this] {
        // A program that saves by writing a new file and renaming it over the old one ends the watch on
        // the old file: the name is watched again.
        watch();
        emit changedOnDisk();
    });
    // While the file is gone its folder is watched, so that its return (a checkout, a move undone) is seen.
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (path.isEmpty() || !QFileInfo::exists(path))
            return;
        watch();
        emit changedOnDisk();
    });
}

namespace {

FileOnDisk::Stamp stampFrom(const struct stat& status) {
    // Whole milliseconds, as a stamp that a backup copy's note keeps.
    const qint64 milliseconds = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return FileOnDisk::Stamp{true, QDateTime::fromMSecsSinceEpoch(milliseconds), qint64(status.st_size)};
}

} // namespace

FileOnDisk::Stamp FileOnDisk::stampOf(const QString& file) {
    struct stat status {};
    if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &status) != 0)
        return Stamp();
    return stampFrom(status);
}

FileOnDisk::Reading FileOnDisk::read(const QString& file, qint64 largest,
                                     const std::function<void()>& whileReading) {
    Reading reading;
    if (file.isEmpty())
        return reading;
    // Without waiting: opening a pipe for reading waits for a writer, for good when there is none.
    const int descriptor =
        ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        reading.error = errno;
        reading.failure = QString::fromLocal8Bit(std::strerror(reading.error));
        reading.stamp = stampOf(file);
        return reading;
    }
    const auto closing = qScopeGuard([descriptor] { ::close(descriptor); });
    struct stat before {};
    if (::fstat(descriptor, &before) != 0) {
        reading.error = errno;
        reading.failure = QString::fromLocal8Bit(std::strerror(reading.error));
        return reading;
    }
    reading.stamp = stampFrom(before);
    if (!S_ISREG(before.st_mode)) {
        reading.notRegular = true;
        return reading;
    }
    if (before.st_size > largest) {
        reading.tooLarge = true;
        return reading;
    }
    if (whileReading)
        whileReading();

    // Up to the bound and one byte more, which shows a file that grew past it while it was read.
    QByteArray bytes;
    bytes.reserve(qsizetype(before.st_size) + 1);
    char piece[64 * 1024];
    for (;;) {
        const qint64 wanted = qMin<qint64>(sizeof piece, largest + 1 - bytes.size());
        if (wanted <= 0) {
            reading.tooLarge = true;
            return reading;
        }
        const ssize_t got = ::read(descriptor, piece, size_t(wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reading.error = errno;
            reading.failure = QString::fromLocal8Bit(std::strerror(reading.error));
            return reading;
        }
        if (got == 0)
            break;
        bytes.append(piece, got);
    }
    reading.text = vorlLibrary::decodeText(bytes, &reading.decoding);
    reading.ok = true;
    return reading;
}

void FileOnDisk::remember(const QString& file, const QString& text) {
    rememberAs(file, stampOf(file), text);
}

void FileOnDisk::rememberAs(const QString& file, const Stamp& stamp, const std::optional<QString>& text) {
    if (file != path)
        forget();
    path = file;
    known = told = stamp;
    knownText = text ? std::optional<size_t>(digestOf(*text)) : std::nullopt;
    watch();
}

bool FileOnDisk::heldText(const QString& text) const {
    return knownText && *knownText == digestOf(text);
}

void FileOnDisk::forget() {
    const QStringList watched = watcher->files() + watcher->directories();
    if (!watched.isEmpty())
        watcher->removePaths(watched);
    path.clear();
    known = told = Stamp();
    knownText.reset();
}

FileOnDisk::Change FileOnDisk::change() const {
    if (path.isEmpty())
        return Change::None;
    const Stamp now = stampOf(path);
    if (now == known)
        return Change::None;
    return now.exists ? Change::Changed : Change::Deleted;
}

bool FileOnDisk::toldOfCurrentChange() const {
    return path.isEmpty() || stampOf(path) == told;
}

void FileOnDisk::markCurrentChangeTold() {
    told = stampOf(path);
}

size_t FileOnDisk::digestOf(QStringView text) {
    // Compared within one run only: no digest is ever stored. Line by line, each line end of any kind (LF,
    // CR LF, CR) taken alike, so that the document's own text (paragraphs ended by CR) and the same text
    // read back from its file agree without a converted copy of either.
    size_t digest = 0;
    qsizetype start = 0;
    // The next CR and LF at or after `start`, each found once.
    qsizetype nextReturn = text.indexOf(u'\r');
    qsizetype nextFeed = text.indexOf(u'\n');
    for (;;) {
        const qsizetype end = nextReturn < 0 ? nextFeed
                              : nextFeed < 0 ? nextReturn
                                             : qMin(nextReturn, nextFeed);
        if (end < 0)
            return qHash(text.sliced(start), digest);
        // The line's length marks its end: a text with one more empty line differs.
        digest = qHash(qsizetype(end - start), qHash(text.sliced(start, end - start), digest));
        start = end + 1;
        if (end == nextReturn && start < text.size() && text[start] == u'\n')
            ++start;
        if (nextReturn >= 0 && nextReturn < start)
            nextReturn = text.indexOf(u'\r', start);
        if (nextFeed >= 0 && nextFeed < start)
            nextFeed = text.indexOf(u'\n', start);
    }
}

void FileOnDisk::watch() {
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo::exists(path)) {
        if (!watcher->files().contains(path))
            watcher->addPath(path);
        if (watcher->directories().contains(folder))
            watcher->removePath(folder);
    } else if (!watcher->directories().contains(folder) && QFileInfo(folder).isDir()) {
        watcher->addPath(folder);
    }
}
