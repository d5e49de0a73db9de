#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;
class QLocalServer;
class QLocalSocket;
class QSocketNotifier;
class QTimer;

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
        // Peers served at once: a start beyond them takes the place of the one that has waited longest
        // without sending its whole list, so that stalled peers never keep a real start out.
        int maxPeers = 16;
        // How long a later start waits for a running program that has lost its socket to put it back.
        int comeBackMs = 3000;
    };

    enum class Outcome {
        // The running program took the files: this start ends.
        HandedOver,
        // No program was running: this one is it now, and listens for later starts.
        Serving,
        // As Serving, but the name in the abstract namespace by which a program marks itself as running
        // whatever becomes of its folder is held by something else, or not to be had: this one is marked by
        // its claim file alone, which a removal of its folder while it is stopped or busy takes; failure()
        // says what holds the name.
        ServingUnguarded,
        // No program was running, and none can be reached later (the socket could not be made): this one
        // runs on its own, and a later start may run beside it; failure() says why.
        Alone,
        // A program is running but did not take the files in time (it hangs).
        NoAnswer,
        // This start can neither reach a running program nor become it (another start holds the lock and
        // does not finish, or what stands at the socket's name answers with an error); failure() says why.
        Unreachable,
        // A program is running, but its socket is gone or something else stands at its name, and it did not
        // put it back in time (it is stopped or hangs): this start opens nothing; failure() says why.
        OutOfReach,
    };

    // `socketPath`: the socket's full path. Beside it, a lock file keeps two starts from racing. The running
    // program holds two claims for as long as it serves, so that a start that finds no socket but a claim
    // held knows that a program is running and never becomes a second one: a socket bound at a name in the
    // abstract namespace (claimAddress()), which no removal of files or folders takes, and a lock on a file
    // beside the socket, which a start sees where abstract names are not shared with the program (another
    // network namespace) or are held by something else.
    // Each claim is let go by the system the moment its holder ends, however it ends.
    explicit RunningProgram(QString socketPath, QObject* parent = nullptr);
    RunningProgram(QString socketPath, Limits limits, QObject* parent = nullptr);
    ~RunningProgram() override;

    // Hands `files` (absolute names) to the running program, waiting at most `answerTimeoutMs` for it to
    // take them, or becomes the running program when there is none (a socket that a crash left behind is
    // removed first). An empty list asks the running program to bring its front window forward.
    // Whatever stands at the lock's, the claim's or the socket's name is looked at without blocking: what is
    // not a running program's (a pipe, a device, a link, a folder, a file of another user, a socket nobody
    // listens on) is removed, unless a running program holds its claim: then its socket is its own to put
    // back, and this start waits a moment for it. A program that is ending while it asks the author something
    // holds the files until she has answered: they are taken when the program goes on, and when it ends this
    // start becomes the program.
    Outcome start(const QList<QByteArray>& files, int answerTimeoutMs = 10000);
    // After NoAnswer: whether the request still waits in an open connection to the running program, which
    // then tells when the program takes it.
    bool awaitsAnswer() const { return unanswered != nullptr; }
    // Starts listening for that answer from the event loop: answered() once the program has taken the files.
    void watchAnswer();
    bool wasAnswered() const { return answeredLate; }
    // Why the last start ran Alone, was Unreachable or found the program OutOfReach, in words for the author.
    QString failure() const { return reason; }

    // While `ending` says so (the program asks whether it may quit), a later start's files are held: the
    // start is told to wait, and the files are neither opened nor dropped.
    void holdWhile(std::function<bool()> ending);
    // The program goes on after all: the held files arrive, and their starts end.
    void takeHeld();
    // Closes the socket and lets go of the claims, so that a later start no longer waits on a program that is
    // ending: a held start becomes the program. The socket at its name is removed only while it is this
    // program's own.
    void stopServing();

    // The name in the abstract namespace, without its leading NUL, at which the running program of
    // `socketPath` claims its session. Any user of the machine may bind such a name: a start takes the
    // program holding it for a running one only when the system names this user as its holder.
    static QByteArray claimAddress(const QString& socketPath);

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
    // Another program took the claim file while this one ran no events (stopped, or busy, with its claim file
    // removed and no claim of the abstract namespace to keep the other out): it serves the session now. This
    // one has stopped serving and left that program's socket where it is, so that every later start reaches
    // the same program; the documents open here stay open.
    void supplanted();
    // The running program that did not answer in time has taken this start's files after all.
    void answered();

private:
    // The outcome of one try; none when the running program ended while this start waited on it, so that
    // the start tries again and becomes the program.
    std::optional<Outcome> startOnce(const QList<QByteArray>& files, int answerTimeoutMs);
    std::optional<Outcome> handOver(QLocalSocket& socket, const QList<QByteArray>& files,
                                    int answerTimeoutMs);
    bool listen(QString& failure);
    // Watches what takes the claim file and the socket from their names, and the starts that ask who holds
    // the claim of the abstract namespace.
    void serveClaims();
    // Puts the claim file and the socket back when something took them from their names (a cleaner removed
    // them, a file or another socket stands there now); stops serving when another program holds the claim
    // file by now.
    void keepClaim();
    // Takes the connections that starts made to the claim of the abstract namespace to learn who holds it.
    void answerProbes();
    void acceptPeers();
    void serve(QLocalSocket* peer);
    // Tells `peer` that its files are taken (or to wait, while the program is ending) once its list is in.
    void answer(const QPointer<QLocalSocket>& peer, const QStringList& files);

    QString socketPath;
    Limits limits;
    QString reason;
    QLocalServer* server = nullptr;
    // The open file this program holds its claim on while it serves; -1 when it holds none.
    int claim = -1;
    // The socket bound at claimAddress() while this program serves; -1 when it holds none.
    int claimSocket = -1;
    QSocketNotifier* probes = nullptr;
    // The file the socket was made as, to tell it from whatever takes its name later.
    quint64 socketDevice = 0;
    quint64 socketInode = 0;
    QFileSystemWatcher* watcher = nullptr;
    // Started by a failed try to put the socket back: the next try waits for it rather than answering the
    // changes of the folder that the failed try made itself.
    QTimer* retry = nullptr;
    // The peers whose list is still coming, first come first.
    QList<QPointer<QLocalSocket>> reading;
    std::function<bool()> ending;
    struct Held {
        QPointer<QLocalSocket> peer;
        QStringList files;
    };
    QList<Held> held;
    // The connection of a start whose program did not answer in time, and what it has answered so far.
    std::unique_ptr<QLocalSocket> unanswered;
    QByteArray answerSoFar;
    bool answeredLate = false;
};
