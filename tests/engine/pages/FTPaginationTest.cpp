// Page-view pagination: paragraphs placed on pages whole or split at line boundaries, page breaks,
// lines taller than a page, and rebuilding only the pages around a change.

#include "PagesTestSupport.h"

namespace {

// A paragraph of n lines at ten characters to the line.
QString linesOf(int n) {
    QStringList words;
    for (int i = 0; i < n; ++i)
        words << QStringLiteral("abcdefghi");
    return words.join(QLatin1Char(' '));
}

class PaginationTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        // Ten characters to the line, five lines of 10 pixels to the page.
        usePageView(100.0, 50.0);
    }
};

TEST_F(PaginationTest, ParagraphsFitOrSplitAtLineBoundaries) {
    struct Case {
        const char* name;
        QStringList texts;
        int paragraph;
        std::vector<SliceSpan> expected;
        int pages;
    };
    const std::vector<Case> cases{
        {"exactly the room left fits",
         {linesOf(2), linesOf(3), QStringLiteral("next")},
         1,
         {{0, 0, 2, 20.0}},
         2},
        {"the lines that fit stay, the rest runs on",
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), linesOf(4)},
         3,
         {{0, 0, 0, 30.0}, {1, 1, 3, 0.0}},
         2},
        {"longer than two pages", {linesOf(12)}, 0, {{0, 0, 3, 0.0}, {1, 4, 7, 0.0}, {2, 8, 11, 0.0}}, 3},
    };
    for (const auto& c : cases) {
        setParagraphs(c.texts);
        EXPECT_EQ(slices(c.paragraph), c.expected) << c.name;
        EXPECT_EQ(doc->getNumberOfPages(), c.pages) << c.name;
        EXPECT_TRUE(pagesMatchSlices()) << c.name;
    }
}

TEST_F(PaginationTest, AParagraphWhoseFirstLineDoesNotFitMovesWhole) {
    // A room of 55: after five lines only 5 pixels are left, less than one line.
    usePageView(100.0, 55.0);
    setParagraphs({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                   QStringLiteral("e"), linesOf(2)});
    EXPECT_EQ(slices(5), (std::vector<SliceSpan>{{1, 0, 1, 0.0}}));
    EXPECT_TRUE(pagesMatchSlices());
}

