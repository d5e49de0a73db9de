#include "rtf/RTFEscaping.h"

#include <QString>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace RTFEscaping {

namespace {

enum class Mode { Text, Name, Field };

void appendHexByte(QString& out, uint value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += u"\\'"_s;
    out += QLatin1Char(digits[(value >> 4) & 0xF]);
    out += QLatin1Char(digits[value & 0xF]);
}

// "\u" takes a signed 16-bit number: units from 32768 up are written less 65536.
void appendUnicodeUnit(QString& out, char16_t unit) {
    out += u"\\uc0\\u"_s;
    out += QString::number(qint16(unit));
    out += u' ';
}

void appendCodePoint(QString& out, char32_t code) {
    if (code > 0xFFFF) {
        const char16_t pair[2] = {QChar::highSurrogate(code), QChar::lowSurrogate(code)};
        appendUnicodeUnit(out, pair[0]);
        appendUnicodeUnit(out, pair[1]);
    } else {
        appendUnicodeUnit(out, char16_t(code));
    }
}

QString escape(const QString& plain, Mode mode) {
    QString out;
    out.reserve(plain.size() + plain.size() / 4 + 8);
    const qsizetype n = plain.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = plain.at(i);
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < n && plain.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, plain.at(i + 1));
            ++i;
        } else if (c.isSurrogate()) {
            code = 0xFFFD;
        }

        if (code == u'\\' || code == u'{' || code == u'}') {
            if (mode == Mode::Field && code == u'\\')
                out += u"\\\\"_s; // the field's own escape of the backslash, itself escaped for RTF
            out += u'\\';
            out += QChar(code);
            continue;
        }
        if (mode == Mode::Field) {
            // A quote inside the quoted target: the field's own escape (\") is taken literally by some
            // readers and cut short by others, while every reader takes a URL's own escape.
            if (code == u'"')
                out += u"%22"_s;
            else if (code >= 0x20 && code < 0x7F)
                out += QChar(code);
            else
                appendCodePoint(out, code);
            continue;
        }
        if (code < 0x20 || code == 0x7F) {
            const bool passes = code == u'\t' || code == u'\n' || code == u'\r';
            if (passes && mode == Mode::Text)
                out += QChar(code);
            else
                appendHexByte(out, code);
            continue;
        }
        if (code == u';' && mode == Mode::Name) {
            appendHexByte(out, code);
            continue;
        }
        if (code < 0x80) {
            out += QChar(code);
            continue;
        }
        // "\'" bytes are read in the document's ANSI code page, where 0x80..0x9F are other characters.
        if (code >= 0xA0 && code <= 0xFF) {
            appendHexByte(out, code);
            continue;
        }
        appendCodePoint(out, code);
    }
    return out;
}

} // namespace

QString text(const QString& plain) {
    return escape(plain, Mode::Text);
}

QString name(const QString& plain) {
    return escape(plain, Mode::Name);
}

QString fieldArgument(const QString& plain) {
    return escape(plain, Mode::Field);
}

QString parameter(qint64 value) {
    constexpr qint64 lowest = std::numeric_limits<qint32>::min();
    constexpr qint64 highest = std::numeric_limits<qint32>::max();
    return QString::number(qBound(lowest, value, highest));
}

qint32 lineSpacingTwips(double multiple) {
    const double value = std::round(multiple * 240.0);
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(value);
}

} // namespace RTFEscaping
