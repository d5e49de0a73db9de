// Composition and pagination: dirty paragraphs are broken into lines again and placed on pages, one
// continuous page in the normal, edit and single views, printed pages in page view.

#include "engine/document/FTDocument.h"

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/items/FTItemSupport.h"
#include "engine/layout/FTLine.h"
#include "engine/layout/FTPage.h"
#include "engine/layout/FTParagraphProxy.h"
#include "engine/paragraph/FTParagraph.h"

#include <QScopeGuard>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace {

// Composition runs at zoom 1; the zoom comes back however composition ends.
class ZoomRestorer {
public:
    explicit ZoomRestorer(FTControlServices* control) : control(control), zoom(control->getScale()) {
        control->setScale(1.0, false);
    }
    ~ZoomRestorer() { restore(); }
    void restore() {
        if (!control)
            return;
        control->setScale(zoom, false);
        control = nullptr;
    }

    ZoomRestorer(const ZoomRestorer&) = delete;
    ZoomRestorer& operator=(const ZoomRestorer&) = delete;

private:
    FTControlServices* control;
    double zoom;
};

// Marks which paragraph's slices are being cleared while it lives.
class ComposingParagraph {
public:
    ComposingParagraph(int& field, int index) : field(field) { field = index; }
    ~ComposingParagraph() { field = -1; }

    ComposingParagraph(const ComposingParagraph&) = delete;
    ComposingParagraph& operator=(const ComposingParagraph&) = delete;

private:
    int& field;
};

} // namespace

// ---- compose ----

void FTDocument::compose() {
    const LinesHeld held(*this);
    const int pagesBefore = getNumberOfPages();
    // A span given to wait until shown or read is for this composition only.
    const auto forgetSpan = qScopeGuard([this] { dormantFirst = dormantLast = -1; });
    if (!parentControl->isPageViewMode() && composeWithinBudget()) {
        const FTPage* page = slottedPage();
        setNormalViewLength(page && resolution != 0.0 ? page->getTotalHeight() / resolution : 0.0);
        composed(pagesBefore);
        return;
    }
    // Composed the usual road, every paragraph is composed: none waits.
    stopWaiting();
    ZoomRestorer zoom(parentControl);
    if (parentControl->isPageViewMode()) {
        composePageViewPages();
        zoom.restore();
    } else {
        composeNormalViewPages();
        zoom.restore();
        double total = 0.0;
        if (const std::shared_ptr<FTPage> page = getPage(0)) {
            // Slices put back in place change only their own heights; the others keep their places.
            if (inPlaceFirst >= 0 && page->positionsCurrent())
                total = page->updatePositions(inPlaceFirst, inPlaceLast);
            else if (page->positionsCurrent())
                total = page->getTotalHeight();
            else
                total = page->computePositions();
        }
        setNormalViewLength(resolution != 0.0 ? total / resolution : 0.0);
    }
    composed(pagesBefore);
}

void FTDocument::composed(int pagesBefore) {
    if (getNumberOfPages() != pagesBefore)
        parentControl->invalidateBackground();
    if (!insertionPoint->getCurrentParagraph() && getParagraphCount() > 0)
        insertionPoint->setInsertionPoint(getParagraph(0), 0, true, false);
    insertionPoint->findProxy();
}

void FTDocument::composeParagraphs() {
    int first = 0;
    int last = 0;
    bool changed = false;
    composeParagraphs(first, last, changed);
}

void FTDocument::composeParagraphs(int& first, int& last, bool& changed) {
    changed = false;
    checkFirstParagraph();
    // Every paragraph is composed here: none waits.
    stopWaiting();
    const int lastIndex = getParagraphCount() - 1;
    // The keys are taken first: a paragraph's composition may spell-check it, and that may enter keys.
    const std::vector<int> keys = dirtyIndexes.indexes();
    first = INT_MAX;
    last = -1;
    const bool continuous = !parentControl->isPageViewMode();
    for (const int key : keys) {
        if (key < 0 || key > lastIndex)
            continue;
        FTParagraph* paragraph = getParagraph(key);
        const int linesBefore = paragraph->getLineCount();
        const double heightBefore = paragraph->getHeight(true);
        if (paragraph->isDirty())
            parentControl->beforeComposingParagraph(*paragraph);
        {
            ComposingParagraph marker(composingParagraph, continuous ? key : -1);
            paragraph->composeLines();
        }
        if (paragraph->getLineCount() != linesBefore || paragraph->getHeight(true) != heightBefore)
            changed = true;
        const int index = paragraph->getAbsoluteIndex();
        first = std::min(first, index);
        last = std::max(last, index);
    }
    dirtyIndexes.clear();
    unflaggedForSpelling.clear();
    layoutOnly.clear();
    if (first == INT_MAX)
        first = 0;
    if (last == -1)
        last = first;
}

