/*
 * Checks the menu bar that MenuBar1 builds: its structure, captions, shortcuts, roles and access
 * keys, and the groups of items that grow with windows and recent files. A built bar is flattened
 * by describe into lines of text and compared with expectedBar, so a difference shows as a
 * readable line. Each document window has a bar of its own, but the command items in the bars are
 * the same QAction objects, found by name through the application's menus. Tests that use makeApp
 * begin without a window, so the windows they count are those they make themselves.
 */
#include "support/AppTestSupport.h"

#include "app/MenuBar1.h"
#include "editor/windowRefClass.h"
#include "platform/AccessKeys.h"

#include <QMenu>
#include <QMenuBar>
#include <QSet>

using namespace app_test;

namespace {

// One line per entry of a built menu bar: depth, name, caption, shortcut, auto-enable, group index.
QStringList describe(QMenu* menu, int depth) {
    // Works depth first: the line of a submenu comes before the lines of its items, which are
    // indented by two more spaces.
    QStringList lines;
    for (QAction* action : menu->actions()) {
        const QString indent(depth * 2, u' ');
        if (action->menu()) {
            lines << indent + QStringLiteral("menu %1 \"%2\"").arg(action->objectName(), action->text());
            lines << describe(action->menu(), depth + 1);
        } else if (action->isSeparator()) {
            // A separator shows a line and no text.
            lines << indent + QStringLiteral("- %1").arg(action->objectName()) +
                         (action->text().isEmpty() ? QString()
                                                   : QStringLiteral(" \"%1\"").arg(action->text()));
        } else {
            QString line = indent + QStringLiteral("%1 \"%2\"").arg(action->objectName(), action->text());
            // PortableText spells the keys the same way in every language and on every desktop,
            // which the expected lines depend on.
            if (!action->shortcut().isEmpty())
                line += u' ' + action->shortcut().toString(QKeySequence::PortableText);
            if (!MenuBar1::autoEnable(action))
                line += QStringLiteral(" manual");
            // A negative index means that the item is in no group. Zero is a real index, that of a
            // group's first item, so it has to be printed.
            if (MenuBar1::index(action) >= 0)
                line += QStringLiteral(" #%1").arg(MenuBar1::index(action));
            lines << line;
        }
    }
    return lines;
}

QStringList describe(QMenuBar* bar) {
    QStringList lines;
    // Every entry of the bar itself is taken to be a menu; its items start at depth 1, which gives
    // them the two spaces seen in the expected lines.
    for (QAction* action : bar->actions()) {
        lines << QStringLiteral("MENU %1 \"%2\"").arg(action->menu()->objectName(), action->text());
        lines << describe(action->menu(), 1);
    }
    return lines;
}

// The full definition of the bar, in order. A change to a name, caption, shortcut or separator has
// to be made here as well. The single RecentFileItem and WindowMenuItem, both at #0, are the
// template items that the items of real files and windows follow.
const QStringList expectedBar = {
    "MENU FileMenu \"&File\"",
    "  FileNew \"&New\" Ctrl+N",
    "  FileOpen \"&Open...\" Ctrl+O",
    "  menu FileOpenRecent \"Open &Recent...\"",
    "    RecentFileItem \"Untitled\" #0",
    "  - UntitledSeparator4",
    "  FileSave \"&Save\" Ctrl+S",
    "  FileSaveAs \"Save &As...\" Ctrl+Shift+S",
    "  - UntitledSeparator5",
    "  FileClose \"&Close\" Ctrl+W",
    "  FileQuit \"&Quit\" Ctrl+Q",
    "  FilePreferences \"&Preferences...\"",
    "MENU EditMenu \"&Edit\"",
    "  EditUndo \"&Undo\" Ctrl+Z",
    "  EditRedo \"&Redo\" Ctrl+Shift+Z",
    "  - UntitledMenu1",
    "  EditCut \"Cu&t\" Ctrl+X",
    "  EditCopy \"&Copy\" Ctrl+C",
    "  EditPaste \"&Paste\" Ctrl+V",
    "  EditClear \"&Delete\"",
    "  - UntitledMenu0",
    "  EditSelectAll \"Select &All\" Ctrl+A",
    "  - UntitledSeparator6",
    "  EditFind \"&Find...\" Ctrl+F",
    "MENU FormatMenu \"F&ormat\"",
    "  FormatItalic \"&Italic\" Ctrl+I manual",
    "  FormatBold \"&Bold\" Ctrl+B manual",
    "  FormatCodeinline \"&Code (inline)\" Ctrl+` manual",
    "  FormatComment \"Co&mment\"",
    "  - UntitledSeparator13",
    "  FormatBullet \"&List (Bullet)\" Ctrl+L",
    "  FormatNumberedBullet \"List (&Numbered)\" Ctrl+Shift+L",
    "  - UntitledSeparator14",
    "  FormatDecreaseSubhead \"&Decrease Subhead\" Ctrl+-",
    "  FormatIncreaseSubhead \"Increase &Subhead\" Ctrl+=",
    "  - UntitledSeparator",
    "  FormatDecreaseIndent \"Decrease Inden&t\" Ctrl+[",
    "  FormatIncreaseIndent \"Inc&rease Indent\" Ctrl+]",
    "  - UntitledSeparator0",
    "  FormatDecreaseQuoteLevel \"Decrease &Quote Level\" Ctrl+;",
    "  FormatIncreaseQuoteLevel \"Increase Q&uote Level\" Ctrl+'",
    "MENU InsertMenu \"&Insert\"",
    "  menu InsertTemplates \"&Templates\"",
    "    TemplatesItem \"&Feature Head\" #0",
    "    TemplatesItem \"&Column Head\" #1",
    "    - UntitledSeparator9",
    "    TemplatesItem \"&At a Glance Block\" #2",
    "    - UntitledSeparator10",
    "    TemplatesItem \"&Sidebar\" #4",
    "    TemplatesItem \"Code &Listing\" #5",
    "    - UntitledSeparator11",
    "    TemplatesItem \"Sa&mple File\" #6",
    "  - UntitledSeparator2",
    "  InsertFigureGraphic \"&Figure Graphic\" Ctrl+G",
    "  InsertInlineGraphic \"&Inline Graphic\" Ctrl+Shift+G",
    "  - UntitledSeparator12",
    "  InsertTable \"T&able...\" Ctrl+T",
    "  InsertConvertTabbedTable \"&Convert Tabbed Table to Spaces\" manual",
    "MENU WindowMenu \"&Window\"",
    "  WindowMenuItem \"Untitled\" #0",
    "MENU HelpMenu \"&Help\"",
    "  AboutKVXMarkdown \"&About Quorvel Vezuvi...\"",
    "  HelpMarkdownQuickLook \"Markdown &Quick Reference\"",
    "  HelpKVXStyleGuide \"Quorvel &Style Guide\"",
    "  HelpCheckforUpdates \"&Check for Updates...\"",
    "  - UntitledSeparator3",
    "  HelpMarkdownWebsite \"Markdown &Website\"",
};

class MenuBar : public AppTest {};

TEST_F(MenuBar, TheBarIsBuiltAsDefined) {
    makeApp();
    // A bare widget takes the bar, so no document window adds items to it.
    QWidget host;
    QMenuBar* bar = app->menus().buildMenuBar(&host);
    EXPECT_EQ(describe(bar), expectedBar);

    // 67 items under 62 names: six menus and sixty-one entries, the six templates sharing one name.
    QStringList names;
    // Kept in a std::function so that the lambda can call itself for submenus.
    std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            names << action->objectName();
            if (action->menu())
                collect(action->menu()->actions());
        }
    };
    collect(bar->actions());
    // Separators are counted too, and each has a name of its own. Six items are called
    // TemplatesItem, five more than one name needs, so 67 items give 62 names.
    EXPECT_EQ(names.size(), 67);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 62);
}

