/*
 * Holds a style's character attributes with their Defined flags and carries them to and from XML.
 * The setters change a value and its flag together, whereas the font size steps change the value
 * alone. getXML and readXML share a set of short attribute names and must be kept in step, or a
 * style will not survive being saved and loaded.
 */
#include "engine/foundation/FTCharacterStyle.h"

#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/foundation/FTXmlText.h"

#include <algorithm>

namespace {

using FTXml::attributeText;
using FTXml::setAttribute;

// Stored for a background or mark that is switched off, and handed to stringToColor when colours
// are read.
const QColor white(255, 255, 255);

} // namespace

FTCharacterStyle::FTCharacterStyle(FTControlServices* control) : FTBase(control) {}

FTCharacterStyle::FTCharacterStyle(FTControlServices* control, FTDocument* document)
    : FTBase(control, document) {}

FTCharacterStyle::FTCharacterStyle(FTControlServices* control, const QString& name)
    : FTBase(control), id(FTUtilities::getNewID()), styleName(name) {}

// The base constructor runs first, so a missing control is reported before a missing element.
FTCharacterStyle::FTCharacterStyle(FTControlServices* control, pugi::xml_node element) : FTBase(control) {
    if (!element)
        throw FTNilObjectError("FTCharacterStyle: no XML element");
    readXML(element);
}

FTCharacterStyle::FTCharacterStyle(FTControlServices* control, const Attributes& values, int styleId,
                                   const QString& name)
    : FTBase(control), attributes(values), id(styleId), styleName(name) {}

std::shared_ptr<FTCharacterStyle> FTCharacterStyle::clone() const {
    return cloneCharacterStyle();
}

std::unique_ptr<FTCharacterStyle> FTCharacterStyle::cloneCharacterStyle() const {
    // This constructor draws the new id, and raises FTNilObjectError if the style has no control.
    auto copy = std::make_unique<FTCharacterStyle>(parentControl, styleName);
    // The constructor took the control's current document, which may differ from the one this
    // style belongs to.
    copy->doc = doc;
    copy->attributes = attributes;
    return copy;
}

bool FTCharacterStyle::isMarkDefined(bool& markOn) const {
    // Written even when the answer is false, so the caller must look at the answer before using
    // it.
    markOn = attributes.markOn;
    return attributes.markColorDefined;
}

void FTCharacterStyle::setBold(bool value) {
    // A stored false still counts as defined: the style then asks for text that is not bold,
    // instead of leaving the matter open. The same holds for the other switches below.
    attributes.bold = value;
    attributes.boldDefined = true;
}

void FTCharacterStyle::setItalic(bool value) {
    attributes.italic = value;
    attributes.italicDefined = true;
}

void FTCharacterStyle::setStrikeThrough(bool value) {
    attributes.strikeThrough = value;
    attributes.strikeThroughDefined = true;
}

void FTCharacterStyle::setUnderline(bool value) {
    attributes.underline = value;
    attributes.underlineDefined = true;
}

void FTCharacterStyle::setFontName(const QString& name) {
    attributes.fontName = name;
    attributes.fontNameDefined = true;
}

void FTCharacterStyle::setFontSize(int size) {
    // Stored as given; the limits 1 and 1000 apply only in makeFontBigger and makeFontSmaller.
    attributes.fontSize = size;
    attributes.fontSizeDefined = true;
}

void FTCharacterStyle::setScriptLevel(int level) {
    attributes.scriptLevel = level;
    attributes.scriptLevelDefined = true;
}

void FTCharacterStyle::setTextColor(const QColor& color) {
    attributes.textColor = color;
    attributes.textColorDefined = true;
}

void FTCharacterStyle::setBackgroundColor(const QColor& color) {
    attributes.backgroundColor = color;
    attributes.backgroundColorDefined = true;
}

void FTCharacterStyle::setBackgroundColor() {
    // Passing white to the other overload would instead define a white background.
    attributes.backgroundColor = white;
    attributes.backgroundColorDefined = false;
}

void FTCharacterStyle::setMarkColor(const QColor& color) {
    attributes.markColor = color;
    attributes.markOn = true;
    attributes.markColorDefined = true;
}

void FTCharacterStyle::setMarkColor() {
    attributes.markColor = white;
    attributes.markOn = false;
    // Stays true although the mark is off, so that the style states there is no mark rather than
    // saying nothing about it. This differs from the background, whose overload without a colour
    // clears its flag.
    attributes.markColorDefined = true;
}

void FTCharacterStyle::setPlain() {
    // This overload defines the background as white, so the style does not leave it open; each
    // call below likewise sets its flag.
    setBackgroundColor(white);
    setBold(false);
    setItalic(false);
    setStrikeThrough(false);
    setScriptLevel(0);
    setTextColor(QColor(0, 0, 0));
    setUnderline(false);
}

