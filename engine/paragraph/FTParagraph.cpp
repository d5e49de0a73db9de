#include "engine/paragraph/FTParagraph.h"

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTObject.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "engine/layout/FTLine.h"
#include "engine/layout/FTParagraphProxy.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraphDocumentServices.h"
#include "engine/paragraph/FTTabStop.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace FTItemKinds;

FTParagraph::FTParagraph(FTControlServices* control, int absoluteIndex, const FTParagraph& templateParagraph)
    : FTParagraphServices(control) {
    initialize(control, absoluteIndex);
    setParagraphStyle(templateParagraph.getParagraphStyle(), true);
    copyParagraphStyle(templateParagraph, true);
    makeDirty();
}

FTParagraph::FTParagraph(FTControlServices* control, int absoluteIndex, int paragraphStyleId)
    : FTParagraphServices(control) {
    initialize(control, absoluteIndex);
    setParagraphStyle(paragraphStyleId, true);
    makeDirty();
}

FTParagraph::~FTParagraph() {
    // Slices still on pages must not point at a paragraph that is gone.
    clearProxies(-1);
}

void FTParagraph::initialize(FTControlServices* control, int index) {
    // Every new paragraph starts with these, from one block.
    static const FTSharedParagraphAttributes initial = [] {
        FTSharedParagraphAttributes values;
        values.change([](FTUtilities::ParagraphAttributes& v) {
            v.alignment = AlignmentLeft;
            v.lineSpacing = 1.0;
            v.backgroundColor = QColor(255, 255, 255);
        });
        return values;
    }();
    pa = initial;
    setAbsoluteIndex(index);
    id = FTUtilities::getNewID();
    addObjectFast(std::make_shared<FTStyleRun>(control, true));
}

namespace {

void prefetchItem(const FTObject& item) {
    const char* at = reinterpret_cast<const char*>(&item);
    for (size_t line = 0; line < sizeof(FTStyleRun); line += 64)
        __builtin_prefetch(at + line);
}

} // namespace

std::shared_ptr<FTParagraph> FTParagraph::clone() const {
    auto copy = std::make_shared<FTParagraph>(parentControl, -1, *this);
    copy->clearItems(-1);
    FTBase::copy(*copy);
    // Every item is copied, tabs and plain items too: a copy that shared items with its source would
    // have its positions overwritten by the source's edits and the other way round.
    // The copy holds its items as this paragraph does, tabs side by side included.
    copy->items.reserve(items.size());
    // The items lie apart in memory: each one's first lines are asked for a few items ahead, so that
    // copying a long table waits for memory once per stretch of items rather than once per item.
    constexpr size_t ahead = 4;
    for (size_t k = 0; k < std::min(ahead, items.size()); ++k)
        prefetchItem(*items[k]);
    for (size_t k = 0; k < items.size(); ++k) {
        if (k + ahead < items.size())
            prefetchItem(*items[k + ahead]);
        const ItemPtr& item = items[k];
        ItemPtr itemCopy = item->clone();
        itemCopy->setParagraph(copy.get());
        copy->items.push_back(std::move(itemCopy));
    }
    copy->length = kUnknownLength;
    copy->positionsChanged = true;
    // Items that read alike give one text: the copy keeps this one's rather than walking its items again.
    copy->currentText = currentText;
    copy->textReadsAlike = textReadsAlike;
    return copy;
}

std::shared_ptr<FTParagraph> FTParagraph::clone(int start, int end) const {
    auto copy = clone();
    const int total = getLength();
    if (end < total)
        copy->deleteSegment(end + 1, total);
    if (start > 1)
        copy->deleteSegment(0, start - 1);
    return copy;
}

std::shared_ptr<FTParagraphServices> FTParagraph::cloneParagraph() const {
    return clone();
}

std::shared_ptr<FTParagraphServices> FTParagraph::cloneParagraph(int first, int last) const {
    return clone(first, last);
}

void FTParagraph::clear() {
    clearItems(-1);
    // Each slice also leaves its page, so that no page keeps a slice of a cleared paragraph.
    clearProxies(-1);
    lines.clear();
    // No content is left, so no cached length, text or width may survive either.
    reset();
}

void FTParagraph::reset() {
    forgetMeasures();
    length = kUnknownLength;
    forgetText();
}

void FTParagraph::forgetMeasures() {
    for (const auto& item : items)
        item->reset();
    wrapWidthCache = -1.0;
}

