#include "platform/AccessKeys.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

// Access keys for items named after the author's material: every item of a menu ends with one of its own,
// an item's own key is kept, and a word's first letter is taken before any other.

namespace {

// The captions after completing a menu of these captions ("-" a separator, a leading "~" a hidden item).
QStringList completed(const QStringList& captions) {
    QMenu menu;
    for (const QString& caption : captions) {
        if (caption == u'-') {
            menu.addSeparator();
            continue;
        }
        QAction* item = menu.addAction(caption.startsWith(u'~') ? caption.mid(1) : caption);
        item->setVisible(!caption.startsWith(u'~'));
    }
    AccessKeys::complete(menu);
    QStringList after;
    for (const QAction* item : menu.actions())
        after << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return after;
}

} // namespace

TEST(AccessKeys, EveryItemGetsAKeyNoOtherItemOfItsMenuHas) {
    struct Case {
        const char* what;
        QStringList captions;
        QStringList expected;
    };
    const Case cases[] = {
        {"word starts first, then any letter",
         {"notes.md", "notes2.md", "notes3.md"},
         {"&notes.md", "notes2.&md", "n&otes3.md"}},
        {"an item's own key is kept and taken from the others",
         {"Untitled 1", "&Look Up", "Untitled 2"},
         {"&Untitled 1", "&Look Up", "Untitled &2"}},
        {"letter case does not make two keys", {"Apple", "apricot"}, {"&Apple", "a&pricot"}},
        {"an ampersand shown is no key and takes none", {"Q&&A.md", "Q&&B.md"}, {"&Q&&A.md", "Q&&&B.md"}},
        {"separators and hidden items take no key",
         {"~Untitled", "-", "Untitled 3"},
         {"Untitled", "-", "&Untitled 3"}},
        {"digits count as keys", {"1984", "1 May"}, {"&1984", "1 &May"}},
        {"a caption without a free letter stays without", {"a", "A", "b"}, {"&a", "A", "&b"}},
        {"a letter of another script", {"résumé", "Über"}, {"&résumé", "&Über"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(completed(c.captions), c.expected) << c.what;
}

TEST(AccessKeys, TheKeyOfACaption) {
    EXPECT_EQ(AccessKeys::of(QStringLiteral("Save &As...")), u'A');
    EXPECT_EQ(AccessKeys::of(QStringLiteral("Cu&t")), u'T');
    EXPECT_TRUE(AccessKeys::of(QStringLiteral("Q&&A")).isNull());
    EXPECT_EQ(AccessKeys::of(QStringLiteral("Q&&&A")), u'A');
    EXPECT_TRUE(AccessKeys::of(QStringLiteral("Trailing&")).isNull());
    EXPECT_TRUE(AccessKeys::of(QStringLiteral("Plain")).isNull());
}