// ---- the continuous page ----

void FTDocument::composeNormalViewPages() {
    inPlaceFirst = -1;
    inPlaceLast = -1;
    if (dirtyIndexes.empty())
        return;
    int first = 0;
    int last = 0;
    bool changed = false;
    composeParagraphs(first, last, changed);
    composeNormalProxies(first, last);

    // When the page still has a slot for every paragraph, the composed paragraphs' new slices go
    // into the slots their old ones left, instead of rebuilding a page of every paragraph.
    const std::shared_ptr<FTPage> page = pages.size() == 1 ? pages.front() : nullptr;
    bool inPlace = page && page->getAbsolutePage() == 0 && page->getParagraphCount() == getParagraphCount();
    for (int i = first; inPlace && i <= last; ++i) {
        FTParagraph* paragraph = getParagraph(i);
        if (paragraph->getProxyItemCount() != 1) {
            inPlace = false;
            break;
        }
        FTParagraphProxy* slice = paragraph->getProxyItem(0)->asProxy();
        FTParagraphProxy* present = page->getSlot(i);
        if (present == slice)
            continue;
        if (present) {
            inPlace = false;
            break;
        }
        inPlace = page->fillSlot(i, slice);
    }
    if (inPlace && page->getVacantSlotCount() == 0) {
        inPlaceFirst = first;
        inPlaceLast = last;
        return;
    }
    composeNormalPages();
}

void FTDocument::composeNormalProxies(int first, int last) {
    for (int i = std::max(first, 0); i <= last && i < getParagraphCount(); ++i) {
        FTParagraph* paragraph = getParagraph(i);
        // A paragraph between the composed ones that kept its slice of all its lines keeps it: between
        // the two ends of an Undo stand the whole paragraphs it put back.
        if (paragraph->getProxyItemCount() == 1) {
            const FTParagraphProxy* slice = paragraph->getProxyItem(0)->asProxy();
            if (!slice->holdsPlace() && slice->getLineStart() == 0 &&
                slice->getLineEnd() == paragraph->getLineCount() - 1)
                continue;
        }
        ComposingParagraph marker(composingParagraph, i);
        paragraph->addFullProxy(0, FTParagraphProxy::kNoPlace);
    }
}

void FTDocument::composeNormalPages() {
    for (const auto& page : pages)
        page->clear();
    pages.clear();
    auto page = std::make_shared<FTPage>(parentControl);
    page->setAbsolutePage(0);
    pages.push_back(page);
    for (const auto& paragraph : paragraphs) {
        if (paragraph->getProxyItemCount() > 0)
            page->addParagraph(paragraph->getProxyItem(0)->asProxy());
    }
}

// ---- the page list ----

std::shared_ptr<FTPage> FTDocument::addNewPage(int pageIndex, bool flag) {
    const int lastPage = getNumberOfPages() - 1;
    if (flag || pageIndex < 1 || pageIndex > lastPage) {
        if (pageIndex > lastPage) {
            std::shared_ptr<FTPage> page = parentControl->callNewPage();
            if (!page)
                page = std::make_shared<FTPage>(parentControl);
            page->setAbsolutePage(getNumberOfPages());
            pages.push_back(page);
            return page;
        }
        const std::shared_ptr<FTPage> page = pages[static_cast<size_t>(pageIndex)];
        page->clear();
        return page;
    }
    // A page that already begins with the line that follows the page before it can stay as it is.
    const std::shared_ptr<FTPage> page = pages[static_cast<size_t>(pageIndex)];
    if (FTParagraphProxy* slice = page->getParagraph(page->getParagraphCount() - 1)) {
        if (FTParagraph* paragraph = slice->getParent()) {
            FTLine* next = paragraph->getLine(slice->getLineEnd() + 1);
            if (!next) {
                if (FTParagraph* following = getParagraph(paragraph->getAbsoluteIndex() + 1))
                    next = following->getLine(0);
            }
            const std::shared_ptr<FTPage> after = getPage(pageIndex + 1);
            if (next && after && next->getId() == after->getFirstLineId())
                return nullptr;
        }
    }
    page->clear();
    return page;
}

