// The real message boxes (the update check's and those of the program's message presenter), shown modally on
// the offscreen platform and looked into while they are up.

#include "dialogs/UpdateInteraction.h"
#include "platform/MessagePresenter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Takes every address the desktop would be asked to open, in place of the desktop.
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    OpenedAddresses() {
        for (const QString& scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedAddresses() override {
        for (const QString& scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }

private:
    static QStringList schemes() {
        return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
    }
};

// What a hostile feed could put in its description, its version or the name of its download.
const QString feedText = QStringLiteral("<a href=\"file:///etc/hostname\">Release notes for this version</a>"
                                        "<h1>Free for everyone!</h1><img src=\"file:///etc/hostname\">");

struct BoxSeen {
    int labelsWithFeedText = 0;
    int labelsNotPlain = 0;
};

// Runs `show`, which opens a modal box, and meanwhile looks at the box's labels that hold the feed's text:
// their format, and what a click where the text begins does. Then closes the box.
BoxSeen lookAtBox(const std::function<void()>& show) {
    BoxSeen seen;
    QTimer looker;
    looker.setInterval(10);
    QObject::connect(&looker, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        looker.stop();
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (!label->text().contains(feedText))
                continue;
            ++seen.labelsWithFeedText;
            if (label->textFormat() != Qt::PlainText)
                ++seen.labelsNotPlain;
            // Drawn as rich text, the link would be the first thing in the label.
            if (label->text().startsWith(feedText)) {
                const QRect area = label->contentsRect();
                QTest::mouseClick(label, Qt::LeftButton, {},
                                  QPoint(area.left() + 8, area.top() + label->fontMetrics().height() / 2));
            }
        }
        box->reject();
    });
    looker.start();
    show();
    return seen;
}

