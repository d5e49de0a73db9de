#include "support/AppTestSupport.h"

#include "editor/windowRefClass.h"
#include "engine/foundation/FTExceptions.h"
#include "platform/IOFailure.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

using namespace app_test;

namespace {

// The names a document window binds its handlers to; the templates group is bound in lower case, as the
// window binds it.
const char* const windowCommands[] = {
    "FormatDecreaseIndent",
    "FormatDecreaseSubhead",
    "FormatIncreaseSubhead",
    "FormatIncreaseIndent",
    "templatesItem",
    "FormatBold",
    "FormatBullet",
    "FormatCodeinline",
    "FormatItalic",
    "FormatDecreaseQuoteLevel",
    "FormatIncreaseQuoteLevel",
    "FileSave",
    "FileSaveAs",
    "EditFind",
    "FormatNumberedBullet",
    "InsertFigureGraphic",
    "InsertInlineGraphic",
    "InsertTable",
    "InsertConvertTabbedTable",
    "FormatComment",
};

// A document window whose editor state the test sets, and whose handlers record the commands they get.
class StandInWindow : public docWindow {
public:
    // Binds one recording handler per name. Each captures its own copy of the name, since the loop
    // variable is gone by the time a command arrives, and reports true so that the command stops
    // at this window.
    StandInWindow() {
        for (const char* name : windowCommands) {
            const QString command = QString::fromLatin1(name);
            bindMenuHandler(command, [this, command](qint32 index) {
                // An item of an indexed group is recorded with its index, so index 4 of the
                // templates group becomes "templatesItem:4"; a negative index means a plain
                // command and leaves the name alone.
                received << (index >= 0 ? command + u':' + QString::number(index) : command);
                return true;
            });
        }
    }
    // With these defaults a new window enables the first two templates but none of the items that
    // need a selection.
    bool atStart = true;
    bool selected = false;
    // Kept in order of arrival under the bound names, and never cleared, so a test compares
    // everything since the window was opened.
    QStringList received;

protected:
    bool caretAtDocumentStart() const override { return atStart; }
    bool hasSelection() const override { return selected; }
};

// enabledItems() looks at these alone. EditCopy and EditUndo stand in no expected list of the
// enabling cases, so they must be off in every one of them.
const char* const checkedItems[] = {
    "TemplatesItem:0",
    "TemplatesItem:1",
    "TemplatesItem:2",
    "TemplatesItem:4",
    "TemplatesItem:5",
    "TemplatesItem:6",
    "FormatBold",
    "FormatItalic",
    "FormatCodeinline",
    "InsertConvertTabbedTable",
    "FormatBullet",
    "FormatNumberedBullet",
    "FormatComment",
    "InsertTable",
    "FileSave",
    "FileSaveAs",
    "EditFind",
    "EditCopy",
    "EditUndo",
    "FileNew",
    "FileOpen",
    "FilePreferences",
    "FileQuit",
    "HelpKVXStyleGuide",
    "HelpMarkdownWebsite",
    "AboutKVXMarkdown",
    "HelpCheckforUpdates",
};

class MenuRouting : public AppTest {
protected:
    // Splits an indexed name at the colon: "TemplatesItem:4" asks for item 4 of TemplatesItem,
    // while "FormatBold" is looked up whole. The name must belong to an existing item, as callers
    // use the result without a null check.
    QAction* item(const char* name) const {
        const QString text = QString::fromLatin1(name);
        if (text.contains(u':'))
            return app->menus().item(text.section(u':', 0, 0), text.section(u':', 1).toInt());
        return app->menus().item(text);
    }
    QStringList enabledItems() const {
        QStringList enabled;
        for (const char* name : checkedItems) {
            if (item(name)->isEnabled())
                enabled << QString::fromLatin1(name);
        }
        return enabled;
    }
    // Needs an application already made. Each call puts its window in front of those opened
    // earlier.
    StandInWindow* openWindow() {
        auto* window = new StandInWindow();
        window->resize(600, 400);
        app->bringToFront(window);
        return window;
    }
};

const QStringList alwaysOn = {"FileNew",          "FileOpen",           "FilePreferences",
                              "FileQuit",         "HelpKVXStyleGuide",  "HelpMarkdownWebsite",
                              "AboutKVXMarkdown", "HelpCheckforUpdates"};

// One row of the enabling table. Without a window the caret and selection flags are not used.
struct EnablingCase {
    const char* label;
    bool window;
    bool atStart;
    bool selected;
    QStringList enabled; // besides the application's items, which are always on
};

TEST_F(MenuRouting, EnablingRulesFollowTheFrontWindowsCaretAndSelection) {
    const QStringList windowAlways = {"TemplatesItem:2", "TemplatesItem:4", "TemplatesItem:5",
                                      "TemplatesItem:6", "FormatBullet",    "FormatNumberedBullet",
                                      "FormatComment",   "InsertTable",     "FileSave",
                                      "FileSaveAs",      "EditFind"};
    // The caret at the start adds the first two templates, and a selection adds the four items
    // that act on selected text; the two rules are independent. A selection from the start gives 6
    // + 11 + 8 = 25 of the 27 checked items, leaving only EditCopy and EditUndo off.
    const EnablingCase cases[] = {
        {"no document window", false, true, false, {}},
        {"caret at the start, nothing selected", true, true, false,
         QStringList{"TemplatesItem:0", "TemplatesItem:1"} + windowAlways},
        {"caret further on, nothing selected", true, false, false, windowAlways},
        {"a selection from the start", true, true, true,
         QStringList{"TemplatesItem:0", "TemplatesItem:1", "FormatBold", "FormatItalic", "FormatCodeinline",
                     "InsertConvertTabbedTable"} +
             windowAlways},
        {"a selection further on", true, false, true,
         QStringList{"FormatBold", "FormatItalic", "FormatCodeinline", "InsertConvertTabbedTable"} +
             windowAlways},
    };
    for (const EnablingCase& c : cases) {
        makeApp();
        if (c.window) {
            StandInWindow* window = openWindow();
            // The flags must be set before the pass below, which reads them.
            window->atStart = c.atStart;
            window->selected = c.selected;
        }
        app->runEnablingPass();
        QStringList expected = c.enabled + alwaysOn;
        QStringList actual = enabledItems();
        // The expected rows and checkedItems are in different orders, so both lists are sorted.
        // Comparing them whole catches an item wrongly on as well as one wrongly off.
        expected.sort();
        actual.sort();
        EXPECT_EQ(actual, expected) << c.label;
        app.reset();
        flushDeletions();
    }
}

TEST_F(MenuRouting, ItemsOfServicesNotConnectedShowDisabled) {
    // Built directly instead of by makeApp(), so that no service is connected. FileNew, which
    // needs none, must still be on, which shows that the pass did not simply turn everything off.
    app = std::make_unique<App>(AppServices{});
    app->runEnablingPass();
    for (const char* name : {"AboutKVXMarkdown", "HelpMarkdownQuickLook", "HelpCheckforUpdates"})
        EXPECT_FALSE(app->menus().item(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(app->menus().item(QStringLiteral("FileNew"))->isEnabled());
}

TEST_F(MenuRouting, TheFrontWindowDecidesAndReceivesTheCommands) {
    makeApp();
    StandInWindow* back = openWindow();
    back->atStart = true;
    StandInWindow* front = openWindow();
    // The two windows differ only in the caret, so the state of TemplatesItem:0 tells which of
    // them was asked.
    front->atStart = false;
    app->runEnablingPass();
    EXPECT_FALSE(item("TemplatesItem:0")->isEnabled());

    item("FormatComment")->trigger();
    item("TemplatesItem:4")->trigger();
    item("TemplatesItem:6")->trigger();
    // The items are named with a capital T and the handler is bound with a small one: the commands
    // arrive all the same, recorded under the bound name.
    EXPECT_EQ(front->received, (QStringList{"FormatComment", "templatesItem:4", "templatesItem:6"}));
    EXPECT_TRUE(back->received.isEmpty());

    // No pass is called after this, so the activation itself has to bring the items up to date.
    app->windowActivated(back);
    EXPECT_EQ(app->getFrontmostWindow(), back);
    EXPECT_TRUE(item("TemplatesItem:0")->isEnabled());
    item("InsertTable")->trigger();
    EXPECT_EQ(back->received, QStringList{"InsertTable"});
}

TEST_F(MenuRouting, TheFocusedControlComesBeforeItsWindowAndTheWindowBeforeTheApplication) {
    makeApp();
    StandInWindow* window = openWindow();
    auto* field = new QLineEdit(window->centralWidget());
    auto* other = new QLineEdit(window->centralWidget());
    // A child added to a parent that is already visible stays hidden until it is shown, and a
    // hidden control cannot hold the focus.
    field->show();
    other->show();
    QStringList heard;
    app->menus().bind(field, QStringLiteral("FormatComment"), [&](qint32) {
        heard << QStringLiteral("field");
        return true;
    });
    // A handler that reports false lets the command go on to the next level.
    app->menus().bind(field, QStringLiteral("InsertTable"), [&](qint32) {
        heard << QStringLiteral("field declines");
        return false;
    });
    app->menus().bind(app.get(), QStringLiteral("FormatBold"), [&](qint32) {
        heard << QStringLiteral("application");
        return true;
    });

    // With the focus on field, FormatComment stops there, while InsertTable is declined and goes
    // on to the window. With the focus on other, which binds nothing, FormatComment goes straight
    // to the window.
    field->setFocus();
    item("FormatComment")->trigger();
    item("InsertTable")->trigger();
    other->setFocus();
    item("FormatComment")->trigger();
    EXPECT_EQ(heard, (QStringList{"field", "field declines"}));
    EXPECT_EQ(window->received, (QStringList{"InsertTable", "FormatComment"}));

    // The window binds FormatBold, so the application's handler is not reached while the window is open.
    window->selected = true;
    // Triggering a disabled QAction does nothing, so the pass has to see the selection and enable
    // FormatBold first.
    app->runEnablingPass();
    item("FormatBold")->trigger();
    EXPECT_EQ(window->received.last(), QStringLiteral("FormatBold"));
    EXPECT_FALSE(heard.contains(QStringLiteral("application")));
}

TEST_F(MenuRouting, TheFocusedControlsEnablerRunsLast) {
    makeApp();
    StandInWindow* window = openWindow();
    auto* field = new QLineEdit(window->centralWidget());
    field->show();
    bool canCopy = false;
    app->menus().bind(field, QStringLiteral("EditCopy"), [](qint32) { return true; });
    // The handler bound above would by itself be enough to enable EditCopy. Turning auto-enable
    // off leaves the decision to canCopy, which works only if this enabler runs after the general
    // rules.
    app->menus().setEnabler(field, [&] {
        QAction* copy = app->menus().item(QStringLiteral("EditCopy"));
        MenuBar1::setAutoEnable(copy, false);
        if (canCopy)
            copy->setEnabled(true);
    });
    field->setFocus();
    app->runEnablingPass(); // the first pass turns its auto-enable off
    app->runEnablingPass();
    EXPECT_FALSE(item("EditCopy")->isEnabled());
    canCopy = true;
    app->runEnablingPass();
    EXPECT_TRUE(item("EditCopy")->isEnabled());

    // Without focus on the control nothing handles EditCopy: it is disabled.
    delete field;
    // canCopy is still true, so it is the loss of the field, not the flag, that turns the item
    // off.
    app->runEnablingPass();
    EXPECT_FALSE(item("EditCopy")->isEnabled());
}

TEST_F(MenuRouting, OpeningAMenuBringsTheItemsUpToDate) {
    makeApp();
    StandInWindow* window = openWindow();
    app->runEnablingPass();
    EXPECT_FALSE(item("FormatBold")->isEnabled());
    window->selected = true; // no pass has run since
    QMenu* format = window->menuBar()->findChild<QMenu*>(QStringLiteral("FormatMenu"));
    ASSERT_NE(format, nullptr);
    // Sends the signal Qt gives just before a menu is shown, so the update is tested without a
    // popup on screen.
    emit format->aboutToShow();
    EXPECT_TRUE(item("FormatBold")->isEnabled());
}

TEST_F(MenuRouting, AShortcutReachesTheHandlerOnlyWhileItsItemIsEnabled) {
    makeApp();
    StandInWindow* window = openWindow();
    // Window shortcuts fire only in the active window, so key presses sent earlier could be lost
    // and the empty record below would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(window->received.isEmpty());

    window->selected = true;
    app->runEnablingPass();
    QTest::keyClick(window, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Semicolon, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_QuoteLeft, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Apostrophe, Qt::ControlModifier);
    // Where the grave accent is a dead key, the keyboard reports this key and no text. It must
    // reach the same command as the plain grave, hence the second FormatCodeinline.
    QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Dead_Grave, QString(), Qt::ControlModifier);
    EXPECT_EQ(window->received, (QStringList{"FormatBold", "FormatDecreaseQuoteLevel", "FormatCodeinline",
                                             "FormatIncreaseQuoteLevel", "FormatCodeinline"}));
}

TEST_F(MenuRouting, AShortcutSeesTheStateOfTheMomentEvenWhenNoPassFollowedAChange) {
    makeApp();
    StandInWindow* window = openWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    app->runEnablingPass();
    window->selected = true; // a change no pass has followed
    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
    window->selected = false;
    // The key before this one found a selection and enabled its item; were that state kept,
    // FormatBold would be recorded too.
    QTest::keyClick(window, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(window->received, QStringList{"FormatItalic"});
}

TEST_F(MenuRouting, AWindowItemBringsItsWindowToTheFront) {
    makeApp();
    docWindow* first = app->NewDocument();
    docWindow* second = app->NewDocument();
    ASSERT_EQ(app->getFrontmostWindow(), second);
    first->windowMenuRef->trigger();
    EXPECT_EQ(app->getFrontmostWindow(), first);
    EXPECT_FALSE(first->windowMenuRef->Action()); // the item never counts as handled

    // A reference with no window has nothing to bring forward: it reports false as well and leaves
    // the front window as it was.
    windowRefClass empty;
    EXPECT_FALSE(empty.Action());
    EXPECT_EQ(app->getFrontmostWindow(), first);
}

TEST_F(MenuRouting, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
    makeApp();
    // The return type is spelled out because a body that only throws would be deduced as void,
    // while a handler has to return bool.
    app->menus().bind(app.get(), QStringLiteral("HelpMarkdownWebsite"),
                      [](qint32) -> bool { throw FTNilObjectError("no document"); });
    app->menus().bind(app.get(), QStringLiteral("HelpKVXStyleGuide"),
                      [](qint32) -> bool { throw IOFailure(5, "the disk went away"); });
    item("HelpMarkdownWebsite")->trigger();
    item("HelpKVXStyleGuide")->trigger();
    // The number in parentheses comes from the exception: 5 is the first argument given to
    // IOFailure, and FTNilObjectError, made from a text alone, shows 0.
    EXPECT_EQ(messages.messages(), (QStringList{"Error! Unhandled exception. (0) no document",
                                                "Error! Unhandled exception. (5) the disk went away"}));
    EXPECT_EQ(messages.shown.first().icon, MessageBoxRequest::Icon::Critical);

    // The program goes on: the next command works and the items are still kept up to date.
    item("FileNew")->trigger();
    EXPECT_EQ(app->documentWindows().size(), 1);
    // No pass is called here, so running the command has itself brought the items up to date for
    // the new window.
    EXPECT_TRUE(item("FileSave")->isEnabled());
}

TEST_F(MenuRouting, AFailingEnablePassIsShownOnceNotOnEveryPass) {
    makeApp();
    StandInWindow* window = openWindow();
    auto* field = new QLineEdit(window->centralWidget());
    field->show();
    field->setFocus();
    // The field keeps the focus, so its enabler throws in each of the three passes, yet the exact
    // comparison below allows one message.
    app->menus().setEnabler(field, [] { throw FTOutOfRangeError("row 7"); });
    for (int pass = 0; pass < 3; ++pass)
        app->runEnablingPass();
    EXPECT_EQ(messages.messages(), QStringList{"Error! Unhandled exception. (0) row 7"});
}

} // namespace
