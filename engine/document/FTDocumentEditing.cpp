/*
 * Edits the document's text, items and paragraphs, mostly at the caret or over the selection.
 * Insertions remove the selection, find the caret's paragraph again, let that paragraph take in
 * the content and then move the caret by the length it really gained. Returns and page breaks
 * split a paragraph through insertNewParagraph, while deletions across a paragraph end join two
 * paragraphs and drop the second from the list. Caret offsets count the characters before the
 * caret from 0, whereas characters and items count from 1, so the character after offset n is n +
 * 1. Many steps change paragraph indices, so pointers, offsets and positions are fetched or
 * adjusted again after them.
 */
#include "engine/document/FTDocument.h"

#include "engine/document/FTParagraphWatcher.h"
#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTItemKinds.h"

#include <algorithm>
#include <string>

using namespace FTItemKinds;

namespace {

const QString kReturn(QChar(13));
const QString kTab(QChar(9));

} // namespace

// Returns null, leaving offset untouched, when the caret stands in no paragraph or in one that is
// not an FTParagraph. Otherwise the offset lies within 0 and the paragraph length.
FTParagraph* FTDocument::caretParagraph(int& offset) const {
    FTParagraphServices* current = insertionPoint->getCurrentParagraph();
    if (!current)
        return nullptr;
    FTParagraph* paragraph = current->asParagraph();
    if (!paragraph)
        return nullptr;
    // The caret may stand after the paragraph end (offset length + 1) when a selection ends there;
    // text goes in before the end.
    offset = std::clamp(insertionPoint->position().offset, 0, paragraph->getLength());
    return paragraph;
}

// ---- text ----

void FTDocument::insertString(const QString& text, const FTCharacterStyle* typingStyle) {
    // A lone return or tab goes in directly, without the typing style. Other text is cut into
    // pieces, so that "ab", tab, "c", return becomes four insertions, each made where the previous
    // one left the caret.
    if (text.isEmpty())
        return;
    const QString prepared = FTUtilities::prepareText(text);
    int offset = 0;
    // Checked before anything is deleted, so that without a usable caret the selection stays as it
    // is.
    if (!caretParagraph(offset))
        return;

    if (prepared == kReturn) {
        if (isSelected())
            deleteSelected();
        // The flag is set explicitly, so that a typed return does not start a new page whatever
        // state the created paragraph came with.
        if (FTParagraph* created = insertNewParagraph(getInsertionOffset()))
            created->setPageBreak(false);
    } else if (prepared == kTab) {
        if (isSelected())
            deleteSelected();
        insertTabCharacter(getInsertionOffset());
    } else {
        for (const QString& piece : segmentString(prepared)) {
            if (isSelected())
                deleteSelected();
            if (piece == kReturn) {
                if (FTParagraph* created = insertNewParagraph(getInsertionOffset())) {
                    created->setPageBreak(false);
                    insertStyleAtInsertion(created, 0, typingStyle);
                }
            } else if (piece == kTab) {
                insertTabCharacter(getInsertionOffset());
            } else if (!piece.isEmpty()) {
                // Asked again for each piece, because a deletion or a return before it may have
                // put the caret in another paragraph.
                FTParagraph* paragraph = caretParagraph(offset);
                if (!paragraph)
                    break;
                // The style goes in before the length is measured, so that the caret advance below
                // counts just the characters of the piece.
                insertStyleAtInsertion(paragraph, offset, typingStyle);
                const int before = paragraph->getLength();
                paragraph->insertString(offset, piece);
                paragraph->setComposeLinesHint(offset);
                // The caret moves past what the paragraph took in.
                const int after = offset + std::max(paragraph->getLength() - before, 0);
                insertionPoint->setInsertionPoint(paragraph->getAbsoluteIndex(), after, true, after == 0);
                paragraph->updatePositions(false);
            }
        }
    }
    markDirtyParagraphsForSpellCheck();
}

// Keeps each delimiter as a piece of its own and leaves out the empty parts between them: "a",
// return, return, "b" gives four pieces, and a lone delimiter gives one. Text without the
// delimiter comes back as a single piece, even when it is empty.
QStringList FTDocument::splitString(const QString& text, const QString& delimiter) {
    const QStringList parts = text.split(delimiter);
    if (parts.size() == 1)
        return parts;
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (!parts[i].isEmpty())
            result << parts[i];
        result << delimiter;
    }
    if (!parts.back().isEmpty())
        result << parts.back();
    return result;
}

