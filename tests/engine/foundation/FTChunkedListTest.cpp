#include "engine/foundation/FTChunkedList.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <numeric>
#include <vector>

// The chunked list against a plain vector doing the same: elements, their order, their indexes as
// their chunks tell them, and the summed weights in front of any index, through random insertions
// and erasures that split, empty and merge chunks.

namespace {

struct Element {
    int value = 0;
    double weight = 0.0;
    // Where the list says the element stands.
    const void* chunk = nullptr;
};

struct ElementTraits {
    template <class Chunk> static void placed(Element& element, const Chunk* chunk) { element.chunk = chunk; }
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
