/*
 * Plays lists of steps on an FTSmallVector and on a std::vector<int> model side by side, and
 * compares the two after each step. Harness holds two such pairs, apply() performs one Step on
 * vector and model alike, and check() compares contents, capacity and the number of living
 * elements. The steps come from a fixed table or from a seeded random generator, and both sources
 * run with plain counted elements and with shared handles. A separate test makes copies throw by
 * way of Counters::copyBudget, which must be back at -1 before other code copies elements.
 */
#include "engine/foundation/FTSmallVector.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The small vector against std::vector<int> doing the same, with elements that count how many of
// them are alive, so that an element leaked or destroyed twice shows at the step that did it.

namespace {

struct Counters {
    // Shared by both Counted types, since Counters is not a template. Constructors raise it and
    // the destructor lowers it, so an element leaked leaves it too high and one destroyed twice
    // too low.
    static inline int live = 0;
    // Copies that may still be made before one throws; -1 for never.
    static inline int copyBudget = -1;
};

// NothrowMove false makes the vector copy, not move, the elements it relocates.
template <bool NothrowMove> struct Counted {
    int value = 0;

    explicit Counted(int v = 0) : value(v) { ++Counters::live; }
    Counted(const Counted& other) : value(other.value) {
        // The throw comes before the count goes up: no destructor runs for an object whose
        // constructor threw, so counting it first would look like a leak.
        if (Counters::copyBudget == 0)
            throw std::runtime_error("copy refused");
        if (Counters::copyBudget > 0)
            --Counters::copyBudget;
        ++Counters::live;
    }
    Counted(Counted&& other) noexcept(NothrowMove) : value(other.value) {
        // The emptied source stays alive and counted until it is destroyed. The -1 makes it show
        // as a wrong value if the vector ever presents it as an element, since the steps only
        // store values from 0 up.
        other.value = -1;
        ++Counters::live;
    }
    // Assignment reuses a living element, so it leaves the live count alone. It does not consult
    // the copy budget either: only copy construction can throw.
    Counted& operator=(const Counted& other) = default;
    Counted& operator=(Counted&& other) noexcept(NothrowMove) {
        value = other.value;
        // Without this test a self move would overwrite the element's own value with -1.
        if (this != &other)
            other.value = -1;
        return *this;
    }
    ~Counted() { --Counters::live; }
    bool operator==(const Counted& other) const { return value == other.value; }
};

using Element = Counted<true>;
using Small = FTSmallVector<Element, 1>;

// shared_ptr, the engine's element type, with a deleter that counts the pointees alive.
struct Pointees {
    static inline int live = 0;
};
using Handle = std::shared_ptr<int>;
using SmallHandles = FTSmallVector<Handle, 1>;

// Holds the size to that of a std::vector of handles, so the room for the inside element has to
// overlap the fields that describe a heap block.
static_assert(sizeof(SmallHandles) == sizeof(std::vector<Handle>),
              "the paragraph's lists must not grow by keeping one element inside");

template <class E> E make(int v);
template <> Element make<Element>(int v) {
    return Element(v);
}
// Counts the int, not the handles to it: copies of the handle share one pointee, and the deleter
// lowers the count once, when the last of them goes.
template <> Handle make<Handle>(int v) {
    ++Pointees::live;
    return Handle(new int(v), [](int* p) {
        --Pointees::live;
        delete p;
    });
}

enum class Op {
    Push,        // push_back(value a)
    PushOwn,     // push_back(own element a)
    Emplace,     // emplace_back(value a)
    Pop,         // pop_back
    Insert,      // insert(at a, value b)
    InsertOwn,   // insert(at a, own element b)
    InsertRange, // insert(at a, b values from 100)
    InsertCount, // insert(at a, b copies of 7)
    Erase,       // erase(at a)
    EraseRange,  // erase(a, b)
    Clear,
    Shrink,
    Reserve, // reserve(a)
    Resize,  // resize(a)
    PushOther,
    CopyToOther,   // other = mine
    CopyFromOther, // mine = other
    MoveToOther,   // other = std::move(mine)
    MoveFromOther, // mine = std::move(other)
    MoveConstruct, // mine = a vector move-constructed from mine
    Swap,
    SelfCopy,
    SelfMove,
    SelfSwap,
    Assign, // assign(a copies of b)
};

// What a and b mean depends on the operation, as listed at Op; operands left out stay 0. For
// example {Op::InsertOwn, 2, 3} inserts a copy of element 3 before position 2.
struct Step {
    Op op;
    int a = 0;
    int b = 0;
};

template <class E> struct Harness {
    FTSmallVector<E, 1> mine;
    FTSmallVector<E, 1> other;
    std::vector<int> model;
    std::vector<int> otherModel;

    // Does the step on the vector and the matching one on the model. Indexes are not checked here,
    // so whoever makes the step must keep them valid for the present sizes; check() is to be
    // called afterwards, once the step's temporaries are gone and the live count is exact.
    void apply(const Step& s) {
        const auto at = [](auto& v, int i) { return v.begin() + i; };
        switch (s.op) {
        case Op::Push:
            mine.push_back(make<E>(s.a));
            model.push_back(s.a);
            break;
        case Op::PushOwn:
            // The argument refers into the vector itself. If the push has to grow, the new element
            // must be made before the old storage is given up, or it would be read from a dead or
            // emptied element.
            mine.push_back(mine[static_cast<size_t>(s.a)]);
            model.push_back(model[static_cast<size_t>(s.a)]);
            break;
        case Op::Emplace: {
            E& made = mine.emplace_back(make<E>(s.a));
            // The returned reference must point to the element's final place, also when this call
            // moved everything to a larger block.
            EXPECT_EQ(&made, &mine.back());
            model.push_back(s.a);
            break;
        }
        case Op::Pop:
            mine.pop_back();
            model.pop_back();
            break;
        case Op::Insert: {
            auto it = mine.insert(at(mine, s.a), make<E>(s.b));
            EXPECT_EQ(it, mine.begin() + s.a);
            model.insert(at(model, s.a), s.b);
            break;
        }
        case Op::InsertOwn: {
            // Kept as a reference on purpose of the check: the insertion shifts or relocates the
            // very element it has to copy. With [1, 1, 2], inserting own element 2 at 0 must give
            // [2, 1, 1, 2], although the 2 moves while room is made.
            const E& own = mine[static_cast<size_t>(s.b)];
            mine.insert(at(mine, s.a), own);
            model.insert(at(model, s.a), model[static_cast<size_t>(s.b)]);
            break;
        }
        case Op::InsertRange: {
            std::vector<E> source;
            std::vector<int> values;
            for (int i = 0; i < s.b; ++i) {
                source.push_back(make<E>(100 + i));
                values.push_back(100 + i);
            }
            auto it = mine.insert(at(mine, s.a), source.begin(), source.end());
            EXPECT_EQ(it, mine.begin() + s.a);
            model.insert(at(model, s.a), values.begin(), values.end());
            break;
        }
        case Op::InsertCount:
            mine.insert(at(mine, s.a), static_cast<size_t>(s.b), make<E>(7));
            model.insert(at(model, s.a), static_cast<size_t>(s.b), 7);
            break;
        case Op::Erase: {
            auto it = mine.erase(at(mine, s.a));
            EXPECT_EQ(it, mine.begin() + s.a);
            model.erase(at(model, s.a));
            break;
        }
        case Op::EraseRange:
            mine.erase(at(mine, s.a), at(mine, s.b));
            model.erase(at(model, s.a), at(model, s.b));
            break;
        case Op::Clear:
            mine.clear();
            model.clear();
            break;
        case Op::Shrink:
            mine.shrink_to_fit();
            // After shrinking, zero or one element must be inside and two or more on the heap,
            // whatever the capacity was before.
            EXPECT_EQ(mine.isInline(), mine.size() <= 1);
            break;
        case Op::Reserve:
            mine.reserve(static_cast<size_t>(s.a));
            EXPECT_GE(mine.capacity(), static_cast<size_t>(s.a));
            break;
        case Op::Resize:
            mine.resize(static_cast<size_t>(s.a));
            // The model needs help here because the value of an added element depends on the
            // element type.
            resizeModel(static_cast<size_t>(s.a));
            break;
        case Op::PushOther:
            other.push_back(make<E>(s.a));
            otherModel.push_back(s.a);
            break;
        case Op::CopyToOther:
            other = mine;
            otherModel = model;
            break;
        case Op::CopyFromOther:
            mine = other;
            model = otherModel;
            break;
        case Op::MoveToOther:
            moveInto(other, otherModel, mine, model);
            break;
        case Op::MoveFromOther:
            moveInto(mine, model, other, otherModel);
            break;
        case Op::MoveConstruct: {
            // The contents travel to moved and come back by the swap, so the model stays
            // untouched. What is destroyed at the end of the block is the empty vector.
            FTSmallVector<E, 1> moved(std::move(mine));
            EXPECT_TRUE(mine.empty());
            mine.swap(moved);
            break;
        }
        case Op::Swap:
            // Unqualified, so argument-dependent lookup finds the free swap; SelfSwap below goes
            // through the member function instead.
            swap(mine, other);
            std::swap(model, otherModel);
            break;
        case Op::SelfCopy: {
            auto& self = mine;
            // The model is left alone in the three self operations: the vector must come out with
            // the elements it had.
            mine = self;
            break;
        }
        case Op::SelfMove: {
            auto& self = mine;
            // This asks for more than std::vector promises, whose contents after a self move are
            // valid but unspecified.
            mine = std::move(self);
            break;
        }
        case Op::SelfSwap:
            mine.swap(mine);
            break;
        case Op::Assign:
            mine.assign(static_cast<size_t>(s.a), make<E>(s.b));
            model.assign(static_cast<size_t>(s.a), s.b);
            break;
        }
    }

    // A moved-from vector is left empty, as std::vector is.
    static void moveInto(FTSmallVector<E, 1>& to, std::vector<int>& toModel, FTSmallVector<E, 1>& from,
                         std::vector<int>& fromModel) {
        // An element held inside cannot be handed over by pointer: it has to be moved and the
        // emptied one destroyed. One forgotten in the source would show in check(), where the live
        // count would exceed the two sizes.
        to = std::move(from);
        EXPECT_TRUE(from.empty());
        toModel = std::move(fromModel);
        fromModel.clear();
    }

    void resizeModel(size_t n) {
        if constexpr (std::is_same_v<E, Handle>) {
            // A handle made by resize holds nothing; the model keeps -1 in its place.
            model.resize(n, -1);
        } else {
            // Matches a default-made Counted, whose value is 0.
            model.resize(n, 0);
        }
    }

    ::testing::AssertionResult same(const FTSmallVector<E, 1>& v, const std::vector<int>& m) const {
        // Compared first, because the loop below indexes the model with the vector's positions.
        if (v.size() != m.size())
            return ::testing::AssertionFailure() << "size " << v.size() << ", expected " << m.size();
        if (v.empty() != m.empty())
            return ::testing::AssertionFailure() << "empty() disagrees with size()";
        if (v.capacity() < v.size())
            return ::testing::AssertionFailure() << "capacity " << v.capacity() << " below size";
        // Ties the two answers together: capacity 1 means held inside, and a heap block must have
        // some other capacity, so a heap block with room for one counts as a failure.
        if (v.isInline() != (v.capacity() == 1))
            return ::testing::AssertionFailure() << "held inside with room " << v.capacity();
        size_t i = 0;
        for (const E& e : v) {
            const int got = valueOrNone(e);
            // Reads each element through the iterator and through operator[], so that a
            // disagreement between the two shows as well.
            if (got != m[i] || valueOrNone(v[i]) != m[i])
                return ::testing::AssertionFailure()
                       << "element " << i << " is " << got << ", expected " << m[i];
            ++i;
        }
        // front() and back() may not be called on an empty vector, hence the emptiness test in
        // front.
        if (!v.empty() && (valueOrNone(v.front()) != m.front() || valueOrNone(v.back()) != m.back()))
            return ::testing::AssertionFailure() << "front or back is not the first or last element";
        return ::testing::AssertionSuccess();
    }

    // Puts both element types on the model's int scale. A null handle becomes -1, the value
    // resizeModel() stores for it.
    static int valueOrNone(const E& e) {
        if constexpr (std::is_same_v<E, Handle>)
            return e ? *e : -1;
        else
            return e.value;
    }

    ::testing::AssertionResult check() const {
        if (auto r = same(mine, model); !r)
            return r << " (vector)";
        if (auto r = same(other, otherModel); !r)
            return r << " (other vector)";
        // Only possible for Element, where each slot is one counted object. Copied handles share a
        // pointee, so after CopyToOther the number of pointees is below the sum of the sizes;
        // those are counted once both vectors are gone.
        if constexpr (std::is_same_v<E, Element>) {
            const int expected = static_cast<int>(mine.size() + other.size());
            if (Counters::live != expected)
                return ::testing::AssertionFailure()
                       << Counters::live << " elements alive, the vectors hold " << expected;
        }
        return ::testing::AssertionSuccess();
    }
};

// One row of the table: the steps run in order on a fresh Harness, and the name appears in the
// trace of a failure.
struct Sequence {
    std::string name;
    std::vector<Step> steps;
    // Whether the vector holds its elements inside at the end.
    bool endsInside;
};

// The last column records which operations give up a heap block. Erasing, popping and clearing
// keep it, so "pop to empty and refill" ends outside with no element left. Shrinking to at most
// one element returns inside, and so does taking over, by move, a vector that is itself inside. An
// example of the steps: erasing 0, 1, 1 from [1, 2, 3, 4] leaves [2, 3, 4], then [2, 4], then [2].
const std::vector<Sequence>& sequences() {
    // clang-format off
    static const std::vector<Sequence> table = {
        {"one element stays inside", {{Op::Push, 1}}, true},
        {"growth keeps order", {{Op::Push, 1}, {Op::Push, 2}, {Op::Push, 3}, {Op::Emplace, 4}, {Op::Push, 5}}, false},
        {"clear keeps the block, shrink gives it back",
         {{Op::Push, 1}, {Op::Push, 2}, {Op::Push, 3}, {Op::Clear}, {Op::Shrink}, {Op::Push, 9}}, true},
        {"shrink to one element comes back inside",
         {{Op::Push, 1}, {Op::Push, 2}, {Op::Push, 3}, {Op::EraseRange, 0, 2}, {Op::Shrink}}, true},
        {"shrink of a heap block keeps the elements",
         {{Op::Reserve, 8}, {Op::Push, 1}, {Op::Push, 2}, {Op::Push, 3}, {Op::Shrink}}, false},
        {"pushing an own element while growing out of the inside room",
         {{Op::Push, 1}, {Op::PushOwn, 0}, {Op::PushOwn, 1}, {Op::PushOwn, 0}, {Op::Push, 2}, {Op::PushOwn, 4}}, false},
        {"inserting an own element in front while growing",
         {{Op::Push, 1}, {Op::InsertOwn, 0, 0}, {Op::Push, 2}, {Op::InsertOwn, 0, 2}, {Op::InsertOwn, 2, 3}}, false},
        {"insert at front, middle and end",
         {{Op::Insert, 0, 1}, {Op::Insert, 0, 2}, {Op::Insert, 1, 3}, {Op::Insert, 3, 4}}, false},
        {"insert a range into the inside room and across it",
         {{Op::InsertRange, 0, 1}, {Op::Push, 2}, {Op::InsertRange, 1, 3}, {Op::InsertRange, 5, 2},
          {Op::InsertRange, 0, 0}}, false},
        {"insert copies of a value", {{Op::Push, 1}, {Op::InsertCount, 0, 3}, {Op::InsertCount, 2, 0}}, false},
        {"erase front, middle, back and nothing",
         {{Op::Push, 1}, {Op::Push, 2}, {Op::Push, 3}, {Op::Push, 4}, {Op::Erase, 0}, {Op::Erase, 1},
          {Op::Erase, 1}, {Op::EraseRange, 0, 0}, {Op::EraseRange, 0, 1}}, false},
        {"pop to empty and refill", {{Op::Push, 1}, {Op::Pop}, {Op::Push, 2}, {Op::Push, 3}, {Op::Pop}, {Op::Pop}},
         false},
        {"resize up and down across the inside room",
         {{Op::Resize, 1}, {Op::Resize, 4}, {Op::Resize, 0}, {Op::Push, 1}, {Op::Resize, 1}, {Op::Shrink}}, true},
        {"assign copies of a value", {{Op::Push, 1}, {Op::Assign, 3, 5}, {Op::Assign, 1, 6}, {Op::Shrink}}, true},
        {"move an inside element into a vector holding a heap block",
         {{Op::Push, 1}, {Op::Push, 2}, {Op::Push, 3}, {Op::PushOther, 9}, {Op::MoveFromOther}}, true},
        {"move a heap block into an inside vector",
         {{Op::Push, 1}, {Op::PushOther, 7}, {Op::PushOther, 8}, {Op::MoveFromOther}}, false},
        {"move out and back",
         {{Op::Push, 1}, {Op::MoveToOther}, {Op::Push, 2}, {Op::MoveFromOther}, {Op::MoveConstruct}}, true},
        {"move-construct from a heap block", {{Op::Push, 1}, {Op::Push, 2}, {Op::MoveConstruct}, {Op::Push, 3}},
         false},
        {"swap inside with heap", {{Op::Push, 1}, {Op::PushOther, 7}, {Op::PushOther, 8}, {Op::Swap}}, false},
        {"swap heap with inside", {{Op::Push, 1}, {Op::Push, 2}, {Op::PushOther, 7}, {Op::Swap}}, true},
        {"swap inside with inside and empty", {{Op::Push, 1}, {Op::PushOther, 7}, {Op::Swap}, {Op::Pop}, {Op::Swap}},
         true},
        {"swap heap with heap",
         {{Op::Push, 1}, {Op::Push, 2}, {Op::PushOther, 7}, {Op::PushOther, 8}, {Op::PushOther, 9}, {Op::Swap}},
         false},
        {"copy into a larger and a smaller vector",
         {{Op::Push, 1}, {Op::PushOther, 7}, {Op::PushOther, 8}, {Op::PushOther, 9}, {Op::CopyToOther},
          {Op::Push, 2}, {Op::Push, 3}, {Op::CopyToOther}, {Op::Clear}, {Op::CopyFromOther}}, false},
        {"self copy, self move and self swap keep the elements",
         {{Op::Push, 1}, {Op::SelfCopy}, {Op::SelfMove}, {Op::SelfSwap}, {Op::Push, 2}, {Op::SelfCopy},
          {Op::SelfMove}, {Op::SelfSwap}}, false},
    };
    // clang-format on
    return table;
}

template <class E> void runSequences() {
    for (const Sequence& sequence : sequences()) {
        SCOPED_TRACE(sequence.name);
        {
            // Lives in a block of its own, so that both vectors are destroyed before the counts
            // are compared with zero.
            Harness<E> h;
            int index = 0;
            for (const Step& step : sequence.steps) {
                SCOPED_TRACE("step " + std::to_string(index++));
                h.apply(step);
                // A failure leaves the whole function, not just this sequence: once vector and
                // model differ, the indexes in later steps may no longer be valid for the vector.
                ASSERT_TRUE(h.check());
            }
            EXPECT_EQ(h.mine.isInline(), sequence.endsInside);
        }
        EXPECT_EQ(Counters::live, 0);
        EXPECT_EQ(Pointees::live, 0);
    }
}

TEST(FTSmallVectorTest, OperationSequencesMatchStdVectorWithoutLeaksOrDoubleFrees) {
    runSequences<Element>();
}

// The handles' pointees are compared with zero after each sequence, when the vectors are gone; a
// handle not released would keep its pointee alive until then.
TEST(FTSmallVectorTest, OperationSequencesOnSharedHandlesReleaseEveryPointee) {
    runSequences<Handle>();
}

template <class E> void runRandomOperations() {
    // The seed is fixed and the generator is made anew for each element type. The choices depend
    // only on the model's sizes, so both types go through the same steps, and the step number in a
    // failure message leads to the same step on the next run.
    QRandomGenerator random(31);
    {
        Harness<E> h;
        // The makers capture these two by reference and read them when called, so the loop must
        // refresh both before it draws a step.
        int size = 0;
        int otherSize = 0;
        // Gives 0 up to below - 1. The bound must be at least 1, which is why the makers pass size
        // + 1 for positions and test size > 0 before picking an existing element.
        const auto any = [&](int below) { return random.bounded(below); };
        // Each makes one step that is valid for the vectors' present sizes; pushes come thrice as often.
        const std::vector<std::function<Step()>> makers = {
            [&] {
                return Step{Op::Push, any(50)};
            },
            [&] {
                return Step{Op::Push, any(50)};
            },
            [&] {
                return Step{Op::Push, any(50)};
            },
            [&] {
                // With an empty vector there is no own element to push, so another operation takes
                // the turn. The makers for popping, erasing and inserting an own element do the
                // same.
                return size > 0 ? Step{Op::PushOwn, any(size)} : Step{Op::Emplace, 5};
            },
            [&] {
                return size > 0 ? Step{Op::Pop} : Step{Op::Push, 3};
            },
            [&] {
                return Step{Op::Insert, any(size + 1), any(50)};
            },
            [&] {
                // Position and element are drawn in this order on every compiler, since braced
                // initializers are evaluated left to right.
                return size > 0 ? Step{Op::InsertOwn, any(size + 1), any(size)} : Step{Op::Clear};
            },
            [&] {
                return Step{Op::InsertRange, any(size + 1), any(4)};
            },
            [&] {
                return Step{Op::InsertCount, any(size + 1), any(3)};
            },
            [&] {
                return size > 0 ? Step{Op::Erase, any(size)} : Step{Op::Shrink};
            },
            [&] {
                const int from = any(size + 1);
                // Keeps from <= to <= size. With size 3 and from 1, any(3) adds 0 to 2, so the end
                // lies between 1 and 3; an empty range is allowed.
                return Step{Op::EraseRange, from, from + any(size - from + 1)};
            },
            [&] { return any(4) == 0 ? Step{Op::Clear} : Step{Op::Shrink}; },
            [&] {
                // Often asks for less than the capacity already there, which must leave the
                // contents alone.
                return Step{Op::Reserve, any(8)};
            },
            [&] {
                return Step{Op::Resize, any(6)};
            },
            [&] {
                return otherSize < 6 ? Step{Op::PushOther, any(50)} : Step{Op::CopyToOther};
            },
            [&] { return Step{any(2) ? Op::CopyToOther : Op::CopyFromOther}; },
            [&] { return Step{any(2) ? Op::MoveToOther : Op::MoveFromOther}; },
            [&] { return Step{Op::Swap}; },
            [&] { return Step{any(2) ? Op::SelfCopy : Op::SelfMove}; },
            [&] { return Step{Op::MoveConstruct}; },
            [&] {
                return Step{Op::Assign, any(4), any(50)};
            },
        };
        for (int i = 0; i < 20000; ++i) {
            // Taken from the model, which is the reference, rather than from the vector under
            // test.
            size = static_cast<int>(h.model.size());
            otherSize = static_cast<int>(h.otherModel.size());
            // Drawn even if the size rule below replaces it. At size 13 the replacement erases the
            // first 11, 12 or 13 elements, which leaves 0 to 2, right around the inside room.
            Step s = makers[static_cast<size_t>(any(static_cast<int>(makers.size())))]();
            // Keeps the vectors short, so that both sides of the inside room are visited often.
            if (size > 12)
                s = {Op::EraseRange, 0, size - any(3)};
            h.apply(s);
            ASSERT_TRUE(h.check()) << "after step " << i << " (operation " << static_cast<int>(s.op) << ")";
        }
    }
    EXPECT_EQ(Counters::live, 0);
    EXPECT_EQ(Pointees::live, 0);
}

TEST(FTSmallVectorTest, RandomOperationsMatchStdVector) {
    runRandomOperations<Element>();
    runRandomOperations<Handle>();
}

// What a throwing copy leaves behind: std::vector's guarantees, and no element lost or leaked.
TEST(FTSmallVectorTest, ThrowingCopiesLeaveTheVectorWhole) {
    using Copying = Counted<false>;
    // One operation that must throw. act receives both vectors, equally filled, and works on one
    // of them: v relocates its elements by moving, the other has to copy them because their move
    // may throw.
    struct Case {
        std::string name;
        // Both vectors start with this many elements, with values 0, 1, 2 and so on.
        int elements;
        bool heapFirst; // room for 8 reserved before
        int budget;     // copies allowed before one throws
        std::function<void(FTSmallVector<Element, 1>&, FTSmallVector<Copying, 1>&)> act;
        // Whether the vector keeps exactly its elements (else only a valid state is required).
        bool unchanged;
        // Whether it also keeps its storage (inside or on the heap) as it was.
        bool sameStorage;
    };
    // These outlive the cases and are included in the base count below. They are built while
    // copyBudget is still -1, so making them cannot throw.
    const Element one(42);
    const Copying copyOne(42);
    const std::vector<Element> range = {Element(100), Element(101), Element(102)};
    const FTSmallVector<Element, 1> source{Element(5), Element(6), Element(7)};
    // The budget decides which copy fails. Reserving 20 with three elements and a budget of 1 lets
    // the first element be copied to the new block and throws at the second, so the old block must
    // still be intact and in use. Copy assignment may already have replaced elements when it
    // fails, hence its two false columns.
    const std::vector<Case> cases = {
        {"push_back growing out of the inside room", 1, false, 0, [&](auto& v, auto&) { v.push_back(one); },
         true, true},
        {"push_back into free room", 2, true, 0, [&](auto& v, auto&) { v.push_back(one); }, true, true},
        {"insert in front growing", 1, false, 0, [&](auto& v, auto&) { v.insert(v.begin(), one); }, true,
         true},
        {"insert of a range failing at its third element", 2, false, 2,
         [&](auto& v, auto&) { v.insert(v.begin() + 1, range.begin(), range.end()); }, true, false},
        {"insert of copies failing at the second", 2, true, 2,
         [&](auto& v, auto&) { v.insert(v.begin(), 3, one); }, true, true},
        {"resize with a value failing midway", 1, false, 2, [&](auto& v, auto&) { v.resize(5, one); }, true,
         false},
        {"growth that must copy its elements", 2, false, 1, [&](auto&, auto& c) { c.push_back(copyOne); },
         true, true},
        {"reserve that must copy its elements", 3, false, 1, [&](auto&, auto& c) { c.reserve(20); }, true,
         true},
        {"shrink back inside that must copy", 1, true, 0, [&](auto&, auto& c) { c.shrink_to_fit(); }, true,
         true},
        {"copy assignment failing midway", 1, false, 1, [&](auto& v, auto&) { v = source; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int base = Counters::live;
        {
            FTSmallVector<Element, 1> v;
            FTSmallVector<Copying, 1> copying;
            if (c.heapFirst) {
                // Gives both vectors a heap block before they are filled, so even a single element
                // starts outside.
                v.reserve(8);
                copying.reserve(8);
            }
            for (int i = 0; i < c.elements; ++i) {
                v.emplace_back(i);
                copying.emplace_back(i);
            }
            const bool wasInline = v.isInline();
            const bool copyingWasInline = copying.isInline();
            // Set only now, since filling the second vector above copies its elements whenever it
            // grows.
            Counters::copyBudget = c.budget;
            EXPECT_THROW(c.act(v, copying), std::runtime_error);
            // Must be reset before anything below copies again. EXPECT_THROW does not leave the
            // function when it fails, so this line is reached either way.
            Counters::copyBudget = -1;
            // Each element still alive must belong to one of the two vectors: a partly built block
            // that was not cleaned up gives a higher number, an element lost from a vector a lower
            // one.
            EXPECT_EQ(Counters::live - base, static_cast<int>(v.size() + copying.size()));
            if (c.unchanged) {
                // The sizes are asserted before the loop, which would otherwise index past the end
                // of a shortened vector.
                ASSERT_EQ(v.size(), static_cast<size_t>(c.elements));
                ASSERT_EQ(copying.size(), static_cast<size_t>(c.elements));
                for (int i = 0; i < c.elements; ++i) {
                    EXPECT_EQ(v[static_cast<size_t>(i)].value, i);
                    EXPECT_EQ(copying[static_cast<size_t>(i)].value, i);
                }
            }
            if (c.sameStorage) {
                EXPECT_EQ(v.isInline(), wasInline);
                EXPECT_EQ(copying.isInline(), copyingWasInline);
            }
            // Whatever it kept, the vector goes on working.
            v.push_back(one);
            copying.push_back(copyOne);
            EXPECT_EQ(v.back().value, 42);
            EXPECT_EQ(copying.back().value, 42);
        }
        // Checked after the block, when both vectors are destroyed and only the elements declared
        // ahead of the loop remain.
        EXPECT_EQ(Counters::live, base);
    }
}

TEST(FTSmallVectorTest, AccessorsAndComparisons) {
    const SmallHandles empty;
    EXPECT_TRUE(empty.empty());
    // A vector without elements counts as held inside, so the inside state alone does not say that
    // there is an element.
    EXPECT_TRUE(empty.isInline());
    EXPECT_EQ(empty.begin(), empty.end());
    EXPECT_THROW((void)empty.at(0), std::out_of_range);

    auto a = make<Handle>(1);
    auto b = make<Handle>(2);
    const SmallHandles one{a};
    const SmallHandles two{a, b};
    // Handles compare by the pointer they hold. The vectors are equal because both hold a itself;
    // another handle to a separate int of value 1 would not match.
    EXPECT_EQ(one, SmallHandles{a});
    EXPECT_NE(one, two);
    // The same two handles in another order make a different vector.
    EXPECT_NE(two, (SmallHandles{b, a}));
    EXPECT_EQ(two.at(1), b);
    EXPECT_THROW((void)two.at(2), std::out_of_range);
    EXPECT_EQ(std::vector<Handle>(two.rbegin(), two.rend()), (std::vector<Handle>{b, a}));
    EXPECT_EQ(SmallHandles(two.begin(), two.end()), two);
    // Three holders each: a, one and two; b and two.
    EXPECT_EQ(a.use_count(), 3);
    // Held by b itself and by two. The temporary vectors in the checks above released their
    // handles at the end of their statements; a higher count would mean that one of them kept a
    // handle.
    EXPECT_EQ(b.use_count(), 2);
}

} // namespace
