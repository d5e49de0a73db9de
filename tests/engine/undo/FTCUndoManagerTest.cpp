/*
 * Drives the undo manager with keys and direct calls, then undoes and redoes and compares text,
 * XML, caret, selection and step names. Undo takes a record from one stack and offers it for redo,
 * and a key typed after an undo empties the redo side. Keys of one kind typed in a row share a
 * record until something ends it, and much of the file pins down what does. A typing record may
 * also lie on the stack empty, so the stack size and isUndoable are checked separately. State
 * numbers tell an owner whether the document is back at the text it saved.
 */
#include "UndoTestSupport.h"

#include "engine/undo/FTCUndoBase.h"
#include "engine/undo/FTCUndoTyping.h"

#include <functional>
#include <stdexcept>

namespace {

// A record whose replays fail, to see what the manager does then.
class FailingRecord : public FTCUndoBase {
public:
    using FTCUndoBase::FTCUndoBase;
    // A plain standard exception, so that the test can see the very same one reach the caller of
    // the manager.
    void undo() override { throw std::runtime_error("cannot undo"); }
    void redo() override { throw std::runtime_error("cannot redo"); }
};

} // namespace

// ---- the stacks, the limit and the names ----

TEST_F(UndoTest, ANewManagerHasOnlyAnEmptyTypingRecord) {
    // The empty typing record counts towards the size, although there is nothing to undo.
    EXPECT_EQ(undo->getUndoStackSize(), 1);
    EXPECT_FALSE(undo->isUndoable());
    EXPECT_EQ(undo->getUndoName(), QString());
    EXPECT_FALSE(undo->isRedoable());
    EXPECT_EQ(undo->getRedoName(), QString());
    // Undoing it just takes it off the stack: no update of the control is asked for.
    undo->undo();
    EXPECT_EQ(undo->getUndoStackSize(), 0);
    EXPECT_TRUE(control.immediateUpdates.empty());
}

TEST_F(UndoTest, TheLimitKeepsTheLatestChangesAndTheEmptyTypingRecord) {
    setParagraphs({QStringLiteral("abcdef")});
    // A stack limit, whether something is selected while the changes are saved, and the stack size
    // expected after 200 of them.
    struct Case {
        int limit;
        bool selected;
        int expected;
    };
    // A limit of 128 ends at 129 records, and a limit of 0 still keeps 2. A negative limit drops
    // nothing, so 200 changes and the typing record make 201.
    for (const Case c :
         {Case{128, false, 129}, Case{128, true, 129}, Case{0, false, 2}, Case{-1, false, 201}}) {
        // The limit is given to the constructor, so each case replaces the fixture's manager with
        // its own.
        undo = std::make_unique<FTCUndoManager>(&control, c.limit);
        undo->clear();
        if (c.selected)
            select(at(0, 0), at(0, 2));
        else
            doc->deselectAll();
        for (int i = 0; i < 200; ++i) {
            // Each change is named by its number, so the name on offer afterwards tells which ones
            // were kept: "199" is the last.
            const QString name = QString::number(i);
            undo->saveContent(name, at(0, 0), at(0, 2), doc->getXML(at(0, 0), at(0, 2)),
                              doc->getXML(at(0, 0), at(0, 2)));
        }
        EXPECT_EQ(undo->getUndoStackSize(), c.expected) << c.limit << " " << c.selected;
        EXPECT_EQ(undo->getUndoName(), QStringLiteral("199"));
        // Without a selection the record at this index is the empty typing record, with one it is
        // a real change.
        EXPECT_EQ(undo->peekUndo(0)->isUndoable(), c.selected);
    }
}

