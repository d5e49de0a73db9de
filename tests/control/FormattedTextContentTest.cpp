// Replacing, emptying, deleting and copying the control's whole content.

#include "CommandTestSupport.h"

#include "engine/document/FTXmlReadError.h"

#include <stdexcept>

namespace {

// A control whose reads fail: anything that redraws while the read runs (updates off) throws, as a
// reader that meets an error does.
class FailingReadControl : public FormattedText {
public:
    // Stays off while the control opens and takes its first text, since a redraw there could throw
    // before the read under test begins.
    bool failReads = false;
    void update(bool compose, bool redraw) override {
        // Both conditions are needed: a redraw with updates on passes through even when armed, so
        // the exception leaves from inside the read, while updates are still held off.
        if (failReads && updatesInhibited())
            throw std::runtime_error("the read failed");
        FormattedText::update(compose, redraw);
    }
    using FormattedText::update;
};

} // namespace

using ContentTest = CommandTest;

TEST_F(ContentTest, SetTextMakesOneParagraphPerLineAndEmptiesTheHistory) {
    load(QStringLiteral("one"));
    click(0, 3);
    type(QStringLiteral("x"));
    // Without a step in the history here, the later check that nothing can be undone would prove
    // nothing.
    ASSERT_TRUE(undo().isUndoable());
    owner.clearLog();

    // A lone \r and the pair \r\n each end one paragraph, so this gives three paragraphs and no
    // empty one between "b" and "c".
    control->setText(QStringLiteral("a\rb\r\nc"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_FALSE(undo().isUndoable());
    EXPECT_FALSE(undo().isRedoable());
    EXPECT_EQ(doc().getInsertionOffset(), at(0, 0));
    // Comparing the whole filtered list also shows that no SelectionChanged is sent when there was
    // no selection to drop.
    EXPECT_EQ(owner.named({QStringLiteral("TextChanged"), QStringLiteral("SelectionChanged")}),
              QStringList{QStringLiteral("TextChanged")});
    EXPECT_FALSE(control->updatesInhibited());

    owner.clearLog();
    // An empty text still leaves one empty paragraph, so the caret has a place to stand.
    control->setText(QString());
    EXPECT_EQ(texts(), QStringList{QString()});
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 1);
}

TEST_F(ContentTest, SetTextDropsASelectionThatNamedTheOldContent) {
    load(QStringLiteral("first line\rsecond line\rthird"));
    select(0, 2, 2, 3);
    control->setText(QStringLiteral("x"));
    EXPECT_FALSE(doc().isSelected());
    EXPECT_EQ(owner.count(QStringLiteral("SelectionChanged")), 1);
    // Typing goes in where the caret is, not over a range that no longer exists.
    type(QStringLiteral("y"));
    // The caret went to the start of the new text, so "y" lands before "x".
    EXPECT_EQ(texts(), QStringList{QStringLiteral("yx")});
}

TEST_F(ContentTest, SetXMLReadsWhatGetXMLWrote) {
    load(QStringLiteral("plain bold\rsecond"));
    // "plain " takes six characters, so offsets 6 to 10 cover exactly "bold". With the margin
    // below, the round trip carries both character and paragraph formatting.
    doc().changeBoldStyle(at(0, 6), at(0, 10), true);
    doc().getParagraph(1)->setLeftMargin(0.5);
    const QString xml = doc().getXML();

    FormattedText other;
    other.setTextMeasurer(&measurer);
    other.setTimersDrivenByHand(true);
    other.Event_Open();
    other.setXML(xml);
    EXPECT_EQ(other.getDoc()->getXML(), xml);
    EXPECT_FALSE(other.getUndoManager()->isUndoable());
}

TEST_F(ContentTest, AFailedXmlReadLeavesTextSelectionAndHistoryAsTheyWere) {
    load(QStringLiteral("keep this\rand this"));
    click(1, 8);
    // This typed step must outlive the failed read. "and this" has eight characters, so the "!"
    // goes at its end.
    type(QStringLiteral("!"));
    select(0, 1, 1, 2);
    const QString before = doc().getXML();

    // Neither element is closed, so the input ends before it is well-formed XML.
    EXPECT_THROW(control->setXML(QStringLiteral("<root><unclosed>")), FTXmlReadError);
    EXPECT_EQ(doc().getXML(), before);
    FTInsertionOffset start(&doc());
    FTInsertionOffset end(&doc());
    ASSERT_TRUE(doc().isSelected());
    doc().getSelectionRange(start, end);
    EXPECT_EQ(start, at(0, 1));
    EXPECT_EQ(end, at(1, 2));
    EXPECT_FALSE(control->updatesInhibited()) << "the control must redraw again";
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 0);
    ASSERT_TRUE(undo().isUndoable());
    // Running the step shows more than that one is still listed: its recorded place must still fit
    // the document.
    control->editUndoAction();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("keep this"), QStringLiteral("and this")}));
}

