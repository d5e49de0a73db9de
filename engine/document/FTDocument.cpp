#include "engine/document/FTDocument.h"

#include "engine/document/FTDocumentTimers.h"
#include "engine/document/FTParagraphWatcher.h"
#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTObject.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "engine/layout/FTPage.h"
#include "engine/layout/FTParagraphProxy.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTTabStop.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace FTItemKinds;

namespace {

QString styleKey(const QString& name) {
    return name.toCaseFolded();
}

// Doubles become whole numbers by dropping the fraction; values far outside the 32-bit range (a
// page set-up read from a damaged file) are held to it instead of overflowing.
int truncated(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

} // namespace

FTDocument::FTDocument(FTControlServices* control, const QColor& borderBaseColor) : FTBase(control) {
    selectStart = FTInsertionOffset(this, 0, 0, false);
    selectEnd = FTInsertionOffset(this, 0, 0, false);
    selectStart.clear();
    selectEnd.clear();
    defaultParagraphStyle = createDefaultParagraphStyle();
    insertionPoint = std::make_unique<FTInsertionPoint>(control, this, true);
    computeBorderColors(borderBaseColor);
    setResolution(truncated(control->GetResolution()));
    setPageSize(8.5, 11.0);
    margins.leftMargin = 1.0;
    margins.topMargin = 1.0;
    margins.rightMargin = 1.0;
    margins.bottomMargin = 1.0;
    setPageSpace(10);
    setPageBackgroundColor(QColor(255, 255, 255));
    startThreads();
}

FTDocument::~FTDocument() {
    if (updateDataTimer)
        updateDataTimer->kill();
    if (spellCheckTimer)
        spellCheckTimer->kill();
    resizePicture.reset();
    resizeParagraph.reset();
    pages.clear();
    // A paragraph that only the list holds lets its items, lines and slices go as it goes itself, in
    // one visit; only one still held elsewhere is emptied first, as a cleared document's would be.
    for (const auto& paragraph : paragraphs) {
        if (paragraph.use_count() > 1)
            paragraph->clear();
    }
    paragraphs.clear();
    for (FTParagraphWatcher* watcher : std::vector<FTParagraphWatcher*>(paragraphWatchers))
        watcher->documentDestroyed();
}

std::shared_ptr<FTParagraphStyle> FTDocument::createDefaultParagraphStyle() {
    std::shared_ptr<FTParagraphStyle> style = parentControl->callDefaultParagraphStyle();
    if (!style) {
        style = std::make_shared<FTParagraphStyle>(parentControl, QString());
        style->setFontName(parentControl->DefaultFont());
        style->setFontSize(parentControl->DefaultFontSize());
        style->setTextColor(parentControl->DefaultTextColor());
        style->setAfterSpace(0.15);
    }
    style->setId(0);
    return style;
}

std::unique_ptr<FTDocument> FTDocument::cloneFrame(FTControlServices* control) const {
    if (!control)
        throw FTNilObjectError("FTDocument::clone: no editing control");
    auto copy = std::make_unique<FTDocument>(control, QColor(255, 255, 255));
    copy->borderColors = borderColors;
    // A copy keeps everything that shapes the document: without the registries its paragraphs
    // would lose their named styles, and without the page set-up their text column.
    copy->characterStyles.clear();
    for (const auto& [id, style] : characterStyles) {
        auto styleCopy = style->clone();
        styleCopy->setId(style->getId());
        styleCopy->setParent(control);
        copy->characterStyles[id] = styleCopy;
    }
    for (const auto& [key, style] : paragraphStyles) {
        auto styleCopy = style->cloneParagraphStyle();
        styleCopy->setId(style->getId());
        styleCopy->setParent(control);
        copy->paragraphStyles[key] = styleCopy;
    }
    if (defaultParagraphStyle) {
        auto styleCopy = defaultParagraphStyle->cloneParagraphStyle();
        styleCopy->setId(defaultParagraphStyle->getId());
        styleCopy->setParent(control);
        copy->defaultParagraphStyle = styleCopy;
    }
    copy->docMargins = docMargins;
    copy->margins = margins;
    copy->pageBackgroundColor = pageBackgroundColor;
    copy->pageSpace = pageSpace;
    copy->printOffset = printOffset;
    copy->xmlCreator = xmlCreator;
    copy->xmlDocumentTag = xmlDocumentTag;
    copy->xmlFileType = xmlFileType;
    copy->xmlFileVersion = xmlFileVersion;
    for (const auto& stop : defaultTabStops)
        copy->defaultTabStops.push_back(
            std::make_shared<FTTabStop>(control, stop->getTabType(), stop->getTabStop(), true));
    copy->clearParagraphs();
    return copy;
}

void FTDocument::adoptCopy(const FTParagraphPtr& paragraphCopy, FTControlServices* control) {
    paragraphCopy->changeParent(control);
    // The copy belongs to this document whether or not the control holds it yet.
    paragraphCopy->doc = this;
    for (int i = 0; i < paragraphCopy->getItemCount(); ++i)
        paragraphCopy->getItem(i)->doc = this;
    paragraphCopy->clearWaitingNote();
    paragraphs.push_back(paragraphCopy);
}

std::unique_ptr<FTDocument> FTDocument::clone(FTControlServices* control) const {
    std::unique_ptr<FTDocument> copy = cloneFrame(control);
    copy->adjustClippingPage();
    prepareRuns(0, getParagraphCount() - 1);
    for (const auto& paragraph : paragraphs)
        copy->adoptCopy(paragraph->clone(), control);
    return copy;
}

// ---- registries ----

void FTDocument::addCharacterStyle(const std::shared_ptr<FTCharacterStyle>& style) {
    if (!style)
        throw FTNilObjectError("FTDocument::addCharacterStyle: no style");
    characterStyles[style->getId()] = style;
}

void FTDocument::addParagraphStyle(const std::shared_ptr<FTParagraphStyle>& style) {
    if (!style)
        throw FTNilObjectError("FTDocument::addParagraphStyle: no style");
    paragraphStyles[styleKey(style->getStyleName())] = style;
}

void FTDocument::clearCharacterStyles() {
    characterStyles.clear();
}

void FTDocument::clearParagraphStyles() {
    paragraphStyles.clear();
}

std::shared_ptr<FTCharacterStyle> FTDocument::getCharacterStyle(int id) const {
    const auto found = characterStyles.find(id);
    return found == characterStyles.end() ? nullptr : found->second;
}

std::shared_ptr<FTCharacterStyle> FTDocument::getCharacterStyle(const QString& name) const {
    const QString key = styleKey(name);
    for (const auto& [id, style] : characterStyles) {
        if (styleKey(style->getStyleName()) == key)
            return style;
    }
    return nullptr;
}

bool FTDocument::hasCharacterStyle(const QString& name) const {
    return getCharacterStyle(name) != nullptr;
}

std::shared_ptr<FTParagraphStyle> FTDocument::getParagraphStyle(int id) const {
    for (const auto& [key, style] : paragraphStyles) {
        if (style->getId() == id)
            return style;
    }
    return defaultParagraphStyle;
}

std::shared_ptr<FTParagraphStyle> FTDocument::getParagraphStyle(const QString& name) const {
    const auto found = paragraphStyles.find(styleKey(name));
    return found == paragraphStyles.end() ? defaultParagraphStyle : found->second;
}

bool FTDocument::hasParagraphStyle(const QString& name) const {
    return paragraphStyles.find(styleKey(name)) != paragraphStyles.end();
}

void FTDocument::setDefaultParagraphStyle(const std::shared_ptr<FTParagraphStyle>& style) {
    defaultParagraphStyle = style;
}

std::vector<std::shared_ptr<FTCharacterStyle>> FTDocument::getCharacterStyles() const {
    std::vector<std::shared_ptr<FTCharacterStyle>> list;
    for (const auto& [id, style] : characterStyles)
        list.push_back(style);
    return list;
}

std::vector<std::shared_ptr<FTParagraphStyle>> FTDocument::getParagraphStyles() const {
    std::vector<std::shared_ptr<FTParagraphStyle>> list;
    for (const auto& [key, style] : paragraphStyles)
        list.push_back(style);
    return list;
}

// ---- paragraph list ----

FTParagraph* FTDocument::addNewParagraph(const FTParagraph* templateParagraph) {
    FTParagraphPtr paragraph;
    if (templateParagraph) {
        const int index = templateParagraph->getAbsoluteIndex() + 1;
        if (index < 0 || index > getParagraphCount())
            throw FTOutOfRangeError("FTDocument::addNewParagraph: template outside the list");
        paragraph = std::make_shared<FTParagraph>(parentControl, index, *templateParagraph);
        listParagraph(index, paragraph);
    } else {
        const int styleId = defaultParagraphStyle ? defaultParagraphStyle->getId() : 0;
        paragraph = std::make_shared<FTParagraph>(parentControl, getNextAbsoluteIndex(), styleId);
        listParagraph(getParagraphCount(), paragraph);
    }
    paragraph->makeDirty();
    return paragraph.get();
}

void FTDocument::clearParagraphs() {
    for (FTParagraphWatcher* watcher : paragraphWatchers)
        watcher->allParagraphsRemoved();
    for (const auto& paragraph : paragraphs)
        paragraph->clear();
    paragraphs.clear();
    pending.clear();
    dormant.clear();
    layoutOnly.clear();
    displayShift = 0;
    composedMeasures = ComposedMeasures();
    // What the paragraphs' slices left behind: the empty slots of paragraphs that had none.
    for (const auto& page : pages) {
        if (page->getParagraphCount() > 0)
            page->clear();
    }
}

FTParagraph* FTDocument::getParagraph(int index) const {
    if (index < 0 || index >= getParagraphCount())
        return nullptr;
    return paragraphs[static_cast<size_t>(index)].get();
}

FTParagraphPtr FTDocument::getParagraphPtr(int index) const {
    if (index < 0 || index >= getParagraphCount())
        return nullptr;
    return paragraphs[static_cast<size_t>(index)];
}

int FTDocument::findParagraphIndex(int id) const {
    for (int i = 0; i < getParagraphCount(); ++i) {
        if (paragraphs[static_cast<size_t>(i)]->getId() == id)
            return i;
    }
    return -1;
}

int FTDocument::findParagraphOffset(int id) const {
    int sum = 0;
    for (const auto& paragraph : paragraphs) {
        if (paragraph->getId() == id)
            return sum;
        sum += paragraph->getLength();
    }
    return -1;
}

int FTDocument::getParagraphStart(const FTParagraph& target) const {
    int sum = 0;
    for (const auto& paragraph : paragraphs) {
        if (paragraph->getId() == target.getId())
            return sum;
        sum += paragraph->getLength();
    }
    return sum;
}

int FTDocument::getParagraphStart(int index) const {
    if (index > getParagraphCount())
        throw FTOutOfRangeError("FTDocument::getParagraphStart: index " + std::to_string(index));
    int sum = 0;
    for (int i = 0; i < index; ++i)
        sum += paragraphs[static_cast<size_t>(i)]->getLength();
    return sum;
}

void FTDocument::updateParagraphIndexes(int from) {
    if (from < 0)
        throw FTOutOfRangeError("FTDocument::updateParagraphIndexes: index " + std::to_string(from));
}

void FTDocument::listParagraph(int index, const FTParagraphPtr& paragraph) {
    paragraph->clearWaitingNote();
    paragraphs.insert(static_cast<size_t>(index), paragraph);
    // The set names paragraphs by index, so the paragraphs after an insertion or removal keep their
    // place in it only if their indexes move with them. Kept in step here, a deletion need not scan
    // the whole document for its dirty paragraphs (which made a Replace All cost the square of the
    // document).
    dirtyIndexes.shift(index, 1);
    unflaggedForSpelling.shift(index, 1);
    pending.shift(index, 1);
    dormant.shift(index, 1);
    layoutOnly.shift(index, 1);
    if (pages.size() == 1 && !parentControl->isPageViewMode()) {
        FTPage& page = *pages.front();
        if (page.getParagraphCount() + 1 == getParagraphCount())
            page.insertVacantSlot(index);
    }
}

void FTDocument::removeParagraph(int index) {
    if (index < 0 || index >= getParagraphCount())
        throw FTOutOfRangeError("FTDocument::removeParagraph: index " + std::to_string(index));
    unlistParagraph(index, false);
}

FTParagraphPtr FTDocument::unlistParagraph(int index, bool keepContent) {
    const FTParagraphPtr paragraph = paragraphs[static_cast<size_t>(index)];
    for (FTParagraphWatcher* watcher : paragraphWatchers)
        watcher->paragraphRemoved(*paragraph);
    // A paragraph not composed yet has an empty slot on the continuous page, which no slice of its own
    // takes away with it.
    if (FTPage* page = slottedPage(); page && !page->getSlot(index))
        page->removeParagraph(index);
    if (keepContent) {
        // Its slices leave their pages while it still knows its index. Its lines stay: they still hold
        // its text, and freeing them all would cost a deletion of many paragraphs most of its time.
        paragraph->clearProxies(-1);
    } else {
        paragraph->clear();
    }
    paragraphs.erase(static_cast<size_t>(index));
    dirtyIndexes.erase(index);
    dirtyIndexes.shift(index + 1, -1);
    unflaggedForSpelling.erase(index);
    unflaggedForSpelling.shift(index + 1, -1);
    for (FTDirtySet* set : {&pending, &dormant, &layoutOnly}) {
        set->erase(index);
        set->shift(index + 1, -1);
    }
    // A resize picture whose paragraph left the list can no longer be addressed.
    if (resizeParagraph == paragraph) {
        resizePicture.reset();
        resizeParagraph.reset();
    }
    return paragraph;
}

std::vector<FTParagraphPtr> FTDocument::takeParagraphs(int first, int count) {
    if (first < 0 || count < 0 || first + count > getParagraphCount())
        throw FTOutOfRangeError("FTDocument::takeParagraphs: " + std::to_string(count) + " from " +
                                std::to_string(first));
    std::vector<FTParagraphPtr> taken(static_cast<size_t>(count));
    // Told once: a watcher that keeps something for every paragraph may drop it all at once when most of
    // the document goes, where looking up each paragraph would cost it a deletion of a whole article.
    // Told, they are out of the list while the paragraphs leave one by one.
    for (FTParagraphWatcher* watcher : paragraphWatchers)
        watcher->paragraphsRemoved(*this, first, count);
    {
        std::vector<FTParagraphWatcher*> told;
        told.swap(paragraphWatchers);
        const auto listenAgain = qScopeGuard([this, &told] { paragraphWatchers.swap(told); });
        // From the last: the paragraphs after each one taken are the fewest to move.
        for (int i = first + count - 1; i >= first; --i)
            taken[static_cast<size_t>(i - first)] = unlistParagraph(i, true);
    }
    shiftPositions(first + count, -count);
    markAllPagesDirty();
    return taken;
}

void FTDocument::putParagraphs(int index, std::vector<FTParagraphPtr> list) {
    if (index < 0 || index > getParagraphCount())
        throw FTOutOfRangeError("FTDocument::putParagraphs: index " + std::to_string(index));
    if (list.empty())
        return;
    const int count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i) {
        FTParagraphPtr& paragraph = list[static_cast<size_t>(i)];
        paragraph->parentControl = parentControl;
        listParagraph(index + i, paragraph);
    }
    // Once they are listed, so that the caret finds the paragraph it moves to.
    shiftPositions(index, count);
    // A paragraph whose lines were composed for the layout it comes back to only takes its slot again:
    // composing a whole article that an Undo put back would cost seconds and as much memory again. The
    // others' lines still hold their text: like the paragraphs of a new width, they may wait to be
    // composed, the display's first, the rest in slices. One that left while the control gave its text
    // another look (the editor's font, size or colours of then) is composed again, through the control.
    FTPage* page = slottedPage();
    const std::uint32_t look = parentControl->followerStampOfNow();
    int placedFirst = -1;
    int placedLast = -1;
    {
        const QScopedValueRollback<bool> layout(markingForLayout, true);
        for (int i = 0; i < count; ++i) {
            FTParagraph& paragraph = *list[static_cast<size_t>(i)];
            if (look != 0 && paragraph.getFollowerStamp() != look) {
                paragraph.makeDirtyForLayout();
            } else if (page && paragraph.linesFitLayout()) {
                paragraph.addFullProxy(0, FTParagraphProxy::kNoPlace);
                page->fillSlot(index + i, paragraph.getProxyItem(0)->asProxy());
                if (placedFirst < 0)
                    placedFirst = index + i;
                placedLast = index + i;
            } else if (paragraph.linesMayFitLater()) {
                // Listed to be composed, its lines and measures kept until then: the width may come back to
                // theirs first (a scroll bar that went with the text comes back with it).
                setDirtyParagraph(index + i);
            } else {
                paragraph.makeDirtyForLayout();
            }
        }
    }
    if (placedFirst >= 0)
        page->updatePositions(placedFirst, placedLast);
    // Yet they are new to the list, as to whoever follows its text.
    for (int i = 0; i < count; ++i)
        parentControl->paragraphMarkedDirty(index + i);
    if (!paragraphReportsHeld) {
        for (const FTParagraphPtr& paragraph : list)
            for (FTParagraphWatcher* watcher : paragraphWatchers)
                watcher->paragraphChanged(*paragraph);
    }
    markAllPagesDirty();
    markDirtyParagraphsForSpellCheck();
}

