#include "engine/layout/FTPage.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/layout/FTLine.h"
#include "engine/layout/FTParagraphProxy.h"
#include "engine/paragraph/FTParagraph.h"

#include <algorithm>

namespace {

constexpr int kBlock = 25;

} // namespace

FTPage::FTPage(FTControlServices* control) : FTBase(control) {}

FTPage::~FTPage() = default;

void FTPage::audit() {
    for (const auto& slice : paragraphs) {
        if (slice)
            slice->audit();
    }
}

// ---- filling ----

void FTPage::addParagraph(ProxyPtr slice) {
    if (!slice)
        return;
    paragraphs.push_back(slice);
    slice->setPage(absolutePage);
    heights.clear();
}

void FTPage::clear() {
    paragraphs.clear();
    heights.clear();
    vacantSlots = 0;
}

void FTPage::removeProxy(int id) {
    // Searched from both ends at once: slices leave a page mostly from one end or the other.
    const size_t count = paragraphs.size();
    for (size_t step = 0; step < count; ++step) {
        // Slice ids are unique, so the one found is the only one.
        const size_t index = step % 2 == 0 ? step / 2 : count - 1 - step / 2;
        if (paragraphs[index] && paragraphs[index]->getProxyId() == id) {
            paragraphs.erase(paragraphs.begin() + static_cast<std::ptrdiff_t>(index));
            heights.clear();
            return;
        }
    }
}

void FTPage::removeParagraph(int index) {
    if (index < 0 || index >= getParagraphCount())
        return;
    const ProxyPtr slice = paragraphs[static_cast<size_t>(index)];
    paragraphs.erase(paragraphs.begin() + index);
    heights.clear();
    if (slice)
        slice->clear();
    else
        --vacantSlots;
}

// ---- queries ----

FTParagraphProxy* FTPage::getParagraph(int index) {
    if (index < 0 || index >= getParagraphCount())
        return nullptr;
    if (static_cast<size_t>(index) >= staleFrom && !parentControl->isPageViewMode())
        refreshPositions();
    return paragraphs[static_cast<size_t>(index)];
}

int FTPage::getPageLineCount() const {
    int sum = 0;
    for (const auto& slice : paragraphs) {
        if (slice)
            sum += slice->getLineCount();
    }
    return sum;
}

int FTPage::getFirstLineId() const {
    if (paragraphs.empty() || !paragraphs.front())
        return -1;
    const FTParagraphProxy& first = *paragraphs.front();
    FTParagraph* paragraph = first.getParent();
    if (!paragraph || paragraph->getLineCount() <= 0)
        return -1;
    const FTLine* line = paragraph->getLine(first.getLineStart());
    return line ? line->getId() : -1;
}

bool FTPage::containsPicture(const FTPicture& picture) const {
    return std::any_of(paragraphs.begin(), paragraphs.end(),
                       [&](const ProxyPtr& slice) { return slice && slice->containsPicture(picture); });
}

bool FTPage::findPictureCoordinates(const FTPicture& picture, int& x, int& y) const {
    for (const auto& slice : paragraphs) {
        if (slice && slice->containsPicture(picture))
            return slice->findPictureCoordinates(picture, x, y);
    }
    x = 0;
    y = 0;
    return false;
}

// ---- the continuous page's positions ----

double FTPage::measureSlot(int index) const {
    const ProxyPtr& slice = paragraphs[static_cast<size_t>(index)];
    if (!slice)
        return 0.0;
    return slice->getHeight(index != 0, parentControl->getDisplayScale());
}

double FTPage::computePositions() {
    const double scale = parentControl->getDisplayScale();
    const double top = FTUtilities::getScaledLength(doc->getTopMargin(), scale, 72.0);
    const int last = getParagraphCount() - 1;
    positions.assign(static_cast<size_t>(last / kBlock + 1), 0);
    heights.assign(paragraphs.size(), 0.0);
    double sum = 0.0;
    double blockSum = 0.0;
    size_t k = 0;
    for (int j = 0; j <= last; ++j) {
        if (j % kBlock == 0) {
            positions[k] = static_cast<int>(blockSum);
            blockSum = 0.0;
            ++k;
        }
        if (const ProxyPtr& slice = paragraphs[static_cast<size_t>(j)])
            slice->setYPosition(top + sum);
        const double h = measureSlot(j);
        heights[static_cast<size_t>(j)] = h;
        sum += h;
        blockSum += h;
    }
    positionsTop = top;
    positionsScale = scale;
    staleFrom = paragraphs.size();
    totalHeight = sum;
    return sum;
}

