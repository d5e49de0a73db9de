#include "app/App.h"

#include "app/TypeAhead.h"
#include "app/markdownTypes.h"
#include "dialogs/AboutBox.h"
#include "dialogs/PrefsWindow.h"
#include "dialogs/SplashScreen.h"
#include "dialogs/updateWindow.h"
#include "editor/docWindow.h"
#include "editor/quickRefWindow.h"
#include "editor/spellingModule.h"
#include "editor/windowRefClass.h"
#include "engine/foundation/QtPrivateFence.h"
#include "platform/AccessKeys.h"
#include "platform/FileIO.h"
#include "platform/KeyboardHandOver.h"
#include "platform/MessagePresenter.h"
#include "platform/PrivateFolder.h"
#include "platform/SpecialFolders.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QPointer>
#include <QtGui/private/qtx11extras_p.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString markdownWebsite = QStringLiteral("https://daringfireball.net/projects/markdown/");
constexpr char styleGuideName[] = "quorvelmarkupguide.pdf";

// The desktop's open or save dialog. Answered, it gives the keyboard straight back to the window it stands
// over, as a box does: left to the window manager, which may not have seen it take the keyboard when a key
// typed before it came up answers it at once, the window behind may be left without it, and a shortcut
// typed there does nothing.
class FileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void done(int result) override {
        if (const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr)
            handKeyboardOver(windowHandle(), over->windowHandle(), QX11Info::appUserTime());
        QFileDialog::done(result);
    }
};

