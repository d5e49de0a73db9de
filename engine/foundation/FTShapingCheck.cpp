#include "engine/foundation/FTShapingCheck.h"

#include "engine/foundation/FTCharacterAdvances.h"
#include "engine/foundation/FTFontLayout.h"
#include "engine/foundation/FTTextMeasurer.h"
#include "engine/foundation/QtPrivateFence.h"

#include <QtGui/private/qfont_p.h>
#include <QtGui/private/qfontengine_p.h>
#include <QtGui/private/qtextengine_p.h>

#include <algorithm>

namespace {

// Shaping looks at neighbouring glyphs: a kerned pair, a ligature or a contextual form spans a few
// characters. Stretches of a text that overlap by this much answer for the whole text when each is
// checked alone, and a text that differs from one checked before only in one place is checked again
// only this far around that place.
constexpr qsizetype kShapingReach = 64;
// The text engine shapes at most 4,096 characters as one item: longer texts are checked in pieces.
constexpr qsizetype kShapedPiece = 3000;

// The script a character is shaped with: -1 for one that may not be shaped as it stands, one glyph
// for each character left to right (marks, controls, formatting characters, separators of lines,
// object placeholders, unpaired surrogates, right-to-left characters), else its own script, or
// QChar::Script_Common for a character that goes with the letters around it. `at` moves past a
// surrogate pair.
int shapingScript(QStringView text, qsizetype& at) {
    const QChar c = text[at];
    char32_t code = c.unicode();
    if (code < 0x80) {
        if (code < 0x20 || code == 0x7f)
            return -1;
        return (code | 0x20) >= 'a' && (code | 0x20) <= 'z' ? QChar::Script_Latin : QChar::Script_Common;
    }
    // Hangul syllables and the unified ideographs are letters shaped left to right, one glyph each; one
    // not yet assigned has no script.
    if (code >= 0xac00 && code <= 0xd7a3)
        return QChar::Script_Hangul;
    if (code >= 0x4e00 && code <= 0x9fff) {
        const QChar::Script script = QChar::script(code);
        return script < QChar::Script_Common ? -1 : script;
    }
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(c, text[++at]);
    else if (c.isSurrogate())
        return -1;
    // Pictographs, flags among them, come from colour fonts, which shaping makes load every glyph's picture
    // to learn its advance: a text that holds them is measured piece by piece instead (FTEmojiPieces).
    if (code >= 0x1F000 && code <= 0x1FAFF)
        return -1;
    if (code < 0x20 || (code >= 0x7f && code < 0xa0) || code == 0xfffc)
        return -1;
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return -1;
    default:
        break;
    }
    switch (QChar::direction(code)) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirWS:
    case QChar::DirON:
        break;
    default:
        return -1;
    }
    const QChar::Script script = QChar::script(code);
    return script < QChar::Script_Common ? -1 : script;
}

// Whether a place in a text lies between the halves of a surrogate pair.
bool insidePair(QStringView text, qsizetype at) {
    return at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate();
}

// Where the letters that follow text[.., from) end: the next character common to all scripts after
// them is taken in, and the stretch reaches at most kShapingReach past `from`. Shaping a part of a text
// that opens with characters common to all scripts shapes them with the letters after them, in one
// item: a kerned pair, a ligature or a contextual form across the part's start lies within the word
// that follows; the letters further on stand in the same item as in the whole text.
qsizetype wordEnd(QStringView text, qsizetype from) {
    const qsizetype limit = std::min(from + kShapingReach, text.size());
    qsizetype at = from;
    while (at < limit) {
        qsizetype next = at;
        const int script = shapingScript(text, next);
        at = next + 1;
        if (script == QChar::Script_Common)
            break;
    }
    return std::min(at, text.size());
}

// Whether every character of text[from, to) may be shaped as it stands.
bool shapesAsItStands(QStringView text, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i) {
        if (shapingScript(text, i) < 0)
            return false;
    }
    return true;
}

} // namespace

FTShapingCheck::FTShapingCheck(const QFont& font, const QPaintDevice* device, FTCharacterAdvances& advances)
    : font(device ? QFont(font, device) : font), advances(advances) {}

