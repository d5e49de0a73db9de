// Mouse clicks: Qt's mouse events in display pixels, the press and its caret placement, counting
// presses into single, double and triple clicks, word and paragraph selection, hyperlink clicks,
// pictures put into resize mode, the release, pointer entry, exit and movement, and the wheel.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTCustom.h"
#include "engine/items/FTItemSupport.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/layout/FTPage.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

// Records the Qt event being handled for the duration of its handler, so that the steps below read
// the button, buttons and modifiers of that moment, as the platform's asynchronous state would.
class FormattedText::MouseEventScope {
public:
    MouseEventScope(FormattedText& control, const QMouseEvent& event)
        : control(control), saved(control.mouseEvent) {
        control.mouseEvent = {true, event.button(), event.buttons(), event.modifiers()};
    }
    ~MouseEventScope() { control.mouseEvent = saved; }
    MouseEventScope(const MouseEventScope&) = delete;
    MouseEventScope& operator=(const MouseEventScope&) = delete;

private:
    FormattedText& control;
    MouseEventState saved;
};

namespace {

// Two positions of a click series are the same place when paragraph and offset agree, or when
// neither is set.
bool samePlace(const FTInsertionOffset& a, const FTInsertionOffset& b) {
    if (!a.isSet() || !b.isSet())
        return !a.isSet() && !b.isSet();
    return a.compare(b) == 0;
}

} // namespace

// ---- the clock and the platform's state ----

void FormattedText::setMouseTickSource(std::function<int()> source) {
    mouseTickSource = std::move(source);
}

int FormattedText::getMouseTicks() const {
    if (mouseTickSource)
        return mouseTickSource();
    if (!mouseClock.isValid())
        const_cast<QElapsedTimer&>(mouseClock).start();
    return FTItemSupport::truncated(mouseClock.elapsed() * 60.0 / 1000.0);
}

bool FormattedText::isContextualClick() const {
    return mouseEvent.active && mouseEvent.button == Qt::RightButton;
}

Qt::KeyboardModifiers FormattedText::mouseModifiers() const {
    return mouseEvent.active ? mouseEvent.modifiers : QGuiApplication::queryKeyboardModifiers();
}

bool FormattedText::isMouseButtonDown() const {
    return (mouseEvent.active ? mouseEvent.buttons : QGuiApplication::mouseButtons()) != Qt::NoButton;
}

// ---- Qt's events ----

void FormattedText::mousePressEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    // The middle button pastes the selection clipboard where the platform has one.
    if (doc && button == Qt::MiddleButton && !mousePressTracked && getSelectionClipboard()) {
        const QPoint at = widgetToDisplay(event->position());
        pasteSelectionAt(at.x(), at.y());
        event->accept();
        return;
    }
    // A second button pressed while the left one is held belongs to the press in progress.
    if (!doc || (button != Qt::LeftButton && button != Qt::RightButton) ||
        (mousePressTracked && (event->buttons() & Qt::LeftButton) && button != Qt::LeftButton)) {
        event->ignore();
        return;
    }
    // Whatever the press does (a caret elsewhere, a drag, a menu) acts on text, not on a composition.
    commitComposition();
    const MouseEventScope scope(*this, *event);
    const QPoint at = widgetToDisplay(event->position());
    mousePressTracked = callMouseDown(at.x(), at.y()) && button == Qt::LeftButton;
    event->accept();
}

void FormattedText::mouseDoubleClickEvent(QMouseEvent* event) {
    // The control counts its own clicks: Qt's double click is one more press of the series.
    mousePressEvent(event);
}

void FormattedText::mouseMoveEvent(QMouseEvent* event) {
    if (!doc) {
        event->ignore();
        return;
    }
    const MouseEventScope scope(*this, *event);
    const QPoint at = widgetToDisplay(event->position());
    if (mousePressTracked) {
        if (event->buttons() & Qt::LeftButton) {
            callMouseDrag(at.x(), at.y());
            return;
        }
        // The release went elsewhere (a window the press opened took the mouse): the press ends
        // where it began, so that keys are not ignored until the next click.
        mousePressTracked = false;
        callMouseUp(mouseDownX, mouseDownY);
        return;
    }
    if (event->buttons() == Qt::NoButton)
        callMouseMove(at.x(), at.y());
}

