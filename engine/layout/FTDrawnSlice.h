#pragma once

#include <algorithm>
#include <vector>

// The passes of a drawing. Ink may stand out of its line's band (an underscore or a descender one row
// below it, a mark above), so every line's backgrounds are painted before any line's glyphs: a line's
// background never covers what its neighbour drew.
enum FTDrawPasses : unsigned { FTDrawBackgrounds = 1, FTDrawForegrounds = 2, FTDrawAll = 3 };

// Rows of the display, from top up to (not including) bottom; none when bottom is not below top.
struct FTRows {
    int top = 0;
    int bottom = 0;

    bool isEmpty() const { return bottom <= top; }
    void add(int from, int to) {
        if (to <= from)
            return;
        if (isEmpty()) {
            top = from;
            bottom = to;
            return;
        }
        top = std::min(top, from);
        bottom = std::max(bottom, to);
    }
    void add(const FTRows& rows) { add(rows.top, rows.bottom); }
    bool intersects(int from, int to) const { return !isEmpty() && from < bottom && top < to; }
    bool contains(const FTRows& rows) const {
        return rows.isEmpty() || (!isEmpty() && top <= rows.top && rows.bottom <= bottom);
    }

    bool operator==(const FTRows&) const = default;
};

// A slice of the continuous page as a drawing of it places it on the display: the slice's id (a
// paragraph gets a new slice whenever its lines change), the top of its rows and how many rows its
// lines fill; and the rows its drawing may paint, which the ink of its lines (tall accents, stacked
// marks, descenders of a line whose band was cut to whole pixels) and its caret may take past its own.
struct FTDrawnSlice {
    int id = 0;
    int top = 0;
    int height = 0;
    FTRows ink;
    // The rows each of its lines painted, in order (none for a line that drawing did not paint): a
    // drawing of the same slice at the same place paints again only the lines that reach its clip.
    std::vector<FTRows> lines;

    // Whether the other is the same slice at the same place.
    bool samePlace(const FTDrawnSlice& other) const {
        return id == other.id && top == other.top && height == other.height;
    }
    bool operator==(const FTDrawnSlice&) const = default;
};
