#pragma once

#include <QHash>
#include <QList>
#include <QString>

// A dictionary of text keys and text values that compares keys ignoring letter case and gives its keys in
// the order they were first entered. The writer collects its font and colour tables in it, so that the
// tables come out in a stable order and every number it writes is the one it later looks up.
class RTFDictionary {
public:
    // Enters the key with the value; a key already present keeps its place and its first spelling.
    void set(const QString& key, const QString& value);
    bool contains(const QString& key) const;
    // The value under the key; throws std::out_of_range when the key was never entered.
    const QString& value(const QString& key) const;
    void remove(const QString& key);
    void clear();
    // The keys in the order they were first entered, each in its first spelling.
    const QList<QString>& keys() const { return keyList; }
    qsizetype size() const { return keyList.size(); }

private:
    QList<QString> keyList;
    QList<QString> valueList;
    QHash<QString, qsizetype> index; // case-folded key -> position
};
