#include "engine/layout/FTLineGlyphs.h"

#include "engine/foundation/FTEmojiPieces.h"
#include "engine/foundation/FTUnwrappedLine.h"

#include <QCoreApplication>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <QRawFont>
#include <QRectF>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// The box each glyph of a glyph run covers, and the box of them all, relative to the run's origin.
struct RunBounds {
    QList<QRectF> glyphs;
    QRectF whole;
};

// One run's glyphs, with what they were shaped from. Positions are relative to the run's left end
// on its baseline.
struct RunGlyphs {
    QString text;
    QFont font;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QList<QGlyphRun> runs;
    // The glyphs' boxes, by run; measured when a paint first needs them.
    std::vector<RunBounds> bounds;
    bool made = false;
    // Drawn as a string at every paint: the text holds characters that a laid-out line treats
    // otherwise than a drawn string (tabs and other controls, line and paragraph separators, soft
    // hyphens, object placeholders).
    bool direct = false;

    const std::vector<RunBounds>& measured() {
        if (bounds.size() == static_cast<size_t>(runs.size()))
            return bounds;
        bounds.clear();
        for (const QGlyphRun& run : runs)
            bounds.push_back(boundsOf(run));
        return bounds;
    }

    static RunBounds boundsOf(const QGlyphRun& run) {
        RunBounds b;
        const QRawFont font = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        b.glyphs.reserve(indexes.size());
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            const QRectF box = font.boundingRect(indexes.at(i)).translated(positions.at(i));
            b.glyphs.push_back(box);
            b.whole = b.whole.united(box);
        }
        return b;
    }
};

// Draws the glyphs at the origin. Where the painter clips, a run that lies wholly inside the clip is
// drawn whole, one that lies outside it not at all, and of one across its edge only the glyphs that
// reach into it: a glyph paints inside its box, give or take the pixel or two that antialiasing and
// hinting add at its edges. What the clip shows is what drawing every glyph shows; a line drawn to
// redraw the few rows it shares with a changed one costs the glyphs in those rows.
void drawRuns(QPainter& g, const QPointF& origin, RunGlyphs& kept) {
    if (!g.hasClipping()) {
        for (const QGlyphRun& run : kept.runs)
            g.drawGlyphRun(origin, run);
        return;
    }
    constexpr qreal kSlack = 2.0;
    const QRectF clip = g.clipBoundingRect().adjusted(-kSlack, -kSlack, kSlack, kSlack).translated(-origin);
    const std::vector<RunBounds>& bounds = kept.measured();
    for (qsizetype r = 0; r < kept.runs.size(); ++r) {
        const QGlyphRun& run = kept.runs.at(r);
        const RunBounds& b = bounds[static_cast<size_t>(r)];
        // Decorations span the run: such a run is drawn whole.
        const bool decorated =
            run.flags() & (QGlyphRun::Underline | QGlyphRun::Overline | QGlyphRun::StrikeOut);
        if (decorated || clip.contains(b.whole)) {
            g.drawGlyphRun(origin, run);
            continue;
        }
        if (!clip.intersects(b.whole))
            continue;
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        QList<quint32> shownIndexes;
        QList<QPointF> shownPositions;
        for (qsizetype i = 0; i < b.glyphs.size(); ++i) {
            if (!clip.intersects(b.glyphs.at(i)))
                continue;
            shownIndexes.push_back(indexes.at(i));
            shownPositions.push_back(positions.at(i));
        }
        if (shownIndexes.isEmpty())
            continue;
        QGlyphRun shown = run;
        shown.setGlyphIndexes(shownIndexes);
        shown.setPositions(shownPositions);
        g.drawGlyphRun(origin, shown);
    }
}

bool drawnAsString(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || u == 0x7F || u == 0x00AD || u == 0x2028 || u == 0x2029 || u == 0xFFFC ||
               u == 0xFDD0 || u == 0xFDD1;
    });
}

// The glyphs of one emoji cluster in one font, from x 0 on the baseline, and its advance.
struct EmojiGlyphs {
    QList<QGlyphRun> runs;
    // The glyphs' boxes, by run: asking a colour font for them costs as much as their advances.
    std::vector<RunBounds> bounds;
    double advance = 0.0;
    bool valid = false;
};

