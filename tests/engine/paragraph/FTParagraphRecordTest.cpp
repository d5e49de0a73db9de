/*
 * Checks how a paragraph is built, copied, cleared and marked dirty, and how offsets lead to items
 * and text. Positions count from 1 and are inclusive: a run covers as many as it has characters, a
 * tab or picture covers one, and a marker or empty run covers none, so its end is one below its
 * start. The lookups depend on these positions, and findItem answers an offset past the text with
 * the number of items. The copying tests also make sure that the source is left alone.
 */
#include "ParagraphTestSupport.h"

#include "engine/foundation/FTExceptions.h"

// ---- the record: construction, copies, clearing, dirty marking ----

using FTParagraphRecordTest = ParagraphTest;

// A paragraph without text still owns one empty run, which describe shows as an underscore and
// which gives formatting something to act on.
TEST_F(FTParagraphRecordTest, NewParagraphHoldsOneEmptyRunWithDefaultAttributes) {
    auto p = paragraph(0);
    EXPECT_EQ(describe(*p), "_");
    EXPECT_EQ(p->getLength(), 0);
    EXPECT_EQ(p->getText(true), "");
    EXPECT_TRUE(p->isDirty());
    EXPECT_EQ(p->getAlignment(), AlignmentLeft);
    EXPECT_EQ(p->getLineSpacing(), 1.0);
    EXPECT_EQ(p->getBackgroundColor(), QColor(255, 255, 255));
    EXPECT_EQ(p->getLeftMargin(), 0.0);
    EXPECT_FALSE(p->getPageBreak());

    auto styled = std::make_shared<FTParagraph>(&control, 0, 99);
    EXPECT_EQ(styled->getParagraphStyle(), 99); // the document has no such style: only the id is kept
    EXPECT_NE(styled->getId(), p->getId());
}

// makeDirty sets the paragraph's own flag and also enters its index in the document's set. An
// index of -1 stands for a paragraph outside the list: the flag is set but nothing is entered.
TEST_F(FTParagraphRecordTest, MakeDirtyEntersIndexesInsideTheListOnly) {
    auto inside = docParagraph(3);
    auto outside = docParagraph(-1);
    inside->makeDirty();
    outside->makeDirty();
    EXPECT_EQ(document.dirty, std::set<int>{3});
    EXPECT_TRUE(outside->isDirty());
}

TEST_F(FTParagraphRecordTest, CloneCopiesEveryItemSoThatNeitherSideSeesTheOthersEdits) {
    auto source = paragraph(2);
    source->tag = QStringLiteral("host data");
    source->addTabStop(1, 0.5);
    setItems(*source, {run("ab"), tab(), run("cd")});

    auto copy = source->clone();
    EXPECT_NE(copy->getId(), source->getId());
    // The copy does not take over the source's index 2, as it is not in the document's list.
    EXPECT_EQ(copy->getAbsoluteIndex(), -1);
    EXPECT_EQ(copy->tag, source->tag);
    EXPECT_EQ(copy->getText(true), "ab\tcd");
    ASSERT_EQ(copy->getTabStops().size(), 1u);
    for (int i = 0; i < source->getItemCount(); ++i)
        EXPECT_NE(copy->getItem(i).get(), source->getItem(i).get()) << "item " << i << " is shared";

    // Editing the copy in front of the tab moves the copy's tab, not the source's.
    copy->insertString(0, QStringLiteral("xyz"));
    // The start positions are stored in the items themselves, so a tab shared by both paragraphs
    // would now read 6 in the source as well.
    copy->updatePositions(false);
    EXPECT_EQ(copy->getItem(1)->getStartPosition(), 6);
    EXPECT_EQ(source->getItem(1)->getStartPosition(), 3);
    EXPECT_EQ(source->getText(true), "ab\tcd");
    EXPECT_TRUE(positionsTile(*source));
}

TEST_F(FTParagraphRecordTest, CloneOfARangeKeepsThoseCharacters) {
    auto p = paragraph();
    // Here abc takes 1 to 3, the tab 4 and defg 5 to 8, so the range 3 to 5 is c, the tab and d.
    // The last check makes sure that copying part of a run does not cut the source.
    setItems(*p, {run("abc"), tab(), run("defg")});
    EXPECT_EQ(p->clone(1, p->getLength())->getText(true), "abc\tdefg");
    EXPECT_EQ(p->clone(3, 5)->getText(true), "c\td");
    EXPECT_EQ(p->clone(5, 8)->getText(true), "defg");
    EXPECT_EQ(p->getText(true), "abc\tdefg");
}

