// Ctrl chords in the document window as X11 delivers them: with the control character of the old terminals as
// their text (Ctrl+I a tab, Ctrl+H a backspace, Ctrl+8 a delete). A chord is its menu's shortcut or nothing;
// Backspace, Return and Escape keep what they do, with and without Ctrl, and Tab indents only without it.

#include "WindowTestSupport.h"

#include "engine/undo/FTCUndoManager.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <vector>

using namespace window_test;

namespace {

// The text X11's keyboard library gives a key's character with Ctrl held.
QString x11ControlText(char16_t c) {
    if ((c >= u'@' && c < 0x7f) || c == u' ')
        c &= 0x1f;
    else if (c == u'2')
        c = 0;
    else if (c >= u'3' && c <= u'7')
        c = c - u'3' + 0x1b;
    else if (c == u'8')
        c = 0x7f;
    else if (c == u'/')
        c = u'_' & 0x1f;
    return c ? QString(QChar(c)) : QString();
}

struct Chord {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

// Every Ctrl and Ctrl+Shift letter, digit and punctuation key of a US keyboard, as X11 reports them.
std::vector<Chord> everyChord() {
    std::vector<Chord> chords;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        chords.push_back({c, ctrl, x11ControlText(c)});
        chords.push_back({c, ctrlShift, x11ControlText(c)});
    }
    const QString plain = QStringLiteral("0123456789`-=[]\\;',./ ");
    const QString shifted = QStringLiteral(")!@#$%^&*(~_+{}|:\"<>? ");
    for (qsizetype i = 0; i < plain.size(); ++i) {
        chords.push_back({plain.at(i).unicode(), ctrl, x11ControlText(plain.at(i).unicode())});
        chords.push_back({shifted.at(i).unicode(), ctrlShift, x11ControlText(shifted.at(i).unicode())});
    }
    return chords;
}

QString describe(const Chord& chord) {
    return QKeySequence(chord.modifiers | Qt::Key(chord.key)).toString() + QStringLiteral(" text 0x") +
           QString::number(chord.text.isEmpty() ? 0 : chord.text.at(0).unicode(), 16);
}

class ControlChords : public WindowTest {
protected:
    ControlChords() {
        window = openFile(QStringLiteral("article.md"), "Title line\n\nThe first paragraph has words");
        window->ftcArea->getUndoManager()->clear();
    }
    FTDocument& document() { return doc(window); }
    QString text() { return document().getText(); }
    // The selection's ends, or the caret twice.
    std::pair<FTInsertionOffset, FTInsertionOffset> range() {
        FTInsertionOffset start(&document());
        FTInsertionOffset end(&document());
        if (document().isSelected())
            document().getSelectionRange(start, end);
        else
            start = end = document().getInsertionOffset();
        return {start, end};
    }
    // The key straight to the editor, as it arrives when no menu item takes it (a disabled item, or none).
    bool press(const Chord& chord) {
        QKeyEvent event(QEvent::KeyPress, chord.key, chord.modifiers, chord.text);
        QApplication::sendEvent(window->ftcArea, &event);
        QKeyEvent release(QEvent::KeyRelease, chord.key, chord.modifiers, chord.text);
        QApplication::sendEvent(window->ftcArea, &release);
        return event.isAccepted();
    }

    docWindow* window = nullptr;
};

TEST_F(ControlChords, AChordNoItemTakesLeavesTextAndSelectionAsTheyWere) {
    // The caret inside a word and at a paragraph's end, and a selection: Ctrl+H and Ctrl+8 would delete,
    // Ctrl+I and Ctrl+Shift+I indent and select the paragraph.
    struct Place {
        const char* name;
        int p0, o0, p1, o1;
    };
    const Place places[] = {{"caret inside a word", 2, 21, 2, 21},
                            {"caret at the paragraph's end", 2, 29, 2, 29},
                            {"a selection", 2, 4, 2, 9}};
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        for (const Chord& chord : everyChord()) {
            SCOPED_TRACE(describe(chord).toStdString());
            if (place.p0 == place.p1 && place.o0 == place.o1) {
                document().deselectAll();
                document().setInsertionPoint(place.p0, place.o0, true);
            } else {
                document().selectSegment(place.p0, place.o0, place.p1, place.o1);
            }
            const QString before = text();
            const auto selection = range();
            EXPECT_FALSE(press(chord)) << "the chord goes on to the window";
            EXPECT_EQ(text(), before);
            EXPECT_EQ(range(), selection);
            EXPECT_EQ(document().isSelected(), place.p0 != place.p1 || place.o0 != place.o1);
        }
    }
    EXPECT_FALSE(window->ftcArea->getUndoManager()->isUndoable()) << "no step recorded";
}