// The emoji met lately, by font and cluster: each is shaped once (see FTEmojiPieces).
class EmojiShapes {
public:
    const EmojiGlyphs& of(QStringView cluster, const QFont& font) {
        auto fontAt = std::find_if(fonts.begin(), fonts.end(), [&](const Font& f) { return f.font == font; });
        if (fontAt == fonts.end()) {
            constexpr std::size_t kFonts = 8;
            if (fonts.size() >= kFonts)
                fonts.erase(fonts.begin());
            fonts.push_back({font, {}});
            fontAt = fonts.end() - 1;
        }
        auto& clusters = fontAt->clusters;
        // Looked up in place, without a copy of the characters.
        const QString key = QString::fromRawData(cluster.data(), cluster.size());
        auto found = clusters.constFind(key);
        if (found != clusters.constEnd())
            return *found;
        constexpr qsizetype kClusters = 4096;
        if (clusters.size() >= kClusters)
            clusters.clear();
        EmojiGlyphs made;
        const QString text = cluster.toString();
        const FTUnwrappedLine laidOut(text, font, Qt::LeftToRight);
        if (laidOut.isValid()) {
            const QTextLine& line = laidOut.line();
            made.runs = line.glyphRuns();
            made.advance = line.horizontalAdvance();
            made.valid = true;
            hangFromBaseline(made.runs, line.y() + line.ascent());
            for (const QGlyphRun& run : made.runs)
                made.bounds.push_back(RunGlyphs::boundsOf(run));
        }
        return *clusters.insert(text, std::move(made));
    }

    void clear() { fonts.clear(); }

    // Moves glyphs placed from a line's top left to hang from its baseline.
    static void hangFromBaseline(QList<QGlyphRun>& runs, double baseline) {
        for (QGlyphRun& run : runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& point : positions)
                point.ry() -= baseline;
            run.setPositions(positions);
        }
    }

private:
    struct Font {
        QFont font;
        QHash<QString, EmojiGlyphs> clusters;
    };
    std::vector<Font> fonts;
};

// Appends the runs and their glyphs' boxes, each moved `x` to the right, joining a run to the last one where
// they draw alike.
void appendRuns(RunGlyphs& to, const QList<QGlyphRun>& runs, const std::vector<RunBounds>& bounds, double x) {
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const QGlyphRun& run = runs.at(r);
        const RunBounds& box = bounds[static_cast<size_t>(r)];
        QList<QPointF> positions = run.positions();
        for (QPointF& point : positions)
            point.rx() += x;
        QList<QRectF> boxes = box.glyphs;
        for (QRectF& glyph : boxes)
            glyph.translate(x, 0.0);
        const QRectF whole = box.whole.translated(x, 0.0);
        if (!to.runs.isEmpty() && to.runs.last().rawFont() == run.rawFont() &&
            to.runs.last().flags() == run.flags()) {
            QGlyphRun& last = to.runs.last();
            last.setGlyphIndexes(last.glyphIndexes() + run.glyphIndexes());
            last.setPositions(last.positions() + positions);
            RunBounds& lastBox = to.bounds.back();
            lastBox.glyphs += boxes;
            lastBox.whole = lastBox.whole.united(whole);
            continue;
        }
        QGlyphRun moved = run;
        moved.setPositions(positions);
        to.runs.append(moved);
        to.bounds.push_back({boxes, whole});
    }
}

