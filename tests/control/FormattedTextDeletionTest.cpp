/*
 * Drives the Backspace and Delete keys through the control and compares the text, the name of the
 * undo step and the events the owner hears. A table covers the plain and Ctrl forms with a caret,
 * taking each case through the key, one undo and one redo. The remaining tests cover what the
 * table leaves out: the document's two ends, full and empty selections, the style left for typing,
 * and a read-only control.
 */
#include "ControlTestSupport.h"

#include "engine/foundation/FTCharacterStyle.h"

// Backspace and Delete: a selection, a word with Ctrl, one character; each undoable exactly.

using Deletion = KeyTest;

// Each case runs on the same control, so the text, the history and the caret are all set afresh
// before the key is sent. A \r in the text separates paragraphs, and the caret is given as a
// paragraph and an offset within it.
TEST_F(Deletion, TheKeysDeleteWhatTheirFormNamesAndUndoGivesItBack) {
    struct Case {
        const char* name;
        QString text;
        int caretParagraph, caretOffset;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString after;
        QString undoName;
    };
    // The step's name depends on the key and on Ctrl: plain Backspace records "Backspace", Ctrl
    // with Backspace "Delete", and the Delete key "Forward Delete" in both forms. A word deletion
    // takes the blanks between the caret and the word along with it: from offset 3 of "foo bar
    // baz", Ctrl with Delete removes " bar" and leaves "foo baz". It stops at a paragraph's edge,
    // and from the edge itself it removes just the break.
    const std::vector<Case> cases = {
        {"backspace", "abc", 0, 3, Qt::Key_Backspace, Qt::NoModifier, "ab", "Backspace"},
        {"delete", "abc", 0, 0, Qt::Key_Delete, Qt::NoModifier, "bc", "Forward Delete"},
        {"word backspace", "foo bar", 0, 7, Qt::Key_Backspace, Qt::ControlModifier, "foo ", "Delete"},
        {"word backspace after a blank", "foo bar ", 0, 8, Qt::Key_Backspace, Qt::ControlModifier, "foo ",
         "Delete"},
        {"word delete", "foo bar baz", 0, 4, Qt::Key_Delete, Qt::ControlModifier, "foo baz",
         "Forward Delete"},
        {"word delete at a word's end takes the blank and the next word", "foo bar baz", 0, 3, Qt::Key_Delete,
         Qt::ControlModifier, "foo baz", "Forward Delete"},
        {"word delete inside a word", "foo bar baz", 0, 5, Qt::Key_Delete, Qt::ControlModifier, "foo bbaz",
         "Forward Delete"},
        {"word delete of a paragraph's last word", "foo bar\rbaz", 0, 4, Qt::Key_Delete, Qt::ControlModifier,
         "foo \rbaz", "Forward Delete"},
        {"word delete over signs", "foo .bar", 0, 3, Qt::Key_Delete, Qt::ControlModifier, "foo",
         "Forward Delete"},
        {"word delete of blanks up to the paragraph's end", "foo   \rbar", 0, 3, Qt::Key_Delete,
         Qt::ControlModifier, "foo\rbar", "Forward Delete"},
        {"word delete at a paragraph's end takes the break alone", "one two\r\rthree", 0, 7, Qt::Key_Delete,
         Qt::ControlModifier, "one two\rthree", "Forward Delete"},
        {"word backspace after several blanks", "foo bar   ", 0, 10, Qt::Key_Backspace, Qt::ControlModifier,
         "foo ", "Delete"},
        {"word backspace inside a word", "foo bar", 0, 6, Qt::Key_Backspace, Qt::ControlModifier, "foo r",
         "Delete"},
        {"word backspace at a paragraph's start takes the break alone", "one two\r\rthree", 2, 0,
         Qt::Key_Backspace, Qt::ControlModifier, "one two\rthree", "Delete"},
        {"word backspace of blanks down to the paragraph's start", "one\r   two", 1, 3, Qt::Key_Backspace,
         Qt::ControlModifier, "one\rtwo", "Delete"},
        {"join", "ab\rcd", 1, 0, Qt::Key_Backspace, Qt::NoModifier, "abcd", "Backspace"},
        {"forward join", "ab\rcd", 0, 2, Qt::Key_Delete, Qt::NoModifier, "abcd", "Forward Delete"},
    };
    for (const Case& c : cases) {
        setText(c.text);
        // With the history emptied after the text is set, the step named and undone below can only
        // be the key's.
        control->getUndoManager()->clear();
        doc().setInsertionPoint(c.caretParagraph, c.caretOffset, true);
        key(c.key, c.modifiers);
        EXPECT_EQ(text(), c.after) << c.name;
        EXPECT_EQ(undo().getUndoName(), c.undoName) << c.name;
        undo().undo();
        EXPECT_EQ(text(), c.text) << c.name;
        // Redo must reach the same text as the key did, so the step has to hold enough for both
        // directions.
        undo().redo();
        EXPECT_EQ(text(), c.after) << c.name;
    }
}

