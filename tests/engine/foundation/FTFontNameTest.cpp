/*
 * Checks that equal font names are stored once, shared by their holders and dropped with the last
 * of them. The evidence is namesHeld(), compared with its value at the start of each test because
 * other code may hold names too.
 */
#include "engine/foundation/FTFontName.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Names no other test holds, built afresh each time so that equal names never share characters.
QString family(int n) {
    return QStringLiteral("Font Name Test Family ") + QString::number(n);
}

TEST(FTFontNameTest, HoldersOfOneNameShareItAndTheLastLetsItGo) {
    const int before = FTFontName::namesHeld();
    {
        FTFontName a(family(1));
        FTFontName b(family(1));
        FTFontName other(family(2));
        EXPECT_TRUE(a.sharesNameWith(b));
        EXPECT_FALSE(a.sharesNameWith(other));
        EXPECT_EQ(FTFontName::namesHeld(), before + 2);

        FTFontName copied = a;
        a = FTFontName();
        b = FTFontName();
        EXPECT_EQ(copied.name(), family(1)) << "a copy keeps the name when the first holders let go";
        EXPECT_EQ(FTFontName::namesHeld(), before + 2);

        FTFontName moved = std::move(copied);
        EXPECT_TRUE(copied.isEmpty());
        EXPECT_EQ(moved.name(), family(1));

        // By now this is the only holder of the first name, so an assignment that let go before
        // taking hold would lose it.
        FTFontName& self = moved;
        moved = self;
        moved = std::move(self);
        EXPECT_EQ(moved.name(), family(1)) << "assigning a name to its own holder keeps it";

        // Assigning over a holder releases its old name: the count falls from two to one.
        other = moved;
        EXPECT_EQ(FTFontName::namesHeld(), before + 1) << "the second name went with its only holder";
        EXPECT_EQ(other.name(), family(1));
    }
    EXPECT_EQ(FTFontName::namesHeld(), before);

    // A name let go and met again is held afresh.
    FTFontName again(family(1));
    EXPECT_EQ(again.name(), family(1));
    EXPECT_EQ(FTFontName::namesHeld(), before + 1);
}

TEST(FTFontNameTest, TheEmptyNameIsNoName) {
    const int before = FTFontName::namesHeld();
    // Neither an empty string nor a default holder adds to the count, and the two compare as
    // sharing.
    const FTFontName none(QString{});
    const FTFontName unset;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(none.name().isEmpty());
    EXPECT_TRUE(none.sharesNameWith(unset));
    EXPECT_EQ(FTFontName::namesHeld(), before);
}

} // namespace
