#include "engine/undo/FTCUndoManager.h"

#include "engine/document/FTDocument.h"
#include "engine/document/FTStyleRegistries.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoBackspace.h"
#include "engine/undo/FTCUndoContent.h"
#include "engine/undo/FTCUndoDrop.h"
#include "engine/undo/FTCUndoPage.h"
#include "engine/undo/FTCUndoReplacements.h"
#include "engine/undo/FTCUndoTyping.h"

#include <algorithm>
#include <optional>

namespace {

const QString kReturn(QChar(13));

FTCUndoTyping* asTyping(UndoItemInterface* record) {
    return dynamic_cast<FTCUndoTyping*>(record);
}

bool isEmptyTyping(UndoItemInterface* record) {
    return asTyping(record) && !record->isUndoable();
}

} // namespace

FTCUndoManager::FTCUndoManager(FTControlServices* control, int limit) : parentControl(control) {
    if (!control)
        throw FTNilObjectError("FTCUndoManager: no control");
    doc = control->getDoc();
    setStackLimit(limit == 0 ? 1 : limit);
}

FTCUndoManager::~FTCUndoManager() = default;

// ---- the stacks ----

UndoItemInterface* FTCUndoManager::peek(int depth) const {
    if (depth < 0 || depth >= static_cast<int>(undoStack.size()))
        return nullptr;
    return undoStack[undoStack.size() - 1 - static_cast<size_t>(depth)].get();
}

void FTCUndoManager::pop() {
    if (!undoStack.empty())
        undoStack.pop_back();
}

void FTCUndoManager::dropOldest() {
    if (undoStack.front()->isUndoable())
        baseState = undoStack.front()->getState();
    undoStack.pop_front();
}

void FTCUndoManager::trimToLimit() {
    if (stackLimit < 0)
        return;
    while (static_cast<int>(undoStack.size()) > stackLimit + 1)
        dropOldest();
}

void FTCUndoManager::push(std::unique_ptr<UndoItemInterface> record) {
    if (!record)
        return;
    if (UndoItemInterface* top = peek(0)) {
        top->finish();
        if (!top->isUndoable())
            pop();
    }
    // One place is made for the new record; a stack that redo left above the limit shrinks too.
    if (stackLimit >= 0) {
        while (static_cast<int>(undoStack.size()) > stackLimit)
            dropOldest();
    }
    undoStack.push_back(std::move(record));
}

void FTCUndoManager::appendItem(std::unique_ptr<UndoItemInterface> record, FTCUndoEffect effect) {
    if (!record)
        return;
    const quint64 found = getState();
    // Taken right before the change, so they win over what a waiting record took earlier. A record
    // made between two parts of its change (a page break after its selection's deletion) took none.
    if (auto* made = dynamic_cast<FTCUndoBase*>(record.get());
        made && runsAhead.isSet() && (!made->isMadeBeforeChange() || !made->hasRunsBefore()))
        made->setRunsBefore(runsAhead);
    runsAhead.clear();
    if (UndoItemInterface* top = peek(0); top && !top->isUndoable()) {
        auto* made = dynamic_cast<FTCUndoBase*>(record.get());
        if (FTCUndoTyping* waiting = asTyping(top); made && waiting)
            made->adoptRunsBefore(*waiting);
        pop();
    } else if (auto* made = dynamic_cast<FTCUndoBase*>(record.get()); made && runsAtSelection.isSet()) {
        made->adoptRunsBefore(runsAtSelection);
    }
    runsAtSelection.clear();
    const bool undoable = record->isUndoable();
    const bool typing = asTyping(record.get()) != nullptr;
    const auto* made = dynamic_cast<const FTCUndoBase*>(record.get());
    const bool changeFollows = made && made->isMadeBeforeChange();
    if (effect == FTCUndoEffect::ChangedNothing)
        record->setState(found);
    else
        stamp(*record);
    push(std::move(record));
    if (undoable)
        redoStack.clear();
    if (doc && !doc->isSelected() && !typing) {
        auto waiting = std::make_unique<FTCUndoTyping>(this, doc->getInsertionOffset());
        if (changeFollows)
            waiting->forgetRunsBefore();
        push(std::move(waiting));
    } else if (doc && doc->isSelected() && !typing && !changeFollows) {
        // A command that leaves the selection (a style command) gets no typing record to wait
        // over it, and the next command may work on the same selection.
        FTInsertionOffset start(doc);
        FTInsertionOffset end(doc);
        doc->getSelectionRange(start, end);
        runsAtSelection.capture(*doc, start.paragraph - 1, end.paragraph + 1);
    }
    newInsertionFlag = false;
}

