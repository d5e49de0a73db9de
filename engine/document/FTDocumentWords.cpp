/*
 * Finds the word or the hyperlink around a place in the text. The directional word search starts
 * at the caret, runs character by character across paragraph ends, and then moves the result to a
 * cluster edge; the lookups for a given position stay inside one paragraph's text. The link search
 * settles on one link run and then spreads over neighbouring runs with the same target, through
 * other paragraphs if need be. An offset counts the characters before it, so text.at(offset) is
 * the character just after it, while item positions count from 1.
 */
#include "engine/document/FTDocument.h"

#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTItemKinds.h"

#include <algorithm>

namespace {

// Stands for an object in a paragraph's text. The word scan tests for it separately so that an
// object does not end a word.
const QChar kObjectCharacter(0);

bool isObjectCharacter(const QString& c) {
    return c.size() == 1 && c.at(0) == kObjectCharacter;
}

} // namespace

// ---- words ----

FTInsertionOffset FTDocument::findWordBoundaryAtInsertion(bool forward, bool skipDividers) const {
    // A divider may open a cluster (a keycap, a blank carrying an accent): the boundary then goes to
    // the cluster's edge in the direction of travel.
    return alignToCluster(findWordBoundaryFromCaret(forward, skipDividers), forward);
}

// In "ab cd", going forward from offset 0 stops at 2, or at 3 with skipDividers; going back from 5
// stops at 3. The result may still lie inside a cluster, which the caller corrects.
FTInsertionOffset FTDocument::findWordBoundaryFromCaret(bool forward, bool skipDividers) const {
    FTInsertionOffset p = getInsertionOffset();
    if (!getParagraph(p.paragraph))
        return p;
    const int direction = forward ? 1 : -1;
    auto atFarEnd = [&] { return forward ? p.isEnd() : p.isBeginning(); };
    // Steps once; true when the step reached the far end, which ends the scan there.
    auto step = [&] {
        p = p.add(direction).value_or(p);
        return atFarEnd();
    };
    auto character = [&] { return getCharacter(p); };

    if (atFarEnd())
        return p;
    // Going back, the first character to judge is the one before the caret, so the scan moves
    // there before it reads anything.
    if (!forward && step())
        return p;
    if (character().isEmpty() && step())
        return p;
    // Dividers and paragraph ends before the word.
    for (QString c = character(); c.isEmpty() || (FTUtilities::isWordDivider(c) && !isObjectCharacter(c));
         c = character()) {
        if (step())
            return p;
    }
    // The word; an object next to it belongs to it.
    for (QString c = character(); !c.isEmpty() && (!FTUtilities::isWordDivider(c) || isObjectCharacter(c));
         c = character()) {
        if (step())
            return p;
    }
    // Crosses paragraph ends as well, and unlike the loops above makes no exception for objects.
    if (skipDividers) {
        for (QString c = character(); c.isEmpty() || FTUtilities::isWordDivider(c); c = character()) {
            if (step())
                return p;
        }
    }
    // A backward scan halts in front of the character that stopped it, so one step forward puts
    // the result behind that character. The returns at the document's beginning skip this, as
    // nothing stopped them there.
    if (!forward)
        p = p.add(1).value_or(p);
    return p;
}

bool FTDocument::findWordBoundaryAtInsertion(FTInsertionOffset& start, FTInsertionOffset& end) const {
    const FTInsertionOffset caret = getInsertionOffset();
    return findWordBoundaryAtOffset(&caret, start, end);
}

// Succeeds only strictly inside a word, with a non-divider on both sides. In "ab cd", offset 4
// gives 3 to 5, while offset 3, at the word's edge, gives false.
bool FTDocument::findWordBoundaryAtOffset(const FTInsertionOffset* position, FTInsertionOffset& start,
                                          FTInsertionOffset& end) const {
    if (!position)
        return false;
    // Set before the checks, so a failed lookup leaves both at the position; only a null position
    // leaves them untouched.
    start = *position;
    end = *position;
    const FTParagraph* paragraph = getParagraph(position->paragraph);
    if (!paragraph)
        return false;
    const QString text = paragraph->getText(false);
    const int n = static_cast<int>(text.size());
    const int offset = position->offset;
    if (offset <= 0 || offset >= n)
        return false;
    if (FTUtilities::isWordDivider(text.at(offset - 1)) || FTUtilities::isWordDivider(text.at(offset)))
        return false;
    int last = offset;
    while (last < n && !FTUtilities::isWordDivider(text.at(last)))
        ++last;
    int first = offset - 1;
    while (first >= 0 && !FTUtilities::isWordDivider(text.at(first)))
        --first;
    start.offset = first + 1;
    end.offset = last;
    // A word holds its clusters whole.
    start = alignToCluster(start, false);
    end = alignToCluster(end, true);
    return true;
}

