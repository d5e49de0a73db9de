#include "support/AppTestSupport.h"
#include "support/TestFiles.h"

#include "app/AppPrefs.h"
#include "dialogs/PrefsWindow.h"
#include "platform/SpecialFolders.h"

#include <QFileInfo>
#include <QPushButton>

using namespace app_test;

namespace {

// A window that notes what the application does to it while it applies the preferences.
class WatchedWindow : public docWindow {
public:
    QList<bool> countingSuspendedWhileApplying;
    QList<bool> countingSuspendedWhileCounting;
    bool failApplying = false;

    void applyEditorPreferences(const EditorPreferences& preferences) override {
        countingSuspendedWhileApplying << App::instance()->dontCountWords;
        if (failApplying)
            throw std::runtime_error("the editor is gone");
        docWindow::applyEditorPreferences(preferences);
    }
    void updateWordCount() override { countingSuspendedWhileCounting << App::instance()->dontCountWords; }
};

class AppCommands : public AppTest {
protected:
    void choose(const char* name) { app->menus().item(QString::fromLatin1(name))->trigger(); }
};

TEST_F(AppCommands, PreferencesReachEveryWindowWithCountingSuspendedMeanwhile) {
    startApp();
    auto* first = new WatchedWindow();
    auto* second = new WatchedWindow();
    app->prefs->setInteger(QStringLiteral("textsize"), 18);
    app->prefs->setString(QStringLiteral("textfont"), QStringLiteral("DejaVu Sans Mono"));
    app->prefs->setBoolean(QStringLiteral("showinvisibles"), false);
    app->prefs->setBoolean(QStringLiteral("usecolorsyntaxing"), false);
    app->updateAllDocuments();
    for (WatchedWindow* window : {first, second}) {
        EXPECT_EQ(window->editorPreferences().textSize, 18);
        EXPECT_EQ(window->editorPreferences().textFont, QStringLiteral("DejaVu Sans Mono"));
        EXPECT_FALSE(window->editorPreferences().showInvisibles);
        EXPECT_FALSE(window->editorPreferences().useColorSyntaxing);
        EXPECT_EQ(window->countingSuspendedWhileApplying, QList<bool>{true});
        EXPECT_EQ(window->countingSuspendedWhileCounting, QList<bool>{false});
    }
    // A failure while applying does not leave counting suspended.
    first->failApplying = true;
    EXPECT_THROW(app->updateOneWindow(*first), std::runtime_error);
    EXPECT_FALSE(app->dontCountWords);
}

TEST_F(AppCommands, ThePreferencesCommandShowsTheDialogModally) {
    startApp();
    choose("FilePreferences");
    ASSERT_EQ(calls.modalDialogs.size(), 1);
    auto* dialog = qobject_cast<PrefsWindow*>(calls.modalDialogs.first());
    ASSERT_NE(dialog, nullptr);
    // While it is open, the same dialog comes back.
    choose("FilePreferences");
    EXPECT_EQ(calls.modalDialogs.at(1), dialog);
    dialog->pbSave->click();
    flushDeletions();
    choose("FilePreferences");
    EXPECT_NE(calls.modalDialogs.at(2), nullptr);
}

TEST_F(AppCommands, HelpCommandsGoToTheirServices) {
    startApp();
    choose("HelpMarkdownWebsite");
    ASSERT_EQ(calls.openedUrls.size(), 1);
    EXPECT_EQ(calls.openedUrls.first().scheme(), QStringLiteral("https"));
    choose("HelpMarkdownQuickLook");
    EXPECT_EQ(calls.quickReferences, 1);
    choose("HelpCheckforUpdates");
    EXPECT_EQ(calls.updateChecks.last(), false); // shown, not the silent check of the start

    choose("AboutKVXMarkdown");
    EXPECT_EQ(calls.aboutBoxes, 1);
    calls.optionKey = true;
    choose("AboutKVXMarkdown");
    EXPECT_EQ(calls.aboutBoxes, 1);
    EXPECT_EQ(calls.splashScreens, 2); // the start's and this one

    calls.openUrlSucceeds = false;
    choose("HelpMarkdownWebsite");
    EXPECT_EQ(messages.messages(), QStringList{"The Markdown web site could not be opened."});
}

TEST_F(AppCommands, TheStyleGuideOpensWhenItIsThereAndIsReportedMissingOtherwise) {
    startApp();
    // The guide the build set, where the build put it: these tests run from the build's own bin/ folder.
    const QString guide =
        QDir(SpecialFolders::resources()).filePath(QStringLiteral("quorvelmarkupguide.pdf"));
    ASSERT_EQ(QFileInfo(QFileInfo(guide).absolutePath()).fileName(), QStringLiteral("Resources"));
    ASSERT_EQ(bytesOf(guide).left(5), "%PDF-") << guide.toStdString();
    choose("HelpKVXStyleGuide");
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'|').toStdString();
    EXPECT_EQ(calls.openedUrls, QList<QUrl>{QUrl::fromLocalFile(guide)});

