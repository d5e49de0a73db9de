#include "editor/MarkdownRun.h"

#include "platform/ScratchFile.h"
#include "platform/SpecialFolders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTimer>

namespace {

const QString perlProgram = QStringLiteral("perl");
constexpr int brokenPipe = 13; // SIGPIPE

bool failedToStart(const QProcess* process) {
    return process && process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart;
}

} // namespace

MarkdownRun::MarkdownRun(QString firstScript, QString inputFile, QString secondScript, QObject* parent)
    : QObject(parent), firstScript(std::move(firstScript)), inputFile(std::move(inputFile)),
      secondScript(std::move(secondScript)), timeLimit(std::chrono::seconds(60)) {}

MarkdownRun::~MarkdownRun() {
    // Stopped runs are not reported: whoever destroys the run no longer wants its result.
    for (QProcess* process : {first.get(), second.get()}) {
        if (!process)
            continue;
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
}

void MarkdownRun::setStandardInputFile(const QString& file) {
    standardInputFile = file;
}

void MarkdownRun::setTimeLimit(std::chrono::milliseconds limit) {
    timeLimit = limit;
}

void MarkdownRun::start() {
    if (started)
        return;
    started = true;

    first = std::make_unique<QProcess>();
    QStringList firstArguments{firstScript};
    if (!inputFile.isEmpty())
        firstArguments << inputFile;
    first->setProgram(perlProgram);
    first->setArguments(firstArguments);
    first->setStandardInputFile(standardInputFile.isEmpty() ? QProcess::nullDevice() : standardInputFile);
    const QString temporary = SpecialFolders::temporary();
    if (!temporary.isEmpty())
        firstErrors = std::make_unique<ScratchFile>(
            QDir(temporary).filePath(QStringLiteral("markdownerrors-XXXXXX.txt")));
    if (firstErrors && firstErrors->open())
        first->setStandardErrorFile(firstErrors->fileName());
    else
        firstErrors.reset();

    if (!secondScript.isEmpty()) {
        second = std::make_unique<QProcess>();
        second->setProgram(perlProgram);
        second->setArguments({secondScript});
        first->setStandardOutputProcess(second.get());
    }

    for (QProcess* process : {first.get(), second.get()}) {
        if (!process)
            continue;
        connect(process, &QProcess::finished, this, &MarkdownRun::processEnded);
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                processEnded();
        });
    }

    limitTimer = new QTimer(this);
    limitTimer->setSingleShot(true);
    connect(limitTimer, &QTimer::timeout, this, &MarkdownRun::stopAtTimeLimit);
    limitTimer->start(timeLimit);

    launching = true;
    first->start();
    if (second)
        second->start();
    launching = false;
    processEnded();
}

void MarkdownRun::waitForFinished() {
    if (!started)
        start();
    const QDeadlineTimer deadline(timeLimit);
    // The second process ends only once the first has closed its output, so it is waited for first; the
    // first is then reaped at once.
    for (QProcess* process : {second.get(), first.get()}) {
        if (done)
            break;
        if (process && process->state() != QProcess::NotRunning)
            process->waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 0)));
    }
    if (!done)
        stopAtTimeLimit();
}

bool MarkdownRun::processesRunning() const {
    for (const QProcess* process : {first.get(), second.get()}) {
        if (process && process->state() != QProcess::NotRunning)
            return true;
    }
    return false;
}

void MarkdownRun::processEnded() {
    // A failure to start can be reported from inside start(), before the other process has been started.
    if (launching || done)
        return;
    // Half a pipe cannot finish: the second script would wait for input forever, the first for a reader.
    if (failedToStart(first.get()) && second && second->state() != QProcess::NotRunning)
        second->kill();
    if (failedToStart(second.get()) && first->state() != QProcess::NotRunning)
        first->kill();
    if (!processesRunning())
        complete();
}

void MarkdownRun::stopAtTimeLimit() {
    if (done)
        return;
    stopped = true;
    for (QProcess* process : {first.get(), second.get()}) {
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
    complete();
}

void MarkdownRun::complete() {
    if (done)
        return;
    done = true;
    if (limitTimer)
        limitTimer->stop();

    QProcess* last = second ? second.get() : first.get();
    result.output = last->readAllStandardOutput();
    if (firstErrors) {
        QFile errors(firstErrors->fileName());
        if (errors.open(QIODevice::ReadOnly))
            result.errors = errors.readAll();
    } else {
        result.errors = first->readAllStandardError();
    }
    if (second)
        result.errors += second->readAllStandardError();

    if (stopped) {
        result.exitCode = timedOut;
        result.failureReason =
            tr("The conversion was stopped after %1 seconds.").arg(double(timeLimit.count()) / 1000.0);
    } else {
        // The first failing process is the one to report: a failure of the converter is not hidden behind
        // the typographer's success on the partial output.
        for (const QProcess* process : {first.get(), second.get()}) {
            if (!process)
                continue;
            // A converter that loses its reader to a failing typographer dies of a broken pipe; the
            // typographer's failure is the one to report.
            if (process == first.get() && second && first->exitStatus() == QProcess::CrashExit &&
                first->exitCode() == brokenPipe &&
                (second->exitCode() != 0 || second->exitStatus() != QProcess::NormalExit))
                continue;
            if (failedToStart(process)) {
                result.exitCode = cannotStart;
                result.failureReason = tr("perl could not be started: %1").arg(process->errorString());
                break;
            }
            if (process->exitStatus() == QProcess::CrashExit) {
                result.exitCode = signalBase + process->exitCode();
                result.failureReason = tr("perl stopped unexpectedly.");
                break;
            }
            if (process->exitCode() != 0) {
                result.exitCode = process->exitCode();
                break;
            }
        }
    }
    QMetaObject::invokeMethod(this, &MarkdownRun::finished, Qt::QueuedConnection);
}
