/*
 * Maps a run of a paragraph's lines to one page and answers geometry and hit-test questions about
 * it. Heights, lengths and pictures are read from the parent paragraph's lines on request, while
 * the x and y set on the slice anchor the hit tests, so those tests are only as current as the
 * last position written. make() picks the kind of slice, and clear() ends its life by cutting the
 * parent link and then leaving the page and the paragraph's list. After that the document and
 * control are gone too, and the height, picture and hit queries that need the paragraph fall back
 * to 0, false or null.
 */
#include "engine/layout/FTParagraphProxy.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTPicture.h"
#include "engine/layout/FTLine.h"
#include "engine/layout/FTPage.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/paragraph/FTParagraphDocumentServices.h"

#include <algorithm>
#include <cmath>

namespace {

// Pixel values become whole numbers downward, so that a point less than a pixel left of (or above)
// a line counts as outside it.
int toInt(double v) {
    // A plain cast would turn -0.4 into 0 and count the point as inside; floor gives -1.
    return static_cast<int>(std::floor(v));
}

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
int roundHalfUp(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

} // namespace

std::unique_ptr<FTParagraphProxy> FTParagraphProxy::make(FTParagraph* paragraph, int page, int lineStart,
                                                         int lineEnd, double composePosition) {
    // A null paragraph or control is let through here, because the constructor reached by either
    // branch raises the error.
    const FTControlServices* control = paragraph ? paragraph->parentControl : nullptr;
    if (composePosition != kNoPlace || (control && control->isPageViewMode()))
        return std::make_unique<FTPlacedParagraphProxy>(paragraph, page, lineStart, lineEnd, composePosition);
    return std::make_unique<FTParagraphProxy>(paragraph, page, lineStart, lineEnd);
}

FTParagraphProxy::FTParagraphProxy(FTParagraph* paragraph, int pageIndex, int firstLine, int lastLine)
    : parent(paragraph), lineEnd(lastLine), lineStart(firstLine), page(pageIndex >= 0 ? pageIndex : 0) {
    // The check comes before the id is drawn, so a refused paragraph uses none up.
    if (!paragraph || !paragraph->parentControl)
        throw FTNilObjectError("FTParagraphProxy: no editing control");
    id = FTUtilities::getNewID();
}

FTParagraphProxy::FTParagraphProxy(FTParagraph* paragraph, int pageIndex, int firstLine, int lastLine, Placed)
    : FTParagraphProxy(paragraph, pageIndex, firstLine, lastLine) {
    // The inline place accessors downcast to FTPlacedParagraphProxy on this flag alone, so it may
    // be set only through this constructor, which that class calls.
    placed = true;
}

FTPlacedParagraphProxy::FTPlacedParagraphProxy(FTParagraph* paragraph, int pageIndex, int firstLine,
                                               int lastLine, double position)
    : FTParagraphProxy(paragraph, pageIndex, firstLine, lastLine, Placed{}), composePosition(position) {}

FTParagraphProxy::~FTParagraphProxy() = default;

// The page lookup is made for its effect on yPos and its result is dropped, so yPos must be read
// after it. A non-null document already implies a parent, which is why parent is not tested
// separately.
double FTParagraphProxy::getYPosition() const {
    FTDocument* doc = getDocument();
    if (doc && parent->parentControl && !parent->parentControl->isPageViewMode() &&
        doc->getNumberOfPages() == 1) {
        // The page gives the slice in the paragraph's slot its y: this slice, once it is placed.
        if (const std::shared_ptr<FTPage> page = doc->getPage(0))
            page->getParagraph(parent->getAbsoluteIndex());
    }
    return yPos;
}

void FTParagraphProxy::clear() {
    // The paragraph's list may hold the last reference to this slice: nothing of it is touched
    // after the paragraph has let it go.
    FTParagraph* owner = parent;
    // Fetched before the parent is dropped, since getDocument() goes through it. A second clear()
    // finds neither document nor owner and does nothing.
    FTDocument* doc = getDocument();
    parent = nullptr;
    const int myId = id;
    // Without its page (the pages went first: the document is closing) there is nothing to take the
    // slice off, and the paragraph's index need not be looked up for it.
    if (doc && page < doc->getNumberOfPages())
        static_cast<FTParagraphDocumentServices*>(doc)->removeProxyFromPage(page, myId,
                                                                            owner->getAbsoluteIndex());
    if (owner)
        owner->removeProxy(myId);
}

// ---- geometry ----

double FTParagraphProxy::getHeight(bool withBeforeSpace, double scale) {
    if (!parent)
        return 0.0;
    // Not cached: a slice's lines are few, the page keeps each slot's measured height, and the
    // paragraph replaces its slices whenever its lines change.
    return std::floor(parent->getHeight(withBeforeSpace, lineStart, lineEnd, scale));
}

// Walks the slice's lines with a running character start, each line holding the offsets from start
// up to but not including end. For lines of length 8 and 5 and heights 20 and 30, with 10
// characters before the slice, offset 12 gives 0 or 20 at scale 1, and offset 18 belongs to the
// second line and gives 20 or 50. Unlike getHeight(), the result is not rounded.
double FTParagraphProxy::findLineHeightToOffset(int offset, bool toTop, double scale) const {
    if (!parent)
        return 0.0;
    int start = parent->getStandingLineLength(0, lineStart - 1);
    double above = 0.0;
    double total = 0.0;
    // The stored range is never checked against the paragraph, so the end is cut to the lines that
    // stand now.
    const int last = std::min(lineEnd, parent->getStandingLineCount() - 1);
    for (int i = lineStart; i <= last; ++i) {
        FTLine* line = parent->getStandingLine(i);
        const int end = start + line->getLength();
        above = total;
        total += scale * line->getHeight(1.0);
        if (start <= offset && offset < end)
            break;
        start = end;
    }
    return toTop ? above : total;
}

bool FTParagraphProxy::containsPicture(const FTPicture& picture) const {
    if (!parent)
        return false;
    const int last = std::min(lineEnd, parent->getStandingLineCount() - 1);
    for (int i = lineStart; i <= last; ++i) {
        if (parent->getStandingLine(i)->containsPicture(picture))
            return true;
    }
    return false;
}

bool FTParagraphProxy::findPictureCoordinates(const FTPicture& picture, int& x, int& y) const {
    if (parent) {
        const int last = std::min(lineEnd, parent->getStandingLineCount() - 1);
        for (int i = lineStart; i <= last; ++i) {
            FTLine* line = parent->getStandingLine(i);
            if (line->containsPicture(picture))
                return line->findPictureCoordinates(picture, x, y);
        }
    }
    x = 0;
    y = 0;
    return false;
}

bool FTParagraphProxy::isFirstParagraphOnPage() const {
    FTDocument* doc = getDocument();
    if (!doc)
        return false;
    // Compares the object itself, so another slice of the same paragraph does not count.
    return static_cast<FTParagraphDocumentServices*>(doc)->getFirstProxyOnPage(page) == this;
}

// ---- plain access ----

void FTParagraphProxy::getStartAndEndLines(int& start, int& end) const {
    start = lineStart;
    end = lineEnd;
}

int FTParagraphProxy::getParentId() const {
    return parent ? parent->getId() : -1;
}

int FTParagraphProxy::getParagraphStart() const {
    return toInt(yPos);
}

// ---- hit testing ----

bool FTParagraphProxy::isPointBeforeParagraph(int y) const {
    return y < yPos;
}

// Measures at the control's display scale and rounds the height down. With y at 100 and a height
// of 40.7, 140 is not yet after the slice and 141 is.
bool FTParagraphProxy::isPointAfterParagraph(bool withBeforeSpace, int y) const {
    if (!parent)
        return false;
    const int h = toInt(
        parent->getHeight(withBeforeSpace, lineStart, lineEnd, parent->parentControl->getDisplayScale()));
    return yPos + h < y;
}

bool FTParagraphProxy::isPointInParagraph(bool withBeforeSpace, int x, int y, bool yOnly,
                                          double scale) const {
    if (!parent)
        return false;
    const int h = roundHalfUp(parent->getHeight(withBeforeSpace, lineStart, lineEnd, scale));
    const bool inY = yPos <= y && y <= yPos + h;
    if (yOnly)
        return inY;
    // All four edges count as inside. The wrap width is multiplied by the scale here, whereas the
    // height was already measured at it.
    return inY && xPos <= x && x <= xPos + scale * parent->getWrapWidth();
}

int FTParagraphProxy::lineRelativeX(int index, int rx, double scale) const {
    // Negative when the point lies left of the line's text: 10 against a left edge of 10.4 gives
    // -1, which findOffset() takes as before the line.
    return toInt(rx - parent->getLineLeft(index, scale));
}

// Settles points below the slice first, then points above it, then searches the lines from
// firstLine to lastLine, which are the caller's range and not the slice's own. A point that no
// line claims yields 0 with the flag unset.
int FTParagraphProxy::findOffset(int x, int y, int firstLine, int lastLine, bool& lineStartFlag) const {
    lineStartFlag = false;
    if (!parent || parent->getStandingLineCount() == 0)
        return 0;
    const int lastParagraphLine = parent->getStandingLineCount() - 1;
    if (isPointAfterParagraph(drawBeforeSpace, y)) {
        // Below the slice: the end of the slice's own last line. On a slice that ends the paragraph
        // that is one past the paragraph's last character; on the first slice of a split paragraph
        // it is the end of the slice's last line, on this page.
        const int endLine = std::clamp(lineEnd, 0, lastParagraphLine);
        FTLine* line = parent->getStandingLine(endLine);
        if (endLine == lastParagraphLine)
            return line->getParagraphOffset() + line->getLength();
        // The line's paragraph offset is treated as counting from 1, so one is taken off: offset
        // 11 and length 8 give 18.
        return std::max(line->getParagraphOffset() - 1 + line->getLength(), 0);
    }
    FTControlServices* control = parent->parentControl;
    const double scale = control->getDisplayScale();
    int rx;
    if (control->isPageViewMode())
        rx = toInt(x - xPos);
    else
        rx = toInt((x + control->getXDisplayPosition()) - xPos);
    const int ry = toInt(y - yPos);
    if (firstLine == 0 && ry < 0) {
        lineStartFlag = true;
        return 0;
    }
    if (lastLine == -1)
        lastLine = lastParagraphLine;
    lastLine = std::min(lastLine, lastParagraphLine);
    int result = 0;
    for (int i = std::max(firstLine, 0); i <= lastLine; ++i) {
        FTLine* line = parent->getStandingLine(i);
        const int lx = lineRelativeX(i, rx, scale);
        // The line is tested with x relative to the slice but with the slice's y added back.
        if (line->isPointInLine(rx, toInt(ry + yPos), true)) {
            if (lx < 0) {
                // Left of the text means the line's start. The flag tells this caret place from
                // the end of the line before, which has the same offset.
                result = line->getParagraphOffset() - 1;
                lineStartFlag = true;
            } else {
                result = line->getParagraphOffset() - 1 + line->findOffset(lx, scale);
            }
            break;
        }
    }
    return std::max(result, 0);
}

FTPicture* FTParagraphProxy::isPointInPicture(int x, int y, double scale) const {
    if (!parent)
        return nullptr;
    FTControlServices* control = parent->parentControl;
    const int n = parent->getStandingLineCount();
    for (int i = lineStart; i <= lineEnd && i <= n - 1; ++i) {
        FTLine* line = parent->getStandingLine(i);
        for (int k = 0; k < line->getItemCount(); ++k) {
            auto* picture = dynamic_cast<FTPicture*>(line->getItem(k).get());
            if (!picture)
                continue;
            int drawnPage = 0, drawnX = 0, drawnY = 0;
            picture->getLastDrawnCoordinates(drawnPage, drawnX, drawnY);
            // The recorded y is taken as the picture's bottom edge, so its height at this scale is
            // subtracted to reach the top.
            const double top = drawnY - picture->getHeight(scale);
            bool hit;
            if (scale < 1.0) {
                hit = picture->isPointWithin(x - drawnX, toInt(y - top));
            } else {
                const int px =
                    control->isPageViewMode() ? x - drawnX : (x + control->getXDisplayPosition()) - drawnX;
                const int py = toInt(y - top);
                // Distances on screen are divided back to the picture's unscaled size: at scale 2,
                // a point 50 pixels from the left edge is tested at 25.
                hit = picture->isPointWithin(toInt(px / scale), toInt(py / scale));
            }
            if (hit)
                return picture;
        }
    }
    return nullptr;
}
