#include "app/RunningProgram.h"

#include "platform/FileIO.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The start of every message: a peer that speaks anything else is known at its first bytes.
constexpr char magic[] = "QVOP";
constexpr qsizetype magicSize = 4;
// The running program's answers: it has taken the list; it is ending and asks the author first, so the
// start waits for "OK" or for the program to end.
constexpr char taken[] = "OK";
constexpr char wait[] = "WT";
constexpr qsizetype answerSize = 2;

void appendNumber(QByteArray& out, quint32 number) {
    char bytes[4];
    qToBigEndian(number, bytes);
    out.append(bytes, 4);
}

quint32 numberAt(const QByteArray& bytes, qsizetype at) {
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// The display this start shows its windows on, as the platform names it. Two starts on one display share
// a program; a start on another display (another seat, a remote session) gets its own.
QByteArray displayName() {
    const QString platform = QGuiApplication::platformName();
    QByteArray name = platform.toUtf8() + '\n';
    if (platform == QLatin1String("xcb")) {
        // ":0" and ":0.0" are one display: the screen number after the last colon's dot is left out.
        QByteArray display = qgetenv("DISPLAY");
        const qsizetype colon = display.lastIndexOf(':');
        const qsizetype dot = display.indexOf('.', colon + 1);
        if (colon >= 0 && dot > colon)
            display.truncate(dot);
        name += display;
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        const QByteArray display = qgetenv("WAYLAND_DISPLAY");
        name += display.isEmpty() ? QByteArrayLiteral("wayland-0") : display;
    } else {
        name += qgetenv("DISPLAY") + '\n' + qgetenv("WAYLAND_DISPLAY");
    }
    return name;
}

QString systemWords(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a start keeps at one of its names: a file of `type` of this user, with no other name. Anything else
// was put there by something other than a start, or left by one of another user, and no start can use it.
bool isOurs(const struct stat& seen, mode_t type) {
    return (seen.st_mode & S_IFMT) == type && seen.st_uid == geteuid() &&
           (type == S_IFSOCK || seen.st_nlink == 1);
}

// Removes whatever stands at `name`. The names lie in the user's private runtime folder and are this
// program's alone, so what stands there is removed whatever it is.
bool removeName(const QByteArray& name, QString& failure) {
    struct stat seen {};
    if (::lstat(name.constData(), &seen) != 0) {
        if (errno == ENOENT)
            return true;
        failure = QStringLiteral("\"%1\" cannot be looked at: %2.")
                      .arg(QFile::decodeName(name), systemWords(errno));
        return false;
    }
    const bool removed = S_ISDIR(seen.st_mode) ? QDir(QFile::decodeName(name)).removeRecursively()
                                               : (::unlink(name.constData()) == 0 || errno == ENOENT);
    if (!removed)
        failure = QStringLiteral("\"%1\" is in the way and cannot be removed.").arg(QFile::decodeName(name));
    return removed;
}

// Removes whatever stands at `name` unless it is a `type` of ours.
bool clearName(const QByteArray& name, mode_t type, QString& failure) {
    struct stat seen {};
    if (::lstat(name.constData(), &seen) == 0 && isOurs(seen, type))
        return true;
    return removeName(name, failure);
}

// A lock on an open file, which the system lets go the moment its holder ends, however it ends: no lock is
// ever stale. The starts take one while they look for the running program and become it; the running
// program holds another, its claim, for its whole life.
class LockFile {
public:
    enum class Result { Taken, Held, Failed };

    // Opens the file at `name`, making it when missing; what stands there and is not a lock file of ours is
    // removed first.
    bool open(const QByteArray& name, QString& failure) {
        for (int attempt = 0; attempt < 3 && !descriptor.isOpen(); ++attempt) {
            if (!clearName(name, S_IFREG, failure))
                return false;
            // Neither through a link nor waiting on a pipe or a device that was put there since the look.
            const int opened = ::open(
                name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
            if (opened < 0) {
                if (errno == ELOOP || errno == EISDIR || errno == ENXIO || errno == EEXIST)
                    continue;
                failure = QStringLiteral("\"%1\" cannot be made: %2.")
                              .arg(QFile::decodeName(name), systemWords(errno));
                return false;
            }
            struct stat seen {};
            if (::fstat(opened, &seen) == 0 && isOurs(seen, S_IFREG))
                descriptor.reset(opened);
            else
                ::close(opened);
        }
        if (!descriptor.isOpen())
            failure =
                QStringLiteral("Something keeps taking the place of \"%1\".").arg(QFile::decodeName(name));
        return descriptor.isOpen();
    }

    // Takes the lock of the open file, trying for `timeoutMs` while another holds it (once for 0).
    Result lock(int timeoutMs, const QByteArray& name, QString& failure) {
        const QDeadlineTimer deadline(timeoutMs);
        while (::flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                failure = QStringLiteral("\"%1\" cannot be locked: %2.")
                              .arg(QFile::decodeName(name), systemWords(errno));
                return Result::Failed;
            }
            if (deadline.hasExpired())
                return Result::Held;
            QThread::msleep(10);
        }
        return Result::Taken;
    }

    // Hands the open, locked file to the caller, who closes it to let go of the lock.
    int take() { return descriptor.release(); }

    void release() { descriptor.reset(); }

private:
    FileIO::Descriptor descriptor;
};

QByteArray claimName(const QString& socketPath) {
    return QFile::encodeName(socketPath + QStringLiteral(".running"));
}

// The name of a user for the author, or the user's number when the system knows no name for it.
QString userName(uid_t user) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char strings[4096];
    if (::getpwuid_r(user, &entry, strings, sizeof strings, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(user);
}

// The claim that no removal of files or folders takes: a socket bound at a name in the abstract namespace.
// It listens, so that a start that finds the name taken learns from the system whose the socket is; the
// holder takes those connections only as a sign that a start found no socket.
class NameClaim {
public:
    enum class Result {
        Taken,
        HeldByUs,
        // Held by something else, or not to be had on this system: no program of ours holds it.
        Unavailable,
    };

    explicit NameClaim(const QByteArray& name) {
        address.sun_family = AF_UNIX;
        // The first byte stays NUL: that makes the name an abstract one.
        std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
        size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    }
    NameClaim(const NameClaim&) = delete;
    NameClaim& operator=(const NameClaim&) = delete;

    // Binds the name, or tells whether a program of ours holds it; when none does, `why` says what keeps
    // this start from it, in words for the author.
    Result take(QString& why) {
        if (descriptor.isOpen())
            return Result::Taken;
        const int made = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (made >= 0 && ::bind(made, reinterpret_cast<const sockaddr*>(&address), size) == 0 &&
            ::listen(made, SOMAXCONN) == 0) {
            descriptor.reset(made);
            seen.reset();
            return Result::Taken;
        }
        const int error = errno;
        if (made >= 0)
            ::close(made);
        if (error != EADDRINUSE) {
            why = QStringLiteral("cannot be taken: %1").arg(systemWords(error));
            return Result::Unavailable;
        }
        // Asked once: every connection waits in the holder's queue until it runs again, and a stopped
        // holder's queue must not fill up with one start's tries.
        if (!seen)
            seen = whoHolds();
        why = seen->second;
        return seen->first;
    }

    // Hands the bound socket to the caller, who closes it to let go of the name.
    int take() { return descriptor.release(); }

    void release() { descriptor.reset(); }

private:
    std::pair<Result, QString> whoHolds() const {
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (probe < 0)
            return {Result::Unavailable,
                    QStringLiteral("is held by a socket this start cannot ask: %1").arg(systemWords(errno))};
        // A listening socket's holder is known at once from the connection, before it takes it.
        struct ucred credentials = {};
        socklen_t length = sizeof credentials;
        const bool connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), size) == 0;
        const int error = errno;
        const bool known = connected &&
                           ::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
                           length == sizeof credentials;
        ::close(probe);
        // A running program listens on its name from the moment it binds it; a socket that takes no
        // connections (bound only, or its queue full) is none, whoever holds it.
        if (!connected)
            return {
                Result::Unavailable,
                QStringLiteral("is held by a socket that takes no connections (%1)").arg(systemWords(error))};
        if (known && credentials.uid == geteuid())
            return {Result::HeldByUs, QString()};
        if (!known)
            return {Result::Unavailable, QStringLiteral("is held by a socket that does not say whose it is")};
        return {Result::Unavailable, QStringLiteral("is held by a program of the user \"%1\" (process %2)")
                                         .arg(userName(credentials.uid))
                                         .arg(credentials.pid)};
    }

    sockaddr_un address = {};
    socklen_t size = 0;
    FileIO::Descriptor descriptor;
    std::optional<std::pair<Result, QString>> seen;
};

// The file at `name` is the one open as `descriptor`.
bool stillAt(int descriptor, const QByteArray& name) {
    struct stat held {};
    struct stat atName {};
    return ::fstat(descriptor, &held) == 0 && ::lstat(name.constData(), &atName) == 0 &&
           held.st_dev == atName.st_dev && held.st_ino == atName.st_ino;
}

} // namespace

