/*
 * Turns a display point into a text position, a caret move or the picture under the point. The
 * lookups compose what is shown, convert the point to page coordinates and ask a page for the
 * paragraph slice there, which then names the offset or the picture. When no slice is hit,
 * findInsertionOffset can fall back to the begin or end of a page, while the other position
 * lookups report nothing.
 */
#include "engine/document/FTDocument.h"

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/items/FTPicture.h"
#include "engine/layout/FTPage.h"
#include "engine/layout/FTParagraphProxy.h"

#include <algorithm>
#include <cstdlib>

// Display points to positions and to pictures. The slices answer from where they were last drawn,
// so these work on a composed and drawn document; what the display shows is composed first.

namespace {

struct PagePoint {
    int page = 0;
    int x = 0;
    int y = 0;
};

// The page number returned is never negative, so callers test only the upper bound before they
// index pages.
PagePoint toPage(const FTControlServices& control, int x, int y) {
    PagePoint p;
    control.convertDisplayToPageCoordinates(x, y, p.page, p.x, p.y);
    // Outside page view there is one continuous page. A point above the first page stands above
    // that page's text, whatever page coordinates the conversion gave it.
    if (!control.isPageViewMode()) {
        p.page = 0;
    } else if (p.page < 0) {
        p.page = 0;
        // A y of -1 lies above the page, which lets findInsertionOffset answer with the page's
        // begin.
        p.y = -1;
    }
    return p;
}

} // namespace

// The position a slice gives for a point on it, held to the paragraph (one past its end at most).
static FTInsertionOffset positionInSlice(FTDocument& doc, FTParagraphProxy& slice, const PagePoint& point) {
    int firstLine = 0;
    int lastLine = 0;
    slice.getStartAndEndLines(firstLine, lastLine);
    bool bias = false;
    const int offset = slice.findOffset(point.x, point.y, firstLine, lastLine, bias);
    FTParagraph* paragraph = slice.getParent();
    // Without a parent the result is paragraph 0 with an offset of 0 or 1. With length 5 the clamp
    // below admits 0 to 6, so an offset of 9 becomes 6.
    const int length = paragraph ? paragraph->getLength() : 0;
    return FTInsertionOffset(&doc, paragraph ? paragraph->getAbsoluteIndex() : 0,
                             std::clamp(offset, 0, length + 1), bias);
}

std::optional<FTInsertionOffset> FTDocument::findInsertionOffset(int x, int y) {
    composeShown();
    const double scale = parentControl->getDisplayScale();
    const PagePoint point = toPage(*parentControl, x, y);
    // This must come before the next test: with no pages, page 0 would count as past the end and
    // pages.back() would be called on an empty list.
    if (getNumberOfPages() == 0)
        return std::nullopt;
    if (point.page >= getNumberOfPages())
        return pages.back()->getEndOffset();
    FTPage& page = *pages[static_cast<size_t>(point.page)];
    if (FTParagraphProxy* slice = page.findParagraph(point.x, point.y, scale, true))
        return positionInSlice(*this, *slice, point);
    if (page.isPointBeforeParagraphs(point.y))
        return page.getBeginOffset();
    if (page.isPointAfterParagraphs(point.y))
        return page.getEndOffset();
    // What is left hits no slice and lies neither above nor below the page's paragraphs.
    return std::nullopt;
}

std::optional<FTInsertionOffset> FTDocument::findCharacterOffset(int x, int y) {
    composeShown();
    const double scale = parentControl->getDisplayScale();
    const PagePoint point = toPage(*parentControl, x, y);
    // This covers a document without pages too, since 0 >= 0 holds.
    if (point.page >= getNumberOfPages())
        return std::nullopt;
    FTPage& page = *pages[static_cast<size_t>(point.page)];
    if (FTParagraphProxy* slice = page.findParagraph(point.x, point.y, scale, true))
        return positionInSlice(*this, *slice, point);
    return std::nullopt;
}

std::optional<FTInsertionOffset> FTDocument::findXYOffset(int x, int y) {
    composeShown();
    const double scale = parentControl->getDisplayScale();
    const PagePoint point = toPage(*parentControl, x, y);
    // The width is scaled before comparing: 600 at scale 1.5 admits x up to 900. This test is the
    // only difference from findCharacterOffset.
    if (point.x > getPageWidthLength() * scale)
        return std::nullopt;
    if (point.page >= getNumberOfPages())
        return std::nullopt;
    FTPage& page = *pages[static_cast<size_t>(point.page)];
    if (FTParagraphProxy* slice = page.findParagraph(point.x, point.y, scale, true))
        return positionInSlice(*this, *slice, point);
    return std::nullopt;
}

bool FTDocument::findInsertionPoint(int x, int y, bool& bias) {
    const auto position = findInsertionOffset(x, y);
    if (!position)
        return false;
    // bias is written, and the caret moved, only when a position was found.
    bias = position->bias;
    insertionPoint->setInsertionPoint(&*position, true);
    return true;
}

bool FTDocument::isPointInPicture(int x, int y, int yDisplayPosition, int displayHeight,
                                  FTParagraph*& paragraph, std::shared_ptr<FTPicture>& picture) {
    composeShown();
    // The sign is dropped, and the sums below are made in long long and capped at INT_MAX, so a
    // large display position cannot overflow int.
    const long long v = std::llabs(static_cast<long long>(yDisplayPosition));
    const double scale = parentControl->getDisplayScale();
    if (getNumberOfPages() == 0)
        return false;
    const int last =
        std::min(findVisiblePage(static_cast<int>(std::min<long long>(v + displayHeight, INT_MAX))),
                 getNumberOfPages() - 1);
    const int p = findVisiblePage(static_cast<int>(std::min<long long>(v + y, INT_MAX)));
    if (p > last || p < 0)
        return false;
    FTPage& page = *pages[static_cast<size_t>(p)];
    int pageIndex = 0;
    int px = 0;
    int py = 0;
    parentControl->convertDisplayToPageCoordinates(x, y, pageIndex, px, py);
    // The returns above leave both outputs as the caller passed them; from here on a false result
    // leaves them null.
    paragraph = nullptr;
    picture = nullptr;
    FTParagraphProxy* slice = page.findParagraph(px, py, scale, true);
    if (!slice)
        return false;
    // findParagraph has already used the unshifted y. Outside page view the picture test takes it
    // less v, so 950 with v at 700 becomes 250.
    if (!parentControl->isPageViewMode())
        py = static_cast<int>(py - v);
    FTPicture* hit = slice->isPointInPicture(px, py, scale);
    FTParagraph* parent = slice->getParent();
    if (!hit || !parent)
        return false;
    for (int i = 0; i < parent->getItemCount(); ++i) {
        const auto item = parent->getItem(i);
        // The slice gives a raw pointer, so the parent's items are searched for the same object to
        // hand out a shared pointer, which keeps the picture alive for the caller.
        if (item.get() == hit) {
            paragraph = parent;
            picture = std::static_pointer_cast<FTPicture>(item);
            return true;
        }
    }
    return false;
}
