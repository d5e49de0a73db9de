/*
 * Pins down the edge cases of the vorlLibrary text helpers by comparing their results with fixed
 * expected values. The two position-based helpers are driven by tables of cases, the rest by
 * direct expectations. The tests share no state, so they can run in any order. Together they fix
 * what callers may rely on: one-based positions, where letter case counts, and what comes back for
 * empty, negative or out-of-range input.
 */
#include "app/vorlLibrary.h"

#include <QHash>
#include <QMap>
#include <QVariant>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Texts are held as UTF-16 literals, so the table is plain data; the loop turns them into QString
// only when a row is checked.
struct MiddleCase {
    qint32 start;
    const char16_t* source;
    const char16_t* startMarker;
    const char16_t* endMarker;
    bool include;
    const char16_t* expected;
};

TEST(TextOperations, ReturnMiddle) {
    // Positions count from 1, and 0 gives the same result as 1. In the row starting at 3, the
    // search begins on the "]" of the first tag, so the first "[b]" it can find is at 9 and the
    // result is "2". A missing marker or a start past the end gives an empty text.
    const MiddleCase cases[] = {
        {1, u"x[b]y[/b]z", u"[b]", u"[/b]", false, u"y"},
        {1, u"x[b]y[/b]z", u"[b]", u"[/b]", true, u"[b]y[/b]"},
        {0, u"x[b]y[/b]z", u"[b]", u"[/b]", false, u"y"},
        {1, u"x[b]y[/b]z", u"[b]", u"[/i]", false, u""},
        {1, u"x[b]y[/b]z", u"[i]", u"[/b]", false, u""},
        {1, u"x[B]y[/b]z", u"[b]", u"[/B]", false, u"y"},       // markers ignore letter case
        {3, u"[b]1[/b][b]2[/b]", u"[b]", u"[/b]", false, u"2"}, // the search starts at the position
        {1, u"a|b|c", u"|", u"|", true, u"|"},                  // an equal end marker finds the start one
        {1, u"a|b|c", u"|", u"|", false, u"b"},
        {40, u"short", u"s", u"t", false, u""},
        {1, u"", u"[b]", u"[/b]", false, u""},
    };
    for (const MiddleCase& c : cases) {
        const QString source = QString::fromUtf16(c.source);
        EXPECT_EQ(vorlLibrary::returnMiddle(c.start, source, QString::fromUtf16(c.startMarker),
                                            QString::fromUtf16(c.endMarker), c.include),
                  QString::fromUtf16(c.expected))
            << source.toStdString() << " from " << c.start << (c.include ? " including markers" : "");
    }
}

TEST(TextOperations, ReplaceMiddle) {
    struct Case {
        const char16_t* source;
        qint32 start;
        qint32 length;
        const char16_t* newText;
        const char16_t* expected;
    };
    // In the first row, position 3 and length 2 cover "cd", so "XY" takes their place. A start
    // past the end appends, a length past the end stops at the end, and a zero or negative length
    // inserts without removing.
    const Case cases[] = {
        {u"abcdef", 3, 2, u"XY", u"abXYef"}, {u"abc", 3, 1, u"Z", u"abZ"}, {u"abc", 4, 1, u"Z", u"abcZ"},
        {u"abc", 9, 1, u"Z", u"abcZ"},       {u"abc", 2, 9, u"Z", u"aZ"},  {u"abc", 1, 0, u"Z", u"Zabc"},
        {u"abc", 2, 1, u"", u"ac"},          {u"", 1, 1, u"Z", u"Z"},      {u"abc", 2, -5, u"Z", u"aZbc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vorlLibrary::replaceMiddle(QString::fromUtf16(c.source), c.start, c.length,
                                             QString::fromUtf16(c.newText)),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.source).toStdString() << " at " << c.start << " for " << c.length;
}

TEST(TextOperations, Pad) {
    // The number is a count of repetitions, not a target width: 3 gives six characters here.
    EXPECT_EQ(vorlLibrary::pad(QStringLiteral("ab"), 3), QStringLiteral("ababab"));
    // QString treats null and empty as equal, so this accepts either.
    EXPECT_EQ(vorlLibrary::pad(QStringLiteral("ab"), 0), QString());
    EXPECT_EQ(vorlLibrary::pad(QStringLiteral("ab"), -2), QString());
    EXPECT_EQ(vorlLibrary::pad(QStringLiteral(" "), 1), QStringLiteral(" "));
}

TEST(TextOperations, MatchesExtensionIsAPlainSuffixTest) {
    EXPECT_TRUE(vorlLibrary::matchesExtension(QStringLiteral("notes.MD"), QStringLiteral(".txt .md")));
    // No dot is needed before the suffix.
    EXPECT_TRUE(vorlLibrary::matchesExtension(QStringLiteral("cmd"), QStringLiteral("md")));
    EXPECT_FALSE(vorlLibrary::matchesExtension(QStringLiteral("notes.html"), QStringLiteral(".txt .md")));
    // Only the second space differs from the case above. It leaves an empty entry in the list, and
    // any name ends with an empty text.
    EXPECT_TRUE(vorlLibrary::matchesExtension(QStringLiteral("notes.html"), QStringLiteral(".txt  .md")));
}

