/*
 * Turns the bytes of RTF text into Unicode by way of character sets. A character set number or
 * code page is mapped to a codec name, forName looks that name up in a cache under a lock, and a
 * missing set is built once with a 256-entry table, one character per byte. Decoding then reads
 * single bytes from the table and goes back to the codec only for double-byte pairs. The escape
 * conversion at the end gathers bytes that belong together and hands them to a set in one piece.
 * Sets are filled in by the builder alone and handed out as const, so they can be shared freely.
 */
#include "rtf/RTFCharacterSets.h"

#include "rtf/RTFUtilities.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The Symbol font's characters, bytes 0x20 to 0xFF; 0 where the font has no character.
constexpr char16_t kMacSymbol[224] = {
    // 0x20
    0x0020,
    0x0021,
    0x2200,
    0x0023,
    0x2203,
    0x0025,
    0x0026,
    0x220D,
    0x0028,
    0x0029,
    0x2217,
    0x002B,
    0x002C,
    0x2212,
    0x002E,
    0x002F,
    // 0x30
    0x0030,
    0x0031,
    0x0032,
    0x0033,
    0x0034,
    0x0035,
    0x0036,
    0x0037,
    0x0038,
    0x0039,
    0x003A,
    0x003B,
    0x003C,
    0x003D,
    0x003E,
    0x003F,
    // 0x40
    0x2245,
    0x0391,
    0x0392,
    0x03A7,
    0x2206,
    0x0395,
    0x03A6,
    0x0393,
    0x0397,
    0x0399,
    0x03D1,
    0x039A,
    0x039B,
    0x039C,
    0x039D,
    0x039F,
    // 0x50
    0x03A0,
    0x0398,
    0x03A1,
    0x03A3,
    0x03A4,
    0x03A5,
    0x03C2,
    0x2126,
    0x039E,
    0x03A8,
    0x0396,
    0x005B,
    0x2234,
    0x005D,
    0x22A5,
    0x005F,
    // 0x60
    0xF8E5,
    0x03B1,
    0x03B2,
    0x03C7,
    0x03B4,
    0x03B5,
    0x03C6,
    0x03B3,
    0x03B7,
    0x03B9,
    0x03D5,
    0x03BA,
    0x03BB,
    0x00B5,
    0x03BD,
    0x03BF,
    // 0x70
    0x03C0,
    0x03B8,
    0x03C1,
    0x03C3,
    0x03C4,
    0x03C5,
    0x03D6,
    0x03C9,
    0x03BE,
    0x03C8,
    0x03B6,
    0x007B,
    0x007C,
    0x007D,
    0x223C,
    0x0000,
    // 0x80 - 0x9F: no characters
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0xA0
    0x20AC,
    0x03D2,
    0x2032,
    0x2264,
    0x2044,
    0x221E,
    0x0192,
    0x2663,
    0x2666,
    0x2665,
    0x2660,
    0x2194,
    0x2190,
    0x2191,
    0x2192,
    0x2193,
    // 0xB0
    0x00B0,
    0x00B1,
    0x2033,
    0x2265,
    0x00D7,
    0x221D,
    0x2202,
    0x2022,
    0x00F7,
    0x2260,
    0x2261,
    0x2248,
    0x2026,
    0x23D0,
    0x23AF,
    0x21B5,
    // 0xC0
    0x2135,
    0x2111,
    0x211C,
    0x2118,
    0x2297,
    0x2295,
    0x2205,
    0x2229,
    0x222A,
    0x2283,
    0x2287,
    0x2284,
    0x2282,
    0x2286,
    0x2208,
    0x2209,
    // 0xD0
    0x2220,
    0x2207,
    0x00AE,
    0x00A9,
    0x2122,
    0x220F,
    0x221A,
    0x22C5,
    0x00AC,
    0x2227,
    0x2228,
    0x21D4,
    0x21D0,
    0x21D1,
    0x21D2,
    0x21D3,
    // 0xE0
    0x25CA,
    0x2329,
    0x00AE,
    0x00A9,
    0x2122,
    0x2211,
    0x239B,
    0x239C,
    0x239D,
    0x23A1,
    0x23A2,
    0x23A3,
    0x23A7,
    0x23A8,
    0x23A9,
    0x23AA,
    // 0xF0
    0xF8FF,
    0x232A,
    0x222B,
    0x2320,
    0x23AE,
    0x2321,
    0x239E,
    0x239F,
    0x23A0,
    0x23A4,
    0x23A5,
    0x23A6,
    0x23AB,
    0x23AC,
    0x23AD,
    0x0000,
};

} // namespace

