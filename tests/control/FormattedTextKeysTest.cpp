/*
 * Sends key events to the control and checks the text, the caret, the undo steps and what the
 * owner heard. A key can be stopped or changed at several points on its way to the text: by a
 * mouse press in progress, by the owner's KeyDown, by the character filter, by the owner's
 * KeyPress or because the control is read-only. Whether the event is accepted matters as much as
 * the text, because a key that is not accepted goes on to the window. The owner's log builds up,
 * so the tests that loop over keys clear it on each turn.
 */
#include "ControlTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QTest>

// Key dispatch and typing, through the widget's own key events.

using Keys = KeyTest;

TEST_F(Keys, TypedKeysGoInAtTheCaretAndAskForARedrawAndAScroll) {
    type(QStringLiteral("héllo"));
    EXPECT_EQ(text(), QStringLiteral("héllo"));
    EXPECT_EQ(caret(), std::make_pair(0, 5));
    EXPECT_TRUE(control->getUpdateFlag());
    EXPECT_TRUE(control->getScrollToCaretFlag());
    // The owner is told after each of the five letters, yet they merge into one record, so the
    // single undo below empties the text.
    EXPECT_EQ(owner.count("TextChanged"), 5);
    EXPECT_EQ(owner.count("SelectionChanged"), 0) << "typing raises none";
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Typing"));
    undo().undo();
    EXPECT_EQ(text(), QString()) << "one typing step";
}

TEST_F(Keys, ReturnSplitsTheParagraphAndComposesAtOnce) {
    type(QStringLiteral("abcd"));
    // Two steps left from offset 4 put the caret at 2, between b and c.
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    key(Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("ab\rcd"));
    EXPECT_EQ(caret(), std::make_pair(1, 0));
    // The caret is at the start of "cd", so this break leaves an empty paragraph between "ab" and
    // "cd".
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(doc().getParagraphCount(), 3) << "keypad Enter types a Return";
}

TEST_F(Keys, TheFilterDropsControlCharactersAndHeldFunctionKeys) {
    struct Case {
        QString key;
        bool dropped;
    };
    // Codes 1, 27 and 31 lie below the space and are dropped, but tab (9) and carriage return (13)
    // lie there too and must pass. Without a function key held, characters above 127 pass as well.
    for (const Case& c :
         {Case{QStringLiteral("a"), false}, Case{QStringLiteral("~"), false},
          Case{QStringLiteral("\t"), false}, Case{QStringLiteral("\r"), false},
          Case{QString(QChar(27)), true}, Case{QString(QChar(1)), true}, Case{QString(QChar(31)), true},
          Case{QStringLiteral("é"), false}, Case{QStringLiteral("日"), false}}) {
        EXPECT_EQ(control->filterKeys(c.key), c.dropped) << int(c.key.at(0).unicode());
    }
    // Escape changes nothing but is still the control's.
    EXPECT_TRUE(control->callKeyDown(QString(QChar(27))));
    EXPECT_EQ(text(), QString());
    // A character above 127 is dropped while a function key is held.
    QTest::keyPress(control.get(), Qt::Key_F5);
    // The control remembers F5 from its press to its release, so both halves are sent separately.
    // Once the key is up the same letter passes again.
    EXPECT_TRUE(control->filterKeys(QStringLiteral("é")));
    type(QStringLiteral("é"));
    QTest::keyRelease(control.get(), Qt::Key_F5);
    EXPECT_EQ(text(), QString());
    EXPECT_FALSE(control->filterKeys(QStringLiteral("é")));
}

TEST_F(Keys, CtrlWithALetterIsLeftToTheMenus) {
    QWidget window;
    control->setParent(&window);
    auto* bold = new QAction(&window);
    bold->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    window.addAction(bold);
    int triggered = 0;
    QObject::connect(bold, &QAction::triggered, [&] { ++triggered; });
    window.show();
    // Qt matches shortcuts against the active window, so the keys have to wait until the window is
    // really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    control->setFocus();
    type(QStringLiteral("ab"));
    QTest::keyClick(control.get(), Qt::Key_B, Qt::ControlModifier);
    // The action takes the key before it can be typed, so the text stays without a second b.
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(text(), QStringLiteral("ab"));
    // Without an action the key is not the control's either: it goes on to the window.
    QKeyEvent unbound(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier, QString(QChar(10)));
    // The event carries a character, code 10, as Ctrl with J does. Having text is therefore not
    // enough for a key to be typed.
    QApplication::sendEvent(control.get(), &unbound);
    EXPECT_FALSE(unbound.isAccepted());
    EXPECT_EQ(text(), QStringLiteral("ab"));
    // Tab stays in the editor and is typed.
    key(Qt::Key_Tab);
    // Qt normally uses Tab to move the focus on, so the focus is checked as well as the typed
    // character.
    EXPECT_EQ(text(), QStringLiteral("ab\t"));
    EXPECT_TRUE(control->hasFocus());
    // The window is a local variable and deletes its children when it goes. The control belongs to
    // the fixture, so it has to leave the window first or it would be deleted twice.
    control->setParent(nullptr);
}

