#include "platform/AccessKeys.h"
#include "support/ModalBox.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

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

// Qt's file dialog asks through a box of its own whether to replace the file of the chosen name (Yes, No; No
// the default); a guarded dialog's box answers to the keys the program's questions answer to, and Yes to no
// plain letter nor arrow typed on.
TEST(AccessKeys, AFileDialogsQuestionAnswersOnlyDeliberateKeys) {
    const struct {
        QList<QKeyCombination> typed;
        bool replaced;
    } cases[] = {
        {{Qt::Key_Y}, false},
        {{Qt::SHIFT | Qt::Key_Y}, false},
        {{Qt::Key_Y, Qt::Key_E, Qt::Key_S, Qt::Key_Space}, false},
        {{Qt::Key_Left, Qt::Key_Space}, false},
        {{Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return}, false},
        {{Qt::Key_Escape}, false},
        {{Qt::ALT | Qt::Key_Y}, true},
        {{Qt::Key_Backtab, Qt::Key_Space}, true},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("b.md"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.typed.first()).toString().toStdString() + " first of " +
                     std::to_string(c.typed.size()));
        QFileDialog dialog(nullptr, QStringLiteral("Save As"), existing);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        AccessKeys::guardQuestionsRaisedBy(dialog);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QString asked;
        whenModalBoxShows([&] { QMetaObject::invokeMethod(&dialog, "accept"); },
                          [&](QMessageBox& box) {
                              asked = box.text();
                              QApplication::setActiveWindow(&box);
                              if (!QTest::qWaitForWindowActive(&box))
                                  return;
                              for (const QKeyCombination key : c.typed) {
                                  QWidget* focused = box.focusWidget() ? box.focusWidget() : &box;
                                  QTest::keyClick(focused, key.key(), key.keyboardModifiers());
                              }
                              // The box presses a button a moment after its key, as a click shows.
                              QTest::qWait(250);
                              if (box.isVisible())
                                  box.reject();
                          });
        EXPECT_EQ(asked, QStringLiteral("b.md already exists.\nDo you want to replace it?"));
        // Replacing accepts the dialog with the file; any other answer leaves it open for another name.
        EXPECT_EQ(dialog.result() == QDialog::Accepted && !dialog.isVisible(), c.replaced);
    }
}