void FTCUndoManager::noteStateBefore(int first, int last) {
    runsAhead.clear();
    if (!doc)
        return;
    FTInsertionOffset start = doc->getInsertionOffset();
    FTInsertionOffset end = start;
    if (doc->isSelected())
        doc->getSelectionRange(start, end);
    // The neighbours too: a change at a paragraph's end can reach the empty run beside it.
    runsAhead.capture(*doc, std::min(first, start.paragraph) - 1, std::max(last, end.paragraph) + 1);
}

void FTCUndoManager::clear() {
    runsAhead.clear();
    undoStack.clear();
    redoStack.clear();
    forgetStates();
    startNewInsertion();
}

void FTCUndoManager::dispose() {
    undoStack.clear();
    redoStack.clear();
    forgetStates();
}

void FTCUndoManager::setStackLimit(int limit) {
    stackLimit = std::max(limit, -1);
    trimToLimit();
}

void FTCUndoManager::startNewInsertion() {
    startNewInsertion(doc ? doc->newInsertionOffset(0, 0) : FTInsertionOffset());
}

void FTCUndoManager::startNewInsertion(const FTInsertionOffset& position) {
    startNewInsertion(position, false);
}

void FTCUndoManager::startNewInsertion(const FTInsertionOffset& position, bool overSelection) {
    runsAtSelection.clear();
    runsAhead.clear();
    if (UndoItemInterface* top = peek(0)) {
        if (top->isUndoable())
            top->finish();
        else
            pop();
    }
    appendItem(std::make_unique<FTCUndoTyping>(this, position, overSelection));
    newInsertionFlag = true;
}

// ---- queries ----

bool FTCUndoManager::isUndoable() const {
    UndoItemInterface* record = peek(0);
    if (record && isEmptyTyping(record))
        record = peek(1);
    return record && record->isUndoable();
}

QString FTCUndoManager::getUndoName() const {
    UndoItemInterface* record = peek(0);
    if (record && isEmptyTyping(record))
        record = peek(1);
    return record ? record->getUndoName() : QString();
}

bool FTCUndoManager::isRedoable() const {
    return !redoStack.empty();
}

quint64 FTCUndoManager::getState() const {
    // Only the empty typing record waiting on top can be one that changed nothing.
    for (auto record = undoStack.rbegin(); record != undoStack.rend(); ++record) {
        if ((*record)->isUndoable())
            return (*record)->getState();
    }
    return baseState;
}

QString FTCUndoManager::getRedoName() const {
    return redoStack.empty() ? QString() : redoStack.back()->getUndoName();
}

// ---- replays ----

template <class Step> void FTCUndoManager::replay(Step step) {
    const bool previous = parentControl->setInhibitUpdates(true);
    // A replay puts back what the document held: its pictures were within the budget when they came in.
    std::optional<FTDocument::PictureBudgetExemption> restoring;
    if (doc)
        restoring.emplace(*doc);
    try {
        // Picture resize mode counts as a selection, which the document's insertions would
        // replace: a replay leaves the mode first so that the picture stays.
        if (doc && doc->isInResizeMode())
            doc->setResizePicture();
        step();
    } catch (...) {
        // The document no longer matches what the records expect: none of them may replay.
        undoStack.clear();
        redoStack.clear();
        forgetStates();
        parentControl->setInhibitUpdates(previous);
        if (doc) {
            doc->deselectAll();
            startNewInsertion(doc->getInsertionOffset());
            doc->markDirtyParagraphsForSpellCheck();
        }
        parentControl->update(true, true);
        throw;
    }
    parentControl->setInhibitUpdates(previous);
    if (doc)
        doc->markDirtyParagraphsForSpellCheck();
    parentControl->update(true, true);
}

