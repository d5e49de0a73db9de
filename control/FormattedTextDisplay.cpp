// The display picture and painting: the off-screen picture the document draws into, at the
// widget's device pixel ratio; the drawing pass; copying the picture to the screen with the frame
// and the corner; the pages' alignment; the zoom; and what a change of size does.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/items/FTItemSupport.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

using FTItemSupport::truncated;

double FormattedText::devicePixelRatioUsed() const {
    if (devicePixelRatioOverride > 0.0)
        return devicePixelRatioOverride;
    const double ratio = devicePixelRatioF();
    return ratio > 0.0 ? ratio : 1.0;
}

void FormattedText::setDevicePixelRatioOverride(double ratio) {
    devicePixelRatioOverride = ratio > 0.0 ? ratio : 0.0;
    if (initialized)
        resize();
}

int FormattedText::displayOrigin() const {
    // The frame is one control pixel wide, held to whole device pixels so that the picture lands
    // on the device's pixel grid and stays sharp at fractional ratios.
    return std::max(1, truncated(std::floor(devicePixelRatioUsed())));
}

QPoint FormattedText::widgetToDisplay(const QPointF& point) const {
    const double ratio = devicePixelRatioUsed();
    const int origin = displayOrigin();
    return QPoint(truncated(std::floor(point.x() * ratio)) - origin,
                  truncated(std::floor(point.y() * ratio)) - origin);
}

QPointF FormattedText::displayToWidget(const QPoint& point) const {
    const double ratio = devicePixelRatioUsed();
    const int origin = displayOrigin();
    return QPointF((point.x() + origin) / ratio, (point.y() + origin) / ratio);
}

void FormattedText::adjustDisplayPicture() {
    const double ratio = devicePixelRatioUsed();
    mIsHiDPT = ratio != 1.0;
    pictureRatio = ratio;
    const int origin = displayOrigin();
    // The picture ends where a visible bar begins, or one frame pixel short of the control's edge.
    int wanted = 0;
    if (vScrollbar && !vScrollbar->isHidden())
        wanted = truncated(vScrollbar->x() * ratio) - origin;
    else
        wanted = truncated(width() * ratio) - 2 * origin;
    int wantedHeight = 0;
    if (hScrollbar && !hScrollbar->isHidden())
        wantedHeight = truncated(hScrollbar->y() * ratio) - origin;
    else
        wantedHeight = truncated(height() * ratio) - 2 * origin;
    wanted = std::max(wanted, 1);
    wantedHeight = std::max(wantedHeight, 1);
    if (picDisplay.isNull() || picDisplay.width() != wanted || picDisplay.height() != wantedHeight) {
        displayPainter.reset();
        picDisplay = QImage(wanted, wantedHeight, QImage::Format_ARGB32_Premultiplied);
        picDisplay.fill(Qt::white);
        hasMoved = true;
    }
    if (!doc)
        return;
    // A window moved to a display of another ratio: the document measures in the new pixels.
    const int resolution = truncated(std::round(GetResolution()));
    if (doc->getResolution() != resolution) {
        doc->setResolution(resolution);
        doc->markAllParagraphsDirty();
    }
    doc->adjustClippingPage();
}

QPainter* FormattedText::getDisplay() const {
    if (!displayPainter && !picDisplay.isNull())
        displayPainter = std::make_unique<QPainter>(const_cast<QImage*>(&picDisplay));
    return displayPainter.get();
}

void FormattedText::draw() {
    // Only the redraw that serves a request of the input road or the caret blink may draw just the
    // rows that changed; a drawing nested in it, or asked for by anything else, draws everything.
    const bool waited = std::exchange(drawOnPaint, false);
    const bool changesOnly = std::exchange(drawChangesOnly, false) && !waited;
    drawnRows.reset();
    if (inhibitUpdates || !doc || picDisplay.isNull())
        return;
    hasMoved =
        hasMoved || yDisplayPosition != lastYDisplayPosition || xDisplayPosition != lastXDisplayPosition;
    xDisplayAlignmentOffset = calculateDisplayAlignmentOffset(mDisplayAlignment);
    // In page and edit view the document places its page at x. In normal and single view each line
    // adds the horizontal display position itself, so x carries only the alignment: drawing and hit
    // testing then count the sideways scroll once.
    const bool pagePlacedAtX = isPageViewMode() || isEditViewMode();
    const int x = pagePlacedAtX ? xDisplayPosition + xDisplayAlignmentOffset : xDisplayAlignmentOffset;
    if (changesOnly && drawn.x == x && drawChanges(x))
        return;
    drawBackground();
    QPainter* g = getDisplay();
    raisePreDisplayDraw(*g);
    doc->draw(x, yDisplayPosition, getDisplayHeight());
    drawIncompleteTextUnderline(*g);
    raisePostDisplayDraw(*g);
    everythingRequested = false;
    recordDrawing(x);
}