TEST_F(ControlChords, TabBackspaceReturnAndEscapeKeepWhatTheyDo) {
    struct Case {
        const char* name;
        Chord chord;
        QString after;
    };
    const QString tab(QChar(9));
    const Case cases[] = {
        {"Tab indents the paragraph",
         {Qt::Key_Tab, Qt::NoModifier, tab},
         "Title line\r\r\tThe first paragraph has words"},
        // The window manager's and the menus', also as it reaches the window when a menu held the keyboard.
        {"Ctrl+Tab leaves the text",
         {Qt::Key_Tab, Qt::ControlModifier, tab},
         "Title line\r\rThe first paragraph has words"},
        {"Alt+Tab leaves the text",
         {Qt::Key_Tab, Qt::AltModifier, tab},
         "Title line\r\rThe first paragraph has words"},
        {"Meta+Tab leaves the text",
         {Qt::Key_Tab, Qt::MetaModifier, tab},
         "Title line\r\rThe first paragraph has words"},
        {"Backspace",
         {Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8))},
         "Title line\r\rThe first paragraph has word"},
        {"Ctrl+Backspace a word",
         {Qt::Key_Backspace, Qt::ControlModifier, QString(QChar(8))},
         "Title line\r\rThe first paragraph has "},
        {"Return",
         {Qt::Key_Return, Qt::NoModifier, QString(QChar(13))},
         "Title line\r\rThe first paragraph has words\r"},
        {"Escape",
         {Qt::Key_Escape, Qt::NoModifier, QString(QChar(27))},
         "Title line\r\rThe first paragraph has words"},
        {"Ctrl+Escape",
         {Qt::Key_Escape, Qt::ControlModifier, QString(QChar(27))},
         "Title line\r\rThe first paragraph has words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->setDocumentText(QStringLiteral("Title line\r\rThe first paragraph has words"));
        document().deselectAll();
        document().setInsertionPoint(2, 29, true);
        press(c.chord);
        EXPECT_EQ(text(), c.after);
    }
}

// Through the window's shortcuts, as the keys arrive from the X server: Italic is off with nothing selected,
// so Ctrl+I does nothing and the next letters are typed after the paragraph, not over it.
TEST_F(ControlChords, CtrlIWithNothingSelectedDoesNothingAndWithASelectionMarksIt) {
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->ftcArea->setFocus();
    QCoreApplication::processEvents();
    if (QApplication::focusWidget() != window->ftcArea)
        GTEST_SKIP() << "this platform gives no keyboard focus";
    const QString tab(QChar(9));
    document().setInsertionPoint(2, 29, true);
    app->runEnablingPass();
    ASSERT_FALSE(app->menus().item(QStringLiteral("FormatItalic"))->isEnabled());
    QTest::sendKeyEvent(QTest::Click, window->ftcArea, Qt::Key_I, tab, Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Click, window->ftcArea, Qt::Key_H, QString(QChar(8)), Qt::ControlModifier);
    QTest::keyClicks(window->ftcArea, QStringLiteral("XY"));
    EXPECT_EQ(text(), QStringLiteral("Title line\r\rThe first paragraph has wordsXY"));

    document().selectSegment(2, 4, 2, 9);
    QTest::sendKeyEvent(QTest::Click, window->ftcArea, Qt::Key_I, tab, Qt::ControlModifier);
    EXPECT_EQ(text(), QStringLiteral("Title line\r\rThe _first_ paragraph has wordsXY"));
}

} // namespace
