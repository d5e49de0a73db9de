#include "control/FTInputMethodEcho.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>

FTInputMethodEcho::~FTInputMethodEcho() {
    forget();
}

void FTInputMethodEcho::expect(const QString& text) {
    forget();
    if (text.isEmpty() || !QCoreApplication::instance())
        return;
    expected = text;
    // The repeat goes to whatever has the focus when it arrives, which need not be the control.
    QCoreApplication::instance()->installEventFilter(this);
}

void FTInputMethodEcho::forget() {
    if (expected.isEmpty())
        return;
    expected.clear();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool FTInputMethodEcho::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        forget();
    } else if (event->type() == QEvent::InputMethod) {
        auto* method = static_cast<QInputMethodEvent*>(event);
        const bool plainCommit = method->preeditString().isEmpty() && method->replacementStart() == 0 &&
                                 method->replacementLength() == 0;
        // An engine clears its marked text before it commits what it held: the repeat may still follow.
        if (plainCommit && method->commitString().isEmpty())
            return QObject::eventFilter(watched, event);
        const bool repeat = plainCommit && method->commitString() == expected;
        forget();
        if (repeat) {
            method->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
