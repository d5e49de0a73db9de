/*
 * Starts the application under different preferences files and command lines and checks what comes
 * of it: which windows open, their size and editor settings, the messages shown and the outside
 * services asked for. A test puts its preferences file or documents in place first, because
 * startApp is where they are read, then looks at the outcome through app, calls and messages.
 * Where only windows and menus matter, makeApp stands in for startApp and the test opens the
 * windows itself. Tests that start the program repeatedly end each run and clear what was recorded
 * before they judge the next one.
 */
#include "support/AppTestSupport.h"

#include "app/AppPrefs.h"
#include "dialogs/AppVersion.h"
#include "dialogs/PrefsWindow.h"
#include "editor/docWindow.h"
#include "editor/myLabelClass.h"
#include "editor/windowRefClass.h"
#include "prefs/point.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <climits>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace app_test;

namespace {

// Keeps the warnings logged while it lives.
class LogCapture {
public:
    // Qt takes a plain function as its message handler, so the lambda can capture nothing and
    // reaches the object through the static pointer. The pointer is set before the handler is
    // installed, so that the first message already finds an object.
    LogCapture() {
        current = this;
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { current->lines << text; });
    }
    // The handler goes before the pointer: the other way round, a message in between would be
    // appended through null. Since the pointer is shared by the class, only one capture may live
    // at a time.
    ~LogCapture() {
        qInstallMessageHandler(previous);
        current = nullptr;
    }
    // Messages of every type land here, as the handler ignores the type. They are not passed on to
    // the former handler, so a test that wants them seen prints them itself.
    QStringList lines;

private:
    static inline LogCapture* current = nullptr;
    QtMessageHandler previous;
};

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class Startup : public AppTest {};