RunningProgram::RunningProgram(QString path, QObject* parent)
    : RunningProgram(std::move(path), Limits(), parent) {}

RunningProgram::RunningProgram(QString path, Limits bounds, QObject* parent)
    : QObject(parent), socketPath(std::move(path)), limits(bounds) {}

RunningProgram::~RunningProgram() {
    stopServing();
}

void RunningProgram::stopServing() {
    // Let go later: this may run inside a signal of any of them.
    if (probes)
        probes->setEnabled(false);
    if (retry)
        retry->stop();
    for (QObject* part :
         {static_cast<QObject*>(watcher), static_cast<QObject*>(retry), static_cast<QObject*>(probes)}) {
        if (part) {
            part->disconnect(this);
            part->deleteLater();
        }
    }
    watcher = nullptr;
    retry = nullptr;
    probes = nullptr;
    // Ending the connections of the starts held meanwhile and of those still sending, and letting go of the
    // claims, makes the next start, or a held one, the running program at once, while this one may still
    // take a while to end.
    delete server;
    server = nullptr;
    for (QLocalSocket* peer : findChildren<QLocalSocket*>(QString(), Qt::FindDirectChildrenOnly))
        delete peer;
    held.clear();
    reading.clear();
    if (claim >= 0)
        ::close(claim);
    claim = -1;
    if (claimSocket >= 0)
        ::close(claimSocket);
    claimSocket = -1;
    // The socket goes with the program; what stands at its name by now is left, since it may be the socket
    // of the program that serves the session after this one.
    const QByteArray name = QFile::encodeName(socketPath);
    struct stat seen {};
    if (socketInode != 0 && ::lstat(name.constData(), &seen) == 0 && S_ISSOCK(seen.st_mode) &&
        seen.st_dev == socketDevice && seen.st_ino == socketInode)
        ::unlink(name.constData());
    socketDevice = 0;
    socketInode = 0;
}

