// The selection seen from one paragraph, and the paragraph's inline pictures.

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTInsertionOffset.h"
#include "engine/items/FTItemSupport.h"
#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/paragraph/FTParagraphDocumentServices.h"

namespace {

// Tells which part of the paragraph a selection covers, and finds, fits and updates the pictures
// among its items. hasSelection asks the document by paragraph index, while the other selection
// methods put the question to the items and add up their lengths. The picture methods walk the
// item list and let asPicture sort out the kind: it gives null for an item of another kind, and
// otherwise a plain pointer that the item list still owns.
FTPicture* asPicture(const std::shared_ptr<FTObject>& item) {
    return dynamic_cast<FTPicture*>(item.get());
}

} // namespace

// ---- selection ----

bool FTParagraph::hasSelection() const {
    FTParagraphDocumentServices* document = paragraphDocument();
    if (!document)
        return false;
    FTInsertionOffset start;
    FTInsertionOffset end;
    document->getSelectionRange(start, end);
    const int index = getAbsoluteIndex();
    // Both ends count and offsets play no part: a range from paragraph 2 to 4 takes in 2, 3 and 4.
    return start.paragraph <= index && index <= end.paragraph;
}

bool FTParagraph::isAllSelected() const {
    if (items.empty())
        return false;
    // The items in between are not asked, so the answer rests on the selection being one unbroken
    // range.
    return items.front()->isFirstPositionSelected() && items.back()->isLastPositionSelected();
}

bool FTParagraph::isFirstPositionSelected() const {
    for (const auto& item : items) {
        // An empty item has no position to select, so the first item with a length decides, even
        // when its answer is false.
        if (item->getLength() > 0)
            return item->isFirstPositionSelected();
    }
    return false;
}

bool FTParagraph::isLastPositionSelected() const {
    // A paragraph without items has no last position to select.
    return !items.empty() && items.back()->isLastPositionSelected();
}

int FTParagraph::getSelectionStartOffset() const {
    int sum = 0;
    for (const auto& item : items) {
        if (item->isSelected()) {
            int first = 0;
            int last = 0;
            item->getSelection(first, last);
            // Item positions count from 1, the result from 0. With items of length 5 and 4 and the
            // second selected from 2 to 3, this gives 5 + 2 - 1 = 6. With nothing selected the
            // loop runs out and the summed length is returned.
            return sum + first - 1;
        }
        sum += item->getLength();
    }
    return sum;
}

int FTParagraph::getSelectionEndOffset() const {
    int tail = 0;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const auto& item = *it;
        if (item->isSelected()) {
            int first = 0;
            int last = 0;
            item->getSelection(first, last);
            // Counts what lies behind the selection: in the same example 4 - 3 = 1, so the end is
            // 9 - 1 = 8, and end minus start gives the 2 selected characters.
            tail += item->getLength() - last;
            break;
        }
        tail += item->getLength();
    }
    return getLength() - tail;
}

// ---- pictures ----

std::shared_ptr<FTPicture> FTParagraph::hasResizeModePicture() const {
    for (const auto& item : items) {
        FTPicture* picture = asPicture(item);
        // The first match in item order wins; the result shares ownership with the item list.
        if (picture && picture->isResizeMode())
            return std::static_pointer_cast<FTPicture>(item);
    }
    return nullptr;
}

void FTParagraph::deselectResizePictures() {
    for (const auto& item : items) {
        FTPicture* picture = asPicture(item);
        if (picture && picture->isResizeMode())
            picture->setResizeMode(false);
    }
}

void FTParagraph::checkPictureSizes() {
    FTParagraphDocumentServices* document = paragraphDocument();
    if (!document)
        return;
    const int maxWidth = FTItemSupport::truncated(document->getMarginWidth() * 72.0);
    const int maxHeight = FTItemSupport::truncated(document->getMarginHeight() * 72.0);
    // A page that leaves no text area would shrink every picture to nothing.
    if (maxWidth <= 0 || maxHeight <= 0)
        return;
    for (const auto& item : items) {
        FTPicture* picture = asPicture(item);
        if (!picture)
            continue;
        int width = 0;
        int height = 0;
        picture->getCurrentSize(width, height);
        // One side over its limit is enough. A picture within both limits keeps its size, so small
        // pictures are not enlarged here.
        if (width > maxWidth || height > maxHeight) {
            picture->checkDimensions(width, height, maxWidth, maxHeight, true);
            picture->setPictureSize(width, height);
        }
    }
}

bool FTParagraph::containsPicture(const FTPicture& picture) const {
    for (const auto& item : items) {
        // Compared by id, whereas findOffsetOfPicture compares addresses: another object with the
        // same id counts as contained but has no offset there.
        if (item->getId() == picture.getId())
            return true;
    }
    return false;
}

int FTParagraph::findOffsetOfPicture(const FTPicture& picture) const {
    for (const auto& item : items) {
        if (item.get() == &picture)
            return item->getStartPosition();
    }
    return -1;
}

int FTParagraph::findPictureItem(int position) const {
    for (int i = 0; i < getItemCount(); ++i) {
        // The kind of the item is not checked. With items ending at 5 and 9, position 5 gives
        // index 0, 6 gives 1, and 10 gives 2, the item count, which callers must not use as an
        // index.
        if (items[static_cast<size_t>(i)]->getEndPosition() >= position)
            return i;
    }
    return getItemCount();
}

std::shared_ptr<FTPicture> FTParagraph::findPictureItem(int x, int y) const {
    if (!parentControl)
        return nullptr;
    for (const auto& item : items) {
        FTPicture* picture = asPicture(item);
        if (!picture)
            continue;
        int page = 0;
        int dx = 0;
        int dy = 0;
        picture->getLastDrawnCoordinates(page, dx, dy);
        // Outside page view the drawn coordinates are first shifted by the display position, to be
        // comparable with x and y.
        if (!parentControl->isPageViewMode()) {
            dx -= parentControl->getXDisplayPosition();
            dy -= parentControl->getYDisplayPosition();
        }
        const int rx = x - dx;
        // The drawn y is the picture's bottom edge, so its scaled height is taken off to reach the
        // top: drawn at 200 with height 50, a y of 160 lies 10 below the top.
        const int ry =
            FTItemSupport::truncated(y - (dy - picture->getHeight(parentControl->getDisplayScale())));
        if (picture->isPointWithin(rx, ry))
            return std::static_pointer_cast<FTPicture>(item);
    }
    return nullptr;
}

void FTParagraph::updateData() {
    if (!parentControl || !parentControl->AllowBackgroundUpdates())
        return;
    for (const auto& item : items) {
        if (FTPicture* picture = asPicture(item))
            picture->updateData(false);
    }
}
