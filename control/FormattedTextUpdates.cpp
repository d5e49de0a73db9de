// Deferred redraw and caret blink: the requests edits leave, the redraw timer that serves them, the
// immediate update, and the timing report.

#include "control/FormattedText.h"

#include "control/FTControlTimers.h"
#include "engine/document/FTDocument.h"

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
    if (compose) {
        doc->compose();
        adjustScrollbarParameters();
    }
    if (!redraw) {
        QWidget::update();
        return;
    }
    draw();
    repaintDrawn();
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
