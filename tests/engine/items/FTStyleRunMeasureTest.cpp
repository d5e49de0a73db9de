/*
 * Checks how a text run measures itself, what it keeps of those measurements, where it breaks a
 * line, and how it paints. The control's measurer is replaced by one that counts its calls, so a
 * value from a cache can be told from one measured again. In these tests a character is 10 pixels
 * wide at scale 1. Painting takes positions from those widths but draws glyphs in a real font, so
 * the paint tests sample underlines, fills or ranges of pixels instead of exact glyph shapes. The
 * last test puts real font metrics in place to compare both.
 */
#include "ItemTestSupport.h"

#include "engine/items/FTStyleRun.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <functional>

namespace {

// Fixed-width metrics that count the measurements asked of them.
class CountingMeasurer : public FixedWidthMeasurer {
public:
    double ascent(const FTFontDescription& font, double scale) const override {
        ++ascents;
        // A negative value means that none was given. Given values are multiplied by the scale
        // like the ones they replace.
        return givenAscent >= 0 ? givenAscent * scale : FixedWidthMeasurer::ascent(font, scale);
    }
    double height(const FTFontDescription& font, double scale) const override {
        ++heights;
        return givenHeight >= 0 ? givenHeight * scale : FixedWidthMeasurer::height(font, scale);
    }
    double width(const QString& text, const FTFontDescription& font, double scale) const override {
        ++widths;
        // The extra width is added once per call and is not scaled, so a stretch of two characters
        // gets as much of it as the whole run.
        return zeroWidth ? 0.0 : FixedWidthMeasurer::width(text, font, scale) + addedWidth;
    }
    // The measuring methods are const, so the counters have to be mutable to count inside them.
    mutable int ascents = 0;
    mutable int heights = 0;
    mutable int widths = 0;
    bool zeroWidth = false;
    double addedWidth = 0.0;
    // Metrics answered in place of the fixed-width ones, where set.
    double givenAscent = -1.0;
    double givenHeight = -1.0;
};

class FTStyleRunMeasureTest : public ItemTest {
protected:
    // The control keeps the address of a member of this fixture, so every run made with run()
    // measures through the counters.
    FTStyleRunMeasureTest() { ctl.measurer = &counting; }

    std::shared_ptr<Wired<FTStyleRun>> run(const QString& text) {
        auto r = std::make_shared<Wired<FTStyleRun>>(&doc, &ctl, text, true);
        r->setPosition(1);
        // The expected numbers rest on this size: 12 points give an ascent of 9 and a height of 12
        // at scale 1.
        r->changeSize(12);
        return r;
    }

