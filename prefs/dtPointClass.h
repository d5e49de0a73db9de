#pragma once

#include "prefs/dtClass.h"

// A point as "x,y". A text of any other number of parts, or a part that is not a number, reads as nothing.
class dtPointClass : public dtClass {
public:
    QString type() const override;
    pugi::xml_node encodeData(const PrefValue& value, pugi::xml_node& parent) const override;
    std::optional<PrefValue> decodeData(const pugi::xml_node& element) const override;
};

// A rectangle as "left,top,width,height", read back the same way.
class dtRectClass : public dtClass {
public:
    QString type() const override;
    pugi::xml_node encodeData(const PrefValue& value, pugi::xml_node& parent) const override;
    std::optional<PrefValue> decodeData(const pugi::xml_node& element) const override;
};
