/*
 * Checks that a segment keeps its own copies of the paragraphs added to it, in order, passes a
 * parent control on to them, and refuses null paragraphs and indexes out of range. The fakes
 * record what happens to them, such as how many copies away from the source they are and where
 * they were cut, and the tests read those fields back through fake(). A last test reads back the
 * two bounds of a spell-check word.
 */
#include "engine/foundation/FTSegment.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTSpellCheckWord.h"

#include "support/FakeDocument.h"
#include "support/HeadlessControl.h"

#include <gtest/gtest.h>

namespace {

// The cast is unchecked, so it holds only while the segment's paragraphs were copied from a
// FakeParagraph.
FakeParagraph& fake(const std::shared_ptr<FTParagraphServices>& p) {
    return static_cast<FakeParagraph&>(*p);
}

TEST(FTSegmentTest, HoldsIndependentCopiesInOrder) {
    FakeDocument doc({5, 3});
    FTSegment segment;
    EXPECT_EQ(segment.getNumberOfParagraphs(), 0);
    segment.addParagraph(&doc.paragraph(0), 2, 5);
    segment.addParagraph(&doc.paragraph(1));
    segment.addParagraph(&doc.paragraph(1));
    ASSERT_EQ(segment.getNumberOfParagraphs(), 3);

    // The cut copy is itself copied once more when it is added.
    const FakeParagraph& cut = fake(segment.getParagraph(0));
    // Both bounds of a cut are included: 2 to 5 covers positions 2, 3, 4 and 5, hence a length of
    // 4.
    EXPECT_EQ(cut.length, 4);
    EXPECT_EQ(cut.original, &doc.paragraph(0));
    EXPECT_EQ(cut.generation, 2);
    EXPECT_EQ(cut.cutFirst, 2);
    EXPECT_EQ(cut.cutLast, 5);
    EXPECT_EQ(fake(segment.getParagraph(1)).generation, 1);

    EXPECT_NE(segment.getParagraph(1), segment.getParagraph(2)) << "the same paragraph twice: two copies";
    doc.paragraph(1).length = 99;
    EXPECT_EQ(fake(segment.getParagraph(1)).length, 3) << "editing the source leaves the copy alone";

    fake(segment.getParagraph(2)).length = 7;
    EXPECT_EQ(fake(segment.getParagraph(2)).length, 7) << "getParagraph hands out the fragment's own";
}

TEST(FTSegmentTest, SetParentMovesEveryParagraph) {
    FakeDocument doc({1, 1});
    HeadlessControl control;
    FTSegment segment;
    segment.setParent(&control); // empty: nothing to do
    segment.addParagraph(&doc.paragraph(0));
    segment.addParagraph(&doc.paragraph(1));
    segment.setParent(&control);
    EXPECT_EQ(fake(segment.getParagraph(0)).control, &control);
    EXPECT_EQ(fake(segment.getParagraph(1)).control, &control);
}

TEST(FTSegmentTest, Failures) {
    FTSegment segment;
    EXPECT_THROW(segment.addParagraph(nullptr), FTNilObjectError);
    // The refused null must leave no entry behind, or getParagraph(0) below would find one.
    EXPECT_EQ(segment.getNumberOfParagraphs(), 0);
    EXPECT_THROW(segment.getParagraph(0), FTOutOfRangeError);
    FakeParagraph p(2);
    segment.addParagraph(&p);
    EXPECT_THROW(segment.getParagraph(-1), FTOutOfRangeError);
    EXPECT_THROW(segment.getParagraph(1), FTOutOfRangeError);
}

TEST(FTSpellCheckWordTest, AWordAtTheStartOfAParagraph) {
    const FTSpellCheckWord word(1, 5);
    EXPECT_EQ(word.wordStart, 1);
    EXPECT_EQ(word.wordEnd, 5);
}

} // namespace
