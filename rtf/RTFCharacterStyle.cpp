/*
 * Gathers character formatting as values paired with "defined" flags and turns it into the control
 * words of a stylesheet entry. A style is filled one setter at a time, or in one step from the
 * reader's current state. For output, findColors hands the flagged colours to a dictionary, and
 * getAttributes asks the writer for the numbers of those same colours and of the font.
 */
#include "rtf/RTFCharacterStyle.h"

#include "rtf/RTFDictionary.h"
#include "rtf/RTFEscaping.h"
#include "rtf/RTFStyleAttributes.h"
#include "rtf/RTFUtilities.h"
#include "rtf/RTFWriter.h"

using namespace Qt::StringLiterals;

RTFCharacterStyle::RTFCharacterStyle(const QString& name) : styleName(name) {}

RTFCharacterStyle::RTFCharacterStyle(const RTFStyleAttributes& state) {
    // The setter also raises the flag, so calling it for an unused colour would make the style
    // define that colour.
    if (state.useBackgroundColor)
        setBackgroundColor(state.backgroundColor);
    setBold(state.bold);
    // Without a font the name is empty yet still flagged as defined; getAttributes goes by the
    // value and writes no font word.
    setFontName(state.font ? state.font->font : QString());
    setFontSize(state.fontSize);
    setItalic(state.italic);
    setScriptLevel(state.scriptLevel);
    setStrikeThrough(state.strikeThrough);
    if (state.useForegroundColor)
        setTextColor(state.textColor);
    setUnderline(state.underline);
}

void RTFCharacterStyle::findColors(RTFDictionary& colors) const {
    if (backgroundColorDefined)
        colors.set(RTFUtilities::colorToString(backgroundColor), QString());
    if (textColorDefined)
        colors.set(RTFUtilities::colorToString(textColor), QString());
}

QString RTFCharacterStyle::getAttributes(const RTFWriter& writer) const {
    QString text;
    // Font, size and the switches count by value (a style cannot say "not bold"); colours by their flags.
    if (!fontName.isEmpty())
        text += writer.getFontNumber(fontName) + u' ';
    // "\fs" counts half points, so size 12 gives "\fs24 "; widening first keeps the doubling from
    // overflowing.
    if (fontSize > 0)
        text += u"\\fs"_s + RTFEscaping::parameter(qint64(fontSize) * 2) + u' ';
    if (bold)
        text += u"\\b "_s;
    if (italic)
        text += u"\\i "_s;
    if (underline)
        text += u"\\ul "_s;
    if (strikeThrough)
        text += u"\\strike "_s;
    if (textColorDefined)
        text += u"\\cf"_s + writer.getColorNumber(textColor) + u' ';
    if (backgroundColorDefined)
        text += u"\\cb"_s + writer.getColorNumber(backgroundColor) + u' ';
    return text;
}

void RTFCharacterStyle::setBackgroundColor(const QColor& color) {
    backgroundColor = color;
    // The value alone cannot tell a chosen black from the initial black.
    backgroundColorDefined = true;
}

void RTFCharacterStyle::setBold(bool value) {
    bold = value;
    boldDefined = true;
}

void RTFCharacterStyle::setFontName(const QString& name) {
    fontName = name;
    fontNameDefined = true;
}

void RTFCharacterStyle::setFontSize(qint32 size) {
    fontSize = size;
    fontSizeDefined = true;
}

void RTFCharacterStyle::setItalic(bool value) {
    italic = value;
    italicDefined = true;
}

void RTFCharacterStyle::setScriptLevel(qint32 level) {
    scriptLevel = level;
    scriptLevelDefined = true;
}

void RTFCharacterStyle::setStrikeThrough(bool value) {
    strikeThrough = value;
    strikeThroughDefined = true;
}

void RTFCharacterStyle::setTextColor(const QColor& color) {
    textColor = color;
    textColorDefined = true;
}

void RTFCharacterStyle::setUnderline(bool value) {
    underline = value;
    underlineDefined = true;
}
