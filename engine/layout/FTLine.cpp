#include "engine/layout/FTLine.h"

#include "engine/foundation/FTClusters.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTSelectionColors.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "engine/layout/FTLineGlyphs.h"
#include "engine/layout/FTScaleNumbers.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <mutex>
#include <unordered_map>

using namespace FTItemKinds;

namespace {

// Only the blank counts where underline, strike-through and mark are split off.
bool isBlank(QChar c) {
    return c == QLatin1Char(' ');
}

// A whole number nearest v, a half going up.
int roundHalfUp(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

// Where a part has drawn no selection highlight yet (a rectangle no drawing makes: a highlight starts
// where its part is drawn).
const QRect kNoSelection(INT_MIN, INT_MIN, 1, 1);

} // namespace

FTLine::FTLine(FTParagraph* paragraph, int paragraphOffset)
    : paragraph(paragraph), paragraphOffset(paragraphOffset) {
    if (!paragraph || !paragraph->parentControl)
        throw FTNilObjectError("FTLine: no paragraph with a control");
    lineType = LineTypeMiddle;
}

FTLine::~FTLine() {
    // A line made later at this address must find nothing of this one's.
    dropSelections();
    dropAsideGeometry();
}

int FTLine::Entry::length() const {
    return isPart() ? last - first + 1 : item->getLength();
}

FTItemPart FTLine::partOf(const Entry& entry, int position) {
    if (!entry.isPart())
        return entry.item->wholePart();
    FTItemPart part;
    part.first = entry.first;
    part.last = entry.last;
    part.start = position;
    part.end = position + entry.length() - 1;
    return part;
}

int FTLine::positionOf(size_t index) const {
    int p = paragraphOffset;
    for (size_t i = 0; i < index && i < items.size(); ++i)
        p += items[i].length();
    return p;
}

QStringView FTLine::entryView(const Entry& entry, const QString& itemText) {
    if (!entry.isPart())
        return itemText;
    return QStringView(itemText).mid(entry.first - 1, entry.length());
}

QString FTLine::entryText(const Entry& entry) {
    if (!entry.isPart())
        return entry.item->getText(false);
    return entry.item->getText(entry.first, entry.last);
}

double FTLine::entryWidth(const Entry& entry, double scale, double xOffset) {
    if (!entry.isPart())
        return entry.item->getWidth(scale, xOffset);
    return entry.item->getWidth(entry.first, entry.last, scale, xOffset);
}

double FTLine::entryWidth(const Entry& entry, int first, int last, double scale, double xOffset) {
    if (!entry.isPart())
        return entry.item->getWidth(first, last, scale, xOffset);
    // A copy cut to the part would clip the stretch to its characters.
    first = std::max(first, 1);
    last = std::min(last, entry.length());
    if (last < first)
        return 0.0;
    return entry.item->getWidth(entry.first + first - 1, entry.first + last - 1, scale, xOffset);
}

bool FTLine::entryIsEmpty(const Entry& entry, bool strict) {
    if (!entry.isPart())
        return entry.item->isEmpty(strict);
    return asRun(entry.item.get())->isPartEmpty(partOf(entry, 0), strict);
}

FTLine::ItemPtr FTLine::cutCopy(const Entry& entry, int position) const {
    ItemPtr copy = entry.item->clone();
    asRun(copy.get())->setText(entryText(entry), -1);
    copy->setParagraph(paragraph);
    copy->setPosition(position);
    return copy;
}

FTControlServices& FTLine::control() const {
    return *paragraph->parentControl;
}

// What lines keep outside themselves, by line: the highlights of the lines drawn selected, and the
// drawn geometry too wide for a line's own fields. Only the lines in view are drawn, few of those
// selected and hardly any placed where 16 bits do not reach: kept apart, these cost the other lines
// nothing. A line's entries go with it. Never destroyed, so that a line freed late at exit still
// finds it; the lock only guards against a line drawn off the main thread.
struct FTLine::SideTable {
    std::mutex lock;
    std::unordered_map<const FTLine*, std::vector<QRect>> selections;
    std::unordered_map<const FTLine*, AsideGeometry> geometry;
};

FTLine::SideTable& FTLine::sideTable() {
    static SideTable* const table = new SideTable;
    return *table;
}

std::vector<QRect>* FTLine::selections() const {
    if (!hasSelections)
        return nullptr;
    SideTable& table = sideTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    const auto found = table.selections.find(this);
    return found == table.selections.end() ? nullptr : &found->second;
}

void FTLine::dropSelections() {
    if (!hasSelections)
        return;
    SideTable& table = sideTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    table.selections.erase(this);
    hasSelections = false;
}

QRect FTLine::selectionOf(size_t index) const {
    const std::vector<QRect>* drawn = selections();
    if (drawn && index < drawn->size() && (*drawn)[index] != kNoSelection)
        return (*drawn)[index];
    return QRect(0, 0, 0, 0);
}

void FTLine::keepSelection(size_t index, const QRect& rect) {
    std::vector<QRect>* drawn = selections();
    if (!drawn) {
        SideTable& table = sideTable();
        const std::lock_guard<std::mutex> hold(table.lock);
        drawn = &table.selections[this];
        drawn->clear();
        hasSelections = true;
    }
    if (drawn->size() < items.size())
        drawn->resize(items.size(), kNoSelection);
    (*drawn)[index] = rect;
}

FTLine::AsideGeometry FTLine::asideGeometry() const {
    if (!geometryAside)
        return AsideGeometry{};
    SideTable& table = sideTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    const auto found = table.geometry.find(this);
    return found == table.geometry.end() ? AsideGeometry{} : found->second;
}

void FTLine::keepGeometryAside(int x, int bottom) {
    SideTable& table = sideTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    table.geometry[this] = AsideGeometry{x, bottom};
    geometryAside = true;
}

void FTLine::dropAsideGeometry() {
    if (!geometryAside)
        return;
    SideTable& table = sideTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    table.geometry.erase(this);
    geometryAside = false;
}

void FTLine::selectionSplit(size_t from, size_t index) {
    std::vector<QRect>* drawn = selections();
    if (!drawn)
        return;
    // As the entries stood before the split.
    if (drawn->size() < items.size() - 1)
        drawn->resize(items.size() - 1, kNoSelection);
    const QRect rect = (*drawn)[from];
    drawn->insert(drawn->begin() + static_cast<std::ptrdiff_t>(index), rect);
}

// ---- construction ----

void FTLine::addObject(const ItemPtr& item) {
    if (!item)
        throw FTNilObjectError("FTLine::addObject: no item");
    // A lone empty run in front of the first character carries nothing the line needs.
    if (items.size() == 1 && entryIsEmpty(items.front(), true)) {
        items.clear();
        dropSelections();
        length = 0;
    }
    item->setParagraph(paragraph);
    item->setPosition(paragraphOffset + length);
    items.push_back(Entry{item, 0, 0});
    length += item->getLength();
}

void FTLine::addPart(const ItemPtr& run, int first, int last) {
    if (!run)
        throw FTNilObjectError("FTLine::addPart: no run");
    const int runLength = run->getLength();
    if (!asRun(run.get()) || (first <= 1 && last >= runLength)) {
        addObject(run);
        return;
    }
    if (items.size() == 1 && entryIsEmpty(items.front(), true)) {
        items.clear();
        dropSelections();
        length = 0;
    }
    // As a copy cut to the part would: the characters that lie inside the run.
    first = std::max(first, 1);
    last = std::min(last, runLength);
    const Entry entry{run, first, std::max(last, first - 1)};
    items.push_back(entry);
    length += entry.length();
}

void FTLine::setLineType(int type) {
    lineType = static_cast<std::int8_t>(type);
}

// The spaces and the spacing are read from the paragraph rather than kept in every line: a change
// to any of them makes the paragraph compose its lines again.
double FTLine::getBeforeSpace() const {
    return lineType == LineTypeFirst || lineType == LineTypeOnly ? paragraph->getBeforeParagraphSpace() : 0.0;
}

double FTLine::getAfterSpace() const {
    return lineType == LineTypeLast || lineType == LineTypeOnly ? paragraph->getAfterParagraphSpace() : 0.0;
}

double FTLine::getLineSpacing() const {
    return paragraph->getLineSpacing();
}

void FTLine::trim(int alignmentCode) {
    alignment = static_cast<std::int8_t>(alignmentCode);
    const int lastBefore = getItemCount() - 1;
    for (int i = 0; i <= lastBefore && i < getItemCount(); ++i) {
        if (handleLeadingSpaces(i))
            break;
    }
    for (int i = getItemCount() - 1; i >= 0; --i) {
        if (handleTrailingSpaces(i))
            break;
    }
    updateLinePositions();
}

// The leading pass ends at the first visible content of the line: a blank that follows text or a
// picture stands inside the line and keeps its underline.
bool FTLine::handleLeadingSpaces(int index) {
    FTObject& item = *items[index].item;
    if (isTab(item)) {
        item.clearLines();
        return false;
    }
    if (isPicture(item))
        return true;
    FTStyleRun* run = asRun(&item);
    if (!run)
        return false; // a marker holds no character
    // The characters are read in place: the run's text is held, not copied.
    const QString held = item.getText(false);
    const QStringView t = entryView(items[index], held);
    if (t.isEmpty())
        return false;
    if (!run->hasLines())
        return std::any_of(t.begin(), t.end(), [](QChar c) { return !isBlank(c); });
    if (!isBlank(t.at(0)))
        return true;
    qsizetype k = 1;
    while (k < t.size() && isBlank(t.at(k)))
        ++k;
    run = ownRun(index);
    if (k == t.size()) {
        run->clearLines();
        return false;
    }
    // Characters 1 .. k are blanks: they go into a copy without lines in front of the run.
    auto blanks = run->cloneRun();
    blanks->deleteRight(static_cast<int>(k));
    blanks->clearLines();
    blanks->setParagraph(paragraph);
    run->deleteLeft(static_cast<int>(k) + 1);
    items.insert(items.begin() + index, Entry{blanks, 0, 0});
    selectionSplit(static_cast<size_t>(index), static_cast<size_t>(index));
    return true;
}

bool FTLine::handleTrailingSpaces(int index) {
    FTObject& item = *items[index].item;
    if (isPicture(item))
        return true;
    FTStyleRun* run = asRun(&item);
    if (!run) {
        item.clearLines(); // a tab or a marker at the end of the line
        return false;
    }
    // The characters are read in place: the run's text is held, not copied.
    const QString held = item.getText(false);
    const QStringView t = entryView(items[index], held);
    if (t.isEmpty())
        return false;
    if (!run->hasLines())
        return true;
    if (!isBlank(t.at(t.size() - 1)))
        return true;
    qsizetype k = t.size() - 1; // number of characters up to the last non-blank
    while (k > 0 && isBlank(t.at(k - 1)))
        --k;
    run = ownRun(index);
    if (k == 0) {
        run->clearLines();
        return false;
    }
    auto blanks = run->cloneRun();
    blanks->deleteLeft(static_cast<int>(k) + 1);
    blanks->clearLines();
    blanks->setParagraph(paragraph);
    run->deleteRight(static_cast<int>(k));
    items.insert(items.begin() + index + 1, Entry{blanks, 0, 0});
    selectionSplit(static_cast<size_t>(index), static_cast<size_t>(index) + 1);
    return true;
}

FTStyleRun* FTLine::ownRun(int index) {
    Entry& entry = items[static_cast<size_t>(index)];
    // A part refers to a run the line shares: the line changes a copy cut to the part. A run the line
    // cut for itself has no other holder; one it holds whole is the paragraph's.
    if (entry.isPart())
        entry = Entry{cutCopy(entry, positionOf(static_cast<size_t>(index))), 0, 0};
    else if (entry.item.use_count() > 1)
        entry.item = copyOf(*entry.item);
    return asRun(entry.item.get());
}

FTLine::ItemPtr FTLine::copyOf(const FTObject& item) const {
    ItemPtr copy = item.clone();
    copy->setParagraph(paragraph);
    copy->setPosition(item.getStartPosition());
    return copy;
}

void FTLine::keepCopiesOf(const std::vector<const FTObject*>& sortedItems, std::vector<ItemPtr>& copies) {
    copies.resize(sortedItems.size());
    for (Entry& entry : items) {
        if (entry.item.use_count() <= 1)
            continue;
        const auto found = std::lower_bound(sortedItems.begin(), sortedItems.end(), entry.item.get(),
                                            std::less<const FTObject*>());
        if (found == sortedItems.end() || *found != entry.item.get())
            continue;
        ItemPtr& copy = copies[static_cast<size_t>(found - sortedItems.begin())];
        // A run held whole lies on one line only; the lines holding parts of a run share one copy.
        if (!entry.isPart())
            entry.item = copyOf(*entry.item);
        else
            entry.item = copy ? copy : (copy = copyOf(*entry.item));
    }
}

bool FTLine::holdsItemsIntact() const {
    int sum = 0;
    for (const auto& entry : items)
        sum += entry.length();
    return sum == length;
}

void FTLine::updateLinePositions() {
    int p = paragraphOffset;
    for (const auto& entry : items) {
        // A part's positions are the line's: the run it refers to is numbered by its paragraph.
        if (!entry.isPart())
            entry.item->setPosition(p);
        p += entry.length();
    }
}

void FTLine::moveTo(int newParagraphOffset) {
    paragraphOffset = newParagraphOffset;
    updateLinePositions();
}

void FTLine::computeDecent() {
    const double scale = control().getDisplayScale();
    double textDescent = 0.0;
    int pictureHeight = 0;
    for (const auto& entry : items) {
        if (isRun(*entry.item))
            textDescent = std::max(textDescent, entry.item->getDescent(scale));
        else if (auto* picture = dynamic_cast<FTPicture*>(entry.item.get()))
            pictureHeight = std::max(pictureHeight, picture->getPictureHeight());
    }
    const double descent = textDescent == 0.0 ? pictureHeight * 0.05 : textDescent;
    for (const auto& entry : items) {
        if (auto* picture = dynamic_cast<FTPicture*>(entry.item.get()))
            picture->setDescent(descent);
    }
}

// ---- metrics ----

void FTLine::measureAt(double scale) {
    FTScaleNumbers& scales = FTScaleNumbers::program();
    if (scales.holds(metricsScale, scale))
        return;
    metricsScale = scales.numberOf(scale);
    ascent = -1.0;
    height = -1.0;
}

double FTLine::getAscent(double scale) {
    measureAt(scale);
    if (ascent < 0) {
        ascent = 0.0;
        for (const auto& entry : items)
            ascent = std::max(ascent, entry.item->getAscent(scale));
    }
    return ascent;
}

double FTLine::getHeight(double scale) {
    measureAt(scale);
    if (height < 0) {
        height = 0.0;
        for (const auto& entry : items)
            height = std::max(height, entry.item->getHeight(scale));
    }
    return height * getLineSpacing();
}

double FTLine::getDescent(double scale) {
    return std::max(getHeight(scale) - getAscent(scale), 0.0);
}

double FTLine::getWidth(double scale) {
    if (scale == 1.0 && width >= 0)
        return width;
    double sum = 0.0;
    for (const auto& entry : items)
        sum += entryWidth(entry, scale, sum);
    if (scale == 1.0)
        width = sum;
    return sum;
}

double FTLine::getLineHeight(bool withBeforeSpace, double scale) {
    double h = getHeight(scale) + FTUtilities::getScaledLength(getAfterSpace(), scale, 72.0);
    if (withBeforeSpace)
        h += FTUtilities::getScaledLength(getBeforeSpace(), scale, 72.0);
    return h;
}

double FTLine::getOffsetWidth(int offset, double scale) {
    if (offset <= 0)
        return 0.0;
    offset = std::min(offset, length);
    int before = 0;
    double sum = 0.0;
    for (const auto& entry : items) {
        const int n = entry.length();
        if (before + n >= offset) {
            sum += entryWidth(entry, 1, offset - before, scale, sum);
            break;
        }
        sum += entryWidth(entry, scale, sum);
        before += n;
    }
    return sum;
}

double FTLine::getOffsetAscent(int offset, double scale) {
    if (offset > 0 && offset <= length) {
        int total = 0;
        for (const auto& entry : items) {
            total += entry.length();
            if (total >= offset)
                return entry.item->getAscent(scale);
        }
    }
    return items.empty() ? 0.0 : items.front().item->getAscent(scale);
}

double FTLine::getOffsetDecent(int offset, double scale) {
    if (offset > 0 && offset <= length) {
        int total = 0;
        for (const auto& entry : items) {
            total += entry.length();
            if (total >= offset)
                return entry.item->getDescent(scale);
        }
    }
    return items.empty() ? 0.0 : items.front().item->getDescent(scale);
}

// ---- queries ----

FTLine::ItemPtr FTLine::getItem(int index) const {
    if (index < 0 || index >= getItemCount())
        throw FTOutOfRangeError("FTLine::getItem: no item " + std::to_string(index));
    return items[static_cast<size_t>(index)].item;
}

const FTLine::Entry& FTLine::getEntry(int index) const {
    if (index < 0 || index >= getItemCount())
        throw FTOutOfRangeError("FTLine::getEntry: no item " + std::to_string(index));
    return items[static_cast<size_t>(index)];
}

QString FTLine::getItemText(int index) const {
    const Entry& entry = getEntry(index);
    return entry.isPart() ? entryText(entry) : entry.item->getText(true);
}

int FTLine::getItemPosition(int index) const {
    const Entry& entry = getEntry(index);
    return entry.isPart() ? positionOf(static_cast<size_t>(index)) : entry.item->getStartPosition();
}

FTLine::ItemPtr FTLine::getItemFromOffset(int position) const {
    int p = paragraphOffset;
    for (size_t i = 0; i < items.size(); ++i) {
        const Entry& entry = items[i];
        if (entry.isPart()) {
            if (p <= position && position <= p + entry.length() - 1)
                return entry.item;
        } else if (entry.item->getStartPosition() <= position && position <= entry.item->getEndPosition()) {
            return entry.item;
        }
        p += entry.length();
    }
    return nullptr;
}

QString FTLine::getText() {
    QString text;
    for (const auto& entry : items) {
        const FTObject* item = entry.item.get();
        if (isRun(*item))
            text += entryText(entry);
        else if (isTab(*item))
            text += item->getText(false);
        else
            text += QLatin1Char(' ');
    }
    return text;
}

bool FTLine::hasTabs() const {
    return std::any_of(items.begin(), items.end(), [](const Entry& entry) { return isTab(*entry.item); });
}

bool FTLine::isEmpty(bool strict) const {
    if (length == 0)
        return true;
    return std::all_of(items.begin(), items.end(),
                       [strict](const Entry& entry) { return entryIsEmpty(entry, strict); });
}

bool FTLine::containsPicture(const FTPicture& picture) const {
    return std::any_of(items.begin(), items.end(),
                       [&picture](const Entry& entry) { return entry.item->getId() == picture.getId(); });
}

bool FTLine::findPictureCoordinates(const FTPicture& picture, int& x, int& y) const {
    for (const auto& entry : items) {
        if (entry.item->getId() == picture.getId()) {
            // Only a copy of the picture, a picture too, carries its id.
            int page = 0;
            if (const auto* drawn = dynamic_cast<const FTPicture*>(entry.item.get())) {
                drawn->getLastDrawnCoordinates(page, x, y);
            } else {
                x = 0;
                y = 0;
            }
            return true;
        }
    }
    x = 0;
    y = 0;
    return false;
}

QString FTLine::dump() const {
    QString out;
    for (const auto& entry : items) {
        if (const FTTab* tab = asTab(entry.item.get())) {
            for (int k = 1; k <= tab->getTabCount(); ++k) {
                const int w = static_cast<int>(tab->getTabWidth(k, control().getDisplayScale(), 0.0));
                out += QStringLiteral("<tab-") + QString::number(w) + QLatin1Char('>');
            }
        } else if (isPicture(*entry.item)) {
            out += QStringLiteral("<picture>");
        } else {
            out += entryText(entry);
        }
    }
    return out;
}

void FTLine::dumpRuns(QStringList& lines) const {
    lines << QStringLiteral("Paragraph offset: ") + QString::number(paragraphOffset);
    lines << QString();
    // A part is listed as a copy of the run cut to it would list itself.
    for (size_t i = 0; i < items.size(); ++i) {
        const Entry& entry = items[i];
        (entry.isPart() ? cutCopy(entry, positionOf(i)) : entry.item)->dump(lines);
    }
}

// ---- hit testing and selection geometry ----

int FTLine::findOffset(double x, double scale) {
    auto w = [&](int k) { return getOffsetWidth(k, scale); };
    int hi = length;
    int lo = 0;
    int mid = roundHalfUp(hi / 2.0);
    while (hi >= lo) {
        const double floored = std::floor(w(mid));
        if (x < floored)
            hi = mid - 1;
        else if (x == floored)
            break;
        else
            lo = mid + 1;
        mid = roundHalfUp((hi + lo) / 2.0);
    }
    int f = hi < mid ? hi : mid;
    if (x - w(f) >= (w(f + 1) - w(f)) / 2.0)
        ++f;
    if (f > length)
        f = (lineType == LineTypeLast || lineType == LineTypeOnly) ? length + 1 : length;
    if (f > 0 && f < length && paragraph) {
        // Inside a cluster (the halves of an emoji, a letter and its accents) the point goes to
        // whichever of the cluster's edges on this line is nearer.
        const int first = std::max(paragraphOffset - 1, 0);
        const QString text = paragraph->getText(true);
        if (!FTClusters::isBoundary(text, first + f)) {
            const int before = std::max(FTClusters::previous(text, first + f) - first, 0);
            const int after = std::min(FTClusters::next(text, first + f) - first, length);
            f = x - w(before) < w(after) - x ? before : after;
        }
    }
    return f;
}

bool FTLine::isPointInLine(int x, int y, bool yOnly) {
    const int bottom = getBottom();
    if (yOnly)
        return top <= y && y <= bottom;
    // The line was drawn, and its left recorded, at the display scale: its extent is measured there.
    const double drawnWidth = getWidth(control().getDisplayScale());
    const int left = getXPos();
    return left <= x && x <= left + drawnWidth && top <= y && y <= bottom;
}

void FTLine::getDrawnPosition(int& x, int& y) const {
    x = getXPos();
    y = yPos;
}

bool FTLine::getSelectionDimensions(int& left, int& topOut, int& widthOut, int& heightOut) const {
    left = INT_MAX;
    topOut = INT_MAX;
    widthOut = 0;
    heightOut = 0;
    bool any = false;
    int p = paragraphOffset;
    for (size_t i = 0; i < items.size(); ++i) {
        const Entry& entry = items[i];
        const int position = p;
        p += entry.length();
        if (!entry.item->isSelected(partOf(entry, position)))
            continue;
        any = true;
        const QRect r = selectionOf(i);
        left = std::min(left, r.x());
        topOut = std::min(topOut, r.y());
        widthOut += r.width();
        heightOut = std::max(heightOut, r.height());
    }
    return any;
}

bool FTLine::isLineSelected() const {
    if (lineType == LineTypeLast && selectPilcrow)
        return true;
    int p = paragraphOffset;
    for (const Entry& entry : items) {
        if (entry.item->isSelected(partOf(entry, p)))
            return true;
        p += entry.length();
    }
    return false;
}

bool FTLine::isFirstPositionSelected() const {
    return !items.empty() &&
           items.front().item->isFirstPositionSelected(partOf(items.front(), paragraphOffset));
}

bool FTLine::isLastPositionSelected() const {
    if (items.empty())
        return false;
    return items.back().item->isLastPositionSelected(partOf(items.back(), positionOf(items.size() - 1)));
}

void FTLine::setDrawnGeometry(int x, int baseline, int bandTop, int bandBottom) {
    yPos = baseline;
    top = bandTop;
    const long long extent = static_cast<long long>(bandBottom) - bandTop;
    if (x >= INT16_MIN && x <= INT16_MAX && extent >= 0 && extent <= UINT16_MAX) {
        xPos = static_cast<std::int16_t>(x);
        drawnHeight = static_cast<std::uint16_t>(extent);
        dropAsideGeometry();
    } else {
        xPos = 0;
        drawnHeight = 0;
        keepGeometryAside(x, bandBottom);
    }
}

int FTLine::getXPos() const {
    return geometryAside ? asideGeometry().x : xPos;
}

int FTLine::getBottom() const {
    // Kept in the line only where top + height gives the bottom drawn.
    return geometryAside ? asideGeometry().bottom : top + drawnHeight;
}

// ---- drawing ----

double FTLine::drawingScale(bool printing, double printScale) const {
    return printing ? printScale : control().getDisplayScale();
}

int FTLine::draw(FTParagraphProxy* slice, QPainter& g, bool withBeforeSpace, int firstIndent, int page,
                 double x, double y, int leftLimit, int rightLimit, int alignmentCode, bool printing,
                 double printScale, bool lastParagraphOfDocument, bool pilcrowSelected, FTRows* ink,
                 const FTRows* paintedThen, FTRows* painted, unsigned passes) {
    FTControlServices& services = control();
    if (passes & FTDrawBackgrounds)
        services.callDrawLine(slice, this, g, withBeforeSpace, firstIndent, page, x, y, leftLimit, rightLimit,
                              alignmentCode, printing, printScale);
    if (items.empty())
        return getDrawnHeight(withBeforeSpace, 1.0);
    drawBeforeSpace = withBeforeSpace;
    selectPilcrow = pilcrowSelected;
    endOfDoc = lastParagraphOfDocument;
    if ((lineType == LineTypeFirst || lineType == LineTypeOnly) && alignmentCode == AlignmentLeft)
        x += firstIndent;
    const double scale = drawingScale(printing, printScale);
    double baselineOffset = getAscent(scale);
    if (withBeforeSpace)
        baselineOffset += FTUtilities::getScaledLength(getBeforeSpace(), scale, 72.0);
    const double baseline = y + baselineOffset;
    // A line whose ink cannot reach the painter's clip is placed, as hit tests and the caret read it,
    // but not painted: its text is neither shaped nor drawn. Ink may stand out of the band (stacked
    // accents, a tall glyph of a fallback font) by as much as the band is high, so a line that near
    // the clip is painted: what a clip shows then never depends on where the clip ends, and a drawing
    // clipped to the rows that changed gives those rows the pixels a whole drawing gives them.
    const double band = getLineHeight(withBeforeSpace, scale);
    const int bandPixels = static_cast<int>(band);
    const QRectF clip = g.hasClipping() ? g.clipBoundingRect() : QRectF();
    // The rows the line's ink may reach where its glyphs are not known.
    const auto mayReach = [&] { return FTRows{static_cast<int>(y - band), static_cast<int>(y + 2 * band)}; };
    bool outsideClip = false;
    if (g.hasClipping()) {
        // A line drawn again where it was painted last is painted only where its ink reached then: a blink
        // of the caret in a long paragraph paints the caret's line, not every line of the paragraph.
        if (paintedThen && !paintedThen->isEmpty())
            outsideClip = !paintedThen->intersects(static_cast<int>(std::floor(clip.top())),
                                                   static_cast<int>(std::ceil(clip.bottom())));
        else
            outsideClip = y + 2 * band <= clip.top() || y - band >= clip.bottom();
    }
    if (outsideClip) {
        if (ink)
            ink->add(mayReach());
    } else if (passes & FTDrawBackgrounds) {
        drawBackgrounds(g, x, y, leftLimit, rightLimit, withBeforeSpace, printing, printScale);
    }
    if (!outsideClip && (passes & FTDrawForegrounds)) {
        const FTLineGlyphs::InkScope glyphs;
        drawForegrounds(g, page, x, baseline, leftLimit, rightLimit, printing, printScale);
        // The mark's place is measured only where the mark is shown.
        if (placesPilcrow(printing) && control().ShowPilcrows() && (control().ShowInvisibles() || selectPilcrow)) {
            double end = x;
            for (size_t i = 0; i < items.size(); ++i)
                end = entryEnd(i, x, end, scale);
            handlePilcrow(g, static_cast<int>(end), static_cast<int>(y), bandPixels, scale, FTDrawForegrounds);
        }
        QRectF box;
        FTRows reached;
        if ((ink || painted) && paintsOnlyGlyphsInItsBand() && glyphs.box(box)) {
            // Two pixels past the glyphs' boxes for what antialiasing and hinting add at their edges.
            reached.add(static_cast<int>(y), static_cast<int>(y) + bandPixels);
            if (!box.isEmpty())
                reached.add(static_cast<int>(std::floor(box.top())) - 2,
                            static_cast<int>(std::ceil(box.bottom())) + 2);
        } else {
            reached = mayReach();
        }
        if (ink)
            ink->add(reached);
        if (painted)
            *painted = reached;
    }
    int bandTop = static_cast<int>(y);
    // Outside page view y is a display coordinate: the scroll position turns it into a position on
    // the continuous page, where hit tests look for it.
    if (!services.isPageViewMode())
        bandTop += std::abs(services.getYDisplayPosition());
    setDrawnGeometry(static_cast<int>(x), static_cast<int>(baseline), bandTop, bandTop + bandPixels);
    return bandPixels;
}

bool FTLine::paintsOnlyGlyphsInItsBand() const {
    return std::all_of(items.begin(), items.end(), [](const Entry& entry) {
        const FTStyleRun* run = asRun(entry.item.get());
        return run && !run->underline && !run->marked && !run->strikeThrough && !run->misspelled &&
               !run->isHyperlink() && !run->extras().hasShadow;
    });
}

int FTLine::getDrawnHeight(bool withBeforeSpace, double scale) {
    // A line without items answers its height at the scale of 1, whatever the drawing's scale.
    return static_cast<int>(getLineHeight(withBeforeSpace, items.empty() ? 1.0 : scale));
}

int FTLine::drawBackgrounds(QPainter& g, double x, double y, int leftLimit, int rightLimit,
                            bool withBeforeSpace, bool printing, double printScale) {
    const double scale = drawingScale(printing, printScale);
    const double band = getLineHeight(withBeforeSpace, scale);
    // Past the last item only the paragraph-end mark is placed.
    const bool markFollows = placesPilcrow(printing);
    double cursor = x;
    int p = paragraphOffset;
    for (size_t i = 0; i < items.size(); ++i) {
        const Entry& entry = items[i];
        const bool last = i + 1 == items.size();
        // An entry drawn without a highlight keeps the one it drew last.
        QRect selection = kNoSelection;
        if (entry.isPart()) {
            asRun(entry.item.get())
                ->drawPartBackground(g, partOf(entry, p), static_cast<int>(cursor), rightLimit, y, band,
                                     printing, printScale, selection);
            if (selection != kNoSelection)
                keepSelection(i, selection);
            // A part is measured where something is placed after it; a line of one part is as wide
            // as it, and that width is kept at the scale of 1.
            if (last && !markFollows)
                break;
            cursor = entryEnd(i, x, cursor, scale);
        } else if (FTTab* tab = asTab(entry.item.get()); tab && tab->getTabCount() > 1) {
            // Tab by tab, each where a lone tab would stand; the row keeps the span of its highlights as
            // the selection's extent reads them (their widths added up).
            for (int k = 1; k <= tab->getTabCount(); ++k) {
                QRect one = kNoSelection;
                tab->drawTabBackground(k, g, static_cast<int>(cursor), leftLimit, rightLimit, y, band,
                                       printing, printScale, one);
                if (one != kNoSelection) {
                    selection = selection == kNoSelection
                                    ? one
                                    : QRect(std::min(selection.x(), one.x()),
                                            std::min(selection.y(), one.y()), selection.width() + one.width(),
                                            std::max(selection.height(), one.height()));
                }
                cursor += tab->getTabWidth(k, scale, cursor - x);
            }
            if (selection != kNoSelection)
                keepSelection(i, selection);
        } else {
            entry.item->drawBackground(g, static_cast<int>(cursor), static_cast<int>(y), leftLimit,
                                       rightLimit, y, band, printing, printScale, selection);
            if (selection != kNoSelection)
                keepSelection(i, selection);
            cursor = entryEnd(i, x, cursor, scale);
        }
        p += entry.length();
    }
    if (!endOfDoc && !printing)
        handlePilcrow(g, static_cast<int>(cursor), static_cast<int>(y), static_cast<int>(band), scale,
                      FTDrawBackgrounds);
    return static_cast<int>(band);
}

bool FTLine::placesPilcrow(bool printing) const {
    return !endOfDoc && !printing && (lineType == LineTypeLast || lineType == LineTypeOnly);
}

double FTLine::entryEnd(size_t i, double x, double cursor, double scale) {
    const Entry& entry = items[i];
    if (entry.isPart()) {
        // A line of one part is as wide as it, and that width is kept at the scale of 1.
        if (items.size() == 1 && scale == 1.0)
            return x + getWidth(1.0);
        return cursor + entryWidth(entry, scale, cursor - x);
    }
    if (FTTab* tab = asTab(entry.item.get()); tab && tab->getTabCount() > 1) {
        for (int k = 1; k <= tab->getTabCount(); ++k)
            cursor += tab->getTabWidth(k, scale, cursor - x);
        return cursor;
    }
    return cursor + entry.item->getWidth(scale, cursor - x);
}

void FTLine::drawForegrounds(QPainter& g, int page, double x, double baseline, int leftLimit, int rightLimit,
                             bool printing, double printScale) {
    const double scale = drawingScale(printing, printScale);
    // The runs' glyphs are shaped on the line's first paint and reused until it changes.
    FTLineGlyphs::LineScope glyphs(getId(), !printing);
    double cursor = x;
    int p = paragraphOffset;
    for (size_t i = 0; i < items.size(); ++i) {
        const Entry& entry = items[i];
        glyphs.setItem(static_cast<int>(i));
        if (entry.isPart()) {
            asRun(entry.item.get())
                ->drawPartForeground(g, partOf(entry, p), static_cast<int>(cursor),
                                     static_cast<int>(baseline), printing, printScale);
            // Nothing is drawn after the last item: a part is measured only where something follows.
            if (i + 1 == items.size())
                break;
            cursor += entryWidth(entry, scale, cursor - x);
        } else if (FTTab* tab = asTab(entry.item.get()); tab && tab->getTabCount() > 1) {
            for (int k = 1; k <= tab->getTabCount(); ++k) {
                tab->drawTabForeground(k, g, static_cast<int>(cursor), static_cast<int>(baseline), leftLimit,
                                       printing, printScale);
                cursor += tab->getTabWidth(k, scale, cursor - x);
            }
        } else {
            entry.item->drawForeground(g, page, static_cast<int>(cursor), static_cast<int>(baseline),
                                       leftLimit, rightLimit, getBeforeSpace(), getAfterSpace(), printing,
                                       printScale);
            cursor += entry.item->getWidth(scale, cursor - x);
        }
        p += entry.length();
    }
}

void FTLine::handlePilcrow(QPainter& g, int x, int y, int bandHeight, double scale, unsigned passes) {
    if (lineType != LineTypeLast && lineType != LineTypeOnly)
        return;
    // Most lines show no mark: the mark's font is made only for those that do.
    const bool shown =
        (passes & FTDrawForegrounds) && control().ShowPilcrows() && (control().ShowInvisibles() || selectPilcrow);
    const bool filled = (passes & FTDrawBackgrounds) && selectPilcrow;
    if (!filled && !shown)
        return;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(10.0 * scale))));
    font.setBold(false);
    font.setItalic(false);
    const QString mark(QChar(0x00B6));
    if (filled) {
        const int w = static_cast<int>(QFontMetricsF(font).horizontalAdvance(mark) + 1);
        // The fill every selected item of the line shows, with or without the focus.
        const QColor fill = FTSelectionColors::getFill(control().getFocusState());
        g.fillRect(x, y, w, bandHeight, fill);
    }
    if (shown) {
        int markY = y;
        if (lineType == LineTypeOnly && drawBeforeSpace)
            markY += static_cast<int>(FTUtilities::getScaledLength(getBeforeSpace(), scale, 72.0));
        g.setFont(font);
        g.setPen(control().InvisiblesColor());
        FTLineGlyphs::drawMark(g, QPoint(x, markY + static_cast<int>(getAscent(scale))), mark);
    }
}