TEST_F(Keys, TypingOverASelectionIsOneStepThatGivesTheSelectionBack) {
    type(QStringLiteral("hello world"));
    select(0, 0, 0, 5);
    // X removes "hello" and goes in, and y joins the same record. One undo therefore takes back
    // the removal and both letters.
    type(QStringLiteral("Xy"));
    EXPECT_EQ(text(), QStringLiteral("Xy world"));
    ASSERT_EQ(undo().getUndoName(), QStringLiteral("Typing"));
    undo().undo();
    EXPECT_EQ(text(), QStringLiteral("hello world"));
    // Undo gives back the selection as well as the text, while redo leaves just a caret.
    ASSERT_TRUE(doc().isSelected());
    FTInsertionOffset start, end;
    doc().getSelectionRange(start, end);
    EXPECT_EQ(doc().getText(start, end), QStringLiteral("hello"));
    undo().redo();
    EXPECT_EQ(text(), QStringLiteral("Xy world"));
    EXPECT_FALSE(doc().isSelected());
}

TEST_F(Keys, TheOwnerHearsKeyDownFirstAndMayReplaceTheTypedKey) {
    // Returning true takes the key, so q does not reach the text.
    owner.onKeyDown = [](const QString& k) { return k == QStringLiteral("q"); };
    // The key comes by reference, so what the handler writes into it is what gets typed.
    owner.onKeyPress = [](QString& k) {
        if (k == QStringLiteral("a"))
            k = QStringLiteral("b");
    };
    type(QStringLiteral("qaz"));
    EXPECT_EQ(text(), QStringLiteral("bz")) << "q taken by the owner, a replaced by b";
    // Redo has to replay the replaced letter. A record of the keys as pressed would bring back
    // "az" here.
    undo().undo();
    undo().redo();
    EXPECT_EQ(text(), QStringLiteral("bz")) << "the record holds what went in";
    // KeyDown reports the keys as they were pressed, before the replacement, so the list holds a
    // and not b.
    EXPECT_EQ(owner.keysDown, (std::vector<QString>{"q", "a", "z"}));
}

TEST_F(Keys, AReadOnlyControlTypesNothingButStillMoves) {
    type(QStringLiteral("abc"));
    control->setReadOnly(true);
    type(QStringLiteral("x"));
    key(Qt::Key_Backspace);
    key(Qt::Key_Left);
    EXPECT_EQ(text(), QStringLiteral("abc"));
    // Left is still handled and takes the caret from 3 to 2, while x and Backspace changed
    // nothing.
    EXPECT_EQ(caret(), std::make_pair(0, 2));
    // With completion on, Tab completes nothing either.
    control->setAutoComplete(true);
    key(Qt::Key_Tab);
    EXPECT_EQ(text(), QStringLiteral("abc"));
    control->setReadOnly(false);
    // The caret is still at 2, so the tab falls between b and c.
    key(Qt::Key_Tab);
    EXPECT_EQ(text(), QStringLiteral("ab\tc")) << "an editable control completes: no word fits, so a tab";
}

TEST_F(Keys, ALetterTypedWhileAnArrowIsHeldIsTyped) {
    type(QStringLiteral("ab"));
    // Left is pressed and not yet released when the letter arrives. An arrow held down must not
    // stop typing, unlike a function key, which blocks some characters.
    QTest::keyPress(control.get(), Qt::Key_Left);
    EXPECT_EQ(caret(), std::make_pair(0, 1));
    QTest::keyClick(control.get(), Qt::Key_X);
    QTest::keyRelease(control.get(), Qt::Key_Left);
    EXPECT_EQ(text(), QStringLiteral("axb"));
}

TEST_F(Keys, KeysDuringAMousePressAreSwallowed) {
    control->setPressInProgress(true);
    // The key is reported as handled although nobody hears of it, so the test for a mouse press
    // comes ahead of the owner's KeyDown.
    EXPECT_TRUE(control->callKeyDown(QStringLiteral("a")));
    EXPECT_EQ(owner.count("KeyDown"), 0);
    EXPECT_EQ(text(), QString());
    control->setPressInProgress(false);
}

