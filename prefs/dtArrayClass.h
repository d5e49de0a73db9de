#pragma once

#include "prefs/dtClass.h"

// An array of text, integers, doubles or Booleans as an "array" element holding one element per item.
class dtArrayClass : public dtClass {
public:
    QString type() const override;
    pugi::xml_node encodeData(const PrefValue& value, pugi::xml_node& parent) const override;
    // The typed array of the element's items, read with the codec of the first item; the empty text for an
    // array without items or of any other element type; no value when an item has no content.
    std::optional<PrefValue> decodeData(const pugi::xml_node& element) const override;
};
