#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"

#include <algorithm>

using namespace FTItemKinds;

namespace {

QString withoutLineEndings(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

// ---- inserting ----

void FTParagraph::insertString(int offset, const QString& text) {
    separateTabs();
    length = kUnknownLength;
    updatePositions(false);
    offset = std::clamp(offset, 0, getLength());
    // The characters after the offset stay as they are, moved.
    const int unchanged = getLength() - offset;
    length = kUnknownLength;
    // Text that no run gives a look takes the paragraph's style, as the paragraph's own text reads in.
    if (items.empty())
        addObjectFast(newParagraphStyleRun());

    int i = findItem(offset, true);
    if (i >= getItemCount())
        i = getItemCount() - 1;

    // A caret in front of a tab, picture or marker that opens the paragraph stands before it,
    // not after it.
    const bool inFront = items[i]->isMonolithic() && offset < items[i]->getStartPosition();
    int t = i;
    if (items[i]->isMonolithic() && !inFront) {
        if (i == getItemCount() - 1) {
            auto run = newParagraphStyleRun();
            run->setPosition(items[i]->getEndPosition() + 1);
            items.push_back(run);
        }
        t = i + 1;
    }
    FTStyleRun* run = asRun(items[t]);

    auto insertRunAt = [&](int index, const std::shared_ptr<FTStyleRun>& newRun) {
        newRun->setParagraph(this);
        items.insert(items.begin() + index, newRun);
    };

    if (inFront) {
        // The text looks like the run after the item, or takes the paragraph's style when none follows.
        std::shared_ptr<FTStyleRun> templ;
        if (i + 1 < getItemCount() && isRun(*items[i + 1]))
            templ = std::static_pointer_cast<FTStyleRun>(items[i + 1])->cloneRun();
        else
            templ = newParagraphStyleRun();
        templ->setText(text);
        insertRunAt(i, templ);
    } else if (!run) {
        // Tabs, pictures and markers never take text: it goes into a new run in front of them.
        auto fresh = newParagraphStyleRun();
        fresh->setText(text);
        insertRunAt(t, fresh);
    } else if (run->isHyperlink() && offset == run->getEndPosition()) {
        // Typing at the end of a link never extends the link. An empty run kept there for this
        // text (the typing style, made from the link) gives the text its style and its place: left
        // behind it would stay in the paragraph for good.
        const bool waiting = run->getLength() == 0 && run->isSaved();
        std::shared_ptr<FTStyleRun> templ;
        if (!waiting && t + 1 < getItemCount() && isRun(*items[t + 1]))
            templ = std::static_pointer_cast<FTStyleRun>(items[t + 1]);
        else {
            templ = run->cloneRun();
            templ->setExtra(&FTItemExtras::HyperLink, QString());
        }
        if (!templ->isHyperlink()) {
            auto copy = templ->cloneRun();
            copy->setText(text);
            if (waiting)
                items.erase(items.begin() + t);
            insertRunAt(waiting ? t : t + 1, copy);
        } else {
            unshareRuns(t, t);
            run->insertText(offset, text);
        }
    } else if (run->isHyperlink() && offset < run->getStartPosition()) {
        // In front of a link's first character: the text does not join the link but stands in a
        // new run before it, looking like the run after the link or like the link without target.
        std::shared_ptr<FTStyleRun> templ;
        if (t + 1 < getItemCount() && isRun(*items[t + 1]) && !asRun(items[t + 1])->isHyperlink())
            templ = std::static_pointer_cast<FTStyleRun>(items[t + 1])->cloneRun();
        else {
            templ = run->cloneRun();
            templ->setExtra(&FTItemExtras::HyperLink, QString());
        }
        templ->setText(text);
        insertRunAt(t, templ);
    } else {
        unshareRuns(t, t);
        run->insertText(offset, text);
    }
    makeDirtyFrom(offset, unchanged);
}

void FTParagraph::insertTabCharacter(int offset) {
    separateTabs();
    length = kUnknownLength;
    updatePositions(false);
    offset = std::clamp(offset, 0, getLength());
    // The characters after the offset stay as they are, moved.
    const int unchanged = getLength() - offset;
    length = kUnknownLength;

    int n = 0;
    if (!items.empty()) {
        const int i = std::min(findItem(offset, false), getItemCount() - 1);
        n = items[i]->isMonolithic() && offset >= items[i]->getStartPosition() ? i + 1 : i;
    }
    if (n < getItemCount()) {
        FTObject& target = *items[n];
        if (isPicture(target)) {
            auto run = newParagraphStyleRun();
            items.insert(items.begin() + n, run);
        } else if (isRun(target)) {
            splitItem(n, offset - target.getStartPosition() + 2);
            ++n;
        }
    }
    auto tab = std::make_shared<FTTab>(parentControl, true);
    tab->setParagraph(this);
    items.insert(items.begin() + std::min(n, getItemCount()), tab);
    n = std::min(n, getItemCount() - 1);

    auto follower = newParagraphStyleRun();
    for (int j = n; j >= 0; --j) {
        if (FTStyleRun* before = asRun(items[j])) {
            before->copyStyleData(*follower);
            break;
        }
    }
    items.insert(items.begin() + std::min(n + 1, getItemCount()), follower);
    makeDirtyFrom(offset, unchanged);
    makeSpellingDirty();
}

void FTParagraph::insertObjects(int offset, const ItemList& objects) {
    separateTabs();
    length = kUnknownLength;
    updatePositions(false);
    offset = std::clamp(offset, 0, getLength());
    // The characters after the offset stay as they are, moved.
    const int unchanged = getLength() - offset;
    length = kUnknownLength;

    int n = 0;
    FTObject* target = nullptr;
    const int i = findItem(offset, true);
    if (i >= 0) {
        // Past a tab, picture or marker, unless the caret stands in front of one that opens the
        // paragraph.
        n = (i < getItemCount() && items[i]->isMonolithic() && offset >= items[i]->getStartPosition()) ? i + 1
                                                                                                       : i;
        if (n >= getItemCount()) {
            n = getItemCount();
            target = items.back().get();
        } else {
            target = items[n].get();
        }
    }
    if (target) {
        if (isPicture(*target) || isTab(*target)) {
            items.insert(items.begin() + n, newParagraphStyleRun());
        } else if (n < getItemCount()) {
            // A style run is cut at the offset; a marker (or any other item) is passed over.
            if (isRun(*target))
                splitItem(n, offset - target->getStartPosition() + 2);
            ++n;
        }
    }
    // The objects go in with one move of the items after them: an import of thousands of runs must not
    // shift the rest of the paragraph once for each.
    const bool allowPictures = picturesAllowed();
    ItemList taken;
    taken.reserve(objects.size());
    for (const ItemPtr& object : objects) {
        if (!object || (isPicture(*object) && !allowPictures))
            continue;
        object->setParagraph(this);
        taken.push_back(object);
    }
    items.insert(items.begin() + std::min(n, getItemCount()), std::make_move_iterator(taken.begin()),
                 std::make_move_iterator(taken.end()));
    if (items.empty())
        addObjectFast(newParagraphStyleRun());
    makeDirtyFrom(offset, unchanged);
}

void FTParagraph::insertObject(int itemIndex, const ItemPtr& object, bool refreshPositions) {
    if (!object || (isPicture(*object) && !picturesAllowed()))
        return;
    object->setParagraph(this);
    items.insert(items.begin() + std::clamp(itemIndex, 0, getItemCount()), object);
    positionsChanged = true;
    if (refreshPositions)
        updatePositions(false);
    makeDirty();
    makeSpellingDirty();
}

void FTParagraph::insertPicture(int offset, const std::shared_ptr<FTPicture>& picture) {
    separateTabs();
    if (!picture || !picturesAllowed())
        return;
    length = kUnknownLength;
    updatePositions(false);
    const int total = getLength();

    int n = 0;
    FTObject* target = nullptr;
    if (items.empty()) {
        n = 0;
    } else if (offset < 1) {
        n = 0;
        target = items.front().get();
    } else if (offset > total) {
        n = getItemCount();
        target = items.back().get();
    } else {
        const int i = std::min(findItem(offset, false), getItemCount() - 1);
        n = items[i]->isMonolithic() && offset >= items[i]->getStartPosition() ? i + 1 : i;
        if (n < getItemCount())
            target = items[n].get();
        else
            n = getItemCount();
    }
    if (target) {
        if (isPicture(*target) || isTab(*target)) {
            items.insert(items.begin() + n, newParagraphStyleRun());
        } else {
            if (n < getItemCount() && isRun(*target))
                splitItem(n, offset - target->getStartPosition() + 2);
            ++n;
        }
    }
    picture->setParagraph(this);
    items.insert(items.begin() + std::min(n, getItemCount()), picture);
    positionsChanged = true;
    updatePositions(false);
    makeDirtyFrom(std::clamp(offset, 0, total), total - std::clamp(offset, 0, total));
}

void FTParagraph::insertPicture(int offset, const QImage& picture) {
    if (!picturesAllowed())
        return;
    insertPicture(offset, std::make_shared<FTPicture>(parentControl, picture, true, false));
}

void FTParagraph::splitItem(int itemIndex, int cut) {
    if (itemIndex < 0 || itemIndex >= getItemCount())
        return;
    if (FTStyleRun* run = asRun(items[itemIndex])) {
        cut = std::max(cut, 1);
        auto copy = run->cloneRun();
        copy->deleteLeft(cut);
        if (copy->getLength() > 0 && cut <= run->getLength()) {
            unshareRuns(itemIndex, itemIndex);
            run->deleteRight(cut - 1);
            copy->setParagraph(this);
            items.insert(items.begin() + itemIndex + 1, copy);
            // The two parts must carry their own positions before anyone looks them up again.
            positionsChanged = true;
        }
    }
    updatePositions(false);
}

int FTParagraph::findAndSplitSegment(int position) {
    separateTabs();
    updatePositions(false);
    int i, k;
    findRunItem(position, i, k);
    if (i < 0)
        return getItemCount();
    splitItem(i, k);
    return i + 1;
}

// ---- appending ----

void FTParagraph::addObject(const ItemPtr& object) {
    if (!appendObject(object))
        return;
    makeDirty();
    makeSpellingDirty();
}

bool FTParagraph::appendObject(const ItemPtr& object) {
    if (!object)
        return false;
    if (items.size() >= 2 && object->getLength() <= 0 && !isMarker(*object))
        return false;
    if (isPicture(*object) && !picturesAllowed())
        return false;
    length = kUnknownLength;
    positionsChanged = true;
    FTStyleRun* run = asRun(object);
    if (run)
        run->removeLineEndings();
    if (run && !items.empty()) {
        // The paragraph's text changes as much as by an append.
        if (FTStyleRun* last = asRun(items.back()); last && run->isSameStyle(*last)) {
            unshareRuns(getItemCount() - 1, getItemCount() - 1);
            last->appendText(run->getText(false));
            return true;
        }
    }
    addObjectFast(object);
    return true;
}

void FTParagraph::addObjectFast(const ItemPtr& object) {
    // A list indented by hundreds of tabs would hold an item for each of them.
    if (const FTTab* tab = asTab(object.get()); tab && !items.empty()) {
        if (FTTab* last = asTab(items.back().get()); last && last->canTakeIn(*tab)) {
            unshareRuns(getItemCount() - 1, getItemCount() - 1);
            last->takeIn(tab->getTabCount());
            for (int k = 1; k <= tab->getTabCount(); ++k)
                last->setTabPosition(last->getTabCount() - tab->getTabCount() + k, tab->getTabPosition(k));
            positionsChanged = true;
            return;
        }
    }
    object->setParagraph(this);
    items.push_back(object);
}

void FTParagraph::addTabFast(FTControlServices* control) {
    // Without a new item where the tabs that end the paragraph take it in: a tab made on the stack tells
    // whether the new one would join them.
    if (FTTab* last = items.empty() ? nullptr : asTab(items.back().get());
        last && items.back().use_count() == 1 && last->canTakeIn(FTTab(control, false))) {
        last->takeIn(1);
        positionsChanged = true;
        return;
    }
    addObjectFast(std::make_shared<FTTab>(control, true));
}

void FTParagraph::addObjects(const ItemList& objects) {
    length = kUnknownLength;
    // Marked once for all: marking the paragraph at every item told its document as often, which cost a
    // Replace All that cuts a long paragraph a good part of its time.
    bool appended = false;
    for (const auto& object : objects)
        appended = appendObject(object) || appended;
    makeDirty();
    if (appended)
        makeSpellingDirty();
    updatePositions(false);
}

void FTParagraph::addParagraph(const FTParagraph& other) {
    // The other paragraph's items become this one's, to be changed in place here; its lines keep
    // copies of the runs they share.
    if (&other != this)
        other.unshareRuns(0, other.getItemCount() - 1);
    // A snapshot: the other paragraph may be this one.
    const ItemList theirs = other.items;
    // Joining changes nothing in front of this paragraph's end: its lines up to there can stay.
    const int end = getLength();
    bool appended = false;
    for (const auto& item : theirs)
        appended = appendObject(item) || appended;
    updatePositions(false);
    makeDirtyFrom(end);
    if (appended)
        makeSpellingDirty();
}

void FTParagraph::addText(const QString& text, int /*length*/) {
    // The run's length is always its text's own: a length given apart from the text could only
    // disagree with it once the line endings are gone.
    const QString clean = withoutLineEndings(text);
    const auto style = documentParagraphStyle(pa->paragraphStyle);
    if (!clean.contains(QLatin1Char('\t'))) {
        // Most lines hold no tab and go on the run of their style that ends the paragraph (a new
        // paragraph's own empty run), as addObject would put them: a run on the stack tells the style,
        // and no run is made on the heap only to be dropped.
        FTStyleRun probe(parentControl, false);
        if (style)
            probe.updateWithStyle(style.get());
        if (FTStyleRun* last = items.empty() ? nullptr : asRun(items.back());
            last && probe.isSameStyle(*last)) {
            if (clean.isEmpty() && items.size() >= 2)
                return;
            length = kUnknownLength;
            positionsChanged = true;
            last->appendText(clean);
            makeDirty();
            makeSpellingDirty();
            return;
        }
    }
    auto run = std::make_shared<FTStyleRun>(parentControl, clean, true);
    if (style)
        run->updateWithStyle(style.get());
    if (!clean.contains(QLatin1Char('\t'))) {
        addObject(run);
        return;
    }
    // The pieces between the tabs as splitOnTabs cuts them, but without the empty ones that addObject
    // refuses (any behind the paragraph's second item): tabs side by side, hundreds of them indenting a
    // list, would each make a run only to drop it. The paragraph is marked once at the end: marking it at
    // every item goes over all its items each time, which made opening a long row of tab-separated cells
    // take time growing with the square of its length.
    bool appended = false;
    qsizetype start = 0;
    while (true) {
        const qsizetype tab = clean.indexOf(QLatin1Char('\t'), start);
        const qsizetype end = tab < 0 ? clean.size() : tab;
        if (end > start || items.size() < 2) {
            auto piece = run->cloneRun();
            piece->setText(start == 0 && tab < 0 ? clean : clean.mid(start, end - start), -1);
            appended = appendObject(piece) || appended;
        }
        if (tab < 0)
            break;
        // The tabs side by side here go in as one item.
        qsizetype after = tab + 1;
        while (after < clean.size() && clean.at(after) == QLatin1Char('\t'))
            ++after;
        auto tabs = std::make_shared<FTTab>(parentControl, true);
        tabs->takeIn(static_cast<int>(after - tab - 1));
        appended = appendObject(tabs) || appended;
        start = after;
    }
    if (appended) {
        makeDirty();
        makeSpellingDirty();
    }
}

// ---- deleting and cutting ----

void FTParagraph::deleteCharacter(int position) {
    separateTabs();
    updatePositions(false);
    const int total = getLength();
    position = std::min(position, total);
    if (position < 1 || items.empty())
        return;
    length = kUnknownLength;
    int i = findItem(position, false);
    if (i >= getItemCount())
        i = getItemCount() - 1;
    FTObject& item = *items[i];
    if (isRun(item)) {
        if (item.getStartPosition() <= position && position <= item.getEndPosition()) {
            unshareRuns(i, i);
            item.deleteText(position);
        }
    } else {
        items.erase(items.begin() + i);
    }
    makeDirtyFrom(position - 1, total - position);
    makeSpellingDirty();
}

void FTParagraph::deleteSegment(int first, int last) {
    separateTabs();
    updatePositions(false);
    first = std::max(first, 0);
    last = std::min(last, getLength());
    if (last < std::max(first, 1))
        return;
    int i1, k1, i2, k2;
    findRunItem(first, i1, k1);
    findRunItem(last, i2, k2);
    if (i1 < 0 || i2 < 0 || items.empty())
        return;

    // The runs between the ends are only dropped: a line holding one keeps it as it is.
    unshareRuns(i1, i1);
    unshareRuns(i2, i2);
    if (i1 == i2) {
        if (FTStyleRun* run = asRun(items[i1]))
            run->deleteMid(std::max(k1, 1), k2);
        else
            items.erase(items.begin() + i1);
    } else {
        // A tab or picture at an end gives way to an empty run that the text typed there goes into: in the
        // paragraph's style, as the paragraph's own text reads in, not in a run's built-in look.
        if (FTStyleRun* run = asRun(items[i1]))
            run->deleteRight(std::max(k1 - 1, 0));
        else
            items[i1] = newParagraphStyleRun();
        if (FTStyleRun* run = asRun(items[i2]))
            run->deleteLeft(k2 + 1);
        else
            items[i2] = newParagraphStyleRun();
        items.erase(items.begin() + i1 + 1, items.begin() + i2);
    }
    reset();
    // Items went or changed length: the positions must be worked out again before the next lookup.
    positionsChanged = true;
    if (getLength() > 0)
        makeSpellingDirty();
    else
        spellingDirty = false;
}

FTParagraph::ItemList FTParagraph::getLeftOvers(int position) {
    separateTabs();
    updatePositions(false);
    ItemList result;
    int i, k;
    findRunItem(position, i, k);
    if (i < 0 || i >= getItemCount()) {
        // A paragraph started at the end goes on in the style of the last text, also when a tab
        // or a picture closes the paragraph: its run is empty.
        const auto last = std::find_if(items.rbegin(), items.rend(),
                                       [](const std::shared_ptr<FTObject>& item) { return isRun(*item); });
        if (last != items.rend()) {
            auto copy = asRun(*last)->cloneRun();
            copy->setText(QString(), 0);
            result.push_back(copy);
        } else {
            result.push_back(newParagraphStyleRun());
        }
        return result;
    }
    // The run cut here changes in place and the items after it go to the new paragraph.
    unshareRuns(i, getItemCount() - 1);
    if (FTStyleRun* run = asRun(items[i])) {
        if (i > 0 && k == 1 && isRun(*items[i - 1])) {
            auto before = asRun(items[i - 1])->cloneRun();
            before->setText(QString(), 0);
            result.push_back(before);
        }
        auto copy = run->cloneRun();
        copy->deleteLeft(k);
        result.push_back(copy);
        run->deleteRight(std::max(k - 1, 0));
        result.insert(result.end(), items.begin() + i + 1, items.end());
        clearItems(i);
    } else {
        result.insert(result.end(), items.begin() + i, items.end());
        clearItems(i - 1);
    }
    makeDirtyFrom(position - 1);
    return result;
}

void FTParagraph::setOnlyItem(const ItemPtr& item) {
    clearItems(-1);
    addObjectFast(item);
    updatePositions(true);
    makeDirty();
}

void FTParagraph::clearItems(int lastKept) {
    forgetText();
    if (lastKept < getItemCount() - 1) {
        items.resize(static_cast<size_t>(std::max(lastKept + 1, 0)));
        // A length kept from before would count items that are gone.
        length = kUnknownLength;
        positionsChanged = true;
    }
}

// ---- normal form ----

bool FTParagraph::emptyRunDropped(const FTStyleRun& run, const FTStyleRun* previous, const FTStyleRun* next,
                                  bool pictureBefore, bool pictureAfter, bool first, bool last) {
    return (previous && next) || (previous && previous->isSameStyle(run)) ||
           (next && next->isSameStyle(run)) || (pictureBefore && next) || (previous && pictureAfter) ||
           (first && next) || (last && previous);
}

void FTParagraph::optimizeParagraph() {
    std::shared_ptr<FTStyleRun> fallback;
    for (const auto& item : items) {
        if (isRun(*item)) {
            fallback = std::static_pointer_cast<FTStyleRun>(item);
            break;
        }
    }
    if (!fallback && items.empty())
        fallback = newParagraphStyleRun();

    // Empty runs that stand beside text or pictures carry nothing.
    const int lastAtStart = getItemCount() - 1;
    for (int idx = lastAtStart; idx >= 0; --idx) {
        if (idx >= getItemCount() || !isDroppableEmptyRun(*items[idx]))
            continue;
        FTStyleRun& x = *asRun(items[idx]);
        FTObject* prev = idx > 0 ? items[idx - 1].get() : nullptr;
        FTObject* next = idx + 1 < getItemCount() ? items[idx + 1].get() : nullptr;
        FTStyleRun* prevRun = prev ? asRun(prev) : nullptr;
        FTStyleRun* nextRun = next ? asRun(next) : nullptr;
        const bool prevPicture = prev && isPicture(*prev);
        const bool nextPicture = next && isPicture(*next);
        if (emptyRunDropped(x, prevRun, nextRun, prevPicture, nextPicture, idx == 0, idx == lastAtStart))
            items.erase(items.begin() + idx);
    }

    // Neighbouring runs of one style become one.
    for (int idx = getItemCount() - 1; idx >= 1; --idx) {
        FTStyleRun* later = asRun(items[idx]);
        FTStyleRun* earlier = asRun(items[idx - 1]);
        if (later && earlier && later->isSameStyle(*earlier)) {
            unshareRuns(idx - 1, idx - 1);
            earlier->appendText(later->getText(false));
            items.erase(items.begin() + idx);
        }
    }

    if (items.empty()) {
        fallback->setText(QString(), 0);
        addObjectFast(fallback);
    } else {
        if (isPicture(*items.front())) {
            auto run = newParagraphStyleRun();
            items.insert(items.begin(), run);
        }
        if (isPicture(*items.back()))
            addObjectFast(newParagraphStyleRun());
    }
    if (items.size() >= 2 && isDroppableEmptyRun(*items.back()) && isRun(*items[items.size() - 2]))
        items.pop_back();
    if (items.size() >= 2 && isDroppableEmptyRun(*items.front()) && isRun(*items[1]))
        items.erase(items.begin());

    updatePositions(true);
    length = kUnknownLength;
    getLength();
}

void FTParagraph::removeEmptyStyleRuns() {
    for (int idx = getItemCount() - 1; idx >= 0; --idx) {
        if (isDroppableEmptyRun(*items[idx]))
            items.erase(items.begin() + idx);
    }
    positionsChanged = true;
    optimizeParagraph();
}

std::vector<std::pair<int, FTParagraph::ItemPtr>> FTParagraph::getEmptyRuns() const {
    std::vector<std::pair<int, ItemPtr>> result;
    int index = 0;
    for (const auto& item : items) {
        if (isDroppableEmptyRun(*item))
            result.emplace_back(index, item->clone());
        index += tabsApart(*item);
    }
    return result;
}

bool FTParagraph::replaceEmptyRuns(const std::vector<std::pair<int, ItemPtr>>& runs, int otherItems) {
    const auto empty = [](const ItemPtr& item) { return isDroppableEmptyRun(*item); };
    if (std::count_if(items.begin(), items.end(), empty) + otherItems != getItemCountTabsApart())
        return false;
    // Rising indexes below the final count let every copy go in at its index in turn.
    int previous = -1;
    for (const auto& [index, run] : runs) {
        if (index <= previous || !run || !isDroppableEmptyRun(*run))
            return false;
        previous = index;
    }
    if (previous >= otherItems + static_cast<int>(runs.size()))
        return false;
    separateTabs();
    // One pass that leaves the other items in their order and puts each copy at its index: a row of
    // tab-separated cells holds an empty run behind every tab, and putting them in one at a time moved the
    // rest of the row along for each.
    ItemList merged;
    merged.reserve(static_cast<size_t>(otherItems) + runs.size());
    auto run = runs.begin();
    // The copies whose indexes the list has reached; the rising indexes checked above leave no gap.
    const auto putRuns = [&](bool all) {
        for (; run != runs.end() && (all || static_cast<size_t>(run->first) <= merged.size()); ++run) {
            ItemPtr copy = run->second->clone();
            copy->setParagraph(this);
            merged.push_back(std::move(copy));
        }
    };
    for (auto& item : items) {
        if (empty(item))
            continue;
        putRuns(false);
        merged.push_back(std::move(item));
    }
    putRuns(true);
    items = std::move(merged);
    forgetText();
    positionsChanged = true;
    updatePositions(true);
    makeDirty();
    return true;
}

void FTParagraph::removeMarkers() {
    for (int idx = getItemCount() - 1; idx >= 0; --idx) {
        if (isMarker(*items[idx]))
            items.erase(items.begin() + idx);
    }
    positionsChanged = true;
    optimizeParagraph();
}

// ---- replacing many stretches ----

namespace {

// Changes a run's text in place, as a run taken apart and joined again rather than edited: it keeps its save
// flag. Setting a text made from the run's own (text + more) would copy a long run every time.
template <class Change> void changeTextInPlace(FTStyleRun& run, bool saved, Change change) {
    QString text = run.getText(false);
    run.setText(QString());
    change(text);
    run.setText(text);
    run.setSaveState(saved);
}

// A run of the source's look holding `text`, with its save flag.
std::shared_ptr<FTStyleRun> pieceOf(const FTStyleRun& run, const QString& text) {
    auto piece = run.cloneRun();
    piece->setText(text);
    piece->setSaveState(run.isSaved());
    return piece;
}

} // namespace

void FTParagraph::stretchesReplaced(const std::vector<int>& starts, int removed, int before) {
    forgetText();
    length = kUnknownLength;
    positionsChanged = true;
    updatePositions(true);
    // The characters after the last stretch stay as they were, moved.
    makeDirtyFrom(starts.front(), std::max(before - (starts.back() + removed), 0));
    if (getLength() > 0)
        makeSpellingDirty();
    else
        spellingDirty = false;
}

bool FTParagraph::planWithinRuns(const std::vector<int>& starts, int removed, const QString& inserted,
                                 std::vector<StretchInRun>& plan) const {
    if (starts.empty() || removed <= 0 || inserted.contains(QLatin1Char('\t')))
        return false;
    const int delta = static_cast<int>(inserted.size()) - removed;
    const int count = getItemCount();
    plan.clear();
    plan.reserve(starts.size());
    // How many stretches the last run edited holds.
    int earlier = 0;
    int index = 0;
    // Where the item at `index` begins, counting characters from 0.
    int itemStart = 0;
    for (const int start : starts) {
        while (index < count && itemStart + items[index]->getLength() <= start) {
            itemStart += items[index]->getLength();
            ++index;
        }
        if (index >= count)
            return false;
        const FTStyleRun* run = asRun(items[index]);
        const int runLength = items[index]->getLength();
        if (!run || start + removed > itemStart + runLength ||
            runLength != static_cast<int>(run->getText(false).size()))
            return false;
        if (plan.empty() || plan.back().item != index)
            earlier = 0;
        // The run's characters in front of the stretch and behind it once the stretches before are replaced.
        const int inFront = start - itemStart + earlier * delta;
        const int behind = itemStart + runLength - (start + removed);
        FTObject* previous = index > 0 ? items[index - 1].get() : nullptr;
        const FTObject* next = index + 1 < count ? items[index + 1].get() : nullptr;
        // Text put in where the run ends meets no empty item waiting there.
        const bool tabOrNothingBehind = !next || isTab(*next);
        if (inFront > 0) {
            // Insertion takes the run that holds the character in front of the caret; at a link's end,
            // it would leave the link.
            if (behind == 0 && (!tabOrNothingBehind || run->isHyperlink()))
                return false;
        } else {
            if (earlier > 0 || run->isHyperlink())
                return false;
            if (behind > 0) {
                // The caret after a tab, or at the paragraph's start, puts text into the run after it.
                if (previous && !isTab(*previous))
                    return false;
            } else {
                // The run emptied stays, as normalising leaves it between these neighbours, and takes the
                // text as the last empty item at the caret.
                if (!tabOrNothingBehind ||
                    emptyRunDropped(*run, previous ? asRun(previous) : nullptr, nullptr,
                                    previous && isPicture(*previous), false, index == 0, index == count - 1))
                    return false;
            }
        }
        plan.push_back({index, start - itemStart});
        ++earlier;
    }
    return true;
}

bool FTParagraph::replaceWithinRuns(const std::vector<int>& starts, int removed, const QString& inserted) {
    std::vector<StretchInRun> plan;
    if (!planWithinRuns(starts, removed, inserted, plan))
        return false;
    std::vector<int> edited;
    for (const StretchInRun& stretch : plan)
        if (edited.empty() || edited.back() != stretch.item)
            edited.push_back(stretch.item);
    const int delta = static_cast<int>(inserted.size()) - removed;
    const int before = getLength();
    // The paragraph's text, where it is known, changes as its runs do: made here, while the paragraph is
    // at hand, it spares the word count and the colouring a walk over every changed paragraph's items.
    const bool textKnown = !currentText.isNull();
    const bool readsAlike = textReadsAlike;
    QString text;
    if (textKnown) {
        text.reserve(currentText.size() + static_cast<qsizetype>(starts.size()) * delta);
        int from = 0;
        for (const int start : starts) {
            text += QStringView(currentText).mid(from, start - from);
            text += inserted;
            from = start + removed;
        }
        text += QStringView(currentText).mid(from);
        if (text.isNull())
            text = QString::fromLatin1("");
    }
    unshareRunsAt(edited);
    std::vector<FTStyleRun::Replacement> parts;
    for (size_t e = 0; e < plan.size();) {
        const int item = plan[e].item;
        parts.clear();
        for (; e < plan.size() && plan[e].item == item; ++e)
            parts.push_back({plan[e].at, removed, true});
        asRun(items[static_cast<size_t>(item)])->replaceParts(parts, inserted);
    }
    stretchesReplaced(starts, removed, before);
    if (textKnown) {
        Q_ASSERT(textView(false) == text);
        currentText = std::move(text);
        // Runs changed their text only: pictures and markers stand where they stood.
        textReadsAlike = readsAlike;
    }
    return true;
}

bool FTParagraph::replaceStretches(const std::vector<int>& starts, int removed, const QString& inserted) {
    separateTabs();
    if (starts.empty() || removed <= 0)
        return false;
    // Replacing one stretch after another normalises the paragraph at the first deletion: done first
    // here, every later change is next to a stretch.
    optimizeParagraph();
    const int before = getLength();
    // Runs that kept text in a paragraph in normal form leave it so.
    if (replaceWithinRuns(starts, removed, inserted))
        return !inserted.isEmpty();
    // The text between its tabs and the tabs, as the document puts a text with tabs in.
    QStringList pieces;
    for (qsizetype from = 0; from < inserted.size();) {
        const qsizetype tab = inserted.indexOf(QLatin1Char('\t'), from);
        const qsizetype end = tab < 0 ? inserted.size() : tab;
        if (end > from)
            pieces << inserted.mid(from, end - from);
        if (tab < 0)
            break;
        pieces << QStringLiteral("\t");
        from = tab + 1;
    }

    // Each stretch is deleted and the text put in at its place by the very edits a deletion and typing
    // make (deleteSegment, optimizeParagraph, insertString, insertTabCharacter). Those cost the length of
    // the paragraph they work in, so each works in a short paragraph of its own, `part`, that holds the
    // stretch and what those edits look at around it: in front, the paragraph as the replacements before
    // left it, back to its last character of text or tab; behind, what follows the stretch up to its next
    // character of text or tab. The part's ends are then never the paragraph's ends unless these are, so
    // that no edit there takes them for the paragraph's first or last item. The paragraph's items leave for
    // `source` and come back, replaced, to `items` as each part is done. A run cut at a part's end goes on
    // in a copy of its own, with the run's save flag, and its pieces join again as the part comes back.
    unshareRuns(0, getItemCount() - 1);
    ItemList source = std::move(items);
    items.clear();
    // The next item of the source and how many of its characters (of a run) already left it; the
    // characters of the paragraph as it was that left the source.
    size_t next = 0;
    int taken = 0;
    int consumed = 0;
    FTParagraph part(parentControl, -1, *this);
    const auto put = [&part](ItemPtr item) {
        item->setParagraph(&part);
        part.items.push_back(std::move(item));
    };
    // The piece of a run that `pull` left cut, while it is the part's last item.
    FTStyleRun* openPiece = nullptr;
    // Moves the source's characters up to the paragraph's offset `upto` into the part.
    const auto pull = [&](int upto) {
        while (consumed < upto && next < source.size()) {
            ItemPtr& item = source[next];
            const int length = item->getLength();
            const FTStyleRun* run = asRun(item);
            if (!run || (taken == 0 && length <= upto - consumed)) {
                openPiece = nullptr;
                consumed += length;
                put(std::move(item));
                ++next;
                continue;
            }
            const int count = std::min(length - taken, upto - consumed);
            auto piece = pieceOf(*run, run->getText(false).mid(taken, count));
            openPiece = piece.get();
            put(std::move(piece));
            taken += count;
            consumed += count;
            if (taken == length) {
                taken = 0;
                ++next;
                openPiece = nullptr;
            }
        }
    };

    for (size_t h = 0; h < starts.size(); ++h) {
        // In front: the items back to the last character of text (a copy of it, its run keeping the rest)
        // or tab, or to the paragraph's start.
        size_t kept = items.size();
        bool cutFront = false;
        while (kept > 0) {
            if (const FTStyleRun* run = asRun(items[kept - 1]); run && run->getLength() > 0) {
                cutFront = true;
                break;
            }
            --kept;
            if (isTab(*items[kept]))
                break;
        }
        int inFront = 0;
        if (cutFront) {
            FTStyleRun& run = *asRun(items[kept - 1]);
            const QString last = run.getText(false).right(1);
            changeTextInPlace(run, run.isSaved(), [](QString& text) { text.chop(1); });
            put(pieceOf(run, last));
            inFront = 1;
        }
        for (size_t k = kept; k < items.size(); ++k) {
            inFront += items[k]->getLength();
            put(std::move(items[k]));
        }
        items.resize(kept);
        const int at = inFront + starts[h] - consumed;
        openPiece = nullptr;
        pull(starts[h] + removed);
        // Behind: what follows up to the next character of text or tab, which the source keeps.
        bool behindCharacter = false;
        ItemPtr behindTab;
        while (next < source.size()) {
            const ItemPtr& item = source[next];
            if (const FTStyleRun* run = asRun(item); run && run->getLength() > taken) {
                const QString character = run->getText(false).mid(taken, 1);
                if (openPiece && part.items.back().get() == openPiece)
                    changeTextInPlace(*openPiece, openPiece->isSaved(),
                                      [&character](QString& text) { text.append(character); });
                else
                    put(pieceOf(*run, character));
                behindCharacter = true;
                break;
            }
            if (isTab(*item)) {
                behindTab = item;
                put(item);
                break;
            }
            // Items of no text, and pictures, between: they stand in front of the next stretch.
            consumed += item->getLength();
            put(std::move(source[next]));
            ++next;
        }

        part.forgetText();
        part.length = kUnknownLength;
        part.positionsChanged = true;
        part.updatePositions(true);
        part.deleteSegment(at + 1, at + removed);
        part.optimizeParagraph();
        int offset = at;
        for (const QString& piece : pieces) {
            const int length = part.getLength();
            if (piece == QLatin1String("\t"))
                part.insertTabCharacter(offset);
            else
                part.insertString(offset, piece);
            offset += std::max(part.getLength() - length, 0);
        }
        // As the deletion of the next stretch normalises the paragraph.
        part.optimizeParagraph();

        // What was behind goes back to the source, and the part to the paragraph.
        if (behindTab) {
            Q_ASSERT(part.items.back() == behindTab);
            part.items.pop_back();
        } else if (behindCharacter) {
            // The character is the last of the part's last run, whatever run it joined.
            FTStyleRun* last = asRun(part.items.back());
            Q_ASSERT(last && last->getLength() > 0);
            if (last->getLength() == 1)
                part.items.pop_back();
            else
                changeTextInPlace(*last, last->isSaved(), [](QString& text) { text.chop(1); });
        }
        size_t first = 0;
        if (cutFront) {
            // The character in front joins its run again, with what the part's edits added to it.
            FTStyleRun* front = asRun(part.items.front());
            FTStyleRun* run = asRun(items.back());
            Q_ASSERT(front && run && front->isSameStyle(*run));
            const QString more = front->getText(false);
            changeTextInPlace(*run, front->isSaved(), [&more](QString& text) { text.append(more); });
            first = 1;
        }
        for (size_t k = first; k < part.items.size(); ++k) {
            part.items[k]->setParagraph(this);
            items.push_back(std::move(part.items[k]));
        }
        part.items.clear();
    }
    // The rest as it was: the rest of a run cut joins its other part.
    if (taken > 0) {
        const FTStyleRun& run = *asRun(source[next]);
        const QString rest = run.getText(false).mid(taken);
        FTStyleRun* last = items.empty() ? nullptr : asRun(items.back());
        if (last && last->isSameStyle(run))
            changeTextInPlace(*last, last->isSaved(), [&rest](QString& text) { text.append(rest); });
        else
            items.push_back(pieceOf(run, rest));
        items.back()->setParagraph(this);
        ++next;
    }
    for (; next < source.size(); ++next) {
        source[next]->setParagraph(this);
        items.push_back(std::move(source[next]));
    }
    stretchesReplaced(starts, removed, before);
    return false;
}

std::vector<std::pair<int, FTParagraph::ItemList>>
FTParagraph::cutBetweenStretches(const std::vector<int>& starts, int removed) {
    std::vector<std::pair<int, ItemList>> pieces;
    if (starts.size() < 2 || removed <= 0)
        return pieces;
    updatePositions(false);
    const int count = getItemCount();
    // The places, each with the stretch in front of it, where the paragraph is cut. A place stands between
    // two characters of one run, so that every edit at the stretch before it (which looks at the items next
    // to the stretch, and at the one after a link in front of the caret) sees the paragraph as it is whole,
    // and the run's two parts join again when the second comes back. A row of tab-separated cells has no
    // such run between its occurrences: there a place stands in front of the run of text that follows a tab
    // after the stretch (and the empty runs behind the tab, which colouring leaves there). Those edits then
    // see the tab and its empty runs end the paragraph; they leave them as the whole paragraph's edits would
    // as long as none of the empty runs looks like the text behind them, which would take it in.
    struct Place {
        int stretch;
        // The position (from 1) of the character in front of the place.
        int position;
        // The item that begins the next piece; -1 for a place inside a run.
        int item;
    };
    std::vector<Place> places;
    int item = 0;
    for (size_t h = 0; h + 1 < starts.size(); ++h) {
        const int end = starts[h] + removed;
        const int earliest = end + 1;
        const int latest = starts[h + 1];
        if (earliest > latest)
            continue;
        // Items carry 1-based positions: the character in front of the place, at offset `earliest` - 1,
        // is at position `earliest`.
        while (item < count && items[item]->getEndPosition() < earliest)
            ++item;
        for (int k = item; k < count && items[k]->getStartPosition() <= latest; ++k) {
            if (isTab(*items[k])) {
                const int position = items[k]->getEndPosition();
                if (position < earliest || position > latest)
                    continue;
                int text = k + 1;
                while (text < count && isRun(*items[text]) && items[text]->getLength() == 0)
                    ++text;
                const FTStyleRun* behind = text < count ? asRun(items[text]) : nullptr;
                if (!behind || behind->getLength() == 0)
                    continue;
                const bool alike =
                    std::any_of(items.begin() + k + 1, items.begin() + text,
                                [behind](const ItemPtr& e) { return asRun(e)->isSameStyle(*behind); });
                if (!alike) {
                    places.push_back({static_cast<int>(h), position, text});
                    break;
                }
                continue;
            }
            const FTStyleRun* run = asRun(items[k]);
            if (!run || (run->isHyperlink() && run->getStartPosition() <= end + 1))
                continue;
            const int place = std::max(run->getStartPosition(), earliest);
            if (place <= std::min(run->getEndPosition() - 1, latest)) {
                places.push_back({static_cast<int>(h), place, -1});
                break;
            }
        }
    }
    if (places.empty())
        return pieces;

    // The items leave the paragraph: a composed line that holds one of its runs keeps a copy.
    unshareRuns(0, count - 1);
    ItemList kept;
    ItemList* into = &kept;
    size_t next = 0;
    for (int k = 0; k < count; ++k) {
        ItemPtr& object = items[k];
        if (next < places.size() && places[next].item == k) {
            pieces.emplace_back(places[next].stretch, ItemList());
            into = &pieces.back().second;
            ++next;
        }
        FTStyleRun* run = asRun(object);
        if (!run || next >= places.size() || places[next].item >= 0 ||
            places[next].position >= run->getEndPosition()) {
            into->push_back(std::move(object));
            continue;
        }
        // Every place inside the run, each piece of its text from one to the next a copy of the run but
        // the first, which is the run itself (no line holds it any longer).
        const QString text = run->getText(false);
        const int first = run->getStartPosition() - 1;
        const int end = run->getEndPosition();
        const bool saved = run->isSaved();
        int from = 0;
        while (true) {
            const bool last = next >= places.size() || places[next].item >= 0 || places[next].position >= end;
            const int to = last ? static_cast<int>(text.size()) : places[next].position - first;
            if (from == 0) {
                run->setText(text.left(to));
                run->setSaveState(saved);
                into->push_back(std::move(object));
            } else {
                auto piece = run->cloneRun();
                piece->setText(text.mid(from, to - from));
                piece->setSaveState(saved);
                piece->setParagraph(this);
                into->push_back(std::move(piece));
            }
            if (last)
                break;
            pieces.emplace_back(places[next].stretch, ItemList());
            into = &pieces.back().second;
            from = to;
            ++next;
        }
    }
    items = std::move(kept);
    forgetText();
    length = kUnknownLength;
    positionsChanged = true;
    updatePositions(true);
    makeDirtyFrom(places.front().position);
    return pieces;
}
