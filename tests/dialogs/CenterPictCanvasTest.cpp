#include "dialogs/CenterPictCanvas.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(CenterPictCanvasGeometry, CentresAndScalesByThePicturesOwnProportions) {
    const struct {
        QSize canvas;
        QSize picture;
        QRect expected;
    } cases[] = {
        {{360, 140}, {100, 80}, {130, 30, 100, 80}},  // fits: own size, centred
        {{360, 140}, {360, 140}, {0, 0, 360, 140}},   // exactly the canvas
        {{360, 140}, {512, 512}, {110, 0, 140, 140}}, // square: height ratio
        {{560, 260}, {512, 512}, {150, 0, 260, 260}},
        {{360, 140}, {256, 512}, {145, 0, 70, 140}}, // tall: height ratio
        {{360, 50}, {720, 200}, {0, -25, 360, 100}}, // wide: width ratio, still too high, cut equally
        {{360, 50}, {240, 100}, {0, -50, 360, 150}}, // wide, too high only: enlarged by the width ratio
        {{100, 300}, {200, 100}, {0, 125, 100, 50}},
        {{50, 200}, {100, 100}, {-75, 0, 200, 200}}, // square, too wide only: enlarged by the height ratio
        {{360, 140}, {101, 80}, {129, 30, 101, 80}}, // odd difference: truncated
        {{360, 140}, {0, 80}, {180, 30, 0, 80}},     // no width: nothing to draw, no division
        {{360, 140}, {80, 0}, {140, 70, 80, 0}},
        {{10, 10}, {0, 20}, {5, 0, 0, 10}},
    };
    for (const auto& [canvas, picture, expected] : cases)
        EXPECT_EQ(CenterPictCanvas::destination(canvas, picture), expected)
            << picture.width() << "x" << picture.height() << " in " << canvas.width() << "x"
            << canvas.height();
}

QImage render(CenterPictCanvas& canvas) {
    QImage image(canvas.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    canvas.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(CenterPictCanvasPainting, DrawsThePictureWhereTheGeometrySaysAndNothingElse) {
    CenterPictCanvas canvas;
    canvas.resize(360, 140);
    QImage picture(100, 80, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    canvas.thePict = picture;

    const QImage drawn = render(canvas);
    EXPECT_EQ(drawn.pixelColor(130, 30), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(229, 109), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(129, 30), QColor(Qt::white));
    EXPECT_EQ(drawn.pixelColor(230, 109), QColor(Qt::white));
    EXPECT_EQ(drawn.pixelColor(130, 110), QColor(Qt::white));
    EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::white));
}

TEST(CenterPictCanvasPainting, AScaledPictureIsCutOffEquallyAndAnEmptyOneLeavesTheCanvasBlank) {
    CenterPictCanvas canvas;
    canvas.resize(360, 50);
    QImage stripes(720, 200, QImage::Format_ARGB32);
    stripes.fill(Qt::green);
    {
        QPainter painter(&stripes);
        painter.fillRect(0, 0, 720, 50, Qt::blue);    // the top quarter, scaled to rows -25..0: cut off
        painter.fillRect(0, 150, 720, 50, Qt::black); // the bottom quarter, scaled to rows 50..75: cut off
    }
    canvas.thePict = stripes;
    const QImage drawn = render(canvas);
    for (const int y : {0, 24, 49})
        for (const int x : {0, 180, 359})
            EXPECT_EQ(drawn.pixelColor(x, y), QColor(Qt::green)) << x << "," << y;

    canvas.thePict = QImage();
    const QImage blank = render(canvas);
    for (const int y : {0, 25, 49})
        EXPECT_EQ(blank.pixelColor(180, y), QColor(Qt::white));
}

} // namespace
