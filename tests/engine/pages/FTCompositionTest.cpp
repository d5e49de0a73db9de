// Composition in the continuous views: the dirty set, the continuous page and its positions, the
// caret and the page list.

#include "PagesTestSupport.h"

#include "support/MeasuringOnlyMeasurer.h"

namespace {

// y positions and the block table of the continuous page, read through the page.
struct Placement {
    // One entry for each slot, in page order.
    std::vector<double> tops;
    std::vector<int> positions;
    // The defaulted comparison takes the doubles exactly, with no tolerance, so an update in place
    // has to arrive at the very same y values as a full computation.
    bool operator==(const Placement&) const = default;
};

// Copies what the page holds now and computes nothing. Take it before calling computePositions,
// which places the slices again; the copy then still shows the earlier state.
Placement placement(FTPage& pg) {
    Placement out;
    for (int i = 0; i < pg.getParagraphCount(); ++i)
        out.tops.push_back(pg.getParagraph(i)->getYPosition());
    out.positions = pg.getPositions();
    return out;
}

// No paragraph is dirty here, so page and slices must stay the same objects, while positions and
// length are still worked out afresh.
TEST_F(PagesTest, CompositionWithoutDirtyParagraphsKeepsThePageAndMeasuresTheLengthAgain) {
    setLines(5);
    FTPage* before = doc->getPage(0).get();
    FTParagraphProxy* slice = page(0).getParagraph(2);
    doc->setTopMargin(2.0);
    // Wiping the stored length means the value checked below can only come from this composition:
    // five lines of 10 pixels, 50 / 72 inches.
    doc->setNormalViewLength(0.0);
    doc->compose();
    EXPECT_EQ(doc->getPage(0).get(), before);
    EXPECT_EQ(page(0).getParagraph(2), slice);
    EXPECT_DOUBLE_EQ(doc->getNormalViewPageHeight(), 50.0 / 72.0);
    // Two inches of margin are 144 pixels, and the two lines above slice 2 add 20, which gives
    // 164.
    EXPECT_EQ(slice->getYPosition(), 144.0 + 20.0) << "the new top margin places the slices";
    // The length counts the five lines only; the 144 pixels of margin are not in it.
    EXPECT_EQ(doc->getPageHeightLength(), 50);
}

// Dirty paragraphs are kept by index, so a key left behind by the deleted last paragraph would
// point past the end of the list at the next composition.
TEST_F(PagesTest, ARemovedParagraphTakesItsDirtyKeyWithItAndCompositionEmptiesTheSet) {
    setLines(5);
    doc->setDirtyParagraph(4);
    doc->deleteParagraph(paragraph(4).getId());
    ASSERT_EQ(doc->getParagraphCount(), 4);
    EXPECT_FALSE(doc->getDirtyIndexes().contains(4)) << "no key past the end";
    doc->compose();
    EXPECT_FALSE(doc->hasDirtyParagraphs());
    EXPECT_TRUE(pagesMatchSlices());
    EXPECT_EQ(page(0).getParagraphCount(), 4);
}

TEST_F(PagesTest, ComposeParagraphsReportsTheRangeAndWhetherAHeightChanged) {
    setLines(5);
    struct Case {
        const char* name;
        QString inserted;
        bool changed;
    };
    // The cases run on the same document, so the second text goes in front of the "x" that the
    // first one left.
    const std::vector<Case> cases{
        {"a character", QStringLiteral("x"), false},
        {"a second line", QString(60, QLatin1Char('y')), true},
    };
    for (const auto& c : cases) {
        paragraph(2).insertString(0, c.inserted);
        // Paragraph 3 is marked without being altered. It stretches the reported range to 2..3 but
        // adds no height change of its own.
        paragraph(3).makeDirty();
        // -7 is no paragraph index, and the flag starts as the opposite of the expected answer, so
        // a result that is never written fails the test.
        int first = -7;
        int last = -7;
        bool changed = !c.changed;
        doc->composeParagraphs(first, last, changed);
        EXPECT_EQ(first, 2) << c.name;
        EXPECT_EQ(last, 3) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
        EXPECT_FALSE(doc->hasDirtyParagraphs()) << c.name;
    }
    // With nothing dirty the results are still written, as 0, 0 and false. The range alone
    // therefore can't tell "nothing composed" from "paragraph 0 composed".
    int first = -7;
    int last = -7;
    bool changed = true;
    doc->composeParagraphs(first, last, changed);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_FALSE(changed);
}

TEST_F(PagesTest, APageBreakOnTheFirstParagraphGetsAnEmptyParagraphInFront) {
    setLines(3);
    // The break stays with its own paragraph, which moves from index 0 to 1 when composition puts
    // the empty one before it.
    paragraph(0).setPageBreak(true);
    paragraph(0).makeDirty();
    doc->compose();
    ASSERT_EQ(doc->getParagraphCount(), 4);
    EXPECT_TRUE(paragraph(0).getText(false).isEmpty());
    EXPECT_FALSE(paragraph(0).getPageBreak());
    EXPECT_TRUE(paragraph(1).getPageBreak());
    EXPECT_TRUE(pagesMatchSlices());
}

TEST_F(PagesTest, ACaretWithoutPositionGoesToTheStart) {
    setLines(3);
    doc->setInsertionPoint(2, 1, false);
    // Takes the position away from the caret set just above; composition has to give it a
    // paragraph, an offset and a slice again.
    doc->getInsertionPoint()->reset();
    paragraph(1).makeDirty();
    doc->compose();
    EXPECT_EQ(doc->getInsertionOffset().paragraph, 0);
    EXPECT_EQ(doc->getInsertionOffset().offset, 0);
    // Offset and slice must agree: the caret has to name the slice that paragraph 0 has after
    // composing, not one from before.
    EXPECT_EQ(doc->getInsertionPoint()->getCurrentProxyId(), paragraph(0).getProxyItem(0)->getProxyId());
}

TEST_F(PagesTest, AChangedPageCountInvalidatesTheBackgroundOnce) {
    usePageView(100.0, 50.0);
    setLines(4);
    ASSERT_EQ(doc->getNumberOfPages(), 1);
    // Read after the setup, which may invalidate the background itself; only the difference from
    // here counts.
    const int before = control.backgroundInvalidations;
    doc->setInsertionPoint(3, 2, false);
    // Two paragraph breaks turn four lines into six. A page 50 pixels high takes five lines of 10,
    // so the sixth opens page 1.
    doc->insertString(QStringLiteral("\rq\rr"), nullptr);
    doc->compose();
    EXPECT_EQ(doc->getNumberOfPages(), 2);
    EXPECT_EQ(control.backgroundInvalidations, before + 1);
    // A composition that leaves the page count at 2 must not invalidate again.
    paragraph(1).makeDirty();
    doc->compose();
    EXPECT_EQ(control.backgroundInvalidations, before + 1);
}

TEST_F(PagesTest, ThePageList) {
    setLines(3);
    EXPECT_EQ(doc->getNumberOfPages(), 1);
    // An index off either end yields null, so callers can probe for a neighbouring page without
    // checking the count first.
    EXPECT_EQ(doc->getPage(-1), nullptr);
    EXPECT_EQ(doc->getPage(1), nullptr);
    EXPECT_EQ(doc->getLineCount(), 3);

    // Emptying the document asks the owner for its first page; an owner without one gets a plain page.
    doc->clearPages();
    EXPECT_EQ(doc->getNumberOfPages(), 0);
    const int events = control.newPageEvents;
    auto plain = doc->addNewPage(0, false);
    EXPECT_EQ(control.newPageEvents, events + 1);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getAbsolutePage(), 0);