// A text holding emoji and nothing written right to left, laid out piece by piece: each emoji as shaped once
// for the font, the text between as it stands. False where a piece could not be laid out.
bool shapeByPieces(RunGlyphs& r, const std::vector<FTEmojiPieces::Piece>& pieces, EmojiShapes& emoji) {
    double x = 0.0;
    for (const FTEmojiPieces::Piece& piece : pieces) {
        const QStringView part = QStringView(r.text).mid(piece.from, piece.to - piece.from);
        if (piece.emoji) {
            const EmojiGlyphs& glyphs = emoji.of(part, r.font);
            if (!glyphs.valid)
                return false;
            appendRuns(r, glyphs.runs, glyphs.bounds, x);
            x += glyphs.advance;
            continue;
        }
        const FTUnwrappedLine laidOut(part.toString(), r.font, Qt::LeftToRight);
        if (!laidOut.isValid())
            return false;
        const QTextLine& line = laidOut.line();
        QList<QGlyphRun> runs = line.glyphRuns();
        EmojiShapes::hangFromBaseline(runs, line.y() + line.ascent());
        std::vector<RunBounds> bounds;
        for (const QGlyphRun& run : runs)
            bounds.push_back(RunGlyphs::boundsOf(run));
        appendRuns(r, runs, bounds, x);
        x += line.horizontalAdvance();
    }
    return true;
}

// Shapes the text as QPainter::drawText does: the same text engine, font and base direction, one
// line, no wrapping, starting at x 0.
RunGlyphs shape(const QString& text, const QFont& font, Qt::LayoutDirection direction, EmojiShapes& emoji) {
    RunGlyphs r;
    r.text = text;
    r.font = font;
    r.direction = direction;
    r.made = true;
    if (drawnAsString(text)) {
        r.direct = true;
        return r;
    }
    std::vector<FTEmojiPieces::Piece> pieces;
    // Texts that split hold nothing written right to left: an automatic direction is left to right.
    if (direction != Qt::RightToLeft && FTEmojiPieces::split(text, pieces)) {
        if (shapeByPieces(r, pieces, emoji))
            return r;
        r.runs.clear();
        r.bounds.clear();
    }
    const FTUnwrappedLine laidOut(text, font, direction);
    if (!laidOut.isValid()) {
        r.direct = true;
        return r;
    }
    const QTextLine& line = laidOut.line();
    // The layout puts the baseline at the line's ascent; the run's glyphs hang from y 0.
    r.runs = line.glyphRuns();
    EmojiShapes::hangFromBaseline(r.runs, line.y() + line.ascent());
    return r;
}

} // namespace

struct FTLineGlyphs::Line {
    std::vector<RunGlyphs> items;
    std::uint64_t lastDrawn = 0;
};

struct FTLineGlyphs::Cache {
    std::unordered_map<std::intptr_t, Line> lines;
    // The marks drawn lately, the latest last.
    std::vector<RunGlyphs> marks;
    EmojiShapes emoji;
    std::uint64_t clock = 0;
    bool enabled = true;
    LineScope* open = nullptr;
    InkScope* ink = nullptr;

    // What was drawn goes into the open ink scope: the glyphs' boxes, or nothing known.
    void noteGlyphs(RunGlyphs& kept, const QPointF& origin) {
        if (!ink)
            return;
        for (const RunBounds& b : kept.measured())
            ink->drawn = ink->drawn.united(b.whole.translated(origin));
    }
    void noteUnknown() {
        if (ink)
            ink->unknown = true;
    }

    // Drops the half of the lines drawn longest ago once the limit is passed, so that the cost of
    // trimming spreads over the many lines drawn before it is due again.
    void trim() {
        if (lines.size() < lineLimit)
            return;
        std::vector<std::uint64_t> stamps;
        stamps.reserve(lines.size());
        for (const auto& [id, line] : lines)
            stamps.push_back(line.lastDrawn);
        auto middle = stamps.begin() + static_cast<std::ptrdiff_t>(stamps.size() / 2);
        std::nth_element(stamps.begin(), middle, stamps.end());
        const std::uint64_t cut = *middle;
        for (auto it = lines.begin(); it != lines.end();) {
            if (it->second.lastDrawn <= cut)
                it = lines.erase(it);
            else
                ++it;
        }
    }
};

FTLineGlyphs::Cache& FTLineGlyphs::cache() {
    thread_local Cache instance;
    // The kept glyphs hold font engines: the application's thread lets them go while the
    // application, which owns the font database, still stands.
    thread_local const bool released = [] {
        if (QCoreApplication::instance() &&
            QThread::currentThread() == QCoreApplication::instance()->thread())
            qAddPostRoutine(&FTLineGlyphs::clear);
        return true;
    }();
    (void)released;
    return instance;
}

