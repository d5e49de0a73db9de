/*
 * Drives the caret over a fake document and a control without a window, which records each
 * reported move as a pair of old and new position. A request is clamped, compared with the
 * previous one, applied, and reported if the place changed. The caret also remembers the id of the
 * slice that shows its line, and a horizontal offset that is measured only when asked for. The
 * later tests use a paragraph split over two slices to check how that id is found, kept and
 * renewed.
 */
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTExceptions.h"

#include "support/FakeDocument.h"
#include "support/HeadlessControl.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Paragraphs of lengths 3, 2, 0 and 1; the caret reports its moves.
class CaretTest : public ::testing::Test {
protected:
    // The caret receives the addresses of the two members above it, so they must be declared
    // first: members are built in this order and destroyed in reverse.
    FakeDocument doc{{3, 2, 0, 1}};
    HeadlessControl control;
    FTInsertionPoint caret{&control, &doc, true};

    QString where() const { return caret.position().dump(); }
};

TEST_F(CaretTest, StartsAtTheDocumentStartWithoutBias) {
    // A fresh caret has bias false at (0, 0), whereas a request for that place gives true.
    EXPECT_EQ(where(), QStringLiteral("(0, 0, false)"));
    EXPECT_EQ(caret.parentControl, &control);
}

struct PlaceCase {
    int paragraph, offset;
    bool bias;
    const char* want;
};

TEST_F(CaretTest, RequestsAreClampedAndKeepTheRequestedBias) {
    // A paragraph out of range overrides the bias asked for: (9, 0, true) ends with false and (-3,
    // 2, false) with true. An offset too large keeps it. A negative paragraph is accepted here,
    // although FTInsertionOffset::set() throws for it.
    const PlaceCase cases[] = {
        {-3, 2, false, "(0, 0, true)"}, // before the document: its start
        {9, 0, true, "(3, 1, false)"},  // past the last paragraph: the end
        {0, 9, true, "(0, 4, true)"},   // beyond length + 1, with the bias asked for
        {0, -4, false, "(0, 0, true)"}, // (0, 0) always leans to the line start
        {1, 1, true, "(1, 1, true)"},   {2, 3, false, "(2, 0, false)"}, // an empty paragraph holds one place
    };
    for (const PlaceCase& c : cases) {
        // The third argument asks for the caret's horizontal offset to be measured during the
        // move; most tests leave that out.
        caret.setInsertionPoint(c.paragraph, c.offset, false, c.bias);
        EXPECT_EQ(where(), QString::fromLatin1(c.want)) << c.paragraph << ", " << c.offset;
    }
}

TEST_F(CaretTest, ReportsRealMovesWithValuesLaterMovesDoNotChange) {
    caret.setInsertionPoint(1, 1, false, false);
    ASSERT_EQ(control.insertionPointChanges.size(), 1u);
    // These names refer into the control's record, so after the second move the checks index it
    // afresh.
    const auto& [previous, current] = control.insertionPointChanges[0];
    EXPECT_EQ(previous.dump(), QStringLiteral("(0, 0, false)"));
    EXPECT_EQ(current.dump(), QStringLiteral("(1, 1, false)"));

    caret.setInsertionPoint(3, 1, false, false);
    ASSERT_EQ(control.insertionPointChanges.size(), 2u);
    // What the handler kept for the first move still says where the caret went then.
    EXPECT_EQ(control.insertionPointChanges[0].second.dump(), QStringLiteral("(1, 1, false)"));
    EXPECT_EQ(control.insertionPointChanges[1].first.dump(), QStringLiteral("(1, 1, false)"));
}

TEST_F(CaretTest, ABiasChangeAloneIsNotReported) {
    caret.setInsertionPoint(1, 1, false, false);
    // The bias differs from the last request, so the move is carried out, but positions compare
    // equal without regard to bias and the control hears nothing.
    caret.setInsertionPoint(1, 1, false, true);
    EXPECT_EQ(where(), QStringLiteral("(1, 1, true)"));
    EXPECT_EQ(control.insertionPointChanges.size(), 1u);
}

