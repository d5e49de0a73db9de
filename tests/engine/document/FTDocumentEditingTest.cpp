/*
 * Exercises the editing operations of a document held as a list of paragraphs: typing, inserting
 * objects and pages, deleting, copying fragments and reading the content back as text or RTF. A
 * test usually builds its paragraphs with setParagraphs, places the caret or a selection, makes an
 * edit, then compares the texts, the caret and the paragraph attributes. The caret, the selection
 * and the set of dirty paragraphs are separate state kept by the document, so several tests set or
 * clear them by hand before the edit under test. Positions are pairs of paragraph index and
 * offset, written at(paragraph, offset), both counted from zero.
 */
#include "DocumentTestSupport.h"

#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTSegment.h"
#include "engine/foundation/FTUtilities.h"

namespace {
const QString CR(QChar(13));
const QString TAB(QChar(9));
} // namespace

// ---- cutting text into pieces ----

using FTDocumentInsertTest = DocumentTest;

// The pieces joined together give the text back, and no empty piece appears beside a separator. So
// "x" and a return give two pieces, where a plain split on returns would give "x" and an empty
// string and lose the return itself.
TEST_F(FTDocumentInsertTest, SegmentStringKeepsEverySeparatorAsItsOwnPiece) {
    struct Case {
        QString text;
        QStringList pieces;
    };
    const Case cases[] = {
        {"ab" + TAB + TAB + "c" + CR + CR + "d", {"ab", TAB, TAB, "c", CR, CR, "d"}},
        {"x" + CR, {"x", CR}},
        {TAB + "y", {TAB, "y"}},
        {"abc", {"abc"}},
        {CR, {CR}},
        {CR + CR, {CR, CR}},
        {"a" + CR, {"a", CR}},
        {"a" + TAB + "b" + CR + TAB, {"a", TAB, "b", CR, TAB}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc->segmentString(c.text), c.pieces) << c.text.toStdString();
}

// ---- typing ----

TEST_F(FTDocumentInsertTest, TypingIntoABoldRunWithoutATypingStyleLengthensTheRun) {
    setParagraphs({"abcd"});
    doc->getParagraph(0)->changeStyle(StyleBold, true);
    putCaret(0, 2);
    // A null style means there is no typing style, so the new character takes the look of the run
    // around the caret.
    doc->insertString(QStringLiteral("x"), nullptr);
    FTParagraph* p = doc->getParagraph(0);
    // Merging like neighbours first keeps the check independent of whether the insert made a run
    // of its own. The description puts a bar between items, so "abxcd" without one means a single
    // run.
    p->optimizeParagraph();
    EXPECT_EQ(describe(*p), "abxcd");
    EXPECT_EQ(caret().offset, 3);
}

TEST_F(FTDocumentInsertTest, TypingStyleItalicSplitsABoldRun) {
    setParagraphs({"abcd"});
    doc->getParagraph(0)->changeStyle(StyleBold, true);
    // Only italic is set here. What the style leaves unset must come from the run, which is why
    // the new character is expected to be bold as well.
    FTCharacterStyle italic(&control, QStringLiteral("typing"));
    italic.setItalic(true);
    putCaret(0, 2);
    doc->insertString(QStringLiteral("x"), &italic);
    FTParagraph* p = doc->getParagraph(0);
    p->optimizeParagraph();
    // This has to stop the test on failure, because the lines below read items 0, 1 and 2.
    ASSERT_EQ(describe(*p), "ab|x|cd");
    const auto* x = FTItemKinds::asRun(p->getItem(1));
    EXPECT_TRUE(x->bold && x->italic);
    // The typing style names no colour, so the inserted run must stay black.
    EXPECT_EQ(x->textColor, QColor(0, 0, 0));
    EXPECT_TRUE(FTItemKinds::asRun(p->getItem(0))->bold && !FTItemKinds::asRun(p->getItem(0))->italic);
    EXPECT_TRUE(FTItemKinds::asRun(p->getItem(2))->bold && !FTItemKinds::asRun(p->getItem(2))->italic);
    EXPECT_EQ(caret().offset, 3);

    // A style the run already has adds nothing.
    FTCharacterStyle bold(&control, QStringLiteral("bold"));
    bold.setBold(true);
    putCaret(0, 1);
    // The count is taken after the merge above and compared without merging again, so the insert
    // itself must put "y" into the existing run "ab" and not split it.
    const int items = p->getItemCount();
    doc->insertString(QStringLiteral("y"), &bold);
    EXPECT_EQ(p->getItemCount(), items);
    EXPECT_EQ(p->getText(false), "aybxcd");
}

TEST_F(FTDocumentInsertTest, ReturnSplitsTheParagraphAndNeverCarriesThePageBreak) {
    setParagraphs({"abcd"});
    FTParagraph* first = doc->getParagraph(0);
    first->setPageBreak(true);
    first->setLeftMargin(0.5);
    putCaret(0, 2);
    // A return copies paragraph attributes such as the left margin to the new second half, but the
    // page break stays with the first half. Copying it too would start another page at every
    // return typed in such a paragraph.
    doc->insertString(CR, nullptr);
    EXPECT_EQ(texts(), (QStringList{"ab", "cd"}));
    EXPECT_TRUE(doc->getParagraph(0)->getPageBreak());
    EXPECT_FALSE(doc->getParagraph(1)->getPageBreak());
    EXPECT_DOUBLE_EQ(doc->getParagraph(1)->getLeftMargin(), 0.5);
    EXPECT_EQ(caret().paragraph, 1);
    EXPECT_EQ(caret().offset, 0);
    expectIndexesInStep();
}

TEST_F(FTDocumentInsertTest, LineEndingsOfEveryKindGiveOneParagraphBreakEach) {
    // No paragraphs are set up: the test types into the document as the fixture supplies it, whose
    // text is empty.
    putCaret(0, 0);
    // The pair "\r\n" counts as one break. Counted as two, it would leave an empty paragraph
    // between "a" and "b" and give five texts instead of four.
    doc->insertString("a\r\nb\nc\rd", nullptr);
    EXPECT_EQ(texts(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(caret().paragraph, 3);
    EXPECT_EQ(caret().offset, 1);

    setParagraphs({"xy"});
    putCaret(0, 1);
    doc->insertString("\r\n", nullptr); // the lone-return road
    EXPECT_EQ(texts(), (QStringList{"x", "y"}));
}

TEST_F(FTDocumentInsertTest, TwoTabsGiveTwoTabItemsAndMoveTheCaretTwo) {
    setParagraphs({"ab"});
    putCaret(0, 1);
    // Each tab takes one character position, so the caret goes from 1 to 3.
    doc->insertString(TAB + TAB, nullptr);
    EXPECT_EQ(doc->getText(), "a" + TAB + TAB + "b");
    EXPECT_EQ(caret().offset, 3);
}

TEST_F(FTDocumentInsertTest, PastedLinesOverASelectionAcrossParagraphsDeleteItOnce) {
    setParagraphs({"first", "second"});
    // The selection and the caret are set separately, with the caret at the selection's end, as
    // after selecting forwards.
    doc->setSelectionRange(at(0, 2), at(1, 3));
    putCaret(1, 3);
    // The text goes in piece by piece, but the selection may be removed only before the first
    // piece. What is left is "fi" and "ond", which become "fi" + "one" and "two" + "ond". The
    // caret ends after "two", at offset 3 of the second paragraph.
    doc->insertString("one" + CR + "two", nullptr);
    EXPECT_EQ(texts(), (QStringList{"fione", "twoond"}));
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(caret().paragraph, 1);
    EXPECT_EQ(caret().offset, 3);
}

TEST_F(FTDocumentInsertTest, TextWithOnlyControlCharactersInsertsNothing) {
    setParagraphs({"ab"});
    putCaret(0, 1);
    // Character 7 is a control character that is neither a tab nor a line end, so it is dropped
    // and the caret stays where it was.
    doc->insertString(QString(QChar(7)), nullptr);
    EXPECT_EQ(doc->getText(), "ab");
    EXPECT_EQ(caret().offset, 1);
}

// ---- page breaks, objects and pictures ----

TEST_F(FTDocumentInsertTest, PageBreakAtTheStartMovesTheWholeParagraphOn) {
    setParagraphs({"abc"});
    // With the caret position at offset 0 the split leaves an empty paragraph in front, and the
    // break goes on the second one, which holds the text and starts the new page.
    doc->insertPageBreak(at(0, 0));
    EXPECT_EQ(texts(), (QStringList{"", "abc"}));
    EXPECT_FALSE(doc->getParagraph(0)->getPageBreak());
    EXPECT_TRUE(doc->getParagraph(1)->getPageBreak());
    EXPECT_EQ(caret().paragraph, 1);
    EXPECT_EQ(caret().offset, 0);
    // The document has no paragraph 7. The call must throw before it changes anything, so the
    // count below is still 2.
    EXPECT_THROW(doc->insertPageBreak(at(7, 0)), FTNilObjectError);
    EXPECT_EQ(doc->getParagraphCount(), 2);
}

TEST_F(FTDocumentInsertTest, ObjectsMoveTheCaretByWhatTheyAdd) {
    setParagraphs({"ab"});
    putCaret(0, 1);
    doc->insertObject(std::make_shared<FTMarker>(&control, 1));
    EXPECT_EQ(caret().offset, 1); // a marker is no character
    EXPECT_EQ(doc->getParagraph(0)->getLength(), 2);
    doc->insertObject(std::make_shared<FTTab>(&control, true));
    EXPECT_EQ(caret().offset, 2);
    EXPECT_EQ(doc->getParagraph(0)->getLength(), 3);
    EXPECT_TRUE(doc->getText().contains(TAB));
    // A null object is ignored and leaves the caret alone.
    doc->insertObject(nullptr);
    EXPECT_EQ(caret().offset, 2);
}

TEST_F(FTDocumentInsertTest, PictureReplacesASelectionAcrossParagraphs) {
    setParagraphs({"abc", "def"});
    doc->setSelectionRange(at(0, 1), at(1, 1));
    putCaret(1, 1);
    auto pic = picture(10, 10);
    // The selection covers "bc", the paragraph break and "d", so "a" and "ef" are joined and the
    // picture lands between them. A picture takes one character position and reads as a space in
    // the plain text, hence "a ef".
    doc->insertPicture(pic);
    EXPECT_EQ(texts(), (QStringList{"a ef"}));
    // Offset 2 is the position just after the picture, and it still finds the picture.
    EXPECT_EQ(doc->getPictureAtOffset(at(0, 2)), pic);
    EXPECT_EQ(caret().offset, 2);

    // The control can forbid pictures. The insert then does nothing, without an error.
    control.allowPictures = false;
    doc->insertPicture(picture(10, 10));
    EXPECT_EQ(caret().offset, 2);
    EXPECT_EQ(doc->getText(), "a ef");
}

TEST_F(FTDocumentInsertTest, InsertParagraphAddsACopyAndNothingElse) {
    setParagraphs({"a", "b"});
    // The second argument is the index the copy will have. The copy of "b" goes in front, so the
    // original moves from index 1 to 2, and the returned pointer must differ from the one now
    // found there.
    FTParagraph* copy = doc->insertParagraph(*doc->getParagraph(1), 0);
    EXPECT_EQ(texts(), (QStringList{"b", "a", "b"}));
    EXPECT_NE(copy, doc->getParagraph(2));
    EXPECT_THROW(doc->insertParagraph(*copy, 9), FTOutOfRangeError);
}

// ---- deleting characters and joining ----

class FTDocumentDeleteTest : public DocumentTest {
protected:
    // ab, cd (with a page break), ef.
    void threeParagraphs() {
        setParagraphs({"ab", "cd", "ef"});
        // The break sits on the middle paragraph, so joining it to the first shows whether the
        // break is wrongly carried along.
        doc->getParagraph(1)->setPageBreak(true);
    }
};

TEST_F(FTDocumentDeleteTest, BackspaceAtAParagraphStartJoinsWithoutThePageBreak) {
    threeParagraphs();
    putCaret(1, 0);
    FTParagraphPtr removed;
    // The result is true when two paragraphs were joined, and the paragraph that went is handed
    // back through the second argument. Its text has moved to the one before, so it has length 0,
    // but it still has its own attributes, including the page break.
    EXPECT_TRUE(doc->deleteCharacter(false, removed));
    EXPECT_EQ(texts(), (QStringList{"abcd", "ef"}));
    EXPECT_FALSE(doc->getParagraph(0)->getPageBreak());
    expectIndexesInStep();
    EXPECT_EQ(caret().paragraph, 0);
    EXPECT_EQ(caret().offset, 2);
    EXPECT_FALSE(caret().bias);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->getLength(), 0);
    EXPECT_TRUE(removed->getPageBreak());
}

TEST_F(FTDocumentDeleteTest, DeleteAtAParagraphEndJoinsTheNextOne) {
    threeParagraphs();
    putCaret(0, 2);
    FTParagraphPtr removed;
    // Deleting forwards from the end gives the same join as backspace from the next paragraph's
    // start: the later paragraph goes and the caret stays at offset 2.
    EXPECT_TRUE(doc->deleteCharacter(true, removed));
    EXPECT_EQ(texts(), (QStringList{"abcd", "ef"}));
    EXPECT_FALSE(doc->getParagraph(0)->getPageBreak());
    EXPECT_EQ(caret().offset, 2);
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->getPageBreak());
}

TEST_F(FTDocumentDeleteTest, NothingBeforeTheStartOrAfterTheEnd) {
    threeParagraphs();
    FTParagraphPtr removed;
    putCaret(0, 0);
    // At either end of the document there is no neighbour to join, so the call returns false and
    // the output pointer stays null.
    EXPECT_FALSE(doc->deleteCharacter(false, removed));
    putCaret(2, 2);
    EXPECT_FALSE(doc->deleteCharacter(true, removed));
    EXPECT_FALSE(removed);
    EXPECT_EQ(texts(), (QStringList{"ab", "cd", "ef"}));
}

TEST_F(FTDocumentDeleteTest, OneCharacterInsideAParagraph) {
    setParagraphs({"abc"});
    FTParagraphPtr removed;
    putCaret(0, 2);
    // The result is false although a character was deleted: it reports a joined paragraph, not a
    // change of text.
    EXPECT_FALSE(doc->deleteCharacter(false, removed));
    EXPECT_EQ(doc->getText(), "ac");
    EXPECT_EQ(caret().offset, 1);
    EXPECT_FALSE(caret().bias);

    setParagraphs({"abc"});
    putCaret(0, 1);
    EXPECT_FALSE(doc->deleteCharacter(true, removed));
    EXPECT_EQ(doc->getText(), "ac");
    EXPECT_EQ(caret().offset, 1);
}

TEST_F(FTDocumentDeleteTest, ACharacterOutsideTheBasicPlaneGoesWhole) {
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    setParagraphs({"a" + clef + "b"});
    FTParagraphPtr removed;
    // The clef takes two UTF-16 units, and offsets count units: "a" is at 0, the clef at 1 and 2,
    // "b" at 3. Backspace from 3 must therefore remove two units and leave the caret at 1;
    // removing one would leave half a surrogate pair.
    putCaret(0, 3);
    doc->deleteCharacter(false, removed);
    EXPECT_EQ(doc->getText(), "ab");
    EXPECT_EQ(caret().offset, 1);

    setParagraphs({"a" + clef + "b"});
    putCaret(0, 1);
    doc->deleteCharacter(true, removed);
    EXPECT_EQ(doc->getText(), "ab");
}

TEST_F(FTDocumentDeleteTest, ResizeModeRemovesThePictureAndPutsTheCaretInItsPlace) {
    setParagraphs({"before", "abcd"});
    auto pic = picture(8, 8);
    putCaret(1, 2);
    doc->insertPicture(pic); // a b P c d: the picture at position 3
    // The position counts from one: "a" is 1, "b" is 2, the picture 3. The caret offset in front
    // of the picture is therefore 2, which is where the caret is expected after each deletion
    // below.
    ASSERT_EQ(pic->getStartPosition(), 3);
    struct Case {
        bool forward;
        int caretParagraph, caretOffset;
    };
    // The caret at the picture, and at the start of the paragraph, where moving it one back would
    // have taken it into the paragraph before.
    for (const Case c : {Case{false, 1, 3}, Case{true, 1, 3}, Case{false, 1, 0}}) {
        setParagraphs({"before", "abcd"});
        putCaret(1, 2);
        doc->insertPicture(pic);
        doc->setResizePicture(pic, doc->getParagraph(1), 2);
        putCaret(c.caretParagraph, c.caretOffset);
        FTParagraphPtr removed;
        // In resize mode both directions delete the picture, wherever the caret stands. In the
        // third case, a backspace at offset 0 would otherwise join the paragraph to "before" and
        // return true.
        EXPECT_FALSE(doc->deleteCharacter(c.forward, removed));
        EXPECT_EQ(texts(), (QStringList{"before", "abcd"}));
        EXPECT_EQ(caret().paragraph, 1);
        EXPECT_EQ(caret().offset, 2);
        doc->setResizePicture();
    }
}

TEST_F(FTDocumentDeleteTest, APictureInResizeModeIsTheSelection) {
    setParagraphs({"abcd"});
    auto pic = picture(8, 8);
    putCaret(0, 2);
    doc->insertPicture(pic);
    doc->setResizePicture(pic, doc->getParagraph(0), 3);
    EXPECT_TRUE(doc->isSelected());
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    // The range is written into the two offsets passed in. It runs from 2 to 3, the one character
    // the picture takes, so code that works on a selection handles the picture without a special
    // case.
    doc->getSelectionRange(start, end);
    EXPECT_EQ(start.offset, 2);
    EXPECT_EQ(end.offset, 3);
    // Removing the picture must also end resize mode in three places: the document's mode, the
    // picture's own flag and the resize handle, which goes back to -1.
    doc->deleteSelected();
    EXPECT_EQ(doc->getText(), "abcd");
    EXPECT_FALSE(doc->isInResizeMode());
    EXPECT_FALSE(pic->isResizeMode());
    EXPECT_EQ(doc->getResizeHandle(), -1);
    EXPECT_EQ(caret().offset, 2);
}

// ---- deleting ranges ----

TEST_F(FTDocumentDeleteTest, DeleteSegmentAcrossParagraphsKeepsTheFirstOnesAttributes) {
    setParagraphs({"abc", "def", "ghi", "tail"});
    doc->getParagraph(0)->setLeftMargin(0.25);
    doc->getParagraph(2)->setLeftMargin(0.75);
    // Clearing the dirty set first means that the marks checked below come from the deletion and
    // not from the set-up.
    doc->clearDirtyParagraphs();
    // The "a" of the first paragraph and the "i" of the third are joined and "def" goes entirely.
    // The joined paragraph keeps the margin 0.25 of the first, not the 0.75 of the third.
    doc->deleteSegment(at(0, 1), at(2, 2));
    EXPECT_EQ(texts(), (QStringList{"ai", "tail"}));
    EXPECT_DOUBLE_EQ(doc->getParagraph(0)->getLeftMargin(), 0.25);
    expectIndexesInStep();
    EXPECT_TRUE(doc->getParagraph(0)->isDirty());
    EXPECT_TRUE(doc->getDirtyIndexes().contains(0));
    EXPECT_TRUE(doc->getAllPagesDirty());
    // No merge is called here, so the deletion itself must leave the two remains as one run.
    EXPECT_EQ(describe(*doc->getParagraph(0)), "ai");
}

TEST_F(FTDocumentDeleteTest, DeleteSegmentEdgeCases) {
    setParagraphs({"abc", "def"});
    // The range ends at the end of the last paragraph, so nothing of it is left to join, and no
    // empty paragraph may stay behind.
    doc->deleteSegment(at(0, 1), at(1, 3));
    EXPECT_EQ(texts(), (QStringList{"a"}));

    setParagraphs({"abc"});
    doc->clearDirtyParagraphs();
    doc->deleteSegment(at(0, 1), at(0, 1));
    EXPECT_EQ(doc->getText(), "abc");
    // An empty range leaves the text alone but still marks its paragraph dirty.
    EXPECT_EQ(doc->getDirtyIndexes(), QList<int>{0});

    // A range that ends in a paragraph the document does not have is ignored, as is the reversed
    // one below.
    doc->deleteSegment(at(0, 1), at(5, 1));
    doc->deleteSegment(at(0, 2), at(0, 1)); // reversed
    EXPECT_EQ(doc->getText(), "abc");
}

TEST_F(FTDocumentDeleteTest, TheDirtySetFollowsParagraphsThatMoveBeforeTheyAreComposed) {
    // Edits that are not composed in between (a Replace All) leave dirty paragraphs behind while
    // paragraphs before them come and go: the set must keep naming the same paragraphs.
    setParagraphs({"p0", "p1", "p2", "p3", "p4", "p5"});
    // Composing empties the dirty set, so that from here on it holds just what the test marks or
    // edits.
    doc->compose();
    ASSERT_TRUE(doc->getDirtyIndexes().isEmpty());
    // The pointer follows the same paragraph object through the edits while its index goes from 4
    // to 5 and then to 2.
    FTParagraph* const marked = doc->getParagraph(4);
    marked->makeDirty();
    ASSERT_EQ(doc->getDirtyIndexes(), QList<int>{4});

    doc->setInsertionPoint(1, 1, false);
    doc->insertString(QStringLiteral("\r"), nullptr); // p1 splits: p4 moves to 5
    EXPECT_EQ(marked->getAbsoluteIndex(), 5);
    EXPECT_TRUE(doc->getDirtyIndexes().contains(5));
    // After the split index 4 belongs to p3. A set that kept the old number would have p3 composed
    // again and p4 missed.
    EXPECT_FALSE(doc->getDirtyIndexes().contains(4)) << "p3 was not changed";

    // Paragraphs 0 to 3 become one, so p4 goes from 5 to 5 - 3 = 2.
    doc->deleteSegment(at(0, 1), at(3, 1)); // three paragraphs go: p4 moves to 2
    EXPECT_EQ(marked->getAbsoluteIndex(), 2);
    EXPECT_TRUE(doc->getDirtyIndexes().contains(2));
    // The loop after this one visits existing paragraphs only; this one starts from the set, so
    // that each index in it must name a paragraph that is really dirty.
    for (const int index : doc->getDirtyIndexes())
        EXPECT_TRUE(doc->getParagraph(index)->isDirty()) << index;
    for (int i = 0; i < doc->getParagraphCount(); ++i)
        EXPECT_EQ(doc->getParagraph(i)->isDirty(), doc->getDirtyIndexes().contains(i)) << i;
}

TEST_F(FTDocumentDeleteTest, DeleteSelectedFromAfterAParagraphEnd) {
    setParagraphs({"ab", "cdef"});
    // Offset 3 lies one past the end of "ab". It is treated as the end, so only the paragraph
    // break and "cd" are removed and the caret lands at offset 2.
    doc->setSelectionRange(at(0, 3), at(1, 2));
    doc->deleteSelected();
    EXPECT_EQ(texts(), (QStringList{"abef"}));
    EXPECT_FALSE(doc->isSelected());
    EXPECT_FALSE(doc->isInResizeMode());
    EXPECT_EQ(caret().paragraph, 0);
    EXPECT_EQ(caret().offset, 2);

    doc->deleteSelected(); // nothing selected: nothing happens
    EXPECT_EQ(texts(), (QStringList{"abef"}));
}

TEST_F(FTDocumentDeleteTest, DeleteAllKeepsStylesAndPageSetUp) {
    setParagraphs({"one", "two"});
    doc->addParagraphStyle(std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Heading")));
    doc->setPageSize(5.0, 11.0);
    doc->setSelectionRange(at(0, 0), at(1, 1));
    // The document never ends up without paragraphs: one empty one is left, with the caret at its
    // start. Styles and page size belong to the document and not to its text, so they stay.
    doc->deleteAll();
    EXPECT_EQ(texts(), QStringList{""});
    EXPECT_FALSE(doc->isSelected());
    EXPECT_EQ(caret().paragraph, 0);
    EXPECT_EQ(caret().offset, 0);
    EXPECT_TRUE(caret().bias);
    EXPECT_TRUE(doc->hasParagraphStyle(QStringLiteral("Heading")));
    EXPECT_EQ(doc->getPageWidth(), 5.0);
}

TEST_F(FTDocumentDeleteTest, CombineAndDeleteParagraph) {
    setParagraphs({"a", "b", "c"});
    // Paragraph 2 is the last and has no next one to join, so nothing changes.
    doc->combineParagraphs(2);
    // This takes a paragraph's id, not its index as combineParagraphs does. An id that no
    // paragraph has is ignored.
    doc->deleteParagraph(-12345);
    EXPECT_EQ(texts(), (QStringList{"a", "b", "c"}));
    doc->combineParagraphs(0);
    EXPECT_EQ(texts(), (QStringList{"ab", "c"}));
    expectIndexesInStep();
    doc->deleteParagraph(doc->getParagraph(0)->getId());
    EXPECT_EQ(texts(), QStringList{"c"});
    expectIndexesInStep();
}

TEST_F(FTDocumentDeleteTest, CheckFirstParagraphPutsAnEmptyParagraphBeforeAPageBreak) {
    setParagraphs({"a", "b"});
    doc->getParagraph(0)->setPageBreak(true);
    doc->clearDirtyParagraphs();
    doc->checkFirstParagraph();
    EXPECT_EQ(texts(), (QStringList{"", "a", "b"}));
    EXPECT_TRUE(doc->getParagraph(1)->getPageBreak());
    // The new paragraph pushes the others down by one, so all three count as dirty, not just the
    // new one.
    EXPECT_EQ(doc->getDirtyIndexes(), (QList<int>{0, 1, 2}));
    // The first paragraph no longer has a page break, so a second call finds nothing to do and may
    // not add another.
    doc->checkFirstParagraph();
    EXPECT_EQ(doc->getParagraphCount(), 3);
}

// ---- fragments ----

using FTDocumentSegmentTest = DocumentTest;

TEST_F(FTDocumentSegmentTest, FragmentsHoldClippedCopies) {
    setParagraphs({"abcdefg"});
    // The end offset is not included: 2 to 5 gives the three characters "cde".
    auto one = doc->getSegment(at(0, 2), at(0, 5));
    ASSERT_EQ(one->getNumberOfParagraphs(), 1);
    EXPECT_EQ(one->getParagraph(0)->asParagraph()->getText(false), "cde");

    setParagraphs({"first", "middle", "last"});
    auto three = doc->getSegment(at(0, 3), at(2, 2));
    ASSERT_EQ(three->getNumberOfParagraphs(), 3);
    EXPECT_EQ(three->getParagraph(0)->asParagraph()->getText(false), "st");
    EXPECT_EQ(three->getParagraph(1)->asParagraph()->getText(false), "middle");
    EXPECT_EQ(three->getParagraph(2)->asParagraph()->getText(false), "la");
    // Changing the fragment must not reach the document, so even a paragraph taken whole is a
    // copy.
    three->getParagraph(1)->asParagraph()->insertString(0, QStringLiteral("x"));
    EXPECT_EQ(doc->getParagraph(1)->getText(false), "middle");

    // From the end of "first" to the start of "middle" there is just the paragraph break. The
    // fragment holds it as two empty paragraphs, so inserting it would still split a paragraph.
    auto ends = doc->getSegment(at(0, 5), at(1, 0));
    ASSERT_EQ(ends->getNumberOfParagraphs(), 2);
    EXPECT_EQ(ends->getParagraph(0)->asParagraph()->getLength(), 0);
    EXPECT_EQ(ends->getParagraph(1)->asParagraph()->getLength(), 0);

    // An empty range, a reversed one and one that ends in an absent paragraph all give a fragment
    // without paragraphs, not an error.
    EXPECT_EQ(doc->getSegment(at(0, 2), at(0, 2))->getNumberOfParagraphs(), 0);
    EXPECT_EQ(doc->getSegment(at(1, 2), at(0, 2))->getNumberOfParagraphs(), 0);
    EXPECT_EQ(doc->getSegment(at(0, 2), at(9, 2))->getNumberOfParagraphs(), 0);
}

TEST_F(FTDocumentSegmentTest, InsertSegmentMergesTheFirstParagraphAtTheCaret) {
    setParagraphs({"one", "two"});
    auto fragment = doc->getSegment(at(0, 1), at(1, 2));
    // The source paragraphs are replaced before the fragment is used, which works because the
    // fragment holds copies.
    setParagraphs({"ABCD"});
    putCaret(0, 2);
    // The fragment holds "ne" and "tw". The first joins the text before the caret, the last takes
    // the text after it, and the caret ends between "tw" and "CD", at offset 2.
    doc->insertSegment(*fragment);
    EXPECT_EQ(texts(), (QStringList{"ABne", "twCD"}));
    EXPECT_EQ(caret().paragraph, 1);
    EXPECT_EQ(caret().offset, 2);

    FTSegment empty;
    putCaret(0, 1);
    doc->insertSegment(empty);
    EXPECT_EQ(texts(), (QStringList{"ABne", "twCD"}));
}

// ---- plain text ----

using FTDocumentTextTest = DocumentTest;

TEST_F(FTDocumentTextTest, WholeTextJoinsParagraphsWithReturns) {
    EXPECT_EQ(doc->getText(), "");
    // Returns stand between paragraphs and not after each one, so two empty paragraphs give a
    // single return.
    setParagraphs({"", ""});
    EXPECT_EQ(doc->getText(), CR);
    setParagraphs({"ab"});
    putCaret(0, 1);
    doc->insertPicture(picture(5, 5));
    EXPECT_EQ(doc->getText(), "a b");
}

TEST_F(FTDocumentTextTest, SetTextMakesOneParagraphPerLine) {
    doc->setText(QString());
    EXPECT_EQ(texts(), QStringList{""});
    EXPECT_EQ(caret().paragraph, 0);
    EXPECT_EQ(caret().offset, 0);

    // The text read back has a lone return where "\r\n" was set, so it does not have to equal the
    // input byte for byte.
    doc->setText("a\r\nb" + TAB + "c");
    ASSERT_EQ(doc->getParagraphCount(), 2);
    EXPECT_EQ(describe(*doc->getParagraph(1)), "b|T|c");
    EXPECT_EQ(doc->getText(), "a" + CR + "b" + TAB + "c");

    // A return at the end opens an empty last paragraph, which is what lets the text come back
    // with its final return.
    doc->setText("x" + CR);
    EXPECT_EQ(texts(), (QStringList{"x", ""}));
    EXPECT_EQ(doc->getText(), "x" + CR);
}

TEST_F(FTDocumentTextTest, SetTextGivesTheParagraphsOfThePreparedText) {
    // Whatever line ends and control characters a text holds, and wherever they stand in a long line,
    // its paragraphs are those of the text prepared as typing would.
    const QString ctl(QChar(1));
    const QString longLine = QStringLiteral("abcdefghijklmno");
    for (const QString& text :
         {QStringLiteral("a\nb\rc\r\nd"), QStringLiteral("\n\n"), QStringLiteral("\r\n"), ctl,
          ctl + ctl + "\r", "\r" + ctl, "a" + ctl + "b\n" + ctl + "c" + TAB + ctl,
          "abcdefg\r\n" + longLine + "\r\n" + longLine, longLine + ctl + longLine + "\n" + ctl,
          QStringLiteral("a\r\r\nb\n\rc")}) {
        SCOPED_TRACE(text.toStdString());
        doc->setText(text);
        // The expected result comes from the function that prepares text, so the test holds
        // setText to the same rules without repeating them. The split keeps empty parts, so
        // returns side by side must give empty paragraphs.
        const QString prepared = FTUtilities::prepareText(text);
        EXPECT_EQ(texts(), prepared.split(CR));
        EXPECT_EQ(doc->getText(), prepared);
    }
}

TEST_F(FTDocumentTextTest, RangeText) {
    setParagraphs({"abc", "def", "ghi"});
    EXPECT_EQ(doc->getText(at(0, 1), at(0, 1)), "");
    EXPECT_EQ(doc->getText(at(0, 1), at(0, 3)), "bc");
    // The range stops at offset 0 of the third paragraph, so it takes in the return before it but
    // none of its text.
    EXPECT_EQ(doc->getText(at(1, 0), at(2, 0)), "def" + CR);
    EXPECT_EQ(doc->getText(at(0, 2), at(2, 1)), "c" + CR + "def" + CR + "g");
    // The paragraphs have indexes 0 to 2, so index 3 is absent and the result is empty. A cleared
    // offset, below, gives the same.
    EXPECT_EQ(doc->getText(FTInsertionOffset(doc.get(), 0, 0, false), at(3, 0)), "");
    FTInsertionOffset unset(doc.get());
    unset.clear();
    EXPECT_EQ(doc->getText(unset, at(1, 0)), "");
}

TEST_F(FTDocumentTextTest, RtfOfAnEmptyRangeStillCarriesThePageSetUp) {
    setParagraphs({"abc"});
    doc->setPageSize(5.0, 7.0);
    const QString rtf = doc->getRTF(at(0, 1), at(0, 1));
    EXPECT_TRUE(rtf.startsWith("{\\rtf"));
    // RTF measures paper in twips, 1440 to the inch, so a width of 5.0 is written as 5 x 1440 =
    // 7200.
    EXPECT_TRUE(rtf.contains("\\paperw7200"));
    EXPECT_FALSE(rtf.contains("abc"));
    EXPECT_TRUE(doc->getRTF().contains("abc"));
}
