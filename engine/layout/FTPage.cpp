/*
 * Keeps one page's paragraph slices in order and tells where they lie, which one a point hits and
 * where the page's text begins and ends. The slices stand in the plain list `printed` or, once
 * `continuous` exists, in its slots, which also carry heights. computePositions measures each slot
 * and sets `measured`; after that, queries use the stored heights and their sums, and edits
 * remeasure the slots they name. Until then heights are measured on demand. A slot without a slice
 * is either vacant or estimated, and two counters must follow every such change.
 */
#include "engine/layout/FTPage.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/layout/FTLine.h"
#include "engine/layout/FTParagraphProxy.h"
#include "engine/paragraph/FTParagraph.h"

#include <algorithm>

namespace {

// Slices summed into one entry of getPositions, and so the step in which findPositionSlot answers.
constexpr int kBlock = 25;

} // namespace

FTPage::FTPage(FTControlServices* control) : FTBase(control) {}

FTPage::~FTPage() = default;

// Turns the page into a continuous one on first use, keeping the slices in order so that an index
// taken before the call still holds. Heights start at 0.0 and mean nothing until computePositions
// has run.
FTPage::Continuous& FTPage::slotsOfContinuousPage() {
    if (!continuous) {
        continuous = std::make_unique<Continuous>();
        for (const ProxyPtr slice : printed)
            continuous->slotList.push_back(Slot{slice, 0.0});
        // Assigning a new vector gives the memory back, which clear() would not. From here on
        // `continuous` is the only store.
        printed = std::vector<ProxyPtr>();
    }
    return *continuous;
}

// ---- filling ----

void FTPage::addParagraph(ProxyPtr slice) {
    // A null slice would look like a vacant slot that no counter knows of, so it is refused.
    if (!slice)
        return;
    // A page that is already continuous stays so, even in page view mode: its slices must not be
    // split between two lists.
    if (continuous || !parentControl->isPageViewMode()) {
        Continuous& page = slotsOfContinuousPage();
        page.slotList.push_back(Slot{slice, 0.0});
        // The new slot's height is still 0.0, so the stored sums are unusable until
        // computePositions runs again.
        page.measured = false;
    } else {
        // Room for a whole page at once: a page filled anew grows its list once, not five times.
        if (printed.capacity() == 0)
            printed.reserve(32);
        printed.push_back(slice);
    }
    slice->setPage(absolutePage);
}

// For use once a page is filled: gives back the spare room that addParagraph reserved or clear
// left behind.
void FTPage::fitSlices() {
    if (!continuous && printed.capacity() != printed.size())
        printed.shrink_to_fit();
}

// Empties the page but keeps its kind: a continuous page stays continuous. Both counters go to
// zero with the slots they count.
void FTPage::clear() {
    if (continuous) {
        continuous->slotList.clear();
        continuous->measured = false;
        continuous->vacantSlots = 0;
        continuous->estimatedSlots = 0;
    }
    // The list keeps its room: pagination fills the page again at once, mostly with as many slices.
    printed.clear();
}

// Takes the slice with this id off the page without clearing the slice itself, unlike
// removeParagraph. An unknown id changes nothing.
void FTPage::removeProxy(int id, int slotHint) {
    const int count = getParagraphCount();
    int index = -1;
    // The hint may be out of date, so it counts only if the slot there still holds the id;
    // otherwise the page is searched.
    if (slotHint >= 0 && slotHint < count && sliceAt(slotHint) && sliceAt(slotHint)->getProxyId() == id) {
        index = slotHint;
    } else {
        // Searched from both ends at once: slices leave a page mostly from one end or the other.
        for (int step = 0; step < count && index < 0; ++step) {
            // Slice ids are unique, so the one found is the only one.
            const int at = step % 2 == 0 ? step / 2 : count - 1 - step / 2;
            // With five slices the order tried is 0, 4, 1, 3, 2, so each index comes up once.
            const ProxyPtr slice = sliceAt(at);
            if (slice && slice->getProxyId() == id)
                index = at;
        }
    }
    if (index < 0)
        return;
    if (!continuous) {
        printed.erase(printed.begin() + index);
        return;
    }
    // The counters stay as they are: the slot was found by its slice, so it was neither vacant nor
    // estimated.
    continuous->slotList.erase(static_cast<size_t>(index));
    // The slice that now opens the page is measured without its space before.
    if (index == 0 && continuous->measured && !continuous->slotList.empty())
        remeasure(0);
}