QByteArray RunningProgram::claimAddress(const QString& path) {
    // The session's socket names it: the user's runtime folder and the display. The user is named too, for
    // a runtime folder that two users share.
    const QByteArray session = QFile::encodeName(path) + '\n' + QByteArray::number(geteuid());
    return QByteArrayLiteral("quorvelauthor-") +
           QCryptographicHash::hash(session, QCryptographicHash::Sha256).toHex().left(32);
}

QString RunningProgram::defaultSocketPath() {
    // Qt makes the folder, private to the user (0700), when the session did not give one.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return QString();
    const QByteArray key =
        QCryptographicHash::hash(displayName(), QCryptographicHash::Sha256).toHex().left(16);
    return folder + QStringLiteral("/quorvelauthor-") + QString::fromLatin1(key);
}

QList<QByteArray> RunningProgram::absoluteNames(const QList<QByteArray>& arguments,
                                                const QByteArray& folder) {
    QList<QByteArray> names;
    for (const QByteArray& argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (argument.startsWith('/'))
            names.append(argument);
        else if (folder.endsWith('/'))
            names.append(folder + argument);
        else
            names.append(folder + '/' + argument);
    }
    return names;
}

QByteArray RunningProgram::encode(const QList<QByteArray>& files) {
    QByteArray out(magic, magicSize);
    appendNumber(out, quint32(files.size()));
    for (const QByteArray& file : files) {
        appendNumber(out, quint32(file.size()));
        out.append(file);
    }
    return out;
}

