#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class QFileSystemWatcher;

// A window's file as the window last read or wrote it: its modification time and size, so that a change
// or a deletion by another program is noticed before a save writes over it, and a watch on the file that
// reports such changes as they happen.
class FileOnDisk : public QObject {
    Q_OBJECT
public:
    explicit FileOnDisk(QObject* parent = nullptr);

    enum class Change { None, Changed, Deleted };

    // A file as it was seen at one moment; a file that does not exist has no time and no size.
    struct Stamp {
        bool exists = false;
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const Stamp&) const = default;
    };

    // Takes `path` as it is now for the file the window knows, and watches it.
    void remember(const QString& path);
    // Takes `path` as it was seen earlier (by a window of a program that has ended since), so that a change
    // made meanwhile still counts as one, and watches it.
    void rememberAs(const QString& path, const Stamp& stamp);
    // The file as the window last read or wrote it.
    const Stamp& knownStamp() const { return known; }
    // Knows no file: nothing differs from it until the next remember.
    void forget();
    // How the file differs now from the one remembered.
    Change change() const;
    // Whether the author has already been told of the file as it is now.
    bool toldOfCurrentChange() const;
    void markCurrentChangeTold();

signals:
    // The file was written, replaced or removed, possibly by the window's own save.
    void changedOnDisk();

private:
    Stamp stampNow() const;
    void watch();

    QString path;
    Stamp known;
    Stamp told;
    QFileSystemWatcher* watcher = nullptr;
};