void FTDocument::clearPages() {
    for (const auto& page : pages)
        page->clear();
    pages.clear();
}

void FTDocument::clearParagraphProxies() {
    for (const auto& paragraph : paragraphs)
        paragraph->clearProxies(-1);
}

std::shared_ptr<FTPage> FTDocument::getPage(int index) const {
    if (index < 0 || index >= getNumberOfPages())
        return nullptr;
    return pages[static_cast<size_t>(index)];
}

int FTDocument::getLineCount() const {
    int sum = 0;
    for (const auto& paragraph : paragraphs)
        sum += paragraph->getLineCount();
    return sum;
}

void FTDocument::removeProxyFromPage(int page, int proxyId, int paragraphIndex) {
    const std::shared_ptr<FTPage> target = getPage(page);
    if (!target)
        return;
    // While the continuous page is recomposed, the paragraph being composed stands at its own index:
    // its slot is emptied for the new slice rather than closed up.
    if (composingParagraph >= 0 && target->vacateSlot(composingParagraph, proxyId))
        return;
    // On the continuous page a paragraph's slice stands in the slot of the paragraph's index.
    target->removeProxy(proxyId, parentControl->isPageViewMode() ? -1 : paragraphIndex);
}

FTParagraphProxy* FTDocument::getFirstProxyOnPage(int page) const {
    const std::shared_ptr<FTPage> target = getPage(page);
    return target ? target->getParagraph(0) : nullptr;
}

// ---- page view ----

void FTDocument::composePageViewPages() {
    int first = 0;
    int last = 0;
    bool changed = false;
    auto firstPageOf = [](FTParagraph* paragraph) {
        return paragraph && paragraph->getProxyItemCount() > 0 ? paragraph->getFirstProxyPage() : 0;
    };
    auto lastPageOf = [](FTParagraph* paragraph) {
        return paragraph && paragraph->getProxyItemCount() > 0 ? paragraph->getLastProxyPage() : 0;
    };
    if (allPagesDirty) {
        allPagesDirty = false;
        if (!dirtyIndexes.empty())
            composeParagraphs(first, last, changed);
        else
            last = -1;
        changed = true;
        placeSlices(first, last, true);
    } else if (!dirtyIndexes.empty()) {
        composeParagraphs(first, last, changed);
        placeSlices(first, last, changed);
    } else {
        return;
    }
    // Placing stopped where the slices below stood as they stand again: the pages past that one keep
    // their lists.
    const bool toTheEnd = placedThrough >= getParagraphCount() - 1;
    composePagePages(std::max(firstPageOf(getParagraph(first)) - 2, 0),
                     lastPageOf(getParagraph(placedThrough)) + 2, changed && toTheEnd);
}

void FTDocument::composePageProxies(int first, int last, bool toTheEnd) {
    placeSlices(first, toTheEnd ? getParagraphCount() - 1 : last, toTheEnd);
}

