/*
 * Exercises the document's selection, the end of it that moves and the caret, mostly on a few
 * short paragraphs of plain text. A test typically selects with positions built by at(), then
 * reads the result back through range() and caret() as (paragraph, offset) pairs. Selection and
 * caret are separate state of one document: selecting does not place the caret, so a test that
 * needs it somewhere puts it there itself. Notifications are counted by the control, and the
 * counter has to be zeroed after the setup. The last test takes a snapshot of the whole state and
 * puts it back after harmless and harmful changes.
 */
#include "SelectionTestSupport.h"

#include <functional>
#include <string_view>

// The selection, its moving end and the caret.

TEST_F(SelectionTest, NewDocumentHasNoSelection) {
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(doc->getSelectionLength(), 0);
    EXPECT_EQ(doc->getMovingEnd(), FTDocument::MovingEndTagNone);
    // With nothing selected the list holds the caret's paragraph, so it is not empty here.
    ASSERT_EQ(doc->getSelectedParagraphs().size(), 1u);
    EXPECT_EQ(doc->getSelectedParagraphs()[0], doc->getParagraph(0));
    const auto [start, end] = range();
    // The range is set although nothing is selected: both of its ends stand at the start of the
    // document.
    EXPECT_TRUE(start.isSet());
    EXPECT_EQ(po(start), std::make_pair(0, 0));
    EXPECT_EQ(po(end), std::make_pair(0, 0));
}

// One selection from paragraph sp, offset so, to paragraph ep, offset eo, and the length it must
// report.
struct LengthCase {
    int sp, so, ep, eo;
    int length;
};

// Paragraph 0 "abc", 1 "def", 2 empty, 3 "gh".
TEST_F(SelectionTest, SelectionLengthsCountAnEmptyParagraphAsOneCharacter) {
    // Characters are summed and a paragraph end adds nothing, but an empty paragraph inside the
    // range adds one. Everything is therefore 3 + 3 + 1 + 2 = 9, and (0,3)-(1,0), which crosses a
    // paragraph end only, is 0.
    setParagraphs({"abc", "def", "", "gh"});
    const std::vector<LengthCase> cases = {
        {0, 0, 1, 3, 6},                  // start of "abc" to the end of "def"
        {1, 0, 2, 0, 4},                  // start of "def" to the empty paragraph
        {0, 1, 0, 2, 1}, {0, 3, 1, 0, 0}, // across a paragraph end only
        {2, 0, 2, 0, 1},                  // the empty paragraph on its own
        {0, 0, 3, 2, 9},                  // everything
        {1, 2, 1, 2, 0},
    };
    for (const auto& c : cases) {
        doc->selectSegment(at(c.sp, c.so), at(c.ep, c.eo));
        EXPECT_EQ(doc->getSelectionLength(), c.length)
            << "(" << c.sp << "," << c.so << ")-(" << c.ep << "," << c.eo << ")";
    }
}

TEST_F(SelectionTest, SelectSegmentOrdersItsEndsWhileTheStoringFormClearsAReversedPair) {
    setParagraphs({"abc", "def"});
    // The pair is given backwards, and selectSegment swaps it.
    doc->selectSegment(at(1, 2), at(0, 1));
    auto [start, end] = range();
    EXPECT_EQ(po(start), std::make_pair(0, 1));
    EXPECT_EQ(po(end), std::make_pair(1, 2));
    // The same pair is not swapped here: a start behind its end leaves the document with no
    // selection at all, so callers of this form must order the ends first.
    doc->setSelectionRange(at(1, 2), at(0, 1));
    EXPECT_FALSE(doc->isSelected());
}

