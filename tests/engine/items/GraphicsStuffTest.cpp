/*
 * Pins down the picture that GraphicsStuff::GetPictureShadow makes from a source image, a colour,
 * a blur and an opacity in percent. Without blur, source and shadow share pixel coordinates; with
 * one, the silhouette is expected to start blur pixels in from the left and top.
 */
#include "engine/items/GraphicsStuff.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage opaqueBlock(int w, int h, const QColor& c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

TEST(GraphicsStuffTest, ResultIsLargerByTheBlurOnEverySide) {
    // The blur counts twice per dimension: 10x4 with blur 3 gives 10 + 6 by 4 + 6. The 2.5 case
    // gives 1 + 5 = 6, so rounding the blur up per side first (7) would fail.
    const struct {
        int w, h;
        double blur;
        QSize expected;
    } cases[] = {{10, 4, 3, QSize(16, 10)}, {10, 4, 0, QSize(10, 4)}, {1, 1, 2.5, QSize(6, 6)}};
    for (const auto& c : cases) {
        const QImage shadow =
            GraphicsStuff::GetPictureShadow(opaqueBlock(c.w, c.h, Qt::blue), Qt::red, c.blur, 100);
        EXPECT_EQ(shadow.size(), c.expected) << c.w << "x" << c.h << " blur " << c.blur;
    }
}

TEST(GraphicsStuffTest, HardSilhouetteWithoutBlur) {
    QImage source(4, 3, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the alpha checks need this fill.
    source.fill(Qt::transparent);
    source.setPixelColor(1, 1, QColor(0, 0, 255));
    const QImage shadow = GraphicsStuff::GetPictureShadow(source, QColor(255, 128, 0), 0, 100);
    EXPECT_EQ(shadow.pixelColor(1, 1), QColor(255, 128, 0)) << "the shadow colour, none of the source's";
    EXPECT_EQ(shadow.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(shadow.pixelColor(2, 1).alpha(), 0);
}

TEST(GraphicsStuffTest, OpacityScalesTheAlpha) {
    const struct {
        float opacity;
        int alpha;
    } cases[] = {{100, 255}, {50, 128}, {0, 0}};
    for (const auto& c : cases) {
        const QImage shadow =
            GraphicsStuff::GetPictureShadow(opaqueBlock(5, 5, Qt::black), Qt::black, 0, c.opacity);
        // Half of 255 is 127.5; the tolerance accepts rounding either way.
        EXPECT_NEAR(shadow.pixelColor(2, 2).alpha(), c.alpha, 1) << c.opacity;
    }
}

TEST(GraphicsStuffTest, BlurSoftensWithinTheMargin) {
    const QImage source = opaqueBlock(10, 10, Qt::black);
    // copy() duplicates the pixels; plain assignment would share them.
    const QImage before = source.copy();
    const QImage shadow = GraphicsStuff::GetPictureShadow(source, Qt::black, 4, 100);
    // The coordinates below rely on this size: the silhouette covers 4 to 13 on both axes.
    ASSERT_EQ(shadow.size(), QSize(18, 18));
    EXPECT_GT(shadow.pixelColor(9, 9).alpha(), 200) << "the middle of the silhouette stays dark";
    const int edge = shadow.pixelColor(4, 9).alpha();
    EXPECT_GT(edge, 10);
    EXPECT_LT(edge, 250) << "the edge is soft";
    EXPECT_GT(shadow.pixelColor(1, 9).alpha(), 0) << "the blur spreads into the margin";
    for (int y = 0; y < 18; ++y)
        EXPECT_EQ(shadow.pixelColor(0, y).alpha() < 40, true) << "but fades before the picture's edge";
    EXPECT_EQ(source, before) << "the source is unchanged";
    EXPECT_EQ(GraphicsStuff::GetPictureShadow(source, Qt::black, 4, 100), shadow)
        << "the same arguments, the same picture";
}

TEST(GraphicsStuffTest, NullSourceGivesANullPicture) {
    EXPECT_TRUE(GraphicsStuff::GetPictureShadow(QImage(), Qt::black, 2, 100).isNull());
}

} // namespace
