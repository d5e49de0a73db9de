// Selected text stays readable on a desktop whose highlight is dark: over the highlight, every colour
// the Markdown colouring gives text reads at a contrast of at least 3.5:1, and one selection is filled
// in one shade, over coloured runs and tabs alike.

#include "WindowTestSupport.h"

#include "editor/MarkdownColoring.h"

#include <QApplication>
#include <QImage>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using namespace window_test;

namespace {

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double luminance(QRgb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class SelectedTextContrast : public WindowTest {
protected:
    SelectedTextContrast() : kept(QApplication::palette()) {
        // The desktop highlight that made red links read at 1.8:1, with white highlighted text.
        QPalette dark = kept;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            dark.setColor(group, QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
            dark.setColor(group, QPalette::HighlightedText, Qt::white);
        }
        QApplication::setPalette(dark);
        window = app->NewDocument();
        window->resize(720, 480);
        window->show();
    }
    ~SelectedTextContrast() override { QApplication::setPalette(kept); }

    QImage picture() {
        window->ftcArea->update(true, true);
        QCoreApplication::processEvents();
        return window->ftcArea->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QPalette kept;
    docWindow* window = nullptr;
};

} // namespace

TEST_F(SelectedTextContrast, EveryMarkdownColourReadsOverOneShadeOfTheHighlight) {
    const QString tab(QChar(9));
    // One line for each colour the colouring gives text, a tab-indented line among them.
    window->setDocumentText(
        QStringList{QStringLiteral("# A heading of the article"), QStringLiteral("> a quoted line of text"),
                    QStringLiteral("    an indented code line"),
                    QStringLiteral("Plain words with *emphasis* and a [link](target)"),
                    QStringLiteral("1. an item of a list"), QStringLiteral("<!-- a comment in the source -->"),
                    QStringLiteral("<b>tagged</b> words"), tab + QStringLiteral("after a tab")}
            .join(QChar(13)));
    const MarkdownColoring& colours = window->ftcArea->coloring;
    const std::map<QRgb, const char*> named = {{MarkdownColoring::Heading, "heading"},
                                               {MarkdownColoring::Quote, "quote"},
                                               {MarkdownColoring::Code, "code"},
                                               {MarkdownColoring::Emphasis, "emphasis and links"},
                                               {MarkdownColoring::ListItem, "list item"},
                                               {MarkdownColoring::Comment, "comment"},
                                               {colours.Plaintext.rgb() & 0xFFFFFF, "plain text"},
                                               {colours.Strings.rgb() & 0xFFFFFF, "tag"}};

    // The text alone: no marks of invisible characters, and no caret (the control takes the focus after the
    // first picture) among the glyphs compared.
    window->ftcArea->setShowInvisibles(false);
    window->ftcArea->setCaretColor(Qt::white);
    const QImage before = picture();
    window->ftcArea->callGotFocus();
    window->ftcArea->selectAll();
    const QImage after = picture();
    ASSERT_EQ(before.size(), after.size());

    const QRgb fill = QApplication::palette().color(QPalette::Active, QPalette::Highlight).rgb();
    // Where a colour's glyphs are solid before the selection, the selection's text is drawn over its fill.
    std::map<QRgb, int> solid;
    std::map<QRgb, std::vector<double>> ratios;
    // What the page's white turned into: the fill, in one shade, wherever the selection reaches.
    std::map<QRgb, int> fills;
    // Inside the control's frame, which a focused control draws in the highlight's colour.
    const int frame = 4;
    for (int y = frame; y < before.height() - frame; ++y) {
        for (int x = frame; x < before.width() - frame; ++x) {
            const QRgb was = before.pixel(x, y) & 0xFFFFFF;
            const QRgb is = after.pixel(x, y) & 0xFFFFFF;
            if (was == 0xFFFFFF) {
                if (is != 0xFFFFFF)
                    ++fills[is];
                continue;
            }
            if (!named.count(was))
                continue;
            ++solid[was];
            ratios[was].push_back(contrast(is | 0xFF000000, fill));
        }
    }
    for (const auto& [colour, name] : named) {
        SCOPED_TRACE(name);
        std::vector<double>& found = ratios[colour];
        ASSERT_GT(solid[colour], 0) << "the article shows the colour";
        // Nine in ten of the glyphs' solid pixels: an antialiased edge may match a colour by chance.
        std::sort(found.begin(), found.end());
        EXPECT_GE(found[found.size() / 10], 3.5);
    }
    ASSERT_FALSE(fills.empty());
    const auto most = std::max_element(fills.begin(), fills.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(most->first, fill & 0xFFFFFF);
    // Besides the fill, the page turns only into the odd pixel (the caret's column, a glyph's edge).
    for (const auto& [colour, count] : fills)
        if (colour != most->first)
            EXPECT_LT(count, most->second / 50) << std::hex << colour;
}
