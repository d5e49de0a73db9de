/*
 * Notices only record a paragraph index or set the stale flag; the measuring waits for a query.
 * paragraphStart, textLength and locate each run validate first, which either rebuilds both tables
 * or adds the recorded differences to the tree, and then read their sums from it. The queries must
 * be given the document being watched, since validate compares nothing but the paragraph count.
 */
#include "control/FTFlatTextIndex.h"

#include "engine/document/FTDocument.h"

#include <algorithm>
#include <climits>

FTFlatTextIndex::~FTFlatTextIndex() {
    watch(nullptr);
}

void FTFlatTextIndex::watch(FTDocument* document) {
    stale = true;
    if (document == watched)
        return;
    if (watched)
        watched->removeParagraphWatcher(this);
    watched = document;
    if (watched)
        watched->addParagraphWatcher(this);
}

// The document is going away, so its pointer is dropped without unregistering; a later watch or
// the destructor must not call into it.
void FTFlatTextIndex::documentDestroyed() {
    watched = nullptr;
    stale = true;
}

void FTFlatTextIndex::paragraphChanged(int index) {
    if (stale)
        return;
    // An index may be listed more than once: validate finds no difference the second time.
    changed.push_back(index);
    // Marks by the thousand (every paragraph made dirty at once) are cheaper to rebuild from.
    if (changed.size() > 64 && changed.size() > contribution.size() / 8)
        stale = true;
}

void FTFlatTextIndex::invalidate() {
    stale = true;
}

void FTFlatTextIndex::rebuild(const FTDocument& doc) {
    const int count = doc.getParagraphCount();
    contribution.assign(static_cast<size_t>(count), 0);
    tree.assign(static_cast<size_t>(count) + 1, 0);
    for (int i = 0; i < count; ++i) {
        contribution[static_cast<size_t>(i)] = doc.getParagraph(i)->getLength() + 1;
        // Linear construction: each node passes its sum on to its parent.
        const size_t node = static_cast<size_t>(i) + 1;
        tree[node] += contribution[static_cast<size_t>(i)];
        // The masked term is the node's lowest set bit, so node 6 passes its sum to node 8. Going
        // upwards, a node has received all its children's sums before it passes its own on.
        const size_t parent = node + (node & (~node + 1));
        if (parent <= static_cast<size_t>(count))
            tree[parent] += tree[node];
    }
    changed.clear();
    stale = false;
}

void FTFlatTextIndex::validate(const FTDocument& doc) {
    // Paragraphs came or went: every later start moved.
    if (stale || static_cast<int>(contribution.size()) != doc.getParagraphCount()) {
        rebuild(doc);
        return;
    }
    for (const int index : changed) {
        const FTParagraph* paragraph = doc.getParagraph(index);
        if (!paragraph)
            continue;
        const int now = paragraph->getLength() + 1;
        const int before = contribution[static_cast<size_t>(index)];
        if (now != before) {
            contribution[static_cast<size_t>(index)] = now;
            add(index, now - before);
        }
    }
    changed.clear();
}

void FTFlatTextIndex::add(int paragraph, long long delta) {
    for (size_t node = static_cast<size_t>(paragraph) + 1; node < tree.size(); node += node & (~node + 1))
        tree[node] += delta;
}

long long FTFlatTextIndex::prefix(int count) const {
    long long sum = 0;
    for (size_t node = static_cast<size_t>(count); node > 0; node -= node & (~node + 1))
        sum += tree[node];
    return sum;
}

namespace {

int clampedInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

int FTFlatTextIndex::paragraphStart(const FTDocument& doc, int paragraph) {
    validate(doc);
    return clampedInt(prefix(paragraph));
}

int FTFlatTextIndex::textLength(const FTDocument& doc) {
    validate(doc);
    // No end is counted after the last paragraph.
    return clampedInt(std::max<long long>(prefix(static_cast<int>(contribution.size())) - 1, 0));
}

void FTFlatTextIndex::locate(const FTDocument& doc, int index, int& paragraph, int& offset) {
    validate(doc);
    const int count = static_cast<int>(contribution.size());
    // The last paragraph p whose start is at or before the index: descend the tree for the largest
    // count of paragraphs whose sum stays at or below it.
    int position = 0;
    // With lengths 3, 0 and 5 the contributions are 4, 1 and 6. For index 10, step 2 takes the sum
    // 5 and leaves 5, then step 1 is refused because 6 is more: paragraph 2, offset 5.
    long long remaining = index;
    size_t step = 1;
    while (step * 2 <= static_cast<size_t>(count))
        step *= 2;
    for (; step > 0; step /= 2) {
        const size_t next = static_cast<size_t>(position) + step;
        if (next <= static_cast<size_t>(count) && tree[next] <= remaining) {
            position = static_cast<int>(next);
            remaining -= tree[next];
        }
    }
    // An index past the text length can take in every paragraph; the bound keeps the result at the
    // last one.
    paragraph = std::min(position, count - 1);
    offset = clampedInt(index - prefix(paragraph));
}