TEST_F(CaretTest, TheSameRequestAgainDoesNothing) {
    doc.paragraph(1).addProxy(5, 0, 0);
    caret.setInsertionPoint(1, 1, false, false);
    EXPECT_EQ(caret.getCurrentProxyId(), 5);
    // Any new search would now find id 9, so an id still at 5 proves that none ran.
    doc.paragraph(1).renumberProxies(9);
    caret.setBias(true); // the bias alone, behind the caret's back
    // The request is compared with the last request, not with the caret's present state. It asks
    // for bias false again and is dropped, which leaves the true set in between.
    caret.setInsertionPoint(1, 1, false, false);
    EXPECT_EQ(caret.getCurrentProxyId(), 5) << "no slice search";
    EXPECT_TRUE(caret.getBias()) << "the bias set by setBias stays";
    EXPECT_EQ(control.insertionPointChanges.size(), 1u);
}

TEST_F(CaretTest, OtherFormsOfTheMove) {
    caret.setInsertionPoint(1, 2, false, false);
    caret.setInsertionPoint(nullptr, false);
    EXPECT_EQ(where(), QStringLiteral("(0, 0, true)"));

    const FTInsertionOffset target(&doc, 3, 1, false);
    caret.setInsertionPoint(target, false);
    EXPECT_EQ(where(), QStringLiteral("(3, 1, false)"));

    // A null paragraph is ignored and the caret stays, while the bare nullptr above sends it to
    // the document start. The cast selects the overload.
    caret.setInsertionPoint(static_cast<FTParagraphServices*>(nullptr), 1, false, false);
    EXPECT_EQ(where(), QStringLiteral("(3, 1, false)"));
    caret.setInsertionPoint(&doc.paragraph(1), 1, false, true);
    EXPECT_EQ(where(), QStringLiteral("(1, 1, true)"));
}

TEST_F(CaretTest, EndOfParagraphIsAfterTheParagraphEnd) {
    caret.setInsertionPoint(0, 3, false, false);
    EXPECT_FALSE(caret.isAtEndOfParagraph());
    // The length is 3, so only offset 4 counts as the end here.
    // FTInsertionOffset::isEndOfParagraph() already says yes at 3.
    caret.setInsertionPoint(0, 4, false, false);
    EXPECT_TRUE(caret.isAtEndOfParagraph());
}

TEST_F(CaretTest, ResetUnsetsThePosition) {
    caret.setInsertionPoint(1, 1, false, false);
    caret.setCaretState(true);
    caret.reset();
    EXPECT_FALSE(caret.getCaretState());
    EXPECT_EQ(caret.getCurrentParagraph(), nullptr);
    // With no position set, the getter still hands out a usable one: the document start without
    // bias.
    EXPECT_EQ(caret.getOffset().dump(), QStringLiteral("(0, 0, false)"));
    EXPECT_FALSE(caret.isAtEndOfParagraph());
    // Even a request to measure gives 0 when there is no paragraph to measure in.
    EXPECT_DOUBLE_EQ(caret.getCaretOffset(true), 0.0);
    // The next request is taken even though it equals the last change.
    caret.setInsertionPoint(1, 1, false, false);
    EXPECT_EQ(where(), QStringLiteral("(1, 1, false)"));
}

TEST_F(CaretTest, GetOffsetIsACopy) {
    caret.setInsertionPoint(1, 1, false, false);
    FTInsertionOffset copy = caret.getOffset();
    copy.set(3, 1);
    EXPECT_EQ(where(), QStringLiteral("(1, 1, false)"));
}

// A paragraph of 10 characters in three lines (4, 3, 3) shown by two slices: lines 0-1 and line 2.
class CaretSliceTest : public ::testing::Test {
protected:
    // The caret is built before this body runs, so it starts over an empty document and must cope
    // with paragraphs added later. The lines cover offsets 0 to 4, 4 to 7 and 7 to 10. A slice is
    // given as its id, first line and last line; the second paragraph has none.
    CaretSliceTest() {
        FakeParagraph& p = doc.add(10);
        p.setLines({4, 3, 3});
        p.addProxy(21, 0, 1);
        p.addProxy(22, 2, 2);
        doc.add(0);
    }

