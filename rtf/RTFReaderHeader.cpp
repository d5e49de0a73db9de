// The RTF reader's header: the preamble's character set, the font table, the colour table and the
// stylesheet, and the diagnostic listing of those tables.
#include "rtf/RTFReader.h"

#include "rtf/RTFCharacterSets.h"
#include "rtf/RTFCharacterStyle.h"
#include "rtf/RTFParagraphStyle.h"
#include "rtf/RTFReaderTokens.h"
#include "rtf/RTFUtilities.h"

#include <QVarLengthArray>

#include <limits>

using namespace RTFReaderTokens;
using namespace Qt::StringLiterals;

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text without the first occurrence of the word (letter case counting), trimmed. A view of the text
// where the word leads it, as it does in every table the header cuts out; else a view of `storage`.
QByteArrayView withoutWord(QByteArrayView text, QByteArrayView word, QByteArray& storage) {
    const qsizetype at = text.indexOf(word);
    if (at < 0)
        return text.trimmed();
    if (text.first(at).trimmed().isEmpty())
        return text.sliced(at + word.size()).trimmed();
    storage = text.toByteArray();
    storage.remove(at, word.size());
    return QByteArrayView(storage).trimmed();
}

// Calls `visit` with every piece of the text between separators, as QByteArray::split gives them, without a
// list of copies.
template <typename Visit> void forEachPiece(QByteArrayView text, char separator, Visit visit) {
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(separator, start);
        if (end < 0) {
            visit(text.sliced(start));
            return;
        }
        visit(text.sliced(start, end - start));
        start = end + 1;
    }
}

// A piece of a table as the array that the readers of names and numbers take, without a copy: the table it
// is cut from outlives it.
QByteArray unowned(QByteArrayView piece) {
    return QByteArray::fromRawData(piece.data(), piece.size());
}

// The number after the first occurrence of the word that is directly followed by a number, or `missing`.
qint32 numberAfter(const QByteArray& text, QByteArrayView word, qint32 missing) {
    qsizetype from = 0;
    while (true) {
        const qsizetype at = QByteArrayView(text).indexOf(word, from);
        if (at < 0)
            return missing;
        qsizetype digits = at + word.size();
        if (digits < text.size() && text.at(digits) == '-')
            ++digits;
        if (digits < text.size() && isDigit(text.at(digits)))
            return wholeNumber(QByteArrayView(text).sliced(at + word.size()));
        from = at + 1;
    }
}

// A name from a font table or stylesheet: escaped bytes (and raw bytes above ASCII) decode in the given
// set, Unicode words give their character, control words and braces go. Names from other writers hold
// their accented letters as escapes, and the system's own writer escapes ";" and everything beyond ASCII.
QString decodeName(const QByteArray& text, const RTFCharset& set) {
    QString out;
    QByteArray bytes;
    const auto flush = [&] {
        if (!bytes.isEmpty()) {
            out += set.decode(bytes);
            bytes.clear();
        }
    };
    qint32 unicodeSkip = 1;
    QVarLengthArray<char, 64> wordBuffer;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = text.at(i);
        if (c == '\\' && i + 1 < n) {
            const char next = text.at(i + 1);
            if (next == '\'') {
                bytes.append(
                    char(hexValue(QByteArrayView(text).sliced(i + 2, qMin<qsizetype>(2, n - i - 2)))));
                i = qMin(i + 4, n);
                continue;
            }
            if (isLetter(next)) {
                Token token;
                nextToken(text, i, token);
                i = token.end;
                const QByteArray word = lowerWordInto(token.word, wordBuffer);
                if (word == "\\uc") {
                    unicodeSkip = qMax(0, wholeNumber(token.parameter));
                } else if (word == "\\u") {
                    flush();
                    qint32 code = wholeNumber(token.parameter);
                    if (code < 0)
                        code += 65536;
                    if (code >= 0 && code <= 0xFFFF)
                        out += QChar(char16_t(code));
                    else
                        out += QChar(char16_t(0xFFFD));
                    i = skipFallback(text, i, unicodeSkip);
                }
                continue;
            }
            if (next == '\\' || next == '{' || next == '}') {
                flush();
                out += QLatin1Char(next);
                i += 2;
                continue;
            }
        }
        if (c == '{' || c == '}') {
            ++i;
            continue;
        }
        const uchar byte = uchar(c);
        bool trailOfLead = false;
        if (set.kind == RTFCharset::Kind::DoubleByte && !bytes.isEmpty()) {
            for (qsizetype k = 0; k < bytes.size(); ++k) {
                if (set.isLeadByte(uchar(bytes.at(k)))) {
                    if (k + 1 == bytes.size())
                        trailOfLead = true;
                    ++k;
                }
            }
        }
        if (byte >= 0x80 || trailOfLead) {
            bytes.append(c);
        } else {
            flush();
            out += QLatin1Char(c);
        }
        ++i;
    }
    flush();
    // A lone half of a surrogate pair is no text.
    for (qsizetype k = 0; k < out.size(); ++k) {
        const QChar ch = out.at(k);
        if (ch.isHighSurrogate() && k + 1 < out.size() && out.at(k + 1).isLowSurrogate())
            ++k;
        else if (ch.isSurrogate())
            out[k] = QChar(char16_t(0xFFFD));
    }
    return out;
}

