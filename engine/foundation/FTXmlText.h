#pragma once

// Attribute access for the engine's XML writers and readers (sources only: pulls in pugixml).

#include "engine/foundation/FTUtilities.h"

#include <QString>

#include <pugixml.hpp>

namespace FTXml {

// Sets the attribute, appending it when the element does not have it yet.
inline void setAttribute(pugi::xml_node element, const char* key, const QString& value) {
    pugi::xml_attribute attribute = element.attribute(key);
    if (!attribute)
        attribute = element.append_attribute(key);
    attribute.set_value(value.toUtf8().constData());
}

// A missing attribute reads as empty text.
inline QString attributeText(pugi::xml_node element, const char* key) {
    return QString::fromUtf8(element.attribute(key).as_string());
}

// A flag that older documents did not write: absent means what those documents meant.
inline bool optionalFlag(pugi::xml_node element, const char* key, bool whenAbsent) {
    const pugi::xml_attribute attribute = element.attribute(key);
    if (!attribute)
        return whenAbsent;
    return FTUtilities::stringToBoolean(QString::fromUtf8(attribute.as_string()));
}

} // namespace FTXml
