#pragma once

#include <QString>

#include <memory>

class QByteArray;
namespace AtomicSave {
class Writer;
}

// The file a download is written into. It takes a name that no file in the folder has yet (adding a
// number when needed) and reserves it at once, so that nothing the user already has is ever replaced; the
// bytes go to a temporary file that takes the name only when the whole download has been written and
// flushed, so a failed or cancelled download leaves no partial file behind.
class DownloadTarget {
public:
    DownloadTarget();
    ~DownloadTarget();
    DownloadTarget(const DownloadTarget&) = delete;
    DownloadTarget& operator=(const DownloadTarget&) = delete;

    // Reserves a free name in `folder` for `name` and opens the file. False with `error` set when the
    // folder cannot take it.
    bool open(const QString& folder, const QString& name, QString* error);
    bool isOpen() const { return file != nullptr; }
    // False with `error` set when the bytes could not all be written; the file and its name are then given
    // up.
    bool write(const QByteArray& bytes, QString* error);
    // Flushes, checks and puts the file in place under its reserved name. On failure the reserved name is
    // given up again and `error` says why.
    bool commit(QString* error);
    // Gives up the file and its reserved name, unless it has been committed.
    void discard();

    // The full path of the reserved name, which the committed file keeps.
    QString path() const { return reserved; }

private:
    QString reserved;
    bool committed = false;
    std::unique_ptr<AtomicSave::Writer> file;
};
