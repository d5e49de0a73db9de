#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One running program serves a user's session on one display. The first start listens on a local socket in
// the user's private runtime folder; a later start hands the files it was given to that program over the
// socket and ends, so that no document is open twice in two processes, each able to save over the other.
//
// What a later start sends is a list of absolute file names in the file system's bytes, nothing else; the
// running program takes it only from a peer of its own user, bounded in size and in time, and reads it
// without ever waiting on the peer.
class RunningProgram : public QObject {
    Q_OBJECT
public:
    // Bounds on what the running program takes from one peer.
    struct Limits {
        qsizetype maxFiles = 4096;
        // A name of the file system's longest path.
        qsizetype maxNameBytes = 4096;
        qsizetype maxMessageBytes = 1 << 20;
        // A peer that has not sent its whole list by then is dropped.
        int readTimeoutMs = 5000;
        // Peers served at once; more are turned away.
        int maxPeers = 16;
    };

    enum class Outcome {
        // The running program took the files: this start ends.
        HandedOver,
        // No program was running: this one is it now, and listens for later starts.
        Serving,
        // No program was running, and none can be reached later (the socket could not be made): this one
        // runs on its own, as a program did before there was a socket.
        Alone,
        // A program is running but did not take the files in time (it hangs).
        NoAnswer,
    };

    // `socketPath`: the socket's full path; a lock file beside it keeps two starts from racing.
    explicit RunningProgram(QString socketPath, QObject* parent = nullptr);
    RunningProgram(QString socketPath, Limits limits, QObject* parent = nullptr);
    ~RunningProgram() override;

    // Hands `files` (absolute names) to the running program, waiting at most `answerTimeoutMs` for it to
    // take them, or becomes the running program when there is none (a socket that a crash left behind is
    // removed first). An empty list asks the running program to bring its front window forward.
    Outcome start(const QList<QByteArray>& files, int answerTimeoutMs = 10000);

    // Closes the socket, so that a later start no longer waits on a program that is ending.
    void stopServing();

    // The socket of the running program of this user on this display, in the user's runtime folder.
    static QString defaultSocketPath();
    // The start's arguments as absolute names, in the file system's bytes: a relative name is taken in
    // `folder`, the folder the start was made in.
    static QList<QByteArray> absoluteNames(const QList<QByteArray>& arguments, const QByteArray& folder);

    // The message that hands `files` over.
    static QByteArray encode(const QList<QByteArray>& files);

    // Reads one message as its bytes arrive, looking at each byte once. A message is invalid as soon as
    // what has come shows it: a wrong header, a count, name or total over the limits, a name that is not
    // absolute or holds a NUL, or bytes after its end.
    class Reader {
    public:
        enum class State { Incomplete, Complete, Invalid };
        explicit Reader(const Limits& limits) : limits(limits) {}
        State read(const QByteArray& more);
        // The names, once the message is complete.
        const QList<QByteArray>& files() const { return names; }

    private:
        State fail() { return current = State::Invalid; }

        Limits limits;
        State current = State::Incomplete;
        QByteArray pending;    // bytes of the field being read
        qsizetype total = 0;   // bytes taken so far
        qint64 count = -1;     // names announced, once the header is read
        qint64 nameBytes = -1; // length of the name being read, once known
        QList<QByteArray> names;
    };

    // The user of the process at the other end of a local socket is ours.
    static bool peerIsOurUser(qintptr socketDescriptor);

signals:
    // A later start handed these files over (absolute names), or none to bring the front window forward.
    void filesArrived(const QStringList& files);

private:
    Outcome handOver(QLocalSocket& socket, const QList<QByteArray>& files, int answerTimeoutMs);
    bool listen();
    void acceptPeers();
    void serve(QLocalSocket* peer);

    QString socketPath;
    Limits limits;
    QLocalServer* server = nullptr;
    int peers = 0;
};