void FTDocument::shiftPositions(int from, int shift) {
    // A removal of paragraphs before `from` sends the positions inside them to the start of what follows.
    const int removedFrom = from + std::min(shift, 0);
    const auto move = [from, shift, removedFrom](int& paragraph, int& offset) {
        if (paragraph >= from) {
            paragraph += shift;
        } else if (paragraph >= removedFrom) {
            paragraph = removedFrom;
            offset = 0;
        }
    };
    for (FTInsertionOffset* position : {&selectStart, &selectEnd}) {
        if (position->isSet())
            move(position->paragraph, position->offset);
    }
    if (const FTInsertionOffset caret = insertionPoint->getOffset();
        caret.isSet() && caret.paragraph >= removedFrom) {
        int paragraph = caret.paragraph;
        int offset = caret.offset;
        move(paragraph, offset);
        insertionPoint->setInsertionPoint(paragraph, offset, false, caret.bias);
    }
}

void FTDocument::optimizeAllParagraphs() {
    for (const auto& paragraph : paragraphs)
        paragraph->optimizeParagraph();
}

int FTDocument::getLength() const {
    int sum = 0;
    for (const auto& paragraph : paragraphs)
        sum += paragraph->getLength();
    return sum;
}

int FTDocument::getWordCount() const {
    int sum = 0;
    for (const auto& paragraph : paragraphs)
        sum += paragraph->getWordCount();
    return sum;
}

