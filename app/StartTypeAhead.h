#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QEvent;
class QKeyEvent;
class QWidget;
class QWindow;

// Keys the author types while the program starts, before a document window takes keys: the splash screen
// ends its wait at the first of them, and a notice of the start (a cut-off save, a folder that cannot be used)
// may come up under the author's fingers. None of them is lost, none lands in another program's window, and
// none answers a notice it was not meant for: the splash screen stays up holding the keyboard between the
// start's windows (a notice that closes gives the focus back to it, not to the window another program had),
// a key that reaches it, and a key that reaches a start's notice and is none of the notice's own (Return,
// Enter, Escape, Tab and the arrows between its buttons, an Alt access key, copying its text), is kept; once
// a document window takes keys, the kept keys reach it in the order they were typed, as keys from the
// keyboard do (a command's shortcut included), before any key typed after them, and the splash screen goes.
class StartTypeAhead : public QObject {
public:
    // Watches the keys of the whole application until a document window takes keys.
    explicit StartTypeAhead(QObject* parent);
    ~StartTypeAhead() override;

    // Whether `event`, pressed or released in a message box, is one of the box's own keys.
    static bool boxKey(const QKeyEvent& event);

    // The window that holds the keyboard until a document window takes keys; closed then, or with this.
    void holdKeyboardWith(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hands the kept keys to the document window `window`, as the keyboard gives them, and stops watching.
    void handOver(const QPointer<QWindow>& window);
    // Stops watching, and lets the keyboard's holder go.
    void finish();

    QPointer<QWidget> holder;
    std::vector<std::unique_ptr<QKeyEvent>> kept;
    bool handingOver = false;
    bool done = false;
};