TEST_F(UndoTest, RedoNeverPushesTheStackOverItsLimit) {
    undo = std::make_unique<FTCUndoManager>(&control, 2);
    undo->clear();
    // An empty selection is still a selection, and under it the three changes fill the stack to 3
    // at a limit of 2.
    select(at(0, 0), at(0, 0));
    for (int i = 0; i < 3; ++i)
        undo->saveContent(QString::number(i), at(0, 0), at(0, 0), doc->getXML(), doc->getXML());
    ASSERT_EQ(undo->getUndoStackSize(), 3);
    undo->undo();
    doc->deselectAll();
    // Two changes are left after the undo. With a new typing record and the redone change there
    // could be four, one more than the stack may hold.
    undo->startNewInsertion(doc->getInsertionOffset());
    undo->redo();
    EXPECT_LE(undo->getUndoStackSize(), 3);
    // Whatever was dropped to make room, it was not the change just redone.
    EXPECT_EQ(undo->getUndoName(), QStringLiteral("2"));
}

TEST_F(UndoTest, AFailingRecordLeavesUpdatesOnAndTheHistoryCleared) {
    // The manager takes ownership of the record.
    undo->appendItem(std::make_unique<FailingRecord>(undo.get(), QStringLiteral("Broken")));
    ASSERT_TRUE(undo->isUndoable());
    // The exception reaches the caller, but updates are switched on again first, or the control
    // would stay inhibited. Both directions of the history are emptied, because a replay that
    // broke off may have left a text that the other records do not fit.
    EXPECT_THROW(undo->undo(), std::runtime_error);
    EXPECT_FALSE(control.inhibitUpdates);
    EXPECT_FALSE(undo->isUndoable());
    EXPECT_FALSE(undo->isRedoable());
    ASSERT_FALSE(control.immediateUpdates.empty());
}

TEST_F(UndoTest, ReplaysRunWithUpdatesOffAndUpdateOnceAfterwards) {
    type(QStringLiteral("a"));
    // The key's own updates are dropped, so that the one counted below belongs to the undo.
    control.immediateUpdates.clear();
    undo->undo();
    EXPECT_FALSE(control.inhibitUpdates);
    ASSERT_EQ(control.immediateUpdates.size(), 1u);
    EXPECT_EQ(control.immediateUpdates[0], std::make_pair(true, true));
    EXPECT_EQ(undo->getRedoName(), QStringLiteral("Typing"));
}

// ---- the state numbers ----

// An owner notes the state when it saves (after `before`); after `after`, the state says whether the text is
// the saved one again.
TEST_F(UndoTest, TheNotedStateComesBackExactlyWhenTheTextDoes) {
    // In each case the state number is noted between before and after; back tells whether it must
    // be the noted one at the end.
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> after;
        bool back;
    };
    // Moving the caret first ends the typing in progress, so each call makes a record of its own
    // even when the text continues at the same place.
    const auto typeAt = [this](int offset, const char* text) {
        moveCaret(0, offset);
        type(QString::fromLatin1(text));
    };
    const Case cases[] = {
        {"typing undone", [] {},
         [&] {
             type(QStringLiteral("a"));
             undo->undo();
         },
         true},
        {"typing undone and redone", [] {},
         [&] {
             // The note was made before the "a", and the redo leads away from it again.
             type(QStringLiteral("a"));
             undo->undo();
             undo->redo();
         },
         false},
        {"undone past the note and redone to it", [&] { type(QStringLiteral("a")); },
         [&] {
             // The number returns with the text, so it belongs to a state and is not a count of
             // the steps made.
             undo->undo();
             undo->redo();
         },
         true},
        {"typing going on", [&] { type(QStringLiteral("ab")); }, [&] { type(QStringLiteral("c")); }, false},
        {"a run of Backspaces going on",
         [&] {
             typeAt(0, "abc");
             moveCaret(0, 3);
             backspace();
         },
         [&] { backspace(); }, false},
        {"typing going on in the record that held the noted text", [&] { type(QStringLiteral("ab")); },
         [&] {
             // The "c" joins the record of "ab", so the undo takes back all three letters and
             // passes the noted text without stopping there.
             type(QStringLiteral("c"));
             undo->undo();
         },
         false},
        {"a run of Backspaces going on past the note",
         [&] {
             typeAt(0, "abc");
             moveCaret(0, 3);
             backspace();
         },
         [&] {
             // The second Backspace joins the first, and undoing them gives "abc", not the noted
             // "ab".
             backspace();
             undo->undo();
         },
         false},
        {"a second record undone", [&] { typeAt(0, "ab"); },
         [&] {
             // Two separate records lie above the noted one. Undoing just these two ends at "ab"
             // again.
             typeAt(1, "x");
             typeAt(0, "y");
             undo->undo();
             undo->undo();
         },
         true},
        // With a limit of 2, the first of four records leaves the stack: undoing all that is left stops
        // after it, not at the noted empty document.
        {"the oldest record dropped under the limit", [&] { undo->setStackLimit(2); },
         [&] {
             // The offset is the current length, so each letter is appended.
             for (const char* key : {"a", "b", "c", "d"})
                 typeAt(static_cast<int>(doc->getParagraph(0)->getLength()), key);
             while (undo->isUndoable())
                 undo->undo();
         },
         false},
        {"emptied stacks", [&] { type(QStringLiteral("a")); }, [&] { undo->clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One case lowers the limit, so both text and limit are set anew for each.
        setParagraphs({QString()});
        undo->setStackLimit(128);
        c.before();
        const quint64 noted = undo->getState();
        const QStringList notedTexts = texts();
        c.after();
        // Checked in both directions: a number that matches by mistake would make an owner believe
        // its changes are saved.
        EXPECT_EQ(undo->getState() == noted, c.back);
        // Equal numbers must also mean equal text.
        if (c.back) {
            EXPECT_EQ(texts(), notedTexts);
        }
    }
}

// ---- typing ----

TEST_F(UndoTest, TypingUndoesAndRedoesAsOneStep) {
    type(QStringLiteral("a"));
    type(QStringLiteral("b"));
    EXPECT_EQ(undo->getUndoName(), QStringLiteral("Typing"));
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QString()});
    // The caret is part of the step: it goes back to 0 with the undo and behind "ab" with the
    // redo.
    EXPECT_EQ(doc->getInsertionOffset().offset, 0);
    undo->redo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("ab")});
    EXPECT_EQ(doc->getInsertionOffset().offset, 2);
}