QColor clampedColor(qint32 red, qint32 green, qint32 blue) {
    return QColor(qBound(0, red, 255), qBound(0, green, 255), qBound(0, blue, 255));
}

} // namespace

void RTFReader::parseHeader() {
    std::vector<QByteArrayView> groups;
    findGroupViews(header, groups);
    for (const QByteArrayView piece : groups) {
        // Each table is read where it stands in the header, which outlives the reading.
        const QByteArray text = unowned(strippedGroup(piece));
        if (startsWith(text, "\\rtf"))
            parsePreamble(text);
        else if (startsWith(text, "\\fonttbl"))
            parseFonts(text);
        else if (startsWith(text, "\\colortbl"))
            parseColors(text);
        else if (startsWith(text, "\\stylesheet"))
            parseStyles(text);
    }
}

void RTFReader::parsePreamble(const QByteArray& text) {
    qsizetype at = 0;
    Token token;
    QVarLengthArray<char, 64> wordBuffer;
    while (nextToken(text, at, token)) {
        at = token.end;
        const QByteArray word = lowerWordInto(token.word, wordBuffer);
        if (word == "\\uc")
            currentStyleAttributes.unicodeSkipCount = wholeNumber(token.parameter);
        else if (word == "\\ansi")
            encoding = 0;
        else if (word == "\\ansicpg")
            codePage = wholeNumber(token.parameter);
        else if (word == "\\mac")
            encoding = 1;
        else if (word == "\\pc")
            encoding = 2;
        else if (word == "\\deff")
            defaultFontNumber = wholeNumber(token.parameter);
    }
    updateDocumentCharset();
}

void RTFReader::parseFonts(const QByteArray& text) {
    auto symbol = std::make_shared<RTFFont>();
    symbol->font = QStringLiteral("Symbol");
    symbol->characterSet = 77;
    fonts[std::numeric_limits<qint32>::max()] = symbol;

    QByteArray storage;
    forEachPiece(withoutWord(text, "\\fonttbl", storage), ';', [&](QByteArrayView piece) {
        const QByteArray entry = unowned(piece.trimmed());
        if (entry.isEmpty())
            return;
        // The font number needs a digit or a minus sign right after "\f": "\fswiss" or "\fcharset0" is none.
        qsizetype at = -1;
        for (qsizetype k = 0; k + 2 < entry.size() + 1; ++k) {
            if (entry.at(k) != '\\' || k + 1 >= entry.size() || (entry.at(k + 1) | 0x20) != 'f')
                continue;
            qsizetype d = k + 2;
            if (d < entry.size() && entry.at(d) == '-')
                ++d;
            if (d < entry.size() && isDigit(entry.at(d))) {
                at = k;
                break;
            }
        }
        if (at < 0)
            return;
        const qint32 number = wholeNumber(QByteArrayView(entry).sliced(at + 2));
        auto font = std::make_shared<RTFFont>();
        font->characterSet = numberAfter(entry, "\\fcharset", -1);
        // A name without a character set of its own is written in the document's.
        const RTFCharset& set = font->hasCharSet() ? *charsetOf(font->characterSet) : *documentCharset;
        font->font = decodeName(entry, set).trimmed();
        fonts[number] = font;
    });
}

void RTFReader::parseColors(const QByteArray& text) {
    QByteArray storage;
    QByteArrayView table = withoutWord(text, "\\colortbl", storage);
    if (table.endsWith(';'))
        table.chop(1);
    forEachPiece(table, ';', [&](QByteArrayView piece) {
        const QByteArray entry = unowned(piece.trimmed());
        // Every entry takes its place, so that the colour numbers after it stay right: the empty one (the
        // automatic colour) and one that names no component read as black, a missing component as 0.
        const qint32 red = qMax(0, numberAfter(entry, "\\red", 0));
        const qint32 green = qMax(0, numberAfter(entry, "\\green", 0));
        const qint32 blue = qMax(0, numberAfter(entry, "\\blue", 0));
        colors.append(clampedColor(red, green, blue));
    });
}

