// Drawing a slice: the paragraph's background, its lines placed by alignment, and the caret.

#include "engine/layout/FTParagraphProxy.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/layout/FTDrawnSlice.h"
#include "engine/layout/FTLine.h"
#include "engine/paragraph/FTParagraph.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Two entry points, one for normal view and one for page view, record whether the space before
// counts and then share one drawing path. That path fills the background first, draws the slice's
// lines downwards, each moving y on by the height it returns, and finishes with the caret. Normal
// view also collects the pixel rows it touched, which page view does not. The space-before flag
// has to be stored before drawing starts, because both the background's height and the lines read
// it. Positions stay doubles along the way and become whole pixels only when handed to the painter
// or a line.
int toInt(double value) {
    // std::clamp lets not-a-number through, and casting that to int is undefined. Infinities give
    // 0 here too, rather than the nearest limit.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Whether the selection reaches past the end of the paragraph at the index, taking its end mark.
bool isEndMarkSelected(const FTDocument& document, const FTParagraph& paragraph) {
    if (!document.isSelected() || document.isInResizeMode())
        return false;
    FTInsertionOffset start;
    FTInsertionOffset end;
    document.getSelectionRange(start, end);
    const int index = paragraph.getAbsoluteIndex();
    // The end mark is taken only when the selection ends in a later paragraph. A selection from
    // paragraph 2 to 5 takes the marks of 3 and 4, but not that of 5.
    if (!start.isSet() || !end.isSet() || end.paragraph <= index)
        return false;
    // In the paragraph where the selection starts, a start at offset 5 of a length of 5 still
    // counts, while one at 6 does not.
    return start.paragraph < index || (start.paragraph == index && start.offset <= paragraph.getLength());
}

} // namespace

int FTParagraphProxy::drawNormalView(QPainter& g, bool withBeforeSpace, double y, FTInsertionPoint* caret,
                                     FTRows& ink, std::vector<FTRows>* painted,
                                     const std::vector<FTRows>* paintedThen, unsigned passes) {
    drawBeforeSpace = withBeforeSpace;
    return drawLines(g, y, false, 1.0, caret, &ink, painted, paintedThen, passes);
}

int FTParagraphProxy::drawPageView(QPainter& g, bool withBeforeSpace, double y, FTInsertionPoint* caret,
                                   bool printing, double printScale, unsigned passes) {
    drawBeforeSpace = withBeforeSpace;
    return drawLines(g, y, printing, printScale, caret, nullptr, nullptr, nullptr, passes);
}

