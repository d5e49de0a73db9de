/*
 * Builds the program's menu tree once from a static table, then gives each window a menu bar of
 * its own widgets that share the table's QAction objects, so a change to an item shows in every
 * window. The tree of nodes keeps menu order and remembers the menus built from it, which lets
 * items added or removed at run time reach windows that are already open. A folded-name index
 * serves lookups. A triggered item leaves through one signal; handlers and enablers are only
 * stored here per owner object, for the receiver of that signal to fetch, and are dropped when the
 * owner is destroyed.
 */
#include "app/MenuBar1.h"

#include "editor/windowRefClass.h"
#include "platform/AccessKeys.h"

#include <QMenu>
#include <QMenuBar>

namespace {

// Both values are kept as dynamic properties on the QAction, so that members created outside this
// class can carry them as well.
constexpr char indexProperty[] = "quorvelMenuIndex";
constexpr char autoEnableProperty[] = "quorvelAutoEnable";

// Menu and Submenu rows become containers. A WindowTemplate is a command whose action is a
// windowRefClass, which is what actsByItself tests for. Separators are items too, with a name of
// their own, but emit nothing.
enum class Kind { Menu, Submenu, Command, Separator, WindowTemplate };

// One row of the bar: depth 0 is a menu, 1 an item of the last menu, 2 an item of the last submenu.
struct Row {
    // Row order matters: a row hangs under the latest container one level up, so items must follow
    // their menu directly. Containers may stand at depth 0 or 1 only, as build has no slot for
    // children of a depth 2 row.
    int depth;
    Kind kind;
    // Unique except within a group, whose rows share a name and differ by index.
    const char* name;
    const char* caption;
    int shortcut = 0; // a combined QKeyCombination; 0 for none
    bool autoEnable = true;
    // -1 outside a group. Numbers within a group need not be consecutive: the templates run 0, 1,
    // 2, 4, 5, 6, so asking for 3 gives nullptr.
    int index = -1;
    QAction::MenuRole role = QAction::NoRole;
    int alternate = 0; // a second shortcut, for layouts that put the key's character elsewhere
    // The desktop's own keys for the command, offered after the shortcuts above.
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
};

// Stored as an int so that 0 can mean "no shortcut" in a row; build turns it back into a key
// combination.
constexpr int cmd(Qt::Key key) {
    return (Qt::CTRL | key).toCombined();
}
constexpr int cmdShift(Qt::Key key) {
    return (Qt::CTRL | Qt::SHIFT | key).toCombined();
}

// Shortcuts are made from keys, not characters: Qt matches "Ctrl+;" however the layout reaches the ";"
// (Shift+comma on a German keyboard). The grave accent is a dead key on some layouts (Shift and the acute key
// on a German one), which Qt reports as a dead key: that item also answers to Ctrl with the dead grave.
const Row rows[] = {
    {0, Kind::Menu, "FileMenu", "&File"},
    {1, Kind::Command, "FileNew", "&New", cmd(Qt::Key_N)},
    {1, Kind::Command, "FileOpen", "&Open...", cmd(Qt::Key_O)},
    {1, Kind::Submenu, "FileOpenRecent", "Open &Recent..."},
    {2, Kind::Command, "RecentFileItem", "Untitled", 0, true, 0},
    {1, Kind::Separator, "UntitledSeparator4", "-"},
    {1, Kind::Command, "FileSave", "&Save", cmd(Qt::Key_S)},
    {1, Kind::Command, "FileSaveAs", "Save &As...", cmdShift(Qt::Key_S)},
    {1, Kind::Separator, "UntitledSeparator5", "-"},
    {1, Kind::Command, "FileClose", "&Close", cmd(Qt::Key_W), true, -1, QAction::NoRole, 0,
     QKeySequence::Close},
    {1, Kind::Command, "FileQuit", "&Quit", cmd(Qt::Key_Q), true, -1, QAction::QuitRole},
    {1, Kind::Command, "FilePreferences", "&Preferences...", 0, true, -1, QAction::PreferencesRole},

    {0, Kind::Menu, "EditMenu", "&Edit"},
    {1, Kind::Command, "EditUndo", "&Undo", cmd(Qt::Key_Z)},
    {1, Kind::Command, "EditRedo", "&Redo", cmdShift(Qt::Key_Z)},
    {1, Kind::Separator, "UntitledMenu1", "-"},
    {1, Kind::Command, "EditCut", "Cu&t", cmd(Qt::Key_X)},
    {1, Kind::Command, "EditCopy", "&Copy", cmd(Qt::Key_C)},
    {1, Kind::Command, "EditPaste", "&Paste", cmd(Qt::Key_V)},
    {1, Kind::Command, "EditClear", "&Delete"},
    {1, Kind::Separator, "UntitledMenu0", "-"},
    {1, Kind::Command, "EditSelectAll", "Select &All", cmd(Qt::Key_A)},
    {1, Kind::Separator, "UntitledSeparator6", "-"},
    {1, Kind::Command, "EditFind", "&Find...", cmd(Qt::Key_F)},

    {0, Kind::Menu, "FormatMenu", "F&ormat"},
    {1, Kind::Command, "FormatItalic", "&Italic", cmd(Qt::Key_I), false},
    {1, Kind::Command, "FormatBold", "&Bold", cmd(Qt::Key_B), false},
    {1, Kind::Command, "FormatCodeinline", "&Code (inline)", cmd(Qt::Key_QuoteLeft), false, -1,
     QAction::NoRole, cmd(Qt::Key_Dead_Grave)},
    {1, Kind::Command, "FormatComment", "Co&mment"},
    {1, Kind::Separator, "UntitledSeparator13", "-"},
    {1, Kind::Command, "FormatBullet", "&List (Bullet)", cmd(Qt::Key_L)},
    {1, Kind::Command, "FormatNumberedBullet", "List (&Numbered)", cmdShift(Qt::Key_L)},
    {1, Kind::Separator, "UntitledSeparator14", "-"},
    {1, Kind::Command, "FormatDecreaseSubhead", "&Decrease Subhead", cmd(Qt::Key_Minus)},
    {1, Kind::Command, "FormatIncreaseSubhead", "Increase &Subhead", cmd(Qt::Key_Equal)},
    {1, Kind::Separator, "UntitledSeparator", "-"},
    {1, Kind::Command, "FormatDecreaseIndent", "Decrease Inden&t", cmd(Qt::Key_BracketLeft)},
    {1, Kind::Command, "FormatIncreaseIndent", "Inc&rease Indent", cmd(Qt::Key_BracketRight)},
    {1, Kind::Separator, "UntitledSeparator0", "-"},
    {1, Kind::Command, "FormatDecreaseQuoteLevel", "Decrease &Quote Level", cmd(Qt::Key_Semicolon)},
    {1, Kind::Command, "FormatIncreaseQuoteLevel", "Increase Q&uote Level", cmd(Qt::Key_Apostrophe)},

    {0, Kind::Menu, "InsertMenu", "&Insert"},
    {1, Kind::Submenu, "InsertTemplates", "&Templates"},
    {2, Kind::Command, "TemplatesItem", "&Feature Head", 0, true, 0},
    {2, Kind::Command, "TemplatesItem", "&Column Head", 0, true, 1},
    {2, Kind::Separator, "UntitledSeparator9", "-"},
    {2, Kind::Command, "TemplatesItem", "&At a Glance Block", 0, true, 2},
    {2, Kind::Separator, "UntitledSeparator10", "-"},
    {2, Kind::Command, "TemplatesItem", "&Sidebar", 0, true, 4},
    {2, Kind::Command, "TemplatesItem", "Code &Listing", 0, true, 5},
    {2, Kind::Separator, "UntitledSeparator11", "-"},
    {2, Kind::Command, "TemplatesItem", "Sa&mple File", 0, true, 6},
    {1, Kind::Separator, "UntitledSeparator2", "-"},
    {1, Kind::Command, "InsertFigureGraphic", "&Figure Graphic", cmd(Qt::Key_G)},
    {1, Kind::Command, "InsertInlineGraphic", "&Inline Graphic", cmdShift(Qt::Key_G)},
    {1, Kind::Separator, "UntitledSeparator12", "-"},
    {1, Kind::Command, "InsertTable", "T&able...", cmd(Qt::Key_T)},
    {1, Kind::Command, "InsertConvertTabbedTable", "&Convert Tabbed Table to Spaces", 0, false},

    {0, Kind::Menu, "WindowMenu", "&Window"},
    {1, Kind::WindowTemplate, "WindowMenuItem", "Untitled", 0, true, 0},

    {0, Kind::Menu, "HelpMenu", "&Help"},
    {1, Kind::Command, "AboutKVXMarkdown", "&About Quorvel Vezuvi...", 0, true, -1, QAction::AboutRole},
    {1, Kind::Command, "HelpMarkdownQuickLook", "Markdown &Quick Reference"},
    {1, Kind::Command, "HelpKVXStyleGuide", "Quorvel &Style Guide"},
    {1, Kind::Command, "HelpCheckforUpdates", "&Check for Updates...", 0, true, -1,
     QAction::ApplicationSpecificRole},
    {1, Kind::Separator, "UntitledSeparator3", "-"},
    {1, Kind::Command, "HelpMarkdownWebsite", "Markdown &Website"},
};

// Every key of itemsByName, nextGroupIndex and the handler tables goes through this, for insertion
// and lookup alike; a key folded in any other way would not be found.
QString fold(const QString& name) {
    return name.toCaseFolded();
}

} // namespace