// Alt and a letter opens each menu: every menu has an access key, none the same as another's.
TEST_F(MenuBar, EveryMenuHasAnAccessKeyOfItsOwn) {
    makeApp();
    QWidget host;
    QMenuBar* bar = app->menus().buildMenuBar(&host);
    QSet<QKeySequence> keys;
    for (QAction* menu : bar->actions()) {
        // Gives Alt with the letter after the ampersand, or an empty sequence when the caption has
        // none. "F&ormat" gives Alt+O, since "&File" already has F.
        const QKeySequence key = QKeySequence::mnemonic(menu->text());
        EXPECT_FALSE(key.isEmpty()) << menu->text().toStdString();
        keys.insert(key);
    }
    // A set keeps equal keys once, so two menus with the same letter would make it smaller than
    // the bar.
    EXPECT_EQ(keys.size(), bar->actions().size());
}

// Alt and a menu's letter, then an item's letter, reaches every item, as in the desktop's other programs: each
// visible item of every menu and submenu, those named after documents included, has an access key that no
// other item of its menu has, once the menu shows.
TEST_F(MenuBar, EveryItemOfEveryMenuHasAnAccessKeyOfItsOwn) {
    // Names that make the choice of a letter hard: two that begin alike, one with an ampersand,
    // one close to the caption of an untitled document, one that starts with digits and one with a
    // letter outside ASCII.
    const QStringList names = {"notes.md", "notes2.md", "Q&A.md", "Untitled.md", "1984.md", "Über.md"};
    QStringList files;
    for (const QString& name : names)
        files << makeDocument(name);
    // Files given to the start take the place of the untitled window, so the six files and the new
    // document below make seven windows.
    startApp(files);
    app->NewDocument();
    docWindow* front = app->getFrontmostWindow();
    ASSERT_NE(front, nullptr);

    // Counted so that a walk that skips a menu cannot pass unnoticed. The sum is 8 + 8 + 12 + 5 +
    // 6 + 5 + 7 + 6 = 57, where the head of a submenu counts as an item of the menu it stands in.
    int itemsSeen = 0;
    std::function<void(QMenu*)> check = [&](QMenu* menu) {
        // The menu has to be shown before its captions are read, because items named after
        // documents get their letter at that moment.
        menu->popup(QPoint(0, 0));
        // Made anew for each menu, since the same letter may serve in two different menus.
        QHash<QChar, QString> owners;
        for (QAction* item : menu->actions()) {
            // Hidden items cannot be reached by a key and separators have none, so neither is
            // counted or checked.
            if (!item->isVisible() || item->isSeparator())
                continue;
            ++itemsSeen;
            const QChar key = AccessKeys::of(item->text());
            EXPECT_FALSE(key.isNull()) << menu->objectName().toStdString() << ": " << item->text().toStdString();
            // An item without a key has been reported by now. Entering it under the null character
            // would make the next such item look like a clash as well.
            if (key.isNull())
                continue;
            EXPECT_FALSE(owners.contains(key))
                << menu->objectName().toStdString() << ": " << item->text().toStdString() << " and "
                << owners.value(key).toStdString();
            owners.insert(key, item->text());
        }
        // The items are copied and the menu hidden before its submenus are checked, so that one
        // menu shows at a time.
        const QList<QAction*> items = menu->actions();
        menu->hide();
        for (QAction* item : items) {
            if (item->menu() && item->isVisible())
                check(item->menu());
        }
    };
    for (QAction* head : front->menuBar()->actions())
        check(head->menu());
    // The walk saw every item: File 8, Edit 8, Format 12, Insert 5, Templates 6, Help 5, seven windows and
    // six recent files.
    EXPECT_EQ(itemsSeen, 57);
    // Read after the walk, which has shown this menu and so given its items their letters.
    const QList<QAction*> windowItems = front->menuBar()->findChild<QMenu*>(QStringLiteral("WindowMenu"))->actions();
    QStringList shown;
    for (const QAction* item : windowItems) {
        if (item->isVisible())
            shown << item->text();
    }
    // The names show as they are, an ampersand included, with one letter underlined.
    EXPECT_TRUE(shown.contains(QStringLiteral("&Q&&A.md"))) << shown.join(u'|').toStdString();
}