// The text shaped as measuring shapes it (the text engine's items in the font on the measuring device,
// left to right, without laying out a line): each character must come out as one glyph of its own, in
// the order of the characters, printed, not moved off its place, and advancing by the character's own
// advance. A line of the text then places every glyph where the advances of the characters before it
// add up to, and ends where all of them do. Laying out no line, nor making glyph runs to read the places
// from, leaves shaping the only work.
bool FTShapingCheck::glyphsStandAtAdvances(QStringView text) {
    if (text.isEmpty())
        return true;
    QTextEngine engine(text.toString(), font);
    engine.option.setTextDirection(Qt::LeftToRight);
    engine.itemize();
    bool done = false;
    const bool alike = fontStretchesStandAtAdvances(engine, text, done);
    if (done)
        return alike;
    return itemsStandAtAdvances(engine, text);
}

namespace {

// Whether the glyphs `engine` shaped for its item `item` stand at the advances of the characters
// text[from, to) (the item's characters, shaped with the script `script`), one glyph each.
bool shapedItemStandsAtAdvances(QTextEngine& engine, int item, int script, QStringView text, qsizetype from,
                                qsizetype to, FTCharacterAdvances& advances) {
    const QScriptItem& shaped = engine.layoutData->items[item];
    const QGlyphLayout glyphs = engine.shapedGlyphs(&shaped);
    int glyph = 0;
    for (qsizetype at = from; at < to; ++at, ++glyph) {
        if (glyph >= glyphs.numGlyphs)
            return false;
        const QChar c = text[at];
        double advance;
        if (c.isHighSurrogate() && at + 1 < to && text[at + 1].isLowSurrogate())
            advance = advances.among(QChar::surrogateToUcs4(c, text[++at]), script);
        else
            advance = advances.among(c.unicode(), script);
        if (glyphs.attributes[glyph].dontPrint || glyphs.offsets[glyph].x != 0 ||
            glyphs.advances[glyph].toReal() != advance)
            return false;
    }
    return glyph == glyphs.numGlyphs;
}

// Whether two fonts of the text engine draw and shape alike: the same face of the same file, at the same
// size, weight, style and hinting, drawn the same way.
bool sameFontEngine(const QFontEngine& a, const QFontEngine& b) {
    if (&a == &b)
        return true;
    const QFontEngine::FaceId faceA = a.faceId();
    const QFontEngine::FaceId faceB = b.faceId();
    const QFontDef& defA = a.fontDef;
    const QFontDef& defB = b.fontDef;
    constexpr uint kMerging = QFont::NoFontMerging;
    return a.type() == b.type() && !faceA.filename.isEmpty() && faceA.filename == faceB.filename &&
           faceA.index == faceB.index && faceA.uuid == faceB.uuid && faceA.encoding == faceB.encoding &&
           defA.pixelSize == defB.pixelSize && defA.weight == defB.weight && defA.style == defB.style &&
           defA.stretch == defB.stretch && defA.hintingPreference == defB.hintingPreference &&
           (defA.styleStrategy | kMerging) == (defB.styleStrategy | kMerging) &&
           a.glyphFormat == b.glyphFormat && a.synthesized() == b.synthesized() &&
           a.supportsHorizontalSubPixelPositions() == b.supportsHorizontalSubPixelPositions();
}

} // namespace

bool FTShapingCheck::itemsStandAtAdvances(QTextEngine& engine, QStringView text) {
    const qsizetype n = text.size();
    qsizetype at = 0;
    const int items = static_cast<int>(engine.layoutData->items.size());
    for (int item = 0; item < items; ++item) {
        engine.shape(item);
        const QScriptItem& shaped = engine.layoutData->items[item];
        if (shaped.position != at || shaped.analysis.bidiLevel % 2 != 0)
            return false;
        const qsizetype end = item + 1 < items ? engine.layoutData->items[item + 1].position : n;
        const int script = contextFree ? int(QChar::Script_Common) : int(shaped.analysis.script);
        if (!shapedItemStandsAtAdvances(engine, item, script, text, at, end, advances))
            return false;
        at = end;
    }
    return at == n;
}

int FTShapingCheck::fontIndexFor(ScriptFonts& fonts, int script, char32_t code) {
    const int entry = fontEntryFor(fonts, script, code);
    if (entry < 0)
        return entry;
    // Shaped alone only in a font that stands in for it.
    const int index = entry & kFontIndex;
    return stretchFont(script, index) ? index : -1;
}

