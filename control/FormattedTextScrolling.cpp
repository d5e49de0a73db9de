// Scrolling: the two bars the owner lends, their place along the control's edges, their range and
// visibility, the display position they set, and the control's own scrolling to the caret, to the
// pointer and to the selection. A bar's value is in display pixels of the whole scrolled content.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTItemSupport.h"
#include "engine/layout/FTPage.h"
#include "engine/layout/FTParagraphProxy.h"
#include "engine/paragraph/FTParagraph.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using FTItemSupport::truncated;

namespace {

bool shown(const FTScrollbar* bar) {
    return bar && !bar->isHidden();
}

// Adopts a lent bar: the control becomes its parent, and it stays shown unless its owner hid it.
void adopt(FTScrollbar* bar, FormattedText* control, Qt::Orientation orientation) {
    const bool hiddenByOwner = bar->testAttribute(Qt::WA_WState_ExplicitShowHide) && bar->isHidden();
    bar->setTarget(control);
    bar->setParent(control);
    // A child without a pointer of its own shows its parent's: the bar keeps the arrow.
    bar->setCursor(Qt::ArrowCursor);
    // A bar the owner never sized gets the style's thickness.
    if (!bar->testAttribute(Qt::WA_Resized)) {
        const QSize hint = bar->sizeHint();
        if (orientation == Qt::Vertical)
            bar->resize(hint.width(), bar->height());
        else
            bar->resize(bar->width(), hint.height());
    }
    if (!hiddenByOwner)
        bar->show();
}

// In page view a slice learns its place on its page when the page is drawn, so a slice on a page not
// drawn since it was composed has no place yet, or an old one. It is placed here as the page's
// drawing places it: below the top margin and the slices above it on the page.
double pageViewSliceTop(FTDocument& doc, FTParagraphProxy& slice, double scale) {
    const std::shared_ptr<FTPage> page = doc.getPage(slice.getAbsolutePage());
    if (!page)
        return slice.getYPosition();
    double y = FTUtilities::getScaledLength(doc.getTopMargin(), scale, 72.0);
    for (int i = 0; i < page->getParagraphCount(); ++i) {
        FTParagraphProxy* above = page->getParagraph(i);
        if (above == &slice)
            return y;
        if (above)
            y += above->getHeight(i != 0, scale);
    }
    return slice.getYPosition();
}

} // namespace

FTScrollbar* FormattedText::getHScrollbar() const {
    return hScrollbar.data();
}

FTScrollbar* FormattedText::getVScrollbar() const {
    return vScrollbar.data();
}

void FormattedText::openScrollbars() {
    hScrollbar = raiseGetHorizontalScrollbar();
    vScrollbar = raiseGetVerticalScrollbar();
    if (hScrollbar)
        adopt(hScrollbar, this, Qt::Horizontal);
    if (vScrollbar)
        adopt(vScrollbar, this, Qt::Vertical);
}

void FormattedText::adjustScrollbars() {
    const bool vShown = shown(vScrollbar);
    const bool hShown = shown(hScrollbar);
    if (vScrollbar) {
        const int barWidth = vScrollbar->width();
        const int barHeight = hShown ? height() - hScrollbar->height() : height() - 2;
        vScrollbar->setGeometry(width() - barWidth, 1, barWidth, std::max(barHeight, 0));
    }
    if (hScrollbar) {
        const int barHeight = hScrollbar->height();
        const int barWidth = vShown ? width() - vScrollbar->width() : width() - 2;
        hScrollbar->setGeometry(1, height() - barHeight, std::max(barWidth, 0), barHeight);
    }
}

namespace {

// Sets a bar's range for content of the total length shown in extent pixels; with auto-hide, shows
// or hides it (hides it only where mayHide). True when its visibility changed.
bool fitScrollbar(FTScrollbar* bar, double total, int extent, int pageStep, bool autoHide, bool mayHide) {
    if (!bar)
        return false;
    const bool needed = extent < total;
    bar->setMaximum(needed ? truncated(total - extent) : 0);
    bar->setPageStep(needed ? pageStep : 0);
    if (!autoHide || bar->isHidden() != needed || (!needed && !mayHide))
        return false;
    bar->setVisible(needed);
    return true;
}

} // namespace

