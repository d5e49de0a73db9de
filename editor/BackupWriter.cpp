#include "editor/BackupWriter.h"

#include "app/vorlLibrary.h"
#include "editor/BackupCopies.h"
#include "platform/AtomicSave.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPromise>
#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include <unistd.h>

namespace {

// A discarded copy stops writing within this many bytes.
constexpr qsizetype writePiece = 1024 * 1024;

// The copy's bytes as a document's file holds its text: paragraphs at the platform's line ends, UTF-8.
QByteArray encode(const QStringList& paragraphs) {
    const QString text =
        vorlLibrary::convertLineEndings(paragraphs.join(QChar(13)), vorlLibrary::platformLineEnding());
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

} // namespace

// What the window's thread and the writer's thread share. A discard raises the generation under the mutex;
// a copy takes its name under the same mutex only while the generation is the one it was started in, so a
// copy is either in place before the discard removes it, or never.
struct BackupWriter::Shared {
    std::mutex naming;
    std::atomic<quint64> generation{0};

    bool current(quint64 started) const { return generation.load() == started; }

    // Writes `bytes` into `path` whole, unless the copy is discarded meanwhile.
    Outcome put(const QString& path, QByteArrayView bytes, quint64 started, const std::function<void()>& hook,
                QString& reason) {
        AtomicSave::Writer writer(path, {AtomicSave::Kind::Private, {}, {}, {}, {}});
        const auto failed = [&] {
            reason = writer.failureReason();
            return Outcome::Failed;
        };
        if (!writer.open())
            return failed();
        for (qsizetype at = 0; at < bytes.size(); at += writePiece) {
            if (!current(started))
                return Outcome::Dropped;
            if (!writer.write(bytes.sliced(at, std::min(writePiece, bytes.size() - at))))
                return failed();
        }
        if (!writer.finish())
            return failed();
        if (hook)
            hook();
        {
            const std::lock_guard<std::mutex> lock(naming);
            if (!current(started))
                return Outcome::Dropped; // the writer removes its temporary file
            // The folder is synced outside the lock, which a discard on the window's thread waits for.
            if (!writer.commit(AtomicSave::Writer::FolderSync::Later))
                return failed();
        }
        writer.syncFolder();
        return Outcome::Written;
    }

    Result run(const Copy& copy, quint64 started, const std::function<void()>& hook) {
        Result result;
        result.file = copy.file;
        result.revision = copy.revision;
        if (!current(started))
            return result;
        if (copy.lock && !copy.lock->isLocked() && !copy.lock->tryLock(0)) {
            result.outcome = Outcome::Failed;
            result.nameRefused = true;
            result.nameHeldElsewhere = copy.lock->error() == QLockFile::LockFailedError;
            // A lock that cannot be made says little; a folder that takes no new file says why.
            const QByteArray folder = QFile::encodeName(QFileInfo(copy.file).absolutePath());
            result.reason = result.nameHeldElsewhere
                                ? QStringLiteral("Another program holds the copy's name.")
                            : ::access(folder.constData(), W_OK) != 0
                                ? FileIO::systemReason(errno)
                                : QStringLiteral("No new backup copy can be made there.");
            return result;
        }
        const QByteArray bytes = encode(copy.paragraphs);
        // The note goes first, so that a copy never stands without the name of its document. A note that
        // cannot be written costs the recovered window only its document's name: the copy still goes.
        QString noteReason;
        result.outcome = put(BackupCopies::noteFile(copy.file), copy.note, started, hook, noteReason);
        if (result.outcome == Outcome::Dropped)
            return result;
        if (result.outcome == Outcome::Failed)
            qWarning("Couldn't write the note of the backup copy %s: %s", qUtf8Printable(copy.file),
                     qUtf8Printable(noteReason));
        result.outcome = put(copy.file, bytes, started, hook, result.reason);
        return result;
    }
};

BackupWriter::BackupWriter(Delivery deliver)
    : deliver(std::move(deliver)), shared(std::make_shared<Shared>()) {
    thread.setMaxThreadCount(1);
    QObject::connect(&watcher, &QFutureWatcher<Result>::finished, &watcher, [this] { deliverFinished(); });
}

BackupWriter::~BackupWriter() {
    delivered = jobs;
    watcher.disconnect();
    if (running.isValid())
        running.waitForFinished();
}

bool BackupWriter::busy() const {
    return jobs != delivered;
}

bool BackupWriter::write(Copy copy) {
    if (busy())
        return false;
    const quint64 started = shared->generation.load();
    runningGeneration = started;
    auto promise = std::make_shared<QPromise<Result>>();
    running = promise->future();
    promise->start();
    ++jobs;
    thread.start([promise, copy = std::move(copy), state = shared, started, hook = beforeCommit]() mutable {
        Result result;
        {
            // The text is let go before the outcome is told, so that the window's next copy finds the
            // paragraphs' strings no longer shared with this one.
            const Copy taken = std::move(copy);
            result = state->run(taken, started, hook);
        }
        promise->addResult(result);
        promise->finish();
    });
    watcher.setFuture(running);
    return true;
}

void BackupWriter::discard(const QString& file) {
    const std::lock_guard<std::mutex> lock(shared->naming);
    ++shared->generation;
    BackupCopies::remove(file);
}

void BackupWriter::wait() {
    if (!busy())
        return;
    running.waitForFinished();
    deliverFinished();
}

void BackupWriter::deliverFinished() {
    if (!busy() || !running.isFinished())
        return;
    delivered = jobs;
    Result result = running.resultCount() > 0 ? running.result() : Result();
    // A copy written, or failed, just before a discard is as gone as one the discard stopped.
    if (!shared->current(runningGeneration))
        result.outcome = Outcome::Dropped;
    if (deliver)
        deliver(result);
}
