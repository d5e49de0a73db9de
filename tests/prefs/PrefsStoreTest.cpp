/*
 * Checks the in-memory side of prefsClass: values go in through typed setters and come back
 * through typed getters, each of which also takes a default. No test here loads or saves, so the
 * file name given to the constructor plays no part in the results. Every test builds its own
 * store, which keeps the tests independent of each other and of their order. Where the type of a
 * stored value matters, the value is read with getVariant and compared in the text form that
 * describe gives it.
 */
#include "PrefsTestSupport.h"

#include "prefs/prefsClass.h"

using prefs_test::describe;
using prefs_test::str;

namespace {

// Setting a key again under another spelling changes the value but keeps the first spelling: after
// "TEXTSIZE" the value is 18, yet the list still says "TextSize".
TEST(PrefsStore, KeysIgnoreLetterCase) {
    prefsClass prefs(QStringLiteral("unused.xml"));
    prefs.setInteger(QStringLiteral("TextSize"), 14);
    EXPECT_EQ(prefs.getInteger(QStringLiteral("textsize"), 24), 14);
    prefs.setInteger(QStringLiteral("TEXTSIZE"), 18);
    EXPECT_EQ(prefs.getInteger(QStringLiteral("textSize"), 24), 18);
    // Upper and lower case of a letter outside ASCII must match too. Folding only A to Z would
    // miss the entry and return the empty default.
    prefs.setString(QStringLiteral("\u00c4rger"), QStringLiteral("x"));
    EXPECT_EQ(prefs.getString(QStringLiteral("\u00e4RGER"), QString()), QStringLiteral("x"));
    EXPECT_EQ(prefs.getPrefList(), (QStringList{QStringLiteral("TextSize"), QStringLiteral("\u00c4rger")}));
}

TEST(PrefsStore, GettersReturnTheDefaultForAbsentKeys) {
    prefsClass prefs(QStringLiteral("unused.xml"));
    // The same absent key is read with both defaults, so a getter with a fixed answer would fail
    // one of the two lines.
    EXPECT_TRUE(prefs.getBoolean(QStringLiteral("showinvisibles"), true));
    EXPECT_FALSE(prefs.getBoolean(QStringLiteral("showinvisibles"), false));
    EXPECT_EQ(prefs.getString(QStringLiteral("textfont"), QStringLiteral("Monaco")),
              QStringLiteral("Monaco"));
    EXPECT_EQ(prefs.getDouble(QStringLiteral("d"), 2.5), 2.5);
    EXPECT_EQ(prefs.getColor(QStringLiteral("c"), Qt::red), QColor(Qt::red));
    // Comparing shared pointers compares addresses, so the getter has to hand back this very
    // object and not an equal point.
    const auto size = std::make_shared<point>(600, 400);
    EXPECT_EQ(prefs.getPoint(QStringLiteral("defaultwindowsize"), size), size);
    EXPECT_EQ(describe(prefs.getVariant(QStringLiteral("v"), PrefValue(qint32(3)))), "int:3");
    // Reading with a default must not add the key to the store.
    EXPECT_TRUE(prefs.getPrefList().isEmpty());

    // A stored false has to win over a default of true, so being present and being true are
    // separate questions.
    prefs.setBoolean(QStringLiteral("showinvisibles"), false);
    EXPECT_FALSE(prefs.getBoolean(QStringLiteral("showinvisibles"), true));
}

TEST(PrefsStore, ASetterReplacesAValueOfAnyType) {
    prefsClass prefs(QStringLiteral("unused.xml"));
    prefs.setInteger(QStringLiteral("k"), 5);
    prefs.setString(QStringLiteral("K"), QStringLiteral("five"));
    EXPECT_EQ(prefs.getString(QStringLiteral("k"), QString()), QStringLiteral("five"));
    EXPECT_EQ(prefs.getPrefList().size(), 1);
    // The tag changes along with the value: nothing of the earlier integer 5 remains under the
    // key.
    EXPECT_EQ(describe(prefs.getVariant(QStringLiteral("k"), PrefValue())), "text:five");
}

// A value read with a getter of another type converts where that has a plain meaning and otherwise gives the
// caller's default, never a made-up value.
TEST(PrefsStore, GettersConvertOrFallBackToTheDefault) {
    prefsClass prefs(QStringLiteral("unused.xml"));
    prefs.setString(QStringLiteral("num"), QStringLiteral("12abc"));
    prefs.setString(QStringLiteral("word"), QStringLiteral("abc"));
    prefs.setString(QStringLiteral("flag"), QStringLiteral("TRUE"));
    prefs.setInteger(QStringLiteral("int"), 14);
    prefs.setDouble(QStringLiteral("big"), 1e12);
    prefs.setVariant(QStringLiteral("none"), PrefValue());

    // Leading digits are enough for a number, so "12abc" gives 12, while "abc" has none and gives
    // the default.
    EXPECT_EQ(prefs.getInteger(QStringLiteral("num"), -1), 12);
    EXPECT_EQ(prefs.getInteger(QStringLiteral("word"), -1), -1);
    // 1e12 is beyond the largest qint32, 2147483647, so the default comes back instead of a
    // wrapped or clipped number.
    EXPECT_EQ(prefs.getInteger(QStringLiteral("big"), -1), -1);
    EXPECT_EQ(prefs.getInteger(QStringLiteral("none"), -1), -1);
    EXPECT_EQ(prefs.getDouble(QStringLiteral("word"), 0.5), 0.5);
    EXPECT_EQ(prefs.getDouble(QStringLiteral("int"), 0.5), 14.0);
    // The word is read without regard to letter case. "abc" is no truth value, so the next line
    // gets its default of true.
    EXPECT_TRUE(prefs.getBoolean(QStringLiteral("flag"), false));
    EXPECT_TRUE(prefs.getBoolean(QStringLiteral("word"), true));
    EXPECT_FALSE(prefs.getBoolean(QStringLiteral("none"), false));
    EXPECT_EQ(prefs.getString(QStringLiteral("int"), QString()), QStringLiteral("14"));
    EXPECT_EQ(prefs.getString(QStringLiteral("none"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_EQ(prefs.getColor(QStringLiteral("int"), Qt::blue), QColor(Qt::blue));
    // The key is present and holds nothing, so getVariant returns that and not the default. The
    // typed getters above treat the same entry as if it were absent.
    EXPECT_EQ(describe(prefs.getVariant(QStringLiteral("none"), PrefValue(true))), "nothing");
}

TEST(PrefsStore, ObjectGettersGiveTheDefaultForAnotherType) {
    prefsClass prefs(QStringLiteral("unused.xml"));
    const auto fallback = std::make_shared<point>(600, 400);
    // The text looks like a size, but object getters do not parse text, so the caller's fallback
    // is returned.
    prefs.setString(QStringLiteral("defaultwindowsize"), QStringLiteral("800,600"));
    EXPECT_EQ(prefs.getPoint(QStringLiteral("defaultwindowsize"), fallback), fallback);
    // Setting a null object stores "nothing" under the key instead of removing it, as the
    // getVariant line below shows.
    prefs.setPoint(QStringLiteral("defaultwindowsize"), nullptr);
    EXPECT_EQ(prefs.getPoint(QStringLiteral("defaultwindowsize"), fallback), fallback);
    EXPECT_EQ(describe(prefs.getVariant(QStringLiteral("defaultwindowsize"), PrefValue(true))), "nothing");
    prefs.setRect(QStringLiteral("r"), std::make_shared<rect>(1, 2, 3, 4));
    EXPECT_EQ(prefs.getPoint(QStringLiteral("r"), fallback), fallback);
    EXPECT_EQ(prefs.getDictionary(QStringLiteral("r"), nullptr), nullptr);
    EXPECT_EQ(prefs.getDate(QStringLiteral("r"), nullptr), nullptr);
    EXPECT_EQ(prefs.getPicture(QStringLiteral("r"), nullptr), nullptr);
    EXPECT_NE(prefs.getRect(QStringLiteral("r"), nullptr), nullptr);
}

TEST(PrefsStore, ArrayGettersCheckTheElementTypeExactly) {
    prefsClass prefs(QStringLiteral("unused.xml"));
    const auto texts = std::make_shared<QStringList>(QStringList{QStringLiteral("a")});
    const auto integers = std::make_shared<QList<qint32>>(QList<qint32>{1, 2});
    // The defaults are separate objects from the stored arrays, and pointers are compared, so each
    // check tells which of the two came back.
    const auto textDefault = std::make_shared<QStringList>();
    const auto integerDefault = std::make_shared<QList<qint32>>();
    prefs.setArray(QStringLiteral("texts"), texts);
    prefs.setArray(QStringLiteral("integers"), integers);
    prefs.setVariant(QStringLiteral("doubles"),
                     PrefValue(std::make_shared<QList<double>>(QList<double>{1.0})));
    prefs.setString(QStringLiteral("text"), QStringLiteral("a"));
    prefs.setVariant(QStringLiteral("none"), PrefValue());

    EXPECT_EQ(prefs.getArray(QStringLiteral("texts"), textDefault), texts);
    EXPECT_EQ(prefs.getArray(QStringLiteral("integers"), integerDefault), integers);
    // Even the list holding 1.0, which would fit an integer, is not converted. The plain text "a"
    // is not wrapped into a list of one either.
    for (const char* key : {"texts", "doubles", "text", "none", "absent"})
        EXPECT_EQ(prefs.getArray(QString::fromLatin1(key), integerDefault), integerDefault) << key;
    for (const char* key : {"integers", "doubles", "text", "none", "absent"})
        EXPECT_EQ(prefs.getArray(QString::fromLatin1(key), textDefault), textDefault) << key;
}

TEST(PrefsStore, HoldsTheCallersObjectsNotCopies) {
    prefsClass prefs(QStringLiteral("unused.xml"));
    const auto size = std::make_shared<point>(600, 400);
    prefs.setPoint(QStringLiteral("defaultwindowsize"), size);
    // The change is made after the setter ran, so it shows only if store and caller share one
    // object.
    size->x = 1024;
    EXPECT_EQ(prefs.getPoint(QStringLiteral("defaultwindowsize"), nullptr)->x, 1024);

    const auto recent = std::make_shared<QStringList>();
    prefs.setArray(QStringLiteral("recentfiles"), recent);
    // The default is a null pointer, so the append can reach only the list held by the store,
    // which must be the one in recent.
    prefs.getArray(QStringLiteral("recentfiles"), PrefTextArray())->append(QStringLiteral("one"));
    EXPECT_EQ(recent->size(), 1);

    // The key list is the caller's own.
    QStringList keys = prefs.getPrefList();
    keys.append(QStringLiteral("extra"));
    EXPECT_EQ(prefs.getPrefList().size(), 2);
}

TEST(PrefsStore, KeysKeepTheOrderOfFirstSetting) {
    prefsClass prefs(QStringLiteral("unused.xml"));
    prefs.setInteger(QStringLiteral("b"), 1);
    prefs.setInteger(QStringLiteral("a"), 2);
    prefs.setInteger(QStringLiteral("c"), 3);
    // "B" updates the entry of "b" where it stands: the key neither moves to the end nor takes the
    // new spelling.
    prefs.setInteger(QStringLiteral("B"), 4);
    EXPECT_EQ(prefs.getPrefList(),
              (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
}

} // namespace
