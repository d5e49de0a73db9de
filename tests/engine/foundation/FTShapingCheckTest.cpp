#include "engine/foundation/FTTextMeasurer.h"

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <vector>

// The shaping check shapes a stretch of text that a fallback font draws in that font alone: a font of the
// fallback's family without fallbacks of its own stands in for it, but only where it takes the very face
// the text engine draws the stretch with. A family name can lead to another face: the text engine looks a
// fallback family up for any script, and the stand-in is looked up for the text's script, among the fonts
// of that name that claim it, another family's second name included.

namespace {

QString testData(const char* name) {
    return qEnvironmentVariable("QUORVEL_TEST_DATA", QStringLiteral(QUORVEL_DEFAULT_TEST_DATA)) +
           QLatin1Char('/') + QString::fromLatin1(name);
}

// The test's fonts (see make-probe-fonts.py): "Quorvel Probe Kern" draws the Georgian capitals, which no
// font of the machine draws, and kerns the first two; "Quorvel Probe Claim" claims Georgian text, lacks
// the capitals, and is also named "Quorvel Probe Kern".
const QString kKernedPair = QString::fromUcs4(U"\u1C90\u1C91", 2);

TEST(FTShapingCheckTest, AStretchInAFallbackFontIsShapedInAStandInOnlyOfTheVeryFaceThatDrawsIt) {
    ASSERT_GE(QFontDatabase::addApplicationFont(testData("probe-kern.ttf")), 0);
    ASSERT_GE(QFontDatabase::addApplicationFont(testData("probe-claim.ttf")), 0);
    // The editor's font, which claims Georgian text, at a size no other test measures in: what the check
    // learns of a font it keeps.
    const FTFontDescription font{QStringLiteral("Monaco"), 23.0, false, false};
    FTFontMetricsMeasurer fonts;
    QStringList words;
    for (char32_t capital = U'\u1C92'; capital <= U'\u1C9F'; ++capital)
        words << QString::fromUcs4(&capital, 1) + kKernedPair;
    const QString text = words.join(QLatin1Char(' ')).repeated(3);

    // What the text engine does with the capitals: the kerned pair comes from the kerning font, kerned.
    QFont measuring = FTFontMetricsMeasurer::installedFont(font.name);
    measuring.setPixelSize(23);
    QTextLayout layout(kKernedPair, measuring);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_EQ(runs.size(), 1);
    ASSERT_EQ(runs.front().rawFont().familyName(), QStringLiteral("Quorvel Probe Kern"));
    std::vector<double> advances(static_cast<size_t>(kKernedPair.size()));
    fonts.advances(kKernedPair, font, 1.0, advances.data());
    ASSERT_LT(fonts.width(kKernedPair, font, 1.0), advances[0] + advances[1]) << "the pair is kerned";

    // A font of the kerning font's family alone, looked up for Georgian text, is the claiming font, whose
    // missing glyph is as wide as the capitals and kerns nothing.
    EXPECT_FALSE(fonts.measuresAsAdvances(text, font, 1.0));
}

} // namespace