FTLineGlyphs::LineScope::LineScope(std::intptr_t lineId, bool keep) {
    Cache& c = cache();
    outer = c.open;
    c.open = this;
    if (!keep || !c.enabled)
        return;
    auto it = c.lines.find(lineId);
    if (it == c.lines.end()) {
        c.trim();
        it = c.lines.try_emplace(lineId).first;
    }
    line = &it->second;
    line->lastDrawn = ++c.clock;
}

FTLineGlyphs::LineScope::~LineScope() {
    cache().open = outer;
}

FTLineGlyphs::InkScope::InkScope() {
    Cache& c = cache();
    outer = c.ink;
    c.ink = this;
}

FTLineGlyphs::InkScope::~InkScope() {
    cache().ink = outer;
}

bool FTLineGlyphs::InkScope::box(QRectF& box) const {
    box = drawn;
    return !unknown;
}

void FTLineGlyphs::drawText(QPainter& g, const QPoint& baselineLeft, const QString& text) {
    draw(g, baselineLeft, text, &text);
}

void FTLineGlyphs::drawText(QPainter& g, const QPoint& baselineLeft, QStringView text) {
    draw(g, baselineLeft, text, nullptr);
}

void FTLineGlyphs::draw(QPainter& g, const QPoint& baselineLeft, QStringView text, const QString* whole) {
    auto asString = [&]() { return whole ? *whole : text.toString(); };
    Cache& c = cache();
    const LineScope* scope = c.open;
    if (!scope || !scope->line || scope->item < 0 || text.isEmpty()) {
        if (!text.isEmpty())
            c.noteUnknown();
        g.drawText(baselineLeft, asString());
        return;
    }
    auto& items = scope->line->items;
    const auto index = static_cast<std::size_t>(scope->item);
    if (items.size() <= index)
        items.resize(index + 1);
    RunGlyphs& kept = items[index];
    const QFont& font = g.font();
    const Qt::LayoutDirection direction = g.layoutDirection();
    if (!kept.made || kept.direction != direction || kept.text != text || kept.font != font)
        kept = shape(asString(), font, direction, c.emoji);
    if (kept.direct) {
        // The kept text is the text drawn: no copy of the characters is needed.
        c.noteUnknown();
        g.drawText(baselineLeft, kept.text);
        return;
    }
    c.noteGlyphs(kept, QPointF(baselineLeft));
    drawRuns(g, QPointF(baselineLeft), kept);
}

void FTLineGlyphs::drawMark(QPainter& g, const QPoint& baselineLeft, const QString& text) {
    Cache& c = cache();
    if (!c.enabled || text.isEmpty()) {
        if (!text.isEmpty())
            c.noteUnknown();
        g.drawText(baselineLeft, text);
        return;
    }
    // One mark in a few sizes (zoom) and directions: a handful of entries, looked through in order.
    constexpr std::size_t kMarks = 8;
    const QFont& font = g.font();
    const Qt::LayoutDirection direction = g.layoutDirection();
    auto found = std::find_if(c.marks.begin(), c.marks.end(), [&](const RunGlyphs& kept) {
        return kept.direction == direction && kept.text == text && kept.font == font;
    });
    if (found == c.marks.end()) {
        if (c.marks.size() >= kMarks)
            c.marks.erase(c.marks.begin());
        c.marks.push_back(shape(text, font, direction, c.emoji));
        found = c.marks.end() - 1;
    }
    if (found->direct) {
        c.noteUnknown();
        g.drawText(baselineLeft, found->text);
        return;
    }
    c.noteGlyphs(*found, QPointF(baselineLeft));
    for (const QGlyphRun& run : found->runs)
        g.drawGlyphRun(QPointF(baselineLeft), run);
}

void FTLineGlyphs::setEnabled(bool on) {
    cache().enabled = on;
}

bool FTLineGlyphs::isEnabled() {
    return cache().enabled;
}

void FTLineGlyphs::clear() {
    cache().lines.clear();
    cache().marks.clear();
    cache().emoji.clear();
}

std::size_t FTLineGlyphs::lineCount() {
    return cache().lines.size();
}