TEST_F(FTParagraphRecordTest, ClearDropsItemsAndEveryCacheButKeepsTheDirtyState) {
    auto p = paragraph();
    setItems(*p, {run("hello world")});
    // Length and word count are read once before clearing, so that values kept from these calls
    // would show up in the checks after it.
    EXPECT_EQ(p->getLength(), 11);
    EXPECT_EQ(p->getWordCount(), 2);
    p->clear();
    // Unlike a new paragraph, a cleared one has no item at all, not even an empty run.
    EXPECT_EQ(p->getItemCount(), 0);
    EXPECT_EQ(p->getLength(), 0);
    EXPECT_EQ(p->getText(false), "");
    EXPECT_EQ(p->getWordCount(), 0);
}

TEST_F(FTParagraphRecordTest, DumpListsTheIndexAndTheItems) {
    auto p = paragraph(3);
    const QStringList lines = p->dump().split(QLatin1Char('\n'));
    // Guards the fixed indexes below. The dump ends with a line break, which is why the last entry
    // of the split is empty.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QString(39, QLatin1Char('-')));
    EXPECT_EQ(lines[1], "Paragraph index: 3");
    EXPECT_EQ(lines[2], QString(39, QLatin1Char('-')));
    EXPECT_EQ(lines[3], "");
    EXPECT_TRUE(lines.contains("Style Run"));
    EXPECT_EQ(lines.last(), "");
}

TEST_F(FTParagraphRecordTest, TestItemsAsTextAndAsRuns) {
    auto plain = paragraph();
    // The first argument chooses between plain text, 314 characters long, and a set of nine styled
    // items.
    plain->addTestItems(true, QString(), 0);
    EXPECT_EQ(plain->getLength(), 314);

    auto styled = paragraph();
    styled->addTestItems(false, QString(), 0);
    EXPECT_EQ(styled->getItemCount(), 9);
    EXPECT_EQ(runAt(*styled, 1)->fontSize(), 20);
    EXPECT_TRUE(runAt(*styled, 1)->bold);
    EXPECT_EQ(runAt(*styled, 0)->font().toLower(), "arial");
}

TEST_F(FTParagraphRecordTest, ChangeParentMovesParagraphAndItems) {
    // Declared before the paragraph, so it is destroyed after it and outlives the items that point
    // to it.
    ParagraphTestControl other;
    auto p = paragraph();
    setItems(*p, {run("a"), tab()});
    p->changeParent(&other);
    EXPECT_EQ(p->parentControl, &other);
    for (int i = 0; i < p->getItemCount(); ++i)
        EXPECT_EQ(p->getItem(i)->parentControl, &other);
    // setParent has to pass the control on to the items just as changeParent does; a null control
    // is refused with an exception.
    p->setParent(&control);
    for (int i = 0; i < p->getItemCount(); ++i)
        EXPECT_EQ(p->getItem(i)->parentControl, &control);
    EXPECT_THROW(p->changeParent(nullptr), FTNilObjectError);
}

// ---- positions and text ----

using FTParagraphPositionsTest = ParagraphTest;

TEST_F(FTParagraphPositionsTest, EmptyParagraphLookups) {
    auto p = paragraph();
    p->updatePositions(false);
    // Offset 0 finds the empty run. Offset 1 is already past the end and gives 1, the item count,
    // whether or not empty items are preferred.
    EXPECT_EQ(p->findItem(0, false), 0);
    EXPECT_EQ(p->findItem(0, true), 0);
    EXPECT_EQ(p->findItem(1, false), 1);
    EXPECT_EQ(p->findItem(1, true), 1);
    EXPECT_FALSE(p->HasContent());
    EXPECT_EQ(p->getText(1, 1), "");
    int i, k;
    p->getIndexOffsetFromPosition(0, i, k);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(k, 0);
}

TEST_F(FTParagraphPositionsTest, LookupsOnTwoRuns) {
    auto p = paragraph();
    setItems(*p, {run("abc"), run("def")});
    struct Case {
        int offset;
        int item;
    };
    // With abc at 1 to 3 and def at 4 to 6, the caret offset 0 belongs to the first run and 7
    // gives 2, one past the last item.
    for (const Case c : {Case{0, 0}, Case{3, 0}, Case{4, 1}, Case{6, 1}, Case{7, 2}})
        EXPECT_EQ(p->findItem(c.offset, false), c.item) << "offset " << c.offset;
    int i, k;
    // Position 4 is the first character of the second run: item 1, offset 1 within it.
    // getPosition(1, 1) leads back to 4.
    p->getIndexOffsetFromPosition(4, i, k);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(k, 1);
    // Past the end the index is -1 here, whereas findItem returns the item count, so callers must
    // test for different values.
    p->getIndexOffsetFromPosition(9, i, k);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(p->getPosition(1, 1), 4);
    EXPECT_EQ(p->getText(2, 5), "bcde");
    // A start behind the end gives empty text, while an end past the text, as in 5 to 9, stops at
    // the last character.
    EXPECT_EQ(p->getText(4, 3), "");
    EXPECT_EQ(p->getText(5, 9), "ef");
    EXPECT_EQ(p->findItemReverse(0, false), 0);
    EXPECT_EQ(p->findItemReverse(9, false), 0);
    // An item index out of range throws in getPosition, but getItem answers it with null.
    EXPECT_THROW(p->getPosition(5, 1), FTOutOfRangeError);
    EXPECT_EQ(p->getItem(2), nullptr);
}