    // Gone from there, it is reported missing where it belongs.
    calls.openedUrls.clear();
    const QString aside = guide + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(guide, aside));
    struct PutBackAfter {
        QString from, to;
        ~PutBackAfter() { QFile::rename(from, to); }
    } putBack{aside, guide};
    choose("HelpKVXStyleGuide");
    EXPECT_EQ(messages.messages(), QStringList{"The style guide \"quorvelmarkupguide.pdf\" is missing."});
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.first().explanation,
              QStringLiteral("It belongs in %1.").arg(SpecialFolders::resources()));
    EXPECT_TRUE(calls.openedUrls.isEmpty());
}

TEST_F(AppCommands, TheOpenCommandOpensTheChosenFileAndACancelOpensNothing) {
    startApp();
    choose("FileOpen");
    EXPECT_EQ(app->documentWindows().size(), 1);
    calls.fileToChoose = makeDocument(QStringLiteral("picked.md"));
    choose("FileOpen");
    EXPECT_EQ(app->getFrontmostWindow()->theFile, calls.fileToChoose);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(AppCommands, TheSupportFolderIsMadeWhenMissing) {
    makeApp();
    const QString folder = app->getSupportFolder();
    EXPECT_EQ(folder, QDir(dataHome).filePath(QStringLiteral("Vezuvi Folder")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(app->getSupportFolder(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// The dictionaries come from the resources; only the author's own word list lives in the support folder.
// Where no support folder of the running user's can be had (a program run as root with another user's
// folders, or a file in the data folder's place), spelling is still checked, without that list, and no box
// claims that the dictionaries are missing.
TEST_F(AppCommands, SpellingGetsItsThreeListsAndWithoutASupportFolderTheTwoDictionaries) {
    makeApp();
    app->initSpelling();
    ASSERT_EQ(calls.spellingFiles.size(), 3);
    EXPECT_EQ(QFileInfo(calls.spellingFiles.at(0)).fileName(), QStringLiteral("EnglishUS.txt"));
    EXPECT_EQ(QFileInfo(calls.spellingFiles.at(1)).fileName(), QStringLiteral("EnglishUSdx.txt"));
    EXPECT_EQ(calls.spellingFiles.at(2),
              QDir(dataHome).filePath(QStringLiteral("Vezuvi Folder/userdictionary.txt")));
    EXPECT_TRUE(messages.shown.isEmpty());

    // No support folder can be made where the data folder is a file.
    calls.spellingFiles.clear();
    const QString blocker = folder.filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ScopedEnv blocked("XDG_DATA_HOME", QFile::encodeName(blocker));
    EXPECT_TRUE(app->getSupportFolder().isEmpty());
    app->initSpelling();
    ASSERT_EQ(calls.spellingFiles.size(), 3);
    EXPECT_EQ(QFileInfo(calls.spellingFiles.at(0)).fileName(), QStringLiteral("EnglishUS.txt"));
    EXPECT_EQ(QFileInfo(calls.spellingFiles.at(1)).fileName(), QStringLiteral("EnglishUSdx.txt"));
    EXPECT_EQ(calls.spellingFiles.at(2), QString());
    EXPECT_TRUE(messages.shown.isEmpty());
}

} // namespace
