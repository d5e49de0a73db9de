#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/layout/FTLine.h"
#include "engine/layout/FTParagraphProxy.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/paragraph/FTParagraphDocumentServices.h"

#include <cmath>

FTParagraphDocumentServices::~FTParagraphDocumentServices() = default;

void FTParagraphDocumentServices::composeWaitingParagraph(FTParagraph& paragraph) {
    paragraph.noteNotWaiting(getWaitingCount());
}

// The one place where a paragraph reaches its document: the control's current document, which
// implements FTParagraphDocumentServices. None while the control holds no document.
FTParagraphDocumentServices* FTParagraph::paragraphDocument() const {
    return parentControl ? parentControl->getDoc() : nullptr;
}

void FTParagraph::composeIfWaiting() const {
    // Without a document nothing waits.
    FTParagraphDocumentServices* document = paragraphDocument();
    if (document && document->getWaitingCount() != notWaitingAt)
        document->composeWaitingParagraph(const_cast<FTParagraph&>(*this));
}

// ---- what positions, the caret and fragments ask of the composed lines and page slices ----

void FTParagraph::findLine(int startLine, int offset, bool bias, int& lineIndex, int& offsetInLine) const {
    composeIfWaiting();
    if (lines.empty()) {
        lineIndex = 0;
        offsetInLine = 0;
        return;
    }
    if (startLine < 0)
        throw FTOutOfRangeError("FTParagraph::findLine: no line " + std::to_string(startLine));
    const int last = getLineCount() - 1;
    for (int i = startLine; i <= last; ++i) {
        const FTLine& line = *lines[static_cast<size_t>(i)];
        const int s = line.getParagraphOffset() - 1;
        const int e = s + line.getLength();
        if (s <= offset && offset <= e) {
            // A boundary position belongs to the earlier line unless its bias puts it at the start
            // of the next one.
            if (offset == e && bias && i < last) {
                lineIndex = i + 1;
                offsetInLine = 0;
            } else {
                lineIndex = i;
                offsetInLine = offset - s;
            }
            return;
        }
    }
    lineIndex = last;
    offsetInLine = lines.back()->getLength();
}

int FTParagraph::getLineLength(int firstLine, int lastLine) const {
    composeIfWaiting();
    return getStandingLineLength(firstLine, lastLine);
}

int FTParagraph::getStandingLineLength(int firstLine, int lastLine) const {
    if (lastLine < firstLine)
        return 0;
    if (firstLine < 0 || lastLine >= getStandingLineCount())
        throw FTOutOfRangeError("FTParagraph::getLineLength: no lines " + std::to_string(firstLine) + " to " +
                                std::to_string(lastLine));
    int sum = 0;
    for (int i = firstLine; i <= lastLine; ++i)
        sum += lines[static_cast<size_t>(i)]->getLength();
    return sum;
}

void FTParagraph::getInsertionPoint(int startLine, FTInsertionPoint& caret, double& x, double& y,
                                    double& ascent, double& descent) {
    composeIfWaiting();
    if (lines.empty())
        return;
    FTLine* first = getLine(startLine);
    if (!first)
        throw FTOutOfRangeError("FTParagraph::getInsertionPoint: no line " + std::to_string(startLine));
    const double scale = parentControl ? parentControl->getDisplayScale() : 1.0;
    const FTInsertionOffset position = caret.getOffset();
    int lineIndex = 0;
    int k = 0;
    findLine(startLine, position.offset, position.bias, lineIndex, k);
    FTLine& line = *lines[static_cast<size_t>(lineIndex)];

    if (!caret.getBias())
        x = line.getOffsetWidth(k, scale);
    y = static_cast<double>(line.getYPos() - first->getYPos());

    // The space before the paragraph, at the scale the rest of the caret's geometry is measured at
    // (the display scale carries both the zoom and the high-resolution doubling). The document's
    // first paragraph shows no space before.
    FTParagraphDocumentServices* document = paragraphDocument();
    const FTParagraph* firstParagraph = document ? document->getParagraph(0) : nullptr;
    FTParagraphServices* current = caret.getCurrentParagraph();
    const FTParagraph* currentParagraph = current ? current->asParagraph() : nullptr;
    if (!firstParagraph || !currentParagraph || currentParagraph->getId() != firstParagraph->getId())
        y += getBeforeParagraphSpaceLength() * scale;

    x += getLineLeft(lineIndex, scale);
    ascent = line.getOffsetAscent(k, scale);
    descent = line.getOffsetDecent(k, scale);
}

FTParagraphProxyServices* FTParagraph::getProxyItem(int index) {
    composeIfWaiting();
    if (index < 0 || index >= getProxyItemCount())
        throw FTOutOfRangeError("FTParagraph::getProxyItem: no page slice " + std::to_string(index));
    return proxies[static_cast<size_t>(index)].get();
}

FTParagraphProxyServices* FTParagraph::getProxyById(int id) {
    composeIfWaiting();
    for (const auto& proxy : proxies) {
        if (proxy->getProxyId() == id)
            return proxy.get();
    }
    return nullptr;
}