TEST_F(SelectionTest, SelectionChangedIsRaisedOnceOrTwice) {
    setParagraphs({"abc", "def"});
    // Laying out the paragraphs may have raised events of its own, so counting starts here.
    control.selectionChangedEvents = 0;
    doc->selectSegment(at(0, 1), at(0, 2));
    EXPECT_EQ(control.selectionChangedEvents, 1);
    // Replacing an existing selection raises two events where the first selection raised one, so
    // the count goes from 1 to 3.
    doc->selectSegment(at(0, 0), at(1, 2));
    EXPECT_EQ(control.selectionChangedEvents, 3);
    doc->deselectAll();
    EXPECT_EQ(control.selectionChangedEvents, 4);
    // Nothing is selected any more, so this call raises nothing.
    doc->deselectAll();
    EXPECT_EQ(control.selectionChangedEvents, 4);
    // Unlike deselectAll, the form without arguments raises its event even when there was no
    // selection to drop.
    doc->setSelectionRange();
    EXPECT_EQ(control.selectionChangedEvents, 5);
}

TEST_F(SelectionTest, SelectingNeverMovesTheCaretAndSwitchesItsBlinkOff) {
    setParagraphs({"abc", "def"});
    putCaret(1, 1);
    // The blink is switched on first, so that finding it off below is the work of selectSegment.
    doc->blinkCaret(true);
    doc->selectSegment(at(0, 0), at(0, 3));
    EXPECT_EQ(po(caret()), std::make_pair(1, 1));
    EXPECT_FALSE(doc->getInsertionPoint()->getCaretState());
    doc->deselectAll();
    EXPECT_EQ(po(caret()), std::make_pair(1, 1));
}

TEST_F(SelectionTest, UnsetPositionsLeaveTheSelectionAlone) {
    setParagraphs({"abc"});
    doc->selectSegment(at(0, 1), at(0, 2));
    control.selectionChangedEvents = 0;
    FTInsertionOffset unset(doc.get());
    // Makes the position unset whatever the constructor gave it.
    unset.clear();
    // One unset end is enough for the whole call to be ignored: no event is raised, and the end
    // stays at 2 instead of going to 3.
    doc->selectSegment(unset, at(0, 3));
    EXPECT_EQ(control.selectionChangedEvents, 0);
    EXPECT_EQ(po(range().second), std::make_pair(0, 2));
}

TEST_F(SelectionTest, EqualPositionsGiveAnEmptySelectionThatExists) {
    setParagraphs({"abc", "", "x"});
    doc->selectSegment(at(0, 2), at(0, 2));
    // isSelected only says that a range exists, not that it holds text; code that needs text has
    // to look at the length too.
    EXPECT_TRUE(doc->isSelected());
    EXPECT_EQ(doc->getSelectionLength(), 0);
    // The two ends differ in bias only. In an empty paragraph such a range still counts as one
    // character, while in "abc" equal ends gave 0.
    doc->selectSegment(at(1, 0, true), at(1, 0, false));
    EXPECT_EQ(doc->getSelectionLength(), 1);
}

TEST_F(SelectionTest, SelectAllOfOneEmptyParagraphSelectsItWhole) {
    putCaret(0, 0);
    doc->selectAll();
    const auto [start, end] = range();
    EXPECT_EQ(po(start), std::make_pair(0, 0));
    EXPECT_EQ(po(end), std::make_pair(0, 0));
    // Start and end are the same position, yet the length is not 0, so a lone empty paragraph can
    // be told from an empty range within text.
    EXPECT_EQ(doc->getSelectionLength(), 1);
}

TEST_F(SelectionTest, SelectAllCoversTheDocument) {
    setParagraphs({"abc", "de"});
    putCaret(0, 1);
    doc->selectAll();
    // The end is the length of the last paragraph, and 3 + 2 characters make 5 because the
    // paragraph end between them is not counted.
    EXPECT_EQ(po(range().second), std::make_pair(1, 2));
    EXPECT_EQ(doc->getSelectionLength(), 5);
    EXPECT_EQ(po(caret()), std::make_pair(0, 1));
}

TEST_F(SelectionTest, SelectionEndsAreHeldInsideTheDocument) {
    setParagraphs({"abc", "de"});
    // Offset 9 lies past the end of "de" and is pulled back to 2.
    doc->selectSegment(at(0, 1), at(1, 9));
    EXPECT_EQ(po(range().second), std::make_pair(1, 2));
    // A paragraph index that does not exist leads to the end of the last paragraph; the offset 0
    // given with it is not used there.
    doc->selectSegment(at(0, 1), at(7, 0));
    EXPECT_EQ(po(range().second), std::make_pair(1, 2));
}

