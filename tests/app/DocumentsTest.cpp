/*
 * Runs a whole application object through opening, saving, closing and quitting, and compares
 * three views of the result: the lists in memory, the menu captions and the preferences file on
 * disk. A test lays out its files with makeDocument, sometimes writes a preferences file by hand,
 * and then calls startApp. Ending that run and calling startApp again plays the next launch, which
 * reads what the earlier run stored. The message and exit records belong to the fixture and
 * outlive the application object, so counts carry over from one run to the next unless a test
 * clears them.
 */
#include "support/AppTestSupport.h"
#include "support/CountingMimeData.h"

#include "app/AppPrefs.h"
#include "app/vorlLibrary.h"

#include "editor/ftcMarkdown.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace app_test;

namespace {

// A window that refuses to close, as one does when the author cancels its save question.
class StubbornWindow : public docWindow {
public:
    // True from the start, so the first quit is refused; setting it to false lets the same window
    // go at the next attempt.
    bool refuse = true;

protected:
    bool mayClose() override { return !refuse; }
};

// Adds readers that bring the recent list to plain paths or captions, so that memory, menu and
// disk can be checked against the same file names.
class Documents : public AppTest {
protected:
    // The application holds its entries in an encoded form, which fromString turns back into
    // paths. Entries whose file is gone are included, and that is how a test tells an entry that
    // is kept from one that is shown.
    QStringList recentPaths() const {
        QStringList paths;
        for (const QString& entry : std::as_const(app->recentFiles))
            paths << vorlLibrary::fromString(entry);
        return paths;
    }
    // Returns the captions in group order and leaves out index 0, the template item that is part
    // of the bar's definition and names no file. Captions come as the menu holds them, so Q&A.md
    // is returned as Q&&A.md.
    QStringList recentMenu() const {
        QStringList captions;
        for (QAction* item : app->menus().groupMembers(QStringLiteral("RecentFileItem"))) {
            if (MenuBar1::index(item) > 0)
                captions << item->text();
        }
        return captions;
    }
    // Returns decoded copies, so a caller may pass preferences that live for one expression, as in
    // stored(*storedPrefs(), "recentfiles"). The result keeps the stored order, which the tests
    // compare too.
    QStringList stored(const prefsClass& prefs, const char* key) const {
        QStringList paths;
        const PrefTextArray entries = prefs.getArray(QString::fromLatin1(key), std::make_shared<QStringList>());
        for (const QString& entry : std::as_const(*entries))
            paths << vorlLibrary::fromString(entry);
        return paths;
    }
};

// Eleven files overflow the list by one: file1.md drops out, and file11.md down to file2.md stay.
TEST_F(Documents, TheRecentListKeepsTheTenNewestNewestFirst) {
    startApp();
    QStringList files;
    for (int i = 1; i <= 11; ++i) {
        files << makeDocument(QStringLiteral("file%1.md").arg(i));
        app->OpenDocument(files.last());
    }
    QStringList expected;
    // The files list counts from zero, so file i is at i - 1: the loop begins with files.at(10),
    // which is file11.md, and ends with files.at(1), which is file2.md.
    for (int i = 11; i >= 2; --i)
        expected << files.at(i - 1);
    EXPECT_EQ(recentPaths(), expected);
    EXPECT_EQ(recentMenu().first(), QStringLiteral("file11.md"));
    EXPECT_EQ(recentMenu().size(), 10);

    // Opening a file of the list again (after its window closed) moves it to the front; the list keeps its
    // size.
    app->windowOf(files.at(4))->close();
    // Works as a fresh opening only because the window was closed first. A file that still has a
    // window is just brought to the front, and the recent list stays as it was.
    app->OpenDocument(files.at(4));
    EXPECT_EQ(recentPaths().first(), files.at(4));
    // Size and count belong together: a second entry for file5.md would give either eleven entries
    // or ten with file2.md pushed out.
    EXPECT_EQ(recentPaths().size(), 10);
    EXPECT_EQ(recentPaths().count(files.at(4)), 1);
}

// Tries three ways to reach a file that already has a window: another spelling of the path, a hard
// link and the recent menu. Each must give back the same window, add none and leave the recent
// order alone.
TEST_F(Documents, AnOpenFileComesToTheFrontInsteadOfOpeningTwice) {
    startApp();
    const QString file = makeDocument(QStringLiteral("article.md"));
    const QString other = makeDocument(QStringLiteral("other.md"));
    docWindow* window = app->OpenDocument(file);
    app->OpenDocument(other);
    // Here other.md stands before article.md. The order must still be this after article.md is
    // raised, which shows that raising a window does not count as opening its file.
    const QStringList recentBefore = recentPaths();

    // The same file under another spelling of its path.
    const QString roundabout = QDir(documentsFolder()).filePath(QStringLiteral("../documents/./article.md"));
    EXPECT_EQ(app->OpenDocument(roundabout), window);
    EXPECT_EQ(app->getFrontmostWindow(), window);
    // The untitled window that startApp opens, plus one window for each of the two files.
    EXPECT_EQ(app->documentWindows().size(), 3);
    EXPECT_EQ(recentPaths(), recentBefore);

    // A second name of the file (a hard link in another folder) is the same document.
    const QString published = QDir(documentsFolder()).filePath(QStringLiteral("published/article.md"));
    // link() does not create folders, so the one that holds the second name has to exist first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(published).absolutePath()));
    // Both names lead to the same file, yet their cleaned paths differ. Comparing path strings
    // cannot match them; the identity of the file itself has to be compared. encodeName gives the
    // bytes that the system call expects.
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(published).constData()), 0);
    // Puts the other window in front, as article.md would otherwise be there already and the check
    // on the front window could not fail.
    app->windowActivated(app->windowOf(other));
    EXPECT_EQ(app->OpenDocument(published), window);
    EXPECT_EQ(app->getFrontmostWindow(), window);
    EXPECT_EQ(app->documentWindows().size(), 3);

    // From the recent-files menu too.
    app->windowActivated(app->windowOf(other));
    QAction* item = nullptr;
    // The caption equals the file name here because article.md has no ampersand that would be
    // doubled.
    for (QAction* member : app->menus().groupMembers(QStringLiteral("RecentFileItem"))) {
        if (member->text() == QStringLiteral("article.md"))
            item = member;
    }
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(app->getFrontmostWindow(), window);
    EXPECT_EQ(recentPaths(), recentBefore);
}

