#include "platform/FileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace FileIO {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

int writeAll(int fd, const char* data, qsizetype size, off_t offset) {
    while (size > 0) {
        const ssize_t written =
            offset < 0 ? ::write(fd, data, size_t(size)) : ::pwrite(fd, data, size_t(size), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        data += written;
        size -= written;
        if (offset >= 0)
            offset += written;
    }
    return 0;
}

int syncFile(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

namespace {

// The steps after the last piece of a whole content: the file cut to `size`, synced, and `mode` given back.
int finishContent(int fd, qint64 size, mode_t mode, int error) {
    if (!error && ::ftruncate(fd, off_t(size)) != 0)
        error = errno;
    if (!error)
        error = syncFile(fd);
    // A process without the privilege loses the set-id bits of a file it writes; the owner may give them
    // back, and set-group-id only for a group it is in.
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) != (mode & 07777))
        (void)::fchmod(fd, mode & 07777);
    return error;
}

} // namespace

int putContent(int fd, QByteArrayView bytes, mode_t mode, const std::function<int(qint64)>& beforePiece) {
    int error = 0;
    for (qsizetype written = 0; !error && written < bytes.size(); written += piece) {
        if (beforePiece)
            error = beforePiece(written);
        if (error == stopped)
            return stopped;
        if (!error)
            error =
                writeAll(fd, bytes.data() + written, std::min(piece, bytes.size() - written), off_t(written));
    }
    return finishContent(fd, bytes.size(), mode, error);
}

int copyContent(int fd, int from, qint64 size, mode_t mode) {
    QByteArray buffer(piece, Qt::Uninitialized);
    int error = 0;
    for (qint64 written = 0; !error && written < size; written += piece) {
        const qsizetype length = qsizetype(std::min<qint64>(piece, size - written));
        error = readAt(from, buffer.data(), length, written);
        if (!error)
            error = writeAll(fd, buffer.constData(), length, off_t(written));
    }
    return finishContent(fd, size, mode, error);
}

int readAt(int fd, char* into, qsizetype size, qint64 offset) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, into, size_t(size), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        // The file is shorter than it was a moment ago: something else is changing it.
        if (got == 0)
            return EIO;
        into += got;
        size -= got;
        offset += got;
    }
    return 0;
}

int readWhole(int fd, QByteArray& content) {
    content.clear();
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        content.reserve(qsizetype(info.st_size));
    char buffer[64 * 1024];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        content.append(buffer, got);
        offset += got;
    }
}

void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

void syncFolderOf(const QString& path) {
    syncFolder(QFileInfo(path).absolutePath());
}

QString userName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("user %1").arg(quint64(uid));
}

QList<HerFolder> herFolders() {
    QList<HerFolder> found;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const QString named = qEnvironmentVariable(variable);
        // A relative XDG folder is ignored, as the programs that follow them ignore it.
        if (named.isEmpty() || !QDir::isAbsolutePath(named))
            continue;
        struct stat info {};
        if (::stat(QFile::encodeName(named).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid == ::geteuid())
            continue;
        found.append({QDir::cleanPath(named), info.st_dev, info.st_ino, info.st_uid, info.st_gid});
    }
    return found;
}

std::optional<HerFolder> herFolderHolding(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const HerFolder& folder : herFolders()) {
        const QString above = folder.path.endsWith(u'/') ? folder.path : folder.path + u'/';
        if (absolute == folder.path || absolute.startsWith(above))
            return folder;
    }
    return std::nullopt;
}

namespace {

// This thread's file system calls go with her user, group and groups while it lives, where the process may
// act as her (it runs as root): the file system user and group and the list of groups are the thread's own,
// so that no other thread of the program is touched, and the process's own rights come back afterwards.
class HerReach {
public:
    explicit HerReach(const HerFolder& folder) {
        // Her groups as the system lists them; a user it does not know has her folder's group alone.
        gid_t group = folder.group;
        std::vector<gid_t> groups{group};
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(folder.owner, &entry, buffer, sizeof buffer, &found) == 0 && found &&
            found->pw_name) {
            group = found->pw_gid;
            int count = 32;
            groups.resize(size_t(count));
            if (::getgrouplist(found->pw_name, group, groups.data(), &count) < 0) {
                groups.resize(size_t(count));
                if (::getgrouplist(found->pw_name, group, groups.data(), &count) < 0)
                    count = 0;
            }
            groups.resize(size_t(count));
            if (groups.empty())
                groups.push_back(group);
        }
        const int kept = ::getgroups(0, nullptr);
        if (kept < 0)
            return;
        keptGroups.resize(size_t(kept));
        if (::getgroups(kept, keptGroups.data()) != kept)
            return;
        keptUser = uid_t(::setfsuid(uid_t(-1)));
        keptGroup = gid_t(::setfsgid(gid_t(-1)));
        // The system call itself: the C library's setgroups gives the list to every thread.
        if (::syscall(SYS_setgroups, groups.size(), groups.data()) != 0)
            return;
        changed = true;
        (void)::setfsgid(group);
        (void)::setfsuid(folder.owner);
        acting = uid_t(::setfsuid(uid_t(-1))) == folder.owner && gid_t(::setfsgid(gid_t(-1))) == group;
    }
    ~HerReach() {
        if (!changed)
            return;
        // The user first: becoming root again for the file system gives back the rights that go with it.
        (void)::setfsuid(keptUser);
        (void)::setfsgid(keptGroup);
        (void)::syscall(SYS_setgroups, keptGroups.size(), keptGroups.data());
    }
    HerReach(const HerReach&) = delete;
    HerReach& operator=(const HerReach&) = delete;

