#pragma once

#include <QApplication>

#include <functional>

// The program's QApplication. It delivers every event inside a net: an exception that escapes a handler
// is shown to the author by the application's unhandled-exception handling, and the program goes on.
class QuorvelApplication : public QApplication {
    Q_OBJECT
public:
    QuorvelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs `deliver`; an exception it lets out is reported, and the delivery counts as not handled.
    static bool deliverGuarded(const std::function<bool()>& deliver);
};
