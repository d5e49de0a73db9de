// Selected text stays readable in every window: in the active one over the desktop's highlight (here a dark
// one, over which its own white reads at only 3.7:1), and in one behind the Find window over the light grey.
// Every solid pixel of every colour the Markdown colouring gives text reads over the selection's fill at a
// contrast of at least 4.5:1, and one selection is filled in one shade, over coloured runs and tabs alike.

#include "WindowTestSupport.h"

#include "support/TextContrast.h"

#include "dialogs/FindWindow.h"
#include "editor/MarkdownColoring.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

using namespace window_test;
using text_contrast::contrast;

namespace {

struct WindowState {
    const char* name;
    bool active;
};

void PrintTo(const WindowState& state, std::ostream* out) {
    *out << state.name;
}

class SelectedTextContrast : public WindowTest, public ::testing::WithParamInterface<WindowState> {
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
    ~SelectedTextContrast() override {
        FindWindow::instance()->hide();
        FindWindow::instance()->parentWindow = nullptr;
        QApplication::setPalette(kept);
    }

    QImage picture() {
        window->ftcArea->update(true, true);
        QCoreApplication::processEvents();
        return window->ftcArea->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The bands of rows that hold something other than the page's white, top to bottom.
    static std::vector<std::pair<int, int>> bands(const QImage& image, int frame) {
        std::vector<std::pair<int, int>> found;
        int top = -1;
        for (int y = frame; y < image.height() - frame; ++y) {
            bool ink = false;
            for (int x = frame; x < image.width() - frame && !ink; ++x)
                ink = (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
            if (ink && top < 0)
                top = y;
            if (!ink && top >= 0) {
                found.emplace_back(top, y);
                top = -1;
            }
        }
        if (top >= 0)
            found.emplace_back(top, image.height() - frame);
        return found;
    }

    QPalette kept;
    docWindow* window = nullptr;
};

} // namespace

TEST_P(SelectedTextContrast, EveryMarkdownColourReadsOverOneShadeOfTheFill) {
    const QString tab(QChar(9));
    const MarkdownColoring& colours = window->ftcArea->coloring;
    const QRgb plain = colours.Plaintext.rgb() & 0xFFFFFF;
    const QRgb tag = colours.Strings.rgb() & 0xFFFFFF;
    // One line for each colour the colouring gives text, with the colours it shows. No colour of a line is
    // what another of the same line turns into at a glyph's antialiased edge over white (as black turns
    // into the quotes' grey), so a pixel of a line in exactly one of its colours is one a glyph covers.
    const struct {
        QString text;
        std::set<QRgb> shows;
    } lines[] = {
        {QStringLiteral("# A heading of the article"), {MarkdownColoring::Heading}},
        {QStringLiteral("> a quoted line of text"), {MarkdownColoring::Quote}},
        {QStringLiteral("    an indented code line"), {MarkdownColoring::Code}},
        {QStringLiteral("Plain words with *emphasis*, **strong words** and a [link](target)"),
         {plain, MarkdownColoring::Emphasis}},
        {QStringLiteral("1. an item of a list"), {MarkdownColoring::ListItem}},
        {QStringLiteral("<!-- a comment in the source -->"), {MarkdownColoring::Comment}},
        {QStringLiteral("<b>tagged</b> words and a `code span`"), {tag, plain, MarkdownColoring::Code}},
        {tab + QStringLiteral("after a tab"), {MarkdownColoring::Code}},
    };
    QStringList texts;
    for (const auto& line : lines)
        texts << line.text;
    // An empty paragraph between the lines keeps their glyphs apart in bands of rows whatever the font.
    window->setDocumentText(texts.join(QString(2, QChar(13))));

    // The text alone: no marks of invisible characters, and no caret among the glyphs compared.
    window->ftcArea->setShowInvisibles(false);
    window->ftcArea->setCaretColor(Qt::white);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->ftcArea->setFocus(Qt::OtherFocusReason);
    window->ftcArea->callGotFocus();
    const QImage before = picture();
    window->ftcArea->selectAll();
    QRgb fill = QApplication::palette().color(QPalette::Active, QPalette::Highlight).rgb() & 0xFFFFFF;
    if (!GetParam().active) {
        // The author went on to the Find window: the selection stays, over the light grey.
        FindWindow* find = FindWindow::instance();
        find->showFind();
        QApplication::setActiveWindow(find);
        ASSERT_TRUE(QTest::qWaitForWindowActive(find));
        fill = qRgb(218, 218, 218) & 0xFFFFFF;
    }
    ASSERT_EQ(window->ftcArea->getFocusState(), GetParam().active);
    const QImage after = picture();
    ASSERT_EQ(before.size(), after.size());

    // Inside the control's frame, which a focused control draws in the highlight's colour.
    const int frame = 4;
    const std::vector<std::pair<int, int>> rows = bands(before, frame);
    ASSERT_EQ(rows.size(), std::size(lines)) << "each line of the article a band of rows of its own";
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(lines[i].text.toStdString());
        std::map<QRgb, int> solid;
        // The least contrast over the fill of the pixels each colour's glyphs cover.
        std::map<QRgb, double> least;
        for (const QRgb colour : lines[i].shows)
            least[colour] = 21.0;
        for (int y = rows[i].first; y < rows[i].second; ++y) {
            for (int x = frame; x < before.width() - frame; ++x) {
                const QRgb was = before.pixel(x, y) & 0xFFFFFF;
                if (!lines[i].shows.count(was))
                    continue;
                ++solid[was];
                least[was] = std::min(least[was], contrast(after.pixel(x, y), fill));
            }
        }
        for (const QRgb colour : lines[i].shows) {
            SCOPED_TRACE(QString::number(colour, 16).toStdString());
            ASSERT_GT(solid[colour], 0) << "the line shows the colour";
            EXPECT_GE(least[colour], 4.5);
        }
    }

    // What the page's white turned into: the fill, in one shade, wherever the selection reaches.
    std::map<QRgb, int> fills;
    for (int y = frame; y < before.height() - frame; ++y)
        for (int x = frame; x < before.width() - frame; ++x)
            if ((before.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF && (after.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                ++fills[after.pixel(x, y) & 0xFFFFFF];
    ASSERT_FALSE(fills.empty());
    const auto most = std::max_element(fills.begin(), fills.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(most->first, fill);
    // Besides the fill, the page turns only into the odd pixel (a glyph's edge).
    for (const auto& [colour, count] : fills)
        if (colour != most->first) {
            EXPECT_LT(count, most->second / 50) << std::hex << colour;
        }
}

INSTANTIATE_TEST_SUITE_P(Windows, SelectedTextContrast,
                         ::testing::Values(WindowState{"TheActiveWindow", true},
                                           WindowState{"AWindowBehindTheFindWindow", false}),
                         [](const ::testing::TestParamInfo<WindowState>& info) { return info.param.name; });
