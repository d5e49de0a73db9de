/*
 * Builds FTFontLayout from a font's raw tables and a choice of languages, then asks it glyph by
 * glyph whether shaping may change the glyph. The tables reach it through a reader function, so
 * one test passes a font's own tables and another damages a single table on the way. Glyphs are
 * looked up through QRawFont, which ties each expectation to a character. Two further tests need
 * no font: they ask the static functions which characters shaping keeps and which language systems
 * a locale name selects.
 */
#include "engine/foundation/FTFontLayout.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

// Which glyphs a font's layout tables let shaping change: a text of the others measures as its characters'
// advances add up without being shaped, so a rule missed here would give wrong widths.

namespace {

// The environment variable, when set, replaces the directory compiled in as the default.
QString testData(const char* name) {
    return qEnvironmentVariable("QUORVEL_TEST_DATA", QStringLiteral(QUORVEL_DEFAULT_TEST_DATA)) +
           QLatin1Char('/') + QString::fromLatin1(name);
}

// Packs four characters with the first in the highest byte, so "GSUB" gives 0x47535542. The step
// through uint8_t keeps a char above 127 from spreading its sign bit over the other bytes. Exactly
// four characters are read, which is why shorter tags are padded with blanks, as in "ENG ".
std::uint32_t tagOf(const char* name) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

// Undoes tagOf. The length is passed because the local array has no terminating zero; QByteArray
// adds its own, so constData() can serve as a C string.
QByteArray tagName(std::uint32_t tag) {
    const char name[4] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
    return QByteArray(name, 4);
}

// Returns 0, the index fonts keep for a missing glyph, when the string yields none. Callers have
// to rule that value out before trusting an answer about the glyph.
quint32 glyphOf(const QRawFont& font, char32_t code) {
    const QString text = QString::fromUcs4(&code, 1);
    QList<quint32> glyphs = font.glyphIndexesForString(text);
    return glyphs.isEmpty() ? 0 : glyphs.front();
}

// The font is captured by value, so the reader stays usable after the caller's QRawFont is gone.
// The temporary from tagName lives until fontTable returns, which keeps the pointer valid during
// the call.
FTFontLayout::TableReader tablesOf(const QRawFont& font) {
    return [font](std::uint32_t tag) { return font.fontTable(tagName(tag).constData()); };
}

FTFontLayout::Languages defaults() {
    FTFontLayout::Languages languages;
    languages.every = false;
    return languages;
}

// The probe font (see make-probe-fonts.py) holds a rule of each kind the text engine may apply.
TEST(FTFontLayoutTest, TheGlyphsARuleStartsAtChangeAndNoOthers) {
    const QRawFont font(testData("probe-layout.ttf"), 20);
    ASSERT_TRUE(font.isValid());
    struct Case {
        const char* what;
        char32_t character;
        bool changes;
        // Differs from the column before it only in the row for 'k', whose rule belongs to one
        // language's system.
        bool changesInEveryLanguage;
    };
    const Case cases[] = {
        {"the first glyph of a kerned pair", U'A', true, true},
        {"the second glyph of a kerned pair", U'V', false, false},
        {"the first glyph of a pair in the kerning table of the first layout system", U'T', true, true},
        {"the first glyph of a ligature", U'f', true, true},
        {"a glyph of a feature the text engine does not turn on", U'a', false, false},
        {"a glyph whose contextual form needs a mark after it", U'x', false, false},
        {"a glyph whose contextual form needs a letter after it", U'y', true, true},
        {"a glyph substituted behind an extension lookup", U'g', true, true},
        {"a glyph substituted in another language's system alone", U'k', false, true},
        {"a base a mark attaches to", U'w', false, false},
        {"a spacing character classed as a mark", U'^', true, true},
        {"a glyph no rule names", U'z', false, false},
        {"the blank", U' ', false, false},
    };
    const FTFontLayout layout(tablesOf(font), defaults());
    FTFontLayout::Languages every;
    every.every = true;
    const FTFontLayout everyLanguage(tablesOf(font), every);
    // Without this check a layout that gave up on the tables would answer true for each glyph, and
    // the rows expecting true would pass for the wrong reason.
    ASSERT_FALSE(layout.changesEverything());
    for (const Case& c : cases) {
        const quint32 glyph = glyphOf(font, c.character);
        // A character the font lacks would turn the row into a question about glyph 0, and a row
        // expecting false could then pass while testing nothing.
        ASSERT_NE(glyph, 0u) << c.what;
        EXPECT_EQ(layout.changes(glyph), c.changes) << c.what;
        EXPECT_EQ(everyLanguage.changes(glyph), c.changesInEveryLanguage) << c.what << ", in every language";
    }
    // The base 'w' counts as unchanged above, so it is the mark's own glyph that has to flag a
    // text in which the two meet.
    EXPECT_TRUE(layout.changes(glyphOf(font, U'\u0301'))) << "a mark";
}

// A table that cannot be read whole, or the tables of the other layout system, leave nothing known.
TEST(FTFontLayoutTest, TablesItCannotReadChangeEveryGlyph) {
    const QRawFont font(testData("probe-layout.ttf"), 20);
    ASSERT_TRUE(font.isValid());
    // With intact tables 'z' is unchanged, as the test above shows, so a true answer here comes
    // from the damaged table.
    const quint32 plain = glyphOf(font, U'z');
    struct Case {
        const char* what;
        // Gets the tag and the font's real bytes and returns what the layout will read. Each case
        // alters one table and passes the others through.
        std::function<QByteArray(std::uint32_t, const QByteArray&)> table;
    };
    const Case cases[] = {
        {"a substitution table cut short",
         [](std::uint32_t tag, const QByteArray& bytes) {
             return tag == tagOf("GSUB") ? bytes.left(bytes.size() / 2) : bytes;
         }},
        {"a positioning table cut inside its header",
         [](std::uint32_t tag, const QByteArray& bytes) {
             // Six bytes hold the version and the first offset; the offsets of the features and
             // lookups are cut away.
             return tag == tagOf("GPOS") ? bytes.left(6) : bytes;
         }},
        {"a kerning table of a later version",
         [](std::uint32_t tag, const QByteArray& bytes) {
             QByteArray out = bytes;
             // The version is a big-endian 16-bit number at the start, so setting byte 1 turns
             // version 0 into 1. The size test keeps the index in range when the font gives no
             // such table.
             if (tag == tagOf("kern") && out.size() > 2)
                 out[1] = 1;
             return out;
         }},
        {"a glyph definition table cut short",
         [](std::uint32_t tag, const QByteArray& bytes) {
             return tag == tagOf("GDEF") ? bytes.left(8) : bytes;
         }},
        {"a table of the other layout system",
         [](std::uint32_t tag, const QByteArray& bytes) {
             // The explicit length keeps the zero bytes; taken as a C string, the literal would
             // end at its first byte.
             return tag == tagOf("morx") ? QByteArray("\0\2\0\0", 4) : bytes;
         }},
        {"no glyph count",
         [](std::uint32_t tag, const QByteArray& bytes) {
             // An empty array is also what QRawFont returns for a table the font does not have.
             return tag == tagOf("maxp") ? QByteArray() : bytes;
         }},
    };
    for (const Case& c : cases) {
        // The reader refers to c and font, both of which outlive the layout built in this pass of
        // the loop.
        const FTFontLayout layout(
            [&](std::uint32_t tag) { return c.table(tag, font.fontTable(tagName(tag).constData())); },
            defaults());
        EXPECT_TRUE(layout.changesEverything()) << c.what;
        EXPECT_TRUE(layout.changes(plain)) << c.what;
    }
}

// In the installed fonts: a proportional font kerns, the fixed-pitch one that the editor draws in changes no
// Latin letter, and the CJK font draws Hangul syllables as they are.
TEST(FTFontLayoutTest, InstalledFontsChangeWhatTheyKernAndJoin) {
    struct Case {
        const char* family;
        const char* text;
        // True asks for at least one changed glyph in the text, false for none at all.
        bool changes;
    };
    const Case cases[] = {
        {"DejaVu Sans", "AVTo", true},
        {"DejaVu Sans Mono", "Plain ASCII text with ij, (1234) and \"%s\".", false},
        {"Noto Sans Mono CJK KR", "한국어 문장입니다 파일을 읽을 수 없음", false},
        {"P052", "f", true},
    };
    for (const Case& c : cases) {
        const QRawFont font = QRawFont::fromFont(QFont(QString::fromLatin1(c.family)), QFontDatabase::Any);
        ASSERT_TRUE(font.isValid()) << c.family;
        // Font matching silently substitutes another family when the one asked for is not
        // installed, and the row would then judge the wrong font.
        ASSERT_EQ(font.familyName(), QString::fromLatin1(c.family));
        const FTFontLayout layout(tablesOf(font), defaults());
        bool changed = false;
        for (const quint32 glyph : font.glyphIndexesForString(QString::fromUtf8(c.text)))
            changed = changed || layout.changes(glyph);
        EXPECT_EQ(changed, c.changes) << c.family << ": " << c.text;
    }
}

TEST(FTFontLayoutTest, CharactersShapingKeepsAsTheyAre) {
    struct Case {
        const char* what;
        char32_t character;
        bool kept;
    };
    // Hangul shows where the line runs: the composed syllable is kept although Unicode decomposes
    // it too, while a single conjoining jamo is not, and neither is U+00E9 with its accent.
    const Case cases[] = {
        {"a Latin letter", U'a', true},
        {"a blank", U' ', true},
        {"a digit", U'7', true},
        {"a quotation mark", U'\u201C', true},
        {"a Hangul syllable", U'\uD55C', true},
        {"a unified ideograph", U'\u6F22', true},
        {"a fullwidth letter", U'\uFF21', true},
        {"a letter with a canonical decomposition", U'\u00E9', false},
        {"a combining mark", U'\u0301', false},
        {"a conjoining jamo", U'\u1100', false},
        {"the Hangul filler", U'\u3164', false},
        {"a control", U'\t', false},
        {"a joiner", U'\u200D', false},
        {"an Arabic letter", U'\u0628', false},
        {"a Devanagari letter", U'\u0915', false},
        {"a pictograph", U'\U0001F600', false},
        {"the object replacement character", U'\uFFFC', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FTFontLayout::keptAsItIs(c.character), c.kept) << c.what;
}

TEST(FTFontLayoutTest, TheLanguageSystemsOfALocale) {
    struct Case {
        const char* locale;
        bool every;
        std::vector<std::uint32_t> tags;
    };
    // Encoding and modifier do not disturb the lookup, as ".eucJP" and "@radical" show. A Chinese
    // locale selects four tags, not just the one of its region, and German falls back to taking
    // every language's rules.
    const Case cases[] = {
        {"C", false, {}},
        {"C.UTF-8", false, {}},
        {"POSIX", false, {}},
        {"en_US.UTF-8", false, {tagOf("ENG ")}},
        {"ko_KR.UTF-8", false, {tagOf("KOR ")}},
        {"ja_JP.eucJP", false, {tagOf("JAN ")}},
        {"zh_TW.UTF-8@radical", false, {tagOf("ZHS "), tagOf("ZHT "), tagOf("ZHH "), tagOf("ZHTM")}},
        {"de_DE.UTF-8", true, {}},
    };
    for (const Case& c : cases) {
        const FTFontLayout::Languages languages = FTFontLayout::languageOf(c.locale);
        EXPECT_EQ(languages.every, c.every) << c.locale;
        // When every language counts, the tags are left unchecked. Otherwise the vectors must
        // agree in order as well as content.
        if (!c.every) {
            EXPECT_EQ(languages.tags, c.tags) << c.locale;
        }
    }
}

} // namespace
