/*
 * Tests moveToPage, which turns a page number into a value of the control's vertical scroll bar.
 * The fixture lends its own bar to the control before each test and takes it back afterwards. The
 * parameterized test moves once per case and reads what the bar received. The two plain tests
 * check that a move leaves the caret and the selection alone and that a control without a bar is
 * accepted.
 */
#include "SelectionTestSupport.h"

#include <climits>

// Scrolling the control's vertical bar to a page. A page-view page is 792 pixels high (11 inches at
// 72 per inch) with a gap of 10 pixels between pages.

namespace {

struct PageCase {
    int page;
    double scale;
    int maximum;
    int expected;
};

} // namespace

class MoveToPageTest : public SelectionTest, public ::testing::WithParamInterface<PageCase> {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        control.mode = 0; // page view
        doc->setPageSize(8.5, 11.0);
        control.vScrollbar = &bar;
    }
    void TearDown() override {
        // The bar is destroyed before the base fixture's members, so the control must not keep
        // pointing at it.
        control.vScrollbar = nullptr;
        SelectionTest::TearDown();
    }
    HeadlessScrollbar bar;
};

TEST_P(MoveToPageTest, SetsTheBarToThePageTopWithinItsRange) {
    const PageCase c = GetParam();
    control.scale = c.scale;
    bar.maximum = c.maximum;
    // 77 is no case's expected value, so a case that expects 0 passes only if the bar was really
    // written.
    bar.value = 77;
    doc->moveToPage(c.page);
    ASSERT_EQ(bar.valuesSet.size(), 1u);
    EXPECT_EQ(bar.value, c.expected);
}

// Only the page height follows the zoom while the gap stays 10 pixels, so page 2 at zoom 2 starts
// at 2 x (792 x 2 + 10) = 3188.
INSTANTIATE_TEST_SUITE_P(Pages, MoveToPageTest,
                         ::testing::Values(PageCase{2, 1.0, 100000, 1604},     // 2 x (792 + 10)
                                           PageCase{2, 2.0, 100000, 3188},     // 2 x (1584 + 10)
                                           PageCase{1, 0.5, 100000, 406},      // 396 + 10
                                           PageCase{0, 1.0, 100000, 0},        // the top
                                           PageCase{2, 1.0, 1000, 1000},       // capped at the bottom
                                           PageCase{-3, 1.0, 100000, 0},       // no page before the first
                                           PageCase{INT_MAX, 2.0, 5000, 5000}, // no overflow
                                           PageCase{3, 1.0, -40, 0})); // document shorter than the display

TEST_F(MoveToPageTest, TheCaretAndTheSelectionStay) {
    setParagraphs({"abc", "def"});
    putCaret(1, 2);
    doc->selectSegment(at(0, 1), at(0, 2));
    const int events = control.selectionChangedEvents;
    const size_t moves = control.insertionPointChanges.size();
    bar.maximum = 100000;
    doc->moveToPage(1);
    EXPECT_EQ(bar.value, 802);
    EXPECT_EQ(po(caret()), std::make_pair(1, 2));
    EXPECT_EQ(po(range().first), std::make_pair(0, 1));
    EXPECT_EQ(po(range().second), std::make_pair(0, 2));
    EXPECT_EQ(control.selectionChangedEvents, events);
    EXPECT_EQ(control.insertionPointChanges.size(), moves);
}

TEST_F(MoveToPageTest, WithoutABarNothingHappens) {
    control.vScrollbar = nullptr;
    putCaret(0, 0);
    const size_t moves = control.insertionPointChanges.size();
    doc->moveToPage(2);
    EXPECT_EQ(control.insertionPointChanges.size(), moves);
}
