/*
 * Checks that a tab stop keeps the type, position and default flag it is constructed with, that
 * its clone carries them and the control over to a separate object, and that construction without
 * a control throws.
 */
#include "support/HeadlessControl.h"

#include "engine/foundation/FTExceptions.h"
#include "engine/paragraph/FTTabStop.h"

#include <gtest/gtest.h>

namespace {

TEST(FTTabStopTest, KeepsWhatItWasMadeWith) {
    HeadlessControl control;
    const FTTabStop stop(&control, 10, 0.0, false);
    EXPECT_EQ(stop.getTabType(), 10);
    EXPECT_EQ(stop.getTabStop(), 0.0);
    EXPECT_FALSE(stop.isDefault);
    // A negative position comes back unclamped; -2.5 is exact in binary, so plain equality holds.
    EXPECT_EQ(FTTabStop(&control, 1, -2.5, false).getTabStop(), -2.5);
}

TEST(FTTabStopTest, CloneIsADistinctStopWithTheSameValues) {
    HeadlessControl control;
    const FTTabStop stop(&control, 1, 0.5, true);
    const auto copy = stop.clone();
    ASSERT_NE(copy.get(), &stop);
    EXPECT_EQ(copy->parentControl, &control);
    EXPECT_EQ(copy->getTabType(), 1);
    EXPECT_EQ(copy->getTabStop(), 0.5);
    EXPECT_TRUE(copy->isDefault);
}

TEST(FTTabStopTest, NeedsAControl) {
    EXPECT_THROW(FTTabStop(nullptr, 1, 1.0, false), FTNilObjectError);
}

} // namespace
