// Drawing a page: page view through the document's page picture (or straight onto a printer's page),
// and the continuous page of the other views.

#include "engine/layout/FTPage.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/layout/FTParagraphProxy.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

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
    // Every slice's backgrounds before any slice's glyphs: ink that stands out of its band is not
    // covered by the slice below.
    const double pageTop = FTUtilities::getScaledLength(document.getTopMargin(), inner, 72.0);
    for (const unsigned pass : {FTDrawBackgrounds, FTDrawForegrounds}) {
        double t = pageTop;
        for (int index = 0; index < getParagraphCount(); ++index) {
            if (const ProxyPtr slice = sliceAt(index))
                t += slice->drawPageView(*target, index != 0, t, caret, printing, inner, pass);
        }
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

bool FTPage::shownRange(FTDocument& document, int y, int& first, int& end, int& top, int& bottom) const {
    const QSize size = document.getClippingPageSize();
    const double scale = parentControl->getDisplayScale();
    const int t = toInt(FTUtilities::getScaledLength(document.getTopMargin(), scale, 72.0));
    const int y0 = y + t;
    const int last = getParagraphCount() - 1;
    if (size.isEmpty() || last < 0)
        return false;
    top = -y0;
    bottom = -y0 + size.height();
    first = findParagraphIndex(top);
    end = std::min(findParagraphIndex(bottom) + 2, last);
    return true;
}

template <class Each> void FTPage::forEachShownSlice(FTDocument& document, int y, Each each) {
    int first = 0;
    int end = 0;
    int top = 0;
    int bottom = 0;
    if (!shownRange(document, y, first, end, top, bottom))
        return;
    setNormalModeRange(first, end);
    double sy = -top + findParagraphPosition(first);
    for (int i = first; i <= end; ++i) {
        if (FTParagraphProxy* slice = placed(i))
            sy += each(i, *slice, sy);
    }
}

std::vector<FTDrawnSlice> FTPage::normalViewSlices(FTDocument& document, int y) {
    std::vector<FTDrawnSlice> slices;
    forEachShownSlice(document, y, [&slices](int index, FTParagraphProxy& slice, double top) {
        const int height = slice.getDrawnHeight(index != 0);
        // What the drawing will paint is known once it has painted; till then the slice's own rows.
        slices.push_back({slice.getProxyId(), toInt(top), height, {toInt(top), toInt(top) + height}, {}});
        return height;
    });
    return slices;
}

void FTPage::drawNormalViewMode(QPainter& g, FTDocument& document, int x, int y, FTInsertionPoint* caret,
                                std::vector<FTDrawnSlice>* drawn, const std::vector<FTDrawnSlice>* before,
                                const std::vector<int>* changed) {
    const QSize size = document.getClippingPageSize();
    if (size.isEmpty())
        return;
    const double zoom = parentControl->getScale();
    if (drawn)
        drawn->clear();
    // Everything the picture shows, drawn into `target` in the picture's coordinates.
    auto drawContents = [&](QPainter& target) {
        parentControl->callPrePageDraw(target, this, false, 1.0);

        const double scale = parentControl->getDisplayScale();
        // The last drawing's slices by id, for a drawing of what changed since.
        std::vector<const FTDrawnSlice*> then;
        if (before) {
            for (const FTDrawnSlice& slice : *before)
                then.push_back(&slice);
            std::sort(then.begin(), then.end(),
                      [](const FTDrawnSlice* a, const FTDrawnSlice* b) { return a->id < b->id; });
        }
        const auto drawnBefore = [&then](int id) -> const FTDrawnSlice* {
            const auto it =
                std::lower_bound(then.begin(), then.end(), id,
                                 [](const FTDrawnSlice* slice, int key) { return slice->id < key; });
            return it != then.end() && (*it)->id == id ? *it : nullptr;
        };
        const auto isChanged = [changed](int id) {
            return !changed || std::binary_search(changed->begin(), changed->end(), id);
        };
        const QRegion clip = target.hasClipping() ? target.clipRegion() : QRegion();
        const QRect clipBounds = clip.boundingRect();
        // Every slice's backgrounds are painted before any slice's glyphs, so that ink standing out of
        // its band is not covered by the next slice's background: the walk paints the backgrounds and
        // keeps what the glyphs' pass needs.
        struct Shown {
            FTParagraphProxy* slice;
            bool withBeforeSpace;
            double top;
            // The last drawing's record where the slice is drawn as then, else none.
            const FTDrawnSlice* was;
            bool paint;
            FTDrawnSlice placed;
        };
        std::vector<Shown> shown;
        forEachShownSlice(document, y, [&](int index, FTParagraphProxy& slice, double top) {
            Shown one{&slice, index != 0, top, nullptr, true, {slice.getProxyId(), toInt(top), 0, {}, {}}};
            const FTDrawnSlice* was = before ? drawnBefore(one.placed.id) : nullptr;
            if (was && !isChanged(one.placed.id) &&
                was->samePlace({one.placed.id, one.placed.top, slice.getDrawnHeight(index != 0), {}, {}})) {
                // The same drawing as then: painted again only where it meets the clip, each line where
                // the ink it painted then does, since a line's ink may reach past its neighbours'.
                one.was = was;
                one.placed = *was;
                one.paint = !was->ink.isEmpty() &&
                            clip.intersects(QRect(clipBounds.left(), was->ink.top, std::max(clipBounds.width(), 1),
                                                  was->ink.bottom - was->ink.top));
                if (one.paint) {
                    FTRows repainted;
                    slice.drawNormalView(target, one.withBeforeSpace, top, caret, repainted, nullptr, &was->lines,
                                         FTDrawBackgrounds);
                }
            } else {
                one.placed.height = slice.drawNormalView(target, one.withBeforeSpace, top, caret, one.placed.ink,
                                                         nullptr, nullptr, FTDrawBackgrounds);
            }
            shown.push_back(one);
            return one.placed.height;
        });
        for (Shown& one : shown) {
            if (one.was) {
                if (one.paint) {
                    FTRows repainted;
                    one.slice->drawNormalView(target, one.withBeforeSpace, one.top, caret, repainted, nullptr,
                                              &one.was->lines, FTDrawForegrounds);
                }
            } else {
                one.slice->drawNormalView(target, one.withBeforeSpace, one.top, caret, one.placed.ink,
                                          &one.placed.lines, nullptr, FTDrawForegrounds);
            }
            if (drawn)
                drawn->push_back(std::move(one.placed));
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