// Removes the slot at the index, with or without a slice in it, and clears the slice that stood
// there.
void FTPage::removeParagraph(int index) {
    if (index < 0 || index >= getParagraphCount())
        return;
    ProxyPtr slice = nullptr;
    if (continuous) {
        const Slot slot = continuous->slotList.erase(static_cast<size_t>(index));
        slice = slot.slice;
        if (index == 0 && continuous->measured && !continuous->slotList.empty())
            remeasure(0);
        // An estimated slot has no slice either, so this test must come first, or the slot would
        // be taken off the vacant count.
        if (slot.estimated)
            --continuous->estimatedSlots;
        else if (!slice)
            --continuous->vacantSlots;
    } else {
        slice = printed[static_cast<size_t>(index)];
        printed.erase(printed.begin() + index);
    }
    if (slice)
        slice->clear();
}

// Opens an empty slot for fillSlot or estimateSlot to complete. While it is vacant,
// positionsCurrent answers false. An index equal to the slice count appends.
void FTPage::insertVacantSlot(int index) {
    Continuous& page = slotsOfContinuousPage();
    index = std::clamp(index, 0, getParagraphCount());
    page.slotList.insert(static_cast<size_t>(index), Slot{});
    ++page.vacantSlots;
    // The slice that opened the page now stands second, with its space before.
    if (index == 0 && page.measured && getParagraphCount() > 1)
        remeasure(1);
}

// ---- queries ----

FTParagraphProxy* FTPage::placed(int index) {
    // Brings the slice's y up to date as it is handed out, so an edit high on the page need not
    // touch each slice below it. With a top of 20 and heights 100, 50 and 30, slice 2 gets 20 +
    // 150 = 170. In page view the slice's y is left alone.
    FTParagraphProxy* slice = sliceAt(index);
    if (slice && measured() && !parentControl->isPageViewMode())
        slice->setYPosition(continuous->positionsTop +
                            continuous->slotList.weightBefore(static_cast<size_t>(index)));
    return slice;
}

FTParagraphProxy* FTPage::getParagraph(int index) {
    if (index < 0 || index >= getParagraphCount())
        return nullptr;
    return placed(index);
}

int FTPage::getPageLineCount() const {
    int sum = 0;
    for (int i = 0; i < getParagraphCount(); ++i) {
        if (const ProxyPtr slice = sliceAt(i))
            sum += slice->getLineCount();
    }
    return sum;
}

// Gives -1 when the page is empty, its first slot has no slice, or the paragraph has no line
// standing there.
std::intptr_t FTPage::getFirstLineId() const {
    if (getParagraphCount() == 0 || !sliceAt(0))
        return -1;
    const FTParagraphProxy& first = *sliceAt(0);
    FTParagraph* paragraph = first.getParent();
    if (!paragraph || paragraph->getStandingLineCount() <= 0)
        return -1;
    const FTLine* line = paragraph->getStandingLine(first.getLineStart());
    return line ? line->getId() : -1;
}

bool FTPage::containsPicture(const FTPicture& picture) const {
    for (int i = 0; i < getParagraphCount(); ++i) {
        if (const ProxyPtr slice = sliceAt(i); slice && slice->containsPicture(picture))
            return true;
    }
    return false;
}

// The first slice that contains the picture decides the result. When none does, x and y are set to
// 0.
bool FTPage::findPictureCoordinates(const FTPicture& picture, int& x, int& y) const {
    for (int i = 0; i < getParagraphCount(); ++i) {
        if (const ProxyPtr slice = sliceAt(i); slice && slice->containsPicture(picture))
            return slice->findPictureCoordinates(picture, x, y);
    }
    x = 0;
    y = 0;
    return false;
}

// ---- the continuous page's positions ----

double FTPage::measureSlot(int index, double scale) const {
    // Measures afresh and stores nothing. The first slice is measured without its space before, so
    // a slice that becomes or stops being the first needs remeasuring.
    const ProxyPtr slice = sliceAt(index);
    if (!slice) {
        // An empty slot has nothing to measure; one waiting for its paragraph keeps its estimate.
        if (continuous) {
            const Slot& slot = continuous->slotList[static_cast<size_t>(index)];
            return slot.estimated ? slot.height : 0.0;
        }
        return 0.0;
    }
    return slice->getHeight(index != 0, scale);
}

