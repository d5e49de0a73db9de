#include "engine/foundation/FTUnwrappedLine.h"

#include <QPointF>
#include <QTextOption>

FTUnwrappedLine::FTUnwrappedLine(const QString& text, const QFont& font, Qt::LayoutDirection direction,
                                 const QPaintDevice* device)
    : layout(text, font, device) {
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    // Keeps the shaped items past endLayout, so that the glyph runs are read without shaping again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    textLine = layout.createLine();
    if (textLine.isValid()) {
        // A line that never wraps takes the whole text whatever its width; the width only has to hold it.
        textLine.setLineWidth(1.0e6);
        textLine.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    valid = textLine.isValid() && textLine.x() == 0.0;
}