void FTParagraph::forgetText() {
    currentText.clear();
    textReadsAlike = false;
    // The block stays with a paragraph that needed it once: edits to it would otherwise make and
    // free it at every keystroke.
    if (rare)
        rare->textWithPictures.clear();
}

FTParagraph::RareParts& FTParagraph::rareParts() const {
    if (!rare)
        rare = std::make_unique<RareParts>();
    return *rare;
}

void FTParagraph::makeDirty() {
    makeDirtyFrom(-1);
}

void FTParagraph::makeDirtyFrom(int offset, int unchangedAtEnd) {
    markDirty(offset, unchangedAtEnd, true);
}

void FTParagraph::makeDirtyForLayout() {
    markDirty(-1, 0, false);
}

void FTParagraph::keepRestyledText(const QString& text) {
    forgetText();
    Q_ASSERT(textView(false) == text);
    currentText = text;
    // An empty text is cached as empty, not null: null means not known.
    if (currentText.isNull())
        currentText = QString::fromLatin1("");
}

void FTParagraph::markDirty(int offset, int unchangedAtEnd, bool contentChanged) {
    if (FTParagraphDocumentServices* document = paragraphDocument())
        document->setDirtyParagraph(getAbsoluteIndex());
    if (contentChanged) {
        reset();
        followerStamp = 0;
    } else
        forgetMeasures();
    dirty = true;
    positionsChanged = true;
    setComposeLinesHint(offset);
    keptAtEnd = std::clamp(std::min(keptAtEnd, unchangedAtEnd), 0, composedLength);
}

int FTParagraph::getAbsoluteIndex() const {
    return listChunk ? static_cast<int>(listChunk->list->startOf(*listChunk)) + placeOrIndex : placeOrIndex;
}

void FTParagraph::setAbsoluteIndex(int index) {
    // In a list the index is the list's to say.
    if (!listChunk)
        placeOrIndex = index;
}

void FTParagraph::setParent(FTControlServices* control) {
    FTBase::setParent(control);
    for (const auto& item : items)
        item->setParent(control);
}

void FTParagraph::changeParent(FTControlServices* control) {
    if (!control)
        throw FTNilObjectError("FTParagraph::changeParent: no control");
    parentControl = control;
    doc = control->getDoc();
    for (const auto& item : items) {
        item->parentControl = parentControl;
        item->doc = doc;
    }
}

QString FTParagraph::dump() const {
    const QString rule(39, QLatin1Char('-'));
    QStringList lines{rule, QStringLiteral("Paragraph index: %1").arg(getAbsoluteIndex()), rule, QString()};
    for (const auto& item : items)
        item->dump(lines);
    lines << QString();
    return lines.join(QLatin1Char('\n'));
}

void FTParagraph::addTestItems(bool asPlainText, const QString& prefix, int count) {
    const QString s1 = QStringLiteral("This is some test text for testing purposes. ");
    const QString s2 = QStringLiteral("This is some test text for testing purposes.");
    if (asPlainText) {
        if (count < 1)
            count = 6;
        QString text = prefix;
        for (int i = 0; i < count; ++i)
            text += s1;
        text += s2;
        addText(text, static_cast<int>(text.size()));
        return;
    }
    struct Sample {
        QString text;
        int size;
        bool bold, italic, underline;
    };
    const Sample samples[] = {
        {prefix + s1, 12, false, false, false},
        {s1, 20, true, false, false},
        {s1, 12, false, true, false},
        {s2, 12, false, false, true},
        {QStringLiteral(" "), 12, false, false, false},
        {s2, 12, true, true, false},
        {QStringLiteral(" "), 12, false, false, false},
        {s2, 12, false, true, true},
        {QStringLiteral(" ") + s2, 12, false, false, false},
    };
    for (const Sample& sample : samples) {
        auto run = std::make_shared<FTStyleRun>(parentControl, sample.text, true);
        run->setFont(QStringLiteral("arial"));
        run->setFontSize(sample.size);
        run->bold = sample.bold;
        run->italic = sample.italic;
        run->underline = sample.underline;
        addObject(run);
    }
}

// ---- positions and text ----

void FTParagraph::updatePositions(bool force) {
    if (!force && !positionsChanged)
        return;
    int position = 1;
    for (const auto& item : items) {
        item->setPosition(position);
        position = item->getEndPosition() + 1;
    }
    positionsChanged = false;
}

