#include "app/App.h"

#include "app/AppPrefs.h"
#include "editor/docWindow.h"
#include "prefs/prefsClass.h"

void App::loadPrefs() {
    if (prefs->loadPrefs())
        return;
    qWarning("%s", qUtf8Printable(QStringLiteral("Couldn't load prefs.") + prefs->lastError()));
    setDefaultPreferences();
}

void App::setDefaultPreferences() {
    AppPrefs::setDefaults(*prefs);
}

void App::savePrefs() {
    if (!prefs->savePrefs())
        qWarning("%s", qUtf8Printable(QStringLiteral("Couldn't save prefs.") + prefs->lastError()));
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