bool FormattedText::drawChanges(int x) {
    std::vector<FTDrawnSlice> shown;
    std::vector<int> changed;
    std::optional<QRegion> rows = changedRows(shown, changed);
    if (!rows)
        return false;
    const QRect picture = picDisplay.rect();
    QPainter* g = getDisplay();
    QRegion painted;
    // A changed slice may paint past the rows it had then and has now (a descender, an accent, the
    // caret): a second pass paints those rows as the slices that reach them draw them.
    for (int pass = 0; pass < 2 && !rows->isEmpty(); ++pass) {
        g->save();
        g->setClipRegion(*rows);
        if (pass == 0)
            raisePreDisplayDraw(*g);
        doc->drawChanges(x, yDisplayPosition, getDisplayHeight(), changed);
        g->restore();
        const std::vector<FTDrawnSlice>& placed = doc->getDrawnSlices();
        // The slices did not come out where they were expected: all of them are drawn again.
        if (placed.size() != shown.size() ||
            !std::equal(placed.begin(), placed.end(), shown.begin(),
                        [](const FTDrawnSlice& a, const FTDrawnSlice& b) { return a.samePlace(b); }))
            return false;
        painted += *rows;
        QRegion beyond;
        for (const FTDrawnSlice& slice : placed) {
            if (!slice.ink.isEmpty() && std::binary_search(changed.begin(), changed.end(), slice.id))
                beyond += QRect(0, slice.ink.top, picture.width(), slice.ink.bottom - slice.ink.top);
        }
        *rows = beyond.intersected(picture).subtracted(painted);
        // What is left to paint changed no slice: every one is now the drawing of the first pass.
        changed.clear();
    }
    if (!rows->isEmpty())
        return false;
    if (!painted.isEmpty()) {
        g->save();
        g->setClipRegion(painted);
        drawIncompleteTextUnderline(*g);
        raisePostDisplayDraw(*g);
        g->restore();
    }
    recordDrawing(x);
    drawnRows = painted;
    return true;
}

void FormattedText::recordDrawing(int x) {
    lastYDisplayPosition = yDisplayPosition;
    lastXDisplayPosition = xDisplayPosition;
    hasMoved = false;
    drawn.valid = true;
    drawn.x = x;
    drawn.y = yDisplayPosition;
    drawn.picture = picDisplay.size();
    drawn.state = drawingState();
    drawn.caretSlice = doc->getInsertionPoint() ? doc->getInsertionPoint()->getCurrentProxyId() : -1;
    drawn.caretRows = caretRows();
    drawn.slices = doc->getDrawnSlices();
}

FormattedText::DrawingState FormattedText::drawingState() const {
    DrawingState state;
    state.mode = getMode();
    state.scale = scale;
    state.displayScale = getDisplayScale();
    state.hiDPT = mIsHiDPT;
    state.focus = focusState;
    state.readOnly = mReadOnly;
    state.autoComplete = mAutoComplete;
    state.showInvisibles = mShowInvisibles;
    state.showPilcrows = mShowPilcrows;
    state.acrossLines = doc->isSelected() || doc->isInResizeMode() || SV_m_incompleteTextRange.has_value() ||
                        mShowMarginGuides || inMouseDrag || inDragAndDrop || dragHovering;
    state.caret = mCaretColor;
    state.invisibles = mInvisiblesColor;
    state.text = mDefaultTextColor;
    state.page = doc->getPageBackgroundColor();
    state.links[0] = mDefaultHyperLinkColor;
    state.links[1] = mDefaultHyperLinkColorDisabled;
    state.links[2] = mDefaultHyperLinkColorRollover;
    state.links[3] = mDefaultHyperLinkColorVisited;
    return state;
}

