#pragma once

#include <QString>

#include <memory>

class QByteArray;
namespace AtomicSave {
class Writer;
}

// The file a download is written into, through the whole-file writer (AtomicSave::Kind::NewFile): the bytes
// go to a hidden temporary file in the download folder as they arrive; only once the whole download has been
// written and synced does the file take its name, the first of "name", "name (2)", "name (3)" ... that
// nothing in the folder has, in one step that never replaces an entry. So the name shows either nothing or
// the whole file, a failed or cancelled download leaves nothing behind, and nothing the user already has is
// ever replaced.
class DownloadTarget {
public:
    DownloadTarget();
    ~DownloadTarget();
    DownloadTarget(const DownloadTarget&) = delete;
    DownloadTarget& operator=(const DownloadTarget&) = delete;

    // Starts the temporary file in `folder` for a download to be saved as `name`. False with `error` set
    // when the folder cannot take it.
    bool open(const QString& folder, const QString& name, QString* error);
    bool isOpen() const;
    // False with `error` set when the bytes could not all be written; the file is then given up.
    bool write(const QByteArray& bytes, QString* error);
    // Syncs the file and gives it its name. On failure the file is given up and `error` says why.
    bool commit(QString* error);
    // Gives up the file, unless it has been committed.
    void discard();

    // The full path the committed file has; empty until then.
    QString path() const { return saved; }

private:
    bool failed(QString* error);

    std::unique_ptr<AtomicSave::Writer> writer;
    QString saved;
};