TEST_F(Keys, AltWithACharacterNeverTypesButAltGrDoes) {
    type(QStringLiteral("ab"));
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool typed;
    };
    // Ctrl alone leaves a letter to the menus and Alt alone types nothing, but the two together
    // have to type. The control therefore cannot judge either modifier without looking at the
    // other.
    const Case cases[] = {
        {"Alt with a letter no menu uses", Qt::Key_W, Qt::AltModifier, "w", false},
        {"Alt and Shift with a letter", Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier, "X", false},
        {"Alt with a digit", Qt::Key_3, Qt::AltModifier, "3", false},
        // This desktop reports AltGr as a group switch, not as Alt.
        {"AltGr", Qt::Key_Q, Qt::GroupSwitchModifier, "@", true},
        // Some keyboards send Ctrl and Alt for AltGr.
        {"Ctrl and Alt as AltGr", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier,
         QString::fromUtf8("\xE2\x82\xAC"), true},
    };
    // The text grows in the cases that type, so it is read again at the start of each turn. The
    // events are built by hand so that any character can be paired with any modifiers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = text();
        owner.clearLog();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QApplication::sendEvent(control.get(), &press);
        EXPECT_EQ(text(), c.typed ? before + c.text : before);
        EXPECT_EQ(press.isAccepted(), c.typed) << "a key the control leaves goes on to the window";
        EXPECT_EQ(owner.count("KeyDown"), 1) << "the owner hears it first either way";
    }
}

// Tab and Shift+Tab are the editor's; with Alt, Ctrl or Meta the key belongs to the window manager (Alt+Tab
// reaches the program when a menu held the keyboard as the author switched programs) or to the menus, and
// never edits: neither the owner, whose Tab indents and selects the paragraph, nor the text hears of it.
TEST_F(Keys, OnlyTabAndShiftTabAreTheEditorsTab) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool editorsTab;
    };
    const Case cases[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, true},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, true},
        {"Alt+Tab", Qt::Key_Tab, Qt::AltModifier, false},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, false},
        {"Meta+Tab", Qt::Key_Tab, Qt::MetaModifier, false},
        {"Alt+Shift+Tab", Qt::Key_Backtab, Qt::AltModifier | Qt::ShiftModifier, false},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Text and caret are set afresh for each case. The caret stands after "Teh" and before the
        // space, so a typed tab shows between the two.
        setText(QStringLiteral("Teh qiu"));
        doc().setInsertionPoint(0, 3, true);
        owner.clearLog();
        owner.keysDown.clear();
        // Qt sends ShortcutOverride ahead of the key press. Accepting it claims the key for the
        // widget, and ignoring it lets a shortcut of the window run, so the control has to give
        // the same answer to both events.
        QKeyEvent shortcut(QEvent::ShortcutOverride, c.key, c.modifiers, QStringLiteral("\t"));
        QApplication::sendEvent(control.get(), &shortcut);
        EXPECT_EQ(shortcut.isAccepted(), c.editorsTab) << "a window's shortcut may take it";
        // All the cases carry the tab character as their text, Backtab included, so the key has to
        // be judged by its modifiers.
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QStringLiteral("\t"));
        QApplication::sendEvent(control.get(), &press);
        EXPECT_EQ(press.isAccepted(), c.editorsTab) << "a key the control leaves goes on to the window";
        EXPECT_EQ(owner.keysDown, c.editorsTab ? std::vector<QString>{"\t"} : std::vector<QString>{});
        EXPECT_EQ(text(), c.editorsTab ? QStringLiteral("Teh\t qiu") : QStringLiteral("Teh qiu"));
        EXPECT_FALSE(doc().isSelected());
        // The letters typed on after it.
        type(QStringLiteral("ck"));
        // A refused key must leave nothing behind that swallows or changes the letters after it:
        // "ck" goes in at the caret in both outcomes.
        EXPECT_EQ(text(), c.editorsTab ? QStringLiteral("Teh\tck qiu") : QStringLiteral("Tehck qiu"));
    }
}

TEST_F(Keys, AModifierOrLockKeyAloneDoesNothing) {
    type(QStringLiteral("abc"));
    key(Qt::Key_Left);
    const int keys[] = {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt,     Qt::Key_AltGr,
                        Qt::Key_Meta,  Qt::Key_Super_L, Qt::Key_CapsLock};
    for (const int k : keys) {
        SCOPED_TRACE(k);
        // Typing and moving the caret can ask for a scroll, so the flag is cleared first. If it is
        // set afterwards, the lone modifier key set it.
        control->clearScrollToCaret();
        owner.clearLog();
        owner.keysDown.clear();
        // These keys come without text, so the control must not hand the owner an empty key.
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString());
        QApplication::sendEvent(control.get(), &press);
        // The release follows each press, so no key counts as held in the next turn.
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, QString());
        QApplication::sendEvent(control.get(), &release);
        EXPECT_TRUE(owner.keysDown.empty()) << "no KeyDown with an empty key";
        EXPECT_FALSE(control->getScrollToCaretFlag()) << "no scroll back to the caret";
        EXPECT_FALSE(press.isAccepted());
        EXPECT_EQ(text(), QStringLiteral("abc"));
        EXPECT_EQ(caret(), std::make_pair(0, 2));
    }
    // Held, Shift still extends what comes next.
    QTest::keyPress(control.get(), Qt::Key_Shift);
    // The caret goes from 2 to 1 and the selection covers b, so the lone Shift press did not get
    // in the way.
    key(Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyRelease(control.get(), Qt::Key_Shift);
    EXPECT_TRUE(doc().isSelected());
}