TEST_F(Startup, AFirstStartPutsTheDefaultsInPlaceAndOpensOneBlankWindow) {
    // Must exist before startApp, or the messages logged while the preferences load would be
    // missed.
    LogCapture log;
    startApp();
    EXPECT_TRUE(log.lines.filter(QStringLiteral("Couldn't load prefs.")).isEmpty())
        << "a missing preferences file is no complaint: " << log.lines.join(u'\n').toStdString();
    // The lists are compared in order, so this fixes the sequence of the keys as well as their
    // names. The key for the window size is not among them: the 600 by 400 below is a fallback,
    // not a stored value.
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
    // The one member is the hidden template itself; a recent file would make it two.
    EXPECT_EQ(app->menus().groupMembers(QStringLiteral("RecentFileItem")).size(), 1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(Startup, AMalformedPreferencesFileCountsAsNoneAndIsNotShown) {
    // The text breaks off inside the closing tag, after the 18 could already have been read. The
    // size of 14 expected below shows that nothing of a half-parsed file is kept.
    writePrefsFile("<?xml version=\"1.0\"?>\n<dictionary><key>textsize</key><integer>18</int");
    LogCapture log;
    startApp();
    // An assertion that stops the test, because first() on the next line needs a list that is not
    // empty.
    ASSERT_FALSE(log.lines.filter(QStringLiteral("Couldn't load prefs.(")).isEmpty());
    EXPECT_NE(log.lines.filter(QStringLiteral("Couldn't load prefs.(")).first(),
              QStringLiteral("Couldn't load prefs.(0 )"));
    EXPECT_EQ(AppPrefs::read(*app->prefs, AppPrefs::textSize), 14);
    EXPECT_EQ(app->documentWindows().size(), 1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(Startup, HandEditedValuesOfTheWrongKindGiveTheDefaults) {
    // Five keys hold a value of the wrong type, while the last one is well formed. That last one
    // proves the file was loaded: update checks are on by default, so their absence below can only
    // come from this file, and the defaults are chosen key by key.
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
    // The size is looked up for each new document, so a changed preference takes effect without a
    // restart.
    EXPECT_EQ(app->NewDocument()->size(), QSize(700, 500));
}

TEST_F(Startup, AbsentKeysReadTheSameEverywhere) {
    // A file that loads but holds none of the editor keys: what a window uses is what the dialog shows.
    writePrefsFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dictionary>\n"
                   "  <key>checkforupdatesonlaunch</key>\n  <boolean>false</boolean>\n</dictionary>");
    startApp();
    const EditorPreferences applied = app->documentWindows().first()->editorPreferences();
    // Compared with the defaults declared in AppPrefs rather than with literals, so that a changed
    // default needs no change here.
    EXPECT_EQ(applied.textSize, AppPrefs::textSize.defaultValue);
    EXPECT_EQ(applied.showInvisibles, AppPrefs::showInvisibles.defaultValue);
    EXPECT_EQ(applied.textFont, QString::fromLatin1(AppPrefs::textFont.defaultValue));
    EXPECT_EQ(applied.useColorSyntaxing, AppPrefs::useColorSyntaxing.defaultValue);
    // Pins the default to true, so the comparisons below ask for a ticked box and a status text
    // that is not empty.
    EXPECT_TRUE(AppPrefs::read(*app->prefs, AppPrefs::liveWordCount));
    // The window counts words exactly when the dialog's box is ticked.
    const PrefsWindow dialog(*app);
    EXPECT_EQ(dialog.cbLiveWordCount->isChecked(), AppPrefs::liveWordCount.defaultValue);
    EXPECT_EQ(!app->documentWindows().first()->status->getText().isEmpty(),
              dialog.cbLiveWordCount->isChecked());
}

TEST_F(Startup, NoBlankDocumentWhenThePreferenceSaysNoThenTheOpenDialog) {
    auto prefs = std::make_unique<prefsClass>(QStringLiteral("quorvelauthorprefs.xml"));
    prefs->setBoolean(QStringLiteral("openblankdocumentonlaunch"), false);
    // Saved before the start, as the program learns of the preference from the file and not from
    // this object.
    ASSERT_TRUE(prefs->savePrefs());

    // Offered a file and cancelled: with no window there is nothing to work in, so the program quits.
    startApp();
    EXPECT_EQ(calls.openDialogs, 1);
    EXPECT_TRUE(app->documentWindows().isEmpty());
    EXPECT_EQ(calls.exits, 1);
    EXPECT_TRUE(calls.updateChecks.isEmpty());
    // The first run ends before its records are replaced, so that nothing it still does on the way
    // out counts for the second: exits stood at 1 and has to be 0 there.
    app.reset();

    // Offered a file and given one.
    calls = ServiceCalls();
    // Set after the records are replaced, which would wipe it, and before the start, which asks
    // for it.
    calls.fileToChoose = makeDocument(QStringLiteral("chosen.md"));
    startApp();
    ASSERT_EQ(app->documentWindows().size(), 1);
    EXPECT_EQ(app->documentWindows().first()->theFile, calls.fileToChoose);
    EXPECT_EQ(calls.exits, 0);
    // Later, File > New always opens a window.
    app->menus().item(QStringLiteral("FileNew"))->trigger();
    // The preference governs the start alone: the chosen document and the new one make two.
    EXPECT_EQ(app->documentWindows().size(), 2);
}

TEST_F(Startup, FilesFromTheCommandLineOpenInsteadOfABlankDocument) {
    const QString first = makeDocument(QStringLiteral("one.md"), "one\r\ntwo\r\n");
    const QString second = makeDocument(QStringLiteral("two.md"));
    // Three names are given but the last leads to no file, so two windows are expected.
    startApp({first, second, QDir(documentsFolder()).filePath(QStringLiteral("missing.md"))});
    const QList<docWindow*> windows = app->documentWindows();
    ASSERT_EQ(windows.size(), 2);
    // The list runs from the file named last to the one named first.
    EXPECT_EQ(windows.at(0)->theFile, second);
    EXPECT_EQ(windows.at(1)->theFile, first);
    EXPECT_EQ(windows.at(1)->documentTitle(), QStringLiteral("one.md"));
    EXPECT_EQ(windows.at(1)->documentText(), QStringLiteral("one\ntwo\n"));
    // The line ends were turned from CRLF into LF on loading, and that must not count as an edit.
    EXPECT_FALSE(windows.at(1)->contentsChanged());
    // No blank document was made and closed again along the way, as that would have used up a
    // number.
    EXPECT_EQ(app->untitledCount, 0);
}

TEST_F(Startup, FilesNamedAtStartThatCannotBeOpenedAreSaidOnScreen) {
    const QDir documents(documentsFolder());
    // A name in another encoding than UTF-8 reaches the program as the arguments decode it.
    const QByteArray latin1Name = QFile::encodeName(documents.path()) + "/caf\xe9.md";
    // Each path comes from a function, so that its file is made only when its row runs; a row that
    // is skipped leaves nothing on the disk.
    const struct {
        const char* name;
        std::function<QString()> make; // the path as the program is given it
        QString shownName;
        QString explanation; // a piece of it
    } cases[] = {
        {"a missing file", [&] { return documents.filePath(QStringLiteral("missing.md")); },
         QStringLiteral("missing.md"), QStringLiteral("There is no such file.")},
        {"a name that is not UTF-8",
         [&] {
             // Opened with the system call, because a QString cannot carry the lone byte E9 to
             // QFile unchanged.
             const int fd = ::open(latin1Name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
             // EXPECT and not ASSERT, here and in the rows below: ASSERT returns without a value,
             // which a lambda that gives back a QString does not allow.
             EXPECT_GE(fd, 0);
             EXPECT_EQ(::write(fd, "text\n", 5), 5);
             ::close(fd);
             // The byte E9 followed by a full stop is not valid UTF-8, so decoding puts U+FFFD in
             // its place. The resulting path no longer leads to the file, which is how the program
             // gets to see it.
             return QFile::decodeName(latin1Name);
         },
         QStringLiteral("caf\uFFFD.md"), QStringLiteral("Its name is not UTF-8 text")},
        {"a folder",
         [&] {
             documents.mkpath(QStringLiteral("chapter.md"));
             return documents.filePath(QStringLiteral("chapter.md"));
         },
         QStringLiteral("chapter.md"), QStringLiteral("It is a folder, not a file.")},
        {"a pipe",
         [&] {
             const QString pipe = documents.filePath(QStringLiteral("pipe.md"));
             // Nobody writes to this pipe, so a plain open for reading would wait forever. The
             // kind of file has to be found out before it is opened, or the test hangs here.
             EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
             return pipe;
         },
         QStringLiteral("pipe.md"), QStringLiteral("It is not a regular file.")},
        {"a file that may not be read",
         [&] {
             const QString locked = makeDocument(QStringLiteral("locked.md"));
             QFile::setPermissions(locked, QFileDevice::WriteOwner);
             return locked;
         },
         QStringLiteral("locked.md"),
         QStringLiteral(
             "You have no permission to read it (it is in the folder \"%1\"). Ask the file's owner")
             .arg(documents.path())},
        {"a file in a folder that may not be opened",
         [&] {
             documents.mkpath(QStringLiteral("closed"));
             const QString inside = makeDocument(QStringLiteral("closed/inside.md"));
             // Closed only after the file is inside. Without the execute permission nothing in the
             // folder can be reached, even though the file itself may be read.
             QFile::setPermissions(documents.filePath(QStringLiteral("closed")), QFileDevice::WriteOwner);
             return inside;
         },
         QStringLiteral("inside.md"),
         QStringLiteral("You have no permission to open the folder \"%1\", which holds it.")
             .arg(documents.filePath(QStringLiteral("closed")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's name decides: the two rows about permissions are known by the words "may not
        // be", so a new row of that kind needs them in its name too.
        if (QByteArrayView(c.name).contains("may not be") && ::geteuid() == 0) {
            // Printed by hand, since GTEST_SKIP would leave the whole test and not just this row.
            std::cout << "[  SKIPPED ] " << c.name << ": nothing is out of reach of the superuser\n";
            continue;
        }
        // The messages outlast a run, so they are cleared for the count of one below to mean this
        // row alone.
        messages.shown.clear();
        startApp({c.make()});
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.first().message,
                  QStringLiteral("The document \"%1\" could not be opened.").arg(c.shownName));
        EXPECT_TRUE(messages.shown.first().explanation.contains(c.explanation))
            << messages.shown.first().explanation.toStdString();
        EXPECT_EQ(messages.shown.first().icon, MessageBoxRequest::Icon::Warning);
        // The author still has a window to work in, and nothing that failed became recent.
        ASSERT_EQ(app->documentWindows().size(), 1);
        // A window without a file is the blank document, not a failed one left open under its
        // name.
        EXPECT_TRUE(app->documentWindows().first()->theFile.isEmpty());
        EXPECT_TRUE(app->recentFiles.isEmpty());
        quitAndEnd();
    }
    // The folder needs its execute permission back before its contents can be removed. If its row
    // was skipped there is no such folder, and the call merely fails.
    QFile::setPermissions(documents.filePath(QStringLiteral("closed")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The temporary folder cannot name it to remove it.
    ::unlink(latin1Name.constData());
}

TEST_F(Startup, PreferencesThatCannotBeRightStartWithTheDefaultsAndTheFileIsLeftAsItIs) {
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // A file past the size limit: whatever it holds, it is not read.
    QByteArray padded = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dictionary>\n"
                        "  <key>textsize</key>\n  <integer>18</integer>\n<!-- ";
    // The filler alone is as long as the limit, so with the XML around it the file is past it
    // whatever the limit is. The text size of 18 stands ahead of the filler, so a reader that took
    // in only the beginning would be found out.
    padded += QByteArray(prefsClass::maxFileSize, 'x');
    padded += " -->\n</dictionary>\n";
    // leftUnread tells whether the program is to refuse the file as a whole. It decides the text
    // size expected, 14 or 18, and whether a message is due.
    const struct {
        const char* name;
        std::function<void()> make;
        bool leftUnread;
    } cases[] = {
        {"a window of 30000 by 30000",
         [] {
             prefsClass prefs(QStringLiteral("quorvelauthorprefs.xml"));
             prefs.setPoint(QStringLiteral("defaultwindowsize"), std::make_shared<point>(30000, 30000));
             prefs.setInteger(QStringLiteral("textsize"), 18);
             // Here ASSERT is possible, as the lambda returns nothing; a failure leaves the lambda
             // only, and the loop goes on with the row.
             ASSERT_TRUE(prefs.savePrefs());
         },
         false},
        {"a window of the largest integer",
         [] {
             prefsClass prefs(QStringLiteral("quorvelauthorprefs.xml"));
             // With the largest int, adding so much as a frame's width to the size would overflow,
             // so it has to be limited before any sum is done with it.
             prefs.setPoint(QStringLiteral("defaultwindowsize"), std::make_shared<point>(INT_MAX, INT_MAX));
             prefs.setInteger(QStringLiteral("textsize"), 18);
             ASSERT_TRUE(prefs.savePrefs());
         },
         false},
        {"a link to /dev/zero", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), prefsPath())); },
         true},
        {"a link to /dev/urandom",
         [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/urandom"), prefsPath())); }, true},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(prefsPath()).constData(), 0600), 0); }, true},
        {"a file past the limit", [&] { writePrefsFile(padded); }, true},
    };
    // The two devices never come to an end and the pipe has no writer, so a program that tried to
    // read them through would hang rather than fail an expectation.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away what the row before left, since neither a link nor a pipe can be made over an
        // existing name. For a link this removes the link and not the device it points to.
        QFile::remove(prefsPath());
        messages.shown.clear();
        c.make();
        const QFileInfo before(prefsPath());
        startApp();
        ASSERT_EQ(app->documentWindows().size(), 1);
        docWindow* window = app->documentWindows().first();
        EXPECT_LE(window->width(), screen.width());
        EXPECT_LE(window->height(), screen.height());
        // The frame counts too: a window whose contents just fit could still have its title bar or
        // border off the screen.
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(window->frameGeometry()));
        // The oversized window is cut down on its own; the text size of 18 from the same file
        // still applies.
        EXPECT_EQ(window->editorPreferences().textSize, c.leftUnread ? 14 : 18);
        if (c.leftUnread) {
            // Said once, though the lists are written at every opening and closing.
            app->OpenDocument(makeDocument(QStringLiteral("notes.md")));
            app->windowOf(QDir(documentsFolder()).filePath(QStringLiteral("notes.md")))->close();
            flushDeletions();
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(
                messages.shown.first().message,
                QStringLiteral("Your preferences file was not read. The program starts with its default "
                               "settings."));
            // One sentence on what stands in the way, then one on what becomes of the file.
            const QString explanation = messages.shown.first().explanation;
            EXPECT_TRUE(explanation.startsWith(QStringLiteral("The file \"%1\" is ").arg(prefsPath())))
                << explanation.toStdString();
            // Two full stops in a row would mean that the reason already ended in one before the
            // closing sentence, which brings its own, was joined to it.
            EXPECT_FALSE(explanation.contains(QStringLiteral(".."))) << explanation.toStdString();
            EXPECT_TRUE(explanation.endsWith(QStringLiteral(
                ". It is left as it is, and nothing is saved into it while the program runs.")))
                << explanation.toStdString();
        } else {
            EXPECT_TRUE(messages.shown.isEmpty());
        }
        quitAndEnd();
        const QFileInfo after(prefsPath());
        if (c.leftUnread) {
            EXPECT_EQ(after.isSymLink(), before.isSymLink());
            EXPECT_EQ(after.symLinkTarget(), before.symLinkTarget());
            EXPECT_EQ(after.size(), before.size());
            EXPECT_EQ(after.lastModified(), before.lastModified());
        } else {
            // The window's real size is what the preferences keep from now on.
            EXPECT_TRUE(after.isFile());
        }
    }
}

TEST_F(Startup, UntitledWindowsAreNumberedForTheWholeRun) {
    // Makes the program without the blank window of a normal start, which would have taken number
    // 1.
    makeApp();
    docWindow* first = app->NewDocument();
    docWindow* second = app->NewDocument();
    app->NewDocument();
    EXPECT_EQ(first->documentTitle(), QStringLiteral("Untitled 1"));
    EXPECT_EQ(second->documentTitle(), QStringLiteral("Untitled 2"));
    first->close();
    second->close();
    // Numbers are not given out again: three were used, and although closing two leaves only
    // "Untitled 3" open, the next is 4 and not 1.
    EXPECT_EQ(app->NewDocument()->documentTitle(), QStringLiteral("Untitled 4"));
}

TEST_F(Startup, TheWindowMenuListsTheWindowsInTheOrderTheyWereMade) {
    makeApp();
    docWindow* first = app->NewDocument();
    docWindow* second = app->NewDocument();
    docWindow* third = app->NewDocument();
    // Reads the menu from the third window's own menu bar, at each call anew, so that window has
    // to stay open throughout the test.
    const auto captions = [&] {
        QStringList texts;
        const QList<QAction*> items =
            third->menuBar()->findChild<QMenu*>(QStringLiteral("WindowMenu"))->actions();
        for (QAction* item : items)
            texts << item->text();
        return texts;
    };
    // The first entry is the hidden template, which actions() lists along with the visible ones.
    EXPECT_EQ(captions(), (QStringList{"Untitled", "Untitled 1", "Untitled 2", "Untitled 3"}));
    second->close();
    // Pending deletions are carried out first, so that the closed window's entry is gone when the
    // menu is read again.
    flushDeletions();
    EXPECT_EQ(captions(), (QStringList{"Untitled", "Untitled 1", "Untitled 3"}));
    // Removing the entry in the middle must not shift the others: the first window's entry still
    // leads to the first window.
    EXPECT_EQ(first->windowMenuRef->window(), first);
}

TEST_F(Startup, TheBuildDateIsTheOneTheInformationWindowsShow) {
    EXPECT_EQ(App::BuildDate(), buildDate());
    // A build cannot be later than the run that tests it, so a date in the future would mean it
    // was read wrongly.
    EXPECT_LE(App::BuildDate(), QDateTime::currentDateTime());
}

} // namespace