void FormattedText::mouseReleaseEvent(QMouseEvent* event) {
    if (doc && !mousePressTracked && event->button() == Qt::RightButton) {
        // The contextual click is over even when no menu followed it (a control without a
        // contextual menu policy) or the menu comes only after the release.
        endContextualPress();
        event->accept();
        return;
    }
    if (!doc || !mousePressTracked || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const MouseEventScope scope(*this, *event);
    mousePressTracked = false;
    const QPoint at = widgetToDisplay(event->position());
    callMouseUp(at.x(), at.y());
}

void FormattedText::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (doc)
        callMouseEnter();
}

void FormattedText::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (doc)
        callMouseExit();
}

void FormattedText::wheelEvent(QWheelEvent* event) {
    if (!doc) {
        event->ignore();
        return;
    }
    // One notch (120 eighths of a degree) scrolls the desktop's number of lines, as the desktop's other text
    // views do: lines as high as the caret's line, or of 16 display pixels while it has no place. The bars
    // move by wheel units of four display pixels; what a notch leaves over waits for the next, so that finer
    // wheels and heights that are no whole number of units add up. Turning away from the user scrolls up.
    const int lines = std::max(QGuiApplication::styleHints()->wheelScrollLines(), 1);
    int top = 0;
    int bottom = 0;
    const double linePixels =
        findCaretBand(top, bottom) && bottom > top ? bottom - top : 16.0 * devicePixelRatioUsed();
    wheelRemainder += QPointF(event->angleDelta()) * (lines * linePixels / 4.0 / 120.0);
    const int unitsX = static_cast<int>(wheelRemainder.x());
    const int unitsY = static_cast<int>(wheelRemainder.y());
    wheelRemainder -= QPointF(unitsX, unitsY);
    if (unitsX == 0 && unitsY == 0) {
        event->accept();
        return;
    }
    const QPoint at = widgetToDisplay(event->position());
    const bool handled = callMouseWheel(at.x(), at.y(), -unitsX, -unitsY);
    event->setAccepted(handled || vScrollbar || hScrollbar);
}

// ---- the press ----

bool FormattedText::callMouseDown(int x, int y) {
    if (!doc)
        return false;
    targetCustomObject.reset();
    if (raiseMouseDown(x, y))
        return false;
    inMouseDownEvent = true;
    if (!doc->isSelected())
        absoluteMouseDownTime = getMouseTicks();
    setFocus(Qt::MouseFocusReason);
    inMouseDrag = false;
    inDragAndDrop = false;
    currentResizePicture = doc->getResizePicture();
    targetResizePicture.reset();
    // The contextual click ends with its menu (contextMenuEvent), not with a release.
    if (isContextualClick())
        return false;

    imageResizeWidthOld = -1;
    imageResizeHeightOld = -1;
    imageResizeOffset.clear();
    anchorLeft.clear();
    anchorRight.clear();
    anchorType = 0;
    if (handlePictureResize(x, y))
        handleMouseDown(x, y);
    handleClickCount(x, y);
    handleClicks(x, y);

    FTParagraph* paragraph = nullptr;
    std::shared_ptr<FTPicture> picture;
    const bool onPicture = doc->isPointInPicture(x, y, yDisplayPosition, getDisplayHeight(), paragraph, picture);
    bool hit = false;
    if (doc->isInResizeMode()) {
        if (onPicture)
            hit = true;
        else
            doc->deselectResizePictures();
    } else if (!doc->isSelected() && onPicture) {
        hit = true;
    }
    if (hit) {
        if (!mReadOnly) {
            targetResizePicture = picture;
            if (picture != doc->getResizePicture()) {
                doc->deselectResizePictures();
                doc->setResizePicture(picture, paragraph, x, y);
            }
        }
        if (auto custom = std::dynamic_pointer_cast<FTCustom>(picture))
            targetCustomObject = custom;
    }
    if (targetCustomObject)
        targetCustomObject->callMouseDown(x, y);

    mouseDownX = x;
    mouseDownY = y;
    undo->startNewInsertion(doc->getInsertionOffset());
    return true;
}

void FormattedText::handleMouseDown(int x, int y) {
    currentInsertionOffset = doc->getInsertionOffset();
    if (mouseModifiers() & Qt::ShiftModifier) {
        mouseShiftDragSelection(x, y);
        return;
    }
    bool bias = false;
    if (!doc->findInsertionPoint(x, y, bias))
        return;
    anchorOffset = doc->getInsertionOffset();
    lastEndPosition.clear();
    if (doc->isSelected()) {
        // A press inside the selection keeps it, so that a drag can move it; the release removes
        // it when no drag follows.
        if (doc->isPositionSelected(anchorOffset))
            return;
        doc->deselectAll();
        update(true, true);
    }
    if (const auto position = doc->findXYOffset(x, y)) {
        const std::shared_ptr<FTObject> item = doc->getObjectAtOffset(*position);
        if (const FTStyleRun* run = item ? FTItemKinds::asRun(item) : nullptr; run && run->isHyperlink())
            raiseHyperlinkClick(run->extras().HyperLink);
    }
    blinkCaret(true);
}

