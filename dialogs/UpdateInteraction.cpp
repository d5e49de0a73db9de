#include "dialogs/UpdateInteraction.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {
QString boxTitle() {
    return QObject::tr("Update");
}

// The feed's text, names from its addresses and the server's error texts are shown as they stand: markup in
// them is neither drawn nor followed, so a feed cannot show pictures or hand an address (a file:// one
// included) to the desktop through a click. Called once the box has all its texts, since the box makes the
// label of its explanation only when that is set.
void showPlainText(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
}
} // namespace

void DesktopUpdateInteraction::inform(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Information, boxTitle(), message, QMessageBox::Ok, parent);
    showPlainText(box);
    box.exec();
}

void DesktopUpdateInteraction::reportError(QWidget* parent, const QString& message, const QString& detail) {
    QApplication::beep();
    QMessageBox box(QMessageBox::Warning, boxTitle(), message, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    showPlainText(box);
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
    showPlainText(box);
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
    showPlainText(box);
    box.exec();
    return box.clickedButton() == yes;
}

bool DesktopUpdateInteraction::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
