// Page set-up in pixels, the page under a display position, page tops, the document's display length
// and the pages that show a paragraph offset; the dirty-set timers.

#include "PagesTestSupport.h"

#include "engine/document/FTDocumentTimers.h"
#include "engine/layout/modHiDPT.h"

#include <QWindow>

namespace {

// Checks how a document turns inches, scale and view mode into pixel positions, and how those
// positions lead back to pages and paragraphs. The document reads mode, scale and resolution from
// the shared control, so the tests change the control and ask again without composing. Questions
// about paragraphs need composed slices first. The timer tests call tick() by hand, which makes
// the length of a walk over the paragraphs countable.
TEST_F(PagesTest, ANewDocumentHasLetterPages) {
    control.mode = PageViewMode;
    EXPECT_DOUBLE_EQ(doc->getPageWidthLength(), 612.0);
    EXPECT_EQ(doc->getPageHeightLength(), 792);
    // Margin width and height are the inches left between the margins, here 8.5 - 2 and 11 - 2.
    EXPECT_DOUBLE_EQ(doc->getMarginWidth(), 6.5);
    EXPECT_DOUBLE_EQ(doc->getMarginHeight(), 9.0);
    EXPECT_EQ(doc->getPageSpace(), 10);
    // Page size follows the resolution, 8.5 * 144 = 1224 and 11 * 144 = 1584, while the left
    // margin reads 72.
    control.resolution = 144.0;
    EXPECT_DOUBLE_EQ(doc->getPageWidthLength(), 1224.0);
    EXPECT_EQ(doc->getPageHeightLength(), 1584);
    EXPECT_DOUBLE_EQ(doc->getLeftMarginWidth(), 72.0);
}

TEST_F(PagesTest, VisiblePagesAndPageTopsAtAPitchOf802) {
    control.mode = PageViewMode;
    // The pitch is 792 of page plus 10 of gap, so 801 is still page 0 and 802 starts page 1.
    // Positions above the document clamp to page 0.
    const std::vector<std::pair<int, int>> visible{{0, 0},    {801, 0},  {802, 1},
                                                   {2500, 3}, {-500, 0}, {1234, 1}};
    for (const auto& [y, expected] : visible)
        EXPECT_EQ(doc->findVisiblePage(y), expected) << "y " << y;
    EXPECT_EQ(doc->getPageTop(2, 1.0), 1604);
    // Only the page height is scaled, not the gap: 2 * (396 + 10) = 812.
    EXPECT_EQ(doc->getPageTop(2, 0.5), 812);

    control.scale = 1.5;
    EXPECT_EQ(doc->findVisiblePage(1198), 1);
    EXPECT_EQ(doc->getStartOfPageDistance(3), 3594);

    // Outside page view there is one page.
    control.mode = EditViewMode;
    control.scale = 1.0;
    EXPECT_EQ(doc->findVisiblePage(5000), 0);
}

// With a pitch of 1199.5 the page found under a position is the page drawn there.
TEST_F(PagesTest, FindVisiblePageKeepsTheFractionOfThePitch) {
    control.mode = PageViewMode;
    control.scale = 1.5;
    // The height is cut to 793 before scaling, but the scaled half pixel stays: 793 * 1.5 + 10 =
    // 1199.5. Page 2 therefore starts at 2399; a pitch cut to 1199 would already put 2398 on page
    // 2.
    doc->setPageSize(8.5, 793.5 / 72.0);
    ASSERT_EQ(doc->getPageHeightLength(), 793);
    EXPECT_EQ(doc->getPageTop(2, 1.5), 2399);
    EXPECT_EQ(doc->findVisiblePage(2398), 1);
    EXPECT_EQ(doc->findVisiblePage(2399), 2);
    EXPECT_EQ(doc->findVisiblePage(1199), 0);
    EXPECT_EQ(doc->findVisiblePage(1200), 1);
}

TEST_F(PagesTest, TotalLengthAndVisibility) {
    control.mode = PageViewMode;
    setLines(3);
    ASSERT_EQ(doc->getNumberOfPages(), 1);
    doc->addNewPage(1, true);
    doc->addNewPage(2, true);
    ASSERT_EQ(doc->getNumberOfPages(), 3);
    EXPECT_DOUBLE_EQ(doc->getTotalPageLength(), 2406.0);
    // Scrolled by 900, page 1 (top 802) covers -98 to 694 and meets the 600 high view. Page 0 ends
    // at -108 and page 2 starts at 704, so both miss it.
    EXPECT_TRUE(doc->isPageVisible(1, -900, 600));
    EXPECT_FALSE(doc->isPageVisible(0, -900, 600));
    EXPECT_FALSE(doc->isPageVisible(2, -900, 600));
    EXPECT_TRUE(doc->isPageVisible(1, 900, 600));

    control.mode = NormalViewMode;
    doc->setNormalViewLength(2000.0 / 72.0);
    control.scale = 2.0;
    // Above scale 1 the length itself is not enlarged: 2000 + 144 * 2 = 2288. Below 1 both parts
    // shrink: 1000 + 72 = 1072.
    EXPECT_DOUBLE_EQ(doc->getTotalPageLength(), 2288.0);
    control.scale = 0.5;
    EXPECT_DOUBLE_EQ(doc->getTotalPageLength(), 1072.0);
}

TEST_F(PagesTest, TheParagraphPageOfAnOffset) {
    usePageView(100.0, 50.0);
    setParagraphs({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                   QStringLiteral("abcdefghi abcdefghi abcdefghi")});
    // The split falls after the first line, so offset 10 is both the end of that line on page 0
    // and the start of the next on page 1.
    ASSERT_EQ(slices(3), (std::vector<SliceSpan>{{0, 0, 0, 30.0}, {1, 1, 2, 0.0}}));
    const FTParagraph& split = paragraph(3);
    struct Case {
        int offset;
        bool bias;
        int hint;
        int page;
    };
    // Bias decides the shared offset 10: false gives page 0, true page 1. The hint may be absent
    // (-1), wrong or out of range without changing the answer.
    const std::vector<Case> cases{
        {3, false, -1, 0}, {25, false, -1, 1}, {10, false, -1, 0}, {10, true, -1, 1},
        {25, false, 0, 1}, {25, false, 5, 1},  {3, false, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc->findParagraphPage(&split, c.offset, c.bias, c.hint), c.page)
            << "offset " << c.offset << " bias " << c.bias << " hint " << c.hint;
    EXPECT_EQ(doc->findPageContainingPicture(nullptr), nullptr);
    const auto lonely = picture(5, 5);
    EXPECT_EQ(doc->findPageContainingPicture(lonely.get()), nullptr);
}

TEST_F(PagesTest, HeightOffsetsInTheStackOfParagraphs) {
    setLines(3);
    paragraph(0).setBeforeSpace(0.5);
    paragraph(1).setBeforeSpace(0.25);
    paragraph(0).makeDirty();
    paragraph(1).makeDirty();
    doc->compose();
    EXPECT_EQ(doc->findParagraphHeightOffset(paragraph(0).getId()), 0);
    // The first paragraph's space before is left out, so the second starts at 10, not 46. The
    // second's own 18 pixels do count for the third.
    EXPECT_EQ(doc->findParagraphHeightOffset(paragraph(1).getId()), 10);
    EXPECT_EQ(doc->findParagraphHeightOffset(paragraph(2).getId()), 10 + 18 + 10);
    EXPECT_EQ(doc->findParagraphHeightOffset(-4), -1);
}

TEST(HiDPT, TheScalingFactorIsTheWindowsPixelRatioAndNeverFails) {
    EXPECT_EQ(modHiDPT::ScalingFactor(nullptr), 1.0f);
    QWindow window;
    EXPECT_EQ(modHiDPT::ScalingFactor(&window), static_cast<float>(window.devicePixelRatio()));
}

// ---- the timers ----

class TimerTest : public PagesTest {
protected:
    // The base set-up has to run first, because setLines works on the document it prepares. The
    // callback records each checked text and reports no misspelled words.
    void SetUp() override {
        PagesTest::SetUp();
        setLines(3);
        control.onSpellCheckParagraph = [this](const QString& text) {
            checked << text;
            return std::vector<FTSpellCheckWord>{};
        };
    }
    QStringList checked;
};

TEST_F(TimerTest, AWalkTakesOneTickPerParagraphAndOneToStop) {
    FTBaseTimer& timer = *doc->getSpellCheckTimer();
    EXPECT_FALSE(timer.isRunning());
    timer.restart();
    for (int i = 0; i < 3; ++i) {
        timer.tick();
        EXPECT_TRUE(timer.isRunning()) << "tick " << i;
    }
    EXPECT_EQ(checked, (QStringList{QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("p2")}));
    // The fourth tick finds no paragraph left; it stops the timer and puts the index back to 0.
    timer.tick();
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.getIndex(), 0);
}

TEST_F(TimerTest, RestartsDuringAWalkGiveExactlyOneMoreWalk) {
    FTBaseTimer& timer = *doc->getSpellCheckTimer();
    timer.restart();
    timer.tick();
    // Restarting in mid-walk neither cuts the walk short nor queues one walk per call. Two walks
    // of 3 + 1 ticks give 8 ticks and 6 checks.
    timer.restart();
    timer.restart();
    int ticks = 1;
    // The bound of 20 turns a timer that never stops into a failed expectation instead of a hang.
    while (timer.isRunning() && ticks < 20) {
        timer.tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 8);
    EXPECT_EQ(checked.size(), 6);
}

TEST_F(TimerTest, AKilledTimerDoesNothing) {
    FTBaseTimer& timer = *doc->getUpdateDataTimer();
    timer.restart();
    timer.kill();
    EXPECT_FALSE(timer.isRunning());
    timer.tick();
    EXPECT_FALSE(timer.isRunning());
    doc->releaseThreads();
    EXPECT_EQ(doc->getSpellCheckTimer(), nullptr);
    // With the timers released, this call must still return; the test has no other expectation of
    // it.
    doc->restartUpdateData();
}

} // namespace
