#include "rtf/RTFEscaping.h"

#include "rtf/RTFOutput.h"

#include <QString>

#include <cmath>
#include <limits>

namespace RTFEscaping {

namespace {

enum class Mode { Text, Name, Field };

void appendHexByte(RTFOutput& out, uint value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    char* d = out.room(4);
    d[0] = '\\';
    d[1] = '\'';
    d[2] = digits[(value >> 4) & 0xF];
    d[3] = digits[value & 0xF];
    out.advance(d + 4);
}

// "\u" takes a signed 16-bit number: units from 32768 up are written less 65536.
void appendUnicodeUnit(RTFOutput& out, char16_t unit) {
    out.append("\\uc0\\u");
    out.appendNumber(qint16(unit));
    out.append(' ');
}

void appendCodePoint(RTFOutput& out, char32_t code) {
    if (code > 0xFFFF) {
        appendUnicodeUnit(out, QChar::highSurrogate(code));
        appendUnicodeUnit(out, QChar::lowSurrogate(code));
    } else {
        appendUnicodeUnit(out, char16_t(code));
    }
}

// Printable ASCII that the mode writes as it is.
bool passes(char16_t c, Mode mode) {
    if (c < 0x20 || c >= 0x7F || c == u'\\' || c == u'{' || c == u'}')
        return false;
    return !(mode == Mode::Name && c == u';') && !(mode == Mode::Field && c == u'"');
}

void escape(RTFOutput& out, QStringView plain, Mode mode) {
    const char16_t* const units = plain.utf16();
    const qsizetype n = plain.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Most text is printable ASCII: a stretch of it is copied at once.
        qsizetype end = i;
        while (end < n && passes(units[end], mode))
            ++end;
        if (end > i) {
            char* d = out.room(end - i);
            for (qsizetype k = i; k < end; ++k)
                *d++ = static_cast<char>(units[k]);
            out.advance(d);
            i = end;
            if (i == n)
                break;
        }

        const QChar c(units[i]);
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
            code = QChar::surrogateToUcs4(c, QChar(units[i + 1]));
            ++i;
        } else if (c.isSurrogate()) {
            code = 0xFFFD;
        }

        if (code == u'\\' || code == u'{' || code == u'}') {
            if (mode == Mode::Field && code == u'\\')
                out.append("\\\\"); // the field's own escape of the backslash, itself escaped for RTF
            out.append('\\');
            out.append(static_cast<char>(code));
            continue;
        }
        if (mode == Mode::Field) {
            // A quote inside the quoted target: the field's own escape (\") is taken literally by some
            // readers and cut short by others, while every reader takes a URL's own escape.
            if (code == u'"')
                out.append("%22");
            else
                appendCodePoint(out, code);
            continue;
        }
        if (code < 0x20 || code == 0x7F) {
            const bool raw = code == u'\t' || code == u'\n' || code == u'\r';
            if (raw && mode == Mode::Text)
                out.append(static_cast<char>(code));
            else
                appendHexByte(out, code);
            continue;
        }
        // What is left below 0x80 is the ";" of a name.
        if (code < 0x80) {
            appendHexByte(out, code);
            continue;
        }
        // "\'" bytes are read in the document's ANSI code page, where 0x80..0x9F are other characters.
        if (code >= 0xA0 && code <= 0xFF) {
            appendHexByte(out, code);
            continue;
        }
        appendCodePoint(out, code);
    }
}

} // namespace

void appendText(RTFOutput& out, QStringView plain) {
    escape(out, plain, Mode::Text);
}

void appendName(RTFOutput& out, QStringView plain) {
    escape(out, plain, Mode::Name);
}

void appendFieldArgument(RTFOutput& out, QStringView plain) {
    escape(out, plain, Mode::Field);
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
