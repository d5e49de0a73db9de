#include "dialogs/UpdateInteraction.h"

#include "platform/AccessKeys.h"
#include "platform/DefaultButton.h"
#include "platform/MessagePresenter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

QString boxTitle() {
    return QObject::tr("Update");
}

// How much of an explanation from the network (the feed's description, an address it named) a box shows in
// its own text: one of any length then leaves the box's buttons on the screen, and the rest is in the box's
// details, a scrolling plain-text area.
constexpr int shownLines = 8;
constexpr int shownCharacters = 600;

// The start of `text` that fits those bounds, with an ellipsis when some was left out; `whole` says whether
// nothing was.
QString shownPart(const QString& text, bool* whole) {
    qsizetype end = std::min<qsizetype>(text.size(), shownCharacters);
    int lines = 1;
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == u'\n' && ++lines > shownLines) {
            end = i;
            break;
        }
    }
    // Never between the halves of a character beyond the first plane.
    if (end < text.size() && end > 0 && text[end - 1].isHighSurrogate())
        --end;
    *whole = end == text.size();
    if (*whole)
        return text;
    // Cut at a line's end, the ellipsis stands for the lines left out; within a line, for its rest.
    return text.left(end).trimmed() +
           (text[end] == u'\n' ? QStringLiteral("\n\u2026") : QStringLiteral("\u2026"));
}

// `text` with every line break Unicode knows (CR LF, CR, vertical tab, form feed, next line, the line and
// paragraph separators) made a "\n", so that each counts as the line it begins.
QString withPlainLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const char16_t lineBreak : {u'\r', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029'})
        text.replace(QChar(lineBreak), u'\n');
    return text;
}

// The box's explanation, or as much of it as `shownPart` takes with the whole in the box's details.
void setExplanation(QMessageBox& box, const QString& text) {
    const QString explanation = withPlainLineBreaks(text);
    bool whole = true;
    box.setInformativeText(shownPart(explanation, &whole));
    if (!whole)
        box.setDetailedText(explanation);
}

// A box's message, which may quote the network (a version, a file's name): bounded as an explanation is.
QString boundedMessage(const QString& message) {
    bool whole = true;
    return shownPart(withPlainLineBreaks(message), &whole);
}

// The box's own buttons draw the default one alike with and without the focus.
QPushButton* addButton(QMessageBox& box, const QString& caption, QMessageBox::ButtonRole role) {
    auto* button = new DefaultButton(caption, &box);
    box.addButton(button, role);
    return button;
}

} // namespace

void DesktopUpdateInteraction::inform(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Information, boxTitle(), boundedMessage(message), QMessageBox::Ok, parent);
    showTextsAsPlainText(box);
    box.exec();
}

void DesktopUpdateInteraction::reportError(QWidget* parent, const QString& message, const QString& detail) {
    QApplication::beep();
    QMessageBox box(QMessageBox::Warning, boxTitle(), boundedMessage(message), QMessageBox::Ok, parent);
    setExplanation(box, detail);
    showTextsAsPlainText(box);
    box.exec();
}

UpdateInteraction::Offer DesktopUpdateInteraction::offerUpgrade(QWidget* parent, const QString& message,
                                                                const QString& explanation) {
    QMessageBox box(QMessageBox::Question, QObject::tr("New version available!"), boundedMessage(message),
                    QMessageBox::NoButton, parent);
    setExplanation(box, explanation);
    QPushButton* download = addButton(box, QObject::tr("Download"), QMessageBox::AcceptRole);
    QPushButton* cancel = addButton(box, QObject::tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* website = addButton(box, QObject::tr("Go to Website"), QMessageBox::ActionRole);
    AccessKeys::complete({download, website, cancel});
    AccessKeys::guardAnswers(box);
    box.setDefaultButton(download);
    box.setEscapeButton(cancel);
    showFocusFromTheStart(box);
    showTextsAsPlainText(box);
    box.exec();
    if (box.clickedButton() == download)
        return Offer::Download;
    if (box.clickedButton() == website)
        return Offer::GoToWebsite;
    return Offer::Cancel;
}

bool DesktopUpdateInteraction::offerToOpen(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Question, QObject::tr("Download Complete!"), boundedMessage(message),
                    QMessageBox::NoButton, parent);
    QPushButton* yes = addButton(box, QObject::tr("Yes"), QMessageBox::YesRole);
    QPushButton* no = addButton(box, QObject::tr("No"), QMessageBox::NoRole);
    AccessKeys::complete({yes, no});
    AccessKeys::guardAnswers(box);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    showFocusFromTheStart(box);
    showTextsAsPlainText(box);
    box.exec();
    return box.clickedButton() == yes;
}

bool DesktopUpdateInteraction::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