RunningProgram::Reader::State RunningProgram::Reader::read(const QByteArray& more) {
    if (current == State::Invalid)
        return current;
    if (current == State::Complete)
        return more.isEmpty() ? current : fail();
    total += more.size();
    if (total > limits.maxMessageBytes)
        return fail();

    qsizetype at = 0;
    // Moves bytes of `more` into the field being read until it holds `wanted`; true once it does.
    const auto take = [&](qsizetype wanted) {
        const qsizetype n = qMin(wanted - pending.size(), more.size() - at);
        pending.append(more.constData() + at, n);
        at += n;
        return pending.size() == wanted;
    };
    for (;;) {
        if (count < 0) {
            const bool whole = take(magicSize + 4);
            const qsizetype seen = qMin(pending.size(), magicSize);
            if (QByteArrayView(pending.constData(), seen) != QByteArrayView(magic, seen))
                return fail();
            if (!whole)
                return current;
            const quint32 announced = numberAt(pending, magicSize);
            pending.clear();
            if (announced > quint64(limits.maxFiles))
                return fail();
            count = announced;
        } else if (names.size() == count) {
            if (at < more.size())
                return fail();
            return current = State::Complete;
        } else if (nameBytes < 0) {
            if (!take(4))
                return current;
            const quint32 length = numberAt(pending, 0);
            pending.clear();
            if (length == 0 || length > quint64(limits.maxNameBytes))
                return fail();
            nameBytes = length;
        } else {
            const bool whole = take(nameBytes);
            if (!pending.isEmpty() && !pending.startsWith('/'))
                return fail();
            if (!whole)
                return current;
            if (pending.contains('\0'))
                return fail();
            names.append(pending);
            pending.clear();
            nameBytes = -1;
        }
    }
}

bool RunningProgram::peerIsOurUser(qintptr socketDescriptor) {
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (socketDescriptor < 0 ||
        getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return false;
    return credentials.uid == geteuid();
}

RunningProgram::Outcome RunningProgram::start(const QList<QByteArray>& files, int answerTimeoutMs) {
    reason.clear();
    if (socketPath.isEmpty()) {
        reason = QStringLiteral("The session gives the program no folder for its socket.");
        return Outcome::Alone;
    }
    // A program that ends while this start waits on it: this start tries again, and becomes the program.
    // Programs that keep ending under it are no program it can reach.
    for (int tries = 0; tries < 4; ++tries) {
        if (const std::optional<Outcome> outcome = startOnce(files, answerTimeoutMs))
            return *outcome;
    }
    reason = QStringLiteral("The running program ended each time this start reached it.");
    return Outcome::Unreachable;
}

std::optional<RunningProgram::Outcome> RunningProgram::startOnce(const QList<QByteArray>& files,
                                                                 int answerTimeoutMs) {
    // Two starts at once must not both find no program and both listen (the second would take the socket
    // from the first): looking and listening happen under one lock.
    const QByteArray lockName = QFile::encodeName(socketPath + QStringLiteral(".lock"));
    LockFile lock;
    if (!lock.open(lockName, reason))
        return Outcome::Unreachable;
    switch (lock.lock(answerTimeoutMs, lockName, reason)) {
    case LockFile::Result::Taken:
        break;
    case LockFile::Result::Held:
        reason = QStringLiteral("Another start of the program holds \"%1\" and has not finished.")
                     .arg(QFile::decodeName(lockName));
        return Outcome::Unreachable;
    case LockFile::Result::Failed:
        return Outcome::Unreachable;
    }

    const QByteArray name = QFile::encodeName(socketPath);
    const QByteArray claimed = claimName(socketPath);
    NameClaim naming(claimAddress(socketPath));
    const QDeadlineTimer comeBack(limits.comeBackMs);
    for (;;) {
        struct stat seen {};
        if (::lstat(name.constData(), &seen) == 0 && isOurs(seen, S_IFSOCK)) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(socketPath);
            if (socket->waitForConnected(answerTimeoutMs)) {
                lock.release();
                const std::optional<Outcome> outcome = handOver(*socket, files, answerTimeoutMs);
                // The request waits in the connection: kept open, it tells this start when the program
                // takes it after all.
                if (outcome == Outcome::NoAnswer && socket->state() == QLocalSocket::ConnectedState)
                    unanswered = std::move(socket);
                return outcome;
            }
            switch (socket->error()) {
            case QLocalSocket::ServerNotFoundError:
            case QLocalSocket::ConnectionRefusedError:
                // Nobody listens on it: an ended program left it, or something else put it there.
                break;
            case QLocalSocket::SocketTimeoutError:
                return Outcome::NoAnswer;
            default:
                reason = QStringLiteral("The running program's socket answers with an error: %1.")
                             .arg(socket->errorString());
                return Outcome::Unreachable;
            }
        }
        // Nobody answers at the socket's name. Either no program runs, and this start becomes it, or the
        // running one lost its socket (a cleaner removed it, or its whole folder; something took its name)
        // and puts it back: asking who holds the claim of the abstract namespace has told it so already.
        QString unguarded;
        const NameClaim::Result named = naming.take(unguarded);
        if (named != NameClaim::Result::HeldByUs) {
            // The claim file too: a program that holds only it runs where it cannot share the abstract
            // name, or began while it was not to be had.
            LockFile claiming;
            if (!claiming.open(claimed, reason))
                return Outcome::Unreachable;
            switch (claiming.lock(0, claimed, reason)) {
            case LockFile::Result::Taken:
                // Whatever stands at the socket's name is no running program's.
                if (!removeName(name, reason) || !listen(reason))
                    return Outcome::Alone;
                claim = claiming.take();
                claimSocket = naming.take();
                serveClaims();
                if (named == NameClaim::Result::Taken)
                    return Outcome::Serving;
                reason = QStringLiteral("The name \"@%1\", by which the program marks itself as running "
                                        "whatever becomes of its folder, %2. The program is marked by a file "
                                        "in \"%3\" alone, which goes when that folder is removed: a start "
                                        "made while the program is stopped or busy then opens a second one.")
                             .arg(QString::fromLatin1(claimAddress(socketPath)), unguarded,
                                  QFileInfo(socketPath).absolutePath());
                return Outcome::ServingUnguarded;
            case LockFile::Result::Held:
                // This start is no program: it holds no claim while it waits.
                naming.release();
                break;
            case LockFile::Result::Failed:
                return Outcome::Unreachable;
            }
        }
        if (comeBack.hasExpired()) {
            reason = QStringLiteral("The running program's socket \"%1\" is gone or something else stands "
                                    "in its place, and the program has not put it back.")
                         .arg(socketPath);
            return Outcome::OutOfReach;
        }
        QThread::msleep(20);
    }
}

