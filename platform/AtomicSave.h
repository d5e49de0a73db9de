#pragma once

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

#include <functional>

// Saving a file so that afterwards it is either the whole new content or the old file byte for byte, and the
// caller learns which, with the platform's reason when the save failed ("No space left on device").
//
// QSaveFile alone is not enough: it buffers small writes, so a write that the disk refuses fails only while
// it commits, and there it still renames the cut-off temporary file over the old one and reports success.
// Here every byte reaches the file system before the commit, the data is synced, and any failure on the way
// discards the temporary file instead of committing it.
namespace AtomicSave {

// How writeFile may save into a file that a new file cannot stand in for.
struct SaveOptions {
    // A folder of the author's alone where a save that writes into the file itself first keeps its journal
    // (see SaveJournal): the file's old content and the new one; it is made (mode 0700, see
    // PrivateFolder::make) when such a save needs it. Without one, such a save is refused.
    QString copyFolder;
    // For tests: called before each piece written into the file itself, with how many bytes of the new
    // content are in it already; an error number other than 0 makes that piece fail with it, and `cutOff`
    // stops the save there as a crash would, leaving the file and the journal as they are.
    std::function<int(qint64 written)> inPlaceFault;
};

// What inPlaceFault returns to cut a save off.
constexpr int cutOff = -1;

// Replaces the whole content of `path` with `bytes` (creating the file when it does not exist). Returns true
// when the new content is in place. On failure the file at `path` is left as it was (or still absent), no
// temporary file stays behind, and `*failureReason` (when given) receives the reason. A file that exists but
// may not be written is refused.
//
// A save changes the file's content and nothing else about it. Where it can, it writes a new file beside the
// old one, gives it the old one's owner, group, extended attributes (its access control list among them) and
// every mode bit, and renames it over the old one, so that a crash leaves one or the other whole. Where a new
// file cannot be the same file (the file has more than one name, its owner, group or an attribute cannot be
// given to a new file, the folder takes no new file or forbids the rename), it writes into the existing file
// itself: first a synced journal in `options.copyFolder` (the old content and the new), then the new content,
// synced and cut to its length, and the journal goes. Should the write fail, the old content is written back
// and the journal goes too; should that fail as well, or the process end midway, the next start finishes the
// save from the journal (SaveJournal::repairCutOffSaves).
[[nodiscard]] bool writeFile(const QString& path, QByteArrayView bytes, QString* failureReason = nullptr,
                             const SaveOptions& options = {});

// The same for a file that is the author's alone (preferences, spelling words, backup copies): whatever the
// process's umask, the new file may be read and written by its owner only (mode 0600). A symbolic link at
// `path` is replaced by the regular file, never written through, so that a link placed there cannot redirect
// the save to another file. A regular file that exists but may not be written, or a folder at `path`, is not
// replaced.
[[nodiscard]] bool writePrivateFile(const QString& path, QByteArrayView bytes,
                                    QString* failureReason = nullptr);

// The private save in steps, for a writer that decides only at the end whether the new file may take the
// name (a backup copy that the author's Save has made stale meanwhile must not): open, write, finish (the
// bytes reach the disk), then commit or cancel. While it is open the temporary file beside the target
// ("<name>.XXXXXX", mode 0600) is locked (flock), so that removeLeftTemporaries never takes a file that a
// live write still fills. A writer destroyed without a successful commit removes its temporary file.
class PrivateWriter {
public:
    explicit PrivateWriter(const QString& path);
    ~PrivateWriter();
    PrivateWriter(const PrivateWriter&) = delete;
    PrivateWriter& operator=(const PrivateWriter&) = delete;

    // Starts the temporary file. A regular file at the path that may not be written, or a folder there,
    // refuses the save.
    [[nodiscard]] bool open();
    [[nodiscard]] bool write(QByteArrayView piece);
    // Makes everything written reach the disk (a full disk that delays allocation fails here).
    [[nodiscard]] bool finish();
    // Puts the finished file in place of whatever stands at the path (a link is replaced, not followed).
    // The folder is not synced here: call syncFolder() after, outside any lock the caller holds.
    [[nodiscard]] bool commit();
    // Makes the commit itself durable.
    void syncFolder() const;
    // Removes the temporary file; whatever stands at the path stays.
    void cancel();

    QString failureReason() const { return reason; }

private:
    bool fail(int error);

    QByteArray target;
    QByteArray temporary;
    int fd = -1;
    bool finished = false;
    bool done = false;
    QString reason;
};

// Removes what interrupted private saves of `path` left behind: the temporary files "<name>.XXXXXX" beside
// it (six letters or digits) that are regular files, that no live write holds locked, and that were last
// written `minimumAge` seconds ago or longer (a write that has only just made its file has not locked it
// yet). Nothing else is touched. Returns how many were removed.
int removeLeftTemporaries(const QString& path, qint64 minimumAge = 60);
// As above, looking only among `folderEntries`, names of the folder's entries that the caller listed once
// for many files: listing a large folder again for each of them would cost the square of its size.
int removeLeftTemporaries(const QString& path, const QStringList& folderEntries, qint64 minimumAge = 60);

// The same for content that arrives in pieces, such as a download: open, write the pieces, then commit.
// Until commit succeeds the old file is untouched; a writer destroyed without a successful commit discards
// what it wrote.
class Writer {
public:
    explicit Writer(const QString& path);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Starts the temporary file beside the target.
    [[nodiscard]] bool open();
    // Appends a piece; a failed piece cancels the save.
    [[nodiscard]] bool write(QByteArrayView piece);
    // Puts the new file in place of the old one once everything written has reached the disk.
    [[nodiscard]] bool commit();
    // Discards everything written; the old file stays.
    void cancel();

    // The reason of the first failure, empty while nothing failed.
    QString failureReason() const { return reason; }

private:
    bool fail(const QString& why);

    QSaveFile file;
    QString reason;
    bool finished = false;
};

} // namespace AtomicSave
