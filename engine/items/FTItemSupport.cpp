/*
 * Writes item data as XML in two ways: FTXmlElementAttributes sets attributes on a pugixml
 * element, while FTXmlTextWriter appends the same forms straight to one growing buffer of UTF-16
 * or UTF-8. In the writer, startElement leaves the start tag open, so an element's attributes must
 * come before its first child; the next startElement, node or endElement closes it. Calls of
 * startElement and endElement must pair up, and takeText or takeUtf8 finally hands the buffer
 * over. The FTItemSupport functions supply the conversions of numbers, colours and text.
 */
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
    // pugixml hands its output over in pieces, so each one is appended. The string belongs to the
    // caller and must outlive the sink.
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }

private:
    std::string& out;
};

} // namespace

namespace FTItemSupport {

// A missing attribute gives empty text, because pugixml's null attribute has an empty value.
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

// QString::number keeps to the C locale, so the decimal sign is a point whatever the user's
// settings.
QString numberText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Reads as far as the text forms a number: "12.5pt" gives 12.5 and "pt" gives 0. An out-of-range
// number such as "1e999" also gives 0.
double leadingNumber(const QString& text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // std::from_chars accepts a minus sign but no plus sign, so a plus is stepped over here.
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    // std::from_chars also reads "inf" and "nan" successfully; the finite test turns them into 0.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0;
    return value;
}

int truncated(double value) {
    // Only NaN differs from itself; it becomes 0.
    if (!(value == value))
        return 0;
    const double t = std::trunc(value);
    // The limits are tested before the cast because converting a double outside the range of int
    // is undefined. So 1e12 gives 2147483647, and -2.7 gives -2.
    if (t >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

QColor withTransparency(const QColor& color, int transparency) {
    QColor c(color.red(), color.green(), color.blue());
    // Transparency runs opposite to alpha: 0 is opaque, 55 gives alpha 200, and 255 is invisible.
    // The alpha of the colour passed in is dropped.
    c.setAlpha(255 - std::clamp(transparency, 0, 255));
    return c;
}

QString savedText(const pugi::xml_document& document) {
    std::string text;
    StringSink sink(text);
    // Raw format adds no indentation or line breaks. Saving a document, unlike printing a node,
    // puts an XML declaration in front when the document has none.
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
    // A unit of 0x80 or more has a bit set at or above that value, and the OR keeps it, so one
    // comparison after the loop answers for the whole text. Empty text counts as ASCII.
    return any < 0x80;
}

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 with padding, the form QByteArray::toBase64 gives, of bytes or of UTF-16 units below 0x80, as
// UTF-16 units or bytes.
template <typename Out, typename Unit> Out* writeBase64(Out* d, const Unit* units, qsizetype size) {
    const auto byte = [units](qsizetype i) {
        // Where char is signed, a byte from 0x80 up would widen to a negative number and spoil the
        // neighbouring bits; going through unsigned char prevents that.
        return static_cast<unsigned>(static_cast<unsigned char>(units[i]));
    };
    qsizetype i = 0;
    for (; i + 2 < size; i += 3, d += 4) {
        // Three bytes make 24 bits, cut into four digits of 6 bits: "Man" (77, 97, 110) becomes
        // "TWFu".
        const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        d[0] = kBase64Digits[v >> 18];
        d[1] = kBase64Digits[(v >> 12) & 63];
        d[2] = kBase64Digits[(v >> 6) & 63];
        d[3] = kBase64Digits[v & 63];
    }
    if (i < size) {
        // One or two bytes remain, and padding fills the group: "M" gives "TQ==" and "Ma" gives
        // "TWE=". The output is thus always a multiple of four, the length callers reserve.
        const unsigned v = byte(i) << 16 | (i + 1 < size ? byte(i + 1) << 8 : 0);
        d[0] = kBase64Digits[v >> 18];
        d[1] = kBase64Digits[(v >> 12) & 63];
        d[2] = i + 1 < size ? kBase64Digits[(v >> 6) & 63] : '=';
        d[3] = '=';
        d += 4;
    }
    return d;
}

// ASCII text, a unit for each character.
template <typename Out> Out* writeAscii(Out* d, const char* ascii, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i)
        *d++ = static_cast<unsigned char>(ascii[i]);
    return d;
}

// An attribute value as pugixml writes it and QString reads it back: the value ends at its first NUL
// (the DOM holds C strings), the other control characters become two-digit character references, and
// &, < and the quote become entities. The units are UTF-16 or UTF-8, written as they come; either way
// everything that is escaped is ASCII.
template <typename Out, typename Unit> Out* writeEscaped(Out* d, const Unit* units, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i) {
        // Without the unsigned type, UTF-8 bytes from 0x80 up could be negative, fall below 32 and
        // be taken for control characters.
        const auto c = static_cast<std::make_unsigned_t<Unit>>(units[i]);
        if (c >= 32 && c != '&' && c != '<' && c != '"') {
            *d++ = static_cast<Out>(c);
            continue;
        }
        if (c == 0)
            break;
        // Besides the three named characters only codes 1 to 31 get here, so the last branch needs
        // just two digits: a tab is written with the digits 09.
        if (c == '&') {
            d = writeAscii(d, "&amp;", 5);
        } else if (c == '<') {
            d = writeAscii(d, "&lt;", 4);
        } else if (c == '"') {
            d = writeAscii(d, "&quot;", 6);
        } else {
            *d++ = '&';
            *d++ = '#';
            *d++ = static_cast<Out>('0' + c / 10);
            *d++ = static_cast<Out>('0' + c % 10);
            *d++ = ';';
        }
    }
    return d;
}

} // namespace