int FTParagraphProxy::drawLines(QPainter& g, double y, bool printing, double printScale,
                                FTInsertionPoint* caret, FTRows* ink, std::vector<FTRows>* painted,
                                const std::vector<FTRows>* paintedThen, unsigned passes) {
    // Nothing is drawn without composed lines, not even the background or the caret.
    if (!parent || !parent->doc || parent->getStandingLineCount() == 0)
        return 0;
    FTDocument& document = *parent->doc;
    FTControlServices& control = *parent->parentControl;
    const bool lastParagraph = parent->getAbsoluteIndex() == document.getParagraphCount() - 1;
    const double scale = printing ? printScale : control.getDisplayScale();

    double x = scale * (document.getLeftMarginWidth() + parent->getLeftMarginWidth());
    // The control's horizontal position is added as it is, after the margins were scaled.
    if (control.isNormalViewMode() || control.isSingleViewMode())
        x += control.getXDisplayPosition();
    const double indent = parent->getFirstIndentWidth(scale);
    // The page's right margin at the drawing scale, with the page width in the same 72 pixels to the
    // inch as the margin (the control's resolution would double it on a high-resolution display).
    const double rightLimit = scale * (document.getPageWidth() * 72.0 - document.getRightMarginWidth());

    setXPosition(x);
    if (control.isPageViewMode())
        setYPosition(y);
    const int top = toInt(y);
    // The fill comes before the lines, which would otherwise be painted over. A slice with no
    // lines, or a pass without backgrounds, fills nothing.
    const int filled = lineStart <= lineEnd && (passes & FTDrawBackgrounds)
                           ? drawBackground(g, toInt(xPos), top, printing, printScale)
                           : 0;

    FTLine* firstLine = parent->getStandingLine(lineStart);
    // The caret's base is taken now because y moves down in the loop below. The extra pixel is
    // taken off again in drawInsertionPoint.
    const double caretX = x + 1;
    const double caretY = y + (firstLine ? firstLine->getAscent(scale) : 0.0);

    const int alignment = parent->getAlignment();
    const bool pilcrowSelected = isEndMarkSelected(document, *parent);
    int total = 0;
    // The slice may name lines the paragraph does not have: with lineEnd 7 and 5 standing lines,
    // the last one drawn is 4.
    const int last = std::min(lineEnd, parent->getStandingLineCount() - 1);
    if (alignment == AlignmentLeft || alignment == AlignmentCenter || alignment == AlignmentRight) {
        const int first = std::max(lineStart, 0);
        for (int i = first; i <= last; ++i) {
            FTLine* line = parent->getStandingLine(i);
            const auto k = static_cast<size_t>(i - first);
            const FTRows* then = paintedThen && k < paintedThen->size() ? &(*paintedThen)[k] : nullptr;
            FTRows now;
            double lx = x + parent->getLineLeft(i, scale);
            // The line itself steps over the first indent of a left-aligned first line.
            if (alignment == AlignmentLeft && i == 0)
                lx = x;
            const int h =
                line->draw(this, g, drawBeforeSpace, toInt(indent), page, lx, y, toInt(x), toInt(rightLimit),
                           alignment, printing, printScale, lastParagraph, pilcrowSelected, ink, then, &now,
                           passes);
            // Rows are recorded only in a pass that draws foregrounds, so a background pass alone
            // adds no entries.
            if (painted && (passes & FTDrawForegrounds))
                painted->push_back(now);
            total += h;
            y += h;
        }
    }
    // The slice's rows, and those its paragraph's background filled.
    if (ink)
        ink->add(top, top + std::max(total, filled));
    if (passes & FTDrawForegrounds)
        drawInsertionPoint(g, caretX, caretY, rightLimit, caret, ink);
    // This is the height of the lines alone, even where the background filled more rows.
    return total;
}

// Adds up line heights over the same range as drawLines, at the display scale and without
// painting. The flag is passed on rather than stored, so measuring leaves the slice's drawing
// state alone.
int FTParagraphProxy::getDrawnHeight(bool withBeforeSpace) const {
    if (!parent || !parent->doc || parent->getStandingLineCount() == 0)
        return 0;
    // Only the alignments drawLines draws lines for.
    const int alignment = parent->getAlignment();
    if (alignment != AlignmentLeft && alignment != AlignmentCenter && alignment != AlignmentRight)
        return 0;
    const double scale = parent->parentControl->getDisplayScale();
    int total = 0;
    const int last = std::min(lineEnd, parent->getStandingLineCount() - 1);
    for (int i = std::max(lineStart, 0); i <= last; ++i)
        total += parent->getStandingLine(i)->getDrawnHeight(withBeforeSpace, scale);
    return total;
}

