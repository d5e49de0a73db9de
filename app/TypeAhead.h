#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QWidget;
class QWindow;

// Keys the author types while a window of the program comes up for her: at the start, from the splash
// screen on until the start has opened all its windows; after the Open command, and when a later start hands
// files over, until the opened window has the keyboard; while a question about a window's file comes up
// unasked; and from the command that opens the Open or Save As dialog until the dialog has the keyboard.
// Meanwhile windows come up and take the keyboard one after the other, the splash screen ends its wait at the
// first key, and a box (a cut-off save, the recovery question, a file that cannot be opened, a file changed
// on disk) may come up under the author's fingers. None of these keys is lost, none lands in a window it was
// not meant for, and none answers a box it was not meant for: every key that reaches a window of the program
// is kept, except a box's own keys (Return, Enter, Escape, Tab and the arrows between its buttons, an Alt
// access key, copying its text) typed into a box that has the keyboard, and what is typed into any other
// dialog or menu that has it (a file dialog, and the questions it asks). Once the window they are for has the
// keyboard, the kept keys reach it in the order they were typed, as keys from the keyboard do (a command's
// shortcut included), before any key typed after them; the keeping then ends. A key handed over acts as it
// would have when it was typed: after one that closes the window, the rest go to the window in front after
// it; after one that keeps keys anew (it opens a dialog or a window), the rest are the first that keeping
// keeps.
//
// The keys are taken where the window system hands them to the application, before Qt drops a key that
// reaches a window a modal box blocks, or one that has gone: the window that had the keyboard keeps it for a
// moment after a box has come up over it, and a box or a dialog for a moment after it was answered, and what
// the author types in that moment would be lost. The platform's input method (dead keys and the Compose key,
// an input bus) sees no key while they are kept, so that it composes nothing into a window the keys are not
// for; the kept keys go through it as they are handed over, and compose there as the same keys typed into the
// window do.
//
// Qt lets one party at a time see the window system's events first, so one keeper keeps keys at a time.
class TypeAhead : public QObject {
public:
    // How long the window the keys are for may wait for the keyboard once it is named: a window manager that
    // never gives it the keyboard must not leave what the author types kept for good.
    static constexpr std::chrono::milliseconds defaultKeyboardWait{5000};

    // Keeps the keys that reach the program's windows from now on.
    explicit TypeAhead(QObject* parent, std::chrono::milliseconds keyboardWait = defaultKeyboardWait);
    ~TypeAhead() override;

    // The keeper that keeps keys now, if any.
    static TypeAhead* keeping();

    // Whether `event`, pressed or released in a message box, is one of the box's own keys.
    static bool boxKey(const QKeyEvent& event);

    // The window that holds the keyboard until the keys are handed over; closed then, or with this.
    void holdKeyboardWith(QWidget* window);
    // The window that takes the keys of a window that has gone: the one they are for, else the keyboard's
    // holder, else the window with the focus.
    QWindow* heir() const;
    // The window the keys are for: they reach it once it has the keyboard (or the author has clicked a
    // window of the program, or the window system has not given it the keyboard in a few seconds), and the
    // keeping ends; named again, the window named last. Should it close first, the window that has the
    // keyboard after it takes them. None: the keeping ends, and what was kept has no window to go to.
    void handOverTo(QWidget* window);
    // A dialog the author types in comes up for the command she gave last (the Open or Save As dialog): the
    // keys typed since that command (those kept after the last key that went where it was typed) go into it
    // once it has the keyboard, before any typed after them, and the keeping goes on for the window the
    // keys are for. Should it close first, they stay kept for that window.
    void handOverToDialog(QWidget* dialog);
    // Called once, at the first key pressed that is kept (a box's own keys and a lone modifier are not): the
    // author is typing on.
    void whenTypedOn(std::function<void()> typedOn);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Interception;
    struct Key;

