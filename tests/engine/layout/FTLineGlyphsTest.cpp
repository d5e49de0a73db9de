/*
 * Draws composed lines into images and compares them pixel by pixel, once with FTLineGlyphs
 * keeping what it shaped and once with it switched off. A table of cases supplies the paragraphs;
 * each is composed, drawn twice with keeping on, then drawn with it off, and all three pictures
 * must agree. Where a case has a change, it is applied between drawings and the pair is compared
 * again, so that stale glyphs would show. A separate fixture counts the kept lines against the
 * limit and while printing. The switch and the kept lines are static, so they outlast a single
 * test and the fixtures reset them.
 */
#include "LayoutTestSupport.h"

#include "engine/layout/FTLineGlyphs.h"
#include "engine/paragraph/FTItemKinds.h"

#include <QPainter>

#include <functional>
#include <ostream>
#include <string>

namespace {

// Where two pictures differ first, or success when they are alike.
::testing::AssertionResult samePixels(const QImage& actual, const QImage& expected) {
    // The loops below take their bounds from actual and read expected at the same points, so the
    // sizes have to match first.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ";
    int differing = 0;
    QPoint first;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y)) {
                // The old count is tested, so only the first hit is stored. Rows are the outer
                // loop: it is the topmost differing pixel, and the leftmost in its row.
                if (differing++ == 0)
                    first = QPoint(x, y);
            }
        }
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at (" << first.x() << ", " << first.y() << ")";
}

// Declared ahead because the two types need each other: GlyphCase names the fixture in its
// function signatures, and the fixture takes GlyphCase as its parameter type.
class LineGlyphsTest;

struct GlyphCase {
    // Also becomes the end of the googletest name, so it must be unique in the table and hold no
    // spaces or punctuation.
    std::string name;
    // Fills the paragraph (composed by the test).
    std::function<FTParagraph::ItemList(LineGlyphsTest&)> items;
    // A change made between two drawings with the cache on; none for a case drawn twice unchanged.
    std::function<void(LineGlyphsTest&)> change;
};

// Found by googletest through argument-dependent lookup; failures then show the case's name
// instead of the raw bytes of the struct.
void PrintTo(const GlyphCase& c, std::ostream* out) {
    *out << c.name;
}

// The using-declarations make these names public here, because the lambdas in the case table are
// not members and reach them through a LineGlyphsTest reference.
class LineGlyphsTest : public LayoutTest, public ::testing::WithParamInterface<GlyphCase> {
public:
    using LayoutTest::compose;
    using LayoutTest::control;
    using LayoutTest::doc;
    using LayoutTest::run;
    using LayoutTest::tab;

    void SetUp() override {
        LayoutTest::SetUp();
        // Matches the 380 that render() hands to draw; starting at x 4, the column ends at 384,
        // inside the 400-pixel canvas.
        setColumn(380.0);
        FTLineGlyphs::setEnabled(true);
    }
    void TearDown() override {
        FTLineGlyphs::setEnabled(true);
        LayoutTest::TearDown();
    }

