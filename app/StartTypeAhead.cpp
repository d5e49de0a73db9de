#include "app/StartTypeAhead.h"

#include "dialogs/SplashScreen.h"
#include "editor/docWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

namespace {

// The top-level widget whose window the key went to.
QWidget* windowOf(QObject* watched) {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget ? widget->window() : nullptr;
}

} // namespace

StartTypeAhead::StartTypeAhead(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

StartTypeAhead::~StartTypeAhead() {
    qApp->removeEventFilter(this);
    // The program ends without a document window: no event loop may be left to delete it later.
    delete holder.data();
}

void StartTypeAhead::holdKeyboardWith(QWidget* window) {
    holder = window;
}

void StartTypeAhead::finish() {
    done = true;
    qApp->removeEventFilter(this);
    if (holder)
        holder->close();
    deleteLater();
}

bool StartTypeAhead::boxKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Alt:
        return true;
    default:
        break;
    }
    if (event.modifiers() & Qt::AltModifier)
        return true;
    return event.type() == QEvent::KeyPress && event.matches(QKeySequence::Copy);
}

bool StartTypeAhead::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (done || handingOver || !watched->isWidgetType())
        return false;
    QWidget* window = windowOf(watched);
    auto* document = qobject_cast<docWindow*>(window);
    // A document window takes keys once its editor has the focus and no box stands over it; the kept keys
    // go to it once the focus has settled.
    if (type == QEvent::FocusIn && document && !QApplication::activeModalWidget()) {
        QTimer::singleShot(0, this, [this, target = QPointer<QWindow>(document->windowHandle())] {
            handOver(target);
        });
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (document) {
        if (kept.empty()) {
            finish();
            return false;
        }
        // The keys kept come first; this one follows them.
        kept.emplace_back(static_cast<QKeyEvent*>(key->clone()));
        handOver(document->windowHandle());
        return true;
    }
    if (qobject_cast<QMessageBox*>(window)) {
        if (boxKey(*key))
            return false;
        kept.emplace_back(static_cast<QKeyEvent*>(key->clone()));
        return true;
    }
    // The splash screen ends its wait at the key, or holds the keyboard between the start's windows; the key
    // itself is the document's.
    if (qobject_cast<SplashScreen*>(window))
        kept.emplace_back(static_cast<QKeyEvent*>(key->clone()));
    return false;
}

void StartTypeAhead::handOver(const QPointer<QWindow>& window) {
    if (done)
        return;
    done = true;
    handingOver = true;
    const std::vector<std::unique_ptr<QKeyEvent>> keys = std::move(kept);
    for (const std::unique_ptr<QKeyEvent>& key : keys) {
        // A key may close the window (a command's shortcut): the rest has nowhere to go.
        if (!window)
            break;
        // Through the road a key from the keyboard takes: a command's shortcut is matched first.
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
            window, key->timestamp(), key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
            ushort(key->count()));
    }
    handingOver = false;
    finish();
}
