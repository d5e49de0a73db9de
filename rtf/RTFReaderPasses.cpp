// The text passes of the RTF reader: binary data, symbol fields, line ends and comment groups are rewritten
// before anything is tokenized, and the text is cut into its top-level groups. Every pass is one forward
// scan over the bytes, so no input can make them slow.
#include "rtf/RTFReader.h"

#include "rtf/RTFCharacterSets.h"
#include "rtf/RTFUtilities.h"

#include <limits>

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalsAt(QByteArrayView text, qsizetype at, QByteArrayView word) {
    if (at < 0 || at + word.size() > text.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (lower(text.at(at + i)) != lower(word.at(i)))
            return false;
    }
    return true;
}

// Case-insensitive search for a word of ASCII letters and punctuation.
qsizetype indexOfWord(const QByteArray& text, QByteArrayView word, qsizetype from) {
    if (word.isEmpty())
        return -1;
    const char first = lower(word.at(0));
    const qsizetype last = text.size() - word.size();
    for (qsizetype i = qMax<qsizetype>(from, 0); i <= last; ++i) {
        if (lower(text.at(i)) == first && equalsAt(text, i, word))
            return i;
    }
    return -1;
}

// The position of the "}" that closes the group opened at `open`, or -1. A backslash escapes the byte after
// it, so escaped braces are not counted.
qsizetype matchingBrace(const QByteArray& text, qsizetype open) {
    qint64 depth = 0;
    const qsizetype n = text.size();
    for (qsizetype i = open; i < n; ++i) {
        const char c = text.at(i);
        if (c == '\\') {
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

qint64 digitsValue(QByteArrayView digits) {
    qint64 value = 0;
    for (const char c : digits) {
        if (!isDigit(c))
            break;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<qint32>::max())
            return std::numeric_limits<qint32>::max();
    }
    return value;
}

// The replacement of a symbol field's instruction, or empty when the instruction is no symbol instruction
// that can be read. The character comes out as a Unicode word in a group of its own, so the field shows it
// once, whatever its result group holds.
QByteArray symbolReplacement(const QByteArray& instruction) {
    QByteArray compact;
    compact.reserve(instruction.size());
    for (const char c : instruction) {
        if (!isSpace(c) && c != '{' && c != '}')
            compact.append(c);
    }
    if (!equalsAt(compact, 0, "SYMBOL"))
        return {};
    qsizetype at = 6;
    const qsizetype digitsStart = at;
    while (at < compact.size() && isDigit(compact.at(at)))
        ++at;
    if (at == digitsStart)
        return {};
    const qint64 code = digitsValue(QByteArrayView(compact).sliced(digitsStart, at - digitsStart));
    if (code <= 0 || code > 0x10FFFF)
        return {};

    // The font switch is written with the field's own escape, itself escaped for RTF: \\f "Symbol".
    const qsizetype fontSwitch = indexOfWord(compact, "\\\\f\"", at);
    if (fontSwitch >= 0) {
        const qsizetype nameStart = fontSwitch + 4;
        const qsizetype nameEnd = compact.indexOf('"', nameStart);
        const QByteArray name = compact.mid(nameStart, nameEnd < 0 ? -1 : nameEnd - nameStart);
        if (name.compare("Symbol", Qt::CaseInsensitive) != 0)
            return {}; // another symbol font: its result group shows the character
        char32_t character = char32_t(code);
        if (code <= 0xFF) {
            const QChar mapped = RTFCharset::macSymbol()->byteCharacter(uchar(code));
            character = mapped.unicode();
        }
        return "{\\uc0\\u" + QByteArray::number(quint32(character)) + " }";
    }
    // Without a font the code is a byte of the current font (a character code above 255 is Unicode).
    if (code <= 0xFF) {
        static constexpr char digits[] = "0123456789ABCDEF";
        QByteArray escape("{\\'");
        escape.append(digits[(code >> 4) & 0xF]);
        escape.append(digits[code & 0xF]);
        escape.append('}');
        return escape;
    }
    return "{\\uc0\\u" + QByteArray::number(code) + " }";
}

// Starred groups that hold content: a field's instruction (a link's target) and its result (the link's
// text, which some writers star), the pictures that writers put in "\*\shppict" groups and the shapes of
// "\*\shpinst" groups, which hold floating pictures. They stay; starred groups nested inside them are still
// removed.
bool isKeptDestination(const QByteArray& text, qsizetype keywordStart) {
    qsizetype end = keywordStart;
    while (end < text.size() && isLetter(text.at(end)))
        ++end;
    const qsizetype length = end - keywordStart;
    if (length != 7)
        return false;
    for (const QByteArrayView keyword : {"fldinst", "fldrslt", "shppict", "shpinst"}) {
        if (equalsAt(text, keywordStart, keyword))
            return true;
    }
    return false;
}

// True when the text ends in a control word that nothing delimits yet: an unescaped backslash, letters and
// an optional number.
bool endsInOpenControlWord(QByteArrayView text) {
    qsizetype i = text.size();
    while (i > 0 && isDigit(text.at(i - 1)))
        --i;
    if (i < text.size() && i > 0 && text.at(i - 1) == '-')
        --i;
    const qsizetype lettersEnd = i;
    while (i > 0 && isLetter(text.at(i - 1)))
        --i;
    if (i == lettersEnd || i == 0 || text.at(i - 1) != '\\')
        return false;
    qsizetype backslashes = 0;
    for (qsizetype k = i - 1; k >= 0 && text.at(k) == '\\'; --k)
        ++backslashes;
    return backslashes % 2 == 1;
}

// What stands in place of a group that is taken out: nothing, or a blank when a control word before the
// group would otherwise run into the text after it. The group delimited the word; the blank does now, and
// the word does not take the digits after the group as its number or the blank after it as its delimiter.
QByteArrayView removedGroupDelimiter(QByteArrayView before, const QByteArray& text, qsizetype after) {
    if (after >= text.size() || !endsInOpenControlWord(before))
        return {};
    const char next = text.at(after);
    return isLetter(next) || isDigit(next) || next == '-' || next == ' ' ? QByteArrayView(" ")
                                                                         : QByteArrayView();
}

const QByteArrayView kHeaderWords[] = {"\\fonttbl",      "\\colortbl",   "\\stylesheet", "\\filetbl",
                                       "\\*\\generator", "\\*\\rsidtbl", "\\*\\revtbl",  "\\*\\listtable"};

} // namespace

QByteArray RTFReader::convertBinaryCommands(const QByteArray& text) {
    qsizetype match = indexOfWord(text, "\\bin", 0);
    if (match < 0)
        return text;
    QByteArray out;
    out.reserve(text.size() + text.size() / 2);
    qsizetype copyStart = 0;
    const qsizetype n = text.size();
    while (match >= 0) {
        qsizetype digitsEnd = match + 4;
        while (digitsEnd < n && isDigit(text.at(digitsEnd)))
            ++digitsEnd;
        const qint64 count = digitsValue(QByteArrayView(text).sliced(match + 4, digitsEnd - match - 4));
        // An escaped backslash followed by the letters is text; so is "\bin" without a positive count.
        const bool command = match > 0 && !isEscaped(text, match) && count > 0;
        if (command) {
            out += QByteArrayView(text).sliced(copyStart, match - copyStart);
            // The byte after the digits delimits the command and goes with it.
            const qsizetype dataStart = qMin(digitsEnd + 1, n);
            const qsizetype length = qMin<qint64>(count, n - dataStart);
            out += ' ';
            out += RTFUtilities::binaryToHex(text.mid(dataStart, length));
            copyStart = dataStart + length;
            match = copyStart;
        } else {
            match += 4;
        }
        match = indexOfWord(text, "\\bin", match);
    }
    if (copyStart < n)
        out += QByteArrayView(text).sliced(copyStart);
    return out;
}

QByteArray RTFReader::makeSubsitutions(const QByteArray& text) {
    static constexpr QByteArrayView opening = "{\\*\\fldinst";
    qsizetype found = indexOfWord(text, opening, 0);
    if (found < 0)
        return text;
    QByteArray out;
    out.reserve(text.size());
    qsizetype copyStart = 0;
    while (found >= 0) {
        if (isEscaped(text, found)) {
            found = indexOfWord(text, opening, found + 1);
            continue;
        }
        const qsizetype end = matchingBrace(text, found);
        if (end < 0)
            break; // a field instruction that never closes stays as it is
        const qsizetype inner = found + opening.size();
        const QByteArray replacement = symbolReplacement(text.mid(inner, end - inner));
        if (replacement.isEmpty()) {
            found = indexOfWord(text, opening, end + 1);
            continue;
        }
        // The result group that follows the instruction goes with it.
        qsizetype replaceEnd = end + 1;
        qsizetype next = replaceEnd;
        while (next < text.size() && isSpace(text.at(next)))
            ++next;
        if (equalsAt(text, next, "{\\fldrslt") || equalsAt(text, next, "{\\*\\fldrslt")) {
            const qsizetype resultEnd = matchingBrace(text, next);
            if (resultEnd >= 0)
                replaceEnd = resultEnd + 1;
        }
        out += QByteArrayView(text).sliced(copyStart, found - copyStart);
        out += replacement;
        copyStart = replaceEnd;
        found = indexOfWord(text, opening, replaceEnd);
    }
    out += QByteArrayView(text).sliced(copyStart);
    return out;
}

QByteArray RTFReader::removeReturns(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text.at(i);
        if (c == '\0')
            continue;
        if (c == '\\' && i + 1 < n) {
            const char next = text.at(i + 1);
            if (next == '\\') {
                // An escaped backslash: its second backslash cannot escape a line end.
                out += "\\\\";
                ++i;
                continue;
            }
            if (next == '\r' || next == '\n') {
                // An escaped line end is a paragraph mark.
                out += "\\par ";
                ++i;
                if (next == '\r' && i + 1 < n && text.at(i + 1) == '\n')
                    ++i;
                continue;
            }
        }
        if (c == '\r' || c == '\n') {
            // A line end only separates tokens; the word is one that no table holds.
            out += "\\null ";
            if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n')
                ++i;
            continue;
        }
        out += c;
    }
    return out;
}

