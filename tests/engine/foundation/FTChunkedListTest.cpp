#include "engine/foundation/FTChunkedList.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <numeric>
#include <vector>

// The chunked list against a plain vector doing the same: elements, their order, their indexes as
// their chunks and the places the list told them give them, and the summed weights in front of any
// index, through random insertions and erasures that split, empty and merge chunks.

namespace {

struct Element {
    int value = 0;
    double weight = 0.0;
    // Where the list says the element stands.
    const void* chunk = nullptr;
    size_t place = 0;
};

struct ElementTraits {
    template <class Chunk> static void placed(Element& element, const Chunk* chunk, size_t place) {
        element.chunk = chunk;
        element.place = place;
    }
    static double weight(const Element& element) { return element.weight; }
};

using List = FTChunkedList<Element, ElementTraits>;

::testing::AssertionResult sameAs(const List& list, const std::vector<Element>& model) {
    if (list.size() != model.size())
        return ::testing::AssertionFailure() << "size " << list.size() << ", expected " << model.size();
    double sum = 0.0;
    size_t index = 0;
    for (const Element& element : list) {
        if (element.value != model[index].value)
            return ::testing::AssertionFailure() << "element " << index << " is " << element.value;
        const auto* chunk = static_cast<const List::Chunk*>(element.chunk);
        if (!chunk || chunk->list != &list)
            return ::testing::AssertionFailure() << "element " << index << " has no chunk of the list";
        const auto& items = chunk->items;
        const size_t inChunk = static_cast<size_t>(&element - items.data());
        if (list.startOf(*chunk) + inChunk != index)
            return ::testing::AssertionFailure()
                   << "element " << index << " finds itself at " << list.startOf(*chunk) + inChunk;
        // An element reads its index from its place without looking for itself in the chunk.
        if (element.place != inChunk)
            return ::testing::AssertionFailure()
                   << "element " << index << " was told place " << element.place << ", stands at " << inChunk;
        if (list[index].value != element.value)
            return ::testing::AssertionFailure() << "indexing " << index << " finds another element";
        if (list.weightBefore(index) != sum)
            return ::testing::AssertionFailure() << "weight in front of " << index << " is "
                                                 << list.weightBefore(index) << ", expected " << sum;
        sum += element.weight;
        ++index;
    }
    if (list.totalWeight() != sum)
        return ::testing::AssertionFailure() << "total weight " << list.totalWeight() << ", expected " << sum;
    return ::testing::AssertionSuccess();
}

TEST(FTChunkedListTest, RandomInsertionsAndErasuresKeepOrderIndexesAndWeights) {
    QRandomGenerator random(7);
    List list;
    std::vector<Element> model;
    int next = 0;
    for (int step = 0; step < 6000; ++step) {
        const int size = static_cast<int>(model.size());
        // Grow to some hundreds of elements, shrink to nothing, grow again.
        const bool grow = (step / 1500) % 2 == 0 ? random.bounded(10) < 7 : random.bounded(10) < 3;
        if (grow || size == 0) {
            const int at = static_cast<int>(random.bounded(size + 1));
            const Element element{next++, static_cast<double>(random.bounded(1, 30)), nullptr};
            model.insert(model.begin() + at, element);
            list.insert(static_cast<size_t>(at), element);
        } else {
            const int at = static_cast<int>(random.bounded(size));
            const Element removed = list.erase(static_cast<size_t>(at));
            EXPECT_EQ(removed.value, model[static_cast<size_t>(at)].value);
            EXPECT_EQ(removed.chunk, nullptr) << "an erased element has left its chunk";
            model.erase(model.begin() + at);
        }
        if (step % 97 == 0 && !model.empty()) {
            const int at = static_cast<int>(random.bounded(static_cast<int>(model.size())));
            const double weight = random.bounded(1, 30);
            model[static_cast<size_t>(at)].weight = weight;
            list.update(static_cast<size_t>(at), [weight](Element& e) { e.weight = weight; });
        }
        if (step % 50 == 0) {
            ASSERT_TRUE(sameAs(list, model)) << "step " << step;
        }
    }
    ASSERT_TRUE(sameAs(list, model));
}

// The room a list holds: no chunk holds room past one full chunk plus the element that splits it,
// and a list grown from empty that fits one chunk keeps room for 32 elements, or about half its
// elements again (a page of a few dozen slices must not carry a chunk made for a long list).
::testing::AssertionResult roomFits(const List& list, bool grownFromEmpty) {
    constexpr size_t fullChunk = 129;
    std::vector<const List::Chunk*> chunks;
    for (const Element& element : list) {
        const auto* chunk = static_cast<const List::Chunk*>(element.chunk);
        if (chunks.empty() || chunks.back() != chunk)
            chunks.push_back(chunk);
    }
    for (const List::Chunk* chunk : chunks) {
        if (chunk->items.capacity() > fullChunk)
            return ::testing::AssertionFailure()
                   << "a chunk of " << chunk->items.size() << " holds room for " << chunk->items.capacity();
    }
    if (grownFromEmpty && chunks.size() == 1) {
        const size_t size = chunks.front()->items.size();
        if (chunks.front()->items.capacity() > std::max<size_t>(32, size + size / 2 + 1))
            return ::testing::AssertionFailure()
                   << "a list of " << size << " holds room for " << chunks.front()->items.capacity();
    }
    return ::testing::AssertionSuccess();
}

// Insertions and erasures that walk a list over the places where its storage changes: the first
// chunk growing step by step, the split of a full chunk (at its end while a list is filled, in its
// middle otherwise), the merge of a chunk fallen below a quarter into its neighbour, a chunk emptied.
// After every single step the list stands as the plain vector does and holds no more room than fits.
TEST(FTChunkedListTest, GrowingSplittingAndMergingChunksAtTheirBoundaries) {
    // count elements inserted one by one at `at` (-1: the end; -2: the middle), or erased one by one
    // from `at` (-1: the last, -2: the middle).
    struct Step {
        char kind;
        int at;
        int count;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"appended through the first chunk's growth and its split", {{'i', -1, 131}}},
        {"inserted at the front", {{'i', 0, 200}}},
        {"inserted in the middle", {{'i', -2, 300}}},
        {"a split undone by erasing the lone element", {{'i', -1, 129}, {'e', -1, 1}, {'i', -1, 3}}},
        {"emptied from the front and grown again", {{'i', -1, 140}, {'e', 0, 140}, {'i', -1, 10}}},
        {"a small first chunk merging and growing again", {{'i', -1, 140}, {'e', 0, 110}, {'i', 0, 120}}},
        {"erased from the middle until chunks merge", {{'i', -1, 400}, {'e', -2, 330}, {'i', -2, 60}}},
        {"a chunk left under a quarter at the end", {{'i', -1, 260}, {'e', -1, 100}, {'e', 0, 40}}},
    };
    for (const Case& c : cases) {
        List list;
        std::vector<Element> model;
        int next = 0;
        int stepIndex = 0;
        bool grownFromEmpty = true;
        for (const Step& step : c.steps) {
            for (int n = 0; n < step.count; ++n) {
                const int size = static_cast<int>(model.size());
                if (step.kind == 'i') {
                    const int at = step.at == -1 ? size : step.at == -2 ? size / 2 : std::min(step.at, size);
                    const Element element{next, static_cast<double>(1 + next % 7), nullptr};
                    ++next;
                    model.insert(model.begin() + at, element);
                    list.insert(static_cast<size_t>(at), element);
                } else {
                    ASSERT_GT(size, 0) << c.name;
                    const int at = step.at == -1   ? size - 1
                                   : step.at == -2 ? size / 2
                                                   : std::min(step.at, size - 1);
                    EXPECT_EQ(list.erase(static_cast<size_t>(at)).value, model[static_cast<size_t>(at)].value)
                        << c.name;
                    model.erase(model.begin() + at);
                    grownFromEmpty = model.empty();
                }
                ASSERT_TRUE(sameAs(list, model)) << c.name << ", step " << stepIndex << ", element " << n;
                ASSERT_TRUE(roomFits(list, grownFromEmpty))
                    << c.name << ", step " << stepIndex << ", element " << n;
            }
            ++stepIndex;
        }
    }
}

TEST(FTChunkedListTest, TheIndexAtASummedWeight) {
    List list;
    for (int i = 0; i < 1000; ++i)
        list.push_back(Element{i, 10.0, nullptr});
    // Element k stands from 10k to 10k + 10.
    const std::vector<std::pair<double, size_t>> cases{{-5.0, 0},     {0.0, 0},       {1.0, 1},
                                                       {10.0, 1},     {10.5, 2},      {5555.0, 556},
                                                       {9990.0, 999}, {9991.0, 1000}, {1e9, 1000}};
    for (const auto& [sum, expected] : cases)
        EXPECT_EQ(list.firstWithWeightBefore(sum), expected) << "sum " << sum;
}

TEST(FTChunkedListTest, ClearingTellsEveryElementThatItLeft) {
    List list;
    for (int i = 0; i < 300; ++i)
        list.push_back(Element{i, 1.0, nullptr});
    const auto version = list.version();
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_NE(list.version(), version);
    EXPECT_EQ(list.totalWeight(), 0.0);
    EXPECT_EQ(list.begin(), list.end());
    list.push_back(Element{1, 2.0, nullptr});
    EXPECT_EQ(list.front().value, 1);
    EXPECT_EQ(list.totalWeight(), 2.0);
}

} // namespace
