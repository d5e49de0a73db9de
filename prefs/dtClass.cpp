/*
 * Translates tagged preference values into XML elements and back, one codec for each value type.
 * On writing, a codec takes the value only if it holds the codec's own type, formats it as text
 * and lets appendTextElement build the element under the name given by type(). On reading, it
 * checks the element's name, takes the first child's text and parses it. Reading has three
 * outcomes that callers must keep apart: a typed value, a substitute for a wrong name or
 * unreadable content (the empty text, or nothing for Base64), and no value at all for an element
 * without a child.
 */
#include "prefs/dtClass.h"

#include "prefs/b64Class.h"

#include <QDateTime>

#include <pugixml.hpp>

#include <cmath>

namespace PrefCodecText {

QByteArray base64Lines(const QByteArray& bytes) {
    const QByteArray encoded = bytes.toBase64();
    constexpr qsizetype lineLength = 76;
    QByteArray result;
    // Room for the text and its line breaks, so that the appends need not reallocate.
    result.reserve(encoded.size() + encoded.size() / lineLength + 1);
    for (qsizetype at = 0; at < encoded.size(); at += lineLength) {
        if (at > 0)
            result.append('\n');
        // The last line may be shorter: 60 bytes encode to 80 characters, giving lines of 76 and 4
        // with no break after the last.
        result.append(encoded.constData() + at, std::min(lineLength, encoded.size() - at));
    }
    return result;
}

std::optional<QByteArray> fromBase64Lines(const char* text) {
    QByteArray compact;
    // Blanks are dropped first because the strict decoding below fails on any character outside
    // the Base64 alphabet, the line breaks of base64Lines included.
    for (const char* c = text; *c; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
            compact.append(*c);
    }
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

std::optional<QString> firstChildText(const pugi::xml_node& element) {
    // Just the first child counts; text after a comment or a nested element is not joined to it. A
    // first child that is itself an element has no value and gives the empty text, not an empty
    // optional.
    const pugi::xml_node child = element.first_child();
    if (!child)
        return std::nullopt;
    return QString::fromUtf8(child.value());
}

} // namespace PrefCodecText

using PrefCodecText::firstChildText;

// The base codec: any value as its text form, read back as text.

QString dtClass::type() const {
    return QStringLiteral("super");
}

pugi::xml_node dtClass::encodeData(const PrefValue& value, pugi::xml_node& parent) const {
    // toText covers text, numbers and Booleans; for colours, arrays and objects it is empty and
    // nothing is appended. The type is lost on the way: the integer 5 comes back as the text "5".
    const std::optional<QString> text = value.toText();
    if (!text)
        return {};
    return appendTextElement(parent, *text);
}

std::optional<PrefValue> dtClass::decodeData(const pugi::xml_node& element) const {
    if (!isOwnElement(element))
        return PrefValue(QString());
    const auto text = firstChildText(element);
    if (!text)
        return std::nullopt;
    return PrefValue(*text);
}

pugi::xml_node dtClass::appendTextElement(pugi::xml_node& parent, const QString& text) const {
    // type() is virtual, so the derived codec names the element. Callers must have settled that
    // the value can be written before this point, as the parent is changed here.
    pugi::xml_node element = parent.append_child(type().toUtf8().constData());
    const QByteArray utf8 = text.toUtf8();
    element.append_child(pugi::node_pcdata).set_value(utf8.constData());
    return element;
}

bool dtClass::isOwnElement(const pugi::xml_node& element) const {
    return element.type() == pugi::node_element &&
           QString::fromUtf8(element.name()).compare(type(), Qt::CaseInsensitive) == 0;
}

// Text: the empty text is written as the marker, never as an empty element.

QString dtStringClass::type() const {
    return QStringLiteral("string");
}

pugi::xml_node dtStringClass::encodeData(const PrefValue& value, pugi::xml_node& parent) const {
    const QString* text = value.get<QString>();
    if (!text)
        return {};
    // An empty element would have no child when the file is read again, and decodeData would then
    // report no value instead of an empty text.
    return appendTextElement(parent,
                             text->isEmpty() ? QString::fromLatin1(PrefCodecText::emptyStringMarker) : *text);
}

std::optional<PrefValue> dtStringClass::decodeData(const pugi::xml_node& element) const {
    if (!isOwnElement(element))
        return PrefValue(QString());
    const auto text = firstChildText(element);
    if (!text)
        return std::nullopt;
    if (text->compare(QLatin1String(PrefCodecText::emptyStringMarker), Qt::CaseInsensitive) == 0)
        return PrefValue(QString());
    return PrefValue(*text);
}

// Integer: decimal digits. A text that does not begin with a number, or whose number is no 32-bit integer,
// reads as the empty text rather than as 0, so that the caller's default applies.

QString dtIntegerClass::type() const {
    return QStringLiteral("integer");
}

pugi::xml_node dtIntegerClass::encodeData(const PrefValue& value, pugi::xml_node& parent) const {
    const qint32* number = value.get<qint32>();
    if (!number)
        return {};
    return appendTextElement(parent, QString::number(*number));
}

std::optional<PrefValue> dtIntegerClass::decodeData(const pugi::xml_node& element) const {
    if (!isOwnElement(element))
        return PrefValue(QString());
    const auto text = firstChildText(element);
    if (!text)
        return std::nullopt;
    // "7.9" reads as 7 and "42abc" as 42, while "3000000000" falls through to the empty text,
    // which toInteger in turn reads as no number.
    if (const auto number = PrefNumbers::leadingNumber(*text)) {
        if (const auto integer = PrefNumbers::toInt32(*number))
            return PrefValue(*integer);
    }
    return PrefValue(QString());
}

// Double: shortest text that reads back the same value. Infinities and NaN have no text that reads back.

QString dtDoubleClass::type() const {
    return QStringLiteral("double");
}

pugi::xml_node dtDoubleClass::encodeData(const PrefValue& value, pugi::xml_node& parent) const {
    const double* number = value.get<double>();
    // The test comes before anything is appended, so the parent stays untouched. The array codec
    // relies on the empty node to give up the whole array.
    if (!number || !std::isfinite(*number))
        return {};
    // QString::number writes a decimal point whatever the locale, which is the form leadingNumber
    // expects; large values such as 1e+300 use an exponent that it reads too.
    return appendTextElement(parent, QString::number(*number, 'g', QLocale::FloatingPointShortest));
}

std::optional<PrefValue> dtDoubleClass::decodeData(const pugi::xml_node& element) const {
    if (!isOwnElement(element))
        return PrefValue(QString());
    const auto text = firstChildText(element);
    if (!text)
        return std::nullopt;
    if (const auto number = PrefNumbers::leadingNumber(*text))
        return PrefValue(*number);
    return PrefValue(QString());
}

// Boolean: only the word true, in any letter case, reads as true.

QString dtBooleanClass::type() const {
    return QStringLiteral("boolean");
}

pugi::xml_node dtBooleanClass::encodeData(const PrefValue& value, pugi::xml_node& parent) const {
    const bool* flag = value.get<bool>();
    if (!flag)
        return {};
    return appendTextElement(parent, *flag ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<PrefValue> dtBooleanClass::decodeData(const pugi::xml_node& element) const {
    if (!isOwnElement(element))
        return PrefValue(QString());
    const auto text = firstChildText(element);
    if (!text)
        return std::nullopt;
    // Unlike the number codecs, unreadable content is a definite false here: "1" or "yes" gives
    // false, not the empty text, so a caller's default does not take over.
    return PrefValue(text->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
}

// Colour: red-green-blue in decimal. The alpha byte is not kept; a colour reads back opaque.

QString dtColorClass::type() const {
    return QStringLiteral("color");
}

pugi::xml_node dtColorClass::encodeData(const PrefValue& value, pugi::xml_node& parent) const {
    const QColor* color = value.get<QColor>();
    // An invalid colour still yields red, green and blue numbers, and would come back as a real
    // colour if it were written.
    if (!color || !color->isValid())
        return {};
    const QRgb rgb = color->rgb();
    return appendTextElement(parent,
                             QStringLiteral("%1-%2-%3").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb)));
}

std::optional<PrefValue> dtColorClass::decodeData(const pugi::xml_node& element) const {
    if (!isOwnElement(element))
        return PrefValue(QString());
    const auto text = firstChildText(element);
    if (!text)
        return std::nullopt;
    // The separator is also the minus sign, so "-1-2-3" splits into four parts and is refused by
    // the count.
    const QList<QStringView> parts = QStringView(*text).split(u'-');
    if (parts.size() != 3)
        return PrefValue(QString());
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        const auto number = PrefNumbers::leadingNumber(parts[i]);
        const auto integer = number ? PrefNumbers::toInt32(*number) : std::nullopt;
        // An empty part, as in "1--3", has no number and rejects the whole colour; so does a
        // channel outside 0 to 255. A part such as "12.7" counts as 12.
        if (!integer || *integer < 0 || *integer > 255)
            return PrefValue(QString());
        channel[i] = *integer;
    }
    return PrefValue(QColor(channel[0], channel[1], channel[2]));
}

// Date: whole seconds since 1904, UTC on both sides so that no offset is needed in the file.

QString dtDateClass::type() const {
    return QStringLiteral("date");
}

pugi::xml_node dtDateClass::encodeData(const PrefValue& value, pugi::xml_node& parent) const {
    const auto* date = value.get<std::shared_ptr<QDateTime>>();
    // The reference itself needs no null test, since PrefValue turns a null one into nothing.
    if (!date || !(*date)->isValid())
        return {};
    // Milliseconds are rounded to the nearest second, halves away from zero: 1500 ms after the
    // start of 1970 becomes 2 + 2082844800 = 2082844802. Dates before 1904 come out negative,
    // which the reader accepts.
    const qint64 seconds =
        std::llround(double((*date)->toMSecsSinceEpoch()) / 1000.0) + secondsFrom1904To1970;
    return appendTextElement(parent, QString::number(seconds));
}

std::optional<PrefValue> dtDateClass::decodeData(const pugi::xml_node& element) const {
    if (!isOwnElement(element))
        return PrefValue(QString());
    const auto text = firstChildText(element);
    if (!text)
        return std::nullopt;
    const auto seconds = PrefNumbers::leadingNumber(*text);
    // A million years either way is far beyond any date the program keeps and far inside what a date holds.
    constexpr double limit = 1e6 * 366 * 86400;
    // The limit must be tested before the conversion below: it keeps the milliseconds near 3.2e16
    // at most, well inside 64 bits, where an unbounded double could overflow llround.
    if (!seconds || std::fabs(*seconds) > limit)
        return PrefValue(QString());
    // The shift to 1970 comes before the scaling, and a fraction in the file survives to the
    // millisecond: 2082844801.5 gives 1500.
    const qint64 msecs = std::llround((*seconds - double(secondsFrom1904To1970)) * 1000.0);
    return PrefValue(std::make_shared<QDateTime>(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)));
}

