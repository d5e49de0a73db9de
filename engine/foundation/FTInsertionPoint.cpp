/*
 * Moves a document's caret and keeps its page slice and horizontal offset in step with it. The
 * setInsertionPoint overloads lead to the one taking a paragraph index, which clamps the request,
 * stores it in io, finds the slice, measures if asked, reports to the control and last copies io
 * to previousInsertionOffset. That copy serves both to recognise a repeated request and as the
 * origin of the next report. Calls to holdReports and releaseReports must be paired, since a
 * counter suppresses reports between them.
 */
#include "engine/foundation/FTInsertionPoint.h"

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTModelServices.h"

#include <algorithm>

// A null document is passed on as null, and documentServices() raises the error once a move needs
// it. io must stay declared before previousInsertionOffset, which is cloned from it.
FTInsertionPoint::FTInsertionPoint(FTControlServices* control, FTDocumentServices* document, bool track)
    : FTBase(control, document ? document->asDocument() : nullptr), io(document, 0, 0, false),
      previousInsertionOffset(io.clone()), trackChanges(track) {}

FTDocumentServices* FTInsertionPoint::documentServices() const {
    FTDocumentServices* document = io.getDocument();
    if (!document)
        throw FTNilObjectError("FTInsertionPoint: no document");
    return document;
}

void FTInsertionPoint::setInsertionPoint(int p, int o, bool recompute, bool b) {
    // After reset() io is unset but the previous copy remains, so the isSet test lets a request
    // for that same place through to set io again.
    if (io.isSet() && p == previousInsertionOffset.paragraph && o == previousInsertionOffset.offset &&
        b == previousInsertionOffset.bias) {
        if (recompute)
            calculateCaretOffset();
        return;
    }
    FTDocumentServices* document = documentServices();
    if (p < 0) {
        p = 0;
        o = 0;
        b = true;
    }
    const int last = document->getParagraphCount() - 1;
    // Also taken for an empty document: last is -1, p becomes 0, and the lookup finding no
    // paragraph raises the error. With 3 paragraphs, a request for paragraph 7 becomes paragraph 2
    // at its full length.
    if (p > last) {
        p = std::max(last, 0);
        FTParagraphServices* paragraph = document->getParagraph(p);
        if (!paragraph)
            throw FTNilObjectError("FTInsertionPoint: the document has no paragraph");
        o = paragraph->getLength();
        b = false;
    }
    // Only negative offsets are corrected. One past the paragraph's length is kept, which
    // isAtEndOfParagraph needs in order to see length + 1.
    if (o < 0)
        o = 0;
    if (p == 0 && o == 0)
        b = true;
    io.set(p, o);
    io.bias = b;
    // Searches by the position in io, so it has to follow the two stores above.
    findProxy();
    if (recompute)
        calculateCaretOffset();
    // The event needs the old position, so the copy is renewed only afterwards. During a hold the
    // copy still advances, giving releaseReports the final place.
    if (trackChanges && reportsHeld == 0 && previousInsertionOffset.compare(io) != 0) {
        if (!parentControl)
            throw FTNilObjectError("FTInsertionPoint: no editing control to report the move to");
        parentControl->callInsertionPointChangedEvent(previousInsertionOffset, io);
    }
    previousInsertionOffset = io.clone();
}

void FTInsertionPoint::holdReports() {
    // Only the outermost hold records the origin; a nested one would replace it with a place
    // midway.
    if (reportsHeld++ == 0)
        heldFrom = previousInsertionOffset.clone();
}

void FTInsertionPoint::releaseReports(bool report) {
    // A release without a hold is ignored. After two holds, the first release leaves the count at
    // 1 and returns; the second reaches 0 and may report.
    if (reportsHeld == 0 || --reportsHeld > 0)
        return;
    if (report && trackChanges && heldFrom.compare(previousInsertionOffset) != 0) {
        if (!parentControl)
            throw FTNilObjectError("FTInsertionPoint: no editing control to report the move to");
        parentControl->callInsertionPointChangedEvent(heldFrom, previousInsertionOffset);
    }
}

void FTInsertionPoint::setInsertionPoint(const FTInsertionOffset* position, bool recompute) {
    if (!position)
        setInsertionPoint(0, 0, recompute, true);
    else
        setInsertionPoint(position->paragraph, position->offset, recompute, position->bias);
}

void FTInsertionPoint::setInsertionPoint(FTParagraphServices* paragraph, int offset, bool recompute,
                                         bool bias) {
    if (!paragraph)
        return;
    setInsertionPoint(paragraph->getAbsoluteIndex(), offset, recompute, bias);
}