FTXmlTextWriter::FTXmlTextWriter(Output output) : utf8(output == Output::Utf8) {}

FTXmlTextWriter::~FTXmlTextWriter() = default;

// Fits a writer made for text output; one made for UTF-8 fills the other buffer and is emptied by
// takeUtf8.
QString FTXmlTextWriter::takeText() {
    // The buffer is as long as its capacity, not its content, so the unused tail must be cut off
    // before it is handed out.
    textBuffer.resize(used);
    // The text may be kept for long (an undo record): it should not hold the room it grew by.
    textBuffer.squeeze();
    // The pointer and both counts are cleared together, so that the next append grows a fresh
    // buffer instead of writing into the one given away.
    data = nullptr;
    used = capacity = 0;
    return std::move(textBuffer);
}

QByteArray FTXmlTextWriter::takeUtf8() {
    byteBuffer.resize(used);
    // The bytes may be kept for long (a clipboard flavour): they should not hold the room they grew by.
    byteBuffer.squeeze();
    data = nullptr;
    used = capacity = 0;
    return std::move(byteBuffer);
}

// Takes the total length wanted, not the extra room: the part already used is subtracted before
// growing.
void FTXmlTextWriter::reserve(qsizetype units) {
    if (units > capacity)
        grow(units - used);
}

void FTXmlTextWriter::grow(qsizetype count) {
    // Growing by at least half keeps repeated appends from copying the buffer each time. With 4000
    // used of 4096 and 200 more wanted, the new capacity is 6144.
    capacity = std::max({used + count, capacity + capacity / 2, qsizetype(4096)});
    if (utf8) {
        byteBuffer.resize(capacity);
        // Resizing may move the contents, so the raw pointer has to be fetched again.
        data = byteBuffer.data();
    } else {
        textBuffer.resize(capacity);
        data = textBuffer.data();
    }
}

void FTXmlTextWriter::append(const char* ascii) {
    const qsizetype size = static_cast<qsizetype>(std::strlen(ascii));
    put(size, [&](auto* d) { return writeAscii(d, ascii, size); });
}

void FTXmlTextWriter::appendBase64(const char* bytes, qsizetype size) {
    // Each started group of three bytes takes four digits: 4 bytes need 8, and none need 0.
    put((size + 2) / 3 * 4, [&](auto* d) { return writeBase64(d, bytes, size); });
}

void FTXmlTextWriter::appendInteger(long long value) {
    // The longest long long has 19 digits and a sign, so the conversion cannot run out of room. No
    // NUL is written, which is why the length comes from the returned pointer.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const qsizetype size = result.ptr - digits;
    put(size, [&](auto* d) { return writeAscii(d, digits, size); });
}

void FTXmlTextWriter::appendUnit(char c) {
    put(1, [c](auto* d) {
        *d = static_cast<unsigned char>(c);
        return d + 1;
    });
}

void FTXmlTextWriter::declaration() {
    append("<?xml version=\"1.0\"?>");
}

void FTXmlTextWriter::startElement(const char* name) {
    // Ends the parent's start tag; from here on the parent can take no more attributes.
    closeStartTag();
    appendUnit('<');
    append(name);
    openElements.push_back(name);
    startTagOpen = true;
}

void FTXmlTextWriter::endElement() {
    // A start tag still open means the element had no content, so it is closed in the short form.
    // Otherwise the innermost open name supplies the end tag.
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
        appendUnit('>');
        startTagOpen = false;
    }
}

