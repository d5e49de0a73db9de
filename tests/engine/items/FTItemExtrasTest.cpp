/*
 * Sends runs and tabs through cloning, style copying, XML and RTF and compares the results by
 * value, by text and by pixel. The fixture's helpers turn an item into a string or an image that
 * can be compared directly, and a table of changes supplies the styles to try. One test compares
 * the addresses of the extras instead of their values, which shows when a block is shared, split
 * off or dropped. Results of the original run are recorded before its copies are altered, so that
 * they can be checked again afterwards.
 */
#include "ItemTestSupport.h"

#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "rtf/RTFWriter.h"

#include <QPainter>

#include <functional>
#include <sstream>

namespace {

using WiredRun = Wired<FTStyleRun>;

// Links, shadows, opacity and mark colours live in a block that items share: whatever path a run takes
// (cloning, copying its style, XML, RTF), what it writes and draws must be what it held.
class FTItemExtrasTest : public ItemTest {
protected:
    // Position 1 matches the one readBack sets, so a run and its read-back twin start at the same
    // place.
    std::shared_ptr<WiredRun> run(const QString& text) {
        auto r = std::make_shared<WiredRun>(&doc, &ctl, text, true);
        r->setPosition(1);
        return r;
    }
    // The document is destroyed on return, so the new run has to take everything it needs from the
    // element while it is being constructed.
    std::shared_ptr<WiredRun> readBack(FTStyleRun& r) {
        pugi::xml_document x;
        const pugi::xml_node e = writeElement(r, x);
        auto back = std::make_shared<WiredRun>(&doc, &ctl, e, true);
        back->setPosition(1);
        return back;
    }
    // Raw format adds no indentation or line breaks, so two strings differ only where the elements
    // do.
    static std::string xml(FTObject& item) {
        pugi::xml_document x;
        writeElement(item, x);
        std::ostringstream out;
        x.save(out, "", pugi::format_raw);
        return out.str();
    }
    // A new writer for each call keeps anything a writer gathered from an earlier item out of the
    // text being compared.
    static QString rtf(FTObject& item) {
        RTFWriter writer;
        writer.newParagraph();
        item.getRTF(writer);
        return writer.getRTF();
    }
    // Canvas size, position and scale are fixed, so images of two items can be compared whole. The
    // painter is ended before the image is handed back.
    QImage paint(FTObject& item) {
        QImage img = canvas(240, 60);
        QPainter g(&img);
        item.drawForeground(g, 0, 10, 30, 0, 240, 0, 0, false, 1.0);
        g.end();
        return img;
    }
};

struct Case {
    const char* name;
    std::function<void(FTStyleRun&)> apply;
    // Whether the RTF of the changed run has to contain a HYPERLINK field.
    bool linked;
};

// The table is built on the first call and kept for the program's lifetime, so the returned
// reference stays valid.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"plain", [](FTStyleRun&) {}, false},
        {"link", [](FTStyleRun& r) { r.ChangeHyperLink(QStringLiteral("http://a.example/?x=1&y=2"), true); },
         true},
        {"link with its own colours and no underlines",
         [](FTStyleRun& r) {
             r.ChangeHyperLink(QStringLiteral("http://b.example"), false);
             // Four different colours and alternating switches make a mix-up between neighbouring
             // states visible in the comparisons.
             r.ChangeHyperLinkColor(QColor(1, 2, 3), QColor(4, 5, 6), QColor(7, 8, 9), QColor(10, 11, 12),
                                    false, true, false, true);
         },
         true},
        {"shadow", [](FTStyleRun& r) { r.ChangeShadow(true, QColor(9, 8, 7), 2.5, 1.25, 60, 45); }, false},
        {"opacity", [](FTStyleRun& r) { r.ChangeOpacity(40); }, false},
        {"mark", [](FTStyleRun& r) { r.changeMark(QColor(0, 200, 0)); }, false},
        {"everything",
         [](FTStyleRun& r) {
             r.ChangeHyperLink(QStringLiteral("http://c.example"), true);
             r.ChangeHyperLinkColor(QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(9, 9, 9),
                                    true, true, true, true);
             r.ChangeShadow(true, QColor(50, 60, 70), 3, 2, 80, 90);
             r.ChangeOpacity(25);
             r.changeMark(QColor(250, 240, 0));
             r.changeStyle(StyleUnderline, true);
         },
         true},
    };
    return all;
}

