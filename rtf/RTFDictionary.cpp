/*
 * Keeps keys and values in two parallel lists, with a hash from each case-folded key to its
 * position in both. Lookups fold the key and go through the hash, so a change to one of the three
 * must keep the others in step.
 */
#include "rtf/RTFDictionary.h"

#include <stdexcept>

void RTFDictionary::set(const QString& key, const QString& value) {
    const QString folded = key.toCaseFolded();
    const auto found = index.constFind(folded);
    if (found != index.cend()) {
        valueList[*found] = value;
        return;
    }
    // The size before the append is the new entry's position.
    index.insert(folded, keyList.size());
    keyList.append(key);
    valueList.append(value);
}

bool RTFDictionary::contains(const QString& key) const {
    return index.contains(key.toCaseFolded());
}

const QString& RTFDictionary::value(const QString& key) const {
    const auto found = index.constFind(key.toCaseFolded());
    if (found == index.cend())
        throw std::out_of_range("RTF table has no entry for \"" + key.toStdString() + "\"");
    return valueList[*found];
}

void RTFDictionary::remove(const QString& key) {
    const auto found = index.constFind(key.toCaseFolded());
    if (found == index.cend())
        return;
    const qsizetype at = *found;
    keyList.removeAt(at);
    valueList.removeAt(at);
    // Entries behind the removed one move down a place, so the stored positions are rebuilt.
    index.clear();
    for (qsizetype i = 0; i < keyList.size(); ++i)
        index.insert(keyList[i].toCaseFolded(), i);
}

void RTFDictionary::clear() {
    keyList.clear();
    valueList.clear();
    index.clear();
}