// Needs a file system that tells letter case apart. On one that does not, the second makeDocument
// would write over the first file, and both names would lead to one document.
TEST_F(Documents, NamesThatDifferInLetterCaseAreTwoFilesHere) {
    startApp();
    const QString lower = makeDocument(QStringLiteral("notes.md"), "lower");
    const QString upper = makeDocument(QStringLiteral("Notes.md"), "upper");
    docWindow* first = app->OpenDocument(lower);
    docWindow* second = app->OpenDocument(upper);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Different windows alone would not show which file was read, so the text of the second is
    // checked as well.
    EXPECT_EQ(second->documentText(), QStringLiteral("upper"));
    EXPECT_EQ(recentPaths(), (QStringList{upper, lower}));
}

TEST_F(Documents, ARecentItemOpensItsFile) {
    startApp();
    const QString file = makeDocument(QStringLiteral("Q&A.md"));
    app->OpenDocument(file);
    app->windowOf(file)->close();
    // A single ampersand in a Qt caption marks an access key, so the menu doubles it. The document
    // title further down is no caption and keeps the plain name.
    ASSERT_EQ(recentMenu(), QStringList{"Q&&A.md"});
    // The group holds the template item and the item of the one file opened so far, so the last
    // member is that file's.
    QAction* item = app->menus().groupMembers(QStringLiteral("RecentFileItem")).last();
    item->trigger();
    flushDeletions();
    ASSERT_NE(app->windowOf(file), nullptr);
    EXPECT_EQ(app->windowOf(file)->documentTitle(), QStringLiteral("Q&A.md"));
    EXPECT_EQ(app->windowOf(file)->windowMenuRef->text(), QStringLiteral("Q&&A.md"));
}

