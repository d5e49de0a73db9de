#include "app/App.h"
#include "app/QtFolders.h"
#include "app/QuorvelApplication.h"
#include "app/RunningProgram.h"
#include "app/SystemEnd.h"
#include "app/markdownTypes.h"
#include "engine/foundation/QtPrivateFence.h"
#include "platform/MessagePresenter.h"

#include <QFile>
#include <QTimer>
#include <QtGui/private/qtx11extras_p.h>

#include <filesystem>

#include <cstdio>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer looks for leaks once the program has ended, after Qt has let go of the graphics driver and
// the plugins it loaded: an unloaded library's globals no longer hold what they point to, and what they held
// is reported as leaked, from a module that can no longer be named. Every library loaded by the end of the
// application object stays mapped until the process is gone, so what it keeps is found through its own
// globals and what it truly leaks carries its name.
void keepLibrariesLoadedToTheEnd() {
    std::vector<std::string> loaded;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* names) {
            if (info->dlpi_name && info->dlpi_name[0] == '/')
                static_cast<std::vector<std::string>*>(names)->emplace_back(info->dlpi_name);
            return 0;
        },
        &loaded);
    // Opened again outside the walk, which holds the loader's list locked.
    for (const std::string& name : loaded)
        ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

// The files this start was given, as absolute names in the file system's bytes: the arguments that the
// application object left (it takes its own options out), a relative one taken in the current folder.
QList<QByteArray> givenFiles(int argc, char** argv) {
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    std::error_code failure;
    const std::filesystem::path folder = std::filesystem::current_path(failure);
    return RunningProgram::absoluteNames(arguments, QByteArray::fromStdString(folder.native()));
}

// A later start is the author's own act, made just now: the running program takes the X server's present
// time as the moment of its last user action, so that a window manager that keeps programs from taking the
// focus on their own brings the window the start asked for to the front.
void actForTheLaterStart() {
    if (!QX11Info::isPlatformX11())
        return;
    const quint32 now = QX11Info::getTimestamp();
    QX11Info::setAppTime(now);
    QX11Info::setAppUserTime(now);
}

// The request waits in the socket: a program that only paused takes it when it goes on. The box names what
// it asked for, and goes away once the program has taken it. Whether it was taken.
bool waitForAnswer(RunningProgram& running, const QList<QByteArray>& files) {
    QStringList names;
    for (const QByteArray& file : files)
        names.append(QStringLiteral("\"%1\"").arg(QFile::decodeName(file)));
    const QString asked =
        names.isEmpty() ? QStringLiteral("It comes to the front")
        : names.size() == 1
            ? QStringLiteral("It opens %1").arg(names.first())
            : QStringLiteral("It opens %1 and %2")
                  .arg(names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.last());
    const bool watched = running.awaitsAnswer();
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.message = QStringLiteral("Quorvel Author is already running, but it does not answer.");
    request.explanation =
        asked +
        (watched ? QStringLiteral(" when it responds again, and this message then goes away.")
                 : QStringLiteral(" when it responds again.")) +
        QStringLiteral(" If it stays unresponsive, quit it, then start it again.");
    if (watched)
        request.dismissedBy = [&running](const std::function<void()>& dismiss) {
            QObject::connect(&running, &RunningProgram::answered, &running, dismiss);
            running.watchAnswer();
        };
    MessagePresenter::current().present(request);
    return running.wasAnswered();
}

} // namespace