    // Draws every line of the paragraph, one under the other, as the display shows them.
    QImage render() {
        QImage canvas(400, 120, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter g(&canvas);
        // The direction belongs to the painter, not to the paragraph, so it can change between
        // drawings without composing again.
        g.setLayoutDirection(direction);
        double y = 2.0;
        for (int i = 0; i < p->getLineCount(); ++i) {
            y += p->getLine(i)->draw(nullptr, g, i == 0, 0, 0, 4.0, y, 0, 380, p->getAlignment(), false, 1.0,
                                     false, false);
        }
        return canvas;
    }
    // Keeping is switched on again before returning, so every later render() in the same test uses
    // it.
    QImage renderUncached() {
        FTLineGlyphs::setEnabled(false);
        QImage image = render();
        FTLineGlyphs::setEnabled(true);
        return image;
    }

    std::shared_ptr<FTStyleRun> styled(const QString& text, const std::function<void(FTStyleRun&)>& set) {
        auto r = run(text);
        set(*r);
        return r;
    }
    // The item index counts within the composed line, not the paragraph. The item there must be a
    // run, as the result is dereferenced directly.
    FTStyleRun& lineRun(int line, int item) { return *FTItemKinds::asRun(p->getLine(line)->getItem(item)); }

    Qt::LayoutDirection direction = Qt::LeftToRight;
};

TEST_P(LineGlyphsTest, KeptGlyphsDrawWhatShapingAtEveryPaintDraws) {
    const GlyphCase& c = GetParam();
    // Set before c.items builds the runs and compose breaks them, so both happen under the same
    // font.
    control.defaultFont = QStringLiteral("DejaVu Sans");
    control.defaultFontSize = 14;
    compose(c.items(*this));
    ASSERT_GE(p->getLineCount(), 1);

    const QImage first = render();
    EXPECT_GE(FTLineGlyphs::lineCount(), 1u) << "the drawn lines are kept";
    const QImage again = render();
    EXPECT_TRUE(samePixels(again, first)) << "drawn again from the kept glyphs";
    EXPECT_TRUE(samePixels(first, renderUncached())) << "kept glyphs against shaping at every paint";
    // A case given nullptr holds an empty function, which tests false, and ends here.
    if (!c.change)
        return;

    c.change(*this);
    const QImage changed = render();
    // Proves that the change is visible at all; otherwise the comparison after it would say
    // nothing about stale glyphs.
    EXPECT_FALSE(samePixels(changed, first)) << "the change shows";
    EXPECT_TRUE(samePixels(changed, renderUncached())) << "after the change";
}

const QString kHebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");

INSTANTIATE_TEST_SUITE_P(
    Cases, LineGlyphsTest,
    ::testing::Values(
        GlyphCase{"Plain",
                  [](LineGlyphsTest& t) { return FTParagraph::ItemList{t.run("Hello, world. Wave AV To")}; },
                  nullptr},
        GlyphCase{"MixedStyles",
                  [](LineGlyphsTest& t) {
                      return FTParagraph::ItemList{
                          t.styled("bold ", [](FTStyleRun& r) { r.bold = true; }),
                          t.styled("italic ", [](FTStyleRun& r) { r.italic = true; }),
                          t.styled("big ", [](FTStyleRun& r) { r.setFontSize(22); }),
                          t.styled("red under ",
                                   [](FTStyleRun& r) {
                                       r.textColor = QColor(200, 0, 0);
                                       r.underline = true;
                                   }),
                          t.styled("struck ", [](FTStyleRun& r) { r.strikeThrough = true; }),
                          t.styled("marked ", [](FTStyleRun& r) { r.changeMark(QColor(255, 255, 0)); }),
                          t.styled("up", [](FTStyleRun& r) { r.scriptLevel = 1; }),
                          t.styled("serif",
                                   [](FTStyleRun& r) { r.setFont(QStringLiteral("DejaVu Serif")); })};
                  },
                  nullptr},
        GlyphCase{"Tabs",
                  [](LineGlyphsTest& t) {
                      return FTParagraph::ItemList{t.run("a"), t.tab(), t.run("bc"), t.tab(), t.run("def")};
                  },
                  nullptr},
        GlyphCase{"WrappedLines",
                  [](LineGlyphsTest& t) {
                      return FTParagraph::ItemList{t.run(QStringLiteral(
                          "The quick brown fox jumps over the lazy dog, and then it jumps back over the dog "
                          "again and again until the line has to break twice."))};
                  },
                  nullptr},
        GlyphCase{"LigaturesSymbolsAndRightToLeft",
                  [](LineGlyphsTest& t) {
                      // Mixes directions in one run: by the Unicode bidirectional rules the 42 is
                      // displayed to the left of the Hebrew word it follows in the text.
                      return FTParagraph::ItemList{t.run(QStringLiteral("office \u2192 \u2122 ") + kHebrew +
                                                         QStringLiteral(" 42 end"))};
                  },
                  nullptr},
        // Emoji are laid out one by one, the text between them apart: the line must draw as shaping it whole.
        GlyphCase{"EmojiAmongText",
                  [](LineGlyphsTest& t) {
                      return FTParagraph::ItemList{t.run(QString::fromUtf8(
                          "Go \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 AV "
                          "\xE2\x9D\xA4\xEF\xB8\x8F To \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!"))};
                  },
                  [](LineGlyphsTest& t) {
                      // Edits the run on the existing line with no compose call, so the same line
                      // must be drawn with new text.
                      t.lineRun(0, 0).setText(
                          QString::fromUtf8("Go \xF0\x9F\x87\xAF\xF0\x9F\x87\xB5 AV \xF0\x9F\x98\x80 Wa"));
                  }},
        GlyphCase{
            "SoftHyphenDrawnAsString",
            [](LineGlyphsTest& t) { return FTParagraph::ItemList{t.run(QStringLiteral("co\u00ADop"))}; },
            nullptr},
        GlyphCase{"Selection",
                  [](LineGlyphsTest& t) { return FTParagraph::ItemList{t.run("select part of this")}; },
                  [](LineGlyphsTest& t) {
                      t.control.focused = true;
                      // "select " is seven characters and "part" four, so 7 to 11 spans that word.
                      // Text and styles stay as they were.
                      t.doc->selectSegment(0, 7, 0, 11);
                  }},
        GlyphCase{"ParagraphEndMarkAtTwoZooms",
                  [](LineGlyphsTest& t) {
                      // The marks are switched on before composing. The later zoom arrives through
                      // control.displayScale, since render() passes 1.0 to draw throughout.
                      t.control.showInvisibles = true;
                      t.control.showPilcrows = true;
                      return FTParagraph::ItemList{t.run("ends here")};
                  },
                  [](LineGlyphsTest& t) { t.control.displayScale = 1.5; }},
        GlyphCase{"ZoomChange", [](LineGlyphsTest& t) { return FTParagraph::ItemList{t.run("zoom me")}; },
                  [](LineGlyphsTest& t) { t.control.displayScale = 1.5; }},
        GlyphCase{"TextOfTheSameLineChanged",
                  [](LineGlyphsTest& t) {
                      // Only the second run is edited, from "def" to "dxf": same length, same
                      // style, one letter different.
                      return FTParagraph::ItemList{t.run("abc"),
                                                   t.styled("def", [](FTStyleRun& r) { r.bold = true; })};
                  },
                  [](LineGlyphsTest& t) { t.lineRun(0, 1).setText(QStringLiteral("dxf")); }},
        GlyphCase{"FontOfTheSameLineChanged",
                  [](LineGlyphsTest& t) { return FTParagraph::ItemList{t.run("weight")}; },
                  [](LineGlyphsTest& t) { t.lineRun(0, 0).bold = true; }},
        GlyphCase{"ColourChanged", [](LineGlyphsTest& t) { return FTParagraph::ItemList{t.run("colour")}; },
                  [](LineGlyphsTest& t) { t.lineRun(0, 0).textColor = QColor(0, 0, 255); }},
        GlyphCase{"Recomposed", [](LineGlyphsTest& t) { return FTParagraph::ItemList{t.run("before")}; },
                  [](LineGlyphsTest& t) { t.compose({t.run("after!")}); }},
        GlyphCase{"LayoutDirectionChanged",
                  [](LineGlyphsTest& t) {
                      return FTParagraph::ItemList{
                          t.run(QStringLiteral("abc ") + kHebrew + QStringLiteral(" def"))};
                  },
                  [](LineGlyphsTest& t) { t.direction = Qt::RightToLeft; }}),
    [](const ::testing::TestParamInfo<GlyphCase>& info) { return info.param.name; });

class LineGlyphsBoundTest : public LayoutTest {};

TEST_F(LineGlyphsBoundTest, KeepsABoundedNumberOfLinesAndNothingWhilePrinting) {
    // Lines kept by earlier tests would spoil the count of zero expected after printing.
    FTLineGlyphs::clear();
    setColumn(30.0);
    QString words;
    // A hundred lines past the limit, so that drawing them all has to push some out.
    const int count = static_cast<int>(FTLineGlyphs::lineLimit) + 100;
    // Characters are 10 pixels wide in this fixture, so a 30-pixel line shows "w w" and its
    // trailing blank hangs. Two words a line turn 2 * count words into count lines.
    for (int i = 0; i < 2 * count; ++i)
        words += QStringLiteral("w ");
    compose({run(words)});
    ASSERT_GE(p->getLineCount(), count);

    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter g(&canvas);
    // The true after the alignment marks this drawing as printing; the loop below passes false
    // there.
    p->getLine(0)->draw(nullptr, g, false, 0, 0, 0, 0, 0, 40, AlignmentLeft, true, 1.0, false, false);
    EXPECT_EQ(FTLineGlyphs::lineCount(), 0u) << "printing keeps nothing";
    for (int i = 0; i < p->getLineCount(); ++i) {
        p->getLine(i)->draw(nullptr, g, false, 0, 0, 0, 0, 0, 40, AlignmentLeft, false, 1.0, false, false);
        // Checked after each drawing, so that going over the limit midway is caught even if the
        // count drops again later.
        ASSERT_LE(FTLineGlyphs::lineCount(), FTLineGlyphs::lineLimit);
    }
    // The lines drawn last are the ones kept.
    const std::size_t kept = FTLineGlyphs::lineCount();
    // This line was drawn last in the loop, so it should still be kept and drawing it again should
    // add nothing.
    p->getLine(p->getLineCount() - 1)
        ->draw(nullptr, g, false, 0, 0, 0, 0, 0, 40, AlignmentLeft, false, 1.0, false, false);
    EXPECT_EQ(FTLineGlyphs::lineCount(), kept);
    FTLineGlyphs::clear();
}

} // namespace