TEST_F(Documents, AStoredRecentListIsCappedAndMissingFilesAreKeptButNotShown) {
    // Written before the application starts, so that startApp meets the list as if an earlier run
    // had left it.
    auto prefs = std::make_unique<prefsClass>(QStringLiteral("quorvelauthorprefs.xml"));
    auto list = std::make_shared<QStringList>();
    QStringList files;
    for (int i = 1; i <= 15; ++i) {
        files << makeDocument(QStringLiteral("stored%1.md").arg(i));
        *list << vorlLibrary::asString(files.last());
    }
    prefs->setArray(QStringLiteral("recentfiles"), list);
    ASSERT_TRUE(prefs->savePrefs());
    // files.at(1) is stored2.md, which lies within the first ten. Removing one past the cap would
    // not touch the menu at all.
    ASSERT_TRUE(QFile::remove(files.at(1)));

    startApp();
    // The cap counts entries, whether their files exist or not. Fifteen stored entries become
    // stored1.md to stored10.md, and the menu shows nine of these because stored2.md is gone.
    EXPECT_EQ(recentPaths(), files.mid(0, 10));
    EXPECT_EQ(recentMenu().size(), 9);
    EXPECT_FALSE(recentMenu().contains(QStringLiteral("stored2.md")));
    // A new file takes the first place and the last entry, stored10.md, falls off. The hidden
    // stored2.md keeps its place, as the stored list confirms after the quit.
    app->OpenDocument(makeDocument(QStringLiteral("new.md")));
    EXPECT_EQ(recentPaths().size(), 10);

    quitAndEnd();
    EXPECT_TRUE(stored(*storedPrefs(), "recentfiles").contains(files.at(1)));
}

TEST_F(Documents, AFileThatCannotBeReadGivesAMessageAndNoWindow) {
    startApp();
    // A folder with a document's name does exist, so a test for existence alone would let it
    // through; the application has to look at what kind of thing it is.
    const QString folderPath = QDir(documentsFolder()).filePath(QStringLiteral("chapter.md"));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    const int before = int(app->documentWindows().size());
    EXPECT_EQ(app->OpenDocument(folderPath), nullptr);
    EXPECT_EQ(app->documentWindows().size(), before);
    // ASSERT and not EXPECT, because first() must not be called on an empty list.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().message,
              QStringLiteral("The document \"chapter.md\" could not be opened."));
    EXPECT_EQ(messages.shown.first().explanation, QStringLiteral("It is a folder, not a file."));
    EXPECT_TRUE(app->recentFiles.isEmpty());
    // The window group has one template item plus an item per window. If a window had been
    // registered before the reading failed, its item would be left over and the sum would be one
    // too high.
    EXPECT_EQ(app->menus().groupMembers(QStringLiteral("WindowMenuItem")).size(), 1 + before);

    // A missing file opens nothing and says so; no file at all says nothing.
    EXPECT_EQ(app->OpenDocument(QDir(documentsFolder()).filePath(QStringLiteral("gone.md"))), nullptr);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown.last().message, QStringLiteral("The document \"gone.md\" could not be opened."));
    EXPECT_EQ(messages.shown.last().explanation, QStringLiteral("There is no such file."));
    EXPECT_EQ(app->OpenDocument(QString()), nullptr);
    EXPECT_EQ(messages.shown.size(), 2);
}

TEST_F(Documents, ARecentFileThatIsGoneOrNoLongerAFileIsSaidAndTakenOutOfTheList) {
    // A case has a name, a change made to the file while the application runs, and the explanation
    // expected afterwards. The name also serves as the file name, so the last case works on "now a
    // pipe.md".
    const struct {
        const char* name;
        std::function<void(const QString&)> change;
        QString explanation;
    } cases[] = {
        {"renamed",
         [](const QString& file) { ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".old"))); },
         QStringLiteral("It was moved, renamed or deleted. It is taken out of the recent files.")},
        {"deleted", [](const QString& file) { ASSERT_TRUE(QFile::remove(file)); },
         QStringLiteral("It was moved, renamed or deleted. It is taken out of the recent files.")},
        {"now a folder",
         [](const QString& file) {
             // The ASSERT macros need a function that returns void. On failure they leave this
             // lambda and not the test, so the loop below would go on with its own checks.
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QDir().mkpath(file));
         },
         QStringLiteral("It is no longer a file that can be opened as a document. It is taken out of the "
                        "recent files.")},
        {"now a pipe",
         [](const QString& file) {
             ASSERT_TRUE(QFile::remove(file));
             // Opening a pipe for reading waits until something writes to it. The kind of file has
             // to be known before it is opened, or the test would hang here instead of failing.
             ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
         },
         QStringLiteral("It is no longer a file that can be opened as a document. It is taken out of the "
                        "recent files.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the next case would find the preferences of the one before, reopen its
        // files and begin with entries in the recent list.
        QFile::remove(prefsPath());
        startApp();
        const QString kept = makeDocument(QStringLiteral("kept.md"));
        const QString file = makeDocument(QStringLiteral("%1.md").arg(QString::fromLatin1(c.name)));
        app->OpenDocument(kept);
        app->OpenDocument(file);
        // While the file had a window, its menu item would raise that window and the changed file
        // would not be looked at.
        app->windowOf(file)->close();
        flushDeletions();
        ASSERT_EQ(recentMenu().first(), QFileInfo(file).fileName());
        const qsizetype windows = app->documentWindows().size();
        messages.shown.clear();

        c.change(file);
        // Position 0 is the template item and position 1 the newest file, which is the one just
        // changed.
        app->menus().groupMembers(QStringLiteral("RecentFileItem")).at(1)->trigger();
        flushDeletions();
        EXPECT_EQ(app->documentWindows().size(), windows);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.first().message,
                  QStringLiteral("The document \"%1\" could not be opened.").arg(QFileInfo(file).fileName()));
        EXPECT_EQ(messages.shown.first().explanation, c.explanation);
        EXPECT_EQ(recentPaths(), QStringList{kept});
        EXPECT_EQ(recentMenu(), QStringList{QStringLiteral("kept.md")});
        // At once on disk too, as every change of the list is.
        EXPECT_EQ(stored(*storedPrefs(), "recentfiles"), QStringList{kept});
        quitAndEnd();
        // Clears away what a case leaves behind, such as a folder or a pipe with a document's
        // name, and then puts the empty folder back for the next one.
        QDir(documentsFolder()).removeRecursively();
        QDir().mkpath(documentsFolder());
    }
}

