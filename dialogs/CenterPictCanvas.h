#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

// Shows one picture centred in its area. A picture larger than the area in either dimension is scaled by
// one ratio taken from the picture's own proportions: the width ratio for a picture wider than tall, the
// height ratio otherwise. The scaled picture may still overflow; the overflow is cut off equally on both
// sides.
class CenterPictCanvas : public QWidget {
public:
    explicit CenterPictCanvas(QWidget* parent = nullptr);

    // The picture to show, shared with whoever loaded it (QImage is implicitly shared). Setting it asks for
    // no repaint: an owner that changes it after the first paint calls update() itself.
    QImage thePict;

    // Where a picture of `picture` size lands in a canvas of `canvas` size.
    static QRect destination(QSize canvas, QSize picture);

protected:
    void paintEvent(QPaintEvent* event) override;
};
