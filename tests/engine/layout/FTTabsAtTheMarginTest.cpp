// A paragraph with runs of tabs between its sentences, composed at every width from narrow to wide: where a
// line meets the margin inside a run of tabs it still measures what it holds, and a wider column never needs
// more lines than a narrower one, whether the paragraph is composed fresh or again after another width.

#include "LayoutTestSupport.h"

#include "engine/foundation/FTTextMeasurer.h"
#include "engine/items/FTItemSupport.h"
#include "engine/paragraph/FTItemKinds.h"

#include <QStringList>

#include <ostream>
#include <string>

namespace {

struct FaceCase {
    const char* family;
    int size;
    double tabStop; // inches between the default stops
};

void PrintTo(const FaceCase& c, std::ostream* out) {
    *out << c.family << " " << c.size << ", stops every " << c.tabStop << " in";
}

class TabsAtTheMarginTest : public LayoutTest, public ::testing::WithParamInterface<FaceCase> {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        control.measurer = &fonts;
        control.defaultFont = QString::fromLatin1(GetParam().family);
        control.defaultFontSize = GetParam().size;
    }

    // The sentence, a blank and `tabs` tabs, three times, then the sentence once more.
    FTParagraph::ItemList paragraph(int tabs) {
        const QString sentence = QStringLiteral("the quick brown fox jumps over the lazy dog");
        FTParagraph::ItemList list;
        auto styled = [&](const QString& text) {
            auto r = run(text);
            r->setFont(QString::fromLatin1(GetParam().family));
            r->setFontSize(GetParam().size);
            return r;
        };
        for (int i = 0; i < 3; ++i) {
            list.push_back(styled(sentence + QLatin1Char(' ')));
            for (int k = 0; k < tabs; ++k)
                list.push_back(tab());
        }
        list.push_back(styled(sentence));
        return list;
    }

    void setColumnWithStops(double pixels) {
        setColumn(pixels);
        doc->addDefaultTabStops(1, GetParam().tabStop);
    }

    // What the lines hold, drawn as ink: each part of a run measured on its own.
    static double inkOf(FTLine& line) {
        double ink = 0.0;
        for (int i = 0; i < line.getItemCount(); ++i) {
            const FTLine::Entry& entry = line.getEntry(i);
            if (FTItemKinds::isRun(*entry.item) && entry.length() > 0)
                ink += entry.isPart() ? entry.item->getWidth(entry.first, entry.last, 1.0, 0.0)
                                      : entry.item->getWidth(1.0, 0.0);
        }
        return ink;
    }

    ::testing::AssertionResult linesMeasureWhatTheyHold(double column) {
        for (int i = 0; i < p->getLineCount(); ++i) {
            FTLine& line = *p->getLine(i);
            const double ink = inkOf(line);
            // Rounding a tab up to whole pixels is all a line's width may add to a part's own; nothing may
            // take away from it.
            if (line.getWidth(1.0) < ink - 0.01)
                return ::testing::AssertionFailure()
                       << "in " << column << " px, line " << i << " (\"" << lineText(line).toStdString()
                       << "\") measures " << line.getWidth(1.0) << " px but holds " << ink << " px of text";
        }
        return ::testing::AssertionSuccess();
    }

    // Each line's text and width, a line to a line.
    static std::string described(FTParagraph& paragraph) {
        std::string out;
        for (int i = 0; i < paragraph.getLineCount(); ++i) {
            FTLine& line = *paragraph.getLine(i);
            out += "\"" + lineText(line).toStdString() + "\" " + std::to_string(line.getWidth(1.0)) + " px\n";
        }
        return out;
    }

    FTFontMetricsMeasurer fonts;
};