std::optional<RunningProgram::Outcome>
RunningProgram::handOver(QLocalSocket& socket, const QList<QByteArray>& files, int answerTimeoutMs) {
    // The socket lies in the user's private folder; a program of another user there is not ours to feed.
    if (!peerIsOurUser(socket.socketDescriptor())) {
        reason = QStringLiteral("The program listening at \"%1\" belongs to another user.").arg(socketPath);
        return Outcome::Unreachable;
    }
    QDeadlineTimer deadline(answerTimeoutMs);
    socket.write(encode(files));
    QByteArray& answer = answerSoFar;
    answer.clear();
    for (;;) {
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
                return Outcome::NoAnswer;
        }
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            // Told to wait, the start waits as long as the author takes to answer the program; a program
            // that ends closes the connection, and this start takes its place.
            if (deadline.isForever() && socket.state() != QLocalSocket::ConnectedState)
                return std::nullopt;
            return Outcome::NoAnswer;
        }
        answer += socket.read(answerSize - answer.size());
        if (answer.size() < answerSize)
            continue;
        if (answer == QByteArrayView(taken, answerSize))
            return Outcome::HandedOver;
        if (answer != QByteArrayView(wait, answerSize) || deadline.isForever())
            return Outcome::NoAnswer;
        answer.clear();
        deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    }
}

void RunningProgram::watchAnswer() {
    if (!unanswered || answeredLate)
        return;
    QLocalSocket* socket = unanswered.get();
    const auto readAnswer = [this, socket] {
        answerSoFar += socket->read(answerSize - answerSoFar.size());
        if (answerSoFar.size() < answerSize)
            return;
        // Told to wait, the start goes on waiting: the program asks its author something first.
        if (answerSoFar == QByteArrayView(wait, answerSize)) {
            answerSoFar.clear();
            return;
        }
        if (answerSoFar == QByteArrayView(taken, answerSize) && !answeredLate) {
            answeredLate = true;
            emit answered();
        }
    };
    connect(socket, &QLocalSocket::readyRead, this, readAnswer);
    // What came before the watch began is read from the event loop, once the caller waits in it.
    QTimer::singleShot(0, this, [socket, readAnswer] {
        if (socket->bytesAvailable() > 0)
            readAnswer();
    });
}

