#pragma once

// For tests of code that opens a modal message box and waits on it.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

// Runs `open`, which shows a modal box and returns once the box is closed, and calls `look` with the box as
// soon as it is up; `look` closes it (or lets a click close it).
inline void whenModalBoxShows(const std::function<void()>& open,
                              const std::function<void(QMessageBox&)>& look) {
    QTimer looker;
    looker.setInterval(10);
    QObject::connect(&looker, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        looker.stop();
        look(*box);
    });
    looker.start();
    open();
}
