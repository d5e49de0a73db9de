/*
 * Finds the text before the caret that can be completed, looks it up in a sorted word list and
 * settles what Tab does with the result. A list must have gone through sortOptions before
 * PrefixBinarySearch or candidates sees it, because both rely on words with a common beginning
 * standing side by side. The prefix given to candidates must also be the one given to decide,
 * which cuts a single candidate by that prefix's length.
 */
#include "control/FTAutoComplete.h"

#include <QRegularExpression>

#include <algorithm>

namespace FTAutoComplete {

namespace {

bool startsWith(QStringView word, QStringView prefix) {
    return word.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The expression needs no anchors, because it is given one character and not the whole text.
bool matchesSingleCharacter(const QRegularExpression& expression, QStringView character) {
    return expression.match(character).hasMatch();
}

} // namespace

void sortOptions(QStringList& options) {
    std::stable_sort(options.begin(), options.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

// Halves the range while keeping the first possible match inside it. For "be" in alpha, beta,
// Beta, gamma, mid 1 matches and high becomes 1, then mid 0 sorts before and low becomes 1, the
// answer.
int PrefixBinarySearch(const QStringList& list, QStringView prefix) {
    qsizetype low = 0;
    qsizetype high = list.size() - 1;
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (QStringView(list[mid]).left(prefix.size()).compare(prefix, Qt::CaseInsensitive) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    // The loop also ends on the last word when all words sort before the prefix, so the word
    // reached is still tested. An empty list leaves high at -1 and fails here.
    if (low == high && startsWith(list[low], prefix))
        return int(low);
    return -1;
}

QStringList candidates(const QStringList& list, const QString& prefix) {
    QStringList options;
    if (prefix.isEmpty())
        return options;
    const int first = PrefixBinarySearch(list, prefix);
    if (first < 0)
        return options;
    const QChar last = prefix.back();
    // Only the last character counts: "A1" gives small letters, as the digit is no capital.
    const bool upper = last >= u'A' && last <= u'Z';
    for (qsizetype i = first; i < list.size(); ++i) {
        const QString& word = list[i];
        // The matches stand together in the sorted list, so the first word that fails ends them.
        if (!startsWith(word, prefix))
            break;
        if (word.compare(prefix, Qt::CaseInsensitive) == 0)
            continue;
        options.append(upper ? word.toUpper() : word.toLower());
    }
    return options;
}

QString getAutoCompletePrefix(QStringView paragraphText, qsizetype caretOffset, const QString& pattern,
                              const QString& extra) {
    if (paragraphText.isEmpty())
        return {};
    const qsizetype end = std::clamp<qsizetype>(caretOffset, 0, paragraphText.size());
    // Word characters are those of every script, as in Perl, not only ASCII ones, so that "café" completes as
    // one word. The control asks at every caret drawing at a line end, so its usual pattern is compiled once.
    constexpr auto options = QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression wordCharacter(QStringLiteral("\\w"), options);
    const QRegularExpression expression =
        pattern == wordCharacter.pattern() ? wordCharacter : QRegularExpression(pattern, options);
    const QStringView kept = QStringView(extra).left(1);

    // Walks back from the caret: in "x = obj.val" with the caret at 11, start stops at 4, after
    // the space.
    qsizetype start = end;
    while (start > 0) {
        // A character outside the basic plane is one surrogate pair and is tested whole.
        qsizetype width = 1;
        if (start >= 2 && paragraphText[start - 1].isLowSurrogate() &&
            paragraphText[start - 2].isHighSurrogate())
            width = 2;
        const QStringView character = paragraphText.sliced(start - width, width);
        if (!(character == kept && !kept.isEmpty()) && !matchesSingleCharacter(expression, character))
            break;
        start -= width;
    }
    return paragraphText.sliced(start, end - start).toString();
}

Completion decide(const QString& prefix, const QStringList& options) {
    Completion completion;
    if (options.isEmpty()) {
        completion.action = Completion::Action::InsertTab;
    } else if (options.size() == 1) {
        completion.action = Completion::Action::InsertText;
        completion.text = remainder(prefix, options.front());
    } else {
        completion.action = Completion::Action::ShowPopup;
        completion.options = options;
    }
    return completion;
}

// Cuts by length alone, so the option must begin with the prefix: "AL" and "ALPHA" give "PHA".
QString remainder(const QString& prefix, const QString& option) {
    return option.mid(prefix.size());
}

} // namespace FTAutoComplete