    CountingMeasurer counting;
};

TEST_F(FTStyleRunMeasureTest, CachesHoldOneScaleAtATime) {
    auto r = run(QStringLiteral("abcd"));
    EXPECT_EQ(r->getAscent(1), 9);
    EXPECT_EQ(r->getAscent(2), 18);
    EXPECT_EQ(counting.ascents, 2);
    // The second reading at scale 2 comes from the cache, so the count stays at one measurement
    // for each of the two scales.
    EXPECT_EQ(r->getAscent(2), 18);
    EXPECT_EQ(counting.ascents, 2);
    EXPECT_EQ(r->getHeight(2), 24);

    EXPECT_EQ(r->getWidth(1, 0), 40);
    EXPECT_EQ(r->widthCacheSize(), 1);
    EXPECT_EQ(r->getWidth(2, 0), 80) << "a width at another scale is measured again";
    // The entry for scale 1 was dropped when scale 2 was asked for; two scales kept side by side
    // would give a size of 2.
    EXPECT_EQ(r->widthCacheSize(), 1);
    const int before = counting.widths;
    // Characters 2 to 3 at scale 2 are 2 x 10 x 2 = 40 wide. Of the two equal requests just the
    // first reaches the measurer.
    EXPECT_EQ(r->getWidth(2, 3, 2, 0), 40);
    EXPECT_EQ(r->getWidth(2, 3, 2, 0), 40);
    EXPECT_EQ(counting.widths, before + 1);
}

TEST_F(FTStyleRunMeasureTest, WidthCacheStaysSmallAndKeepsTheWholeWidth) {
    auto r = run(QString(30, QLatin1Char('x')));
    EXPECT_EQ(r->getWidth(1, 0), 300);
    for (int last = 1; last <= 29; ++last)
        r->getWidth(1, last, 1, 0);
    EXPECT_LE(r->widthCacheSize(), 8) << "many stretches measured leave a bounded cache";
    // Besides the whole width, 29 stretches were asked for, far more than the cache holds. What
    // must survive is the whole width and the stretch measured last.
    const int before = counting.widths;
    EXPECT_EQ(r->getWidth(1, 0), 300);
    EXPECT_EQ(r->getWidth(1, 29, 1, 0), 290);
    EXPECT_EQ(counting.widths, before) << "the whole width and the latest stretch come from the cache";
    // This request comes last because it adds an entry of its own and could push out one that the
    // checks above rely on.
    EXPECT_EQ(r->getWidth(1, 1, 1, 0), 10);
    EXPECT_EQ(counting.widths, before + 1) << "an early stretch gave way to later ones";
}

TEST_F(FTStyleRunMeasureTest, InsertedTextIsMeasuredAfresh) {
    auto r = run(QStringLiteral("abcd"));
    // The stretch from 3 to 9 is cut at the run's end, so it covers two characters. After three
    // more are inserted the same request covers 3 to 7, five characters, and a kept answer of 20
    // would be wrong.
    EXPECT_EQ(r->getWidth(3, 9, 1, 0), 20);
    EXPECT_EQ(r->seekEndPosition(1, 25), 2);
    r->insertText(1, QStringLiteral("xyz"));
    EXPECT_EQ(r->getWidth(3, 9, 1, 0), 50) << "a stretch reaching past the old end holds the new text";
    EXPECT_EQ(r->seekEndPosition(1, 55), 5) << "the summed advances follow the longer text";
}

TEST_F(FTStyleRunMeasureTest, EditsEmptyTheCaches) {
    auto r = run(QStringLiteral("abcd"));
    EXPECT_EQ(r->getWidth(1, 0), 40);
    r->appendText(QStringLiteral("ef"));
    EXPECT_EQ(r->getWidth(1, 0), 60);
    // A scale change leaves no width behind, not even the whole one.
    r->callScaleChanged();
    EXPECT_EQ(r->widthCacheSize(), 0);
}

TEST_F(FTStyleRunMeasureTest, WidthsBeyondThirtyTwoBitsAreMeasuredAgainNotCutDown) {
    // 5e9 is above 2^32 = 4294967296; kept in 32 bits it would come back as 705032704. The first
    // pass measures and the second would read such a shortened value, so both have to agree.
    counting.addedWidth = 5e9;
    auto r = run(QStringLiteral("abcd"));
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(r->getWidth(1, 0), 5e9 + 40) << pass;
        EXPECT_EQ(r->getWidth(2, 3, 1, 0), 5e9 + 20) << pass;
    }
    counting.addedWidth = -5e9;
    // The negative width needs the caches emptied first, since the measurer changed without the
    // run knowing.
    r->callScaleChanged();
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(r->getWidth(1, 0), -5e9 + 40) << pass;
}

TEST_F(FTStyleRunMeasureTest, AscentsAndHeightsComeBackExactlyAsMeasured) {
    // The run keeps its ascent and height in narrow fields: a value they would not hold exactly is
    // measured again at each reading, never rounded; the common ones are measured once.
    struct Case {
        const char* name;
        double ascent;
        double height;
        bool ascentKept;
        bool heightKept;
    };
    // 14.015625 is 14 + 1/64, which a float holds exactly, unlike 13.1. At a million a float moves
    // in steps of 1/16, so the added 0.3 would be lost. 40000 exceeds 32767, the largest signed
    // 16-bit number.
    const Case cases[] = {
        {"whole pixels", 9, 12, true, true},
        {"64ths of a pixel", 11, 14.015625, true, true},
        {"a height a float would round", 11, 13.1, true, false},
        {"an ascent beyond sixteen bits", 40000, 12, false, true},
        {"both at once", 1e6, 1e6 + 0.3, false, false},
    };
    for (const Case& c : cases) {
        counting.givenAscent = c.ascent;
        counting.givenHeight = c.height;
        // The counters start again for each case, so below a count of 1 means that a single
        // measurement served all the readings.
        counting.ascents = counting.heights = 0;
        auto r = run(QStringLiteral("abcd"));
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(r->getAscent(1), c.ascent) << c.name << " pass " << pass;
            EXPECT_EQ(r->getHeight(1), c.height) << c.name << " pass " << pass;
            EXPECT_EQ(r->getDescent(1), c.height - c.ascent) << c.name << " pass " << pass;
        }
        // The counts are checked before the copy and the other scale are read, because those may
        // measure again.
        EXPECT_EQ(counting.ascents == 1, c.ascentKept) << c.name;
        EXPECT_EQ(counting.heights == 1, c.heightKept) << c.name;
        const auto copy = r->cloneRun();
        EXPECT_EQ(copy->getAscent(1), c.ascent) << c.name;
        EXPECT_EQ(copy->getHeight(1), c.height) << c.name;
        EXPECT_EQ(r->getHeight(2), c.height * 2) << c.name << " at another scale";
    }
}

