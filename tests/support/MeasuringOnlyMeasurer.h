#pragma once

#include "engine/foundation/FTTextMeasurer.h"

#include <algorithm>
#include <limits>

// Another measurer's metrics and widths, and an answer of no to whether a text measures as its advances add
// up (the default): lines are broken by measuring stretches of the text.
class ForwardingMetricsMeasurer : public FTTextMeasurer {
public:
    explicit ForwardingMetricsMeasurer(const FTTextMeasurer& measurer) : measurer(measurer) {}

    double ascent(const FTFontDescription& font, double scale) const override {
        return measurer.ascent(font, scale);
    }
    double descent(const FTFontDescription& font, double scale) const override {
        return measurer.descent(font, scale);
    }
    double height(const FTFontDescription& font, double scale) const override {
        return measurer.height(font, scale);
    }
    double width(const QString& text, const FTFontDescription& font, double scale) const override {
        return measurer.width(text, font, scale);
    }

protected:
    const FTTextMeasurer& measurer;
};

// Another measurer's metrics and widths, with advances that tell nothing (every comparison with
// them fails): every line end is found by measuring the text, as it was before the summed advances
// decided any. What a composition gives with it is what the advances may save work on, never change.
class MeasuringOnlyMeasurer : public ForwardingMetricsMeasurer {
public:
    using ForwardingMetricsMeasurer::ForwardingMetricsMeasurer;

    void advances(QStringView text, const FTFontDescription&, double, double* out) const override {
        std::fill_n(out, text.size(), std::numeric_limits<double>::quiet_NaN());
    }
};