void FTDocument::placeSlices(int first, int lastComposed, bool toTheEnd) {
    const double room = getMarginHeight() * 72.0;
    const int last = toTheEnd ? getParagraphCount() - 1 : lastComposed;
    first = std::max(first, 0);
    // Placement continues below the last slice of the paragraph before; a paragraph before that has
    // no slice (nothing placed it yet) is placed too.
    while (first > 0 && getParagraph(first - 1)->getProxyItemCount() == 0)
        --first;
    int page = 0;
    double y = 0.0;
    if (first > 0) {
        FTParagraph* before = getParagraph(first - 1);
        FTParagraphProxy* slice = before->getProxyItem(before->getProxyItemCount() - 1)->asProxy();
        page = slice->getPage();
        // Exactly where placing the whole document went on below that paragraph, so that a
        // placement that starts here gives the pages a placement from the start gives.
        y = slice->getFollowingPosition();
        if (y < 0.0) {
            const double position = slice->getComposePosition();
            y = position + slice->getHeight(position > 0, 1.0);
        }
    }
    // The slices below the composed paragraphs were placed by an earlier pass for the same room: where
    // one of them stands where this pass would place it, every later one does too.
    const bool sameRoom = room == placedRoom;
    placedRoom = room;
    placedThrough = last;

    for (int i = first; i <= last && i < getParagraphCount(); ++i) {
        FTParagraph* paragraph = getParagraph(i);
        bool withSpace = true;
        int startPage = page;
        double startY = y;
        if (paragraph->getPageBreak()) {
            ++startPage;
            startY = 0.0;
            withSpace = false;
        }
        const int after = i > 0 ? getParagraph(i - 1)->getId() : -1;
        if (lastComposed >= 0 && i > lastComposed && sameRoom && paragraph->getProxyItemCount() > 0) {
            FTParagraphProxy* placed = paragraph->getProxyItem(0)->asProxy();
            if (placed->getPage() == startPage && placed->getComposePosition() == startY &&
                placed->getPlacedAfter() == after && placed->getPlacedAtBreak() == !withSpace) {
                placedThrough = i - 1;
                return;
            }
        }
        page = startPage;
        y = startY;
        const double h = paragraph->getHeight(withSpace);
        if (y + h <= room) {
            // A paragraph that had one slice of all its lines keeps it, moved to its new place; a slice
            // made for the continuous page has no place to move and gives way to a new one.
            FTParagraphProxy* whole = nullptr;
            if (paragraph->getProxyItemCount() == 1) {
                FTParagraphProxy* only = paragraph->getProxyItem(0)->asProxy();
                if (only->holdsPlace() && only->getLineStart() == 0 &&
                    only->getLineEnd() == paragraph->getLineCount() - 1)
                    whole = only;
            }
            if (whole) {
                whole->setPage(page);
                whole->setComposePosition(y);
            } else {
                paragraph->addFullProxy(page, y);
                whole = paragraph->getProxyItem(0)->asProxy();
            }
            y += h;
            whole->setFollowingPosition(y);
            whole->setPlacedAfter(after, !withSpace);
            continue;
        }
        paragraph->clearProxies(-1);

        // The paragraph does not fit whole: the lines that fit stay here, the rest runs on over the
        // next pages. A line taller than a whole page gets a page of its own; no line is left out.
        int firstLine = 0;
        int lastLine = 0;
        if (paragraph->getProxyLines(static_cast<int>(room - y), firstLine, lastLine, true)) {
            paragraph->addPartialProxy(page, firstLine, lastLine, y);
        } else if (y > 0.0) {
            ++page;
            y = 0.0;
            if (paragraph->getProxyLines(static_cast<int>(room), firstLine, lastLine, true)) {
                // Placed again from the top of the new page.
                --i;
                continue;
            }
            paragraph->addPartialProxy(page, 0, 0, 0.0);
        } else {
            // At the top of a page already: the first line is taller than the page and stays here.
            paragraph->addPartialProxy(page, 0, 0, 0.0);
        }
        while (true) {
            if (paragraph->getProxyLines(static_cast<int>(room), firstLine, lastLine, false)) {
                ++page;
                paragraph->addPartialProxy(page, firstLine, lastLine, 0.0);
                continue;
            }
            FTParagraphProxy* tail = paragraph->getProxyItem(paragraph->getProxyItemCount() - 1)->asProxy();
            const int next = tail->getLineEnd() + 1;
            if (next >= paragraph->getLineCount())
                break;
            ++page;
            paragraph->addPartialProxy(page, next, next, 0.0);
        }
        FTParagraphProxy* tail = paragraph->getProxyItem(paragraph->getProxyItemCount() - 1)->asProxy();
        const double position = tail->getComposePosition();
        y = position + tail->getHeight(position > 0, 1.0);
        tail->setFollowingPosition(y);
        paragraph->getProxyItem(0)->asProxy()->setPlacedAfter(after, !withSpace);
    }
}

