#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

// How the bytes of one RTF character set ("\fcharset") or code page ("\ansicpg") become text.
//
// Single-byte sets decode through a table of 256 characters built once from the platform's converter (or,
// for the Mac Symbol font, from our own table). Double-byte sets (Japanese, Chinese, Korean) have lead
// bytes that start a two-byte character: the reader pairs them with the byte that follows, so a character
// written as two escapes comes out as one character, never as two broken halves.
class RTFCharset {
public:
    enum class Kind {
        SingleByte, // one byte, one character
        DoubleByte, // lead bytes start a two-byte character; other bytes are single characters
        Unknown,    // the platform does not know the encoding: every byte gives a blank
    };

    Kind kind = Kind::SingleByte;
    QByteArray codecName; // the converter's name; empty for our own tables

    bool isLeadByte(uchar byte) const;
    // The character of a single byte (in a double-byte set: a byte that is not a lead byte).
    QChar byteCharacter(uchar byte) const { return QChar(table[byte]); }
    // One two-byte character; U+FFFD when the pair is not a character of the set.
    QString decodePair(uchar lead, uchar trail) const;
    // A whole byte sequence; a lead byte without its trail byte gives U+FFFD.
    QString decode(const QByteArray& bytes) const;

    // The set of an RTF character set number. Character set 1 (the system's default) stands for the
    // document's own code page, given as `documentDefault` (Windows Latin 1 when there is none). A number
    // that is not a known character set reads each byte as the character with that code point.
    static std::shared_ptr<const RTFCharset>
    forCharacterSet(qint32 characterSet, const std::shared_ptr<const RTFCharset>& documentDefault);
    // The set of a Windows or Mac code page number ("\ansicpg"); null when the platform does not know it.
    static std::shared_ptr<const RTFCharset> forCodePage(qint32 codePage);
    // The set of a converter name; an encoding the platform does not know gives a set of kind Unknown.
    static std::shared_ptr<const RTFCharset> forName(QByteArrayView name);
    static std::shared_ptr<const RTFCharset> latin1();
    static std::shared_ptr<const RTFCharset> macSymbol();

    std::array<char16_t, 256> table{};

private:
    uchar leadLow = 0;
    uchar leadHigh = 0;
    uchar leadLow2 = 0; // a second lead range (Shift_JIS), 0 when none
    uchar leadHigh2 = 0;
    friend struct RTFCharsetBuilder;
};