void FTCUndoManager::undo() {
    if (!peek(0))
        return;
    if (isEmptyTyping(peek(0))) {
        pop();
        if (!peek(0))
            return;
    }
    runsAtSelection.clear();
    runsAhead.clear();
    replay([this] {
        std::unique_ptr<UndoItemInterface> record = std::move(undoStack.back());
        undoStack.pop_back();
        record->finish();
        record->aboutToReplay(true);
        record->undo();
        record->replayed(true);
        if (record->isRedoable())
            redoStack.push_back(std::move(record));
        // The record now on top was made before the undone one: keys typed now start a record of
        // their own instead of stretching it over text it never held.
        if (FTCUndoTyping* typing = asTyping(peek(0)))
            typing->close();
    });
}

void FTCUndoManager::redo() {
    if (redoStack.empty())
        return;
    runsAtSelection.clear();
    runsAhead.clear();
    replay([this] {
        std::unique_ptr<UndoItemInterface> record = std::move(redoStack.back());
        redoStack.pop_back();
        record->aboutToReplay(false);
        record->redo();
        record->replayed(false);
        // An empty typing record under a redone one would only be in the way.
        if (UndoItemInterface* top = peek(0); top && !top->isUndoable())
            pop();
        if (FTCUndoTyping* typing = asTyping(record.get()))
            typing->reopen();
        undoStack.push_back(std::move(record));
        trimToLimit();
    });
}

// ---- typing ----

void FTCUndoManager::saveTyping(const QString& key, const FTInsertionOffset& position) {
    runsAtSelection.clear();
    runsAhead.clear();
    const QString text = FTUtilities::prepareText(key);
    if (text.isEmpty())
        return;
    FTInsertionOffset at = position.clone();
    // Text goes in at the paragraph's end at most, as the document inserts it.
    if (doc) {
        if (const FTParagraph* paragraph = doc->getParagraph(at.paragraph))
            at.offset = std::min(at.offset, paragraph->getLength());
    }
    FTCUndoTyping* typing = asTyping(peek(0));
    if (!typing || !typing->isUndoable() || !typing->takes(at, text) || endedAt(*typing)) {
        startNewInsertion(at);
        typing = asTyping(peek(0));
    }
    // One text is one step: its pieces go into the same record.
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QChar(13))
            continue;
        if (i > from) {
            typing->addKey(at, text.mid(from, i - from));
            at.offset += static_cast<int>(i - from);
            at.bias = false;
        }
        if (i < text.size()) {
            typing->addKey(at, kReturn);
            at = FTInsertionOffset(doc, at.paragraph + 1, 0, true);
        }
        from = i + 1;
    }
    stamp(*typing);
    // What is typed now replaces whatever was undone.
    redoStack.clear();
}

void FTCUndoManager::saveTypingOver(const QString& key, const FTInsertionOffset& position,
                                    const FTInsertionOffset& start, const FTInsertionOffset& end) {
    if (FTUtilities::prepareText(key).isEmpty())
        return;
    FTInsertionOffset at = position.clone();
    if (doc) {
        if (const FTParagraph* paragraph = doc->getParagraph(at.paragraph))
            at.offset = std::min(at.offset, paragraph->getLength());
    }
    // A record of its own, made while the selection is still there, so that it takes the empty runs
    // the deletion will change.
    startNewInsertion(at, true);
    FTCUndoTyping* typing = asTyping(peek(0));
    typing->setReplacedSelection(std::make_unique<FTCUndoDelete>(this, QStringLiteral("Delete"), start, end));
    saveTyping(key, at);
}