void RunningProgram::holdWhile(std::function<bool()> isEnding) {
    ending = std::move(isEnding);
}

void RunningProgram::takeHeld() {
    const QList<Held> waiting = std::exchange(held, {});
    for (const Held& start : waiting) {
        // A start that ended meanwhile has given up on its files.
        if (!start.peer)
            continue;
        start.peer->write(taken, answerSize);
        start.peer->flush();
        start.peer->disconnectFromServer();
        QTimer::singleShot(0, this, [this, files = start.files] { emit filesArrived(files); });
    }
}

bool RunningProgram::listen(QString& failure) {
    // Made at a name in a folder of its own and moved to its place, the socket appears there whole and the
    // user's alone. Listening on a socket made so, the server never removes what stands at the socket's
    // name when it closes (it removes the name it was made at), since that may by then be the socket of
    // another program: this program removes its own socket only (stopServing()).
    const QByteArray name = QFile::encodeName(socketPath);
    const QTemporaryDir staging(QFileInfo(socketPath).absolutePath() + QStringLiteral("/.quorvelauthor-"));
    if (!staging.isValid()) {
        failure =
            QStringLiteral("Its socket \"%1\" cannot be made: %2.").arg(socketPath, staging.errorString());
        return false;
    }
    const QByteArray made = QFile::encodeName(staging.filePath(QStringLiteral("s")));
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(qMax(name.size(), made.size())) >= sizeof address.sun_path) {
        failure = QStringLiteral("Its socket \"%1\" cannot be made: its name is too long.").arg(socketPath);
        return false;
    }
    std::memcpy(address.sun_path, made.constData(), size_t(made.size()));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct stat seen {};
    if (listening < 0 ||
        ::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(made.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(listening, SOMAXCONN) != 0 ||
        ::lstat(made.constData(), &seen) != 0 || ::rename(made.constData(), name.constData()) != 0) {
        failure = QStringLiteral("Its socket \"%1\" cannot be made: %2.").arg(socketPath, systemWords(errno));
        if (listening >= 0)
            ::close(listening);
        return false;
    }
    socketDevice = seen.st_dev;
    socketInode = seen.st_ino;
    server = new QLocalServer(this);
    server->setMaxPendingConnections(limits.maxPeers);
    if (!server->listen(listening)) {
        failure =
            QStringLiteral("Its socket \"%1\" cannot be served: %2.").arg(socketPath, server->errorString());
        delete server;
        server = nullptr;
        ::close(listening);
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &RunningProgram::acceptPeers);
    return true;
}

void RunningProgram::serveClaims() {
    watcher = new QFileSystemWatcher(this);
    watcher->addPath(QFileInfo(socketPath).absolutePath());
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &RunningProgram::keepClaim);
    retry = new QTimer(this);
    retry->setSingleShot(true);
    retry->setInterval(1000);
    connect(retry, &QTimer::timeout, this, &RunningProgram::keepClaim);
    if (claimSocket >= 0) {
        probes = new QSocketNotifier(claimSocket, QSocketNotifier::Read, this);
        connect(probes, &QSocketNotifier::activated, this, &RunningProgram::answerProbes);
    }
}

