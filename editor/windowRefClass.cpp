/*
 * Links Window menu items to document windows through a guarded pointer, so an item that outlives
 * its window does nothing when chosen.
 */
#include "editor/windowRefClass.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "editor/docWindow.h"

windowRefClass::windowRefClass(QObject* parent) : QAction(parent) {}

docWindow* windowRefClass::window() const {
    // Null when no window was set or the window has since been destroyed.
    return qobject_cast<docWindow*>(tag.data());
}

void windowRefClass::setWindow(docWindow* window) {
    tag = window;
}

bool windowRefClass::Action() {
    docWindow* shown = window();
    if (shown && App::instance())
        App::instance()->bringToFront(shown);
    return false;
}

WindowMenuItem::WindowMenuItem(MenuBar1& bar) {
    setObjectName(QStringLiteral("WindowMenuItem"));
    setText(QStringLiteral("Untitled"));
    bar.addGroupMember(this);
}
