// The real message boxes (the update check's and those of the program's message presenter), shown modally on
// the offscreen platform and looked into while they are up.

#include "dialogs/UpdateInteraction.h"
#include "platform/MessagePresenter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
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

} // namespace

#include "UpdateInteractionTest.moc"
