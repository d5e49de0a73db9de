/*
 * Exercises a document position made of a paragraph, an offset and a bias: stepping by a count,
 * distance, comparison, clamping and moves in place. The positions work on a fake document of four
 * short paragraphs, one of them empty, so that steps cross paragraph ends quickly. Most results
 * are compared through dump(), which prints the three values in that order. Stepping yields an
 * optional and leaves the receiver alone, while set() and the move methods change the position
 * itself.
 */
#include "engine/foundation/FTInsertionOffset.h"
#include "engine/foundation/FTExceptions.h"

#include "support/FakeDocument.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Four paragraphs of lengths 3, 2, 0 and 1.
class PositionTest : public ::testing::Test {
protected:
    FakeDocument doc{{3, 2, 0, 1}};

    // The constructor keeps the numbers as given, even a missing paragraph or an offset past the
    // end, which several tests rely on. Clamping belongs to set().
    FTInsertionOffset at(int paragraph, int offset, bool bias = false) {
        return FTInsertionOffset(&doc, paragraph, offset, bias);
    }
};

struct MoveCase {
    int paragraph, offset, count;
    int wantParagraph, wantOffset;
    bool wantBias;
};

TEST_F(PositionTest, MovingByACountWalksAcrossParagraphEnds) {
    // Crossing a paragraph end costs one step: (0, 3) + 4 passes (1, 0), (1, 1) and (1, 2) and
    // stops at (2, 0). A count of 0 still normalizes, so (0, 4), one past the end, becomes (1, 0),
    // and (3, 2) falls back to the document's end. The resulting bias is true exactly where the
    // offset is 0.
    const MoveCase cases[] = {
        {0, 3, 1, 1, 0, true},   {0, 3, 2, 1, 1, false},  {0, 3, 4, 2, 0, true},   {1, 2, 2, 3, 0, true},
        {0, 1, 20, 3, 1, false}, {0, 4, 0, 1, 0, true},   {1, 0, -1, 0, 3, false}, {1, 0, -2, 0, 2, false},
        {3, 0, -1, 2, 0, true},  {3, 0, -2, 1, 2, false}, {3, 1, -20, 0, 0, true}, {1, 2, 1, 2, 0, true},
        {2, 0, 1, 3, 0, true},   {3, 2, 0, 3, 1, false},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.paragraph << ", " << c.offset << ") + " << c.count);
        const FTInsertionOffset start = at(c.paragraph, c.offset);
        const auto moved = start + c.count;
        ASSERT_TRUE(moved.has_value());
        EXPECT_EQ(moved->paragraph, c.wantParagraph);
        EXPECT_EQ(moved->offset, c.wantOffset);
        EXPECT_EQ(moved->bias, c.wantBias);
        // The receiver never changes.
        EXPECT_EQ(start.paragraph, c.paragraph);
        EXPECT_EQ(start.offset, c.offset);
    }
}

TEST_F(PositionTest, SubtractingACountIsAddingItsNegation) {
    // One step back from (3, 0) is the empty paragraph (2, 0), the second is the end of paragraph
    // 1.
    const auto a = at(3, 0) - 2;
    const auto b = 2 - at(3, 0); // the count on the left gives the same position
    const auto c = at(3, 0).subtract(2);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->dump(), QStringLiteral("(1, 2, false)"));
    EXPECT_EQ(b->dump(), a->dump());
    EXPECT_EQ(c->dump(), a->dump());
    EXPECT_EQ((3 + at(0, 3))->dump(), QStringLiteral("(1, 2, false)"));
}

TEST_F(PositionTest, MovingThereAndBackReturnsToTheSamePlace) {
    for (int p = 0; p < 4; ++p) {
        for (int o = 0; o <= doc.paragraph(p).length; ++o) {
            // From (0, 0) the end of the document is nine steps away, so from there all eight
            // counts stay short of it and get checked.
            for (int n = 1; n <= 8; ++n) {
                const auto forward = at(p, o) + n;
                ASSERT_TRUE(forward);
                // A clamped move took fewer than n steps, so going back n would overshoot: (3, 0)
                // + 5 stops at (3, 1), and five steps back from there lead to (1, 0).
                if (forward->isEnd())
                    continue; // clamped at the end of the document
                const auto back = *forward - n;
                ASSERT_TRUE(back);
                EXPECT_EQ(back->paragraph, p) << p << "," << o << " n=" << n;
                EXPECT_EQ(back->offset, o) << p << "," << o << " n=" << n;
            }
        }
    }
}

