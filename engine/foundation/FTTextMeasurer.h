#pragma once

#include <QString>

class QFont;

#include <memory>
#include <utility>
#include <vector>

// A font as the engine names it: family name, size in points, bold and italic.
struct FTFontDescription {
    QString name;
    double size = 0.0;
    bool bold = false;
    bool italic = false;
};

// Every measurement of text in the engine goes through this interface, so that layout can be made
// exact on any machine (a fixed-width measurer in tests) or follow the installed fonts. Metrics are
// in pixels for the font at size × scale.
class FTTextMeasurer {
public:
    virtual ~FTTextMeasurer();

    virtual double ascent(const FTFontDescription& font, double scale) const = 0;
    virtual double descent(const FTFontDescription& font, double scale) const = 0;
    // Ascent plus descent.
    virtual double height(const FTFontDescription& font, double scale) const = 0;
    virtual double width(const QString& text, const FTFontDescription& font, double scale) const = 0;
    // The advance of each UTF-16 unit of `text` on its own, written to `out` (room for text.size()
    // values; the second unit of a surrogate pair gets 0). Their sums tell cheaply about where text
    // breaks, but kerning, ligatures and joining make a sum differ from width(): callers confirm
    // what they choose with width(). By default each unit is measured alone with width().
    virtual void advances(QStringView text, const FTFontDescription& font, double scale, double* out) const;
    // Whether every stretch of `text` measures with width() exactly what the advances of its
    // characters add up to: the font neither kerns, joins, substitutes nor moves anything in it, so
    // that the stretches a line breaker tries can be measured by adding, without measuring each (the
    // advances are kept as floats, which hold fonts' 64ths of a pixel exactly). A measurer that cannot
    // tell answers false, the default.
    virtual bool measuresAsAdvances(QStringView text, const FTFontDescription& font, double scale) const;
    // The same for a text that differs from one that measures as its advances add up only in the
    // stretches `edited` ([from, to) in `text`, ascending, apart): only those and their surroundings
    // need a look. By default the whole text is asked about.
    virtual bool measuresAsAdvancesAround(QStringView text, const FTFontDescription& font, double scale,
                                          const std::vector<std::pair<int, int>>& edited) const;

    // The measurer used where no control names its own. None is set until FTUtilities::initialize
    // (or a test) sets one; program() then raises FTNilObjectError.
    static const FTTextMeasurer& program();
    static bool hasProgram();
    static void setProgram(std::shared_ptr<const FTTextMeasurer> measurer);
};

// Measures with the installed fonts through QFontMetricsF. A font that is not installed falls back
// as Qt chooses; "Monaco", the editor's default, maps to the system's fixed-pitch font. Needs a
// running QGuiApplication.
class FTFontMetricsMeasurer : public FTTextMeasurer {
public:
    double ascent(const FTFontDescription& font, double scale) const override;
    double descent(const FTFontDescription& font, double scale) const override;
    double height(const FTFontDescription& font, double scale) const override;
    double width(const QString& text, const FTFontDescription& font, double scale) const override;
    // From a table per font of the advances of single characters, filled as characters are met.
    void advances(QStringView text, const FTFontDescription& font, double scale, double* out) const override;
    // From shaping the text once and comparing where each glyph stands with the advances added up;
    // texts of letters of one script with punctuation and symbols, no marks, controls or surrogates.
    bool measuresAsAdvances(QStringView text, const FTFontDescription& font, double scale) const override;
    bool measuresAsAdvancesAround(QStringView text, const FTFontDescription& font, double scale,
                                  const std::vector<std::pair<int, int>>& edited) const override;

    // The installed font that stands for the family `name`, as measuring uses it; drawing takes the same
    // one, so that text is painted where it was measured to stand.
    static QFont installedFont(const QString& name);
};
