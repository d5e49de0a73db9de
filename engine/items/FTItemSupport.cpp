#include "engine/items/FTItemSupport.h"

#include "engine/foundation/FTBase.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTObject.h"

#include <pugixml.hpp>

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// pugixml's xml_writer appending to a string.
class StringSink final : public pugi::xml_writer {
public:
    explicit StringSink(std::string& out) : out(out) {}
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }

private:
    std::string& out;
};

} // namespace

namespace FTItemSupport {

QString attribute(const pugi::xml_node& element, const char* key) {
    return QString::fromUtf8(element.attribute(key).value());
}

void setAttribute(pugi::xml_node& element, const char* key, const QString& value) {
    pugi::xml_attribute a = element.attribute(key);
    if (!a)
        a = element.append_attribute(key);
    const QByteArray utf8 = value.toUtf8();
    a.set_value(utf8.constData());
}

QString numberText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

double leadingNumber(const QString& text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0;
    return value;
}

int truncated(double value) {
    if (!(value == value))
        return 0;
    const double t = std::trunc(value);
    if (t >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

QColor withTransparency(const QColor& color, int transparency) {
    QColor c(color.red(), color.green(), color.blue());
    c.setAlpha(255 - std::clamp(transparency, 0, 255));
    return c;
}

QString savedText(const pugi::xml_document& document) {
    std::string text;
    StringSink sink(text);
    document.save(sink, "", pugi::format_raw, pugi::encoding_utf8);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace FTItemSupport

// ---- attributes of a DOM element ----

void FTXmlElementAttributes::text(const char* key, const QString& value) {
    FTItemSupport::setAttribute(element, key, value);
}

void FTXmlElementAttributes::set(const char* key) {
    FTItemSupport::setAttribute(element, key, QStringLiteral("true"));
}

void FTXmlElementAttributes::flag(const char* key, bool value) {
    FTItemSupport::setAttribute(element, key, FTUtilities::booleanToString(value));
}

void FTXmlElementAttributes::number(const char* key, double value) {
    FTItemSupport::setAttribute(element, key, FTItemSupport::numberText(value));
}

void FTXmlElementAttributes::integer(const char* key, int value) {
    FTItemSupport::setAttribute(element, key, QString::number(value));
}

void FTXmlElementAttributes::color(const char* key, const QColor& value) {
    FTItemSupport::setAttribute(element, key, FTUtilities::colorToString(value));
}

void FTXmlElementAttributes::base64(const char* key, const QString& value) {
    FTItemSupport::setAttribute(element, key, QString::fromLatin1(value.toUtf8().toBase64()));
}

void FTXmlElementAttributes::tagOf(const FTBase& object) {
    object.getXMLTagData(element);
}

// ---- the text writer ----

namespace {

bool isAscii(const QString& text) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    char16_t any = 0;
    for (qsizetype i = 0, size = text.size(); i < size; ++i)
        any |= units[i];
    return any < 0x80;
}

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 with padding, the form QByteArray::toBase64 gives, of bytes or of UTF-16 units below 0x80.
template <typename Unit> char16_t* writeBase64(char16_t* d, const Unit* units, qsizetype size) {
    const auto byte = [units](qsizetype i) {
        return static_cast<unsigned>(static_cast<unsigned char>(units[i]));
    };
    qsizetype i = 0;
    for (; i + 2 < size; i += 3, d += 4) {
        const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        d[0] = kBase64Digits[v >> 18];
        d[1] = kBase64Digits[(v >> 12) & 63];
        d[2] = kBase64Digits[(v >> 6) & 63];
        d[3] = kBase64Digits[v & 63];
    }
    if (i < size) {
        const unsigned v = byte(i) << 16 | (i + 1 < size ? byte(i + 1) << 8 : 0);
        d[0] = kBase64Digits[v >> 18];
        d[1] = kBase64Digits[(v >> 12) & 63];
        d[2] = i + 1 < size ? kBase64Digits[(v >> 6) & 63] : u'=';
        d[3] = u'=';
        d += 4;
    }
    return d;
}

} // namespace

FTXmlTextWriter::FTXmlTextWriter() = default;

FTXmlTextWriter::~FTXmlTextWriter() = default;

QString FTXmlTextWriter::takeText() {
    buffer.resize(used);
    // The text may be kept for long (an undo record): it should not hold the room it grew by.
    buffer.squeeze();
    data = nullptr;
    used = capacity = 0;
    return std::move(buffer);
}

void FTXmlTextWriter::reserve(qsizetype characters) {
    if (characters > capacity)
        grow(characters - used);
}

void FTXmlTextWriter::grow(qsizetype count) {
    capacity = std::max({used + count, capacity + capacity / 2, qsizetype(4096)});
    buffer.resize(capacity);
    data = reinterpret_cast<char16_t*>(buffer.data());
}

void FTXmlTextWriter::append(const char* ascii) {
    const qsizetype size = static_cast<qsizetype>(std::strlen(ascii));
    char16_t* d = room(size);
    for (qsizetype i = 0; i < size; ++i)
        d[i] = static_cast<unsigned char>(ascii[i]);
    used += size;
}

// An attribute value as pugixml writes it and QString reads it back: the value ends at its first NUL
// (the DOM holds C strings), the other control characters become two-digit character references, and
// &, < and the quote become entities.
void FTXmlTextWriter::appendEscaped(const char16_t* units, qsizetype size) {
    char16_t* const start = room(size * 6);
    char16_t* d = start;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (c >= 32 && c != u'&' && c != u'<' && c != u'"') {
            *d++ = c;
            continue;
        }
        const auto put = [&d](const char* entity) {
            while (*entity)
                *d++ = static_cast<char16_t>(*entity++);
        };
        if (c == 0)
            break;
        if (c == u'&') {
            put("&amp;");
        } else if (c == u'<') {
            put("&lt;");
        } else if (c == u'"') {
            put("&quot;");
        } else {
            *d++ = u'&';
            *d++ = u'#';
            *d++ = static_cast<char16_t>(u'0' + c / 10);
            *d++ = static_cast<char16_t>(u'0' + c % 10);
            *d++ = u';';
        }
    }
    used += d - start;
}

void FTXmlTextWriter::appendBase64(const char* bytes, qsizetype size) {
    char16_t* const start = room((size + 2) / 3 * 4);
    used += writeBase64(start, bytes, size) - start;
}

void FTXmlTextWriter::appendInteger(long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const qsizetype size = result.ptr - digits;
    char16_t* d = room(size);
    for (qsizetype i = 0; i < size; ++i)
        d[i] = static_cast<char16_t>(digits[i]);
    used += size;
}

void FTXmlTextWriter::declaration() {
    append("<?xml version=\"1.0\"?>");
}

void FTXmlTextWriter::startElement(const char* name) {
    closeStartTag();
    *room(1) = u'<';
    ++used;
    append(name);
    openElements.push_back(name);
    startTagOpen = true;
}

void FTXmlTextWriter::endElement() {
    if (startTagOpen) {
        append("/>");
        startTagOpen = false;
    } else {
        append("</");
        append(openElements.back());
        append(">");
    }
    openElements.pop_back();
}

void FTXmlTextWriter::closeStartTag() {
    if (startTagOpen) {
        *room(1) = u'>';
        ++used;
        startTagOpen = false;
    }
}

void FTXmlTextWriter::node(const pugi::xml_node& node) {
    closeStartTag();
    printed.clear();
    StringSink sink(printed);
    node.print(sink, "", pugi::format_raw, pugi::encoding_utf8);
    const QString text = QString::fromUtf8(printed.data(), static_cast<qsizetype>(printed.size()));
    char16_t* d = room(text.size());
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), d);
    used += text.size();
}

