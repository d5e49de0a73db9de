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

#include <algorithm>
#include <cmath>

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

    QImage& picture = document.getClippingPageForDrawing();
    QPainter pictureTarget;
    QPainter* target = &g;
    if (!printing) {
        if (picture.isNull())
            return;
        pictureTarget.begin(&picture);
        target = &pictureTarget;
        // The picture is copied one to one from the scale of 1 up: the rows that the display does not
        // show are left as they are, and the lines in them are placed but not painted.
        if (displayHeight > 0 && outer >= 1.0) {
            const QRect shown = picture.rect().intersected(QRect(0, -y, picture.width(), displayHeight));
            if (shown.isEmpty())
                return;
            target->setClipRect(shown);
        }
        target->fillRect(picture.rect(), document.getPageBackgroundColor());
    } else {
        const QPaintDevice* device = g.device();
        const QRect area = device ? QRect(0, 0, device->width(), device->height()) : g.window();
        target->fillRect(area, document.getPageBackgroundColor());
    }

    parentControl->callPrePageDraw(*target, this, printing, printScale);
    double t = FTUtilities::getScaledLength(document.getTopMargin(), inner, 72.0);
    int index = 0;
    for (const Slot& slot : slotList) {
        if (slot.slice)
            t += slot.slice->drawPageView(*target, index != 0, t, caret, printing, inner);
        ++index;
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

    if (!printing) {
        pictureTarget.end();
        drawPage(g, picture, x, y, outer);
    }
}

void FTPage::drawNormalViewMode(QPainter& g, FTDocument& document, int x, int y, FTInsertionPoint* caret) {
    QImage& picture = document.getClippingPageForDrawing();
    if (picture.isNull())
        return;
    {
        QPainter target(&picture);
        target.fillRect(picture.rect(), document.getPageBackgroundColor());
        parentControl->callPrePageDraw(target, this, false, 1.0);

        const double scale = parentControl->getDisplayScale();
        const int t = toInt(FTUtilities::getScaledLength(document.getTopMargin(), scale, 72.0));
        const int y0 = y + t;
        const int last = getParagraphCount() - 1;
        if (last >= 0) {
            const int first = findParagraphIndex(-y0);
            const int end = std::min(findParagraphIndex(-y0 + picture.height()) + 2, last);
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
            if (picture.height() < bottom)
                height = top + picture.height() + 3;
            outline(target, left - 2, top - 2, width + 4, height + 4, 1, 1, document.getMarginGuideColor());
        }
        parentControl->callPostPageDraw(target, this, false, 1.0);
    }
    drawPage(g, picture, x, 0, parentControl->getScale());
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
    const QPaintDevice* device = g.device();
    const int width = device ? device->width() : g.window().width();
    const int height = device ? device->height() : g.window().height();
    if (scale < 1.0) {
        g.fillRect(0, 0, width, height, doc->getPageBackgroundColor());
        g.drawImage(QRect(x, 0, width, height), picture);
        return;
    }
    // Only what the picture leaves uncovered needs the background.
    if (x > 0 || x + picture.width() < width || picture.height() < height)
        g.fillRect(0, 0, width, height, doc->getPageBackgroundColor());
    g.setCompositionMode(QPainter::CompositionMode_Source);
    g.drawImage(x, 0, picture);
    g.setCompositionMode(mode);
}
