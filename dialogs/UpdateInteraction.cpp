#include "dialogs/UpdateInteraction.h"

#include "platform/MessagePresenter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {
QString boxTitle() {
    return QObject::tr("Update");
}
} // namespace

void DesktopUpdateInteraction::inform(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Information, boxTitle(), message, QMessageBox::Ok, parent);
    showTextsAsPlainText(box);
    box.exec();
}

void DesktopUpdateInteraction::reportError(QWidget* parent, const QString& message, const QString& detail) {
    QApplication::beep();
    QMessageBox box(QMessageBox::Warning, boxTitle(), message, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    showTextsAsPlainText(box);
    box.exec();
}

UpdateInteraction::Offer DesktopUpdateInteraction::offerUpgrade(QWidget* parent, const QString& message,
                                                                const QString& explanation) {
    QMessageBox box(QMessageBox::Question, QObject::tr("New version available!"), message,
                    QMessageBox::NoButton, parent);
    box.setInformativeText(explanation);
    QPushButton* download = box.addButton(QObject::tr("Download"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    QPushButton* website = box.addButton(QObject::tr("Go to Website"), QMessageBox::ActionRole);
    box.setDefaultButton(download);
    box.setEscapeButton(cancel);
    showTextsAsPlainText(box);
    box.exec();
    if (box.clickedButton() == download)
        return Offer::Download;
    if (box.clickedButton() == website)
        return Offer::GoToWebsite;
    return Offer::Cancel;
}

bool DesktopUpdateInteraction::offerToOpen(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Question, QObject::tr("Download Complete!"), message, QMessageBox::NoButton,
                    parent);
    QPushButton* yes = box.addButton(QObject::tr("Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QObject::tr("No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    showTextsAsPlainText(box);
    box.exec();
    return box.clickedButton() == yes;
}

bool DesktopUpdateInteraction::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
