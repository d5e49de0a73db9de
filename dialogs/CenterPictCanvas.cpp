#include "dialogs/CenterPictCanvas.h"

#include <QPainter>

CenterPictCanvas::CenterPictCanvas(QWidget* parent) : QWidget(parent) {
    // No background of its own: the window's colour shows around and through the picture.
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

QRect CenterPictCanvas::destination(QSize canvas, QSize picture) {
    const int W = canvas.width();
    const int H = canvas.height();
    const int w = picture.width();
    const int h = picture.height();
    double s = 1.0;
    if (W < w || H < h) {
        // The choice follows the picture alone, so a wide picture can still overflow in height (and the
        // ratio can exceed 1 when only the other dimension overflows). w > 0 in the first branch and h > 0
        // in the second, so neither divides by zero.
        if (h < w)
            s = static_cast<double>(W) / w;
        else
            s = static_cast<double>(H) / h;
    }
    // Every conversion truncates, so all four values are rounded the same way.
    const int dw = static_cast<int>(w * s);
    const int dh = static_cast<int>(h * s);
    const int x = static_cast<int>((W - dw) / 2.0);
    const int y = static_cast<int>((H - dh) / 2.0);
    return {x, y, dw, dh};
}

void CenterPictCanvas::paintEvent(QPaintEvent*) {
    if (thePict.isNull())
        return;
    const QRect target = destination(size(), thePict.size());
    if (target.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, thePict, thePict.rect());
}
