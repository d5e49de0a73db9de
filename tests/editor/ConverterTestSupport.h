#pragma once

#include "editor/MarkdownClass.h"

#include <QByteArray>
#include <QString>

// One case of a table of texts in and out.
struct TextCase {
    const char* input;
    const char* expected;
};

// Sets an environment variable for the life of the object and puts the old value back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name(name), hadValue(qEnvironmentVariableIsSet(name)), oldValue(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (hadValue)
            qputenv(name, oldValue);
        else
            qunsetenv(name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name;
    bool hadValue;
    QByteArray oldValue;
};

// A converter that looks for its scripts in the given folders instead of the program's and the user's.
class FolderConverter : public MarkdownClass {
public:
    FolderConverter(QString resources, QString home)
        : resources(std::move(resources)), home(std::move(home)) {}

protected:
    QString resourcesFolder() override { return resources; }
    QString homeFolder() override { return home; }

private:
    QString resources;
    QString home;
};

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

// Runs the event loop until `done` holds or `milliseconds` have passed; tells whether `done` holds.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 30000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}
