#include "LayoutTestSupport.h"

#include "engine/paragraph/FTItemKinds.h"

#include <QPainter>

#include <functional>
#include <random>

// A line that holds only part of a style run refers to its paragraph's run with the part's range
// instead of holding a copy of the run cut to the part. Everything read from the line (its text,
// widths, hit tests, selection, drawn pixels) must be what a line made of such copies gives, and
// nothing the line does to a part (trimming, drawing, recording a selection) may reach the
// paragraph's run or another line holding part of it.

namespace {

using FTItemKinds::asRun;
using FTItemKinds::isRun;

// What a line shows and answers, compared between a line of parts and a line of copies.
struct LineReading {
    QString text;
    int length = 0;
    int items = 0;
    bool empty = false;
    bool blank = false;
    double width = 0.0;
    double widthAtOneAndAHalf = 0.0;
    std::vector<double> offsetWidths;
    std::vector<int> hits;
    bool selected = false;
    bool firstSelected = false;
    bool lastSelected = false;
    bool hasSelectionBox = false;
    std::vector<int> selectionBox;
    int band = 0;
    QImage picture;

    bool operator==(const LineReading& o) const {
        return text == o.text && length == o.length && items == o.items && empty == o.empty &&
               blank == o.blank && width == o.width && widthAtOneAndAHalf == o.widthAtOneAndAHalf &&
               offsetWidths == o.offsetWidths && hits == o.hits && selected == o.selected &&
               firstSelected == o.firstSelected && lastSelected == o.lastSelected &&
               hasSelectionBox == o.hasSelectionBox && selectionBox == o.selectionBox && band == o.band &&
               picture == o.picture;
    }
};

void PrintTo(const LineReading& r, std::ostream* out) {
    *out << '"' << r.text.toStdString() << "\" length " << r.length << ", items " << r.items << ", width "
         << r.width << ", selected " << r.selected << ", box " << r.hasSelectionBox;
    for (int v : r.selectionBox)
        *out << ' ' << v;
}

class LinePartsTest : public LayoutTest {
public:
    using LayoutTest::picture;
    using LayoutTest::run;
    using LayoutTest::tab;
    using LayoutTest::underlined;

    std::shared_ptr<FTStyleRun> styled(const QString& text, const std::function<void(FTStyleRun&)>& set) {
        auto r = run(text);
        set(*r);
        return r;
    }

protected:
    // The line the paragraph made before lines referred to runs: its whole items shared, the runs it
    // holds part of copied and cut, then trimmed as composition trims it.
    std::unique_ptr<FTLine> lineOfCopies(const FTLine& composed) {
        auto line = std::make_unique<FTLine>(p, composed.getParagraphOffset());
        const int from = composed.getParagraphOffset();
        const int to = from + composed.getLength() - 1;
        for (int i = 0; i < p->getItemCount(); ++i) {
            const auto item = p->getItem(i);
            const int start = item->getStartPosition();
            const int end = start + item->getLength() - 1;
            if (item->getLength() == 0 || end < from || start > to)
                continue;
            if (!isRun(*item) || (start >= from && end <= to)) {
                line->addObject(item);
                continue;
            }
            auto copy = item->clone();
            asRun(copy)->setText(
                item->getText(std::max(from, start) - start + 1, std::min(to, end) - start + 1), -1);
            line->addObject(copy);
        }
        line->setLineType(composed.getLineType());
        line->trim(p->getAlignment());
        return line;
    }

    LineReading read(FTLine& line) {
        LineReading r;
        r.text = line.getText();
        r.length = line.getLength();
        r.items = line.getItemCount();
        r.empty = line.isEmpty(true);
        r.blank = line.isEmpty(false);
        r.width = line.getWidth(1.0);
        r.widthAtOneAndAHalf = line.getWidth(1.5);
        for (int k = 0; k <= line.getLength(); ++k)
            r.offsetWidths.push_back(line.getOffsetWidth(k, 1.0));
        for (int x = -4; x <= static_cast<int>(r.width) + 6; x += 3)
            r.hits.push_back(line.findOffset(x, 1.0));
        r.picture = QImage(240, 40, QImage::Format_ARGB32);
        r.picture.fill(Qt::white);
        {
            QPainter g(&r.picture);
            r.band = line.draw(nullptr, g, false, 0, 0, 4.0, 2.0, 0, 230, p->getAlignment(), false, 1.0,
                               false, false);
        }
        // What drawing the selection recorded, read after the drawing as dragging the selection does.
        r.selected = line.isLineSelected();
        r.firstSelected = line.isFirstPositionSelected();
        r.lastSelected = line.isLastPositionSelected();
        int left = 0, top = 0, w = 0, h = 0;
        r.hasSelectionBox = line.getSelectionDimensions(left, top, w, h);
        r.selectionBox = {left, top, w, h};
        return r;
    }

