#include "platform/MessagePresenter.h"

#include "platform/AccessKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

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

class DialogPresenter final : public MessagePresenter {
public:
    int present(const MessageBoxRequest& request) override {
        QMessageBox box(toQt(request.icon),
                        request.title.isEmpty() ? QApplication::applicationName() : request.title,
                        request.message, QMessageBox::NoButton,
                        request.window ? request.window : QApplication::activeWindow());
        box.setInformativeText(request.explanation);
        showTextsAsPlainText(box);
        const QStringList captions =
            request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
        QList<QPushButton*> buttons;
        for (qsizetype i = 0; i < captions.size() && i < 3; ++i) {
            const auto role = i == 0                      ? QMessageBox::AcceptRole
                              : i == request.cancelButton ? QMessageBox::RejectRole
                                                          : QMessageBox::DestructiveRole;
            buttons.append(box.addButton(captions.at(i), role));
        }
        // The desktop's questions answer to Alt and a letter of each button, as its menus do.
        AccessKeys::complete(QList<QAbstractButton*>(buttons.begin(), buttons.end()));
        box.setDefaultButton(buttons.first());
        const int cancel =
            request.cancelButton >= 0 && request.cancelButton < buttons.size() ? request.cancelButton : 0;
        box.setEscapeButton(buttons.at(cancel));
        box.exec();
        const qsizetype chosen = buttons.indexOf(static_cast<QPushButton*>(box.clickedButton()));
        return chosen < 0 ? cancel : int(chosen);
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