int main(int argc, char** argv) {
    // The author may close the terminal whose pipe the program's log goes into (`quorvelauthor | tee log`):
    // the next line it writes must not end the program, and its end must still write the copies.
    SystemEnd::outliveClosedOutputs();
    // The HTML views' browser engine refuses to run as root with its sandbox on.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Run as root with another user's folders, Qt and the libraries keep nothing of their own in them.
    QtFolders::keepOutOfHerFolders(QStringLiteral(P_tmpdir), QtFolders::runningUsersHome());
    QuorvelApplication application(argc, argv);
#if defined(__SANITIZE_ADDRESS__)
    qAddPostRoutine(keepLibrariesLoadedToTheEnd);
#endif
    try {
        // One program serves the session: when one is running, it opens this start's files and this start
        // ends, before it reads the preferences or reopens anything.
        RunningProgram running(RunningProgram::defaultSocketPath());
        switch (running.start(givenFiles(argc, argv))) {
        case RunningProgram::Outcome::HandedOver:
            return 0;
        case RunningProgram::Outcome::NoAnswer:
            return waitForAnswer(running, givenFiles(argc, argv)) ? 0 : 1;
        case RunningProgram::Outcome::Unreachable:
            // Running beside a program that may be there would let two windows of one file save over
            // each other.
            showMessage(
                QStringLiteral("Quorvel Author could not tell whether it is already running."),
                running.failure() +
                    QStringLiteral(" Nothing was opened. Try again in a moment; if this stays so, quit "
                                   "every Quorvel Author window, then start it again."),
                MessageBoxRequest::Icon::Warning);
            return 1;
        case RunningProgram::Outcome::OutOfReach:
            // A program runs: a second one would let two windows of one file save over each other.
            showMessage(
                QStringLiteral("Quorvel Author is already running, but this start cannot reach it."),
                running.failure() +
                    QStringLiteral(" Nothing was opened. Try again in a moment; if this stays so, open "
                                   "the documents with Open in the running program's File menu, or quit "
                                   "it and start Quorvel Author again."),
                MessageBoxRequest::Icon::Warning);
            return 1;
        case RunningProgram::Outcome::Alone:
            showMessage(QStringLiteral("Quorvel Author runs on its own: starting it again opens another "
                                       "program instead of a window of this one."),
                        running.failure() +
                            QStringLiteral(" Open further documents with Open in the File menu, so that no "
                                           "file is open in two programs that save over each other."),
                        MessageBoxRequest::Icon::Warning);
            break;
        case RunningProgram::Outcome::ServingUnguarded:
            showMessage(
                QStringLiteral("Quorvel Author runs, but a later start of it may open a second program."),
                running.failure() +
                    QStringLiteral(" Otherwise, starting Quorvel Author again opens documents in this "
                                   "program."),
                MessageBoxRequest::Icon::Warning);
            break;
        case RunningProgram::Outcome::Serving:
            break;
        }
        markdownTypes::_Initialize();
        App app;
        // A shutdown or a closed terminal ends the program from its event loop, once every changed window's
        // text is in its backup copy, a save under way has ended, and the preview's files have gone; a later
        // start becomes the running program at once.
        SystemEnd systemEnd;
        systemEnd.beforeEnding([&app, &running] {
            app.backUpForTheEnd();
            running.stopServing();
        });
        QObject::connect(&running, &RunningProgram::filesArrived, &app, [&app](const QStringList& files) {
            actForTheLaterStart();
            app.openHandedOverFiles(files);
        });
        // A later start that comes while a quit asks about changes waits: its files open when the author
        // keeps the program going, and when the program ends that start takes its place.
        running.holdWhile([&app] { return app.isQuitting(); });
        QObject::connect(&app, &App::quitCancelled, &running, &RunningProgram::takeHeld);
        // Told once the signal has returned: the box waits for the author in an event loop of its own.
        QObject::connect(
            &running, &RunningProgram::supplanted, &app,
            [] {
                showMessage(
                    QStringLiteral("Another Quorvel Author serves this session now."),
                    QStringLiteral("It started while this one was stopped or busy and the file that "
                                   "marks this one as running had been removed. Documents you open by "
                                   "starting Quorvel Author open there from now on. A document open "
                                   "in both can be saved over by either: close it in one of them."),
                    MessageBoxRequest::Icon::Warning);
            },
            Qt::QueuedConnection);
        // The application's start runs as the first event of the loop; the arguments are files to open.
        QTimer::singleShot(0, &app, [&app] { app.Open(QCoreApplication::arguments().mid(1)); });
        const int code = QCoreApplication::exec();
        running.stopServing();
        return code;
    } catch (...) {
        App::reportException(std::current_exception());
        return 1;
    }
}
