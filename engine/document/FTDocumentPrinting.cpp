// Printing a range of pages at the printer's page size and margins.

#include "engine/document/FTDocument.h"

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/layout/FTPage.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstdlib>

// Lays the document itself out for the printer, draws the pages from first to last, and puts the
// screen layout back. Page numbers count from 0 and refer to the pages of the printer layout.
void FTDocument::print(QPainter& g, const QPageLayout& setup, int dotsPerInch, int first, int last) {
    if (dotsPerInch <= 0)
        throw FTNilObjectError("FTDocument::print: the printer set-up has no resolution");
    const QRect paper = setup.fullRectPixels(dotsPerInch);
    const QRect printable = setup.paintRectPixels(dotsPerInch);
    // The sheet's edges relative to the printable area.
    const int paperLeft = paper.left() - printable.left();
    const int paperTop = paper.top() - printable.top();
    const double res = dotsPerInch;

    printer = std::make_shared<QPageLayout>(setup);
    printerResolution = dotsPerInch;
    const bool wasInhibited = parentControl->setInhibitUpdates(true);
    // Copied before anything changes: restore works from these values, and the new margins are
    // computed from the saved ones.
    const FTUtilities::DocumentMargins savedSize = docMargins;
    const FTUtilities::DisplayMargins savedMargins = margins;
    const double savedZoom = parentControl->getScale();
    const int savedBudget = compositionBudget;

    // The screen's set-up comes back whether the print succeeds or fails.
    auto restore = [&] {
        compositionBudget = savedBudget;
        setPageSize(savedSize.pageWidth, savedSize.pageHeight);
        setMargins(savedMargins.leftMargin, savedMargins.rightMargin, savedMargins.topMargin,
                   savedMargins.bottomMargin);
        parentControl->setInhibitUpdates(wasInhibited);
        parentControl->setScale(savedZoom, true);
        printer.reset();
        printerResolution = 0;
    };

    try {
        parentControl->setScale(1.0, false);
        // Page size and margins are in inches, hence the division of pixels by the resolution.
        setPageSize(printable.width() / res, printable.height() / res);
        const int left = std::abs(paperLeft);
        const int top = std::abs(paperTop);
        // The page is now just the printable area, so the strip the printer cannot reach comes off
        // each margin. At 600 dots per inch, a left strip of 150 pixels is 0.25 inch, and a margin
        // of 1 inch becomes 0.75 plus the print offset.
        setMargins(printOffset.leftOffset + (savedMargins.leftMargin - left / res),
                   printOffset.rightOffset +
                       (savedMargins.rightMargin - ((paper.width() - printable.width()) - left) / res),
                   printOffset.topOffset + (savedMargins.topMargin - top / res),
                   printOffset.bottomOffset +
                       (savedMargins.bottomMargin - ((paper.height() - printable.height()) - top) / res));
        // Layout runs at scale 1 in points of 1/72 inch; the resolution comes in at drawing. At
        // 600 dots per inch the factor is about 8.33.
        const double drawScale = res / 72.0;
        // The existing lines were broken for the screen's page width, so they are marked for
        // rebuilding before compose runs.
        markAllParagraphsDirty();
        // Printed pages hold every line: none is left to wait.
        compositionBudget = 0;
        compose();
        const LinesHeld held(*this);

        first = std::max(first, 0);
        // Clamped after composing, because the printer's page size changes the number of pages.
        // This also lets a caller pass INT_MAX for the last page.
        last = std::min(last, getNumberOfPages() - 1);
        auto* paged = dynamic_cast<QPagedPaintDevice*>(g.device());
        for (int i = first; i <= last; ++i) {
            // The device starts out on its first page, so a new one is begun only between pages.
            if (i != first && paged)
                paged->newPage();
            pages[static_cast<size_t>(i)]->drawPageViewMode(g, *this, paperLeft, paperTop, nullptr, true,
                                                            drawScale);
        }
    } catch (...) {
        // Restores before rethrowing, so the caller sees the error with the screen's set-up back
        // in place.
        restore();
        throw;
    }
    restore();
}

void FTDocument::print(QPainter& g) {
    auto* paged = dynamic_cast<QPagedPaintDevice*>(g.device());
    // Page layout and page breaks come from the paged device; on another kind of device nothing is
    // printed.
    if (!paged)
        return;
    print(g, paged->pageLayout(), paged->logicalDpiX(), 0, INT_MAX);
}
