#include "app/QuorvelApplication.h"

#include "app/App.h"

QuorvelApplication::QuorvelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Quorvel Author"));
    // Quitting with the last document window is the application object's: it stores its lists first.
    setQuitOnLastWindowClosed(false);
}

bool QuorvelApplication::notify(QObject* receiver, QEvent* event) {
    return deliverGuarded([&] { return QApplication::notify(receiver, event); });
}

bool QuorvelApplication::deliverGuarded(const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (...) {
        if (App* app = App::instance())
            app->UnhandledException(std::current_exception());
        else
            App::reportException(std::current_exception());
        return false;
    }
}