TEST_F(Documents, TheRecentListKeepsNoEntryThatIsNoRegularFile) {
    const QString folderPath = QDir(documentsFolder()).filePath(QStringLiteral("folder.md"));
    const QString pipe = QDir(documentsFolder()).filePath(QStringLiteral("pipe.md"));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString text = makeDocument(QStringLiteral("text.md"));
    const QString gone = makeDocument(QStringLiteral("gone.md"));
    auto prefs = std::make_unique<prefsClass>(QStringLiteral("quorvelauthorprefs.xml"));
    auto list = std::make_shared<QStringList>();
    // A device, a folder and a pipe are mixed with the two names that are to stay. Their order,
    // text.md before gone.md, must survive when the others are dropped.
    for (const QString& file : {QStringLiteral("/dev/zero"), folderPath, text, pipe, gone})
        *list << vorlLibrary::asString(file);
    prefs->setArray(QStringLiteral("recentfiles"), list);
    ASSERT_TRUE(prefs->savePrefs());
    // Removed after the list is written and before the start, so the application meets a stored
    // entry with no file behind it.
    ASSERT_TRUE(QFile::remove(gone));

    startApp();
    // A missing file may come back (a disk not mounted now) and stays, unseen.
    EXPECT_EQ(recentPaths(), (QStringList{text, gone}));
    EXPECT_EQ(recentMenu(), QStringList{QStringLiteral("text.md")});
    // Nor can one become recent by being named.
    app->addRecentFile(QStringLiteral("/dev/zero"));
    app->addRecentFile(pipe);
    app->addRecentFile(folderPath);
    // The same two entries in the same order: the three refused names neither got in nor pushed
    // anything out.
    EXPECT_EQ(recentPaths(), (QStringList{text, gone}));
}

TEST_F(Documents, QuitStoresTheOpenFilesFrontmostFirstAndTheNextStartReopensThem) {
    startApp();
    const QString back = makeDocument(QStringLiteral("back.md"));
    const QString front = makeDocument(QStringLiteral("front.md"));
    app->OpenDocument(back);
    // An untitled document has no path to store. It is left out of the open list, and the next
    // start brings back two windows.
    app->NewDocument();
    app->OpenDocument(front);
    const QStringList recentBefore = recentPaths();
    quitAndEnd();
    EXPECT_EQ(calls.exits, 1);
    std::unique_ptr<prefsClass> written = storedPrefs();
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(stored(*written, "openfilelist"), (QStringList{front, back}));

    startApp();
    // The windows come front to back, the order in which the paths were stored, so matching
    // positions mean that the stacking is restored too.
    const QList<docWindow*> reopened = app->documentWindows();
    ASSERT_EQ(reopened.size(), 2);
    EXPECT_EQ(reopened.at(0)->theFile, front);
    EXPECT_EQ(reopened.at(1)->theFile, back);
    // Reopening goes through files that are in the list already; it must not count as opening them
    // anew and reorder the entries.
    EXPECT_EQ(recentPaths(), recentBefore);
    // With files to reopen, the start makes no untitled document, so the counter has not moved.
    EXPECT_EQ(app->untitledCount, 0);
}