QStringList FTDocument::segmentString(const QString& text) const {
    QStringList pieces = splitString(text, kReturn);
    // Runs from the back, so that replacing one piece by several does not shift the indices still
    // to be visited.
    for (qsizetype i = pieces.size() - 1; i >= 0; --i) {
        if (pieces[i] != kTab && pieces[i].contains(kTab)) {
            const QStringList parts = splitString(pieces[i], kTab);
            pieces.removeAt(i);
            for (qsizetype k = 0; k < parts.size(); ++k)
                pieces.insert(i + k, parts[k]);
        }
    }
    return pieces;
}

// Places an empty run with the given style at the offset, so that text typed there takes that
// style. Nothing is added when the run at the offset already has it.
void FTDocument::insertStyleAtInsertion(FTParagraph* paragraph, int offset, const FTCharacterStyle* style) {
    if (!style || !paragraph)
        return;
    // The run goes in beside the tab at the offset, not beside a whole row of tabs.
    paragraph->separateTabs();
    // Separating the tabs can change the items, so positions are renewed before the lookup by
    // offset.
    paragraph->updatePositions(false);
    const auto item = paragraph->getItem(paragraph->findItem(offset, true));
    const bool onRun = item && isRun(*item);
    if (onRun && asRun(item)->isSameCharacterStyle(*style))
        return;
    // Where no run stands (before a tab or picture that opens the paragraph, after one that ends
    // it) a new run carries the style, so that the typing style needs no run put there first; it
    // goes in front of the item or after it, where typing looks for it.
    std::shared_ptr<FTObject> copy =
        onRun ? item->clone() : std::make_shared<FTStyleRun>(parentControl, true);
    FTStyleRun* run = asRun(copy);
    // A clone brings the text of its source along; it is emptied so that only the formatting is
    // carried over.
    run->setText(QString(), 0);
    run->setSaveState(true);
    run->updateWithStyle(style);
    if (onRun || !item) {
        paragraph->insertObjects(offset, {copy});
    } else {
        const int index = paragraph->findItem(offset, true);
        // Items count from 1: at offset 0 before a tab at position 1, 0 < 1 puts the run in front;
        // at offset 3 after a picture at position 3 the run goes behind it.
        paragraph->insertObject(offset < item->getStartPosition() ? index : index + 1, copy, true);
    }
    paragraph->updatePositions(false);
}

// Throws when the paragraph does not exist, unlike insertString, which returns quietly. The caret
// moves by the length gained, so it stays at the offset if the paragraph takes no tab in.
void FTDocument::insertTabCharacter(const FTInsertionOffset& position) {
    FTParagraph* paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        throw FTNilObjectError("FTDocument::insertTabCharacter: paragraph " +
                               std::to_string(position.paragraph));
    const int offset = std::clamp(position.offset, 0, paragraph->getLength());
    const int before = paragraph->getLength();
    paragraph->insertTabCharacter(offset);
    const int after = offset + std::max(paragraph->getLength() - before, 0);
    insertionPoint->setInsertionPoint(paragraph->getAbsoluteIndex(), after, true, after == 0);
}

// ---- paragraphs ----

FTParagraph* FTDocument::insertNewParagraph() {
    const int styleId = defaultParagraphStyle ? defaultParagraphStyle->getId() : 0;
    auto paragraph = std::make_shared<FTParagraph>(parentControl, 0, styleId);
    listParagraph(0, paragraph);
    paragraph->makeDirty();
    return paragraph.get();
}

FTParagraph* FTDocument::insertNewParagraph(const FTInsertionOffset& position) {
    FTParagraph* paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        return nullptr;
    return insertNewParagraph(paragraph, position.offset);
}

// Splits the paragraph at the offset and puts the caret at the start of the new one. With "Hello"
// and offset 2, the leftovers are taken from character 3, so "He" stays and "llo" moves.
FTParagraph* FTDocument::insertNewParagraph(FTParagraph* paragraph, int offset) {
    if (!paragraph)
        throw FTNilObjectError("FTDocument::insertNewParagraph: no paragraph");
    offset = std::clamp(offset, 0, paragraph->getLength());
    paragraph->updatePositions(true);
    FTParagraph* created = addNewParagraph(paragraph);
    const FTParagraph::ItemList leftovers = paragraph->getLeftOvers(offset + 1);
    if (!leftovers.empty()) {
        // The items the new paragraph started with make way for the moved ones. When nothing is
        // left over, as in a split at the end, they stay.
        created->clearItems(-1);
        created->addObjects(leftovers);
    }
    insertionPoint->setInsertionPoint(created, 0, true, false);
    return created;
}

