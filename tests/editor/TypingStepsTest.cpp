// What one Undo takes back in a document window, with the author's keys typed into its editor and the
// window's own shortcuts and Edit items: a step of typing ends at each paragraph break and at a save, and
// typing over a selection is one step that gives the selection back.

#include "WindowTestSupport.h"

#include "control/FormattedText.h"
#include "engine/undo/FTCUndoManager.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

using namespace window_test;

namespace {

class TypingSteps : public WindowTest {
protected:
    // A window of the file with the keyboard focus in its editor, its text in the colours that every
    // replay gives back (loading colours with a background that recolouring leaves out).
    docWindow* openForKeys(const QByteArray& bytes) {
        docWindow* window = openFile(QStringLiteral("doc.md"), bytes);
        window->show();
        window->activateWindow();
        window->ftcArea->setFocus();
        QCoreApplication::processEvents();
        doc(window).markAllParagraphsDirty();
        window->ftcArea->update(true, true);
        return window;
    }
    static bool hasFocus(docWindow* window) { return QApplication::focusWidget() == window->ftcArea; }

    // Letters as keys; "\r" is the Return key.
    static void keys(docWindow* window, const QString& text) {
        for (const QChar c : text) {
            if (c == QChar(13))
                QTest::keyClick(window->ftcArea, Qt::Key_Return);
            else
                QTest::keyClicks(window->ftcArea, QString(c));
        }
    }
    static void ctrl(docWindow* window, Qt::Key key, Qt::KeyboardModifiers more = Qt::NoModifier) {
        QTest::keyClick(window->ftcArea, key, Qt::ControlModifier | more);
    }
    static QString selectedText(docWindow* window) {
        FTDocument& document = doc(window);
        if (!document.isSelected())
            return QString();
        FTInsertionOffset start(&document);
        FTInsertionOffset end(&document);
        document.getSelectionRange(start, end);
        return document.getText(start, end);
    }
    static void expectMarked(docWindow* window, bool marked) {
        EXPECT_EQ(window->contentsChanged(), marked);
        EXPECT_EQ(window->windowHandle()->title(),
                  marked ? QStringLiteral("doc.md*") : QStringLiteral("doc.md"));
    }
};

} // namespace

// Type x, Ctrl+S, type y, Ctrl+Z: only y goes and the window is the file's text again; the saved text is
// a step that undo and redo come back to.
TEST_F(TypingSteps, ASaveEndsTheTypingStep) {
    docWindow* window = openForKeys("text");
    if (!hasFocus(window))
        GTEST_SKIP() << "this platform gives no keyboard focus";
    keys(window, QStringLiteral("x"));
    ctrl(window, Qt::Key_S);
    ASSERT_EQ(bytesOf(window->theFile), "xtext");
    expectMarked(window, false);
    keys(window, QStringLiteral("y"));
    expectMarked(window, true);

    ctrl(window, Qt::Key_Z);
    EXPECT_EQ(window->documentText(), QStringLiteral("xtext"));
    expectMarked(window, false);
    ctrl(window, Qt::Key_Z);
    EXPECT_EQ(window->documentText(), QStringLiteral("text"));
    expectMarked(window, true);
    EXPECT_EQ(chooseWhileEnabled("EditRedo"), 2);
    EXPECT_EQ(window->documentText(), QStringLiteral("xytext"));

    // Back to the saved text through a redo, keys go on in a step of their own.
    ctrl(window, Qt::Key_Z);
    ctrl(window, Qt::Key_Z);
    app->runEnablingPass();
    app->menus().item(QStringLiteral("EditRedo"))->trigger();
    EXPECT_EQ(window->documentText(), QStringLiteral("xtext"));
    expectMarked(window, false);
    keys(window, QStringLiteral("z"));
    ctrl(window, Qt::Key_Z);
    EXPECT_EQ(window->documentText(), QStringLiteral("xtext"));
    expectMarked(window, false);
}

