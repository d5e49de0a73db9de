// The page: its slices, the continuous page's block table and positions, hit testing and the page's
// begin and end positions.

#include "PagesTestSupport.h"

namespace {

TEST_F(PagesTest, BlockTableOfTwentySixSlices) {
    setLines(26);
    FTPage& pg = page(0);
    ASSERT_EQ(pg.getParagraphCount(), 26);
    EXPECT_EQ(pg.computePositions(), 260.0);
    EXPECT_EQ(pg.getPositions(), (std::vector<int>{0, 250}));
    // The top margin of one inch comes first.
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(pg.getParagraph(i)->getYPosition(), 72.0 + 10 * i) << "slice " << i;

    double base = -1.0;
    EXPECT_EQ(pg.findPositionSlot(255, base), 1);
    EXPECT_EQ(base, 250.0);
    EXPECT_EQ(pg.findPositionSlot(100, base), 0);
    EXPECT_EQ(base, 0.0);

    const std::vector<std::pair<int, int>> indexes{{255, 25}, {250, 24},   {0, 0},
                                                   {-40, 0},  {10000, 25}, {11, 1}};
    for (const auto& [y, expected] : indexes)
        EXPECT_EQ(pg.findParagraphIndex(y), expected) << "y " << y;
    const std::vector<std::pair<int, int>> tops{{25, 250}, {3, 30}, {0, 0}, {24, 240}};
    for (const auto& [index, expected] : tops)
        EXPECT_EQ(pg.findParagraphPosition(index), expected) << "index " << index;
}

TEST_F(PagesTest, TwentyFiveSlicesMakeOneEntryAndAnEmptyPageAnswersZero) {
    setLines(25);
    EXPECT_EQ(page(0).getPositions(), (std::vector<int>{0}));
    FTPage empty(&control);
    EXPECT_EQ(empty.computePositions(), 0.0);
    EXPECT_EQ(empty.findParagraphIndex(100), 0);
    EXPECT_EQ(empty.findParagraphPosition(3), 0);
    EXPECT_EQ(empty.getParagraph(0), nullptr);
    EXPECT_EQ(empty.getFirstLineId(), -1);
    EXPECT_FALSE(empty.isPointBeforeParagraphs(0));
    EXPECT_FALSE(empty.isPointAfterParagraphs(0));
    EXPECT_EQ(empty.findParagraph(0, 0, 1.0, true), nullptr);
}

// The lookup of the slice under a y measures the first slice as the positions place it (without its
// space before), so that at a display scale above 1 a point in the second slice finds the second.
TEST_F(PagesTest, FindParagraphIndexAgreesWithThePositionsAtEveryScale) {
    setLines(3);
    for (int i = 0; i < 3; ++i) {
        paragraph(i).changeSize(20);
        paragraph(i).setBeforeSpace(1.0 / 6.0); // 12 pixels at scale 1
        paragraph(i).makeDirty();
    }
    doc->compose();
    control.displayScale = 2.0;
    FTPage& pg = page(0);
    pg.computePositions();
    EXPECT_EQ(pg.getParagraph(1)->getYPosition(), 144.0 + 40.0);
    EXPECT_EQ(pg.findParagraphIndex(40), 0);
    EXPECT_EQ(pg.findParagraphIndex(50), 1);
    EXPECT_EQ(pg.findParagraphIndex(104), 1);
    EXPECT_EQ(pg.findParagraphIndex(105), 2);

    control.displayScale = 1.0;
    pg.computePositions();
    EXPECT_EQ(pg.findParagraphIndex(25), 1);
    EXPECT_EQ(pg.findParagraphPosition(2), 20 + 32);
}

TEST_F(PagesTest, FindParagraphWalksOutFromTheRememberedRange) {
    setLines(40);
    FTPage& pg = page(0);
    pg.setNormalModeRange(10, 20);
    // Slice 5 stands at 72 + 50 .. 72 + 60.
    EXPECT_EQ(pg.findParagraph(0, 72 + 55, 1.0, true), pg.getParagraph(5));
    EXPECT_EQ(pg.findParagraph(0, 72 + 305, 1.0, true), pg.getParagraph(30));
    EXPECT_EQ(pg.findParagraph(0, 72 + 155, 1.0, true), pg.getParagraph(15));
    EXPECT_EQ(pg.findParagraph(0, 72 + 5000, 1.0, true), nullptr);
    // A range remembered from a longer page is cut at the last slice.
    pg.setNormalModeRange(30, 90);
    EXPECT_EQ(pg.findParagraph(0, 72 + 395, 1.0, true), pg.getParagraph(39));
}

TEST_F(PagesTest, SlicesLeaveTheirPageByIdOrByIndex) {
    setLines(3);
    FTPage& pg = page(0);
    FTParagraphProxy* second = pg.getParagraph(1);
    pg.removeParagraph(1);
    EXPECT_EQ(pg.getParagraphCount(), 2);
    EXPECT_EQ(paragraph(1).getProxyItemCount(), 0) << "the slice was cleared";
    for (int k = 0; k < pg.getParagraphCount(); ++k)
        EXPECT_NE(pg.getParagraph(k), second);
    pg.removeProxy(-5);
    EXPECT_EQ(pg.getParagraphCount(), 2);
    pg.removeParagraph(7);
    EXPECT_EQ(pg.getParagraphCount(), 2);
    EXPECT_EQ(pg.getPageLineCount(), 2);
    EXPECT_EQ(pg.getFirstLineId(), paragraph(0).getLine(0)->getId());
}

TEST_F(PagesTest, ClearingAParagraphTakesItsSliceOffThePage) {
    setLines(4);
    paragraph(2).clearProxies(-1);
    EXPECT_EQ(page(0).getParagraphCount(), 3);
    EXPECT_TRUE(pagesMatchSlices());
}

// A slice answers to its paragraph's document, not to whichever document the control holds when the
// slice is made: composed while the control holds another document, the slices still leave their
// own page when their paragraph lets them go, and draw and hit-test in their own document's column.
TEST_F(PagesTest, SlicesBelongToTheirParagraphsDocumentWhateverTheControlHolds) {
    setLines(6);
    FTDocument other(&control, QColor(128, 128, 128));
    other.setMargins(3.0, 0.0, 3.0, 0.0);
    control.document = &other;
    doc->markAllParagraphsDirty();
    doc->markAllPagesDirty();
    doc->compose();
    ASSERT_TRUE(pagesMatchSlices());

    paragraph(2).clearProxies(-1);
    EXPECT_EQ(page(0).getParagraphCount(), 5) << "the slice stayed on its page";
    EXPECT_TRUE(pagesMatchSlices());

    control.makeDisplay(300, 200);
    doc->draw(0, 0, control.getDisplayHeight());
    FTParagraphProxy* slice = page(0).getParagraph(2);
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(slice->getParent(), &paragraph(3));
    EXPECT_EQ(slice->getDocument(), doc.get());
    EXPECT_EQ(slice->getXPosition(), 72.0) << "drawn in another document's column";
    bool lineStart = false;
    EXPECT_EQ(slice->findOffset(72 + 12, static_cast<int>(slice->getYPosition()) + 5, 0, -1, lineStart), 1);
    control.document = doc.get();
}

// A paragraph split over pages lets go of its slices from a page on: those leave their pages, the
// ones before stay in order on theirs.
TEST_F(PagesTest, ClearingASplitParagraphFromAPageOnKeepsTheSlicesBefore) {
    usePageView(100.0, 50.0);
    setParagraphs({QStringLiteral("p0"), QStringLiteral("aaaa ").repeated(28), QStringLiteral("p2")});
    FTParagraph& split = paragraph(1);
    ASSERT_GE(split.getProxyItemCount(), 3);
    std::vector<FTParagraphProxy*> before;
    for (int k = 0; k < split.getProxyItemCount(); ++k) {
        FTParagraphProxy* slice = split.getProxyItem(k)->asProxy();
        if (slice->getPage() < 2)
            before.push_back(slice);
    }
    ASSERT_FALSE(before.empty());
    split.clearProxies(2);
    std::vector<FTParagraphProxy*> kept;
    for (int k = 0; k < split.getProxyItemCount(); ++k)
        kept.push_back(split.getProxyItem(k)->asProxy());
    EXPECT_EQ(kept, before);
    EXPECT_TRUE(pagesMatchSlices());
}

TEST_F(PagesTest, BeginAndEndOffsetsOfPagesThatSplitParagraphs) {
    // Ten characters to the line, five lines to the page.
    usePageView(100.0, 50.0);
    setParagraphs({QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("p2"),
                   QStringLiteral("abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi")});
    ASSERT_EQ(paragraph(3).getLineCount(), 6);
    ASSERT_EQ(slices(3), (std::vector<SliceSpan>{{0, 0, 0, 30.0}, {1, 1, 4, 0.0}, {2, 5, 5, 0.0}}));

    // Page 0 ends inside paragraph 3's first line, before its last character; page 1 begins at its
    // second line; page 2 ends at the paragraph's end.
    const FTInsertionOffset end0 = page(0).getEndOffset();
    EXPECT_EQ(end0.paragraph, 3);
    EXPECT_EQ(end0.offset, 9);
    const FTInsertionOffset begin1 = page(1).getBeginOffset();
    EXPECT_EQ(begin1.paragraph, 3);
    EXPECT_EQ(begin1.offset, 10);
    EXPECT_FALSE(begin1.bias);
    EXPECT_EQ(page(1).getEndOffset().offset, 49);
    EXPECT_EQ(page(2).getEndOffset().offset, paragraph(3).getLength());

    page(1).setInsertionPointToEnd(true);
    EXPECT_EQ(doc->getInsertionOffset().paragraph, 3);
    EXPECT_EQ(doc->getInsertionOffset().offset, 10);
}

// A page without slices stands where the text before it ends, and at the document's start when no
// page before it holds text.
TEST_F(PagesTest, AnEmptyPageHasTheEndOfTheTextBeforeIt) {
    usePageView(100.0, 50.0);
    setLines(7);
    ASSERT_EQ(doc->getNumberOfPages(), 2);
    auto extra = doc->addNewPage(2, false);
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->getParagraphCount(), 0);
    const FTInsertionOffset begin = extra->getBeginOffset();
    const FTInsertionOffset end = extra->getEndOffset();
    EXPECT_EQ(begin.paragraph, 6);
    EXPECT_EQ(begin.offset, 2);
    EXPECT_EQ(end.paragraph, 6);
    EXPECT_EQ(end.offset, 2);