int FTShapingCheck::fontEntryFor(ScriptFonts& fonts, int script, char32_t code) {
    std::int16_t* known = nullptr;
    if (code <= 0xffff) {
        std::unique_ptr<std::int16_t[]>& page = fonts.pages[code >> 8];
        if (!page) {
            page = std::make_unique<std::int16_t[]>(256);
            std::fill_n(page.get(), 256, std::int16_t(-2));
        }
        known = &page[code & 0xff];
    } else {
        known = &fonts.beyond.try_emplace(code, std::int16_t(-2)).first->second;
    }
    if (*known != -2)
        return *known;
    // Looked up as the text engine looks up a text's characters; the index stands in the glyph's high byte.
    int entry = -1;
    if (QFontEngine* engine = QFontPrivate::get(font)->engineForScript(script)) {
        const auto units = QChar::fromUcs4(code);
        const QStringView unit = units;
        QVarLengthGlyphLayoutArray glyphs(2);
        int found = 2;
        int index = -1;
        if (engine->stringToCMap(unit.data(), static_cast<int>(unit.size()), &glyphs, &found,
                                 QFontEngine::GlyphIndicesOnly) &&
            found == 1 && (glyphs.glyphs[0] & 0xffffff) != 0)
            index = engine->type() == QFontEngine::Multi ? static_cast<int>(glyphs.glyphs[0] >> 24) : 0;
        if (index >= 0) {
            entry = index;
            const FTFontLayout* layout = layoutOf(script, index);
            if (layout && FTFontLayout::keptAsItIs(code) && !layout->changes(glyphs.glyphs[0] & 0xffffff))
                entry |= kPlain;
        }
    }
    *known = static_cast<std::int16_t>(entry);
    return entry;
}

FTShapingCheck::ScriptFonts& FTShapingCheck::fontsOf(int script) {
    if (script < 0 || script >= QChar::ScriptCount)
        return scriptFonts[script];
    if (fontsByScript.empty())
        fontsByScript.assign(QChar::ScriptCount, nullptr);
    ScriptFonts*& fonts = fontsByScript[static_cast<size_t>(script)];
    if (!fonts)
        fonts = &scriptFonts[script];
    return *fonts;
}

QFontEngine* FTShapingCheck::drawingEngine(int script, int index) const {
    QFontEngine* engine = QFontPrivate::get(font)->engineForScript(script);
    if (engine && engine->type() == QFontEngine::Multi)
        return static_cast<QFontEngineMulti*>(engine)->engine(index);
    return index == 0 ? engine : nullptr;
}

const FTFontLayout* FTShapingCheck::layoutOf(int script, int index) {
    const int key = script << 8 | index;
    auto found = layouts.find(key);
    if (found == layouts.end()) {
        std::shared_ptr<const FTFontLayout> layout;
        QFontEngine* drawing = drawingEngine(script, index);
        if (drawing && drawing->type() != QFontEngine::Box)
            layout = FTFontLayout::of(*drawing);
        found = layouts.emplace(key, std::move(layout)).first;
    }
    return found->second.get();
}

FTShapingCheck::Plain FTShapingCheck::plainStretches(QStringView text,
                                                     std::vector<std::pair<int, int>>& unplain) {
    unplain.clear();
    const qsizetype n = text.size();
    // The script each character is shaped with, as the text engine gives it: a letter its own, a character
    // without a script of its own that of the letter before it, or of the first letter at the text's start.
    const qsizetype first = FTTextMeasurer::letterFrom(text, 0);
    int script = first < n ? FTTextMeasurer::scriptAt(text, first) : int(QChar::Script_Common);
    int fontsScript = -1;
    ScriptFonts* fonts = nullptr;
    qsizetype covered = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype at = i;
        char32_t code = text[i].unicode();
        int own;
        if (code < 0x80) {
            own = (code | 0x20) >= 'a' && (code | 0x20) <= 'z' ? QChar::Script_Latin : QChar::Script_Common;
        } else if (code >= 0xac00 && code <= 0xd7a3) {
            own = QChar::Script_Hangul;
        } else {
            if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
                code = QChar::surrogateToUcs4(text[i], text[i + 1]);
                ++i;
            }
            own = QChar::script(code);
        }
        if (own > QChar::Script_Common)
            script = own;
        if (script != fontsScript) {
            fonts = &fontsOf(script);
            fontsScript = script;
        }
        // Most characters of a text were met before: their entry is looked up in place.
        int entry = -2;
        if (code <= 0xffff) {
            if (const std::int16_t* page = fonts->pages[code >> 8].get())
                entry = page[code & 0xff];
        }
        if (entry == -2)
            entry = fontEntryFor(*fonts, script, code);
        if (entry < 0)
            return Plain::Unknown;
        if ((entry & kPlain) != 0)
            continue;
        // What may not be shaped as it stands is never measured by adding.
        qsizetype place = at;
        if (shapingScript(text, place) < 0)
            return Plain::Unknown;
        // Stretches nearer than a rule's reach are looked at together.
        if (!unplain.empty() && at - unplain.back().second <= 2 * kShapingReach) {
            covered += i + 1 - unplain.back().second;
            unplain.back().second = static_cast<int>(i + 1);
        } else {
            covered +=
                std::min<qsizetype>(i + 1 + kShapingReach, n) - std::max<qsizetype>(at - kShapingReach, 0);
            unplain.emplace_back(static_cast<int>(at), static_cast<int>(i + 1));
        }
        if (covered > n / 2)
            return Plain::Mostly;
    }
    return unplain.empty() ? Plain::Whole : Plain::Partly;
}