void FTCUndoManager::endCurrentStep() {
    endedState = getState();
}

// ---- deletion keys ----

std::shared_ptr<FTBase> FTCUndoManager::getDeletionObject(const FTDocument& document, bool forward) {
    if (document.isInResizeMode()) {
        const auto picture = document.getResizePicture();
        return picture ? std::shared_ptr<FTBase>(picture->clone()) : nullptr;
    }
    const FTInsertionOffset caret = document.getInsertionOffset();
    const FTParagraph* paragraph = document.getParagraph(caret.paragraph);
    if (!paragraph)
        return nullptr;
    const int offset = std::clamp(caret.offset, 0, paragraph->getLength());
    // Paragraph ends: the document hands back the paragraph it merged away, with its attributes.
    // An empty one also keeps its empty run here, whose style typing there would take.
    if (forward ? offset >= paragraph->getLength() : offset == 0) {
        const FTParagraph* away = forward ? document.getParagraph(caret.paragraph + 1)
                                          : (caret.paragraph > 0 ? paragraph : nullptr);
        if (away && away->getLength() == 0)
            return away->clone();
        // An empty paragraph that takes in the next one loses its empty run, and with it the style
        // typing there takes: the copy of the paragraph going away carries it in front of its own
        // items, so that undo can give the emptied paragraph back its run.
        const FTParagraph* kept = forward ? paragraph : document.getParagraph(caret.paragraph - 1);
        if (away && kept && kept->getLength() == 0 && kept->getItemCount() > 0 &&
            FTItemKinds::isRun(*kept->getItem(0))) {
            std::shared_ptr<FTParagraph> copy = away->clone();
            copy->clearItems(-1);
            copy->addObjectFast(kept->getItem(0)->clone());
            for (int i = 0; i < away->getItemCount(); ++i)
                copy->addObjectFast(away->getItem(i)->clone());
            copy->updatePositions(true);
            return copy;
        }
        return nullptr;
    }
    // The key takes a whole cluster: an emoji, a letter with its accents.
    const FTInsertionOffset at(const_cast<FTDocument*>(&document), caret.paragraph, offset, false);
    return document.getClusterAtOffset(at, forward);
}

std::shared_ptr<FTBase> FTCUndoManager::getDeletionObject(bool forward) {
    runsBeforeDeletion.clear();
    if (!doc)
        return nullptr;
    const int caret = doc->getInsertionOffset().paragraph;
    // A key joins the caret's paragraph with one of its neighbours at most.
    runsBeforeDeletion.capture(*doc, caret - 1, caret + 1);
    caretBeforeDeletion = caret;
    return getDeletionObject(*doc, forward);
}

template <class Kind>
void FTCUndoManager::saveDeletion(const std::shared_ptr<FTBase>& removed, const FTInsertionPoint& caret) {
    // Taken for this key only.
    FTCUndoEmptyRuns before = std::move(runsBeforeDeletion);
    runsBeforeDeletion.clear();
    if (!removed)
        return;
    // A run goes on only while its record lies right under the empty typing record that was
    // pushed over it, with no caret move since; after an undo or a redo the top is another record.
    Kind* current = nullptr;
    if (!newInsertionFlag && isEmptyTyping(peek(0)))
        current = dynamic_cast<Kind*>(peek(1));
    if (current && endedAt(*current))
        current = nullptr;
    if (!current) {
        auto record = std::make_unique<Kind>(this, caret.getOffset());
        if (before.isSet())
            record->setRunsBefore(before);
        current = record.get();
        appendItem(std::move(record));
    } else {
        // Paragraphs that this key reaches and the earlier keys of the run left alone.
        current->addRunsBefore(before, caretBeforeDeletion, current->joinCount());
        current->paragraphPosition = caret.getOffset();
        stamp(*current);
        redoStack.clear();
    }
    current->obj.push_back(removed);
}

