/*
 * Checks how a paragraph's attributes change through its setters, through a style, by copying from
 * another paragraph and by verification against the column width, and how its tab stops combine
 * with the document's defaults. Tests that watch for redrawing take a numbered docParagraph, empty
 * document.dirty, make one change and compare the set with that number. The fixture's control and
 * document are shared state, so styles, default stops, the view mode and the column width have to
 * be set before the call that reads them.
 */
#include "ParagraphTestSupport.h"

class FTParagraphAttributesTest : public ParagraphTest {
protected:
    // Puts the style into the document's list, where setParagraphStyle can find it by id. The
    // caller shares ownership, so it can go on setting values after the style is registered.
    std::shared_ptr<FTParagraphStyle> addStyle(const QString& name) {
        auto style = std::make_shared<FTParagraphStyle>(&control, name);
        document.styles.push_back(style);
        return style;
    }
};

TEST_F(FTParagraphAttributesTest, SettersClampAndMarkDirty) {
    struct AlignmentCase {
        int given, stored;
    };
    // 0, 4 and -1 all fall back to 1, while 2 is stored as given. The paragraph is expected to be
    // marked dirty even when the value was replaced.
    for (const AlignmentCase c :
         {AlignmentCase{0, 1}, AlignmentCase{4, 1}, AlignmentCase{-1, 1}, AlignmentCase{2, 2}}) {
        auto p = docParagraph(1);
        document.dirty.clear();
        p->setAlignment(c.given);
        EXPECT_EQ(p->getAlignment(), c.stored) << c.given;
        EXPECT_EQ(document.dirty, std::set<int>{1}) << c.given;
    }
    auto p = paragraph();
    // Zero and negative spacing become 1.0, not the nearest positive value; 0.5 below shows that
    // spacing under one line is still accepted.
    for (const double bad : {0.0, -1.5}) {
        p->setLineSpacing(bad);
        EXPECT_EQ(p->getLineSpacing(), 1.0);
    }
    p->setLineSpacing(0.5);
    EXPECT_EQ(p->getLineSpacing(), 0.5);
    p->setLeftMargin(-0.5);
    EXPECT_EQ(p->getLeftMargin(), 0.0);
    p->setRightMargin(-2);
    EXPECT_EQ(p->getRightMargin(), 0.0);
    // Unlike the margins, which stop at 0, the first indent and the space before keep negative
    // values.
    p->setFirstIndent(-0.5);
    EXPECT_EQ(p->getFirstIndent(), -0.5);
    p->setBeforeSpace(-0.25);
    EXPECT_EQ(p->getBeforeParagraphSpace(), -0.25);
}

TEST_F(FTParagraphAttributesTest, MarginsInSingleViewModeDoNotDirtyTheParagraph) {
    auto p = docParagraph(1);
    control.mode = SingleViewMode;
    document.dirty.clear();
    p->setRightMargin(1.0);
    EXPECT_EQ(p->getRightMargin(), 1.0);
    EXPECT_TRUE(document.dirty.empty());

    control.mode = PageViewMode;
    p->setRightMargin(1.5);
    EXPECT_EQ(document.dirty, std::set<int>{1});
}

TEST_F(FTParagraphAttributesTest, BackgroundAndPageBreakStoreOnly) {
    auto p = docParagraph(1);
    document.dirty.clear();
    p->setBackgroundColor(QColor(255, 255, 204));
    EXPECT_EQ(p->getBackgroundColor(), QColor(255, 255, 204));
    // Called without an argument, the setter stores white.
    p->setBackgroundColor();
    EXPECT_EQ(p->getBackgroundColor(), QColor(255, 255, 255));
    p->setPageBreak(true);
    EXPECT_TRUE(p->getPageBreak());
    EXPECT_TRUE(document.dirty.empty());
}

TEST_F(FTParagraphAttributesTest, ParagraphStyleTakesWhatItDefines) {
    auto style = addStyle("Indented");
    style->setLeftMargin(0.5);
    auto p = docParagraph(1);
    // The right margin and the centring are set first so that their loss shows: the style was only
    // given a left margin, yet its 0 and left alignment replace both.
    p->setRightMargin(2);
    p->setAlignment(AlignmentCenter);
    p->setParagraphStyle(style->getId(), true);
    EXPECT_EQ(p->getParagraphStyle(), style->getId());
    EXPECT_EQ(p->getLeftMargin(), 0.5);
    EXPECT_EQ(p->getRightMargin(), 0.0);
    EXPECT_EQ(p->getFirstIndent(), 0.0);
    EXPECT_EQ(p->getAlignment(), AlignmentLeft);
    EXPECT_EQ(p->getLineSpacing(), 1.0);

    // A style hands over even an alignment the setter would refuse.
    auto odd = addStyle("Odd");
    odd->setAlignment(5);
    p->setParagraphStyle(odd->getId(), false);
    EXPECT_EQ(p->getAlignment(), 5);
}