TEST_F(PositionTest, MovingFromAMissingParagraphGivesNone) {
    // Three ways to have no paragraph: a cleared position, an index past the last one and no
    // document. Each gives an empty optional, not an exception.
    FTInsertionOffset unset(&doc);
    unset.clear();
    EXPECT_FALSE((unset + 1).has_value());
    EXPECT_FALSE((at(7, 0) + 1).has_value());
    EXPECT_FALSE((FTInsertionOffset(nullptr) + 1).has_value());
}

struct DistanceCase {
    int ap, ao, bp, bo, want;
};

TEST_F(PositionTest, DistanceCountsNoParagraphEndAndOneForAnEmptyParagraph) {
    // Distance is not the inverse of stepping. From (0, 0) to (3, 1) it is 3 + 2 + 1 + 1 = 7, the
    // empty paragraph counting one, though walking there takes nine steps. The end of one
    // paragraph and the start of the next are 0 apart.
    const DistanceCase cases[] = {
        {0, 1, 0, 3, -2}, {0, 3, 1, 0, 0}, {1, 1, 0, 3, 1},
        {3, 0, 1, 2, 1},  {3, 1, 0, 0, 7}, {0, 0, 3, 1, -7},
    };
    for (const DistanceCase& c : cases)
        EXPECT_EQ(at(c.ap, c.ao) - at(c.bp, c.bo), c.want)
            << "(" << c.ap << "," << c.ao << ") - (" << c.bp << "," << c.bo << ")";
}

TEST_F(PositionTest, ComparisonIgnoresBiasAndOrdersUnsetBelowEverything) {
    EXPECT_EQ(at(1, 1, true).compare(at(1, 1, false)), 0);
    EXPECT_TRUE(at(1, 1, true) == at(1, 1, false));
    EXPECT_EQ(at(1, 0).compare(at(0, 3)), 1);
    EXPECT_EQ(at(0, 2).compare(at(0, 3)), -1);
    EXPECT_TRUE(at(0, 2) < at(0, 3));

    FTInsertionOffset unset(&doc);
    unset.clear();
    FTInsertionOffset otherUnset = unset;
    // An unset or null argument gives -1 here whether the receiver is set or not. Two unset
    // positions are therefore unequal, and the sign alone does not tell which side was unset.
    EXPECT_EQ(unset.compare(otherUnset), -1);
    EXPECT_EQ(at(0, 0).compare(unset), -1);
    EXPECT_EQ(at(0, 0).compare(nullptr), -1);
    EXPECT_FALSE(unset == otherUnset);
}

TEST_F(PositionTest, SetClampsToTheDocument) {
    FTInsertionOffset p(&doc);
    p.set(1, -5);
    // set() also derives the bias: true at offset 0, false elsewhere.
    EXPECT_EQ(p.dump(), QStringLiteral("(1, 0, true)"));
    p.set(1, 1);
    EXPECT_EQ(p.dump(), QStringLiteral("(1, 1, false)"));
    p.set(9, 0); // past the last paragraph: the end of the document
    EXPECT_EQ(p.dump(), QStringLiteral("(3, 1, false)"));
    // The largest offset kept is length + 1, here 4, the place after the paragraph end.
    p.set(0, 10); // beyond length + 1
    EXPECT_EQ(p.dump(), QStringLiteral("(0, 4, false)"));
    p.set(2, 5); // any offset in an empty paragraph
    EXPECT_EQ(p.dump(), QStringLiteral("(2, 0, true)"));
    p.set(nullptr);
    EXPECT_EQ(p.dump(), QStringLiteral("(0, 0, true)"));
    // Clamping covers paragraphs past the last one, but a negative index throws.
    EXPECT_THROW(p.set(-1, 0), FTNilObjectError);
}

TEST_F(PositionTest, CloneOfAnUnsetPositionIsTheStartWithoutBias) {
    FTInsertionOffset p(&doc);
    p.clear();
    EXPECT_FALSE(p.isSet());
    EXPECT_EQ(p.getParagraphServices(), nullptr);
    const FTInsertionOffset c = p.clone();
    EXPECT_TRUE(c.isSet());
    // The bias differs from that of set(nullptr), which gives the same place with true.
    EXPECT_EQ(c.dump(), QStringLiteral("(0, 0, false)"));
}