struct RTFCharsetBuilder {
    // Probes the codec name first: one the platform does not know gives a set of kind Unknown
    // whose table holds only spaces, so the caller has to look at the kind.
    static std::shared_ptr<RTFCharset> make(const QByteArray& name) {
        auto set = std::make_shared<RTFCharset>();
        set->codecName = name;
        QStringDecoder probe(name.constData());
        if (!probe.isValid()) {
            set->kind = RTFCharset::Kind::Unknown;
            set->table.fill(u' ');
            return set;
        }
        // The lead byte ranges are chosen by the name the decoder reports, not the one asked for,
        // so aliases of one codec get the same ranges.
        const QByteArray canonical = QByteArray(probe.name());
        if (canonical == "Shift_JIS") {
            set->kind = RTFCharset::Kind::DoubleByte;
            // Two ranges, because in Shift_JIS the bytes 0xA1 to 0xDF between them are half-width
            // katakana, characters of one byte each.
            set->leadLow = 0x81;
            set->leadHigh = 0x9F;
            set->leadLow2 = 0xE0;
            set->leadHigh2 = 0xFC;
        } else if (canonical == "GBK" || canonical == "GB2312" || canonical == "Big5" ||
                   canonical == "EUC-KR" || canonical == "KSC_5601" || canonical == "windows-949" ||
                   canonical == "Big5-HKSCS" || canonical == "GB18030") {
            set->kind = RTFCharset::Kind::DoubleByte;
            set->leadLow = 0x81;
            set->leadHigh = 0xFE;
        }
        // The kind and the lead ranges must be set before this loop, since isLeadByte reads them.
        // A lead byte has no character of its own, so its entry is the replacement character.
        for (int byte = 0; byte < 256; ++byte) {
            if (set->kind == RTFCharset::Kind::DoubleByte && set->isLeadByte(uchar(byte))) {
                set->table[byte] = kReplacement;
                continue;
            }
            // A fresh decoder for each byte, so that an incomplete sequence started by one byte
            // cannot affect the next.
            QStringDecoder decoder(name.constData());
            const char c = char(byte);
            const QString text = decoder(QByteArrayView(&c, 1));
            // Only a result of exactly one UTF-16 unit fits an entry; a byte that decodes to
            // nothing or to more becomes U+FFFD.
            set->table[byte] = text.size() == 1 ? text.at(0).unicode() : kReplacement;
        }
        return set;
    }

    static std::shared_ptr<RTFCharset> makeMacSymbol() {
        auto set = std::make_shared<RTFCharset>();
        for (int byte = 0; byte < 0x20; ++byte)
            set->table[byte] = char16_t(byte);
        for (int byte = 0x20; byte < 256; ++byte) {
            // The table starts at 0x20, hence the shift: byte 0x61 reads entry 0x41, which is
            // U+03B1. An entry of 0, as for byte 0x7F, becomes U+FFFD rather than a NUL in the
            // text.
            const char16_t c = kMacSymbol[byte - 0x20];
            set->table[byte] = c ? c : kReplacement;
        }
        return set;
    }

    // Latin-1 needs no codec, as each byte value is its own code point: 0xE9 is U+00E9.
    static std::shared_ptr<RTFCharset> makeLatin1() {
        auto set = std::make_shared<RTFCharset>();
        for (int byte = 0; byte < 256; ++byte)
            set->table[byte] = char16_t(byte);
        return set;
    }
};

bool RTFCharset::isLeadByte(uchar byte) const {
    if (kind != Kind::DoubleByte)
        return false;
    // A leadLow2 of 0 means there is no second range; without that test a range of 0 to 0 would
    // claim the byte 0.
    return (byte >= leadLow && byte <= leadHigh) || (leadLow2 && byte >= leadLow2 && byte <= leadHigh2);
}

QString RTFCharset::decodePair(uchar lead, uchar trail) const {
    QStringDecoder decoder(codecName.constData());
    const char bytes[2] = {char(lead), char(trail)};
    // The call returns a proxy, and its conversion to QString does the decoding. The text must
    // therefore be a QString, made before hasError() is asked.
    QString text = decoder(QByteArrayView(bytes, 2));
    // An invalid pair gives one replacement character for both bytes. The empty case covers a
    // codec that is still waiting for more bytes and reports no error.
    if (decoder.hasError() || text.isEmpty())
        return QString(QChar(kReplacement));
    return text;
}

QString RTFCharset::decode(const QByteArray& bytes) const {
    QString out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const uchar byte = uchar(bytes.at(i));
        if (isLeadByte(byte)) {
            // A pair uses up two bytes: in Shift_JIS, 0x83 0x41 0x42 gives U+30A2 and then "B".
            // The trail byte is not tested here; decodePair judges it.
            if (i + 1 < n) {
                out += decodePair(byte, uchar(bytes.at(i + 1)));
                ++i;
            } else {
                // A lead byte at the very end has no partner and gives a single replacement
                // character.
                out += QChar(kReplacement);
            }
            continue;
        }
        out += QChar(table[byte]);
    }
    return out;
}

