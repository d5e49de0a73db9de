#include "engine/document/FTDirtySet.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <set>
#include <vector>

// The dirty set against a std::set doing the same: marking, clearing, and indexes moving by any
// distance across word boundaries, including moves that land on a marked index or below 0.

namespace {

// What the document's former std::set did for a shift: every key from `from` on moved by `by`.
void shiftModel(std::set<int>& model, int from, int by) {
    std::set<int> moved;
    for (const int index : model) {
        if (index < from)
            moved.insert(index);
        else if (index + by >= 0)
            moved.insert(index + by);
    }
    model = moved;
}

::testing::AssertionResult sameAs(const FTDirtySet& set, const std::set<int>& model) {
    const std::vector<int> expected(model.begin(), model.end());
    if (set.indexes() != expected) {
        auto failure = ::testing::AssertionFailure() << "holds";
        for (const int index : set.indexes())
            failure << ' ' << index;
        failure << ", expected";
        for (const int index : expected)
            failure << ' ' << index;
        return failure;
    }
    if (set.size() != model.size() || set.empty() != model.empty())
        return ::testing::AssertionFailure() << "counts " << set.size() << ", expected " << model.size();
    for (const int index : {-1, 0, 1, 63, 64, 65, 127, 128, 300})
        if (set.contains(index) != (model.count(index) == 1))
            return ::testing::AssertionFailure() << "contains(" << index << ") is wrong";
    for (const int from : {-3, 0, 1, 2, 63, 64, 65, 127, 128, 129, 200, 300, 1000}) {
        const auto next = model.lower_bound(from);
        const int expectedNext = next == model.end() ? -1 : *next;
        if (set.firstFrom(from) != expectedNext)
            return ::testing::AssertionFailure()
                   << "firstFrom(" << from << ") is " << set.firstFrom(from) << ", expected " << expectedNext;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(FTDirtySetTest, ShiftsMoveIndexesAcrossWordsLikeTheSetOfKeys) {
    struct Case {
        const char* what;
        std::vector<int> marked;
        int from;
        int by;
    };
    const Case cases[] = {
        {"a place opened below every index", {0, 5, 63, 64, 200}, 0, 1},
        {"a place opened in the middle of a word", {3, 10, 40}, 10, 1},
        {"the top bit of a word moves into the next", {62, 63}, 63, 1},
        {"a whole word's distance", {1, 64, 130}, 64, 64},
        {"more than a word's distance", {0, 70, 191}, 1, 100},
        {"a place closed: the next index comes down", {4, 6, 64, 65}, 6, -1},
        {"closing lands on a marked index and keeps it once", {5, 6}, 6, -1},
        {"the lowest bit of a word moves into the word below", {64, 128}, 64, -1},
        {"indexes that would go below 0 go", {0, 2, 3, 70}, 2, -5},
        {"a long way down", {10, 150, 300}, 100, -140},
        {"nothing from the place on", {1, 2}, 3, 1},
        {"the place past every word", {1}, 1000, -1},
    };
    for (const Case& c : cases) {
        FTDirtySet set;
        std::set<int> model;
        for (const int index : c.marked) {
            set.insert(index);
            model.insert(index);
        }
        set.shift(c.from, c.by);
        shiftModel(model, c.from, c.by);
        EXPECT_TRUE(sameAs(set, model)) << c.what;
    }
}

TEST(FTDirtySetTest, RandomMarkingClearingAndMovingMatchesTheSetOfKeys) {
    QRandomGenerator random(31);
    FTDirtySet set;
    std::set<int> model;
    for (int step = 0; step < 20000; ++step) {
        const int index = random.bounded(-2, 700);
        switch (random.bounded(10)) {
        case 0:
        case 1:
        case 2:
            set.insert(index);
            if (index >= 0)
                model.insert(index);
            break;
        case 3:
        case 4:
            set.erase(index);
            model.erase(index);
            break;
        case 5:
        case 6:
            set.shift(index, 1);
            shiftModel(model, index, 1);
            break;
        case 7:
        case 8: {
            // A removed paragraph: its key goes first, as the document does.
            set.erase(index);
            model.erase(index);
            set.shift(index + 1, -1);
            shiftModel(model, index + 1, -1);
            break;
        }
        default:
            if (random.bounded(20) == 0) {
                set.clear();
                model.clear();
            } else {
                const int by = random.bounded(-130, 131);
                set.shift(index, by);
                shiftModel(model, index, by);
            }
        }
        ASSERT_TRUE(sameAs(set, model)) << "after step " << step;
    }
}

// The first index at or after a place that another set does not hold: what the composition in slices takes
// next, passing over the paragraphs that wait until shown or read.
TEST(FTDirtySetTest, TheFirstIndexOutsideAnotherSetMatchesTheSetsOfKeys) {
    QRandomGenerator random(47);
    for (int round = 0; round < 300; ++round) {
        FTDirtySet set;
        FTDirtySet except;
        std::set<int> model;
        // Sets of any size against each other, the second often a part of the first, as it is in the document.
        const int reach = random.bounded(1, 700);
        for (int i = random.bounded(40); i > 0; --i) {
            const int index = random.bounded(reach);
            set.insert(index);
            model.insert(index);
            if (random.bounded(3) != 0)
                except.insert(index);
        }
        for (int i = random.bounded(10); i > 0; --i)
            except.insert(random.bounded(reach + 200));
        for (const int from : {-1, 0, 1, 63, 64, 65, 127, 128, 129, 300, reach - 1, reach, 1000}) {
            int expected = -1;
            for (auto it = model.lower_bound(std::max(from, 0)); it != model.end(); ++it) {
                if (!except.contains(*it)) {
                    expected = *it;
                    break;
                }
            }
            ASSERT_EQ(set.firstFromExcept(from, except), expected) << "round " << round << " from " << from;
        }
    }
}
