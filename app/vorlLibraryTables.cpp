/*
 * Converts tables held as text between three forms: cells parted by tabs, columns aligned with
 * spaces, and HTML. The two plain forms are linked by a gap of at least three spaces and by a
 * marker that stands in for empty cells. The HTML conversion works from tabs, so it first sends
 * text without any tab through the spaced-to-tabs step.
 */
#include "app/vorlLibrary.h"

#include <QList>
#include <QRegularExpression>

namespace vorlLibrary {

namespace {

// An empty row has no cells: it stays an empty line in the spaced form and becomes an empty "<tr></tr>".
QStringList cellsOf(const QString& row) {
    // Splitting an empty string would give one empty cell, which would then get a marker or a
    // "<td>".
    if (row.isEmpty())
        return {};
    return row.split(u'\t');
}

} // namespace

QString tabbedTableToSpacedTable(const QString& table) {
    const QString lineEnding = platformLineEnding();
    const QString marker = QString::fromUtf16(emptyCellMarker);
    const QStringList rows = table.split(lineEnding);

    QList<QStringList> rowCells;
    rowCells.reserve(rows.size());
    QList<qsizetype> widths;
    for (const QString& row : rows) {
        QStringList cells = cellsOf(row);
        for (qsizetype column = 0; column < cells.size(); ++column) {
            // Rows may differ in length; columns come in order, so one new entry is enough.
            if (widths.size() <= column)
                widths.append(0);
            // Without the marker, the gaps on both sides of an empty cell would merge into one and
            // the column would be lost.
            if (cells[column].isEmpty())
                cells[column] = marker;
            widths[column] = std::max(widths[column], cells[column].size());
        }
        rowCells.append(std::move(cells));
    }
    // Cells "ab" and "abcd" give width 4 + 3 = 7, so they are followed by 5 and 3 spaces.
    for (qsizetype& width : widths)
        width += 3;

    QString result;
    for (const QStringList& cells : std::as_const(rowCells)) {
        for (qsizetype column = 0; column < cells.size(); ++column) {
            result.append(cells[column]);
            // The last cell gets no padding, which would read back as an extra tab.
            if (column + 1 < cells.size())
                result.append(QString(widths[column] - cells[column].size(), u' '));
        }
        result.append(lineEnding);
    }
    return result;
}

QString spacedTableToTabs(const QString& table) {
    // One or two spaces stay part of a cell's text.
    static const QRegularExpression columnGap(QStringLiteral("\\s\\s\\s+"));
    QString result = table;
    result.replace(columnGap, QStringLiteral("\t"));
    // Markers go only after the gaps have become tabs, leaving empty cells between them.
    result.remove(QString::fromUtf16(emptyCellMarker), Qt::CaseInsensitive);
    return result;
}

QString tabbedTableToHTMLTable(const QString& table) {
    const QString lineEnding = platformLineEnding();
    QString text = table.contains(u'\t') ? table : spacedTableToTabs(table);
    text.remove(QStringLiteral("<table>"), Qt::CaseInsensitive);
    text.remove(QStringLiteral("</table>"), Qt::CaseInsensitive);

    QString result = lineEnding + QStringLiteral("<table border='1'>") + lineEnding;
    const QStringList rows = text.split(lineEnding);
    for (const QString& row : rows) {
        result.append(QStringLiteral("<tr>"));
        const QStringList cells = cellsOf(row);
        for (const QString& cell : cells) {
            result.append(QStringLiteral("<td>"));
            result.append(cell);
            result.append(QStringLiteral("</td>"));
        }
        result.append(QStringLiteral("</tr>"));
        result.append(lineEnding);
    }
    result.append(QStringLiteral("</table>"));
    result.append(lineEnding);
    result.append(lineEnding);
    return result;
}

} // namespace vorlLibrary
