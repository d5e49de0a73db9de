#include "app/App.h"
#include "app/QuorvelApplication.h"
#include "app/markdownTypes.h"

#include <QTimer>

#include <unistd.h>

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
        markdownTypes::_Initialize();
        App app;
        // The application's start runs as the first event of the loop; the arguments are files to open.
        QTimer::singleShot(0, &app, [&app] { app.Open(QCoreApplication::arguments().mid(1)); });
        return QCoreApplication::exec();
    } catch (...) {
        App::reportException(std::current_exception());
        return 1;
    }
}