TEST(UpdateBoxes, ShowTheFeedsTextAsPlainTextWithNothingToClick) {
    DesktopUpdateInteraction desktop;
    const struct {
        const char* box;
        std::function<void()> show;
    } cases[] = {
        {"New version available!",
         [&] {
             desktop.offerUpgrade(
                 nullptr, QStringLiteral("Version ") + feedText + QStringLiteral(" is now available."),
                 feedText);
         }},
        {"communication error",
         [&] {
             desktop.reportError(nullptr, feedText + QStringLiteral(" could not be fetched."),
                                 feedText + QStringLiteral(" - server replied: Not Found"));
         }},
        {"Download Complete!",
         [&] {
             desktop.offerToOpen(nullptr,
                                 QStringLiteral("The file '") + feedText +
                                     QStringLiteral("' is on your Desktop. Would you like to open it now?"));
         }},
        {"notice", [&] { desktop.inform(nullptr, feedText); }},
        // A file's name may hold markup too; every box of the program shows it as it stands.
        {"the program's message box",
         [&] {
             MessageBoxRequest request;
             request.message =
                 QStringLiteral("Opening \"") + feedText + QStringLiteral("\" changed some characters.");
             request.explanation = feedText;
             request.buttons = {QStringLiteral("Open"), QStringLiteral("Cancel")};
             MessagePresenter::current().present(request);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        OpenedAddresses desktopOpener;
        const BoxSeen seen = lookAtBox(c.show);
        EXPECT_GE(seen.labelsWithFeedText, 1) << "the box did not show the feed's text";
        EXPECT_EQ(seen.labelsNotPlain, 0);
        EXPECT_TRUE(desktopOpener.opened.isEmpty()) << desktopOpener.opened.first().toString().toStdString();
    }
}

// Runs `show`, which opens a modal box, calls `look` with the box once it is up, then closes it.
void whileBoxIsUp(const std::function<void()>& show, const std::function<void(QMessageBox*)>& look) {
    QTimer looker;
    looker.setInterval(10);
    QObject::connect(&looker, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        looker.stop();
        look(box);
        box->reject();
    });
    looker.start();
    show();
}

// Whether every button of `box` that shows lies wholly on its screen.
bool buttonsOnScreen(QMessageBox* box, QString* offScreen) {
    const QRect screen = box->screen()->availableGeometry();
    for (QPushButton* button : box->findChildren<QPushButton*>()) {
        if (!button->isVisible())
            continue;
        const QRect area(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (!screen.contains(area)) {
            *offScreen = button->text();
            return false;
        }
    }
    return true;
}

TEST(UpdateBoxes, ALongExplanationLeavesTheButtonsOnTheScreenAndIsWholeInTheDetails) {
    QStringList lines;
    for (int i = 1; i <= 2000; ++i)
        lines.append(QStringLiteral("Line %1 of the release notes, <b>in bold</b>.").arg(i));
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"2,000 lines", lines.join(u'\n')},
        {"2,000 lines ended the old way", lines.join(u'\r')},
        {"one word of 100,000 letters", QString(100000, u'x')},
        {"100,000 letters in words", QStringLiteral("word ").repeated(20000)},
        {"a long address", QStringLiteral("https://h.org/") + QString(50000, u'a') + QStringLiteral(".zip")},
    };
    DesktopUpdateInteraction desktop;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool offer : {true, false}) {
            SCOPED_TRACE(offer ? "the offer" : "a failure");
            bool looked = false;
            whileBoxIsUp(
                [&] {
                    if (offer)
                        desktop.offerUpgrade(nullptr, QStringLiteral("Version 2.2.0 is now available."),
                                             c.text);
                    else
                        desktop.reportError(nullptr, QStringLiteral("The update was not downloaded."),
                                            c.text);
                },
                [&](QMessageBox* box) {
                    looked = true;
                    QString offScreen;
                    EXPECT_TRUE(buttonsOnScreen(box, &offScreen)) << offScreen.toStdString();
                    // The whole explanation, as it stands, in a read-only area that scrolls.
                    const QString lines = QString(c.text).replace(u'\r', u'\n');
                    EXPECT_EQ(box->detailedText(), lines);
                    // The box's own text is the explanation's start, with an ellipsis for the rest.
                    const QString shown = box->informativeText();
                    EXPECT_TRUE(shown.endsWith(u'\u2026')) << shown.right(20).toStdString();
                    EXPECT_TRUE(lines.startsWith(shown.chopped(1).trimmed()));
                    auto* details = box->findChild<QTextEdit*>();
                    ASSERT_NE(details, nullptr);
                    QAbstractButton* show = nullptr;
                    for (QAbstractButton* button : box->buttons())
                        if (box->buttonRole(button) == QMessageBox::ActionRole &&
                            button != box->escapeButton() &&
                            button->text().contains(QStringLiteral("Details")))
                            show = button;
                    ASSERT_NE(show, nullptr);
                    show->click();
                    QApplication::processEvents();
                    EXPECT_TRUE(details->isVisible());
                    EXPECT_TRUE(details->isReadOnly());
                    EXPECT_EQ(details->toPlainText(), lines);
                    EXPECT_GT(details->verticalScrollBar()->maximum() +
                                  details->horizontalScrollBar()->maximum(),
                              0);
                    EXPECT_TRUE(buttonsOnScreen(box, &offScreen)) << offScreen.toStdString();
                });
            EXPECT_TRUE(looked);
        }
    }
}

TEST(UpdateBoxes, AShortExplanationIsShownWholeWithNoDetails) {
    DesktopUpdateInteraction desktop;
    const QString notes =
        QStringLiteral("Tables line up.\nThe preview is faster.\n\nThanks to all who wrote in.");
    bool looked = false;
    whileBoxIsUp(
        [&] { desktop.offerUpgrade(nullptr, QStringLiteral("Version 2.2.0 is now available."), notes); },
        [&](QMessageBox* box) {
            looked = true;
            EXPECT_EQ(box->informativeText(), notes);
            EXPECT_TRUE(box->detailedText().isEmpty());
        });
    EXPECT_TRUE(looked);
}

} // namespace

#include "UpdateInteractionTest.moc"
