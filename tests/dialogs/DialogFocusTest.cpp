// Where the keyboard focus stands shows in every dialog and question: on the control a dialog opens with, and
// on a default button, which this desktop's style draws alike with and without the focus.

#include "editor/WindowTestSupport.h"

#include "dialogs/FindWindow.h"
#include "dialogs/PrefsWindow.h"
#include "dialogs/TableWindow.h"
#include "dialogs/UpdateInteraction.h"
#include "platform/MessagePresenter.h"
#include "support/ModalBox.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace window_test;

namespace {

class DialogFocus : public WindowTest {
protected:
    // The control as drawn with the focus it has, and as drawn once the focus has left it for no other
    // control (a default button stays the default).
    struct Drawn {
        QImage focused;
        QImage unfocused;
        bool stillDefault = true;
    };
    static Drawn drawWithAndWithoutFocus(QWidget& control) {
        Drawn drawn;
        drawn.focused = control.grab().toImage();
        control.clearFocus();
        drawn.unfocused = control.grab().toImage();
        if (auto* button = qobject_cast<QPushButton*>(&control))
            drawn.stillDefault = button->isDefault();
        if (!qEnvironmentVariableIsEmpty("QUORVEL_FOCUS_SHOTS")) {
            const QString folder = qEnvironmentVariable("QUORVEL_FOCUS_SHOTS");
            static int shot = 0;
            ++shot;
            drawn.focused.save(QStringLiteral("%1/%2-focused.png").arg(folder).arg(shot));
            drawn.unfocused.save(QStringLiteral("%1/%2-unfocused.png").arg(folder).arg(shot));
        }
        return drawn;
    }
    static void activate(QWidget& dialog) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    // Checks the default button of the modal box that `ask` opens, then closes the box.
    static void checkModalBox(const std::function<void()>& ask,
                              const std::function<void(QWidget& expected)>& check) {
        whenModalBoxShows(ask, [&](QMessageBox& box) {
            activate(box);
            check(*box.defaultButton());
            box.reject();
        });
    }
    static void tab(int times) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
};

} // namespace

TEST_F(DialogFocus, TheFocusedControlOfEveryDialogAndQuestionDrawsItsFocus) {
    struct Case {
        const char* name;
        // Opens the dialog, moves the focus as the author would, and draws the control that then has it; the
        // control is checked against the one the case names.
        std::function<void(const std::function<void(QWidget& expected)>& check)> run;
    };
    docWindow* window = openFile(QStringLiteral("doc.md"), "some text");
    app->bringToFront(window);
    const std::vector<Case> cases = {
        {"Find's Find button after Tab from the Find field",
         [&](const auto& check) {
             FindWindow* find = FindWindow::instance();
             find->tfFind->setText(QStringLiteral("text"));
             find->showFind();
             activate(*find);
             tab(1);
             check(*find->pbFind);
             find->hide();
         }},
        {"Build Table's Insert after Tab from the Rows field",
         [&](const auto& check) {
             TableWindow table;
             activate(table);
             table.rowsField()->setFocus(Qt::MouseFocusReason);
             tab(1);
             check(*table.insertButton());
         }},
        {"Preferences as it opens, on Size",
         [&](const auto& check) {
             PrefsWindow prefs(*app);
             activate(prefs);
             check(*prefs.pmSize);
         }},
        {"Preferences' Save after Tab",
         [&](const auto& check) {
             PrefsWindow prefs(*app);
             activate(prefs);
             prefs.bbSetDefaultSize->setFocus(Qt::MouseFocusReason);
             tab(1);
             check(*prefs.pbSave);
         }},
        {"a question as it opens, on Save",
         [&](const auto& check) {
             MessageBoxRequest request;
             request.message = QStringLiteral("Save the changes?");
             request.buttons = QStringList{"Save", "Don't Save", "Cancel"};
             request.cancelButton = 2;
             checkModalBox(
                 [&] {
                     // The real question, not the test's answering one.
                     MessagePresenter::uninstall(&answering);
                     MessagePresenter::current().present(request);
                     MessagePresenter::install(&answering);
                 },
                 check);
         }},
        {"the update offer as it opens, on Download",
         [&](const auto& check) {
             DesktopUpdateInteraction updates;
             checkModalBox(
                 [&] { updates.offerUpgrade(nullptr, QStringLiteral("Version 9 is out."), QString()); },
                 check);
         }},
        {"the finished download's question as it opens, on Yes",
         [&](const auto& check) {
             DesktopUpdateInteraction updates;
             checkModalBox([&] { updates.offerToOpen(nullptr, QStringLiteral("Open it now?")); }, check);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool checked = false;
        c.run([&](QWidget& expected) {
            checked = true;
            ASSERT_EQ(QApplication::focusWidget(), &expected);
            const Drawn drawn = drawWithAndWithoutFocus(expected);
            EXPECT_TRUE(drawn.stillDefault);
            EXPECT_NE(drawn.focused, drawn.unfocused) << "the focus does not show";
        });
        EXPECT_TRUE(checked);
    }
}
