#include "support/AppTestSupport.h"

#include "app/AppPrefs.h"
#include "dialogs/AppVersion.h"
#include "editor/windowRefClass.h"
#include "prefs/point.h"

#include <QMenu>
#include <QMenuBar>

using namespace app_test;

namespace {

// Keeps the warnings logged while it lives.
class LogCapture {
public:
    LogCapture() {
        current = this;
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { current->lines << text; });
    }
    ~LogCapture() {
        qInstallMessageHandler(previous);
        current = nullptr;
    }
    QStringList lines;

private:
    static inline LogCapture* current = nullptr;
    QtMessageHandler previous;
};

class Startup : public AppTest {};

TEST_F(Startup, AFirstStartPutsTheDefaultsInPlaceAndOpensOneBlankWindow) {
    LogCapture log;
    startApp();
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Couldn't load prefs.(0 )")))
        << log.lines.join(u'\n').toStdString();
    EXPECT_EQ(app->prefs->getPrefList(), (QStringList{"showinvisibles", "textfont", "textsize",
                                                      "livewordcount", "checkforupdatesonlaunch"}));
    EXPECT_EQ(calls.splashScreens, 1);
    EXPECT_EQ(calls.updateChecks, QList<bool>{true}); // hidden, at start-up

    ASSERT_EQ(app->documentWindows().size(), 1);
    docWindow* window = app->documentWindows().first();
    EXPECT_EQ(window->documentTitle(), QStringLiteral("Untitled 1"));
    EXPECT_EQ(window->size(), QSize(600, 400));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->editorPreferences().showInvisibles);
    EXPECT_EQ(window->editorPreferences().textFont, QStringLiteral("Monaco"));
    EXPECT_EQ(window->editorPreferences().textSize, 14);
    EXPECT_FALSE(app->launching);

    // The hidden templates and an empty Open Recent submenu.
    EXPECT_FALSE(app->menus().item(QStringLiteral("WindowMenuItem"), 0)->isVisible());
    EXPECT_FALSE(app->menus().item(QStringLiteral("RecentFileItem"), 0)->isVisible());
    EXPECT_EQ(app->menus().groupMembers(QStringLiteral("RecentFileItem")).size(), 1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(Startup, AMalformedPreferencesFileCountsAsNoneAndIsNotShown) {
    writePrefsFile("<?xml version=\"1.0\"?>\n<dictionary><key>textsize</key><integer>18</int");
    LogCapture log;
    startApp();
    ASSERT_FALSE(log.lines.filter(QStringLiteral("Couldn't load prefs.(")).isEmpty());
    EXPECT_NE(log.lines.filter(QStringLiteral("Couldn't load prefs.(")).first(),
              QStringLiteral("Couldn't load prefs.(0 )"));
    EXPECT_EQ(AppPrefs::read(*app->prefs, AppPrefs::textSize), 14);
    EXPECT_EQ(app->documentWindows().size(), 1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(Startup, HandEditedValuesOfTheWrongKindGiveTheDefaults) {
    writePrefsFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<dictionary>\n"
                   "  <key>defaultwindowsize</key>\n  <string>huge</string>\n"
                   "  <key>textsize</key>\n  <string>large</string>\n"
                   "  <key>showinvisibles</key>\n  <integer>7</integer>\n"
                   "  <key>recentfiles</key>\n  <string>not a list</string>\n"
                   "  <key>openfilelist</key>\n  <boolean>true</boolean>\n"
                   "  <key>checkforupdatesonlaunch</key>\n  <boolean>false</boolean>\n"
                   "</dictionary>");
    startApp();
    ASSERT_EQ(app->documentWindows().size(), 1);
    docWindow* window = app->documentWindows().first();
    EXPECT_EQ(window->size(), QSize(600, 400));
    EXPECT_EQ(window->editorPreferences().textSize, 14);
    EXPECT_TRUE(app->recentFiles.isEmpty());
    EXPECT_TRUE(calls.updateChecks.isEmpty());

    // A point that holds no size is no size either.
    app->prefs->setPoint(QStringLiteral("defaultwindowsize"), std::make_shared<point>(0, -3));
    EXPECT_EQ(app->NewDocument()->size(), QSize(600, 400));
    app->prefs->setPoint(QStringLiteral("defaultwindowsize"), std::make_shared<point>(700, 500));
    EXPECT_EQ(app->NewDocument()->size(), QSize(700, 500));
}

TEST_F(Startup, AbsentKeysReadTheSameEverywhere) {
    // A file that loads but holds none of the editor keys: what a window uses is what the dialog shows.
    writePrefsFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dictionary>\n"
                   "  <key>checkforupdatesonlaunch</key>\n  <boolean>false</boolean>\n</dictionary>");
    startApp();
    const EditorPreferences applied = app->documentWindows().first()->editorPreferences();
    EXPECT_EQ(applied.textSize, AppPrefs::textSize.defaultValue);
    EXPECT_EQ(applied.showInvisibles, AppPrefs::showInvisibles.defaultValue);
    EXPECT_EQ(applied.textFont, QString::fromLatin1(AppPrefs::textFont.defaultValue));
    EXPECT_EQ(applied.useColorSyntaxing, AppPrefs::useColorSyntaxing.defaultValue);
    EXPECT_TRUE(AppPrefs::read(*app->prefs, AppPrefs::liveWordCount));
}

TEST_F(Startup, NoBlankDocumentWhenThePreferenceSaysNoThenTheOpenDialog) {
    auto prefs = std::make_unique<prefsClass>(QStringLiteral("quorvelauthorprefs.xml"));
    prefs->setBoolean(QStringLiteral("openblankdocumentonlaunch"), false);
    ASSERT_TRUE(prefs->savePrefs());

    // Offered a file and cancelled: with no window there is nothing to work in, so the program quits.
    startApp();
    EXPECT_EQ(calls.openDialogs, 1);
    EXPECT_TRUE(app->documentWindows().isEmpty());
    EXPECT_EQ(calls.exits, 1);
    EXPECT_TRUE(calls.updateChecks.isEmpty());
    app.reset();

    // Offered a file and given one.
    calls = ServiceCalls();
    calls.fileToChoose = makeDocument(QStringLiteral("chosen.md"));
    startApp();
    ASSERT_EQ(app->documentWindows().size(), 1);
    EXPECT_EQ(app->documentWindows().first()->theFile, calls.fileToChoose);
    EXPECT_EQ(calls.exits, 0);
    // Later, File > New always opens a window.
    app->menus().item(QStringLiteral("FileNew"))->trigger();
    EXPECT_EQ(app->documentWindows().size(), 2);
}

TEST_F(Startup, FilesFromTheCommandLineOpenInsteadOfABlankDocument) {
    const QString first = makeDocument(QStringLiteral("one.md"), "one\r\ntwo\r\n");
    const QString second = makeDocument(QStringLiteral("two.md"));
    startApp({first, second, QDir(documentsFolder()).filePath(QStringLiteral("missing.md"))});
    const QList<docWindow*> windows = app->documentWindows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows.at(0)->theFile, second);
    EXPECT_EQ(windows.at(1)->theFile, first);
    EXPECT_EQ(windows.at(1)->documentTitle(), QStringLiteral("one.md"));
    EXPECT_EQ(windows.at(1)->documentText(), QStringLiteral("one\ntwo\n"));
    EXPECT_FALSE(windows.at(1)->contentsChanged());
    EXPECT_EQ(app->untitledCount, 0);
}