const QFont* FTShapingCheck::stretchFont(int script, int index) {
    const int key = script << 8 | index;
    auto found = stretchFonts.find(key);
    if (found == stretchFonts.end()) {
        StretchFont made;
        QFontEngine* drawing = drawingEngine(script, index);
        // The font of that one family alone, without others to fall back on: the text engine shapes a
        // stretch in it as it shapes that stretch in the font, provided that it takes the same face the
        // same way.
        if (drawing && drawing->type() != QFontEngine::Box && !drawing->fontDef.families.isEmpty()) {
            made.font = font;
            made.font.setFamilies(drawing->fontDef.families);
            made.font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
            const QFontEngine* own = QFontPrivate::get(made.font)->engineForScript(script);
            made.usable = own && own->type() != QFontEngine::Multi && sameFontEngine(*own, *drawing);
        }
        found = stretchFonts.emplace(key, std::move(made)).first;
    }
    return found->second.usable ? &found->second.font : nullptr;
}

// The text engine shapes each stretch of an item that one font draws on its own, with the item's script.
// Where the font's own font lacks characters, shaping looks for them in other fonts at every character:
// here each stretch is shaped in the font that draws it, which needs no such search, and the fonts that
// draw the characters are known from before.
bool FTShapingCheck::fontStretchesStandAtAdvances(QTextEngine& engine, QStringView text, bool& done) {
    done = false;
    fontStretches.clear();
    const qsizetype n = text.size();
    // Text the font's own font draws whole is shaped without any search, and a few characters from other
    // fonts, or one now and then, cost less to look up than shaping the text once more in pieces. Fonts
    // draw the ASCII characters themselves: the others are counted first, as their fonts take longer to find.
    constexpr qsizetype kOtherFontShare = 16;
    constexpr qsizetype kFewOtherFonts = 16;
    const qsizetype beyondAscii =
        std::count_if(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; });
    if (beyondAscii < kFewOtherFonts || beyondAscii * kOtherFontShare < n)
        return false;
    const int items = static_cast<int>(engine.layoutData->items.size());
    qsizetype otherFonts = 0;
    // Where the first characters come from the font's own font (its own font for their script), most
    // likely the rest do: the text is shaped whole without looking the rest up.
    constexpr qsizetype kFirstLooked = 512;
    bool looked = false;
    for (int item = 0; item < items; ++item) {
        const QScriptItem& si = engine.layoutData->items[item];
        if (si.analysis.bidiLevel % 2 != 0 || si.analysis.flags != QScriptAnalysis::None)
            return false;
        const int script = si.analysis.script;
        ScriptFonts& fonts = scriptFonts[script];
        const qsizetype end = item + 1 < items ? engine.layoutData->items[item + 1].position : n;
        bool open = false;
        for (qsizetype at = si.position; at < end;) {
            char32_t code = text[at].unicode();
            qsizetype next = at + 1;
            if (text[at].isHighSurrogate() && next < end && text[next].isLowSurrogate())
                code = QChar::surrogateToUcs4(text[at], text[next++]);
            const int index = fontIndexFor(fonts, script, code);
            if (index < 0)
                return false;
            otherFonts += index != 0 ? next - at : 0;
            if (!looked && next >= kFirstLooked) {
                if (otherFonts * kOtherFontShare < next)
                    return false;
                looked = true;
            }
            if (open && fontStretches.back().index == index)
                fontStretches.back().to = next;
            else
                fontStretches.push_back(FontStretch{at, next, script, index});
            open = true;
            at = next;
        }
    }
    if (otherFonts < kFewOtherFonts || otherFonts * kOtherFontShare < n)
        return false;
    // The stretches of one font are shaped together, one text engine item each.
    std::vector<int> order;
    for (size_t k = 0; k < fontStretches.size(); ++k)
        order.push_back(static_cast<int>(k));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const FontStretch& x = fontStretches[static_cast<size_t>(a)];
        const FontStretch& y = fontStretches[static_cast<size_t>(b)];
        return std::pair(x.script, x.index) < std::pair(y.script, y.index);
    });
    done = true;
    for (size_t first = 0; first < order.size();) {
        const FontStretch& lead = fontStretches[static_cast<size_t>(order[first])];
        size_t last = first + 1;
        while (last < order.size() && fontStretches[static_cast<size_t>(order[last])].script == lead.script &&
               fontStretches[static_cast<size_t>(order[last])].index == lead.index)
            ++last;
        const QFont* stretchesFont = stretchFont(lead.script, lead.index);
        if (!stretchesFont)
            return false;
        // A stretch is shaped on its own, as the text engine shapes it inside the text: one shaped before in
        // this font, with the same script, stands as it stood then. A text repeats its words, each of which
        // is a stretch where the blanks between come from another font.
        QSet<QString>& known = stretchesChecked[lead.script << 9 | lead.index << 1 | (contextFree ? 1 : 0)];
        QSet<QStringView> shapedNow;
        std::vector<size_t> unknown;
        for (size_t k = first; k < last; ++k) {
            const FontStretch& stretch = fontStretches[static_cast<size_t>(order[k])];
            const QStringView part = text.mid(stretch.from, stretch.to - stretch.from);
            // Looked up in place, without a copy of the characters.
            if (known.contains(QString::fromRawData(part.data(), part.size())) || shapedNow.contains(part))
                continue;
            shapedNow.insert(part);
            unknown.push_back(k);
        }
        if (unknown.empty()) {
            first = last;
            continue;
        }
        QString joined;
        for (const size_t k : unknown) {
            const FontStretch& stretch = fontStretches[static_cast<size_t>(order[k])];
            joined += text.mid(stretch.from, stretch.to - stretch.from);
        }
        QTextEngine shaping(joined, *stretchesFont);
        shaping.option.setTextDirection(Qt::LeftToRight);
        shaping.itemize();
        if (shaping.layoutData->items.isEmpty())
            return false;
        QScriptAnalysis analysis = shaping.layoutData->items.front().analysis;
        analysis.script = static_cast<unsigned short>(lead.script);
        analysis.flags = QScriptAnalysis::None;
        analysis.bidiLevel = 0;
        QScriptItemArray& shapingItems = shaping.layoutData->items;
        shapingItems.clear();
        int position = 0;
        for (const size_t k : unknown) {
            const FontStretch& stretch = fontStretches[static_cast<size_t>(order[k])];
            shapingItems.append(QScriptItem(position, analysis));
            position += static_cast<int>(stretch.to - stretch.from);
        }
        int item = 0;
        for (const size_t k : unknown) {
            const FontStretch& stretch = fontStretches[static_cast<size_t>(order[k])];
            shaping.shape(item);
            const int script = contextFree ? int(QChar::Script_Common) : lead.script;
            if (!shapedItemStandsAtAdvances(shaping, item, script, text, stretch.from, stretch.to, advances))
                return false;
            ++item;
            constexpr qsizetype kStretchLimit = 16384;
            if (stretch.to - stretch.from <= kShapingReach && known.size() < kStretchLimit)
                known.insert(text.mid(stretch.from, stretch.to - stretch.from).toString());
        }
        first = last;
    }
    return true;
}

