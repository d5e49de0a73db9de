/*
 * Draws a small text label, either as plain lines or as tab-separated columns. Setting a new text
 * only stores it and asks for a repaint; painting then has the text split into placed pieces, each
 * with an x and a baseline, and draws them one by one. Measuring and drawing share one cache of
 * widths and prepared static texts. That cache is keyed by the piece's text alone, so it has to be
 * emptied whenever the font or style changes.
 */
#include "editor/myLabelClass.h"

#include "app/vorlLibrary.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kColumnGap = 10;

// Centres a block of lines; negative when the lines do not fit, so that they overflow both edges alike.
int blockTop(int height, int textHeight, int lines) {
    // The half pixel is cut toward zero: height 21 with one line of 12 gives 4, and height 20 with
    // two such lines gives -2.
    return static_cast<int>((height - textHeight * lines) / 2.0);
}

} // namespace

myLabelClass::myLabelClass(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void myLabelClass::setText(const QString& newText) {
    if (newText == text)
        return;
    text = newText;
    // Painted with the next frame, so that a count shown as the author types does not flush the window twice.
    update();
}

QFont myLabelClass::labelFont() {
    QFont font = QApplication::font();
    font.setPointSize(9);
    return font;
}

// Measures only through widthOf and returns baselines, not top edges. Text with a tab or a line
// ending is centred in height; a single plain line sits at the top whatever the height.
std::vector<myLabelClass::Placement> myLabelClass::layout(const QString& text, int height, int textHeight,
                                                          int descent,
                                                          const std::function<int(const QString&)>& widthOf) {
    std::vector<Placement> placements;
    const QString lineEnding = vorlLibrary::platformLineEnding();
    const QChar tab(9);
    auto place = [&](const QString& piece, int x, int baseline) {
        if (!piece.isEmpty())
            placements.push_back({piece, x, baseline});
    };

    if (text.contains(tab)) {
        const QStringList lines = text.split(lineEnding);
        const int top = blockTop(height, textHeight, static_cast<int>(lines.size()));
        std::vector<QStringList> cells;
        std::vector<int> widths;
        for (const QString& line : lines) {
            cells.push_back(line.split(tab));
            const QStringList& row = cells.back();
            // Rows may differ in their number of cells, so the widths grow to the longest row.
            if (widths.size() < static_cast<size_t>(row.size()))
                widths.resize(static_cast<size_t>(row.size()), 0);
            for (qsizetype j = 0; j < row.size(); ++j)
                widths[static_cast<size_t>(j)] = std::max(widths[static_cast<size_t>(j)], widthOf(row.at(j)));
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            const int baseline = top + textHeight * static_cast<int>(i + 1) - descent;
            int x = 0;
            for (qsizetype j = 0; j < cells[i].size(); ++j) {
                // Columns of widths 30 and 20 start the next ones at 40 and 70. An empty cell is
                // not placed, yet its column still takes up room.
                if (j > 0)
                    x += widths[static_cast<size_t>(j - 1)] + kColumnGap;
                place(cells[i].at(j), x, baseline);
            }
        }
    } else if (text.contains(lineEnding)) {
        const QStringList lines = text.split(lineEnding);
        const int top = blockTop(height, textHeight, static_cast<int>(lines.size()));
        for (qsizetype i = 0; i < lines.size(); ++i)
            place(lines.at(i), 0, top + textHeight * static_cast<int>(i + 1) - descent);
    } else {
        place(text, 0, textHeight - descent);
    }
    return placements;
}

// The reference points into the cache, and a later call may clear it, so use it before asking for
// another piece.
const myLabelClass::Cell& myLabelClass::cell(const QString& piece, const QFont& font,
                                             const QFontMetrics& metrics) {
    auto found = cells.constFind(piece);
    if (found != cells.constEnd())
        return *found;
    // Counts pass through many values; the labels' own words stay.
    if (cells.size() > 64)
        cells.clear();
    Cell made;
    made.width = metrics.horizontalAdvance(piece);
    made.shaped.setText(piece);
    made.shaped.setTextFormat(Qt::PlainText);
    made.shaped.setPerformanceHint(QStaticText::AggressiveCaching);
    made.shaped.prepare(QTransform(), font);
    return *cells.insert(piece, made);
}

void myLabelClass::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = labelFont();
    painter.setFont(font);
    const QFontMetrics metrics(painter.font());
    const auto widthOf = [&](const QString& piece) { return cell(piece, font, metrics).width; };
    // The layout has measured everything before the first piece is drawn. drawStaticText takes the
    // top left corner, hence the ascent is taken off the baseline.
    for (const Placement& piece : layout(text, height(), metrics.height(), metrics.descent(), widthOf))
        painter.drawStaticText(QPointF(piece.x, piece.baseline - metrics.ascent()),
                               cell(piece.text, font, metrics).shaped);
}

void myLabelClass::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange ||
        event->type() == QEvent::StyleChange)
        cells.clear();
    QWidget::changeEvent(event);
}