void FTInsertionPoint::setInsertionPoint(FTParagraphProxyServices* slice, int offset, bool recompute,
                                         bool bias) {
    if (!slice)
        throw FTNilObjectError("FTInsertionPoint::setInsertionPoint: no page slice");
    currentProxyParagraph = slice->getProxyId();
    FTParagraphServices* paragraph = slice->getParent();
    if (!paragraph)
        throw FTNilObjectError("FTInsertionPoint::setInsertionPoint: page slice without paragraph");
    const int lineStart = slice->getLineStart();
    const int before = lineStart > 0 ? paragraph->getLineLength(0, lineStart - 1) : 0;
    // Makes findProxy keep the id just stored instead of searching by line.
    setProxy = false;
    setInsertionPoint(paragraph->getAbsoluteIndex(), offset + before, recompute, bias);
}

FTParagraphServices* FTInsertionPoint::getCurrentParagraph() const {
    if (!io.isSet())
        return nullptr;
    return io.getParagraphServices();
}

// A slice chosen by the caller is accepted once, and the flag is raised again so that later moves
// search. Otherwise a sole slice is taken directly, and among several the one whose line range
// holds the caret's line. If none matches, the old id stays.
void FTInsertionPoint::findProxy() {
    if (currentProxyParagraph != -1 && !setProxy) {
        setProxy = true;
        return;
    }
    FTParagraphServices* paragraph = getCurrentParagraph();
    if (!paragraph)
        return;
    const int count = paragraph->getProxyItemCount();
    if (count == 1) {
        currentProxyParagraph = paragraph->getProxyItem(0)->getProxyId();
        return;
    }
    int lineIndex = 0;
    int offsetInLine = 0;
    paragraph->findLine(0, io.offset, io.bias, lineIndex, offsetInLine);
    for (int i = 0; i < count; ++i) {
        FTParagraphProxyServices* slice = paragraph->getProxyItem(i);
        int first = 0;
        int lastLine = 0;
        slice->getStartAndEndLines(first, lastLine);
        if (lineIndex >= first && lineIndex <= lastLine) {
            currentProxyParagraph = slice->getProxyId();
            return;
        }
    }
}

FTParagraphProxyServices* FTInsertionPoint::getCurrentProxyParagraph() {
    if (currentProxyParagraph < 0)
        return nullptr;
    FTParagraphServices* paragraph = getCurrentParagraph();
    if (!paragraph)
        throw FTNilObjectError("FTInsertionPoint::getCurrentProxyParagraph: no current paragraph");
    if (FTParagraphProxyServices* slice = paragraph->getProxyById(currentProxyParagraph))
        return slice;
    // The paragraph was recomposed and its slices replaced.
    documentServices()->compose();
    findProxy();
    // Fetched again because composing may have changed what the position resolves to.
    paragraph = getCurrentParagraph();
    return paragraph ? paragraph->getProxyById(currentProxyParagraph) : nullptr;
}

void FTInsertionPoint::calculateCaretOffset() {
    // getInsertionPoint adds to the value passed in, so without this reset a second measurement of
    // 120 would yield 240.
    caretOffset = 0.0;
    FTParagraphServices* paragraph = getCurrentParagraph();
    if (!paragraph)
        return;
    double y = 0.0;
    double ascent = 0.0;
    double descent = 0.0;
    paragraph->getInsertionPoint(0, *this, caretOffset, y, ascent, descent);
}

double FTInsertionPoint::getCaretOffset(bool recompute) {
    if (recompute)
        calculateCaretOffset();
    return caretOffset;
}

int FTInsertionPoint::getHeightToOffset() {
    if (currentProxyParagraph == -1)
        return 0;
    FTParagraphProxyServices* slice = getCurrentProxyParagraph();
    if (!slice)
        throw FTNilObjectError("FTInsertionPoint::getHeightToOffset: no page slice");
    if (!parentControl)
        throw FTNilObjectError("FTInsertionPoint::getHeightToOffset: no editing control");
    // The fraction is cut off, not rounded: 45.9 gives 45.
    return static_cast<int>(
        slice->findLineHeightToOffset(io.offset, false, parentControl->getDisplayScale()));
}

bool FTInsertionPoint::isAtEndOfParagraph() const {
    const FTParagraphServices* paragraph = getCurrentParagraph();
    if (!paragraph)
        return false;
    // In a paragraph of 10 characters only offset 11 qualifies; offset 10, where a request past
    // the last paragraph is clamped, does not.
    return io.offset == paragraph->getLength() + 1;
}

void FTInsertionPoint::reset() {
    caretState = false;
    io.clear();
    caretOffset = 0.0;
    currentProxyParagraph = -1;
}
