#pragma once

#include "engine/foundation/FTTextMeasurer.h"

// Exact metrics for tests, the same on every machine: every character (UTF-16 unit) is 10 pixels
// wide at scale 1 whatever the font; the ascent is 3/4 of the size, the descent 1/4, the height the
// size itself, all times the scale.
class FixedWidthMeasurer : public FTTextMeasurer {
public:
    static constexpr double characterWidth = 10.0;

    double ascent(const FTFontDescription& font, double scale) const override;
    double descent(const FTFontDescription& font, double scale) const override;
    double height(const FTFontDescription& font, double scale) const override;
    double width(const QString& text, const FTFontDescription& font, double scale) const override;

    // Installs a fixed-width measurer as the program-wide one for the life of the test program.
    static void installForProgram();
};