TEST_F(PositionTest, ParagraphEndTestsFollowTheBiasInAnEmptyParagraph) {
    // Offset 0 of an empty paragraph is both its start and its end, so the bias decides: true
    // means the beginning, false the end. Exactly one of the two tests holds.
    EXPECT_TRUE(at(2, 0, true).isBeginningOfParagraph());
    EXPECT_FALSE(at(2, 0, true).isEndOfParagraph());
    EXPECT_FALSE(at(2, 0, false).isBeginningOfParagraph());
    EXPECT_TRUE(at(2, 0, false).isEndOfParagraph());
    EXPECT_TRUE(at(0, 3).isEndOfParagraph());
    EXPECT_TRUE(at(0, 0).isBeginning());
    EXPECT_TRUE(at(3, 1).isEnd());
    EXPECT_FALSE(at(3, 0).isEnd());
    // Unlike stepping, this question has no answer without a paragraph and throws.
    EXPECT_THROW(at(9, 0).isEndOfParagraph(), FTNilObjectError);
}

TEST_F(PositionTest, MovesInPlace) {
    FTInsertionOffset p = at(1, 1);
    p.moveToEndOfParagraph();
    EXPECT_EQ(p.dump(), QStringLiteral("(1, 2, false)"));
    p.moveToBeginningOfParagraph();
    EXPECT_EQ(p.dump(), QStringLiteral("(1, 0, true)"));
    p.moveToPreviousParagraph();
    EXPECT_EQ(p.dump(), QStringLiteral("(0, 3, false)"));
    p.moveToNextParagraph();
    EXPECT_EQ(p.dump(), QStringLiteral("(1, 0, true)"));
    p.moveToEnd();
    EXPECT_EQ(p.dump(), QStringLiteral("(3, 1, false)"));
    p.moveToNextParagraph(); // in the last paragraph: nothing changes
    EXPECT_EQ(p.dump(), QStringLiteral("(3, 1, false)"));
    p.moveToBeginning();
    EXPECT_EQ(p.dump(), QStringLiteral("(0, 0, true)"));
    // Writing the field directly bypasses set(), so the bias stays true from the move before. That
    // odd pair then shows that the next call touches nothing.
    p.offset = 2;
    p.moveToPreviousParagraph(); // in the first paragraph: nothing changes, not even the offset
    EXPECT_EQ(p.dump(), QStringLiteral("(0, 2, true)"));
}

TEST_F(PositionTest, RangeEndBiasesMeasureEachEndAgainstItsOwnParagraph) {
    // Both biases start out opposite to the expected ones, so the values checked must come from
    // the call. A range end at a paragraph's end gets false, one at a paragraph's start gets true.
    FTInsertionOffset start = at(0, 3, true);
    FTInsertionOffset end = at(1, 0, false);
    FTInsertionOffset::setRelativeEndBias(start, end);
    EXPECT_FALSE(start.bias);
    EXPECT_TRUE(end.bias);

    // When both ends share the one place of an empty paragraph, the start leans to the beginning
    // and the end to the end.
    FTInsertionOffset emptyStart = at(2, 0, false);
    FTInsertionOffset emptyEnd = at(2, 0, true);
    FTInsertionOffset::setRelativeEndBias(emptyStart, emptyEnd);
    EXPECT_TRUE(emptyStart.bias);
    EXPECT_FALSE(emptyEnd.bias);
}

TEST_F(PositionTest, LineBoundaries) {
    doc.paragraph(0).length = 10;
    // Lines of 6 and 4 characters put the only inner break at offset 6. The return value says
    // whether the place touches a line's edge, and the argument receives true when that edge is a
    // line's start.
    doc.paragraph(0).setLines({6, 4});
    bool atStart = false;
    EXPECT_TRUE(at(0, 0).isBetweenLines(atStart));
    EXPECT_TRUE(atStart);
    EXPECT_TRUE(at(0, 6, false).isBetweenLines(atStart)); // end of the first line
    EXPECT_FALSE(atStart);
    EXPECT_TRUE(at(0, 10, false).isBetweenLines(atStart)); // end of the last line
    EXPECT_FALSE(atStart);
    EXPECT_FALSE(at(0, 3).isBetweenLines(atStart));
    EXPECT_FALSE(at(0, 8).isBetweenLines());
}

} // namespace