TEST_F(FTStyleRunMeasureTest, StretchesOutsideTheRunAreClipped) {
    auto r = run(QStringLiteral("abcd"));
    // A last position before the first is an empty stretch with width 0, not a request for the
    // whole run.
    EXPECT_EQ(r->getWidth(1, 0, 1, 0), 0);
    EXPECT_EQ(r->getWidth(-2, 2, 1, 0), 20);
    EXPECT_EQ(r->getWidth(3, 9, 1, 0), 20);
}

TEST_F(FTStyleRunMeasureTest, SeekEndPosition) {
    struct Case {
        const char* name;
        const char* text;
        int first;
        int width;
        int expected;
    } cases[] = {
        {"three letters fit exactly, the blank joins", "abc def", 1, 30, 4},
        {"no width left", "abc def", 1, 0, 1},
        {"first letter does not fit", "abc def", 1, 5, 1},
        {"first character a blank", "ab   cd", 3, 5, 5},
        {"from the middle", "abc def", 5, 25, 6},
        {"everything fits", "abc def", 1, 1000, 7},
        {"just short of the end", "abcdefgh", 1, 79, 7},
        {"blank at the very end", "abc ", 1, 30, 4},
    };
    for (const Case& c : cases) {
        auto r = run(QString::fromLatin1(c.text));
        // The result is the last position on the line. In "abc def" three letters fill 30 pixels
        // and the blank after them joins without needing room, giving 4. In "ab   cd" the blanks 3
        // to 5 join although 5 pixels hold none of them. If the first letter does not fit, its own
        // position comes back.
        EXPECT_EQ(r->seekEndPosition(c.first, c.width), c.expected) << c.name;
    }
}

TEST_F(FTStyleRunMeasureTest, SeekEndPositionOnTextWithoutWidth) {
    counting.zeroWidth = true;
    auto r = run(QStringLiteral("abc"));
    // Characters without width never use up the 30 pixels, so the search has to stop at the end of
    // the text.
    EXPECT_EQ(r->seekEndPosition(1, 30), 3);
}

// ---- painting ----

class FTStyleRunPaintTest : public FTStyleRunMeasureTest {
protected:
    // Paints the run's foreground at x 10 on baseline 30 of a white canvas.
    QImage paint(FTStyleRun& r, bool printing = false, double scale = 1.0) {
        QImage img = canvas();
        QPainter g(&img);
        r.drawForeground(g, 0, 10, 30, 0, 200, 0, 0, printing, scale);
        g.end();
        return img;
    }
    static int firstDarkRow(const QImage& img, int x, int fromY) {
        for (int y = fromY; y < img.height(); ++y)
            if (img.pixelColor(x, y).lightness() < 200)
                return y;
        return -1;
    }
};

TEST_F(FTStyleRunPaintTest, SelectedRunPaintsItsHighlight) {
    FakeParagraph p(0, 4);
    auto r = run(QStringLiteral("abcd"));
    r->setParagraph(&p);
    r->changeBackgroundColor(QColor(0, 0, 200));
    doc.select(0, 2, 0, 4); // the last two characters
    QImage img = canvas();
    QPainter g(&img);
    QRect selection;
    r->drawBackground(g, 10, 0, 0, 200, 0.0, 20.0, false, 1.0, selection);
    // The highlight starts at 10 + 2 x 10 = 30.
    g.end();
    // The last two of four 10-pixel characters: the pixel a highlight adds past its end would reach
    // past the run.
    EXPECT_EQ(selection, QRect(30, 0, 20, 20));
    EXPECT_EQ(img.pixelColor(15, 10), QColor(0, 0, 200)) << "own background";
    // Over a background of the run's own, each channel of the fill is lowered by 50: 218 becomes
    // 168.
    EXPECT_EQ(img.pixelColor(35, 10), QColor(168, 168, 168)) << "highlight over a background";
    EXPECT_EQ(img.pixelColor(52, 10), QColor(Qt::white));
}

