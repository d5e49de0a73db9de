// The read side of a paragraph's composed lines: lines of offsets, caret offsets, heights.

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTItemSupport.h"
#include "engine/items/FTObject.h"
#include "engine/layout/FTLine.h"
#include "engine/paragraph/FTParagraph.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Turns a bad index into an exception that names the calling method. The line stays owned by the
// list, so the reference lasts only until the lines are composed again.
FTLine& checkedLine(const FTParagraph::LineList& lines, int index, const char* where) {
    if (index < 0 || index >= static_cast<int>(lines.size()))
        throw FTOutOfRangeError(std::string(where) + ": no line " + std::to_string(index));
    return *lines[static_cast<size_t>(index)];
}

} // namespace

double FTParagraph::getLineLeft(int index, double scale) {
    FTLine& line = checkedLine(lines, index, "FTParagraph::getLineLeft");
    // A half pixel goes right, as everywhere the engine centres.
    auto round = [](double v) { return std::floor(v + 0.5); };
    // Only the first line has the indent. It is already scaled, like the widths it is combined
    // with below.
    const double indent = getFirstIndentWidth(scale);
    switch (getAlignment()) {
    case AlignmentCenter: {
        // The first line is centred in the room behind its indent. With a wrap width of 400, an
        // indent of 40 and a line of 100, the first line starts at 40 + (360 - 100) / 2 = 170, any
        // other at 150.
        const double room = index == 0 ? getFirstLineWidth(scale) : getWrapWidth() * scale;
        const double left = round((index == 0 ? indent : 0.0) + (room - line.getWidth(scale)) / 2.0);
        // A line wider than its room would start left of the column; it is held at 0.
        return std::max(left, 0.0);
    }
    case AlignmentRight:
        // The indent plays no part, since the line ends at the right edge either way.
        return std::max(round(getWrapWidth() * scale - line.getWidth(scale)), 0.0);
    default:
        // The indent is cut to whole pixels, not rounded: 36.7 gives 36. A negative one stays
        // negative.
        return index == 0 ? std::trunc(indent) : 0.0;
    }
}

int FTParagraph::getInsertionLine(int offset, bool bias, int& offsetInLine) const {
    int line = 0;
    findLine(0, offset, bias, line, offsetInLine);
    return line;
}

int FTParagraph::findOffsetInLine(int line, int x, double scale) const {
    composeIfWaiting();
    return checkedLine(lines, line, "FTParagraph::findOffsetInLine")
        .findOffset(static_cast<double>(x), scale);
}

int FTParagraph::getCaretOffset(int offset, bool bias) const {
    int line = 0;
    int offsetInLine = 0;
    findLine(0, offset, bias, line, offsetInLine);
    const double scale = parentControl ? parentControl->getDisplayScale() : 1.0;
    // Measured from the line's own start; the left edge from getLineLeft is not included.
    return FTItemSupport::truncated(
        checkedLine(lines, line, "FTParagraph::getCaretOffset").getOffsetWidth(offsetInLine, scale));
}

// Adds up the steps from each line's baseline to the next. Every step needs the line above, so
// fromLine must be at least 1; 0 throws. An empty range gives 0.
double FTParagraph::getBaseLineOffset(int fromLine, int toLine) const {
    composeIfWaiting();
    double sum = 0.0;
    for (int i = fromLine; i <= toLine; ++i) {
        FTLine& above = checkedLine(lines, i - 1, "FTParagraph::getBaseLineOffset");
        FTLine& line = checkedLine(lines, i, "FTParagraph::getBaseLineOffset");
        sum += above.getDescent(1.0) + line.getAscent(1.0);
    }
    const double scale = parentControl ? parentControl->getDisplayScale() : 1.0;
    return sum * scale;
}

double FTParagraph::getHeight(bool withBeforeSpace) {
    // Reads the unscaled height that computeHeight stored, which includes the space after the
    // paragraph in both cases.
    return withBeforeSpace ? height : height - getBeforeParagraphSpaceLength();
}

double FTParagraph::getHeight(bool withBeforeSpace, int firstLine, int lastLine, double scale) const {
    if (lastLine < firstLine)
        return 0.0;
    double sum = withBeforeSpace ? getBeforeParagraphSpace() * 72.0 : 0.0;
    const int last = getStandingLineCount() - 1;
    for (int i = std::max(firstLine, 0); i <= lastLine && i <= last; ++i)
        sum += lines[static_cast<size_t>(i)]->getHeight(1.0);
    // The space after belongs to the last line, so it counts only when the range ends exactly
    // there.
    if (lastLine == last)
        sum += getAfterParagraphSpace() * 72.0;
    return sum * scale;
}

FTLine* FTParagraph::getLine(int index) const {
    composeIfWaiting();
    return getStandingLine(index);
}

void FTParagraph::notifyChangeScale() {
    for (const auto& item : items)
        item->callScaleChanged();
}

QString FTParagraph::dumpLines() const {
    const QString rule(39, QLatin1Char('-'));
    const QString lineRule(16, QLatin1Char('-'));
    QStringList out{rule, QStringLiteral("Paragraph index: %1").arg(getAbsoluteIndex()), rule, QString()};
    for (int i = 0; i < getLineCount(); ++i) {
        out << lineRule << QStringLiteral("Line index: %1").arg(i) << lineRule << QString();
        lines[static_cast<size_t>(i)]->dumpRuns(out);
    }
    out << QString();
    return out.join(QLatin1Char('\n'));
}
