#pragma once

#include "platform/FileIO.h"
#include "platform/Unfinished.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace SaveJournal {
class Temporary;
}

// The one writer of whole files: afterwards a file is either the whole new content or what it was before,
// byte for byte, and the caller learns which, with the platform's reason when the save failed ("No space
// left on device"). Every byte reaches the file system and is synced before the file takes its name, and any
// failure on the way discards the new content instead of putting it in place. (QSaveFile is not used: it
// buffers small writes, so that a write the disk refuses fails only while it commits, and there it still
// renames the cut-off file over the old one and reports success.)
namespace AtomicSave {

// What the file at the path is after the save, which decides how the new content takes its place.
enum class Kind {
    // A file of the author's that stays the same file: a save changes its content and nothing else. A link
    // at the path is followed, and the file keeps its other names, owner, group, extended attributes (its
    // access control list among them) and every mode bit. Where a new file can be all that, the content is
    // written into a new file beside it that is renamed over it, so that a crash leaves one or the other
    // whole. Where it cannot (the file has more than one name, its owner, group or an attribute cannot be
    // given to a new file, the folder takes no new file or forbids the rename), the content goes into the
    // file itself: first a synced journal in `copyFolder` (the old content and the new), then the new
    // content, synced and cut to its length, and the journal goes. Should that write fail, the old content
    // is written back; should that fail as well, or the process end midway, the next start finishes the
    // save from the journal (SaveJournal::repairCutOffSaves). A file that does not exist yet is made with
    // the mode the umask gives, where the path (or the end of the links at the path) names nothing, and only
    // while nothing stands there. Anything but a regular file at the path or at the end of its links (a
    // device, a pipe, a socket, a folder) is refused, never replaced nor written into. A link is followed
    // only where the system's rule for shared folders lets it (see refusedLink). Once the links are followed,
    // every step of the save goes through the folder they led to, open, and never through the path again:
    // a folder on the way that is replaced by a link afterwards, whatever the system's own rule for links,
    // cannot send the content anywhere else (a write into the file itself is refused then, as its journal
    // knows the file by its path). A new file is the running user's, except in a folder of hers where the
    // program runs with her folders (root with her HOME, see FileIO::giveToFolderOwner): there it is given
    // to her.
    SameFile,
    // A file that is the author's alone (preferences, spelling words, backup copies): whatever the umask it
    // may be read and written by its owner only (mode 0600), and a symbolic link at the path is replaced by
    // the regular file, never written through, so that a link placed there cannot redirect the save to
    // another file. A regular file that may not be written, a folder, a device, a pipe or a socket at the
    // path is not replaced. In a folder of the running user's the new file is hers, whoever owned the one it
    // replaces, even one she may not write (a file a program run as root left there); elsewhere a file
    // replaced stays its owner's and in its group (a program run as root that saves her preferences leaves
    // them hers), or is not replaced. A new one is given to her as a SameFile's is.
    Private,
    // A new file that never replaces anything (a download): it takes the first of the path and then
    // `otherName`'s names that nothing in the folder has, in one step, so that a name shows either nothing
    // or the whole file. While it is written it is a hidden file beside them. It is given to her as a
    // SameFile's is.
    NewFile,
};

// How a file is written.
struct SaveOptions {
    Kind kind = Kind::SameFile;
    // SameFile: a folder of the author's alone where a save that writes into the file itself first keeps its
    // journal (see SaveJournal); it is made (mode 0700, see PrivateFolder::make) when such a save needs it.
    // Without one, such a save is refused.
    QString copyFolder;
    // SameFile, for tests: called before each piece written into the file itself, with how many bytes of
    // the new content are in it already; an error number other than 0 makes that piece fail with it, and
    // `cutOff` stops the save there as a crash would, leaving the file and the journal as they are.
    std::function<int(qint64 written)> inPlaceFault;
    // NewFile: the name of the file, in the path's folder, to try when `attempt` - 1 names were taken, for
    // attempts from 2 on. Without it only the path itself is tried.
    std::function<QString(int attempt)> otherName;
    // For tests: called once the folder the file goes into is found (the links on the way followed) and
    // open, before anything in it is looked at or made. Whatever is put at the folder's path from then on
    // takes no part in the save.
    std::function<void()> folderFound{};
    // For tests: called on the way to a new file's place, once its content is written and before it is
    // synced, where a slow disk (a USB stick, a network folder) holds a save longest.
    std::function<void()> beforeSync{};
};

// What inPlaceFault returns to cut a save off.
constexpr int cutOff = FileIO::stopped;

// Replaces the whole content of `path` with `bytes` as `options` say (creating the file when it does not
// exist), through a Writer. Returns true when the new content is in place. On failure the file at `path` is
// left as it was (or still absent), no temporary file stays behind, and `*failureReason` (when given)
// receives the reason. Without options a file that only a write into it could save is refused.
[[nodiscard]] bool writeFile(const QString& path, QByteArrayView bytes, QString* failureReason = nullptr,
                             const SaveOptions& options = {});

// One save, for content whole or arriving in pieces: open, write the pieces, finish (everything written
// reaches the disk), then commit (the file takes its place) or cancel. Until commit succeeds the file at the
// path is untouched; a writer destroyed without a successful commit discards what it wrote, and leaves no
// temporary file, nor does the program's end in the middle of the save (see Unfinished). A save of the
// author's (all but a NewFile) counts as under way from open() until it has ended, so that the system's end
// waits for it. While it is open, the temporary file ("<name>.XXXXXX" beside the target, hidden for a
// NewFile; for a name too long for that, its first bytes, a digest of the whole name and "-XXXXXX") is
// locked (flock), so that removeLeftTemporaries never takes a file that a live save still fills.
// The folder the file goes into is opened once, when the save starts; the temporary file is made there,
// and the commit renames it or writes into the file there, whatever stands at the folder's path by then.
class Writer {
public:
    explicit Writer(const QString& path, SaveOptions options = {});
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Starts the save: looks at what stands at the path and refuses what may not be replaced (a file that
    // may not be written, a folder, a device, a pipe, a socket, a folder that takes no new file) with the
    // reason, which names what stands there.
    [[nodiscard]] bool open();
    bool isOpen() const { return state == State::Open; }
    // Appends a piece; a failed piece cancels the save.
    [[nodiscard]] bool write(QByteArrayView piece);
    // Makes everything written reach the disk (a full disk that delays allocation fails here), while the
    // save can still be cancelled.
    [[nodiscard]] bool finish();
    // Whether commit makes its own step durable at once, or leaves that to syncFolder(), which a caller calls
    // after, outside any lock it holds while the file takes its name.
    enum class FolderSync { Now, Later };
    // Puts the new content in place (finishing it first when finish() was not called). False, with the
    // reason, when it could not: the file at the path is then as it was (see Kind::SameFile for a save
    // that writes into the file and is cut off).
    [[nodiscard]] bool commit(FolderSync sync = FolderSync::Now);
    void syncFolder() const;
    // Discards everything written; whatever stands at the path stays.
    void cancel();

    // The reason of the first failure, empty while nothing failed.
    QString failureReason() const { return reason; }
    // Where the content went once committed: the path, the file a link there named, or the name a NewFile
    // took.
    QString savedPath() const { return saved; }

private:
    enum class State { Unopened, Open, Finished, Committed, Ended };
    // How a SameFile save reaches the file: through a new file renamed over it, or into the file itself.
    enum class Road { Rename, InPlace };

    bool fail(int error);
    bool fail(const QString& why);
    bool openSameFile();
    bool openPrivate();
    bool openNewFile();
    bool walkTo(const QByteArray& named, bool nothingAtEnd);
    bool openFolderOf(const QByteArray& file);
    int makeTemporary(mode_t mode, const QByteArray& lead = QByteArray());
    bool takeOnlyIfTheSameFile();
    bool turnInPlace();
    bool leaveTheNewFile();
    bool commitRenamed();
    bool commitNewName();
    bool commitInPlace(QByteArrayView bytes);
    bool putWhole(QByteArrayView bytes);
    void forgetTemporary();
    friend bool writeFile(const QString&, QByteArrayView, QString*, const SaveOptions&);

    QString path;
    SaveOptions options;
    // The file the content goes to (a link at a SameFile's path resolved), for the journal and the messages.
    QByteArray target;
    // The folder that holds it, open, where every step of the save takes place, and its name there.
    FileIO::Descriptor folder;
    QByteArray leaf;
    // The temporary file's name in that folder, which an end of the program in the middle of the save
    // removes.
    QByteArray temporary;
    std::optional<Unfinished::File> temporaryMark;
    // A SameFile's temporary file, named in its journal folder while the save fills it, so that the next
    // start tells of it should the program be killed meanwhile (see SaveJournal::Temporary).
    std::unique_ptr<SaveJournal::Temporary> record;
    FileIO::Descriptor file;
    // A SameFile that exists, as it was when the save began.
    bool existed = false;
    struct stat old {};
    Road road = Road::Rename;
    // Into the file itself: the new content, which the journal takes whole before the file is touched.
    QByteArray pending;
    QByteArrayView whole;
    State state = State::Unopened;
    // From the start of a save of the author's until it has ended: the system's end waits for it.
    std::optional<Unfinished::Save> underWay;
    // Why no new file could be made beside the file, for a save that cannot write into it either.
    QString renameRefused;
    QString reason;
    QString saved;
};

// A Private save of `bytes`, as writeFile.
[[nodiscard]] bool writePrivateFile(const QString& path, QByteArrayView bytes,
                                    QString* failureReason = nullptr);

// Why a SameFile save of `path` follows no link there: a link on the way (at the path, at the end of the
// links there, or among the folders above) that another user put in a folder where everyone may make files
// (sticky and world-writable, as /tmp) is followed only when it is the running user's or the folder owner's,
// as the system itself follows links there. The refusal, which names the link and its owner, or empty.
QString refusedLink(const QString& path);

// What stands at `path` when it is neither a regular file, nor a link to one, nor nothing, nor a link that
// names nothing: "a pipe", "a device", "a socket", "a folder", or "a link to " one of them. Empty otherwise.
QString notAFile(const QString& path);

// Removes what interrupted private saves of `path` left behind: the temporary files the writer names after
// it ("<name>.XXXXXX" beside it, six letters or digits, or the form of a name too long for that) that are
// regular files, that no live write holds locked, and that were last
// written `minimumAge` seconds ago or longer (a write that has only just made its file has not locked it
// yet). Nothing else is touched. Returns how many were removed.
int removeLeftTemporaries(const QString& path, qint64 minimumAge = 60);
// As above, looking only among `folderEntries`, names of the folder's entries that the caller listed once
// for many files: listing a large folder again for each of them would cost the square of its size.
int removeLeftTemporaries(const QString& path, const QStringList& folderEntries, qint64 minimumAge = 60);

} // namespace AtomicSave
