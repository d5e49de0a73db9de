#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"

#include <algorithm>
#include <functional>
#include <limits>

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
    // list, would each make a run only to drop it.
    qsizetype start = 0;
    while (true) {
        const qsizetype tab = clean.indexOf(QLatin1Char('\t'), start);
        const qsizetype end = tab < 0 ? clean.size() : tab;
        if (end > start || items.size() < 2) {
            auto piece = run->cloneRun();
            piece->setText(start == 0 && tab < 0 ? clean : clean.mid(start, end - start), -1);
            addObject(piece);
        }
        if (tab < 0)
            return;
        // The tabs side by side here go in as one item.
        qsizetype after = tab + 1;
        while (after < clean.size() && clean.at(after) == QLatin1Char('\t'))
            ++after;
        auto tabs = std::make_shared<FTTab>(parentControl, true);
        tabs->takeIn(static_cast<int>(after - tab - 1));
        addObject(tabs);
        start = after;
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
    items.erase(std::remove_if(items.begin(), items.end(), empty), items.end());
    for (const auto& [index, run] : runs) {
        ItemPtr copy = run->clone();
        copy->setParagraph(this);
        items.insert(items.begin() + index, copy);
    }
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

// Adds text to a run's own text in place: text + more, as appendText writes it, would copy a long run
// once for every piece added. `keepSaved`: the run is taken in pieces, not edited, and keeps its save flag.
void appendInPlace(FTStyleRun& run, const QString& more, bool keepSaved) {
    const bool saved = run.isSaved();
    QString text = run.getText(false);
    run.setText(QString());
    text.append(more);
    run.setText(text);
    if (keepSaved)
        run.setSaveState(saved);
}

// Replace All's edit of one paragraph, built from its start: the items up to a little past the stretch
// being replaced (`work`), then the items not reached yet. Each stretch is deleted and the text put in
// its place by the rules deleteSegment, optimizeParagraph and insertString follow, applied where the
// stretch stands: the items far behind it and ahead of it are left as they are, so that each stretch
// costs the items and characters around it, not the paragraph's length.
class StretchReplacer {
public:
    using ItemPtr = FTParagraph::ItemPtr;

    StretchReplacer(std::vector<ItemPtr> items, FTControlServices* control, std::function<ItemPtr()> plainRun,
                    std::function<ItemPtr()> paragraphStyleRun)
        : source(std::move(items)), control(control), plainRun(std::move(plainRun)),
          paragraphStyleRun(std::move(paragraphStyleRun)) {
        work.reserve(source.size() + 4);
    }

    // The stretch from `start` (an offset in the paragraph as it was) to `end`, which the stretches
    // before it moved by `moved` characters, replaced by the pieces of the text between its tabs and the
    // tabs, each put in as insertString and insertTabCharacter put them.
    void replace(int start, int end, int moved, const QStringList& pieces) {
        pullTo(end + 1);
        const int at = start + moved;
        const int junction = remove(at + 1, at + (end - start));
        normalize(junction - 1, junction + 1);
        if (pieces.isEmpty())
            return;
        int offset = at;
        int first = static_cast<int>(work.size());
        for (const QString& piece : pieces) {
            if (piece == QLatin1String("\t")) {
                first = std::min(first, insertTab(offset));
                ++offset;
            } else {
                first = std::min(first, insert(offset, piece));
                offset += static_cast<int>(piece.size());
            }
        }
        int last = 0;
        int inLast = 0;
        findCharacter(std::max(offset, 1), last, inLast);
        normalize(first - 1, last + 1);
    }

    // The paragraph's items: those built and the rest as they were.
    std::vector<ItemPtr> finish() {
        pullTo(std::numeric_limits<int>::max());
        std::vector<ItemPtr> result;
        result.reserve(work.size());
        for (Slot& slot : work)
            result.push_back(std::move(slot.item));
        return result;
    }

private:
    struct Slot {
        ItemPtr item;
        // Made here, so that it may change in place: the paragraph's own items stay as they are, as
        // its composed lines hold them.
        bool own = false;
    };

    int lengthOf(int slot) const { return work[static_cast<size_t>(slot)].item->getLength(); }
    bool sourceDone() const { return next >= source.size(); }
    // The item after the slots built: the rest of a run cut short continues the last slot.
    const ItemPtr* pending(size_t ahead) const {
        const size_t index = next + (taken > 0 ? 1 : 0) + ahead;
        return index < source.size() ? &source[index] : nullptr;
    }
    FTObject* itemAt(int index) const {
        if (index < 0)
            return nullptr;
        if (index < static_cast<int>(work.size()))
            return work[static_cast<size_t>(index)].item.get();
        const ItemPtr* item = pending(static_cast<size_t>(index) - work.size());
        return item ? item->get() : nullptr;
    }
    bool isLastItem(int index) const {
        return index == static_cast<int>(work.size()) - 1 && taken == 0 && sourceDone();
    }
    // The 1-based position of the slot's first character, counted back from the end of the slots built.
    int startOf(int slot) const {
        int end = built;
        for (int n = static_cast<int>(work.size()) - 1; n > slot; --n)
            end -= lengthOf(n);
        return end - lengthOf(slot) + 1;
    }

    FTStyleRun* ownRun(int slot) {
        Slot& s = work[static_cast<size_t>(slot)];
        if (!s.own) {
            const FTStyleRun& original = *asRun(s.item);
            auto copy = original.cloneRun();
            // The copy stands for the run itself, which keeps its save flag through an insertion.
            copy->setSaveState(original.isSaved());
            s.item = std::move(copy);
            s.own = true;
        }
        return asRun(s.item);
    }
    void put(int slot, ItemPtr item) { work.insert(work.begin() + slot, Slot{std::move(item), true}); }

    // Takes items from the paragraph until the slots hold its characters up to `position` (1-based, of
    // the paragraph as it was), and the items of no length in front of that character. A run reached
    // in its middle is taken up to there, and its next part joins the same slot.
    void pullTo(int position) {
        while (consumed < position && !sourceDone()) {
            const ItemPtr& item = source[next];
            const int length = item->getLength();
            FTStyleRun* run = asRun(item);
            if (run && (taken > 0 || length - taken > position - consumed)) {
                const int part = std::min(length - taken, position - consumed);
                const QString piece = run->getText(false).mid(taken, part);
                if (taken > 0) {
                    appendInPlace(*asRun(work.back().item), piece, true);
                } else {
                    auto copy = run->cloneRun();
                    copy->setText(piece);
                    copy->setSaveState(run->isSaved());
                    put(static_cast<int>(work.size()), copy);
                }
                taken += part;
                consumed += part;
                built += part;
                if (taken == length) {
                    taken = 0;
                    ++next;
                }
            } else {
                work.push_back(Slot{item, false});
                consumed += length;
                built += length;
                ++next;
            }
        }
    }
    // One more whole item from the paragraph (the rest of a run cut short joins its slot).
    void pullItem() {
        if (taken > 0) {
            const ItemPtr& item = source[next];
            appendInPlace(*asRun(work.back().item), item->getText(false).mid(taken), true);
            const int rest = item->getLength() - taken;
            consumed += rest;
            built += rest;
            taken = 0;
            ++next;
            return;
        }
        if (sourceDone())
            return;
        work.push_back(Slot{source[next], false});
        consumed += source[next]->getLength();
        built += source[next]->getLength();
        ++next;
    }

    // The slot holding the character at `position` and the position in it (1-based), as findRunItem
    // answers.
    void findCharacter(int position, int& slot, int& offset) const {
        int end = built;
        for (int n = static_cast<int>(work.size()) - 1; n >= 0; --n) {
            const int start = end - lengthOf(n) + 1;
            if (start <= position && position <= end) {
                slot = n;
                offset = position - start + 1;
                return;
            }
            end = start - 1;
        }
        slot = 0;
        offset = 0;
    }

    // deleteSegment(first, last); answers the slot where the stretch stood.
    int remove(int first, int last) {
        int i1 = 0, k1 = 0, i2 = 0, k2 = 0;
        findCharacter(first, i1, k1);
        findCharacter(last, i2, k2);
        if (i1 == i2) {
            if (isRun(*work[static_cast<size_t>(i1)].item))
                ownRun(i1)->deleteMid(std::max(k1, 1), k2);
            else
                work.erase(work.begin() + i1);
        } else {
            if (isRun(*work[static_cast<size_t>(i1)].item))
                ownRun(i1)->deleteRight(std::max(k1 - 1, 0));
            else
                work[static_cast<size_t>(i1)] = Slot{plainRun(), true};
            if (isRun(*work[static_cast<size_t>(i2)].item))
                ownRun(i2)->deleteLeft(k2 + 1);
            else
                work[static_cast<size_t>(i2)] = Slot{plainRun(), true};
            work.erase(work.begin() + i1 + 1, work.begin() + i2);
        }
        built -= last - first + 1;
        return i1;
    }

    // optimizeParagraph over the slots from `from` to `to` and their neighbours, in a paragraph in its
    // normal form elsewhere: an edit changes what normalising does only next to it, and across the
    // items of no length that stand there.
    void normalize(int from, int to) {
        const int count = static_cast<int>(work.size());
        from = std::clamp(from, 0, std::max(count - 1, 0));
        to = std::clamp(to, from, std::max(count - 1, 0));
        while (from > 0 && lengthOf(from - 1) == 0)
            --from;
        while (to + 1 < count && lengthOf(to + 1) == 0)
            ++to;
        if (from > 0)
            --from;
        if (to + 1 < count)
            ++to;
        const bool wholeParagraph = from == 0 && to == count - 1 && taken == 0 && sourceDone();
        std::shared_ptr<FTStyleRun> fallback;
        if (wholeParagraph) {
            for (const Slot& slot : work)
                if (isRun(*slot.item)) {
                    fallback = std::static_pointer_cast<FTStyleRun>(slot.item);
                    break;
                }
        }

        // Empty runs that stand beside text or pictures carry nothing.
        const int lastAtStart = taken == 0 && sourceDone() ? count - 1 : -1;
        for (int idx = std::min(to, count - 1); idx >= from; --idx) {
            if (idx >= static_cast<int>(work.size()) ||
                !isDroppableEmptyRun(*work[static_cast<size_t>(idx)].item))
                continue;
            FTStyleRun& x = *asRun(work[static_cast<size_t>(idx)].item);
            FTObject* prev = itemAt(idx - 1);
            FTObject* after = itemAt(idx + 1);
            FTStyleRun* prevRun = prev ? asRun(prev) : nullptr;
            FTStyleRun* nextRun = after ? asRun(after) : nullptr;
            if (FTParagraph::emptyRunDropped(x, prevRun, nextRun, prev && isPicture(*prev),
                                             after && isPicture(*after), idx == 0, idx == lastAtStart)) {
                work.erase(work.begin() + idx);
                --to;
            }
        }

        // Neighbouring runs of one style become one; the later of two may be the first item not built.
        if (to + 1 >= static_cast<int>(work.size()) && taken == 0 && !sourceDone() && to >= 0) {
            if (FTObject* ahead = itemAt(to + 1);
                ahead && isRun(*ahead) && to < static_cast<int>(work.size()) &&
                isRun(*work[static_cast<size_t>(to)].item) &&
                asRun(ahead)->isSameStyle(*asRun(work[static_cast<size_t>(to)].item)))
                pullItem();
        }
        for (int idx = std::min(to + 1, static_cast<int>(work.size()) - 1); idx >= std::max(from, 1); --idx) {
            FTStyleRun* later = asRun(work[static_cast<size_t>(idx)].item);
            FTStyleRun* earlier = asRun(work[static_cast<size_t>(idx - 1)].item);
            if (later && earlier && later->isSameStyle(*earlier)) {
                const QString text = later->getText(false);
                appendInPlace(*ownRun(idx - 1), text, false);
                work.erase(work.begin() + idx);
            }
        }

        if (work.empty()) {
            if (sourceDone()) {
                if (!fallback)
                    fallback = std::static_pointer_cast<FTStyleRun>(paragraphStyleRun());
                else
                    fallback = fallback->cloneRun();
                fallback->setText(QString(), 0);
                work.push_back(Slot{fallback, true});
            }
            return;
        }
        if (from == 0 && isPicture(*work.front().item))
            put(0, paragraphStyleRun());
        const bool atEnd = taken == 0 && sourceDone();
        if (atEnd && isPicture(*work.back().item))
            put(static_cast<int>(work.size()), paragraphStyleRun());
        if (atEnd && work.size() >= 2 && isDroppableEmptyRun(*work.back().item) &&
            isRun(*work[work.size() - 2].item))
            work.pop_back();
        if (from == 0 && (work.size() >= 2 || !sourceDone()) && isDroppableEmptyRun(*work.front().item)) {
            if (FTObject* second = itemAt(1); second && isRun(*second))
                work.erase(work.begin());
        }
    }

    // insertString(offset, text); answers the first slot it changed.
    int insert(int offset, const QString& text) {
        if (work.empty())
            put(0, plainRun());
        // findItem(offset, true): an item of no length ending at the offset wins.
        int i = 0;
        {
            int end = built;
            for (int n = static_cast<int>(work.size()) - 1; n >= 0; --n) {
                const int length = lengthOf(n);
                const int start = end - length + 1;
                if ((length == 0 && end == offset) || (start <= offset && offset <= end)) {
                    i = n;
                    break;
                }
                if (end < offset)
                    break;
                end = start - 1;
            }
        }
        FTObject& item = *work[static_cast<size_t>(i)].item;
        const bool inFront = item.isMonolithic() && offset < startOf(i);
        int t = i;
        if (item.isMonolithic() && !inFront) {
            if (isLastItem(i))
                put(i + 1, plainRun());
            t = i + 1;
        }
        while (t >= static_cast<int>(work.size()) && (taken > 0 || !sourceDone()))
            pullItem();
        FTStyleRun* run = asRun(work[static_cast<size_t>(t)].item);
        int changed = t;
        const auto nextRun = [this](int index) -> FTStyleRun* {
            FTObject* after = itemAt(index + 1);
            return after ? asRun(after) : nullptr;
        };
        if (inFront) {
            std::shared_ptr<FTStyleRun> templ;
            if (FTStyleRun* after = nextRun(i))
                templ = after->cloneRun();
            else
                templ = std::make_shared<FTStyleRun>(control, QString(), true);
            templ->setText(text);
            put(i, templ);
            changed = i;
        } else if (!run) {
            put(t, std::make_shared<FTStyleRun>(control, text, true));
        } else if (run->isHyperlink() && !(t == static_cast<int>(work.size()) - 1 && taken > 0) &&
                   offset == startOf(t) + run->getLength() - 1) {
            const bool waiting = run->getLength() == 0 && run->isSaved();
            FTStyleRun* after = waiting ? nullptr : nextRun(t);
            std::shared_ptr<FTStyleRun> templ;
            if (after)
                templ = after->cloneRun();
            else {
                templ = run->cloneRun();
                templ->setExtra(&FTItemExtras::HyperLink, QString());
            }
            if (!templ->isHyperlink()) {
                templ->setText(text);
                if (waiting)
                    work.erase(work.begin() + t);
                changed = waiting ? t : t + 1;
                put(changed, templ);
            } else {
                FTStyleRun* own = ownRun(t);
                own->setPosition(startOf(t));
                own->insertText(offset, text);
            }
        } else if (run->isHyperlink() && offset < startOf(t)) {
            std::shared_ptr<FTStyleRun> templ;
            if (FTStyleRun* after = nextRun(t); after && !after->isHyperlink())
                templ = after->cloneRun();
            else {
                templ = run->cloneRun();
                templ->setExtra(&FTItemExtras::HyperLink, QString());
            }
            templ->setText(text);
            put(t, templ);
        } else {
            const int start = startOf(t);
            FTStyleRun* own = ownRun(t);
            own->setPosition(start);
            own->insertText(offset, text);
        }
        built += static_cast<int>(text.size());
        return std::min(changed, i);
    }

    // splitItem(slot, cut).
    void split(int slot, int cut) {
        FTStyleRun* run = asRun(work[static_cast<size_t>(slot)].item);
        cut = std::max(cut, 1);
        auto copy = run->cloneRun();
        copy->deleteLeft(cut);
        if (copy->getLength() > 0 && cut <= run->getLength()) {
            ownRun(slot)->deleteRight(cut - 1);
            put(slot + 1, copy);
        }
    }

    // insertTabCharacter(offset); answers the first slot it changed.
    int insertTab(int offset) {
        int n = 0;
        if (!work.empty()) {
            // findItem(offset, false).
            int i = 0;
            int end = built;
            for (int k = static_cast<int>(work.size()) - 1; k >= 0; --k) {
                const int start = end - lengthOf(k) + 1;
                if (start <= offset && offset <= end) {
                    i = k;
                    break;
                }
                if (end < offset)
                    break;
                end = start - 1;
            }
            const FTObject& item = *work[static_cast<size_t>(i)].item;
            n = item.isMonolithic() && offset >= startOf(i) ? i + 1 : i;
        }
        while (n >= static_cast<int>(work.size()) && (taken > 0 || !sourceDone()))
            pullItem();
        const int first = n;
        if (n < static_cast<int>(work.size())) {
            const FTObject& target = *work[static_cast<size_t>(n)].item;
            if (isPicture(target)) {
                put(n, paragraphStyleRun());
            } else if (isRun(target)) {
                split(n, offset - startOf(n) + 2);
                ++n;
            }
        }
        put(std::min(n, static_cast<int>(work.size())), std::make_shared<FTTab>(control, true));
        n = std::min(n, static_cast<int>(work.size()) - 1);
        auto follower = std::static_pointer_cast<FTStyleRun>(paragraphStyleRun());
        for (int j = n; j >= 0; --j) {
            if (FTStyleRun* before = asRun(work[static_cast<size_t>(j)].item)) {
                before->copyStyleData(*follower);
                break;
            }
        }
        put(std::min(n + 1, static_cast<int>(work.size())), follower);
        built += 1;
        return first;
    }

    std::vector<ItemPtr> source;
    std::vector<Slot> work;
    FTControlServices* control;
    std::function<ItemPtr()> plainRun;
    std::function<ItemPtr()> paragraphStyleRun;
    // The next item of the paragraph not taken whole, and how many of its characters the last slot
    // already took.
    size_t next = 0;
    int taken = 0;
    // Characters of the paragraph as it was that the slots took, and the characters the slots hold.
    int consumed = 0;
    int built = 0;
};

} // namespace