// Lists a copy, so the caller keeps its own paragraph. An index equal to the paragraph count
// appends; anything beyond it, or below 0, throws.
FTParagraph* FTDocument::insertParagraph(const FTParagraph& paragraph, int index) {
    if (index < 0 || index > getParagraphCount())
        throw FTOutOfRangeError("FTDocument::insertParagraph: index " + std::to_string(index));
    FTParagraphPtr copy = paragraph.clone();
    // The source may belong to another control, so the copy is tied to this one before it is
    // listed.
    copy->parentControl = parentControl;
    listParagraph(index, copy);
    for (FTParagraphWatcher* watcher : paragraphWatchers)
        watcher->paragraphChanged(*copy);
    return copy.get();
}

// The split moves the text after the position into the new paragraph, and that paragraph carries
// the break. A missing paragraph throws.
void FTDocument::insertPageBreak(const FTInsertionOffset& position) {
    FTParagraph* created = insertNewParagraph(position);
    if (!created)
        throw FTNilObjectError("FTDocument::insertPageBreak: paragraph " +
                               std::to_string(position.paragraph));
    created->setPageBreak(true);
    markDirtyParagraphsForSpellCheck();
}

// ---- items ----

void FTDocument::insertObject(const std::shared_ptr<FTObject>& object) {
    int offset = 0;
    if (!object || !caretParagraph(offset))
        return;
    if (isSelected())
        deleteSelected();
    // Deleting the selection may have removed the paragraph found above, so both paragraph and
    // offset are read again.
    FTParagraph* paragraph = caretParagraph(offset);
    if (!paragraph)
        return;
    const int before = paragraph->getLength();
    paragraph->insertObjects(offset, {object});
    paragraph->updatePositions(false);
    paragraph->setComposeLinesHint(offset);
    // A zero-length item (a marker) adds no character for the caret to pass.
    const int after = offset + std::max(paragraph->getLength() - before, 0);
    insertionPoint->setInsertionPoint(paragraph->getAbsoluteIndex(), after, false, after == 0);
}

// The picture is checked and measured against the allowance before the selection is deleted, so
// one that exceeds the budget leaves the selected text alone. A picture exactly as large as the
// allowance still goes in.
void FTDocument::insertPicture(const std::shared_ptr<FTPicture>& picture) {
    if (!picture)
        return;
    checkPicture(picture.get());
    // Beyond the document's picture budget the picture stays out, as where the control allows none.
    if (picture->heldPixels() > getPictureAllowance())
        return;
    int offset = 0;
    if (!caretParagraph(offset))
        return;
    if (isSelected())
        deleteSelected();
    FTParagraph* paragraph = caretParagraph(offset);
    if (!paragraph)
        return;
    const int before = paragraph->getLength();
    paragraph->insertPicture(offset, picture);
    paragraph->setComposeLinesHint(offset);
    // A control that allows no pictures takes none in, and the caret stays.
    const int after = offset + std::max(paragraph->getLength() - before, 0);
    insertionPoint->setInsertionPoint(paragraph->getAbsoluteIndex(), after, true, after == 0);
    markDirtyParagraphsForSpellCheck();
}

void FTDocument::insertPicture(const QImage& picture) {
    if (picture.isNull())
        return;
    insertPicture(std::make_shared<FTPicture>(parentControl, picture, true, false));
}

// ---- deletion ----

std::shared_ptr<FTObject> FTDocument::getClusterAtOffset(const FTInsertionOffset& position,
                                                         bool forward) const {
    const FTParagraph* paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        return nullptr;
    prepareRuns(position.paragraph, position.paragraph);
    const int count = getClusterLength(position, forward);
    // 1-based, as the items count: the cluster's first character.
    const int first = forward ? position.offset + 1 : position.offset - count + 1;
    std::shared_ptr<FTObject> object =
        getObjectAtOffset(FTInsertionOffset(const_cast<FTDocument*>(this), position.paragraph, first, false));
    if (FTStyleRun* run = asRun(object); run && count > 1)
        run->appendText(paragraph->getText(true).mid(first, count - 1));
    return object;
}

