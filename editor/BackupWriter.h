#pragma once

#include <QByteArray>
#include <QFuture>
#include <QFutureWatcher>
#include <QString>
#include <QStringList>
#include <QThreadPool>

class QLockFile;

#include <functional>
#include <memory>

// What became of one backup copy.
struct BackupResult {
    enum class Outcome {
        Written,
        Failed,
        // Discarded while it was being written: nothing of it was left.
        Dropped
    };
    Outcome outcome = Outcome::Dropped;
    QString file;
    // The platform's reason of a failure ("No space left on device").
    QString reason;
    // Which of the window's texts it held.
    quint64 revision = 0;
    // Failed because the hold on the copy's name could not be taken; `nameHeldElsewhere` when a running
    // program holds it (else no lock can be made in the folder).
    bool nameRefused = false;
    bool nameHeldElsewhere = false;
};

// Writes a window's backup copy on a thread of its own, so that a copy of a long text never holds up the
// window: the window hands over its paragraphs' strings, which Qt shares instead of copying, and the
// joining, encoding and writing happen here. One copy is written at a time. The note beside the copy and
// the copy itself are each replaced whole or not at all, and a copy that the author's Save or Close has
// made stale while it was being written never takes its name.
class BackupWriter {
public:
    // What the window hands over.
    struct Copy {
        // The copy's file; its note lies beside it (BackupCopies::noteFile).
        QString file;
        QByteArray note;
        // The text, paragraph by paragraph, as the document holds it.
        QStringList paragraphs;
        // Which of the window's texts this is.
        quint64 revision = 0;
        // The hold on the copy's name, when it is still to be taken (BackupCopies::Claim::lockToTake): taken
        // here before anything is written, so that its lock file is made and synced off the window's thread.
        std::shared_ptr<QLockFile> lock = nullptr;
    };
    using Result = BackupResult;
    using Outcome = BackupResult::Outcome;
    using Delivery = std::function<void(const Result&)>;

    // `deliver` hears of each copy once it is written, has failed or was dropped, on the thread that made
    // the writer (through its event loop, or within wait()).
    explicit BackupWriter(Delivery deliver);
    // Waits for a copy being written; its outcome is not delivered any more.
    ~BackupWriter();
    BackupWriter(const BackupWriter&) = delete;
    BackupWriter& operator=(const BackupWriter&) = delete;

    // Whether a copy is being written.
    bool busy() const;
    // Starts writing `copy` on the writer's thread; false (and nothing done) while another is being written.
    bool write(Copy copy);
    // Removes `file` and its note now. A copy being written meanwhile lands nowhere: its outcome is Dropped.
    void discard(const QString& file);
    // Waits until the copy being written (if any) is written, has failed or was dropped, and delivers its
    // outcome before returning.
    void wait();

    // For tests of the moment between writing and naming: runs on the writer's thread once a file's bytes
    // are on disk, just before it takes its name. Set it before write().
    std::function<void()> beforeCommit;

private:
    struct Shared;
    void deliverFinished();

    Delivery deliver;
    std::shared_ptr<Shared> shared;
    QThreadPool thread;
    QFuture<Result> running;
    QFutureWatcher<Result> watcher;
    // The generation the copy being written was started in: a discard since makes its outcome Dropped.
    quint64 runningGeneration = 0;
    quint64 jobs = 0;
    quint64 delivered = 0;
};
