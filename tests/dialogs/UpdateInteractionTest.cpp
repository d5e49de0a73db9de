// The real message boxes (the update check's and those of the program's message presenter), shown modally on
// the offscreen platform and looked into while they are up.

#include "dialogs/UpdateInteraction.h"
#include "platform/MessagePresenter.h"
#include "support/ModalBox.h"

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
    whenModalBoxShows(show, [&](QMessageBox& box) {
        for (QLabel* label : box.findChildren<QLabel*>()) {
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
        box.reject();
    });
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
    whenModalBoxShows(show, [&](QMessageBox& box) {
        look(&box);
        box.reject();
    });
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
    // A plain list of changes: many short lines within the characters a box shows.
    QStringList changes;
    for (int i = 1; i <= 400; ++i)
        changes.append(QStringLiteral("- fix %1").arg(i));
    const QString address = QStringLiteral("https://h.org/") + QString(50000, u'a') + QStringLiteral(".zip");
    struct Case {
        QString what;
        QString text;
        // The whole explanation as the details show it: each line break made a plain one.
        QString detail;
    };
    QList<Case> cases = {
        {QStringLiteral("2,000 lines"), lines.join(u'\n'), lines.join(u'\n')},
        {QStringLiteral("one word of 100,000 letters"), QString(100000, u'x'), QString(100000, u'x')},
        {QStringLiteral("100,000 letters in words"), QStringLiteral("word ").repeated(20000),
         QStringLiteral("word ").repeated(20000)},
        {QStringLiteral("a long address"), address, address},
    };
    // Each line break Unicode knows, and what the details show for it.
    const struct {
        const char* name;
        QString lineBreak;
        QString plain;
    } lineBreaks[] = {
        {"CR", QStringLiteral("\r"), QStringLiteral("\n")},
        {"CR LF", QStringLiteral("\r\n"), QStringLiteral("\n")},
        {"VT", QStringLiteral("\v"), QStringLiteral("\n")},
        {"FF", QStringLiteral("\f"), QStringLiteral("\n")},
        {"NEL", QStringLiteral("\u0085"), QStringLiteral("\n")},
        {"LS", QStringLiteral("\u2028"), QStringLiteral("\n")},
        {"PS", QStringLiteral("\u2029"), QStringLiteral("\n")},
        {"LS LS", QStringLiteral("\u2028\u2028"), QStringLiteral("\n\n")},
    };
    for (const auto& b : lineBreaks) {
        const QString by = QStringLiteral(" ended by ") + QString::fromLatin1(b.name);
        cases.append({QStringLiteral("2,000 lines") + by, lines.join(b.lineBreak), lines.join(b.plain)});
        cases.append(
            {QStringLiteral("a list of changes") + by, changes.join(b.lineBreak), changes.join(b.plain)});
        // An address in an error box, a break after each letter of its path.
        const QString path = QString(300, u'a');
        const auto broken = [&](const QString& lineBreak) {
            QStringList letters;
            for (const QChar letter : path)
                letters.append(QString(letter));
            return QStringLiteral("https://h.org/") + letters.join(lineBreak) + QStringLiteral(".zip");
        };
        cases.append({QStringLiteral("an address") + by, broken(b.lineBreak), broken(b.plain)});
    }
    DesktopUpdateInteraction desktop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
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
                    const QString lines = c.detail;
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

// A box's message may quote the network too (a version, a file's name): however it breaks its lines, the
// buttons stay on the screen.
TEST(UpdateBoxes, AMessageOfManyLinesLeavesTheButtonsOnTheScreen) {
    QStringList changes;
    for (int i = 1; i <= 400; ++i)
        changes.append(QStringLiteral("- fix %1").arg(i));
    const QString message = changes.join(u'\u2028');
    DesktopUpdateInteraction desktop;
    const struct {
        const char* box;
        std::function<void()> show;
    } cases[] = {
        {"New version available!", [&] { desktop.offerUpgrade(nullptr, message, QString()); }},
        {"a failure", [&] { desktop.reportError(nullptr, message, QString()); }},
        {"Download Complete!", [&] { desktop.offerToOpen(nullptr, message); }},
        {"notice", [&] { desktop.inform(nullptr, message); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        bool looked = false;
        whileBoxIsUp(c.show, [&](QMessageBox* box) {
            looked = true;
            QString offScreen;
            EXPECT_TRUE(buttonsOnScreen(box, &offScreen)) << offScreen.toStdString();
            EXPECT_TRUE(box->text().endsWith(u'\u2026'));
        });
        EXPECT_TRUE(looked);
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
