/*
 * Stands in for the engine's document, paragraphs and page slices with plain numbers, so that
 * layout can be worked out by hand. A document owns its paragraphs and a paragraph owns its
 * slices, which point back to it and read their line lengths from it. Lines must be set before
 * positions are asked for, and composing changes nothing unless a hook is set.
 */
#include "FakeDocument.h"

#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTInsertionPoint.h"

#include <algorithm>

FakeProxy::FakeProxy(FakeParagraph* p, int proxyId, int first, int last)
    : parent(p), id(proxyId), firstLine(first), lastLine(last) {}

void FakeProxy::getStartAndEndLines(int& first, int& last) const {
    first = firstLine;
    last = lastLine;
}

FTParagraphServices* FakeProxy::getParent() const {
    return parent;
}

// The offset counts from the slice's first line. With lines of 5 and 3 at scale 1, offset 5 is in
// the second line: 16 to its top, 32 to its bottom. Offset 8 is past the end and gives the same
// two values.
double FakeProxy::findLineHeightToOffset(int offset, bool toTop, double scale) const {
    double sum = 0.0;
    int start = 0;
    for (int line = firstLine; line <= lastLine; ++line) {
        const int length = parent->getLineLength(line, line);
        if (offset >= start && offset < start + length)
            return toTop ? sum : sum + lineHeight * scale;
        sum += lineHeight * scale;
        start += length;
    }
    return toTop && lastLine >= firstLine ? sum - lineHeight * scale : sum;
}

FakeParagraph::FakeParagraph(int len) : length(len) {
    attributes.alignment = 1;
    attributes.lineSpacing = 1.0;
    attributes.backgroundColor = QColor(255, 255, 255);
}

void FakeParagraph::findLine(int startLine, int offset, bool bias, int& lineIndex, int& offsetInLine) const {
    if (lines.empty()) {
        lineIndex = 0;
        offsetInLine = 0;
        return;
    }
    int start = getLineLength(0, startLine - 1);
    const int last = static_cast<int>(lines.size()) - 1;
    for (int i = startLine; i <= last; ++i) {
        const int end = start + lines[static_cast<size_t>(i)];
        if (offset >= start && offset <= end) {
            lineIndex = i;
            offsetInLine = offset - start;
            if (offset == end && bias && i < last)
                lineIndex = i + 1;
            return;
        }
        start = end;
    }
    // An offset that no line from startLine on holds ends up at the end of the last line.
    lineIndex = last;
    offsetInLine = lines.back();
}

int FakeParagraph::getLineLength(int firstLine, int lastLine) const {
    int sum = 0;
    for (int i = std::max(firstLine, 0); i <= lastLine && i < static_cast<int>(lines.size()); ++i)
        sum += lines[static_cast<size_t>(i)];
    return sum;
}

void FakeParagraph::getInsertionPoint(int startLine, FTInsertionPoint& caret, double& x, double& y,
                                      double& ascent, double& descent) {
    if (lines.empty())
        return;
    int lineIndex = 0;
    int offsetInLine = 0;
    findLine(startLine, caret.getOffset().offset, caret.getBias(), lineIndex, offsetInLine);
    // A caret that moved on to the next line stands at its start.
    const int lineStart = getLineLength(0, lineIndex - 1);
    const int offsetFromLineStart = std::max(caret.getOffset().offset - lineStart, 0);
    // x is added to what the caller passed, while y is set, counted from the paragraph's first
    // line.
    x += 10.0 * offsetFromLineStart;
    y = 16.0 * lineIndex;
    ascent = 12.0;
    descent = 4.0;
}

FTParagraphProxyServices* FakeParagraph::getProxyItem(int i) {
    if (i < 0 || i >= getProxyItemCount())
        throw FTOutOfRangeError("FakeParagraph::getProxyItem");
    return proxies[static_cast<size_t>(i)].get();
}

FTParagraphProxyServices* FakeParagraph::getProxyById(int id) {
    for (const auto& proxy : proxies) {
        if (proxy->id == id)
            return proxy.get();
    }
    return nullptr;
}

std::shared_ptr<FTParagraphServices> FakeParagraph::cloneParagraph() const {
    auto copy = std::make_shared<FakeParagraph>(length);
    copy->index = index;
    copy->lines = lines;
    copy->attributes = attributes;
    copy->control = control;
    // Copies of copies still point to the first paragraph, which they don't own and which must
    // outlive them.
    copy->original = original ? original : this;
    copy->generation = generation + 1;
    copy->cutFirst = cutFirst;
    copy->cutLast = cutLast;
    return copy;
}

std::shared_ptr<FTParagraphServices> FakeParagraph::cloneParagraph(int first, int last) const {
    // Both ends count, so 2 to 5 gives length 4. Lines and slices are not carried over.
    auto copy = std::make_shared<FakeParagraph>(std::max(last - first + 1, 0));
    copy->index = index;
    copy->attributes = attributes;
    copy->control = control;
    copy->original = original ? original : this;
    copy->generation = generation + 1;
    copy->cutFirst = first;
    copy->cutLast = last;
    return copy;
}

FakeProxy& FakeParagraph::addProxy(int id, int firstLine, int lastLine) {
    // Held by pointer, so the returned reference stays valid as more slices are added.
    proxies.push_back(std::make_unique<FakeProxy>(this, id, firstLine, lastLine));
    return *proxies.back();
}

void FakeParagraph::renumberProxies(int firstId) {
    for (auto& proxy : proxies)
        proxy->id = firstId++;
}

FakeDocument::FakeDocument(const std::vector<int>& lengths) {
    for (int length : lengths)
        add(length);
}

FTParagraphServices* FakeDocument::getParagraph(int index) const {
    if (index < 0 || index >= getParagraphCount())
        return nullptr;
    return paragraphs[static_cast<size_t>(index)].get();
}

void FakeDocument::compose() {
    // Counted first, so the hook sees its own call included.
    ++composeCount;
    if (onCompose)
        onCompose();
}

FakeParagraph& FakeDocument::add(int length) {
    paragraphs.push_back(std::make_unique<FakeParagraph>(length));
    paragraphs.back()->index = static_cast<int>(paragraphs.size()) - 1;
    return *paragraphs.back();
}
