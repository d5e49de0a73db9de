// Drawing a page: page view through the document's page picture (or straight onto a printer's page),
// and the continuous page of the other views.

#include "engine/layout/FTPage.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/layout/FTParagraphProxy.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

int toInt(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// The outline of the rectangle at (x, y) of width w and height h, drawn inside it with a pen of
// penWidth x penHeight pixels.
void outline(QPainter& g, int x, int y, int w, int h, int penWidth, int penHeight, const QColor& color) {
    if (w <= 0 || h <= 0)
        return;
    const int sideH = std::min(penHeight, h);
    const int sideW = std::min(penWidth, w);
    g.fillRect(x, y, w, sideH, color);
    g.fillRect(x, y + h - sideH, w, sideH, color);
    g.fillRect(x, y, sideW, h, color);
    g.fillRect(x + w - sideW, y, sideW, h, color);
}

QSize displaySize(const QPainter& g) {
    const QPaintDevice* device = g.device();
    return device ? QSize(device->width(), device->height()) : g.window().size();
}

// A picture of the size placed at (x, 0) on the display leaves the display's page background to be
// filled where it does not cover it.
void fillUncovered(QPainter& g, int x, const QSize& picture, const QColor& background) {
    const QSize display = displaySize(g);
    if (x > 0 || x + picture.width() < display.width() || picture.height() < display.height())
        g.fillRect(0, 0, display.width(), display.height(), background);
}

// The state of a newly begun painter, so that what is drawn does not depend on what was drawn
// with the painter before.
void resetState(QPainter& g) {
    static const auto fresh = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        return std::make_pair(p.renderHints(), p.layoutDirection());
    }();
    g.setRenderHints(~fresh.first, false);
    g.setRenderHints(fresh.first, true);
    g.setLayoutDirection(fresh.second);
    g.setPen(QPen());
    g.setBrush(Qt::NoBrush);
    g.setBrushOrigin(0, 0);
    g.setBackgroundMode(Qt::TransparentMode);
    g.setOpacity(1.0);
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Prepares the display's painter (saved by the caller) to draw what a picture placed at (x, y)
// would show in its area: the picture's coordinates, clipped to the area, filled with the background.
void beginDirect(QPainter& g, int x, int y, const QRect& area, const QColor& background) {
    resetState(g);
    g.translate(x, y);
    g.setClipRect(area, g.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    g.setCompositionMode(QPainter::CompositionMode_Source);
    g.fillRect(area, background);
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

} // namespace

void FTPage::drawPageViewMode(QPainter& g, FTDocument& document, int x, int y, FTInsertionPoint* caret,
                              bool printing, double printScale, int displayHeight) {
    const double outer = printing ? printScale : parentControl->getScale();
    const double inner = printing ? printScale : parentControl->getDisplayScale();

    if (!printing && parentControl->displayMoved()) {
        // Seven outlines from the page's corner, one pixel larger each and lighter each: once the
        // page covers its area, a fading shadow stays on the right and at the bottom.
        for (int i = 0; i < 7; ++i)
            outline(g, x, y, toInt(document.getPageWidthLength() * outer) + i,
                    toInt(outer * document.getPageHeightLength()) + i, 2, 2, document.getPageBorderColor(i));
    }

    QImage* picture = nullptr;
    QPainter pictureTarget;
    QPainter* target = &g;
    // Where the page picture would be copied one to one, the page is drawn straight onto the display
    // instead, clipped to where the picture would stand.
    const bool direct = !printing && outer >= 1.0 && g.transform().type() <= QTransform::TxTranslate;
    if (direct) {
        const QSize size = document.getClippingPageSize();
        QRect area(QPoint(0, 0), size);
        if (displayHeight > 0)
            area = area.intersected(QRect(0, -y, size.width(), displayHeight));
        if (area.isEmpty())
            return;
        g.save();
        beginDirect(g, x, y, area, document.getPageBackgroundColor());
    } else if (!printing) {
        picture = &document.getClippingPageForDrawing();
        if (picture->isNull())
            return;
        pictureTarget.begin(picture);
        target = &pictureTarget;
        // The picture is copied one to one from the scale of 1 up: the rows that the display does not
        // show are left as they are, and the lines in them are placed but not painted.
        if (displayHeight > 0 && outer >= 1.0) {
            const QRect shown = picture->rect().intersected(QRect(0, -y, picture->width(), displayHeight));
            if (shown.isEmpty())
                return;
            target->setClipRect(shown);
        }
        target->fillRect(picture->rect(), document.getPageBackgroundColor());
    } else {
        const QPaintDevice* device = g.device();
        const QRect area = device ? QRect(0, 0, device->width(), device->height()) : g.window();
        target->fillRect(area, document.getPageBackgroundColor());
    }

    parentControl->callPrePageDraw(*target, this, printing, printScale);
    double t = FTUtilities::getScaledLength(document.getTopMargin(), inner, 72.0);
    for (int index = 0; index < getParagraphCount(); ++index) {
        if (const ProxyPtr slice = sliceAt(index))
            t += slice->drawPageView(*target, index != 0, t, caret, printing, inner);
    }
    if (!printing && document.showMarginGuides()) {
        const double scale = parentControl->getDisplayScale();
        const int left = toInt(document.getLeftMargin() * 72.0 * scale - 2);
        const int top = toInt(document.getTopMargin() * 72.0 * scale - 2);
        const int width = toInt(document.getMarginWidth() * 72.0 * scale + 4);
        const int height = toInt(document.getMarginHeight() * 72.0 * scale + 4);
        outline(*target, left, top, width, height, 1, 1, document.getMarginGuideColor());
    }
    parentControl->callPostPageDraw(*target, this, printing, printScale);

    if (direct) {
        g.restore();
    } else if (!printing) {
        pictureTarget.end();
        drawPage(g, *picture, x, y, outer);
    }
}

void FTPage::drawNormalViewMode(QPainter& g, FTDocument& document, int x, int y, FTInsertionPoint* caret) {
    const QSize size = document.getClippingPageSize();
    if (size.isEmpty())
        return;
    const double zoom = parentControl->getScale();
    // Everything the picture shows, drawn into `target` in the picture's coordinates.
    auto drawContents = [&](QPainter& target) {
        parentControl->callPrePageDraw(target, this, false, 1.0);

        const double scale = parentControl->getDisplayScale();
        const int t = toInt(FTUtilities::getScaledLength(document.getTopMargin(), scale, 72.0));
        const int y0 = y + t;
        const int last = getParagraphCount() - 1;
        if (last >= 0) {
            const int first = findParagraphIndex(-y0);
            const int end = std::min(findParagraphIndex(-y0 + size.height()) + 2, last);
            setNormalModeRange(first, end);
            double sy = y0 + findParagraphPosition(first);
            for (int i = first; i <= end; ++i) {
                if (FTParagraphProxy* slice = placed(i))
                    sy += slice->drawNormalView(target, i != 0, sy, caret);
            }
        }

        if (document.showMarginGuides()) {
            int left = toInt(document.getLeftMargin() * 72.0 * scale);
            if (parentControl->isNormalViewMode())
                left += parentControl->getXDisplayPosition();
            int top = y + toInt(document.getTopMargin() * 72.0 * scale);
            const int width = toInt(document.getMarginWidth() * 72.0 * scale);
            int height = document.getPageHeightLength();
            // On a picture shorter than the page the horizontal edges stay just outside it.
            const int bottom = top + height;
            if (top < 0) {
                top = -1;
                height = bottom + 1;
            }
            if (size.height() < bottom)
                height = top + size.height() + 3;
            outline(target, left - 2, top - 2, width + 4, height + 4, 1, 1, document.getMarginGuideColor());
        }
        parentControl->callPostPageDraw(target, this, false, 1.0);
    };

    if (zoom >= 1.0 && g.transform().type() <= QTransform::TxTranslate) {
        // Where the picture would be copied one to one, the same pixels are drawn straight onto the
        // display, clipped to where the picture would stand: no second display-sized picture to fill
        // and copy at every draw. The painter starts from a new painter's state, as the picture's would.
        fillUncovered(g, x, size, document.getPageBackgroundColor());
        g.save();
        beginDirect(g, x, 0, QRect(QPoint(0, 0), size), document.getPageBackgroundColor());
        drawContents(g);
        g.restore();
        return;
    }
    QImage& picture = document.getClippingPageForDrawing();
    if (picture.isNull())
        return;
    {
        QPainter target(&picture);
        target.fillRect(picture.rect(), document.getPageBackgroundColor());
        drawContents(target);
    }
    drawPage(g, picture, x, 0, zoom);
}

void FTPage::drawPage(QPainter& g, const QImage& picture, int x, int y, double scale) {
    const QPainter::CompositionMode mode = g.compositionMode();
    if (parentControl->isPageViewMode()) {
        if (scale < 1.0) {
            g.drawImage(QRect(x, y, toInt(scale * picture.width()), toInt(scale * picture.height())),
                        picture);
        } else {
            // The page picture is opaque: copied, not blended.
            g.setCompositionMode(QPainter::CompositionMode_Source);
            g.drawImage(x, y, picture);
            g.setCompositionMode(mode);
        }
        return;
    }
    if (scale < 1.0) {
        const QSize display = displaySize(g);
        g.fillRect(0, 0, display.width(), display.height(), doc->getPageBackgroundColor());
        g.drawImage(QRect(x, 0, display.width(), display.height()), picture);
        return;
    }
    fillUncovered(g, x, picture.size(), doc->getPageBackgroundColor());
    g.setCompositionMode(QPainter::CompositionMode_Source);
    g.drawImage(x, 0, picture);
    g.setCompositionMode(mode);
}
