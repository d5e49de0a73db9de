/*
 * Splits RTF text into tokens and turns their parameters into numbers, switches and link targets.
 * nextToken and skipFallback walk the same bytes and share controlWordEnd, so both agree on where
 * a control word stops. A token's parameter view still holds its delimiting blank, which the value
 * functions tolerate. No function keeps state between calls: progress lives in the positions
 * passed in and returned, and lowerWordInto writes only to the buffer it is given.
 */
#include "rtf/RTFReaderTokens.h"
#include "rtf/RTFUtilities.h"

#include <cmath>
#include <limits>

namespace RTFReaderTokens {

namespace {

// Tests ASCII ranges rather than the locale, so a byte of 0x80 or above ends a control word
// instead of extending it.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The end of a control word whose letters start at `letters`: letters, an optional signed number and one
// delimiting blank. `numberStart` is set to where the parameter starts.
qsizetype controlWordEnd(const QByteArray& text, qsizetype letters, qsizetype& numberStart) {
    // For "\fs24 x" with `letters` at 1, `numberStart` becomes 3 and the result is 6, the position
    // of "x".
    const qsizetype n = text.size();
    qsizetype at = letters;
    while (at < n && isLetter(text.at(at)))
        ++at;
    numberStart = at;
    // A minus belongs to the word only when a digit follows; in "\b-x" the word ends before the
    // hyphen, which stays text.
    if (at < n && text.at(at) == '-' && at + 1 < n && isDigit(text.at(at + 1)))
        ++at;
    while (at < n && isDigit(text.at(at)))
        ++at;
    // Just one blank is taken, so a second blank is document text.
    if (at < n && text.at(at) == ' ')
        ++at;
    return at;
}

} // namespace

// On false `token` is left as it was, so its fields mean something only after true. Continuing
// from `token.end` visits the tokens in order, and the bytes skipped before `token.start` are the
// text.
bool nextToken(const QByteArray& text, qsizetype from, Token& token) {
    const qsizetype n = text.size();
    for (qsizetype i = qMax<qsizetype>(from, 0); i < n; ++i) {
        const char c = text.at(i);
        if (c == '{') {
            token.start = i;
            // "{\field" opens a field, unless the word goes on with more letters.
            bool isField = i + 6 < n && text.at(i + 1) == '\\';
            static constexpr char field[] = "field";
            // Setting bit 0x20 folds ASCII capitals, so "{\FIELD" matches too. The i + 6 < n test
            // above keeps these reads inside the text.
            for (int k = 0; isField && k < 5; ++k)
                isField = (text.at(i + 2 + k) | 0x20) == field[k];
            if (isField && (i + 7 >= n || !isLetter(text.at(i + 7)))) {
                qsizetype end = i + 7;
                // The blank that delimits the word belongs to it.
                if (end < n && text.at(end) == ' ')
                    ++end;
                token.kind = Token::FieldStart;
                token.end = end;
                // This is a literal, not a view into `text`: it is in small letters however the
                // document spells the word, and it leaves out the delimiting blank.
                token.word = QByteArrayView("{\\field");
                token.parameter = QByteArrayView();
                return true;
            }
            // Only the brace is consumed, so a control word right after it is found by the next
            // call.
            token.kind = Token::OpenBrace;
            token.end = i + 1;
            token.word = QByteArrayView("{");
            token.parameter = QByteArrayView();
            return true;
        }
        if (c == '}') {
            token.kind = Token::CloseBrace;
            token.start = i;
            token.end = i + 1;
            token.word = QByteArrayView("}");
            token.parameter = QByteArrayView();
            return true;
        }
        // A backslash as the very last byte has nothing to pair with and stays text.
        if (c != '\\' || i + 1 >= n)
            continue;
        const char next = text.at(i + 1);
        qsizetype letters = -1;
        if (isLetter(next))
            letters = i + 1;
        else if (next == '*' && i + 3 < n && text.at(i + 2) == '\\' && isLetter(text.at(i + 3)))
            letters = i + 3;
        // With a "\*" prefix, `letters` points past the second backslash while the token still
        // starts at `i`, so "\*\fldinst" comes out as a single word.
        if (letters >= 0) {
            qsizetype numberStart = 0;
            token.kind = Token::ControlWord;
            token.start = i;
            token.end = controlWordEnd(text, letters, numberStart);
            token.word = QByteArrayView(text).sliced(i, numberStart - i);
            token.parameter = QByteArrayView(text).sliced(numberStart, token.end - numberStart);
            return true;
        }
        // Taking both bytes matters for a doubled backslash: in "\\b" the second one must not be
        // read as the start of the control word "\b".
        if (next == '\\' || next == '{' || next == '}' || next == '~' || next == '_' || next == '-') {
            token.kind = Token::Symbol;
            token.start = i;
            token.end = i + 2;
            token.word = QByteArrayView(text).sliced(i, 2);
            token.parameter = QByteArrayView();
            return true;
        }
        if (next == '\'' && i + 3 < n && RTFUtilities::hexDigitValue(text.at(i + 2)) >= 0 &&
            RTFUtilities::hexDigitValue(text.at(i + 3)) >= 0) {
            token.kind = Token::Escape;
            token.start = i;
            token.end = i + 4;
            token.word = QByteArrayView(text).sliced(i, 4);
            token.parameter = QByteArrayView();
            return true;
        }
        // Any other character after a backslash is no token: both stay in the text. A backslash before a
        // backslash-led token must not hide it, so scanning goes on at the next byte.
    }
    return false;
}

// Returns `from` unchanged when `count` is 0 or less, and may stop short of `count` at a brace or
// the end of the text. Unlike nextToken it does not clamp `from`, which must not be negative.
qsizetype skipFallback(const QByteArray& text, qsizetype from, qint32 count) {
    const qsizetype n = text.size();
    qsizetype at = from;
    qint32 skipped = 0;
    while (skipped < count && at < n) {
        const char c = text.at(at);
        if (c == '{' || c == '}')
            break;
        // A final lone backslash counts as an ordinary character; this also guarantees that the
        // byte after the backslash can be read below.
        if (c != '\\' || at + 1 >= n) {
            ++at;
            ++skipped;
            continue;
        }
        const char next = text.at(at + 1);
        if (next == '\'') {
            // An escape cut off by the end of the text must not push the position past it. For
            // "\'e9b" and a count of 1 the result is 4, the position of "b".
            at = qMin(at + 4, n);
        } else if (isLetter(next)) {
            qsizetype numberStart = 0;
            const qsizetype end = controlWordEnd(text, at + 1, numberStart);
            const bool lineEnd = numberStart - at == 5 && text.mid(at, 5) == "\\null";
            at = end;
            if (lineEnd)
                continue;
        } else {
            at += 2;
        }
        ++skipped;
    }
    return at;
}

// Only A to Z change; other bytes are copied as they are. `word` must not be a view into `buffer`,
// since the resize may move or cut its storage.
QByteArray lowerWordInto(QByteArrayView word, QVarLengthArray<char, 64>& buffer) {
    buffer.resize(word.size());
    char* to = buffer.data();
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char c = word.at(i);
        to[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    // fromRawData makes no copy, so copies of the result also read `buffer`, and no terminating
    // zero is added: use the size, not C string functions.
    return QByteArray::fromRawData(buffer.constData(), buffer.size());
}

double numberValue(QByteArrayView parameter) {
    qsizetype at = 0;
    const qsizetype n = parameter.size();
    while (at < n && parameter.at(at) == ' ')
        ++at;
    bool negative = false;
    if (at < n && (parameter.at(at) == '-' || parameter.at(at) == '+')) {
        negative = parameter.at(at) == '-';
        ++at;
    }
    double value = 0;
    bool any = false;
    while (at < n && isDigit(parameter.at(at))) {
        value = value * 10 + (parameter.at(at) - '0');
        any = true;
        ++at;
    }
    // Digits on either side of the point suffice, so ".5" gives 0.5, while a lone sign or point
    // gives 0 through `any`.
    if (at < n && parameter.at(at) == '.') {
        ++at;
        double scale = 0.1;
        while (at < n && isDigit(parameter.at(at))) {
            value += (parameter.at(at) - '0') * scale;
            scale /= 10;
            any = true;
            ++at;
        }
    }
    // A run of digits long enough to overflow a double gives 0, not the saturated limit that
    // wholeNumber applies to merely large values.
    if (!any || !std::isfinite(value))
        return 0;
    return negative ? -value : value;
}

qint32 wholeNumber(QByteArrayView parameter) {
    const double value = std::trunc(numberValue(parameter));
    // The limits are tested before the cast because converting an out-of-range double to an
    // integer is undefined; 3000000000 gives 2147483647.
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(value);
}

qint32 halfPoints(QByteArrayView parameter) {
    // std::round takes halves away from zero: 25 gives 12.5 and then 13, and -25 gives -13.
    const double points = std::round(numberValue(parameter) / 2.0);
    if (points >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (points <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(points);
}

bool booleanValue(QByteArrayView parameter) {
    // The parameter of "\b " is a lone blank, so it is trimmed before being judged empty;
    // otherwise numberValue would read it as 0 and turn the switch off.
    if (parameter.trimmed().isEmpty())
        return true;
    return numberValue(parameter) != 0;
}

qint32 scriptValue(qint32 level, QByteArrayView parameter) {
    if (parameter.trimmed().isEmpty())
        return level;
    return numberValue(parameter) == 0 ? 0 : level;
}

// "e9" gives 14 * 16 + 9 = 233, "4g" gives 4, and "g4" gives 0 because the first digit decides.
int hexValue(QByteArrayView digits) {
    const int high = digits.size() > 0 ? RTFUtilities::hexDigitValue(digits.at(0)) : -1;
    if (high < 0)
        return 0;
    const int low = digits.size() > 1 ? RTFUtilities::hexDigitValue(digits.at(1)) : -1;
    return low < 0 ? high : high * 16 + low;
}

// Walks the arguments once, in any order of switches and target. For `"a.htm" \l "top"` the first
// argument sets the target, the switch sets the location, and the result is `a.htm#top`; with the
// switch alone it is `#top`.
QString hyperlinkTarget(const QString& arguments) {
    const qsizetype n = arguments.size();
    qsizetype at = 0;
    const auto skipBlanks = [&] {
        while (at < n && arguments.at(at).isSpace())
            ++at;
    };
    const auto readArgument = [&]() -> QString {
        skipBlanks();
        QString value;
        if (at < n && arguments.at(at) == u'"') {
            ++at;
            // A missing closing quote makes the argument run to the end. Only an escaped quote or
            // backslash loses its backslash, so `"C:\dir"` keeps its own.
            while (at < n && arguments.at(at) != u'"') {
                // The field's own escapes: \" and \\ stand for the character after the backslash.
                if (arguments.at(at) == u'\\' && at + 1 < n &&
                    (arguments.at(at + 1) == u'"' || arguments.at(at + 1) == u'\\'))
                    ++at;
                value += arguments.at(at);
                ++at;
            }
            if (at < n)
                ++at;
            return value;
        }
        // An unquoted argument ends at white space and keeps its backslashes unchanged.
        while (at < n && !arguments.at(at).isSpace()) {
            value += arguments.at(at);
            ++at;
        }
        return value;
    };

    QString target;
    QString location;
    // Kept apart from `target` because a quoted empty first argument counts as the target, and a
    // later argument must not replace it.
    bool haveTarget = false;
    while (true) {
        skipBlanks();
        if (at >= n)
            break;
        // A letter must follow the backslash, so an unquoted argument that starts with two
        // backslashes is read as an argument, not a switch.
        if (arguments.at(at) == u'\\' && at + 1 < n && arguments.at(at + 1).isLetter()) {
            const QChar name = arguments.at(at + 1).toLower();
            at += 2;
            // The location, tooltip and target-frame switches take an argument; the others stand alone.
            if (name == u'l')
                location = readArgument();
            else if (name == u'o' || name == u't')
                readArgument();
            continue;
        }
        const QString argument = readArgument();
        if (!haveTarget) {
            target = argument;
            haveTarget = true;
        }
    }
    if (!location.isEmpty())
        target += u'#' + location;
    return target;
}

} // namespace RTFReaderTokens