TEST_F(FTItemExtrasTest, ClonesXmlAndRtfWriteAndDrawWhatTheRunHeld) {
    for (const Case& c : cases()) {
        auto r = run(QStringLiteral("Some text"));
        c.apply(*r);
        // This is a copy by value, not a reference to the run's block. The checks at the end of
        // the loop need it to stay the same whatever happens to the run.
        const FTItemExtras held = r->extras();
        const std::string written = xml(*r);
        const QString rtfText = rtf(*r);
        const QImage drawn = paint(*r);
        EXPECT_EQ(rtfText.contains(QStringLiteral("HYPERLINK")), c.linked) << c.name;

        auto clone = std::static_pointer_cast<FTStyleRun>(r->clone());
        EXPECT_TRUE(clone->extras() == held) << c.name;
        EXPECT_EQ(xml(*clone), written) << c.name;
        EXPECT_EQ(rtf(*clone), rtfText) << c.name;

        FTStyleRun styled(&ctl, QStringLiteral("Other"), true);
        // No case uses this mark colour, so finding it after copyStyleData shows that the target's
        // own mark was kept.
        styled.changeMark(QColor(1, 1, 1));
        r->copyStyleData(styled);
        FTItemExtras expected = held;
        expected.markColor = QColor(1, 1, 1); // copying a style leaves the target's mark colour
        EXPECT_TRUE(styled.extras() == expected) << c.name;

        // Writing the read-back run again has to give the same text, so a value lost or altered on
        // the way in or out shows up here.
        auto back = readBack(*r);
        EXPECT_EQ(xml(*back), written) << c.name;
        EXPECT_EQ(rtf(*back), rtfText) << c.name;
        EXPECT_TRUE(back->isSameStyle(*r)) << c.name;
        EXPECT_EQ(paint(*back), drawn) << c.name;
        EXPECT_EQ(back->getHyperLinkColor(HyperLinkStateNormal), r->getHyperLinkColor(HyperLinkStateNormal))
            << c.name;
        if (c.linked) {
            QColor n1, r1, v1, d1, n2, r2, v2, d2;
            // Left uninitialised because the two calls below fill them, in the order normal,
            // rollover, visited, disabled.
            bool u1[4], u2[4];
            r->getHyperLinkColorAndUnderline(n1, r1, v1, d1, u1[0], u1[1], u1[2], u1[3]);
            back->getHyperLinkColorAndUnderline(n2, r2, v2, d2, u2[0], u2[1], u2[2], u2[3]);
            EXPECT_EQ(n1, n2) << c.name;
            EXPECT_EQ(r1, r2) << c.name;
            EXPECT_EQ(v1, v2) << c.name;
            EXPECT_EQ(d1, d2) << c.name;
            EXPECT_TRUE(std::equal(u1, u1 + 4, u2)) << c.name;
        }

        // A change to the clone or the read-back run leaves the original alone.
        clone->ChangeShadow(true, QColor(1, 2, 3), 9, 9, 9, 9);
        back->ChangeHyperLink(QStringLiteral("http://elsewhere.example"), false);
        EXPECT_TRUE(r->extras() == held) << c.name;
        EXPECT_EQ(xml(*r), written) << c.name;
        EXPECT_EQ(paint(*r), drawn) << c.name;
    }
}

TEST_F(FTItemExtrasTest, RunsHoldingEqualValuesShareOneBlockUntilOneChanges) {
    auto first = run(QStringLiteral("a"));
    first->ChangeHyperLink(QStringLiteral("http://shared.example"), false);
    first->ChangeShadow(true, QColor(1, 2, 3), 1, 2, 3, 4);
    pugi::xml_document x;
    const pugi::xml_node e = writeElement(*first, x);
    FTStyleRun a(&ctl, e, true);
    FTStyleRun b(&ctl, e, true);
    // Addresses are compared, not values: two runs read separately from one element end up with
    // the same block.
    EXPECT_EQ(&a.extras(), &b.extras());

    // The change gives b a block of its own that still holds the link, while a keeps the old block
    // with opacity 0.
    b.ChangeOpacity(50);
    EXPECT_NE(&a.extras(), &b.extras());
    EXPECT_EQ(a.extras().colorOpacity, 0);
    EXPECT_EQ(b.extras().colorOpacity, 50);
    EXPECT_EQ(b.extras().HyperLink, QStringLiteral("http://shared.example"));

    // Setting a value it already has makes no block; returning every value to the default drops it.
    FTStyleRun plain(&ctl, QStringLiteral("p"), true);
    // A run without extras refers to this block, so its address tells later whether the run is
    // back at the defaults.
    const FTItemExtras* defaults = &plain.extras();
    plain.ChangeOpacity(0);
    plain.setExtra(&FTItemExtras::HyperLink, QString());
    EXPECT_EQ(&plain.extras(), defaults);
    plain.ChangeShadow(true, QColor(0, 0, 0), 1, 1, 1, 1);
    EXPECT_NE(&plain.extras(), defaults);
    // Switching the shadow off with black and zeros makes each field equal its default again, and
    // the run goes back to the block it started with.
    plain.ChangeShadow(false, QColor(0, 0, 0), 0, 0, 0, 0);
    EXPECT_EQ(&plain.extras(), defaults);
}

// An item other than a run reads the colours of a missing link as white, not as the defaults: they
// stay white through cloning, and its XML still leaves them out.
TEST_F(FTItemExtrasTest, OtherItemsKeepTheWhiteLinkColoursTheyRead) {
    pugi::xml_document x;
    // The element has no attributes at all, so the link colours are missing when the tab reads it.
    pugi::xml_node e = x.append_child("FTTab");
    FTTab tab(&ctl, e, true);
    auto copy = tab.clone();
    // The tab and its clone go through the same checks, since the white colours have to survive
    // the copy.
    for (const FTObject* item : std::vector<const FTObject*>{&tab, copy.get()}) {
        QColor normal, rollover, visited, disabled;
        bool ul[4];
        item->getHyperLinkColorAndUnderline(normal, rollover, visited, disabled, ul[0], ul[1], ul[2], ul[3]);
        EXPECT_EQ(normal, QColor(Qt::white));
        EXPECT_EQ(disabled, QColor(Qt::white));
        EXPECT_EQ(item->extras().markColor, QColor(Qt::white));
    }
    EXPECT_EQ(xml(tab), xml(*copy));
    EXPECT_FALSE(writeElement(tab, x).attribute("cushlc"));
}

} // namespace
