#pragma once

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QMenuBar;
class QWidget;

// The program's one logical menu bar. It owns every menu item as a QAction whose objectName is the item's
// name, and gives each document window a QMenuBar built from those same actions, so an item found here is
// the item every window shows. Items are found by name, ignoring letter case, and the members of the three
// indexed groups ("TemplatesItem", "RecentFileItem", "WindowMenuItem") by name and index.
//
// Handlers are bound to item names per object (the application, a document window, a control in it); the
// application routes a chosen item along those levels and runs the enabling pass (see App).
class MenuBar1 : public QObject {
    Q_OBJECT
public:
    // A handler receives the chosen member's index (-1 for an item outside a group) and returns true when
    // it handled the command.
    using Handler = std::function<bool(qint32 index)>;
    // Sets the enabled state of the items an object answers for.
    using Enabler = std::function<void()>;

    explicit MenuBar1(QObject* parent = nullptr);
    ~MenuBar1() override;

    // The item of that name anywhere in the bar (a menu, a submenu head, a separator or a command; for a
    // group, its member with index 0), or nullptr.
    QAction* item(const QString& name) const;
    // The member of the group `name` that has `index`, or nullptr.
    QAction* item(const QString& name, qint32 index) const;
    // The members of the group `name`, in menu order.
    QList<QAction*> groupMembers(const QString& name) const;
    // Every command and separator item, in menu order; menus and submenu heads are left out.
    QList<QAction*> commandItems() const;
    // The names of the six menus, left to right.
    QStringList menuNames() const;

    // A new menu bar for `window`, holding the shared items; later group members appear in it too.
    QMenuBar* buildMenuBar(QWidget* window);

    // Installs `member` (its objectName already set to the group's name) as the last member of the group
    // and gives it an index no member of the group has had. The bar takes ownership.
    void addGroupMember(QAction* member);
    // Removes a member added at run time from every window's menu and deletes it.
    void removeGroupMember(QAction* member);

    // The caption that shows `text` as it is: a file or window name's "&" is no access key.
    static QString captionShowing(const QString& text);

    static qint32 index(const QAction* item);
    static bool autoEnable(const QAction* item);
    static void setAutoEnable(QAction* item, bool on);
    // Items that act by themselves when chosen (the Window menu's), rather than through a bound handler.
    static bool actsByItself(const QAction* item);

    // Binds `handler` under `name` on `owner`, replacing an earlier one; the binding ends with the owner.
    void bind(QObject* owner, const QString& name, Handler handler);
    // The handler `owner` binds under `name` (letter case ignored), or nullptr.
    const Handler* handler(const QObject* owner, const QString& name) const;
    void setEnabler(QObject* owner, Enabler enabler);
    const Enabler* enabler(const QObject* owner) const;

signals:
    // A command item was chosen, by the mouse or by its shortcut.
    void itemChosen(QAction* item);
    // A menu of some window is about to open.
    void aboutToShowMenu();

private:
    struct Node;
    struct Bindings;

    void build();
    // The menu or submenu that holds `item`, or nullptr.
    Node* parentOf(const QAction* item) const;
    void populate(QMenu* menu, Node& node);
    void watchOwner(QObject* owner);

    std::unique_ptr<Node> root;
    QHash<QString, QList<QAction*>> itemsByName; // case-folded name -> items, menu order
    QHash<QString, qint32> nextGroupIndex;
    QHash<const QObject*, std::shared_ptr<Bindings>> bindings;
};

// A member of the Open Recent submenu, made at run time for one recent file; the file is in its data.
class RecentFileItem : public QAction {
    Q_OBJECT
public:
    // A new member, installed in `bar` after the submenu's items, captioned "Untitled" until the caller
    // sets the file's name.
    explicit RecentFileItem(MenuBar1& bar);
};