// Base64 text.

QString dtB64Class::type() const {
    return QStringLiteral("b64");
}

pugi::xml_node dtB64Class::encodeData(const PrefValue& value, pugi::xml_node& parent) const {
    const auto* holder = value.get<std::shared_ptr<b64Class>>();
    if (!holder)
        return {};
    const QString& text = (*holder)->text;
    // The marker is put through Base64 like any other text, so the reader can recognise it only
    // after decoding.
    const QByteArray utf8 = text.isEmpty() ? QByteArray(PrefCodecText::emptyStringMarker) : text.toUtf8();
    return appendTextElement(parent, QString::fromLatin1(PrefCodecText::base64Lines(utf8)));
}

std::optional<PrefValue> dtB64Class::decodeData(const pugi::xml_node& element) const {
    if (!isOwnElement(element))
        return PrefValue();
    const pugi::xml_node child = element.first_child();
    if (!child)
        return std::nullopt;
    const auto bytes = PrefCodecText::fromBase64Lines(child.value());
    if (!bytes)
        return PrefValue();
    auto result = std::make_shared<b64Class>();
    result->text = QString::fromUtf8(*bytes);
    if (result->text.compare(QLatin1String(PrefCodecText::emptyStringMarker), Qt::CaseInsensitive) == 0)
        result->text.clear();
    return PrefValue(std::move(result));
}