    // Expects every line of the paragraph to read as its line of copies; answers how many parts the
    // lines hold.
    int expectLinesReadAsCopies() {
        int parts = 0;
        for (int i = 0; i < p->getLineCount(); ++i) {
            SCOPED_TRACE(i);
            FTLine& composed = *p->getLine(i);
            for (int k = 0; k < composed.getItemCount(); ++k)
                parts += composed.getEntry(k).isPart() ? 1 : 0;
            const auto reference = lineOfCopies(composed);
            EXPECT_EQ(read(composed), read(*reference));
        }
        return parts;
    }
};

struct PartsCase {
    const char* name;
    std::function<FTParagraph::ItemList(LinePartsTest&)> items;
    int alignment = AlignmentLeft;
    // Selected characters of the paragraph (offsets before the first and after the last); none when
    // they are equal.
    int selectFrom = 0;
    int selectTo = 0;
};

void PrintTo(const PartsCase& c, std::ostream* out) {
    *out << c.name;
}

class LinePartsTableTest : public LinePartsTest, public ::testing::WithParamInterface<PartsCase> {};

TEST_P(LinePartsTableTest, ALineOfPartsReadsAndDrawsAsALineOfCopiesOfThem) {
    const PartsCase& c = GetParam();
    control.defaultFont = QStringLiteral("DejaVu Sans");
    control.focused = true;
    setItems(c.items(*this));
    p->setAlignment(c.alignment);
    p->composeLines();
    ASSERT_TRUE(linesCoverParagraph(*p));
    ASSERT_GE(p->getLineCount(), 2) << "the paragraph wraps";
    if (c.selectFrom != c.selectTo)
        doc->setSelectionRange(0, c.selectFrom, 0, c.selectTo);

    EXPECT_GT(expectLinesReadAsCopies(), 0) << "some line holds part of a run";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinePartsTableTest,
    ::testing::Values(
        PartsCase{"OneRunOverFourLines",
                  [](LinePartsTest& t) {
                      return FTParagraph::ItemList{
                          t.run(QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg hhh"))};
                  }},
        PartsCase{"StyledRunsAcrossLineEnds",
                  [](LinePartsTest& t) {
                      return FTParagraph::ItemList{
                          t.run(QStringLiteral("ab cd ")),
                          t.styled(QStringLiteral("efgh ijkl mnop "), [](FTStyleRun& r) { r.bold = true; }),
                          t.styled(QStringLiteral("qr st uv wx"), [](FTStyleRun& r) { r.italic = true; }),
                          t.run(QStringLiteral("yz"))};
                  },
                  AlignmentLeft, 3, 24},
        PartsCase{"UnderlinedBlanksTrimmedAtLineEnds",
                  [](LinePartsTest& t) {
                      return FTParagraph::ItemList{
                          t.underlined(QStringLiteral("aaaa     bbbb   cccc  dddd"))};
                  },
                  AlignmentLeft, 2, 12},
        PartsCase{"CentredSelectionOverEveryLine",
                  [](LinePartsTest& t) {
                      return FTParagraph::ItemList{
                          t.run(QStringLiteral("one two three four five six seven"))};
                  },
                  AlignmentCenter, 0, 33},
        PartsCase{"RightAligned",
                  [](LinePartsTest& t) {
                      return FTParagraph::ItemList{t.underlined(QStringLiteral("aaa bbb  ccc ddd  eee fff"))};
                  },
                  AlignmentRight, 5, 9},
        PartsCase{"TabsAndAPictureBetweenParts",
                  [](LinePartsTest& t) {
                      return FTParagraph::ItemList{t.run(QStringLiteral("aaa bbb ccc")), t.tab(),
                                                   t.run(QStringLiteral("ddd eee fff")), t.picture(30, 12),
                                                   t.run(QStringLiteral("ggg hhh"))};
                  },
                  AlignmentLeft, 6, 20},
        PartsCase{"SurrogatePairs",
                  [](LinePartsTest& t) {
                      return FTParagraph::ItemList{
                          t.run(QStringLiteral("ab \U0001F600\U0001F600 cd \U0001F600ef gh "
                                               "\U0001F600\U0001F600\U0001F600\U0001F600"))};
                  },
                  AlignmentLeft, 4, 14},
        PartsCase{"MarkedStruckColouredMisspelledLinked",
                  [](LinePartsTest& t) {
                      return FTParagraph::ItemList{
                          t.run(QStringLiteral("x ")),
                          t.styled(QStringLiteral("mark and strike over lines "),
                                   [](FTStyleRun& r) {
                                       r.marked = true;
                                       r.strikeThrough = true;
                                       r.changeBackgroundColor(QColor(255, 240, 200));
                                       r.misspelled = true;
                                   }),
                          t.styled(QStringLiteral("a link over two lines"), [](FTStyleRun& r) {
                              r.ChangeHyperLink(QStringLiteral("https://example.org/"), false);
                          })};
                  },
                  AlignmentLeft, 8, 40}),
    [](const ::testing::TestParamInfo<PartsCase>& info) { return std::string(info.param.name); });

// Paragraphs of random runs (plain, bold, underlined, marked; words and runs of blanks) and tabs, in random
// columns and alignments, with a random selection: every line reads and draws as its line of copies.
TEST_F(LinePartsTest, RandomParagraphsReadAndDrawAsTheirLinesOfCopies) {
    control.defaultFont = QStringLiteral("DejaVu Sans");
    control.focused = true;
    const QString pieces[] = {QStringLiteral("word "),         QStringLiteral("a"),   QStringLiteral("   "),
                              QStringLiteral("longerword"),    QStringLiteral(" x "), QStringLiteral("mm, "),
                              QStringLiteral("\u00e9t\u00e9 ")};
    int parts = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        FTParagraph::ItemList list;
        for (int r = 1 + pick(4); r > 0; --r) {
            QString text;
            for (int w = 1 + pick(8); w > 0; --w)
                text += pieces[pick(7)];
            auto item = run(text);
            item->bold = pick(3) == 0;
            item->underline = pick(3) == 0;
            item->marked = pick(5) == 0;
            list.push_back(item);
            if (pick(4) == 0)
                list.push_back(tab());
        }
        setColumn(40.0 + 10.0 * pick(8));
        setItems(list);
        p->setAlignment(AlignmentLeft + pick(3));
        p->composeLines();
        ASSERT_TRUE(linesCoverParagraph(*p));
        const int length = p->getLength();
        const int from = pick(length + 1);
        doc->setSelectionRange(0, from, 0, from + pick(length - from + 1));
        parts += expectLinesReadAsCopies();
    }
    EXPECT_GT(parts, 40) << "the paragraphs wrap inside their runs";
}

TEST_F(LinePartsTest, ComposingAWrappedRunCopiesNoRun) {
    compose({run(QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg")),
             styled(QStringLiteral(" hh"), [](FTStyleRun& r) { r.bold = true; })});
    ASSERT_EQ(p->getLineCount(), 4);
    const auto paragraphRun = p->getItem(0);
    for (int i = 0; i < p->getLineCount(); ++i) {
        const FTLine& line = *p->getLine(i);
        SCOPED_TRACE(i);
        ASSERT_GE(line.getItemCount(), 1);
        EXPECT_EQ(line.getEntry(0).item, paragraphRun) << "each line refers to the paragraph's run";
        EXPECT_TRUE(line.getEntry(0).isPart());
    }
    // What a caller reads of the line's item is the run; the line tells its part.
    const FTLine& second = *p->getLine(1);
    EXPECT_EQ(second.getItem(0), paragraphRun);
    EXPECT_EQ(second.getItemText(0), QStringLiteral("cccc dddd "));
    EXPECT_EQ(second.getItemPosition(0), 11);
    EXPECT_EQ(second.getItemFromOffset(15), paragraphRun);
    EXPECT_EQ(paragraphRun->getStartPosition(), 1) << "the run keeps its paragraph's numbering";
}

// Blanks at the ends of a line leave an underlined run's underline off them: the line splits them
// off a copy of its part, never off the paragraph's run, and the other lines holding parts of the
// run still refer to it.
TEST_F(LinePartsTest, TrimmingAPartLeavesTheParagraphsRunAndTheOtherLinesAlone) {
    // Ten characters a line: two lines end in a blank, the third breaks inside a word.
    const QString text = QStringLiteral("aaaa bbbb cccc  dddd ffffffffffff gg");
    auto underlinedRun = underlined(text);
    compose({underlinedRun});
    ASSERT_TRUE(linesCoverParagraph(*p));
    ASSERT_EQ(spans(*p), (std::vector<std::pair<int, int>>{{1, 10}, {11, 11}, {22, 10}, {32, 5}}));

    EXPECT_EQ(p->getItem(0), FTLine::ItemPtr(underlinedRun));
    EXPECT_EQ(underlinedRun->getText(false), text);
    EXPECT_EQ(underlinedRun->getLength(), text.size());
    EXPECT_TRUE(underlinedRun->underline);

    // Lines ending in blanks hold the blanks without underline, the rest as the run's.
    auto describe = [](const FTLine& line) {
        QString shown;
        for (int k = 0; k < line.getItemCount(); ++k) {
            const auto item = line.getItem(k);
            shown += QLatin1Char('[') + line.getItemText(k) + QLatin1Char(']') + (item->underline ? "u" : "");
        }
        return shown;
    };
    EXPECT_EQ(describe(*p->getLine(0)), QStringLiteral("[aaaa bbbb]u[ ]"));
    EXPECT_EQ(describe(*p->getLine(1)), QStringLiteral("[cccc  dddd]u[ ]"));
    EXPECT_EQ(describe(*p->getLine(2)), QStringLiteral("[ffffffffff]u"));
    EXPECT_EQ(describe(*p->getLine(3)), QStringLiteral("[ff gg]u"));
    // A line whose part needed no trimming still refers to the run; a trimmed one holds its own copy.
    EXPECT_EQ(p->getLine(2)->getEntry(0).item, FTLine::ItemPtr(underlinedRun));
    EXPECT_EQ(p->getLine(3)->getEntry(0).item, FTLine::ItemPtr(underlinedRun));
    EXPECT_NE(p->getLine(0)->getEntry(0).item, FTLine::ItemPtr(underlinedRun));
    EXPECT_NE(p->getLine(1)->getEntry(0).item, FTLine::ItemPtr(underlinedRun));

    // Trimming again (a view change does) changes neither the run nor what the lines hold.
    auto all = [&] {
        QString shown;
        for (int i = 0; i < p->getLineCount(); ++i)
            shown += describe(*p->getLine(i)) + QLatin1Char('|');
        return shown;
    };
    const QString before = all();
    for (int i = 0; i < p->getLineCount(); ++i)
        p->getLine(i)->trim(p->getAlignment());
    EXPECT_EQ(all(), before);
    EXPECT_EQ(underlinedRun->getText(false), text);
    EXPECT_TRUE(underlinedRun->underline);
    EXPECT_TRUE(linesCoverParagraph(*p));
}

// Drawing a selected part records the highlight in its line: another line holding a part of the same
// run, drawn after it, must not overwrite it.
TEST_F(LinePartsTest, EachLineKeepsTheSelectionItDrewOfItsPart) {
    compose({run(QStringLiteral("aaaa bbbb cccc dddd eeee"))});
    ASSERT_EQ(p->getLineCount(), 3);
    doc->setSelectionRange(0, 2, 0, 22);
    QImage canvas(200, 60, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter g(&canvas);
        for (int i = 0; i < 3; ++i)
            p->getLine(i)->draw(nullptr, g, false, 0, 0, 10.0, 15.0 * i, 0, 200, AlignmentLeft, false, 1.0,
                                false, false);
    }
    std::vector<std::vector<int>> boxes;
    for (int i = 0; i < 3; ++i) {
        int left = 0, top = 0, w = 0, h = 0;
        EXPECT_TRUE(p->getLine(i)->getSelectionDimensions(left, top, w, h));
        boxes.push_back({left, top, w, h});
    }
    // 10 pixels a character: the first line from its third character to its end, the second whole,
    // the last up to its second character and the pixel the highlight adds past a selection's end.
    EXPECT_EQ(boxes, (std::vector<std::vector<int>>{{30, 0, 80, 12}, {10, 15, 100, 12}, {10, 30, 21, 12}}));
}

} // namespace
