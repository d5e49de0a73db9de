#pragma once

#include "app/AppServices.h"
#include "app/MenuBar1.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class FTClipboardWatch;
class docWindow;
class prefsClass;
namespace BackupCopies {
class FailureNotice;
}
class PrefsWindow;
class QPoint;
class QRect;
class QSize;
class GoneWindowKeys;
class QAbstractNativeEventFilter;
class TypeAhead;

// The application object: there is one for the program's life, reached through App::instance(). It owns
// the preferences store, the logical menu bar and the recent-files list, opens one document window per
// document, keeps the windows in the order they were last active, routes the menu commands and runs the
// enabling pass that keeps the items' enabled state, and so their shortcuts, up to date.
class App : public QObject {
    Q_OBJECT
public:
    explicit App(AppServices services = AppServices::platformDefaults());
    ~App() override;

    // The application object, or nullptr outside its life.
    static App* instance();

    // The moment the program was built.
    static QDateTime BuildDate();

    // The text the unhandled-exception box shows for an error of that number and message.
    static QString unhandledExceptionMessage(qint64 number, const QString& message);
    // Shows the unhandled-exception box for `error`; the program goes on. Usable before and after the
    // application object's life.
    static void reportException(std::exception_ptr error);

    // --- Fields ---
    qint32 untitledCount = 0;
    std::unique_ptr<prefsClass> prefs;
    bool dontCountWords = false;
    QStringList recentFiles;
    QString result;
    bool launching = false;
    bool reopening = false;

    AppServices services;
    MenuBar1& menus() { return *menuBar; }
    // The clipboard answer the windows' editors share.
    FTClipboardWatch& pasteWatch() { return *clipboardWatch; }

    // --- Events ---
    // The application has started: splash, preferences, recent files, the offer of the text that backup
    // copies left behind by an ended program hold, the documents left open at the last quit, then the
    // files given on the command line, a blank document when nothing was opened, and the update check when
    // it is wanted.
    void Open(const QStringList& filesToOpen = QStringList());
    void EnableMenuItems();
    // A new untitled document window ("Untitled n"), unless this is the launch and the preferences say
    // no blank document.
    docWindow* NewDocument();
    // The window of `file`: the one already showing it (brought to the front) or a new one. An empty
    // reference gives nullptr without a message; a file that does not exist or cannot be read gives nullptr
    // after saying so. A file that is large or looks like no text is read only when the author agrees.
    docWindow* OpenDocument(const QString& file);
    // Files that a later start of the program handed over (absolute names): they open as the files given on
    // the command line do, an open one coming to the front; an empty list brings the front window forward.
    // What comes while the program is still starting waits until it has started.
    void openHandedOverFiles(const QStringList& files);
    // The program is ending: closing its windows (asking about their changes) or past that. A later start's
    // files wait meanwhile, for the program to go on or end.
    bool isQuitting() const { return quitting || closed; }
    // Shows the unhandled-exception box for `error`; the error counts as handled.
    bool UnhandledException(std::exception_ptr error);
    // The application is quitting: writes the preferences file.
    void Close();

    // --- Menu handlers ---
    bool _FileNew_Action();
    bool _FileOpen_Action();
    bool _FilePreferences_Action();
    bool _HelpMarkdownQuickLook_Action();
    bool _HelpMarkdownWebsite_Action();
    bool _HelpKVXStyleGuide_Action();
    bool _AboutKVXMarkdown_Action();
    // Stores the documents open now (frontmost first, empty included) and the recent files; returns
    // false so that quitting goes on.
    bool _FileQuit_Action();
    bool _RecentFileItem_Action(qint32 index);
    bool _HelpCheckforUpdates_Action();

    // --- Methods ---
    // The document window nearest the front, or nullptr.
    docWindow* getFrontmostWindow() const;
    void updateAllDocuments();
    void loadPrefs();
    // Writes the preferences file. A failure is logged, and the author is told why, once: the next failure
    // is shown only after a save has gone through again.
    void savePrefs();
    void updateOneWindow(docWindow& window);
    void updateRecentFilesMenu();
    void addRecentFile(const QString& file);
    bool fileIsOpen(const QString& file);
    void removeExistingFile(const QString& storedFile);
    // Takes out of the recent files those that exist but are no regular file.
    void dropUnopenableRecentFiles();
    void setDefaultPreferences();
    // Sets the speller up; `inBackground` reads its lists on another thread (see AppServices).
    void initSpelling(bool inBackground = false);
    // The support folder "Vezuvi Folder", made when missing; empty when it cannot be had (a symbolic link
    // there is never followed), with the reason in `*failureReason`.
    QString getSupportFolder(QString* failureReason = nullptr);