void FormattedText::handleClickCount(int x, int y) {
    const int now = getMouseTicks();
    const bool inWindow = now - mouseDownStartTime <= tripleClickTime;
    // A Shift-click leaves anchorOffset at the selection's fixed end, the same for every Shift-click
    // that extends from it: counted into a series, a quick second one would select a word instead.
    const bool extending = mouseModifiers() & Qt::ShiftModifier;
    if (inWindow && !extending && clickCount >= 1 && clickCount <= 3 && samePlace(anchorOffset, lastClickOffset)) {
        // Each press counts from the one before it, as on the rest of the desktop.
        mouseDownStartTime = now;
        ++clickCount;
        return;
    }
    lastClickOffset = anchorOffset;
    mouseDownStartTime = now;
    clickCount = 1;
}

void FormattedText::handleClicks(int x, int y) {
    if (clickCount == 2)
        handleDoubleClick(x, y);
    else if (clickCount == 3)
        handleTripleClick(x, y);
}

void FormattedText::handleDoubleClick(int x, int y) {
    if (const std::shared_ptr<FTPicture> picture = doc->getResizePicture()) {
        // A double click on the picture in resize mode selects no word.
        FTPage* page = nullptr;
        int left = 0;
        int top = 0;
        if (findPictureCornerOnPage(picture.get(), page, left, top) && page) {
            int pointPage = 0;
            int pageX = 0;
            int pageY = 0;
            convertDisplayToPageCoordinates(x, y, pointPage, pageX, pageY);
            if (page->getAbsolutePage() == pointPage && picture->isPointWithin(pageX - left, pageY - top))
                return;
        }
    }
    const FTInsertionOffset caret = doc->getInsertionOffset();
    FTParagraph* paragraph = doc->getParagraph(caret.paragraph);
    if (paragraph) {
        // 1-based, as the scans count: at(i) is the character before offset i, at(L + 1) is past
        // the text and divides nothing.
        const QString text = paragraph->getText(true);
        const int length = static_cast<int>(text.size());
        const auto divides = [&text, length](int i) {
            return i >= 1 && i <= length && FTUtilities::isWordDivider(text.at(i - 1));
        };
        const int k = std::clamp(caret.offset, 0, length + 1);
        int s = k;
        while (s > 0) {
            if (divides(s)) {
                ++s;
                break;
            }
            --s;
        }
        int e = k + 1;
        while (e <= length + 1) {
            if (divides(e)) {
                --e;
                break;
            }
            ++e;
        }
        s = std::max(s, 1);
        e = std::min(e, length + 1);
        if (s <= e && !text.mid(s - 1, e - s + 1).trimmed().isEmpty()) {
            doc->deselectAll();
            const int index = caret.paragraph;
            // The word holds its clusters whole: a keycap's sign or an accent on a divider goes with it.
            const FTInsertionOffset from = doc->alignToCluster(doc->newInsertionOffset(index, s - 1), false);
            const FTInsertionOffset to = doc->alignToCluster(doc->newInsertionOffset(index, e), true);
            doc->selectSegment(from, to);
            anchorLeft = from;
            anchorRight = to;
            anchorType = 2;
            update(true, true);
        }
    }
    raiseDoubleClick(x, y);
}

void FormattedText::handleTripleClick(int x, int y) {
    const FTInsertionOffset caret = doc->getInsertionOffset();
    FTParagraph* paragraph = doc->getParagraph(caret.paragraph);
    if (paragraph) {
        const int length = paragraph->getLength();
        const FTInsertionOffset start = doc->newInsertionOffset(caret.paragraph, 0);
        const FTInsertionOffset end = doc->newInsertionOffset(caret.paragraph, length == 0 ? 0 : length + 1);
        doc->deselectAll();
        doc->deselectResizePictures();
        doc->selectSegment(start, end);
        anchorLeft = start;
        anchorRight = end;
        anchorType = 3;
        update(true, true);
    }
    raiseTripleClick(x, y);
}

// ---- the release ----

