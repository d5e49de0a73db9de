#include "editor/FileOnDisk.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

FileOnDisk::FileOnDisk(QObject* parent) : QObject(parent), watcher(new QFileSystemWatcher(this)) {
    connect(watcher, &QFileSystemWatcher::fileChanged, this, [this] {
        // A program that saves by writing a new file and renaming it over the old one ends the watch on
        // the old file: the name is watched again.
        watch();
        emit changedOnDisk();
    });
}

void FileOnDisk::remember(const QString& file) {
    if (file != path)
        forget();
    path = file;
    known = stampNow();
    told = known;
    watch();
}

void FileOnDisk::rememberAs(const QString& file, const Stamp& stamp) {
    remember(file);
    known = told = stamp;
}

void FileOnDisk::forget() {
    if (!watcher->files().isEmpty())
        watcher->removePaths(watcher->files());
    path.clear();
    known = told = Stamp();
}

FileOnDisk::Change FileOnDisk::change() const {
    if (path.isEmpty())
        return Change::None;
    const Stamp now = stampNow();
    if (now == known)
        return Change::None;
    return now.exists ? Change::Changed : Change::Deleted;
}

bool FileOnDisk::toldOfCurrentChange() const {
    return path.isEmpty() || stampNow() == told;
}

void FileOnDisk::markCurrentChangeTold() {
    told = stampNow();
}

FileOnDisk::Stamp FileOnDisk::stampNow() const {
    QFileInfo info(path);
    info.setCaching(false);
    if (!info.exists())
        return Stamp();
    return Stamp{true, info.lastModified(), info.size()};
}

void FileOnDisk::watch() {
    if (!path.isEmpty() && !watcher->files().contains(path) && QFileInfo::exists(path))
        watcher->addPath(path);
}
