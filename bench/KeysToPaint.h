#pragma once

// Follows keys to the screen for the window benchmarks: keys posted to a window as the window system's keys
// come, and the paints of the widget that shows them once the last key has reached the widget that takes it.

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <utility>
#include <vector>

namespace windowbench {

class KeysToPaint : public QObject {
public:
    // shown: whether a paint of showsKeys shows what the keys did (none: every paint after them does).
    KeysToPaint(QWidget* takesKeys, QWidget* showsKeys, std::function<bool()> shown = {})
        : takesKeys(takesKeys), showsKeys(showsKeys), shown(std::move(shown)) {
        takesKeys->installEventFilter(this);
        showsKeys->installEventFilter(this);
    }
    ~KeysToPaint() override {
        if (takesKeys)
            takesKeys->removeEventFilter(this);
        if (showsKeys)
            showsKeys->removeEventFilter(this);
    }
    KeysToPaint(const KeysToPaint&) = delete;
    KeysToPaint& operator=(const KeysToPaint&) = delete;

    // Posts each key's press and release to the window and runs the event loop until the paint that shows
    // them, for at most limitMs. The paints that came: 0 when none did.
    int type(QWindow* window, const std::vector<std::pair<Qt::Key, QString>>& keys, int limitMs = 2000) {
        expected = static_cast<int>(keys.size());
        taken = 0;
        paints = 0;
        QEventLoop loop;
        waiting = &loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(limitMs);
        for (const auto& [key, text] : keys) {
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
        }
        loop.exec();
        waiting = nullptr;
        return paints;
    }

    // The paints that showed the keys of the last type(), those that came after it returned too.
    int paintCount() const { return paints; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == takesKeys && event->type() == QEvent::KeyPress) {
            ++taken;
        } else if (watched == showsKeys && event->type() == QEvent::Paint && taken == expected &&
                   (!shown || shown())) {
            ++paints;
            if (waiting)
                waiting->quit();
        }
        return false;
    }

private:
    // The window may go before the watch.
    QPointer<QWidget> takesKeys;
    QPointer<QWidget> showsKeys;
    std::function<bool()> shown;
    QEventLoop* waiting = nullptr;
    int expected = 0;
    int taken = 0;
    int paints = 0;
};

// The letter typed at a key's turn: each key types another word than the one before it, so that neither side
// meets a text it has just measured or shaped.
inline std::pair<Qt::Key, QString> letter(int turn) {
    const int at = turn % 26;
    return {static_cast<Qt::Key>(Qt::Key_A + at), QString(QChar(u'a' + at))};
}

} // namespace windowbench