void RTFReader::parseStyles(const QByteArray& text) {
    QByteArray storage;
    QByteArray sheet = withoutWord(text, "\\stylesheet", storage).toByteArray();
    sheet.replace('{', QByteArrayView());
    sheet.replace('}', QByteArrayView());
    forEachPiece(sheet, ';', [&](QByteArrayView piece) {
        const QByteArrayView entry = piece.trimmed();
        if (entry.isEmpty())
            return;
        // The first "\s", "\*\cs" or "\*\ts" with a number names the entry.
        bool found = false;
        for (qsizetype k = 0; k < entry.size() && !found; ++k) {
            if (entry.at(k) != '\\')
                continue;
            QLatin1StringView kind;
            qsizetype digits = -1;
            if (k + 1 < entry.size() && (entry.at(k + 1) | 0x20) == 's') {
                kind = "s"_L1;
                digits = k + 2;
            } else if (k + 4 < entry.size() && entry.at(k + 1) == '*' && entry.at(k + 2) == '\\' &&
                       ((entry.at(k + 3) | 0x20) == 'c' || (entry.at(k + 3) | 0x20) == 't') &&
                       (entry.at(k + 4) | 0x20) == 's') {
                kind = (entry.at(k + 3) | 0x20) == 'c' ? "cs"_L1 : "ts"_L1;
                digits = k + 5;
            }
            if (digits < 0 || digits >= entry.size() || !isDigit(entry.at(digits)))
                continue;
            qsizetype end = digits;
            while (end < entry.size() && isDigit(entry.at(end)))
                ++end;
            QString key;
            key.reserve(kind.size() + end - digits);
            key.append(kind).append(QLatin1StringView(entry.sliced(digits, end - digits)));
            if (end < entry.size() && entry.at(end) == ' ')
                ++end;
            styles.set(key, QString::fromLatin1(entry.sliced(end)));
            found = true;
        }
        if (!found)
            styles.set(QStringLiteral("default"), QString::fromLatin1(entry));
    });
}

namespace {

// A stylesheet entry's text cut into its leading control words and its name, as views of the text.
struct StyleEntry {
    QByteArrayView words;
    QByteArray name;
};

// The leading words are each a backslash, letters, an optional number and an optional space, as many as
// leave a name of at least one byte: where they take the whole text, the last word gives back its space, else
// a digit of a number of two or more, else its number, else a letter of two or more, else itself. An empty
// text has neither words nor name.
StyleEntry splitStyleEntry(QByteArrayView text) {
    StyleEntry entry;
    const qsizetype n = text.size();
    if (n == 0)
        return entry;
    qsizetype at = 0;
    qsizetype wordStart = 0;
    qsizetype lettersEnd = 0;
    qsizetype digitsStart = 0;
    qsizetype numberEnd = 0;
    while (at + 1 < n && text.at(at) == '\\' && isLetter(text.at(at + 1))) {
        wordStart = at;
        lettersEnd = at + 1;
        while (lettersEnd < n && isLetter(text.at(lettersEnd)))
            ++lettersEnd;
        numberEnd = lettersEnd;
        digitsStart = lettersEnd < n && text.at(lettersEnd) == '-' ? lettersEnd + 1 : lettersEnd;
        if (digitsStart < n && isDigit(text.at(digitsStart))) {
            numberEnd = digitsStart;
            while (numberEnd < n && isDigit(text.at(numberEnd)))
                ++numberEnd;
        }
        at = numberEnd < n && text.at(numberEnd) == ' ' ? numberEnd + 1 : numberEnd;
    }
    if (at == n) {
        const bool number = numberEnd > lettersEnd;
        if (at > numberEnd)
            at = numberEnd;
        else if (number && numberEnd - digitsStart >= 2)
            at = numberEnd - 1;
        else if (number)
            at = lettersEnd;
        else if (lettersEnd - wordStart >= 3)
            at = lettersEnd - 1;
        else
            at = wordStart;
    }
    entry.words = text.first(at);
    entry.name = unowned(text.sliced(at));
    return entry;
}

// Applies the entry's words to a style record; `paragraph` is null for a character style.
template <typename Style>
void applyStyleWords(const StyleEntry& entry, Style& style, RTFParagraphStyle* paragraph,
                     const RTFReader& reader) {
    QVarLengthArray<char, 64> wordBuffer;
    forEachPiece(entry.words, ' ', [&](QByteArrayView rawPiece) {
        const QByteArray piece = unowned(rawPiece.trimmed());
        if (!piece.startsWith('\\'))
            return;
        Token token;
        if (!nextToken(piece, 0, token) || token.kind != Token::ControlWord)
            return;
        const QByteArray word = lowerWordInto(token.word, wordBuffer);
        const QByteArrayView p = token.parameter;
        if (paragraph) {
            if (word == "\\ql")
                paragraph->setAlignment(1);
            else if (word == "\\qc")
                paragraph->setAlignment(2);
            else if (word == "\\qr")
                paragraph->setAlignment(3);
            else if (word == "\\fi")
                paragraph->setFirstIndent(RTFUtilities::TWIPSToInches(wholeNumber(p)));
            else if (word == "\\sb")
                paragraph->setBeforeSpace(RTFUtilities::TWIPSToInches(wholeNumber(p)));
            else if (word == "\\sa")
                paragraph->setAfterSpace(RTFUtilities::TWIPSToInches(wholeNumber(p)));
            else if (word == "\\li")
                paragraph->setLeftMargin(RTFUtilities::TWIPSToInches(wholeNumber(p)));
            else if (word == "\\ri")
                paragraph->setRightMargin(RTFUtilities::TWIPSToInches(wholeNumber(p)));
            else if (word == "\\sl")
                paragraph->setLineSpacing(numberValue(p) / 240.0);
        }
        if (word == "\\cb")
            style.setBackgroundColor(reader.lookUpColor(wholeNumber(p)));
        else if (word == "\\b")
            style.setBold(booleanValue(p));
        else if (word == "\\f")
            style.setFontName(reader.lookUpFont(wholeNumber(p))->font);
        else if (word == "\\fs")
            style.setFontSize(halfPoints(p));
        else if (word == "\\i")
            style.setItalic(booleanValue(p));
        else if (word == "\\super")
            style.setScriptLevel(scriptValue(1, p));
        else if (word == "\\sub")
            style.setScriptLevel(scriptValue(-1, p));
        else if (word == "\\strike")
            style.setStrikeThrough(booleanValue(p));
        else if (word == "\\cf")
            style.setTextColor(reader.lookUpColor(wholeNumber(p)));
        else if (word == "\\ul")
            style.setUnderline(booleanValue(p));
    });
}

// The number of a style key after its kind ("s", "cs"): the keys hold only ASCII.
qint32 keyNumber(QStringView digits) {
    QVarLengthArray<char, 32> bytes;
    for (const QChar c : digits)
        bytes.append(char(c.unicode()));
    return wholeNumber(QByteArrayView(bytes.data(), bytes.size()));
}

} // namespace

