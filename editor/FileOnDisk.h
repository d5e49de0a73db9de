#pragma once

#include "app/vorlLibrary.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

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
    static Stamp stampOf(const QString& path);

    // A document file read whole, as a window shows it.
    struct Reading {
        bool ok = false;
        QString text;
        vorlLibrary::TextDecoding decoding;
        // The file as it was before the text was read from it: should another program write it during the
        // read, the file is newer than this stamp, so its change is noticed like any later one.
        Stamp stamp;
        // Why it could not be read, when a read began and failed.
        QString failure;
    };
    // Reads `path` as vorlLibrary::readText does. A file that changes while it is read (another program
    // writing it) is read again, a few times at most.
    static Reading read(const QString& path);
    // As read, with `readOnce` for each read of the text (a test makes another program write the file in it).
    static Reading read(const QString& path, const std::function<Reading(const QString&)>& readOnce);

    // Takes `path` as it is now, holding `text` (as readText gives it), for the file the window knows, and
    // watches it.
    void remember(const QString& path, const QString& text);
    // Takes `path` as it was seen earlier (by a window of a program that has ended since, or before a read
    // began), so that a change made meanwhile still counts as one, and watches it. `text` is what the file
    // held then, when known.
    void rememberAs(const QString& path, const Stamp& stamp, const std::optional<QString>& text = {});
    // The file as the window last read or wrote it.
    const Stamp& knownStamp() const { return known; }
    // Whether `text` (as readText gives it) is what the file held when the window last read or wrote it.
    bool heldText(const QString& text) const;
    // Knows no file: nothing differs from it until the next remember.
    void forget();
    // How the file differs now from the one remembered.
    Change change() const;
    // Whether the author has already been told of the file as it is now.
    bool toldOfCurrentChange() const;
    void markCurrentChangeTold();

signals:
    // The file was written, replaced or removed, possibly by the window's own save, or came back after it
    // was removed.
    void changedOnDisk();

private:
    static size_t digestOf(const QString& text);
    void watch();

    QString path;
    Stamp known;
    std::optional<size_t> knownText;
    Stamp told;
    QFileSystemWatcher* watcher = nullptr;
};