// A menu or submenu holds children; every other node is one item. The action of a menu is logical: it
// carries the name and caption that each window's QMenu copies.
struct MenuBar1::Node {
    // Null for the root alone. The node does not own it: the action is a child of the MenuBar1
    // object, or awaits deletion after its removal.
    QAction* action = nullptr;
    bool container = false;
    // In menu order. Holding the nodes by pointer keeps their addresses fixed while the vector
    // grows, which build relies on for its parents array.
    std::vector<std::unique_ptr<Node>> children;
    // One entry for each bar built from this node. The menus belong to their windows, so an entry
    // turns null when its window goes; nulls are dropped at the next change to the group.
    QList<QPointer<QMenu>> builtMenus;
};

// What one owner object has registered. It is held by shared pointer in the outer table, so its
// address stays the same when other owners are added.
struct MenuBar1::Bindings {
    QHash<QString, Handler> handlers; // case-folded name -> handler
    Enabler enabler;
};

// The root stands for the bar itself and has no action, so code that walks the tree reads the
// actions of its children, not its own.
MenuBar1::MenuBar1(QObject* parent) : QObject(parent), root(std::make_unique<Node>()) {
    root->container = true;
    build();
}

// Defined here because destroying the root needs the complete Node type, which the header only
// declares.
MenuBar1::~MenuBar1() = default;