// Only the characters between the two offsets count: in "ab cd", 0 and 2 share a word, 2 and 3 do
// not. Equal offsets pass without a look at the text, even between dividers.
bool FTDocument::inSameWord(const FTInsertionOffset& a, const FTInsertionOffset& b) const {
    if (!a.isSet() || !b.isSet() || a.paragraph != b.paragraph)
        return false;
    if (a.offset == b.offset)
        return true;
    const FTParagraph* paragraph = getParagraph(a.paragraph);
    if (!paragraph)
        return false;
    const QString text = paragraph->getText(true);
    // Offsets beyond the text are pulled to its end, which keeps the loop's index valid.
    const int low = std::clamp(std::min(a.offset, b.offset), 0, static_cast<int>(text.size()));
    const int high = std::clamp(std::max(a.offset, b.offset), 0, static_cast<int>(text.size()));
    for (int i = low; i < high; ++i) {
        if (FTUtilities::isWordDivider(text.at(i)))
            return false;
    }
    return true;
}

// ---- hyperlinks ----

namespace {

// A negative paragraph means that no link run has been found yet.
struct LinkRun {
    int paragraph = -1;
    int item = -1;
};

bool isLinkRun(const std::shared_ptr<FTObject>& item) {
    FTStyleRun* run = item ? FTItemKinds::asRun(item) : nullptr;
    return run && run->isHyperlink();
}

} // namespace

// On false, start and end keep what the caller had in them.
bool FTDocument::findHyperLinkBoundaryAtOffset(const FTInsertionOffset* position, FTInsertionOffset& start,
                                               FTInsertionOffset& end) const {
    if (!position)
        return false;
    LinkRun link;
    // The caret's run first, then the item holding the character after the position, then the one
    // holding the third character before it. Each is looked for in its own paragraph, and the bounds
    // are taken in the paragraph where the link run was found.
    if (const auto run = getCurrentStyleRun(); run && run->isHyperlink()) {
        const int index = insertionPoint->position().paragraph;
        if (FTParagraph* paragraph = getParagraph(index)) {
            for (int i = 0; i < paragraph->getItemCount(); ++i) {
                if (paragraph->getItem(i) == run) {
                    link = {index, i};
                    break;
                }
            }
        }
    }
    // Does nothing once a link is known, so the order of the calls is their priority. From offset
    // 5, a count of 1 looks up character 6 and -2 looks up character 3; the move may end in
    // another paragraph.
    auto tryAt = [&](int count) {
        if (link.paragraph >= 0 || !getParagraph(position->paragraph))
            return;
        const auto moved = position->add(count);
        if (!moved)
            return;
        FTParagraph* paragraph = getParagraph(moved->paragraph);
        if (!paragraph)
            return;
        // Item positions must be current before an item is looked up by offset.
        paragraph->updatePositions(false);
        const int index = paragraph->findItem(moved->offset, false);
        if (isLinkRun(paragraph->getItem(index)))
            link = {moved->paragraph, index};
    };
    tryAt(1);
    tryAt(-2);
    if (link.paragraph < 0)
        return false;

    FTParagraph* home = getParagraph(link.paragraph);
    home->updatePositions(false);
    const auto linkItem = home->getItem(link.item);
    const QString target = linkItem->extras().HyperLink;
    auto sameTarget = [&](const FTObject& item) {
        return item.extras().HyperLink.compare(target, Qt::CaseInsensitive) == 0;
    };
    auto self = const_cast<FTDocument*>(this);
    // A run over characters 4 to 6 gives offsets 3 and 6. These bounds are needed for a link run
    // of length 0, which both walks below pass over.
    start = FTInsertionOffset(self, link.paragraph, linkItem->getStartPosition() - 1, position->bias);
    end = FTInsertionOffset(self, link.paragraph, linkItem->getEndPosition(), position->bias);

    bool stopped = false;
    for (int p = link.paragraph; p < getParagraphCount() && !stopped; ++p) {
        FTParagraph* paragraph = getParagraph(p);
        paragraph->updatePositions(false);
        for (int i = p == link.paragraph ? link.item : 0; i < paragraph->getItemCount(); ++i) {
            const auto item = paragraph->getItem(i);
            // Objects and empty runs neither end the link nor extend it; they fall inside only
            // when a run with the same target follows.
            if (!FTItemKinds::isRun(*item) || item->getLength() == 0)
                continue;
            if (!sameTarget(*item)) {
                stopped = true;
                break;
            }
            end.paragraph = p;
            end.offset = item->getEndPosition();
        }
    }
    // The forward walk may have left this set, which would keep the backward walk from starting.
    stopped = false;
    for (int p = link.paragraph; p >= 0 && !stopped; --p) {
        FTParagraph* paragraph = getParagraph(p);
        paragraph->updatePositions(false);
        for (int i = p == link.paragraph ? link.item : paragraph->getItemCount() - 1; i >= 0; --i) {
            const auto item = paragraph->getItem(i);
            if (!FTItemKinds::isRun(*item) || item->getLength() == 0)
                continue;
            if (!sameTarget(*item)) {
                stopped = true;
                break;
            }
            start.paragraph = p;
            start.offset = item->getStartPosition() - 1;
        }
    }
    return true;
}
