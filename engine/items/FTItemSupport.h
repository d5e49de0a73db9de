#pragma once

#include <QColor>
#include <QString>

namespace pugi {
class xml_node;
} // namespace pugi

// Small helpers the item kinds share for their XML attributes and colours.
namespace FTItemSupport {

// An attribute's text; a missing attribute reads as empty text.
QString attribute(const pugi::xml_node& element, const char* key);
void setAttribute(pugi::xml_node& element, const char* key, const QString& value);

// Shortest round-trip decimal text, C locale.
QString numberText(double value);
// The leading decimal number of a text (blanks before it allowed); 0 when there is none.
double leadingNumber(const QString& text);
// A double made an integer by dropping its fraction, held within the 32-bit range.
int truncated(double value);

// The engine's transparency (0 opaque .. 255 invisible) as a Qt colour with alpha.
QColor withTransparency(const QColor& color, int transparency);

} // namespace FTItemSupport