void FTCUndoManager::saveBackspace(const std::shared_ptr<FTBase>& removed, const FTInsertionPoint& caret) {
    saveDeletion<FTCUndoBackspace>(removed, caret);
}

void FTCUndoManager::saveForwardDelete(const std::shared_ptr<FTBase>& removed,
                                       const FTInsertionPoint& caret) {
    saveDeletion<FTCUndoForwardDelete>(removed, caret);
}

// ---- content records ----

void FTCUndoManager::saveContent(const QString& name, const FTInsertionOffset& start,
                                 const FTInsertionOffset& end, const QString& before, const QString& after) {
    saveContent(name, start, end, end, before, after);
}

void FTCUndoManager::saveContent(const QString& name, const FTInsertionOffset& start,
                                 const FTInsertionOffset& endBefore, const FTInsertionOffset& endAfter,
                                 const QString& before, const QString& after) {
    appendItem(std::make_unique<FTCUndoContent>(this, name, start, endBefore, endAfter, before, after));
}

template <class Kind> Kind* FTCUndoManager::findPending() const {
    if (auto* record = dynamic_cast<Kind*>(peek(0)))
        return record;
    return dynamic_cast<Kind*>(peek(1));
}

void FTCUndoManager::saveOriginalParagraph(const QString& name) {
    if (!doc)
        return;
    FTInsertionOffset start(doc);
    FTInsertionOffset end(doc);
    if (doc->isSelected()) {
        doc->getSelectionRange(start, end);
    } else {
        start = doc->getInsertionOffset();
        end = start;
    }
    appendItem(std::make_unique<FTCUndoParagraph>(this, name, start, end));
}

void FTCUndoManager::saveOriginalParagraph(const QString& name, int first, int last) {
    if (!doc)
        return;
    const FTInsertionOffset start(doc, first, 0, true);
    const FTInsertionOffset end(doc, last, 0, false);
    appendItem(std::make_unique<FTCUndoParagraph>(this, name, start, end));
}

void FTCUndoManager::saveNewParagraph() {
    if (FTCUndoParagraph* record = findPending<FTCUndoParagraph>())
        record->setNewContent();
}

void FTCUndoManager::saveReplacements(const QString& name, std::vector<FTReplacedParagraph> changed) {
    appendItem(std::make_unique<FTCUndoReplacements>(this, name, std::move(changed)));
}

void FTCUndoManager::saveDelete(const QString& name, const FTInsertionOffset& start,
                                const FTInsertionOffset& end) {
    appendItem(std::make_unique<FTCUndoDelete>(this, name, start, end));
}

void FTCUndoManager::savePaste(const FTInsertionOffset& start, const FTInsertionOffset& end,
                               const FTInsertionOffset& newOffset, const QString& replaced,
                               const QString& inserted, const FTUtilities::ParagraphAttributes& firstPa,
                               const std::shared_ptr<FTObject>& emptyRun) {
    saveCustomInsertion(QStringLiteral("Paste"), start, end, newOffset, replaced, inserted, firstPa,
                        emptyRun);
}

void FTCUndoManager::saveCustomInsertion(const QString& name, const FTInsertionOffset& start,
                                         const FTInsertionOffset& end, const FTInsertionOffset& newOffset,
                                         const QString& replaced, const QString& inserted,
                                         const FTUtilities::ParagraphAttributes& firstPa,
                                         const std::shared_ptr<FTObject>& emptyRun,
                                         const FTStyleRegistries* registriesBefore, FTCUndoEffect effect) {
    auto record = std::make_unique<FTCUndoPaste>(name, this, start, end, newOffset, replaced, inserted,
                                                 firstPa, emptyRun);
    if (registriesBefore && doc) {
        FTStyleRegistries now = FTStyleRegistries::of(*doc);
        if (now != *registriesBefore)
            record->keepStyleRegistries(*registriesBefore, std::move(now));
    }
    appendItem(std::move(record), effect);
}