void FormattedText::adjustScrollbarParameters() {
    if (!doc)
        return;
    // A bar that came within the pass stays for it: the narrower display may have given a shorter text, and
    // hiding the bar again would give the longer one back, and so on without end.
    const bool mayHide = !settlingBars;
    const double height = doc->getTotalPageLength();
    const int h = getDisplayHeight();
    bool changed = fitScrollbar(vScrollbar, height, h, truncated(h * 0.75), mVScrollbarAutoHide, mayHide);
    // The horizontal page step is half the content's width, not the display's.
    const double width = scale * doc->getPageWidthLength() + doc->getPageSpace();
    changed = fitScrollbar(hScrollbar, width, getDisplayWidth(), truncated(width / 2), mHScrollbarAutoHide,
                           mayHide) ||
              changed;
    if (!changed)
        return;
    if (settlingBars) {
        barsChangedInPass = true;
        return;
    }
    // The display took a new size: it is laid out again, here and not from inside that layout. Within the
    // pass the bars are only ever shown, so it takes one more layout for each bar at most.
    const QScopedValueRollback<bool> settling(settlingBars, true);
    do {
        barsChangedInPass = false;
        resize();
    } while (barsChangedInPass);
}

void FormattedText::showScrollbar(FTScrollbar* bar, bool show) {
    if (!bar || bar->isHidden() != show)
        return;
    bar->setVisible(show);
    adjustScrollbars();
    adjustDisplayPicture();
    resize();
}

void FormattedText::showHorizontalScrollbar(bool show) {
    showScrollbar(hScrollbar, show);
}

void FormattedText::showVerticalScrollbar(bool show) {
    showScrollbar(vScrollbar, show);
}

void FormattedText::keepShownText(int moved) {
    const bool pages = isPageViewMode();
    // Below a zoom of 1 the continuous views scroll in unscaled pixels.
    const auto barValue = [this, pages](int y) { return !pages && scale < 1.0 ? truncated(-y * scale) : -y; };
    const bool held = vScrollbar && vScrollbar->isSliderDown();
    if (!pages && !held && moved != 0) {
        // The picture shows what it showed, at the same place: it stands for the new position.
        const int before = yDisplayPosition;
        yDisplayPosition -= moved;
        if (drawn.valid && drawn.y == before)
            drawn.y = yDisplayPosition;
        if (lastYDisplayPosition == before)
            lastYDisplayPosition = yDisplayPosition;
    }
    {
        const QScopedValueRollback<bool> still(inhibitScroll, true);
        adjustScrollbarParameters();
        if (vScrollbar && !held)
            vScrollbar->setValue(barValue(yDisplayPosition));
    }
    // The bar could not follow (the text ended up shorter than the place it showed), or the author
    // holds it: the display shows what stands at the bar's place now.
    if (vScrollbar && barValue(yDisplayPosition) != vScrollbar->value()) {
        vScroll(vScrollbar->value());
        return;
    }
    if (held && moved != 0 && !pages) {
        update(false, true);
        return;
    }
    if (moved != 0)
        raiseScrollChanged(yDisplayPosition, xDisplayPosition);
}

void FormattedText::composeAroundCaret() {
    // Also those that wait until shown or read, which the slices leave: the view brought to the caret
    // shows them.
    if (!doc || doc->getPendingParagraphCount() == 0 || isPageViewMode())
        return;
    const double shrink = scale < 1.0 ? scale : 1.0;
    doc->composeAround(doc->getInsertionOffset().paragraph, truncated(getDisplayHeight() / shrink));
    keepShownText(doc->takeDisplayShift());
}

void FormattedText::hScroll(int value) {
    if (inhibitScroll)
        return;
    xDisplayPosition = -value;
    update(false, true);
    raiseScrollChanged(yDisplayPosition, xDisplayPosition);
}

void FormattedText::vScroll(int value) {
    if (inhibitScroll)
        return;
    const int before = yDisplayPosition;
    // Below a zoom of 1 the continuous views scroll in unscaled pixels.
    if (!isPageViewMode() && scale < 1.0)
        yDisplayPosition = -truncated(value / scale);
    else
        yDisplayPosition = -value;
    displayEverMoved = displayEverMoved || yDisplayPosition != before;
    update(false, true);
    raiseScrollChanged(yDisplayPosition, xDisplayPosition);
}

void FormattedText::hScrollTo(int value) {
    if (!hScrollbar)
        return;
    const int target = std::min(std::max(value, 0), hScrollbar->maximum());
    if (target != hScrollbar->value())
        hScrollbar->setValue(target);
}

void FormattedText::vScrollTo(int value) {
    if (!vScrollbar)
        return;
    const int target = std::min(std::max(value, 0), vScrollbar->maximum());
    if (target != vScrollbar->value())
        vScrollbar->setValue(target);
}

void FormattedText::mouseWheelScroll(FTScrollbar* horizontal, FTScrollbar* vertical, int deltaX, int deltaY,
                                     int step) {
    if (horizontal && deltaX != 0)
        horizontal->setValue(horizontal->value() + deltaX * step);
    if (vertical && deltaY != 0)
        vertical->setValue(vertical->value() + deltaY * step);
}

