#include "app/RunningProgram.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

    ~LockFile() { release(); }

    // Opens the file at `name`, making it when missing; what stands there and is not a lock file of ours is
    // removed first.
    bool open(const QByteArray& name, QString& failure) {
        for (int attempt = 0; attempt < 3 && descriptor < 0; ++attempt) {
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
                descriptor = opened;
            else
                ::close(opened);
        }
        if (descriptor < 0)
            failure =
                QStringLiteral("Something keeps taking the place of \"%1\".").arg(QFile::decodeName(name));
        return descriptor >= 0;
    }

    // Takes the lock of the open file, trying for `timeoutMs` while another holds it (once for 0).
    Result lock(int timeoutMs, const QByteArray& name, QString& failure) {
        const QDeadlineTimer deadline(timeoutMs);
        while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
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
    int take() { return std::exchange(descriptor, -1); }

    void release() {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
    }

private:
    int descriptor = -1;
};

QByteArray claimName(const QString& socketPath) {
    return QFile::encodeName(socketPath + QStringLiteral(".running"));
}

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
    delete watcher;
    watcher = nullptr;
    delete retry;
    retry = nullptr;
    // Closing the server removes its socket; ending the connections of the starts held meanwhile and of
    // those still sending, and letting go of the claim, makes the next start, or a held one, the running
    // program at once, while this one may still take a while to end.
    delete server;
    server = nullptr;
    for (QLocalSocket* peer : findChildren<QLocalSocket*>(QString(), Qt::FindDirectChildrenOnly))
        delete peer;
    held.clear();
    reading.clear();
    if (claim >= 0)
        ::close(claim);
    claim = -1;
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
    const QDeadlineTimer comeBack(limits.comeBackMs);
    for (;;) {
        struct stat seen {};
        if (::lstat(name.constData(), &seen) == 0 && isOurs(seen, S_IFSOCK)) {
            QLocalSocket socket;
            socket.connectToServer(socketPath);
            if (socket.waitForConnected(answerTimeoutMs)) {
                lock.release();
                return handOver(socket, files, answerTimeoutMs);
            }
            switch (socket.error()) {
            case QLocalSocket::ServerNotFoundError:
            case QLocalSocket::ConnectionRefusedError:
                // Nobody listens on it: an ended program left it, or something else put it there.
                break;
            case QLocalSocket::SocketTimeoutError:
                return Outcome::NoAnswer;
            default:
                reason = QStringLiteral("The running program's socket answers with an error: %1.")
                             .arg(socket.errorString());
                return Outcome::Unreachable;
            }
        }
        // Nobody answers at the socket's name. Either no program runs, and this start becomes it, or the
        // running one lost its socket (a cleaner removed it, something took its name) and puts it back.
        const QByteArray claimed = claimName(socketPath);
        LockFile claiming;
        if (!claiming.open(claimed, reason))
            return Outcome::Unreachable;
        switch (claiming.lock(0, claimed, reason)) {
        case LockFile::Result::Taken:
            // Whatever stands at the socket's name is no running program's.
            if (!removeName(name, reason) || !listen(reason))
                return Outcome::Alone;
            claim = claiming.take();
            watcher = new QFileSystemWatcher(this);
            watcher->addPath(QFileInfo(socketPath).absolutePath());
            connect(watcher, &QFileSystemWatcher::directoryChanged, this, &RunningProgram::keepClaim);
            retry = new QTimer(this);
            retry->setSingleShot(true);
            retry->setInterval(1000);
            connect(retry, &QTimer::timeout, this, &RunningProgram::keepClaim);
            return Outcome::Serving;
        case LockFile::Result::Held:
            break;
        case LockFile::Result::Failed:
            return Outcome::Unreachable;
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
    QByteArray answer;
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
    auto listening = std::make_unique<QLocalServer>();
    // The socket file itself is the user's alone, whatever the folder's mode.
    listening->setSocketOptions(QLocalServer::UserAccessOption);
    listening->setMaxPendingConnections(limits.maxPeers);
    if (!listening->listen(socketPath)) {
        failure =
            QStringLiteral("Its socket \"%1\" cannot be made: %2.").arg(socketPath, listening->errorString());
        return false;
    }
    struct stat made {};
    if (::lstat(QFile::encodeName(socketPath).constData(), &made) == 0) {
        socketDevice = made.st_dev;
        socketInode = made.st_ino;
    }
    server = listening.release();
    server->setParent(this);
    connect(server, &QLocalServer::newConnection, this, &RunningProgram::acceptPeers);
    return true;
}

void RunningProgram::keepClaim() {
    if (claim < 0 || retry->isActive())
        return;
    // A folder that was removed and made again is watched again.
    const QString folder = QFileInfo(socketPath).absolutePath();
    if (!watcher->directories().contains(folder))
        watcher->addPath(folder);

    // The claim first: while its file is at its name, no start becomes a second program.
    const QByteArray claimed = claimName(socketPath);
    if (!stillAt(claim, claimed)) {
        LockFile again;
        QString failure;
        if (again.open(claimed, failure) && again.lock(0, claimed, failure) == LockFile::Result::Taken) {
            ::close(claim);
            claim = again.take();
        } else {
            qWarning("The program's claim cannot be put back: %s", qUtf8Printable(failure));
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
