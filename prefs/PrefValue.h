#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QDateTime;
class QImage;
class point;
class rect;
class b64Class;
class PrefDictionary;

// Type codes of a tagged value. Arrays carry 4096 plus their element type's code.
namespace PrefTypeCode {
inline constexpr int Nothing = 0;
inline constexpr int Integer = 2;
inline constexpr int Double = 5;
inline constexpr int Date = 7;
inline constexpr int Text = 8;
inline constexpr int Object = 9;
inline constexpr int Boolean = 11;
inline constexpr int Color = 16;
inline constexpr int Array = 4096;
inline constexpr int IntegerArray = Array + Integer;
inline constexpr int DoubleArray = Array + Double;
inline constexpr int TextArray = Array + Text;
inline constexpr int BooleanArray = Array + Boolean;
} // namespace PrefTypeCode

using PrefTextArray = std::shared_ptr<QStringList>;
using PrefIntegerArray = std::shared_ptr<QList<qint32>>;
using PrefDoubleArray = std::shared_ptr<QList<double>>;
using PrefBooleanArray = std::shared_ptr<QList<bool>>;

// A value of the preferences store that knows its own type. Scalars (Boolean, integer, double, colour, text)
// are held by value; arrays and objects by shared reference, so that a caller who keeps the object it stored
// sees its later changes in the store. A null reference is never held: it becomes nothing.
class PrefValue {
public:
    using Storage =
        std::variant<std::monostate, bool, qint32, double, QColor, QString, PrefTextArray, PrefIntegerArray,
                     PrefDoubleArray, PrefBooleanArray, std::shared_ptr<PrefDictionary>,
                     std::shared_ptr<QDateTime>, std::shared_ptr<QImage>, std::shared_ptr<point>,
                     std::shared_ptr<rect>, std::shared_ptr<b64Class>>;

    PrefValue() = default;
    explicit PrefValue(bool value) : storage(value) {}
    explicit PrefValue(qint32 value) : storage(value) {}
    explicit PrefValue(double value) : storage(value) {}
    explicit PrefValue(const QColor& value) : storage(value) {}
    explicit PrefValue(const QString& value) : storage(value) {}
    explicit PrefValue(const char*) = delete; // would silently become a Boolean
    template <typename T> explicit PrefValue(std::shared_ptr<T> object) {
        if (object)
            storage = std::move(object);
    }

    // 0 nothing, 2 integer, 5 double, 7 date, 8 text, 9 other object, 11 Boolean, 16 colour, 4096 + element
    // type for the four typed arrays.
    int typeCode() const;
    bool isNothing() const { return std::holds_alternative<std::monostate>(storage); }
    bool isArray() const { return typeCode() >= PrefTypeCode::Array; }

    template <typename T> const T* get() const { return std::get_if<T>(&storage); }
    const Storage& value() const { return storage; }

    // The value as the getters of the store read it: empty when it has no sensible reading as that type
    // (nothing, an object, a text that does not begin with a number...), so that the caller's default
    // applies.
    std::optional<bool> toBoolean() const;
    std::optional<qint32> toInteger() const;
    std::optional<double> toDouble() const;
    std::optional<QString> toText() const;
    std::optional<QColor> toColor() const;

private:
    Storage storage;
};

// The store's dictionary: keys compare ignoring letter case (case folding, never a locale) and enumerate in
// the order in which they were first set. Replacing a value keeps the key's first spelling and position.
class PrefDictionary {
public:
    struct Entry {
        QString key;
        PrefValue value;
    };

    void setValue(const QString& key, PrefValue value);
    // The stored value, or nullptr when the key is absent.
    const PrefValue* value(const QString& key) const;
    bool hasKey(const QString& key) const { return value(key) != nullptr; }
    QStringList keys() const;
    qsizetype size() const { return qsizetype(items.size()); }
    bool isEmpty() const { return items.empty(); }
    const std::vector<Entry>& entries() const { return items; }

private:
    std::vector<Entry> items;
    QHash<QString, qsizetype> index; // case-folded key -> position in items
};

namespace PrefNumbers {
// The leading decimal number of a text (blanks before it skipped; sign, digits, decimal point, exponent), as
// a finite double; empty when the text does not begin with a number.
std::optional<double> leadingNumber(QStringView text);
// A finite number as a 32-bit integer, truncated toward zero; empty when it is out of range.
std::optional<qint32> toInt32(double number);
} // namespace PrefNumbers
