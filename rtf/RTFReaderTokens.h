#pragma once

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

// The RTF reader's tokenizer and parameter readers. Internal to the reader.
namespace RTFReaderTokens {

struct Token {
    enum Kind {
        ControlWord, // a backslash and letters, with an optional "\*" before it, a number and one blank
        Symbol,      // "\\", "\{", "\}", "\~", "\_", "\-"
        Escape,      // "\'" and two hexadecimal digits
        OpenBrace,
        CloseBrace,
        FieldStart, // "{\field": a group that opens a field
    };
    Kind kind = ControlWord;
    qsizetype start = 0;      // the token's first byte
    qsizetype end = 0;        // the byte after the token
    QByteArrayView word;      // the token less its parameter: "\b", "\*\fldinst", "{", "\'e9"
    QByteArrayView parameter; // the number with its delimiting blank, a lone blank, or empty
};

// Finds the next token at or after `from`; the bytes between `from` and the token are text. A backslash
// before any other character is no token and stays in the text. The token's word and parameter are views
// into `text`, valid while it is; a body of thousands of tokens is walked without making one object a token.
bool nextToken(const QByteArray& text, qsizetype from, Token& token);

// The position after `count` fallback characters of a Unicode word, starting at `from`. An escaped byte, a
// control symbol and a control word count one character each, line ends count nothing, and the skip stops
// at a brace, which always belongs to the group structure.
qsizetype skipFallback(const QByteArray& text, qsizetype from, qint32 count);

// The word in small letters, written into `buffer`, which serves word after word; the result reads the buffer
// and is valid until its next use.
QByteArray lowerWordInto(QByteArrayView word, QVarLengthArray<char, 64>& buffer);

// The parameter read as a decimal number from its start; 0 when there is none.
double numberValue(QByteArrayView parameter);
// The number with its fraction dropped, saturated to the 32-bit range.
qint32 wholeNumber(QByteArrayView parameter);
// Half-points to whole points, a half rounding away from zero.
qint32 halfPoints(QByteArrayView parameter);
// A switch: on without a number, otherwise on exactly when the number is not 0.
bool booleanValue(QByteArrayView parameter);
// The given level without a number, 0 for the number 0, the level for any other number.
qint32 scriptValue(qint32 level, QByteArrayView parameter);
// Two hexadecimal digits; a pair that is no number gives its leading digit's value, or 0.
int hexValue(QByteArrayView digits);

// The target of a HYPERLINK field from the instruction text after the word: the first argument, quoted or
// not, with the field's own escapes removed; a "\l" location is added after "#".
QString hyperlinkTarget(const QString& arguments);

} // namespace RTFReaderTokens
