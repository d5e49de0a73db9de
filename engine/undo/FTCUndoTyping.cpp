/*
 * Keeps one typing step as an ordered list of items, each either a run of text or a Return, and
 * replays it as a whole. addKey lengthens the last run or opens a new item, while takes tells
 * whether a key still belongs to the step. The runs keep only positions while typing goes on; undo
 * reads their XML from the document just before deleting them, and redo inserts that XML, so a
 * redo needs an undo before it. If the typing replaced a selection, its deletion is held too: it
 * is undone last and redone first.
 */
#include "engine/undo/FTCUndoTyping.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/undo/FTCUndoContent.h"

#include <algorithm>

namespace {

const QString kReturn(QChar(13));

} // namespace

// ---- items ----

FTCUndoContentItem::FTCUndoContentItem(const FTInsertionOffset& position, bool isReturn)
    : startOffset(position.clone()), isReturn(isReturn) {
    endOffset.clear();
}

void FTCUndoContentItem::setContent(const QString& text) {
    content = text;
    hasTyping = true;
}

// The position is where the latest key's first character stands, not where the run ends. After "a"
// at offset 3 and "b" at 4, endOffset is 4 and endLength 1, and afterEnd gives 5.
void FTCUndoContentItem::setEndPosition(const FTInsertionOffset& position, int keyLength) {
    endOffset = position.clone();
    endLength = keyLength;
    hasTyping = true;
}

FTInsertionOffset FTCUndoContentItem::afterEnd() const {
    FTInsertionOffset after = endOffset.clone();
    after.offset += endLength;
    after.bias = false;
    return after;
}

FTInsertionOffset FTCUndoContentItem::nextPosition() const {
    // A Return moves on to the start of the following paragraph: one typed in paragraph 2 expects
    // the next key at paragraph 3, offset 0.
    if (isReturn)
        return FTInsertionOffset(startOffset.getDocument(), startOffset.paragraph + 1, 0, true);
    return afterEnd();
}

// ---- the record ----

FTCUndoTyping::FTCUndoTyping(FTCUndoManager* manager, const FTInsertionOffset& position, bool overSelection)
    : FTCUndoBase(manager, QStringLiteral("Typing")) {
    // An item without keys marks the place, so that follows can match the first key against it.
    contents.emplace_back(position, false);
    // Made right before its first key goes in, or, while it stays empty, waiting for the next
    // change at the caret or over the selection (the arrow keys and the mouse start a record as
    // they select). A record made after its change takes these runs over, so they reach over
    // the neighbours too, which a deletion key or a paste can change.
    int first = position.paragraph;
    int last = position.paragraph;
    // 0 to -1 is an empty range, which stays unless the typing replaces a selection.
    int keptFirst = 0;
    int keptLast = -1;
    if (FTDocument* d = documentIfAny(); d && d->isSelected()) {
        FTInsertionOffset start(d);
        FTInsertionOffset end(d);
        d->getSelectionRange(start, end);
        first = std::min(first, start.paragraph);
        last = std::max(last, end.paragraph);
        // Only paragraphs strictly inside the selection count here: paragraphs 2 to 5 give 3 to 4,
        // and 2 to 3 gives the empty range 3 to 2.
        if (overSelection) {
            keptFirst = start.paragraph + 1;
            keptLast = end.paragraph - 1;
        }
    }
    takeRunsBefore(first - 1, last + 1, keptFirst, keptLast);
}

FTCUndoBase::Span FTCUndoTyping::spanBefore() const {
    const int first = contents.empty() ? 0 : contents.front().startOffset.paragraph;
    if (replaced)
        return {std::min(first, replaced->startPosition.paragraph),
                std::max(first, replaced->endPosition.paragraph)};
    return {first, first};
}

FTCUndoBase::Span FTCUndoTyping::spanAfter() const {
    if (contents.empty())
        return {0, -1};
    const int first = contents.front().startOffset.paragraph;
    const auto returns = std::count_if(contents.begin(), contents.end(),
                                       [](const FTCUndoContentItem& item) { return item.isReturn; });
    // Each Return adds one paragraph: typing begun in paragraph 4 with two Returns covers 4 to 6.
    return {first, first + static_cast<int>(returns)};
}

FTCUndoTyping::~FTCUndoTyping() = default;

// Drops a last run that no key reached. Only the last item can be in that state, so afterwards
// each run left has an end that undo can use.
void FTCUndoTyping::completeLastItem() {
    // The runs' XML is taken when they are undone: only then is the document sure to hold them
    // as they were typed, whatever was recorded after them (a style change records after it
    // changed the text).
    if (!contents.empty() && !contents.back().isReturn && !contents.back().hasEndPoint())
        contents.pop_back();
}

void FTCUndoTyping::finish() {
    completeLastItem();
}

bool FTCUndoTyping::isUndoable() const {
    if (replaced)
        return true;
    if (contents.empty())
        return false;
    // A lone run may still be waiting for its first key. With two or more items there has been
    // typing, since addKey adds an item only for a key.
    if (contents.size() == 1)
        return contents.front().isReturn || contents.front().hasContent();
    return true;
}

