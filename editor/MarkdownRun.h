#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QProcess;
class QTemporaryFile;
class QTimer;

// One run of the conversion scripts with the system's `perl`: "perl <first script> <input file>", its
// standard output piped into "perl <second script>" when a second script is given. The scripts and the file
// are passed as separate arguments, never through a shell, so no path or text can change what runs.
//
// A run either goes on in the background (start, then the finished signal) or is waited for (start, then
// waitForFinished). Both end within the time limit: a run that takes longer is stopped.
class MarkdownRun : public QObject {
    Q_OBJECT
public:
    // Exit codes of runs that no script ended itself, following the shell's conventions.
    static constexpr int cannotStart = 127; // `perl` is missing or cannot be run
    static constexpr int timedOut = 124;    // stopped at the time limit
    static constexpr int signalBase = 128;  // a script killed by signal N ends with 128 + N

    struct Outcome {
        int exitCode = 0;      // 0 when every process ended successfully
        QByteArray output;     // the last process's standard output
        QByteArray errors;     // what the processes wrote to their error output, in order
        QString failureReason; // a sentence of ours when no script reported the failure itself
    };

    // `inputFile` empty: the first script reads `standardInputFile` instead (see setStandardInputFile).
    MarkdownRun(QString firstScript, QString inputFile, QString secondScript, QObject* parent = nullptr);
    ~MarkdownRun() override;

    // Feeds the first script this file on its standard input.
    void setStandardInputFile(const QString& file);
    void setTimeLimit(std::chrono::milliseconds limit);

    // Starts the processes. The finished signal follows on the event loop, also when `perl` cannot start.
    void start();
    // Waits without running the event loop until the run has ended or the time limit is reached.
    void waitForFinished();
    bool isFinished() const { return done; }
    const Outcome& outcome() const { return result; }

signals:
    void finished();

private:
    void processEnded();
    void stopAtTimeLimit();
    void complete();
    bool processesRunning() const;

    QString firstScript;
    QString inputFile;
    QString secondScript;
    QString standardInputFile;
    std::chrono::milliseconds timeLimit;
    std::unique_ptr<QProcess> first;
    std::unique_ptr<QProcess> second;
    // The first script's error output goes to a file: a pipe that nobody drains while the run is waited for
    // could fill up and stall the script.
    std::unique_ptr<QTemporaryFile> firstErrors;
    QTimer* limitTimer = nullptr;
    bool started = false;
    bool launching = false;
    bool stopped = false;
    bool done = false;
    Outcome result;
};
