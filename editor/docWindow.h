#pragma once

#include "app/MenuBar1.h"
#include "editor/windowRefClass.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>

class FTScrollbar;
class LiveWordCount;
class MarkdownCommands;
class MarkdownPreview;
class QFrame;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QWebEngineView;
class ftcMarkdown;
class myLabelClass;

// The preferences that reach a window's editor when they are applied to it.
struct EditorPreferences {
    bool showInvisibles = true;
    QString textFont;
    qint32 textSize = 0;
    bool useColorSyntaxing = true;
};

// A document window: one per open document. Under a strip with the edit/preview switch, the status label
// and the headings button, a two-page panel holds the Markdown editor (page 0) and the HTML preview
// (page 1). The window keeps the document's file, its item in the Window menu, the contents-changed flag,
// and a backup copy of the text that a timer rewrites every 30 seconds; it binds the window's menu
// commands, decides which of its items are enabled, and asks about unsaved changes before it closes.
class docWindow : public QMainWindow {
    Q_OBJECT
public:
    // A new window, not yet shown, with its editor open and the preferences applied to it; it joins the
    // application's document windows at the front. The caller sets its title, size and file.
    docWindow();
    ~docWindow() override;

    // ---- Fields ----
    // The window's file; empty until the document is opened from a file or saved under a name.
    QString theFile;
    // The window's item in the Window menu; removed from the menu when the window closes.
    QPointer<windowRefClass> windowMenuRef;
    // 20 lower-case letters that name this window's backup copies; made at the first backup.
    QString backupName;
    // The backup copy written last; empty before the first backup.
    QString backupFile;

    // ---- Controls ----
    QStackedWidget* ppMode = nullptr;
    ftcMarkdown* ftcArea = nullptr;
    FTScrollbar* sbVert = nullptr;
    FTScrollbar* sbHorz = nullptr;
    // Made the first time the preview is asked for: until then page 1 is empty.
    QWebEngineView* hvPreview = nullptr;
    myLabelClass* status = nullptr;
    QFrame* Separator1 = nullptr;
    QToolButton* bbHeading = nullptr;
    QPushButton* bbEditPreview = nullptr;
    // Repeats every 30 seconds from the moment the window is made until it closes.
    QTimer* TimerAutoBackup = nullptr;
    // The Format, Insert and Find commands, the paste conversion, the Tab key and the headings pop-up.
    MarkdownCommands* commands = nullptr;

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

    // Puts a file's text into the editor (any line endings), with nothing selected and the caret at the
    // start. The window counts as changed until the caller clears the flag.
    virtual void setDocumentText(const QString& text);
    // The editor's whole text, its paragraphs separated by the platform's line ending.
    QString documentText() const;
    // Applies the editor preferences (invisibles, font and size) to the editor.
    virtual void applyEditorPreferences(const EditorPreferences& preferences);
    const EditorPreferences& editorPreferences() const { return appliedPreferences; }
    // Counts the text (or the selection) into the status label; empties the label while counting is
    // suspended or live word count is off. Costs the paragraphs changed since the last count.
    virtual void updateWordCount();
    // Printed pages: 500 words a page, and a page for every three pieces the figure references cut the
    // text into.
    static qint32 guesstimatePages(const QString& text, qint32 words);

    // ---- Menu handlers (each reports the command handled) ----
    // Save: into the document's file, or through Save As when it has none.
    bool FileSave();
    bool FileSaveAs();

    // ---- Control events ----
    // Switches between the editor and the preview of the text as it is now.
    void bbEditPreview_Action();
    void TimerAutoBackup_Action();

    // ---- Saving ----
    enum class SaveAnswer { Save, DontSave, Cancel };
    // The question asked before a changed window closes.
    SaveAnswer askToSave();
    // Writes the text to theFile as UTF-8 with the platform's line endings. On success the window is
    // unchanged and its backup copy is gone; on failure the author is told why, and the window stays
    // changed with its backup. Returns whether the file was written.
    bool saveTheFile();
    // Asks for a file (proposing the title + ".md"), makes it the document's file and saves; the file
    // becomes the most recent one and names the window. False when the dialog was cancelled or the save
    // failed.
    bool saveAsTheFile();
    // Writes the text into this window's backup copy in the support folder's "Backups".
    void saveBackup();
    // 20 letters from a to z, drawn from the system's random source.
    static QString randomName();
    // The folder the backups go to, made when missing; empty when there is no support folder.
    static QString backupFolder();

    // ---- Editor events ----
    FTScrollbar* ftcArea_GetVerticalScrollbar();
    FTScrollbar* ftcArea_GetHorizontalScrollbar();
    // The editor has opened: the application applies the preferences to it.
    void ftcArea_open();
    // Counts the words and marks the window changed.
    void ftcArea_TextChanged();
    void ftcArea_SelectionChanged();

    // While one lives, the window answers its editor's text and selection changes only by marking
    // itself changed, and counts the words and enables the menus once when the last one goes: an edit
    // of many steps (Replace All) changes the selection twice for each of them.
    class EditorChangesHeld {
    public:
        explicit EditorChangesHeld(docWindow& window);
        ~EditorChangesHeld();
        EditorChangesHeld(const EditorChangesHeld&) = delete;
        EditorChangesHeld& operator=(const EditorChangesHeld&) = delete;

    private:
        QPointer<docWindow> window;
    };

protected:
    // The editor's state that the enabling reads.
    virtual bool caretAtDocumentStart() const;
    virtual bool hasSelection() const;
    // Asked before the window closes; false keeps it open. A changed document is saved or discarded as
    // the author answers; Cancel, a cancelled Save As or a failed save keep the window with its text.
    virtual bool mayClose();

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class EditorEvents;

    void makeControls();
    void setUpEditor();
    void layOutControls();
    void fitControlsToWindow();
    void bindHandlers();
    void bindPreviewEditItems();
    void ensurePreview();
    // Deletes the backup copy this window wrote last, when it is still there.
    void removeBackup();
    // Tells the author that the document could not be saved, and why.
    void reportSaveFailure(const QString& file, const QString& reason);

    // Counts the words and runs the menus' enabling pass.
    void answerEditorChange();

    bool changed = false;
    // EditorChangesHeld alive, and whether a change came meanwhile.
    int editorChangesHeld = 0;
    bool editorChangedMeanwhile = false;
    EditorPreferences appliedPreferences;
    MarkdownPreview* preview = nullptr;
    // Hears the editor's events for the window; it lets go of the editor before the editor goes.
    std::unique_ptr<EditorEvents> editorEvents;
    // The live count of the editor's document, made once the editor has its document.
    std::unique_ptr<LiveWordCount> wordCount;
};