// text[from, to) in overlapping pieces short enough to be shaped as one item, none of which parts a
// surrogate pair. A piece opens at a letter (or at the text's start), so that the characters without a
// script of their own in it take the script they take in the text.
bool FTShapingCheck::piecesStandAtAdvances(QStringView text, qsizetype from, qsizetype to) {
    for (qsizetype start = from;; start += kShapedPiece - kShapingReach) {
        if (insidePair(text, start))
            --start;
        const qsizetype opening =
            start >= text.size() || FTTextMeasurer::scriptAt(text, start) > QChar::Script_Common
                ? start
                : std::max<qsizetype>(FTTextMeasurer::letterBefore(text, start), 0);
        if (start - opening > kShapedPiece / 2)
            return false;
        start = opening;
        qsizetype end = std::min(start + kShapedPiece, to);
        if (insidePair(text, end))
            ++end;
        if (!glyphsStandAtAdvances(text.mid(start, end - start)))
            return false;
        if (end >= to)
            return true;
    }
}

// Measuring a part of a text shapes it apart from the rest, and the characters common to all scripts
// at the part's start go with the letters after them, whatever letters stood before them in the whole
// text. Where that changes how a stretch of such characters is shaped, the stretch is checked as a
// part would shape it: alone, and with the letters after it where the letters before it are of
// another script. Stretches around text[from, to) are checked. Only for the stretches between emoji,
// whose advances take no script from the letters around them (see contextFree).
bool FTShapingCheck::partsStandAtAdvances(QStringView text, qsizetype from, qsizetype to) {
    const qsizetype n = text.size();
    // The stretches that reach near text[from, to) are looked at, from the start of the one that
    // holds the place the reach begins at, with the script of the letters in front of it.
    auto scriptBefore = [&](qsizetype& at) {
        at -= insidePair(text, at - 1) ? 2 : 1;
        qsizetype place = at;
        return shapingScript(text, place);
    };
    qsizetype i = std::max<qsizetype>(from - kShapingReach, 0);
    if (insidePair(text, i))
        --i;
    int before = QChar::Script_Common;
    for (qsizetype k = i; k > 0;) {
        const int script = scriptBefore(k);
        if (script != QChar::Script_Common) {
            before = script;
            break;
        }
        i = k;
    }
    while (i < n && i < to + kShapingReach) {
        qsizetype at = i;
        const int script = shapingScript(text, at);
        if (script != QChar::Script_Common) {
            before = script;
            i = at + 1;
            continue;
        }
        const qsizetype start = i;
        int after = QChar::Script_Common;
        qsizetype end = at + 1;
        while (end < n) {
            qsizetype next = end;
            after = shapingScript(text, next);
            if (after != QChar::Script_Common)
                break;
            end = next + 1;
        }
        if (end + kShapingReach > from && start < to + kShapingReach) {
            const QStringView common = text.mid(start, end - start);
            if (end - start < n && !shortStandsAtAdvances(common))
                return false;
            if (before != QChar::Script_Common && end < n && after != before &&
                !shortStandsAtAdvances(text.mid(start, sameFontEnd(text, start, end, after) - start)))
                return false;
        }
        i = end;
    }
    return true;
}