TEST_F(ContentTest, SetRtfReadsTextAndDropsTheSelection) {
    load(QStringLiteral("old text"));
    select(0, 0, 0, 3);
    control->setRTF(QStringLiteral("{\\rtf1\\ansi {\\b bold} and plain\\par second}"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("bold and plain"), QStringLiteral("second")}));
    // One letter per character: four for "bold", then ten dots for " and plain", as the closing
    // brace ends the bold.
    EXPECT_EQ(boldMask(0), QStringLiteral("bbbb.........."));
    EXPECT_FALSE(doc().isSelected());
    EXPECT_FALSE(undo().isUndoable());
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 1);
}

// Uses no fixture, because the control has to be the failing subclass; owner, measurer and timers
// are therefore set up by hand before Event_Open.
TEST(ContentFailureTest, AFailedRtfReadLeavesTextSelectionAndHistoryAsTheyWere) {
    FixedWidthMeasurer measurer;
    RecordingOwner owner;
    FailingReadControl control;
    control.setOwner(&owner);
    control.setTextMeasurer(&measurer);
    control.setTimersDrivenByHand(true);
    control.Event_Open();
    FTDocument& doc = *control.getDoc();
    control.setText(QStringLiteral("alpha\rbeta"));
    doc.setInsertionPoint(1, 4, false);
    // Records a typing step by hand. The history takes the caret's offset before insertString
    // changes the text, so the step names the place where "s" goes in, at the end of "beta".
    control.getUndoManager()->startNewInsertion(doc.getInsertionOffset());
    control.getUndoManager()->saveTyping(QStringLiteral("s"), doc.getInsertionOffset());
    doc.insertString(QStringLiteral("s"), nullptr);
    control.selectSegment(0, 1, 0, 4);
    const QString before = doc.getXML();
    owner.clearLog();

    control.failReads = true;
    // The RTF itself is well formed; the error comes from the redraw that the armed control
    // refuses during the read.
    EXPECT_THROW(control.setRTF(QStringLiteral("{\\rtf1 other\\par text}")), std::runtime_error);
    // Disarmed before the checks, so that the undo below can redraw without meeting the same
    // exception.
    control.failReads = false;

    EXPECT_EQ(doc.getXML(), before);
    ASSERT_TRUE(doc.isSelected());
    FTInsertionOffset start(&doc);
    FTInsertionOffset end(&doc);
    doc.getSelectionRange(start, end);
    EXPECT_EQ(start, doc.newInsertionOffset(0, 1));
    EXPECT_EQ(end, doc.newInsertionOffset(0, 4));
    EXPECT_FALSE(control.updatesInhibited());
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 0);
    // The name shows that the step on top is still the typing recorded above; undoing it turns
    // "betas" back into "beta".
    ASSERT_EQ(control.getUndoManager()->getUndoName(), QStringLiteral("Typing"));
    control.editUndoAction();
    EXPECT_EQ(doc.getParagraph(1)->getText(false), QStringLiteral("beta"));
}

