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
    // The advance of each UTF-16 unit of `text` where `text` is measured as a text of its own (the second
    // unit of a surrogate pair gets 0): a character without a script of its own has the advance it has
    // among the letters that give it theirs (see letterFrom). Their sums tell cheaply about where text
    // breaks, but kerning, ligatures and joining make a sum differ from width(): callers confirm what they
    // choose with width(). By default each unit is measured alone with width().
    virtual void advances(QStringView text, const FTFontDescription& font, double scale, double* out) const;
    // Whether the stretches of `text` measure with width() exactly what the advances of their characters
    // add up to (advances(text), the advances kept as floats, which hold fonts' 64ths of a pixel exactly):
    // every stretch between clusters that opens with a letter, or with characters without a script of
    // their own that have the same letters' script in the stretch as in `text` (the letter before them in
    // `text` is of the script of the first letter after them) and reaches that letter. The font neither
    // kerns, joins, substitutes nor moves anything in it, so that the stretches a line breaker tries can be
    // measured by adding, without measuring each. Another stretch is asked about as a text of its own. A
    // measurer that cannot tell answers false, the default.
    virtual bool measuresAsAdvances(QStringView text, const FTFontDescription& font, double scale) const;
    // The same for a text that differs from one that measures as its advances add up only in the
    // stretches `edited` ([from, to) in `text`, ascending, apart): only those and their surroundings
    // need a look. By default the whole text is asked about.
    virtual bool measuresAsAdvancesAround(QStringView text, const FTFontDescription& font, double scale,
                                          const std::vector<std::pair<int, int>>& edited) const;
    // For a text that measures as its advances add up, whether a stretch of it that opens at `from` with
    // characters without a script of their own, between a letter of one script before them and one of
    // another after them, measures as the advances of that stretch as a text of its own add up
    // (advances(text.mid(from, ...))): there they take the script of the letter after them, and are shaped
    // with its word, where the text gives them that of the letter before. A line that opens there is then
    // measured by adding too. By default false: such a stretch is measured.
    virtual bool openingMeasuresAsAdvances(QStringView text, qsizetype from, const FTFontDescription& font,
                                           double scale) const;

    // Characters common to all scripts (blanks, punctuation, digits, symbols) and marks have no script of
    // their own: the text engine shapes them with the letters before them, or with those after them at a
    // text's start, in the font that draws those letters' script. What advances() gives them follows.
    // The first letter (a character with a script of its own) at or after `from`, or text.size().
    static qsizetype letterFrom(QStringView text, qsizetype from);
    // The last letter before `at`, or -1.
    static qsizetype letterBefore(QStringView text, qsizetype at);
    // The script of the character at text[at] (its first half where it is a surrogate pair).
    static int scriptAt(QStringView text, qsizetype at);
    // [from, to) widened to what measuring characters there as they stand in `text` takes, and to every
    // character whose advance a change there may change: back to the letter before (or the text's start),
    // on past the characters without a script of their own after it.
    static void widenToScripts(QStringView text, qsizetype& from, qsizetype& to);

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
    // From the layout tables of the fonts that draw the text, where no rule of theirs starts at any of its
    // glyphs (FTFontLayout); else from shaping the text, or the stretches around the glyphs rules start at,
    // and comparing where each glyph stands with the advances added up: texts of letters with punctuation
    // and symbols, no marks, controls or surrogates.
    bool measuresAsAdvances(QStringView text, const FTFontDescription& font, double scale) const override;
    bool measuresAsAdvancesAround(QStringView text, const FTFontDescription& font, double scale,
                                  const std::vector<std::pair<int, int>>& edited) const override;
    // From the layout tables of the fonts that draw the opening and the word after it, else from shaping
    // them alone, as a short text (kept).
    bool openingMeasuresAsAdvances(QStringView text, qsizetype from, const FTFontDescription& font,
                                   double scale) const override;

    // The installed font that stands for the family `name`, as measuring uses it; drawing takes the same
    // one, so that text is painted where it was measured to stand.
    static QFont installedFont(const QString& name);
};