double FTPage::getSlotHeight(int index) const {
    if (index < 0 || index >= getParagraphCount())
        return 0.0;
    if (measured())
        return continuous->slotList[static_cast<size_t>(index)].height;
    return measureSlot(index, parentControl->getDisplayScale());
}

void FTPage::remeasure(int index) {
    remeasure(index, parentControl->getDisplayScale());
}

void FTPage::remeasure(int index, double scale) {
    const double height = measureSlot(index, scale);
    // The height is changed through update, since weightBefore and firstWithWeightBefore answer
    // from the slots' heights.
    continuous->slotList.update(static_cast<size_t>(index), [height](Slot& slot) { slot.height = height; });
}

// Measures every slot at the current scale, gives each slice its y and returns the total height
// without the top margin. The top and scale used are recorded for positionsMatchDisplay to
// compare. A vacant slot gets height 0; an estimated one keeps its estimate.
double FTPage::computePositions() {
    Continuous& page = slotsOfContinuousPage();
    const double scale = parentControl->getDisplayScale();
    const double top = FTUtilities::getScaledLength(doc->getTopMargin(), scale, 72.0);
    double sum = 0.0;
    for (int j = 0; j < getParagraphCount(); ++j) {
        const double h = measureSlot(j, scale);
        page.slotList.update(static_cast<size_t>(j), [h](Slot& slot) { slot.height = h; });
        if (const ProxyPtr slice = sliceAt(j))
            slice->setYPosition(top + sum);
        sum += h;
    }
    page.positionsTop = top;
    page.positionsScale = scale;
    page.measured = true;
    return sum;
}

// Estimated slots do not count against the positions, but a single vacant one does.
bool FTPage::positionsCurrent() const {
    return positionsMatchDisplay() && continuous->vacantSlots == 0;
}

bool FTPage::positionsMatchDisplay() const {
    if (!measured())
        return false;
    const double scale = parentControl->getDisplayScale();
    const double top = FTUtilities::getScaledLength(doc->getTopMargin(), scale, 72.0);
    // Exact comparison works here because both sides come from the same calculation; any change of
    // scale or top margin makes the positions stale.
    return continuous->positionsScale == scale && continuous->positionsTop == top;
}

// Remeasures slots first to last, both included and cut to the page, and returns the total height.
// Slots outside the range keep their heights and the recorded scale stays, so after a change of
// scale computePositions is needed instead. On an unmeasured page the range is ignored and
// everything is measured.
double FTPage::updatePositions(int first, int last) {
    const int count = getParagraphCount();
    if (!measured())
        return computePositions();
    first = std::max(first, 0);
    last = std::min(last, count - 1);
    const double scale = parentControl->getDisplayScale();
    for (int i = first; i <= last; ++i)
        remeasure(i, scale);
    // Slots 0 and 1 are measured whatever the range: a change at the head of the page alters which
    // slice goes without its space before.
    for (int i = 0; i < std::min(count, 2); ++i)
        remeasure(i, scale);
    return getTotalHeight();
}

std::vector<int> FTPage::getPositions() const {
    // Entry 0 is 0 and entry k holds the height of block k - 1, cut to whole units. Sixty slices
    // give (59 / 25) + 1 = 3 entries: 0, the height of slices 0 to 24 and that of 25 to 49; the
    // last block's own height is not listed. An empty page gives a single 0.
    std::vector<int> positions(static_cast<size_t>((getParagraphCount() - 1) / kBlock + 1), 0);
    const bool heights = measured();
    const double scale = heights ? 1.0 : parentControl->getDisplayScale();
    double blockSum = 0.0;
    size_t k = 0;
    for (int j = 0; j < getParagraphCount(); ++j) {
        if (j % kBlock == 0) {
            positions[k] = static_cast<int>(blockSum);
            blockSum = 0.0;
            ++k;
        }
        blockSum += heights ? continuous->slotList[static_cast<size_t>(j)].height : measureSlot(j, scale);
    }
    return positions;
}

// Finds the block that holds y and sets base to that block's top. With entries 0, 300, 400 and y
// 350, base grows to 300 and then 700, which exceeds y, so it steps back to 300 and block 1 is
// returned. A y beyond the sums gives the last block.
int FTPage::findPositionSlot(int y, double& base) const {
    const std::vector<int> blocks = getPositions();
    base = 0.0;
    for (size_t k = 1; k < blocks.size(); ++k) {
        base += blocks[k];
        if (y < base) {
            base -= blocks[k];
            return static_cast<int>(k) - 1;
        }
    }
    return blocks.empty() ? 0 : static_cast<int>(blocks.size()) - 1;
}

