#include "app/App.h"
#include "app/QuorvelApplication.h"
#include "app/RunningProgram.h"
#include "app/markdownTypes.h"
#include "platform/MessagePresenter.h"

#include <QTimer>

#include <filesystem>

#include <unistd.h>

namespace {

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

} // namespace

int main(int argc, char** argv) {
    // The HTML views' browser engine refuses to run as root with its sandbox on.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QuorvelApplication application(argc, argv);
    try {
        // One program serves the session: when one is running, it opens this start's files and this start
        // ends, before it reads the preferences or reopens anything.
        RunningProgram running(RunningProgram::defaultSocketPath());
        switch (running.start(givenFiles(argc, argv))) {
        case RunningProgram::Outcome::HandedOver:
            return 0;
        case RunningProgram::Outcome::NoAnswer:
            showMessage(QStringLiteral("Quorvel Author is already running, but it does not answer."),
                        QStringLiteral("The files were not opened. Wait until the program responds again, "
                                       "or quit it, then start it again."),
                        MessageBoxRequest::Icon::Warning);
            return 1;
        case RunningProgram::Outcome::Serving:
        case RunningProgram::Outcome::Alone:
            break;
        }
        markdownTypes::_Initialize();
        App app;
        QObject::connect(&running, &RunningProgram::filesArrived, &app, &App::openHandedOverFiles);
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
