#pragma once

// The faults a save must survive, made on purpose: a process file-size limit that refuses writes as a full
// disk does, and a piece of a test run in a forked child, to kill it at a chosen moment, to give it its own
// mount namespace with a small scratch file system, or to drop root's privileges so that permissions apply.
// Header-only, so that every test program can use it whatever libraries it links.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace faults {

// While it lives, this process may write files of at most `bytes`: a write beyond fails with "File too large"
// as one on a full disk fails, instead of the signal that would end the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        active = getrlimit(RLIMIT_FSIZE, &saved) == 0;
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        active = active && setrlimit(RLIMIT_FSIZE, &limited) == 0;
        EXPECT_TRUE(active) << "the file size limit could not be set";
    }
    ~FileSizeLimit() {
        if (active)
            setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isActive() const { return active; }

private:
    rlimit saved{};
    bool active = false;
    void (*previousHandler)(int) = nullptr;
};

// The child's wait status; a child that outlives the timeout is killed and the test fails instead of hanging.
inline int waitForChild(pid_t child, int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return status;
        if (done < 0 && errno != EINTR) {
            ADD_FAILURE() << "waitpid failed";
            return 0;
        }
        if (clock.elapsed() > timeoutMs) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the child did not finish in time";
            return status;
        }
        usleep(2000);
    }
}

// Runs `body` in a forked child and gives back the text it returned, or a text starting with "child:" when
// the child did not end normally.
inline std::string runInChild(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0)
        return "child: no pipe";
    const pid_t child = fork();
    if (child < 0)
        return "child: fork failed";
    if (child == 0) {
        close(channel[0]);
        const std::string report = body();
        size_t sent = 0;
        while (sent < report.size()) {
            const ssize_t n = write(channel[1], report.data() + sent, report.size() - sent);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        close(channel[1]);
        _exit(0);
    }
    close(channel[1]);
    std::string report;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n > 0)
            report.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(channel[0]);
    const int status = waitForChild(child);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child: ended abnormally (status " + std::to_string(status) + ")\n" + report;
    return report;
}

// A text that a child body returns to say that the test cannot run here.
inline const std::string skipMark = "skip: ";

// In the child: mounts a tmpfs of `bytes` on the existing folder `mountPoint`, in a mount namespace of the
// child's own, so that nothing stays mounted whatever happens to the child. Gives false with the reason in
// `why` where that cannot be done.
inline bool mountScratchFileSystem(const QString& mountPoint, qint64 bytes, std::string& why) {
    if (geteuid() != 0) {
        why = "mounting a file system needs root";
        return false;
    }
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("no mount namespace of its own: ") + std::strerror(errno);
        return false;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
              options.c_str()) != 0) {
        why = std::string("tmpfs cannot be mounted: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// In the child: makes the file system of `mountPoint` read-only.
inline bool remountReadOnly(const QString& mountPoint) {
    const QByteArray path = QFile::encodeName(mountPoint);
    return mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                 nullptr) == 0;
}

// In the child: gives up root's privileges (to the user "nobody") so that file permissions hold; a child
// that is not root already has none to give up.
inline bool dropPrivileges() {
    if (geteuid() != 0)
        return true;
    constexpr uid_t nobody = 65534;
    return setgroups(0, nullptr) == 0 && setresgid(nobody, nobody, nobody) == 0 &&
           setresuid(nobody, nobody, nobody) == 0;
}

// Fills the file system that holds `folder` to the last byte with the file `name`.
inline void fillFileSystem(const QString& folder, const QString& name) {
    QFile ballast(QDir(folder).filePath(name));
    if (!ballast.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'b');
    while (ballast.write(block) > 0) {
    }
    // The last block may have gone in part; single bytes take up what is left.
    while (ballast.write("b", 1) > 0) {
    }
}

} // namespace faults
