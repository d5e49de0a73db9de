/*
 * Copies and resets the character state, with both constructors and the copy assignment going
 * through setStyle, so a new field must be added there and, when it should fall back on "\plain",
 * in reset.
 */
#include "rtf/RTFStyleAttributes.h"

RTFStyleAttributes::RTFStyleAttributes(const RTFStyleAttributes* other) {
    if (other)
        setStyle(*other);
    else
        font = std::make_shared<RTFFont>();
}

RTFStyleAttributes::RTFStyleAttributes(const RTFStyleAttributes& other) : RTFStyleAttributes(&other) {}

RTFStyleAttributes& RTFStyleAttributes::operator=(const RTFStyleAttributes& other) {
    // Copying a state onto itself would swap its font for a clone and so cut its link to a
    // font-table entry.
    if (this != &other)
        setStyle(other);
    return *this;
}

void RTFStyleAttributes::reset() {
    backgroundColor = QColor(255, 255, 255);
    bold = false;
    italic = false;
    strikeThrough = false;
    underline = false;
    useBackgroundColor = false;
    useForegroundColor = false;
    characterStyle = 0;
    fontSize = 0;
    scriptLevel = 0;
    textColor = QColor(0, 0, 0);
    hyperlink.clear();
    font = std::make_shared<RTFFont>();
}

void RTFStyleAttributes::setStyle(const RTFStyleAttributes& other) {
    backgroundColor = other.backgroundColor;
    bold = other.bold;
    characterStyle = other.characterStyle;
    fontSize = other.fontSize;
    italic = other.italic;
    scriptLevel = other.scriptLevel;
    strikeThrough = other.strikeThrough;
    textColor = other.textColor;
    underline = other.underline;
    useBackgroundColor = other.useBackgroundColor;
    useForegroundColor = other.useForegroundColor;
    unicodeSkipCount = other.unicodeSkipCount;
    hyperlink = other.hyperlink;
    // A state that was moved from has no font; a default one stands in, which keeps the pointer
    // non-null in the copy.
    font = std::make_shared<RTFFont>(other.font ? other.font->clone() : RTFFont());
}
