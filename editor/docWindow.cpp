#include "editor/docWindow.h"

#include "app/App.h"
#include "editor/windowRefClass.h"

#include <QCloseEvent>
#include <QMenuBar>

docWindow::docWindow() {
    App* app = App::instance();
    Q_ASSERT_X(app, "docWindow", "document windows belong to the application object");
    setAttribute(Qt::WA_DeleteOnClose);
    setMenuBar(app->menus().buildMenuBar(this));
    // The editor takes this place.
    setCentralWidget(new QWidget(this));
    app->windowCreated(this);
    // The editor is made with the window: the preferences are applied to it at once.
    app->updateOneWindow(*this);
}

docWindow::~docWindow() {
    if (App* app = App::instance())
        app->forgetWindow(this);
}

QAction* docWindow::menuItem(const QString& name) const {
    return App::instance()->menus().item(name);
}

QAction* docWindow::menuItem(const QString& name, qint32 index) const {
    return App::instance()->menus().item(name, index);
}

void docWindow::bindMenuHandler(const QString& name, MenuBar1::Handler handler) {
    App::instance()->menus().bind(this, name, std::move(handler));
}

void docWindow::EnableMenuItems() {
    const bool atStart = caretAtDocumentStart();
    for (qint32 index : {0, 1}) {
        if (QAction* templateItem = menuItem(QStringLiteral("TemplatesItem"), index))
            templateItem->setEnabled(atStart);
    }
    if (hasSelection()) {
        for (const char* name : {"FormatBold", "FormatItalic", "FormatCodeinline", "FormatBullet",
                                 "FormatNumberedBullet", "InsertConvertTabbedTable"}) {
            if (QAction* item = menuItem(QString::fromLatin1(name)))
                item->setEnabled(true);
        }
    }
    for (const char* name : {"FileSave", "FileSaveAs"}) {
        if (QAction* item = menuItem(QString::fromLatin1(name)))
            item->setEnabled(true);
    }
}

void docWindow::setDocumentText(const QString& documentText) {
    text = documentText;
}

void docWindow::applyEditorPreferences(const EditorPreferences& preferences) {
    appliedPreferences = preferences;
}

void docWindow::updateWordCount() {}

bool docWindow::caretAtDocumentStart() const {
    return true;
}

bool docWindow::hasSelection() const {
    return false;
}

bool docWindow::mayClose() {
    return true;
}

void docWindow::closeEvent(QCloseEvent* event) {
    if (!mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (App* app = App::instance())
        app->windowClosed(this);
}

void docWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (App* app = App::instance())
            app->windowActivated(this);
    }
}