bool FTPage::positionsCurrent() const {
    const double scale = parentControl->getDisplayScale();
    const double top = FTUtilities::getScaledLength(doc->getTopMargin(), scale, 72.0);
    return positionsScale == scale && positionsTop == top && heights.size() == paragraphs.size() &&
           vacantSlots == 0 && !positions.empty();
}

double FTPage::updatePositions(int first, int last) {
    const int count = getParagraphCount();
    if (heights.size() != paragraphs.size() || positions.empty())
        return computePositions();
    first = std::max(first, 0);
    last = std::min(last, count - 1);
    bool moved = false;
    for (int i = first; i <= last; ++i) {
        const double h = measureSlot(i);
        const double delta = h - heights[static_cast<size_t>(i)];
        if (delta == 0.0)
            continue;
        heights[static_cast<size_t>(i)] = h;
        // Entry k holds the height of block k - 1; the last block's height is not stored.
        const size_t entry = static_cast<size_t>(i / kBlock) + 1;
        if (entry < positions.size())
            positions[entry] = static_cast<int>(positions[entry] + delta);
        totalHeight += delta;
        moved = true;
    }
    if (first <= last) {
        double running = findParagraphPosition(first);
        for (int i = first; i <= last; ++i) {
            if (const ProxyPtr& slice = paragraphs[static_cast<size_t>(i)])
                slice->setYPosition(positionsTop + running);
            running += heights[static_cast<size_t>(i)];
        }
    }
    // The slices below a changed height moved; they learn it when somebody asks for them.
    if (moved)
        staleFrom = std::min(staleFrom, static_cast<size_t>(last + 1));
    return totalHeight;
}

void FTPage::refreshPositions() {
    if (staleFrom >= paragraphs.size() || heights.size() != paragraphs.size())
        return;
    double running = findParagraphPosition(static_cast<int>(staleFrom));
    for (size_t j = staleFrom; j < paragraphs.size(); ++j) {
        if (paragraphs[j])
            paragraphs[j]->setYPosition(positionsTop + running);
        running += heights[j];
    }
    staleFrom = paragraphs.size();
}

int FTPage::findPositionSlot(int y, double& base) const {
    base = 0.0;
    for (size_t k = 1; k < positions.size(); ++k) {
        base += positions[k];
        if (y < base) {
            base -= positions[k];
            return static_cast<int>(k) - 1;
        }
    }
    return positions.empty() ? 0 : static_cast<int>(positions.size()) - 1;
}

int FTPage::findParagraphIndex(int y) const {
    // The walk measures each slice as the positions did (the first without its space before), so
    // that the slice found for a y is the one drawn there at every display scale.
    const bool measured = heights.size() == paragraphs.size();
    double base = 0.0;
    const int slot = findPositionSlot(y, base);
    int i = kBlock * slot;
    const int last = getParagraphCount() - 1;
    while (true) {
        if (i > last)
            return std::max(last, 0);
        if (base >= y)
            return std::max(i - 1, 0);
        base += measured ? heights[static_cast<size_t>(i)] : measureSlot(i);
        ++i;
    }
}

int FTPage::findParagraphPosition(int index) const {
    if (index <= 0 || positions.empty())
        return 0;
    const bool measured = heights.size() == paragraphs.size();
    index = std::min(index, getParagraphCount());
    const size_t n = std::min(static_cast<size_t>(index / kBlock), positions.size() - 1);
    double sum = 0.0;
    for (size_t k = 1; k <= n; ++k)
        sum += positions[k];
    for (int j = static_cast<int>(n) * kBlock; j < index; ++j)
        sum += measured ? heights[static_cast<size_t>(j)] : measureSlot(j);
    return static_cast<int>(sum);
}

// ---- hit testing ----

FTParagraphProxy* FTPage::findParagraph(int x, int y, double scale, bool verticalOnly) {
    const int last = getParagraphCount() - 1;
    if (last < 0)
        return nullptr;
    const bool pageView = parentControl->isPageViewMode();
    if (!pageView)
        refreshPositions();
    auto holds = [&](int j) -> FTParagraphProxy* {
        FTParagraphProxy* slice = paragraphs[static_cast<size_t>(j)];
        return slice && slice->isPointInParagraph(j != 0, x, y, verticalOnly, scale) ? slice : nullptr;
    };
    int first = 0;
    int end = last;
    if (!pageView) {
        // A remembered range from a longer page is cut at the last slice.
        first = std::clamp(startParagraphNormalMode, 0, last);
        end = std::clamp(endParagraphNormalMode, first, last);
    }
    for (int j = first; j <= end; ++j) {
        if (FTParagraphProxy* slice = holds(j))
            return slice;
    }
    const FTParagraphProxy* firstSlice = paragraphs[static_cast<size_t>(first)];
    const FTParagraphProxy* endSlice = paragraphs[static_cast<size_t>(end)];
    if (firstSlice && firstSlice->isPointBeforeParagraph(y)) {
        for (int j = first - 1; j >= 0; --j) {
            if (FTParagraphProxy* slice = holds(j))
                return slice;
        }
    } else if (endSlice && endSlice->isPointAfterParagraph(true, y)) {
        for (int j = end + 1; j <= last; ++j) {
            if (FTParagraphProxy* slice = holds(j))
                return slice;
        }
    }
    return nullptr;
}

