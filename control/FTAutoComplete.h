#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Word completion for the editing control, apart from keys and windows: the sorted word list, the lookup of
// the words that begin with the typed prefix, the prefix before the caret, and what the Tab key does with the
// candidates. Every comparison ignores letter case (case folding, not a locale).
namespace FTAutoComplete {

// Sorts `options` ascending ignoring case, the order PrefixBinarySearch relies on; words equal but for their
// capitals keep their order.
void sortOptions(QStringList& options);

// The lowest index of the sorted `list` whose word begins with `prefix` (ignoring case), or -1 when none does
// (and for an empty list).
int PrefixBinarySearch(const QStringList& list, QStringView prefix);

// The completions of `prefix` from the sorted `list`: every word that begins with it, except a word equal to
// it, in list order; in capitals when the prefix's last character is a capital A to Z ("AL" gives "ALPHA"),
// else in small letters ("Al" gives "alpha"). Nothing for an empty prefix.
QStringList candidates(const QStringList& list, const QString& prefix);

// The prefix to complete: the run of characters before `caretOffset` in `paragraphText` that each match the
// regular expression `pattern` or equal the first character of `extra`. With the control's arguments ("\w",
// ".") it is the word characters and full stops that end at the caret ("obj.val"). An offset past the text's
// end counts as its end.
QString getAutoCompletePrefix(QStringView paragraphText, qsizetype caretOffset,
                              const QString& pattern = QStringLiteral("\\w"),
                              const QString& extra = QStringLiteral("."));

// What the Tab key does with the candidates of `prefix`: insert a tab when there is none, insert the rest of
// the word when there is one, show the pop-up list when there are several.
struct Completion {
    enum class Action { InsertTab, InsertText, ShowPopup };
    Action action = Action::InsertTab;
    QString text;        // InsertText: the characters to insert after the prefix
    QStringList options; // ShowPopup: the candidates to list
};
Completion decide(const QString& prefix, const QStringList& options);

// The characters of `option` after the typed prefix, in the option's capitals: what choosing it inserts.
QString remainder(const QString& prefix, const QString& option);

} // namespace FTAutoComplete
