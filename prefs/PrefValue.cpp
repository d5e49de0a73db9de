/*
 * Reads a tagged value as a scalar of a requested type, keeps values under keys that ignore letter
 * case, and turns text and doubles into numbers. Each conversion tries the held types one after
 * another and ends in an empty optional when none fits. Text becomes a number in two steps:
 * leadingNumber finds the longest numeric start and toInt32 then narrows it, so the getters here
 * and the file codecs share the same rules. The dictionary pairs a vector, which holds the order,
 * with a hash of positions into it.
 */
#include "prefs/PrefValue.h"

#include <QDateTime>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {
template <class... Ts> struct overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> overloaded(Ts...) -> overloaded<Ts...>;
} // namespace

int PrefValue::typeCode() const {
    using namespace PrefTypeCode;
    // The exact lambdas win over the generic one, which catches the dictionary, image, point, rect
    // and Base64 references. An alternative added to Storage without its own lambda would
    // therefore report Object without a compile error.
    return std::visit(overloaded{
                          [](std::monostate) { return Nothing; },
                          [](bool) { return Boolean; },
                          [](qint32) { return Integer; },
                          [](double) { return Double; },
                          [](const QColor&) { return Color; },
                          [](const QString&) { return Text; },
                          [](const PrefTextArray&) { return TextArray; },
                          [](const PrefIntegerArray&) { return IntegerArray; },
                          [](const PrefDoubleArray&) { return DoubleArray; },
                          [](const PrefBooleanArray&) { return BooleanArray; },
                          [](const std::shared_ptr<QDateTime>&) { return Date; },
                          [](const auto&) { return Object; },
                      },
                      storage);
}

std::optional<bool> PrefValue::toBoolean() const {
    if (const bool* b = get<bool>())
        return *b;
    if (const qint32* i = get<qint32>())
        return *i != 0;
    // NaN compares unequal to zero and so reads as true.
    if (const double* d = get<double>())
        return *d != 0.0;
    if (const QString* s = get<QString>()) {
        // The whole text must be the word: "1" or " true" has no Boolean reading and leaves the
        // result empty.
        if (s->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return std::nullopt;
}

std::optional<qint32> PrefValue::toInteger() const {
    if (const qint32* i = get<qint32>())
        return *i;
    if (const bool* b = get<bool>())
        return *b ? 1 : 0;
    if (const double* d = get<double>())
        return PrefNumbers::toInt32(*d);
    // "12.9 cm" gives 12; "3000000000" is a number but exceeds 32 bits, so the result is empty
    // rather than clamped.
    if (const QString* s = get<QString>()) {
        if (const auto number = PrefNumbers::leadingNumber(*s))
            return PrefNumbers::toInt32(*number);
    }
    return std::nullopt;
}

std::optional<double> PrefValue::toDouble() const {
    if (const double* d = get<double>())
        return *d;
    if (const qint32* i = get<qint32>())
        return double(*i);
    if (const bool* b = get<bool>())
        return *b ? 1.0 : 0.0;
    if (const QString* s = get<QString>())
        return PrefNumbers::leadingNumber(*s);
    return std::nullopt;
}

std::optional<QString> PrefValue::toText() const {
    if (const QString* s = get<QString>())
        return *s;
    if (const qint32* i = get<qint32>())
        return QString::number(*i);
    if (const double* d = get<double>())
        return QString::number(*d, 'g', QLocale::FloatingPointShortest);
    if (const bool* b = get<bool>())
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    return std::nullopt;
}

std::optional<QColor> PrefValue::toColor() const {
    if (const QColor* c = get<QColor>())
        return *c;
    return std::nullopt;
}

void PrefDictionary::setValue(const QString& key, PrefValue value) {
    const QString folded = key.toCaseFolded();
    const auto found = index.constFind(folded);
    if (found != index.constEnd()) {
        items[size_t(*found)].value = std::move(value);
        return;
    }
    // The size must be taken before the push, as it is the position the new entry is about to get.
    // Entries are never removed or reordered, so stored positions stay valid.
    index.insert(folded, qsizetype(items.size()));
    items.push_back(Entry{key, std::move(value)});
}

const PrefValue* PrefDictionary::value(const QString& key) const {
    const auto found = index.constFind(key.toCaseFolded());
    // The pointer leads into the vector: setting a new key may move the entries and leave it
    // dangling, so it must not be kept across setValue.
    return found == index.constEnd() ? nullptr : &items[size_t(*found)].value;
}

QStringList PrefDictionary::keys() const {
    QStringList result;
    result.reserve(size());
    for (const Entry& entry : items)
        result.append(entry.key);
    return result;
}

namespace PrefNumbers {

std::optional<double> leadingNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isDigit = [&](qsizetype at) { return at < n && text[at] >= u'0' && text[at] <= u'9'; };
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (isDigit(i)) {
        ++i;
        ++digits;
    }
    // A point counts if a digit stands on either side: "5." and ".5" are numbers, a lone "." is
    // not.
    if (i < n && text[i] == u'.') {
        qsizetype j = i + 1;
        qsizetype fraction = 0;
        while (isDigit(j)) {
            ++j;
            ++fraction;
        }
        if (digits + fraction > 0) {
            digits += fraction;
            i = j;
        }
    }
    if (digits == 0)
        return std::nullopt;
    // The exponent is taken only when digits follow it, so "2em" still reads as 2 and "2e-3" as
    // 0.002.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (isDigit(j)) {
            while (isDigit(j))
                ++j;
            i = j;
        }
    }
    // Only ASCII digits, signs, '.', 'e' are left, so a Latin-1 conversion is exact.
    const QByteArray number = text.mid(start, i - start).toLatin1();
    // strtod in the C locale: the process locale may use another decimal separator. Overflow gives
    // infinity, which is no number we keep; underflow gives 0 or the nearest tiny value.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // The scan has already cut the text to plain decimal form, so strtod's wider grammar never
    // applies: "0x1F" arrives as "0", and "inf" was refused for want of digits.
    const double value = strtod_l(number.constData(), nullptr, cLocale);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint32> toInt32(double number) {
    if (!std::isfinite(number))
        return std::nullopt;
    const double truncated = std::trunc(number);
    // Checked after truncation, so 2147483647.9 still fits as 2147483647. The check must precede
    // the cast, which is undefined for a double out of range.
    if (truncated < double(std::numeric_limits<qint32>::min()) ||
        truncated > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint32(truncated);
}

} // namespace PrefNumbers