    FTPage lone(&control);
    EXPECT_EQ(lone.getBeginOffset().paragraph, 0);
    EXPECT_EQ(lone.getBeginOffset().offset, 0);
    EXPECT_EQ(lone.getEndOffset().paragraph, 0);
}

TEST_F(PagesTest, MarkingTheShownSlicesDirtyStopsAtTheLastSlice) {
    setLines(6);
    FTPage& pg = page(0);
    pg.setNormalModeRange(3, 40);
    pg.markVisibleNormalModeParagraphsDirty();
    EXPECT_EQ(doc->getDirtyIndexes(), (QList<int>{3, 4, 5}));
    doc->compose();
    pg.markAllParagraphsDirty();
    EXPECT_EQ(doc->getDirtyIndexes().size(), 6);
}

// A printed page keeps its slices apart from the continuous page's slots: asked the same things
// about the same slices, before and after slices leave it, both answer alike.
TEST_F(PagesTest, APrintedPageAnswersAsTheContinuousPageDoes) {
    struct Answers {
        std::vector<int> paragraphs;
        int lines;
        bool firstLineIsTheFirstSlices;
        std::vector<int> positions;
        int indexAt25;
        int positionOf3;
        std::pair<int, int> begin;
        std::pair<int, int> end;
        bool operator==(const Answers&) const = default;
    };
    // The two documents hold different paragraph objects: slices are told apart by their paragraph's
    // index.
    auto ask = [](FTPage& pg) {
        Answers a;
        for (int k = 0; k < pg.getParagraphCount(); ++k)
            a.paragraphs.push_back(pg.getParagraph(k)->getParent()->getAbsoluteIndex());
        a.lines = pg.getPageLineCount();
        const FTParagraphProxy* first = pg.getParagraph(0);
        a.firstLineIsTheFirstSlices =
            first && pg.getFirstLineId() == first->getParent()->getLine(first->getLineStart())->getId();
        a.positions = pg.getPositions();
        a.indexAt25 = pg.findParagraphIndex(25);
        a.positionOf3 = pg.findParagraphPosition(3);
        a.begin = {pg.getBeginOffset().paragraph, pg.getBeginOffset().offset};
        a.end = {pg.getEndOffset().paragraph, pg.getEndOffset().offset};
        return a;
    };
    // Each step takes slices off the page, then both pages are asked again.
    const std::vector<std::function<void(FTPage&)>> steps{
        [](FTPage&) {},
        [](FTPage& pg) { pg.removeParagraph(0); },
        [](FTPage& pg) { pg.removeProxy(pg.getParagraph(pg.getParagraphCount() - 1)->getProxyId()); },
        [](FTPage& pg) { pg.removeProxy(pg.getParagraph(1)->getProxyId()); },
        [](FTPage& pg) { pg.removeParagraph(2); },
        [](FTPage& pg) { pg.removeProxy(-5); },
    };
    std::vector<Answers> continuous;
    setLines(8);
    ASSERT_EQ(page(0).getParagraphCount(), 8);
    for (const auto& step : steps) {
        step(page(0));
        continuous.push_back(ask(page(0)));
    }
    // The fixture's page was made outside page view: pagination makes a printed one.
    usePageView(200.0, 200.0);
    doc->clearPages();
    setLines(8);
    ASSERT_EQ(doc->getNumberOfPages(), 1);
    ASSERT_EQ(page(0).getParagraphCount(), 8);
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i](page(0));
        const Answers printed = ask(page(0));
        EXPECT_TRUE(printed == continuous[i])
            << "step " << i << ": " << printed.paragraphs.size() << " slices, "
            << continuous[i].paragraphs.size() << " on the continuous page";
    }
}

