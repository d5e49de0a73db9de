/*
 * Turns a named paragraph style into RTF control words. Each setter stores a value and raises its
 * Defined flag; `getAttributes` later converts the values and puts the inherited character words
 * last. The blank after a number ends its control word, so the next text cannot run into it.
 */
#include "rtf/RTFParagraphStyle.h"

#include "rtf/RTFEscaping.h"
#include "rtf/RTFUtilities.h"

using namespace Qt::StringLiterals;

namespace {

QString twips(double inches) {
    return QString::number(RTFUtilities::inchesToTWIPS(inches));
}

} // namespace

QString RTFParagraphStyle::getAttributes(const RTFWriter& writer) const {
    QString text;
    // A defined code other than 2 or 3 comes out as left.
    if (alignmentDefined)
        text += alignment == 2 ? u"\\qc "_s : alignment == 3 ? u"\\qr "_s : u"\\ql "_s;
    // Tested by flag, so an indent set to 0 is still written.
    if (firstIndentDefined)
        text += u"\\fi"_s + twips(firstIndent) + u' ';
    // Tested by value, as are the space after and the line spacing: 0 writes nothing, even when it
    // was set.
    if (beforeSpace != 0)
        text += u"\\sb"_s + twips(beforeSpace) + u' ';
    if (afterSpace != 0)
        text += u"\\sa"_s + twips(afterSpace) + u' ';
    if (leftMarginDefined)
        text += u"\\li"_s + twips(leftMargin) + u' ';
    if (rightMarginDefined)
        text += u"\\ri"_s + twips(rightMargin) + u' ';
    // A multiple of 1.5 gives 1.5 * 240 = 360, written as "\sl360 \slmult1".
    if (lineSpacing != 0)
        text += u"\\sl"_s + QString::number(RTFEscaping::lineSpacingTwips(lineSpacing)) + u" \\slmult1 "_s;
    return text + RTFCharacterStyle::getAttributes(writer);
}

void RTFParagraphStyle::setAfterSpace(double inches) {
    afterSpace = inches;
    afterSpaceDefined = true;
}

void RTFParagraphStyle::setAlignment(qint32 code) {
    alignment = code;
    alignmentDefined = true;
}

void RTFParagraphStyle::setBeforeSpace(double inches) {
    beforeSpace = inches;
    beforeSpaceDefined = true;
}

void RTFParagraphStyle::setFirstIndent(double inches) {
    firstIndent = inches;
    firstIndentDefined = true;
}

void RTFParagraphStyle::setLeftMargin(double inches) {
    leftMargin = inches;
    leftMarginDefined = true;
}

void RTFParagraphStyle::setLineSpacing(double multiple) {
    lineSpacing = multiple;
    lineSpacingDefined = true;
}

void RTFParagraphStyle::setParagraphBackgroundColor(const QColor& color) {
    paragraphBackgroundColor = color;
    paragraphBackgroundColorDefined = true;
}

void RTFParagraphStyle::setRightMargin(double inches) {
    rightMargin = inches;
    rightMarginDefined = true;
}
