#include "platform/MessagePresenter.h"
#include "support/ModalBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// The program's questions as the desktop shows them: their buttons answer to Alt and a letter of their own.

namespace {

// Presents `request` through the real dialogs and, once the box is up, calls `answer` with it.
int presentAndAnswer(const MessageBoxRequest& request, const std::function<void(QMessageBox&)>& answer) {
    int answered = -1;
    whenModalBoxShows([&] { answered = MessagePresenter::current().present(request); }, answer);
    return answered;
}

} // namespace

TEST(MessagePresenter, AQuestionsButtonsAnswerToAltAndALetterOfTheirOwn) {
    const struct {
        QStringList captions;
        QStringList shown;
        Qt::Key key;
        int chosen;
    } cases[] = {
        {{"Save", "Don't Save", "Cancel"}, {"&Save", "&Don't Save", "&Cancel"}, Qt::Key_D, 1},
        {{"Save", "Don't Save", "Cancel"}, {"&Save", "&Don't Save", "&Cancel"}, Qt::Key_C, 2},
        {{"Save As...", "Overwrite", "Cancel"}, {"&Save As...", "&Overwrite", "&Cancel"}, Qt::Key_O, 1},
        // A caption's own key stays and is not given again.
        {{"Recover", "&Not Now"}, {"&Recover", "&Not Now"}, Qt::Key_N, 1},
        {{"Reload", "Keep"}, {"&Reload", "&Keep"}, Qt::Key_R, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.captions.join(u'/').toStdString());
        MessageBoxRequest request;
        request.message = QStringLiteral("A question?");
        request.buttons = c.captions;
        request.cancelButton = static_cast<int>(c.captions.size()) - 1;
        QStringList shown;
        const int chosen = presentAndAnswer(request, [&](QMessageBox& box) {
            for (const QString& caption : c.captions) {
                for (QAbstractButton* button : box.buttons()) {
                    if (QString(button->text()).remove(u'&') == QString(caption).remove(u'&'))
                        shown.append(button->text());
                }
            }
            QApplication::setActiveWindow(&box);
            if (QTest::qWaitForWindowActive(&box))
                QTest::keyClick(&box, c.key, Qt::AltModifier);
            // Nothing answered: the box must not wait for ever on a failing test.
            QTimer::singleShot(500, &box, [&box] { box.reject(); });
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(chosen, c.chosen);
    }
}