    FakeDocument doc;
    HeadlessControl control;
    FTInsertionPoint caret{&control, &doc, false};
};

TEST_F(CaretSliceTest, FindsTheSliceThatShowsTheCaretsLine) {
    caret.setInsertionPoint(0, 2, false, false);
    EXPECT_EQ(caret.getCurrentProxyId(), 21);
    caret.setInsertionPoint(0, 8, false, false);
    EXPECT_EQ(caret.getCurrentProxyId(), 22);
    caret.setInsertionPoint(0, 7, false, false); // end of line 1
    EXPECT_EQ(caret.getCurrentProxyId(), 21);
    caret.setInsertionPoint(0, 7, false, true); // start of line 2
    EXPECT_EQ(caret.getCurrentProxyId(), 22);
    caret.setInsertionPoint(1, 0, false, true); // no slices: the id stays
    EXPECT_EQ(caret.getCurrentProxyId(), 22);
}

TEST_F(CaretSliceTest, PlacingThroughASliceCountsFromItsFirstLineAndKeepsIt) {
    FTParagraphProxyServices* second = doc.paragraph(0).getProxyItem(1);
    caret.setInsertionPoint(second, 0, false, true);
    EXPECT_EQ(caret.position().dump(), QStringLiteral("(0, 7, true)"));
    EXPECT_EQ(caret.getCurrentProxyId(), 22);

    FTParagraphProxyServices* first = doc.paragraph(0).getProxyItem(0);
    caret.setInsertionPoint(first, 7, false, false); // line 1 ends there, which the first slice shows
    EXPECT_EQ(caret.getCurrentProxyId(), 21);
    caret.setInsertionPoint(first, 9, false, false); // kept once, whichever slice holds the line
    EXPECT_EQ(caret.getCurrentProxyId(), 21);
    // Moving away first makes the request for offset 9 differ from the one before it, since a
    // repeated request is dropped.
    caret.setInsertionPoint(0, 1, false, false);
    caret.setInsertionPoint(0, 9, false, false); // the search runs again
    EXPECT_EQ(caret.getCurrentProxyId(), 22);

    // A null slice throws, unlike a null paragraph, which is ignored.
    EXPECT_THROW(caret.setInsertionPoint(static_cast<FTParagraphProxyServices*>(nullptr), 0, false, false),
                 FTNilObjectError);
}

TEST_F(CaretSliceTest, AStaleSliceIdMakesTheDocumentComposeAndSearchAgain) {
    caret.setInsertionPoint(0, 8, false, false);
    ASSERT_EQ(caret.getCurrentProxyId(), 22);
    doc.paragraph(0).renumberProxies(31); // recomposed: the slices have new ids
    FTParagraphProxyServices* slice = caret.getCurrentProxyParagraph();
    EXPECT_EQ(doc.composeCount, 1);
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(slice->getProxyId(), 32);
}

TEST_F(CaretSliceTest, MeasuresTheCaretOffsetAndHeightOnRequest) {
    caret.setInsertionPoint(0, 6, true, false);
    EXPECT_DOUBLE_EQ(caret.getCaretOffset(false), 20.0); // two characters into line 1
    caret.setInsertionPoint(0, 2, false, false);
    EXPECT_DOUBLE_EQ(caret.getCaretOffset(false), 20.0) << "kept until measured again";
    EXPECT_DOUBLE_EQ(caret.getCaretOffset(true), 20.0);
    caret.setInsertionPoint(0, 3, true, false);
    EXPECT_DOUBLE_EQ(caret.getCaretOffset(false), 30.0);

    caret.setInsertionPoint(0, 5, false, false); // line 1 of the first slice: two lines down
    EXPECT_EQ(caret.getHeightToOffset(), 32);
}

TEST(CaretWithoutParagraphs, FailsToPlace) {
    FakeDocument empty;
    HeadlessControl control;
    FTInsertionPoint caret(&control, &empty, true);
    // Building a caret over an empty document works, but a request has no last paragraph to be
    // clamped to and throws.
    EXPECT_THROW(caret.setInsertionPoint(2, 0, false, false), FTNilObjectError);
}

} // namespace