QByteArray RTFReader::stripCommentGroups(const QByteArray& text) {
    static constexpr QByteArrayView opening = "{\\*\\";
    qsizetype found = text.indexOf(opening);
    if (found < 0)
        return text;
    QByteArray out;
    out.reserve(text.size());
    qsizetype copyStart = 0;
    while (found >= 0) {
        if (isEscaped(text, found)) {
            found = text.indexOf(opening, found + 1);
            continue;
        }
        if (isKeptDestination(text, found + opening.size())) {
            found = text.indexOf(opening, found + opening.size());
            continue;
        }
        const qsizetype end = matchingBrace(text, found);
        if (end < 0)
            break; // a comment group that never closes stays
        out += QByteArrayView(text).sliced(copyStart, found - copyStart);
        out += removedGroupDelimiter(out, text, end + 1);
        copyStart = end + 1;
        found = text.indexOf(opening, copyStart);
    }
    out += QByteArrayView(text).sliced(copyStart);
    return out;
}

QList<QByteArray> RTFReader::findGroups(const QByteArray& text) {
    std::vector<QByteArrayView> pieces;
    findGroupViews(text, pieces);
    QList<QByteArray> groups;
    groups.reserve(qsizetype(pieces.size()));
    for (const QByteArrayView piece : pieces)
        groups.append(piece.toByteArray());
    return groups;
}