// The file the author chooses in the desktop's open or save dialog for Markdown documents, or none. The
// dialog's own questions (replace a file of the chosen name? delete the file chosen in its list?) answer
// only to deliberate keys, as the program's do.
QString chooseFile(QFileDialog::AcceptMode mode, QWidget* parent, const QString& caption,
                   const QString& start) {
    // What the author types from the command on is the dialog's, also while it is made (the first one of a
    // run takes a while) and before the window manager gives it the keyboard. A keeping that runs already
    // (the Open command's, a question's) goes on for its own window after the dialog; ours for the window
    // the dialog comes up over, or the one in front after it.
    const QPointer<QWidget> over = parent ? parent->window() : nullptr;
    KeysForTheWindow ours(keepKeys(QCoreApplication::instance()), [over] { return over.data(); });
    TypeAhead* keeper = TypeAhead::keeping();
    FileDialog dialog(parent, caption, start,
                      markdownTypes::nameFilters(markdownTypes::All()).join(QStringLiteral(";;")));
    if (keeper)
        keeper->handOverToDialog(&dialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setSupportedSchemes({QStringLiteral("file")});
    AccessKeys::guardQuestionsRaisedBy(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedUrls().value(0).toLocalFile();
}

} // namespace

AppServices AppServices::platformDefaults() {
    AppServices services;
    services.chooseFileToOpen = [] {
        return chooseFile(QFileDialog::AcceptOpen, QApplication::activeWindow(), QString(), QString());
    };
    services.chooseFileToSave = [](QWidget* parent, const QString& proposedFile) {
        return chooseFile(QFileDialog::AcceptSave, parent, QStringLiteral("Save As"), proposedFile);
    };
    services.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    services.runModal = [](QDialog& dialog) { dialog.exec(); };
    services.optionKeyDown = [] {
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    };
    services.exitEventLoop = [] { QCoreApplication::quit(); };
    services.showSplashScreen = [] { SplashScreen::showModal(); };
    services.waitAtStartSplash = []() -> QWidget* { return SplashScreen::waitAtStart(); };
    services.showAboutBox = [] { AboutBox::showAbout(); };
    services.runUpdateCheck = [](bool automatic) {
        const prefsClass& prefs = *App::instance()->prefs;
        if (automatic)
            updateWindow::startLaunchCheck(prefs);
        else
            updateWindow::checkFromMenu(prefs);
    };
    services.showQuickReference = [] {
        quickRefWindow::showReference(App::instance()->getFrontmostWindow());
    };
    services.initSpellingSystem = [](const QString& mainList, const QString& phoneticList,
                                     const QString& userDictionary) {
        spellingModule::initSpellingSystem(mainList, phoneticList, userDictionary);
        if (const auto failure = spellingModule::takeLoadFailureMessage())
            showMessage(*failure);
    };
    services.startSpellingSystem = [](const QString& mainList, const QString& phoneticList,
                                      const QString& userDictionary) {
        spellingModule::dictionaries().startSpellingSystem(mainList, phoneticList, userDictionary, [] {
            if (const auto failure = spellingModule::takeLoadFailureMessage())
                showMessage(*failure);
        });
    };
    services.spellingInitialized = [] { return spellingModule::initialized(); };
    return services;
}

void App::_ApplicationAddMenuHandlers() {
    const auto bind = [this](const char* name, bool (App::*handler)()) {
        menuBar->bind(this, QString::fromLatin1(name),
                      [this, handler](qint32) { return (this->*handler)(); });
    };
    bind("FileNew", &App::_FileNew_Action);
    bind("FileOpen", &App::_FileOpen_Action);
    bind("FilePreferences", &App::_FilePreferences_Action);
    bind("HelpMarkdownQuickLook", &App::_HelpMarkdownQuickLook_Action);
    bind("HelpMarkdownWebsite", &App::_HelpMarkdownWebsite_Action);
    bind("HelpKVXStyleGuide", &App::_HelpKVXStyleGuide_Action);
    bind("AboutKVXMarkdown", &App::_AboutKVXMarkdown_Action);
    bind("FileQuit", &App::_FileQuit_Action);
    menuBar->bind(this, QStringLiteral("RecentFileItem"),
                  [this](qint32 index) { return _RecentFileItem_Action(index); });
    bind("HelpCheckforUpdates", &App::_HelpCheckforUpdates_Action);
}

// ---- Menu handlers ----

bool App::_FileNew_Action() {
    NewDocument();
    return true;
}

bool App::_FileOpen_Action() {
    if (services.chooseFileToOpen)
        openForCommand(services.chooseFileToOpen);
    return true;
}

bool App::_FilePreferences_Action() {
    if (!prefsWindow)
        prefsWindow = new PrefsWindow(*this);
    if (services.runModal)
        services.runModal(*prefsWindow);
    return true;
}

bool App::_HelpMarkdownQuickLook_Action() {
    if (services.showQuickReference)
        services.showQuickReference();
    return true;
}

bool App::_HelpMarkdownWebsite_Action() {
    if (services.openUrl && !services.openUrl(QUrl(markdownWebsite)))
        showMessage(QStringLiteral("The Markdown web site could not be opened."), markdownWebsite,
                    MessageBoxRequest::Icon::Warning);
    return true;
}

bool App::_HelpKVXStyleGuide_Action() {
    // The build sets the guide with the other shipped files, in the resources folder.
    const QString resources = SpecialFolders::resources();
    const QString guide = QDir(resources).filePath(QLatin1String(styleGuideName));
    if (resources.isEmpty() || !QFileInfo::exists(guide)) {
        showMessage(QStringLiteral("The style guide \"%1\" is missing.").arg(QLatin1String(styleGuideName)),
                    QStringLiteral("It belongs in %1.").arg(QFileInfo(guide).absolutePath()),
                    MessageBoxRequest::Icon::Warning);
        return true;
    }
    if (services.openUrl && !services.openUrl(QUrl::fromLocalFile(guide)))
        showMessage(QStringLiteral("The style guide could not be opened."),
                    QStringLiteral("No program is set to open \"%1\".").arg(guide),
                    MessageBoxRequest::Icon::Warning);
    return true;
}

bool App::_AboutKVXMarkdown_Action() {
    if (services.optionKeyDown && services.optionKeyDown()) {
        if (services.showSplashScreen)
            services.showSplashScreen();
    } else if (services.showAboutBox) {
        services.showAboutBox();
    }
    return true;
}

bool App::_HelpCheckforUpdates_Action() {
    if (services.runUpdateCheck)
        services.runUpdateCheck(false);
    return true;
}

void App::EnableMenuItems() {
    for (const char* name : {"AboutKVXMarkdown", "FileNew", "FileOpen", "FilePreferences",
                             "HelpMarkdownQuickLook", "HelpMarkdownWebsite", "HelpKVXStyleGuide"}) {
        if (QAction* item = menuBar->item(QString::fromLatin1(name)))
            item->setEnabled(true);
    }
    // An item whose window is not connected to this program shows disabled instead of doing nothing.
    const auto connectedOnly = [this](const char* name, bool connected) {
        if (QAction* item = menuBar->item(QString::fromLatin1(name)); item && !connected)
            item->setEnabled(false);
    };
    connectedOnly("AboutKVXMarkdown", bool(services.showAboutBox));
    connectedOnly("HelpMarkdownQuickLook", bool(services.showQuickReference));
    connectedOnly("HelpCheckforUpdates", bool(services.runUpdateCheck));
}

// ---- Routing and enabling ----

QList<QPointer<QObject>> App::handlerChain() const {
    QList<QPointer<QObject>> chain;
    if (docWindow* front = getFrontmostWindow()) {
        QWidget* focus = front->focusWidget();
        // While the menus are used from the keyboard the menu bar holds the focus; the commands still go to
        // the control that had it.
        if (qobject_cast<QMenuBar*>(focus) && focusBeforeMenuBar && focusBeforeMenuBar->window() == front)
            focus = focusBeforeMenuBar;
        for (QWidget* widget = focus; widget && widget != front; widget = widget->parentWidget())
            chain.append(widget);
        chain.append(front);
    }
    chain.append(const_cast<App*>(this));
    return chain;
}

void App::routeMenuCommand(QAction* item) {
    // The handlers may delete the item (the recent-files menu is rebuilt when a file opens).
    const QString name = item->objectName();
    const qint32 index = MenuBar1::index(item);
    const bool quitItem = item->menuRole() == QAction::QuitRole;
    try {
        if (auto* windowItem = qobject_cast<windowRefClass*>(item)) {
            windowItem->Action();
        } else {
            bool handled = false;
            for (const QPointer<QObject>& level : handlerChain()) {
                const MenuBar1::Handler* bound = level ? menuBar->handler(level, name) : nullptr;
                if (!bound)
                    continue;
                const MenuBar1::Handler handler = *bound;
                if (handler(index)) {
                    handled = true;
                    break;
                }
            }
            if (!handled && quitItem)
                closeAndExit();
        }
    } catch (...) {
        UnhandledException(std::current_exception());
    }
    if (!quitting)
        runEnablingPass();
}

void App::runEnablingPass() {
    if (inEnablingPass || quitting)
        return;
    inEnablingPass = true;
    try {
        const QList<QPointer<QObject>> chain = handlerChain();
        const auto handled = [&](const QString& name) {
            for (const QPointer<QObject>& level : chain) {
                if (level && menuBar->handler(level, name))
                    return true;
            }
            return false;
        };
        for (QAction* item : menuBar->commandItems()) {
            if (item->isSeparator())
                continue;
            item->setEnabled(MenuBar1::autoEnable(item) &&
                             (MenuBar1::actsByItself(item) || handled(item->objectName())));
        }
        EnableMenuItems();
        if (docWindow* front = getFrontmostWindow())
            front->EnableMenuItems();
        // The focused control (or the nearest of its parents that has an enable handler) comes last.
        for (const QPointer<QObject>& level : chain) {
            if (!level || qobject_cast<docWindow*>(level.data()) || level == this)
                continue;
            if (const MenuBar1::Enabler* enable = menuBar->enabler(level)) {
                const MenuBar1::Enabler run = *enable;
                run();
                break;
            }
        }
        enablingFailed = false;
    } catch (...) {
        // A pass runs on every focus change; a failure that repeats is shown once, not on each pass.
        const bool repeated = enablingFailed;
        enablingFailed = true;
        inEnablingPass = false;
        if (!repeated)
            UnhandledException(std::current_exception());
        return;
    }
    inEnablingPass = false;
}

// ---- Support folder and spelling ----

QString App::getSupportFolder(QString* failureReason) {
    const QString applicationSupport = SpecialFolders::applicationSupport();
    if (applicationSupport.isEmpty()) {
        if (failureReason)
            *failureReason = QStringLiteral("There is no folder for application data.");
        return QString();
    }
    const QString folder = QDir(applicationSupport).filePath(QStringLiteral("Vezuvi Folder"));
    // It holds the author's backups and spelling words: no other user of the machine may look in.
    QString reason;
    struct stat before {};
    const bool stoodBefore = ::lstat(QFile::encodeName(folder).constData(), &before) == 0;
    if (!PrivateFolder::make(folder, &reason)) {
        if (!supportFolderRefusalSaid) {
            supportFolderRefusalSaid = true;
            struct stat now {};
            // Run as root with her folders, the folder is made as hers (or was hers already): it stands, and
            // is hers to use, not this run's.
            if (FileIO::herFolderHolding(folder) &&
                ::lstat(QFile::encodeName(folder).constData(), &now) == 0 && S_ISDIR(now.st_mode) &&
                now.st_uid != ::geteuid())
                qWarning(
                    "The support folder %s %s %s's: this run does not use it, so it looks for no cut-off "
                    "saves and keeps no backups.",
                    qUtf8Printable(folder), stoodBefore ? "is" : "was made as",
                    qUtf8Printable(FileIO::userName(now.st_uid)));
            else
                qWarning("The support folder %s cannot be used: %s", qUtf8Printable(folder),
                         qUtf8Printable(reason));
        }
        if (failureReason)
            *failureReason = QStringLiteral("\"%1\": %2").arg(folder, reason);
        return QString();
    }
    return folder;
}

void App::initSpelling(bool inBackground) {
    const QString resources = SpecialFolders::resources();
    // Without a support folder of the running user's (a program run as root with another user's folders,
    // which are hers), the dictionaries still check spelling; only the author's own word list is left out.
    const QString support = getSupportFolder();
    if (resources.isEmpty()) {
        const bool initialized = services.spellingInitialized && services.spellingInitialized();
        // The spelling hooks call this as long as the speller is not set up: say it once, not on each call.
        if (!initialized && !spellingFolderMissingShown) {
            spellingFolderMissingShown = true;
            showMessage(QStringLiteral("Sorry, I couldn't find the spelling dictionaries."));
        }
        return;
    }
    const auto& load = inBackground && services.startSpellingSystem ? services.startSpellingSystem
                                                                    : services.initSpellingSystem;
    if (load)
        load(QDir(resources).filePath(QStringLiteral("EnglishUS.txt")),
             QDir(resources).filePath(QStringLiteral("EnglishUSdx.txt")),
             support.isEmpty() ? QString() : QDir(support).filePath(QStringLiteral("userdictionary.txt")));
}
