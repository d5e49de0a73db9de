#include "app/TypeAhead.h"

#include "dialogs/SplashScreen.h"
#include "engine/foundation/QtPrivateFence.h"
#include "platform/KeyState.h"
#include "platform/KeyboardHandOver.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qwindow_p.h>
#include <qpa/qplatforminputcontext.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <xcb/xcb.h>

namespace {

using WindowSystem = QWindowSystemInterfacePrivate;

// The top-level widget shown in `window`, if any.
QWidget* widgetOf(const QWindow* window) {
    const QWidgetList shown = QApplication::topLevelWidgets();
    for (QWidget* widget : shown) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

// The one keeper that keeps keys now.
TypeAhead* activeKeeper = nullptr;
// The keeper whose keys are being handed over now.
TypeAhead* handingKeeper = nullptr;

// Whether `window` is shown and no modal window blocks it.
bool standsOpen(QWindow* window) {
    return window && window->isVisible() && !QWindowPrivate::get(window)->blockedByModalWindow;
}

// A window whose keys go where the author types them, never kept: a menu, or a dialog she works in (the
// splash screen only waits for a key).
bool takesItsOwnKeys(const QWidget* window) {
    return window && (window->windowType() == Qt::Popup ||
                      (qobject_cast<const QDialog*>(window) && !qobject_cast<const SplashScreen*>(window)));
}

QPlatformInputContext* inputContext() {
    const QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
    return platform ? platform->inputContext() : nullptr;
}

// A dialog the author types in, not a box.
bool workedIn(const QWidget* window) {
    return takesItsOwnKeys(window) && window->windowType() != Qt::Popup &&
           !qobject_cast<const QMessageBox*>(window);
}

// The dialog that asks the question `box` (whether to replace a file, to make a folder), if any: what is
// typed into it is the dialog's.
QWidget* askingDialog(const QWidget* box) {
    QWidget* asking = box->parentWidget() ? box->parentWidget()->window() : nullptr;
    return qobject_cast<const QDialog*>(asking) && !qobject_cast<const SplashScreen*>(asking) ? asking
                                                                                              : nullptr;
}

bool askedByADialog(const QWidget* box) {
    return askingDialog(box) != nullptr;
}

} // namespace

struct TypeAhead::Key {
    QEvent::Type type;
    int code;
    Qt::KeyboardModifiers modifiers;
    quint32 nativeScanCode;
    quint32 nativeVirtualKey;
    quint32 nativeModifiers;
    QString text;
    bool autoRepeat;
    ushort count;
    ulong timestamp;
};

// Sees every event of the window system before Qt delivers it: keys are taken there, mouse presses noted.
class TypeAhead::Interception final : public QWindowSystemEventHandler {
public:
    explicit Interception(TypeAhead& keeper) : keeper(keeper) {
        WindowSystem::installWindowSystemEventHandler(this);
    }
    ~Interception() override { stop(); }
    Q_DISABLE_COPY_MOVE(Interception)

    void start() { WindowSystem::installWindowSystemEventHandler(this); }
    void stop() { WindowSystem::removeWindowSystemEventhandler(this); }