// A printed page that a change of view keeps as the only page becomes the continuous page: the
// paragraphs' new slices go into the slots of their old ones and are placed one below the other.
TEST_F(PagesTest, APrintedPageBecomesTheContinuousPageInPlace) {
    usePageView(200.0, 200.0);
    doc->clearPages();
    setLines(6);
    ASSERT_EQ(doc->getNumberOfPages(), 1);
    const FTPage* printed = doc->getPage(0).get();

    control.mode = NormalViewMode;
    doc->markAllParagraphsDirty();
    doc->compose();
    ASSERT_EQ(doc->getNumberOfPages(), 1);
    EXPECT_EQ(doc->getPage(0).get(), printed) << "the page was made anew, not filled in place";
    FTPage& pg = page(0);
    ASSERT_EQ(pg.getParagraphCount(), 6);
    EXPECT_EQ(pg.getVacantSlotCount(), 0);
    EXPECT_TRUE(pg.positionsCurrent());
    EXPECT_EQ(pg.getTotalHeight(), 60.0);
    for (int i = 0; i < 6; ++i) {
        FTParagraphProxy* slice = pg.getParagraph(i);
        ASSERT_NE(slice, nullptr) << "slot " << i;
        EXPECT_EQ(slice->getParent(), &paragraph(i));
        EXPECT_FALSE(slice->holdsPlace());
        EXPECT_EQ(slice->getYPosition(), 10.0 * i) << "slot " << i;
    }
    EXPECT_EQ(pg.findParagraphIndex(35), 3);
    EXPECT_TRUE(pagesMatchSlices());

    // And back: the page, now the continuous page's, is filled with placed slices again.
    control.mode = PageViewMode;
    doc->markAllParagraphsDirty();
    doc->markAllPagesDirty();
    doc->compose();
    ASSERT_EQ(page(0).getParagraphCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(page(0).getParagraph(i)->holdsPlace()) << "slot " << i;
    EXPECT_TRUE(pagesMatchSlices());
}

} // namespace