// One Undo takes back at most one paragraph's typing: a Return is a step of its own, and so is the
// text typed after it.
TEST_F(UndoTest, AStepOfTypingEndsAtEachReturn) {
    const QString r(QChar(13));
    type(QStringLiteral("ab"));
    type(r);
    type(QStringLiteral("c"));
    type(QStringLiteral("d"));
    type(r);
    type(r);
    type(QStringLiteral("e"));
    // The states from the last back to the first. The six steps are "ab", Return, "cd", Return,
    // Return and "e".
    const QList<QStringList> steps = {
        {"ab", "cd", "", "e"}, {"ab", "cd", "", ""}, {"ab", "cd", ""}, {"ab", "cd"}, {"ab", ""}, {"ab"}, {""},
    };
    for (const QStringList& step : steps) {
        EXPECT_EQ(texts(), step);
        // Seven states need six undos, so the last call finds nothing left to undo and must do no
        // harm to the redo side.
        undo->undo();
    }
    EXPECT_FALSE(undo->isUndoable());
    // Starts one past the empty document, which is where the undos have ended.
    for (auto step = steps.rbegin() + 1; step != steps.rend(); ++step) {
        undo->redo();
        EXPECT_EQ(texts(), *step);
    }
    EXPECT_FALSE(undo->isRedoable());
}

TEST_F(UndoTest, LeadingAndTrailingReturnsJoinTheirParagraphsBack) {
    // Some rows send the keys one by one, others commit the same kind of text in a single call,
    // which may be recorded differently.
    for (const QStringList& keys :
         {QStringList{"\r", "\r", "x"}, QStringList{"x", "\r", "\r"}, QStringList{"\r", "\r", "\r"},
          QStringList{"x\r\ry"}, QStringList{"\r\rx"}, QStringList{"x\r\r"}}) {
        setParagraphs({QStringLiteral("left right")});
        // Between "left" and " right", so that text stands on both sides of the new paragraph
        // ends.
        moveCaret(0, 4);
        const QString before = doc->getXML();
        for (const QString& key : keys)
            type(key);
        const QString after = doc->getXML();
        // The number of steps differs from row to row, so the loops run until nothing is left.
        while (undo->isUndoable())
            undo->undo();
        EXPECT_EQ(doc->getXML(), before) << keys.join(QLatin1Char(',')).toStdString();
        while (undo->isRedoable())
            undo->redo();
        EXPECT_EQ(doc->getXML(), after) << keys.join(QLatin1Char(',')).toStdString();
    }
}

