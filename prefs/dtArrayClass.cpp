#include "prefs/dtArrayClass.h"

#include "prefs/saveDictModule.h"

#include <pugixml.hpp>

namespace {

// The items of a typed array as tagged values, in index order.
QList<PrefValue> itemsOf(const PrefValue& value) {
    QList<PrefValue> items;
    auto append = [&items](const auto& array) {
        items.reserve(array->size());
        for (const auto& item : *array)
            items.append(PrefValue(item));
    };
    if (const auto* texts = value.get<PrefTextArray>())
        append(*texts);
    else if (const auto* integers = value.get<PrefIntegerArray>())
        append(*integers);
    else if (const auto* doubles = value.get<PrefDoubleArray>())
        append(*doubles);
    else if (const auto* flags = value.get<PrefBooleanArray>())
        append(*flags);
    return items;
}

bool nameIs(const pugi::xml_node& node, const char* name) {
    return QString::fromUtf8(node.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

QString dtArrayClass::type() const {
    return QStringLiteral("array");
}

pugi::xml_node dtArrayClass::encodeData(const PrefValue& value, pugi::xml_node& parent) const {
    pugi::xml_node element = parent.append_child("array");
    for (const PrefValue& item : itemsOf(value)) {
        const dtClass* codec = saveDictModule::returnDatatype(item);
        if (codec && !codec->encodeData(item, element)) {
            // An item that cannot be written (a double that is not finite) would come back as another
            // value; the array is not written at all rather than written changed.
            parent.remove_child(element);
            return {};
        }
    }
    return element;
}

std::optional<PrefValue> dtArrayClass::decodeData(const pugi::xml_node& element) const {
    if (!isOwnElement(element))
        return PrefValue(QString());
    QList<pugi::xml_node> children;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            children.append(child);
    }
    if (children.isEmpty())
        return PrefValue(QString());
    const pugi::xml_node first = children.first();
    // Only arrays of the four scalar element types exist; anything else reads as the empty text before any
    // item is decoded.
    enum class Kind { Text, Integer, Double, Boolean } kind;
    if (nameIs(first, "string"))
        kind = Kind::Text;
    else if (nameIs(first, "integer"))
        kind = Kind::Integer;
    else if (nameIs(first, "double"))
        kind = Kind::Double;
    else if (nameIs(first, "boolean"))
        kind = Kind::Boolean;
    else
        return PrefValue(QString());
    const dtClass* codec = saveDictModule::returnDatatype(QString::fromUtf8(first.name()));
    if (!codec)
        return PrefValue(QString());

    QList<PrefValue> values;
    values.reserve(children.size());
    for (const pugi::xml_node& child : children) {
        // An item without content makes the whole array unreadable.
        std::optional<PrefValue> item = codec->decodeData(child);
        if (!item)
            return std::nullopt;
        values.append(std::move(*item));
    }

    // Every item of the array takes the first item's type; an item that does not read as that type (an
    // item of another element name) becomes the type's zero.
    switch (kind) {
    case Kind::Text: {
        auto array = std::make_shared<QStringList>();
        array->reserve(values.size());
        for (const PrefValue& v : values)
            array->append(v.toText().value_or(QString()));
        return PrefValue(std::move(array));
    }
    case Kind::Integer: {
        auto array = std::make_shared<QList<qint32>>();
        array->reserve(values.size());
        for (const PrefValue& v : values)
            array->append(v.toInteger().value_or(0));
        return PrefValue(std::move(array));
    }
    case Kind::Double: {
        auto array = std::make_shared<QList<double>>();
        array->reserve(values.size());
        for (const PrefValue& v : values)
            array->append(v.toDouble().value_or(0.0));
        return PrefValue(std::move(array));
    }
    case Kind::Boolean: {
        auto array = std::make_shared<QList<bool>>();
        array->reserve(values.size());
        for (const PrefValue& v : values)
            array->append(v.toBoolean().value_or(false));
        return PrefValue(std::move(array));
    }
    }
    return PrefValue(QString());
}
