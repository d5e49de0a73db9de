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
    length = kUnknownLength;
    updatePositions(false);
    offset = std::clamp(offset, 0, getLength());
    // The characters after the offset stay as they are, moved.
    const int unchanged = getLength() - offset;
    length = kUnknownLength;
    if (items.empty())
        addObjectFast(newPlainRun());

    int i = findItem(offset, true);
    if (i >= getItemCount())
        i = getItemCount() - 1;

    // A caret in front of a tab, picture or marker that opens the paragraph stands before it,
    // not after it.
    const bool inFront = items[i]->isMonolithic() && offset < items[i]->getStartPosition();
    int t = i;
    if (items[i]->isMonolithic() && !inFront) {
        if (i == getItemCount() - 1) {
            auto run = newPlainRun();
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
        // The text looks like the run after the item, or plain when none follows.
        std::shared_ptr<FTStyleRun> templ;
        if (i + 1 < getItemCount() && isRun(*items[i + 1]))
            templ = std::static_pointer_cast<FTStyleRun>(items[i + 1])->cloneRun();
        else
            templ = std::make_shared<FTStyleRun>(parentControl, QString(), true);
        templ->setText(text);
        insertRunAt(i, templ);
    } else if (!run) {
        // Tabs, pictures and markers never take text: it goes into a new run in front of them.
        insertRunAt(t, std::make_shared<FTStyleRun>(parentControl, text, true));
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
        addObjectFast(newPlainRun());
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
    object->setParagraph(this);
    items.push_back(object);
}

void FTParagraph::addObjects(const ItemList& objects) {
    length = kUnknownLength;
    for (const auto& object : objects)
        addObject(object);
    makeDirty();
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
        if (FTStyleRun* last = items.empty() ? nullptr : asRun(items.back()); last && probe.isSameStyle(*last)) {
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
        addObject(std::make_shared<FTTab>(parentControl, true));
        start = tab + 1;
    }
}

// ---- deleting and cutting ----

void FTParagraph::deleteCharacter(int position) {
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
        if (FTStyleRun* run = asRun(items[i1]))
            run->deleteRight(std::max(k1 - 1, 0));
        else
            items[i1] = newPlainRun();
        if (FTStyleRun* run = asRun(items[i2]))
            run->deleteLeft(k2 + 1);
        else
            items[i2] = newPlainRun();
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

bool FTParagraph::replaceInsideRuns(const std::vector<int>& starts, int removed, const QString& inserted) {
    if (starts.empty() || removed <= 0)
        return false;
    updatePositions(false);
    const int before = getLength();
    // The run of each stretch, and the stretch in the run's text.
    std::vector<std::pair<int, FTStyleRun::Replacement>> edits;
    edits.reserve(starts.size());
    int from = 0;
    // The end of the last stretch whose text went to the run before its own: a stretch right after it
    // opens what is left of that run, so its text too goes to the run before, and ends it when it
    // reaches the run's end.
    int movedEnd = -1;
    for (const int start : starts) {
        const int first = start + 1;
        const int last = start + removed;
        int item = -1;
        int offset = -1;
        findRunItemFrom(first, from, item, offset);
        FTStyleRun* run = item >= 0 ? asRun(items[static_cast<size_t>(item)]) : nullptr;
        if (!run || last > before || first < run->getStartPosition() || last > run->getEndPosition() ||
            run->getLength() != static_cast<int>(run->getText(false).size()))
            return false;
        // With the run's first character gone, text put at the caret there joins the run only when
        // no run stands before it (a link takes nothing in front of it), and the run before when that
        // is no link; with its last gone, only when the run is no link. A run gone whole leaves the text
        // to its neighbour.
        const bool atStart = first == run->getStartPosition();
        const bool atEnd = last == run->getEndPosition();
        if ((atStart && atEnd) || ((atStart || atEnd) && run->isHyperlink()) || first == movedEnd + 1)
            return false;
        if (atStart && item > 0 && !isTab(*items[static_cast<size_t>(item - 1)])) {
            FTStyleRun* previous = asRun(items[static_cast<size_t>(item - 1)]);
            if (!previous || previous->isHyperlink() ||
                previous->getLength() != static_cast<int>(previous->getText(false).size()))
                return false;
            edits.push_back({item - 1, {previous->getLength(), 0, true}});
            edits.push_back({item, {0, removed, false}});
            movedEnd = last;
        } else {
            edits.push_back({item, {first - run->getStartPosition(), removed}});
        }
        from = item;
    }
    // The lines are walked once for every run edited: once per run would be quadratic in a long
    // paragraph.
    std::vector<int> edited;
    for (const auto& edit : edits)
        if (edited.empty() || edited.back() != edit.first)
            edited.push_back(edit.first);
    unshareRunsAt(edited);
    std::vector<FTStyleRun::Replacement> parts;
    for (size_t i = 0; i < edits.size();) {
        const int item = edits[i].first;
        parts.clear();
        for (; i < edits.size() && edits[i].first == item; ++i)
            parts.push_back(edits[i].second);
        asRun(items[static_cast<size_t>(item)])->replaceParts(parts, inserted);
    }
    positionsChanged = true;
    // The characters after the last stretch stay as they were, moved.
    makeDirtyFrom(starts.front(), before - (starts.back() + removed));
    if (getLength() > 0)
        makeSpellingDirty();
    else
        spellingDirty = false;
    return true;
}

FTParagraph::ItemList FTParagraph::getLeftOvers(int position) {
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
    for (int i = 0; i < getItemCount(); ++i)
        if (isDroppableEmptyRun(*items[i]))
            result.emplace_back(i, items[i]->clone());
    return result;
}

bool FTParagraph::replaceEmptyRuns(const std::vector<std::pair<int, ItemPtr>>& runs, int otherItems) {
    const auto empty = [](const ItemPtr& item) { return isDroppableEmptyRun(*item); };
    if (std::count_if(items.begin(), items.end(), empty) + otherItems != getItemCount())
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