std::vector<RTFParagraphStyle> RTFReader::getParagraphStyles() const {
    std::vector<RTFParagraphStyle> result;
    const QList<QString>& keys = styles.keys();
    for (const QString& key : keys) {
        if (!key.startsWith(u's', Qt::CaseInsensitive))
            continue;
        const QByteArray text = styles.value(key).toLatin1();
        const StyleEntry entry = splitStyleEntry(text);
        const QString name = decodeName(entry.name, *documentCharset).trimmed();
        // An entry without a name cannot be registered or referred to by name.
        if (name.isEmpty())
            continue;
        RTFParagraphStyle style(name);
        style.setStyleNumber(keyNumber(QStringView(key).sliced(1)));
        applyStyleWords(entry, style, &style, *this);
        result.push_back(style);
    }
    return result;
}

std::vector<RTFCharacterStyle> RTFReader::getCharacterStyles() const {
    std::vector<RTFCharacterStyle> result;
    const QList<QString>& keys = styles.keys();
    for (const QString& key : keys) {
        if (!key.startsWith(u"cs", Qt::CaseInsensitive))
            continue;
        const QByteArray text = styles.value(key).toLatin1();
        const StyleEntry entry = splitStyleEntry(text);
        const QString name = decodeName(entry.name, *documentCharset).trimmed();
        if (name.isEmpty())
            continue;
        RTFCharacterStyle style(name);
        style.setStyleNumber(keyNumber(QStringView(key).sliced(2)));
        applyStyleWords(entry, style, nullptr, *this);
        result.push_back(style);
    }
    return result;
}

QString RTFReader::dump() const {
    QStringList lines;
    lines << QStringLiteral("Fonts");
    for (const auto& [number, font] : fonts)
        lines << u"  "_s + QString::number(number) + u": "_s + font->font + u" (charset "_s +
                     QString::number(font->characterSet) + u')';
    lines << QString() << QStringLiteral("Colors");
    for (qsizetype i = 0; i < colors.size(); ++i)
        lines << u"  "_s + QString::number(i) + u": "_s + RTFUtilities::colorToString(colors.at(i));
    lines << QString() << QStringLiteral("Styles");
    for (const QString& key : styles.keys())
        lines << u"  "_s + key + u": "_s + styles.value(key);
    return lines.join(u'\n');
}
