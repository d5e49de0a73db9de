/*
 * Turns a picture into PNG data in memory and then into Base64 text for the preferences file, and
 * back again. A picture that fails either way gives an empty node, a null picture or no value, and
 * the other entries are unaffected.
 */
#include "prefs/dtPictureClass.h"

#include <QBuffer>
#include <QImage>

#include <pugixml.hpp>

QString dtPictureClass::type() const {
    return QStringLiteral("picture");
}

std::optional<QByteArray> dtPictureClass::pictureToBinary(const QImage& picture) const {
    if (picture.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return std::nullopt;
    return PrefCodecText::base64Lines(png);
}

std::shared_ptr<QImage> dtPictureClass::binaryToPicture(const char* base64) const {
    const auto bytes = PrefCodecText::fromBase64Lines(base64);
    if (!bytes || bytes->isEmpty())
        return nullptr;
    auto picture = std::make_shared<QImage>(QImage::fromData(*bytes));
    if (picture->isNull())
        return nullptr;
    return picture;
}

pugi::xml_node dtPictureClass::encodeData(const PrefValue& value, pugi::xml_node& parent) const {
    const auto* picture = value.get<std::shared_ptr<QImage>>();
    if (!picture)
        return {};
    const auto text = pictureToBinary(**picture);
    if (!text)
        return {};
    // The element is added after the text exists, so a failed encoding leaves parent as it was.
    pugi::xml_node element = parent.append_child(type().toUtf8().constData());
    element.append_child(pugi::node_cdata).set_value(text->constData());
    return element;
}

std::optional<PrefValue> dtPictureClass::decodeData(const pugi::xml_node& element) const {
    if (!isOwnElement(element))
        return PrefValue(QString());
    // The line break written before the CDATA section is not the first child: the parse options
    // drop blanks that stand beside other content.
    const pugi::xml_node child = element.first_child();
    if (!child)
        return std::nullopt;
    return PrefValue(binaryToPicture(child.value()));
}
