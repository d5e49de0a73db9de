#include "editor/myLabelClass.h"

#include "support/QtPrinters.h"

#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using Placement = myLabelClass::Placement;

} // namespace

void PrintTo(const myLabelClass::Placement& piece, std::ostream* os) {
    *os << '"' << piece.text.toStdString() << "\" at " << piece.x << ", baseline " << piece.baseline;
}

namespace {

// Ten pixels a character, as the fixed-width measurer of the engine's tests.
int tenPerCharacter(const QString& text) {
    return static_cast<int>(text.size()) * 10;
}

// Without a descent a line's baseline is the bottom of its line: the column tables below read simply.
std::vector<Placement> layout(const QString& text, int height = 24, int textHeight = 12, int descent = 0) {
    return myLabelClass::layout(text, height, textHeight, descent, tenPerCharacter);
}

TEST(myLabelClassLayout, LaysTheWordCountOutInColumns) {
    // Two lines in a 24-pixel label with a 12-pixel text height: top 0, baselines 12 and 24.
    EXPECT_EQ(layout("Chars\tWords\tParas\tPages\n12,345\t2,010\t87\t5"),
              (std::vector<Placement>{{"Chars", 0, 12},
                                      {"Words", 70, 12},
                                      {"Paras", 130, 12},
                                      {"Pages", 190, 12},
                                      {"12,345", 0, 24},
                                      {"2,010", 70, 24},
                                      {"87", 130, 24},
                                      {"5", 190, 24}}));
}

TEST(myLabelClassLayout, GivesTheSelectionsParenthesesColumnsOfTheirOwn) {
    // The empty header cell measures 0 against "(", so column 0 is one character wide.
    EXPECT_EQ(layout("\tChars\tWords\tParas\tPages\n(\t1,234\t201\t6\t1\t)"),
              (std::vector<Placement>{{"Chars", 20, 12},
                                      {"Words", 80, 12},
                                      {"Paras", 140, 12},
                                      {"Pages", 200, 12},
                                      {"(", 0, 24},
                                      {"1,234", 20, 24},
                                      {"201", 80, 24},
                                      {"6", 140, 24},
                                      {"1", 200, 24},
                                      {")", 260, 24}}));
}

TEST(myLabelClassLayout, PlacesLinesAndSingleTexts) {
    struct Case {
        const char* name;
        QString text;
        int height;
        std::vector<Placement> expected;
    };
    const std::vector<Case> cases = {
        {"empty text draws nothing", "", 24, {}},
        {"one line without tabs is not centred", "hello", 24, {{"hello", 0, 12}}},
        {"one line with tabs is centred", "a\tbb", 24, {{"a", 0, 18}, {"bb", 20, 18}}},
        {"lines without tabs are centred", "one\ntwo", 30, {{"one", 0, 15}, {"two", 0, 27}}},
        // Three lines in 24 pixels: top is -6, so the block overflows both edges alike.
        {"too many lines", "a\nb\nc", 24, {{"a", 0, 6}, {"b", 0, 18}, {"c", 0, 30}}},
        // A column empty in every line has width 0: the next starts 10 pixels on.
        {"empty column", "a\t\tb\nc\t\td", 24, {{"a", 0, 12}, {"b", 30, 12}, {"c", 0, 24}, {"d", 30, 24}}},
        // A missing cell takes no space; the column's width is that of the cells that exist.
        {"ragged lines", "aaaa\tb\tc\nd", 24, {{"aaaa", 0, 12}, {"b", 50, 12}, {"c", 70, 12}, {"d", 0, 24}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layout(c.text, c.height), c.expected) << c.name;
}

TEST(myLabelClassLayout, BaselinesStandTheDescentAboveTheBottomOfTheirLines) {
    EXPECT_EQ(layout("Chars\tWords\n12,345\t2,010", 24, 12, 3),
              (std::vector<Placement>{{"Chars", 0, 9}, {"Words", 70, 9}, {"12,345", 0, 21}, {"2,010", 70, 21}}));
    EXPECT_EQ(layout("one\ntwo", 30, 12, 3), (std::vector<Placement>{{"one", 0, 12}, {"two", 0, 24}}));
    EXPECT_EQ(layout("hello", 24, 12, 3), (std::vector<Placement>{{"hello", 0, 9}}));
}

TEST(myLabelClassWidget, TheCountsCommasAreDrawnWhole) {
    // In a label exactly two lines high (as the window sizes it) the commas must be drawn as whole as
    // in a roomier one: with their tails cut off, "30,307" reads as "30.307".
    const QFontMetrics metrics(myLabelClass::labelFont());
    const auto ink = [](int height) {
        myLabelClass label;
        label.resize(205, height);
        label.setText(QStringLiteral("Chars\tWords\n,,,,\t,,,,"));
        QImage image(label.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        label.render(&image);
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 200;
        return dark;
    };
    EXPECT_EQ(ink(2 * metrics.height()), ink(2 * metrics.height() + 20));
}

TEST(myLabelClassWidget, StoresItsTextAndDrawsIt) {
    myLabelClass label;
    label.resize(205, 24);
    EXPECT_EQ(label.getText(), QString());
    EXPECT_EQ(label.focusPolicy(), Qt::NoFocus);

    const auto inkIn = [](const QImage& image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    QImage blank(label.size(), QImage::Format_ARGB32);
    blank.fill(Qt::white);
    QImage before = blank;
    label.render(&before);
    EXPECT_EQ(inkIn(before), 0);

    const QString status = QStringLiteral("Chars\tWords\tParas\tPages\n12,345\t2,010\t87\t5");
    label.setText(status);
    EXPECT_EQ(label.getText(), status);
    QImage after = blank;
    label.render(&after);
    EXPECT_GT(inkIn(after), 0);
}

} // namespace
