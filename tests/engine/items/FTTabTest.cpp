/*
 * Checks the tab item, whose width is whatever remains from its place in the line to its stop, and
 * the zero-length marker item. Tabs are measured directly, then painted into images whose pixels
 * are read back, and finally cloned or written to XML and RTF. Most tests use a tab tied to the
 * document, while some give it the control alone.
 */
#include "ItemTestSupport.h"

#include "engine/foundation/FTExceptions.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "rtf/RTFWriter.h"

#include <QPainter>

namespace {

class FTTabTest : public ItemTest {
protected:
    std::shared_ptr<Wired<FTTab>> tab() { return std::make_shared<Wired<FTTab>>(&doc, &ctl, true); }
};

// The document's resolution must not change a tab's width: the stop is measured at 72 pixels per inch and
// the scale alone carries a high-resolution display's doubling.
TEST_F(FTTabTest, WidthReachesTheTabStop) {
    // The width is position times 72 times scale, less the offset, in whole pixels. For 0.5 at
    // scale 2 and offset 10 that is 72 - 10 = 62, and 71.5 comes out as 72. Resolution 144 changes
    // nothing.
    struct Case {
        double position;
        double resolution;
        double scale;
        double offset;
        double expected;
    } cases[] = {
        {0.5, 72, 1, 10, 26},    {0.5, 72, 1, 36, 0},    {0.5, 72, 2, 10, 62},
        {1.0, 144, 1, 0.5, 72},  {1.0, 144, 2, 1, 143},  {0.25, 72, 1, 0.2, 18},
    };
    for (const Case& c : cases) {
        auto t = tab();
        doc.resolution = c.resolution;
        t->setTabPosition(c.position);
        EXPECT_EQ(t->getWidth(c.scale, c.offset), c.expected) << c.position << " " << c.offset;
        EXPECT_EQ(t->getWidth(1, 9, c.scale, c.offset), c.expected) << "partial width ignores the positions";
    }
}

TEST_F(FTTabTest, MeasuresInTheControlsDefaultFont) {
    auto t = tab();
    ctl.defaultFontSize = 12;
    EXPECT_EQ(t->getAscent(1), 9);
    EXPECT_EQ(t->getHeight(1), 12);
    // Unlike a style run, the tab does not hold on to the first size it saw, so a changed default
    // shows at once.
    ctl.defaultFontSize = 20;
    EXPECT_EQ(t->getHeight(1), 20);
}

TEST_F(FTTabTest, TextLengthAndBreaking) {
    auto t = tab();
    EXPECT_EQ(t->getLength(), 1);
    EXPECT_EQ(t->getText(true), QStringLiteral("\t"));
    EXPECT_EQ(t->getText(false), QStringLiteral("\t"));
    EXPECT_EQ(t->seekEndPosition(1, 0), 1);
    // A tab cannot be broken, so the end position is 1 whether there is no room or plenty.
    EXPECT_EQ(t->seekEndPosition(7, 500), 1);
    EXPECT_TRUE(t->isMonolithic());
}

TEST_F(FTTabTest, CloneIsACopy) {
    FTTab t(&ctl, true);
    t.setTabPosition(1.5);
    t.underline = true;
    // clone() returns the base item type, hence the cast. The later change to the copy shows that
    // the two share no tab position.
    auto c = t.clone();
    ASSERT_NE(c.get(), &t);
    auto* copy = dynamic_cast<FTTab*>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getId(), t.getId());
    EXPECT_EQ(copy->getTabPosition(), 1.5);
    EXPECT_TRUE(copy->underline);
    copy->setTabPosition(3);
    EXPECT_EQ(t.getTabPosition(), 1.5);
}

TEST_F(FTTabTest, XmlCarriesOnlyTheBaseAttributes) {
    FTTab t(&ctl, true);
    t.setTabPosition(2);
    t.changeBackgroundColor(QColor(1, 2, 3));
    t.strikeThrough = true;
    pugi::xml_document x;
    pugi::xml_node e = writeElement(t, x);
    EXPECT_STREQ(e.name(), "FTTab");
    EXPECT_EQ(attributeCount(e), 4); // bc, bcd, st, cuto
    FTTab back(&ctl, e, true);
    // The stop position is not written, so a tab read back starts at 0 and has to be given its
    // position again.
    EXPECT_EQ(back.getTabPosition(), 0);
    EXPECT_TRUE(back.useBackgroundColor());
    EXPECT_EQ(back.getBackgroundColor(), QColor(1, 2, 3));
    EXPECT_TRUE(back.strikeThrough);
}