int FTParagraph::findItem(int offset, bool emptyItemsFirst) const {
    if (items.empty())
        return -1;
    if (offset > items.back()->getEndPosition())
        return getItemCount();
    for (int n = getItemCount() - 1; n >= 0; --n) {
        const FTObject& item = *items[n];
        if (emptyItemsFirst && item.getLength() == 0 && item.getEndPosition() == offset)
            return n;
        if (item.getStartPosition() <= offset && offset <= item.getEndPosition())
            return n;
    }
    return 0;
}

int FTParagraph::findItemReverse(int offset, bool emptyItemsFirst) const {
    if (items.empty())
        return -1;
    if (offset < items.front()->getStartPosition())
        return 0;
    for (int n = getItemCount() - 1; n >= 0; --n) {
        const FTObject& item = *items[n];
        if (emptyItemsFirst && item.getLength() == 0 && item.getEndPosition() == offset)
            return n;
        if (item.getStartPosition() <= offset && offset <= item.getEndPosition())
            return n;
    }
    return 0;
}

void FTParagraph::findRunItem(int position, int& itemIndex, int& offsetInItem) const {
    if (position <= 0) {
        itemIndex = 0;
        offsetInItem = 0;
        return;
    }
    itemIndex = -1;
    offsetInItem = -1;
    if (items.size() == 1 && items.front()->getLength() == 0)
        return;
    for (int i = 0; i < getItemCount(); ++i) {
        const FTObject& item = *items[i];
        if (item.getStartPosition() <= position && position <= item.getEndPosition()) {
            itemIndex = i;
            offsetInItem = position - item.getStartPosition() + 1;
            return;
        }
    }
}

void FTParagraph::findRunItemFrom(int position, int from, int& itemIndex, int& offsetInItem) const {
    // Positions rise from item to item: the items before `from` end before the position when the one
    // right before it does. Where they do not (a caller that knows less than it says), every item is
    // looked at.
    if (position <= 0 || from <= 0 || from >= getItemCount() ||
        items[from - 1]->getEndPosition() >= position) {
        findRunItem(position, itemIndex, offsetInItem);
        return;
    }
    itemIndex = -1;
    offsetInItem = -1;
    for (int i = from; i < getItemCount(); ++i) {
        const FTObject& item = *items[i];
        if (item.getStartPosition() <= position && position <= item.getEndPosition()) {
            itemIndex = i;
            offsetInItem = position - item.getStartPosition() + 1;
            return;
        }
    }
}

void FTParagraph::getIndexOffsetFromPositionFrom(int position, int from, int& itemIndex,
                                                 int& offsetInItem) const {
    // Inside the text, one item holds the position (an empty item holds none): the one findItem finds
    // from the last item backwards.
    findRunItemFrom(position, from, itemIndex, offsetInItem);
    if (itemIndex < 0 || position < 1)
        getIndexOffsetFromPosition(position, itemIndex, offsetInItem);
}

void FTParagraph::getIndexOffsetFromPosition(int position, int& itemIndex, int& offsetInItem) const {
    const int i = findItem(position, false);
    if (i < 0 || i > getItemCount() - 1) {
        itemIndex = -1;
        offsetInItem = -1;
        return;
    }
    itemIndex = i;
    offsetInItem = position - items[i]->getStartPosition() + 1;
}

int FTParagraph::getPosition(int itemIndex, int offsetInItem) const {
    if (itemIndex < 0 || itemIndex >= getItemCount())
        throw FTOutOfRangeError("FTParagraph::getPosition: no item " + std::to_string(itemIndex));
    return items[itemIndex]->getStartPosition() + offsetInItem - 1;
}

FTParagraph::ItemPtr FTParagraph::getItem(int index) const {
    if (index < 0 || index >= getItemCount())
        return nullptr;
    return items[index];
}

int FTParagraph::getLength() const {
    if (length != kUnknownLength)
        return length;
    int sum = 0;
    for (const auto& item : items)
        sum += item->getLength();
    if (sum >= 0)
        length = sum;
    return sum;
}

QString FTParagraph::getText(bool withPictureCodes) const {
    return textView(withPictureCodes);
}

