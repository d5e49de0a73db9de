#pragma once

#include <QSizeF>
#include <QtGlobal>

class QByteArray;
class QColor;
class QImage;
class QString;
class RTFCharset;

// Small conversions shared by the RTF writer and the RTF reader: units, colour keys, hexadecimal text and
// picture data.
namespace RTFUtilities {

// Paragraph alignment in RTF terms. RTFAlignNone means no alignment was given; nothing is written for it.
enum RTFAlignment : qint32 {
    RTFAlignLeft = 0,
    RTFAlignCenter = 1,
    RTFAlignRight = 2,
    RTFAlignFull = 3,
    RTFAlignNone = 4,
};

// Inches to twips (1440 to the inch), the fraction dropped. Values beyond the 32-bit range saturate and a
// value that is not a number gives 0, so a corrupt length can never produce an out-of-range number.
qint32 inchesToTWIPS(double inches);
double TWIPSToInches(qint32 twips);

// The colour's red, green and blue in decimal, separated by single blanks: the key of the colour tables.
QString colorToString(const QColor& color);

// Two upper-case hexadecimal digits per byte.
QByteArray binaryToHex(const QByteArray& data);
// One byte per pair of characters, taken strictly in pairs from the first; a pair gives the value of its
// leading hexadecimal digits (none gives 0). A lone last character of odd-length text is dropped.
QByteArray hexToBinary(const QByteArray& hex);

// The value of one hexadecimal digit, or -1 when `c` is none.
int hexDigitValue(char c);
// Makes sure the table of byte texts exists; the conversions call it themselves.
void initialize();

// The RTF picture group of the picture as PNG: {\pict \pngblip \picwW \pichH \picwgoalGW \pichgoalGH <hex>},
// with the pixel size and the size it shows at in twips. The display size is in points (72 to the inch);
// without one the picture shows one point to a pixel. A null picture gives the empty text, so that no broken
// picture group is ever written.
QString convertPNG(const QImage& picture, const QSizeF& displaySize = QSizeF());
// The picture encoded as PNG; empty for a null picture. Throws std::runtime_error when a real picture cannot
// be encoded, so that the export fails loudly instead of writing an empty picture.
QByteArray pictureToPNGString(const QImage& picture);
// Decoders recognise the format from the data itself; undecodable data gives a null picture.
QImage PNGStringToPicture(const QByteArray& data);
QImage JPEGStringToPicture(const QByteArray& data);
QImage stringToPicture(const QByteArray& data);

// Character sets: the character of one byte of an RTF character set ("\fcharset" number) as text. A number
// that is not a known character set reads the byte as the character with that code point; an encoding the
// platform does not know gives a blank.
QString convertEncoding(qint32 value, qint32 characterSet);
// The text with every "\'hh" escape (and every raw byte above ASCII) replaced by its character in the
// character set; escapes of a double-byte set are joined in pairs into one character.
QString convertEscapedCharacters(const QByteArray& text, qint32 characterSet);
QString convertEscapedCharacters(const QByteArray& text, const RTFCharset& set);

} // namespace RTFUtilities