TEST_F(SelectionTest, SetMovingEndFromCaretComparesTheCaretWithTheSelectionStart) {
    setParagraphs({"abcdef"});
    // Without a selection there is no start to compare with, so the tag stays at none.
    doc->setMovingEndFromCaret();
    EXPECT_EQ(doc->getMovingEnd(), FTDocument::MovingEndTagNone);
    doc->selectSegment(at(0, 2), at(0, 4));
    // The caret stands on the start of the range, so the left end is the one that moves.
    putCaret(0, 2);
    doc->setMovingEndFromCaret();
    EXPECT_EQ(doc->getMovingEnd(), FTDocument::MovingEndTagLeft);
    // Away from the start, here at the far end, the right end moves.
    putCaret(0, 4);
    doc->setMovingEndFromCaret();
    EXPECT_EQ(doc->getMovingEnd(), FTDocument::MovingEndTagRight);
}

TEST_F(SelectionTest, IsPositionSelectedIncludesBothEnds) {
    setParagraphs({"abcdef"});
    doc->selectSegment(at(0, 2), at(0, 4));
    EXPECT_FALSE(doc->isPositionSelected(at(0, 1)));
    EXPECT_TRUE(doc->isPositionSelected(at(0, 2)));
    // Offsets lie between characters. The range holds "cd", and the position right behind "d"
    // still counts as selected.
    EXPECT_TRUE(doc->isPositionSelected(at(0, 4)));
    EXPECT_FALSE(doc->isPositionSelected(at(0, 5)));
}

TEST_F(SelectionTest, SelectedParagraphsRunFromStartToEnd) {
    setParagraphs({"a", "b", "c", "d", "e", "f"});
    // Both end paragraphs belong to the list, so 2 to 4 gives three.
    doc->selectSegment(at(2, 0), at(4, 1));
    const auto list = doc->getSelectedParagraphs();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], doc->getParagraph(2));
    EXPECT_EQ(list[2], doc->getParagraph(4));
    doc->deselectAll();
    putCaret(5, 0);
    ASSERT_EQ(doc->getSelectedParagraphs().size(), 1u);
    EXPECT_EQ(doc->getSelectedParagraphs()[0], doc->getParagraph(5));
    // Values that are no valid index, so that indexes left unwritten would fail the checks.
    int first = -1;
    int last = -1;
    doc->getSelectedParagraphIndexes(first, last);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 5);
}

TEST_F(SelectionTest, ResetCaretOnADocumentWithoutParagraphsLeavesItUnset) {
    doc->clearParagraphs();
    // There is no paragraph a position could name, so the caret must end up unset rather than at
    // (0, 0).
    doc->resetInsertionCaret();
    EXPECT_FALSE(doc->getInsertionPoint()->position().isSet());
}

TEST_F(SelectionTest, UpdateSelectionAndMovingEndPutsTheCaretAtTheMovingEnd) {
    setParagraphs({"abcdef"});
    // No moving end has been chosen yet, and the caret goes to the start of the range.
    doc->updateSelectionAndMovingEnd(true, at(0, 1), at(0, 3));
    EXPECT_EQ(po(caret()), std::make_pair(0, 1));
    // The moving end is the caller's to set.
    doc->setSelectionRange();
    doc->selectSegment(at(0, 1), at(0, 2));
    doc->getInsertionPoint()->setInsertionPoint(0, 2, false, false);
    // The caret at offset 2 is the end of the range, so the right end becomes the moving one, and
    // the next update puts the caret at the new end, 4.
    doc->setMovingEndFromCaret();
    doc->updateSelectionAndMovingEnd(true, at(0, 1), at(0, 4));
    EXPECT_EQ(po(caret()), std::make_pair(0, 4));
    // With false the positions are not used to select: the selection is dropped and the moving end
    // with it.
    doc->updateSelectionAndMovingEnd(false, at(0, 1), at(0, 4));
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(doc->getMovingEnd(), FTDocument::MovingEndTagNone);
}

