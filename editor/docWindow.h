#pragma once

#include "app/MenuBar1.h"
#include "app/vorlLibrary.h"
#include "editor/FileOnDisk.h"
#include "editor/windowRefClass.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FTClipboardWatch;
struct MessageBoxRequest;
class BackupWriter;
struct BackupResult;
class FTParagraph;
class FTScrollbar;
class BackupTexts;
class LiveWordCount;
class MarkdownCommands;
class MarkdownPreview;
class QFrame;
class QKeySequence;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QWebEngineView;
class ftcMarkdown;
class myLabelClass;
namespace BackupCopies {
class Claim;
class FailureNotice;
struct Origin;
} // namespace BackupCopies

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
    // application's document windows at the front. The caller sets its title, size and file. `clipboard`
    // keeps the application's answer to whether the clipboard holds something to paste; without it the
    // editor asks the clipboard itself.
    explicit docWindow(FTClipboardWatch* clipboard = nullptr);
    ~docWindow() override;

    // ---- Fields ----
    // The window's file; empty until the document is opened from a file or saved under a name.
    QString theFile;
    // How a save writes the text into theFile: its line ends and byte-order mark as the file had them
    // when it was read, so that saving changes no more of it than the author did.
    vorlLibrary::TextFormat fileFormat;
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

    // Whether the document has changes its file does not hold, or its file has gone (another program
    // deleted or moved it); the title marks them the desktop's way.
    bool contentsChanged() const { return unsavedChanges || fileGone; }
    // Unchanged means that the file holds the text of this moment: undo or redo that brings the text back
    // to it clears the mark again. A document marked changed without an edit has no such moment.
    void setContentsChanged(bool value);

    // The document's name, which the title bar shows followed by the mark of unsaved changes. These take
    // and give the name alone: QWidget's own title also holds the place of the mark.
    void setDocumentTitle(const QString& name);
    QString documentTitle() const;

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
    // The family the editor shows its text in when `wanted` is asked for: that one where it is installed,
    // else the desktop's fixed-width font (the program's default "Monaco" is missing from most systems).
    static QString fontFamilyInUse(const QString& wanted);
    // Counts the text (or the selection) into the status label; empties the label while counting is
    // suspended or live word count is off. Costs the paragraphs changed since the last count.
    virtual void updateWordCount();
    // The live count behind the status label; none until the editor has its document.
    const LiveWordCount* liveWordCount() const { return wordCount.get(); }
    // Printed pages: 500 words a page, and a page for every three pieces the figure references cut the
    // text into.
    static qint32 guesstimatePages(const QString& text, qint32 words);

    // ---- Menu handlers (each reports the command handled) ----
    // Save: into the document's file, or through Save As when it has none.
    bool FileSave();
    bool FileSaveAs();
    // Close: as the window's close box, asking first about unsaved changes.
    bool FileClose();

    // ---- Control events ----
    // Switches between the editor and the preview of the text as it is now.
    void bbEditPreview_Action();
    // The keys that do what the strip's buttons do, for an author at the keyboard: the buttons take no
    // focus. Shown in their tooltips.
    static QKeySequence switchKeys();
    static QKeySequence headingsKeys();
    void TimerAutoBackup_Action();

    // ---- Saving ----
    enum class SaveAnswer { Save, DontSave, Cancel };
    // The question asked before a changed window closes.
    SaveAnswer askToSave();
    // Writes the text to theFile as UTF-8 in fileFormat. On success the window is unchanged and its backup
    // copy is gone; on failure the author is told why, and the window stays changed with its backup.
    // Returns whether the file was written. When another program has changed or removed the file since the
    // window read or wrote it, the author is asked first (unless the file was just chosen in the Save As
    // dialog, or the close question has just said that the file is gone): write over it, save under
    // another name, or cancel.
    bool saveTheFile(bool fileJustChosen = false);
    // Asks for a file (proposing the document's file; for a file whose folder has gone, its name in the
    // nearest folder above that is still there; for a document without one, the title + ".md" in the
    // Documents folder) and saves into it; once the text is in it, it becomes the document's file, the most
    // recent one, and names the window. False when the dialog was cancelled or the save failed (the window
    // keeps the file and name it had).
    bool saveAsTheFile();
    // Takes theFile as it is on disk now, holding `text` (the document's text just written, with any line
    // ends), for the one the window shows, and watches it for other programs' changes.
    void rememberFileOnDisk(const QString& text);
    // Takes theFile as `reading` found it (its stamp, its text, its format) for the one the window shows,
    // and watches it: called when the window shows the text read.
    void rememberFileOnDisk(const FileOnDisk::Reading& reading);
    // Takes theFile as the crashed window that wrote `origin` last knew it, so that Save asks first when
    // another program has changed the file since, and a save writes the file's format as it is now.
    void rememberRecoveredFile(const BackupCopies::Origin& origin);
    // Starts writing the text into this window's backup copy in the support folder's "Backups" and returns:
    // the window takes its paragraphs' strings (shared, not copied) and another thread writes them. Nothing
    // is written while the text is the one the file holds or the one the copy holds already, or while the
    // last copy is still being written (the next tick writes the text of its moment). A copy that cannot be
    // written is told to the author once (see BackupCopies::FailureNotice); where something other than the
    // window's copy stands at its name, the copy goes under a fresh name.
    void saveBackup();
    // The program is ending on the system's word: the copy being written is finished, then the text of this
    // moment goes into the copy unless the copy holds it already, or the file does. Returns once that copy is
    // being written (waitForBackup() waits for it). From now on the window tells the author nothing, writes
    // no copy on its timer and removes no copy but one a newer copy has replaced.
    void backUpForTheEnd();
    // Waits until the copy being written (if any) is in place or has failed, and takes its outcome in.
    void waitForBackup();
    // The writer of the window's copies (tests reach the moment before a copy takes its name through it).
    BackupWriter& backupWriting() { return *backupWriter; }
    // The notice that the windows of one program share, so that failed backups are told once.
    void shareBackupNotice(std::shared_ptr<BackupCopies::FailureNotice> notice);
    // 20 letters from a to z, drawn from the system's random source.
    static QString randomName();
    // The folder the backups go to, made when missing and kept private to its owner; empty when there is no
    // support folder, or when it or "Backups" is a symbolic link (never followed), with the reason in
    // `*failureReason`.
    static QString backupFolder(QString* failureReason = nullptr);
    // The folder where a save that has to write into the file itself keeps a copy of the file's old content
    // until the new one is in: "Before Saving" in the support folder, made (private) only when a save needs
    // it. Empty, with the reason, when there is no support folder.
    static QString savingCopyFolder(QString* failureReason = nullptr);
    // Makes this window, just made, the keeper of a copy that a program left behind when it ended without
    // closing its window: the window shows that copy's text as recovered (its title says so) and goes on
    // backing up into the same copy, so that the text survives another crash, until the author saves or
    // discards it. The window takes the claim over. The title is `title`, or the document's name followed
    // by "(recovered)"; Save As proposes the document's name + ".md" in `folder` (where given).
    void adoptBackup(BackupCopies::Claim* claim, const QString& documentName,
                     const QString& title = QString(), const QString& folder = QString());
    // Whether the window shows recovered text that has not been saved or discarded yet.
    bool showsRecoveredText() const { return !recoveredName.isEmpty(); }

    // For tests: handed to each save as AtomicSave::SaveOptions::inPlaceFault, to make a write into the file
    // itself fail or be cut off where a test chooses.
    std::function<int(qint64 written)> inPlaceFault;

    // ---- Editor events ----
    FTScrollbar* ftcArea_GetVerticalScrollbar();
    FTScrollbar* ftcArea_GetHorizontalScrollbar();
    // The editor has opened: the application applies the preferences to it.
    void ftcArea_open();
    // Counts the words and marks the window changed.
    void ftcArea_TextChanged();
    void ftcArea_SelectionChanged();

    // While one lives, the window answers its editor's text and selection changes only by marking
    // itself changed, and counts the words once when the last one goes: an edit of many steps (Replace
    // All) changes the selection twice for each of them.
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
    // Undo and Redo run through the window, which then sees whether they brought back the saved text.
    void bindUndoItems(MenuBar1& menus);
    void showChanged(bool value);
    // The title bar's mark: shown while the text is unsaved or the file has gone from the disk.
    void showMark();
    void bindPreviewEditItems();
    void showSwitchCaption(const QString& caption);
    void ensurePreview();
    void makeSurfaceForPreview();
    void startPreviewComposition();
    // What Save As proposes for recovered text without a file.
    QString recoveredProposal() const;
    // Deletes the backup copy this window wrote last and its note, when they are still there. A window that
    // showed recovered text shows its document's own from then on (its title loses the mark).
    void removeBackup();
    // Takes a new name for this window's copies, one that no copy and no running window has.
    void claimBackupName(const QString& folder);
    // The file the next copy goes into: under the window's name, or under a fresh one when something that
    // is no copy of the window's stands there. Empty, with the reason, when no name can be had.
    QString backupTarget(const QString& folder, QString* failureReason);
    // The copy's note: the document it belongs to.
    BackupCopies::Origin backupOrigin() const;
    // Starts writing the text of this moment into the window's copy, unless the copy holds it already.
    void writeBackup();
    // Removes the window's copy (one being written lands nowhere).
    void discardBackupCopy();
    // Takes in the outcome of a copy.
    void backupFinished(const BackupResult& result);
    // Tells the author, once for the whole program, that the window's text could not be backed up.
    void reportBackupFailure(const QString& detail);
    // Tells the author that the document could not be saved, and why.
    void reportSaveFailure(const QString& file, const QString& reason, bool fileExisted);
    // Writes the text into `file` as UTF-8 in fileFormat, building it once, into `*written`; on failure
    // tells the author why. The window is left as it is either way.
    bool writeTextTo(const QString& file, QString* written);
    // `text` has been written into theFile: the window is unchanged, its history has a step there, its file
    // is watched as it is now and its backup copy is gone.
    void takeSavedState(const QString& text);
    // Follows the window's file on disk from now on; the window offers a reload when it is in front.
    void setUpFileOnDisk();
    enum class DiskAnswer { Write, SaveAs, Cancel };
    // Before a save: Write when the file is as the window last read or wrote it, else the author's answer.
    // Where something that is no file stands at the file's name (a pipe, a device, a folder), the author is
    // told what, and only Save As or Cancel is offered: a save never replaces or writes into it.
    DiskAnswer askAboutFileOnDisk();
    // Says why the text cannot be saved at the window's file or the name chosen (`refusal`) and offers Save
    // As; whether the author took it.
    bool askSaveAsInstead(const QString& refusal);
    // Shows `request`, about the window's file, while the author may be typing, so that nothing she types as
    // it comes up is lost. One the program raises on its own (`unasked`) gives way to typing: the first key
    // typed that is not one of its own closes it as its cancel button does (`*typedThrough` then tells so),
    // and goes into the text with those after it. Any other keeps what is typed while it stands for the
    // window, which gets it once the question is answered. The index of the button chosen.
    int askKeepingKeys(MessageBoxRequest request, bool unasked, bool* typedThrough = nullptr);
    // Follows the file's going and coming back on the changed mark; asks and tells nothing.
    void followFileOnDisk();
    // With the window in front: tells once that the file has gone, or offers a reload of a changed file.
    void answerFileOnDisk();
    // While the window has no unsaved changes and its file has changed on disk, offers to read it again.
    void offerToReload();
    void setFileGone(bool gone);

    // Counts the words. The menus' items follow when they are next looked at (see App::runEnablingPass).
    void answerEditorChange();

    bool unsavedChanges = false;
    // Another program has deleted or moved theFile: the window holds the only copy of its text.
    bool fileGone = false;
    // The editor's undo state when the text was last what the file holds, if undo or redo can reach it.
    std::optional<quint64> savedState;
    // The hold on backupName while the window lives (a child of the window).
    BackupCopies::Claim* backupClaim = nullptr;
    // Writes the copies on a thread of its own.
    std::unique_ptr<BackupWriter> backupWriter;
    // Counts the text's changes: each text the window shows has its own number.
    quint64 textRevision = 0;
    // The text the window's copy holds, while it has one.
    std::optional<quint64> copiedRevision;
    // The paragraphs' strings last handed to the backup writer, kept so that the next copy takes anew only
    // the paragraphs that changed since; made once the editor has its document.
    std::unique_ptr<BackupTexts> backupTexts;
    std::shared_ptr<BackupCopies::FailureNotice> backupNotice;
    // The program is ending on the system's word (backUpForTheEnd).
    bool ending = false;
    // The name of the document whose recovered text the window shows; empty once it is saved.
    QString recoveredName;
    // Where Save As proposes to put recovered text that has no file (an older copy of a document).
    QString recoveredFolder;
    FileOnDisk* fileOnDisk = nullptr;
    // A reload is being offered: the changes a program makes in several steps are one question.
    bool offeringReload = false;
    // EditorChangesHeld alive, and whether a change came meanwhile.
    int editorChangesHeld = 0;
    bool editorChangedMeanwhile = false;
    EditorPreferences appliedPreferences;
    MarkdownPreview* preview = nullptr;
    // Hears the editor's events for the window; it lets go of the editor before the editor goes.
    std::unique_ptr<EditorEvents> editorEvents;
    // The live count of the editor's document, made once the editor has its document.
    std::unique_ptr<LiveWordCount> wordCount;
    // While a new text goes in, the count waits for it to be in.
    bool countHeld = false;
};