const QString& FTParagraph::textView(bool withPictureCodes) const {
    if (withPictureCodes) {
        if (rare && !rare->textWithPictures.isNull())
            return rare->textWithPictures;
        if (!textReadsAlike || currentText.isNull()) {
            // Style runs and tabs read the same either way: a paragraph of those alone has one text.
            textReadsAlike = std::all_of(items.begin(), items.end(), [](const ItemPtr& item) {
                return item->getLength() <= 0 || item->getText(true) == item->getText(false);
            });
        }
        if (textReadsAlike)
            return textView(false);
    }
    QString& cache = withPictureCodes ? rareParts().textWithPictures : currentText;
    // A cleared cache is null; an empty paragraph's text is cached as an empty text that is not
    // null, so that reading it again does not visit its items.
    if (cache.isNull()) {
        // An item stands for as many characters as it is long: a marker, or a picture that shows
        // nothing, holds no character, so the text keeps to the paragraph's positions.
        for (const auto& item : items) {
            if (item->getLength() > 0)
                cache += item->getText(withPictureCodes);
        }
        if (cache.isNull())
            cache = QString::fromLatin1("");
    }
    return cache;
}

namespace {

// The characters first to last (1-based within the item) of an item.
QString itemPart(const FTObject& item, int first, int last) {
    if (isRun(item))
        return item.getText(first, last);
    if (const FTTab* tab = asTab(&item))
        return QString(std::clamp(last, 1, tab->getTabCount()) - std::clamp(first, 1, tab->getTabCount()) + 1,
                       QLatin1Char('\t'));
    return item.getText(first, last);
}

} // namespace

QString FTParagraph::getText(int start, int end) const {
    if (end < start)
        return QString();
    start = std::max(start, 1);
    int i1, k1, i2, k2;
    findRunItem(start, i1, k1);
    findRunItem(end, i2, k2);
    if (i2 < 0 && !items.empty()) {
        i2 = getItemCount() - 1;
        k2 = items[i2]->getLength();
    }
    if (i1 < 0)
        return QString();
    if (i1 == i2)
        return itemPart(*items[i1], k1, k2);
    QString text = itemPart(*items[i1], k1, items[i1]->getLength());
    for (int i = i1 + 1; i < i2; ++i) {
        if (items[i]->getLength() > 0)
            text += items[i]->getText(false);
    }
    text += itemPart(*items[i2], 1, k2);
    return text;
}

int FTParagraph::getItemCountTabsApart() const {
    int count = 0;
    for (const auto& item : items)
        count += tabsApart(*item);
    return count;
}

void FTParagraph::separateTabs() {
    if (std::none_of(items.begin(), items.end(), [](const ItemPtr& item) { return tabsApart(*item) > 1; }))
        return;
    ItemList apart;
    apart.reserve(static_cast<size_t>(getItemCountTabsApart()));
    for (auto& item : items) {
        const FTTab* tab = asTab(item.get());
        if (!tab || tab->getTabCount() == 1) {
            apart.push_back(std::move(item));
            continue;
        }
        for (int k = 1; k <= tab->getTabCount(); ++k) {
            ItemPtr single = tab->cloneTabs(k, k);
            single->setParagraph(this);
            single->setPosition(tab->getStartPosition() + k - 1);
            apart.push_back(std::move(single));
        }
    }
    // The lines keep the rows they hold: the paragraph's items are new ones, holding the same tabs.
    items = std::move(apart);
}

void FTParagraph::cutTabsAt(int position) {
    updatePositions(false);
    const int i = findItem(position, false);
    if (i < 0 || i >= getItemCount())
        return;
    const FTTab* tab = asTab(items[static_cast<size_t>(i)].get());
    const int k = position - (tab ? tab->getStartPosition() : 0) + 1;
    if (!tab || k <= 1 || k > tab->getTabCount())
        return;
    ItemPtr front = tab->cloneTabs(1, k - 1);
    ItemPtr back = tab->cloneTabs(k, tab->getTabCount());
    front->setParagraph(this);
    back->setParagraph(this);
    front->setPosition(tab->getStartPosition());
    back->setPosition(position);
    items[static_cast<size_t>(i)] = std::move(front);
    items.insert(items.begin() + i + 1, std::move(back));
}

bool FTParagraph::HasContent() const {
    if (items.empty())
        return false;
    if (items.size() >= 2)
        return true;
    const FTObject& only = *items.front();
    if (isRun(only))
        return !only.getText(false).isEmpty();
    return isTab(only) || isPicture(only);
}

bool FTParagraph::hasTabs() const {
    for (const auto& item : items) {
        if (isTab(*item))
            return true;
    }
    return false;
}

bool FTParagraph::isOffsetPicture(int offset) const {
    const int i = findItem(offset, false);
    if (i < 0 || i > getItemCount() - 1)
        return false;
    return isPicture(*items[i]);
}

