#pragma once

#include <QAction>
#include <QPointer>

class docWindow;
class MenuBar1;

// An item of the Window menu. It stands for the document window in its tag and brings that window to the
// front when chosen; no handler is bound to its name.
class windowRefClass : public QAction {
    Q_OBJECT
public:
    explicit windowRefClass(QObject* parent = nullptr);

    docWindow* window() const;
    void setWindow(docWindow* window);

    // The item's own action: shows the window of its tag, which brings it to the front; an empty tag does
    // nothing. Reports false in every case, as no handler follows it.
    virtual bool Action();

private:
    QPointer<QObject> tag;
};

// One member of the Window menu, made for each document window as the window is made.
class WindowMenuItem : public windowRefClass {
    Q_OBJECT
public:
    // A new member, installed in `bar` after the items already in the Window menu, captioned "Untitled"
    // until the caller sets the window's title.
    explicit WindowMenuItem(MenuBar1& bar);
};