void RTFReader::findGroupViews(const QByteArray& text, std::vector<QByteArrayView>& groups) {
    groups.clear();
    qint64 depth = 0;
    qsizetype pendingStart = 0;
    qsizetype groupStart = 0;
    const qsizetype n = text.size();
    const QByteArrayView whole(text);
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text.at(i);
        if (c == '\\') {
            ++i; // the escaped byte, a brace included, belongs to the piece it stands in
        } else if (c == '{') {
            if (depth == 0) {
                if (i > pendingStart)
                    groups.push_back(whole.sliced(pendingStart, i - pendingStart));
                groupStart = i;
                pendingStart = i;
            }
            ++depth;
        } else if (c == '}' && depth > 0) {
            // A "}" at the top level closes nothing here; it stays in the text run, where the token walk
            // counts it.
            if (--depth == 0) {
                const bool comment =
                    equalsAt(text, groupStart, "{\\*\\") && !isKeptDestination(text, groupStart + 4);
                if (!comment) {
                    groups.push_back(whole.sliced(groupStart, i + 1 - groupStart));
                } else {
                    const QByteArrayView delimiter =
                        removedGroupDelimiter(groups.empty() ? QByteArrayView() : groups.back(), text, i + 1);
                    if (!delimiter.isEmpty())
                        groups.push_back(delimiter);
                }
                pendingStart = i + 1;
            }
        }
    }
    // The tail: the text after the last closed group, with a group that never closed.
    groups.push_back(pendingStart < n ? whole.sliced(pendingStart) : QByteArrayView());
}

