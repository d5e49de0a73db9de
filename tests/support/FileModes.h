#pragma once

// File modes in tests: the umask a test runs under, and the mode and kind of what stands at a path.

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The process's umask for the life of the object (022 gives files made the usual way mode 0644).
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous;
};

// The permission bits of a file or folder itself (a link is not followed); -1 when nothing is there.
inline int modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// Whether a regular file, not a link, stands at `path`.
inline bool isPlainFile(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}
