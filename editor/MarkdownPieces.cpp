#include "editor/MarkdownPieces.h"

// Each reader follows one alternative of the patterns the way a backtracking matcher tries it: a lazy
// repeat grows one character at a time, and the first way through wins. "." takes any character but
// the line feed, "\S" any but the ASCII white space, "\d" the ASCII digits: the patterns read text
// without Unicode properties. A character is a code point: a surrogate pair is one character of two
// units, and so is a lone half of one, as the replacement character it is drawn as. Where a pattern
// asks for an ASCII mark the units can be read one at a time, since no half of a pair is ASCII; only
// "at least one character" and the last character before a closing mark need the pairs counted. The
// tests compare every reader with the patterns run by a pattern engine.

namespace {

constexpr char16_t kLineFeed = u'\n';

// The white space of "\s".
bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || (u >= 0x09 && u <= 0x0D);
}

bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Where the character that begins at the position ends.
qsizetype characterEnd(QStringView text, qsizetype position) {
    if (text[position].isHighSurrogate() && position + 1 < text.size() && text[position + 1].isLowSurrogate())
        return position + 2;
    return position + 1;
}

// Where the line that holds the position ends: its first line feed at or after it, else the end.
qsizetype lineEnd(QStringView text, qsizetype from) {
    const qsizetype at = text.indexOf(QChar(kLineFeed), from);
    return at < 0 ? text.size() : at;
}

// "<.+?>" and "`.+?`": the opener, at least one character, and the first closer after it.
qsizetype enclosed(QStringView text, qsizetype position, char16_t close) {
    for (qsizetype i = position + 1; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == kLineFeed)
            return 0;
        if (c == close && i > position + 1)
            return i + 1 - position;
    }
    return 0;
}

// "_+?\S.+?\S_+" and "\*+?\S.+?\S\*+". The lazy marks take one first; should that fail, taking more
// fails as well, since every way through with more marks is one with a single mark too. The lazy
// repeat then takes one character after another until the character after it is a non-blank followed
// by a mark, and the closing marks go greedily.
qsizetype emphasis(QStringView text, qsizetype position, char16_t mark) {
    const qsizetype size = text.size();
    if (position + 1 >= size || isBlank(text[position + 1]))
        return 0;
    qsizetype close = characterEnd(text, position + 1);
    while (close < size && text[close].unicode() != kLineFeed) {
        close = characterEnd(text, close);
        if (close >= size)
            return 0;
        const qsizetype after = characterEnd(text, close);
        if (after >= size)
            return 0;
        if (!isBlank(text[close]) && text[after].unicode() == mark) {
            qsizetype end = after + 1;
            while (end < size && text[end].unicode() == mark)
                ++end;
            return end - position;
        }
    }
    return 0;
}

// "\[.+?\]\(.+?\)": the first "](" after at least one character, then the first ")" after at least
// one more. Should no ")" follow that "](" on the line, none follows a later one either.
qsizetype link(QStringView text, qsizetype position) {
    const qsizetype size = text.size();
    for (qsizetype middle = position + 1; middle < size; ++middle) {
        if (text[middle].unicode() == kLineFeed)
            return 0;
        if (middle < position + 2 || text[middle] != QLatin1Char(']') || middle + 1 >= size ||
            text[middle + 1] != QLatin1Char('('))
            continue;
        for (qsizetype close = middle + 2; close < size; ++close) {
            if (text[close].unicode() == kLineFeed)
                return 0;
            if (close >= middle + 3 && text[close] == QLatin1Char(')'))
                return close + 1 - position;
        }
        return 0;
    }
    return 0;
}

// "<!--.+-->.*": to the end of the line, given a "-->" on it after at least one character.
qsizetype comment(QStringView text, qsizetype position) {
    if (!text.mid(position).startsWith(u"<!--"))
        return 0;
    const qsizetype end = lineEnd(text, position);
    for (qsizetype close = position + 5; close + 3 <= end; ++close) {
        if (text.mid(close, 3) == u"-->")
            return end - position;
    }
    return 0;
}