TEST_F(MenuBar, EveryDocumentWindowHasTheWholeBarWithItsWindowItem) {
    makeApp();
    docWindow* first = app->NewDocument();
    docWindow* second = app->NewDocument();
    QStringList expected = expectedBar;
    const qsizetype windowTemplate = expected.indexOf(QStringLiteral("  WindowMenuItem \"Untitled\" #0"));
    // indexOf gives -1 when the line is not found, and the inserts below would then go to the
    // wrong place.
    ASSERT_GE(windowTemplate, 0);
    // The items of the windows follow the template line in the order the windows were made. The
    // second insert counts on the first being done: it goes to the place after "Untitled 1".
    expected.insert(windowTemplate + 1, QStringLiteral("  WindowMenuItem \"Untitled 1\" #1"));
    expected.insert(windowTemplate + 2, QStringLiteral("  WindowMenuItem \"Untitled 2\" #2"));
    EXPECT_EQ(describe(first->menuBar()), expected);
    EXPECT_EQ(describe(second->menuBar()), expected);
    // The two bars read the same but must be separate objects, as a widget can belong to one
    // window at a time.
    EXPECT_NE(first->menuBar(), second->menuBar());
}

TEST_F(MenuBar, WindowsShareOneSetOfItemsFoundByNameInAnyCase) {
    makeApp();
    docWindow* first = app->NewDocument();
    docWindow* second = app->NewDocument();
    QAction* save = app->menus().item(QStringLiteral("FileSave"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(app->menus().item(QStringLiteral("fileSAVE")), save);
    EXPECT_EQ(first->menuItem(QStringLiteral("FILESAVE")), save);
    EXPECT_EQ(second->menuItem(QStringLiteral("filesave")), save);
    // Finding the item by name does not show that it is in a menu, so the File menu of each window
    // is searched for the very same object.
    for (docWindow* window : {first, second}) {
        const QList<QAction*> inFileMenu =
            window->menuBar()->findChild<QMenu*>(QStringLiteral("FileMenu"))->actions();
        EXPECT_TRUE(inFileMenu.contains(save));
    }
    // The number is the group index and not a position: "&Sidebar" is the fourth template but has
    // index 4, because the definition skips 3. Asking for 3 therefore gives null, just as an
    // unknown name does.
    EXPECT_EQ(app->menus().item(QStringLiteral("templatesitem"), 4)->text(), QStringLiteral("&Sidebar"));
    EXPECT_EQ(app->menus().item(QStringLiteral("TemplatesItem"), 3), nullptr);
    EXPECT_EQ(app->menus().item(QStringLiteral("NoSuchItem")), nullptr);
    // Lists the menus of the bar in order; the submenus FileOpenRecent and InsertTemplates are not
    // among them.
    EXPECT_EQ(app->menus().menuNames(),
              (QStringList{"FileMenu", "EditMenu", "FormatMenu", "InsertMenu", "WindowMenu", "HelpMenu"}));
}

// On macOS Qt moves items with these roles into the application menu. A new QAction goes by the
// text of its caption unless told otherwise, so the remaining items need NoRole set on them.
TEST_F(MenuBar, PreferencesAboutAndQuitCarryTheirRoles) {
    makeApp();
    MenuBar1& menus = app->menus();
    EXPECT_EQ(menus.item(QStringLiteral("FilePreferences"))->menuRole(), QAction::PreferencesRole);
    EXPECT_EQ(menus.item(QStringLiteral("AboutKVXMarkdown"))->menuRole(), QAction::AboutRole);
    EXPECT_EQ(menus.item(QStringLiteral("FileQuit"))->menuRole(), QAction::QuitRole);
    EXPECT_EQ(menus.item(QStringLiteral("HelpCheckforUpdates"))->menuRole(),
              QAction::ApplicationSpecificRole);
    // No other item may be moved by a caption that merely looks like one of those.
    for (QAction* item : menus.commandItems()) {
        const QString name = item->objectName();
        const bool moved = name == "FilePreferences" || name == "AboutKVXMarkdown" || name == "FileQuit" ||
                           name == "HelpCheckforUpdates";
        if (!moved) {
            EXPECT_EQ(item->menuRole(), QAction::NoRole) << name.toStdString();
        }
    }
}

TEST_F(MenuBar, NoTwoItemsShareAShortcut) {
    makeApp();
    // Remembers who has each shortcut, so that a clash can be reported with the names of both
    // items.
    QHash<QKeySequence, QString> owners;
    for (QAction* item : app->menus().commandItems()) {
        // Goes through the whole list, as an item may answer to more keys than the one its menu
        // shows.
        for (const QKeySequence& shortcut : item->shortcuts()) {
            EXPECT_FALSE(owners.contains(shortcut))
                << shortcut.toString().toStdString() << " on " << item->objectName().toStdString() << " and "
                << owners.value(shortcut).toStdString();
            owners.insert(shortcut, item->objectName());
        }
    }
    // Close answers to Ctrl+W and to whatever other keys the desktop has for closing a window.
    const QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    // Ctrl+W is in the base number already and must not be counted twice. If the desktop closes
    // windows with Ctrl+W and Ctrl+F4, one key is left over here and 29 are expected in all.
    const qsizetype otherCloseKeys =
        closeKeys.size() - (closeKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)) ? 1 : 0);
    // The 28 are the 27 shortcuts written in expectedBar and the second key of FormatCodeinline.
    EXPECT_EQ(owners.size(), 28 + otherCloseKeys);
}