void MenuBar1::build() {
    // The container that currently takes rows of each depth. After "InsertTemplates" (depth 1) is
    // made, slot 2 points to it and the depth 2 rows that follow land there.
    Node* parents[3] = {root.get(), nullptr, nullptr};
    for (const Row& row : rows) {
        const QString name = QString::fromLatin1(row.name);
        QAction* action = row.kind == Kind::WindowTemplate ? new windowRefClass(this) : new QAction(this);
        action->setObjectName(name);
        // A caption of "-" makes a separator line, which shows no text.
        if (row.kind != Kind::Separator)
            action->setText(QString::fromLatin1(row.caption));
        // Set for every row, since an action's default role lets Qt guess from the caption, on
        // macOS, which items to move to the application menu.
        action->setMenuRole(row.role);
        action->setProperty(indexProperty, row.index);
        setAutoEnable(action, row.autoEnable);
        if (row.kind == Kind::Separator)
            action->setSeparator(true);
        // The alternate and standard keys are read only when a main shortcut exists. The main one
        // goes first because Qt shows the first shortcut in the menu.
        if (row.shortcut != 0) {
            QList<QKeySequence> shortcuts{QKeySequence(QKeyCombination::fromCombined(row.shortcut))};
            if (row.alternate != 0)
                shortcuts.append(QKeySequence(QKeyCombination::fromCombined(row.alternate)));
            // UnknownKey has no bindings, so the loop adds nothing for most rows. For FileClose
            // the desktop's list may contain Ctrl+W again, which the check skips.
            for (const QKeySequence& key : QKeySequence::keyBindings(row.standard)) {
                if (!shortcuts.contains(key))
                    shortcuts.append(key);
            }
            action->setShortcuts(shortcuts);
        }
        // Menu heads and separators are not connected, so itemChosen reports items that can be
        // chosen and nothing else.
        if (row.kind == Kind::Command || row.kind == Kind::WindowTemplate)
            connect(action, &QAction::triggered, this, [this, action] { emit itemChosen(action); });

        auto node = std::make_unique<Node>();
        node->action = action;
        node->container = row.kind == Kind::Menu || row.kind == Kind::Submenu;
        Node* made = node.get();
        parents[row.depth]->children.push_back(std::move(node));
        if (made->container)
            parents[row.depth + 1] = made;
        itemsByName[fold(name)].append(action);
    }
    // Index 0 is the row in the table, so the first member added gets 1. Only groups listed here
    // can grow; addGroupMember asserts this.
    nextGroupIndex.insert(fold(QStringLiteral("RecentFileItem")), 1);
    nextGroupIndex.insert(fold(QStringLiteral("WindowMenuItem")), 1);
}

