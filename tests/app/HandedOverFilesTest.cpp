/*
 * Checks how a running application takes the files that a later start of the program passes on
 * through openHandedOverFiles. The tests make that call at three moments: while the application is
 * idle, from the splash screen's callback during a start, and from inside the save question of a
 * quit. In the last case the files have to wait, and their windows appear once the quit is
 * cancelled.
 */
#include "support/AppTestSupport.h"

#include <QAction>
#include <QSignalSpy>

using namespace app_test;

namespace {

class HandedOverFiles : public AppTest {};

TEST_F(HandedOverFiles, OpenAsGivenFilesDoAnOpenOneComesToTheFrontAndNoneRaisesTheFrontWindow) {
    startApp();
    const QString article = makeDocument(QStringLiteral("article.md"));
    const QString notes = makeDocument(QStringLiteral("notes.md"));
    docWindow* articleWindow = app->OpenDocument(article);
    app->NewDocument();
    const qsizetype before = app->documentWindows().size();

    app->openHandedOverFiles({article, notes});
    const QList<docWindow*> windows = app->documentWindows();
    // article.md has a window already, so notes.md alone adds one. The files are taken in the
    // order given, which leaves notes.md in front and article.md right behind it.
    ASSERT_EQ(windows.size(), before + 1);
    EXPECT_EQ(windows.at(0)->theFile, notes);
    EXPECT_EQ(windows.at(1), articleWindow);

    // The front window, minimised, comes back when a start names no file.
    docWindow* front = windows.at(0);
    front->showMinimized();
    ASSERT_TRUE(front->isMinimized());
    app->openHandedOverFiles({});
    EXPECT_FALSE(front->isMinimized());
    EXPECT_TRUE(front->isVisible());
    EXPECT_EQ(app->documentWindows(), windows);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(HandedOverFiles, FilesHandedOverWhileTheProgramStartsOpenInFrontOfTheReopenedDocuments) {
    const QString stored = makeDocument(QStringLiteral("stored.md"));
    const QString handed = makeDocument(QStringLiteral("handed.md"));
    startApp();
    app->OpenDocument(stored);
    quitAndEnd();

    // A later start comes while the splash screen shows.
    AppServices startingServices = services();
    // Called from within Open, in the middle of the start. It captures the fixture and looks up
    // app when it runs, by which time app is the new application.
    startingServices.waitAtStartSplash = [this, handed]() -> QWidget* {
        app->openHandedOverFiles({handed});
        return nullptr;
    };
    // Built by hand and not with startApp, so that the changed services are in place before Open
    // runs.
    app = std::make_unique<App>(startingServices);
    app->Open();
    const QList<docWindow*> windows = app->documentWindows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows.at(0)->theFile, handed);
    EXPECT_EQ(windows.at(1)->theFile, stored);
    // Opened once the preferences were read: in the window size they give.
    EXPECT_EQ(windows.at(0)->size(), windows.at(1)->size());
}

TEST_F(HandedOverFiles, FilesHandedOverWhileAQuitAsksAboutChangesOpenWhenTheQuitIsCancelled) {
    AnsweringPresenter answering;
    startApp();
    const QString handed = makeDocument(QStringLiteral("double-clicked.md"));
    docWindow* edited = app->documentWindows().first();
    edited->setDocumentText(QStringLiteral("unsaved"));
    // Marks the document as changed, which is what makes the quit ask its question.
    edited->setContentsChanged(true);
    QSignalSpy cancelled(app.get(), &App::quitCancelled);

    // The later start comes while the author looks at "Save changes?", and she cancels the quit.
    bool quittingMeanwhile = false;
    // Runs while the question is up: the quit must be under way, and the file handed over must not
    // open a window yet.
    answering.whileShown = [&](const MessageBoxRequest&) {
        quittingMeanwhile = app->isQuitting();
        app->openHandedOverFiles({handed});
        EXPECT_EQ(app->documentWindows().size(), 1);
    };
    // This answer cancels the question, as the checks on quitCancelled and on the exits confirm.
    answering.answers = {2};
    app->menus().item(QStringLiteral("FileQuit"))->trigger();
    ASSERT_EQ(answering.shown.size(), 1);
    EXPECT_TRUE(answering.shown.first().message.startsWith(QStringLiteral("Do you want to save changes")));
    EXPECT_TRUE(quittingMeanwhile);
    EXPECT_FALSE(app->isQuitting());
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_EQ(calls.exits, 0);
    const QList<docWindow*> windows = app->documentWindows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows.at(0)->theFile, handed);
    EXPECT_EQ(windows.at(1), edited);

    // Taken off before the final quit, which asks again: the callback would hand the file over
    // once more and expect one window where there are now two.
    answering.whileShown = nullptr;
    answering.answers = {1};
    quitAndEnd();
}

} // namespace
