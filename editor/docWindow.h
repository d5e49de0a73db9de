#pragma once

#include "app/MenuBar1.h"
#include "editor/windowRefClass.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

// The preferences that reach a window's editor when they are applied to it.
struct EditorPreferences {
    bool showInvisibles = true;
    QString textFont;
    qint32 textSize = 0;
    bool useColorSyntaxing = true;
};

// A document window: one per open document, with its own menu bar built from the shared items. This part
// holds what the application needs of every window: its file, its Window-menu item, its menu handlers,
// the enabling of its items, the contents-changed flag and the close flow. The editor goes into the
// central area; the hooks marked below are where the window hands the editor its text and preferences.
class docWindow : public QMainWindow {
    Q_OBJECT
public:
    // A new window, not yet shown; it joins the application's document windows at the front. The caller
    // sets its title, size and file.
    docWindow();
    ~docWindow() override;

    // The window's file; empty until the document is opened from a file or saved under a name.
    QString theFile;
    // The window's item in the Window menu; removed from the menu when the window closes.
    QPointer<windowRefClass> windowMenuRef;

    bool contentsChanged() const { return changed; }
    void setContentsChanged(bool value) { changed = value; }

    // The item of that name in the window's menu bar (for a group, of that name and index), or nullptr.
    QAction* menuItem(const QString& name) const;
    QAction* menuItem(const QString& name, qint32 index) const;
    // Binds a handler of this window to an item name; it receives the item while the window is in front.
    void bindMenuHandler(const QString& name, MenuBar1::Handler handler);

    // Run in each enabling pass while the window is in front: "Feature Head" and "Column Head" follow
    // whether the caret stands at the very start of the document, the selection-only items are enabled
    // when there is a selection, and Save and Save As are enabled.
    virtual void EnableMenuItems();

    // --- Hooks for the editor ---
    // Puts a file's text into the editor, with nothing selected and the caret at the start. Until the
    // editor is in place the window keeps the text, so nothing read is lost.
    virtual void setDocumentText(const QString& text);
    const QString& documentText() const { return text; }
    // Applies the editor preferences (invisibles, font and size, colouring) to the editor.
    virtual void applyEditorPreferences(const EditorPreferences& preferences);
    const EditorPreferences& editorPreferences() const { return appliedPreferences; }
    // Counts the text into the status line, unless counting is suspended or live word count is off.
    virtual void updateWordCount();

protected:
    // The editor's state that the enabling reads: an empty document has its caret at the start and no
    // selection.
    virtual bool caretAtDocumentStart() const;
    virtual bool hasSelection() const;
    // Asked before the window closes; false keeps it open. The save question of a changed document
    // belongs here.
    virtual bool mayClose();

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool changed = false;
    QString text;
    EditorPreferences appliedPreferences;
};
