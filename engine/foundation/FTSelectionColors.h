#pragma once

#include <QColor>

// The colours a selection shows on the screen, in a control with the focus and in one without: the fill
// behind it, and the one shade its text takes over that fill. Text keeps no colour of its own there: a
// link's red or a comment's pink may vanish into any fill, so the shade is chosen against the fill alone.
namespace FTSelectionColors {

// The least contrast selected text keeps against its fill, as the accessibility guidelines ask of text.
constexpr double kLeastContrast = 4.5;

// The desktop's highlight for a focused control; a light grey for any other, which shows where the
// selection is without standing out beside the window that has the focus.
QColor getFill(bool focused);

// The colour selected text is drawn in over `fill`: the palette's highlighted text (of the active or the
// inactive group) where it reads at the least contrast, else black or white, whichever reads better (one
// of them always does).
QColor getTextOver(const QColor& fill, bool focused);

// The contrast ratio of two colours (1 to 21), from their relative luminance.
double getContrast(const QColor& a, const QColor& b);

} // namespace FTSelectionColors