// Returns true only when two paragraphs were joined, and removed then holds a copy of the one
// taken from the list. False also covers an ordinary deletion within a paragraph, so it does not
// mean that nothing changed.
bool FTDocument::deleteCharacter(bool forward, FTParagraphPtr& removed) {
    removed.reset();
    int offset = 0;
    FTParagraph* current = caretParagraph(offset);
    if (!current)
        return false;
    const int caretOffset = insertionPoint->position().offset;
    const int length = current->getLength();

    if (isInResizeMode()) {
        // The picture being resized goes, wherever the caret stands, and the caret takes its place.
        FTParagraphPtr holder = resizeParagraph;
        const int position = resizePicture->getStartPosition();
        // The picture's paragraph may have left the document meanwhile, so it must still be
        // listed. For a picture at position 5 the caret goes to offset 4.
        if (holder && findParagraphIndex(holder->getId()) >= 0) {
            holder->updatePositions(false);
            holder->deleteCharacter(position);
            insertionPoint->setInsertionPoint(holder->getAbsoluteIndex(), std::max(position - 1, 0), true,
                                              false);
        }
        return false;
    }

    if (forward) {
        // The unclamped caret offset is compared, so a caret one past the paragraph end also joins
        // the next paragraph.
        if (caretOffset >= length) {
            FTParagraph* next = getNextParagraph(current->getAbsoluteIndex());
            if (!next)
                return false;
            // Copied before the join, while the paragraph still has its own items.
            removed = std::make_shared<FTParagraph>(parentControl, -1, *next);
            current->addParagraph(*next);
            deleteParagraph(*next);
            return true;
        }
        // A character outside the basic plane is two UTF-16 units, and an accented letter or an
        // emoji sequence several characters: each goes whole.
        const int count =
            getClusterLength(FTInsertionOffset(this, current->getAbsoluteIndex(), offset, false), true);
        if (count > 1) {
            // With offset 3 and a count of 2, characters 4 and 5 go. The length is read after the
            // deletion, so the second dirty argument is the number of characters that follow the
            // gap unchanged.
            current->deleteSegment(offset + 1, offset + count);
            current->makeDirtyFrom(offset, current->getLength() - offset);
        } else
            current->deleteCharacter(offset + 1);
        return false;
    }

    if (caretOffset == 0) {
        FTParagraph* previous = getPreviousParagraph(current->getAbsoluteIndex());
        if (!previous)
            return false;
        // Measured before the join, since afterwards the length includes the added text. This is
        // the seam where the caret ends up.
        const int joinOffset = previous->getLength();
        removed = std::make_shared<FTParagraph>(parentControl, -1, *current);
        previous->addParagraph(*current);
        const int previousIndex = previous->getAbsoluteIndex();
        deleteParagraph(*current);
        insertionPoint->setInsertionPoint(previousIndex, joinOffset, true, false);
        return true;
    }
    const int count =
        getClusterLength(FTInsertionOffset(this, current->getAbsoluteIndex(), offset, false), false);
    if (count > 1) {
        // With offset 5 and a count of 2, characters 4 and 5 go, and both the dirty range and the
        // caret start at offset 3.
        current->deleteSegment(offset - count + 1, offset);
        current->makeDirtyFrom(offset - count, current->getLength() - (offset - count));
    } else
        current->deleteCharacter(offset);
    insertionPoint->setInsertionPoint(current->getAbsoluteIndex(), std::max(offset - count, 0), true, false);
    return false;
}

// Deletes the characters after the start offset up to and including the end offset: 2 to 5 removes
// characters 3, 4 and 5. Across paragraphs, those between go first, then the tail of the first and
// the head of the last, and what remains of the last joins the first. The caret and the selection
// are left to the caller.
void FTDocument::deleteSegment(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    // Held by their handles: removing paragraphs from the list must not free the two ends.
    const FTParagraphPtr sp = getParagraphPtr(start.paragraph);
    const FTParagraphPtr ep = getParagraphPtr(end.paragraph);
    if (!sp || !ep)
        return;
    if (sp->getId() == ep->getId()) {
        const int first = std::max(start.offset, 0) + 1;
        const int last = std::min(end.offset, sp->getLength());
        if (first <= last)
            sp->deleteSegment(first, last);
    } else if (start.paragraph < end.paragraph) {
        // Goes from the last inner paragraph to the first, so that each removal leaves the lower
        // indices valid: between paragraphs 1 and 4 it removes 3, then 2.
        for (int i = ep->getAbsoluteIndex() - 1; i > sp->getAbsoluteIndex(); --i)
            removeParagraph(i);
        const int spLength = sp->getLength();
        if (start.offset < spLength)
            sp->deleteSegment(std::max(start.offset, 0) + 1, spLength);
        // A selection can end one past the paragraph end, so the end offset is capped at the
        // length.
        const int epLast = std::min(end.offset, ep->getLength());
        if (epLast >= 1)
            ep->deleteSegment(1, epLast);
        if (ep->getLength() > 0)
            sp->addParagraph(*ep);
        deleteParagraph(*ep);
    } else {
        // A reversed range deletes nothing.
        return;
    }
    // Within one paragraph the text after the range stays as it was; joined text is new to it.
    const int from = std::max(start.offset, 0);
    // The second argument counts the unchanged characters at the end. Cutting characters 3 to 5
    // out of eight leaves a length of 5 and 5 - 2 = 3 unchanged; after a join it is 0.
    sp->makeDirtyFrom(from, sp->getId() == ep->getId() ? sp->getLength() - from : 0);
    sp->optimizeParagraph();
    markAllPagesDirty();
}