// The selection's deletion and the keys typed in its place are one step, whose undo brings the
// selection back, selected; a Return typed over it belongs to that step too, and the typing after the
// Return is a step of its own.
TEST_F(UndoTest, TypingOverASelectionIsOneStepThatGivesTheSelectionBack) {
    const QString r(QChar(13));
    // The keys sent, the paragraphs they must give, and the number of undos that lead back to the
    // start.
    const struct {
        const char* name;
        QStringList keys;
        QStringList typed;
        int steps;
    } cases[] = {
        {"letters", {"J", "e"}, {"Je world", "two", "three"}, 1},
        {"a Return", {r}, {"", " world", "two", "three"}, 1},
        {"a letter and a Return", {"J", r, "x"}, {"J", "x world", "two", "three"}, 3},
        {"a text committed at once", {"J\rx"}, {"J", "x world", "two", "three"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setParagraphs({QStringLiteral("hello world"), QStringLiteral("two"), QStringLiteral("three")});
        // Selects "hello", which the first key replaces.
        select(at(0, 0), at(0, 5));
        const QString before = doc->getXML();
        for (const QString& key : c.keys)
            type(key);
        EXPECT_EQ(texts(), c.typed);
        EXPECT_EQ(undo->getUndoName(), QStringLiteral("Typing"));
        const QString after = doc->getXML();
        for (int i = 0; i < c.steps; ++i)
            undo->undo();
        // Exactly c.steps undos were needed. One too many in the count would pass unnoticed
        // without the selection check, one too few fails here.
        EXPECT_FALSE(undo->isUndoable());
        EXPECT_EQ(doc->getXML(), before);
        FTInsertionOffset start(doc.get());
        FTInsertionOffset end(doc.get());
        // The text alone would not do: the undo has to select "hello" again as well.
        ASSERT_TRUE(doc->isSelected());
        doc->getSelectionRange(start, end);
        EXPECT_EQ(doc->getText(start, end), QStringLiteral("hello"));
        for (int i = 0; i < c.steps; ++i)
            undo->redo();
        EXPECT_EQ(doc->getXML(), after);
    }
    // Over paragraphs with attributes of their own, which come back with the text.
    setParagraphs({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    doc->getParagraph(1)->setAlignment(AlignmentRight);
    doc->getParagraph(2)->setAlignment(AlignmentCenter);
    const QString before = doc->getXML();
    // "on" from the first paragraph and "hree" from the third remain around the typed "X". The
    // alignments of the second and third go with the deletion and can only come back from the
    // record.
    select(at(0, 2), at(2, 1));
    type(QStringLiteral("X"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("onXhree")});
    const QString after = doc->getXML();
    undo->undo();
    EXPECT_EQ(doc->getXML(), before);
    undo->redo();
    EXPECT_EQ(doc->getXML(), after);
}

TEST_F(UndoTest, TextCommittedAtOnceIsRecordedWhole) {
    setParagraphs({QStringLiteral("ab")});
    moveCaret(0, 1);
    type(QStringLiteral("xyz"));
    // The CR and LF together make one paragraph end, not two, so "w" closes the first paragraph
    // and "v" starts the second.
    type(QStringLiteral("w\r\nv"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("axyzw"), QStringLiteral("vb")}));
    // The text with a paragraph break in it is a step of its own, undone and redone whole.
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("axyzb")});
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("ab")});
    undo->redo();
    undo->redo();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("axyzw"), QStringLiteral("vb")}));
    // Nothing more goes into a record that holds a paragraph break.
    type(QStringLiteral("u"));
    // Had "u" joined the record before it, this undo would take the paragraph break away too.
    undo->undo();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("axyzw"), QStringLiteral("vb")}));
}