    // The mode and the owner's callback have to be in place before deleteAll, since that is where
    // page 0 is asked for.
    control.mode = PageViewMode;
    auto owners = std::make_shared<FTPage>(&control);
    control.onNewPage = [&] { return owners; };
    doc->deleteAll();
    EXPECT_EQ(doc->getPage(0), owners) << "in page view the owner's page stays page 0";
    // An emptied document still has one paragraph, and its slice is on the owner's page.
    EXPECT_EQ(owners->getParagraphCount(), 1);
}

// Typing puts the composed paragraph's new slice back into its place on the continuous page; the
// page then stands exactly as a composition of every paragraph would have placed it.
TEST_F(PagesTest, TypingRecomposesInPlaceAsAFullCompositionWould) {
    setLines(60);
    FTPage* before = doc->getPage(0).get();
    struct Case {
        const char* name;
        int paragraph;
        QString text;
    };
    // The order matters, because each case builds on the one before: the last takes out the 60
    // characters that the second put into paragraph 30.
    const std::vector<Case> cases{
        {"same height", 30, QStringLiteral("x")},
        {"one more line", 30, QString(60, QLatin1Char('y'))},
        {"first slice grows", 0, QString(60, QLatin1Char('z'))},
        {"last slice grows", 59, QString(60, QLatin1Char('w'))},
        {"line removed again", 30, QString()},
    };
    for (const auto& c : cases) {
        // An empty text stands for the case that deletes instead of typing.
        if (c.text.isEmpty()) {
            paragraph(c.paragraph).deleteSegment(1, 60);
        } else {
            doc->setInsertionPoint(c.paragraph, 1, false);
            doc->insertString(c.text, nullptr);
        }
        doc->compose();
        EXPECT_EQ(doc->getPage(0).get(), before) << c.name << ": the page was rebuilt";
        EXPECT_TRUE(pagesMatchSlices()) << c.name;
        // Positions and length are read before computePositions runs. Read afterwards, they would
        // only be compared with themselves.
        const Placement incremental = placement(page(0));
        const double length = doc->getNormalViewPageHeight();
        // Places every slice from the top again and returns the total in pixels; divided by 72 it
        // must equal the length in inches that composing left.
        const double total = page(0).computePositions();
        EXPECT_EQ(incremental, placement(page(0))) << c.name;
        EXPECT_DOUBLE_EQ(length, total / 72.0) << c.name;
    }
}

