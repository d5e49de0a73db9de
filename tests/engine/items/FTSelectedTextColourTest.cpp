#include "ItemTestSupport.h"

#include "support/TextContrast.h"

#include "engine/items/FTStyleRun.h"

#include <QGuiApplication>
#include <QPalette>

// Selected text is drawn in one colour chosen against the fill it stands on, with the focus or without it:
// the palette's highlighted text where that reads at 4.5:1, else black or white, whichever reads better.
// The fill stays the desktop's highlight with the focus and the light grey without it.

namespace {

enum class Expected { Offered, Black, White };

struct ColourCase {
    const char* name;
    bool focused;
    QColor highlight;   // the active group's highlight
    QColor offered;     // the palette's highlighted text, in the group the focus picks
    bool ownBackground; // the run has a background of its own, which darkens the fill
    Expected expected;
};

class FTSelectedTextColourTest : public ItemTest {
protected:
    FTSelectedTextColourTest() : kept(QGuiApplication::palette()) {}
    ~FTSelectedTextColourTest() override { QGuiApplication::setPalette(kept); }

    QPalette kept;
};

TEST_F(FTSelectedTextColourTest, SelectedTextReadsOverItsFillWithOrWithoutTheFocus) {
    const QColor grey(218, 218, 218);
    const ColourCase cases[] = {
        {"the desktop's blue, whose white reads at 3.7:1", true, QColor(0x30, 0x8C, 0xC6), Qt::white, false,
         Expected::Black},
        {"a darker blue, over which white reads", true, QColor(0x1E, 0x64, 0xA0), Qt::white, false,
         Expected::Offered},
        {"a light highlight offered with light text", true, QColor(0xF0, 0xD0, 0x60),
         QColor(0xFF, 0xFF, 0xE0), false, Expected::Black},
        {"a dark highlight offered with dark text", true, QColor(0x30, 0x20, 0x50), QColor(0x50, 0x50, 0x50),
         false, Expected::White},
        {"without the focus, white offered over the grey", false, QColor(0x30, 0x8C, 0xC6), Qt::white, false,
         Expected::Black},
        {"without the focus, dark text offered", false, QColor(0x30, 0x8C, 0xC6), QColor(0x20, 0x20, 0x40),
         false, Expected::Offered},
        {"without the focus, over a background of the run's own", false, QColor(0x30, 0x8C, 0xC6), Qt::white,
         true, Expected::Black},
    };
    FakeParagraph p(0, 4);
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        QPalette palette = kept;
        palette.setColor(QPalette::Active, QPalette::Highlight, c.highlight);
        // The other group offers a near-black of its own, which most cases would take from the wrong group.
        palette.setColor(c.focused ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText,
                         c.offered);
        palette.setColor(c.focused ? QPalette::Inactive : QPalette::Active, QPalette::HighlightedText,
                         QColor(0x10, 0x10, 0x10));
        QGuiApplication::setPalette(palette);
        ctl.focused = c.focused;
        auto r = std::make_shared<Wired<FTStyleRun>>(&doc, &ctl, QStringLiteral("abcd"), true);
        r->setPosition(1);
        r->setParagraph(&p);
        r->changeColor(QColor(0xFF, 0x66, 0xFF));
        if (c.ownBackground)
            r->changeBackgroundColor(QColor(255, 255, 200));
        doc.select(0, 0, 0, 4);

        const QColor fill = r->getObjectColor();
        if (!c.ownBackground) {
            EXPECT_EQ(fill, c.focused ? c.highlight : grey) << "the fill is kept";
        }
        const std::optional<QColor> text = r->getSelectedTextColor(false);
        ASSERT_TRUE(text.has_value());
        EXPECT_GE(text_contrast::contrast(text->rgb(), fill.rgb()), 4.5);
        const QColor expected = c.expected == Expected::Offered ? c.offered
                                : c.expected == Expected::Black ? QColor(Qt::black)
                                                                : QColor(Qt::white);
        EXPECT_EQ(text->name(), expected.name());
        EXPECT_EQ(r->getSelectedTextColor(true), std::nullopt) << "print shows no selection";
    }
}

} // namespace