TEST_F(FTParagraphAttributesTest, UnknownStyleIdTakesTheDefaultStyleAndKeepsTheId) {
    document.defaultStyle = std::make_shared<FTParagraphStyle>(&control, QString());
    document.defaultStyle->setAfterSpace(0.25);
    auto p = docParagraph(1);
    // No style with id 99 was added, so the 0.25 can only come from the default style.
    p->setParagraphStyle(99, true);
    EXPECT_EQ(p->getParagraphStyle(), 99);
    EXPECT_EQ(p->getAfterParagraphSpace(), 0.25);
}

TEST_F(FTParagraphAttributesTest, RestylingReachesTheRunsOnlyWhenAsked) {
    auto style = addStyle("Bold");
    style->setBold(true);
    auto p = docParagraph(1);
    setItems(*p, {run("abc")});
    p->setParagraphStyle(style->getId(), false);
    EXPECT_FALSE(runAt(*p, 0)->bold);
    // The paragraph already has this style id, but applying it again with true must still reach
    // the run.
    p->setParagraphStyle(style->getId(), true);
    EXPECT_TRUE(runAt(*p, 0)->bold);

    // New runs that the paragraph makes take the paragraph style's character attributes.
    p->insertTabCharacter(3);
    // The tab at the end of "abc" makes item 1 and leaves an empty run behind it as item 2, which
    // is the new run checked here.
    EXPECT_TRUE(runAt(*p, 2)->bold);
}

TEST_F(FTParagraphAttributesTest, CopyParagraphStyle) {
    auto source = paragraph();
    source->setLeftMargin(1.25);
    source->setAlignment(AlignmentRight);
    source->addTabStop(1, 0.5);
    source->addTabStop(2, 1.5);

    auto p = docParagraph(1);
    document.dirty.clear();
    // With false the copy leaves the paragraph unmarked; the same copy with true, at the end of
    // the test, marks it dirty.
    p->copyParagraphStyle(*source, false);
    EXPECT_EQ(p->getParagraphAttributes(), source->getParagraphAttributes());
    EXPECT_TRUE(document.dirty.empty());
    const auto& stops = p->getTabStops();
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[1]->getTabType(), 2);
    EXPECT_EQ(stops[1]->getTabStop(), 1.5);
    // Equal stops are shared, as the document's defaults are: a change to either paragraph's stops gives
    // that paragraph stops of its own.
    EXPECT_EQ(stops[0].get(), source->getTabStops()[0].get());
    p->addTabStop(3, 2.5);
    EXPECT_EQ(source->getTabStops().size(), 2u);

    // A source without stops of its own leaves none of the old ones behind.
    auto bare = paragraph();
    auto other = docParagraph(1);
    other->addTabStop(1, 0.75);
    other->copyParagraphStyle(*bare, false);
    // An empty list passes as well: what matters is that the paragraph's own stop at 0.75 is gone.
    for (const auto& stop : other->getTabStops())
        EXPECT_TRUE(stop->isDefault) << stop->getTabStop();

    document.defaultStyle = std::make_shared<FTParagraphStyle>(&control, QString());
    p->copyParagraphStyle(*source, true);
    EXPECT_EQ(document.dirty, std::set<int>{1});
    EXPECT_EQ(p->getParagraphAttributes(), source->getParagraphAttributes());
}

TEST_F(FTParagraphAttributesTest, UpdateSettingsTakesEveryValue) {
    auto p = paragraph();
    p->setAlignment(AlignmentCenter);
    p->setLeftMargin(2);
    p->setBackgroundColor(QColor(1, 2, 3));
    FTParagraphStyle fresh(&control, QStringLiteral("fresh"));
    p->updateSettings(fresh);
    EXPECT_EQ(p->getAlignment(), AlignmentLeft);
    EXPECT_EQ(p->getLeftMargin(), 0.0);
    EXPECT_EQ(p->getLineSpacing(), 1.0);
    // The background is not among the values taken from the style, so the earlier colour stays.
    EXPECT_EQ(p->getBackgroundColor(), QColor(1, 2, 3));
}