TEST_F(MenuBar, ShortcutsAreKeysSoEveryLayoutReachesThem) {
    makeApp();
    // The key, not the character a layout puts on it: Qt matches these whichever key combination gives the
    // character (on a German layout ";" is Shift+comma and "'" is Shift+#).
    const std::pair<const char*, QKeyCombination> keyed[] = {
        {"FormatCodeinline", Qt::CTRL | Qt::Key_QuoteLeft},
        {"FormatDecreaseQuoteLevel", Qt::CTRL | Qt::Key_Semicolon},
        {"FormatIncreaseQuoteLevel", Qt::CTRL | Qt::Key_Apostrophe},
        {"FormatDecreaseSubhead", Qt::CTRL | Qt::Key_Minus},
        {"FormatIncreaseSubhead", Qt::CTRL | Qt::Key_Equal},
        {"FormatDecreaseIndent", Qt::CTRL | Qt::Key_BracketLeft},
        {"FormatIncreaseIndent", Qt::CTRL | Qt::Key_BracketRight},
    };
    // shortcut() gives the first key of an item, the one its menu shows; a second key, such as the
    // one for FormatCodeinline, is compared separately below.
    for (const auto& [name, key] : keyed)
        EXPECT_EQ(app->menus().item(QString::fromLatin1(name))->shortcut(), QKeySequence(key)) << name;
    // The grave accent is a dead key on a German keyboard (Shift and the acute key): Qt reports it as such.
    EXPECT_EQ(app->menus().item(QStringLiteral("FormatCodeinline"))->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft),
                                   QKeySequence(Qt::CTRL | Qt::Key_Dead_Grave)}));
}

