#pragma once

#include "prefs/PrefValue.h"

#include <optional>

namespace pugi {
class xml_node;
}

// A value codec of the preferences file: the element name of one value type, how a value of that type is
// written as an element and how such an element is read back.
class dtClass {
public:
    virtual ~dtClass() = default;

    // The element name of the codec's values.
    virtual QString type() const;
    // Appends the element for the value to parent and returns it. Returns an empty node, and leaves parent
    // as it was, when the value cannot be written.
    virtual pugi::xml_node encodeData(const PrefValue& value, pugi::xml_node& parent) const;
    // The value that the element stands for. An element of another name gives the codec's empty result.
    // An element without any content gives no value at all (std::nullopt), which the dictionary reader
    // tells apart from a value.
    virtual std::optional<PrefValue> decodeData(const pugi::xml_node& element) const;

protected:
    // Appends an element named by type() holding text; the shared shape of the scalar codecs.
    pugi::xml_node appendTextElement(pugi::xml_node& parent, const QString& text) const;
    // True when the element's name is type(), ignoring letter case.
    bool isOwnElement(const pugi::xml_node& element) const;
};

class dtStringClass : public dtClass {
public:
    QString type() const override;
    pugi::xml_node encodeData(const PrefValue& value, pugi::xml_node& parent) const override;
    std::optional<PrefValue> decodeData(const pugi::xml_node& element) const override;
};

class dtIntegerClass : public dtClass {
public:
    QString type() const override;
    pugi::xml_node encodeData(const PrefValue& value, pugi::xml_node& parent) const override;
    std::optional<PrefValue> decodeData(const pugi::xml_node& element) const override;
};

class dtDoubleClass : public dtClass {
public:
    QString type() const override;
    pugi::xml_node encodeData(const PrefValue& value, pugi::xml_node& parent) const override;
    std::optional<PrefValue> decodeData(const pugi::xml_node& element) const override;
};

class dtBooleanClass : public dtClass {
public:
    QString type() const override;
    pugi::xml_node encodeData(const PrefValue& value, pugi::xml_node& parent) const override;
    std::optional<PrefValue> decodeData(const pugi::xml_node& element) const override;
};

class dtColorClass : public dtClass {
public:
    QString type() const override;
    pugi::xml_node encodeData(const PrefValue& value, pugi::xml_node& parent) const override;
    std::optional<PrefValue> decodeData(const pugi::xml_node& element) const override;
};

// Dates are written as whole seconds since 1 January 1904, 00:00:00 UTC.
class dtDateClass : public dtClass {
public:
    QString type() const override;
    pugi::xml_node encodeData(const PrefValue& value, pugi::xml_node& parent) const override;
    std::optional<PrefValue> decodeData(const pugi::xml_node& element) const override;

    // Seconds between 1 January 1904 and 1 January 1970, both UTC.
    static constexpr qint64 secondsFrom1904To1970 = 2082844800;
};

class dtB64Class : public dtClass {
public:
    QString type() const override;
    pugi::xml_node encodeData(const PrefValue& value, pugi::xml_node& parent) const override;
    std::optional<PrefValue> decodeData(const pugi::xml_node& element) const override;
};

namespace PrefCodecText {
// The marker that stands for the empty text, so that no text is ever written as an empty element.
inline constexpr char emptyStringMarker[] = "#emptystring#";
// Base64 (RFC 4648, padded) in lines of 76 characters separated by "\n".
QByteArray base64Lines(const QByteArray& bytes);
// Decodes Base64 text, passing over blanks and line breaks; empty when the text is not Base64.
std::optional<QByteArray> fromBase64Lines(const char* text);
// The text of an element's first child node, or empty when the element has no child at all.
std::optional<QString> firstChildText(const pugi::xml_node& element);
} // namespace PrefCodecText
