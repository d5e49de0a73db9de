#pragma once

#include <QRectF>
#include <QString>

#include <cstddef>
#include <cstdint>

class QPainter;
class QPoint;

// The glyphs of the text runs of composed lines, shaped once when a line is first drawn and reused
// by the paints that follow, so that a repaint only blits glyphs.
//
// The glyphs of a run are kept with what they were shaped from: its text, the painter's font (which
// holds the drawing scale as its pixel size) and the painter's layout direction. They are reused
// only while all three are equal, so a line whose items, fonts or scale changed after it was
// composed shapes those runs again; colours and positions are applied at each paint and are not
// part of what is kept. Lines are told apart by their ids; a recomposed line may take the id of one
// destroyed before it and find that line's glyphs, which it reuses only where they match as above.
//
// The cache holds a bounded number of lines; when it is full, the half least recently drawn is
// dropped. Each thread has its own.
class FTLineGlyphs {
public:
    // Lines kept at most.
    static constexpr std::size_t lineLimit = 1024;

    // While a scope is open, drawText keeps and reuses the glyphs of item `setItem` of the line.
    // Printing keeps none: its scale and device change from page to page.
    class LineScope;
    // While one is open, the boxes of the glyphs that drawText and drawMark draw are gathered in it.
    class InkScope;

    // Draws the text as QPainter::drawText(baselineLeft, text) does, with the painter's font and
    // pen: from the open scope's kept glyphs where they fit, else shaping it (and keeping the
    // glyphs, inside a scope).
    static void drawText(QPainter& g, const QPoint& baselineLeft, const QString& text);
    // The same for characters read in place (part of a run's text): they are copied only to be
    // shaped or drawn as a string, not to be compared with what was kept.
    static void drawText(QPainter& g, const QPoint& baselineLeft, QStringView text);

    // Draws a mark that every line may end with (the paragraph-end mark) as QPainter::drawText does,
    // with the painter's font and pen, from glyphs shaped once for its text, font and direction. A few
    // such marks are kept, whatever line draws them.
    static void drawMark(QPainter& g, const QPoint& baselineLeft, const QString& text);

    // Off, drawText shapes at every paint, and what was kept stays untouched until it is on again.
    static void setEnabled(bool on);
    static bool isEnabled();
    static void clear();
    static std::size_t lineCount();

private:
    struct Line;
    struct Cache;
    static Cache& cache();
    // drawText of the characters; `whole` holds them as a string where the caller has one.
    static void draw(QPainter& g, const QPoint& baselineLeft, QStringView text, const QString* whole);

public:
    class InkScope {
    public:
        InkScope();
        ~InkScope();
        InkScope(const InkScope&) = delete;
        InkScope& operator=(const InkScope&) = delete;
        // The box that holds every glyph drawn while the scope was open, in the painter's coordinates
        // of the moment (empty when none was); false when a text was drawn as a string, whose glyphs
        // are not known here. A glyph paints inside its box, give or take the pixel or two that
        // antialiasing and hinting add at its edges.
        bool box(QRectF& drawn) const;

    private:
        friend class FTLineGlyphs;
        InkScope* outer = nullptr;
        QRectF drawn;
        bool unknown = false;
    };

    class LineScope {
    public:
        // keep false opens a scope that keeps nothing (printing).
        LineScope(std::intptr_t lineId, bool keep);
        ~LineScope();
        LineScope(const LineScope&) = delete;
        LineScope& operator=(const LineScope&) = delete;
        void setItem(int index) { item = index; }

    private:
        friend class FTLineGlyphs;
        LineScope* outer = nullptr;
        Line* line = nullptr;
        int item = 0;
    };
};