// Where the stretch that a part opening with text[start, end) (characters common to all scripts, shaped with
// the letters of `script` after them) must be checked for ends: at the end of the word after it, or where a
// character comes from another font than the common characters do, taken in. The text engine shapes what
// one font draws apart from what another draws, so from there on the part is shaped as the whole text is.
qsizetype FTShapingCheck::sameFontEnd(QStringView text, qsizetype start, qsizetype end, int script) {
    const qsizetype word = wordEnd(text, end);
    if (script < QChar::Script_Common || end <= start)
        return word;
    ScriptFonts& fonts = scriptFonts[script];
    auto fontAt = [&](qsizetype& at) {
        const QChar c = text[at];
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text[++at]);
        return fontIndexFor(fonts, script, code);
    };
    int common = -1;
    for (qsizetype at = start; at < end; ++at) {
        const int index = fontAt(at);
        if (index < 0 || (common >= 0 && index != common))
            return word;
        common = index;
    }
    for (qsizetype at = end; at < word; ++at) {
        const int index = fontAt(at);
        if (index < 0)
            return word;
        if (index != common)
            return at + 1;
    }
    return word;
}

// A short text shaped alone; short ones are remembered, as the same few (blanks, punctuation, list marks,
// a blank with the word after it) come again and again.
bool FTShapingCheck::shortStandsAtAdvances(QStringView stretch) {
    if (stretch.size() > kShapingReach)
        return piecesStandAtAdvances(stretch, 0, stretch.size());
    // A lone ASCII character (the blank between two words, most often) is looked up without hashing.
    const bool loneAscii = stretch.size() == 1 && stretch[0].unicode() < 0x80;
    if (loneAscii && asciiChecked.test(stretch[0].unicode()))
        return true;
    // Looked up in place, without a copy of the characters.
    QSet<QString>& checked = contextFree ? shortCheckedAlone : shortChecked;
    if (!loneAscii && checked.contains(QString::fromRawData(stretch.data(), stretch.size())))
        return true;
    if (!glyphsStandAtAdvances(stretch))
        return false;
    if (loneAscii) {
        asciiChecked.set(stretch[0].unicode());
        return true;
    }
    constexpr qsizetype kShortLimit = 4096;
    if (checked.size() < kShortLimit)
        checked.insert(stretch.toString());
    return true;
}

