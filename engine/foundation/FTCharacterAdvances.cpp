/*
 * Measures character advances in one font and caches them by character, and for text shaped among
 * letters also by script. Lone characters are measured through the font metrics, while characters
 * of the Common script among letters go to the engine Qt picks for that script. amongMeasured also
 * remembers the script's table, which the inline lookup in the header then reads directly.
 */
#include "engine/foundation/FTCharacterAdvances.h"

#include "engine/foundation/QtPrivateFence.h"

#include <QString>
#include <QtGui/private/qfont_p.h>
#include <QtGui/private/qfontengine_p.h>

#include <algorithm>

FTCharacterAdvances::FTCharacterAdvances(const QFontMetricsF& metrics, const QFont& font,
                                         const QPaintDevice* device)
    : metrics(metrics), font(device ? QFont(font, device) : font) {}

std::unique_ptr<float[]> FTCharacterAdvances::newPage() {
    auto page = std::make_unique<float[]>(256);
    std::fill_n(page.get(), 256, -1.0f);
    return page;
}

float FTCharacterAdvances::measure(char16_t unit) const {
    // Held to at least zero because a negative entry means unmeasured.
    return static_cast<float>(std::max(metrics.horizontalAdvance(QChar(unit)), 0.0));
}

double FTCharacterAdvances::ofSupplementary(char32_t codePoint) {
    auto it = supplementary.find(codePoint);
    if (it == supplementary.end()) {
        const char32_t units[] = {codePoint};
        const double measured = std::max(metrics.horizontalAdvance(QString::fromUcs4(units, 1)), 0.0);
        it = supplementary.emplace(codePoint, static_cast<float>(measured)).first;
    }
    return it->second;
}

double FTCharacterAdvances::amongMeasured(char32_t codePoint, int script) {
    if (script != lastScript) {
        // Found without hashing where it can be: a text of two scripts changes between them at every word.
        if (script >= 0 && script < QChar::ScriptCount) {
            if (tableByScript.empty())
                tableByScript.assign(QChar::ScriptCount, nullptr);
            // Pointers into byScript stay valid as it grows, since an unordered_map does not move
            // its elements when rehashing.
            ScriptAdvances*& table = tableByScript[static_cast<size_t>(script)];
            if (!table)
                table = &byScript[script];
            lastTable = table;
        } else {
            lastTable = &byScript[script];
        }
        // Changed only after lastTable is set: among() relies on the two matching.
        lastScript = script;
    }
    // Among Hangul, a Latin A keeps its lone advance, but a blank, being Common, is measured with
    // the Hangul engine.
    const bool own = QChar::script(codePoint) != QChar::Script_Common;
    if (codePoint <= 0xffff) {
        // U+20AC, for instance, lies in page 0x20 at entry 0xAC.
        float& known = slot(lastTable->pages, static_cast<char16_t>(codePoint));
        if (known < 0.0f)
            known = own ? static_cast<float>(of(codePoint)) : measureAmong(codePoint, script);
        return known;
    }
    auto it = lastTable->supplementary.find(codePoint);
    if (it == lastTable->supplementary.end()) {
        const float advance = own ? static_cast<float>(of(codePoint)) : measureAmong(codePoint, script);
        it = lastTable->supplementary.emplace(codePoint, advance).first;
    }
    return it->second;
}

// As the font's metrics measure a character alone, but with the text engine's font for the script.
float FTCharacterAdvances::measureAmong(char32_t codePoint, int script) const {
    QFontEngine* engine = QFontPrivate::get(font)->engineForScript(script);
    if (!engine)
        return 0.0f;
    glyph_t glyph = engine->glyphIndex(codePoint);
    // The one-glyph layout points at these locals, so recalcAdvances leaves its result in advance.
    QFixed advance;
    QGlyphLayout glyphs;
    glyphs.numGlyphs = 1;
    glyphs.glyphs = &glyph;
    glyphs.advances = &advance;
    engine->recalcAdvances(&glyphs, {});
    return static_cast<float>(std::max(advance.toReal(), 0.0));
}