void RunningProgram::keepClaim() {
    if (claim < 0 || retry->isActive())
        return;
    // A folder that was removed and made again is watched again.
    const QString folder = QFileInfo(socketPath).absolutePath();
    if (!watcher->directories().contains(folder))
        watcher->addPath(folder);

    // The claim file first: while it is at its name, no start becomes a second program, even one that does
    // not share the claim of the abstract namespace.
    const QByteArray claimed = claimName(socketPath);
    if (!stillAt(claim, claimed)) {
        LockFile again;
        QString failure;
        LockFile::Result result = LockFile::Result::Failed;
        if (again.open(claimed, failure))
            result = again.lock(0, claimed, failure);
        switch (result) {
        case LockFile::Result::Taken:
            ::close(claim);
            claim = again.take();
            break;
        case LockFile::Result::Held:
            // Another program took the claim while this one ran no events: it serves the session now.
            // Taking its socket back would split the session between the two, each reaching some of the
            // later starts; this one stops serving and leaves that program's socket where it is.
            stopServing();
            emit supplanted();
            return;
        case LockFile::Result::Failed:
            qWarning("The program's claim cannot be put back: %s", qUtf8Printable(failure));
            break;
        }
    }

    const QByteArray name = QFile::encodeName(socketPath);
    struct stat seen {};
    if (server && ::lstat(name.constData(), &seen) == 0 && S_ISSOCK(seen.st_mode) &&
        seen.st_dev == socketDevice && seen.st_ino == socketInode)
        return;
    // Starts that connected before the socket went are still served; the server that no later start can
    // reach goes, and with it whatever stands at its name.
    if (server)
        acceptPeers();
    delete server;
    server = nullptr;
    QString failure;
    if (!removeName(name, failure) || !listen(failure)) {
        qWarning("The program's socket cannot be put back: %s", qUtf8Printable(failure));
        retry->start();
    }
}

void RunningProgram::answerProbes() {
    // Bounded, so that connections made faster than they are taken never hold the program: the rest come
    // at the next pass of the event loop.
    bool asked = false;
    for (int taken = 0; taken < 64; ++taken) {
        const int probe = ::accept4(claimSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (probe < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        asked = asked || peerIsOurUser(probe);
        ::close(probe);
    }
    // A start of this user looks at the claim only when it finds no socket: the socket is put back now,
    // rather than when the folder's watch or a failed try's timer tells of it (a folder that was removed
    // and made again tells nothing).
    if (asked) {
        retry->stop();
        keepClaim();
    }
}

void RunningProgram::acceptPeers() {
    while (QLocalSocket* peer = server->nextPendingConnection()) {
        // The program's, not the server's: a server that is replaced when its socket is put back leaves
        // the starts it accepted in place.
        peer->setParent(this);
        if (!peerIsOurUser(peer->socketDescriptor())) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        reading.removeAll(nullptr);
        // The start that has waited longest without sending its list gives its place to this one: it has
        // had its chance, and stalled peers never keep a real start out.
        if (reading.size() >= limits.maxPeers) {
            const QPointer<QLocalSocket> oldest = reading.takeFirst();
            oldest->abort();
            oldest->deleteLater();
        }
        serve(peer);
    }
}

void RunningProgram::serve(QLocalSocket* peer) {
    reading.append(peer);
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    // Qt's buffer never holds more than a whole message and one byte, which shows the message too long.
    peer->setReadBufferSize(limits.maxMessageBytes + 1);
    const auto drop = [peer] {
        peer->abort();
        peer->deleteLater();
    };
    // A peer that stalls is dropped; the program never waits for it.
    auto* stall = new QTimer(peer);
    stall->setSingleShot(true);
    connect(stall, &QTimer::timeout, peer, drop);
    stall->start(limits.readTimeoutMs);

    auto reader = std::make_shared<Reader>(limits);
    connect(peer, &QLocalSocket::readyRead, this, [this, peer, reader, drop, stall] {
        switch (reader->read(peer->readAll())) {
        case Reader::State::Incomplete:
            return;
        case Reader::State::Invalid:
            qWarning("A start sent something that is not a list of files; it was not taken.");
            drop();
            return;
        case Reader::State::Complete:
            break;
        }
        disconnect(peer, &QLocalSocket::readyRead, this, nullptr);
        stall->stop();
        reading.removeAll(peer);
        QStringList files;
        for (const QByteArray& name : reader->files())
            files.append(QFile::decodeName(name));
        // Opening may ask the author something, in an event loop of its own: not inside the socket's own
        // signal, whose socket that loop may delete.
        QTimer::singleShot(0, this,
                           [this, peer = QPointer<QLocalSocket>(peer), files] { answer(peer, files); });
    });
}

void RunningProgram::answer(const QPointer<QLocalSocket>& peer, const QStringList& files) {
    if (ending && ending()) {
        // The author decides now whether the program ends; the start hears of it either way.
        if (peer) {
            peer->write(wait, answerSize);
            peer->flush();
            held.append(Held{peer, files});
        }
        return;
    }
    if (peer) {
        peer->write(taken, answerSize);
        peer->flush();
        peer->disconnectFromServer();
    }
    emit filesArrived(files);
}