void FormattedText::callMouseUp(int x, int y) {
    if (!doc)
        return;
    if (!inDragAndDrop) {
        if (clickCount == 1 && (!targetResizePicture || targetResizePicture != currentResizePicture))
            handleSingleClick(x, y);
        const std::shared_ptr<FTPicture> resized = doc->getResizePicture();
        int newWidth = 0;
        int newHeight = 0;
        if (resized) {
            newWidth = FTItemSupport::truncated(resized->getWidth(1.0, 0.0));
            newHeight = FTItemSupport::truncated(resized->getHeight(1.0));
        }
        // Only a handle drag that ended at another size changed the text.
        const bool resizedToNewSize = imageResizeOffset.isSet() && resized &&
                                      (newWidth != imageResizeWidthOld || newHeight != imageResizeHeightOld);
        if (targetResizePicture && resized) {
            targetResizePicture->setDrawHandles(true);
            setHandleCursor(0);
            targetResizePicture->callResized();
            if (FTParagraph* paragraph = doc->getResizeParagraph())
                paragraph->makeDirty();
            if (resizedToNewSize)
                callTextChanged();
            update(true, true);
        }
        if (imageResizeOffset.isSet() && resized)
            undo->saveImageChange(imageResizeOffset, imageResizeWidthOld, imageResizeHeightOld, newWidth,
                                  newHeight);
        setMousePointer(x, y);
        if (targetCustomObject)
            targetCustomObject->callMouseUp(x, y);
        raiseMouseUp(x, y);
    }
    doc->setMovingEndFromCaret();
    // A selection made with the mouse has settled; one dragged away is no new selection.
    if (!inDragAndDrop && doc->isSelected())
        offerSelection();
    inMouseDownEvent = false;
    inMouseDrag = false;
    inDragAndDrop = false;
    currentResizePicture.reset();
    targetResizePicture.reset();
}

bool FormattedText::handleSingleClick(int x, int y) {
    if (!inMouseDrag) {
        FTParagraph* paragraph = nullptr;
        std::shared_ptr<FTPicture> picture;
        if (doc->isPointInPicture(x, y, yDisplayPosition, getDisplayHeight(), paragraph, picture) &&
            picture != doc->getResizePicture()) {
            doc->deselectResizePictures();
            doc->setResizePicture(picture, paragraph, x, y);
            undo->startNewInsertion(doc->getInsertionOffset());
        }
    }
    doc->getInsertionPoint()->setCaretState(false);
    update(true, true);
    raiseSingleClick(x, y);
    if (doc->isInResizeMode()) {
        deselectAll();
        return true;
    }
    bool bias = false;
    if (!inMouseDrag && doc->findInsertionPoint(x, y, bias)) {
        setStyleBinding(nullptr);
        undo->startNewInsertion(doc->getInsertionOffset());
        // The press landed in a selection and no drag followed: the click removes it.
        if (doc->isSelected() && doc->isPositionSelected(doc->getInsertionOffset())) {
            deselectAll();
            doc->setMovingEndFromCaret();
            return true;
        }
        doc->setMovingEndFromCaret();
    }
    if (!doc->isSelected() && clickSelectionChanged())
        callSelectionChangedEvent();
    return false;
}

bool FormattedText::clickSelectionChanged() {
    FTInsertionOffset start = doc->getInsertionOffset();
    FTInsertionOffset end = start;
    if (doc->isSelected())
        doc->getSelectionRange(start, end);
    // Paragraph and offset of both ends: the same offset in another paragraph is another place.
    if (samePlace(start, lastClickSelectionStart) && samePlace(end, lastClickSelectionEnd))
        return false;
    lastClickSelectionStart = start;
    lastClickSelectionEnd = end;
    Lastinsertion = start.offset;
    return true;
}

// ---- entry, exit, movement and the wheel ----

void FormattedText::callMouseEnter() {
    raiseMouseEnter();
}

void FormattedText::callMouseExit() {
    setVisibleCursorState(true);
    setMouseCursor(Qt::ArrowCursor);
    raiseMouseExit();
}

void FormattedText::callMouseMove(int x, int y) {
    setVisibleCursorState(true);
    raiseMouseMove(x, y);
    setMousePointer(x, y);
}

bool FormattedText::callMouseWheel(int x, int y, int deltaX, int deltaY) {
    if (!doc)
        return false;
    if (const std::shared_ptr<FTPicture> picture = doc->getResizePicture()) {
        if (picture->callMouseWheel(x, y, deltaX, deltaY))
            return true;
    }
    mouseWheelScroll(hScrollbar, vScrollbar, deltaX, deltaY, 4);
    return raiseMouseWheel(x, y, deltaX, deltaY);
}
