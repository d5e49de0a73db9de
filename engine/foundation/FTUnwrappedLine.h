#pragma once

#include <QTextLayout>

class QFont;
class QPaintDevice;
class QString;

// A text laid out as one line that never wraps, starting at x 0 on the left in the given base direction,
// the way QPainter::drawText lays out a string. What drawing keeps of a run's glyphs and what measuring
// compares the advances of its characters with are laid out alike, here.
class FTUnwrappedLine {
public:
    // `device`: the device whose resolution the font takes (none: the screen's).
    FTUnwrappedLine(const QString& text, const QFont& font, Qt::LayoutDirection direction,
                    const QPaintDevice* device = nullptr);
    FTUnwrappedLine(const FTUnwrappedLine&) = delete;
    FTUnwrappedLine& operator=(const FTUnwrappedLine&) = delete;

    // Whether the text engine made a line, and one that starts at x 0.
    bool isValid() const { return valid; }
    // The line; its glyph runs place their glyphs from its top left.
    const QTextLine& line() const { return textLine; }

private:
    QTextLayout layout;
    QTextLine textLine;
    bool valid = false;
};
