/*
 * Clears the paragraph state field by field for reuse.
 */
#include "rtf/RTFParagraphAttributes.h"

void RTFParagraphAttributes::reset() {
    beforeSpace = 0;
    afterspace = 0;
    lineSpacing = 0;
    leftMargin = 0;
    rightMargin = 0;
    firstIndent = 0;
    inTable = false;
    // Unlike a new object, which starts at left.
    alignment = RTFUtilities::RTFAlignNone;
    backgroundColor = QColor(255, 255, 255);
    pageBreak = false;
    tabStops.clear();
}