int FTParagraph::operator_compare(const FTParagraph& other) const {
    // Both sides are compared in normal form, on copies: comparing must not change either paragraph.
    const auto mine = clone();
    const auto theirs = other.clone();
    mine->optimizeParagraph();
    theirs->optimizeParagraph();
    // However each holds its tabs, each tab is compared as an item.
    mine->separateTabs();
    theirs->separateTabs();
    if (mine->getLength() != theirs->getLength())
        return -1;
    // Letter case is part of the user's text: "Abc" and "abc" are different paragraphs.
    if (mine->getText(true) != theirs->getText(true))
        return -1;
    if (mine->getItemCount() != theirs->getItemCount())
        return -1;
    for (int i = 0; i < mine->getItemCount(); ++i) {
        if (!mine->items[i]->isSame(*theirs->items[i]))
            return -1;
    }
    return 0;
}

// ---- tab stops ----

namespace {

// Puts a stop where addTabStop keeps it: in front of a lower first stop; otherwise after the first stop i
// with stop i <= position <= stop i + 1, which in the ordered list is in front of the first stop from the
// second on that is not below it. Finding the place takes O(log n).
void insertTabStop(std::vector<FTSharedTabStops::Entry>& stops, int type, double position) {
    auto at = stops.begin();
    if (!stops.empty() && !(position < stops.front().position)) {
        at = std::lower_bound(stops.begin() + 1, stops.end(), position,
                              [](const FTSharedTabStops::Entry& s, double p) { return s.position < p; });
    }
    stops.insert(at, FTSharedTabStops::Entry{type, position});
}

// A stop without a place could not be kept in order; beyond the limit no real paragraph has stops, and a
// hostile file would otherwise make every read and composition slow.
bool takesTabStop(const std::vector<FTSharedTabStops::Entry>& stops, double position) {
    return std::isfinite(position) && static_cast<int>(stops.size()) < FTParagraph::kMaxTabStops;
}

} // namespace

void FTParagraph::addTabStop(int type, double position) {
    std::vector<FTSharedTabStops::Entry> stops =
        rare ? rare->tabStops.entries() : std::vector<FTSharedTabStops::Entry>();
    if (!takesTabStop(stops, position))
        return;
    insertTabStop(stops, type, position);
    rareParts().tabStops.assign(parentControl, stops);
}

bool FTParagraph::setTabStops(const std::vector<FTSharedTabStops::Entry>& stops) {
    std::vector<FTSharedTabStops::Entry> kept;
    kept.reserve(std::min<std::size_t>(stops.size(), kMaxTabStops));
    for (const auto& stop : stops) {
        if (takesTabStop(kept, stop.position))
            insertTabStop(kept, stop.type, stop.position);
    }
    if (kept.empty() && !rare)
        return false;
    return rareParts().tabStops.assign(parentControl, kept);
}

void FTParagraph::clearTabStops() {
    if (tabStopList().empty())
        return;
    rare->tabStops.clear();
    makeDirty();
}

const std::vector<std::shared_ptr<FTTabStop>>& FTParagraph::getTabStops() {
    // A paragraph without stops of its own reads the document's defaults where they are, and one with
    // stops reads a merged list that every paragraph with the same stops shares: a copy in every paragraph
    // that holds a tab would cost each of them the whole list (hundreds of stops).
    if (FTParagraphDocumentServices* document = paragraphDocument()) {
        const auto& defaults = document->getDefaultTabStops();
        return rare ? rare->tabStops.withDefaults(defaults) : defaults;
    }
    return tabStopList();
}

const std::vector<std::shared_ptr<FTTabStop>>& FTParagraph::tabStopList() const {
    static const std::vector<std::shared_ptr<FTTabStop>> none;
    return rare ? rare->tabStops.stops() : none;
}

// ---- shared helpers ----

std::shared_ptr<FTParagraphStyle> FTParagraph::documentParagraphStyle(int styleId) const {
    FTParagraphDocumentServices* document = paragraphDocument();
    return document ? document->getParagraphStyle(styleId) : nullptr;
}

std::shared_ptr<FTStyleRun> FTParagraph::newPlainRun() const {
    auto run = std::make_shared<FTStyleRun>(parentControl, true);
    run->setParagraph(const_cast<FTParagraph*>(this));
    return run;
}

std::shared_ptr<FTStyleRun> FTParagraph::newParagraphStyleRun() const {
    auto run = newPlainRun();
    if (const auto style = documentParagraphStyle(pa->paragraphStyle))
        run->updateWithStyle(style.get());
    return run;
}

bool FTParagraph::picturesAllowed() const {
    return parentControl && parentControl->AllowPictures();
}