TEST_F(Startup, UntitledWindowsAreNumberedForTheWholeRun) {
    makeApp();
    docWindow* first = app->NewDocument();
    docWindow* second = app->NewDocument();
    app->NewDocument();
    EXPECT_EQ(first->documentTitle(), QStringLiteral("Untitled 1"));
    EXPECT_EQ(second->documentTitle(), QStringLiteral("Untitled 2"));
    first->close();
    second->close();
    EXPECT_EQ(app->NewDocument()->documentTitle(), QStringLiteral("Untitled 4"));
}

TEST_F(Startup, TheWindowMenuListsTheWindowsInTheOrderTheyWereMade) {
    makeApp();
    docWindow* first = app->NewDocument();
    docWindow* second = app->NewDocument();
    docWindow* third = app->NewDocument();
    const auto captions = [&] {
        QStringList texts;
        const QList<QAction*> items =
            third->menuBar()->findChild<QMenu*>(QStringLiteral("WindowMenu"))->actions();
        for (QAction* item : items)
            texts << item->text();
        return texts;
    };
    EXPECT_EQ(captions(), (QStringList{"Untitled", "Untitled 1", "Untitled 2", "Untitled 3"}));
    second->close();
    flushDeletions();
    EXPECT_EQ(captions(), (QStringList{"Untitled", "Untitled 1", "Untitled 3"}));
    EXPECT_EQ(first->windowMenuRef->window(), first);
}

TEST_F(Startup, TheBuildDateIsTheOneTheInformationWindowsShow) {
    EXPECT_EQ(App::BuildDate(), buildDate());
    EXPECT_LE(App::BuildDate(), QDateTime::currentDateTime());
}

} // namespace