TEST_F(MenuBar, NewGroupMembersFollowTheOthersInEveryWindow) {
    makeApp();
    // One window is made before the new items and one after them, because items must reach bars
    // that exist already as well as bars built later.
    docWindow* before = app->NewDocument();
    MenuBar1& menus = app->menus();
    // Making the item is enough to put it in its group: the constructor is given the menus, and
    // the test adds it nowhere else.
    auto* first = new RecentFileItem(menus);
    auto* second = new RecentFileItem(menus);
    auto* third = new RecentFileItem(menus);
    docWindow* after = app->NewDocument();
    for (docWindow* window : {before, after}) {
        const QList<QAction*> recent =
            window->menuBar()->findChild<QMenu*>(QStringLiteral("FileOpenRecent"))->actions();
        // The template item and the three new ones; without this check at(3) could reach past the
        // end.
        ASSERT_EQ(recent.size(), 4);
        EXPECT_EQ(recent.at(0), menus.item(QStringLiteral("RecentFileItem"), 0));
        EXPECT_EQ(recent.at(3), third);
    }
    // The indexes have to differ from one another and from the template's 0, but their values are
    // left open. The lookup below therefore asks for the index that the second item reports.
    const QSet<qint32> indexes{MenuBar1::index(first), MenuBar1::index(second), MenuBar1::index(third), 0};
    EXPECT_EQ(indexes.size(), 4);
    EXPECT_EQ(menus.item(QStringLiteral("recentfileitem"), MenuBar1::index(second)), second);

    // The middle one is removed, so the remaining two must close up without changing their order.
    // The pointer is not to be used after this.
    menus.removeGroupMember(second);
    flushDeletions();
    for (docWindow* window : {before, after}) {
        const QList<QAction*> recent =
            window->menuBar()->findChild<QMenu*>(QStringLiteral("FileOpenRecent"))->actions();
        EXPECT_EQ(recent, (QList<QAction*>{menus.item(QStringLiteral("RecentFileItem"), 0), first, third}));
    }
    // The templates are never removed.
    menus.removeGroupMember(menus.item(QStringLiteral("RecentFileItem"), 0));
    EXPECT_NE(menus.item(QStringLiteral("RecentFileItem"), 0), nullptr);
}

TEST_F(MenuBar, AFileNameWithAnAmpersandShowsAsItIs) {
    // Qt reads a lone ampersand as the mark of an access key: Q&A.md would show as QA.md with the
    // A underlined. Two of them show as one.
    EXPECT_EQ(MenuBar1::captionShowing(QStringLiteral("Q&A.md")), QStringLiteral("Q&&A.md"));
}

} // namespace