TEST_F(ContentTest, DeleteAllEmptiesDocumentTypingStyleAndHistory) {
    load(QStringLiteral("some text\rmore"));
    click(0, 4);
    type(QStringLiteral("x"));
    // With a caret and no selection, the bold goes to the style kept for the next typed
    // characters, which the assertion below confirms.
    control->changeBoldStyle();
    ASSERT_TRUE(control->getCurrentStyleBinding());
    select(0, 0, 1, 2);
    owner.clearLog();

    control->deleteAll();
    EXPECT_EQ(texts(), QStringList{QString()});
    EXPECT_FALSE(doc().isSelected());
    EXPECT_FALSE(control->getCurrentStyleBinding());
    EXPECT_FALSE(undo().isUndoable()) << "the records named places in the content that is gone";
    EXPECT_EQ(control->getXDisplayPosition(), 0);
    EXPECT_EQ(control->getYDisplayPosition(), 0);
    // The order matters as well: the owner hears that the selection is gone before it hears of the
    // changed text.
    EXPECT_EQ(owner.named({QStringLiteral("TextChanged"), QStringLiteral("SelectionChanged")}),
              (QStringList{QStringLiteral("SelectionChanged"), QStringLiteral("TextChanged")}));
    type(QStringLiteral("z"));
    // Typing shows that the pending bold is really gone, beyond the cleared binding.
    EXPECT_FALSE(boldAt(0, 0));
}

TEST_F(ContentTest, DeleteSelectedAndDeselectAllActOnlyOnASelection) {
    load(QStringLiteral("one two\rthree four"));
    // With only a caret, both calls change nothing and tell the owner nothing.
    control->deleteSelected();
    control->deselectAll();
    EXPECT_TRUE(owner.log.isEmpty());

    select(0, 4, 1, 6);
    control->deleteSelected();
    // "one " remains of the first paragraph and "four" of the second, after the six characters of
    // "three "; deleting across the break joins them.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("one four")});
    EXPECT_EQ(doc().getInsertionOffset(), at(0, 4));
    EXPECT_EQ(owner.named({QStringLiteral("TextChanged"), QStringLiteral("SelectionChanged")}),
              (QStringList{QStringLiteral("SelectionChanged"), QStringLiteral("TextChanged")}));

    select(0, 0, 0, 3);
    control->deselectAll();
    EXPECT_FALSE(doc().isSelected());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("one four")});
    EXPECT_EQ(owner.named({QStringLiteral("TextChanged"), QStringLiteral("SelectionChanged")}),
              QStringList{QStringLiteral("SelectionChanged")});
}

TEST_F(ContentTest, CloneCopiesTheParagraphsForAnotherControl) {
    load(QStringLiteral("first\rsecond"));
    FormattedText target;
    target.setTextMeasurer(&measurer);
    target.setTimersDrivenByHand(true);
    target.setBackgroundColor(QColor(10, 20, 30));
    target.Event_Open();

    // The caller owns the copy. Declared after its target, it is destroyed first.
    std::unique_ptr<FTDocument> copy = control->clone(&target);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->getParagraphCount(), 2);
    EXPECT_EQ(copy->getParagraph(1)->getText(false), QStringLiteral("second"));
    // Editing the copy and then reading the source shows that the two share no paragraph.
    copy->getParagraph(0)->insertString(0, QStringLiteral("changed "));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // A new document made with the target's background gives the border colour to expect, so no
    // colour value is written into the test.
    FTDocument fresh(&target, target.BackgroundColor());
    EXPECT_EQ(copy->getPageBorderColor(0), fresh.getPageBorderColor(0)) << "the target's colours frame it";
}

TEST_F(ContentTest, AppendFTCPutsTheOtherDocumentAtTheEndWithoutAStep) {
    load(QStringLiteral("mine"));
    FormattedText other;
    other.setTextMeasurer(&measurer);
    other.setTimersDrivenByHand(true);
    other.Event_Open();
    other.setText(QStringLiteral("theirs\rtoo"));

    control->appendFTC(&other);
    // The first appended paragraph continues the last existing one, "mine" and "theirs" becoming
    // "minetheirs"; later ones stay paragraphs of their own.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("minetheirs"), QStringLiteral("too")}));
    EXPECT_FALSE(undo().isUndoable());
    // The owner is not notified either, so a caller that relies on TextChanged hears nothing of
    // the appended text.
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 0);
}