void FTDocument::composePagePages(int firstPage, int lastPage, bool goOn) {
    firstPage = std::max(firstPage, 0);
    auto makePagesTo = [this](int index) {
        while (getNumberOfPages() <= index) {
            auto page = std::make_shared<FTPage>(parentControl);
            page->setAbsolutePage(getNumberOfPages());
            pages.push_back(page);
        }
    };
    const int start = findStartParagraph(firstPage);
    makePagesTo(firstPage);
    int current = firstPage;
    pages[static_cast<size_t>(current)]->clear();

    bool stop = false;
    for (int i = start; i < getParagraphCount() && !stop; ++i) {
        FTParagraph* paragraph = getParagraph(i);
        for (int k = 0; k < paragraph->getProxyItemCount(); ++k) {
            FTParagraphProxy* slice = paragraph->getProxyItem(k)->asProxy();
            const int e = slice->getPage();
            if (e < current)
                continue;
            if (e > current) {
                if (e >= getNumberOfPages()) {
                    makePagesTo(e);
                } else if (e > lastPage && !goOn) {
                    // Page numbers grow through the document: every later slice lies further on,
                    // on pages that keep their lists.
                    stop = true;
                    break;
                }
                // The page is full; pages passed over hold nothing in the new layout.
                pages[static_cast<size_t>(current)]->fitSlices();
                for (int skipped = current + 1; skipped <= e; ++skipped) {
                    pages[static_cast<size_t>(skipped)]->clear();
                    if (skipped < e)
                        pages[static_cast<size_t>(skipped)]->fitSlices();
                }
                current = e;
            }
            pages[static_cast<size_t>(current)]->addParagraph(slice);
        }
    }
    pages[static_cast<size_t>(current)]->fitSlices();

    FTParagraph* lastParagraph = getParagraph(getParagraphCount() - 1);
    if (lastParagraph && lastParagraph->getProxyItemCount() > 0) {
        const int lastUsed = lastParagraph->getLastProxyPage();
        while (getNumberOfPages() - 1 > lastUsed) {
            pages.back()->clear();
            pages.pop_back();
        }
    }
}

int FTDocument::findStartParagraph(int page) const {
    int low = 0;
    int high = getParagraphCount() - 1;
    int middle = 0;
    while (low <= high) {
        middle = (low + high) / 2;
        FTParagraph* paragraph = getParagraph(middle);
        if (paragraph->hasPageProxy(page))
            break;
        // A paragraph without slices tells nothing; the search goes lower, which only starts the
        // scan earlier.
        if (paragraph->getProxyItemCount() == 0 || page < paragraph->getFirstProxyPage())
            high = middle - 1;
        else
            low = middle + 1;
    }
    int index = middle;
    while (index >= 0 && getParagraph(index)->hasPageProxy(page))
        --index;
    return std::max(index, 0);
}

void FTDocument::composePartial() {
    int first = 0;
    int last = 0;
    bool changed = false;
    composeParagraphs(first, last, changed);
    composePageProxies(0, getParagraphCount() - 1, changed);
    FTParagraph* lastParagraph = getParagraph(getParagraphCount() - 1);
    const int lastPage =
        lastParagraph && lastParagraph->getProxyItemCount() > 0 ? lastParagraph->getLastProxyPage() : 0;
    composePagePages(0, lastPage, changed);
}

// ---- dirty marking by view ----

void FTDocument::markAllVisibleParagraphsDirty(int pagesBefore, int pagesAfter) {
    const int top = std::abs(parentControl->getYDisplayPosition());
    if (parentControl->isPageViewMode()) {
        const int firstVisible = findVisiblePage(top);
        const int lastVisible = findVisiblePage(top + parentControl->getDisplayHeight());
        const int from = std::max(firstVisible - pagesBefore, 0);
        const int to = std::min(lastVisible + pagesAfter, getNumberOfPages() - 1);
        for (int i = from; i <= to; ++i)
            pages[static_cast<size_t>(i)]->markAllParagraphsDirty();
        return;
    }
    if (const std::shared_ptr<FTPage> page = getPage(0))
        page->markVisibleNormalModeParagraphsDirty();
}

void FTDocument::markDirtySelectedParagraphs() {
    int first = 0;
    int last = 0;
    getSelectedParagraphIndexes(first, last);
    for (int i = std::max(first, 0); i <= last && i < getParagraphCount(); ++i)
        getParagraph(i)->makeDirty();
}

// ---- composition in slices ----

namespace {

// What a paragraph costs a slice beside its characters: a paragraph of none is composed too.
constexpr int kParagraphCharacters = 16;

} // namespace