TEST_F(UndoTest, TypingAfterAnUndoClearsRedoAndStartsANewRecord) {
    setParagraphs({QStringLiteral("0123456789")});
    moveCaret(0, 2);
    type(QStringLiteral("a"));
    moveCaret(0, 8);
    type(QStringLiteral("b"));
    undo->undo();
    // Makes sure there is something to redo, so that its absence below is the effect of the next
    // key.
    ASSERT_TRUE(undo->isRedoable());
    // The caret stands where "b" was; the record below ends after "a" elsewhere.
    type(QStringLiteral("c"));
    EXPECT_FALSE(undo->isRedoable());
    // Only "c" may go here. Had it joined the record of "a", both letters would vanish together.
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("01a23456789")});
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("0123456789")});
}

TEST_F(UndoTest, AKeyRightAfterARedoContinuesTheRedoneRecord) {
    type(QStringLiteral("ab"));
    undo->undo();
    undo->redo();
    // The redone record is on top again and the caret stands at its end, so "c" continues it and a
    // single undo removes all of "abc".
    type(QStringLiteral("c"));
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QString()});
}

// A save ends the step on top: the keys after it, typed or deleting, are undone without what the file
// holds, also once undo and redo have come back to the saved text.
TEST_F(UndoTest, AnEndedStepTakesNoMoreKeys) {
    setParagraphs({QStringLiteral("abc")});
    moveCaret(0, 3);
    type(QStringLiteral("x"));
    // Without this call "y" would join the record of "x", and undoing it would go back past the
    // saved text.
    undo->endCurrentStep();
    const quint64 saved = undo->getState();
    type(QStringLiteral("y"));
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("abcx")});
    EXPECT_EQ(undo->getState(), saved);
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("abc")});
    // The record keeps its end through undo and redo, unlike the open record in the test before,
    // which takes the next key after a redo.
    undo->redo();
    // Back at the saved text through a redo: the next key is a step of its own all the same.
    type(QStringLiteral("z"));
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("abcx")});
    EXPECT_EQ(undo->getState(), saved);

    // A run of Backspaces ends there as well.
    backspace();
    // The Backspace has removed the "x". Ending the step here keeps the next one, which takes the
    // "c", out of the same record.
    undo->endCurrentStep();
    const quint64 savedAgain = undo->getState();
    backspace();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("ab")});
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("abc")});
    EXPECT_EQ(undo->getState(), savedAgain);
    // The ended run is still a step of its own and brings the "x" back.
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("abcx")});
}

// ---- deletion keys ----

TEST_F(UndoTest, ThreeBackspacesAreOneStep) {
    setParagraphs({QStringLiteral("abc")});
    moveCaret(0, 3);
    for (int i = 0; i < 3; ++i)
        backspace();
    EXPECT_EQ(undo->getUndoName(), QStringLiteral("Backspace"));
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("abc")});
    EXPECT_EQ(doc->getInsertionOffset().offset, 3);
    // A single undo has used up the whole history, so the three keys made one record.
    EXPECT_FALSE(undo->isUndoable());
    undo->redo();
    EXPECT_EQ(texts(), QStringList{QString()});
    EXPECT_EQ(doc->getInsertionOffset().offset, 0);
}

TEST_F(UndoTest, DeletionKeysAcrossParagraphEndsRestoreTheirAttributes) {
    setParagraphs({QStringLiteral("xy"), QStringLiteral("ab")});
    doc->getParagraph(1)->setAlignment(AlignmentRight);
    // The alignment belongs to the starting point, not to the steps under test.
    undo->clear();
    const QString before = doc->getXML();
    // Three Backspaces take "b", then "a", then the paragraph end, which joins the empty rest to
    // "xy".
    moveCaret(1, 2);
    for (int i = 0; i < 3; ++i)
        backspace();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("xy")});
    undo->undo();
    // Compared as XML, because the right alignment of the second paragraph was lost in the join
    // and the texts alone would not show it.
    EXPECT_EQ(doc->getXML(), before);
    moveCaret(0, 2);
    // The first Delete takes the paragraph end and the second the "a", which leaves "xyb".
    forwardDelete();
    forwardDelete();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("xyb")});
    undo->undo();
    EXPECT_EQ(doc->getXML(), before);
    // Deleting forward does not move the caret, so the undo leaves it at 2, where the run began.
    EXPECT_EQ(doc->getInsertionOffset().offset, 2);
}

