#include "prefs/dtDictionaryClass.h"

#include "prefs/saveDictModule.h"

#include <pugixml.hpp>

#include <algorithm>

namespace {

// The dictionaries being written or read, outermost first: bounds the nesting and finds a dictionary that
// holds itself.
thread_local std::vector<const PrefDictionary*> dictionariesBeingWritten;
thread_local int readingDepth = 0;

class NestingGuard {
public:
    explicit NestingGuard(int& depth) : depth(depth) { ++depth; }
    ~NestingGuard() { --depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& depth;
};

bool nameIs(const pugi::xml_node& node, const char* name) {
    return node.type() == pugi::node_element &&
           QString::fromUtf8(node.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

QString dtDictionaryClass::type() const {
    return QStringLiteral("dictionary");
}

pugi::xml_node dtDictionaryClass::encodeData(const PrefValue& value, pugi::xml_node& parent) const {
    const auto* dictionary = value.get<std::shared_ptr<PrefDictionary>>();
    if (!dictionary)
        return {};
    const PrefDictionary* self = dictionary->get();
    if (int(dictionariesBeingWritten.size()) >= maxNesting ||
        std::find(dictionariesBeingWritten.begin(), dictionariesBeingWritten.end(), self) !=
            dictionariesBeingWritten.end())
        return {};
    dictionariesBeingWritten.push_back(self);
    pugi::xml_node element;
    try {
        element = convertToXMLdict(*self, parent);
    } catch (...) {
        dictionariesBeingWritten.pop_back();
        throw;
    }
    dictionariesBeingWritten.pop_back();
    return element;
}

pugi::xml_node dtDictionaryClass::convertToXMLdict(const PrefDictionary& dictionary,
                                                   pugi::xml_node& parent) const {
    pugi::xml_node element = parent.append_child("dictionary");
    for (const PrefDictionary::Entry& entry : dictionary.entries()) {
        pugi::xml_node key = element.append_child("key");
        key.append_child(pugi::node_pcdata).set_value(entry.key.toUtf8().constData());
        const dtClass* codec = saveDictModule::returnDatatype(entry.value);
        // A value without a codec (nothing) is written as its key alone, which reads back as no entry.
        if (!codec)
            continue;
        if (!codec->encodeData(entry.value, element)) {
            // Only this entry is lost; the rest of the store is still saved.
            element.remove_child(key);
        }
    }
    return element;
}

std::optional<PrefValue> dtDictionaryClass::decodeData(const pugi::xml_node& element) const {
    if (!isOwnElement(element))
        return PrefValue(QString());
    if (readingDepth >= maxNesting)
        return PrefValue();
    NestingGuard guard(readingDepth);
    return PrefValue(convertFromXMLdict(element));
}

std::shared_ptr<PrefDictionary> dtDictionaryClass::convertFromXMLdict(const pugi::xml_node& element) const {
    auto dictionary = std::make_shared<PrefDictionary>();
    QString currentKey;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        // Text between the elements (the file's line breaks and indentation, or stray text in a hand-edited
        // file) is not an entry.
        if (child.type() != pugi::node_element)
            continue;
        if (nameIs(child, "key")) {
            // An empty "key" element names the empty key; it never puts its value over the previous entry.
            currentKey = QString::fromUtf8(child.first_child().value());
            continue;
        }
        const dtClass* codec = saveDictModule::returnDatatype(QString::fromUtf8(child.name()));
        if (!codec)
            continue;
        // A value element without content, or one its codec rejects, stores nothing: the key keeps what
        // it held, and a getter of an absent key returns its caller's default.
        const std::optional<PrefValue> value = codec->decodeData(child);
        if (!value || value->isNothing())
            continue;
        dictionary->setValue(currentKey, *value);
    }
    return dictionary;
}