QByteArray RTFReader::stripGroup(const QByteArray& text) {
    return strippedGroup(text).toByteArray();
}

QByteArrayView RTFReader::strippedGroup(QByteArrayView text) {
    // Works on a view, so that a long chain of "\upr" words costs one pass.
    QByteArrayView result = text.trimmed();
    while (true) {
        if (result.size() >= 2 && result.front() == '{' && result.back() == '}')
            result = result.sliced(1, result.size() - 2).trimmed();
        if (!result.startsWith("\\upr"))
            return result;
        // A pair of alternative destinations is judged by its first group.
        result = result.sliced(4).trimmed();
    }
}

bool RTFReader::startsWith(QByteArrayView text, QByteArrayView prefix) {
    qsizetype start = 0;
    while (start < text.size() && isSpace(text.at(start)))
        ++start;
    return equalsAt(text, start, prefix);
}

bool RTFReader::isEscaped(const QByteArray& text, qsizetype position) {
    qsizetype count = 0;
    for (qsizetype i = position - 1; i >= 0 && text.at(i) == '\\'; --i)
        ++count;
    return count % 2 == 1;
}

qsizetype RTFReader::findheaderEnd(const QByteArray& text) {
    const auto isHeaderGroup = [&text](qsizetype groupStart) {
        qsizetype at = groupStart + 1;
        while (at < text.size() && isSpace(text.at(at)))
            ++at;
        for (const QByteArrayView word : kHeaderWords) {
            if (equalsAt(text, at, word)) {
                const qsizetype after = at + word.size();
                if (after >= text.size() || !isLetter(text.at(after)))
                    return true;
            }
        }
        return false;
    };

    qsizetype headerEnd = 0;
    qint64 depth = 0;
    qsizetype groupStart = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text.at(i);
        if (c == '\\') {
            ++i;
        } else if (c == '{') {
            if (depth == 0)
                groupStart = i;
            ++depth;
        } else if (c == '}' && depth > 0) {
            if (--depth == 0 && isHeaderGroup(groupStart))
                headerEnd = i + 1;
        }
    }
    // A header table that never closes takes the rest of the text.
    if (depth > 0 && isHeaderGroup(groupStart))
        return n;
    return headerEnd;
}

void RTFReader::processGroups(std::vector<QByteArrayView>& groups) {
    for (qsizetype i = qsizetype(groups.size()) - 1; i >= 0; --i) {
        const QByteArrayView stripped = strippedGroup(groups[size_t(i)]);
        if (startsWith(stripped, "\\info")) {
            InfoGroupSegment(QString::fromLatin1(groups[size_t(i)]));
            groups.erase(groups.begin() + i);
        } else if (startsWith(stripped, "\\footer") || startsWith(stripped, "\\header")) {
            groups.erase(groups.begin() + i);
        }
    }
}