// The text from the start to the end of its first line, given the prefix and, where the rest is ".+",
// at least one character after it.
qsizetype firstLine(QStringView text, qsizetype prefix, bool needsMore) {
    if (needsMore && (prefix >= text.size() || text[prefix].unicode() == kLineFeed))
        return 0;
    return lineEnd(text, prefix);
}

// The alternatives anchored at the start that begin with "*": rules, then a bullet ("^\* .+").
qsizetype starLine(QStringView text) {
    if (text.startsWith(u"* * *") || text.startsWith(u"***"))
        return firstLine(text, 0, false);
    if (text.startsWith(u"* "))
        return firstLine(text, 2, true);
    return 0;
}

// "^\d+\..+": greedy digits can give none back, since the point must follow a digit.
qsizetype numberedLine(QStringView text) {
    qsizetype digits = 0;
    while (digits < text.size() && isAsciiDigit(text[digits]))
        ++digits;
    if (digits == 0 || digits >= text.size() || text[digits] != QLatin1Char('.'))
        return 0;
    return firstLine(text, digits + 1, true);
}

} // namespace

qsizetype MarkdownPieces::pieceAt(QStringView text, qsizetype position) {
    if (position < 0 || position >= text.size())
        return 0;
    const QChar first = text[position];
    const bool atStart = position == 0;
    // Only the alternatives that begin with this character can match here, in the pattern's order.
    qsizetype matched = 0;
    switch (first.unicode()) {
    case u'<':
        matched = enclosed(text, position, u'>');
        if (matched == 0)
            matched = comment(text, position);
        break;
    case u'#':
        if (atStart)
            matched = firstLine(text, 1, true);
        break;
    case u'>':
        // "^>+.+": with two marks the last may stand for the ".+", so one character after the first
        // mark is what it needs either way.
        if (atStart)
            matched = firstLine(text, 1, true);
        break;
    case u'`':
        matched = enclosed(text, position, u'`');
        break;
    case u' ':
        if (atStart && text.startsWith(u"   "))
            matched = firstLine(text, 3, false);
        break;
    case u'_':
        matched = emphasis(text, position, u'_');
        break;
    case u'*':
        matched = emphasis(text, position, u'*');
        if (matched == 0 && atStart)
            matched = starLine(text);
        break;
    case u'[':
        matched = link(text, position);
        break;
    case u'\t':
        if (atStart)
            matched = firstLine(text, 1, true);
        break;
    case u'-':
        if (atStart && (text.startsWith(u"- - -") || text.startsWith(u"---")))
            matched = firstLine(text, 0, false);
        break;
    case u'=':
        if (atStart && text.startsWith(u"==="))
            matched = firstLine(text, 0, false);
        break;
    default:
        if (atStart && isAsciiDigit(first))
            matched = numberedLine(text);
        break;
    }
    if (matched == 0 && first.unicode() != kLineFeed)
        matched = characterEnd(text, position) - position;
    return matched;
}

qsizetype MarkdownPieces::quotePieceAt(QStringView text, qsizetype position) {
    if (position < 0 || position >= text.size())
        return 0;
    const char16_t first = text[position].unicode();
    qsizetype matched = 0;
    if (first == u'`')
        matched = enclosed(text, position, u'`');
    else if (first == u'_' || first == u'*')
        matched = emphasis(text, position, first);
    if (matched == 0 && first != kLineFeed)
        matched = characterEnd(text, position) - position;
    return matched;
}

bool MarkdownPieces::hasQuoteMarkup(QStringView text) {
    for (qsizetype position = 0; position < text.size(); ++position) {
        const char16_t c = text[position].unicode();
        if ((c == u'`' && enclosed(text, position, c) > 0) ||
            ((c == u'_' || c == u'*') && emphasis(text, position, c) > 0))
            return true;
    }
    return false;
}