std::shared_ptr<FTObject> FTCUndoManager::getEmptyRun(const FTDocument& document, int paragraph) {
    const FTParagraph* p = document.getParagraph(paragraph);
    if (!p || p->getLength() != 0 || p->getItemCount() != 1 || !FTItemKinds::isRun(*p->getItem(0)))
        return nullptr;
    return p->getItem(0)->clone();
}

// ---- drop, move, page break ----

void FTCUndoManager::saveDrop(const FTInsertionOffset& start, const FTInsertionOffset& end,
                              const QString& xml, const FTInsertionOffset& selectStart,
                              const FTInsertionOffset& selectEnd) {
    appendItem(std::make_unique<FTCUndoDrop>(this, start, end, xml, selectStart, selectEnd));
}

void FTCUndoManager::saveMove(const FTInsertionOffset& origin, const FTInsertionOffset& newStart,
                              const FTInsertionOffset& newEnd, const QString& xml,
                              const FTUtilities::ParagraphAttributes& firstPa,
                              const FTUtilities::ParagraphAttributes& lastPa,
                              const std::optional<FTUtilities::ParagraphAttributes>& targetPa) {
    appendItem(std::make_unique<FTCUndoMove>(this, origin, newStart, newEnd, xml, firstPa, lastPa, targetPa));
}

void FTCUndoManager::savePageBreak(const FTInsertionOffset& start, const FTInsertionOffset& end,
                                   const QString& replaced) {
    appendItem(std::make_unique<FTCUndoPageBreak>(this, start, end, replaced));
}

// ---- page size, margins, pictures ----

void FTCUndoManager::saveOriginalPage(const QString& name) {
    if (doc)
        appendItem(std::make_unique<FTCUndoPage>(this, name, doc->getDocumentMargins()));
}

void FTCUndoManager::saveNewPage() {
    if (FTCUndoPage* record = findPending<FTCUndoPage>(); record && doc)
        record->setNewContent(doc->getDocumentMargins());
}

void FTCUndoManager::saveOriginalMargins(const QString& name) {
    if (doc)
        appendItem(std::make_unique<FTCUndoMargins>(this, name, doc->getDisplayMargins()));
}

void FTCUndoManager::saveNewMargins() {
    if (FTCUndoMargins* record = findPending<FTCUndoMargins>(); record && doc)
        record->setNewContent(doc->getDisplayMargins());
}

void FTCUndoManager::saveImageChange(const FTInsertionOffset& offset, int oldWidth, int oldHeight,
                                     int newWidth, int newHeight) {
    if (oldWidth < 1 || oldHeight < 1 || newWidth < 1 || newHeight < 1)
        return;
    if (oldWidth == newWidth && oldHeight == newHeight)
        return;
    if (!doc)
        return;
    // The record names its picture by the place right after it; an offset that names none is
    // replaced by the place of the picture in resize mode, and without either nothing could replay.
    FTInsertionOffset place = offset.clone();
    std::shared_ptr<FTPicture> picture;
    if (doc->getParagraph(place.paragraph))
        picture = doc->getPictureAtOffset(place);
    if (!picture && doc->isInResizeMode() && doc->getResizeParagraph()) {
        const auto resized = doc->getResizePicture();
        FTParagraph* paragraph = doc->getResizeParagraph();
        paragraph->updatePositions(false);
        place = doc->newInsertionOffset(paragraph->getAbsoluteIndex(), resized->getEndPosition());
        picture = doc->getPictureAtOffset(place);
        if (picture != resized)
            picture.reset();
    }
    if (!picture)
        return;
    appendItem(std::make_unique<FTCUndoImage>(this, QStringLiteral("Image Resize"), place, oldWidth,
                                              oldHeight, newWidth, newHeight));
}