    // Takes a key on its way from the window system into `window` (none: that window is gone); true when it
    // is kept and goes no further.
    bool take(QWindow* window, const Key& key);
    // Where a key the window system gives `window` belongs: a dialog the author types in takes one for a
    // window of its that has gone (its completer's list, hidden as she typed on), and a question of its own
    // one typed into it as the question comes up, which Qt would drop.
    static QWindow* receiverOf(QWindow* window);
    // Whether keys wait for a dialog, and whether it has the keyboard to take them.
    bool dialogWaits() const;
    bool dialogHasKeyboard() const;
    // Gives the keys typed since the dialog's command to the dialog, as the keyboard gives them.
    void handOverToTheDialog();
    // Gives `key` to `window` as the keyboard gives it: through the input method where `window` has the
    // keyboard (a dead key waits for the next one, a key of an input bus comes back from it or as its text),
    // then a command's shortcut.
    static void deliver(QWindow* window, const Key& key);
    // Whether the window the keys are for has the keyboard, and keeps it: every window of the program that
    // shows has been placed by the window manager, which may give a window the keyboard as it places it.
    bool targetHasKeyboard() const;
    // The window that has the keyboard, where keys kept for a window that has closed go: one that takes typed
    // text, not a box, a dialog, a menu or the splash screen.
    QWidget* standingIn() const;
    // Whether a modal window blocks the one the keys are for: Qt would drop every key given to it.
    bool targetBlocked() const;
    // A mouse button was pressed: the author has chosen where to work on.
    void pressed();
    // The keys go once no box blocks their window, whether it has the keyboard or not.
    void forceHandOver();
    // Hands the keys over when the window they are for has the keyboard (or the hand-over is forced), no box
    // blocks it and no key is still on its way.
    void handOverWhenReady();
    // Gives the kept keys to the window they are for, as the keyboard gives them, through the input method
    // where that window has the keyboard, and ends the keeping.
    void handOver();
    // The keys of the hand-over under way not given yet, which a keeping that a key handed over started
    // takes.
    std::vector<Key> restOfHandOver();
    // A key handed over closed the window the keys were for: `rest` is kept for the window in front after
    // it.
    void keepAgain(std::vector<Key> rest);
    // Whether the input method is kept from the focused object `object`: it is in a window whose keys are
    // kept.
    static bool inputMethodKeptFrom(QObject* object);
    // Has the input method take the focused object anew, now that it may reach it again or no more.
    static void renewInputMethod();
    // Keys reach their windows from now on as Qt gives them, and the input method sees them again.
    void stopKeeping();
    // Ends the keeping, and lets the keyboard's holder go.
    void finish();

    std::unique_ptr<Interception> interception;
    QPointer<QWidget> holder;
    QPointer<QWidget> target;
    std::chrono::milliseconds keyboardWait;
    QTimer keyboardWaitOver;
    bool targetNamed = false;
    bool forced = false;
    std::vector<Key> kept;
    // How many of the kept keys were typed before the last key that went where it was typed (the one that
    // answered a question): those after it are typed since the command given last.
    std::size_t keptBeforeLastPassed = 0;
    // The dialog the keys kept from `dialogFrom` on are for, until it has them or closes.
    QPointer<QWidget> dialog;
    std::size_t dialogFrom = 0;
    bool dialogForced = false;
    // The keys being handed over, and how many have been given.
    std::vector<Key> handing;
    std::size_t given = 0;
    std::function<void()> typedOn;
    bool done = false;
};

// Keeps what the author types from now on for a window about to come up, where keys can be typed at all and
// no other keeping runs (that one keeps them for its own window); none otherwise.
TypeAhead* keepKeys(QObject* parent);

// Hands kept keys over on every way out of the code that opens their window: a failure half way reaches the
// dispatcher, which tells it and goes on, and must not leave every later key kept for good.
class KeysForTheWindow {
public:
    KeysForTheWindow(TypeAhead* keeper, std::function<QWidget*()> otherwise);
    ~KeysForTheWindow();
    KeysForTheWindow(const KeysForTheWindow&) = delete;
    KeysForTheWindow& operator=(const KeysForTheWindow&) = delete;

    // The keys go to `window` (none: nowhere) once it has the keyboard; the keeper, if any.
    TypeAhead* handOverTo(QWidget* window);

private:
    QPointer<TypeAhead> keeper;
    std::function<QWidget*()> otherwise;
};

// Keys that the window system gives a window of the program after that window has gone or been hidden (a box
// answered or a dialog closed while the author typed on, the splash screen closed as the start's keys were
// handed over): X gives a key to the window that had the keyboard when it was typed, and Qt drops a key for a
// window it no longer knows before it becomes an event, and gives one for a hidden window to nothing shown.
// They go to a window of the program instead: while a keeper keeps keys, to its heir; else to the window with
// the focus, or, while none has it (a window closed, and the window manager has not given the keyboard to the
// next one yet), to the one `front` names.
class GoneWindowKeys final : public QAbstractNativeEventFilter {
public:
    explicit GoneWindowKeys(std::function<QWindow*()> front);
    ~GoneWindowKeys() override;
    GoneWindowKeys(const GoneWindowKeys&) = delete;
    GoneWindowKeys& operator=(const GoneWindowKeys&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    std::function<QWindow*()> front;
};
