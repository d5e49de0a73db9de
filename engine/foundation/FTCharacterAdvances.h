#pragma once

#include <QFontMetricsF>

#include <array>
#include <memory>
#include <unordered_map>

// The advances of single characters in one font, each measured alone the first time it is asked for and
// kept: in pages of 256 UTF-16 units (a negative advance is one not yet measured), and the characters
// beyond the first plane one by one.
class FTCharacterAdvances {
public:
    // The metrics outlive the table.
    explicit FTCharacterAdvances(const QFontMetricsF& metrics) : metrics(metrics) {}
    FTCharacterAdvances(const FTCharacterAdvances&) = delete;
    FTCharacterAdvances& operator=(const FTCharacterAdvances&) = delete;

    double of(char16_t unit) {
        std::unique_ptr<float[]>& page = pages[unit >> 8];
        if (!page)
            page = newPage();
        float& known = page[unit & 0xff];
        if (known < 0.0f)
            known = measure(unit);
        return known;
    }
    double of(char32_t codePoint);

private:
    static std::unique_ptr<float[]> newPage();
    float measure(char16_t unit) const;

    const QFontMetricsF& metrics;
    std::array<std::unique_ptr<float[]>, 256> pages;
    std::unordered_map<char32_t, float> supplementary;
};
