/*
 * Checks the behaviour the base item gives to the other kinds: defaults, style changes, XML
 * attributes, selection arithmetic and the drawing of highlights and lines. SizedItem replaces the
 * measuring methods with fixed numbers, so expected pixels can be worked out by hand. Selection
 * tests set a range in the fake document, attach items to fake paragraphs and ask each item which
 * of its positions are covered. Drawing tests paint on a white canvas, end the painter and then
 * read single pixels, with the edges of the drawn area as the interesting ones.
 */
#include "ItemTestSupport.h"

#include "engine/foundation/FTExceptions.h"
#include "engine/items/FTObject.h"
#include "engine/items/FTTab.h"

#include <QPainter>

#include <cmath>

namespace {

// An item kind of a given length whose positions are 10 px each and whose whole width is settable.
class SizedItem : public FTObject {
public:
    SizedItem(FTControlServices* control, int length, double width)
        : FTObject(control, true), len(length), w(width) {}
    int getLength() const override { return len; }
    FTItemDocumentServices* getItemDocument() const override { return doc; }

    int len;
    double w;
    // Strikethrough is placed a third of this above the baseline, so 9 gives a whole 3 pixels.
    double ascent = 9;
    FakeItemDocument* doc = nullptr;

protected:
    double Ascent(double) override { return ascent; }
    double Height(double) override { return 12; }
    // Returns the whole width whatever the length, so a test can pair 4 positions with 40.6 px,
    // which 10 px positions alone would not give.
    double Width(double, double) override { return w; }
    // Both ends are included: positions 2 to 4 give 30, and a range that ends before it starts
    // gives 0.
    double PartialWidth(int first, int last, double, double) override {
        return last < first ? 0.0 : 10.0 * (last - first + 1);
    }
};

class FTObjectTest : public ItemTest {
protected:
    // The paragraph may be null for tests that only draw. The item keeps the raw pointer, so the
    // paragraph has to outlive it.
    std::shared_ptr<SizedItem> item(int start, int length, double width, FakeParagraph* p) {
        auto it = std::make_shared<SizedItem>(&ctl, length, width);
        it->doc = &doc;
        it->setParagraph(p);
        it->setPosition(start);
        return it;
    }
};

TEST_F(FTObjectTest, BaseItemAnswersTheDefaultEditingQuestions) {
    FTObject it(&ctl, true);
    EXPECT_GT(it.getId(), 0);
    EXPECT_EQ(it.getLength(), 1);
    EXPECT_EQ(it.getText(false), QStringLiteral(" "));
    EXPECT_EQ(it.getText(true), QString(QChar(0)));
    EXPECT_EQ(it.getCharacter(1), QStringLiteral("@"));
    EXPECT_TRUE(it.isMonolithic());
    EXPECT_FALSE(it.isResizable());
    EXPECT_TRUE(it.isSame(it));
    EXPECT_EQ(it.seekEndPosition(1, 100), 0);
    EXPECT_EQ(it.getAscent(1), 0);
    EXPECT_EQ(it.getHeight(1), 0);
    EXPECT_EQ(it.getDescent(1), 0);
    EXPECT_EQ(it.getWidth(1, 0), 0);
    EXPECT_EQ(it.getWidth(1, 3, 1, 0), 0);
    it.setPosition(5);
    EXPECT_EQ(it.getStartPosition(), 5);
    // With a length of 1 the end is the start itself: 5 + 1 - 1 = 5.
    EXPECT_EQ(it.getEndPosition(), 5);
}

TEST_F(FTObjectTest, CloneOfTheBaseIsACopyCarryingTheIdAndFields) {
    FTObject it(&ctl, true);
    it.changeColor(QColor(10, 20, 30));
    it.ChangeHyperLink(QStringLiteral("http://x"), true);
    it.ChangeShadow(true, QColor(1, 2, 3), 4, 5, 6, 7);
    it.tag = QStringLiteral("host");
    it.setPosition(3);
    // The clone carries the same id as its source, so ids do not tell the two apart; the address
    // does.
    auto copy = it.clone();
    ASSERT_NE(copy.get(), &it);
    EXPECT_EQ(copy->getId(), it.getId());
    EXPECT_EQ(copy->textColor, QColor(10, 20, 30));
    EXPECT_EQ(copy->extras().HyperLink, QStringLiteral("http://x"));
    EXPECT_TRUE(copy->extras().inNewWindow);
    EXPECT_EQ(copy->extras().shadowAngle, 7);
    EXPECT_EQ(copy->tag.toString(), QStringLiteral("host"));
    EXPECT_EQ(copy->getStartPosition(), 3);
    copy->changeColor(QColor(0, 0, 0));
    EXPECT_EQ(it.textColor, QColor(10, 20, 30)) << "changing the clone must not change its source";
}

TEST_F(FTObjectTest, HyperlinkColoursAndUnderlineSwitches) {
    FTObject it(&ctl, false);
    // Each state gets a colour of its own, so an answer for the wrong state cannot pass.
    const QColor a(1, 1, 1), b(2, 2, 2), c(3, 3, 3), d(4, 4, 4);
    it.ChangeHyperLinkColor(a, b, c, d, true, false, true, false);
    EXPECT_TRUE(it.extras().useCustomHyperLinkColor);
    EXPECT_EQ(it.getHyperLinkColor(HyperLinkStateVisited), c);
    // A state outside the known ones gives black.
    EXPECT_EQ(it.getHyperLinkColor(9), QColor(0, 0, 0));
    // The same four colours again turn the custom colours off; the underline switches are still taken.
    it.ChangeHyperLinkColor(a, b, c, d, false, true, true, true);
    EXPECT_FALSE(it.extras().useCustomHyperLinkColor);
    // The arguments ask for an underline while the fields suppress it, so they are stored
    // inverted: false for normal becomes true here, and true for rollover becomes false.
    EXPECT_TRUE(it.extras().noHyperlinkUlNormal);
    EXPECT_FALSE(it.extras().noHyperlinkUlRollover);
    // With the custom colours off, the answer comes from the control's defaults.
    EXPECT_EQ(it.getHyperLinkColor(HyperLinkStateRollover), ctl.defaultHyperLinkColorRollover());

    it.ChangeHyperLink(QStringLiteral("x"), true);
    // Clears the address and puts the colours and underline switches back to their defaults, but
    // leaves the choice of a new window as it was.
    it.removeHyperlinks();
    EXPECT_TRUE(it.extras().HyperLink.isEmpty());
    EXPECT_TRUE(it.extras().inNewWindow);
    EXPECT_FALSE(it.extras().noHyperlinkUlNormal);
    EXPECT_EQ(it.extras().hyperLinkColorDisabled, ctl.defaultHyperLinkColorDisabled());
}

TEST_F(FTObjectTest, PlainStyleClearsLinesAndTextColour) {
    FTObject it(&ctl, false);
    it.changeStyle(StyleUnderline, true);
    it.changeStyle(StyleStrikeThrough, true);
    it.changeStyle(StyleBold, true); // not the base's business
    it.changeColor(QColor(200, 0, 0));
    EXPECT_TRUE(it.hasLines());
    it.changeStyle(StylePlain, true);
    EXPECT_FALSE(it.underline);
    EXPECT_FALSE(it.strikeThrough);
    EXPECT_EQ(it.textColor, QColor(0, 0, 0));
    pugi::xml_document x;
    pugi::xml_node e = x.append_child("FTTab");
    it.getBaseXML(x, e);
    // Black is the default text colour and is not written, so a missing attribute shows that the
    // colour really went back to it.
    EXPECT_FALSE(e.attribute("tc"));
}

TEST_F(FTObjectTest, PlainItemWritesOnlyItsOpacity) {
    FTObject it(&ctl, true);
    pugi::xml_document x;
    pugi::xml_node e = x.append_child("FTTab");
    it.getBaseXML(x, e);
    // The opacity is written even at its default of 0; the other defaults are left out.
    EXPECT_EQ(attributeCount(e), 1);
    EXPECT_STREQ(e.attribute("cuto").value(), "0");
}

TEST_F(FTObjectTest, EmptyElementReadsTheDocumentedDefaults) {
    pugi::xml_document x;
    pugi::xml_node e = x.append_child("FTTab");
    FTObject it(&ctl, e, false);
    EXPECT_EQ(it.backgroundColor, QColor(255, 255, 255));
    EXPECT_EQ(it.extras().markColor, QColor(255, 255, 255));
    EXPECT_EQ(it.textColor, QColor(0, 0, 0));
    EXPECT_EQ(it.extras().shadowColor, QColor(0, 0, 0));
    EXPECT_TRUE(it.extras().HyperLink.isEmpty());
    // A missing link colour is read as white, not as the control's default link colour.
    EXPECT_EQ(it.extras().hyperLinkColor, QColor(255, 255, 255));
    EXPECT_FALSE(it.useBackgroundColor());
}

TEST_F(FTObjectTest, HostileAttributeValuesReadAsDefaults) {
    pugi::xml_document x;
    pugi::xml_node e = x.append_child("FTTab");
    // None of the first three values gives a usable number: plain text, a number too large for a
    // double, and a NaN. They all read as 0.
    e.append_attribute("cuto") = "abc";
    e.append_attribute("cusb") = "1e999";
    e.append_attribute("cuso") = "nan";
    e.append_attribute("bc") = " 1 2 3";
    // The flag is accepted in upper case too.
    e.append_attribute("bcd") = "TRUE";
    // Two components lie outside 0 to 255 and the third is no number. The test settles only that
    // the result is a valid colour, not which one.
    e.append_attribute("tc") = "300 -5 x";
    FTObject it(&ctl, e, false);
    EXPECT_EQ(it.extras().colorOpacity, 0);
    EXPECT_EQ(it.extras().shadowBlur, 0);
    EXPECT_EQ(it.extras().shadowOffset, 0);
    EXPECT_EQ(it.backgroundColor, QColor(255, 255, 255)) << "a leading blank gives the default";
    EXPECT_TRUE(it.useBackgroundColor());
    EXPECT_TRUE(it.textColor.isValid());
}

TEST_F(FTObjectTest, HostTagTravelsThroughTheElement) {
    // Accented letters and angle brackets make sure that the tag survives both the character
    // encoding and the escaping of XML.
    ctl.onXmlEncodeTag = [](const FTBase&) { return QStringLiteral("héllo <tag>"); };
    QString decoded;
    const FTBase* decodedFor = nullptr;
    ctl.onXmlDecodeTag = [&](const QString& text, FTBase& object) {
        decoded = text;
        // Keeps the address of the object that is being built, to be compared with the finished
        // item below.
        decodedFor = &object;
    };
    FTObject it(&ctl, false);
    pugi::xml_document x;
    pugi::xml_node e = x.append_child("FTTab");
    it.getBaseXML(x, e);
    ASSERT_TRUE(e.attribute("tg"));
    FTObject back(&ctl, e, false);
    EXPECT_EQ(decoded, QStringLiteral("héllo <tag>"));
    EXPECT_EQ(decodedFor, &back);

    // The owner meets the new item as the kind it is.
    bool sawTab = false;
    // While a base constructor runs, the object is not yet an FTTab and this cast would give null.
    // The tag therefore has to be decoded no earlier than in the tab's own constructor.
    ctl.onXmlDecodeTag = [&](const QString&, FTBase& object) {
        sawTab = dynamic_cast<FTTab*>(&object) != nullptr;
    };
    FTTab tab(&ctl, e, false);
    EXPECT_TRUE(sawTab);

    ctl.onXmlEncodeTag = [](const FTBase&) { return QString(); };
    // A new element is needed because the first one already carries a tag. An empty encoded tag
    // writes no attribute.
    pugi::xml_node plain = x.append_child("FTTab");
    it.getBaseXML(x, plain);
    EXPECT_FALSE(plain.attribute("tg"));
}

// ---- selection ----

struct SpanCase {
    const char* name;
    int start;
    int length;
    bool selected;
    // First and last selected position counted from the start of the item, where 1 is its first
    // position; -1 in both means that nothing is selected.
    int first;
    int last;
};

TEST_F(FTObjectTest, SelectionInsideOneParagraphFromThreeToFive) {
    FakeParagraph p(0, 20);
    doc.select(0, 2, 0, 5); // S = 3, E = 5
    // Expected values are S - start + 1 and E - start + 1, not cut to the item. For item 1..4 that
    // is 3 and 5, though its length is 4. For item 5..9 it is -1 and 1, so a first below 1 means
    // that the selection began before the item.
    const SpanCase cases[] = {
        {"item 1..4", 1, 4, true, 3, 5},    {"item 5..9", 5, 5, true, -1, 1},
        {"item 6..9", 6, 4, false, -1, -1}, {"marker at 5", 5, 0, true, -1, 1},
        {"marker at 3", 3, 0, false, 1, 3},
    };
    for (const SpanCase& c : cases) {
        auto it = item(c.start, c.length, 10.0 * c.length, &p);
        EXPECT_EQ(it->isSelected(), c.selected) << c.name;
        // An item of some length has to answer -1 and -1 when it is not selected. A zero-length
        // item outside the selection is not asked for its range.
        if (c.selected || c.length > 0) {
            int first = 0, last = 0;
            it->getSelection(first, last);
            EXPECT_EQ(first, c.first) << c.name;
            EXPECT_EQ(last, c.last) << c.name;
        }
    }
}

TEST_F(FTObjectTest, SelectionAcrossParagraphs) {
    FakeParagraph p1(1, 20), p2(2, 20), p3(3, 20), p4(4, 20);
    doc.select(1, 5, 3, 4); // S = 6 in paragraph 1, E = 4 in paragraph 3
    EXPECT_FALSE(item(1, 5, 50, &p1)->isSelected()) << "ends before S";
    EXPECT_TRUE(item(6, 5, 50, &p1)->isSelected());
    // Paragraph 2 lies wholly between the two ends, so the item's own position does not matter and
    // the range is its full length, 1 to 7.
    auto middle = item(4, 7, 70, &p2);
    EXPECT_TRUE(middle->isSelected());
    int first = 0, last = 0;
    middle->getSelection(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 7);
    EXPECT_TRUE(middle->isFirstPositionSelected());
    EXPECT_TRUE(middle->isLastPositionSelected());
    // E = 4 is the last position of this item, so it still belongs to the selection, while an item
    // starting at 5 does not.
    EXPECT_TRUE(item(1, 4, 40, &p3)->isSelected());
    EXPECT_FALSE(item(5, 4, 40, &p3)->isSelected()) << "starts after E";
    EXPECT_FALSE(item(1, 4, 40, &p4)->isSelected());
}

TEST_F(FTObjectTest, NoSelectionAndCaretSelectNothing) {
    FakeParagraph p(0, 20);
    auto it = item(1, 5, 50, &p);
    doc.clearSelection();
    EXPECT_FALSE(it->isSelected());
    // Equal offsets make a caret: S would be 3 and E 2, an empty range.
    doc.select(0, 2, 0, 2);
    EXPECT_FALSE(it->isSelected());
}

TEST_F(FTObjectTest, ItemWithoutParagraphOrDocumentFailsAsNilObject) {
    FTObject bare(&ctl, false);
    EXPECT_THROW(bare.isSelected(), FTNilObjectError);
    FakeParagraph p(0, 3);
    // This item has a document but no paragraph, so the missing paragraph alone is enough to raise
    // the error.
    auto noParagraph = item(1, 1, 10, nullptr);
    EXPECT_THROW(noParagraph->isSelected(), FTNilObjectError);
}

// ---- selection highlight and decorations ----

TEST_F(FTObjectTest, HighlightWidthRules) {
    FakeParagraph p(0, 20);
    // Offsets count from 0, so start offset 1 skips the first position. In the tail row the
    // highlight begins at 100 + 10 = 110, positions 2 to 4 give 30 + 1 = 31 px, and the rest of
    // the item is 42 - 10 = 32 px, which is the width used.
    struct Case {
        const char* name;
        int length;
        double width;
        int startOffset, endOffset;
        int lineRight;
        int expectedLeft, expectedWidth;
    } cases[] = {
        // Wholly selected, 40.6 px: 40 + 1 limited by the 40 px the item has.
        {"whole 40.6", 4, 40.6, 0, 4, 500, 100, 40},
        // A tail whose width + 1 falls one short of the rest is widened to the rest.
        {"tail widened", 4, 42, 1, 4, 500, 110, 32},
        // Crossing line right: limited to line right - x, measured from the item's left edge.
        {"crossing", 10, 100, 0, 10, 150, 100, 50},
    };
    for (const Case& c : cases) {
        auto it = item(1, c.length, c.width, &p);
        doc.select(0, c.startOffset, 0, c.endOffset);
        QImage img = canvas(600);
        QPainter g(&img);
        QRect drawn;
        it->drawSelectedBackground(g, 100, c.lineRight, 5.0, 12.0, false, drawn);
        g.end();
        EXPECT_EQ(drawn, QRect(c.expectedLeft, 5, c.expectedWidth, 12)) << c.name;
        EXPECT_EQ(img.pixelColor(c.expectedLeft + 1, 10), QColor(218, 218, 218)) << c.name;
        // The first pixel to the right of the highlight, for example 100 + 40 = 140 in the first
        // row, has to stay white.
        EXPECT_EQ(img.pixelColor(c.expectedLeft + c.expectedWidth, 10), QColor(Qt::white)) << c.name;
    }
}

TEST_F(FTObjectTest, PrintingPaintsNoHighlight) {
    FakeParagraph p(0, 20);
    auto it = item(1, 4, 40, &p);
    // The whole item is selected, so on screen it would be highlighted; the printing flag is what
    // prevents it.
    doc.select(0, 0, 0, 4);
    QImage img = canvas();
    QPainter g(&img);
    // The highlight a line kept from an earlier drawing stays as it was.
    QRect kept(1, 2, 3, 4);
    it->drawSelectedBackground(g, 10, 500, 0, 12, true, kept);
    g.end();
    EXPECT_EQ(img.pixelColor(15, 5), QColor(Qt::white));
    EXPECT_EQ(kept, QRect(1, 2, 3, 4));
}

TEST_F(FTObjectTest, SelectionColourFollowsFocusAndBackground) {
    FTObject it(&ctl, false);
    ctl.focused = false;
    EXPECT_EQ(it.getObjectColor(), QColor(218, 218, 218));
    it.changeBackgroundColor(QColor(1, 2, 3));
    // An item with a background colour of its own gets a darker grey than one without.
    EXPECT_EQ(it.getObjectColor(), QColor(168, 168, 168));
    ctl.focused = true;
    it.changeBackgroundColor();
    // The colour with focus is not pinned to a value; it only has to be valid and fully opaque.
    EXPECT_TRUE(it.getObjectColor().isValid());
    EXPECT_EQ(it.getObjectColor().alpha(), 255);
}

TEST_F(FTObjectTest, PrintedLinesGrowWithTheScale) {
    auto it = item(1, 3, 30, nullptr);
    it->underline = true;
    it->changeMark(QColor(0, 200, 0));
    QImage img = canvas();
    QPainter g(&img);
    g.setPen(QColor(0, 0, 0));
    it->drawUnderline(g, 30, 10, 20, true, 4.0); // 3 px thick, 8 below the baseline
    it->drawMark(g, 30, 100, 20, true, 4.0);     // 8 px thick, 4 below
    g.end();
    // The rows checked reach one pixel past the line on both sides, 27 and 31, so a line that is
    // too thick or shifted fails as well.
    for (int y = 27; y <= 31; ++y)
        EXPECT_EQ(img.pixelColor(20, y), (y >= 28 && y <= 30) ? QColor(Qt::black) : QColor(Qt::white)) << y;
    // Same method for the mark: 8 px from 24 to 31, with white expected at 23 and 32.
    for (int y = 23; y <= 32; ++y)
        EXPECT_EQ(img.pixelColor(110, y), (y >= 24 && y <= 31) ? QColor(0, 200, 0) : QColor(Qt::white)) << y;
}

TEST_F(FTObjectTest, ScreenLinesAndStrikeThrough) {
    auto it = item(1, 3, 30, nullptr);
    it->underline = true;
    it->strikeThrough = true;
    it->ascent = 9;
    QImage img = canvas();
    QPainter g(&img);
    g.setPen(QColor(0, 0, 0));
    // On screen the line lies one pixel below the baseline, at 20 + 1 = 21, and stays one pixel
    // thick at scale 2.
    it->drawUnderline(g, 30, 10, 20, false, 2.0);
    // The ascent of 9 puts the line at 20 - 9 / 3 = 17.
    it->drawStrikethrough(g, 30, 10, 20, false, 1.0);
    g.end();
    EXPECT_EQ(img.pixelColor(20, 21), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(20, 22), QColor(Qt::white)) << "on screen the pen does not grow with the scale";
    EXPECT_EQ(img.pixelColor(20, 17), QColor(Qt::black)) << "a third of the ascent above the baseline";
}

TEST_F(FTObjectTest, HyperlinkUnderlineColourAndSwitches) {
    auto it = item(1, 3, 30, nullptr);
    it->ChangeHyperLink(QStringLiteral("http://q"), false);
    it->ChangeOpacity(50);
    QImage img = canvas();
    QPainter g(&img);
    it->drawHyperLink(g, 30, 10, 20, false, 1.0);
    // The second drawing starts at x 100, clear of the first, so one image shows both the
    // underlined and the suppressed case.
    it->setExtra(&FTItemExtras::noHyperlinkUlNormal, true);
    it->drawHyperLink(g, 30, 100, 20, false, 1.0);
    g.end();
    const QColor c = img.pixelColor(20, 21);
    // Blue with a transparency of 127 over white.
    EXPECT_NEAR(c.red(), 127, 2);
    // Blue and white both have a full blue channel, so blending leaves it at 255 while red lands
    // halfway. The tolerance on red allows for rounding.
    EXPECT_EQ(c.blue(), 255);
    EXPECT_EQ(img.pixelColor(110, 21), QColor(Qt::white));
}

TEST_F(FTObjectTest, ZeroLengthItemsDrawNoLines) {
    auto it = item(5, 0, 0, nullptr);
    it->underline = true;
    it->strikeThrough = true;
    it->changeMark(QColor(255, 0, 0));
    QImage img = canvas();
    QPainter g(&img);
    g.setPen(Qt::black);
    // A width of 30 is passed although the item has length 0, so it is the length that has to stop
    // the drawing. Column 15 would lie inside all three lines.
    it->drawUnderline(g, 30, 10, 20, false, 1);
    it->drawStrikethrough(g, 30, 10, 20, false, 1);
    it->drawMark(g, 30, 10, 20, false, 1);
    g.end();
    for (int y = 0; y < img.height(); ++y)
        ASSERT_EQ(img.pixelColor(15, y), QColor(Qt::white)) << y;
}

TEST_F(FTObjectTest, OwnBackgroundColourFillsItsWidthOrFivePixels) {
    auto it = item(1, 0, 0, nullptr);
    it->changeBackgroundColor(QColor(0, 0, 255));
    QImage img = canvas();
    QPainter g(&img);
    // The item is 0 px wide, so the fill falls back to 5 px: columns 10 to 14 are painted and 15
    // stays white.
    it->drawObjectBackground(g, 10, 500, 0, 10, true, 1.0);
    g.end();
    EXPECT_EQ(img.pixelColor(14, 5), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(15, 5), QColor(Qt::white));
}

} // namespace