TEST_F(PagesTest, NewParagraphsRebuildTheContinuousPage) {
    setLines(10);
    doc->setInsertionPoint(4, 1, false);
    // One break in the text splits paragraph 4, so ten paragraphs become eleven and each later
    // slice moves down one slot.
    doc->insertString(QStringLiteral("a\rb"), nullptr);
    doc->compose();
    EXPECT_EQ(doc->getParagraphCount(), 11);
    EXPECT_TRUE(pagesMatchSlices());
    const Placement composed = placement(page(0));
    page(0).computePositions();
    EXPECT_EQ(composed, placement(page(0)));
}

TEST_F(PagesTest, MarkingTheVisiblePagesDirty) {
    usePageView(100.0, 50.0);
    // Five lines fit a page: paragraphs 0 to 4, 5 to 9 and 10 to 14.
    setLines(15);
    ASSERT_EQ(doc->getNumberOfPages(), 3);
    control.makeDisplay(200, 60);
    // Pitch 60: pages 0 and 1 are in view.
    doc->markAllVisibleParagraphsDirty(1, 1);
    // The arguments add one page on either side of those in view, so page 2 is marked as well and
    // all 15 paragraphs are dirty.
    EXPECT_EQ(doc->getDirtyIndexes().size(), 15);
    // Empties the dirty set, so that the next check sees only what the second call marks.
    doc->compose();
    // The display now covers 125 to 185, where only page 2 (from 120) shows. One page before it is
    // added, which gives paragraphs 5 to 14.
    control.yDisplayPosition = -125;
    doc->markAllVisibleParagraphsDirty(1, 1);
    EXPECT_EQ(doc->getDirtyIndexes(), (QList<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

// A text file in the installed fonts, composed and placed in the edit view and in page view (letter
// pages with inch margins): every line and every slice stands where measuring every line end puts
// it, without the summed advances deciding any.
TEST_F(PagesTest, AComposedTextFileStandsWhereMeasuringAlonePutsIt) {
    QStringList lines;
    for (int i = 0; i < 240; ++i) {
        // Runs from 0 to 8843, so the number's width varies between paragraphs of the same kind.
        const QString n = QString::number(i * 37);
        switch (i % 12) {
        case 0:
            lines << QStringLiteral("## Section %1: what the tool does and why").arg(n);
            break;
        case 1:
            lines << QStringLiteral("Plain prose of paragraph %1 goes on for a while, then it stops here.")
                         .arg(n);
            break;
        case 2:
            lines << QStringLiteral(
                         "Some *emphasis*, a `code span` and a [link](http://x.y/%1) \u2014 caf\u00e9.")
                         .arg(n);
            break;
        case 3:
            lines << QStringLiteral(
                         "A third line of prose for %1 with an arrow \u2192 and a mark\u2122 in it.")
                         .arg(n);
            break;
        // Pairs such as AV, To and Wa are kerned and ffi may form a ligature in many fonts, so the
        // width of the text can differ from the sum of its characters' advances.
        case 4:
            lines << QStringLiteral(
                         "> AVATAR To Ty Wa Yo! offices affluent %1 efficient flawless WAVY Toward")
                         .arg(n);
            break;
        case 5:
            lines << QString();
            break;
        // The emoji takes two UTF-16 units, which a line end must not separate, and these
        // characters may come from fallback fonts.
        case 6:
            lines << QStringLiteral("- A list item %1 \u6f22\u5b57\u304b\u306a that says one short thing "
                                    "\U0001F600 about it")
                         .arg(n);
            break;
        case 7:
            lines << QStringLiteral("    int value = compute(%1);\t// an indented code line here\twith tabs")
                         .arg(n);
            break;
        case 8:
            lines << QStringLiteral("x \u2264 y \u2260 \u221e \u2190\u2191\u2192\u2193 %1 ")
                         .arg(n)
                         .repeated(1 + i % 5);
            break;
        case 9:
            lines << QStringLiteral("word%1 ").arg(n).repeated(1 + i % 23);
            break;
        // No spaces, so a line can only end inside the word. Here i is 10 more than a multiple of
        // 12, which makes i % 4 always 2 and the text always three copies.
        case 10:
            lines << QStringLiteral("Antidisestablishmentarianism%1").arg(n).repeated(1 + i % 4);
            // The cut goes from 55 characters at i = 11 to 74 at i = 239.
            break;
        default:
            // Prose cut one character longer every time, so that the line ends pass through the column.
            lines << QStringLiteral(
                         "Toward a vast office, AVATAR efficiently fixed the flawless WAVY wall of %1.")
                         .arg(n)
                         .left(55 + i / 12);
            break;
        }
    }
    // One paragraph for each entry, so paragraph i is lines[i] in the failure message below.
    const QString text = lines.join(QChar(13));
    const FTFontMetricsMeasurer fonts;
    // Built on the same fonts, so the two compositions can differ only in how they find the line
    // ends.
    const MeasuringOnlyMeasurer measuringOnly(fonts);

    struct Placed {
        std::vector<std::pair<int, int>> lines;
        std::vector<SliceSpan> slices;
        double height;
        bool operator==(const Placed&) const = default;
    };
    // Composes the text in a control and document of its own, so that neither measurer nor view
    // mode carries over from one run to the next.
    auto composed = [&](const FTTextMeasurer& measurer, int mode) {
        PageTestControl other;
        other.measurer = &measurer;
        other.defaultFontSize = 12;
        other.mode = mode;
        auto d = std::make_unique<FTDocument>(&other, QColor(255, 255, 255));
        other.document = d.get();
        d->deleteAll();
        if (mode == PageViewMode) {
            d->setPageSize(8.5, 11.0);
            d->setMargins(1.0, 1.0, 1.0, 1.0);
        } else {
            // Leaves a column of 800 - 14.4 = 785.6 pixels, against 6.5 inches or 468 pixels in
            // page view.
            d->setPageSize(800.0 / 72.0, 11.0);
            d->setMargins(0.1, 0.1, 0.1, 0.1);
        }
        d->addDefaultTabStops(10, 0.5);
        d->adjustClippingPage();
        d->setText(text);
        d->markAllParagraphsDirty();
        d->markAllPagesDirty();
        d->compose();
        std::vector<Placed> out;
        for (int i = 0; i < d->getParagraphCount(); ++i) {
            FTParagraph& p = *d->getParagraph(i);
            Placed placed{{}, {}, p.getHeight(true)};
            for (int k = 0; k < p.getLineCount(); ++k)
                placed.lines.emplace_back(p.getLine(k)->getParagraphOffset(), p.getLine(k)->getLength());
            for (int k = 0; k < p.getProxyItemCount(); ++k) {
                FTParagraphProxy* s = p.getProxyItem(k)->asProxy();
                placed.slices.push_back(
                    {s->getPage(), s->getLineStart(), s->getLineEnd(), s->getComposePosition()});
            }
            out.push_back(placed);
        }
        // The result holds plain values and no pointers into the document, so it can outlive it.
        d.reset();
        return out;
    };
    for (const int mode : {EditViewMode, PageViewMode}) {
        const auto expected = composed(measuringOnly, mode);
        const auto actual = composed(fonts, mode);
        // Stops here on a mismatch, because the loop indexes both lists with the same i.
        ASSERT_EQ(actual.size(), expected.size());
        size_t wrapped = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            // Counts the paragraphs that wrap; without enough of them the comparison would hardly
            // test any line ends.
            wrapped += expected[i].lines.size() > 1 ? 1 : 0;
            EXPECT_TRUE(actual[i] == expected[i])
                << "paragraph " << i << " in " << (mode == PageViewMode ? "page" : "edit") << " view: \""
                << lines[static_cast<qsizetype>(i)].toStdString() << "\"";
        }
        // Page view's narrower column wraps most prose lines, the edit view only the longest.
        EXPECT_GT(wrapped, mode == PageViewMode ? 60u : 5u) << "paragraphs of more than one line";
    }
}

} // namespace