bool FTPage::isPointBeforeParagraphs(int y) {
    if (paragraphs.empty() || !paragraphs.front())
        return false;
    if (!parentControl->isPageViewMode())
        refreshPositions();
    return paragraphs.front()->isPointBeforeParagraph(y);
}

bool FTPage::isPointAfterParagraphs(int y) {
    if (paragraphs.empty() || !paragraphs.back())
        return false;
    if (!parentControl->isPageViewMode())
        refreshPositions();
    return paragraphs.back()->isPointAfterParagraph(paragraphs.size() != 1, y);
}

FTInsertionOffset FTPage::endOfTextBefore() const {
    for (int k = absolutePage - 1; k >= 0; --k) {
        const std::shared_ptr<FTPage> page = doc->getPage(k);
        if (page && page.get() != this && !page->paragraphs.empty() && page->paragraphs.back() &&
            page->paragraphs.back()->getParent())
            return page->getEndOffset();
    }
    return FTInsertionOffset(doc, 0, 0, false);
}

FTInsertionOffset FTPage::getBeginOffset() const {
    const FTParagraphProxy* first = paragraphs.empty() ? nullptr : paragraphs.front();
    FTParagraph* paragraph = first ? first->getParent() : nullptr;
    if (!paragraph)
        return endOfTextBefore();
    const int offset = paragraph->getLineLength(0, first->getLineStart() - 1);
    return FTInsertionOffset(doc, paragraph->getAbsoluteIndex(), offset, false);
}

FTInsertionOffset FTPage::getEndOffset() const {
    const FTParagraphProxy* last = paragraphs.empty() ? nullptr : paragraphs.back();
    FTParagraph* paragraph = last ? last->getParent() : nullptr;
    if (!paragraph)
        return endOfTextBefore();
    const int endLine = last->getLineEnd();
    int offset = paragraph->getLineLength(0, endLine);
    // Ending inside its paragraph, the page ends before the last character of its last line, so
    // that the caret stays on this page.
    if (endLine < paragraph->getLineCount() - 1)
        offset -= 1;
    return FTInsertionOffset(doc, paragraph->getAbsoluteIndex(), std::max(offset, 0), false);
}

void FTPage::setInsertionPointToEnd(bool atBeginning) {
    const FTInsertionOffset position = atBeginning ? getBeginOffset() : getEndOffset();
    doc->setInsertionPoint(position, true);
}

// ---- dirty marking ----

void FTPage::markAllParagraphsDirty() {
    for (const auto& slice : paragraphs) {
        if (slice && slice->getParent())
            slice->getParent()->makeDirty();
    }
}

void FTPage::markVisibleNormalModeParagraphsDirty() {
    const int last = std::min(endParagraphNormalMode, getParagraphCount() - 1);
    for (int i = std::max(startParagraphNormalMode, 0); i <= last; ++i) {
        const ProxyPtr& slice = paragraphs[static_cast<size_t>(i)];
        if (slice && slice->getParent())
            slice->getParent()->makeDirty();
    }
}

void FTPage::setNormalModeRange(int first, int last) {
    startParagraphNormalMode = first;
    endParagraphNormalMode = last;
}

// ---- the continuous page's slots ----

bool FTPage::vacateSlot(int index, int id) {
    if (index < 0 || index >= getParagraphCount())
        return false;
    ProxyPtr& slot = paragraphs[static_cast<size_t>(index)];
    if (!slot || slot->getProxyId() != id)
        return false;
    slot = nullptr;
    ++vacantSlots;
    return true;
}

bool FTPage::fillSlot(int index, ProxyPtr slice) {
    if (index < 0 || index >= getParagraphCount() || !slice)
        return false;
    ProxyPtr& slot = paragraphs[static_cast<size_t>(index)];
    if (slot)
        return false;
    slot = slice;
    slice->setPage(absolutePage);
    --vacantSlots;
    return true;
}