// On a focused control the selected characters are drawn in the palette's highlighted-text colour over
// the highlight (where it reads over it), the others in the run's own colour; a background in the page's
// colour is no background of the run's own, and the highlight over it is the one a tab or a paragraph's
// end shows.
TEST_F(FTStyleRunPaintTest, SelectedCharactersTakeTheHighlightedTextColourOverOneShade) {
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow.
    const QPalette kept = QGuiApplication::palette();
    QPalette palette = kept;
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0x1E, 0x64, 0xA0));
    palette.setColor(QPalette::Active, QPalette::HighlightedText, QColor(255, 255, 255));
    // White is offered without the focus too, so that the black expected further down can come
    // just from the contrast check.
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(255, 255, 255));
    QGuiApplication::setPalette(palette);
    ctl.focused = true;
    FakeParagraph p(0, 4);
    auto r = run(QStringLiteral("\u2588\u2588\u2588\u2588"));
    r->setParagraph(&p);
    r->changeColor(QColor(255, 0, 0));
    r->changeBackgroundColor(QColor(255, 255, 255));
    doc.select(0, 2, 0, 4); // the last two characters
    QImage img = canvas();
    QPainter g(&img);
    QRect selection;
    r->drawBackground(g, 10, 0, 0, 200, 0.0, 40.0, false, 1.0, selection);
    r->drawForeground(g, 0, 10, 30, 0, 200, 0, 0, false, 1.0);
    g.end();
    // The highlight starts at x 30 (two characters of 10 pixels); the glyphs are drawn in the real font,
    // full blocks that reach past it.
    EXPECT_EQ(img.pixelColor(15, 5), QColor(Qt::white)) << "unselected background";
    EXPECT_EQ(img.pixelColor(35, 2), QColor(0x1E, 0x64, 0xA0)) << "the highlight, undarkened";
    const auto count = [&](int from, int to, const std::function<bool(QColor)>& test) {
        int n = 0;
        // A stretch of row 25 is counted instead of one pixel, because glyphs of the real font do
        // not end on the 10-pixel steps.
        for (int x = from; x < to; ++x)
            n += test(img.pixelColor(x, 25)) ? 1 : 0;
        return n;
    };
    const auto red = [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
    const auto white = [](QColor c) { return c == QColor(Qt::white); };
    EXPECT_GT(count(10, 30, red), 0) << "unselected text in its own colour";
    EXPECT_EQ(count(30, 50, red), 0) << "no selected character in the run's colour";
    EXPECT_GT(count(30, 50, white), 0) << "selected text in the highlighted-text colour";

    // A background of the run's own keeps its darker highlight; in print the text keeps its colour, and
    // without the focus it takes a colour that reads over the light grey (the palette's white does not).
    r->changeBackgroundColor(QColor(255, 255, 200));
    // The highlight lowered by 50 in each channel, with red stopping at zero: 30 gives 0, 100
    // gives 50 (0x32) and 160 gives 110 (0x6E).
    EXPECT_EQ(r->getObjectColor(), QColor(0, 0x32, 0x6E));
    EXPECT_EQ(r->getSelectedTextColor(false), QColor(Qt::white));
    EXPECT_EQ(r->getSelectedTextColor(true), std::nullopt);
    ctl.focused = false;
    // White over the grey of 218 has a contrast of only about 1.4 to 1, so black is taken.
    EXPECT_EQ(r->getSelectedTextColor(false), QColor(Qt::black));
    QGuiApplication::setPalette(kept);
}

TEST_F(FTStyleRunPaintTest, UnderlineFollowsTheBaselineAndTheTextColour) {
    auto r = run(QStringLiteral("xxxx"));
    r->underline = true;
    r->changeColor(QColor(200, 0, 0));
    QImage img = paint(*r);
    EXPECT_EQ(img.pixelColor(30, 31), QColor(200, 0, 0));
    // The run ends at 10 + 4 x 10 = 50.
    EXPECT_EQ(img.pixelColor(60, 31), QColor(Qt::white)) << "the underline is as wide as the run";

    auto sup = run(QStringLiteral("xxxx"));
    sup->underline = true;
    sup->changeStyle(StyleSuperscript, true);
    QImage raised = paint(*sup);
    // Raised by 0.3 x the ascent of the original 12 points (9): baseline 27, underline at 28.
    EXPECT_EQ(raised.pixelColor(15, 28), QColor(Qt::black));
    // The row where the underline would be without raising must stay empty, so the line moved and
    // was not drawn twice. The shift of 2.7 pixels is rounded to 3.
    EXPECT_EQ(raised.pixelColor(15, 31), QColor(Qt::white));
}

