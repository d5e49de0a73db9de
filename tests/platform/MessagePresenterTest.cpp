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

// A fast typist's next word after Ctrl+W lands in the question: a letter typed alone (with Shift or not) is
// never an answer, whatever button it is the letter of, and no arrow brings the focus to Don't Save, so Space
// after one never discards; Alt and the letter, Space on the focused button, Return and Escape still answer,
// and Tab still reaches every button.
TEST(MessagePresenter, APlainLetterAnswersNoQuestion) {
    const struct {
        const char* typed;
        Qt::KeyboardModifiers held;
        QList<Qt::Key> moves;
        Qt::Key answerKey;
        Qt::KeyboardModifiers answerHeld;
        int chosen;
    } cases[] = {
        {"dscdsc", Qt::NoModifier, {}, Qt::Key_D, Qt::AltModifier, 1},
        {"DSC", Qt::ShiftModifier, {}, Qt::Key_C, Qt::AltModifier, 2},
        {"dsc", Qt::NoModifier, {}, Qt::Key_Return, Qt::NoModifier, 0},
        {"dsc", Qt::NoModifier, {}, Qt::Key_Escape, Qt::NoModifier, 2},
        {"dsc", Qt::NoModifier, {}, Qt::Key_Space, Qt::NoModifier, 0},
        // The buttons stand Save, Don't Save, Cancel: an arrow passes over Don't Save.
        {"dsc", Qt::NoModifier, {Qt::Key_Right}, Qt::Key_Space, Qt::NoModifier, 2},
        {"", Qt::NoModifier, {Qt::Key_Down}, Qt::Key_Space, Qt::NoModifier, 2},
        {"", Qt::NoModifier, {Qt::Key_Left}, Qt::Key_Space, Qt::NoModifier, 0},
        {"", Qt::NoModifier, {Qt::Key_Up}, Qt::Key_Space, Qt::NoModifier, 0},
        {"", Qt::NoModifier, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}, Qt::Key_Space, Qt::NoModifier, 0},
        {"", Qt::NoModifier, {Qt::Key_Down, Qt::Key_Down}, Qt::Key_Return, Qt::NoModifier, 2},
        {"", Qt::ShiftModifier, {Qt::Key_Right}, Qt::Key_Space, Qt::NoModifier, 2},
        {"", Qt::NoModifier, {Qt::Key_Tab}, Qt::Key_Space, Qt::NoModifier, 1},
        {"", Qt::NoModifier, {Qt::Key_Tab, Qt::Key_Right}, Qt::Key_Space, Qt::NoModifier, 2},
        {"", Qt::NoModifier, {Qt::Key_Tab, Qt::Key_Left}, Qt::Key_Space, Qt::NoModifier, 0},
        {"", Qt::NoModifier, {Qt::Key_Backtab}, Qt::Key_Space, Qt::NoModifier, 2},
    };
    for (const auto& c : cases) {
        std::string moves;
        for (const Qt::Key key : c.moves)
            moves += QKeySequence(key).toString().toStdString() + ' ';
        SCOPED_TRACE(std::string(c.typed) + " then " + moves + "then key " + std::to_string(c.answerKey));
        MessageBoxRequest request;
        request.message = QStringLiteral("Do you want to save changes to \"a.md\" before closing?");
        request.buttons = {QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")};
        request.cancelButton = 2;
        bool stoodTheWord = false;
        const int chosen = presentAndAnswer(request, [&](QMessageBox& box) {
            QApplication::setActiveWindow(&box);
            if (!QTest::qWaitForWindowActive(&box))
                return;
            const auto focused = [&box]() -> QWidget* {
                return box.focusWidget() ? box.focusWidget() : &box;
            };
            for (const char letter : std::string(c.typed))
                QTest::keyClick(focused(), letter, c.held);
            for (const Qt::Key key : c.moves)
                QTest::keyClick(focused(), key, c.held);
            // The box presses a button a moment after its key, as a click shows.
            QTest::qWait(250);
            stoodTheWord = box.isVisible() && box.clickedButton() == nullptr;
            QTest::keyClick(focused(), c.answerKey, c.answerHeld);
            QTimer::singleShot(500, &box, [&box] { box.reject(); });
        });
        EXPECT_TRUE(stoodTheWord);
        EXPECT_EQ(chosen, c.chosen);
    }
}
