#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

// A sequence kept in chunks of a few dozen elements, so that inserting or erasing in the middle of
// hundreds of thousands of elements moves one chunk's elements and the chunks' start indexes, not
// every element after the place. Each element may carry a weight (a height on a page); the list keeps
// each chunk's sum, so that the weight in front of an element and the element at a summed weight are
// found without adding up every element in front.
//
// Traits says what the list tells its elements and what they weigh:
//   static void placed(T& element, const Chunk* chunk, size_t place)
//                                - the element now stands in the chunk at that place (no chunk: it
//                                  left the list);
//   static double weight(const T& element).
// An element can then find its own index through its chunk (startOf plus its place) without looking
// for itself: the list tells every element whose place in its chunk changes.
//
// Many lists stay small (a short document's paragraphs, its continuous page's slots): the first chunk
// starts with room for such a list and grows with its list, by half again each time, up to a full
// chunk; the chunks a split makes are full-sized at once.
template <class T, class Traits> class FTChunkedList {
public:
    struct Chunk {
        std::vector<T> items;
        // This chunk's place in the list's chunk vector.
        size_t position = 0;
        const FTChunkedList* list = nullptr;
    };

    FTChunkedList() = default;
    ~FTChunkedList() { clear(); }
    FTChunkedList(const FTChunkedList&) = delete;
    FTChunkedList& operator=(const FTChunkedList&) = delete;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    // Changes whenever an element is inserted or erased anywhere: an element's cached index holds
    // while the version it was computed at is the list's.
    std::uint64_t version() const { return changes; }

    T& operator[](size_t index) {
        const auto [chunk, offset] = locate(index);
        return chunks[chunk]->items[offset];
    }
    const T& operator[](size_t index) const {
        const auto [chunk, offset] = locate(index);
        return chunks[chunk]->items[offset];
    }
    T& front() { return chunks.front()->items.front(); }
    const T& front() const { return chunks.front()->items.front(); }
    T& back() { return chunks.back()->items.back(); }
    const T& back() const { return chunks.back()->items.back(); }

    // The index of the chunk's first element.
    size_t startOf(const Chunk& chunk) const { return starts[chunk.position]; }

    void push_back(T value) { insert(count, std::move(value)); }

    void insert(size_t index, T value) {
        if (chunks.empty()) {
            chunks.push_back(newChunk(0, kFirstCapacity));
            starts.push_back(0);
            chunkWeights.push_back(0.0);
        }
        size_t chunk = 0;
        size_t offset = 0;
        if (index >= count) {
            chunk = chunks.size() - 1;
            offset = chunks[chunk]->items.size();
        } else {
            std::tie(chunk, offset) = locate(index);
        }
        Chunk& target = *chunks[chunk];
        makeRoom(target.items, target.items.size() + 1);
        chunkWeights[chunk] += Traits::weight(value);
        target.items.insert(target.items.begin() + static_cast<std::ptrdiff_t>(offset), std::move(value));
        placeFrom(target, offset);
        ++count;
        for (size_t c = chunk + 1; c < starts.size(); ++c)
            ++starts[c];
        weightsFrom = std::min(weightsFrom, chunk + 1);
        ++changes;
        if (target.items.size() > kCapacity)
            split(chunk, offset);
    }

    // Takes the element out of the list and gives it back.
    T erase(size_t index) {
        const auto [chunk, offset] = locate(index);
        Chunk& target = *chunks[chunk];
        // Told while it still stands in its chunk, so that it can read its index a last time.
        Traits::placed(target.items[offset], static_cast<const Chunk*>(nullptr), 0);
        T value = std::move(target.items[offset]);
        target.items.erase(target.items.begin() + static_cast<std::ptrdiff_t>(offset));
        placeFrom(target, offset);
        chunkWeights[chunk] -= Traits::weight(value);
        --count;
        for (size_t c = chunk + 1; c < starts.size(); ++c)
            --starts[c];
        weightsFrom = std::min(weightsFrom, chunk + 1);
        ++changes;
        if (target.items.empty())
            removeChunk(chunk);
        else if (target.items.size() < kCapacity / 4)
            mergeWithNeighbour(chunk);
        return value;
    }

    // Chunk by chunk: each element is told that it left and let go while it is still in the cache.
    // The elements go with their chunk; none may reach into the list while it is being cleared.
    void clear() {
        for (auto& chunk : chunks) {
            for (T& item : chunk->items)
                Traits::placed(item, static_cast<const Chunk*>(nullptr), 0);
            chunk.reset();
        }
        chunks.clear();
        starts.clear();
        chunkWeights.clear();
        weightStarts.clear();
        count = 0;
        weightsFrom = 0;
        lastChunk = 0;
        ++changes;
    }

    // Changes the element in place and keeps its chunk's weight.
    template <class Change> void update(size_t index, Change&& change) {
        const auto [chunk, offset] = locate(index);
        Chunk& target = *chunks[chunk];
        T& item = target.items[offset];
        const double before = Traits::weight(item);
        change(item);
        const double after = Traits::weight(item);
        if (after != before) {
            chunkWeights[chunk] += after - before;
            weightsFrom = std::min(weightsFrom, chunk + 1);
        }
    }

    // The summed weight of the elements in front of the index (every element's for the size).
    double weightBefore(size_t index) const {
        if (index >= count)
            return totalWeight();
        const auto [chunk, offset] = locate(index);
        refreshWeights();
        double sum = weightStarts[chunk];
        const auto& items = chunks[chunk]->items;
        for (size_t i = 0; i < offset; ++i)
            sum += Traits::weight(items[i]);
        return sum;
    }
    double totalWeight() const {
        if (chunks.empty())
            return 0.0;
        refreshWeights();
        return weightStarts.back() + chunkWeights.back();
    }
    // The smallest index whose weight in front is at least the given sum; the size when none is.
    size_t firstWithWeightBefore(double sum) const {
        if (count == 0 || sum <= 0.0)
            return 0;
        refreshWeights();
        // The last chunk whose start weight is below the sum holds the answer, or the next does.
        const auto after = std::lower_bound(weightStarts.begin(), weightStarts.end(), sum);
        size_t chunk = static_cast<size_t>(after - weightStarts.begin());
        if (chunk == 0)
            return 0;
        --chunk;
        double running = weightStarts[chunk];
        const auto& items = chunks[chunk]->items;
        for (size_t i = 0; i < items.size(); ++i) {
            if (running >= sum)
                return starts[chunk] + i;
            running += Traits::weight(items[i]);
        }
        return chunk + 1 < chunks.size() ? starts[chunk + 1] : count;
    }

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;

        iterator() = default;
        iterator(const FTChunkedList* list, size_t chunk, size_t offset)
            : list(list), chunk(chunk), offset(offset) {}
        reference operator*() const { return list->chunks[chunk]->items[offset]; }
        pointer operator->() const { return &**this; }
        iterator& operator++() {
            if (++offset >= list->chunks[chunk]->items.size()) {
                ++chunk;
                offset = 0;
            }
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const {
            return chunk == other.chunk && offset == other.offset;
        }

    private:
        const FTChunkedList* list = nullptr;
        size_t chunk = 0;
        size_t offset = 0;
    };
    iterator begin() const { return iterator(this, 0, 0); }
    iterator end() const { return iterator(this, chunks.size(), 0); }

private:
    static constexpr size_t kCapacity = 128;
    // A chunk holds one element past its capacity until it is split.
    static constexpr size_t kFullCapacity = kCapacity + 1;
    // A short list fits without growing: one filled anew makes one block, not several.
    static constexpr size_t kFirstCapacity = 32;

    std::unique_ptr<Chunk> newChunk(size_t position, size_t capacity = kFullCapacity) {
        auto chunk = std::make_unique<Chunk>();
        chunk->position = position;
        chunk->list = this;
        chunk->items.reserve(capacity);
        return chunk;
    }

    // Grows a chunk's storage to hold the size: by half again, never past a full chunk.
    static void makeRoom(std::vector<T>& items, size_t size) {
        if (size <= items.capacity())
            return;
        const size_t grown = items.capacity() + items.capacity() / 2;
        items.reserve(std::min(std::max({grown, size, kFirstCapacity}), std::max(size, kFullCapacity)));
    }

    // Tells the chunk's elements from the place on where they now stand. An insertion or erasure in
    // the middle of a chunk moves that many elements anyway; a list being filled tells only the last.
    static void placeFrom(Chunk& chunk, size_t from) {
        for (size_t i = from; i < chunk.items.size(); ++i)
            Traits::placed(chunk.items[i], &chunk, i);
    }

    std::pair<size_t, size_t> locate(size_t index) const {
        if (lastChunk < chunks.size() && index >= starts[lastChunk] &&
            index < starts[lastChunk] + chunks[lastChunk]->items.size())
            return {lastChunk, index - starts[lastChunk]};
        const auto after = std::upper_bound(starts.begin(), starts.end(), index);
        const size_t chunk = static_cast<size_t>(after - starts.begin()) - 1;
        lastChunk = chunk;
        return {chunk, index - starts[chunk]};
    }

    void renumberChunks(size_t from) {
        for (size_t c = from; c < chunks.size(); ++c)
            chunks[c]->position = c;
        starts.resize(chunks.size());
        size_t start = from == 0 ? 0 : starts[from - 1] + chunks[from - 1]->items.size();
        for (size_t c = from; c < chunks.size(); ++c) {
            starts[c] = start;
            start += chunks[c]->items.size();
        }
        weightsFrom = std::min(weightsFrom, from == 0 ? size_t(0) : from - 1);
    }

    // A chunk grown past its capacity by an element at the offset is cut in two halves, or, when the
    // element went on its end (a list being filled), leaves the new element alone in the next chunk.
    void split(size_t chunk, size_t offset) {
        Chunk& full = *chunks[chunk];
        auto second = newChunk(chunk + 1);
        const size_t cut = offset + 1 == full.items.size() ? offset : full.items.size() / 2;
        std::move(full.items.begin() + static_cast<std::ptrdiff_t>(cut), full.items.end(),
                  std::back_inserter(second->items));
        full.items.resize(cut);
        double secondWeight = 0.0;
        for (T& item : second->items)
            secondWeight += Traits::weight(item);
        placeFrom(*second, 0);
        chunkWeights[chunk] -= secondWeight;
        chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, std::move(second));
        chunkWeights.insert(chunkWeights.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, secondWeight);
        renumberChunks(chunk);
    }

    void removeChunk(size_t chunk) {
        chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(chunk));
        chunkWeights.erase(chunkWeights.begin() + static_cast<std::ptrdiff_t>(chunk));
        if (chunks.empty()) {
            starts.clear();
            weightStarts.clear();
            weightsFrom = 0;
            return;
        }
        renumberChunks(std::min(chunk, chunks.size() - 1));
    }

    void mergeWithNeighbour(size_t chunk) {
        size_t into = chunk;
        size_t from = chunk + 1;
        if (from >= chunks.size() || chunks[from]->items.size() + chunks[into]->items.size() > kCapacity) {
            if (chunk == 0)
                return;
            into = chunk - 1;
            from = chunk;
            if (chunks[from]->items.size() + chunks[into]->items.size() > kCapacity)
                return;
        }
        Chunk& target = *chunks[into];
        makeRoom(target.items, target.items.size() + chunks[from]->items.size());
        const size_t joined = target.items.size();
        for (T& item : chunks[from]->items)
            target.items.push_back(std::move(item));
        placeFrom(target, joined);
        chunkWeights[into] += chunkWeights[from];
        chunkWeights[from] = 0.0;
        chunks[from]->items.clear();
        removeChunk(from);
    }

    void refreshWeights() const {
        if (weightsFrom >= chunks.size() && weightStarts.size() == chunks.size())
            return;
        weightStarts.resize(chunks.size());
        size_t from = std::min(weightsFrom, chunks.size());
        double sum = from == 0 ? 0.0 : weightStarts[from - 1] + chunkWeights[from - 1];
        for (size_t c = from; c < chunks.size(); ++c) {
            weightStarts[c] = sum;
            sum += chunkWeights[c];
        }
        weightsFrom = chunks.size();
    }

    std::vector<std::unique_ptr<Chunk>> chunks;
    // starts[c]: the index of chunk c's first element; chunkWeights[c]: the summed weight of its
    // elements. Both side by side in memory, so that a change walks them without visiting chunks.
    std::vector<size_t> starts;
    std::vector<double> chunkWeights;
    // weightStarts[c]: the summed weight in front of chunk c, valid below weightsFrom.
    mutable std::vector<double> weightStarts;
    mutable size_t weightsFrom = 0;
    mutable size_t lastChunk = 0;
    size_t count = 0;
    std::uint64_t changes = 0;
};