// text[from, to), widened to whole characters and to the characters whose script it decides.
bool FTShapingCheck::stretchStandsAtAdvances(QStringView text, qsizetype from, qsizetype to) {
    FTTextMeasurer::widenToScripts(text, from, to);
    if (insidePair(text, from))
        --from;
    if (insidePair(text, to))
        ++to;
    return shapesAsItStands(text, from, to) && piecesStandAtAdvances(text, from, to) &&
           (!contextFree || partsStandAtAdvances(text, from, to));
}

// An emoji never kerns, joins or forms a ligature with what stands around it, and measuring takes each
// apart (FTEmojiPieces): a stretch of the text measures as its emoji do alone and the stretches between
// them do as texts of their own. A pictograph alone adds up where it shapes to one glyph as wide as its
// own advance; a sequence (a flag, a skin tone, a family joined) does as one piece, as its advance is the
// width it is measured to have whole (FTFontMetricsMeasurer::advances).
bool FTShapingCheck::emojiPiecesStandAtAdvances(QStringView text, qsizetype from, qsizetype to) {
    const bool kept = contextFree;
    contextFree = true;
    const bool standing = emojiPiecesStandAtAdvancesAlone(text, from, to);
    contextFree = kept;
    return standing;
}

bool FTShapingCheck::emojiPiecesStandAtAdvancesAlone(QStringView text, qsizetype from, qsizetype to) {
    for (const FTEmojiPieces::Piece& piece : emojiPieces) {
        if (piece.to <= from || piece.from >= to)
            continue;
        const QStringView part = text.mid(piece.from, piece.to - piece.from);
        if (piece.emoji) {
            if (!emojiStandsAtAdvance(part))
                return false;
            continue;
        }
        const qsizetype partFrom = std::max<qsizetype>(from - piece.from, 0);
        const qsizetype partTo = std::min<qsizetype>(to - piece.from, part.size());
        if (!stretchStandsAtAdvances(part, partFrom, partTo))
            return false;
    }
    return true;
}

bool FTShapingCheck::emojiStandsAtAdvance(QStringView cluster) {
    if (cluster.size() != 2 || !cluster[0].isHighSurrogate() || !cluster[1].isLowSurrogate())
        return true;
    const char32_t code = QChar::surrogateToUcs4(cluster[0], cluster[1]);
    if (emojiChecked.contains(code))
        return true;
    if (!glyphsStandAtAdvances(cluster))
        return false;
    constexpr qsizetype kEmojiLimit = 4096;
    if (emojiChecked.size() < kEmojiLimit)
        emojiChecked.insert(code);
    return true;
}

// A stretch of a text that opens with characters common to all scripts is shaped as a text of its own: the
// text engine gives those characters the script of the first letter after them and shapes them with its word,
// where the whole text shapes them with the letters before them, in another item. From that word on, the
// stretch stands in the same items as in the whole text: a kerned pair, a ligature or a contextual form that
// the new neighbours make lies within that word, which is shaped with them alone, as a short text (kept, as
// the same few openings come again and again: a quotation mark, a bracket, a format directive, an option).
bool FTShapingCheck::openingStandsAtAdvances(QStringView text, qsizetype from) {
    if (from <= 0 || from >= text.size() || insidePair(text, from))
        return false;
    const qsizetype letter = FTTextMeasurer::letterFrom(text, from);
    if (letter >= text.size() || letter == from || letter - from > kShapingReach ||
        !shapesAsItStands(text, from, letter))
        return false;
    qsizetype at = letter;
    const int after = shapingScript(text, at);
    if (after <= QChar::Script_Common)
        return false;
    // The opening characters and the word after them in glyphs that no rule starts at, with the scripts the
    // stretch gives them: nothing there changes, whatever stands beside it.
    if (plainStretches(text.mid(from, wordEnd(text, letter) - from), plainAround) == Plain::Whole)
        return true;
    const qsizetype end = sameFontEnd(text, from, letter, after);
    return shapesAsItStands(text, letter, end) && shortStandsAtAdvances(text.mid(from, end - from));
}