void FTParagraph::replaceStretches(const std::vector<int>& starts, int removed, const QString& inserted) {
    separateTabs();
    if (starts.empty() || removed <= 0)
        return;
    // Replacing one stretch after another normalises the paragraph at the first deletion: done first
    // here, every later change is next to a stretch.
    optimizeParagraph();
    const int before = getLength();
    std::vector<ItemPtr> list(items.begin(), items.end());
    StretchReplacer replacer(
        std::move(list), parentControl, [this] { return ItemPtr(newPlainRun()); },
        [this] { return ItemPtr(newParagraphStyleRun()); });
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
    const int delta = static_cast<int>(inserted.size()) - removed;
    int moved = 0;
    for (const int start : starts) {
        replacer.replace(start, start + removed, moved, pieces);
        moved += delta;
    }
    std::vector<ItemPtr> result = replacer.finish();
    items.clear();
    items.reserve(result.size());
    for (ItemPtr& item : result) {
        item->setParagraph(this);
        items.push_back(std::move(item));
    }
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

std::vector<std::pair<int, FTParagraph::ItemList>>
FTParagraph::cutBetweenStretches(const std::vector<int>& starts, int removed) {
    std::vector<std::pair<int, ItemList>> pieces;
    if (starts.size() < 2 || removed <= 0)
        return pieces;
    updatePositions(false);
    const int count = getItemCount();
    // The places, as offsets from 0, each with the stretch in front of it. A place stands between two
    // characters of one run, so that every edit at the stretch before it (which looks at the items next to
    // the stretch, and at the one after a link in front of the caret) sees the paragraph as it is whole, and
    // the run's two parts join again when the second comes back.
    std::vector<std::pair<int, int>> places;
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
            const FTStyleRun* run = asRun(items[k]);
            if (!run || (run->isHyperlink() && run->getStartPosition() <= end + 1))
                continue;
            const int place = std::max(run->getStartPosition(), earliest);
            if (place <= std::min(run->getEndPosition() - 1, latest)) {
                places.emplace_back(static_cast<int>(h), place);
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
        FTStyleRun* run = asRun(object);
        if (!run || next >= places.size() || places[next].second >= run->getEndPosition()) {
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
            const bool last = next >= places.size() || places[next].second >= end;
            const int to = last ? static_cast<int>(text.size()) : places[next].second - first;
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
            pieces.emplace_back(places[next].first, ItemList());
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
    makeDirtyFrom(places.front().second);
    return pieces;
}
