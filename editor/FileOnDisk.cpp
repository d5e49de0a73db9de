#include "editor/FileOnDisk.h"

#include "platform/IOFailure.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHashFunctions>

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

FileOnDisk::Stamp FileOnDisk::stampOf(const QString& file) {
    QFileInfo info(file);
    info.setCaching(false);
    if (file.isEmpty() || !info.exists())
        return Stamp();
    return Stamp{true, info.lastModified(), info.size()};
}

FileOnDisk::Reading FileOnDisk::read(const QString& file) {
    return read(file, [](const QString& path) {
        Reading reading;
        try {
            reading.text = vorlLibrary::readText(path, nullptr, &reading.ok, &reading.decoding);
        } catch (const IOFailure& failure) {
            reading.ok = false;
            reading.failure = QString::fromUtf8(failure.what());
        }
        return reading;
    });
}

FileOnDisk::Reading FileOnDisk::read(const QString& file,
                                     const std::function<Reading(const QString&)>& readOnce) {
    Reading reading;
    // Three tries: a file still changing after them is taken as read, and its change is noticed later.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Stamp before = stampOf(file);
        reading = readOnce(file);
        reading.stamp = before;
        if (stampOf(file) == before)
            break;
    }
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

size_t FileOnDisk::digestOf(const QString& text) {
    // Compared within one run only: no digest is ever stored.
    return qHash(text, size_t(0));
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