// Accepting -1 as well as 0 makes this work for plain items and for groups, where it gives the
// template and skips members added at run time.
QAction* MenuBar1::item(const QString& name) const {
    const QList<QAction*> named = itemsByName.value(fold(name));
    for (QAction* action : named) {
        if (index(action) <= 0)
            return action;
    }
    return nullptr;
}

QAction* MenuBar1::item(const QString& name, qint32 memberIndex) const {
    const QList<QAction*> named = itemsByName.value(fold(name));
    for (QAction* action : named) {
        if (index(action) == memberIndex)
            return action;
    }
    return nullptr;
}

// Includes the index 0 member from the table. An unknown name gives an empty list.
QList<QAction*> MenuBar1::groupMembers(const QString& name) const {
    return itemsByName.value(fold(name));
}

// Depth-first, so the items of a submenu come where its head stands. The walk is a std::function
// because a lambda cannot call itself by name.
QList<QAction*> MenuBar1::commandItems() const {
    QList<QAction*> items;
    std::function<void(const Node&)> walk = [&](const Node& node) {
        for (const auto& child : node.children) {
            if (child->container)
                walk(*child);
            else
                items.append(child->action);
        }
    };
    walk(*root);
    return items;
}

QStringList MenuBar1::menuNames() const {
    QStringList names;
    for (const auto& menu : root->children)
        names.append(menu->action->objectName());
    return names;
}

// Compares pointers, depth first. A top-level menu gives the root; null or an action not in the
// tree gives nullptr.
MenuBar1::Node* MenuBar1::parentOf(const QAction* item) const {
    std::function<Node*(Node&)> find = [&](Node& node) -> Node* {
        for (const auto& child : node.children) {
            if (child->action == item)
                return &node;
            if (child->container) {
                if (Node* found = find(*child))
                    return found;
            }
        }
        return nullptr;
    };
    return find(*root);
}

// Walks the tree as it is now, so members already added at run time are included; later ones
// arrive through builtMenus.
QMenuBar* MenuBar1::buildMenuBar(QWidget* window) {
    auto* bar = new QMenuBar(window);
    for (const auto& menuNode : root->children) {
        QMenu* menu = bar->addMenu(menuNode->action->text());
        populate(menu, *menuNode);
    }
    return bar;
}

// Calls itself for submenus. Each QMenu has a menu action of its own, which gets copies of the
// name and caption, so later changes to the node's action do not reach menus already built; plain
// items are shared and do.
void MenuBar1::populate(QMenu* menu, Node& node) {
    menu->setObjectName(node.action->objectName());
    menu->menuAction()->setObjectName(node.action->objectName());
    node.builtMenus.append(menu);
    connect(menu, &QMenu::aboutToShow, this, &MenuBar1::aboutToShowMenu);
    // After the enabling pass above, which may retitle items: the Window menu's and the recent files' items,
    // named after documents, get their access keys as the menu opens.
    connect(menu, &QMenu::aboutToShow, menu, [menu] { AccessKeys::complete(*menu); });
    for (const auto& child : node.children) {
        if (child->container)
            populate(menu->addMenu(child->action->text()), *child);
        else
            menu->addAction(child->action);
    }
}