std::optional<QRegion> FormattedText::changedRows(std::vector<FTDrawnSlice>& shown,
                                                  std::vector<int>& changed) {
    const DrawingState state = drawingState();
    // Only the continuous page drawn straight onto the picture is drawn slice by slice, and only from
    // a picture drawn whole in the same state at the same place.
    if (!drawn.valid || hasMoved || isPageViewMode() || scale < 1.0 || state.acrossLines ||
        !(state == drawn.state) || drawn.y != yDisplayPosition || drawn.picture != picDisplay.size())
        return std::nullopt;
    shown = doc->getNormalViewSlices(yDisplayPosition);

    // The slices drawn then, by id.
    std::vector<const FTDrawnSlice*> then;
    then.reserve(drawn.slices.size());
    for (const FTDrawnSlice& slice : drawn.slices)
        then.push_back(&slice);
    std::sort(then.begin(), then.end(),
              [](const FTDrawnSlice* a, const FTDrawnSlice* b) { return a->id < b->id; });
    const auto drawnThen = [&then](int id) -> const FTDrawnSlice* {
        const auto it = std::lower_bound(then.begin(), then.end(), id,
                                         [](const FTDrawnSlice* slice, int key) { return slice->id < key; });
        return it != then.end() && (*it)->id == id ? *it : nullptr;
    };

    QRegion rows;
    const auto add = [&rows, this](int top, int bottom) {
        if (bottom > top)
            rows += QRect(0, top, picDisplay.width(), bottom - top);
    };
    // The caret is drawn by its slice: where its rows then and now are known, the slices are drawn again
    // where they meet those rows (a blink, or a move among unchanged lines, redraws a line or two, not every
    // line of a long paragraph); else the slice it stood in and the one it stands in are drawn anew.
    const int caretSlice = doc->getInsertionPoint() ? doc->getInsertionPoint()->getCurrentProxyId() : -1;
    const FTRows caretNow = caretRows();
    const bool caretRowsKnown = !caretNow.isEmpty() && !drawn.caretRows.isEmpty();
    if (caretRowsKnown) {
        add(drawn.caretRows.top, drawn.caretRows.bottom);
        add(caretNow.top, caretNow.bottom);
    }
    std::vector<int> kept;
    for (const FTDrawnSlice& slice : shown) {
        const FTDrawnSlice* before = drawnThen(slice.id);
        if (before && before->samePlace(slice) &&
            (caretRowsKnown || (slice.id != caretSlice && slice.id != drawn.caretSlice))) {
            kept.push_back(slice.id);
            continue;
        }
        changed.push_back(slice.id);
        add(slice.top, slice.top + slice.height);
        if (before) {
            add(before->top, before->top + before->height);
            add(before->ink.top, before->ink.bottom);
        }
    }
    // What the slices gone from the display, or gone elsewhere, painted then.
    std::sort(kept.begin(), kept.end());
    std::sort(changed.begin(), changed.end());
    for (const FTDrawnSlice& slice : drawn.slices) {
        if (std::binary_search(kept.begin(), kept.end(), slice.id))
            continue;
        add(slice.top, slice.top + slice.height);
        add(slice.ink.top, slice.ink.bottom);
    }
    return rows.intersected(picDisplay.rect());
}

void FormattedText::repaintDrawn() {
    if (!drawnRows) {
        QWidget::update();
        return;
    }
    // The picture's rows on the screen, from the frame's left edge to the picture's right.
    const double ratio = devicePixelRatioUsed();
    const int origin = displayOrigin();
    for (const QRect& band : *drawnRows) {
        const int top = truncated(std::floor((band.top() + origin) / ratio));
        const int bottom = truncated(std::ceil((band.bottom() + 1 + origin) / ratio));
        const int right = truncated(std::ceil((band.right() + 1 + origin) / ratio));
        QWidget::update(QRect(0, top, right, bottom - top));
    }
}

void FormattedText::drawBackground() {
    // Outside page view the document's continuous page covers every pixel of the picture, filling
    // what its page leaves uncovered with white itself: a fill here would be painted over at once.
    if (picDisplay.isNull() || !isPageViewMode())
        return;
    if (hasMoved)
        getDisplay()->fillRect(picDisplay.rect(), mBackgroundColor);
}

int FormattedText::calculateDisplayAlignmentOffset(int alignment) const {
    if (!doc)
        return 0;
    const double room = getDisplayWidth() - doc->getPageWidthLength() * getScale();
    if (alignment == 1)
        return std::max(truncated(room / 2), 0);
    if (alignment == 2)
        return std::max(truncated(room), 0);
    return 0;
}

