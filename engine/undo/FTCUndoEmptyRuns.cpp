/*
 * Takes a snapshot of the empty runs in a range of paragraphs and puts them back after a replay.
 * Entries stay sorted by paragraph index, which merging two snapshots relies on, and restoring
 * checks paragraph count and length before it touches a paragraph.
 */
#include "engine/undo/FTCUndoEmptyRuns.h"

#include "engine/document/FTDocument.h"
#include "engine/items/FTObject.h"
#include "engine/paragraph/FTParagraph.h"

#include <algorithm>

void FTCUndoEmptyRuns::capture(const FTDocument& document, int first, int last, int skipFirst, int skipLast) {
    clear();
    paragraphCount = document.getParagraphCount();
    // In a document of 4 paragraphs, a request for -1 to 4 becomes 0 to 3, so callers may ask for
    // neighbours that don't exist.
    first = std::max(first, 0);
    last = std::min(last, paragraphCount - 1);
    for (int i = first; i <= last; ++i) {
        if (i == skipFirst && skipFirst <= skipLast) {
            // The loop's own increment then moves past the stretch: 2 to 9 without 4 to 7 records
            // 2, 3, 8 and 9.
            i = skipLast;
            continue;
        }
        const FTParagraph* paragraph = document.getParagraph(i);
        if (!paragraph)
            continue;
        // Taken right after a change, before composing: the runs are those of the normal form
        // that composing gives the paragraph, which is what later states are compared with.
        std::shared_ptr<FTParagraph> tidied;
        if (paragraph->isDirty()) {
            // Tidying a copy leaves the document as it is during a capture.
            tidied = paragraph->clone();
            tidied->optimizeParagraph();
            paragraph = tidied.get();
        }
        Paragraph entry;
        entry.index = i;
        entry.length = paragraph->getLength();
        entry.runs = paragraph->getEmptyRuns();
        entry.otherItems = paragraph->getItemCountTabsApart() - static_cast<int>(entry.runs.size());
        paragraphs.push_back(std::move(entry));
    }
}

void FTCUndoEmptyRuns::restore(FTDocument& document) const {
    // With another paragraph count the stored indexes could name different paragraphs.
    if (!isSet() || document.getParagraphCount() != paragraphCount)
        return;
    for (const Paragraph& entry : paragraphs) {
        FTParagraph* paragraph = document.getParagraph(entry.index);
        if (paragraph && paragraph->getLength() == entry.length) {
            // A replay leaves the list raw (runs of one style side by side); the counts compare
            // lists in normal form.
            paragraph->optimizeParagraph();
            paragraph->replaceEmptyRuns(entry.runs, entry.otherItems);
        }
    }
}

void FTCUndoEmptyRuns::addLater(const FTCUndoEmptyRuns& later, int caret, int joins) {
    if (!isSet() || !later.isSet())
        return;
    for (const Paragraph& entry : later.paragraphs) {
        Paragraph moved = entry;
        // With caret 3 and joins 2, the later paragraph 5 is stored as 7, while paragraph 3 keeps
        // its index.
        if (moved.index > caret)
            moved.index += joins;
        const auto at = std::lower_bound(paragraphs.begin(), paragraphs.end(), moved.index,
                                         [](const Paragraph& p, int index) { return p.index < index; });
        // An index already held keeps its earlier entry, and inserting at the found place
        // preserves the order the binary search needs.
        if (moved.index < paragraphCount && (at == paragraphs.end() || at->index != moved.index))
            paragraphs.insert(at, std::move(moved));
    }
}

void FTCUndoEmptyRuns::clear() {
    // -1 means unset; a capture that recorded no paragraph still counts as set.
    paragraphCount = -1;
    paragraphs.clear();
}
