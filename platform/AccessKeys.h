#pragma once

#include <QChar>
#include <QList>
#include <QStringList>

class QAbstractButton;
class QMenu;
class QMessageBox;
class QWidget;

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

// Keeps a fast typist's keys from answering the box with a button that may discard, replace or delete.
// Qt's message box presses a button whose letter is typed alone, and its arrows move the focus along all
// the buttons, so that the word typed on after Ctrl+W, or Right and Space, would pick Don't Save. Here a
// button answers to Alt and its letter only, and the arrows move the focus only between the default button
// (Return's) and the buttons that decline (Escape's, Cancel, No), passing over the others, which Tab and
// Shift+Tab still reach. Return, Escape and Space on the focused button answer as in Qt's box. Once per box
// is enough.
void guardAnswers(QMessageBox& box);

// Guards every message box that `dialog` raises as its own child as guardAnswers does. Qt's file dialog
// asks through boxes of its own whether to replace an existing file and whether to delete one from its
// list; a desktop's native dialog, where Qt uses one, asks through the desktop's own.
void guardQuestionsRaisedBy(QWidget& dialog);

} // namespace AccessKeys
