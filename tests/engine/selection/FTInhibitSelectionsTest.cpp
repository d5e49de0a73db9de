/*
 * Checks which document operations respect the control's inhibitSelections flag. Tests either
 * build a selection first and then set the flag, or set it before anything is selected. They run
 * an operation and compare range, caret and the count of selection events with the state before
 * it. Storing a range directly, clearing it and deriving the moving end are expected to go on
 * working.
 */
#include "SelectionTestSupport.h"

// A control that inhibits selections: selecting a range, selecting everything and re-applying the
// selection do nothing and raise nothing; every other selection operation works as usual.

class InhibitSelectionsTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        setParagraphs({"abc", "def"});
    }
    // A selection made before selections were inhibited, with the caret elsewhere and shown.
    void selectBeforeInhibiting() {
        // The caret stands outside the selected range, so an operation that moved it to either end
        // would be noticed.
        putCaret(1, 1);
        doc->selectSegment(at(0, 1), at(0, 2));
        // Selecting hides the caret, so it is shown again after the selection is made; a hidden
        // caret later would betray a new selection.
        doc->blinkCaret(true);
        control.inhibitSelections = true;
        // Taken last, so that events raised while building the selection do not count.
        events = control.selectionChangedEvents;
    }
    void expectSelectionUntouched() {
        const auto [start, end] = range();
        EXPECT_EQ(po(start), std::make_pair(0, 1));
        EXPECT_EQ(po(end), std::make_pair(0, 2));
        EXPECT_EQ(control.selectionChangedEvents, events);
        EXPECT_EQ(po(caret()), std::make_pair(1, 1));
        EXPECT_TRUE(doc->getInsertionPoint()->getCaretState());
    }
    // Event count at the moment selecting was inhibited, the base for later comparisons.
    int events = 0;
};

TEST_F(InhibitSelectionsTest, SelectingOperationsLeaveSelectionCaretAndEventsAlone) {
    selectBeforeInhibiting();
    doc->selectSegment(at(0, 0), at(1, 3));
    doc->selectSegment(1, 0, 0, 2);
    doc->selectAll();
    doc->reselect();
    expectSelectionUntouched();

    // The property is read on each call: lifting it makes selecting work again.
    control.inhibitSelections = false;
    doc->selectAll();
    const auto [start, end] = range();
    EXPECT_EQ(po(start), std::make_pair(0, 0));
    EXPECT_EQ(po(end), std::make_pair(1, 3));
    EXPECT_GT(control.selectionChangedEvents, events);
    EXPECT_FALSE(doc->getInsertionPoint()->getCaretState());
}

TEST_F(InhibitSelectionsTest, WithNothingSelectedNothingGetsSelected) {
    control.inhibitSelections = true;
    doc->selectSegment(at(0, 0), at(0, 3));
    doc->selectAll();
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(control.selectionChangedEvents, 0);
}

// setSelectionRange stores its range despite the flag: {0, 1}..{1, 2} covers "bc" and "de", so the
// length is 4. Clearing raises exactly one event and leaves the caret where it was.
TEST_F(InhibitSelectionsTest, StoringClearingAndTheMovingEndStillWork) {
    control.inhibitSelections = true;
    doc->setSelectionRange(0, 1, 1, 2);
    EXPECT_TRUE(doc->isSelected());
    EXPECT_EQ(doc->getSelectionLength(), 4);
    putCaret(1, 2);
    doc->setMovingEndFromCaret();
    EXPECT_EQ(doc->getMovingEnd(), FTDocument::MovingEndTagRight);

    const int before = control.selectionChangedEvents;
    doc->deselectAll();
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(control.selectionChangedEvents, before + 1);
    EXPECT_EQ(po(caret()), std::make_pair(1, 2));

    const FTInsertionOffset start = at(0, 0);
    const FTInsertionOffset end = at(0, 3);
    doc->setSelectionRange(&start, &end);
    EXPECT_EQ(doc->getSelectionLength(), 3);
}

// The bold change splits the text at offsets 2 and 4 as usual. The stored range keeps its ends and
// no event is raised, because the selection is not applied again.
TEST_F(InhibitSelectionsTest, RangeFormattingStillChangesTheTextButDoesNotReselect) {
    setParagraphs({"abcdef"});
    doc->selectSegment(at(0, 2), at(0, 4));
    control.inhibitSelections = true;
    const int before = control.selectionChangedEvents;
    doc->changeBoldStyle(at(0, 2), at(0, 4), true);
    EXPECT_EQ(describe(0), "ab|cd*|ef");
    EXPECT_EQ(control.selectionChangedEvents, before);
    EXPECT_EQ(po(range().first), std::make_pair(0, 2));
    EXPECT_EQ(po(range().second), std::make_pair(0, 4));
}

// Resize mode is recorded both in the document and in the picture, so both are checked. The
// picture still counts as a selection of length 1 after the inhibited selectAll.
TEST_F(InhibitSelectionsTest, SelectAllDoesNotLeavePictureResizeMode) {
    const auto pic = picture(40, 30);
    setItems(0, {run("ab"), pic, run("cd")});
    doc->setResizePicture(pic, doc->getParagraph(0));
    control.inhibitSelections = true;
    doc->selectAll();
    EXPECT_TRUE(doc->isInResizeMode());
    EXPECT_TRUE(pic->isResizeMode());
    EXPECT_EQ(doc->getSelectionLength(), 1);
}
