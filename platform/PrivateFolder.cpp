#include "platform/PrivateFolder.h"

#include "platform/FileIO.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFolder {

namespace {

QString linkRefused() {
    return QStringLiteral("It is a symbolic link, which is never followed for private files.");
}

QString belongsToAnother(uid_t owner) {
    return QStringLiteral("It belongs to another user (%1), not to you.").arg(FileIO::userName(owner));
}

// Why the open folder `info` describes is not the running user's to keep private files in; empty when it is.
QString whyNotPrivateFolder(const struct stat& info) {
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("It is not a folder.");
    if (info.st_uid != ::geteuid())
        return belongsToAnother(info.st_uid);
    return QString();
}

} // namespace

bool make(const QString& path, QString* failureReason) {
    const auto fail = [failureReason](const QString& why) {
        if (failureReason)
            *failureReason = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No folder was given."));
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The folders above are shared places (the home's data folder, which may well be a link the author
    // made); only the last one is made private, and only it must be no link.
    const QString parent = QFileInfo(absolute).absolutePath();
    if (!FileIO::makeFolders(parent))
        return fail(QStringLiteral("The folder \"%1\" could not be made: %2")
                        .arg(parent, FileIO::systemReason(errno)));
    FileIO::Descriptor above(
        ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!above.isOpen())
        return fail(FileIO::systemReason(errno));
    const QByteArray name = QFile::encodeName(QFileInfo(absolute).fileName());
    // Made owner-only from the start, so that there is no moment in which others may enter it. mkdir never
    // follows a link standing at the path.
    const bool made = ::mkdirat(above.get(), name.constData(), S_IRWXU) == 0;
    if (!made && errno != EEXIST)
        return fail(FileIO::systemReason(errno));

    // The folder is looked at and tightened through one handle that cannot be a link: a link there would
    // send the author's private files wherever it points, and a mode changed through it would change that
    // folder instead.
    const int fd = ::openat(above.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat entry {};
        const bool looked = ::fstatat(above.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
        if (looked && S_ISLNK(entry.st_mode))
            return fail(linkRefused());
        // An owner's folder that she may not read is still hers to use; its mode stays as she set it.
        if (error == EACCES && looked && S_ISDIR(entry.st_mode)) {
            const QString why = whyNotPrivateFolder(entry);
            return why.isEmpty() || fail(why);
        }
        return fail(FileIO::systemReason(error));
    }
    FileIO::Descriptor folder(fd);
    struct stat info {};
    // Made in a folder of another user's (a program run as root with her folders), it is hers from the
    // start, and so not the running user's to keep private files in: she finds it as if she had made it.
    if (made) {
        if (const int error = FileIO::giveToFolderOwner(fd, above.get()))
            return fail(FileIO::systemReason(error));
    }
    if (::fstat(fd, &info) != 0)
        return fail(FileIO::systemReason(errno));
    if (const QString why = whyNotPrivateFolder(info); !why.isEmpty())
        return fail(why);
    // A new folder gets exactly 0700 (the umask may have taken owner bits too); an existing one only loses
    // what it grants others, so an owner's own choice (a folder made read-only) stays.
    const mode_t wanted = made ? S_IRWXU : (info.st_mode & S_IRWXU);
    if ((info.st_mode & 0777) != wanted && ::fchmod(fd, wanted) != 0)
        qWarning("Couldn't make the folder %s private: %s", qUtf8Printable(absolute), std::strerror(errno));
    return true;
}

int open(const QString& path, QString* refusal) {
    const auto refuse = [refusal](const QString& why) {
        if (refusal)
            *refusal = why;
        return -1;
    };
    if (refusal)
        refusal->clear();
    if (path.isEmpty())
        return -1;
    const QByteArray native = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    FileIO::Descriptor folder(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) {
        const int error = errno;
        if (error == ENOENT)
            return -1;
        struct stat entry {};
        if (::lstat(native.constData(), &entry) == 0 && S_ISLNK(entry.st_mode))
            return refuse(linkRefused());
        return refuse(error == ENOTDIR ? QStringLiteral("It is not a folder.") : FileIO::systemReason(error));
    }
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0)
        return refuse(FileIO::systemReason(errno));
    if (const QString why = whyNotPrivateFolder(info); !why.isEmpty())
        return refuse(why);
    // What others could have put in, renamed or taken out is no longer only what the program left.
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return refuse(QStringLiteral("Other users may make, rename or remove files in it."));
    if ((info.st_mode & 077) != 0 && ::fchmod(folder.get(), info.st_mode & S_IRWXU) != 0)
        qWarning("Couldn't make the folder %s private: %s", native.constData(), std::strerror(errno));
    return folder.release();
}

QList<QByteArray> names(int folder) {
    QList<QByteArray> found;
    // A descriptor of its own for the listing: closing the listing closes it, and the caller's stays.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return found;
    DIR* listing = ::fdopendir(listed);
    if (!listing) {
        ::close(listed);
        return found;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            found.append(name);
    }
    ::closedir(listing);
    return found;
}

int openFile(int folder, const QByteArray& name, int flags, QString* why) {
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return -1;
    };
    if (why)
        why->clear();
    struct stat named {};
    if (::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? -1 : refuse(FileIO::systemReason(errno));
    if (const QString refused = whyNotPrivateFile(named); !refused.isEmpty())
        return refuse(refused);
    FileIO::Descriptor file(::openat(folder, name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0)
        return errno == ENOENT ? -1 : refuse(FileIO::systemReason(errno));
    // The name may have been given to another file meanwhile: what was opened is what counts.
    if (const QString refused = whyNotPrivateFile(info); !refused.isEmpty())
        return refuse(refused);
    return file.release();
}

QString whyNotPrivateFile(const struct stat& info) {
    if (S_ISLNK(info.st_mode))
        return linkRefused();
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("It is not a regular file.");
    if (info.st_uid != ::geteuid())
        return belongsToAnother(info.st_uid);
    // Another name would let whoever holds it change the file, or see the author's text, from elsewhere.
    if (info.st_nlink != 1)
        return QStringLiteral("It has another name as well.");
    return QString();
}

} // namespace PrivateFolder