bool FormattedText::findCaretBand(int& top, int& bottom) {
    if (!doc)
        return false;
    FTInsertionPoint* caret = doc->getInsertionPoint();
    FTParagraphProxyServices* found = caret ? caret->getCurrentProxyParagraph() : nullptr;
    FTParagraphProxy* slice = found ? found->asProxy() : nullptr;
    // A caret without a page slice has no place.
    if (!slice || !slice->getParent())
        return false;
    const int offset = caret->position().offset;
    const double drawScale = getDisplayScale();
    // Below a zoom of 1 the page is drawn at scale 1 and shrunk into the display.
    const double shrink = scale < 1.0 ? scale : 1.0;
    const double lineTop = slice->findLineHeightToOffset(offset, true, drawScale);
    const double lineBottom = slice->findLineHeightToOffset(offset, false, drawScale);
    const double pageTop = isPageViewMode() ? doc->getStartOfPageDistance(slice->getAbsolutePage()) : 0.0;
    const double sliceTop =
        isPageViewMode() ? pageViewSliceTop(*doc, *slice, drawScale) : slice->getYPosition();
    top = truncated(pageTop + shrink * (sliceTop + lineTop));
    bottom = truncated(pageTop + shrink * (sliceTop + lineBottom));
    return true;
}

void FormattedText::scrollToCaret() {
    composeAroundCaret();
    int top = 0;
    int bottom = 0;
    if (!findCaretBand(top, bottom) || bottom < 0)
        return;
    const int margin = truncated(getDisplayScale() * 30);
    FTInsertionPoint* caret = doc->getInsertionPoint();
    FTParagraphProxy* slice = caret->getCurrentProxyParagraph()->asProxy();
    // Below a zoom of 1 the page is drawn at scale 1 and shrunk into the display.
    const double shrink = scale < 1.0 ? scale : 1.0;
    const double drawScale = getDisplayScale();

    if (vScrollbar) {
        const int scrolled = vScrollbar->value();
        const int h = getDisplayHeight();
        if (scrolled + margin < bottom) {
            if (scrolled + h - margin < bottom)
                vScrollTo(bottom + margin - h);
        } else {
            vScrollTo(top - margin);
        }
    }

    // Edit view wraps at the display: nothing to scroll sideways.
    if (isEditViewMode() || !hScrollbar)
        return;
    const FTParagraph* paragraph = slice->getParent();
    const double margins = doc->getLeftMarginWidth() + paragraph->getLeftMarginWidth();
    const int caretX = truncated(shrink * (margins * drawScale + caret->getCaretOffset(false)));
    const int scrolledX = hScrollbar->value();
    const int w = getDisplayWidth();
    if (scrolledX + margin < caretX) {
        if (caretX >= scrolledX + w - margin)
            hScrollTo(std::max(caretX + margin - w, 0));
    } else {
        hScrollTo(0);
    }
}

void FormattedText::showCaretIfHidden() {
    int top = 0;
    int bottom = 0;
    if (vScrollbar && findCaretBand(top, bottom) &&
        (top < vScrollbar->value() || bottom > vScrollbar->value() + getDisplayHeight()))
        scrollToCaret();
}

void FormattedText::scrollToMouse(int x, int y) {
    // Along one axis: by as much as the point lies outside the display, through that axis's bar.
    const auto follow = [this](FTScrollbar* bar, int point, int extent,
                               void (FormattedText::*scrollTo)(int)) {
        if (!bar || (point >= 0 && point <= extent))
            return;
        const int scrolled = bar->value();
        const int target = std::max(scrolled + point, 0);
        if (target <= scrolled)
            (this->*scrollTo)(target);
        else if (scrolled + extent < target)
            (this->*scrollTo)(target - extent);
    };
    follow(vScrollbar, y, getDisplayHeight(), &FormattedText::vScrollTo);
    follow(hScrollbar, x, getDisplayWidth(), &FormattedText::hScrollTo);
}

void FormattedText::scrollToSelection() {
    if (!doc || !doc->isSelected())
        return;
    FTInsertionOffset start;
    FTInsertionOffset end;
    doc->getSelectionRange(start, end);
    doc->setInsertionPoint(start, false);
    scrollToCaret();
    doc->selectSegment(start, end);
    update(true, true);
}

void FormattedText::scrollSelectionToTop() {
    if (!doc || !doc->isSelected())
        return;
    FTInsertionOffset start;
    FTInsertionOffset end;
    doc->getSelectionRange(start, end);
    doc->setInsertionPoint(start, false);
    composeAroundCaret();
    int top = 0;
    int bottom = 0;
    if (vScrollbar && findCaretBand(top, bottom))
        vScrollTo(top - truncated(getDisplayScale() * 30));
    doc->selectSegment(start, end);
    update(true, true);
}