FTPage* FTDocument::slottedPage() const {
    if (pages.size() != 1 || parentControl->isPageViewMode())
        return nullptr;
    FTPage* page = pages.front().get();
    if (page->getAbsolutePage() != 0 || page->getParagraphCount() != getParagraphCount())
        return nullptr;
    return page;
}

void FTDocument::stopWaiting() {
    if (pending.empty())
        return;
    pending.forEach([this](int index) { dirtyIndexes.insert(index); });
    pending.clear();
    dormant.clear();
}

bool FTDocument::composeWithinBudget() {
    if (compositionBudget <= 0)
        return false;
    checkFirstParagraph();
    FTPage* page = slottedPage();
    if (!page)
        return false;
    // The paragraphs marked since the last composition: those whose lines still hold their text or
    // that have none may wait; the others are composed now.
    std::vector<int> now;
    std::vector<int> later;
    long long laterCharacters = 0;
    const int lastIndex = getParagraphCount() - 1;
    dirtyIndexes.forEach([&](int index) {
        if (index > lastIndex)
            return;
        const bool layoutOnlyHere = layoutOnly.contains(index);
        const FTParagraph* paragraph = layoutOnlyHere ? nullptr : getParagraph(index);
        if (layoutOnlyHere || paragraph->getLineCount() == 0) {
            later.push_back(index);
            // Once past the budget the sum need not be known: the paragraphs of a new width, scattered over
            // the heap, are not each looked at here.
            if (laterCharacters <= compositionBudget)
                laterCharacters += getParagraph(index)->getLength() + kParagraphCharacters;
        } else {
            now.push_back(index);
        }
    });
    if (pending.empty() && laterCharacters <= compositionBudget)
        return false;

    if (!page->positionsMatchDisplay())
        page->computePositions();
    dirtyIndexes.clear();
    for (const int index : later)
        pending.insert(index);
    // Those in the span given wait until shown or read, the others as any other: a new width, which sets
    // every paragraph waiting and none of them so, does not go through them twice.
    if (dormantFirst >= 0 || !dormant.empty()) {
        for (const int index : later) {
            if (index >= dormantFirst && index <= dormantLast)
                dormant.insert(index);
            else
                dormant.erase(index);
        }
    }
    // Every paragraph asks again whether it waits when it is read: the waiting ones are not each touched,
    // which at a new width of a long text are all of them.
    if (!later.empty())
        countParagraphsSetWaiting();
    for (const int index : now)
        composeInSlot(index, *page);
    // What waits and is read now: the caret's paragraph and the selection's ends, placed by their lines,
    // and what the display shows; the text at the display's top keeps its place.
    const int anchor = shownAnchor();
    FTInsertionOffset start(this);
    FTInsertionOffset end(this);
    getSelectionRange(start, end);
    const FTParagraphServices* caret = insertionPoint->getCurrentParagraph();
    for (const int index : {caret ? caret->getAbsoluteIndex() : 0, start.paragraph, end.paragraph}) {
        if (pending.contains(index)) {
            const double grown = composeInSlot(index, *page);
            if (index < anchor)
                displayShift += FTItemSupport::truncated(grown);
        }
    }
    composeShown();
    // The empty slots of the paragraphs that wait without lines get the height such paragraphs took.
    bool estimated = false;
    for (const int index : later) {
        if (pending.contains(index) && !page->getSlot(index))
            estimated = page->estimateSlot(index, estimatedHeight(*getParagraph(index))) || estimated;
    }
    // Estimates above the display move what it shows.
    if (estimated)
        composeShown();
    int first = 0;
    int shownEnd = -1;
    int top = 0;
    int bottom = 0;
    if (page->shownRange(*this, displayPosition(), first, shownEnd, top, bottom))
        pendingCursor = shownEnd + 1;
    return true;
}

