#pragma once

#include <QChar>
#include <QFont>
#include <QFontMetricsF>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

class QPaintDevice;

// The advances of single characters in one font, each measured alone the first time it is asked for and
// kept: in pages of 256 UTF-16 units (a negative advance is one not yet measured), and the characters
// beyond the first plane one by one.
//
// A character without a script of its own (a blank, punctuation, a digit) is shaped with the letters
// around it, in the font that draws their script, which for a script the font lacks is another font than
// the one that draws the character alone (a blank between Hangul syllables comes from the CJK font): its
// advance among letters of a script is kept apart, by script.
class FTCharacterAdvances {
public:
    // The metrics, and the font on the device they measure for, outlive the table.
    FTCharacterAdvances(const QFontMetricsF& metrics, const QFont& font, const QPaintDevice* device);
    FTCharacterAdvances(const FTCharacterAdvances&) = delete;
    FTCharacterAdvances& operator=(const FTCharacterAdvances&) = delete;

    double of(char16_t unit) {
        float& known = slot(pages, unit);
        if (known < 0.0f)
            known = measure(unit);
        return known;
    }
    double of(char32_t codePoint) {
        return codePoint <= 0xffff ? of(static_cast<char16_t>(codePoint)) : ofSupplementary(codePoint);
    }
    // The advance of the character where the text engine shapes it among letters of `script` (a
    // QChar::Script): that of the character alone, but for a character without a script of its own among
    // letters of a script. Kept by script for every character asked for, as texts ask for the same few
    // scripts again and again.
    double among(char32_t codePoint, int script) {
        if (script <= QChar::Script_Common)
            return of(codePoint);
        if (codePoint <= 0xffff && script == lastScript) {
            const std::unique_ptr<float[]>& page = lastTable->pages[codePoint >> 8];
            if (page && page[codePoint & 0xff] >= 0.0f)
                return page[codePoint & 0xff];
        }
        return amongMeasured(codePoint, script);
    }

private:
    using Pages = std::array<std::unique_ptr<float[]>, 256>;
    struct ScriptAdvances {
        Pages pages;
        std::unordered_map<char32_t, float> supplementary;
    };
    static std::unique_ptr<float[]> newPage();
    static float& slot(Pages& pages, char16_t unit) {
        std::unique_ptr<float[]>& page = pages[unit >> 8];
        if (!page)
            page = newPage();
        return page[unit & 0xff];
    }
    float measure(char16_t unit) const;
    double ofSupplementary(char32_t codePoint);
    double amongMeasured(char32_t codePoint, int script);
    float measureAmong(char32_t codePoint, int script) const;

    const QFontMetricsF& metrics;
    // The font on the measuring device, whose text engine fonts draw each script.
    QFont font;
    Pages pages;
    std::unordered_map<char32_t, float> supplementary;
    std::unordered_map<int, ScriptAdvances> byScript;
    // byScript's tables by script, where a script's number is one of QChar's.
    std::vector<ScriptAdvances*> tableByScript;
    int lastScript = -1;
    ScriptAdvances* lastTable = nullptr;
};