TEST_F(FTStyleRunPaintTest, OpacityAndHyperlinkChooseTheTextColour) {
    auto faded = run(QStringLiteral("xxxx"));
    // The underline gives a row of solid colour to sample, where the edges of glyphs would be
    // blended with the page.
    faded->underline = true;
    faded->ChangeOpacity(50);
    QImage img = paint(*faded);
    EXPECT_NEAR(img.pixelColor(15, 31).red(), 128, 2) << "black at a transparency of 128 over white";

    auto link = run(QStringLiteral("xxxx"));
    link->underline = true;
    link->setExtra(&FTItemExtras::noHyperlinkUlNormal, true);
    // The run gets a colour of its own so that the check shows the hyperlink colour taking
    // precedence over it.
    link->changeColor(QColor(0, 200, 0));
    link->ChangeHyperLink(QStringLiteral("http://q"), false);
    QImage linked = paint(*link);
    EXPECT_EQ(linked.pixelColor(15, 31), ctl.defaultHyperLinkColor());
}

TEST_F(FTStyleRunPaintTest, MisspellingIndicatorOnScreenOnly) {
    auto r = run(QStringLiteral("xxxx"));
    r->changeMisspelledWord(true);
    QImage img = paint(*r);
    EXPECT_EQ(img.pixelColor(30, 31), QColor(255, 127, 127));
    QImage printed = paint(*r, true, 1.0);
    EXPECT_EQ(printed.pixelColor(30, 31), QColor(Qt::white));

    auto empty = run(QString());
    empty->changeMisspelledWord(true);
    QImage none = paint(*empty);
    // An empty run has no width, so there is nothing to mark even on screen.
    EXPECT_EQ(none.pixelColor(12, 31), QColor(Qt::white));
}

TEST_F(FTStyleRunPaintTest, PlainRunDoesNotMeasureItsWidthToPaint) {
    auto r = run(QStringLiteral("plain"));
    const int before = counting.widths;
    paint(*r);
    // Without an underline, a marker or a background, nothing drawn here depends on the width, and
    // painting must not pay for measuring it.
    EXPECT_EQ(counting.widths, before);
}

TEST_F(FTStyleRunPaintTest, ShadowIsDrawnOnlyUnderText) {
    auto empty = run(QString());
    empty->ChangeShadow(true, QColor(255, 0, 0), 5, 0, 100, 0);
    QImage blank = paint(*empty);
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x)
            ASSERT_EQ(blank.pixelColor(x, y), QColor(Qt::white));

    auto r = run(QStringLiteral("MMMM"));
    r->ChangeShadow(true, QColor(255, 0, 0), 5, 0, 100, 0);
    QImage img = paint(*r);
    int reddish = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The limits pick out the shadow alone: black text fails on red, and the white page
            // fails on green and blue.
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++reddish;
        }
    EXPECT_GT(reddish, 0) << "the red shadow shows beside the black text";
}

// The editor's default "Monaco" is rarely installed: text must be drawn in the font it was measured in, or
// the caret and the line ends stand away from the glyphs.
TEST_F(FTStyleRunPaintTest, TextIsDrawnInTheFontItWasMeasuredIn) {
    FTFontMetricsMeasurer installed;
    ctl.measurer = &installed;
    // Narrow letters make a mismatch visible: a font of fixed width and a proportional one differ
    // greatly over twenty of them.
    auto r = run(QStringLiteral("iiiiiiiiiiiiiiiiiiii"));
    r->setFont(QStringLiteral("Monaco"));
    const double measured = r->getWidth(1, 0);
    // Three times the measured width leaves room for text drawn too wide, which would otherwise be
    // cut off at the edge and look right.
    QImage img = canvas(static_cast<int>(measured) * 3, 40);
    {
        QPainter g(&img);
        r->drawForeground(g, 0, 0, 30, 0, img.width(), 0, 0, false, 1.0);
    }
    int rightmost = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 128)
                rightmost = x;
    ASSERT_GT(rightmost, 0);
    // The lower limit leaves room for the blank space beside the last letter, the upper one a
    // pixel for rounding.
    EXPECT_GT(rightmost, measured * 0.85) << "measured " << measured;
    EXPECT_LE(rightmost, measured + 1) << "measured " << measured;
}

} // namespace