TEST_F(FTParagraphAttributesTest, VerifyAttributesKeepsTheMarginsInsideTheTextColumn) {
    struct Case {
        int alignment;
        double left, right;
        double expectLeft, expectRight;
    };
    document.marginWidth = 6.5;
    // 4 + 3 exceeds 6.5: centred text loses both margins, left-aligned text keeps the left one and
    // right-aligned text the right one. A left margin of 7 is too wide by itself and becomes 0. 3
    // + 3.5 fills the column exactly, leaving no room for text, so the right margin goes; 3 + 3
    // stays.
    for (const Case c : {Case{AlignmentCenter, 4, 3, 0, 0}, Case{AlignmentLeft, 4, 3, 4, 0},
                         Case{AlignmentRight, 4, 3, 0, 3}, Case{AlignmentLeft, 7, 0, 0, 0},
                         Case{AlignmentLeft, 3, 3.5, 3, 0}, Case{AlignmentLeft, 3, 3, 3, 3}}) {
        auto p = docParagraph(1);
        FTUtilities::ParagraphAttributes a = p->getParagraphAttributes();
        a.alignment = c.alignment;
        a.leftMargin = c.left;
        a.rightMargin = c.right;
        p->setParagraphAttributes(a);
        p->verifyAttibutes();
        EXPECT_EQ(p->getLeftMargin(), c.expectLeft) << c.alignment << " " << c.left << " " << c.right;
        EXPECT_EQ(p->getRightMargin(), c.expectRight) << c.alignment << " " << c.left << " " << c.right;
    }
}

TEST_F(FTParagraphAttributesTest, TabStopsStayInOrderAndTakeTheDefaultsBehind) {
    auto p = docParagraph(1);
    for (double position : {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0})
        document.defaultStops.push_back(std::make_shared<FTTabStop>(&control, 0, position, true));
    // The stops are added out of order on purpose. Sorted, they end at 3, so only the defaults 3.5
    // and 4 follow; 0.5 and 1.5 lie before the last own stop and are left out.
    p->addTabStop(1, 2.0);
    p->addTabStop(1, 3.0);
    p->addTabStop(1, 1.0);
    p->addTabStop(1, 2.5);
    QStringList positions;
    for (const auto& stop : p->getTabStops())
        positions << QString::number(stop->getTabStop());
    EXPECT_EQ(positions.join(' '), "1 2 2.5 3 3.5 4");
    EXPECT_TRUE(p->getTabStops()[4]->isDefault);

    // The own stops are now 1, 2, 2.5, 3 and 4. No default lies beyond 4, and the 3.5 merged in
    // earlier must disappear.
    p->addTabStop(1, 4.0);
    EXPECT_EQ(p->getTabStops().size(), 5u) << "the defaults are merged again beyond the new last stop";

    document.dirty.clear();
    p->clearTabStops();
    EXPECT_EQ(document.dirty, std::set<int>{1});
    // With no stops of its own to remove, clearing must not mark the paragraph.
    auto empty = docParagraph(2);
    document.dirty.clear();
    empty->clearTabStops();
    EXPECT_TRUE(document.dirty.empty());
}

TEST_F(FTParagraphAttributesTest, AParagraphWithoutStopsOfItsOwnReadsTheDocumentsDefaultsWhereTheyAre) {
    // Every paragraph that holds a tab reads the stops; a copy of the defaults in each (a document makes
    // hundreds of them) made a file of tab-indented lines cost kilobytes a paragraph.
    for (double position = 0.5; position <= 100.0; position += 0.5)
        document.defaultStops.push_back(std::make_shared<FTTabStop>(&control, 0, position, true));
    auto plain = docParagraph(1);
    // Addresses are compared because an equal copy would not do. The second read makes sure that
    // the first one did not leave a copy in the paragraph.
    EXPECT_EQ(&plain->getTabStops(), &document.defaultStops);
    EXPECT_EQ(&plain->getTabStops(), &document.defaultStops) << "read again";

    // Stops of its own take the defaults behind them, and give them up when they go.
    auto own = docParagraph(2);
    own->addTabStop(1, 3.25);
    const auto& stops = own->getTabStops();
    // Of the 200 defaults from 0.5 to 100, the six up to 3.0 lie before 3.25 and are dropped,
    // which leaves 194, starting at 3.5.
    ASSERT_EQ(stops.size(), 1u + 194u);
    EXPECT_EQ(stops[0]->getTabStop(), 3.25);
    EXPECT_EQ(stops[1]->getTabStop(), 3.5);
    own->clearTabStops();
    EXPECT_EQ(&own->getTabStops(), &document.defaultStops);
}