// A kept selection state comes back exactly: the range, the end Shift keys move (none after Select All), the
// caret with its bias and the column Up and Down keep. Where a paragraph it lies in has changed or moved
// since, its offsets would name other text: nothing is put back.
TEST_F(SelectionTest, AKeptSelectionStateComesBackExactlyWhileItsParagraphsStand) {
    setParagraphs({"abcdef", "gh", "ijklmn"});
    composeLines();
    // Puts the document into one of three states and returns its snapshot: a range given backwards
    // with the caret at its start, Select All with the caret at the end, or, for other names, a
    // caret alone.
    const auto keep = [this](std::string_view made) -> FTDocument::SelectionState {
        if (made == "backward") {
            doc->selectSegment(at(2, 4), at(0, 2));
            putCaret(0, 2, true);
        } else if (made == "all") {
            doc->selectAll();
            putCaret(2, 6);
        } else {
            doc->deselectAll();
            putCaret(1, 2);
        }
        // A column the caret came with from a longer line, unlike its own.
        doc->getInsertionPoint()->setCaretOffset(55.0);
        return doc->getSelectionState();
    };
    for (const char* made : {"backward", "all", "a caret"}) {
        SCOPED_TRACE(made);
        const FTDocument::SelectionState kept = keep(made);
        // The expected values are read before the state is disturbed below.
        const bool selected = doc->isSelected();
        const auto [start, end] = range();
        const FTDocument::MovingEndTag moving = doc->getMovingEnd();
        const FTInsertionOffset was = caret();

        // What a menu does for itself: a word selected, the caret measured anew.
        doc->selectSegment(at(1, 0), at(1, 2));
        putCaret(1, 1);
        ASSERT_TRUE(doc->setSelectionState(kept));
        EXPECT_EQ(doc->isSelected(), selected);
        if (selected) {
            EXPECT_EQ(po(range().first), po(start));
            EXPECT_EQ(po(range().second), po(end));
        }
        EXPECT_EQ(doc->getMovingEnd(), moving);
        EXPECT_EQ(po(caret()), po(was));
        EXPECT_EQ(caret().bias, was.bias);
        // Measured at 10 pixels a character, a new column would be a multiple of ten, so 55 can
        // only be the kept one.
        EXPECT_EQ(doc->getInsertionPoint()->getCaretOffset(false), 55.0);
    }

    // An edit made between taking a snapshot and trying to put it back, with the name a failure
    // shows.
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    // The kept range runs from paragraph 0 to 2 with the caret in 0. The edits touch the caret's
    // paragraph, the far one, the position of them all, or replace them.
    const Change changes[] = {
        {"a letter typed into the caret's paragraph",
         [this] {
             doc->deselectAll();
             putCaret(0, 5);
             doc->insertString(QStringLiteral("x"), nullptr);
         }},
        {"a paragraph put in before them", [this] { doc->insertNewParagraph(); }},
        {"the selection's far paragraph shortened", [this] { doc->deleteSegment(at(2, 5), at(2, 6)); }},
        {"the same text anew",
         [this] {
             // Equal text is not enough, because the paragraphs the snapshot was taken from have
             // been replaced.
             setParagraphs({"abcdef", "gh", "ijklmn"});
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // A fresh document for each edit, so that none carries over to the next.
        setParagraphs({"abcdef", "gh", "ijklmn"});
        const FTDocument::SelectionState kept = keep("backward");
        change.make();
        // A selection and caret unlike the kept ones, so that a restore that stopped halfway would
        // show.
        doc->selectSegment(at(1, 0), at(1, 1));
        putCaret(1, 1);
        EXPECT_FALSE(doc->setSelectionState(kept));
        EXPECT_EQ(po(range().first), std::make_pair(1, 0));
        EXPECT_EQ(po(range().second), std::make_pair(1, 1));
        EXPECT_EQ(po(caret()), std::make_pair(1, 1));
    }
}
