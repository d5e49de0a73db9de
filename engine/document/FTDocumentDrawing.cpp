// Drawing the document into the control's display picture: the visible pages in page view, the
// continuous page in the other views.

#include "engine/document/FTDocument.h"

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/layout/FTPage.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

void FTDocument::draw(int x, int y, int height) {
    if (parentControl->isPageViewMode())
        drawPageViewMode(x, y, height);
    else
        drawNormalViewMode(x, y);
}

void FTDocument::drawPageViewMode(int x, int y, int height) {
    QPainter* g = parentControl->getDisplay();
    if (!g || pages.empty())
        return;
    const int lastPage = getNumberOfPages() - 1;
    const int top = std::abs(y);
    const int first = std::min(findVisiblePage(top), lastPage);
    const int last = std::min(findVisiblePage(top + height), lastPage);
    const double zoom = parentControl->getScale();
    for (int p = first; p <= last; ++p) {
        // Each page stands where getPageTop puts it, so that drawing and lookup agree at any zoom.
        pages[static_cast<size_t>(p)]->drawPageViewMode(*g, *this, x, y + getPageTop(p, zoom),
                                                        insertionPoint.get(), false, 1.0, height);
    }
}

void FTDocument::drawNormalViewMode(int x, int y) {
    QPainter* g = parentControl->getDisplay();
    if (!g || pages.empty())
        return;
    pages.front()->drawNormalViewMode(*g, *this, x, y, insertionPoint.get());
}

bool FTDocument::showMarginGuides() const {
    return parentControl->ShowMarginGuides();
}

QColor FTDocument::getMarginGuideColor() const {
    return parentControl->MarginGuideColor();
}