int FTPage::findParagraphIndex(int y) const {
    // The slice k whose top lies below y and whose top plus height reaches it: the first index with
    // y at or above its top, less one. The first slice is measured without its space before, as the
    // positions measure it, so that the slice found for a y is the one drawn there at every scale.
    const int last = getParagraphCount() - 1;
    if (last < 0)
        return 0;
    // y counts from the top of the first slice, without the top margin. With heights 100 and 50, y
    // 100 stops at i = 1 and gives slice 0, while y 101 goes on to i = 2 and gives slice 1.
    int i = 0;
    if (measured()) {
        i = static_cast<int>(continuous->slotList.firstWithWeightBefore(y));
    } else {
        const double scale = parentControl->getDisplayScale();
        double base = 0.0;
        while (i <= last && base < y)
            base += measureSlot(i++, scale);
        if (base < y)
            ++i;
    }
    return std::clamp(i - 1, 0, last);
}

int FTPage::findParagraphPosition(int index) const {
    if (index <= 0 || getParagraphCount() == 0)
        return 0;
    // An index at or past the slice count gives the height of the whole page.
    index = std::min(index, getParagraphCount());
    if (measured())
        return static_cast<int>(continuous->slotList.weightBefore(static_cast<size_t>(index)));
    const double scale = parentControl->getDisplayScale();
    double sum = 0.0;
    for (int j = 0; j < index; ++j)
        sum += measureSlot(j, scale);
    return static_cast<int>(sum);
}

// ---- hit testing ----

FTParagraphProxy* FTPage::findParagraph(int x, int y, double scale, bool verticalOnly) {
    const int last = getParagraphCount() - 1;
    if (last < 0)
        return nullptr;
    const bool pageView = parentControl->isPageViewMode();
    // Passes over slots without a slice, and goes through placed so that the slice's y is current
    // before the point is tested.
    auto holds = [&](int j) -> FTParagraphProxy* {
        FTParagraphProxy* slice = placed(j);
        return slice && slice->isPointInParagraph(j != 0, x, y, verticalOnly, scale) ? slice : nullptr;
    };
    int first = 0;
    int end = last;
    if (!pageView) {
        // A remembered range from a longer page is cut at the last slice.
        first = std::clamp(getStartParagraphNormalMode(), 0, last);
        // With a remembered range of 40 to 60 and 30 slices left, both ends become 29, and the
        // search starts from the last slice.
        end = std::clamp(getEndParagraphNormalMode(), first, last);
    }
    for (int j = first; j <= end; ++j) {
        if (FTParagraphProxy* slice = holds(j))
            return slice;
    }
    // When the range holds no hit, the search goes on outwards, on the side where y lies and
    // nearest slices first. In page view the range is already the whole page, so these loops have
    // nothing left to visit.
    const FTParagraphProxy* firstSlice = placed(first);
    const FTParagraphProxy* endSlice = placed(end);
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
    if (getParagraphCount() == 0 || !sliceAt(0))
        return false;
    return placed(0)->isPointBeforeParagraph(y);
}

bool FTPage::isPointAfterParagraphs(int y) {
    if (!lastSlice())
        return false;
    // The last slice has space before it unless it is also the first, hence the test for a count
    // of 1.
    return placed(getParagraphCount() - 1)->isPointAfterParagraph(getParagraphCount() != 1, y);
}

// Stands in for a page with no text of its own: the end of the nearest earlier page that has some,
// or the document's start.
FTInsertionOffset FTPage::endOfTextBefore() const {
    for (int k = absolutePage - 1; k >= 0; --k) {
        const std::shared_ptr<FTPage> page = doc->getPage(k);
        // getEndOffset falls back to this method when the last slice or its paragraph is missing.
        // Checking both here first keeps the two from calling each other in turn.
        if (page && page.get() != this && page->lastSlice() && page->lastSlice()->getParent())
            return page->getEndOffset();
    }
    return FTInsertionOffset(doc, 0, 0, false);
}

FTInsertionOffset FTPage::getBeginOffset() const {
    const FTParagraphProxy* first = getParagraphCount() == 0 ? nullptr : sliceAt(0);
    FTParagraph* paragraph = first ? first->getParent() : nullptr;
    if (!paragraph)
        return endOfTextBefore();
    // The slice may begin partway through its paragraph; the text of the lines before it is the
    // offset of its first character.
    const int offset = paragraph->getStandingLineLength(0, first->getLineStart() - 1);
    return FTInsertionOffset(doc, paragraph->getAbsoluteIndex(), offset, false);
}

