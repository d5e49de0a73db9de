// What the mouse does while its button is held: drag selection by character, word or paragraph,
// the Shift-click, starting a drag of the selection or of a picture, and resizing a picture by one
// of its handles.

#include "control/FTDragItem.h"
#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTItemSupport.h"
#include "engine/items/FTPicture.h"
#include "engine/layout/FTPage.h"
#include "engine/paragraph/FTParagraph.h"

#include <algorithm>
#include <cmath>

namespace {

// A drag of the selection or of a picture starts only this many ticks after the press.
constexpr int kDragDelayTicks = 14;

} // namespace

void FormattedText::callMouseDrag(int x, int y) {
    if (!doc)
        return;
    mouseDragX = x;
    mouseDragY = y;
    scrollToMouse(x, y);
    doc->blinkCaret(false);
    raiseMouseDrag(x, y);
    setMousePointer(x, y);
    const bool dragDelayPassed = getMouseTicks() - absoluteMouseDownTime > kDragDelayTicks;
    if (const std::shared_ptr<FTPicture> picture = doc->getResizePicture()) {
        // While a picture is in resize mode a drag never selects text.
        if (doc->getResizeHandle() != 0)
            resizePictureStep(x, y);
        else if (!picture->callMouseDrag(x, y) && !inMouseDrag && dragDelayPassed && clickCount == 1)
            mousePictureDrag(x, y);
    } else if (!inMouseDrag && doc->isSelected() && dragDelayPassed && clickCount == 1) {
        mouseContentDrag(x, y);
    } else {
        mouseDragSelection(x, y);
    }
    doc->blinkCaret(true);
}

void FormattedText::mouseContentDrag(int x, int y) {
    handleContentDrag(x, y, false);
}

void FormattedText::mousePictureDrag(int x, int y) {
    handlePictureDrag(x, y);
}

bool FormattedText::handlePictureResize(int x, int y) {
    doc->findResizeModePicture(x, y);
    const std::shared_ptr<FTPicture> picture = doc->getResizePicture();
    if (!picture || doc->getResizeHandle() == 0)
        return true;
    setHandleCursor(doc->getResizeHandle());
    // The handles would trail behind the edges while they move.
    picture->setDrawHandles(false);
    if (FTParagraph* paragraph = doc->getResizeParagraph())
        paragraph->makeDirty();
    update(true, true);
    return false;
}

void FormattedText::resizePictureStep(int x, int y) {
    const std::shared_ptr<FTPicture> picture = doc->getResizePicture();
    if (!picture)
        return;
    if (!imageResizeOffset.isSet()) {
        imageResizeWidthOld = FTItemSupport::truncated(picture->getWidth(1.0, 0.0));
        imageResizeHeightOld = FTItemSupport::truncated(picture->getHeight(1.0));
        imageResizeOffset = doc->getInsertionOffset();
    }
    FTPage* page = nullptr;
    int left = 0;
    int top = 0;
    findPictureCornerOnPage(picture.get(), page, left, top);
    const int pageBefore = page ? page->getAbsolutePage() : -1;
    const bool keepProportions = !(mouseModifiers() & Qt::AltModifier);
    picture->resizePictureMouseDrag(doc->getResizeHandle(), left, top, x, y, keepProportions);
    picture->callResize();
    updatePartial(1, 1);
    // A picture that grew onto the next page is followed there.
    if (findPictureCoordinates(picture.get(), page, left, top) && page && page->getAbsolutePage() != pageBefore)
        vScrollTo(doc->getPageTop(page->getAbsolutePage(), getScale()));
}

bool FormattedText::findPictureCornerOnPage(FTPicture* picture, FTPage*& page, int& x, int& y) const {
    if (!findPictureCoordinates(picture, page, x, y))
        return false;
    if (!isPageViewMode()) {
        x -= xDisplayPosition;
        y -= yDisplayPosition;
    }
    return true;
}

void FormattedText::mouseDragSelection(int x, int y) {
    bool bias = false;
    doc->findInsertionPoint(x, y, bias);
    const FTInsertionOffset position = doc->getInsertionOffset();
    // Only a new position selects again; the document's two ends always do, so that a drag past
    // them reaches them.
    if (position.compare(lastEndPosition) == 0 && position.bias == lastEndPosition.bias &&
        !position.isBeginning() && !position.isEnd())
        return;
    lastEndPosition = position;
    const FTInsertionOffset anchor = anchorOffset;
    if (anchor.compare(position) != 0 || anchor.bias != position.bias || anchorType > 0) {
        FTInsertionOffset start = anchor.compare(position) <= 0 ? anchor : position;
        FTInsertionOffset end = anchor.compare(position) <= 0 ? position : anchor;
        if (anchorType > 0) {
            // The double- or triple-clicked word or paragraph stays selected; the selection grows
            // from it by whole units.
            if (start.compare(anchorLeft) < 0 && end.compare(anchorRight) <= 0) {
                start = findAnchorPosition(anchorType, start, false);
                end = anchorRight;
            } else if (start.compare(anchorLeft) >= 0 && end.compare(anchorRight) > 0) {
                start = anchorLeft;
                end = findAnchorPosition(anchorType, end, true);
            } else {
                start = anchorLeft;
                end = anchorRight;
            }
        }
        doc->selectSegment(start, end);
    } else {
        doc->deselectAll();
    }
    inMouseDrag = true;
    update(true, true);
}

void FormattedText::mouseShiftDragSelection(int x, int y) {
    scrollToMouse(x, y);
    bool bias = false;
    if (!doc->findInsertionPoint(x, y, bias))
        return;
    const FTInsertionOffset position = doc->getInsertionOffset();
    // The selection this press extends stays as it is; marking the press as a selecting one keeps
    // its release from taking the click for a press inside the selection, which would remove it.
    inMouseDrag = true;
    if (position.compare(lastEndPosition) == 0)
        return;
    lastEndPosition = position;
    FTInsertionOffset start = currentInsertionOffset;
    FTInsertionOffset end = currentInsertionOffset;
    if (doc->isSelected())
        doc->getSelectionRange(start, end);
    if (position.compare(start) < 0) {
        doc->selectSegment(position, end);
        anchorOffset = end;
    } else {
        doc->selectSegment(start, position);
        anchorOffset = start;
    }
    update(true, true);
}

FTInsertionOffset FormattedText::findAnchorPosition(int unit, const FTInsertionOffset& position, bool forward) {
    FTParagraph* paragraph = doc ? doc->getParagraph(position.paragraph) : nullptr;
    if (!paragraph || !position.isSet()) {
        FTInsertionOffset none;
        none.clear();
        return none;
    }
    if (unit == 3)
        return doc->newInsertionOffset(position.paragraph, forward ? paragraph->getLength() : 0);
    if (unit != 2)
        return position;
    // The character just before the position, 1-based; a picture reads as a blank.
    const QString text = paragraph->getText(false);
    const int length = static_cast<int>(text.size());
    const int k = position.offset;
    const bool divider = k >= 1 && k <= length && FTUtilities::isWordDivider(text.at(k - 1));
    int offset = 0;
    if (forward)
        offset = divider ? k - 1 : std::min(FTUtilities::findEndOfWord(text, k, true), length);
    else
        offset = divider ? k : FTUtilities::findEndOfWord(text, k, false) - 1;
    return doc->alignToCluster(doc->newInsertionOffset(position.paragraph, std::max(offset, 0)), forward);
}