std::shared_ptr<const RTFCharset> RTFCharset::forName(QByteArrayView name) {
    // Built once per name and never changed afterwards, so every reader shares the same tables.
    static QMutex mutex;
    static QHash<QByteArray, std::shared_ptr<const RTFCharset>> cache;
    // Held while a missing set is built too, so two threads asking for the same new name do not
    // both build it.
    QMutexLocker lock(&mutex);
    // Looked up without a copy of the name: a name the cache holds costs no allocation.
    auto it = cache.constFind(QByteArray::fromRawData(name.data(), name.size()));
    if (it != cache.constEnd())
        return it.value();
    std::shared_ptr<const RTFCharset> set = RTFCharsetBuilder::make(name.toByteArray());
    if (set->kind == Kind::Unknown) {
        // Only names the platform knows are kept, so that a document full of made-up code pages cannot
        // grow the table.
        static const std::shared_ptr<const RTFCharset> unknown = RTFCharsetBuilder::make(QByteArray());
        return unknown;
    }
    // The key stored is an owned copy, because the key used for the lookup only borrows the
    // caller's bytes, which may be gone later.
    cache.insert(name.toByteArray(), set);
    return set;
}

std::shared_ptr<const RTFCharset> RTFCharset::latin1() {
    // Initialising a local static is thread-safe in C++, so this needs no mutex, unlike the cache,
    // which changes after its creation.
    static const std::shared_ptr<const RTFCharset> set = RTFCharsetBuilder::makeLatin1();
    return set;
}

std::shared_ptr<const RTFCharset> RTFCharset::macSymbol() {
    static const std::shared_ptr<const RTFCharset> set = RTFCharsetBuilder::makeMacSymbol();
    return set;
}

// Gives a set for every number, so callers may dereference the result. The document's default
// matters only for number 1.
std::shared_ptr<const RTFCharset>
RTFCharset::forCharacterSet(qint32 characterSet, const std::shared_ptr<const RTFCharset>& documentDefault) {
    const char* name = nullptr;
    switch (characterSet) {
    case 0:
        name = "windows-1252";
        break;
    case 1:
        // The system's default means the document's own code page; the platform's default (UTF-8 here)
        // would turn every single byte into a broken sequence.
        return documentDefault ? documentDefault : forName("windows-1252");
    case 2:
        return macSymbol();
    case 77:
        name = "macintosh";
        break;
    case 78:
    case 128:
        name = "Shift_JIS";
        break;
    case 79:
    case 129:
        name = "windows-949";
        break;
    case 80:
    case 134:
        // GBK is a superset of GB2312 and reads every GB2312 text the same.
        name = "GBK";
        break;
    case 81:
    case 136:
        name = "Big5";
        break;
    case 82:
    case 130:
        name = "Johab";
        break;
    case 83:
        name = "x-mac-hebrew";
        break;
    case 84:
        name = "x-mac-arabic";
        break;
    case 85:
        name = "x-mac-greek";
        break;
    case 86:
        name = "x-mac-turkish";
        break;
    case 87:
    case 222:
        name = "windows-874";
        break;
    case 88:
        name = "x-mac-centraleurroman";
        break;
    case 89:
        name = "x-mac-cyrillic";
        break;
    case 161:
        name = "windows-1253";
        break;
    case 162:
        name = "windows-1254";
        break;
    case 163:
        name = "windows-1258";
        break;
    case 177:
    case 181:
        name = "windows-1255";
        break;
    case 178:
    case 179:
    case 180:
        name = "windows-1256";
        break;
    case 186:
        name = "windows-1257";
        break;
    case 204:
        name = "windows-1251";
        break;
    case 238:
        name = "windows-1250";
        break;
    case 254:
        name = "IBM437";
        break;
    case 255:
        name = "IBM850";
        break;
    default:
        // Any number not listed, negative ones included, is read as Latin-1.
        return latin1();
    }
    return forName(name);
}