bool FTCUndoTyping::follows(const FTInsertionOffset& position) const {
    if (contents.empty())
        return false;
    const FTCUndoContentItem& last = contents.back();
    // A run without keys has no end yet, so the key must land on its start.
    if (!last.isReturn && !last.hasEndPoint())
        return last.startOffset.paragraph == position.paragraph && last.startOffset.offset == position.offset;
    const FTInsertionOffset next = last.nextPosition();
    return next.paragraph == position.paragraph && next.offset == position.offset;
}

bool FTCUndoTyping::holdsKeys() const {
    return std::any_of(contents.begin(), contents.end(),
                       [](const FTCUndoContentItem& item) { return item.isReturn || item.hasEndPoint(); });
}

bool FTCUndoTyping::takes(const FTInsertionOffset& position, const QString& text) const {
    if (closed || !follows(position))
        return false;
    // Once the step holds a Return it takes nothing more, and a text with a Return in it is taken
    // only as the first key. After "ab" a Return is therefore refused, and so is a "c" typed after
    // that Return.
    if (std::any_of(contents.begin(), contents.end(),
                    [](const FTCUndoContentItem& item) { return item.isReturn; }))
        return false;
    return !text.contains(QChar(13)) || !holdsKeys();
}

void FTCUndoTyping::setReplacedSelection(std::unique_ptr<FTCUndoDelete> deletion) {
    replaced = std::move(deletion);
}

// Does not check the position: a key that continues a run just moves that run's end, so the caller
// must know that the key follows on.
void FTCUndoTyping::addKey(const FTInsertionOffset& position, const QString& key) {
    if (key == kReturn) {
        // A step that starts with a Return thus begins with the Return itself, not with the empty
        // run made by the constructor.
        completeLastItem();
        contents.emplace_back(position, true);
    } else if (contents.empty() || contents.back().isReturn) {
        contents.emplace_back(position, false);
    }
    contents.back().setEndPosition(position, key == kReturn ? 0 : static_cast<int>(key.size()));
}

void FTCUndoTyping::undo() {
    completeLastItem();
    const int n = static_cast<int>(contents.size());
    if (n == 0) {
        if (replaced)
            replaced->undo();
        return;
    }
    FTDocument& d = document();
    // Returns before the first run and after the last lie outside the segment deleted below and
    // are undone by joining paragraphs. If there are only Returns, leading counts them all and
    // trailing stays 0, so none is counted twice.
    int leading = 0;
    while (leading < n && contents[static_cast<size_t>(leading)].isReturn)
        ++leading;
    int trailing = 0;
    if (leading < n) {
        while (contents[static_cast<size_t>(n - 1 - trailing)].isReturn)
            ++trailing;
    }
    d.deselectAll();
    // Every run as it stands now, for redo.
    for (FTCUndoContentItem& item : contents) {
        // All runs are read before the first deletion, because their offsets hold only while the
        // typed text stands.
        if (!item.isReturn)
            item.setContent(d.getXML(item.startOffset, item.afterEnd()));
    }
    if (leading + trailing < n) {
        const FTCUndoContentItem& first = contents[static_cast<size_t>(leading)];
        const FTCUndoContentItem& last = contents[static_cast<size_t>(n - 1 - trailing)];
        // One deletion from the first run to the end of the last also removes any Returns between
        // them.
        d.deleteSegment(first.startOffset, last.afterEnd());
    }
    const int paragraph = contents.front().startOffset.paragraph;
    // Each join undoes one outer Return. For a Return, "ab" and a Return begun in paragraph 4, the
    // deletion empties paragraph 5, and two joins bring 5 and 6 back into 4.
    for (int i = 0; i < leading + trailing; ++i)
        d.combineParagraphs(paragraph);
    if (FTParagraph* p = d.getParagraph(paragraph))
        d.setInsertionPoint(p, contents.front().startOffset.offset, false);
    // The selection the first key replaced comes back where the typing began, selected as it was.
    if (replaced)
        replaced->undo();
}

void FTCUndoTyping::redoItem(int index) {
    FTDocument& d = document();
    const FTCUndoContentItem& item = contents[static_cast<size_t>(index)];
    if (item.isReturn)
        d.insertString(kReturn, nullptr);
    else
        d.insertXml(item.getContent(), true, false);
}

// Runs in the opposite order to undo: the selection goes first, then the items go in from the
// first on. The caret is placed only once, so each item goes in where the one before it left the
// caret.
void FTCUndoTyping::redo() {
    if (replaced)
        replaced->redo();
    if (contents.empty())
        return;
    FTDocument& d = document();
    d.deselectAll();
    d.setInsertionPoint(contents.front().startOffset, false);
    const int n = static_cast<int>(contents.size());
    for (int i = 0; i < n; ++i) {
        redoItem(i);
        tidyAfterKey();
    }
}