int FTParagraphProxy::drawBackground(QPainter& g, int x, int y, bool printing, double printScale) {
    const QColor color = parent ? parent->getBackgroundColor() : QColor(255, 255, 255);
    // Pure white counts as no background. Alpha is not looked at, and other colours are filled
    // opaque.
    if (!parent || (color.red() == 255 && color.green() == 255 && color.blue() == 255))
        return 0;
    FTControlServices& control = *parent->parentControl;
    const double scale = printing ? printScale : control.getDisplayScale();
    int width = 0;
    if (control.isSingleViewMode()) {
        x = toInt(parent->doc->getLeftMarginWidth());
        width = toInt(control.getDisplayWidth() * scale);
    } else {
        // The wrap width loses its fraction before scaling: 300.7 at scale 1.5 gives 450, not 451.
        width = toInt(toInt(parent->getWrapWidth()) * scale);
    }
    const int height = toInt(getHeight(drawBeforeSpace, scale));
    if (width <= 0 || height <= 0)
        return 0;
    g.fillRect(x, y, width, height, QColor(color.red(), color.green(), color.blue()));
    return height;
}

void FTParagraphProxy::drawInsertionPoint(QPainter& g, double x, double y, double rightLimit,
                                          FTInsertionPoint* caret, FTRows* ink) {
    if (!parent)
        return;
    FTControlServices* parentControl = parent->parentControl;
    FTDocument* doc = parent->doc;
    if (parentControl->ReadOnly() || !caret || !doc || doc->isInResizeMode() ||
        !parentControl->getFocusState())
        return;
    // The caret's slice is compared by id: looking the slice up could recompose the document in the
    // middle of drawing it.
    if (caret->getCurrentProxyId() != id || doc->isSelected())
        return;
    double dx = 0.0;
    double dy = 0.0;
    double ascent = 0.0;
    double descent = 0.0;
    parent->getInsertionPoint(lineStart, *caret, dx, dy, ascent, descent);
    double cx = x + dx - 1;
    const double cy = y + dy;
    // Keeps the caret inside the right margin: with a limit of 540, it stands at 539 at most.
    if (cx > rightLimit - 1)
        cx = rightLimit - 1;
    const bool hiDPT = parentControl->IsHiDPT();
    // With the caret state off, only the bar is left out; the completion dots and window below are
    // still handled.
    if (caret->getCaretState()) {
        const int pen = hiDPT ? 2 : 1;
        const int top = toInt(cy - ascent);
        const int bottom = toInt(cy + descent);
        // Both end rows are included: a baseline at 100 with ascent 12 and descent 4 fills rows 88
        // to 104, 17 in all.
        g.fillRect(toInt(cx), top, pen, std::max(bottom - top + 1, 1), parentControl->CaretColor());
        if (ink)
            ink->add(top, top + std::max(bottom - top + 1, 1));
    }
    const FTInsertionOffset position = caret->getOffset();
    int lineIndex = 0;
    int offsetInLine = 0;
    parent->findLine(lineStart, position.offset, position.bias, lineIndex, offsetInLine);
    if (lineIndex < 0 || lineIndex >= parent->getStandingLineCount())
        return;
    FTLine* line = parent->getStandingLine(lineIndex);
    // Counts from 1 within the line: position 15 in a line whose paragraph offset is 11 gives 5,
    // so the dots appear only if the line is at most 5 long.
    const int inLine = position.offset - line->getParagraphOffset() + 1;
    if (parentControl->AutoComplete() && inLine >= line->getLength()) {
        QString prefix;
        QStringList options;
        parentControl->getAutoCompleteOptions(prefix, options);
        if (!options.isEmpty()) {
            g.setPen(QColor(0x66, 0x66, 0x66));
            g.drawText(QPoint(toInt(cx), toInt(cy)), QStringLiteral("..."));
            // Dots on the caret's baseline in the painter's font: within the line, or the lines beside.
            if (ink)
                ink->add(toInt(cy - 2 * (ascent + descent)), toInt(cy + 2 * (ascent + descent)) + 1);
        }
    }
    // The window is placed at the caret's top, with both coordinates halved on a high-resolution
    // display: 300 becomes 150.
    if (hiDPT)
        parentControl->PositionAutoCompleteWindow(toInt(cx / 2), toInt((cy - ascent) / 2));
    else
        parentControl->PositionAutoCompleteWindow(toInt(cx), toInt(cy - ascent));
}