TEST_P(TabsAtTheMarginTest, AWiderColumnNeverNeedsMoreLinesAndEveryLineMeasuresItsText) {
    for (const int tabs : {2, 4}) {
        SCOPED_TRACE(::testing::Message() << tabs << " tabs between the sentences");
        int before = 0;
        double narrower = 0.0;
        int wrappedInTabs = 0;
        for (double column = 150.0; column <= 900.0; column += 0.5) {
            setColumnWithStops(column);
            compose(paragraph(tabs));
            ASSERT_TRUE(linesCoverParagraph(*p));
            ASSERT_TRUE(linesMeasureWhatTheyHold(column));
            const int lines = p->getLineCount();
            if (before > 0 && lines > before) {
                const std::string wider = described(*p);
                setColumnWithStops(narrower);
                compose(paragraph(tabs));
                FAIL() << column << " px needs more lines than " << narrower << " px:\n"
                       << wider << "against\n"
                       << described(*p);
            }
            for (int i = 0; i + 1 < lines; ++i)
                wrappedInTabs += lineText(*p->getLine(i)).endsWith(QLatin1Char('\t')) ? 1 : 0;
            before = lines;
            narrower = column;
        }
        EXPECT_GT(wrappedInTabs, 0) << "some lines end inside a run of tabs";
    }
}

// A paragraph composed at one width and then again at another breaks and measures as one composed fresh at
// the second: the places its tabs took at the first width count for nothing.
TEST_P(TabsAtTheMarginTest, ComposedAgainAtAnotherWidthItBreaksAndMeasuresAsFresh) {
    for (const int tabs : {2, 3}) {
        for (double from = 300.0; from <= 900.0; from += 7.5) {
            for (const double step : {-9.0, -2.5, 4.0, 12.5}) {
                const double to = from + step;
                SCOPED_TRACE(::testing::Message()
                             << tabs << " tabs, " << from << " px, then " << to << " px");
                setColumnWithStops(to);
                compose(paragraph(tabs));
                std::vector<std::pair<int, int>> fresh = spans(*p);
                std::vector<double> freshWidths;
                for (int i = 0; i < p->getLineCount(); ++i)
                    freshWidths.push_back(p->getLine(i)->getWidth(1.0));

                setColumnWithStops(from);
                compose(paragraph(tabs));
                setColumnWithStops(to);
                p->makeDirtyForLayout();
                p->composeLines();
                ASSERT_EQ(spans(*p), fresh);
                std::vector<double> againWidths;
                for (int i = 0; i < p->getLineCount(); ++i)
                    againWidths.push_back(p->getLine(i)->getWidth(1.0));
                ASSERT_EQ(againWidths, freshWidths);
                ASSERT_TRUE(linesMeasureWhatTheyHold(to));
            }
        }
    }
}

// A row of tabs behind a word hangs at the end of its line whole, on past the last tab stop there is: no
// tab of it takes back room from what stands before it.
TEST_P(TabsAtTheMarginTest, ARowReachingPastTheLastStopTakesNoRoomBack) {
    setColumnWithStops(300.0);
    FTParagraph::ItemList list{run(QStringLiteral("word "))};
    for (int k = 0; k < 260; ++k)
        list.push_back(tab());
    list.push_back(run(QStringLiteral("after")));
    compose(list);
    ASSERT_TRUE(linesCoverParagraph(*p));
    EXPECT_TRUE(linesMeasureWhatTheyHold(300.0));
    ASSERT_EQ(p->getLineCount(), 2);
    EXPECT_EQ(lineText(*p->getLine(1)), QStringLiteral("after"));
    FTLine& first = *p->getLine(0);
    double before = 0.0;
    for (int offset = 1; offset <= first.getLength(); ++offset) {
        const double x = first.getOffsetWidth(offset, 1.0);
        ASSERT_GE(x, before) << "the caret after character " << offset << " stands left of the one before";
        before = x;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, TabsAtTheMarginTest,
    ::testing::Values(FaceCase{"DejaVu Sans Mono", 14, 0.5}, FaceCase{"DejaVu Sans Mono", 9, 0.5},
                      FaceCase{"Liberation Mono", 18, 0.25}, FaceCase{"DejaVu Sans", 14, 0.5},
                      FaceCase{"Liberation Serif", 12, 1.0}, FaceCase{"DejaVu Sans", 24, 0.5}));

} // namespace
