#pragma once

#include <QChar>
#include <QList>
#include <QStringList>

class QAbstractButton;
class QMenu;
class QMessageBox;

// Access keys (the underlined letter that Alt, or a letter in an open menu, chooses) for menu items
// whose captions come from the author's material (window and file names, headings, spelling suggestions)
// and for the buttons of the program's questions. Items with a key of their own keep it; every other item
// gets the first letter or digit of its caption that no other item of its menu or window uses, a word's
// first letter before any other, as this desktop's Qt programs give them. An item whose caption has no free
// letter or digit left stays without.
namespace AccessKeys {

// The access key of a caption ("&" before it; "&&" is an ampersand), in upper case, or the null
// character when it has none.
QChar of(const QString& caption);

// The captions, in order, each without a key given the first free one; empty captions stay empty.
QStringList completed(const QStringList& captions);

// Gives every visible item of the menu (its submenus' heads included) that has no access key a free one.
void complete(QMenu& menu);

// The same for the buttons of one window (a question's), in the order given: earlier ones choose first.
void complete(const QList<QAbstractButton*>& buttons);

// Lets the box's buttons answer to Alt and their letter only. Qt's message box also presses a button whose
// letter is typed alone, so a fast typist's next word after Ctrl+W picked Don't Save and the text was gone;
// Return, Escape and Space on the focused button still answer as before.
void answerOnlyWithAlt(QMessageBox& box);

} // namespace AccessKeys