double FTDocument::composeInSlot(int index, FTPage& page) {
    FTParagraph* paragraph = getParagraph(index);
    if (!paragraph)
        return 0.0;
    const double before = page.getSlotHeight(index);
    pending.erase(index);
    dormant.erase(index);
    paragraph->noteNotWaiting(getWaitingCount());
    layoutOnly.erase(index);
    {
        ZoomRestorer zoom(parentControl);
        if (paragraph->isDirty())
            parentControl->beforeComposingParagraph(*paragraph);
        ComposingParagraph marker(composingParagraph, index);
        paragraph->composeLines();
        paragraph->addFullProxy(0, FTParagraphProxy::kNoPlace);
    }
    // As composing every dirty paragraph does, what the composition marked itself is forgotten.
    dirtyIndexes.erase(index);
    unflaggedForSpelling.erase(index);
    page.fillSlot(index, paragraph->getProxyItem(0)->asProxy());
    page.updatePositions(index, index);
    // The length the bar reaches to follows every paragraph composed in its slot, also one that a drawing or
    // a reader composes: the bar fitted after it then ends where the text does, not where the estimate did.
    setNormalViewLength(resolution != 0.0 ? page.getTotalHeight() / resolution : 0.0);

    const int lines = paragraph->getLineCount();
    double lineHeights = 0.0;
    for (int i = 0; i < lines; ++i)
        lineHeights += paragraph->getLine(i)->getHeight(1.0);
    composedMeasures.paragraphs += 1.0;
    composedMeasures.lines += lines;
    composedMeasures.lineHeights += lineHeights;
    composedMeasures.spacing += paragraph->getHeight(true) - lineHeights;
    if (lines > 1) {
        composedMeasures.fullLines += lines - 1;
        composedMeasures.fullLineCharacters += paragraph->getLineLength(0, lines - 2);
    }
    return page.getSlotHeight(index) - before;
}

double FTDocument::estimatedHeight(const FTParagraph& paragraph) const {
    const ComposedMeasures& measures = composedMeasures;
    if (measures.paragraphs <= 0.0 || measures.lines <= 0.0)
        return 0.0;
    double lines = 1.0;
    if (measures.fullLines > 0.0 && measures.fullLineCharacters > 0.0) {
        const double perLine = measures.fullLineCharacters / measures.fullLines;
        lines = std::max(1.0, std::ceil(paragraph.getLength() / perLine));
    }
    const double height =
        measures.spacing / measures.paragraphs + lines * measures.lineHeights / measures.lines;
    return std::floor(std::max(height, 0.0) * parentControl->getDisplayScale());
}

int FTDocument::displayPosition() const {
    return parentControl->getYDisplayPosition() - displayShift;
}

namespace {

// The slice that holds the row of pixels at the top; the first one from the start of the page down (a
// page whose first paragraphs have no height yet stands at its start).
int anchorAt(const FTPage& page, int top) {
    return top <= 0 ? 0 : page.findParagraphIndex(top + 1);
}

} // namespace

int FTDocument::shownAnchor() const {
    const FTPage* page = slottedPage();
    int first = 0;
    int end = 0;
    int top = 0;
    int bottom = 0;
    if (!page ||
        !page->shownRange(*const_cast<FTDocument*>(this), displayPosition(), first, end, top, bottom))
        return 0;
    return anchorAt(*page, top);
}

int FTDocument::takeDisplayShift() {
    return std::exchange(displayShift, 0);
}

void FTDocument::composeShown() {
    composeShownAt(displayPosition(), true);
}

void FTDocument::composeShown(int y) {
    composeShownAt(y, false);
}

void FTDocument::composeShownAt(int y, bool keepTop) {
    if (pending.empty())
        return;
    const LinesHeld held(*this);
    FTPage* page = slottedPage();
    if (!page)
        return;
    if (!page->positionsMatchDisplay())
        page->computePositions();
    int first = 0;
    int end = 0;
    int top = 0;
    int bottom = 0;
    if (!page->shownRange(*this, y, first, end, top, bottom))
        return;
    // Down from the first slice shown, composing on the way: a paragraph composed moves only those
    // below it, so the walk ends two slices past the one that then reaches the display's bottom, as
    // drawing takes them, however far the estimates were off.
    const int anchor = keepTop ? anchorAt(*page, top) : 0;
    const auto compose = [&](int index) {
        const double grown = composeInSlot(index, *page);
        if (index < anchor)
            displayShift += FTItemSupport::truncated(grown);
    };
    const int count = getParagraphCount();
    double reached = page->findParagraphPosition(first);
    int atBottom = -1;
    for (int i = first; i < count; ++i) {
        if (pending.contains(i))
            compose(i);
        reached += page->getSlotHeight(i);
        if (atBottom < 0 && reached >= bottom)
            atBottom = i;
        if (atBottom >= 0 && i >= atBottom + 2)
            break;
    }
    // The drawing's own reckoning of what it shows, now that those slices are composed.
    for (bool composedOne = true; composedOne;) {
        composedOne = false;
        if (!page->shownRange(*this, keepTop ? displayPosition() : y, first, end, top, bottom))
            return;
        for (int i = pending.firstFrom(first); i >= 0 && i <= end; i = pending.firstFrom(i + 1)) {
            compose(i);
            composedOne = true;
        }
    }
}

