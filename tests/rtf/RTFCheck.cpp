/*
 * Checks RTF text for syntax faults and pulls decoded text out of it. The strict check walks the
 * document once, token by token, and stops at the first fault. The extractors are lenient: they
 * cut out a group by counting braces, then decode it, and on malformed input return what they have
 * or nothing. Both sides use one control word reader, so they agree on where a word ends. No
 * mutable state is shared between calls, so the functions can be called in any order.
 */
#include "RTFCheck.h"

#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>

#include <limits>

namespace RTFCheck {

namespace {

// ASCII ranges rather than QChar::isLetter, which would also accept letters such as é that cannot
// be part of a control word.
bool isLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isHex(QChar c) {
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// An empty name is the failure signal, so the reader clears it on each error. Callers must test
// the name before using `end`, which stays 0 on failure and would send their loop back to the
// start of the text.
struct Word {
    QString name;
    bool hasParameter = false;
    qint64 parameter = 0;
    qsizetype end = 0; // index after the word and its delimiting blank
};

// Reads the control word that starts at `at` (the backslash); an empty name means malformed.
Word readWord(const QString& s, qsizetype at, QString* error) {
    Word w;
    qsizetype i = at + 1;
    while (i < s.size() && isLetter(s[i]))
        w.name += s[i++];
    if (w.name.size() > 32) {
        *error = QStringLiteral("control word longer than 32 letters at %1").arg(at);
        w.name.clear();
        return w;
    }
    QString digits;
    // A minus directly after the letters belongs to the parameter, so "\li-720" reads as li with
    // -720, while a minus with no digit behind it is an error.
    if (i < s.size() && s[i] == u'-')
        digits += s[i++];
    while (i < s.size() && isDigit(s[i]))
        digits += s[i++];
    if (digits == u"-") {
        *error = QStringLiteral("minus sign without digits after \\%1 at %2").arg(w.name).arg(at);
        w.name.clear();
        return w;
    }
    if (!digits.isEmpty()) {
        bool ok = false;
        w.parameter = digits.toLongLong(&ok);
        // The longest number allowed, -2147483648, has 11 characters. The length test also turns
        // away zero-padded numbers whose value would fit.
        if (!ok || digits.size() > 11 || w.parameter < std::numeric_limits<qint32>::min() ||
            w.parameter > std::numeric_limits<qint32>::max()) {
            *error = QStringLiteral("parameter %1 of \\%2 out of range").arg(digits, w.name);
            w.name.clear();
            return w;
        }
        w.hasParameter = true;
    }
    if (i < s.size() && s[i] == u' ')
        ++i;
    w.end = i;
    return w;
}

// One fallback character after "\u": a plain character, a "\'" byte or a control symbol.
qsizetype skipFallback(const QString& s, qsizetype i, QString* error) {
    if (i >= s.size() || s[i] == u'{' || s[i] == u'}') {
        *error = QStringLiteral("\\u at %1 lacks its fallback character").arg(i);
        return -1;
    }
    if (s[i] != u'\\')
        return i + 1;
    // Steps over the backslash, the quote and two hex digits as one fallback character.
    if (i + 1 < s.size() && s[i + 1] == u'\'')
        return i + 4;
    if (i + 1 < s.size() && !isLetter(s[i + 1]))
        return i + 2;
    *error = QStringLiteral("\\u at %1 is followed by a control word instead of its fallback").arg(i);
    return -1;
}

} // namespace

QString wellFormedError(const QString& rtf) {
    if (!rtf.startsWith(u"{\\rtf1"))
        return QStringLiteral("does not start with {\\rtf1");
    QList<qint64> ucStack{1};
    int depth = 0;
    int pendingHighSurrogate = -1; // position of a high surrogate still waiting for its low half
    QString error;
    qsizetype i = 0;
    while (i < rtf.size()) {
        const QChar c = rtf[i];
        if (c.unicode() > 0x7E || (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'))
            return QStringLiteral("raw character U+%1 at %2")
                .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                .arg(i);
        if (pendingHighSurrogate >= 0 && !rtf.mid(i).startsWith(u"\\uc0\\u") &&
            !rtf.mid(i).startsWith(u"\\u"))
            return QStringLiteral("high surrogate at %1 without its low half").arg(pendingHighSurrogate);
        if (c == u'{') {
            if (depth == 0 && i != 0)
                return QStringLiteral("text after the document's closing brace at %1").arg(i);
            ++depth;
            ucStack.append(ucStack.last());
            ++i;
            continue;
        }
        if (c == u'}') {
            --depth;
            // Must come before the removal below, which keeps the bottom entry in place and last()
            // valid.
            if (depth < 0)
                return QStringLiteral("unbalanced closing brace at %1").arg(i);
            ucStack.removeLast();
            ++i;
            if (depth == 0 && i != rtf.size())
                return QStringLiteral("the document's group closes early, at %1").arg(i - 1);
            continue;
        }
        if (c != u'\\') {
            if (depth == 0)
                return QStringLiteral("text outside the document group at %1").arg(i);
            ++i;
            continue;
        }
        if (i + 1 >= rtf.size())
            return QStringLiteral("backslash at the very end");
        const QChar next = rtf[i + 1];
        if (isLetter(next)) {
            const Word w = readWord(rtf, i, &error);
            if (w.name.isEmpty())
                return error;
            if (w.name == u"uc") {
                if (!w.hasParameter || w.parameter < 0)
                    return QStringLiteral("\\uc without a count at %1").arg(i);
                ucStack.last() = w.parameter;
            }
            i = w.end;
            if (w.name == u"u") {
                if (!w.hasParameter || w.parameter < -32768 || w.parameter > 32767)
                    return QStringLiteral("\\u parameter outside 16 bits at %1").arg(i);
                const auto unit = quint16(qint16(w.parameter));
                const bool high = unit >= 0xD800 && unit <= 0xDBFF;
                const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
                if (low && pendingHighSurrogate < 0)
                    return QStringLiteral("low surrogate without its high half at %1").arg(i);
                if (!low && pendingHighSurrogate >= 0)
                    return QStringLiteral("high surrogate at %1 without its low half")
                        .arg(pendingHighSurrogate);
                pendingHighSurrogate = high ? int(i) : -1;
                for (qint64 k = 0; k < ucStack.last(); ++k) {
                    i = skipFallback(rtf, i, &error);
                    if (i < 0)
                        return error;
                }
            }
            continue;
        }
        if (next == u'\'') {
            if (i + 3 >= rtf.size() || !isHex(rtf[i + 2]) || !isHex(rtf[i + 3]))
                return QStringLiteral("\\' without two hex digits at %1").arg(i);
            i += 4;
            continue;
        }
        if (next == u'*') {
            if (i == 0 || rtf[i - 1] != u'{')
                return QStringLiteral("\\* not at the start of a group at %1").arg(i);
            i += 2;
            continue;
        }
        // Escaped braces and backslashes are consumed here as two characters, so they never reach
        // the depth count above.
        static const QString symbols = QStringLiteral("\\{}~-_:|");
        if (!symbols.contains(next))
            return QStringLiteral("unknown control symbol \\%1 at %2").arg(next).arg(i);
        i += 2;
    }
    if (pendingHighSurrogate >= 0)
        return QStringLiteral("high surrogate at %1 without its low half").arg(pendingHighSurrogate);
    if (depth != 0)
        return QStringLiteral("%1 group(s) left open").arg(depth);
    return {};
}

QString plainText(const QString& fragment) {
    QString out;
    QStringDecoder ansi("windows-1252");
    QString error;
    qsizetype i = 0;
    while (i < fragment.size()) {
        const QChar c = fragment[i];
        if (c == u'{' || c == u'}' || c == u'\n' || c == u'\r') {
            ++i;
            continue;
        }
        if (c != u'\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= fragment.size())
            break;
        const QChar next = fragment[i + 1];
        if (isLetter(next)) {
            const Word w = readWord(fragment, i, &error);
            if (w.name.isEmpty())
                return out;
            if (w.name == u"u")
                out += QChar(char16_t(quint16(qint16(w.parameter))));
            else if (w.name == u"tab")
                out += u'\t';
            i = w.end;
            continue;
        }
        if (next == u'\'' && i + 3 < fragment.size()) {
            const char byte = char(fragment.mid(i + 2, 2).toInt(nullptr, 16));
            // Where char is signed, bytes from 0x80 up are negative; testing for >= 0 sends them
            // to the decoder, so \'e9 gives é. Control bytes bypass it and keep their value.
            out += byte >= 0 && byte < 0x20 ? QString(QChar(byte)) : ansi.decode(QByteArray(1, byte));
            i += 4;
            continue;
        }
        // Other control symbols, such as \* or \~, add nothing to the text.
        if (next == u'\\' || next == u'{' || next == u'}')
            out += next;
        i += 2;
    }
    return out;
}

// `from` has to be at an opening brace, since the group ends where the depth returns to zero:
// "{a{b}c}d" from 0 gives "{a{b}c}".
QString groupAt(const QString& rtf, qsizetype from) {
    int depth = 0;
    for (qsizetype i = from; i < rtf.size(); ++i) {
        const QChar c = rtf[i];
        if (c == u'\\') {
            ++i; // an escaped brace or backslash is text
            continue;
        }
        if (c == u'{')
            ++depth;
        else if (c == u'}' && --depth == 0)
            return rtf.mid(from, i - from + 1);
    }
    return {};
}

namespace {

// Entries "{...name;}" of the table group that starts with `opening`: each entry's text up to its raw ";".
QStringList entryNames(const QString& rtf, const QString& opening) {
    QStringList names;
    const qsizetype start = rtf.indexOf(opening);
    if (start < 0)
        return names;
    const QString table = groupAt(rtf, start);
    // Starting at 1 and stopping before the last character leaves out the table's own braces. An
    // unclosed table comes back empty, and the loop does not run.
    qsizetype i = 1;
    while (i < table.size() - 1) {
        if (table[i] != u'{') {
            ++i;
            continue;
        }
        const QString entry = groupAt(table, i);
        if (entry.isEmpty())
            break;
        qsizetype semicolon = -1;
        // Skipping the character after a backslash keeps an escaped one from ending the name. In
        // "{\f0 Arial;}" the semicolon is at 10, so nine characters from 1 are decoded, giving
        // "Arial".
        for (qsizetype k = 1; k < entry.size(); ++k) {
            if (entry[k] == u'\\') {
                ++k;
                continue;
            }
            if (entry[k] == u';') {
                semicolon = k;
                break;
            }
        }
        // Attribute words stand before the name; they decode to nothing.
        names.append(plainText(entry.mid(1, semicolon - 1)));
        // Jumps past the whole entry, so groups nested inside it are not listed as entries.
        i += entry.size();
    }
    return names;
}

} // namespace

QStringList fontNames(const QString& rtf) {
    // The blank is part of the match; a table whose first entry follows the word directly gives an
    // empty list.
    return entryNames(rtf, QStringLiteral("{\\fonttbl "));
}

QStringList styleNames(const QString& rtf) {
    return entryNames(rtf, QStringLiteral("{\\stylesheet "));
}

QStringList linkTargets(const QString& rtf) {
    QStringList targets;
    const QString opening = QStringLiteral("{\\*\\fldinst");
    for (qsizetype at = rtf.indexOf(opening); at >= 0; at = rtf.indexOf(opening, at + 1)) {
        // Two layers of escaping are undone in order: RTF's here, the field's own in the loop
        // below. A quote inside a target is written \\" in the document, becomes \" here and " at
        // the end.
        const QString instruction = plainText(groupAt(rtf, at)).trimmed();
        if (!instruction.startsWith(u"HYPERLINK \""))
            continue;
        QString target;
        // HYPERLINK, a blank and the opening quote take 11 characters, so the target starts at
        // index 11. It runs to the first unescaped quote, and whatever follows that is ignored.
        for (qsizetype i = 11; i < instruction.size(); ++i) {
            const QChar c = instruction[i];
            if (c == u'\\' && i + 1 < instruction.size()) {
                target += instruction[++i];
                continue;
            }
            if (c == u'"')
                break;
            target += c;
        }
        targets.append(target);
    }
    return targets;
}

} // namespace RTFCheck
