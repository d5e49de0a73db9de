// Page lookup: between display positions and pages, and the pages that show a paragraph offset or a
// picture.

#include "engine/document/FTDocument.h"

#include "engine/foundation/FTControlServices.h"
#include "engine/layout/FTPage.h"
#include "engine/layout/FTParagraphProxy.h"
#include "engine/paragraph/FTParagraph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Converting a double outside the range of int is undefined in C++, so infinities and NaN become 0
// and the rest is clamped first. The fraction is cut off, not rounded.
int toInt(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

} // namespace

// Zoom scales the page height but not the space between pages. With a height of 792, a scale of
// 1.25 and a space of 10, page 2 starts at 2 * (990 + 10) = 2000.
int FTDocument::getPageTop(int page, double scale) const {
    return toInt(page * (scale * getPageHeightLength() + getPageSpace()));
}

int FTDocument::getStartOfPageDistance(int page) const {
    return getPageTop(page, parentControl->getScale());
}

int FTDocument::findVisiblePage(int y) const {
    if (!parentControl->isPageViewMode())
        return 0;
    // The pitch keeps its fraction, as the page tops do: the page found under a position is the one
    // drawn there at every zoom.
    const double pitch = parentControl->getScale() * getPageHeightLength() + getPageSpace();
    if (pitch <= 0.0)
        return 0;
    return toInt(y / pitch);
}

bool FTDocument::isPageVisible(int page, int top, int height) const {
    // The top counts by its distance, whatever its sign. With a pitch of 1000, a top of -1500 and
    // a height of 700 cover 1500 to 2200, so pages 1 and 2 are visible.
    const int band = std::abs(top);
    if (page < findVisiblePage(band))
        return false;
    return page <= findVisiblePage(band + height);
}

double FTDocument::getTotalPageLength() const {
    const double scale = parentControl->getScale();
    if (parentControl->isPageViewMode())
        return getNumberOfPages() * (scale * getPageHeightLength() + getPageSpace());
    // Outside page view the page height stops growing at a scale of 1, while the margins, in
    // inches at 72 points each, keep scaling.
    return getPageHeightLength() * std::min(scale, 1.0) + (getTopMargin() + getBottomMargin()) * 72.0 * scale;
}

// Finds the display line of the offset, then the page whose slice of the paragraph holds that
// line; a paragraph split over pages has a slice on each.
int FTDocument::findParagraphPage(const FTParagraph* paragraph, int offset, bool bias, int hintPage) const {
    const int id = paragraph->getId();
    int line = 0;
    int offsetInLine = 0;
    paragraph->findLine(0, offset, bias, line, offsetInLine);
    const int lastPage = getNumberOfPages() - 1;
    auto search = [&](int from, int to) -> int {
        for (int p = from; p <= to; ++p) {
            FTPage& page = *pages[static_cast<size_t>(p)];
            for (int k = 0; k < page.getParagraphCount(); ++k) {
                const FTParagraphProxy* slice = page.getParagraph(k);
                if (slice && slice->getParentId() == id && slice->getLineStart() <= line &&
                    line <= slice->getLineEnd())
                    return p;
            }
        }
        return -1;
    };
    int found = -1;
    // With a hint, the page and its two neighbours are tried first; a miss falls back to the whole
    // document. When nothing matches, page 0 is the answer.
    if (hintPage == -1)
        found = search(0, lastPage);
    else
        found = search(std::max(hintPage - 1, 0), std::min(hintPage + 1, lastPage));
    if (found < 0)
        found = search(0, lastPage);
    return std::max(found, 0);
}

int FTDocument::findParagraphHeightOffset(int paragraphId) {
    if (paragraphs.empty())
        return -1;
    if (paragraphs.front()->getId() == paragraphId)
        return 0;
    int offset = toInt(paragraphs.front()->getHeight(false));
    for (size_t i = 1; i < paragraphs.size(); ++i) {
        if (paragraphs[i]->getId() == paragraphId)
            return offset;
        // Cut to a whole number after each addition: two heights of 10.6 give 10 and then 20, not
        // 21.
        offset = toInt(offset + paragraphs[i]->getHeight(true));
    }
    return -1;
}

std::shared_ptr<FTPage> FTDocument::findPageContainingPicture(const FTPicture* picture) const {
    if (!picture)
        return nullptr;
    for (const auto& page : pages) {
        if (page->containsPicture(*picture))
            return page;
    }
    return nullptr;
}