    // --- Windows and menus ---
    // The open document windows, the most recently active first.
    QList<docWindow*> documentWindows() const;
    // The open window showing `file`, or nullptr.
    docWindow* windowOf(const QString& file) const;
    // Shows the window and brings it to the front.
    void bringToFront(docWindow* window);
    // Routes a chosen item: to the focused control of the front window, then to the front window, then to
    // the application; the first handler that reports true ends it. The Quit item then quits.
    void routeMenuCommand(QAction* item);
    // Sets every item's enabled state for the present moment: by its auto-enable setting and whether
    // anything handles it, then by the enable handlers of the application, the front window and its
    // focused control. Runs on activation, focus changes, before a menu opens, before a key with Ctrl, Alt
    // or Meta is matched against the shortcuts and after every command. Edits in a window (its text,
    // selection and undo steps) leave the items as they are until then: nothing shows their state or acts
    // on it in between, so a typed key pays for no pass.
    void runEnablingPass();
    // The whole quit: stores the lists, closes every window (a window that refuses stops the quit),
    // writes the preferences and ends the event loop.
    void quit();
    // The system ends the program (a shutdown, a closed terminal): every window with changes that its copy
    // does not hold yet writes its backup copy, and this returns once all are written or have failed. Nothing
    // is asked or told, no window closes, no document is saved and no copy removed: the next start offers
    // the copies back.
    void backUpForTheEnd();

    // Called by the document windows.
    void windowCreated(docWindow* window);
    void windowActivated(docWindow* window);
    void windowClosed(docWindow* window);
    // A window that goes without closing (deleted): it leaves the lists and the Window menu.
    void forgetWindow(docWindow* window);

    // The recent list keeps this many files.
    static constexpr qsizetype maxRecentFiles = 10;

signals:
    // The author kept a window open when the program was quitting: it goes on.
    void quitCancelled();

protected:
    // Brings the items up to date just before a key with Ctrl is matched against their shortcuts, so that
    // no shortcut acts on an enabled state that a missed change left behind.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _ApplicationAddMenuHandlers();
    // Closes every window (a window that refuses stops the quit), writes the preferences and ends the loop.
    void closeAndExit();
    // The objects that may handle an item now, nearest first: the focused widget of the front window and
    // its parents up to the window, the window, the application.
    QList<QPointer<QObject>> handlerChain() const;
    docWindow* makeWindow(const QString& title);
    // Where the window of the start just made, of that size, comes up: the first where the splash screen
    // stands, each further one a step down and to the right of the one before, within the screen's free area
    // `area`.
    QPoint startPlace(const QSize& size, const QRect& area) const;
    // The window a box of the start comes up over: the splash screen while the start runs, none after it.
    QWidget* startBoxOwner() const;
    // Opens the file that `chooseFile` gives (none: nothing) for the Open command: the keys typed from the
    // file's choice on go to the window it opens, or to the front window when it opens none.
    void openForCommand(const std::function<QString()>& chooseFile);
    // Opens the files given to a start, in their order; the last one ends in front.
    void openGivenFiles(const QStringList& files);
    static bool sameFile(const QString& a, const QString& b);
    // The stored form of the files of the open windows, frontmost first.
    QStringList openFileList() const;
    // Writes the recent files and the open documents into the preferences file when they differ from what
    // it holds, so that a program that ends without quitting (a crash) reopens what was open. Not while
    // the program starts (it writes them once at the end) or quits (the quit writes them).
    void keepDocumentLists();
    // Asks whether to recover the text of the backup copies that a program left behind when it ended
    // without closing its windows, and opens a window for each when the author agrees.
    void offerRecovery();

    std::unique_ptr<MenuBar1> menuBar;
    // Whether the clipboard holds something to paste, for the editors of every window.
    std::unique_ptr<FTClipboardWatch> clipboardWatch;
    // The widget that had the keyboard focus when a menu bar took it (Alt and a menu's letter): its
    // commands are the ones the keyboard-opened menu shows and runs.
    QPointer<QWidget> focusBeforeMenuBar;
    QList<QPointer<docWindow>> windows; // most recently active first
    QPointer<PrefsWindow> prefsWindow;
    // The splash screen while it stands after its wait, holding the keyboard until the window the start
    // leaves in front has it.
    QPointer<QWidget> startSplash;
    // The window brought to the front last.
    QPointer<docWindow> broughtForward;
    // Keys typed while the start or the Open command brought a window forward, waiting for it to have the
    // keyboard: a window brought forward meanwhile (a later start's file) takes them instead.
    QPointer<TypeAhead> keysWaiting;
    // Keys the window system gives a window of the program after it has gone reach one that stands.
    std::unique_ptr<GoneWindowKeys> goneWindowKeys;
    // A window manager's request to close a window counts as the author's act it answers.
    std::unique_ptr<QAbstractNativeEventFilter> closeRequestsAsActs;
    // Shared by the document windows: backups that cannot be written are told once.
    std::shared_ptr<BackupCopies::FailureNotice> backupNotice;
    bool quitting = false;
    bool closed = false;
    // The start-up has run to its end: files handed over by later starts open at once.
    bool started = false;
    // The start, or a later start's files, are opening their windows: only the one left in front asks for the
    // keyboard, at the end.
    bool openingWindowsTogether = false;
    QList<QStringList> handedOverWhileStarting;
    // Files handed over while a quit asks about changes: they open if the author keeps the program going.
    QList<QStringList> handedOverWhileQuitting;
    bool spellingFolderMissingShown = false;
    // The support folder is asked for at the start, at each backup and by spelling: why it cannot be used
    // is written to standard error once.
    bool supportFolderRefusalSaid = false;
    bool prefsSaveFailureShown = false;
    bool enablingFailed = false;
    bool inEnablingPass = false;
};