void FTXmlTextWriter::node(const pugi::xml_node& node) {
    closeStartTag();
    // The string is a member, so its room can serve one node after another.
    printed.clear();
    StringSink sink(printed);
    node.print(sink, "", pugi::format_raw, pugi::encoding_utf8);
    if (utf8) {
        const qsizetype size = static_cast<qsizetype>(printed.size());
        // Here the bytes are copied directly into the room obtained, so the used count is advanced
        // by hand.
        std::copy_n(printed.data(), size, room<char>(size));
        used += size;
        return;
    }
    // The text buffer holds UTF-16, so lengths are counted after conversion: an é is two bytes in
    // the print but one unit here.
    const QString read = QString::fromUtf8(printed.data(), static_cast<qsizetype>(printed.size()));
    std::copy_n(reinterpret_cast<const char16_t*>(read.utf16()), read.size(), room<char16_t>(read.size()));
    used += read.size();
}

pugi::xml_document& FTXmlTextWriter::scratchDocument() {
    if (!scratch)
        scratch = std::make_unique<pugi::xml_document>();
    // The one document is reused, so each call discards the nodes of the call before; nothing
    // obtained from it may be kept across calls.
    scratch->reset();
    return *scratch;
}

void FTXmlTextWriter::itemThroughDom(FTObject& item) {
    pugi::xml_document& document = scratchDocument();
    // The item needs a parent to append to. This one is only a holder: the loop below writes its
    // children and never the parent itself.
    pugi::xml_node parent = document.append_child("FTParagraph");
    item.getXML(document, parent);
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        node(child);
}

void FTXmlTextWriter::beginValue(const char* key) {
    const qsizetype size = static_cast<qsizetype>(std::strlen(key));
    // The three extra units are the blank, the equals sign and the opening quote. The start tag
    // must still be open, and endValue has to follow once the value is written.
    put(size + 3, [&](auto* d) {
        *d++ = ' ';
        d = writeAscii(d, key, size);
        *d++ = '=';
        *d++ = '"';
        return d;
    });
}

void FTXmlTextWriter::text(const char* key, const QString& value) {
    beginValue(key);
    const auto escaped = [this](const auto* units, qsizetype size) {
        // Six units for each one is the worst case, a quote turned into its entity; the writer
        // returns where it really stopped, which is usually earlier.
        put(size * 6, [&](auto* d) { return writeEscaped(d, units, size); });
    };
    // ASCII text is the same in UTF-16 and UTF-8, so it is escaped from the string itself without
    // a conversion.
    if (isAscii(value)) {
        escaped(reinterpret_cast<const char16_t*>(value.utf16()), value.size());
    } else if (utf8) {
        // What the DOM held: the value's UTF-8, broken surrogates replaced.
        const QByteArray held = value.toUtf8();
        escaped(held.constData(), held.size());
    } else {
        // What the DOM held, read back as the text.
        const QString readBack = QString::fromUtf8(value.toUtf8());
        escaped(reinterpret_cast<const char16_t*>(readBack.utf16()), readBack.size());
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
    // Fractions and large numbers end here, and so do NaN, which fails the equality above, and the
    // infinities, which fail the size test. The cast to long long therefore sees small whole
    // numbers only.
    text(key, FTItemSupport::numberText(value));
}

void FTXmlTextWriter::integer(const char* key, int value) {
    beginValue(key);
    appendInteger(value);
    endValue();
}

void FTXmlTextWriter::color(const char* key, const QColor& value) {
    beginValue(key);
    // Same form as FTUtilities::colorToString: three decimal numbers with single blanks. Alpha is
    // not written.
    appendInteger(value.red());
    appendUnit(' ');
    appendInteger(value.green());
    appendUnit(' ');
    appendInteger(value.blue());
    endValue();
}

void FTXmlTextWriter::base64(const char* key, const QString& value) {
    beginValue(key);
    if (isAscii(value)) {
        // Below 0x80 the UTF-16 units are the UTF-8 bytes.
        const qsizetype size = value.size();
        const char16_t* units = reinterpret_cast<const char16_t*>(value.utf16());
        put((size + 2) / 3 * 4, [&](auto* d) { return writeBase64(d, units, size); });
    } else {
        const QByteArray utf8Bytes = value.toUtf8();
        appendBase64(utf8Bytes.constData(), utf8Bytes.size());
    }
    endValue();
}

void FTXmlTextWriter::tagOf(const FTBase& object) {
    // What FTBase::getXMLTagData writes; the writer takes this way only for kinds that keep it.
    if (!object.parentControl)
        throw FTNilObjectError("FTBase::getXMLTagData: no editing control");
    const QString tag = object.parentControl->callXmlEncodeTag(object);
    // An empty tag leaves the attribute out altogether instead of writing an empty one.
    if (tag.isEmpty())
        return;
    const QByteArray utf8 = tag.toUtf8();
    beginValue("tg");
    // Base64 digits and padding contain nothing that XML escapes, so they go in directly.
    appendBase64(utf8.constData(), utf8.size());
    endValue();
}