TEST_F(PaginationTest, APageBreakStartsANewPageWithoutItsSpaceBefore) {
    setParagraphs({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    paragraph(2).setPageBreak(true);
    paragraph(2).setBeforeSpace(2.0); // 144 pixels: would never fit if it counted
    paragraph(2).makeDirty();
    doc->compose();
    EXPECT_EQ(slices(2), (std::vector<SliceSpan>{{1, 0, 0, 0.0}}));
    EXPECT_EQ(doc->getNumberOfPages(), 2);
    EXPECT_TRUE(pagesMatchSlices());
}

// A line taller than a page gets a page of its own; nothing stands on an empty page before it, and
// the lines after it are placed on the next pages instead of vanishing.
TEST_F(PaginationTest, ALineTallerThanAPageGetsItsOwnPageAndNoLineIsLost) {
    setParagraphs({QStringLiteral("x"), QStringLiteral("after")});
    FTParagraph& first = paragraph(0);
    first.clearItems(-1);
    first.addObject(picture(20, 80));
    first.addText(QStringLiteral(" ") + linesOf(6));
    first.makeDirty();
    doc->compose();
    ASSERT_EQ(first.getLineCount(), 7);
    EXPECT_EQ(slices(0), (std::vector<SliceSpan>{{0, 0, 0, 0.0}, {1, 1, 4, 0.0}, {2, 5, 6, 0.0}}));
    EXPECT_EQ(slices(1), (std::vector<SliceSpan>{{2, 0, 0, 20.0}}));
    EXPECT_GT(page(0).getParagraphCount(), 0) << "no empty first page";
    EXPECT_TRUE(pagesMatchSlices());

    // Arriving below other text, the tall line goes to a fresh page and the rest follows it.
    setParagraphs({QStringLiteral("before"), QStringLiteral("x"), QStringLiteral("after")});
    FTParagraph& second = paragraph(1);
    second.clearItems(-1);
    second.addObject(picture(20, 80));
    second.addText(QStringLiteral(" ") + linesOf(2));
    second.makeDirty();
    doc->compose();
    EXPECT_EQ(slices(1), (std::vector<SliceSpan>{{1, 0, 0, 0.0}, {2, 1, 2, 0.0}}));
    EXPECT_EQ(slices(2), (std::vector<SliceSpan>{{2, 0, 0, 20.0}}));
    EXPECT_TRUE(pagesMatchSlices());
}

TEST_F(PaginationTest, PagesAfterTheLastParagraphAreDropped) {
    setLines(20);
    ASSERT_EQ(doc->getNumberOfPages(), 4);
    doc->deleteSegment(FTInsertionOffset(doc.get(), 9, 2, false), FTInsertionOffset(doc.get(), 19, 3, false));
    doc->markAllPagesDirty();
    doc->compose();
    EXPECT_EQ(doc->getParagraphCount(), 10);
    EXPECT_EQ(doc->getNumberOfPages(), 2);
    EXPECT_TRUE(pagesMatchSlices());
}

// Pages that a composition rebuilds are refilled; emptying every page first shows which ones it
// touched.
TEST_F(PaginationTest, TypingOnPageTenOfTwentyRebuildsPagesEightToTwelve) {
    setLines(100);
    ASSERT_EQ(doc->getNumberOfPages(), 20);
    ASSERT_EQ(paragraph(52).getFirstProxyPage(), 10);
    auto rebuilt = [&] {
        std::vector<int> out;
        for (int i = 0; i < doc->getNumberOfPages(); ++i) {
            if (page(i).getParagraphCount() > 0)
                out.push_back(i);
        }
        return out;
    };
    for (int i = 0; i < doc->getNumberOfPages(); ++i)
        page(i).clear();
    doc->setInsertionPoint(52, 1, false);
    doc->insertString(QStringLiteral("x"), nullptr);
    doc->compose();
    EXPECT_EQ(rebuilt(), (std::vector<int>{8, 9, 10, 11, 12}));

    // A line more: every paragraph from it on is placed again and every page from 8 on rebuilt.
    for (int i = 0; i < doc->getNumberOfPages(); ++i)
        page(i).clear();
    doc->setInsertionPoint(52, paragraph(52).getLength(), false);
    doc->insertString(QStringLiteral(" abcdefghi"), nullptr);
    doc->compose();
    ASSERT_EQ(doc->getNumberOfPages(), 21);
    std::vector<int> expected;
    for (int i = 8; i < 21; ++i)
        expected.push_back(i);
    EXPECT_EQ(rebuilt(), expected);
    EXPECT_EQ(slices(99), (std::vector<SliceSpan>{{20, 0, 0, 0.0}}));
}

TEST_F(PaginationTest, FindStartParagraphStandsJustBeforeThePage) {
    setLines(23);
    EXPECT_EQ(doc->findStartParagraph(0), 0);
    EXPECT_EQ(doc->findStartParagraph(1), 4);
    EXPECT_EQ(doc->findStartParagraph(4), 19);
    EXPECT_EQ(doc->findStartParagraph(9), 22);
}

TEST_F(PaginationTest, ComposePartialPaginatesTheWholeDocument) {
    setLines(12);
    paragraph(0).insertString(0, QStringLiteral("abcdefghi "));
    doc->composePartial();
    EXPECT_EQ(slices(0), (std::vector<SliceSpan>{{0, 0, 1, 0.0}}));
    EXPECT_EQ(slices(11), (std::vector<SliceSpan>{{2, 0, 0, 20.0}}));
    EXPECT_EQ(doc->getNumberOfPages(), 3);
    EXPECT_TRUE(pagesMatchSlices());
}

} // namespace
