#include "PagesTestSupport.h"

#include <QRandomGenerator>

#include <climits>

// A document composed in slices against the same document composed at once after every step: new
// widths, new texts, typing, deletions, scrolling and caret moves interleaved with slices of random
// sizes, on random texts. Every paragraph composed so far has the lines, the slice and the height the
// other has; what the display shows and the caret's paragraph are always composed; once the last slice
// is done the lines, slices and positions are the same everywhere.

namespace {

constexpr int kDisplayWidth = 200;
constexpr int kDisplayHeight = 60;

// One of the two: a control with a display, and its document in edit view, measured at 10 pixels a
// character, with default tab stops.
struct Side {
    explicit Side(const FixedWidthMeasurer& measurer) {
        control.measurer = &measurer;
        control.defaultFontSize = 10;
        control.makeDisplay(kDisplayWidth, kDisplayHeight);
        doc = std::make_unique<FTDocument>(&control, QColor(128, 128, 128));
        control.document = doc.get();
        doc->deleteAll();
        doc->setMargins(0.0, 0.0, 0.0, 0.0);
        doc->addDefaultTabStops(1, 0.5);
        doc->adjustClippingPage();
    }
    ~Side() {
        control.painter.reset();
        doc.reset();
        control.document = nullptr;
    }

    FTPage& page() const { return *doc->getPage(0); }
    FTParagraph& paragraph(int index) const { return *doc->getParagraph(index); }

    PageTestControl control;
    std::unique_ptr<FTDocument> doc;
};

// (offset, length, height) of each line, and the slice's line span.
struct Composition {
    std::vector<std::tuple<int, int, double>> lines;
    double height = 0.0;
    int slices = 0;
    int sliceStart = 0;
    int sliceEnd = 0;
    bool operator==(const Composition&) const = default;
};

Composition compositionOf(FTParagraph& p) {
    Composition c;
    for (int i = 0; i < p.getLineCount(); ++i) {
        FTLine* line = p.getLine(i);
        c.lines.emplace_back(line->getParagraphOffset(), line->getLength(), line->getHeight(1.0));
    }
    c.height = p.getHeight(true);
    c.slices = p.getProxyItemCount();
    if (c.slices > 0) {
        const FTParagraphProxy* slice = p.getProxyItem(0)->asProxy();
        c.sliceStart = slice->getLineStart();
        c.sliceEnd = slice->getLineEnd();
    }
    return c;
}

class CompositionInSlicesTest : public ::testing::TestWithParam<quint32> {
protected:
    CompositionInSlicesTest() : random(GetParam()) {
        // A budget of a few short paragraphs: most new widths and texts leave paragraphs waiting.
        slices.doc->setCompositionBudget(60);
    }

    int below(int n) { return n <= 0 ? 0 : static_cast<int>(random.bounded(n)); }

    QString word() {
        QString w;
        const int length = 1 + below(9);
        for (int i = 0; i < length; ++i)
            w += QChar('a' + below(26));
        return w;
    }
    QString paragraphText() {
        QStringList words;
        // Now and then an empty paragraph, or one long enough for many lines.
        const int count = below(5) == 0 ? 0 : below(6) == 0 ? 20 + below(40) : 1 + below(12);
        for (int i = 0; i < count; ++i)
            words << (below(15) == 0 ? QStringLiteral("\t") + word() : word());
        return words.join(QLatin1Char(' '));
    }
    QString text(int paragraphs) {
        QStringList list;
        for (int i = 0; i < paragraphs; ++i)
            list << paragraphText();
        return list.join(QChar(13));
    }
    // A place in the text: paragraph and offset.
    std::pair<int, int> somewhere() {
        const int p = below(at.doc->getParagraphCount());
        return {p, below(at.paragraph(p).getLength() + 1)};
    }

    // The same step on both documents; the one composing at once composes everything after it.
    template <class Step> void both(Step step) {
        step(slices);
        step(at);
        followDisplayShift();
    }
    // What the control does: the display follows the text at its top.
    void followDisplayShift() { slices.control.yDisplayPosition -= slices.doc->takeDisplayShift(); }
    void compose() {
        both([](Side& side) { side.doc->compose(); });
    }

