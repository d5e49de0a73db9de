// Pointer shapes: the arrow over the vertical bar's strip, the resize arrows while a handle is
// dragged, the pointing hand over a link and the I-beam over everything else.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/items/FTCustom.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTItemKinds.h"

void FormattedText::setMousePointer(int x, int y) {
    if (!focusState || !doc)
        return;
    // The strip shows the arrow whether the bar is shown or hidden.
    if (vScrollbar && displayToWidget(QPoint(x, y)).x() >= width() - vScrollbar->width()) {
        setMouseCursor(Qt::ArrowCursor);
        return;
    }
    if (const std::shared_ptr<FTPicture> picture = doc->getResizePicture()) {
        picture->callMouseMovement(x, y);
        const bool custom = std::dynamic_pointer_cast<FTCustom>(picture) != nullptr;
        if (!custom && !isMouseButtonDown())
            picture->setCursor(Qt::ArrowCursor);
        else
            setMouseCursor(picture->getCurrentCursor());
        return;
    }
    if (const auto position = doc->findXYOffset(x, y)) {
        const std::shared_ptr<FTObject> item = doc->getObjectAtOffset(*position);
        // Only text carries the hand: a picture or tab with a link keeps the I-beam.
        if (const FTStyleRun* run = item ? FTItemKinds::asRun(item) : nullptr; run && run->isHyperlink()) {
            setMouseCursor(Qt::PointingHandCursor);
            return;
        }
    }
    setMouseCursor(Qt::IBeamCursor);
}

void FormattedText::setHandleCursor(int handle) {
    const std::shared_ptr<FTPicture> picture = doc ? doc->getResizePicture() : nullptr;
    if (!picture)
        return;
    switch (handle) {
    case FTPicture::HandleRight:
        picture->setCursor(Qt::SizeHorCursor);
        break;
    case FTPicture::HandleBottom:
        picture->setCursor(Qt::SizeVerCursor);
        break;
    case FTPicture::HandleCorner:
        picture->setCursor(Qt::SizeFDiagCursor);
        break;
    default:
        break;
    }
}
