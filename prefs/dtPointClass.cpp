/*
 * Stores points and rectangles as comma-separated integers in an element's text and rebuilds them
 * from it. Both codecs read through integerParts, which accepts the whole text or none of it, so a
 * damaged entry does not come back as a half-filled shape.
 */
#include "prefs/dtPointClass.h"

#include "prefs/point.h"
#include "prefs/rect.h"

#include <pugixml.hpp>

namespace {

// The comma-separated integers of an element's text, when there are exactly count of them and each is a
// 32-bit integer. Empty otherwise.
std::optional<QList<qint32>> integerParts(const QString& text, qsizetype count) {
    // Empty parts are kept and counted: "10,20," splits into three parts and is refused as a
    // point.
    const QList<QStringView> parts = QStringView(text).split(u',');
    if (parts.size() != count)
        return std::nullopt;
    QList<qint32> numbers;
    numbers.reserve(count);
    for (QStringView part : parts) {
        const auto number = PrefNumbers::leadingNumber(part);
        const auto integer = number ? PrefNumbers::toInt32(*number) : std::nullopt;
        // One part that is no 32-bit integer rejects the whole list, so the callers can index the
        // result up to count without a check.
        if (!integer)
            return std::nullopt;
        numbers.append(*integer);
    }
    return numbers;
}

} // namespace

QString dtPointClass::type() const {
    return QStringLiteral("point");
}

pugi::xml_node dtPointClass::encodeData(const PrefValue& value, pugi::xml_node& parent) const {
    const auto* p = value.get<std::shared_ptr<point>>();
    if (!p)
        return {};
    // A point with x 800 and y 600 is written as "800,600"; decodeData relies on x coming first.
    return appendTextElement(parent, QStringLiteral("%1,%2").arg((*p)->x).arg((*p)->y));
}

std::optional<PrefValue> dtPointClass::decodeData(const pugi::xml_node& element) const {
    if (!isOwnElement(element))
        return PrefValue();
    const auto text = PrefCodecText::firstChildText(element);
    if (!text)
        return std::nullopt;
    const auto numbers = integerParts(*text, 2);
    if (!numbers)
        return PrefValue();
    return PrefValue(std::make_shared<point>(numbers->at(0), numbers->at(1)));
}

QString dtRectClass::type() const {
    return QStringLiteral("rect");
}

pugi::xml_node dtRectClass::encodeData(const PrefValue& value, pugi::xml_node& parent) const {
    const auto* r = value.get<std::shared_ptr<rect>>();
    if (!r)
        return {};
    // The order is that of the rect constructor, which decodeData fills by position; left 5, top
    // 10, width 200 and height 100 give "5,10,200,100".
    return appendTextElement(parent, QStringLiteral("%1,%2,%3,%4")
                                         .arg((*r)->left())
                                         .arg((*r)->top())
                                         .arg((*r)->width())
                                         .arg((*r)->height()));
}

std::optional<PrefValue> dtRectClass::decodeData(const pugi::xml_node& element) const {
    if (!isOwnElement(element))
        return PrefValue();
    const auto text = PrefCodecText::firstChildText(element);
    if (!text)
        return std::nullopt;
    const auto numbers = integerParts(*text, 4);
    if (!numbers)
        return PrefValue();
    return PrefValue(std::make_shared<rect>(numbers->at(0), numbers->at(1), numbers->at(2), numbers->at(3)));
}