TEST_F(UndoTest, ADeletionKeyThatDeletesNothingRecordsNothing) {
    setParagraphs({QStringLiteral("ab")});
    moveCaret(0, 0);
    // Nothing stands before the start of the document, nor behind its end below. A record made
    // here would give the user an undo that changes nothing.
    backspace();
    EXPECT_FALSE(undo->isUndoable());
    moveCaret(0, 2);
    forwardDelete();
    EXPECT_FALSE(undo->isUndoable());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("ab")});
}

TEST_F(UndoTest, RunsOfDeletionKeysEndAtEveryOtherStep) {
    setParagraphs({QStringLiteral("abcdef")});
    moveCaret(0, 4);
    // Removes "d"; the forward deletion then removes "e" and, being another kind of key, starts a
    // record of its own.
    backspace();
    forwardDelete();
    EXPECT_EQ(undo->getUndoName(), QStringLiteral("Forward Delete"));
    undo->undo();
    EXPECT_EQ(undo->getUndoName(), QStringLiteral("Backspace"));
    // After an undo the older run is not extended: this backspace is a step of its own.
    backspace();
    // The new Backspace took only "c" from "abcef". Had it joined the older run, this undo would
    // bring "d" back too.
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("abcef")});
    EXPECT_EQ(undo->getUndoName(), QStringLiteral("Backspace"));
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("abcdef")});
}

// ---- picture resize mode ----

TEST_F(UndoTest, ReplaysInResizeModeKeepThePicture) {
    setParagraphs({QStringLiteral("ab")});
    moveCaret(0, 1);
    doc->insertObject(picture(20, 10));
    // The picture now stands between "a" and "b", and its insertion is no step of this test.
    undo->clear();
    moveCaret(0, 3);
    backspace();
    type(QStringLiteral("x"));
    FTParagraph* p = doc->getParagraph(0);
    p->updatePositions(true);
    // The picture lies from offset 1 to 2 and is found by the position behind it.
    const auto pic = doc->getPictureAtOffset(at(0, 2));
    ASSERT_TRUE(pic);
    doc->setResizePicture(pic, p, 0);
    undo->undo();
    // In this text a picture shows as the character 0. Only the typed "x" is gone.
    EXPECT_EQ(doc->getParagraph(0)->getText(true), QStringLiteral("a") + QChar(0));
    // Enters resize mode again, with picture and paragraph looked up anew, so that the redo starts
    // from it as the undo did.
    doc->setResizePicture(doc->getPictureAtOffset(at(0, 2)), doc->getParagraph(0), 0);
    undo->redo();
    EXPECT_EQ(doc->getParagraph(0)->getText(true), QStringLiteral("a") + QChar(0) + QStringLiteral("x"));
    EXPECT_FALSE(doc->isInResizeMode());
}

// ---- content, paragraph, paste, page break ----

TEST_F(UndoTest, AContentRecordKeepsTheRangeOfEachState) {
    setParagraphs({QStringLiteral("one two three")});
    // The old content of the range has to be read before it is replaced.
    const QString before = doc->getXML(at(0, 4), at(0, 7));
    select(at(0, 4), at(0, 7));
    doc->deleteSelected();
    doc->insertString(QStringLiteral("**two**"), nullptr);
    // Recorded with the one range the caller knew.
    undo->saveContent(QStringLiteral("Mark as Bold"), at(0, 4), at(0, 7), before,
                      doc->getXML(at(0, 4), at(0, 11)));
    // The new text "**two**" runs from 4 to 11, while the caller named 4 to 7. Replacing only that
    // range would leave "one twowo** three", so the record must know how far each of its two
    // contents reaches.
    undo->undo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("one two three")});
    undo->redo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("one **two** three")});
    FTInsertionOffset s(doc.get());
    FTInsertionOffset e(doc.get());
    doc->getSelectionRange(s, e);
    // The redo selects the content it put in, up to 4 + 7 = 11.
    EXPECT_EQ(e.offset, 11);
}