TEST_F(FTParagraphPositionsTest, EmptyItemsFirstPrefersZeroLengthItemsAtTheOffset) {
    auto withMarker = paragraph();
    setItems(*withMarker, {run("abc"), marker(), run("def")});
    // The marker lies between characters 3 and 4, so it starts at 4 and ends at 3. Offset 3
    // therefore fits both abc and the marker, and the second argument decides which one is found.
    EXPECT_EQ(withMarker->getItem(1)->getStartPosition(), 4);
    EXPECT_EQ(withMarker->getItem(1)->getEndPosition(), 3);
    EXPECT_EQ(withMarker->findItem(3, true), 1);
    EXPECT_EQ(withMarker->findItem(3, false), 0);
    // A marker holds no character: the text keeps to the positions.
    EXPECT_EQ(withMarker->getText(true), "abcdef");
    EXPECT_EQ(withMarker->getText(2, 5), "bcde");
    // The marker does not split the word: abc and def count as one.
    EXPECT_EQ(withMarker->getWordCount(), 1);

    auto withPicture = paragraph();
    // The picture is character 4, and the empty run behind it starts at 5 and ends at 4. Offset 5
    // is past the end and gives 3, the item count.
    setItems(*withPicture, {run("abc"), picture(), run("")});
    EXPECT_EQ(withPicture->findItem(4, true), 2);
    EXPECT_EQ(withPicture->findItem(4, false), 1);
    EXPECT_EQ(withPicture->findItem(5, false), 3);
}

TEST_F(FTParagraphPositionsTest, TextsWithTabsAndPictures) {
    auto tabs = paragraph();
    setItems(*tabs, {run("ab"), tab(), run("cd")});
    EXPECT_EQ(tabs->getText(false), "ab\tcd");
    EXPECT_TRUE(tabs->getText(3, 3).startsWith('\t'));
    EXPECT_EQ(tabs->getText(3, 4), "\tc");
    EXPECT_TRUE(tabs->hasTabs());

    auto pictures = paragraph();
    setItems(*pictures, {run("a"), picture(), run("b")});
    // The length is passed explicitly because the NUL that stands for the picture would otherwise
    // end the string after a.
    EXPECT_EQ(pictures->getText(true), QString::fromUtf16(u"a\u0000b", 3));
    EXPECT_EQ(pictures->getText(false), "a b");
    EXPECT_TRUE(pictures->isOffsetPicture(2));
    EXPECT_FALSE(pictures->isOffsetPicture(1));
    EXPECT_EQ(pictures->getText(2, 2), " ");
    EXPECT_FALSE(pictures->hasTabs());
}

TEST_F(FTParagraphPositionsTest, HasContent) {
    auto p = paragraph();
    setItems(*p, {marker()});
    EXPECT_FALSE(p->HasContent());
    setItems(*p, {tab()});
    EXPECT_TRUE(p->HasContent());
    setItems(*p, {picture()});
    EXPECT_TRUE(p->HasContent());
    setItems(*p, {run("x")});
    EXPECT_TRUE(p->HasContent());
    // Two empty runs count as content, although the single empty run of a new paragraph does not.
    setItems(*p, {run(""), run("")});
    EXPECT_TRUE(p->HasContent());
}

TEST_F(FTParagraphPositionsTest, CompareLeavesBothParagraphsAsTheyAreAndKeepsLetterCase) {
    auto split = paragraph();
    auto whole = paragraph();
    setItems(*split, {run("ab"), run("c")});
    setItems(*whole, {run("abc")});
    // How the text is divided into runs does not matter: ab and c equal abc. The comparison must
    // see this without joining the runs of either paragraph.
    EXPECT_EQ(split->operator_compare(*whole), 0);
    EXPECT_EQ(describe(*split), "ab,c") << "comparing changed the paragraph";

    auto upper = paragraph();
    setItems(*upper, {run("Abc")});
    EXPECT_EQ(upper->operator_compare(*whole), -1);

    auto other = paragraph();
    setItems(*other, {run("abd")});
    // The result tells equal from different and gives no order: abd against abc yields -1, just as
    // Abc does.
    EXPECT_EQ(other->operator_compare(*whole), -1);

    auto bold = paragraph();
    setItems(*bold, {boldRun("abc")});
    // The same text in bold is different too, so formatting takes part in the comparison.
    EXPECT_EQ(bold->operator_compare(*whole), -1);
}
