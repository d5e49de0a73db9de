#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// The document's dirty paragraphs, by index: one bit a paragraph. Loading marks every paragraph of a
// document of hundreds of thousands, and a set node per index cost an allocation each, twice over
// (listing and marking all); here marking is a bit, and the words grow with the document once.
//
// Indexes move with their paragraphs (shift): the work is bounded by the words from the place of the
// change up to the highest marked index, so that a change below every marked paragraph (a Return, a
// Replace All working down the document) costs nothing however long the document is.
class FTDirtySet {
public:
    bool empty() const { return marked == 0; }
    size_t size() const { return marked; }

    bool contains(int index) const {
        if (index < 0)
            return false;
        const size_t word = static_cast<size_t>(index) / kBits;
        return word < used && (words[word] & bit(index)) != 0;
    }

    // Negative indexes name no paragraph and are not kept.
    void insert(int index) {
        if (index < 0)
            return;
        const size_t word = static_cast<size_t>(index) / kBits;
        reach(word + 1);
        lowest = std::min(lowest, word);
        if ((words[word] & bit(index)) == 0) {
            words[word] |= bit(index);
            ++marked;
        }
    }

    void erase(int index) {
        if (!contains(index))
            return;
        words[static_cast<size_t>(index) / kBits] &= ~bit(index);
        --marked;
        trim();
    }

    // The words stay allocated for the next marking; only those that may hold a mark are emptied,
    // so that composing a paragraph or two costs nothing more in a long document.
    void clear() {
        if (lowest < used)
            std::fill(words.begin() + static_cast<std::ptrdiff_t>(lowest),
                      words.begin() + static_cast<std::ptrdiff_t>(used), 0);
        used = 0;
        lowest = kNone;
        marked = 0;
    }

    // Every index from `from` on moves by `by` (a paragraph listed at `from` with by 1, one removed
    // in front of `from` with by -1). An index that lands where one already stands is kept once; one
    // that would land below 0 goes.
    void shift(int from, int by) {
        from = std::max(from, 0);
        const size_t first = static_cast<size_t>(from) / kBits;
        if (by == 0 || first >= used)
            return;
        const size_t distance = static_cast<size_t>(by > 0 ? by : -static_cast<long long>(by));
        const size_t wordsMoved = distance / kBits;
        const unsigned bitsMoved = static_cast<unsigned>(distance % kBits);
        const size_t end = used;
        const size_t low = by > 0 ? first : (first > wordsMoved ? first - wordsMoved - 1 : 0);
        const size_t high = by > 0 ? end + wordsMoved + 1 : end;
        if (by > 0)
            reach(high);
        lowest = std::min(lowest, low);
        const size_t before = countIn(low, std::min(high, used));
        const std::uint64_t firstMask = ~std::uint64_t(0) << (static_cast<size_t>(from) % kBits);
        auto take = [&](size_t w) {
            const std::uint64_t mask = w == first ? firstMask : ~std::uint64_t(0);
            const std::uint64_t taken = words[w] & mask;
            words[w] &= ~mask;
            return taken;
        };
        if (by > 0) {
            // From the top down: every word a tail word lands in has given up its own tail already.
            for (size_t w = end; w-- > first;) {
                const std::uint64_t taken = take(w);
                if (!taken)
                    continue;
                words[w + wordsMoved] |= taken << bitsMoved;
                if (bitsMoved)
                    words[w + wordsMoved + 1] |= taken >> (kBits - bitsMoved);
            }
        } else {
            // From the bottom up, for the same reason; bits that would fall below index 0 go.
            for (size_t w = first; w < end; ++w) {
                const std::uint64_t taken = take(w);
                if (!taken)
                    continue;
                if (w >= wordsMoved)
                    words[w - wordsMoved] |= taken >> bitsMoved;
                if (bitsMoved && w >= wordsMoved + 1)
                    words[w - wordsMoved - 1] |= taken << (kBits - bitsMoved);
            }
        }
        marked = marked - before + countIn(low, std::min(high, used));
        trim();
    }

    // Calls f with every index, in ascending order.
    template <class F> void forEach(F&& f) const {
        for (size_t w = lowest; w < used; ++w) {
            for (std::uint64_t rest = words[w]; rest != 0; rest &= rest - 1)
                f(static_cast<int>(w * kBits + static_cast<size_t>(std::countr_zero(rest))));
        }
    }

    // The smallest index at or after `from`; -1 when there is none.
    int firstFrom(int from) const {
        from = std::max(from, 0);
        size_t w = static_cast<size_t>(from) / kBits;
        if (w >= used || lowest == kNone)
            return -1;
        std::uint64_t rest = words[w] & (~std::uint64_t(0) << (static_cast<size_t>(from) % kBits));
        if (w < lowest) {
            w = lowest;
            rest = words[w];
        }
        while (rest == 0) {
            if (++w >= used)
                return -1;
            rest = words[w];
        }
        return static_cast<int>(w * kBits + static_cast<size_t>(std::countr_zero(rest)));
    }

    // The same, passing over the indexes that `except` holds.
    int firstFromExcept(int from, const FTDirtySet& except) const {
        from = std::max(from, 0);
        if (lowest == kNone)
            return -1;
        const size_t start = static_cast<size_t>(from) / kBits;
        for (size_t w = std::max(start, lowest); w < used; ++w) {
            std::uint64_t rest = words[w];
            if (w == start)
                rest &= ~std::uint64_t(0) << (static_cast<size_t>(from) % kBits);
            if (w < except.used)
                rest &= ~except.words[w];
            if (rest != 0)
                return static_cast<int>(w * kBits + static_cast<size_t>(std::countr_zero(rest)));
        }
        return -1;
    }

    std::vector<int> indexes() const {
        std::vector<int> list;
        list.reserve(marked);
        forEach([&list](int index) { list.push_back(index); });
        return list;
    }

private:
    static constexpr size_t kBits = 64;
    static constexpr size_t kNone = static_cast<size_t>(-1);

    static std::uint64_t bit(int index) { return std::uint64_t(1) << (static_cast<size_t>(index) % kBits); }

    // Makes words [0, count) usable, the ones past `used` zero.
    void reach(size_t count) {
        if (count > words.size())
            words.resize(std::max(count, words.size() + words.size() / 2), 0);
        used = std::max(used, count);
    }

    // Keeps `used` one past the highest word with a marked index.
    void trim() {
        while (used > 0 && words[used - 1] == 0)
            --used;
    }

    size_t countIn(size_t from, size_t to) const {
        size_t sum = 0;
        for (size_t w = from; w < to; ++w)
            sum += static_cast<size_t>(std::popcount(words[w]));
        return sum;
    }

    std::vector<std::uint64_t> words;
    // Words at and past `used` are all zero.
    size_t used = 0;
    // Words below `lowest` are all zero (kNone: every word is).
    size_t lowest = kNone;
    size_t marked = 0;
};