// The object name must be set before the call, since it selects the group. The index 0 item marks
// the container, which works because removeGroupMember refuses to remove that item.
void MenuBar1::addGroupMember(QAction* member) {
    const QString group = fold(member->objectName());
    // The new member goes into the menu that holds the group's template.
    Node* container = parentOf(item(member->objectName(), 0));
    Q_ASSERT(container && nextGroupIndex.contains(group));

    member->setParent(this);
    // The counter only goes up: after members 1 and 2 are added and 1 is removed, the next one
    // gets 3, so an old index cannot come to mean another file or window.
    member->setProperty(indexProperty, nextGroupIndex[group]++);
    // A setting made before installation is kept; otherwise the member takes part in automatic
    // enabling.
    if (!member->property(autoEnableProperty).isValid())
        setAutoEnable(member, true);
    connect(member, &QAction::triggered, this, [this, member] { emit itemChosen(member); });
    auto node = std::make_unique<Node>();
    node->action = member;
    container->children.push_back(std::move(node));
    itemsByName[group].append(member);
    container->builtMenus.removeAll(nullptr);
    for (const QPointer<QMenu>& menu : std::as_const(container->builtMenus))
        menu->addAction(member);
}

// Null, items outside a group and the group's template (index 0) are left alone. The template has
// to stay, as it shows where new members go.
void MenuBar1::removeGroupMember(QAction* member) {
    if (!member || index(member) <= 0)
        return;
    itemsByName[fold(member->objectName())].removeAll(member);
    if (Node* container = parentOf(member)) {
        std::erase_if(container->children, [member](const auto& child) { return child->action == member; });
        container->builtMenus.removeAll(nullptr);
        // Taken out by hand because the deletion is deferred, and the item would otherwise stay
        // visible until then.
        for (const QPointer<QMenu>& menu : std::as_const(container->builtMenus))
            menu->removeAction(member);
    }
    // Until the deletion happens, a further trigger must not be reported as a chosen item.
    disconnect(member, nullptr, this, nullptr);
    // Deleted later: the member may be the item whose command is running now.
    member->deleteLater();
}

// Doubling is Qt's escape for a literal ampersand: "R&D.md" becomes "R&&D.md" and is shown as
// "R&D.md".
QString MenuBar1::captionShowing(const QString& text) {
    QString caption = text;
    return caption.replace(u'&', QStringLiteral("&&"));
}

// Null or an action without the property counts as outside any group, so callers need no check of
// their own.
qint32 MenuBar1::index(const QAction* item) {
    const QVariant value = item ? item->property(indexProperty) : QVariant();
    return value.isValid() ? value.toInt() : -1;
}

bool MenuBar1::autoEnable(const QAction* item) {
    return item && item->property(autoEnableProperty).toBool();
}

void MenuBar1::setAutoEnable(QAction* item, bool on) {
    item->setProperty(autoEnableProperty, on);
}

bool MenuBar1::actsByItself(const QAction* item) {
    return qobject_cast<const windowRefClass*>(item) != nullptr;
}

// The early return keeps handlers bound earlier and avoids a second connection. When the owner is
// destroyed, its pointer serves only as a key, as the object is already partly torn down.
void MenuBar1::watchOwner(QObject* owner) {
    if (bindings.contains(owner))
        return;
    bindings.insert(owner, std::make_shared<Bindings>());
    connect(owner, &QObject::destroyed, this, [this](QObject* gone) { bindings.remove(gone); });
}

void MenuBar1::bind(QObject* owner, const QString& name, Handler handler) {
    watchOwner(owner);
    bindings[owner]->handlers.insert(fold(name), std::move(handler));
}

// The pointer leads into the owner's table: use it at once, since binding another name on that
// owner may move the entry, and destroying the owner frees it.
const MenuBar1::Handler* MenuBar1::handler(const QObject* owner, const QString& name) const {
    const auto found = bindings.constFind(owner);
    if (found == bindings.cend())
        return nullptr;
    const auto handler = (*found)->handlers.constFind(fold(name));
    return handler == (*found)->handlers.cend() ? nullptr : &*handler;
}

void MenuBar1::setEnabler(QObject* owner, Enabler enabler) {
    watchOwner(owner);
    bindings[owner]->enabler = std::move(enabler);
}

// An empty function counts as none, so setting one on an owner switches its enabler off.
const MenuBar1::Enabler* MenuBar1::enabler(const QObject* owner) const {
    const auto found = bindings.constFind(owner);
    if (found == bindings.cend() || !(*found)->enabler)
        return nullptr;
    return &(*found)->enabler;
}

// The name must be set before installation, which looks the group up by it. The bar becomes the
// parent and later deletes the item, so it has to be created with new.
RecentFileItem::RecentFileItem(MenuBar1& bar) {
    setObjectName(QStringLiteral("RecentFileItem"));
    setText(QStringLiteral("Untitled"));
    bar.addGroupMember(this);
}