FTInsertionOffset FTPage::getEndOffset() const {
    const FTParagraphProxy* last = lastSlice();
    FTParagraph* paragraph = last ? last->getParent() : nullptr;
    if (!paragraph)
        return endOfTextBefore();
    const int endLine = last->getLineEnd();
    int offset = paragraph->getStandingLineLength(0, endLine);
    // Ending inside its paragraph, the page ends before the last character of its last line, so
    // that the caret stays on this page.
    if (endLine < paragraph->getStandingLineCount() - 1)
        offset -= 1;
    return FTInsertionOffset(doc, paragraph->getAbsoluteIndex(), std::max(offset, 0), false);
}

void FTPage::setInsertionPointToEnd(bool atBeginning) {
    // Despite the method's name, atBeginning puts the caret at the page's start.
    const FTInsertionOffset position = atBeginning ? getBeginOffset() : getEndOffset();
    doc->setInsertionPoint(position, true);
}

// ---- dirty marking ----

void FTPage::markAllParagraphsDirty() {
    for (int i = 0; i < getParagraphCount(); ++i) {
        const ProxyPtr slice = sliceAt(i);
        if (slice && slice->getParent())
            slice->getParent()->makeDirtyForLayout();
    }
}

void FTPage::markVisibleNormalModeParagraphsDirty() {
    // The remembered range may be older than the slices, so it is cut to the page. A range wholly
    // past the end marks nothing.
    const int last = std::min(getEndParagraphNormalMode(), getParagraphCount() - 1);
    for (int i = std::max(getStartParagraphNormalMode(), 0); i <= last; ++i) {
        const ProxyPtr slice = sliceAt(i);
        if (slice && slice->getParent())
            slice->getParent()->makeDirtyForLayout();
    }
}

// Stores the range as given; its readers cut it to the page. A page still kept as a plain list
// becomes continuous.
void FTPage::setNormalModeRange(int first, int last) {
    Continuous& page = slotsOfContinuousPage();
    page.startParagraphNormalMode = first;
    page.endParagraphNormalMode = last;
}

// ---- the continuous page's slots ----

bool FTPage::vacateSlot(int index, int id) {
    if (index < 0 || index >= getParagraphCount())
        return false;
    // The id guards against an index that has gone out of date: a slot now holding another slice
    // is left alone.
    const ProxyPtr present = sliceAt(index);
    if (!present || present->getProxyId() != id)
        return false;
    Continuous& page = slotsOfContinuousPage();
    // Only the slice goes. The slot keeps its height until remeasured, so the slices below do not
    // jump in the meantime.
    page.slotList.update(static_cast<size_t>(index), [](Slot& slot) { slot.slice = nullptr; });
    ++page.vacantSlots;
    return true;
}

bool FTPage::fillSlot(int index, ProxyPtr slice) {
    // A printed page has no empty slot.
    if (index < 0 || index >= getParagraphCount() || !slice || !continuous)
        return false;
    if (sliceAt(index))
        return false;
    bool estimated = false;
    continuous->slotList.update(static_cast<size_t>(index), [slice, &estimated](Slot& slot) {
        // The flag is read before it is cleared, because it decides which counter the slot leaves.
        estimated = slot.estimated;
        slot.slice = slice;
        slot.estimated = false;
    });
    slice->setPage(absolutePage);
    if (estimated)
        --continuous->estimatedSlots;
    else
        --continuous->vacantSlots;
    // The slot still has its former or estimated height; it takes the slice's real one at the next
    // remeasure, as through updatePositions.
    return true;
}

// Gives a slot without a slice an assumed height, so that the positions can count as current
// before its paragraph arrives. A slot holding a slice is refused.
bool FTPage::estimateSlot(int index, double height) {
    if (index < 0 || index >= getParagraphCount() || !continuous || sliceAt(index))
        return false;
    bool wasEstimated = false;
    continuous->slotList.update(static_cast<size_t>(index), [height, &wasEstimated](Slot& slot) {
        wasEstimated = slot.estimated;
        slot.height = height;
        slot.estimated = true;
    });
    // Only the first estimate moves the slot from one count to the other; a later one just
    // replaces the height.
    if (!wasEstimated) {
        --continuous->vacantSlots;
        ++continuous->estimatedSlots;
    }
    return true;
}
