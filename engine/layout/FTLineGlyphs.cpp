#include "engine/layout/FTLineGlyphs.h"

#include <QCoreApplication>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <QTextLayout>
#include <QTextOption>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// One run's glyphs, with what they were shaped from. Positions are relative to the run's left end
// on its baseline.
struct RunGlyphs {
    QString text;
    QFont font;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QList<QGlyphRun> runs;
    bool made = false;
    // Drawn as a string at every paint: the text holds characters that a laid-out line treats
    // otherwise than a drawn string (tabs and other controls, line and paragraph separators, soft
    // hyphens, object placeholders).
    bool direct = false;
};

bool drawnAsString(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || u == 0x7F || u == 0x00AD || u == 0x2028 || u == 0x2029 || u == 0xFFFC ||
               u == 0xFDD0 || u == 0xFDD1;
    });
}

// Shapes the text as QPainter::drawText does: the same text engine, font and base direction, one
// line, no wrapping, starting at x 0.
RunGlyphs shape(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
    RunGlyphs r;
    r.text = text;
    r.font = font;
    r.direction = direction;
    r.made = true;
    if (drawnAsString(text)) {
        r.direct = true;
        return r;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    // Keeps the shaped items past endLayout, so that the glyph runs are read without shaping again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        r.direct = true;
        return r;
    }
    line.setLineWidth(1.0e6);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    if (line.x() != 0.0) {
        r.direct = true;
        return r;
    }
    // The layout puts the baseline at the line's ascent; the run's glyphs hang from y 0.
    const double baseline = line.y() + line.ascent();
    r.runs = line.glyphRuns();
    for (QGlyphRun& run : r.runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& point : positions)
            point.ry() -= baseline;
        run.setPositions(positions);
    }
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
    std::uint64_t clock = 0;
    bool enabled = true;
    LineScope* open = nullptr;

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

void FTLineGlyphs::drawText(QPainter& g, const QPoint& baselineLeft, const QString& text) {
    draw(g, baselineLeft, text, &text);
}

void FTLineGlyphs::drawText(QPainter& g, const QPoint& baselineLeft, QStringView text) {
    draw(g, baselineLeft, text, nullptr);
}

void FTLineGlyphs::draw(QPainter& g, const QPoint& baselineLeft, QStringView text, const QString* whole) {
    auto asString = [&]() { return whole ? *whole : text.toString(); };
    const LineScope* scope = cache().open;
    if (!scope || !scope->line || scope->item < 0 || text.isEmpty()) {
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
        kept = shape(asString(), font, direction);
    if (kept.direct) {
        // The kept text is the text drawn: no copy of the characters is needed.
        g.drawText(baselineLeft, kept.text);
        return;
    }
    for (const QGlyphRun& run : kept.runs)
        g.drawGlyphRun(QPointF(baselineLeft), run);
}

void FTLineGlyphs::drawMark(QPainter& g, const QPoint& baselineLeft, const QString& text) {
    Cache& c = cache();
    if (!c.enabled || text.isEmpty()) {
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
        c.marks.push_back(shape(text, font, direction));
        found = c.marks.end() - 1;
    }
    if (found->direct) {
        g.drawText(baselineLeft, found->text);
        return;
    }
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
}

std::size_t FTLineGlyphs::lineCount() {
    return cache().lines.size();
}
