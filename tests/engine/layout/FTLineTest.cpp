#include "LayoutTestSupport.h"

#include <QPainter>

#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

namespace {

class LineTest : public LayoutTest {
protected:
    std::unique_ptr<FTLine> line(int offset = 1) { return std::make_unique<FTLine>(p, offset); }
    // Draws the line with its left at x and the top of its band at y, on a fresh canvas.
    static void drawAt(FTLine& l, double x, double y, bool printing = false) {
        QImage canvas(240, 120, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter g(&canvas);
        l.draw(nullptr, g, false, 0, 0, x, y, 0, 230, AlignmentLeft, printing, 1.0, false, false);
    }
    // What getSelectionDimensions answers: whether any entry is selected, and its left, top,
    // width and height.
    static std::pair<bool, QRect> selectionBox(const FTLine& l) {
        int left = 0, top = 0, width = 0, height = 0;
        const bool any = l.getSelectionDimensions(left, top, width, height);
        return {any, QRect(left, top, width, height)};
    }
    std::shared_ptr<FTStyleRun> sized(const QString& text, int size) {
        auto r = run(text);
        r->setFontSize(size);
        return r;
    }
    // The line's items in short: a run as its text with "_" for underlined, T a tab, P a picture.
    static QString describe(const FTLine& l) {
        QStringList parts;
        for (int i = 0; i < l.getItemCount(); ++i) {
            const auto item = l.getItem(i);
            if (dynamic_cast<FTTab*>(item.get()))
                parts << QStringLiteral("T") + (item->underline ? QStringLiteral("_") : QString());
            else if (dynamic_cast<FTPicture*>(item.get()))
                parts << QStringLiteral("P");
            else
                parts << QStringLiteral("[") + l.getItemText(i) + QStringLiteral("]") +
                             (item->underline ? QStringLiteral("_") : QString());
        }
        return parts.join(QLatin1Char(','));
    }
};

TEST_F(LineTest, NewLineIsEmptyUntilItsFirstItem) {
    auto l = line(5);
    EXPECT_EQ(l->getItemCount(), 0);
    EXPECT_EQ(l->getLength(), 0);
    EXPECT_EQ(l->getLineType(), LineTypeMiddle);
    EXPECT_DOUBLE_EQ(l->getOffsetAscent(0, 1.0), 0.0);
    EXPECT_FALSE(l->isFirstPositionSelected());
    auto t = tab();
    l->addObject(t);
    ASSERT_EQ(l->getItemCount(), 1);
    EXPECT_EQ(l->getItem(0).get(), t.get());
    EXPECT_EQ(l->getLength(), 1);
    EXPECT_EQ(t->getStartPosition(), 5);

    // A lone empty run in front gives way to the first item that follows it.
    auto other = line();
    other->addObject(run(QString()));
    other->addObject(run(QStringLiteral("ab")));
    other->addObject(run(QStringLiteral("c")));
    EXPECT_EQ(other->getItemCount(), 2);
    EXPECT_EQ(other->getItem(1)->getStartPosition(), 3);
    EXPECT_THROW(other->getItem(2), FTOutOfRangeError);
}

TEST_F(LineTest, MetricsWithLineSpacing) {
    p->setLineSpacing(1.5);
    auto l = line();
    l->addObject(sized(QStringLiteral("ab"), 10));
    l->addObject(sized(QStringLiteral("cd"), 14));
    // Heights 10 and 14, ascents 7 and 10 (three quarters, whole pixels).
    EXPECT_DOUBLE_EQ(l->getHeight(1.0), 21.0);
    EXPECT_DOUBLE_EQ(l->getAscent(1.0), 10.0);
    EXPECT_DOUBLE_EQ(l->getDescent(1.0), 11.0);
    // The spacing is the paragraph's as it is now.
    p->setLineSpacing(2.0);
    EXPECT_DOUBLE_EQ(l->getHeight(1.0), 28.0);
}

TEST_F(LineTest, LineHeightAddsTheSpacesItCarries) {
    auto l = line();
    l->addObject(sized(QStringLiteral("ab"), 10));
    p->setBeforeSpace(0.25);
    p->setAfterSpace(0.5);
    // A middle line carries neither of its paragraph's spaces, the first the space before, the last
    // the space after, the only line both.
    const struct {
        int type;
        double before;
        double after;
    } cases[] = {{LineTypeMiddle, 0.0, 0.0}, {LineTypeFirst, 36.0, 0.0}, {LineTypeLast, 0.0, 72.0},
                 {LineTypeOnly, 36.0, 72.0}};
    for (const auto& c : cases) {
        l->setLineType(c.type);
        EXPECT_DOUBLE_EQ(l->getHeight(2.0), 20.0) << c.type;
        EXPECT_DOUBLE_EQ(l->getLineHeight(true, 2.0), 20.0 + c.before + c.after) << c.type;
        EXPECT_DOUBLE_EQ(l->getLineHeight(false, 2.0), 20.0 + c.after) << c.type;
    }
}

TEST_F(LineTest, OffsetWidthAndAscent) {
    auto l = line();
    l->addObject(sized(QStringLiteral("abc"), 20));
    l->addObject(sized(QStringLiteral("defg"), 8));
    EXPECT_DOUBLE_EQ(l->getOffsetWidth(0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(l->getOffsetWidth(5, 1.0), 50.0);
    EXPECT_DOUBLE_EQ(l->getOffsetWidth(12, 2.0), 140.0);
    EXPECT_DOUBLE_EQ(l->getOffsetAscent(5, 1.0), 6.0);
    // Past the end, and at 0, the first item answers.
    EXPECT_DOUBLE_EQ(l->getOffsetAscent(99, 1.0), 15.0);
    EXPECT_DOUBLE_EQ(l->getOffsetAscent(0, 1.0), 15.0);
    EXPECT_DOUBLE_EQ(l->getWidth(1.0), 70.0);
}

TEST_F(LineTest, ComputeDecentTakesTheTextDescentOrAShareOfThePicture) {
    setColumn(500.0);
    auto l = line();
    auto pic = picture(40, 100);
    l->addObject(pic);
    l->computeDecent();
    EXPECT_DOUBLE_EQ(pic->getHeight(1.0), 100.0 + 2 * 5.0);

    auto withText = line();
    auto pic2 = picture(40, 100);
    withText->addObject(sized(QStringLiteral("ab"), 16));
    withText->addObject(pic2);
    withText->computeDecent();
    EXPECT_DOUBLE_EQ(pic2->getHeight(1.0), 100.0 + 2 * 4.0);
}

// ---- trim ----

TEST_F(LineTest, TrimSplitsLeadingAndTrailingBlanksOffUnderlinedRuns) {
    auto l = line(3);
    l->addObject(underlined(QStringLiteral(" abc  ")));
    l->trim(AlignmentLeft);
    EXPECT_EQ(describe(*l), QStringLiteral("[ ],[abc]_,[  ]"));
    EXPECT_EQ(l->getLength(), 6);
    EXPECT_EQ(l->getItem(1)->getStartPosition(), 4);
    EXPECT_EQ(l->getItem(2)->getStartPosition(), 7);
    l->trim(AlignmentLeft);
    EXPECT_EQ(describe(*l), QStringLiteral("[ ],[abc]_,[  ]"));

    auto blanks = line();
    blanks->addObject(underlined(QStringLiteral("   ")));
    blanks->trim(AlignmentLeft);
    EXPECT_EQ(describe(*blanks), QStringLiteral("[   ]"));
}

// A blank after text stands inside the line, so it keeps its underline.
TEST_F(LineTest, TrimLeavesBlanksInsideTheLineAlone) {
    auto l = line();
    l->addObject(run(QStringLiteral("abc")));
    l->addObject(underlined(QStringLiteral(" def")));
    l->trim(AlignmentLeft);
    EXPECT_EQ(describe(*l), QStringLiteral("[abc],[ def]_"));

    auto afterPicture = line();
    afterPicture->addObject(underlined(QStringLiteral("ab  ")));
    afterPicture->addObject(picture(20, 10));
    afterPicture->trim(AlignmentLeft);
    EXPECT_EQ(describe(*afterPicture), QStringLiteral("[ab  ]_,P"));
}

TEST_F(LineTest, TrimClearsTheLinesOfTabsAtTheEnds) {
    auto leading = tab();
    leading->underline = true;
    auto l = line();
    l->addObject(leading);
    l->addObject(underlined(QStringLiteral(" x")));
    l->trim(AlignmentLeft);
    EXPECT_FALSE(leading->underline);
    EXPECT_EQ(describe(*l), QStringLiteral("T,[ ],[x]_"));

    auto trailing = tab();
    trailing->underline = true;
    auto m = line();
    m->addObject(underlined(QStringLiteral("abc  ")));
    m->addObject(trailing);
    m->trim(AlignmentLeft);
    EXPECT_FALSE(trailing->underline);
    EXPECT_EQ(describe(*m), QStringLiteral("[abc]_,[  ],T"));
}

// Composition trims every line; the paragraph's own runs keep their underline.
TEST_F(LineTest, ComposedLinesAreTrimmed) {
    auto u = underlined(QStringLiteral("aaaa bbbb cccc"));
    compose({u});
    EXPECT_EQ(describe(*p->getLine(0)), QStringLiteral("[aaaa bbbb]_,[ ]"));
    EXPECT_TRUE(u->underline);
    EXPECT_EQ(u->getText(false), QStringLiteral("aaaa bbbb cccc"));
}

// A line holds the runs that lie wholly on it as the paragraph's own items, refers to the runs it
// cuts with the range of its characters, and copies only what it changes: trimming a shared run must
// leave the paragraph's run as it was.
TEST_F(LineTest, LinesShareTheRunsTheyHoldAndCopyWhatTheyTrim) {
    auto a = run(QStringLiteral("ab"));
    auto b = run(QStringLiteral("cd"));
    b->bold = true;
    auto c = run(QStringLiteral("efgh ijkl mn"));
    compose({a, b, c});
    ASSERT_EQ(spans(*p), (std::vector<std::pair<int, int>>{{1, 9}, {10, 7}}));
    const auto first = p->getLine(0);
    ASSERT_EQ(first->getItemCount(), 3);
    EXPECT_EQ(first->getItem(0), FTLine::ItemPtr(a));
    EXPECT_EQ(first->getItem(1), FTLine::ItemPtr(b));
    EXPECT_EQ(first->getItem(2), FTLine::ItemPtr(c));
    EXPECT_TRUE(first->getEntry(2).isPart());
    EXPECT_EQ(first->getItemText(2), QStringLiteral("efgh "));
    EXPECT_EQ(first->getItemPosition(2), 5);
    EXPECT_EQ(c->getText(false), QStringLiteral("efgh ijkl mn"));
    EXPECT_EQ(b->getStartPosition(), 3);

    struct Case {
        const char* name;
        FTParagraph::ItemList items;
        QString lineItems;
    };
    auto trailing = underlined(QStringLiteral(" ab "));
    auto leading = underlined(QStringLiteral("  "));
    const Case cases[] = {
        {"trailing blanks split off", {run(QStringLiteral("xy ")), trailing}, QStringLiteral("[xy ],[ ab]_,[ ]")},
        {"blank run loses its underline", {leading, run(QStringLiteral("ab"))}, QStringLiteral("[  ],[ab]")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        compose(k.items);
        EXPECT_EQ(describe(*p->getLine(0)), k.lineItems);
    }
    EXPECT_EQ(trailing->getText(false), QStringLiteral(" ab "));
    EXPECT_TRUE(trailing->underline);
    EXPECT_TRUE(leading->underline);
}

TEST_F(LineTest, TextEmptinessAndPictureQueries) {
    auto pic = picture(10, 10);
    auto l = line();
    l->addObject(run(QStringLiteral("ab")));
    l->addObject(tab());
    l->addObject(pic);
    l->addObject(marker());
    EXPECT_EQ(l->getText(), QStringLiteral("ab\t  "));
    EXPECT_TRUE(l->hasTabs());
    EXPECT_TRUE(l->containsPicture(*pic));
    pic->lastDrawnX = 17;
    pic->lastDrawnY = 23;
    int x = -1, y = -1;
    EXPECT_TRUE(l->findPictureCoordinates(*pic, x, y));
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 23);
    EXPECT_FALSE(l->findPictureCoordinates(*picture(5, 5), x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(l->getItemFromOffset(4), pic);
    EXPECT_EQ(l->getItemFromOffset(5), nullptr); // the marker has no position of its own
    EXPECT_EQ(l->getItemFromOffset(9), nullptr);

    auto blank = line();
    blank->addObject(run(QStringLiteral("   ")));
    EXPECT_TRUE(blank->isEmpty(false));
    EXPECT_FALSE(blank->isEmpty(true));
}

// ---- hit testing ----

struct OffsetCase {
    double x;
    int middle;
    int last;
};

TEST_F(LineTest, FindOffsetGoesToTheNearestBoundary) {
    const OffsetCase cases[] = {{0, 0, 0},    {4, 0, 0},  {5, 1, 1},   {14, 1, 1},   {25, 3, 3},
                                {29.9, 3, 3}, {30, 3, 4}, {100, 3, 4}, {-1, -1, -1}, {15, 2, 2}};
    auto middle = line();
    middle->addObject(run(QStringLiteral("abc")));
    auto last = line();
    last->addObject(run(QStringLiteral("abc")));
    last->setLineType(LineTypeLast);
    for (const auto& c : cases) {
        EXPECT_EQ(middle->findOffset(c.x, 1.0), c.middle) << "x " << c.x;
        EXPECT_EQ(last->findOffset(c.x, 1.0), c.last) << "x " << c.x;
    }
    EXPECT_EQ(middle->findOffset(45, 2.0), 2); // 20 px per character at scale 2

    auto empty = line();
    empty->setLineType(LineTypeOnly);
    EXPECT_EQ(empty->findOffset(0, 1.0), 1);
    EXPECT_EQ(empty->findOffset(50, 1.0), 1);
    EXPECT_EQ(empty->findOffset(-0.5, 1.0), -1);
}

TEST_F(LineTest, PointInLineUsesTheBandAndTheDrawnWidth) {
    auto l = line();
    l->addObject(run(QStringLiteral("abc")));
    l->setDrawnGeometry(100, 40, 30, 45);
    EXPECT_TRUE(l->isPointInLine(0, 30, true));
    EXPECT_TRUE(l->isPointInLine(0, 45, true));
    EXPECT_FALSE(l->isPointInLine(0, 46, true));
    EXPECT_TRUE(l->isPointInLine(130, 40, false));
    EXPECT_FALSE(l->isPointInLine(131, 40, false));
    // Drawn at display scale 2, the line reaches 60 pixels right of its start.
    control.displayScale = 2.0;
    EXPECT_TRUE(l->isPointInLine(155, 40, false));
    EXPECT_FALSE(l->isPointInLine(161, 40, false));
    int x = 0, y = 0;
    l->getDrawnPosition(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 40);
}

TEST_F(LineTest, DrawnGeometryReadsBackAsRecordedHoweverFarOut) {
    struct Case {
        const char* name;
        int x, baseline, top, bottom;
    };
    const Case cases[] = {
        {"near", 100, 40, 30, 45},
        {"left at the upper 16-bit edge", INT16_MAX, 12, 0, 20},
        {"left past it", INT16_MAX + 1, 12, 0, 20},
        {"back near", -5, 8, 2, 14},
        {"left at the lower 16-bit edge", INT16_MIN, 12, 0, 20},
        {"left below it", INT16_MIN - 1, 12, 0, 20},
        {"band of 65535 pixels", 0, 70000, 1000, 1000 + 65535},
        {"band of 65536 pixels", 3, 70000, 1000, 1000 + 65536},
        {"far down the continuous page", 7, 20, 4000000, 4000024},
        {"bottom above the top", 7, 10, 50, 40},
        {"band wider than an int", 0, 0, INT_MIN, INT_MAX},
        {"as never drawn", 0, 0, 0, 0},
    };
    // One line takes every geometry in turn, as a line drawn again and again does; the other is new
    // each time.
    auto redrawn = line();
    redrawn->addObject(run(QStringLiteral("abc")));
    for (const Case& c : cases) {
        auto fresh = line();
        fresh->addObject(run(QStringLiteral("abc")));
        for (FTLine* l : {redrawn.get(), fresh.get()}) {
            const char* which = l == redrawn.get() ? "redrawn" : "new";
            l->setDrawnGeometry(c.x, c.baseline, c.top, c.bottom);
            EXPECT_EQ(l->getXPos(), c.x) << c.name << ", " << which;
            EXPECT_EQ(l->getYPos(), c.baseline) << c.name << ", " << which;
            EXPECT_EQ(l->getTop(), c.top) << c.name << ", " << which;
            EXPECT_EQ(l->getBottom(), c.bottom) << c.name << ", " << which;
            int x = 0, y = 0;
            l->getDrawnPosition(x, y);
            EXPECT_EQ(QPoint(x, y), QPoint(c.x, c.baseline)) << c.name << ", " << which;
            // Hit testing finds the band's bottom row and the line's last pixel, and nothing past.
            const bool band = c.top <= c.bottom;
            EXPECT_EQ(l->isPointInLine(0, c.bottom, true), band) << c.name << ", " << which;
            if (c.bottom < INT_MAX) {
                EXPECT_FALSE(l->isPointInLine(0, c.bottom + 1, true)) << c.name << ", " << which;
            }
            EXPECT_EQ(l->isPointInLine(c.x + 30, c.top, false), band) << c.name << ", " << which;
            EXPECT_FALSE(l->isPointInLine(c.x + 31, c.top, false)) << c.name << ", " << which;
        }
    }
}

TEST_F(LineTest, ALineMadeWhereAnotherStoodInheritsNothingOfItsDrawing) {
    // Lines made one after another in the same bytes, as a paragraph composed again may get them.
    alignas(FTLine) unsigned char storage[sizeof(FTLine)];
    auto* before = new (storage) FTLine(p, 1);
    before->addObject(run(QStringLiteral("abc")));
    before->setDrawnGeometry(40000, 60, 50, 50 + 70000);
    ASSERT_EQ(before->getBottom(), 50 + 70000);
    before->~FTLine();

    auto* after = new (storage) FTLine(p, 1);
    after->addObject(run(QStringLiteral("abc")));
    EXPECT_EQ(after->getXPos(), 0);
    EXPECT_EQ(after->getBottom(), 0);
    EXPECT_FALSE(after->isPointInLine(0, 100, true));
    EXPECT_FALSE(after->isPointInLine(40010, 0, false));
    after->setDrawnGeometry(5, 12, 0, 20);
    EXPECT_EQ(after->getXPos(), 5);
    EXPECT_EQ(after->getBottom(), 20);
    after->~FTLine();
}

TEST_F(LineTest, MetricsAnsweredAtAScaleAreMeasuredAtIt) {
    auto small = run(QStringLiteral("ab"));
    auto large = sized(QStringLiteral("cd"), 24);
    auto make = [&] {
        auto l = line();
        l->addObject(small);
        l->addObject(large);
        return l;
    };
    auto asked = make();
    // Scales a narrower type would not tell apart, and scales asked again after others.
    const double scales[] = {1.0, 2.0, 1.0, 1.5, std::nextafter(1.0, 2.0), 2.0, 1.0, 600.0 / 72.0, 1.0};
    for (const double scale : scales) {
        auto measuredThere = make();
        const double ascent = measuredThere->getAscent(scale);
        const double height = measuredThere->getHeight(scale);
        EXPECT_EQ(asked->getAscent(scale), ascent) << scale;
        EXPECT_EQ(asked->getHeight(scale), height) << scale;
        EXPECT_EQ(asked->getDescent(scale), std::max(height - ascent, 0.0)) << scale;
    }
}

TEST_F(LineTest, SelectionGeometryCombinesTheSelectedItems) {
    auto bold = run(QStringLiteral("cd"));
    bold->bold = true;
    compose({run(QStringLiteral("ab")), bold});
    FTLine& l = *p->getLine(0);
    ASSERT_EQ(l.getItemCount(), 2);
    int left = 0, top = 0, width = 0, height = 0;
    EXPECT_FALSE(l.getSelectionDimensions(left, top, width, height));
    EXPECT_EQ(left, INT_MAX);
    EXPECT_EQ(top, INT_MAX);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_FALSE(l.isLineSelected());

    doc->setSelectionRange(0, 0, 0, 4);
    // Drawn with the band's top at 40, then with only its first two characters selected at 38: the
    // second run keeps what it drew at 40.
    drawAt(l, 100, 40);
    doc->setSelectionRange(0, 0, 0, 2);
    drawAt(l, 100, 38);
    doc->setSelectionRange(0, 0, 0, 4);
    EXPECT_TRUE(l.getSelectionDimensions(left, top, width, height));
    EXPECT_EQ(left, 100);
    EXPECT_EQ(top, 38);
    EXPECT_EQ(width, 40); // the sum of the widths, 10 pixels a character
    EXPECT_EQ(height, 12);
    EXPECT_TRUE(l.isLineSelected());
    EXPECT_TRUE(l.isFirstPositionSelected());
    EXPECT_TRUE(l.isLastPositionSelected());

    doc->setSelectionRange(0, 1, 0, 3);
    EXPECT_FALSE(l.isFirstPositionSelected());
    EXPECT_FALSE(l.isLastPositionSelected());
}

// Dragging the selection out takes its image's bounds from the highlights the lines drew. The line
// keeps the rectangle each entry drew selected: a later drawing with another selection replaces it,
// one without a highlight (unselected, printed, a picture in resize mode) leaves it, and an entry
// never drawn selected answers an empty rectangle at 0, never a rectangle of its own making.
TEST_F(LineTest, SelectionGeometryIsWhatEachEntryDrewLast) {
    auto pic = picture(20, 10);
    compose({run(QStringLiteral("ab")), tab(), pic, run(QStringLiteral("cd"))});
    FTLine& l = *p->getLine(0);
    ASSERT_EQ(l.getItemCount(), 4);
    // ab (20 pixels), the tab to the stop at 36, the picture (20), cd (20); the tab's highlight runs
    // from its left at 24 to the stop counted from one pixel past the line's left limit (37).
    doc->setSelectionRange(0, 0, 0, 6);
    EXPECT_EQ(selectionBox(l), std::make_pair(true, QRect(0, 0, 0, 0))) << "never drawn";

    drawAt(l, 4, 30);
    EXPECT_EQ(selectionBox(l), std::make_pair(true, QRect(4, 30, 20 + 13 + 20 + 20, 12)));

    // Only b and the tab selected, drawn lower: the run's rectangle is b's now, the others are not asked.
    doc->setSelectionRange(0, 1, 0, 3);
    drawAt(l, 4, 50);
    EXPECT_EQ(selectionBox(l), std::make_pair(true, QRect(14, 50, 10 + 13, 12)));

    // All selected again but printed: runs and pictures draw no highlight in print, so they answer what
    // they drew on screen (b at 50, the picture at 30, cd at 30).
    doc->setSelectionRange(0, 0, 0, 6);
    drawAt(l, 4, 70, true);
    const auto printed = selectionBox(l);
    EXPECT_EQ(printed.second.left(), 14);
    EXPECT_EQ(printed.second.top(), 30);

    // A picture in resize mode draws its frame instead of a highlight: it keeps the one from 30.
    pic->setResizeMode(true);
    doc->setSelectionRange(0, 3, 0, 4);
    drawAt(l, 4, 90);
    EXPECT_EQ(selectionBox(l), std::make_pair(true, QRect(40, 30, 20, 12)));
    pic->setResizeMode(false);

    // A line composed anew starts with none of them.
    p->makeDirty();
    p->composeLines();
    EXPECT_EQ(selectionBox(*p->getLine(0)), std::make_pair(true, QRect(0, 0, 0, 0)));
}

// Trimming a drawn line splits the blanks off an underlined run into an entry of their own: the
// entries after it still answer what they drew.
TEST_F(LineTest, SelectionGeometryFollowsTheEntriesThroughATrim) {
    setItems({underlined(QStringLiteral("  ab")), tab()});
    auto l = line();
    l->addObject(p->getItem(0));
    l->addObject(p->getItem(1));
    doc->setSelectionRange(0, 0, 0, 5);
    drawAt(*l, 0, 20);
    const auto drawn = selectionBox(*l);
    l->trim(AlignmentLeft);
    ASSERT_EQ(l->getItemCount(), 3);
    // The tab alone: its own rectangle, where it stood before the trim.
    doc->setSelectionRange(0, 4, 0, 5);
    const auto tabOnly = selectionBox(*l);
    EXPECT_TRUE(tabOnly.first);
    EXPECT_EQ(tabOnly.second.left(), 40);
    EXPECT_EQ(tabOnly.second.top(), 20);
    EXPECT_EQ(tabOnly.second.width(), drawn.second.width() - 40);
}

TEST_F(LineTest, EndMarkSelectionCountsOnALastLineOnly) {
    auto last = line();
    last->addObject(run(QStringLiteral("ab")));
    last->setLineType(LineTypeLast);
    last->setSelectPilcrow(true);
    EXPECT_TRUE(last->isLineSelected());
    last->setLineType(LineTypeOnly);
    EXPECT_FALSE(last->isLineSelected());
}

} // namespace
