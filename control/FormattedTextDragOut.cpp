// Dragging the selection or the picture in resize mode out of the control, and the rectangle the
// platform shows as the dragged content.

#include "control/FTClipboardOffer.h"
#include "control/FTDragItem.h"
#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTItemSupport.h"
#include "engine/items/FTPicture.h"
#include "engine/layout/FTLine.h"
#include "engine/layout/FTPage.h"
#include "engine/layout/FTParagraphProxy.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>

using FTItemSupport::truncated;

qint64 FormattedText::Handle() const {
    if (controlSerial == 0)
        controlSerial = FTUtilities::getNewID();
    return (static_cast<qint64>(QCoreApplication::applicationPid()) << 32) |
           static_cast<quint32>(controlSerial);
}

std::unique_ptr<FTDragItem> FormattedText::makeDragItem(int x, int y, bool testMode) {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    findSelectionRectangle(left, top, width, height);
    if (testMode)
        return std::make_unique<FTTestDragItem>();
    // The outline follows the pointer from where it went down.
    const double ratio = devicePixelRatioUsed();
    left += truncated((x - mouseDownX) / ratio);
    top += truncated((y - mouseDownY) / ratio);
    const QPoint pointer = mapTo(window(), displayToWidget(QPoint(x, y)).toPoint());
    return std::make_unique<FTDragItem>(this, QRect(left, top, width, height), pointer - QPoint(left, top));
}

void FormattedText::runDrag(FTDragItem& item) {
    item.Drag();
    inDragAndDrop = true;
    // The drag is over, wherever it ended: a drop that never came must not leave updates off.
    if (dragHovering)
        endDragHover();
}

std::unique_ptr<FTDragItem> FormattedText::handleContentDrag(int x, int y, bool testMode) {
    if (!doc || !mDragAndDrop || !doc->isSelected())
        return nullptr;
    std::unique_ptr<FTDragItem> item = makeDragItem(x, y, testMode);
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    doc->getSelectionRange(start, end);
    item->setOffer(std::make_unique<FTClipboardOffer>(*this, *doc, start, end));
    item->setText(doc->getText(start, end));
    item->setPrivateRawData(FTFlavours::kDragSource, QByteArray::number(Handle()));
    runDrag(*item);
    return item;
}

std::unique_ptr<FTDragItem> FormattedText::handlePictureDrag(int x, int y, bool testMode) {
    if (!doc || !mDragAndDrop)
        return nullptr;
    const std::shared_ptr<FTPicture> picture = doc->getResizePicture();
    if (!picture)
        return nullptr;
    // The picture's own paragraph, which need not be the caret's.
    FTParagraph* paragraph = doc->getResizeParagraph();
    if (!paragraph || doc->getParagraph(paragraph->getAbsoluteIndex()) != paragraph)
        paragraph = doc->findParagraphContainingPicture(*picture);
    if (!paragraph)
        return nullptr;
    paragraph->updatePositions(false);
    const int place = paragraph->findOffsetOfPicture(*picture);
    if (place < 1)
        return nullptr;
    const FTInsertionOffset position = doc->newInsertionOffset(paragraph->getAbsoluteIndex(), place - 1);
    const std::optional<FTInsertionOffset> after = position + 1;
    if (!after)
        return nullptr;

    std::unique_ptr<FTDragItem> item = makeDragItem(x, y, testMode);
    item->setPicture(picture->getOriginalPicture());
    item->setRawData(FTFlavours::kEngineXml, doc->getXML(position, *after).toUtf8());
    item->setRawData(FTFlavours::kRtf, doc->getRTF(position, *after).toLatin1());
    item->setPrivateRawData(FTFlavours::kDragSource, QByteArray::number(Handle()) + '/' +
                                                         QByteArray::number(position.paragraph) + '/' +
                                                         QByteArray::number(position.offset + 1));
    runDrag(*item);
    return item;
}

void FormattedText::findSelectionRectangle(int& left, int& top, int& width, int& height) const {
    // The control's own bounds, in its window.
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    left = origin.x();
    top = origin.y();
    width = this->width();
    height = this->height();
    if (!doc || !doc->isSelected())
        return;

    // A display rectangle in the window's coordinates.
    const auto toWindow = [&](const QRect& display) {
        const QPointF topLeft = displayToWidget(display.topLeft());
        const QPointF bottomRight =
            displayToWidget(display.topLeft() + QPoint(display.width(), display.height()));
        left = origin.x() + truncated(topLeft.x());
        top = origin.y() + truncated(topLeft.y());
        width = truncated(bottomRight.x() - topLeft.x());
        height = truncated(bottomRight.y() - topLeft.y());
    };
    // Below a zoom of 1 the page is drawn smaller than it is measured.
    const double shrink = scale < 1.0 ? scale : 1.0;
    // Where the lines and pictures were drawn, as a point on their page: outside page view they
    // are drawn where the scrolled display shows them.
    const auto toDisplay = [&](int page, int x, int y, int& displayX, int& displayY) {
        if (!isPageViewMode()) {
            x -= xDisplayPosition;
            y -= yDisplayPosition;
        }
        convertPageToDisplayCoordinates(page, x, y, displayX, displayY);
    };

    if (doc->isInResizeMode()) {
        FTPicture* picture = doc->getResizePicture().get();
        FTPage* page = nullptr;
        int x = 0;
        int y = 0;
        if (!picture || !findPictureCoordinates(picture, page, x, y))
            return;
        int displayX = 0;
        int displayY = 0;
        toDisplay(page->getAbsolutePage(), x, y, displayX, displayY);
        toWindow(QRect(displayX, displayY, truncated(picture->getWidth(getDisplayScale(), 0.0) * shrink),
                       truncated(picture->getHeight(getDisplayScale()) * shrink)));
        constrainToDisplay(left, top, width, height);
        return;
    }

    bool found = false;
    int firstTop = 0;
    int lastBottom = 0;
    int minX = INT_MAX;
    int maxX = INT_MIN;
    int minPage = INT_MAX;
    int maxPage = 0;
    for (FTParagraph* paragraph : doc->getSelectedParagraphs()) {
        // A paragraph that waits to be composed was never drawn: no line of it shows, and reading its
        // slices would compose it for nothing.
        if (doc->isParagraphPending(paragraph->getAbsoluteIndex()))
            continue;
        for (int k = 0; k < paragraph->getProxyItemCount(); ++k) {
            const FTParagraphProxy* slice = paragraph->getProxyItem(k)->asProxy();
            if (!slice)
                continue;
            for (int i = slice->getLineStart(); i <= slice->getLineEnd(); ++i) {
                const FTLine* line = paragraph->getLine(i);
                int x = 0;
                int y = 0;
                int w = 0;
                int h = 0;
                if (!line || !line->getSelectionDimensions(x, y, w, h))
                    continue;
                if (!found)
                    firstTop = y;
                found = true;
                lastBottom = y + h;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x + w);
                minPage = std::min(minPage, slice->getPage());
                maxPage = std::max(maxPage, slice->getPage());
            }
        }
    }
    // No line shows a selected part (nothing drawn yet): the control's bounds stand.
    if (!found)
        return;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    toDisplay(minPage, minX, firstTop, x0, y0);
    toDisplay(maxPage, maxX, lastBottom, x1, y1);
    toWindow(QRect(QPoint(x0, y0), QSize(x1 - x0, y1 - y0)));
}