    // Whether the calls go with her rights now.
    bool acting = false;

private:
    bool changed = false;
    uid_t keptUser = 0;
    gid_t keptGroup = 0;
    std::vector<gid_t> keptGroups;
};

// Whether the open folder `folder` is `her` folder or lies under it where it really lies: the folders above
// it are walked up through "..", whatever names led to it.
bool liesUnder(int folder, const HerFolder& her) {
    Descriptor current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; current.isOpen() && depth < PATH_MAX / 2; ++depth) {
        struct stat info {};
        if (::fstat(current.get(), &info) != 0)
            return false;
        if (info.st_dev == her.device && info.st_ino == her.inode)
            return true;
        Descriptor above(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat up {};
        if (!above.isOpen() || ::fstat(above.get(), &up) != 0)
            return false;
        // The top of the file system is its own parent.
        if (up.st_dev == info.st_dev && up.st_ino == info.st_ino)
            return false;
        current.reset(above.release());
    }
    return false;
}

} // namespace

int openToRead(const QString& path, struct stat& info) {
    info = {};
    if (path.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    const QByteArray native = QFile::encodeName(path);
    const std::optional<HerFolder> hers = herFolderHolding(path);
    std::optional<HerReach> reach;
    if (hers)
        reach.emplace(*hers);
    // Without her rights nothing there is reached through a link, and only a file of hers is read.
    const bool onlyHers = reach && !reach->acting;
    const int looked = onlyHers ? ::lstat(native.constData(), &info) : ::stat(native.constData(), &info);
    if (looked != 0)
        return -1;
    if (onlyHers && S_ISLNK(info.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    if (!S_ISREG(info.st_mode))
        return notRegular;
    Descriptor file(::open(native.constData(),
                           O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (onlyHers ? O_NOFOLLOW : 0)));
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0)
        return -1;
    // Something else was put at the name meanwhile.
    if (!S_ISREG(info.st_mode))
        return notRegular;
    if (onlyHers && info.st_uid != hers->owner) {
        errno = EACCES;
        return -1;
    }
    return file.release();
}

int giveToFolderOwner(int fd, int folder) {
    struct stat where {};
    struct stat made {};
    if (::fstat(folder, &where) != 0 || ::fstat(fd, &made) != 0)
        return errno;
    if (where.st_uid == ::geteuid() || (made.st_uid == where.st_uid && made.st_gid == where.st_gid))
        return 0;
    // Another account's folder elsewhere (a service's, another user's documents) gets no file from the
    // running user: a new file there is the running user's, as every program makes it.
    const QList<HerFolder> hers = herFolders();
    if (std::none_of(hers.cbegin(), hers.cend(), [&](const HerFolder& her) {
            return her.owner == where.st_uid && liesUnder(folder, her);
        }))
        return 0;
    if (::fchown(fd, where.st_uid, where.st_gid) == 0)
        return 0;
    return errno == EPERM ? 0 : errno;
}

bool makeFolders(const QString& path) {
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    // The folders that are missing, from the top; the first that stands is where the making starts.
    QString standing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    struct stat info {};
    while (::stat(QFile::encodeName(standing).constData(), &info) != 0) {
        if (errno != ENOENT)
            return false;
        const QFileInfo entry(standing);
        missing.prepend(entry.fileName());
        standing = entry.absolutePath();
    }
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    Descriptor folder(::open(QFile::encodeName(standing).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return false;
    // Each folder is made in, and given away through, the descriptor of the one above it, so that a folder
    // renamed meanwhile does not send the rest elsewhere.
    for (const QString& name : std::as_const(missing)) {
        const QByteArray native = QFile::encodeName(name);
        const bool made = ::mkdirat(folder.get(), native.constData(), 0777) == 0;
        if (!made && errno != EEXIST)
            return false;
        // Only a folder made here is given away; one that another program made meanwhile is as it is.
        Descriptor next(::openat(folder.get(), native.constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | (made ? O_NOFOLLOW : 0)));
        if (!next.isOpen())
            return false;
        if (made) {
            if (const int error = giveToFolderOwner(next.get(), folder.get())) {
                errno = error;
                return false;
            }
        }
        folder.reset(next.release());
    }
    return true;
}

void Descriptor::reset(int other) {
    if (fd >= 0)
        ::close(fd);
    fd = other;
}

int Descriptor::release() {
    const int kept = fd;
    fd = -1;
    return kept;
}

} // namespace FileIO
