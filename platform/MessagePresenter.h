#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMessageBox;
class QWidget;

// One modal message box: a message, an explanation under it, an icon and up to three buttons.
struct MessageBoxRequest {
    enum class Icon { None, Information, Warning, Critical, Question };

    QString title;
    QString message;
    QString explanation;
    Icon icon = Icon::None;
    // The captions, first the default one; none gives a single "OK".
    QStringList buttons;
    // The index of the button that Escape and the window's close stand for; -1 for the default one.
    int cancelButton = -1;
    // The window the box is about; none for the active window.
    QWidget* window = nullptr;
    // For a box that only tells something: the window's menu items whose shortcuts go through it. A command
    // the author gave as the box came up is carried out rather than taken by the box: its key closes the box
    // as the cancel button does, and the item is chosen once the box is gone.
    QList<QAction*> commandsLetThrough;
    // For a box whose cause may go away while it shows: called as the box comes up, with a function that
    // closes it as its cancel button does.
    std::function<void(const std::function<void()>& dismiss)> dismissedBy;
};

// Shows the program's modal message boxes. Every message the program shows goes through the current
// presenter, so that a test can answer a box instead of a person and no box ever waits on a test.
class MessagePresenter {
public:
    virtual ~MessagePresenter();

    // Shows the box and waits for an answer: the index of the chosen button.
    virtual int present(const MessageBoxRequest& request) = 0;

    // The presenter in use: the one installed last, else the one that shows real dialogs.
    static MessagePresenter& current();

    // Makes `presenter` the current one until it is uninstalled; the caller keeps ownership.
    static void install(MessagePresenter* presenter);
    static void uninstall(MessagePresenter* presenter);
};

// Shows a box with one "OK" button through the current presenter.
void showMessage(const QString& message, const QString& explanation = QString(),
                 MessageBoxRequest::Icon icon = MessageBoxRequest::Icon::None);

// Shows every text of `box` as the characters it holds: a file's name, a server's answer or a feed's
// description is never taken for markup, and nothing in it is a link. Called once the box has all its texts,
// since the box makes the label of its explanation only when that is set.
void showTextsAsPlainText(QMessageBox& box);
