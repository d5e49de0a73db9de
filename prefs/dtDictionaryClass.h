#pragma once

#include "prefs/dtClass.h"

#include <memory>

// A dictionary as a "dictionary" element holding, per entry, a "key" element and the value's element.
class dtDictionaryClass : public dtClass {
public:
    QString type() const override;
    pugi::xml_node encodeData(const PrefValue& value, pugi::xml_node& parent) const override;
    // A new dictionary, or nothing when the element nests dictionaries deeper than maxNesting.
    std::optional<PrefValue> decodeData(const pugi::xml_node& element) const override;

    // Deeper nesting is refused on writing and on reading, which keeps a damaged file or a dictionary that
    // holds itself from exhausting the stack.
    static constexpr int maxNesting = 64;

private:
    pugi::xml_node convertToXMLdict(const PrefDictionary& dictionary, pugi::xml_node& parent) const;
    std::shared_ptr<PrefDictionary> convertFromXMLdict(const pugi::xml_node& element) const;
};
