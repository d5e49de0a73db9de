#pragma once

#include <QChar>

class QMenu;
class QString;

// Access keys (the underlined letter that Alt, or a letter in an open menu, chooses) for menu items
// whose captions come from the author's material: window and file names, headings, spelling suggestions.
// Items with a key of their own keep it; every other item of the menu gets the first letter or digit of
// its caption that no other item of the menu uses, a word's first letter before any other, as this
// desktop's Qt programs give them. An item whose caption has no free letter or digit left stays without.
namespace AccessKeys {

// The access key of a caption ("&" before it; "&&" is an ampersand), in upper case, or the null
// character when it has none.
QChar of(const QString& caption);

// Gives every visible item of the menu (its submenus' heads included) that has no access key a free one.
void complete(QMenu& menu);

} // namespace AccessKeys
