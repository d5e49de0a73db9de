#pragma once

#include "prefs/dtClass.h"

#include <QByteArray>

#include <memory>

// A picture as the Base64 text of a PNG file, in a CDATA section. The picture is encoded and decoded in
// memory: no temporary file is involved.
class dtPictureClass : public dtClass {
public:
    QString type() const override;
    pugi::xml_node encodeData(const PrefValue& value, pugi::xml_node& parent) const override;
    std::optional<PrefValue> decodeData(const pugi::xml_node& element) const override;

    // The Base64 text (lines of 76 characters) of the picture as PNG; empty when it cannot be encoded.
    std::optional<QByteArray> pictureToBinary(const QImage& picture) const;
    // The picture that Base64 text holds, in any format the picture reader recognises; null when none.
    std::shared_ptr<QImage> binaryToPicture(const char* base64) const;
};
