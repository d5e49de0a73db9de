#include "app/App.h"

#include "app/AppPrefs.h"
#include "editor/docWindow.h"
#include "platform/MessagePresenter.h"
#include "prefs/prefsClass.h"

#include <QFileInfo>

void App::loadPrefs() {
    if (prefs->loadPrefs())
        return;
    // A first start has no preferences file yet: nothing went wrong, and nothing is said.
    const QFileInfo file(prefs->prefsFilePath());
    if (file.exists() || file.isSymLink())
        qWarning("%s", qUtf8Printable(QStringLiteral("Couldn't load prefs.") + prefs->lastError()));
    setDefaultPreferences();
    const QString unread = prefs->leftUnread();
    if (unread.isEmpty())
        return;
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.message =
        QStringLiteral("Your preferences file was not read. The program starts with its default "
                       "settings.");
    request.explanation =
        QStringLiteral(
            "The file \"%1\" %2. It is left as it is, and nothing is saved into it while the program "
            "runs.")
            .arg(prefs->prefsFilePath(), unread);
    MessagePresenter::current().present(request);
}

void App::setDefaultPreferences() {
    AppPrefs::setDefaults(*prefs);
}

void App::savePrefs() {
    // A preferences file that was not read is not written over; the author was told at the start.
    if (!prefs->leftUnread().isEmpty())
        return;
    if (prefs->savePrefs()) {
        prefsSaveFailureShown = false;
        return;
    }
    qWarning("%s", qUtf8Printable(QStringLiteral("Couldn't save prefs.") + prefs->lastError()));
    // The lists are written whenever a document opens or closes: a folder that stays unwritable is
    // reported once, not on every window.
    if (prefsSaveFailureShown)
        return;
    prefsSaveFailureShown = true;
    const QString file = prefs->prefsFilePath();
    const QString reason = prefs->lastErrorMessage();
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.message = QStringLiteral("Your settings, recent files and open documents could not be saved.");
    if (file.isEmpty())
        request.explanation = QStringLiteral("There is no folder for the preferences.");
    else if (reason.isEmpty())
        request.explanation = QStringLiteral("The file \"%1\" could not be written.").arg(file);
    else
        request.explanation = QStringLiteral("The file \"%1\" could not be written: %2.").arg(file, reason);
    MessagePresenter::current().present(request);
}

void App::updateOneWindow(docWindow& window) {
    // Counting stays suspended while the editor changes, and resumes whatever the change does.
    struct CountingSuspended {
        bool& flag;
        explicit CountingSuspended(bool& suspended) : flag(suspended) { flag = true; }
        ~CountingSuspended() { flag = false; }
    };
    {
        const CountingSuspended suspended(dontCountWords);
        EditorPreferences applied;
        applied.showInvisibles = AppPrefs::read(*prefs, AppPrefs::showInvisibles);
        applied.textFont = AppPrefs::read(*prefs, AppPrefs::textFont);
        applied.textSize = AppPrefs::read(*prefs, AppPrefs::textSize);
        applied.useColorSyntaxing = AppPrefs::read(*prefs, AppPrefs::useColorSyntaxing);
        window.applyEditorPreferences(applied);
    }
    window.updateWordCount();
}

void App::updateAllDocuments() {
    for (docWindow* window : documentWindows())
        updateOneWindow(*window);
}
