// Display and page coordinates. A display point is a pixel of the display picture; a page point is
// a page (0 outside page view) and a point on it, in display pixels at a zoom of 1 or more and in
// unscaled pixels below. The two conversions are exact inverses over the display's points.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/items/FTItemSupport.h"
#include "engine/items/FTPicture.h"
#include "engine/layout/FTPage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using FTItemSupport::truncated;

namespace {

// Below a zoom of 1 a display pixel stands for 1 / zoom page pixels, so each display pixel has a
// page point of its own; back from such a page point, the smallest display pixel that reaches it
// is the one it came from.
int scaledBack(int pagePixels, double zoom) {
    return truncated(std::ceil(pagePixels * zoom - 1e-9));
}

} // namespace

int FormattedText::convertDisplayToAbsoluteCoordinates(int y) const {
    return truncated(std::abs(static_cast<double>(yDisplayPosition)) + y);
}

void FormattedText::convertDisplayToPageCoordinates(int x, int y, int& page, int& pageX, int& pageY) const {
    const int a = xDisplayAlignmentOffset;
    const int scrolledX = std::abs(xDisplayPosition);
    const int scrolledY = std::abs(yDisplayPosition);
    if (!isPageViewMode() || !doc) {
        page = 0;
        if (scale < 1.0) {
            // The scroll positions of these views are already unscaled pixels.
            pageX = scrolledX + truncated(std::floor((x - a) / scale));
            pageY = scrolledY + truncated(std::floor(y / scale));
        } else {
            pageX = scrolledX - a + x;
            pageY = scrolledY + y;
        }
        return;
    }
    const double pitch = doc->getPageHeightLength() * scale + doc->getPageSpace();
    const int d = scrolledY + y;
    // A point above the first page belongs to it, with a negative y: no caller sees a page below 0.
    page = pitch > 0 ? std::max(truncated(std::floor(d / pitch)), 0) : 0;
    const int top = doc->getPageTop(page, scale);
    if (scale < 1.0) {
        pageX = truncated(std::floor((scrolledX - a + x) / scale));
        pageY = truncated(std::floor((d - top) / scale));
    } else {
        pageX = scrolledX - a + x;
        pageY = d - top;
    }
}

void FormattedText::convertPageToDisplayCoordinates(int page, int pageX, int pageY, int& x, int& y) const {
    const int a = xDisplayAlignmentOffset;
    const int scrolledX = std::abs(xDisplayPosition);
    const int scrolledY = std::abs(yDisplayPosition);
    if (!isPageViewMode() || !doc) {
        if (scale < 1.0) {
            x = a + scaledBack(pageX - scrolledX, scale);
            y = scaledBack(pageY - scrolledY, scale);
        } else {
            x = pageX + a - scrolledX;
            y = pageY - scrolledY;
        }
        return;
    }
    const int top = doc->getPageTop(std::max(page, 0), scale);
    if (scale < 1.0) {
        x = a - scrolledX + scaledBack(pageX, scale);
        y = top - scrolledY + scaledBack(pageY, scale);
    } else {
        x = pageX + a - scrolledX;
        y = top + pageY - scrolledY;
    }
}

void FormattedText::constrainToDisplay(int& left, int& top, int& width, int& height) const {
    // The control's place in its window.
    const QPoint at = mapTo(window(), QPoint(0, 0));
    const int controlLeft = at.x();
    const int controlTop = at.y();
    if (left < 0) {
        width = width + left - controlLeft;
        left = controlLeft;
    }
    if (top < 0) {
        height = height + top - controlTop;
        top = controlTop;
    }
    const int barWidth = vScrollbar && !vScrollbar->isHidden() ? vScrollbar->width() : 0;
    if (controlLeft + this->width() - barWidth < left + width)
        width = controlLeft + this->width() - barWidth - left;
    const int barHeight = hScrollbar && !hScrollbar->isHidden() ? hScrollbar->height() : 0;
    if (controlTop + this->height() - barHeight < top + height)
        height = controlTop + this->height() - barHeight - top;
}

bool FormattedText::findPictureCoordinates(FTPicture* picture, FTPage*& page, int& x, int& y) const {
    page = nullptr;
    x = 0;
    y = 0;
    if (!doc || !picture)
        return false;
    const std::shared_ptr<FTPage> holder = doc->findPageContainingPicture(picture);
    if (!holder)
        return false;
    page = holder.get();
    holder->findPictureCoordinates(*picture, x, y);
    // Where the picture was drawn is its baseline: its top lies its drawn height above.
    y = truncated(y - picture->getHeight(getDisplayScale()));
    return true;
}