TEST_F(Documents, QuitWithNoFileOpenStoresAnEmptyListSoNothingStaleReopens) {
    startApp();
    // Leaves earlier.md in the stored open list. The second run reopens it, and closing it there
    // has to overwrite this entry with an empty list.
    app->OpenDocument(makeDocument(QStringLiteral("earlier.md")));
    quitAndEnd();

    startApp();
    app->getFrontmostWindow()->close(); // the last window: the program quits with no file open
    // One exit from the first run and one from closing the last window.
    EXPECT_EQ(calls.exits, 2);
    // Closing the last window was the quit, so the application object is simply dropped here,
    // without asking for another.
    app.reset();
    flushDeletions();
    EXPECT_TRUE(stored(*storedPrefs(), "openfilelist").isEmpty());

    startApp();
    ASSERT_EQ(app->documentWindows().size(), 1);
    // With an empty stored list the start falls back to a single untitled document, which has no
    // file.
    EXPECT_TRUE(app->documentWindows().first()->theFile.isEmpty());
}

// A program that ends without quitting (a crash, a kill) still reopens what was open: the lists reach the
// disk as soon as a document opens, gets a new file or closes.
TEST_F(Documents, TheListsReachTheDiskWhenADocumentOpensOrClosesNotOnlyAtTheQuit) {
    startApp();
    const QString first = makeDocument(QStringLiteral("first.md"));
    const QString second = makeDocument(QStringLiteral("second.md"));
    const QString renamed = QDir(documentsFolder()).filePath(QStringLiteral("renamed.md"));
    // Answers the save dialog with a set path, so FileSaveAs runs to its end without the author.
    // The path is held by reference and has to live as long as the steps that use it.
    app->services.chooseFileToSave = [&](QWidget*, const QString&) { return renamed; };
    // After act has run, open and recent are the two lists expected on disk. The steps build on
    // one another, so moving one changes what the later ones must expect.
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList open;
        QStringList recent;
    };
    const Step steps[] = {
        {"open", [&] { app->OpenDocument(first); }, {first}, {first}},
        {"open another", [&] { app->OpenDocument(second); }, {second, first}, {second, first}},
        {"save an untitled one",
         [&] { app->NewDocument()->FileSaveAs(); },
         {renamed, second, first},
         {renamed, second, first}},
        {"close one",
         [&] {
             // Closing takes second.md out of the open list but leaves it in the recent one, the
             // one step where the two lists part.
             app->windowOf(second)->close();
             flushDeletions();
         },
         {renamed, first},
         {renamed, second, first}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Read afresh from the disk while the application still runs, so a change that was held
        // back in memory until the quit would fail here.
        const std::unique_ptr<prefsClass> onDisk = storedPrefs();
        ASSERT_NE(onDisk, nullptr);
        EXPECT_EQ(stored(*onDisk, "openfilelist"), step.open);
        EXPECT_EQ(stored(*onDisk, "recentfiles"), step.recent);
    }

    // The program ends without its quit: the next start reopens what was open.
    app.reset();
    flushDeletions();
    startApp();
    QStringList reopened;
    for (docWindow* window : app->documentWindows())
        reopened << window->theFile;
    EXPECT_EQ(reopened, (QStringList{renamed, first}));
}

// Settings, recent files and the list of documents to reopen are lost when the preferences file cannot be
// written: the author is told why, once, not on every document that opens or closes.
TEST_F(Documents, APreferencesFileThatCannotBeWrittenIsReportedOnceWithTheReason) {
    for (const bool openFirst : {false, true}) {
        SCOPED_TRACE(openFirst ? "documents opened before the quit" : "a quit alone");
        startApp();
        // A folder stands where the file belongs.
        ASSERT_TRUE(QDir().mkpath(prefsPath()));
        messages.shown.clear();
        // Opening a document writes the preferences, and so does the quit. With two documents
        // several writes fail, yet one message is expected; in the other pass the quit's own write
        // has to give it. Both passes expect a message, so having told the author once holds for a
        // single run of the application.
        if (openFirst) {
            app->OpenDocument(makeDocument(QStringLiteral("one.md")));
            app->OpenDocument(makeDocument(QStringLiteral("two.md")));
        }
        quitAndEnd();
        ASSERT_EQ(messages.shown.size(), 1) << messages.messages().join(u'\n').toStdString();
        EXPECT_EQ(messages.shown.first().message,
                  QStringLiteral("Your settings, recent files and open documents could not be saved."));
        EXPECT_EQ(messages.shown.first().explanation,
                  QStringLiteral("The file \"%1\" could not be written: Is a directory.").arg(prefsPath()));
        EXPECT_EQ(messages.shown.first().icon, MessageBoxRequest::Icon::Warning);
        // A folder stands at this path, and it has to be gone before the next pass starts the
        // application.
        ASSERT_TRUE(QDir(prefsPath()).removeRecursively());
    }
}