bool FTDocument::HasContent() const {
    // Content anywhere counts: an empty first line does not make a document with text empty.
    return std::any_of(paragraphs.begin(), paragraphs.end(),
                       [](const FTParagraphPtr& paragraph) { return paragraph->HasContent(); });
}

QString FTDocument::getCharacter(const FTInsertionOffset& position) const {
    const FTParagraph* paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        throw FTOutOfRangeError("FTDocument::getCharacter: paragraph " + std::to_string(position.paragraph));
    const QString text = paragraph->getText(true);
    if (position.offset < 0 || position.offset >= text.size())
        return QString();
    return text.mid(position.offset, 1);
}

std::shared_ptr<FTObject> FTDocument::getObjectAtOffset(const FTInsertionOffset& position) const {
    FTParagraph* paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        return nullptr;
    prepareRuns(position.paragraph, position.paragraph);
    paragraph->updatePositions(false);
    const int index = paragraph->findItem(position.offset, false);
    const auto item = paragraph->getItem(index);
    if (!item)
        return nullptr;
    const int k = position.offset - item->getStartPosition() + 1;
    // Of tabs side by side, the one tab at the offset.
    if (const FTTab* tab = asTab(item.get()))
        return tab->cloneTabs(k, k);
    std::shared_ptr<FTObject> copy = item->clone();
    if (FTStyleRun* run = asRun(copy)) {
        run->deleteRight(k);
        run->deleteLeft(k);
    }
    return copy;
}