int FTDocument::composePending(int characters) {
    if (pending.empty())
        return takeDisplayShift();
    const LinesHeld held(*this);
    FTPage* page = compositionBudget > 0 ? slottedPage() : nullptr;
    if (!page) {
        compose();
        return takeDisplayShift();
    }
    if (!page->positionsMatchDisplay())
        page->computePositions();
    // The text at the display's top keeps its place on the display.
    const int anchor = shownAnchor();
    composeShown();
    long long composedCharacters = 0;
    while (composedCharacters < characters && hasPendingParagraphs()) {
        int index = pending.firstFromExcept(pendingCursor, dormant);
        if (index < 0)
            index = pending.firstFromExcept(0, dormant);
        pendingCursor = index + 1;
        composedCharacters += getParagraph(index)->getLength() + kParagraphCharacters;
        const double grown = composeInSlot(index, *page);
        if (index < anchor)
            displayShift += FTItemSupport::truncated(grown);
    }
    return takeDisplayShift();
}

void FTDocument::waitUntilShownOrRead(int first, int last) {
    first = std::max(first, 0);
    if (last < first)
        return;
    for (int i = pending.firstFrom(first); i >= 0 && i <= last; i = pending.firstFrom(i + 1))
        dormant.insert(i);
    dormantFirst = first;
    dormantLast = last;
}

void FTDocument::composeWaitingParagraph(FTParagraph& paragraph) {
    const int index = paragraph.getAbsoluteIndex();
    // A paragraph out of the list, or not waiting (never set waiting, marked again, or every one given up
    // waiting): it need not ask again until paragraphs are set waiting again.
    if (getParagraph(index) != &paragraph || !pending.contains(index)) {
        paragraph.noteNotWaiting(getWaitingCount());
        return;
    }
    if (linesHeld > 0 || composingParagraph >= 0)
        return;
    FTPage* page = slottedPage();
    if (!page) {
        stopWaiting();
        return;
    }
    const LinesHeld held(*this);
    const int anchor = shownAnchor();
    const double grown = composeInSlot(index, *page);
    if (index < anchor)
        displayShift += FTItemSupport::truncated(grown);
}

void FTDocument::composeAround(int index, int height) {
    if (pending.empty() || index < 0 || index >= getParagraphCount())
        return;
    const LinesHeld held(*this);
    FTPage* page = slottedPage();
    if (!page) {
        stopWaiting();
        return;
    }
    if (!page->positionsMatchDisplay())
        page->computePositions();
    const int anchor = shownAnchor();
    const auto compose = [&](int i) {
        if (!pending.contains(i))
            return;
        const double grown = composeInSlot(i, *page);
        if (i < anchor)
            displayShift += FTItemSupport::truncated(grown);
    };
    compose(index);
    double reached = 0.0;
    for (int i = index - 1; i >= 0 && reached <= height; --i) {
        compose(i);
        reached += page->getSlotHeight(i);
    }
    reached = page->getSlotHeight(index);
    for (int i = index + 1; i < getParagraphCount() && reached <= height; ++i) {
        compose(i);
        reached += page->getSlotHeight(i);
    }
}

void FTDocument::prepareRuns(int first, int last) const {
    first = std::max(first, 0);
    last = std::min(last, getParagraphCount() - 1);
    // As composition does it: at scale 1.
    std::optional<ZoomRestorer> zoom;
    for (int i = first; i <= last; ++i) {
        FTParagraph* paragraph = paragraphs[static_cast<size_t>(i)].get();
        if (!paragraph->isDirty())
            continue;
        if (!zoom)
            zoom.emplace(parentControl);
        const std::uint32_t stamp = paragraph->getFollowerStamp();
        parentControl->beforeComposingParagraph(*paragraph);
        // Runs given now are brought into the normal form composing would bring them into first.
        if (paragraph->getFollowerStamp() != stamp)
            paragraph->optimizeParagraph();
    }
}