    void newWidth() {
        const double width = 30 + below(300);
        both([width](Side& side) {
            side.doc->setPageWidth(width / 72.0);
            side.doc->markAllParagraphsDirtyForLayout();
            side.doc->compose();
        });
    }
    void newText() {
        const QString t = text(20 + below(60));
        both([&t](Side& side) {
            side.doc->setText(t);
            side.doc->markAllParagraphsDirty();
            side.doc->compose();
        });
    }
    void typing() {
        const auto [paragraph, offset] = somewhere();
        QString typed = word();
        if (below(3) == 0)
            typed += QChar(13) + word();
        both([&](Side& side) {
            side.doc->setInsertionPoint(paragraph, offset, false);
            side.doc->insertString(typed, nullptr);
            side.doc->compose();
        });
    }
    void backspace() {
        const auto [paragraph, offset] = somewhere();
        both([&](Side& side) {
            side.doc->setInsertionPoint(paragraph, offset, false);
            FTParagraphPtr removed;
            side.doc->deleteCharacter(false, removed);
            side.doc->compose();
        });
    }
    void deleteRange() {
        auto from = somewhere();
        auto to = somewhere();
        if (to < from)
            std::swap(from, to);
        both([&](Side& side) {
            side.doc->setSelectionRange(from.first, from.second, to.first, to.second);
            side.doc->deleteSelected();
            side.doc->compose();
        });
    }
    void scroll() {
        const int y = -below(static_cast<int>(at.page().getTotalHeight()) + 1);
        both([y](Side& side) {
            side.control.yDisplayPosition = y;
            side.doc->draw(0, y, kDisplayHeight);
        });
    }
    void caretTo() {
        const auto [paragraph, offset] = somewhere();
        both([&](Side& side) { side.doc->setInsertionPoint(paragraph, offset, true); });
    }
    void slice() { slices.control.yDisplayPosition -= slices.doc->composePending(1 + below(120)); }

