/*
 * Works out text metrics by arithmetic alone, so that layouts in tests do not depend on installed
 * fonts.
 */
#include "FixedWidthMeasurer.h"

#include <memory>

double FixedWidthMeasurer::ascent(const FTFontDescription& font, double scale) const {
    return font.size * 0.75 * scale;
}

double FixedWidthMeasurer::descent(const FTFontDescription& font, double scale) const {
    return font.size * 0.25 * scale;
}

double FixedWidthMeasurer::height(const FTFontDescription& font, double scale) const {
    return font.size * scale;
}

double FixedWidthMeasurer::width(const QString& text, const FTFontDescription& font, double scale) const {
    // Five units at scale 2 give 10 * 5 * 2 = 100; a surrogate pair counts as two units.
    return characterWidth * static_cast<double>(text.size()) * scale;
}

void FixedWidthMeasurer::installForProgram() {
    FTTextMeasurer::setProgram(std::make_shared<FixedWidthMeasurer>());
}
