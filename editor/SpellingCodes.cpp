/*
 * Both public functions pass each character through one A-to-Z filter that ignores case, so coding
 * a word needs no cleaning beforehand.
 */
#include "editor/SpellingCodes.h"

namespace spellingModule {

namespace {

// One digit per letter from A to Z.
constexpr char16_t mapping[27] = u"01360240043788015936020505";

int letterIndex(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a';
    return -1;
}

} // namespace

QString cleanString(QStringView text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const int index = letterIndex(c.unicode());
        if (index >= 0)
            result.append(QChar(u'A' + index));
    }
    return result;
}

QString soundexRedefined(QStringView text) {
    QString code;
    // Matches no digit, so the second letter is always compared as new: "Bb" gives "B1".
    char16_t last = u'*';
    bool first = true;
    for (const QChar c : text) {
        const int index = letterIndex(c.unicode());
        // Leaves `last` as it was, so an apostrophe does not split a run.
        if (index < 0)
            continue;
        if (first) {
            code.append(QChar(u'A' + index));
            first = false;
            continue;
        }
        const char16_t digit = mapping[index];
        if (digit == last)
            continue;
        if (digit != u'0')
            code.append(QChar(digit));
        // Zeros are remembered too, which is what separates equal digits: "Mississippi" gives
        // "M331".
        last = digit;
    }
    return code;
}

} // namespace spellingModule
