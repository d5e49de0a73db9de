#include "platform/MessagePresenter.h"

#include "platform/AccessKeys.h"
#include "platform/DefaultButton.h"
#include "platform/KeyboardHandOver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>

#include <cstdint>
#include <utility>

namespace {

QMessageBox::Icon toQt(MessageBoxRequest::Icon icon) {
    switch (icon) {
    case MessageBoxRequest::Icon::Information:
        return QMessageBox::Information;
    case MessageBoxRequest::Icon::Warning:
        return QMessageBox::Warning;
    case MessageBoxRequest::Icon::Critical:
        return QMessageBox::Critical;
    case MessageBoxRequest::Icon::Question:
        return QMessageBox::Question;
    case MessageBoxRequest::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A box that comes up over its window where that window stands. Qt centres a box on where the window system
// last said the window is. A window manager that places a window as it maps it may not have said where yet
// (on a busy machine, while the start's splash screen waits, the last word can still be the screen's corner),
// and a box centred there stands far from its window. The window's own geometry, which Qt keeps from its
// moves, is where it stands.
class BoxOverItsWindow final : public QMessageBox {
public:
    template <typename... Arguments>
    explicit BoxOverItsWindow(Arguments&&... arguments) : QMessageBox(std::forward<Arguments>(arguments)...) {
        // A button pressed hides the box without passing through done().
        connect(this, &QMessageBox::buttonClicked, this, [this] { handKeyboardToTheWindowUnder(); });
    }

protected:
    bool event(QEvent* event) override {
        noteAnswer(*event);
        return QMessageBox::event(event);
    }

    // The keys and clicks that answer reach the box's buttons first (a button's letter with Alt as the
    // override of a shortcut); the box gets the keys its focused button leaves.
    bool eventFilter(QObject* watched, QEvent* event) override {
        noteAnswer(*event);
        return QMessageBox::eventFilter(watched, event);
    }

    void showEvent(QShowEvent* event) override {
        // The box has all its buttons once it shows.
        for (QAbstractButton* button : buttons())
            button->installEventFilter(this);
        QMessageBox::showEvent(event);
        const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
        if (event->spontaneous() || !over || !over->isVisible())
            return;
        const QPoint misplaced = over->geometry().topLeft() - over->mapToGlobal(QPoint());
        if (misplaced.isNull())
            return;
        QRect placed = frameGeometry().translated(misplaced);
        if (const QScreen* screen = over->screen()) {
            const QRect area = screen->availableGeometry();
            placed.moveRight(qMin(placed.right(), area.right()));
            placed.moveBottom(qMin(placed.bottom(), area.bottom()));
            placed.moveLeft(qMax(placed.left(), area.left()));
            placed.moveTop(qMax(placed.top(), area.top()));
        }
        move(placed.topLeft());
        // Placed by the program, not by the author: a later showing is placed anew.
        setAttribute(Qt::WA_Moved, false);
    }

    void done(int result) override {
        handKeyboardToTheWindowUnder();
        QMessageBox::done(result);
    }

private:
    // Keeps the window system's time of the latest key or click that may answer the box, that of its press:
    // the moment of the author's act, however late the program gets to it. An event made without a time (0),
    // as Qt makes some itself, tells nothing.
    void noteAnswer(const QEvent& event) {
        switch (event.type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (const quint64 time = static_cast<const QInputEvent&>(event).timestamp())
                answeredAt = time;
            break;
        default:
            break;
        }
    }

    // Answered: what the author types on goes to the window the box stands over.
    void handKeyboardToTheWindowUnder() {
        if (const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr)
            handKeyboardOver(windowHandle(), over->windowHandle(), std::uint32_t(answeredAt));
    }

    quint64 answeredAt = 0;
};

class DialogPresenter final : public MessagePresenter {
public:
    int present(const MessageBoxRequest& request) override {
        BoxOverItsWindow box(toQt(request.icon),
                             request.title.isEmpty() ? QApplication::applicationName() : request.title,
                             request.message, QMessageBox::NoButton,
                             request.window ? request.window : QApplication::activeWindow());
        box.setInformativeText(request.explanation);
        showTextsAsPlainText(box);
        const QStringList captions =
            request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
        QList<QPushButton*> buttons;
        for (qsizetype i = 0; i < captions.size() && i < 3; ++i) {
            // A button other than the default and the cancel one may discard or replace (Don't Save,
            // Overwrite): the arrow keys pass over it.
            const auto role = i == 0                      ? QMessageBox::AcceptRole
                              : i == request.cancelButton ? QMessageBox::RejectRole
                                                          : QMessageBox::DestructiveRole;
            // Qt's buttons in a box draw no sign of the focus on the default one.
            auto* button = new DefaultButton(captions.at(i), &box);
            box.addButton(button, role);
            buttons.append(button);
        }
        // The desktop's questions answer to Alt and a letter of each button, as its menus do.
        AccessKeys::complete(QList<QAbstractButton*>(buttons.begin(), buttons.end()));
        AccessKeys::guardAnswers(box);
        box.setDefaultButton(buttons.first());
        showFocusFromTheStart(box);
        const int cancel =
            request.cancelButton >= 0 && request.cancelButton < buttons.size() ? request.cancelButton : 0;
        box.setEscapeButton(buttons.at(cancel));
        QPointer<QAction> given;
        letCommandsThrough(box, request.commandsLetThrough, given);
        if (request.dismissedBy) {
            const QPointer<QMessageBox> shown(&box);
            request.dismissedBy([shown] {
                if (shown)
                    shown->reject();
            });
        }
        box.exec();
        if (given)
            QMetaObject::invokeMethod(given.data(), &QAction::trigger, Qt::QueuedConnection);
        const qsizetype chosen = buttons.indexOf(static_cast<QPushButton*>(box.clickedButton()));
        return given || chosen < 0 ? cancel : int(chosen);
    }

private:
    // The box keeps its own keys (Escape, Return, copying its text); any other key of an enabled command
    // closes it and leaves the command in `given`.
    static void letCommandsThrough(QMessageBox& box, const QList<QAction*>& commands,
                                   QPointer<QAction>& given) {
        const QList<QKeySequence> boxKeys = QKeySequence::keyBindings(QKeySequence::Copy);
        for (QAction* command : commands) {
            for (const QKeySequence& keys : command->shortcuts()) {
                if (keys.isEmpty() || boxKeys.contains(keys))
                    continue;
                auto* shortcut = new QShortcut(keys, &box);
                // A key that reaches the window under the box before the box has the focus is taken too:
                // that window is blocked, and its own shortcuts no longer answer.
                shortcut->setContext(Qt::ApplicationShortcut);
                QObject::connect(shortcut, &QShortcut::activated, &box,
                                 [&box, &given, command = QPointer<QAction>(command)] {
                                     if (!command || !command->isEnabled() || given)
                                         return;
                                     given = command;
                                     box.reject();
                                 });
            }
        }
    }
};

MessagePresenter* installed = nullptr;

} // namespace

MessagePresenter::~MessagePresenter() = default;

MessagePresenter& MessagePresenter::current() {
    static DialogPresenter dialogs;
    return installed ? *installed : dialogs;
}

void MessagePresenter::install(MessagePresenter* presenter) {
    installed = presenter;
}

void MessagePresenter::uninstall(MessagePresenter* presenter) {
    if (installed == presenter)
        installed = nullptr;
}

void showTextsAsPlainText(QMessageBox& box) {
    // The box's own format setting covers its message only; the explanation's label keeps the automatic
    // format unless it is set too.
    box.setTextFormat(Qt::PlainText);
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
}

void showMessage(const QString& message, const QString& explanation, MessageBoxRequest::Icon icon) {
    MessageBoxRequest request;
    request.message = message;
    request.explanation = explanation;
    request.icon = icon;
    MessagePresenter::current().present(request);
}