bool FTShapingCheck::measuresAsAdvancesAround(QStringView text,
                                              const std::vector<std::pair<int, int>>& edited) {
    const qsizetype n = text.size();
    qsizetype covered = 0;
    for (const auto& [first, last] : edited)
        covered +=
            std::min<qsizetype>(last + kShapingReach, n) - std::max<qsizetype>(first - kShapingReach, 0);
    // Edits all over the text: it is checked whole, once.
    if (covered > n / 2)
        return measuresAsAdvances(text);
    return aroundStandsAtAdvances(text, edited);
}

bool FTShapingCheck::aroundStandsAtAdvances(QStringView text,
                                            const std::vector<std::pair<int, int>>& stretches) {
    const qsizetype n = text.size();
    const bool withEmoji = FTEmojiPieces::split(text, emojiPieces);
    for (const auto& [first, last] : stretches) {
        const qsizetype from = std::clamp<qsizetype>(first - kShapingReach, 0, n);
        const qsizetype to = std::clamp<qsizetype>(last + kShapingReach, from, n);
        if (withEmoji ? !emojiPiecesStandAtAdvances(text, from, to)
                      : !stretchStandsAtAdvances(text, from, to))
            return false;
    }
    return true;
}

bool FTShapingCheck::measuresAsAdvances(QStringView text) {
    const qsizetype n = text.size();
    if (n == 0)
        return true;
    const bool withEmoji = FTEmojiPieces::split(text, emojiPieces);
    // A text of characters that shaping keeps as they are, in glyphs that no rule of their fonts starts at,
    // measures as its advances add up without being shaped; where a few such glyphs stand among them, the
    // text is shaped only around those, as around an edit (a rule changes glyphs at most its length from
    // where it starts).
    if (!withEmoji) {
        const Plain plain = plainStretches(text, plainAround);
        if (plain == Plain::Whole || (plain == Plain::Partly && aroundStandsAtAdvances(text, plainAround))) {
            ++textsShapedAlike;
            return true;
        }
        if (plain == Plain::Partly) {
            ++textsShapedOtherwise;
            return false;
        }
    }
    if (textsShapedOtherwise >= 8 && textsShapedOtherwise > 4 * textsShapedAlike)
        return false;
    // A text much like one checked before: the same but for one stretch, which is checked with its
    // surroundings.
    constexpr qsizetype kCheckedLength = 256;
    for (auto it = checkedTexts.begin(); n >= kCheckedLength && it != checkedTexts.end(); ++it) {
        if (it->second != withEmoji)
            continue;
        const QStringView known(it->first);
        const qsizetype shorter = std::min(n, known.size());
        const qsizetype head =
            std::mismatch(text.begin(), text.begin() + shorter, known.begin()).first - text.begin();
        qsizetype tail = 0;
        while (tail < shorter - head && text[n - 1 - tail] == known[known.size() - 1 - tail])
            ++tail;
        qsizetype from = std::max<qsizetype>(head - kShapingReach, 0);
        qsizetype to = std::min(n - tail + kShapingReach, n);
        FTTextMeasurer::widenToScripts(text, from, to);
        if (to - from > n / 2)
            continue;
        // The characters the two texts share were looked at when the known one was checked.
        if (withEmoji ? !emojiPiecesStandAtAdvances(text, from, to)
                      : !stretchStandsAtAdvances(text, from, to))
            return false;
        it->first = text.toString();
        std::rotate(checkedTexts.begin(), it, it + 1);
        return true;
    }
    if (withEmoji) {
        // What cannot add up whatever the font does is turned away before anything is shaped.
        for (const FTEmojiPieces::Piece& piece : emojiPieces) {
            if (!piece.emoji && !shapesAsItStands(text, piece.from, piece.to))
                return false;
        }
        if (!emojiPiecesStandAtAdvances(text, 0, n)) {
            ++textsShapedOtherwise;
            return false;
        }
    } else {
        if (!shapesAsItStands(text, 0, n))
            return false;
        if (!(n <= kShapingReach ? shortStandsAtAdvances(text) : piecesStandAtAdvances(text, 0, n))) {
            ++textsShapedOtherwise;
            return false;
        }
    }
    ++textsShapedAlike;
    if (n >= kCheckedLength) {
        constexpr size_t kCheckedTexts = 4;
        checkedTexts.emplace_front(text.toString(), withEmoji);
        if (checkedTexts.size() > kCheckedTexts)
            checkedTexts.pop_back();
    }
    return true;
}
