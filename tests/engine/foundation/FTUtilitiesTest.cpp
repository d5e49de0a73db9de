/*
 * Checks the free functions of FTUtilities: the id counter, the text forms of values, word
 * boundaries, cleaning of incoming text, file questions and text measuring. Measuring functions
 * take a measurer as their last argument, so most tests pass one with fixed widths and can expect
 * exact numbers; without it the program's own measurer is used. Two things outlive a single test,
 * the last id and the program's measurer. The first is put back after use, and the test of the
 * second copes with either starting state.
 */
#include "engine/foundation/FTUtilities.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTTextMeasurer.h"

#include "support/FixedWidthMeasurer.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <random>

using namespace FTUtilities;

namespace {

// The counter belongs to the whole process, so its state is saved and restored for the tests that
// follow. The checks in between do not end the test on failure, so the restoring line is still
// reached.
TEST(FTUtilitiesIds, RiseByOneAndWrapToOneAfterTheLargestInt32) {
    const int saved = peekLastID();
    setLastID(0);
    EXPECT_EQ(getNewID(), 1);
    EXPECT_EQ(getNewID(), 2);
    // From INT_MAX - 1 the next ids are INT_MAX, 1 and 2. The counter skips 0 and the negative
    // numbers, and since adding to INT_MAX is undefined for an int, the wrap has to be made
    // explicitly.
    setLastID(INT_MAX - 1);
    EXPECT_EQ(getNewID(), INT_MAX);
    EXPECT_EQ(getNewID(), 1);
    EXPECT_EQ(getNewID(), 2);
    setLastID(saved);
}

// The result is the product of length, scale and resolution, for example 2.0 × 1.5 × 144 = 432,
// with no rounding to whole pixels asked for.
TEST(FTUtilitiesLengths, InchesBecomePixels) {
    EXPECT_DOUBLE_EQ(getScaledLength(1.0, 1.0, 72.0), 72.0);
    EXPECT_DOUBLE_EQ(getScaledLength(0.5, 2.0, 72.0), 72.0);
    EXPECT_DOUBLE_EQ(getScaledLength(2.0, 1.5, 144.0), 432.0);
}

// Only the word true counts as true, in upper or lower case. Nothing is trimmed, so a blank before
// or after it makes the answer false, and so do 1 and yes.
TEST(FTUtilitiesCodecs, Booleans) {
    EXPECT_EQ(booleanToString(true), QStringLiteral("true"));
    EXPECT_EQ(booleanToString(false), QStringLiteral("false"));
    for (const char* text : {"true", "TRUE", "True", "tRuE"})
        EXPECT_TRUE(stringToBoolean(QString::fromLatin1(text))) << text;
    for (const char* text : {"", "false", "1", "yes", " true", "true "})
        EXPECT_FALSE(stringToBoolean(QString::fromLatin1(text))) << text;
}

TEST(FTUtilitiesCodecs, ColoursWriteThreeDecimalComponents) {
    EXPECT_EQ(colorToString(QColor(0, 255, 128)), QStringLiteral("0 255 128"));
    EXPECT_EQ(colorToString(QColor(255, 255, 255)), QStringLiteral("255 255 255"));
    // Qt's alpha is not the engine's: only red, green and blue travel.
    EXPECT_EQ(colorToString(QColor(1, 2, 3, 10)), QStringLiteral("1 2 3"));
}

// An empty first field, from an empty text or a leading blank, gives the fallback. Otherwise
// missing or unreadable fields become 0, extra ones are ignored and values are held to 0 to 255,
// so 300 -4 12 becomes 255, 0, 12. Two blanks enclose an empty field: 1, nothing, 2, 3 gives red
// 1, green 0, blue 2, and the 3 falls away.
TEST(FTUtilitiesCodecs, ColoursReadFieldsSplitAtSingleBlanks) {
    const QColor fallback(9, 8, 7);
    struct Case {
        const char* text;
        QColor want;
    } cases[] = {
        {"", fallback},
        {" 1 2 3", fallback},
        {"255", QColor(255, 0, 0)},
        {"10 20", QColor(10, 20, 0)},
        {"1  2 3", QColor(1, 0, 2)},
        {"0 255 128", QColor(0, 255, 128)},
        {"1 2 3 4", QColor(1, 2, 3)},
        {"x 5 y", QColor(0, 5, 0)},
        {"300 -4 12", QColor(255, 0, 12)},
    };
    for (const Case& c : cases) {
        const QColor got = stringToColor(QString::fromLatin1(c.text), fallback);
        EXPECT_EQ(got, c.want) << '"' << c.text << '"';
        EXPECT_EQ(got.alpha(), 255) << "colours read from text are opaque";
    }
}

// Written numbers must read back as exactly the same double, with no comma whatever the user's
// locale is, because documents move between machines.
TEST(FTUtilitiesCodecs, NumbersRoundTripInTheCLocale) {
    for (double value : {0.0, 0.1, 1.0 / 3.0, -2.5, 72.125, 1e-7, 123456789.25}) {
        const QString text = doubleToString(value);
        EXPECT_FALSE(text.contains(QLatin1Char(','))) << text.toStdString();
        EXPECT_EQ(stringToDouble(text), value) << text.toStdString();
    }
    // The text is the short form that still reads back exactly, without the trailing digits that a
    // fixed high precision would show.
    EXPECT_EQ(doubleToString(0.1), QStringLiteral("0.1"));
    // A number at the start is enough, and the rest is ignored. Text without one gives 0, while
    // the second argument is the answer for a missing text and for nan.
    EXPECT_EQ(stringToDouble(QStringLiteral("12abc")), 12.0);
    EXPECT_EQ(stringToDouble(QStringLiteral("abc")), 0.0);
    EXPECT_EQ(stringToDouble(QString(), 1.0), 1.0);
    EXPECT_EQ(stringToDouble(QStringLiteral("nan"), 1.0), 1.0);
    EXPECT_EQ(stringToInteger(QStringLiteral("-17")), -17);
    // Fractions are cut off, not rounded, and the next line shows that a number too large for an
    // int stops at INT_MAX.
    EXPECT_EQ(stringToInteger(QStringLiteral("3.9")), 3);
    EXPECT_EQ(stringToInteger(QStringLiteral("99999999999")), INT_MAX);
}

TEST(FTUtilitiesWords, Dividers) {
    // A null string and a string of several characters are not dividers either, so callers may
    // pass them without a check of their own.
    for (const QString& c : {QStringLiteral("'"), QStringLiteral("a"), QStringLiteral("7"),
                             QStringLiteral("é"), QString(), QStringLiteral("Zebra")})
        EXPECT_FALSE(isWordDivider(c)) << c.toStdString();
    for (const QString& c :
         {QStringLiteral(" "), QStringLiteral("_"), QStringLiteral("-"), QStringLiteral("@"),
          QStringLiteral("~"), QStringLiteral("\t"), QStringLiteral("\x7f"), QStringLiteral("[")})
        EXPECT_TRUE(isWordDivider(c)) << int(c.at(0).unicode());
    // Every unit against the rule as it reads: control characters, blank, ASCII punctuation and symbols
    // and DEL divide words, the apostrophe, letters, digits and everything above 127 do not.
    for (int unit = 0; unit <= 0xffff; ++unit) {
        // The loop counts in an int because a 16-bit counter would wrap from 0xffff to 0 and never
        // end.
        const QChar c(static_cast<char16_t>(unit));
        const bool divides = unit < 128 && unit != '\'' && !(unit >= '0' && unit <= '9') &&
                             !(unit >= 'A' && unit <= 'Z') && !(unit >= 'a' && unit <= 'z');
        // Stops at the first wrong unit, which avoids a flood of up to 65536 messages.
        ASSERT_EQ(isWordDivider(c), divides) << unit;
    }
}

// A word is an unbroken run of characters that are not dividers. In it's a_b the apostrophe joins
// and the underscore divides, which leaves it's, a and b. Neighbouring dividers, as in a--b, do
// not produce an empty word between them.
TEST(FTUtilitiesWords, CountWords) {
    const struct {
        const char16_t* text;
        int words;
    } cases[] = {{u"", 0},          {u"   ", 0},      {u"one", 1},
                 {u" one two ", 2}, {u"it's a_b", 3}, {u"\u5b57 \ud55c\uae00", 2},
                 {u"a--b", 2},      {u"x", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(countWords(QStringView(c.text)), c.words) << QString::fromUtf16(c.text).toStdString();
}

// Compares countWords with a plain loop over isWordDivider. The alphabet includes 0x8000, 0xd55c
// and 0xffff, which are negative when taken as signed 16-bit numbers, so a signed comparison would
// wrongly place them below the blank.
TEST(FTUtilitiesWords, CountWordsInLongTextsAgreesWithTheDividersEverywhere) {
    // Long texts are classed many characters at a time: every kind of character at every place of
    // texts that cross those blocks, the characters next to each class's edges among them.
    const char16_t alphabet[] = {u' ',    u'a',    u'z',  u'A',  u'Z',   u'0',   u'9',   u'\'',
                                 u'/',    u':',    u'@',  u'[',  u'`',   u'{',   u'&',   u'(',
                                 u'\x7f', u'\x80', u'\t', u'\r', 0x8000, 0xd55c, 0xffff, u'_'};
    // Counts a word at its first character, where a non-divider follows a divider. Starting as if
    // a divider came before the text lets a word at index 0 count.
    const auto reference = [](QStringView text) {
        int words = 0;
        bool afterDivider = true;
        for (const QChar c : text) {
            words += afterDivider && !isWordDivider(c);
            afterDivider = isWordDivider(c);
        }
        return words;
    };
    // A fixed seed makes every run use the same texts, so a failure can be repeated.
    std::mt19937 random(7);
    // 71 lengths with 40 texts each make 2840 comparisons, from the empty text up to 70
    // characters.
    for (int length = 0; length <= 70; ++length) {
        for (int round = 0; round < 40; ++round) {
            QString text;
            for (int i = 0; i < length; ++i)
                text += QChar(alphabet[random() % std::size(alphabet)]);
            ASSERT_EQ(countWords(text), reference(text)) << text.toStdString();
        }
    }
    // A word running across every block, and one after a long run of dividers.
    EXPECT_EQ(countWords(QString(100, u'w')), 1);
    EXPECT_EQ(countWords(QString(37, u' ') + QStringLiteral("x")), 1);
    // 16 + 1 + 15 = 32 characters, with the only divider at index 16, right after a full run of
    // 16.
    EXPECT_EQ(countWords(QString(16, u'w') + QStringLiteral(" ") + QString(15, u'w')), 2);
}

// Positions count from 1: in hello world the first word is 1 to 5, the blank 6 and the second word
// 7 to 11. Forward gives the word's last character and backward its first. Starting on the blank,
// the search ends at once and answers with the neighbour on the other side, 5 for forward and 7
// for backward. The end of the text closes a word as a divider does.
TEST(FTUtilitiesWords, EndOfWord) {
    const QString text = QStringLiteral("hello world");
    struct Case {
        QString text;
        int start;
        bool forward;
        int want;
    } cases[] = {
        {text, 1, true, 5},
        {text, 9, false, 7},
        {text, 6, true, 5},
        {text, 6, false, 7},
        {text, 7, true, 11},
        {text, 4, false, 1},
        {QStringLiteral("hello"), 3, true, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findEndOfWord(c.text, c.start, c.forward), c.want)
            << c.text.toStdString() << " from " << c.start << (c.forward ? " forward" : " backward");
}

// The flag picks the target, -1 for true and 1 for false. A level already at its target goes back
// to 0; any other goes straight there, so 1 with true becomes -1 without stopping at 0.
TEST(FTUtilitiesScript, FlipScriptLevel) {
    EXPECT_EQ(flipScriptLevel(0, true), -1);
    EXPECT_EQ(flipScriptLevel(1, true), -1);
    EXPECT_EQ(flipScriptLevel(-1, true), 0);
    EXPECT_EQ(flipScriptLevel(0, false), 1);
    EXPECT_EQ(flipScriptLevel(-1, false), 1);
    EXPECT_EQ(flipScriptLevel(1, false), 0);
}

// CR is the only line end that remains. CR LF becomes a single CR, a lone LF becomes a CR, tabs
// stay and the other control characters in the sample disappear.
TEST(FTUtilitiesText, PrepareTextNormalisesLineEndsAndDropsControlCharacters) {
    const QString in = QStringLiteral("a\r\nb\nc\rd") + QChar(1) + QStringLiteral("e") + QChar(2) +
                       QStringLiteral("f\tg") + QChar(0x0B) + QChar(0x0C) + QChar(0x1F) + QStringLiteral("h");
    EXPECT_EQ(prepareText(in), QStringLiteral("a\rb\rc\rdef\tgh"));
    EXPECT_EQ(prepareText(QStringLiteral("\r\n\r\n")), QStringLiteral("\r\r"));
    EXPECT_EQ(prepareText(QStringLiteral("ünï")), QStringLiteral("ünï"));
}

// Puts the changes at the start, at the end and next to each other, and includes texts that need
// none. Only CR followed by LF is a pair: CR CR LF gives two line ends, and LF CR also gives two,
// because that order does not merge.
TEST(FTUtilitiesText, PrepareTextChangesOnlyWhatItMustWhereverItStands) {
    struct Case {
        QString in, out;
    };
    const QString cr(QChar(13));
    for (const Case& c : {
             Case{QString(), QString()},
             Case{QStringLiteral("a\rb\rc"), QStringLiteral("a\rb\rc")},
             Case{QStringLiteral("tab\tand\r"), QStringLiteral("tab\tand\r")},
             Case{QStringLiteral("\r"), cr},
             Case{QStringLiteral("abc\r\n"), QStringLiteral("abc\r")},
             Case{QStringLiteral("\n"), cr},
             Case{QStringLiteral("\r\nabc"), QStringLiteral("\rabc")},
             Case{QStringLiteral("abc") + QChar(0), QStringLiteral("abc")},
             Case{QChar(1) + QStringLiteral("abc"), QStringLiteral("abc")},
             Case{QStringLiteral("a\r\r\nb\n\rc"), QStringLiteral("a\r\rb\r\rc")},
         }) {
        const QString out = prepareText(c.in);
        EXPECT_EQ(out, c.out) << c.in.toStdString();
        EXPECT_EQ(out.isEmpty(), c.out.isEmpty());
    }
}

TEST(FTUtilitiesText, ControlCharactersAreFoundWhereverTheyStandInALongText) {
    // Long texts are looked through several characters at a time; the highest and lowest characters
    // that are not control characters are never taken for one.
    const QString filler = QString(20, QChar(0xffff)) + QString(20, QChar(0x8000)) + QStringLiteral(" ") +
                           QString(19, QChar(0xd55c));
    for (const char16_t control : {u'\0', u'\t', u'\n', u'\r', u'\x1f'}) {
        for (qsizetype at = 0; at < filler.size(); ++at) {
            SCOPED_TRACE(testing::Message() << "code " << int(control) << " at " << at);
            QString text = filler;
            text[at] = QChar(control);
            EXPECT_EQ(findControlCharacter(text), at);
            // The start index is included in the search, so beginning one further on must miss the
            // character. Not found is reported as the length of the text, and for the last place
            // the search begins exactly at that length.
            EXPECT_EQ(findControlCharacter(text, at + 1), text.size());
            EXPECT_EQ(findControlCharacter(text, at), at);
            // Builds the expected text by hand: a tab stays, CR and LF both become CR, and the
            // other two codes are taken out, which leaves 59 characters.
            QString prepared = filler;
            if (control == u'\t' || control == u'\r' || control == u'\n')
                prepared[at] = control == u'\t' ? QChar(u'\t') : QChar(u'\r');
            else
                prepared.remove(at, 1);
            EXPECT_EQ(prepareText(text), prepared);
            // The control code itself is the index into the counts. Only a removed character is
            // counted, so tab, CR and LF give 0.
            EXPECT_EQ(countRemovedControlCharacters(text)[control], prepared.size() < text.size() ? 1 : 0);
        }
    }
    EXPECT_EQ(findControlCharacter(filler), filler.size());
    // A CR LF split between two looks is one paragraph end.
    const QString split = QStringLiteral("abcdefg\r\nabcdefghijklmn\r\nx");
    EXPECT_EQ(prepareText(split), QStringLiteral("abcdefg\rabcdefghijklmn\rx"));
}

TEST(FTUtilitiesText, TheCountOfRemovedControlCharactersIsWhatPrepareTextRemoves) {
    // Holds each of the 32 codes two to four times in a row, followed by an x, so runs of a code
    // are covered as well as single ones.
    QString every;
    for (char16_t code = 0; code < 32; ++code)
        every += QChar(code) + QString(code % 3 + 1, QChar(code)) + QStringLiteral("x");
    for (const QString& text :
         {every, QStringLiteral("a\r\nb\tc"), QString(), QStringLiteral("\f\f\x1b[0m")}) {
        const std::array<qsizetype, 32> counts = countRemovedControlCharacters(text);
        const QString prepared = prepareText(text);
        for (char16_t code = 0; code < 32; ++code) {
            // Line ends cannot be checked by subtracting: prepareText turns LF into CR and merges
            // pairs, so their numbers change although no line end is lost.
            if (code == u'\r' || code == u'\n')
                continue;
            EXPECT_EQ(counts[code], text.count(QChar(code)) - prepared.count(QChar(code)))
                << "code " << int(code) << " in " << text.toStdString();
        }
        // Line ends and tabs are kept or converted, never reported as removed.
        EXPECT_EQ(counts[u'\r'] + counts[u'\n'] + counts[u'\t'], 0);
    }
    // The form feeds are counted under their own code, apart from the escape character next to
    // them. The visible [0m is ordinary text.
    EXPECT_EQ(countRemovedControlCharacters(QStringLiteral("\f\f\x1b[0m"))[0x0C], 2);
}

// The suffix is what follows the last dot, without the dot. A leading dot counts like any other,
// and with no dot or nothing after it the result is empty.
TEST(FTUtilitiesFiles, Suffix) {
    EXPECT_EQ(getSuffix(QStringLiteral("archive.tar.gz")), QStringLiteral("gz"));
    EXPECT_EQ(getSuffix(QStringLiteral(".profile")), QStringLiteral("profile"));
    EXPECT_EQ(getSuffix(QStringLiteral("README")), QString());
    EXPECT_EQ(getSuffix(QStringLiteral("name.")), QString());
}

// QTemporaryDir deletes the folder with its files when the fixture is destroyed, so the tests need
// no clean-up.
class FileTypeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString makeFile(const QString& name, const QByteArray& content = "x") {
        const QString path = dir.filePath(name);
        // The file is closed when this local goes out of scope, so its content is on disk before
        // the caller reads the path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
};

// An extension has to match as a whole and in any case. ng and jp are parts of picture extensions
// and must fail, and in a.png.md only the last part counts.
TEST_F(FileTypeTest, ExtensionsMatchWholeNotAsParts) {
    struct Case {
        const char* name;
        bool picture;
        bool text;
    } cases[] = {
        {"a.PNG", true, false}, {"a.tif", true, false}, {"a.tiff", true, false}, {"a.jpeg", true, false},
        {"a.ng", false, false}, {"a.jp", false, false}, {"a.t", false, false},   {"a.rtf", false, true},
        {"a.Txt", false, true}, {"a.ht", false, false}, {"noext", false, false}, {"a.png.md", false, false},
    };
    for (const Case& c : cases) {
        // The files are really created, because a missing file is answered with false whatever its
        // name says.
        const QString path = makeFile(QString::fromLatin1(c.name));
        EXPECT_EQ(isPictureFile(path), c.picture) << c.name;
        EXPECT_EQ(isTextfile(path), c.text) << c.name;
    }
    EXPECT_FALSE(isPictureFile(dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_FALSE(isTextfile(QString()));
    // ExtractExtension gives nothing for a file that does not exist, whereas getSuffix works from
    // the bare name.
    EXPECT_EQ(ExtractExtension(dir.filePath(QStringLiteral("missing.png"))), QString());
}

TEST_F(FileTypeTest, ReadTextFileReadsUtf8AndLeavesTextAloneOnFailure) {
    const QString path = makeFile(QStringLiteral("t.txt"), QStringLiteral("Grüße\n").toUtf8());
    // The old text shows whether a call wrote to its argument: success replaces it, and both
    // failures below must leave it as it was.
    QString text = QStringLiteral("old");
    EXPECT_TRUE(readTextFile(path, text));
    EXPECT_EQ(text, QStringLiteral("Grüße\n"));

    text = QStringLiteral("old");
    EXPECT_FALSE(readTextFile(QString(), text));
    EXPECT_FALSE(readTextFile(dir.filePath(QStringLiteral("missing.txt")), text));
    EXPECT_EQ(text, QStringLiteral("old"));
}

// Records what it is asked, so that a test can see every setting a measurement depends on.
class RecordingMeasurer : public FixedWidthMeasurer {
public:
    // Mutable because height is const in the interface and still has to record its argument.
    mutable std::vector<FTFontDescription> asked;

    double height(const FTFontDescription& font, double scale) const override {
        asked.push_back(font);
        // Passes on to the fixed-width result, so recording does not change what is measured.
        return FixedWidthMeasurer::height(font, scale);
    }
};

// Measures a bold italic font first and then the same family and size by name only. The second
// request must be plain, so no style may linger from the first call.
TEST(FTUtilitiesMeasuring, FontNameHeightIsPlainWhateverWasMeasuredBefore) {
    RecordingMeasurer measurer;
    const FTFontDescription boldItalic{QStringLiteral("Serif"), 20, true, true};
    getStringHeight(boldItalic, 1.0, &measurer);
    getStringHeight(QStringLiteral("Serif"), 20, 1.0, &measurer);
    // Ends the test before the entries are indexed, and also holds each call to one height
    // request.
    ASSERT_EQ(measurer.asked.size(), 2u);
    EXPECT_TRUE(measurer.asked[0].bold);
    EXPECT_FALSE(measurer.asked[1].bold);
    EXPECT_FALSE(measurer.asked[1].italic);
}

// The overloads scale at different points. With a font description the ascent is measured at size
// 12 and then scaled; with a name and size the font size is scaled first, 12 × 1.5 = 18. Heights
// differ in type too: the description gives 18.0 unrounded as a double, the name a whole number.
TEST(FTUtilitiesMeasuring, FixedWidthResultsFollowTheRoundingRules) {
    FixedWidthMeasurer fixed;
    const FTFontDescription font{QStringLiteral("Monaco"), 12, false, false};
    EXPECT_EQ(getStringAscent(font, 1.0, &fixed), 9);
    EXPECT_EQ(getStringAscent(font, 1.5, &fixed), 13);                         // 9 × 1.5, truncated
    EXPECT_EQ(getStringAscent(QStringLiteral("Monaco"), 12, 1.5, &fixed), 13); // at size 18
    EXPECT_DOUBLE_EQ(getStringHeight(font, 1.5, &fixed), 18.0);
    EXPECT_EQ(getStringHeight(QStringLiteral("Monaco"), 13, 1.5, &fixed), 19); // 19.5 truncated
    // Three characters of 10 each at scale 1. The width grows with the scale and is rounded down
    // to a whole number.
    EXPECT_DOUBLE_EQ(getStringWidth(QStringLiteral("abc"), font, 1.0, &fixed), 30.0);
    EXPECT_DOUBLE_EQ(getStringWidth(QStringLiteral("abc"), font, 2.0, &fixed), 60.0);
    EXPECT_DOUBLE_EQ(getStringWidth(QStringLiteral("abc"), font, 0.33, &fixed), 9.0); // 9.9 rounded down
}

// Real glyph widths depend on the installed fonts, so the checks compare results with each other
// or with wide bounds and do not expect exact values.
TEST(FTUtilitiesMeasuring, FontMetricsMeasurerMeasuresInstalledFonts) {
    FTFontMetricsMeasurer metrics;
    const FTFontDescription font{QStringLiteral("DejaVu Sans"), 12, false, false};
    const double narrow = getStringWidth(QStringLiteral("iii"), font, 1.0, &metrics);
    const double wide = getStringWidth(QStringLiteral("WWW"), font, 1.0, &metrics);
    EXPECT_GT(narrow, 0.0);
    EXPECT_GT(wide, narrow);
    // The width at scale 1 is rounded down before it is doubled here, which can double the lost
    // fraction, so a few pixels of difference are allowed.
    EXPECT_NEAR(getStringWidth(QStringLiteral("WWW"), font, 2.0, &metrics), 2 * wide, 3.0);
    const double ascent = metrics.ascent(font, 1.0);
    EXPECT_GT(ascent, 6.0);
    EXPECT_LT(ascent, 18.0); // a 12-point font at 72 per inch, whatever the screen says
    // Height is ascent plus descent, with no extra line gap added.
    EXPECT_DOUBLE_EQ(metrics.height(font, 1.0), ascent + metrics.descent(font, 1.0));
    const FTFontDescription bold{QStringLiteral("DejaVu Sans"), 12, true, false};
    // Equality is allowed, as a bold face need not be wider after rounding.
    EXPECT_GE(getStringWidth(QStringLiteral("WWW"), bold, 1.0, &metrics), wide);
}

TEST(FTUtilitiesMeasuring, WithoutAMeasurerTheProgramOneIsUsed) {
    // An earlier test or the test program itself may already have set up the measurer, so the
    // exception is checked only when there is none. After initialize it stays in place for the
    // tests that run later.
    const bool had = FTTextMeasurer::hasProgram();
    if (!had) {
        EXPECT_THROW(FTTextMeasurer::program(), FTNilObjectError);
        initialize();
    }
    ASSERT_TRUE(FTTextMeasurer::hasProgram());
    // Keeps the address, because a second initialize must leave the same object in use and
    // references to it valid.
    const FTTextMeasurer* before = &FTTextMeasurer::program();
    initialize(); // later calls change nothing
    EXPECT_EQ(&FTTextMeasurer::program(), before);
    EXPECT_GT(getStringWidth(QStringLiteral("abc"), FTFontDescription{QStringLiteral("Monaco"), 12}, 1.0),
              0.0);
}

// The answers depend on the machine, so only their range is checked. Starting at -1 makes the test
// fail if one of the three version numbers is never written.
TEST(FTUtilitiesSystem, Questions) {
    EXPECT_GT(getDoubleClickTime(), 0);
    int major = -1, minor = -1, maintenance = -1;
    getMacSystemVersion(major, minor, maintenance);
    EXPECT_GE(major, 0);
    EXPECT_GE(minor, 0);
    EXPECT_GE(maintenance, 0);
}

} // namespace