void FormattedText::setDisplayAlignment(int alignment) {
    mDisplayAlignment = alignment;
    hasMoved = true;
    update(true, true);
}

void FormattedText::setScale(double newScale, bool relayout) {
    if (!(newScale > 0.0) || isEditViewMode() || isSingleViewMode())
        return;
    displayScale = newScale < 1.0 ? 1.0 : newScale;
    scale = newScale;
    if (!relayout || !doc)
        return;
    doc->adjustClippingPage();
    doc->scale();
    callTextChanged();
    updateFull();
}

bool FormattedText::tieEditViewPageWidth() {
    const double width = getDisplayWidth() / doc->getResolution();
    if (doc->getPageWidth() == width)
        return false;
    doc->setPageWidth(width);
    return true;
}

void FormattedText::resize() {
    if (!initialized || !doc)
        return;
    adjustScrollbars();
    adjustDisplayPicture();
    if (isEditViewMode() || isSingleViewMode())
        doc->addDefaultTabStops(1, mDefaultTabStop);
    if (isEditViewMode()) {
        // The text wraps at the display's width: a new width breaks every paragraph again.
        if (tieEditViewPageWidth())
            doc->markAllParagraphsDirtyForLayout();
        update(true, true);
        return;
    }
    adjustScrollbarParameters();
    hasMoved = true;
    draw();
    QWidget::update();
}

void FormattedText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    resize();
}

// ---- painting ----

void FormattedText::paintEvent(QPaintEvent* event) {
    // A window moved to a display of another ratio: the picture is made again for it first.
    if (initialized && devicePixelRatioUsed() != pictureRatio)
        resize();
    if (drawOnPaint)
        draw();
    // The engine's painter must let go of the picture before the picture is copied.
    displayPainter.reset();

    QPainter g(this);
    const double deviceRatio = g.device()->devicePixelRatioF();
    const double ratio = devicePixelRatioUsed();
    const int origin = displayOrigin();
    const QRect pictureRect(origin, origin, picDisplay.width(), picDisplay.height());
    if (std::abs(deviceRatio - ratio) < 1e-6) {
        // One picture pixel on one device pixel: drawn in device coordinates.
        g.save();
        g.setWorldTransform(QTransform::fromScale(1.0 / ratio, 1.0 / ratio));
        const QRect device(0, 0, truncated(std::ceil(width() * ratio)),
                           truncated(std::ceil(height() * ratio)));
        for (const QRect& rest : QRegion(device).subtracted(QRegion(pictureRect)))
            g.fillRect(rest, Qt::white);
        if (!picDisplay.isNull())
            g.drawImage(pictureRect.topLeft(), picDisplay);
        g.restore();
    } else {
        // A device of another ratio (a grab at another scale): the picture scaled into its place.
        g.fillRect(rect(), Qt::white);
        if (!picDisplay.isNull())
            g.drawImage(QRectF(pictureRect.x() / ratio, pictureRect.y() / ratio, pictureRect.width() / ratio,
                               pictureRect.height() / ratio),
                        picDisplay);
    }
    drawCorner(g);
    drawBorder(g);
    raisePaint(g);
}

void FormattedText::drawCorner(QPainter& g) {
    if (!hScrollbar || !vScrollbar || hScrollbar->isHidden() || vScrollbar->isHidden())
        return;
    const int left = hScrollbar->x() + hScrollbar->width();
    const int top = vScrollbar->y() + vScrollbar->height();
    g.fillRect(QRect(left, top, width() - left, height() - top), Qt::white);
}

void FormattedText::drawBorder(QPainter& g) {
    if (!mDrawControlBorder)
        return;
    // One control pixel, held to whole device pixels like the picture's place.
    const double ratio = g.device()->devicePixelRatioF();
    const int pen = displayOrigin();
    const int w = truncated(std::ceil(width() * ratio));
    const int h = truncated(std::ceil(height() * ratio));
    g.save();
    g.setWorldTransform(QTransform::fromScale(1.0 / ratio, 1.0 / ratio));
    g.fillRect(0, 0, w, pen, mBorderColor);
    g.fillRect(0, h - pen, w, pen, mBorderColor);
    g.fillRect(0, 0, pen, h, mBorderColor);
    g.fillRect(w - pen, 0, pen, h, mBorderColor);
    g.restore();
}