    // Every paragraph composed so far as the other document composed it, what the display shows and the
    // caret's paragraph among them, and the page with a slot for each paragraph.
    ::testing::AssertionResult composedAlike() {
        FTDocument& doc = *slices.doc;
        if (doc.getText() != at.doc->getText())
            return ::testing::AssertionFailure() << "the texts differ";
        if (at.doc->hasPendingParagraphs() || at.doc->hasDirtyParagraphs())
            return ::testing::AssertionFailure() << "the document composed at once has paragraphs waiting";
        if (doc.getNumberOfPages() != 1 || slices.page().getParagraphCount() != doc.getParagraphCount())
            return ::testing::AssertionFailure() << "the page has no slot for each paragraph";
        for (int i = 0; i < doc.getParagraphCount(); ++i) {
            if (doc.isParagraphPending(i))
                continue;
            if (slices.paragraph(i).isDirty())
                return ::testing::AssertionFailure() << "paragraph " << i << " is dirty and not waiting";
            if (compositionOf(slices.paragraph(i)) != compositionOf(at.paragraph(i)))
                return ::testing::AssertionFailure() << "paragraph " << i << " is composed otherwise";
            if (slices.page().getSlot(i) != slices.paragraph(i).getProxyItem(0)->asProxy())
                return ::testing::AssertionFailure() << "paragraph " << i << "'s slice is not in its slot";
            if (slices.page().getSlotHeight(i) != at.page().getSlotHeight(i))
                return ::testing::AssertionFailure() << "slot " << i << " has another height";
        }
        const int caret = doc.getInsertionOffset().paragraph;
        if (doc.isParagraphPending(caret))
            return ::testing::AssertionFailure() << "the caret's paragraph " << caret << " waits";
        int first = 0;
        int end = 0;
        int top = 0;
        int bottom = 0;
        if (slices.page().shownRange(doc, slices.control.yDisplayPosition, first, end, top, bottom)) {
            for (int i = first; i <= end; ++i) {
                if (doc.isParagraphPending(i))
                    return ::testing::AssertionFailure() << "paragraph " << i << " is shown and waits";
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Nothing waits, and the lines, slices, positions and length are the other document's.
    ::testing::AssertionResult sameEverywhere() {
        FTDocument& doc = *slices.doc;
        if (doc.hasPendingParagraphs())
            return ::testing::AssertionFailure() << doc.getPendingParagraphCount() << " paragraphs wait";
        if (auto alike = composedAlike(); !alike)
            return alike;
        for (int i = 0; i < doc.getParagraphCount(); ++i) {
            const double y = slices.page().getParagraph(i)->getYPosition();
            const double expected = at.page().getParagraph(i)->getYPosition();
            if (y != expected)
                return ::testing::AssertionFailure()
                       << "slice " << i << " stands at " << y << ", expected " << expected;
        }
        if (slices.page().getTotalHeight() != at.page().getTotalHeight() ||
            doc.getNormalViewPageHeight() != at.doc->getNormalViewPageHeight())
            return ::testing::AssertionFailure() << "the page is " << slices.page().getTotalHeight()
                                                 << " long, expected " << at.page().getTotalHeight();
        return ::testing::AssertionSuccess();
    }

    QRandomGenerator random;
    FixedWidthMeasurer measurer;
    Side slices{measurer};
    Side at{measurer};
};

} // namespace

TEST_P(CompositionInSlicesTest, SlicesComposeWhatComposingAtOnceComposes) {
    newText();
    ASSERT_TRUE(composedAlike());
    newWidth();
    ASSERT_TRUE(composedAlike());
    ASSERT_TRUE(slices.doc->hasPendingParagraphs()) << "a new width of a long text leaves paragraphs waiting";
    for (int step = 0; step < 60; ++step) {
        const int kind = below(12);
        switch (kind) {
        case 0:
            newWidth();
            break;
        case 1:
            if (below(3) == 0)
                newText();
            else
                compose();
            break;
        case 2:
            typing();
            break;
        case 3:
            backspace();
            break;
        case 4:
            deleteRange();
            break;
        case 5:
        case 6:
            scroll();
            break;
        case 7:
            caretTo();
            break;
        default:
            slice();
            break;
        }
        ASSERT_TRUE(composedAlike()) << "after step " << step << " (kind " << kind << ")";
    }
    while (slices.doc->hasPendingParagraphs())
        slice();
    EXPECT_TRUE(sameEverywhere());
}

// An edit the composition has not reached yet, then a new width: the edited paragraph's lines hold its old
// text, so it never waits with them as the paragraphs whose lines only have another width may.
TEST_P(CompositionInSlicesTest, AnEditedParagraphNeverWaitsWithItsOldLines) {
    newText();
    const int count = at.doc->getParagraphCount();
    // Below what the display shows, and the caret elsewhere, so that nothing composes it for its own sake.
    const int paragraph = count / 2 + below(count - count / 2);
    const int offset = below(at.paragraph(paragraph).getLength() + 1);
    const QString typed = word() + QLatin1Char(' ') + word();
    both([&](Side& side) {
        side.doc->setInsertionPoint(paragraph, offset, false);
        side.doc->insertString(typed, nullptr);
        side.doc->setInsertionPoint(0, 0, false);
    });
    newWidth();
    ASSERT_TRUE(composedAlike());
    EXPECT_TRUE(!slices.doc->isParagraphPending(paragraph) || slices.paragraph(paragraph).getStandingLineCount() == 0)
        << "paragraph " << paragraph << " waits with the lines of its old text";
    while (slices.doc->hasPendingParagraphs())
        slice();
    EXPECT_TRUE(sameEverywhere());
}

INSTANTIATE_TEST_SUITE_P(RandomTexts, CompositionInSlicesTest, ::testing::Range(quint32(1), quint32(41)));

// A new width keeps the slices of the paragraphs that wait, at their old heights; a new text leaves
// empty slots that take the height such paragraphs took; the scroll bar's length settles as the
// slices go, and the text at the top of the display keeps its place.
TEST(CompositionInSlicesFixtureTest, TheTextAtTheTopOfTheDisplayKeepsItsPlace) {
    FixedWidthMeasurer measurer;
    Side side(measurer);
    FTDocument& doc = *side.doc;
    doc.setCompositionBudget(100);
    QStringList texts;
    for (int i = 0; i < 200; ++i)
        texts << QStringLiteral("paragraph %1 of a text that wraps in a narrow column").arg(i);
    doc.setText(texts.join(QChar(13)));
    doc.markAllParagraphsDirty();
    doc.setPageWidth(200.0 / 72.0);
    doc.compose();
    ASSERT_TRUE(doc.hasPendingParagraphs());
    EXPECT_GT(side.page().getEstimatedSlotCount(), 0) << "waiting paragraphs without lines have estimates";
    EXPECT_EQ(side.page().getVacantSlotCount(), 0);
    while (doc.hasPendingParagraphs())
        doc.composePending(INT_MAX);
    const double wide = side.page().getTotalHeight();
    std::vector<double> wideHeights;
    for (int i = 0; i < doc.getParagraphCount(); ++i)
        wideHeights.push_back(side.page().getSlotHeight(i));

    // Scrolled to paragraph 100, half the column wide: the paragraphs above it double their height.
    side.control.yDisplayPosition = -side.page().findParagraphPosition(100);
    doc.setPageWidth(100.0 / 72.0);
    doc.markAllParagraphsDirtyForLayout();
    doc.compose();
    ASSERT_TRUE(doc.hasPendingParagraphs());
    EXPECT_FALSE(doc.isParagraphPending(100));
    EXPECT_TRUE(doc.isParagraphPending(50));
    EXPECT_EQ(side.page().getEstimatedSlotCount(), 0) << "waiting paragraphs keep their old slices";
    for (int i = 0; i < doc.getParagraphCount(); ++i) {
        if (doc.isParagraphPending(i)) {
            EXPECT_EQ(side.page().getSlotHeight(i), wideHeights[static_cast<size_t>(i)]) << "slot " << i;
        }
    }
    // The caret's paragraph, above the display, was composed: the display follows the text at its top.
    int& y = side.control.yDisplayPosition;
    y -= doc.takeDisplayShift();
    EXPECT_EQ(-y, side.page().findParagraphPosition(100));
    double length = side.page().getTotalHeight();
    while (doc.hasPendingParagraphs()) {
        y -= doc.composePending(300);
        EXPECT_GE(side.page().getTotalHeight(), length) << "the length grows towards the narrow one";
        length = side.page().getTotalHeight();
        EXPECT_EQ(-y, side.page().findParagraphPosition(100)) << "paragraph 100 stays at the display's top";
    }
    EXPECT_GT(length, wide * 1.5);
}
