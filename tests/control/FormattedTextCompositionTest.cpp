#include "ClipboardTestSupport.h"
#include "InputMethodTestSupport.h"

#include <QFocusEvent>
#include <QTest>

// A composition stands in the text as marked text until the input method commits or cancels it. Whatever
// else edits the text meanwhile (a click, a paste, a drop, undo, a new text, the focus going elsewhere)
// finds it committed first, so that its end never removes or keeps characters that are not its own, and
// the input method is told about the text without it.

namespace {

class Composition : public ClipboardTest {
protected:
    QString text() { return doc().getText(); }
    // Every step undone gives back `first`, every step redone the document as it stands.
    void expectHistoryExact(const QString& first) {
        const QString last = doc().getXML();
        while (control->isUndoActionAvailable())
            control->editUndoAction();
        EXPECT_EQ(doc().getXML(), first);
        while (control->isRedoActionAvailable())
            control->editRedoAction();
        EXPECT_EQ(doc().getXML(), last);
    }
    // A real press and release of the left button where the position shows.
    void clickAt(int paragraph, int offset) {
        QTest::mouseClick(control.get(), Qt::LeftButton, Qt::NoModifier,
                          pointAt(paragraph, offset).toPoint());
    }
    void focusOut(Qt::FocusReason reason) {
        QFocusEvent event(QEvent::FocusOut, reason);
        QApplication::sendEvent(control.get(), &event);
    }
};

} // namespace