TEST_F(FTTabTest, SelectedTabFillsToTheTextAreasEdge) {
    FakeParagraph p(0, 3);
    auto t = tab();
    t->setParagraph(&p);
    t->setPosition(2);
    t->setTabPosition(2.0); // 144 px from the line start
    doc.select(0, 0, 0, 3);
    QImage img = canvas(300);
    QPainter g(&img);
    // x 41 with line left 0: offset 40, width 104, cut at line right 100.
    QRect selection;
    t->drawBackground(g, 41, 0, 0, 100, 0, 20, false, 1, selection);
    g.end();
    // The fill starts at x 41 and ends before 100, so 99 is the last grey pixel and 100 is still
    // white.
    EXPECT_EQ(img.pixelColor(45, 10), QColor(218, 218, 218));
    EXPECT_EQ(img.pixelColor(99, 10), QColor(218, 218, 218));
    EXPECT_EQ(img.pixelColor(100, 10), QColor(Qt::white));
    // The highlight's rectangle is the tab's whole width, though the fill stops at the line's right.
    EXPECT_EQ(selection, QRect(41, 0, 104, 20));
}

TEST_F(FTTabTest, UnderlineAlongTheWholeWidthAndTheInvisibleDot) {
    auto t = tab();
    t->setTabPosition(1.0); // 72 px
    t->underline = true;
    ctl.showInvisibles = true;
    ctl.invisiblesColor = QColor(0, 0, 255);
    QImage img = canvas();
    QPainter g(&img);
    g.setPen(Qt::black);
    // The underline lies one pixel below the baseline at 40 and spans 72 pixels from x 11, so 82
    // is its last pixel.
    t->drawForeground(g, 0, 11, 40, 10, 200, 0, 0, false, 1); // offset 0: 72 px
    g.end();
    EXPECT_EQ(img.pixelColor(12, 41), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(82, 41), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(84, 41), QColor(Qt::white));
    int blue = 0;
    // The scan stops at y 40 to stay clear of the underline. Demanding little red as well as much
    // blue rules out the white background.
    for (int y = 25; y <= 40; ++y)
        for (int x = 11; x <= 22; ++x)
            if (img.pixelColor(x, y).blue() > 150 && img.pixelColor(x, y).red() < 150)
                ++blue;
    EXPECT_GT(blue, 0) << "the dot in the invisibles colour at the tab's left edge";

    QImage printed = canvas();
    QPainter p(&printed);
    // With the underline off, the dot is the only thing that could still be drawn, so one stained
    // pixel means it was printed.
    t->underline = false;
    t->drawForeground(p, 0, 11, 40, 10, 200, 0, 0, true, 1);
    p.end();
    for (int y = 0; y < printed.height(); ++y)
        for (int x = 0; x < printed.width(); ++x)
            ASSERT_EQ(printed.pixelColor(x, y), QColor(Qt::white)) << "no dot when printing";
}

TEST_F(FTTabTest, RtfIsOneGroupWithATab) {
    FTTab t(&ctl, false);
    t.underline = true;
    RTFWriter writer;
    writer.newParagraph();
    t.getRTF(writer);
    const QString rtf = writer.getRTF();
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\ul"))) << rtf.toStdString();
    // Either a raw tab character or the control word is accepted.
    EXPECT_TRUE(rtf.contains(QLatin1Char('\t')) || rtf.contains(QStringLiteral("\\tab")))
        << rtf.toStdString();
}

TEST_F(FTTabTest, TabWidthDoesNotDependOnTheDocument) {
    FTTab t(&ctl, false);
    t.setTabPosition(1);
    EXPECT_EQ(t.getWidth(1, 0), 72);
}

TEST(FTMarkerTest, ZeroLengthAndACloneThatKeepsItsType) {
    HeadlessControl ctl;
    FTMarker m(&ctl, 2);
    EXPECT_EQ(m.getId(), 0);
    EXPECT_EQ(m.getLength(), 0);
    EXPECT_EQ(m.getWidth(1, 0), 0);
    EXPECT_TRUE(m.getText(false).isEmpty());
    EXPECT_TRUE(m.getText(true).isEmpty());
    m.setPosition(5);
    // The end is start plus length minus one, so a zero-length item at 5 ends at 4, before its own
    // start.
    EXPECT_EQ(m.getEndPosition(), 4);
    auto c = m.clone();
    auto* copy = dynamic_cast<FTMarker*>(c.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, &m);
    EXPECT_EQ(copy->getType(), 2);
    EXPECT_EQ(copy->getStartPosition(), 5);
}

} // namespace