TEST(TextOperations, ContainsAndInListIgnoreLetterCase) {
    EXPECT_TRUE(vorlLibrary::contains(QStringLiteral("Hello World"), QStringLiteral("WORLD")));
    EXPECT_FALSE(vorlLibrary::contains(QStringLiteral("Hello"), QStringLiteral("World")));
    EXPECT_TRUE(vorlLibrary::contains(QStringLiteral("CAF\u00c9 NOIR"), QStringLiteral("caf\u00e9")));

    EXPECT_TRUE(vorlLibrary::inList(QStringLiteral("*"), QStringLiteral("*|-"), QStringLiteral("|")));
    EXPECT_TRUE(vorlLibrary::inList(QStringLiteral("-"), QStringLiteral("*|-"), QStringLiteral("|")));
    EXPECT_FALSE(vorlLibrary::inList(QStringLiteral("+"), QStringLiteral("*|-"), QStringLiteral("|")));
    EXPECT_TRUE(vorlLibrary::inList(QStringLiteral("B"), QStringLiteral("a, b, c"), QStringLiteral(", ")));
    // An item must equal one whole entry; being a stretch of the list's text is not enough.
    EXPECT_FALSE(
        vorlLibrary::inList(QStringLiteral("a, b"), QStringLiteral("a, b, c"), QStringLiteral(", ")));
}

TEST(TextOperations, ContainsRegex) {
    // The (?m) lets ^ match after the line break; without it only the start of "line one" would be
    // tried.
    EXPECT_TRUE(
        vorlLibrary::containsRegex(QStringLiteral("line one\n  * item"), QStringLiteral("(?m)^\\s*\\*")));
    // Unlike contains, the pattern respects letter case unless it says otherwise.
    EXPECT_FALSE(vorlLibrary::containsRegex(QStringLiteral("Text"), QStringLiteral("text")));
    EXPECT_FALSE(vorlLibrary::containsRegex(QStringLiteral("a(b"), QStringLiteral("a(b")))
        << "invalid pattern";
}

TEST(TextOperations, AsTagAndInc) {
    EXPECT_EQ(vorlLibrary::asTag(QStringLiteral("table"), false), QStringLiteral("<table>"));
    EXPECT_EQ(vorlLibrary::asTag(QStringLiteral("table"), true), QStringLiteral("</table>"));

    qint32 n = 1;
    vorlLibrary::inc(n);
    EXPECT_EQ(n, 2);
    qint32 top = std::numeric_limits<qint32>::max();
    vorlLibrary::inc(top);
    // Wrapping from the highest value to the lowest is part of the expected result.
    EXPECT_EQ(top, std::numeric_limits<qint32>::min());
}

TEST(TextOperations, DictionaryKeysAsText) {
    QMap<QString, QVariant> prefs;
    prefs.insert(QStringLiteral("textsize"), 14);
    prefs.insert(QStringLiteral("Textfont"), QStringLiteral("Monaco"));
    prefs.insert(QStringLiteral("livewordcount"), true);
    EXPECT_EQ(vorlLibrary::getDictionaryKeysAsStringArray(prefs, false), QStringList(prefs.keys()));
    // Sorting respects letter case: "T" comes before "l". Ignoring case would put "livewordcount"
    // first.
    EXPECT_EQ(vorlLibrary::getDictionaryKeysAsStringArray(prefs, true),
              (QStringList{QStringLiteral("Textfont"), QStringLiteral("livewordcount"),
                           QStringLiteral("textsize")}));

    QHash<int, QString> numbered{{10, QStringLiteral("x")}, {2, QStringLiteral("y")}};
    // Number keys are sorted as text, so "10" precedes "2". A QHash has no fixed order, so only
    // the sorted form can be compared.
    EXPECT_EQ(vorlLibrary::getDictionaryKeysAsStringArray(numbered, true),
              (QStringList{QStringLiteral("10"), QStringLiteral("2")}));

    EXPECT_TRUE(vorlLibrary::getDictionaryKeysAsStringArray(QMap<QString, int>{}, true).isEmpty());
}

TEST(TextOperations, ConvertLineEndings) {
    // A CR LF pair counts as one break, so four characters become two.
    EXPECT_EQ(vorlLibrary::convertLineEndings(u"\r\n\r\n", u"\n"), QStringLiteral("\n\n"));
    // In the reverse order, LF and CR are two separate breaks.
    EXPECT_EQ(vorlLibrary::convertLineEndings(u"\n\r", u"\r\n"), QStringLiteral("\r\n\r\n"));
    EXPECT_EQ(vorlLibrary::convertLineEndings(u"a\r", u"\n"), QStringLiteral("a\n"));
    EXPECT_EQ(vorlLibrary::convertLineEndings(u"", u"\n"), QString());
}

} // namespace
