#include "engine/foundation/FTFontLayout.h"

#include "engine/foundation/QtPrivateFence.h"

#include <QChar>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QtGui/private/qfontengine_p.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <initializer_list>

namespace {

constexpr std::uint32_t tag(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

// The features the text engine turns on by itself for horizontal text: those of every text, kerning and
// the other positioning, and those the shapers of the scripts add (Arabic and its kin, the Indic scripts,
// Hangul jamo), with the ones it keeps for fractions and random alternates.
bool appliedByItself(std::uint32_t feature) {
    static const std::uint32_t features[] = {
        tag("abvf"), tag("abvm"), tag("abvs"), tag("akhn"), tag("blwf"), tag("blwm"), tag("blws"),
        tag("calt"), tag("ccmp"), tag("cfar"), tag("cjct"), tag("clig"), tag("curs"), tag("dist"),
        tag("dnom"), tag("fin2"), tag("fin3"), tag("fina"), tag("frac"), tag("half"), tag("haln"),
        tag("init"), tag("isol"), tag("kern"), tag("liga"), tag("ljmo"), tag("locl"), tag("ltra"),
        tag("ltrm"), tag("mark"), tag("med2"), tag("medi"), tag("mkmk"), tag("mset"), tag("nukt"),
        tag("numr"), tag("pref"), tag("pres"), tag("pstf"), tag("psts"), tag("rand"), tag("rclt"),
        tag("rkrf"), tag("rlig"), tag("rphf"), tag("rtla"), tag("rtlm"), tag("rvrn"), tag("stch"),
        tag("tjmo"), tag("trak"), tag("vatu"), tag("vjmo"), tag("Harf"), tag("HARF"), tag("Buzz"),
        tag("BUZZ")};
    return std::find(std::begin(features), std::end(features), feature) != std::end(features);
}

// Reading a table: every read is checked against its end, and one that falls outside it marks the table
// as unreadable (reads then give 0).
class Table {
public:
    explicit Table(const QByteArray& bytes) : bytes(bytes) {}

    bool failed() const { return broken; }
    std::uint16_t u16(std::size_t at) {
        if (at + 2 > static_cast<std::size_t>(bytes.size()) || at + 2 < at) {
            broken = true;
            return 0;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
        return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
    }
    std::int16_t s16(std::size_t at) { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) { return std::uint32_t(u16(at)) << 16 | u16(at + 2); }
    std::size_t size() const { return static_cast<std::size_t>(bytes.size()); }

private:
    const QByteArray& bytes;
    bool broken = false;
};

// Reads the layout of one face into `changed` (or gives up: `everything`).
class Reader {
public:
    Reader(std::size_t glyphs, std::vector<bool>& changed, std::vector<bool>& marks)
        : glyphs(glyphs), changed(changed), marks(marks) {}

    // A glyph a text of characters that shaping keeps as they are may hold (plainGlyphs), not a mark.
    bool plain(std::uint32_t glyph) const { return glyph < glyphs && !marks[glyph] && plainGlyphs[glyph]; }

    // The glyphs of the characters that shaping keeps as they are, from the character map; every glyph
    // where the map cannot be read.
    void plainCharacters(const QByteArray& bytes) {
        plainGlyphs.assign(glyphs, false);
        if (!characterMap(bytes))
            plainGlyphs.assign(glyphs, true);
    }

    // The glyphs of a coverage table, in coverage order (the index a rule set is found by).
    template <class Visit> bool eachCovered(Table& t, std::size_t at, Visit visit) {
        const std::uint16_t format = t.u16(at);
        if (format == 1) {
            const std::uint16_t count = t.u16(at + 2);
            for (std::uint32_t i = 0; i < count && !t.failed(); ++i)
                visit(t.u16(at + 4 + 2 * i), i);
        } else if (format == 2) {
            const std::uint16_t ranges = t.u16(at + 2);
            for (std::uint32_t r = 0; r < ranges && !t.failed(); ++r) {
                const std::size_t record = at + 4 + 6 * r;
                const std::uint32_t first = t.u16(record);
                const std::uint32_t last = t.u16(record + 2);
                const std::uint32_t index = t.u16(record + 4);
                for (std::uint32_t g = first; g <= last && !t.failed(); ++g)
                    visit(g, index + (g - first));
            }
        } else {
            return false;
        }
        return !t.failed();
    }

    // Whether a plain glyph is covered.
    bool coversPlain(Table& t, std::size_t at) {
        bool found = false;
        if (!eachCovered(t, at, [&](std::uint32_t g, std::uint32_t) { found = found || plain(g); }))
            return true;
        return found;
    }

    // Marks every plain glyph covered as changed.
    bool markCovered(Table& t, std::size_t at) {
        return eachCovered(t, at, [&](std::uint32_t g, std::uint32_t) {
            if (plain(g))
                changed[g] = true;
        });
    }

    // The class a class definition table (at `at`, 0 for none) gives a glyph (0 for one it does not list).
    std::uint16_t classOf(Table& t, std::size_t at, std::uint32_t glyph) {
        if (at == 0)
            return 0;
        const std::uint16_t format = t.u16(at);
        if (format == 1) {
            const std::uint32_t first = t.u16(at + 2);
            const std::uint16_t count = t.u16(at + 4);
            return glyph >= first && glyph - first < count ? t.u16(at + 6 + 2 * (glyph - first)) : 0;
        }
        if (format == 2) {
            const std::uint16_t ranges = t.u16(at + 2);
            for (std::uint32_t r = 0; r < ranges && !t.failed(); ++r) {
                const std::size_t record = at + 4 + 6 * r;
                if (glyph >= t.u16(record) && glyph <= t.u16(record + 2))
                    return t.u16(record + 4);
            }
        }
        return 0;
    }

    // Whether a class of a class definition table holds a plain glyph. Class 0 (the glyphs it does not
    // list) is taken to.
    bool classHoldsPlain(Table& t, std::size_t at, std::uint16_t wanted) {
        if (wanted == 0)
            return true;
        if (at == 0)
            return false;
        const std::uint16_t format = t.u16(at);
        if (format == 1) {
            const std::uint32_t first = t.u16(at + 2);
            const std::uint16_t count = t.u16(at + 4);
            for (std::uint32_t i = 0; i < count && !t.failed(); ++i) {
                if (t.u16(at + 6 + 2 * i) == wanted && plain(first + i))
                    return true;
            }
            return t.failed();
        }
        if (format == 2) {
            const std::uint16_t ranges = t.u16(at + 2);
            for (std::uint32_t r = 0; r < ranges && !t.failed(); ++r) {
                const std::size_t record = at + 4 + 6 * r;
                if (t.u16(record + 4) != wanted)
                    continue;
                for (std::uint32_t g = t.u16(record); g <= t.u16(record + 2) && !t.failed(); ++g) {
                    if (plain(g))
                        return true;
                }
            }
            return t.failed();
        }
        return true;
    }

    // A sequence of `count` 16-bit glyphs (or classes, with `classDef`) at `at`, all of which a plain text
    // may hold.
    bool sequenceHoldsPlain(Table& t, std::size_t at, std::uint32_t count, std::size_t classDef,
                            bool byClass) {
        for (std::uint32_t i = 0; i < count && !t.failed(); ++i) {
            const std::uint16_t value = t.u16(at + 2 * i);
            if (byClass ? !classHoldsPlain(t, classDef, value) : !plain(value))
                return false;
        }
        return !t.failed();
    }

    // Whether one rule of a contextual subtable (format 1 or 2) may match a plain text: every glyph or class
    // it asks for before, in and after its input can be plain. `classDefs` for format 2: backtrack, input,
    // lookahead (the same one thrice for a context without chaining).
    bool ruleMayMatch(Table& t, std::size_t rule, bool chained, bool byClass,
                      const std::size_t (&classDefs)[3]) {
        std::size_t at = rule;
        if (chained) {
            const std::uint16_t backtrack = t.u16(at);
            if (!sequenceHoldsPlain(t, at + 2, backtrack, classDefs[0], byClass))
                return false;
            at += 2 + 2 * std::size_t(backtrack);
        }
        const std::uint16_t input = t.u16(at);
        if (input == 0)
            return false;
        if (!chained) {
            // glyphCount, substitutionCount, the input after the first.
            return sequenceHoldsPlain(t, at + 4, input - 1u, classDefs[1], byClass);
        }
        if (!sequenceHoldsPlain(t, at + 2, input - 1u, classDefs[1], byClass))
            return false;
        at += 2 + 2 * std::size_t(input - 1u);
        const std::uint16_t lookahead = t.u16(at);
        return sequenceHoldsPlain(t, at + 2, lookahead, classDefs[2], byClass);
    }

    // Whether a rule set (at `set`, 0 for none) holds a rule that may match a plain text.
    bool ruleSetMayMatch(Table& t, std::size_t set, bool chained, bool byClass,
                         const std::size_t (&classDefs)[3]) {
        const std::uint16_t rules = t.u16(set);
        for (std::uint32_t r = 0; r < rules && !t.failed(); ++r) {
            if (ruleMayMatch(t, set + t.u16(set + 2 + 2 * r), chained, byClass, classDefs))
                return true;
        }
        return t.failed();
    }

    // A contextual subtable (chained or not) of any format: marks the plain glyphs a rule may start at.
    bool contextual(Table& t, std::size_t at, bool chained) {
        const std::uint16_t format = t.u16(at);
        if (format == 1) {
            const std::size_t coverage = at + t.u16(at + 2);
            const std::uint16_t sets = t.u16(at + 4);
            const std::size_t none[3] = {0, 0, 0};
            return eachCovered(t, coverage, [&](std::uint32_t g, std::uint32_t index) {
                if (!plain(g) || changed[g])
                    return;
                const std::uint16_t set = index < sets ? t.u16(at + 6 + 2 * index) : 0;
                if (set != 0 && ruleSetMayMatch(t, at + set, chained, false, none))
                    changed[g] = true;
            });
        }
        if (format == 2) {
            const std::size_t coverage = at + t.u16(at + 2);
            // A class definition an offset of 0 leaves out gives every glyph class 0.
            auto classDef = [&](std::size_t offsetAt) {
                const std::uint16_t offset = t.u16(offsetAt);
                return offset == 0 ? std::size_t(0) : at + offset;
            };
            std::size_t classDefs[3];
            std::size_t setsAt = 0;
            if (chained) {
                classDefs[0] = classDef(at + 4);
                classDefs[1] = classDef(at + 6);
                classDefs[2] = classDef(at + 8);
                setsAt = at + 10;
            } else {
                classDefs[0] = classDefs[1] = classDefs[2] = classDef(at + 4);
                setsAt = at + 6;
            }
            const std::uint16_t sets = t.u16(setsAt);
            // Whether each class's rule set may match, found once: -1 not yet known.
            std::vector<std::int8_t> classMatches(sets, -1);
            return eachCovered(t, coverage, [&](std::uint32_t g, std::uint32_t) {
                if (!plain(g) || changed[g])
                    return;
                const std::uint16_t c = classOf(t, classDefs[1], g);
                if (c >= sets)
                    return;
                if (classMatches[c] < 0) {
                    const std::uint16_t set = t.u16(setsAt + 2 + 2 * std::size_t(c));
                    classMatches[c] =
                        set != 0 && ruleSetMayMatch(t, at + set, chained, true, classDefs) ? 1 : 0;
                }
                if (classMatches[c] == 1)
                    changed[g] = true;
            });
        }
        if (format == 3) {
            // Coverage tables for every place: backtrack, input, lookahead; or input only.
            std::size_t input = 0;
            std::uint16_t inputs = 0;
            if (chained) {
                std::size_t cursor = at + 2;
                for (int part = 0; part < 3; ++part) {
                    const std::uint16_t count = t.u16(cursor);
                    if (part == 1) {
                        input = cursor + 2;
                        inputs = count;
                    }
                    for (std::uint32_t i = 0; i < count && !t.failed(); ++i) {
                        if (!coversPlain(t, at + t.u16(cursor + 2 + 2 * i)))
                            return !t.failed();
                    }
                    cursor += 2 + 2 * std::size_t(count);
                }
            } else {
                inputs = t.u16(at + 2);
                input = at + 6;
                for (std::uint32_t i = 0; i < inputs && !t.failed(); ++i) {
                    if (!coversPlain(t, at + t.u16(input + 2 * i)))
                        return !t.failed();
                }
            }
            if (inputs == 0)
                return !t.failed();
            return markCovered(t, at + t.u16(input));
        }
        return false;
    }

    // One subtable of a lookup of `type` in GSUB (`positioning` false) or GPOS.
    bool subtable(Table& t, std::size_t at, std::uint16_t type, bool positioning, int depth = 0) {
        const std::uint16_t extension = positioning ? 9 : 7;
        if (type == extension) {
            if (depth > 0 || t.u16(at) != 1)
                return false;
            return subtable(t, at + t.u32(at + 4), t.u16(at + 2), positioning, depth + 1);
        }
        if (!positioning) {
            switch (type) {
            case 1:
            case 2:
            case 3:
            case 4:
                return markCovered(t, at + t.u16(at + 2));
            case 5:
                return contextual(t, at, false);
            case 6:
                return contextual(t, at, true);
            case 8: {
                if (t.u16(at) != 1)
                    return false;
                std::size_t cursor = at + 4;
                for (int part = 0; part < 2; ++part) {
                    const std::uint16_t count = t.u16(cursor);
                    for (std::uint32_t i = 0; i < count && !t.failed(); ++i) {
                        if (!coversPlain(t, at + t.u16(cursor + 2 + 2 * i)))
                            return !t.failed();
                    }
                    cursor += 2 + 2 * std::size_t(count);
                }
                return markCovered(t, at + t.u16(at + 2));
            }
            default:
                return false;
            }
        }
        switch (type) {
        case 1:
        case 2:
        case 3:
        case 4: // at the mark, whose coverage comes first
        case 5:
        case 6:
            return markCovered(t, at + t.u16(at + 2));
        case 7:
            return contextual(t, at, false);
        case 8:
            return contextual(t, at, true);
        default:
            return false;
        }
    }

    // GSUB or GPOS: the lookups of the features that count, in the language systems that count.
    bool layoutTable(const QByteArray& bytes, bool positioning, const FTFontLayout::Languages& languages) {
        if (bytes.isEmpty())
            return true;
        Table t(bytes);
        if (t.u16(0) != 1)
            return false;
        // Feature variations swap the lookups of features where the face is a variable one.
        if (t.u16(2) >= 1 && t.size() >= 14 && t.u32(10) != 0)
            return false;
        const std::size_t scripts = t.u16(4);
        const std::size_t features = t.u16(6);
        const std::size_t lookups = t.u16(8);
        const std::uint16_t featureCount = t.u16(features);
        const std::uint16_t lookupCount = t.u16(lookups);
        std::vector<bool> featureUsed(featureCount, false);
        auto languageSystem = [&](std::size_t at) {
            const std::uint16_t required = t.u16(at + 2);
            if (required != 0xFFFF && required < featureCount)
                featureUsed[required] = true;
            const std::uint16_t count = t.u16(at + 4);
            for (std::uint32_t i = 0; i < count && !t.failed(); ++i) {
                const std::uint16_t feature = t.u16(at + 6 + 2 * i);
                if (feature < featureCount && appliedByItself(t.u32(features + 2 + 6 * std::size_t(feature))))
                    featureUsed[feature] = true;
            }
        };
        const std::uint16_t scriptCount = t.u16(scripts);
        for (std::uint32_t s = 0; s < scriptCount && !t.failed(); ++s) {
            const std::size_t script = scripts + t.u16(scripts + 2 + 6 * std::size_t(s) + 4);
            if (const std::uint16_t fallback = t.u16(script))
                languageSystem(script + fallback);
            const std::uint16_t systems = t.u16(script + 2);
            for (std::uint32_t l = 0; l < systems && !t.failed(); ++l) {
                const std::size_t record = script + 4 + 6 * std::size_t(l);
                const std::uint32_t system = t.u32(record);
                if (languages.every ||
                    std::find(languages.tags.begin(), languages.tags.end(), system) != languages.tags.end())
                    languageSystem(script + t.u16(record + 4));
            }
        }
        std::vector<bool> lookupUsed(lookupCount, false);
        for (std::uint32_t f = 0; f < featureCount && !t.failed(); ++f) {
            if (!featureUsed[f])
                continue;
            const std::size_t feature = features + t.u16(features + 2 + 6 * std::size_t(f) + 4);
            const std::uint16_t count = t.u16(feature + 2);
            for (std::uint32_t i = 0; i < count && !t.failed(); ++i) {
                const std::uint16_t lookup = t.u16(feature + 4 + 2 * i);
                if (lookup >= lookupCount)
                    return false;
                lookupUsed[lookup] = true;
            }
        }
        for (std::uint32_t l = 0; l < lookupCount && !t.failed(); ++l) {
            if (!lookupUsed[l])
                continue;
            const std::size_t lookup = lookups + t.u16(lookups + 2 + 2 * std::size_t(l));
            const std::uint16_t type = t.u16(lookup);
            const std::uint16_t subtables = t.u16(lookup + 4);
            for (std::uint32_t s = 0; s < subtables && !t.failed(); ++s) {
                if (!subtable(t, lookup + t.u16(lookup + 6 + 2 * std::size_t(s)), type, positioning))
                    return false;
            }
        }
        return !t.failed();
    }

    // The glyphs GDEF classes as marks.
    bool glyphClasses(const QByteArray& bytes) {
        if (bytes.isEmpty())
            return true;
        Table t(bytes);
        if (t.u16(0) != 1)
            return false;
        const std::uint16_t classes = t.u16(4);
        if (classes == 0)
            return !t.failed();
        const std::size_t at = classes;
        const std::uint16_t format = t.u16(at);
        if (format == 1) {
            const std::uint32_t first = t.u16(at + 2);
            const std::uint16_t count = t.u16(at + 4);
            for (std::uint32_t i = 0; i < count && !t.failed(); ++i) {
                if (t.u16(at + 6 + 2 * i) == 3 && first + i < glyphs)
                    marks[first + i] = true;
            }
        } else if (format == 2) {
            const std::uint16_t ranges = t.u16(at + 2);
            for (std::uint32_t r = 0; r < ranges && !t.failed(); ++r) {
                const std::size_t record = at + 4 + 6 * r;
                if (t.u16(record + 4) != 3)
                    continue;
                for (std::uint32_t g = t.u16(record); g <= t.u16(record + 2) && g < glyphs; ++g)
                    marks[g] = true;
            }
        } else {
            return false;
        }
        return !t.failed();
    }

    // The kerning table of the first layout system: pairs of glyphs, the first of which moves.
    bool kerning(const QByteArray& bytes) {
        if (bytes.isEmpty())
            return true;
        Table t(bytes);
        if (t.u16(0) != 0)
            return false;
        const std::uint16_t count = t.u16(2);
        std::size_t at = 4;
        for (std::uint32_t s = 0; s < count && !t.failed(); ++s) {
            const std::uint16_t length = t.u16(at + 2);
            const std::uint16_t coverage = t.u16(at + 4);
            if (coverage >> 8 != 0 || length < 14)
                return false;
            const std::uint16_t pairs = t.u16(at + 6);
            for (std::uint32_t p = 0; p < pairs && !t.failed(); ++p) {
                const std::size_t pair = at + 14 + 6 * std::size_t(p);
                const std::uint16_t left = t.u16(pair);
                if (t.s16(pair + 4) != 0 && plain(left) && plain(t.u16(pair + 2)))
                    changed[left] = true;
            }
            // A long table's length overflows its 16 bits: the pairs tell how long it is.
            at += std::max<std::size_t>(length, 14 + 6 * std::size_t(pairs));
        }
        return !t.failed();
    }

private:
    void mapped(char32_t code, std::uint32_t glyph) {
        if (glyph != 0 && glyph < glyphs && FTFontLayout::keptAsItIs(code))
            plainGlyphs[glyph] = true;
    }

    // The Unicode subtable of the character map, of format 4 (the first plane) or 12 (every plane).
    bool characterMap(const QByteArray& bytes) {
        Table t(bytes);
        const std::uint16_t count = t.u16(2);
        std::size_t best = 0;
        int bestRank = 0;
        for (std::uint32_t i = 0; i < count && !t.failed(); ++i) {
            const std::size_t record = 4 + 8 * std::size_t(i);
            const std::uint16_t platform = t.u16(record);
            const std::uint16_t encoding = t.u16(record + 2);
            const std::size_t at = t.u32(record + 4);
            const std::uint16_t format = t.u16(at);
            const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
            const int rank = !unicode ? 0 : format == 12 ? 2 : format == 4 ? 1 : 0;
            if (rank > bestRank) {
                best = at;
                bestRank = rank;
            }
        }
        if (t.failed() || bestRank == 0)
            return false;
        if (bestRank == 2) {
            const std::uint32_t groups = t.u32(best + 12);
            for (std::uint32_t g = 0; g < groups && !t.failed(); ++g) {
                const std::size_t group = best + 16 + 12 * std::size_t(g);
                const std::uint32_t first = t.u32(group);
                const std::uint32_t last = std::min<std::uint32_t>(t.u32(group + 4), 0x10FFFF);
                const std::uint32_t glyph = t.u32(group + 8);
                for (std::uint32_t c = first; c <= last && !t.failed(); ++c)
                    mapped(c, glyph + (c - first));
            }
            return !t.failed();
        }
        const std::size_t segments = t.u16(best + 6) / 2;
        const std::size_t ends = best + 14;
        const std::size_t starts = ends + 2 * segments + 2;
        const std::size_t deltas = starts + 2 * segments;
        const std::size_t ranges = deltas + 2 * segments;
        for (std::size_t i = 0; i < segments && !t.failed(); ++i) {
            const std::uint32_t first = t.u16(starts + 2 * i);
            const std::uint32_t last = t.u16(ends + 2 * i);
            const std::uint16_t delta = t.u16(deltas + 2 * i);
            const std::uint16_t range = t.u16(ranges + 2 * i);
            for (std::uint32_t c = first; c <= last && c < 0xFFFF && !t.failed(); ++c) {
                std::uint32_t glyph = 0;
                if (range == 0) {
                    glyph = (c + delta) & 0xFFFF;
                } else {
                    glyph = t.u16(ranges + 2 * i + range + 2 * (c - first));
                    if (glyph != 0)
                        glyph = (glyph + delta) & 0xFFFF;
                }
                mapped(c, glyph);
            }
        }
        return !t.failed();
    }

    std::size_t glyphs;
    std::vector<bool>& changed;
    std::vector<bool>& marks;
    std::vector<bool> plainGlyphs;
};

} // namespace

FTFontLayout::FTFontLayout(const TableReader& table, const Languages& languages) {
    const QByteArray maxp = table(tag("maxp"));
    Table counts(maxp);
    const std::size_t glyphs = counts.u16(4);
    // The other layout system's tables, which the text engine may take instead of these.
    bool readable = !counts.failed() && glyphs > 0;
    for (const std::uint32_t other : {tag("morx"), tag("mort"), tag("kerx"), tag("trak")})
        readable = readable && table(other).isEmpty();
    changed.assign(glyphs, false);
    std::vector<bool> marks(glyphs, false);
    Reader reader(glyphs, changed, marks);
    reader.plainCharacters(table(tag("cmap")));
    readable = readable && reader.glyphClasses(table(tag("GDEF"))) &&
               reader.layoutTable(table(tag("GSUB")), false, languages) &&
               reader.layoutTable(table(tag("GPOS")), true, languages) && reader.kerning(table(tag("kern")));
    if (!readable) {
        everything = true;
        changed.clear();
        return;
    }
    for (std::size_t g = 0; g < glyphs; ++g) {
        if (marks[g])
            changed[g] = true;
    }
}

bool FTFontLayout::keptAsItIs(char32_t code) {
    // Hangul syllables: the Hangul shaper leaves them as they are, unless jamo follow them.
    if (code >= 0xAC00 && code <= 0xD7A3)
        return true;
    if (code < 0x20 || code > 0x10FFFF || (code >= 0x7F && code < 0xA0) || code == 0xFFFC)
        return false;
    if (code < 0x7F)
        return true;
    // The unified ideographs, letters of their own script that nothing decomposes.
    if (code >= 0x4E00 && code <= 0x9FFF)
        return QChar::category(code) == QChar::Letter_Other;
    // Conjoining jamo, which join into syllables, and the Hangul fillers, which draw nothing.
    if ((code >= 0x1100 && code <= 0x11FF) || (code >= 0xA960 && code <= 0xA97F) ||
        (code >= 0xD7B0 && code <= 0xD7FF) || code == 0x3164 || code == 0xFFA0)
        return false;
    // Pictographs are measured apart from the text around them.
    if (code >= 0x1F000 && code <= 0x1FAFF)
        return false;
    switch (QChar::category(code)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
    case QChar::Separator_Space:
        break;
    default:
        return false;
    }
    // What a canonical decomposition splits, shaping may put together again otherwise.
    if (QChar::decompositionTag(code) == QChar::Canonical)
        return false;
    switch (QChar::script(code)) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Armenian:
    case QChar::Script_Georgian:
    case QChar::Script_Han:
    case QChar::Script_Hangul:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return true;
    default:
        return false;
    }
}

FTFontLayout::Languages FTFontLayout::runningLanguage() {
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    return languageOf(locale ? locale : "C");
}

FTFontLayout::Languages FTFontLayout::languageOf(const char* locale) {
    // As the text engine reads the locale's name: its language before the territory, the encoding and the
    // modifier.
    const QString name = QString::fromLatin1(locale).toLower();
    const QString language = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    const QString primary = language.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    Languages languages;
    languages.every = false;
    // The C locale names no language: only the defaults count.
    if (language == QLatin1String("c") || language == QLatin1String("posix") || language.isEmpty())
        return languages;
    if (primary == QLatin1String("en"))
        languages.tags = {tag("ENG ")};
    else if (primary == QLatin1String("ko"))
        languages.tags = {tag("KOR ")};
    else if (primary == QLatin1String("ja"))
        languages.tags = {tag("JAN ")};
    else if (primary == QLatin1String("zh"))
        languages.tags = {tag("ZHS "), tag("ZHT "), tag("ZHH "), tag("ZHTM")};
    else
        languages.every = true;
    return languages;
}

std::shared_ptr<const FTFontLayout> FTFontLayout::of(QFontEngine& engine) {
    static QMutex guard;
    static QHash<QString, std::shared_ptr<const FTFontLayout>> faces;
    const QFontEngine::FaceId face = engine.faceId();
    const QString key = face.filename.isEmpty() && face.uuid.isEmpty()
                            ? QString()
                            : QString::fromUtf8(face.filename) + QLatin1Char('\n') +
                                  QString::number(face.index) + QLatin1Char('\n') +
                                  QString::fromUtf8(face.uuid);
    QMutexLocker locked(&guard);
    if (!key.isEmpty()) {
        if (auto known = faces.constFind(key); known != faces.constEnd())
            return *known;
    }
    auto layout = std::make_shared<const FTFontLayout>(
        [&engine](std::uint32_t name) { return engine.getSfntTable(name); }, runningLanguage());
    if (!key.isEmpty())
        faces.insert(key, layout);
    return layout;
}
