#pragma once

#include "rtf/RTFUtilities.h"

#include <QColor>
#include <QList>

// The RTF reader's paragraph state, in RTF's own units (twips, 240ths of a line). The lengths are Doubles
// because the control words store their parameter unconverted.
class RTFParagraphAttributes {
public:
    double afterspace = 0;
    RTFUtilities::RTFAlignment alignment = RTFUtilities::RTFAlignLeft;
    QColor backgroundColor = QColor(255, 255, 255); // white stands for none
    double beforeSpace = 0;
    double firstIndent = 0;
    bool inTable = false; // "\intbl": the paragraph stands in a table cell
    double leftMargin = 0;
    double lineSpacing = 0;
    bool pageBreak = false;
    double rightMargin = 0;
    QList<qint32> tabStops; // in the order the "\tx" words came

    // "\pard": everything back to nothing given, alignment included.
    void reset();
};
