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
        // Why it could not be read, when opening or reading it failed: the system's words and its number.
        QString failure;
        int error = 0;
        // Not read because of what stands at the name: no regular file (a pipe, a device, a folder), or a
        // file larger than the read was allowed to take.
        bool notRegular = false;
        bool tooLarge = false;
    };
    // The largest file read without the author's say: opening asks first about one of OpeningNotes'
    // large size.
    static constexpr qint64 largestUnasked = qint64(64) * 1024 * 1024 - 1;
    // Reads `path` once, as vorlLibrary::readText does, but looks at what it opened before reading it: a pipe
    // is opened without waiting for a writer, and nothing but a regular file of at most `largest` bytes is
    // read, however the file changed since the caller last looked. `whileReading` runs between the look and
    // the read (a test makes another program write the file in it).
    static Reading read(const QString& path, qint64 largest = largestUnasked,
                        const std::function<void()>& whileReading = {});

    // Takes `path` as it is now, holding `text` (as readText gives it, or with any other line ends: a line
    // end of any kind counts as one), for the file the window knows, and watches it.
    void remember(const QString& path, const QString& text);
    // Takes `path` as it was seen earlier (by a window of a program that has ended since, or before a read
    // began), so that a change made meanwhile still counts as one, and watches it. `text` is what the file
    // held then, when known.
    void rememberAs(const QString& path, const Stamp& stamp, const std::optional<QString>& text = {});
    // The file as the window last read or wrote it.
    const Stamp& knownStamp() const { return known; }
    // Whether `text` (its line ends of any kind) is what the file held when the window last read or wrote
    // it.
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
    static size_t digestOf(QStringView text);
    void watch();

    QString path;
    Stamp known;
    std::optional<size_t> knownText;
    Stamp told;
    QFileSystemWatcher* watcher = nullptr;
};