std::shared_ptr<FTPicture> FTDocument::getPictureAtOffset(const FTInsertionOffset& position) const {
    FTParagraph* paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        throw FTNilObjectError("FTDocument::getPictureAtOffset: paragraph " +
                               std::to_string(position.paragraph));
    paragraph->updatePositions(false);
    // The item holding the character before the position: its end reaches the offset.
    const auto item =
        position.offset >= 1 ? paragraph->getItem(paragraph->findItem(position.offset, false)) : nullptr;
    if (!item || !isPicture(*item) || item->getEndPosition() != position.offset)
        return nullptr;
    return std::static_pointer_cast<FTPicture>(item);
}

int FTDocument::operator_compare(const FTDocument* other) const {
    if (!other || other->getParagraphCount() != getParagraphCount())
        return -1;
    for (int i = 0; i < getParagraphCount(); ++i) {
        if (paragraphs[static_cast<size_t>(i)]->operator_compare(
                *other->paragraphs[static_cast<size_t>(i)]) != 0)
            return -1;
    }
    return 0;
}

void FTDocument::setParentControl(FTControlServices* control) {
    parentControl = control;
}

QString FTDocument::dump() const {
    QStringList lines;
    for (const auto& paragraph : paragraphs) {
        lines << paragraph->dump();
        lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- checks ----

void FTDocument::checkPicture(FTPicture* picture) {
    if (!picture)
        throw FTNilObjectError("FTDocument::checkPicture: no picture");
    if (parentControl->checkPicture(picture))
        return;
    const int areaWidth = truncated(FTUtilities::getScaledLength(getMarginWidth(), 1.0, 72.0));
    const int areaHeight = truncated(FTUtilities::getScaledLength(getMarginHeight(), 1.0, 72.0));
    // A page whose margins leave no text area cannot take a picture at any scale; shrinking it to
    // nothing (or a negative size) would only destroy it.
    if (areaWidth <= 0 || areaHeight <= 0)
        return;
    const int width = truncated(picture->getWidth(1.0, 0.0));
    const int height = truncated(picture->getHeight(1.0));
    if (width <= areaWidth && height <= areaHeight)
        return;
    if (width <= 0 || height <= 0)
        return;
    const double factor =
        std::min(static_cast<double>(areaWidth) / width, static_cast<double>(areaHeight) / height);
    picture->scalePicture(factor);
}

// ---- the dirty set ----

void FTDocument::setDirtyParagraph(int index) {
    if (index < 0 || index >= getParagraphCount())
        return;
    if (markingForLayout) {
        // Its lines still hold its text, unless its content changed since it was last composed.
        if (!dirtyIndexes.contains(index) || layoutOnly.contains(index))
            layoutOnly.insert(index);
    } else {
        layoutOnly.erase(index);
    }
    // A waiting paragraph marked again is composed as any other dirty one.
    pending.erase(index);
    dormant.erase(index);
    dirtyIndexes.insert(index);
    unflaggedForSpelling.insert(index);
    if (markingForLayout)
        return;
    parentControl->paragraphMarkedDirty(index);
    if (paragraphReportsHeld)
        return;
    for (FTParagraphWatcher* watcher : paragraphWatchers)
        watcher->paragraphChanged(*paragraphs[static_cast<size_t>(index)]);
}

void FTDocument::setCleanParagraph(int index) {
    dirtyIndexes.erase(index);
    unflaggedForSpelling.erase(index);
    layoutOnly.erase(index);
}

void FTDocument::clearDirtyParagraphs() {
    dirtyIndexes.clear();
    unflaggedForSpelling.clear();
    pending.clear();
    dormant.clear();
    layoutOnly.clear();
}

QList<int> FTDocument::getDirtyIndexes() const {
    const std::vector<int> indexes = dirtyIndexes.indexes();
    return QList<int>(indexes.begin(), indexes.end());
}

void FTDocument::scanForDirtyParagraphs() {
    dirtyIndexes.clear();
    unflaggedForSpelling.clear();
    // Waiting paragraphs are flagged dirty: the scan finds them again.
    pending.clear();
    dormant.clear();
    layoutOnly.clear();
    for (int i = 0; i < getParagraphCount(); ++i) {
        FTParagraph& paragraph = *paragraphs[static_cast<size_t>(i)];
        if (!paragraph.isDirty())
            continue;
        dirtyIndexes.insert(i);
        unflaggedForSpelling.insert(i);
        // A paragraph flagged while its index was stale reached the set under another index.
        for (FTParagraphWatcher* watcher : paragraphWatchers)
            watcher->paragraphChanged(paragraph);
    }
}

void FTDocument::addParagraphWatcher(FTParagraphWatcher* watcher) {
    if (watcher &&
        std::find(paragraphWatchers.begin(), paragraphWatchers.end(), watcher) == paragraphWatchers.end())
        paragraphWatchers.push_back(watcher);
}

void FTDocument::removeParagraphWatcher(FTParagraphWatcher* watcher) {
    std::erase(paragraphWatchers, watcher);
}

void FTDocument::markAllParagraphsDirty() {
    ++layoutGeneration;
    ++measureGeneration;
    markingEveryParagraph([this] {
        dirtyIndexes.clear();
        unflaggedForSpelling.clear();
        // Every caller changes how the text is laid out, never the text itself.
        for (const auto& paragraph : paragraphs)
            paragraph->makeDirtyForLayout();
    });
}

void FTDocument::markAllParagraphsDirtyForLayout() {
    // No paragraph is touched here: each learns from the generation, when it is composed, that its lines
    // and measures are of another layout. Forgetting every run's measures at once cost a resize of a long
    // document more than the paint it waits for.
    ++layoutGeneration;
    // The dirty set is kept: a paragraph whose content changed since it was composed stays marked so. The
    // others' lines still hold their text, and they may wait.
    const int count = getParagraphCount();
    for (int i = 0; i < count; ++i) {
        if (!dirtyIndexes.contains(i) || layoutOnly.contains(i))
            layoutOnly.insert(i);
        dirtyIndexes.insert(i);
        unflaggedForSpelling.insert(i);
    }
    // Those that waited are marked again, as any other.
    pending.clear();
    dormant.clear();
}

void FTDocument::reportEveryParagraphChanged() {
    for (FTParagraphWatcher* watcher : paragraphWatchers)
        watcher->allParagraphsChanged(*this);
}

void FTDocument::markDirtyParagraphsForSpellCheck() {
    if (!parentControl->SpellCheckWhileTyping())
        return;
    // A paragraph flagged since it was last marked dirty has not changed since: flagged again, it
    // would come out the same.
    unflaggedForSpelling.forEach([this](int index) {
        if (FTParagraph* paragraph = getParagraph(index))
            paragraph->makeSpellingDirty();
    });
    unflaggedForSpelling.clear();
}

void FTDocument::checkPictureSizes() {
    for (const auto& paragraph : paragraphs) {
        for (int i = 0; i < paragraph->getItemCount(); ++i) {
            const auto item = paragraph->getItem(i);
            if (item && isPicture(*item)) {
                auto* picture = static_cast<FTPicture*>(item.get());
                const int areaWidth = truncated(getMarginWidth() * 72.0);
                const int areaHeight = truncated(getMarginHeight() * 72.0);
                if (areaWidth <= 0 || areaHeight <= 0)
                    continue;
                const int width = truncated(picture->getWidth(1.0, 0.0));
                const int height = truncated(picture->getHeight(1.0));
                if (width > 0 && height > 0 && (width > areaWidth || height > areaHeight)) {
                    picture->scalePicture(std::min(static_cast<double>(areaWidth) / width,
                                                   static_cast<double>(areaHeight) / height));
                    paragraph->makeDirty();
                }
            }
        }
    }
}

void FTDocument::clearMisspelledIndicators() {
    for (const auto& paragraph : paragraphs)
        paragraph->clearMisspelledIndicators();
}

void FTDocument::notifyChangeScale() {
    for (const auto& paragraph : paragraphs) {
        for (int i = 0; i < paragraph->getItemCount(); ++i) {
            if (const auto item = paragraph->getItem(i))
                item->callScaleChanged();
        }
    }
}

void FTDocument::scale() {
    markAllParagraphsDirty();
    notifyChangeScale();
}

void FTDocument::checkSpelling(bool inBackground) {
    if (inBackground) {
        if (!spellCheckTimer)
            throw FTNilObjectError("FTDocument::checkSpelling: the spelling timer is gone");
        spellCheckTimer->restart();
        return;
    }
    // Indexes, not iterators: a paragraph's check may recompose the document.
    for (int i = 0; i < getParagraphCount(); ++i)
        paragraphs[static_cast<size_t>(i)]->spellCheckParagraph(true);
}

void FTDocument::startThreads() {
    updateDataTimer = std::make_unique<FTUpdateDataTimer>(this, 25);
    spellCheckTimer = std::make_unique<FTSpellCheckTimer>(this, 1);
}

void FTDocument::releaseThreads() {
    if (updateDataTimer)
        updateDataTimer->kill();
    updateDataTimer.reset();
    if (spellCheckTimer)
        spellCheckTimer->kill();
    spellCheckTimer.reset();
}

void FTDocument::restartUpdateData() {
    if (updateDataTimer)
        updateDataTimer->restart();
}

// ---- page set-up ----

double FTDocument::getTopMarginWidth() const {
    return FTUtilities::getScaledLength(margins.topMargin, 1.0, 72.0);
}
double FTDocument::getBottomMarginWidth() const {
    return FTUtilities::getScaledLength(margins.bottomMargin, 1.0, 72.0);
}
double FTDocument::getLeftMarginWidth() const {
    return FTUtilities::getScaledLength(margins.leftMargin, 1.0, 72.0);
}
double FTDocument::getRightMarginWidth() const {
    return FTUtilities::getScaledLength(margins.rightMargin, 1.0, 72.0);
}

double FTDocument::getMarginWidth() const {
    return docMargins.pageWidth - margins.rightMargin - margins.leftMargin;
}

double FTDocument::getMarginHeight() const {
    return docMargins.pageHeight - margins.bottomMargin - margins.topMargin;
}

int FTDocument::getDocumentWidth() const {
    return truncated(getMarginWidth());
}

double FTDocument::getPageWidthLength() const {
    return FTUtilities::getScaledLength(docMargins.pageWidth, 1.0, parentControl->GetResolution());
}

int FTDocument::getPageHeightLength() const {
    const double inches = parentControl->isPageViewMode() ? docMargins.pageHeight : normalViewPageHeight;
    return truncated(FTUtilities::getScaledLength(inches, 1.0, parentControl->GetResolution()));
}

QColor FTDocument::getPageBorderColor(int index) const {
    if (index < 0 || index >= static_cast<int>(borderColors.size()))
        throw FTOutOfRangeError("FTDocument::getPageBorderColor: index " + std::to_string(index));
    return borderColors[static_cast<size_t>(index)];
}

void FTDocument::setMargins(double left, double right, double top, double bottom) {
    setLeftMargin(left);
    setRightMargin(right);
    setTopMargin(top);
    setBottomMargin(bottom);
    markAllParagraphsDirty();
}

void FTDocument::setMargins(const FTUtilities::DisplayMargins& values) {
    setMargins(values.leftMargin, values.rightMargin, values.topMargin, values.bottomMargin);
}

void FTDocument::setDocumentMargins(const FTUtilities::DocumentMargins& values) {
    docMargins = values;
    adjustClippingPage();
}

void FTDocument::setPageSize(double width, double height) {
    docMargins.pageWidth = width;
    docMargins.pageHeight = height;
    adjustClippingPage();
}

void FTDocument::computeBorderColors(const QColor& base) {
    for (int k = 0; k < 7; ++k) {
        const double factor = (k + 1) / 8.0;
        borderColors[static_cast<size_t>(k)] =
            QColor(static_cast<int>(base.red() * factor), static_cast<int>(base.green() * factor),
                   static_cast<int>(base.blue() * factor));
    }
}

void FTDocument::adjustClippingPage() {
    // One page picture serves every draw; it is sized for the largest thing drawn into it and held
    // to a sane size so that a damaged page set-up cannot ask for gigabytes.
    constexpr int largest = 16384;
    int width = 1;
    int height = 1;
    if (parentControl->isPageViewMode()) {
        // The page's size at the display scale: 72 pixels to the inch, times the zoom and the
        // device pixel ratio that the display scale already carries (the page lengths at the
        // control's resolution would count the ratio twice).
        const double displayScale = parentControl->getDisplayScale();
        width = truncated(std::floor(displayScale * getPageWidth() * 72.0));
        height = truncated(std::floor(displayScale * getPageHeight() * 72.0));
    } else {
        const double zoom = parentControl->getScale();
        const double f = zoom > 0 && zoom < 1 ? zoom : 1.0;
        width = truncated(parentControl->getDisplayWidth() / f);
        height = truncated(parentControl->getDisplayHeight() / f);
    }
    clippingSize = QSize(std::clamp(width, 1, largest), std::clamp(height, 1, largest));
    if (!clippingPage.isNull() && clippingPage.size() != clippingSize)
        clippingPage = QImage();
}

QImage& FTDocument::getClippingPageForDrawing() {
    if (clippingPage.isNull() && !clippingSize.isEmpty())
        clippingPage = QImage(clippingSize, QImage::Format_ARGB32_Premultiplied);
    return clippingPage;
}