// "abc" with the marked text "xy" after it; then another edit, and the input method's cancel after it.
TEST_F(Composition, EndsCommittedBeforeAnythingElseEditsTheText) {
    struct Case {
        const char* name;
        std::function<void()> edit;
        const char* expected;
        // The edit starts a new history (a new text).
        bool newHistory = false;
        // What redoing every step gives, when an undo took the last one back.
        const char* redone = nullptr;
    };
    const std::vector<Case> cases = {
        {"a click elsewhere, then a paste there",
         [this] {
             clickAt(0, 1);
             putOnClipboard(textData(QStringLiteral("PP")));
             control->editPasteAction();
         },
         "aPPbcxy"},
        {"a paste at the caret",
         [this] {
             putOnClipboard(textData(QStringLiteral("PP")));
             control->editPasteAction();
         },
         "abcxyPP"},
        {"a paste the owner inserts",
         [this] {
             putOnClipboard(textData(QStringLiteral("PP")));
             events.onPaste = [](FormattedText& c) {
                 c.insertText(QStringLiteral("OO"));
                 return true;
             };
             control->editPasteAction();
         },
         "abcxyOO"},
        {"a drop before the marked text", [this] { dropAt(*textData(QStringLiteral("D")), 0, 1); }, "aDbcxy"},
        {"undo, which takes back what was committed", [this] { control->editUndoAction(); }, "abc", false,
         "abcxy"},
        {"a new text", [this] { control->setText(QStringLiteral("a new text")); }, "a new text", true},
        {"the focus going to another widget", [this] { focusOut(Qt::TabFocusReason); }, "abcxy"},
        {"the window losing the focus", [this] { focusOut(Qt::ActiveWindowFocusReason); }, "abcxy"},
        // A key the input method let through acts on the text as committed, as it does after any composition.
        {"an arrow key", [this] { QTest::keyClick(control.get(), Qt::Key_Left); }, "abcxy"},
        {"Backspace", [this] { QTest::keyClick(control.get(), Qt::Key_Backspace); }, "abcx"},
        // A menu leaves the composition to the input method: the cancel still cancels it.
        {"a menu opening", [this] { focusOut(Qt::PopupFocusReason); }, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(QStringLiteral("abc"));
        click(0, 3);
        const QString first = doc().getXML();
        input_method::preedit(*control, QStringLiteral("xy"));
        ASSERT_EQ(text(), QStringLiteral("abcxy"));
        c.edit();
        input_method::cancel(*control);
        EXPECT_EQ(text(), QString::fromUtf8(c.expected));
        EXPECT_FALSE(control->IncompleteTextRange());
        if (c.redone) {
            control->editRedoAction();
            EXPECT_EQ(text(), QString::fromUtf8(c.redone));
        }
        if (!c.newHistory)
            expectHistoryExact(first);
        events.onPaste = nullptr;
    }
}

// The input method hears of the text around the caret without its own marked text, and of the caret
// where the marked text begins, wherever in it its own cursor stands.
TEST_F(Composition, TheInputMethodIsToldTheTextWithoutTheMarkedText) {
    struct Case {
        const char* text;
        int paragraph;
        int offset;
        int cursorInMarkedText;
        const char* surrounding;
        int cursor;
        int absolute;
    };
    const Case cases[] = {
        {"abc", 0, 3, -1, "abc", 3, 3},
        {"abc", 0, 1, -1, "abc", 1, 1},
        {"abc", 0, 1, 0, "abc", 1, 1},
        {"one\rabc", 1, 2, 1, "abc", 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.offset);
        load(QString::fromUtf8(c.text));
        click(c.paragraph, c.offset);
        input_method::preedit(*control, QStringLiteral("xy"), c.cursorInMarkedText);
        const QString surrounding = QString::fromUtf8(c.surrounding);
        EXPECT_EQ(input_method::query(*control, Qt::ImSurroundingText).toString(), surrounding);
        EXPECT_EQ(input_method::query(*control, Qt::ImCursorPosition).toInt(), c.cursor);
        EXPECT_EQ(input_method::query(*control, Qt::ImAnchorPosition).toInt(), c.cursor);
        EXPECT_EQ(input_method::query(*control, Qt::ImAbsolutePosition).toInt(), c.absolute);
        EXPECT_EQ(input_method::query(*control, Qt::ImTextBeforeCursor).toString(),
                  surrounding.left(c.cursor));
        EXPECT_EQ(input_method::query(*control, Qt::ImTextAfterCursor).toString(), surrounding.mid(c.cursor));
        input_method::cancel(*control);
    }
}

// A commit that replaces characters before the caret (a correction) counts them from the caret as it
// stands without the marked text, which the commit takes away as any event does.
TEST_F(Composition, ACommitReplacesTheCharactersBeforeTheMarkedText) {
    struct Case {
        const char* text;
        // The selection the composition starts over; none when from equals to.
        int from;
        int to;
        const char* commit;
        int replaceFrom;
        int replaceLength;
        const char* expected;
    };
    const Case cases[] = {
        {"teh", 3, 3, "the", -3, 3, "the"},
        {"abc teh", 7, 7, "the", -3, 3, "abc the"},
        {"teh end", 3, 3, "the", -3, 3, "the end"},
        // Nothing before the caret is replaced: the commit goes in where the marked text stood.
        {"ab", 1, 1, "Z", 0, 0, "aZb"},
        {"teh wrold", 4, 9, "the", -4, 3, "the "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        load(QString::fromUtf8(c.text));
        click(0, c.from);
        if (c.to != c.from)
            select(0, c.from, 0, c.to);
        const QString first = doc().getXML();
        input_method::preedit(*control, QStringLiteral("x"));
        input_method::commit(*control, QString::fromUtf8(c.commit), c.replaceFrom, c.replaceLength);
        EXPECT_EQ(text(), QString::fromUtf8(c.expected));
        EXPECT_FALSE(control->IncompleteTextRange());
        expectHistoryExact(first);
    }
}

// Text an input method commits without marked text (a dictation, a correction, a character picked from a
// palette) replaces a selection or a range of its own as one step: one Undo gives the replaced text back.
TEST_F(Composition, ACommitWithoutMarkedTextOverASelectionOrRangeIsOneStep) {
    struct Case {
        const char* name;
        int from;
        int to;
        int replaceFrom;
        int replaceLength;
        const char* expected;
    };
    const Case cases[] = {
        {"over a selection", 0, 5, 0, 0, "the world"},
        {"over a range before the caret", 5, 5, -5, 5, "the world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(QStringLiteral("hello world"));
        click(0, c.from);
        if (c.to != c.from)
            select(0, c.from, 0, c.to);
        const QString first = doc().getXML();
        input_method::commit(*control, QStringLiteral("the"), c.replaceFrom, c.replaceLength);
        EXPECT_EQ(text(), QString::fromUtf8(c.expected));
        control->editUndoAction();
        EXPECT_EQ(doc().getXML(), first) << "one Undo takes the whole replacement back";
        control->editRedoAction();
        EXPECT_EQ(text(), QString::fromUtf8(c.expected));
        expectHistoryExact(first);
    }
}
