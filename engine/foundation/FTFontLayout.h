#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QFontEngine;

// What the text engine's shaping may do to the glyphs of one font face, read once from its layout tables:
// which glyphs a substitution, a ligature, a contextual form, a kerned pair or an attached mark may
// replace, join or move, or give another advance than their own. A stretch of text in the face none of
// whose glyphs is among them, made of characters that shaping keeps as they are, is shaped into one glyph
// a character at the characters' own advances, so that it measures as those add up without being shaped.
//
// A rule counts from the glyph it starts at: every glyph it may change lies at most a rule's length from
// there. Only the features the text engine turns on by itself for horizontal text count (the common ones,
// kerning, and those of the scripts' own shapers), in the default language system of every script and in
// those of the language the program runs in (every one where that is a language this reader does not know
// the systems of). A rule that needs a mark (which such a stretch never holds) never starts. A table this
// reader cannot read, or the tables of the other layout system (morx and its kin), make every glyph count.
class FTFontLayout {
public:
    // The face's table of that tag (as 'GSUB'), empty where it has none.
    using TableReader = std::function<QByteArray(std::uint32_t tag)>;
    // The OpenType language systems that count besides each script's default: those of `tags`, or every one.
    struct Languages {
        bool every = true;
        std::vector<std::uint32_t> tags;
    };

    FTFontLayout(const TableReader& table, const Languages& languages);

    // Whether shaping may change the glyph, or a rule may start at it.
    bool changes(std::uint32_t glyph) const {
        return everything || glyph >= changed.size() || changed[glyph];
    }
    // Whether it changes every glyph: nothing in the face is known to stay as it is.
    bool changesEverything() const { return everything; }

    // Whether the text engine shapes the character as it is, one glyph of its own, in every text of such
    // characters: a letter, digit, punctuation mark, symbol or blank of a script whose shaper moves nothing
    // by itself (Latin, Greek, Cyrillic, Armenian, Georgian, Han, Hangul syllables, kana, bopomofo, and the
    // characters common to all), that no canonical decomposition splits and that draws something.
    static bool keptAsItIs(char32_t code);
    // The language systems of the language the program runs in (its locale's, as the text engine takes it).
    static Languages runningLanguage();
    // Those of a locale's name ("ko_KR.UTF-8"): its language's, none for the C locale, every one for a
    // language whose systems this reader does not know.
    static Languages languageOf(const char* locale);
    // The layout of the face a font engine of the text engine draws with, read once for each face.
    static std::shared_ptr<const FTFontLayout> of(QFontEngine& engine);

private:
    bool everything = false;
    std::vector<bool> changed;
};