    bool sendEvent(WindowSystem::WindowSystemEvent* event) override {
        if (event->type == WindowSystem::Key) {
            auto* key = static_cast<WindowSystem::KeyEvent*>(event);
            // Where Qt would deliver it: a key without a window goes to the window with the focus.
            QWindow* window = key->nullWindow() ? QGuiApplication::focusWindow() : key->window.data();
            if (QWindow* receiver = receiverOf(window); receiver != window) {
                key->window = receiver;
                key->flags &= ~WindowSystem::WindowSystemEvent::NullWindow;
                window = receiver;
            }
            if (keeper.take(window, Key{key->keyType, key->key, key->modifiers, key->nativeScanCode,
                                        key->nativeVirtualKey, key->nativeModifiers, key->unicode,
                                        key->repeat, key->repeatCount, key->timestamp}))
                return true;
        } else if (event->type == WindowSystem::Mouse &&
                   static_cast<const WindowSystem::MouseEvent*>(event)->buttonType ==
                       QEvent::MouseButtonPress) {
            keeper.pressed();
        }
        return QWindowSystemEventHandler::sendEvent(event);
    }

private:
    TypeAhead& keeper;
};

TypeAhead::TypeAhead(QObject* parent, std::chrono::milliseconds wait) : QObject(parent), keyboardWait(wait) {
    // Never two: a second would see no key, and the first would keep its keys for good. This one takes them.
    Q_ASSERT_X(!activeKeeper, "TypeAhead", "one keeper at a time");
    if (TypeAhead* running = activeKeeper) {
        kept = std::exchange(running->kept, {});
        running->finish();
    }
    // A key handed over by another keeper started this keeping (it opened a dialog, or a question that keeps
    // what is typed): the keys typed after it are the first this one keeps.
    if (handingKeeper) {
        std::vector<Key> rest = handingKeeper->restOfHandOver();
        kept.insert(kept.begin(), rest.begin(), rest.end());
    }
    activeKeeper = this;
    keyboardWaitOver.setSingleShot(true);
    connect(&keyboardWaitOver, &QTimer::timeout, this, &TypeAhead::forceHandOver);
    interception = std::make_unique<Interception>(*this);
    // Once the focus has settled: the window may be activated before its widgets are.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            [this] { QTimer::singleShot(0, this, &TypeAhead::handOverWhenReady); });
    // A window placed by the window manager or no longer blocked by a box, and the input method's questions.
    qApp->installEventFilter(this);
    // The focused editor may have had the input method until now.
    renewInputMethod();
}

TypeAhead::~TypeAhead() {
    if (!done)
        stopKeeping();
    if (handingKeeper == this)
        handingKeeper = nullptr;
    // The program ends without the window the keys were for: no event loop may be left to delete it later.
    delete holder.data();
}

TypeAhead* TypeAhead::keeping() {
    return activeKeeper;
}

void TypeAhead::holdKeyboardWith(QWidget* window) {
    holder = window;
}

void TypeAhead::handOverTo(QWidget* window) {
    if (done)
        return;
    if (!window) {
        finish();
        return;
    }
    target = window;
    if (!targetNamed) {
        targetNamed = true;
        keyboardWaitOver.start(keyboardWait);
    }
    // It may have the keyboard already; the keys then go to it from the event loop, not from its caller.
    QTimer::singleShot(0, this, &TypeAhead::handOverWhenReady);
}

void TypeAhead::handOverToDialog(QWidget* window) {
    if (done || !window)
        return;
    dialog = window;
    dialogFrom = keptBeforeLastPassed;
    dialogForced = false;
    // A window manager that never gives the dialog the keyboard must not leave them kept for good.
    QTimer::singleShot(keyboardWait, this, [this, window = QPointer<QWidget>(window)] {
        if (window && window == dialog) {
            dialogForced = true;
            handOverWhenReady();
        }
    });
}

void TypeAhead::whenTypedOn(std::function<void()> typed) {
    typedOn = std::move(typed);
}

bool TypeAhead::boxKey(const QKeyEvent& event) {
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

bool TypeAhead::take(QWindow* window, const Key& key) {
    if (done)
        return false;
    QWidget* widget = window ? widgetOf(window) : nullptr;
    const bool shown = standsOpen(window);
    // The dialog that keys wait for takes them first.
    const bool waitedFor = widget && widget == dialog && dialogWaits();
    if (shown && !waitedFor && (window->type() == Qt::Popup || takesItsOwnKeys(widget))) {
        // A menu or a dialog that has the keyboard takes what is typed into it; a box only its own keys.
        bool passes = !qobject_cast<QMessageBox*>(widget) || askedByADialog(widget);
        if (!passes) {
            const QKeyEvent event(key.type, key.code, key.modifiers, key.nativeScanCode, key.nativeVirtualKey,
                                  key.nativeModifiers, key.text, key.autoRepeat, key.count);
            passes = boxKey(event);
        }
        if (passes) {
            // What is typed after it follows the command it may give (a question's answer).
            keptBeforeLastPassed = kept.size();
            return false;
        }
    }
    // What reaches a document window, the splash screen, a window a box blocks, or one that is gone.
    kept.push_back(key);
    if (typedOn && key.type == QEvent::KeyPress && !isModifierAlone(key.code))
        QTimer::singleShot(0, this, std::exchange(typedOn, {}));
    // The keys typed before the window took the keyboard go to it with the last of them still on its way.
    const bool lastOnItsWay = !WindowSystem::peekWindowSystemEvent(WindowSystem::Key);
    if (dialogWaits()) {
        if (dialogHasKeyboard() && lastOnItsWay)
            handOverToTheDialog();
        return true;
    }
    if (targetHasKeyboard() && lastOnItsWay) {
        handOver();
        return true;
    }
    // The splash screen ends its wait at a key.
    return !(shown && qobject_cast<SplashScreen*>(widget));
}

QWindow* TypeAhead::receiverOf(QWindow* window) {
    if (!window || !window->isVisible()) {
        // A list that a field of a dialog shows (a completer's) takes the keyboard for it, and stands for it
        // while it shows.
        const QWidget* list = window ? widgetOf(window) : nullptr;
        const QWidget* field = !list || list->windowType() != Qt::Popup ? nullptr
                               : list->focusProxy()                     ? list->focusProxy()
                                                                        : list->parentWidget();
        QWidget* owner = field ? field->window() : nullptr;
        if (workedIn(owner) && standsOpen(owner->windowHandle()))
            return owner->windowHandle();
        // A box the dialog asked, answered a moment ago.
        QWindow* focused = QGuiApplication::focusWindow();
        if (focused && focused != window && standsOpen(focused) && workedIn(widgetOf(focused)))
            return focused;
        return window;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (QWindowPrivate::get(window)->blockedByModalWindow && modal && qobject_cast<QMessageBox*>(modal) &&
        modal->windowHandle() && workedIn(widgetOf(window)) && askingDialog(modal) == widgetOf(window))
        return modal->windowHandle();
    return window;
}

bool TypeAhead::dialogWaits() const {
    // Until it closes. The desktop's own dialog, where a platform theme gives one, stands in for a window of
    // ours that never shows: keys never reach it through us, and those kept stay for the window behind.
    return dialog && !dialog->testAttribute(Qt::WA_DontShowOnScreen) &&
           (dialog->isVisible() || !dialog->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

bool TypeAhead::dialogHasKeyboard() const {
    QWindow* window = dialog && dialog->isVisible() ? dialog->windowHandle() : nullptr;
    return window && (dialogForced || QGuiApplication::focusWindow() == window) &&
           !QWindowPrivate::get(window)->blockedByModalWindow;
}

void TypeAhead::handOverToTheDialog() {
    const QPointer<QWidget> taking = std::exchange(dialog, nullptr);
    const auto from = kept.begin() + qsizetype(std::min(dialogFrom, kept.size()));
    std::vector<Key> keys(from, kept.end());
    kept.erase(from, kept.end());
    keptBeforeLastPassed = std::min(keptBeforeLastPassed, kept.size());
    std::size_t count = 0;
    // A key may close the dialog (Return, Escape): the rest are for the window the keeping goes on for.
    while (count < keys.size() && taking && taking->isVisible() && taking->windowHandle())
        deliver(taking->windowHandle(), keys[count++]);
    kept.insert(kept.end(), keys.begin() + qsizetype(count), keys.end());
}

QWindow* TypeAhead::heir() const {
    for (const QPointer<QWidget>& window : {target, holder}) {
        if (window && window->windowHandle() && window->windowHandle()->handle())
            return window->windowHandle();
    }
    return QGuiApplication::focusWindow();
}

QWidget* TypeAhead::standingIn() const {
    QWindow* focused = QGuiApplication::focusWindow();
    QWidget* window = focused ? widgetOf(focused) : nullptr;
    if (!window || window == holder || takesItsOwnKeys(window) || qobject_cast<SplashScreen*>(window))
        return nullptr;
    return window;
}

bool TypeAhead::targetBlocked() const {
    QWindow* window = target ? target->windowHandle() : nullptr;
    return window && QWindowPrivate::get(window)->blockedByModalWindow;
}

bool TypeAhead::targetHasKeyboard() const {
    if (!target || !target->windowHandle() || QGuiApplication::focusWindow() != target->windowHandle() ||
        QApplication::activeModalWidget())
        return false;
    // A window the window manager has not placed yet (a window of the start opened before the one in front,
    // on a busy machine) may take the keyboard as it is placed, after the keys went.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::all_of(windows.cbegin(), windows.cend(), [](const QWidget* window) {
        const QWindow* shown = window->windowHandle();
        return !window->isVisible() || !shown || shown->type() == Qt::Popup || shown->type() == Qt::ToolTip ||
               shown->isExposed();
    });
}

bool TypeAhead::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Expose:
        if (watched->isWindowType())
            QTimer::singleShot(0, this, &TypeAhead::handOverWhenReady);
        break;
    case QEvent::WindowUnblocked:
    case QEvent::Hide:
        // No longer blocked, or closed: the keys may go to it, or to the window in front after it.
        if (watched == target.data() || watched == dialog.data())
            QTimer::singleShot(0, this, &TypeAhead::handOverWhenReady);
        break;
    case QEvent::InputMethodQuery: {
        // The input method asks whether the focused object takes its text: not while its keys are kept.
        auto* query = static_cast<QInputMethodQueryEvent*>(event);
        if (!done && query->queries() == Qt::ImEnabled && inputMethodKeptFrom(watched)) {
            query->setValue(Qt::ImEnabled, false);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

bool TypeAhead::inputMethodKeptFrom(QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && !takesItsOwnKeys(widget->window());
}

void TypeAhead::renewInputMethod() {
    if (!qGuiApp)
        return;
    QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    // The input method hears of the focused object only as the focus moves, and only of one that takes its
    // text: one that the focus reached while the keys were kept has not been named to it.
    if (QPlatformInputContext* context = inputContext(); context && context->inputMethodAccepted())
        context->setFocusObject(QGuiApplication::focusObject());
}

void TypeAhead::pressed() {
    if (targetNamed)
        forceHandOver();
}

void TypeAhead::forceHandOver() {
    forced = true;
    handOverWhenReady();
}

void TypeAhead::handOverWhenReady() {
    if (done)
        return;
    if (dialogWaits()) {
        if (dialogHasKeyboard() && !WindowSystem::peekWindowSystemEvent(WindowSystem::Key))
            handOverToTheDialog();
        else if (dialogHasKeyboard())
            QTimer::singleShot(0, this, &TypeAhead::handOverWhenReady);
        return;
    }
    if (!targetNamed)
        return;
    if (!target || !target->isVisible()) {
        // It closed before it had the keyboard (a question's window closing once its save is done): the keys
        // go to the window that has the keyboard after it, as keys typed then would. While none has it (a
        // box, a dialog or nothing), they wait, until the wait runs out.
        target = standingIn();
        if (!target) {
            if (forced)
                finish();
            return;
        }
    }
    // Qt would drop every key: they wait until the box is answered, whatever brought the hand-over on.
    if (targetBlocked())
        return;
    if (forced) {
        handOver();
        return;
    }
    if (!targetHasKeyboard()) {
        // Another window of the program that came up before it took the keyboard late (without a window
        // manager, the last one shown takes it): the one the keys are for asks for it again. A dialog or a
        // box takes the keyboard of its own.
        QWindow* focused = QGuiApplication::focusWindow();
        QWidget* taking = focused ? widgetOf(focused) : nullptr;
        if (taking && taking != target && focused->type() != Qt::Popup &&
            (taking == holder || !qobject_cast<QDialog*>(taking)) && !QApplication::activeModalWidget())
            target->activateWindow();
        return;
    }
    // Keys the window system holds back while a box waits for its window to be placed were typed before
    // these: they come first.
    if (WindowSystem::peekWindowSystemEvent(WindowSystem::Key)) {
        QTimer::singleShot(0, this, &TypeAhead::handOverWhenReady);
        return;
    }
    handOver();
}

void TypeAhead::deliver(QWindow* window, const Key& key) {
    // Where another window has the keyboard (the author clicked it), whatever the input method composed
    // would land there.
    if (QPlatformInputContext* context = inputContext();
        context && QGuiApplication::focusWindow() == window) {
        QKeyEvent typed(key.type, key.code, key.modifiers, key.nativeScanCode, key.nativeVirtualKey,
                        key.nativeModifiers, key.text, key.autoRepeat, key.count);
        typed.setTimestamp(key.timestamp);
        if (context->filterEvent(&typed))
            return;
    }
    WindowSystem::KeyEvent event(window, key.timestamp, key.type, key.code, key.modifiers, key.nativeScanCode,
                                 key.nativeVirtualKey, key.nativeModifiers, key.text, key.autoRepeat,
                                 key.count);
    QGuiApplicationPrivate::processWindowSystemEvent(&event);
}

void TypeAhead::handOver() {
    if (done)
        return;
    // A key handed over may open a dialog: what is typed into it is its own.
    stopKeeping();
    handing = std::exchange(kept, {});
    given = 0;
    TypeAhead* const outer = std::exchange(handingKeeper, this);
    // A key may close the window (a command's shortcut): the rest go where they would have gone typed then.
    // One may run a dialog or a question before it returns, and start a keeping that takes the rest.
    while (given < handing.size() && target && target->isVisible() && target->windowHandle())
        deliver(target->windowHandle(), handing[given++]);
    handingKeeper = outer;
    std::vector<Key> rest = restOfHandOver();
    handing.clear();
    if (!rest.empty()) {
        keepAgain(std::move(rest));
        return;
    }
    if (holder)
        holder->close();
    deleteLater();
}

std::vector<TypeAhead::Key> TypeAhead::restOfHandOver() {
    const auto from = handing.begin() + qsizetype(std::min(given, handing.size()));
    std::vector<Key> rest(from, handing.end());
    handing.erase(from, handing.end());
    return rest;
}

void TypeAhead::keepAgain(std::vector<Key> rest) {
    // Typed after the key that closed the window: none of them follows a command given since.
    if (activeKeeper) {
        activeKeeper->kept.insert(activeKeeper->kept.begin(), rest.begin(), rest.end());
        if (holder)
            holder->close();
        deleteLater();
        return;
    }
    kept = std::move(rest);
    keptBeforeLastPassed = 0;
    target = nullptr;
    forced = false;
    done = false;
    activeKeeper = this;
    interception->start();
    qApp->installEventFilter(this);
    renewInputMethod();
    keyboardWaitOver.start(keyboardWait);
    QTimer::singleShot(0, this, &TypeAhead::handOverWhenReady);
}

void TypeAhead::stopKeeping() {
    done = true;
    activeKeeper = nullptr;
    keyboardWaitOver.stop();
    interception->stop();
    qApp->removeEventFilter(this);
    renewInputMethod();
}

void TypeAhead::finish() {
    kept.clear();
    handOver();
}

TypeAhead* keepKeys(QObject* parent) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || TypeAhead::keeping())
        return nullptr;
    return new TypeAhead(parent);
}

KeysForTheWindow::KeysForTheWindow(TypeAhead* keeper, std::function<QWidget*()> otherwise)
    : keeper(keeper), otherwise(std::move(otherwise)) {}

KeysForTheWindow::~KeysForTheWindow() {
    if (keeper)
        keeper->handOverTo(otherwise());
}

TypeAhead* KeysForTheWindow::handOverTo(QWidget* window) {
    TypeAhead* handing = std::exchange(keeper, nullptr);
    if (handing)
        handing->handOverTo(window);
    return handing;
}

GoneWindowKeys::GoneWindowKeys(std::function<QWindow*()> front) : front(std::move(front)) {
    qApp->installNativeEventFilter(this);
}

GoneWindowKeys::~GoneWindowKeys() {
    qApp->removeNativeEventFilter(this);
}

bool GoneWindowKeys::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const int kind = event->response_type & ~0x80;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
        return false;
    // A release has the press's layout.
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Qt drops a key for a window it no longer knows, and gives one for a window it has hidden to nothing the
    // author sees.
    if (const QWindow* addressed = windowOfTheProgram(key->event); addressed && addressed->isVisible())
        return false;
    // The window with the focus may be the one that is closing.
    const auto stands = [](const QWindow* window) {
        return window && window->handle() && window->isVisible();
    };
    // A dialog the author works in (not a box) takes what she types, also a key for a window of it that has
    // gone (its completer's list, hidden as she typed on): not the window some kept keys wait for behind it.
    QWindow* focused = QGuiApplication::focusWindow();
    const QWidget* working =
        stands(focused) && !QWindowPrivate::get(focused)->blockedByModalWindow ? widgetOf(focused) : nullptr;
    const bool inADialog = workedIn(working);
    const TypeAhead* keeper = TypeAhead::keeping();
    QWindow* heir = !keeper || inADialog ? focused : keeper->heir();
    if (!stands(heir) && front)
        heir = front();
    if (stands(heir))
        key->event = xcb_window_t(heir->winId());
    return false;
}