// Three paragraphs typed in one go are taken back a paragraph's typing at a time, each Return a step of its
// own as in the desktop's plain text editors; typing on after an Undo keeps the paragraphs before it.
TEST_F(TypingSteps, OneUndoTakesBackAtMostTheParagraphsTyping) {
    docWindow* window = openForKeys("start");
    if (!hasFocus(window))
        GTEST_SKIP() << "this platform gives no keyboard focus";
    FTDocument& document = doc(window);
    ctrl(window, Qt::Key_End);
    keys(window, QStringLiteral("\rone\rtwo\rthree"));
    EXPECT_EQ(paragraphs(window), (QStringList{"start", "one", "two", "three"}));
    const QStringList afterEachUndo[] = {
        {"start", "one", "two", ""}, {"start", "one", "two"}, {"start", "one", ""}, {"start", "one"}};
    for (const QStringList& expected : afterEachUndo) {
        ctrl(window, Qt::Key_Z);
        EXPECT_EQ(paragraphs(window), expected);
    }
    keys(window, QStringLiteral("1"));
    EXPECT_EQ(paragraphs(window), (QStringList{"start", "one1"}));
    const QString typed = document.getXML();
    ASSERT_TRUE(window->FileSave());
    const QByteArray typedBytes = bytesOf(window->theFile);
    EXPECT_EQ(typedBytes, "start\none1");

    // "start", Return, "one", "1".
    EXPECT_EQ(chooseWhileEnabled("EditUndo"), 3);
    EXPECT_EQ(paragraphs(window), QStringList{"start"});
    ASSERT_TRUE(window->FileSave());
    EXPECT_EQ(bytesOf(window->theFile), "start");
    EXPECT_EQ(chooseWhileEnabled("EditRedo"), 3);
    EXPECT_EQ(document.getXML(), typed);
    ASSERT_TRUE(window->FileSave());
    EXPECT_EQ(bytesOf(window->theFile), typedBytes);
}

// Typing over a selection is one step: one Undo brings the selection back, selected, and one Redo the
// typing; a Return typed over it belongs to that step, the keys after the Return are a step of their own.
TEST_F(TypingSteps, TypingOverASelectionIsOneStep) {
    const QByteArray original = "hello world\nsecond line";
    const struct {
        const char* name;
        QString typed;
        int steps;
        QByteArray saved;
    } cases[] = {
        {"letters", QStringLiteral("there"), 1, "hello there line"},
        {"a Return", QStringLiteral("\r"), 1, "hello \n line"},
        {"a Return and letters", QStringLiteral("\rnew"), 2, "hello \nnew line"},
        {"letters and a Return", QStringLiteral("a\rb"), 3, "hello a\nb line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        docWindow* window = openForKeys(original);
        if (!hasFocus(window))
            GTEST_SKIP() << "this platform gives no keyboard focus";
        FTDocument& document = doc(window);
        const QString before = document.getXML();
        // "world" and the next line up to the caret's column: Ctrl+Home, a word and a space on, Shift+Down.
        ctrl(window, Qt::Key_Home);
        ctrl(window, Qt::Key_Right);
        QTest::keyClick(window->ftcArea, Qt::Key_Right);
        QTest::keyClick(window->ftcArea, Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_EQ(selectedText(window), QStringLiteral("world\rsecond"));

        keys(window, c.typed);
        const QString after = document.getXML();
        ASSERT_TRUE(window->FileSave());
        EXPECT_EQ(bytesOf(window->theFile), c.saved);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(chooseWhileEnabled("EditUndo"), c.steps);
            EXPECT_EQ(document.getXML(), before);
            EXPECT_EQ(selectedText(window), QStringLiteral("world\rsecond"));
            ASSERT_TRUE(window->FileSave());
            EXPECT_EQ(bytesOf(window->theFile), original);
            EXPECT_EQ(chooseWhileEnabled("EditRedo"), c.steps);
            EXPECT_EQ(document.getXML(), after);
            ASSERT_TRUE(window->FileSave());
            EXPECT_EQ(bytesOf(window->theFile), c.saved);
        }
        window->close();
        flushDeletions();
    }
}
