// Deferred redraw and caret blink: the requests edits leave, the redraw timer that serves them, the
// immediate update, the composition in slices, and the timing report.

#include "control/FormattedText.h"

#include "control/FTControlTimers.h"
#include "engine/document/FTDocument.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QScopedValueRollback>

#include <utility>

void FormattedText::update() {
    // The request may stand for any change, also where it is lost: the next redraw draws everything.
    everythingRequested = true;
    if (inhibitUpdates)
        return;
    updateFlag = true;
    if (updateTimer)
        updateTimer->serveSoon();
}

void FormattedText::requestRedraw(bool scrollToCaret) {
    updateFlag = true;
    scrollToCaretFlag = scrollToCaretFlag || scrollToCaret;
    if (updateTimer)
        updateTimer->serveSoon();
}

void FormattedText::update(bool compose, bool redraw) {
    if (inhibitUpdates || !initialized || !doc)
        return;
    updateFlag = false;
    const int last = doc->getParagraphCount() - 1;
    if (last != lastParagraphCount) {
        // Paragraphs came or went: pagination runs to the end of the document.
        doc->markAllPagesDirty();
        lastParagraphCount = last;
    }
    if (compose)
        doc->compose();
    // The bars follow the text's length after every change, also one that composed the text itself and left
    // nothing to compose here (deleting a selection composes the paragraph it joined): a shorter text brings
    // the display back within it, and a bar the text no longer needs goes and gives the lines the full width.
    adjustScrollbarParameters();
    // Waiting paragraphs composed above the display: it keeps showing the text it showed.
    if (const int moved = doc->takeDisplayShift())
        keepShownText(moved);
    // Before the drawing, so that it shows the caret where the view went.
    if (std::exchange(scrollToCaretFlag, false))
        scrollToCaret();
    followComposition();
    if (!redraw || (drawnOnlyWhenShown && !isVisible())) {
        drawOnPaint = drawOnPaint || redraw;
        QWidget::update();
        return;
    }
    draw();
    repaintDrawn();
}

void FormattedText::followComposition() {
    if (compositionTimer && doc && displayEverMoved && doc->hasPendingParagraphs())
        compositionTimer->start();
}

bool FormattedText::composeSlice() {
    if (!doc || !initialized || !doc->hasPendingParagraphs())
        return false;
    // An operation that holds the updates back is under way: the slices wait for it.
    if (inhibitUpdates)
        return true;
    QElapsedTimer clock;
    clock.start();
    // While the author holds the bar the display stays where the bar is and is drawn again once a slice.
    const bool held = vScrollbar && vScrollbar->isSliderDown();
    bool shifted = false;
    int movedWhileHeld = 0;
    do {
        const int moved = doc->composePending(kSliceCharacters);
        if (moved == 0)
            continue;
        shifted = true;
        // Each piece finds the text at the display's top from the display's position: where the text
        // above grew, the display moves before the next piece, or that piece would keep the wrong text
        // in place (how many pieces a slice holds depends on the machine's speed).
        if (held)
            movedWhileHeld += moved;
        else
            keepShownText(moved);
    } while (doc->hasPendingParagraphs() && clock.elapsed() < sliceMilliseconds);
    const bool more = doc->hasPendingParagraphs();
    // A new range repaints the bar: after every slice that would cost the composition a good part of its
    // time. The bar follows the document's length now and then and at the end; where the shown text
    // moved, at once, so that the bar stands where the display is.
    if (shifted || !more || !barFollowed.isValid() || barFollowed.elapsed() >= kBarFollowMilliseconds) {
        if (!shifted || held)
            keepShownText(movedWhileHeld);
        barFollowed.start();
    }
    return more;
}

void FormattedText::updateDraw() {
    if (inhibitUpdates || !doc)
        return;
    if (updateFlag) {
        // Only the requests whose changes the slices and the caret show leave the redraw free to draw
        // what changed.
        const QScopedValueRollback<bool> changesOnly(drawChangesOnly, !everythingRequested);
        update(doc->hasDirtyParagraphs(), true);
    }
    if (scrollToCaretFlag) {
        scrollToCaret();
        scrollToCaretFlag = false;
    }
}

void FormattedText::updateFull() {
    if (inhibitUpdates || !doc)
        return;
    hasMoved = true;
    doc->markAllParagraphsDirty();
    update(true, true);
}

void FormattedText::updatePages(bool compose, bool redraw) {
    if (doc)
        doc->markAllPagesDirty();
    update(compose, redraw);
}

void FormattedText::updatePartial(int pagesBefore, int pagesAfter) {
    if (!doc)
        return;
    hasMoved = true;
    doc->markAllVisibleParagraphsDirty(pagesBefore, pagesAfter);
    update(true, true);
}

void FormattedText::Refresh(bool eraseBackground) {
    update(true, true);
}

bool FormattedText::setInhibitUpdates(bool inhibit) {
    return std::exchange(inhibitUpdates, inhibit);
}

void FormattedText::blinkCaret(bool visible) {
    if (mReadOnly || !focusState || !doc)
        return;
    if (doc->isSelected() || inMouseDrag)
        return;
    if (doc->isInResizeMode())
        return;
    doc->blinkCaret(visible);
    // As any request, lost while updates are held back.
    if (!inhibitUpdates)
        requestRedraw(false);
}

void FormattedText::clearKeyStrokeTiming() {
    keyStrokesTotal = 0;
    keyTimeTotal = 0.0;
}

namespace {

QString seconds(double microseconds) {
    return QLocale::c().toString(microseconds / 1000000.0, 'f', 9);
}

// An average over no samples is 0, not 0/0.
double average(double total, int count) {
    return count == 0 ? 0.0 : total / count;
}

} // namespace

QString FormattedText::getOptimizationData() const {
    const QString lineEnd = QStringLiteral("\n");
    return QStringLiteral("Key strokes = ") + QString::number(keyStrokesTotal) +
           QStringLiteral(" Total time = ") + seconds(keyTimeTotal) + QStringLiteral(" Average Time = ") +
           seconds(average(keyTimeTotal, keyStrokesTotal)) + lineEnd + QStringLiteral("Updates = ") +
           QString::number(updateCallsTotal) + QStringLiteral(" Total time = ") + seconds(updateTimeTotal) +
           QStringLiteral(" Average Time = ") + seconds(average(updateTimeTotal, updateCallsTotal)) + lineEnd;
}