// Unlike forCharacterSet, this may return nullptr, meaning that the code page decides nothing; the
// caller must test for it.
std::shared_ptr<const RTFCharset> RTFCharset::forCodePage(qint32 codePage) {
    QByteArray name;
    switch (codePage) {
    case 437:
    case 850:
    case 852:
    case 855:
    case 857:
    case 860:
    case 861:
    case 862:
    case 863:
    case 865:
    case 866:
    case 869:
        name = "IBM" + QByteArray::number(codePage);
        break;
    case 874:
        name = "windows-874";
        break;
    case 932:
        name = "Shift_JIS";
        break;
    case 936:
        name = "GBK";
        break;
    case 949:
        name = "windows-949";
        break;
    case 950:
        name = "Big5";
        break;
    case 10000:
        name = "macintosh";
        break;
    case 10006:
        name = "x-mac-greek";
        break;
    case 10007:
        name = "x-mac-cyrillic";
        break;
    case 10029:
        name = "x-mac-centraleurroman";
        break;
    case 10081:
        name = "x-mac-turkish";
        break;
    default:
        // For example, 1251 becomes "windows-1251" and 1361 becomes "cp1361", which the platform
        // may or may not know. Zero and negative numbers leave the name empty and end in nullptr.
        if (codePage >= 1250 && codePage <= 1258)
            name = "windows-" + QByteArray::number(codePage);
        else if (codePage > 0)
            name = "cp" + QByteArray::number(codePage);
        break;
    }
    if (name.isEmpty())
        return nullptr;
    std::shared_ptr<const RTFCharset> set = forName(name);
    // A code page whose bytes are not single characters or pairs (UTF-8, UTF-16) cannot be read byte by
    // byte; the document's character set decides instead.
    if (set->kind == Kind::Unknown)
        return nullptr;
    return set;
}

namespace RTFUtilities {

QString convertEncoding(qint32 value, qint32 characterSet) {
    const std::shared_ptr<const RTFCharset> set = RTFCharset::forCharacterSet(characterSet, nullptr);
    // Only the low eight bits count, so a byte given as a negative number works: -23 is read as
    // 0xE9.
    return QString(set->byteCharacter(uchar(value & 0xFF)));
}

QString convertEscapedCharacters(const QByteArray& text, qint32 characterSet) {
    // The temporary shared pointer lives until the whole call returns, so the reference stays
    // valid throughout.
    return convertEscapedCharacters(text, *RTFCharset::forCharacterSet(characterSet, nullptr));
}

QString convertEscapedCharacters(const QByteArray& text, const RTFCharset& set) {
    // The escapes of one run are collected as bytes and decoded together, so that a double-byte character
    // written as two escapes becomes one character.
    QString out;
    QByteArray bytes;
    // Has to run before any plain character is appended; otherwise that character would overtake
    // the bytes read before it.
    const auto flush = [&] {
        if (!bytes.isEmpty()) {
            out += set.decode(bytes);
            bytes.clear();
        }
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text.at(i) == '\\' && i + 1 < n && text.at(i + 1) == '\'') {
            // At the end of the text this may hold fewer than two digits; a lone 8 gives the value
            // 8.
            const QByteArray digits = text.mid(i + 2, 2);
            int value = 0;
            for (const char c : digits) {
                const int d =
                    QByteArrayView("0123456789abcdef").indexOf(char(QChar::toLower(uint(uchar(c)))));
                if (d < 0)
                    break;
                // The position in the digit string is the digit's value: "e9" gives 14, then 14 *
                // 16 + 9 = 233, the byte 0xE9.
                value = value * 16 + d;
            }
            bytes.append(char(value));
            // May step past the end when the text stops inside an escape; the loop condition then
            // ends the loop.
            i += 4;
            continue;
        }
        const uchar byte = uchar(text.at(i));
        // Raw bytes above ASCII are text in the set as well; an ASCII byte right after a lead byte is that
        // lead byte's trail byte. Other ASCII stays ASCII (the Symbol font's name is not Greek letters).
        bool pendingLead = false;
        if (set.kind == RTFCharset::Kind::DoubleByte) {
            // Walks from the start, since a byte's role depends on the pairing before it. With
            // 0x83 0x83 the second byte is a trail byte although it lies in the lead range, so
            // nothing is pending; with a third 0x83 a lead is.
            for (qsizetype k = 0; k < bytes.size(); ++k) {
                if (set.isLeadByte(uchar(bytes.at(k)))) {
                    if (k + 1 == bytes.size())
                        pendingLead = true;
                    ++k;
                }
            }
        }
        // In Shift_JIS the escape for 0x83 followed by a plain "A" (0x41) thus becomes the one
        // character U+30A2. An escaped ASCII byte goes through the set as well: in the Symbol set
        // an escaped 0x61 is alpha, while a raw "a" stays "a".
        if (byte >= 0x80 || pendingLead) {
            bytes.append(char(byte));
        } else {
            flush();
            out += QChar(byte);
        }
        ++i;
    }
    // Text that ends in escapes or raw high bytes still has them waiting here.
    flush();
    return out;
}

} // namespace RTFUtilities