TEST_F(Deletion, NothingDeletedAtTheDocumentsEndsRecordsNothing) {
    setText(QStringLiteral("ab"));
    // The history is emptied first, so the last check answers for the two keys alone; a step
    // recorded for nothing would give the user an undo without effect.
    control->getUndoManager()->clear();
    doc().setInsertionPoint(0, 0, true);
    key(Qt::Key_Backspace);
    doc().setInsertionPoint(0, 2, true);
    key(Qt::Key_Delete);
    EXPECT_EQ(text(), QStringLiteral("ab"));
    EXPECT_FALSE(undo().isUndoable());
}

TEST_F(Deletion, ASelectionGoesAsOneStepWithOneTextChanged) {
    setText(QStringLiteral("hello world"));
    // The range from 5 to 11 holds the blank and "world", so "hello" remains without a trailing
    // blank.
    select(0, 5, 0, 11);
    owner.clearLog();
    key(Qt::Key_Delete, Qt::ControlModifier); // a selection goes whole, not a word
    EXPECT_EQ(text(), QStringLiteral("hello"));
    EXPECT_EQ(owner.count("TextChanged"), 1);
    // A selection is recorded as "Delete" although the key was the forward one, which without a
    // selection gives "Forward Delete".
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Delete"));
    undo().undo();
    EXPECT_EQ(text(), QStringLiteral("hello world"));
}

TEST_F(Deletion, AnEmptySelectionDeletesAsTheCaretDoes) {
    setText(QStringLiteral("abc"));
    doc().setInsertionPoint(0, 2, true);
    select(0, 2, 0, 2); // the document keeps an empty range selected
    ASSERT_TRUE(doc().isSelected());
    // Deleting the empty range itself would change nothing; the key has to fall back to the caret
    // at offset 2 and take the "b" before it.
    key(Qt::Key_Backspace);
    EXPECT_EQ(text(), QStringLiteral("ac"));
    undo().undo();
    EXPECT_EQ(text(), QStringLiteral("abc"));
}

TEST_F(Deletion, TheDeletedCharactersStyleBecomesTheTypingStyleUnlessNothingIsLeft) {
    setText(QStringLiteral("ab"));
    // Only the "b" is bold, so a bold typing style afterwards can have come from the deleted
    // character and not from the "a" that stays.
    doc().changeBoldStyle(doc().newInsertionOffset(0, 1), doc().newInsertionOffset(0, 2), true);
    doc().setInsertionPoint(0, 2, true);
    key(Qt::Key_Backspace);
    ASSERT_NE(control->getCurrentStyleBinding(), nullptr);
    EXPECT_TRUE(control->getCurrentStyleBinding()->getBold());
    type(QStringLiteral("c"));
    EXPECT_EQ(control->getCurrentStyleBinding(), nullptr) << "used by one key";

    // The typed "c" made the text "ac" again two characters long, so this range is the whole
    // document and no text is left to carry a style on.
    select(0, 0, 0, 2);
    key(Qt::Key_Backspace);
    EXPECT_EQ(text(), QString());
    EXPECT_EQ(control->getCurrentStyleBinding(), nullptr);
}

TEST_F(Deletion, AReadOnlyControlDeletesNothingAndSaysNothing) {
    setText(QStringLiteral("abc"));
    // The caret stands after the "c", so Backspace would have a character to take if the control
    // could be edited.
    doc().setInsertionPoint(0, 3, true);
    control->setReadOnly(true);
    owner.clearLog();
    key(Qt::Key_Backspace);
    key(Qt::Key_Delete);
    EXPECT_EQ(text(), QStringLiteral("abc"));
    EXPECT_EQ(owner.count("TextChanged"), 0);
}
