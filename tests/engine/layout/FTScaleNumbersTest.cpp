/*
 * Checks the table that gives each distinct scale, a double, a number of its own. The tests
 * collect what numberOf returns, then ask again and put the numbers to holds, so a number must
 * stay valid while later scales are added. Not-a-number, and a new scale once the table is full,
 * get none, which holds no scale.
 */
#include "engine/layout/FTScaleNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

using Number = FTScaleNumbers::Number;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ScaleNumbersTest, EachScaleKeepsOneNumberThatStandsForNoOther) {
    FTScaleNumbers numbers;
    // Scales a float would not tell apart must keep numbers of their own.
    const double print = 600.0 / 72.0;
    // 600/72 is 8.333..., which binary cannot hold exactly, so the trip through float changes its
    // low bits and leaves a different double.
    const double printAsFloat = static_cast<float>(print);
    // No two entries may compare equal, since the i == j check below relies on it; nextafter gives
    // the closest double above 1.0.
    const std::vector<double> scales = {1.0, 2.0, 1.25, std::nextafter(1.0, 2.0), print, printAsFloat, 0.0};
    std::vector<Number> given;
    for (const double scale : scales) {
        given.push_back(numbers.numberOf(scale));
        EXPECT_NE(given.back(), FTScaleNumbers::none) << scale;
    }
    for (size_t i = 0; i < scales.size(); ++i) {
        EXPECT_EQ(numbers.numberOf(scales[i]), given[i]) << "asked again for " << scales[i];
        for (size_t j = 0; j < scales.size(); ++j)
            EXPECT_EQ(numbers.holds(given[i], scales[j]), i == j) << scales[i] << " against " << scales[j];
        EXPECT_FALSE(numbers.holds(given[i], kNaN));
    }
    // 0 and -0 compare equal, as the scales lines were measured at always did.
    EXPECT_EQ(numbers.numberOf(-0.0), numbers.numberOf(0.0));
    EXPECT_EQ(numbers.numberOf(kNaN), FTScaleNumbers::none);
    for (const double scale : scales)
        EXPECT_FALSE(numbers.holds(FTScaleNumbers::none, scale));
    EXPECT_FALSE(numbers.holds(FTScaleNumbers::none, kNaN));
}

TEST(ScaleNumbersTest, AFullTableGivesNoneAndKeepsTheNumbersItGave) {
    FTScaleNumbers numbers;
    // Asking for not-a-number takes no number away from the scales.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(numbers.numberOf(kNaN), FTScaleNumbers::none);
    std::vector<double> scales;
    std::set<Number> distinct;
    for (int i = 0; i < FTScaleNumbers::capacity; ++i) {
        // Steps of 1/64 are exact in a double (1.0, 1.015625, 1.03125), so rounding cannot merge
        // two scales and each uses up a number.
        scales.push_back(1.0 + i / 64.0);
        const Number n = numbers.numberOf(scales.back());
        EXPECT_NE(n, FTScaleNumbers::none) << scales.back();
        distinct.insert(n);
    }
    EXPECT_EQ(distinct.size(), scales.size());

    EXPECT_EQ(numbers.numberOf(1000.0), FTScaleNumbers::none);
    EXPECT_FALSE(numbers.holds(FTScaleNumbers::none, 1000.0));
    for (const double scale : scales) {
        const Number n = numbers.numberOf(scale);
        EXPECT_NE(n, FTScaleNumbers::none) << scale;
        EXPECT_TRUE(numbers.holds(n, scale)) << scale;
    }
}

} // namespace