pugi::xml_document& FTXmlTextWriter::scratchDocument() {
    if (!scratch)
        scratch = std::make_unique<pugi::xml_document>();
    scratch->reset();
    return *scratch;
}

void FTXmlTextWriter::itemThroughDom(FTObject& item) {
    pugi::xml_document& document = scratchDocument();
    pugi::xml_node parent = document.append_child("FTParagraph");
    item.getXML(document, parent);
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        node(child);
}

void FTXmlTextWriter::beginValue(const char* key) {
    const qsizetype size = static_cast<qsizetype>(std::strlen(key));
    char16_t* d = room(size + 3);
    *d++ = u' ';
    for (qsizetype i = 0; i < size; ++i)
        *d++ = static_cast<unsigned char>(key[i]);
    *d++ = u'=';
    *d = u'"';
    used += size + 3;
}

void FTXmlTextWriter::text(const char* key, const QString& value) {
    beginValue(key);
    if (isAscii(value)) {
        appendEscaped(reinterpret_cast<const char16_t*>(value.utf16()), value.size());
    } else {
        // What the DOM held was the value's UTF-8, broken surrogates replaced, read back as the text.
        const QString readBack = QString::fromUtf8(value.toUtf8());
        appendEscaped(reinterpret_cast<const char16_t*>(readBack.utf16()), readBack.size());
    }
    endValue();
}

void FTXmlTextWriter::set(const char* key) {
    beginValue(key);
    append("true");
    endValue();
}

void FTXmlTextWriter::flag(const char* key, bool value) {
    beginValue(key);
    append(value ? "true" : "false");
    endValue();
}

void FTXmlTextWriter::number(const char* key, double value) {
    // Whole numbers below 100000 read the same in the shortest form and in plain digits (from there
    // on "1e+05" is shorter); minus zero reads "0" in both.
    if (value == std::trunc(value) && std::fabs(value) < 100000) {
        beginValue(key);
        appendInteger(static_cast<long long>(value));
        endValue();
        return;
    }
    text(key, FTItemSupport::numberText(value));
}

void FTXmlTextWriter::integer(const char* key, int value) {
    beginValue(key);
    appendInteger(value);
    endValue();
}

void FTXmlTextWriter::color(const char* key, const QColor& value) {
    beginValue(key);
    appendInteger(value.red());
    *room(1) = u' ';
    ++used;
    appendInteger(value.green());
    *room(1) = u' ';
    ++used;
    appendInteger(value.blue());
    endValue();
}

void FTXmlTextWriter::base64(const char* key, const QString& value) {
    beginValue(key);
    if (isAscii(value)) {
        // Below 0x80 the UTF-16 units are the UTF-8 bytes.
        const qsizetype size = value.size();
        char16_t* const start = room((size + 2) / 3 * 4);
        used += writeBase64(start, reinterpret_cast<const char16_t*>(value.utf16()), size) - start;
    } else {
        const QByteArray utf8 = value.toUtf8();
        appendBase64(utf8.constData(), utf8.size());
    }
    endValue();
}

void FTXmlTextWriter::tagOf(const FTBase& object) {
    // What FTBase::getXMLTagData writes; the writer takes this way only for kinds that keep it.
    if (!object.parentControl)
        throw FTNilObjectError("FTBase::getXMLTagData: no editing control");
    const QString tag = object.parentControl->callXmlEncodeTag(object);
    if (tag.isEmpty())
        return;
    const QByteArray utf8 = tag.toUtf8();
    beginValue("tg");
    appendBase64(utf8.constData(), utf8.size());
    endValue();
}
