// Drawing the document into the control's display picture: the visible pages in page view, the
// continuous page in the other views.

#include "engine/document/FTDocument.h"

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/layout/FTPage.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

void FTDocument::draw(int x, int y, int height) {
    if (parentControl->isPageViewMode()) {
        // The slices describe a drawing of the continuous page, so they are dropped here; a later
        // partial draw must not compare against them.
        drawnSlices.clear();
        drawPageViewMode(x, y, height);
        return;
    }
    drawNormalViewMode(x, y);
}

// Page view has no partial drawing and falls back to a full draw. The changed numbers may come in
// any order, since a sorted copy is handed on.
void FTDocument::drawChanges(int x, int y, int height, const std::vector<int>& changed) {
    if (parentControl->isPageViewMode()) {
        draw(x, y, height);
        return;
    }
    QPainter* g = parentControl->getDisplay();
    const LinesHeld held(*this);
    composeShown(y);
    // The slices of the last drawing move into a local and the member starts empty, because the
    // page reads the old ones while it fills in the new ones.
    const std::vector<FTDrawnSlice> before = std::exchange(drawnSlices, {});
    if (!g || pages.empty())
        return;
    std::vector<int> sorted = changed;
    std::sort(sorted.begin(), sorted.end());
    pages.front()->drawNormalViewMode(*g, *this, x, y, insertionPoint.get(), &drawnSlices, &before, &sorted);
}

void FTDocument::drawPageViewMode(int x, int y, int height) {
    const LinesHeld held(*this);
    QPainter* g = parentControl->getDisplay();
    if (!g || pages.empty())
        return;
    const int lastPage = getNumberOfPages() - 1;
    // The sign of y is dropped to get a distance down the document: with y = -500 and height 300,
    // pages are looked up at 500 and 800. Both results are capped at the last page.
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
    const LinesHeld held(*this);
    composeShown(y);
    QPainter* g = parentControl->getDisplay();
    // Cleared before the early return, so that without a display no slices of an earlier drawing
    // remain.
    drawnSlices.clear();
    if (!g || pages.empty())
        return;
    pages.front()->drawNormalViewMode(*g, *this, x, y, insertionPoint.get(), &drawnSlices);
}

// Composes for the same y as drawing does before asking the page for its slices; page view and a
// document without pages give an empty list.
std::vector<FTDrawnSlice> FTDocument::getNormalViewSlices(int y) {
    if (pages.empty() || parentControl->isPageViewMode())
        return {};
    const LinesHeld held(*this);
    composeShown(y);
    return pages.front()->normalViewSlices(*this, y);
}

bool FTDocument::showMarginGuides() const {
    return parentControl->ShowMarginGuides();
}

QColor FTDocument::getMarginGuideColor() const {
    return parentControl->MarginGuideColor();
}