// Removes the selection and composes at once, so that callers go on with a current layout.
// removeSelected does the removal alone and leaves composing to its caller.
void FTDocument::deleteSelected() {
    if (!isSelected())
        return;
    removeSelected();
    compose();
    markAllPagesDirty();
}

void FTDocument::removeSelected() {
    if (!isSelected())
        return;
    FTInsertionOffset start(this);
    FTInsertionOffset end(this);
    getSelectionRange(start, end);
    // The caret gets its own copy, so that correcting it does not alter the start passed to
    // deleteSegment. A start at length + 1 becomes length, and this must be worked out while the
    // original length can still be read.
    FTInsertionOffset caret = start.clone();
    if (const FTParagraph* paragraph = getParagraph(start.paragraph);
        paragraph && start.offset > paragraph->getLength())
        caret.offset = std::max(caret.offset - 1, 0);
    deleteSegment(start, end);
    deselectAll();
    setResizePicture();
    setInsertionPoint(&caret, false);
}

// Selection, dirty list and resize picture are let go before the paragraphs they refer to. One
// page and a new paragraph are then put back before composing, so that the caret has a place to
// return to.
void FTDocument::deleteAll() {
    deselectAll();
    clearDirtyParagraphs();
    clearResizePicture();
    clearParagraphs();
    clearPages();
    addNewPage(0, false);
    addNewParagraph(nullptr);
    compose();
    resetInsertionCaret();
}

void FTDocument::deleteParagraph(int id) {
    const int index = findParagraphIndex(id);
    if (index < 0)
        return;
    removeParagraph(index);
}

void FTDocument::deleteParagraph(const FTParagraph& paragraph) {
    // A listed paragraph knows its index; one outside the list is searched for by its id.
    const int index = paragraph.getAbsoluteIndex();
    // Comparing the addresses makes sure that the index really leads to this object, not to
    // another paragraph listed there. Only when that fails is the id searched for, and an unknown
    // id removes nothing.
    if (getParagraph(index) == &paragraph)
        removeParagraph(index);
    else
        deleteParagraph(paragraph.getId());
}

// Appends the following paragraph to the one at index. The last paragraph has no follower, so its
// index does nothing, like one out of range.
void FTDocument::combineParagraphs(int index) {
    if (index < 0 || index >= getParagraphCount() - 1)
        return;
    // The handle keeps the paragraph alive while its content is added and it leaves the list.
    const FTParagraphPtr next = paragraphs[static_cast<size_t>(index + 1)];
    paragraphs[static_cast<size_t>(index)]->addParagraph(*next);
    removeParagraph(index + 1);
}

// When the first paragraph carries a page break, a new paragraph is put in front of it, so that
// the break has something before it.
void FTDocument::checkFirstParagraph() {
    if (paragraphs.empty() || !paragraphs.front()->getPageBreak())
        return;
    // The new paragraph takes index 0 and moves the others up by one: a caret at paragraph 0,
    // offset 4 must become paragraph 1, offset 4. Positions that are not set stay unset.
    insertNewParagraph();
    // Positions count paragraphs: the caret and the selection stay on the text they stood in.
    for (FTInsertionOffset* position : {&selectStart, &selectEnd})
        if (position->isSet())
            ++position->paragraph;
    if (const FTInsertionOffset caret = insertionPoint->getOffset(); caret.isSet())
        insertionPoint->setInsertionPoint(caret.paragraph + 1, caret.offset, false, caret.bias);
    markAllParagraphsDirty();
}
