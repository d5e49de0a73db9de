#include "app/RunningProgram.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The start of every message: a peer that speaks anything else is known at its first bytes.
constexpr char magic[] = "QVOP";
constexpr qsizetype magicSize = 4;
// The running program's answer once it has taken the list.
constexpr char taken[] = "OK";
constexpr qsizetype takenSize = 2;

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

} // namespace

RunningProgram::RunningProgram(QString path, QObject* parent)
    : RunningProgram(std::move(path), Limits(), parent) {}

RunningProgram::RunningProgram(QString path, Limits bounds, QObject* parent)
    : QObject(parent), socketPath(std::move(path)), limits(bounds) {}

RunningProgram::~RunningProgram() {
    stopServing();
}

void RunningProgram::stopServing() {
    // Closing the server removes its socket, so that the next start becomes the running program at once.
    delete server;
    server = nullptr;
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
    if (socketPath.isEmpty())
        return Outcome::Alone;
    // Two starts at once must not both find no program and both listen (the second would take the socket
    // from the first): looking and listening happen under one lock. A lock whose holder is gone is taken.
    QLockFile lock(socketPath + QStringLiteral(".lock"));
    if (!lock.tryLock(answerTimeoutMs)) {
        qWarning("Could not tell whether the program is already running (%s is locked).",
                 qUtf8Printable(lock.fileName()));
        return Outcome::Alone;
    }

    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(answerTimeoutMs)) {
        lock.unlock();
        return handOver(socket, files, answerTimeoutMs);
    }
    switch (socket.error()) {
    case QLocalSocket::ServerNotFoundError:
    case QLocalSocket::ConnectionRefusedError:
        // No socket, or one that an ended program left behind.
        break;
    case QLocalSocket::SocketTimeoutError:
        return Outcome::NoAnswer;
    default:
        qWarning("Could not reach the running program: %s", qUtf8Printable(socket.errorString()));
        return Outcome::Alone;
    }
    return listen() ? Outcome::Serving : Outcome::Alone;
}

RunningProgram::Outcome RunningProgram::handOver(QLocalSocket& socket, const QList<QByteArray>& files,
                                                 int answerTimeoutMs) {
    // The socket lies in the user's private folder; a program of another user there is not ours to feed.
    if (!peerIsOurUser(socket.socketDescriptor())) {
        qWarning("The program listening at %s belongs to another user.", qUtf8Printable(socketPath));
        return Outcome::Alone;
    }
    const QDeadlineTimer deadline(answerTimeoutMs);
    socket.write(encode(files));
    QByteArray answer;
    while (answer.size() < takenSize) {
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
                return Outcome::NoAnswer;
        }
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            return Outcome::NoAnswer;
        answer += socket.read(takenSize - answer.size());
    }
    return answer == QByteArrayView(taken, takenSize) ? Outcome::HandedOver : Outcome::NoAnswer;
}

bool RunningProgram::listen() {
    auto listening = std::make_unique<QLocalServer>();
    // The socket file itself is the user's alone, whatever the folder's mode.
    listening->setSocketOptions(QLocalServer::UserAccessOption);
    listening->setMaxPendingConnections(limits.maxPeers);
    QLocalServer::removeServer(socketPath);
    if (!listening->listen(socketPath)) {
        qWarning("Later starts cannot reach this program (%s): %s", qUtf8Printable(socketPath),
                 qUtf8Printable(listening->errorString()));
        return false;
    }
    server = listening.release();
    server->setParent(this);
    connect(server, &QLocalServer::newConnection, this, &RunningProgram::acceptPeers);
    return true;
}

void RunningProgram::acceptPeers() {
    while (QLocalSocket* peer = server->nextPendingConnection()) {
        if (peers >= limits.maxPeers || !peerIsOurUser(peer->socketDescriptor())) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        serve(peer);
    }
}

void RunningProgram::serve(QLocalSocket* peer) {
    ++peers;
    connect(peer, &QObject::destroyed, this, [this] { --peers; });
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    // Qt's buffer never holds more than a whole message and one byte, which shows the message too long.
    peer->setReadBufferSize(limits.maxMessageBytes + 1);
    const auto drop = [peer] {
        peer->abort();
        peer->deleteLater();
    };
    // A peer that stalls is dropped; the program never waits for it.
    QTimer::singleShot(limits.readTimeoutMs, peer, drop);

    auto reader = std::make_shared<Reader>(limits);
    connect(peer, &QLocalSocket::readyRead, this, [this, peer, reader, drop] {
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
        peer->write(taken, takenSize);
        peer->disconnectFromServer();
        QStringList files;
        for (const QByteArray& name : reader->files())
            files.append(QFile::decodeName(name));
        // Opening may ask the author something: not inside the socket's own signal.
        QTimer::singleShot(0, this, [this, files] { emit filesArrived(files); });
    });
}
