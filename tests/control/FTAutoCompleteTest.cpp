/*
 * Checks the static helpers behind word completion on plain strings and lists, with no control or
 * document. They form a chain: the prefix is read back from the caret, the words starting with it
 * are picked from the list, and the choice falls on a tab, the rest of a word or a popup of
 * options. The list has to go through sortOptions first, since the prefix search is binary and
 * relies on that order.
 */
#include "control/FTAutoComplete.h"

#include <gtest/gtest.h>

namespace {

using Action = FTAutoComplete::Completion::Action;

// Gives alpha, alphabet, beta. The indexes and option lists expected in the tests below rest on
// this order.
QStringList sortedWords() {
    QStringList words{QStringLiteral("beta"), QStringLiteral("alphabet"), QStringLiteral("alpha")};
    FTAutoComplete::sortOptions(words);
    return words;
}

// "Alpha" and "alpha" compare equal, so they stay in the order they had in the input, which takes
// a stable sort. "ALP" comes before both as the shorter word.
TEST(AutoCompleteList, SortingIgnoresCaseAndKeepsTheOrderOfEqualWords) {
    QStringList words{QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("alphabet"),
                      QStringLiteral("ALP"), QStringLiteral("alpha")};
    FTAutoComplete::sortOptions(words);
    EXPECT_EQ(words, (QStringList{QStringLiteral("ALP"), QStringLiteral("Alpha"), QStringLiteral("alpha"),
                                  QStringLiteral("alphabet"), QStringLiteral("beta")}));
}

TEST(AutoCompleteList, PrefixBinarySearchFindsTheFirstWordWithThePrefix) {
    const QStringList words = sortedWords();
    const struct {
        const char16_t* prefix;
        int index;
    } cases[] = {{u"al", 0}, {u"AL", 0}, {u"alphab", 1},     {u"b", 2}, {u"beta", 2},
                 {u"x", -1}, {u"a", 0},  {u"alphabets", -1}, {u"", 0}};
    // The result is the lowest matching index: "al" fits both alpha (0) and alphabet (1) and gives
    // 0, while "alphab" fits only index 1. A prefix longer than the words it resembles, such as
    // "alphabets", finds nothing and gives -1.
    for (const auto& c : cases)
        EXPECT_EQ(FTAutoComplete::PrefixBinarySearch(words, QStringView(c.prefix)), c.index)
            << QString::fromUtf16(c.prefix).toStdString();

    EXPECT_EQ(FTAutoComplete::PrefixBinarySearch({}, u"al"), -1);
    EXPECT_EQ(FTAutoComplete::PrefixBinarySearch({QStringLiteral("alpha")}, u"al"), 0);
    EXPECT_EQ(FTAutoComplete::PrefixBinarySearch({QStringLiteral("beta")}, u"al"), -1);

    // A long run of words with the prefix: the lowest index is found wherever the search first lands in it.
    QStringList many;
    // Zero padding makes text order equal number order, so the word at index i is i in four
    // digits. "w05" fits w0500 to w0599 and must give 500, and "w1" fits none because each number
    // here starts with 0.
    for (int i = 0; i < 1000; ++i)
        many.append(QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(FTAutoComplete::PrefixBinarySearch(many, u"w05"), 500);
    EXPECT_EQ(FTAutoComplete::PrefixBinarySearch(many, u"W0999"), 999);
    EXPECT_EQ(FTAutoComplete::PrefixBinarySearch(many, u"w1"), -1);
}

TEST(AutoCompleteList, TabInsertsATabTheRestOfTheWordOrShowsThePopup) {
    const QStringList words = sortedWords();
    // The text is filled only for InsertText and the options only for ShowPopup; the other actions
    // leave both empty.
    const struct {
        const char16_t* prefix;
        Action action;
        QString text;
        QStringList options;
    } cases[] = {
        {u"al", Action::ShowPopup, {}, {QStringLiteral("alpha"), QStringLiteral("alphabet")}},
        {u"alphab", Action::InsertText, QStringLiteral("et"), {}},
        {u"x", Action::InsertTab, {}, {}},
        {u"", Action::InsertTab, {}, {}},
        // Only the prefix's last character decides the capitals of the options.
        {u"Al", Action::ShowPopup, {}, {QStringLiteral("alpha"), QStringLiteral("alphabet")}},
        {u"AL", Action::ShowPopup, {}, {QStringLiteral("ALPHA"), QStringLiteral("ALPHABET")}},
        {u"aL", Action::ShowPopup, {}, {QStringLiteral("ALPHA"), QStringLiteral("ALPHABET")}},
        {u"ALPHAB", Action::InsertText, QStringLiteral("ET"), {}},
        // A word equal to the prefix is not offered.
        {u"alpha", Action::InsertText, QStringLiteral("bet"), {}},
        {u"beta", Action::InsertTab, {}, {}},
    };
    // The number of words left decides. "alpha" finds alpha and alphabet, drops the equal word and
    // inserts "bet"; "beta" has nothing left and gives a tab.
    for (const auto& c : cases) {
        const QString prefix = QString::fromUtf16(c.prefix);
        const FTAutoComplete::Completion completion =
            FTAutoComplete::decide(prefix, FTAutoComplete::candidates(words, prefix));
        EXPECT_EQ(completion.action, c.action) << prefix.toStdString();
        EXPECT_EQ(completion.text, c.text) << prefix.toStdString();
        EXPECT_EQ(completion.options, c.options) << prefix.toStdString();
    }
    // The remainder is cut by the prefix's length, so two characters go although "Al" differs in
    // case from the word's start.
    EXPECT_EQ(FTAutoComplete::remainder(QStringLiteral("Al"), QStringLiteral("alphabet")),
              QStringLiteral("phabet"));
}

TEST(AutoCompleteList, ThePrefixIsTheRunOfWordCharactersAndFullStopsBeforeTheCaret) {
    // The caret counts UTF-16 code units, so the last row's caret of 5 covers x, a space, a
    // two-unit letter and b. A caret past the end, such as 99, reads from the end of the text.
    const struct {
        const char16_t* text;
        qsizetype caret;
        const char16_t* prefix;
    } cases[] = {
        {u"say obj.val", 11, u"obj.val"},
        {u"say al", 6, u"al"},
        {u"say ", 4, u""},
        {u"alpha beta", 5, u"alpha"},
        {u"alpha beta", 2, u"al"},
        {u"abc", 99, u"abc"},
        {u"", 0, u""},
        {u"x caf\u00e9", 6, u"caf\u00e9"},
        {u"a_b2-c", 6, u"c"},
        {u"(snake_case", 11, u"snake_case"},
        // A letter outside the basic plane is one character made of two code units.
        {u"x \U0001D400b", 5, u"\U0001D400b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FTAutoComplete::getAutoCompletePrefix(QStringView(c.text), c.caret),
                  QString::fromUtf16(c.prefix))
            << QString::fromUtf16(c.text).toStdString() << " at " << c.caret;

    // Another pattern and extra character: only the first character of `extra` counts.
    EXPECT_EQ(
        FTAutoComplete::getAutoCompletePrefix(u"ab12-3", 6, QStringLiteral("[0-9]"), QStringLiteral("-x")),
        QStringLiteral("12-3"));
    // The run must touch the caret: the x just before it is no digit, so the digits further back
    // do not count.
    EXPECT_EQ(FTAutoComplete::getAutoCompletePrefix(u"ab12-3x", 7, QStringLiteral("[0-9]"), QString()),
              QString());
}

} // namespace
