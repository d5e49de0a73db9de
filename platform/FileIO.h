#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

struct stat;

// The few system calls every writer of whole files needs, each written once: a write that does not stop
// short, a sync, a write over a file's whole content, a read of a whole open file, and the platform's words
// for an error number.
namespace FileIO {

// The platform's own words for an error number ("No space left on device").
QString systemReason(int error);

// Writes all of `size` bytes at `offset`, or at the file's position when `offset` is negative; 0, or the
// error number of the write that failed.
int writeAll(int fd, const char* data, qsizetype size, off_t offset = -1);

// Makes what was written reach the disk; 0, or the error number (a full disk that delays allocation fails
// here). A file that cannot be synced at all (EINVAL: a pipe, some special files) counts as synced.
int syncFile(int fd);

// The pieces in which putContent and copyContent write.
constexpr qsizetype piece = 64 * 1024;

// What `beforePiece` returns to stop putContent as a crash would, leaving the file as it is.
constexpr int stopped = -1;

// Gives the open file `bytes` as its whole content, written over the old one from its start in pieces of
// 64 KiB, cut to the new length and synced; then gives the file `mode` again where it has other bits now (a
// process without the privilege loses the set-id bits of a file it writes; the umask narrows a new file),
// as far as the kernel lets. 0, or the error number of the step that failed.
// `beforePiece` (when given) is called before each piece with how many bytes are in already: a result other
// than 0 fails that piece with it, and `stopped` ends the write there without any further step.
int putContent(int fd, QByteArrayView bytes, mode_t mode,
               const std::function<int(qint64 written)>& beforePiece = {});
// The same with the first `size` bytes of the open file `from` as the content, read a piece at a time, so
// that a long content is never held whole.
int copyContent(int fd, int from, qint64 size, mode_t mode);

// Reads `size` bytes at `offset` into `into`; 0, or the error number (EIO where the file ends before them).
int readAt(int fd, char* into, qsizetype size, qint64 offset);

// The whole content of the open file, read from its start; 0, or the error number of the read that failed.
int readWhole(int fd, QByteArray& content);

// Makes a rename or a new entry in the folder that holds `path` durable; a folder that cannot be synced
// costs nothing but that guarantee.
void syncFolderOf(const QString& path);
// The same for the folder itself.
void syncFolder(const QString& folder);

// The user `uid` by the name the system knows ("user 1001" where it knows none), for a message.
QString userName(uid_t uid);

// A folder of the user whose home the program runs with, where she is not the running user (a program run as
// root with her folders, as `sudo -E` leaves HOME, XDG_CONFIG_HOME and XDG_DATA_HOME): each of those three
// that names a folder of another user's. Everything under one of them lies in her folders.
struct HerFolder {
    // The name it was given (absolute and cleaned), and the folder it names, links followed.
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// Her folders, as the environment names them now; none when the program runs with the running user's own.
QList<HerFolder> herFolders();

// Which of her folders holds `path` by its name (made absolute, its links not followed: a link in her folders
// is hers to point anywhere), or nothing when it lies in none of them.
std::optional<HerFolder> herFolderHolding(const QString& path);

// What openToRead returns for what is not a regular file (opening a pipe waits for a writer, opening a device
// may act on it): it is not opened.
constexpr int notRegular = -2;

// Opens the regular file at `path` (a link there followed) to read, with no more reach than the user whose
// folder holds it: in her folders (see herFolderHolding) the file is looked at and opened with her user,
// group and groups, so that nothing she may not read herself (a file of root's she linked to) is read for
// her; a process that may not act as her follows no link at the name there and reads only a file of hers.
// Elsewhere as the running user. `info` describes what stands there. The descriptor; `notRegular`; or -1 with
// errno set (ENOENT where nothing stands, EACCES where she may not read it).
int openToRead(const QString& path, struct stat& info);

// A new entry is the running user's, as in every other program, except in her folders: what the program
// makes there (a program run as root with her folders) is hers. Gives the entry just made, open as `fd`, the
// owner and group of the folder it was made in, open as `folder`, where that folder is hers and lies in her
// folders (see herFolders). 0 when the entry is hers now or stays the running user's; a process that may not
// give files away (EPERM) keeps the entry as its own, as the system gives any file made in a folder that lets
// others in. Else the error number.
int giveToFolderOwner(int fd, int folder);

// Makes the folder at `path` and every missing folder above it (mode 0777 less the umask), each given to the
// owner of the folder it is made in (see giveToFolderOwner). True when a folder stands at `path` now; else
// false with errno set.
bool makeFolders(const QString& path);

// A file descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd; }
    bool isOpen() const { return fd >= 0; }
    void reset(int other = -1);
    // Gives the descriptor up without closing it.
    int release();

private:
    int fd;
};

} // namespace FileIO