TEST_F(UndoTest, AParagraphRecordRestoresTheAlignment) {
    setParagraphs({QStringLiteral("one"), QStringLiteral("two")});
    moveCaret(1, 1);
    // The record is made by a pair of calls around the change: this one keeps the caret's
    // paragraph as it was, saveNewParagraph keeps what it became.
    undo->saveOriginalParagraph(QStringLiteral("Right Alignment"));
    doc->getParagraph(1)->setAlignment(AlignmentRight);
    undo->saveNewParagraph();
    undo->undo();
    EXPECT_EQ(doc->getParagraph(1)->getAlignment(), AlignmentLeft);
    undo->redo();
    EXPECT_EQ(doc->getParagraph(1)->getAlignment(), AlignmentRight);
}

TEST_F(UndoTest, APageBreakUndoesBackToOneParagraph) {
    setParagraphs({QStringLiteral("abcd")});
    moveCaret(0, 4);
    pageBreak();
    EXPECT_EQ(doc->getParagraphCount(), 2);
    EXPECT_EQ(undo->getUndoName(), QStringLiteral("Page Break"));
    undo->undo();
    EXPECT_EQ(doc->getParagraphCount(), 1);
    // The break is an attribute of the second paragraph, so joining the two must not pass it on to
    // the first.
    EXPECT_FALSE(doc->getParagraph(0)->getPageBreak());
    undo->redo();
    EXPECT_TRUE(doc->getParagraph(1)->getPageBreak());
}

// ---- page size, margins, pictures ----

TEST_F(UndoTest, PageSizeAndMarginsComeBack) {
    const auto size = doc->getDocumentMargins();
    const auto margins = doc->getDisplayMargins();
    // As with paragraphs, a page or margins record needs its first call before the change and its
    // second after it.
    undo->saveOriginalPage(QStringLiteral("Page Size"));
    doc->setPageSize(size.pageWidth, size.pageHeight + 1);
    undo->saveNewPage();
    undo->saveOriginalMargins(QStringLiteral("Margins"));
    doc->setMargins(2, 2, 2, 2);
    undo->saveNewMargins();
    // Steps go back in reverse order, so the margins return first and the page size with the next
    // undo.
    undo->undo();
    EXPECT_EQ(doc->getDisplayMargins(), margins);
    undo->undo();
    EXPECT_EQ(doc->getDocumentMargins(), size);
    // Redo begins with the step undone last, which is the page size.
    undo->redo();
    EXPECT_EQ(doc->getDocumentMargins().pageHeight, size.pageHeight + 1);
}

TEST_F(UndoTest, AnImageRecordThatCanNoLongerApplyIsNotKept) {
    setParagraphs({QStringLiteral("ab")});
    moveCaret(0, 1);
    doc->insertObject(picture(20, 10));
    undo->clear();
    // None of these three can be applied: the size does not change, the old width is 0, or no
    // picture ends at offset 1.
    undo->saveImageChange(at(0, 2), 20, 10, 20, 10);
    undo->saveImageChange(at(0, 2), 0, 10, 30, 10);
    undo->saveImageChange(at(0, 1), 20, 10, 40, 20);
    EXPECT_FALSE(undo->isUndoable());
    undo->saveImageChange(at(0, 2), 20, 10, 40, 20);
    ASSERT_EQ(undo->getUndoName(), QStringLiteral("Image Resize"));
    undo->undo();
    // The undo leaves the picture selected.
    EXPECT_TRUE(doc->isSelected());
    // The picture goes behind the manager's back: the step cannot apply and leaves with an error.
    doc->selectSegment(at(0, 1), at(0, 2));
    doc->deleteSelected();
    // The error reaches the caller, and the step is not kept for redo, where it would fail again.
    // Updates are switched on in this case as well.
    EXPECT_THROW(undo->redo(), FTCUndoReplayError);
    EXPECT_FALSE(undo->isRedoable());
    EXPECT_FALSE(control.inhibitUpdates);
}