void FTCharacterStyle::makeFontBigger() {
    // The result is capped, not just the step: 999 becomes 1000, 1000 stays, and 1200 drops to
    // 1000.
    attributes.fontSize = std::min(attributes.fontSize + 1, 1000);
}

void FTCharacterStyle::makeFontSmaller() {
    // An unset size of 0 becomes 1, since the larger of -1 and 1 is taken.
    attributes.fontSize = std::max(attributes.fontSize - 1, 1);
}

void FTCharacterStyle::getXML(pugi::xml_node element) const {
    if (!element)
        throw FTNilObjectError("FTCharacterStyle::getXML: no element");
    using namespace FTUtilities;
    const Attributes& a = attributes;
    // Values are written even where their flag is false, so an undefined attribute keeps its
    // stored value in the XML.
    setAttribute(element, "n", styleName);
    setAttribute(element, "sid", QString::number(id));
    setAttribute(element, "bc", colorToString(a.backgroundColor));
    setAttribute(element, "bcd", booleanToString(a.backgroundColorDefined));
    setAttribute(element, "b", booleanToString(a.bold));
    setAttribute(element, "bd", booleanToString(a.boldDefined));
    setAttribute(element, "f", a.fontName);
    setAttribute(element, "fd", booleanToString(a.fontNameDefined));
    setAttribute(element, "s", QString::number(a.fontSize));
    setAttribute(element, "sd", booleanToString(a.fontSizeDefined));
    setAttribute(element, "i", booleanToString(a.italic));
    // Here "id" is the Defined flag of italic; the style's own id goes under "sid".
    setAttribute(element, "id", booleanToString(a.italicDefined));
    setAttribute(element, "mc", colorToString(a.markColor));
    setAttribute(element, "mo", booleanToString(a.markOn));
    setAttribute(element, "md", booleanToString(a.markColorDefined));
    setAttribute(element, "sl", QString::number(a.scriptLevel));
    setAttribute(element, "sld", booleanToString(a.scriptLevelDefined));
    setAttribute(element, "st", booleanToString(a.strikeThrough));
    setAttribute(element, "std", booleanToString(a.strikeThroughDefined));
    setAttribute(element, "tc", colorToString(a.textColor));
    setAttribute(element, "tcd", booleanToString(a.textColorDefined));
    setAttribute(element, "u", booleanToString(a.underline));
    setAttribute(element, "ud", booleanToString(a.underlineDefined));
}

void FTCharacterStyle::readXML(pugi::xml_node element) {
    using namespace FTUtilities;
    Attributes& a = attributes;
    // Replaces the id the object had, so a style that is read keeps its saved number and draws
    // none from the counter.
    id = stringToInteger(attributeText(element, "sid"));
    styleName = attributeText(element, "n");
    a.backgroundColor = stringToColor(attributeText(element, "bc"), white);
    // This flag and those of the mark, script level and text colour are read without a default of
    // their own, unlike the six at the end.
    a.backgroundColorDefined = stringToBoolean(attributeText(element, "bcd"));
    a.bold = stringToBoolean(attributeText(element, "b"));
    a.fontName = attributeText(element, "f");
    a.fontSize = stringToInteger(attributeText(element, "s"));
    a.italic = stringToBoolean(attributeText(element, "i"));
    a.markColor = stringToColor(attributeText(element, "mc"), white);
    a.markOn = stringToBoolean(attributeText(element, "mo"));
    a.markColorDefined = stringToBoolean(attributeText(element, "md"));
    a.scriptLevel = stringToInteger(attributeText(element, "sl"));
    a.scriptLevelDefined = stringToBoolean(attributeText(element, "sld"));
    a.strikeThrough = stringToBoolean(attributeText(element, "st"));
    a.textColor = stringToColor(attributeText(element, "tc"), white);
    a.textColorDefined = stringToBoolean(attributeText(element, "tcd"));
    a.underline = stringToBoolean(attributeText(element, "u"));
    // Documents written before these flags existed defined the six attributes always.
    a.boldDefined = FTXml::optionalFlag(element, "bd", true);
    // With the default of true, an element that has "f" but no "fd" yields a defined font name;
    // getXML writes all six flags, so its own output does not depend on the default.
    a.fontNameDefined = FTXml::optionalFlag(element, "fd", true);
    a.fontSizeDefined = FTXml::optionalFlag(element, "sd", true);
    a.italicDefined = FTXml::optionalFlag(element, "id", true);
    a.strikeThroughDefined = FTXml::optionalFlag(element, "std", true);
    a.underlineDefined = FTXml::optionalFlag(element, "ud", true);
}
