/*
 * Builds, copies and stores paragraph styles as XML, adding seven paragraph attributes to what the
 * character style base handles. The attributes live together in part, each value beside a flag
 * telling whether the style defines it. The setters raise that flag, while reading XML and taking
 * over a paragraph's attributes write to part directly. getXML and readParagraphXML form a pair: a
 * name changed in one must change in the other.
 */
#include "engine/foundation/FTParagraphStyle.h"

#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTModelServices.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/foundation/FTXmlText.h"

FTParagraphStyle::FTParagraphStyle(FTControlServices* control) : FTCharacterStyle(control) {}

FTParagraphStyle::FTParagraphStyle(FTControlServices* control, FTDocument* document)
    : FTCharacterStyle(control, document) {}

FTParagraphStyle::FTParagraphStyle(FTControlServices* control, const QString& name)
    : FTCharacterStyle(control, name) {}

FTParagraphStyle::FTParagraphStyle(FTControlServices* control, pugi::xml_node element)
    : FTCharacterStyle(control, element) {
    // The base constructor has already read the character attributes from the same element; this
    // adds the paragraph ones.
    readParagraphXML(element);
}

FTParagraphStyle::FTParagraphStyle(FTControlServices* control, const Attributes& characterPart,
                                   const ParagraphPart& paragraphPart, int styleId, const QString& name)
    : FTCharacterStyle(control, characterPart, styleId, name), part(paragraphPart) {}

FTParagraphStyle::FTParagraphStyle(const FTParagraphServices* paragraph) {
    if (!paragraph)
        throw FTNilObjectError("FTParagraphStyle: no paragraph");
    // The values are assigned to part without the setters, which would mark each as defined. Only
    // the background colour goes through its setter.
    const FTUtilities::ParagraphAttributes pa = paragraph->getParagraphAttributes();
    part.afterSpace = pa.afterParagraphSpace;
    part.alignment = pa.alignment;
    part.beforeSpace = pa.beforeParagraphSpace;
    part.firstIndent = pa.firstIndent;
    part.leftMargin = pa.leftMargin;
    part.lineSpacing = pa.lineSpacing;
    part.rightMargin = pa.rightMargin;
    setBackgroundColor(pa.backgroundColor);
}

// Called through the base class, this still yields a whole paragraph style, so the paragraph
// attributes are not lost.
std::shared_ptr<FTCharacterStyle> FTParagraphStyle::clone() const {
    return cloneParagraphStyle();
}

std::shared_ptr<FTParagraphStyle> FTParagraphStyle::cloneParagraphStyle() const {
    // A new id, as a style made by name gets; a style without a control stays without one.
    std::shared_ptr<FTParagraphStyle> copy;
    if (parentControl) {
        // Builds the copy from its attributes and part, so the flags come along exactly as they
        // stand.
        copy = std::make_shared<FTParagraphStyle>(parentControl, getAttributes(), part,
                                                  FTUtilities::getNewID(), getStyleName());
    } else {
        // The copy constructor takes everything over, including the tag and the id, so both are
        // replaced below.
        copy = std::shared_ptr<FTParagraphStyle>(new FTParagraphStyle(*this));
        copy->tag = QVariant();
        copy->setId(FTUtilities::getNewID());
    }
    // Neither the control nor the attributes passed above carry the document explicitly, so it is
    // set here for both branches.
    copy->doc = doc;
    return copy;
}

// Like the other setters, this defines the attribute even when the value equals the default:
// storing 0.0 leaves the number unchanged but raises the flag.
void FTParagraphStyle::setAfterSpace(double value) {
    part.afterSpace = value;
    part.afterSpaceDefined = true;
}

// No range check is made, so -1, the initial value, can also be stored and then counts as defined.
void FTParagraphStyle::setAlignment(int value) {
    part.alignment = value;
    part.alignmentDefined = true;
}

void FTParagraphStyle::setBeforeSpace(double value) {
    part.beforeSpace = value;
    part.beforeSpaceDefined = true;
}

void FTParagraphStyle::setFirstIndent(double value) {
    part.firstIndent = value;
    part.firstIndentDefined = true;
}

void FTParagraphStyle::setLeftMargin(double value) {
    part.leftMargin = value;
    part.leftMarginDefined = true;
}

void FTParagraphStyle::setLineSpacing(double value) {
    part.lineSpacing = value;
    part.lineSpacingDefined = true;
}

void FTParagraphStyle::setRightMargin(double value) {
    part.rightMargin = value;
    part.rightMarginDefined = true;
}

void FTParagraphStyle::getXML(pugi::xml_node element) const {
    // The base writes to the same element, so the attribute names below must not clash with the
    // character style's.
    FTCharacterStyle::getXML(element);
    using namespace FTUtilities;
    using FTXml::setAttribute;
    // Values are written even when undefined, with the flag beside them. An untouched style writes
    // its 0.0 here and a false flag, and reading restores both.
    setAttribute(element, "as", doubleToString(part.afterSpace));
    setAttribute(element, "asd", booleanToString(part.afterSpaceDefined));
    setAttribute(element, "a", QString::number(part.alignment));
    setAttribute(element, "ad", booleanToString(part.alignmentDefined));
    setAttribute(element, "bs", doubleToString(part.beforeSpace));
    setAttribute(element, "bsd", booleanToString(part.beforeSpaceDefined));
    setAttribute(element, "fi", doubleToString(part.firstIndent));
    setAttribute(element, "fid", booleanToString(part.firstIndentDefined));
    setAttribute(element, "lm", doubleToString(part.leftMargin));
    setAttribute(element, "lmd", booleanToString(part.leftMarginDefined));
    setAttribute(element, "rm", doubleToString(part.rightMargin));
    setAttribute(element, "rmd", booleanToString(part.rightMarginDefined));
    setAttribute(element, "ls", doubleToString(part.lineSpacing));
    setAttribute(element, "lsd", booleanToString(part.lineSpacingDefined));
}

void FTParagraphStyle::getXMLTagData(pugi::xml_node element) const {
    if (!parentControl)
        return;
    FTCharacterStyle::getXMLTagData(element);
}

// Replaces all of part, values and flags alike. Each flag comes from its own attribute, never from
// the presence of a value, so an element with "lm" but a false "lmd" gives a left margin that is
// kept but undefined.
void FTParagraphStyle::readParagraphXML(pugi::xml_node element) {
    using namespace FTUtilities;
    using FTXml::attributeText;
    part.afterSpace = stringToDouble(attributeText(element, "as"));
    part.beforeSpace = stringToDouble(attributeText(element, "bs"));
    part.firstIndent = stringToDouble(attributeText(element, "fi"));
    part.leftMargin = stringToDouble(attributeText(element, "lm"));
    part.rightMargin = stringToDouble(attributeText(element, "rm"));
    // Single spacing when the element gives none: a spacing of 0 would collapse every line.
    part.lineSpacing = stringToDouble(attributeText(element, "ls"), 1.0);
    // Taken as read, without a range check, as in setAlignment.
    part.alignment = stringToInteger(attributeText(element, "a"));
    part.firstIndentDefined = stringToBoolean(attributeText(element, "fid"));
    part.leftMarginDefined = stringToBoolean(attributeText(element, "lmd"));
    part.rightMarginDefined = stringToBoolean(attributeText(element, "rmd"));
    part.afterSpaceDefined = stringToBoolean(attributeText(element, "asd"));
    part.alignmentDefined = stringToBoolean(attributeText(element, "ad"));
    part.beforeSpaceDefined = stringToBoolean(attributeText(element, "bsd"));
    part.lineSpacingDefined = stringToBoolean(attributeText(element, "lsd"));
}