TEST_F(Documents, ADeletedDocumentIsNotReopenedAndNothingIsSaid) {
    startApp();
    const QString kept = makeDocument(QStringLiteral("kept.md"));
    const QString deleted = makeDocument(QStringLiteral("deleted.md"));
    app->OpenDocument(kept);
    app->OpenDocument(deleted);
    quitAndEnd();
    // Removed between the two runs, so the stored open list still names it when the second start
    // reads it.
    ASSERT_TRUE(QFile::remove(deleted));

    startApp();
    ASSERT_EQ(app->documentWindows().size(), 1);
    EXPECT_EQ(app->documentWindows().first()->theFile, kept);
    // A start passes over a file that is gone without a word, whereas OpenDocument and the recent
    // menu explain why they could not open it.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(Documents, AWindowThatRefusesToCloseStopsTheQuit) {
    startApp();
    // Made directly, as NewDocument would not give this subclass; bringToFront then puts it in
    // front of the application's other window.
    auto* stubborn = new StubbornWindow();
    app->bringToFront(stubborn);
    app->menus().item(QStringLiteral("FileQuit"))->trigger();
    EXPECT_EQ(calls.exits, 0);
    EXPECT_TRUE(stubborn->isVisible());
    // A quit that was called off must leave the menus working, as the author goes on writing.
    EXPECT_TRUE(app->menus().item(QStringLiteral("FileNew"))->isEnabled());
    // The preferences are not written for a quit that a window refused, so the file does not exist
    // yet; after the second attempt it does.
    EXPECT_FALSE(QFileInfo::exists(prefsPath()));

    stubborn->refuse = false;
    app->menus().item(QStringLiteral("FileQuit"))->trigger();
    EXPECT_EQ(calls.exits, 1);
    EXPECT_TRUE(QFileInfo::exists(prefsPath()));
}

// Calls addRecentFile directly, with no save dialog. An existing file is added, while a path with
// no file behind it and an empty path are passed over. This is stricter than reading a stored
// list, where an entry for a file that is gone is kept.
TEST_F(Documents, SavingAsAddsTheNewFileToTheRecentList) {
    startApp();
    const QString saved = makeDocument(QStringLiteral("saved.md"));
    app->addRecentFile(saved);
    app->addRecentFile(QDir(documentsFolder()).filePath(QStringLiteral("never-written.md")));
    app->addRecentFile(QString());
    EXPECT_EQ(recentPaths(), QStringList{saved});
}

} // namespace

// The Edit menu is enabled after every key in every window: the editors share the application's answer to
// whether the clipboard holds something to paste, asked of the clipboard once until it changes.
TEST_F(Documents, TheWindowsShareOneAnswerAboutTheClipboard) {
    makeApp();
    docWindow* first = app->NewDocument();
    docWindow* second = app->NewDocument();
    // setMimeData hands ownership to the clipboard, so the test does not delete the object and
    // must not read its counter after the clipboard is cleared.
    auto* data = new CountingMimeData;
    data->setText(QStringLiteral("pasted"));
    QGuiApplication::clipboard()->setMimeData(data);
    // Setting the clipboard may itself query the data, so the count is taken from here and not
    // from zero.
    const int before = data->asked;
    EXPECT_TRUE(first->ftcArea->isPasteActionAvailable());
    const int asked = data->asked;
    // The first question has to reach the data. Otherwise the equal counts further down would also
    // hold for editors that never asked.
    EXPECT_GT(asked, before);
    EXPECT_TRUE(second->ftcArea->isPasteActionAvailable());
    EXPECT_TRUE(first->ftcArea->isPasteActionAvailable());
    EXPECT_EQ(data->asked, asked);
    QGuiApplication::clipboard()->clear();
    // Clearing changes the clipboard and has to drop the shared answer; a remembered one would
    // still say that there is something to paste.
    EXPECT_FALSE(second->ftcArea->isPasteActionAvailable());
}
