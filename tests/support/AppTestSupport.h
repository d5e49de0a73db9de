#pragma once

#include "app/App.h"
#include "app/markdownTypes.h"
#include "editor/docWindow.h"
#include "platform/MessagePresenter.h"
#include "prefs/prefsClass.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << "[\n  " << list.join(QStringLiteral("\n  ")).toStdString() << "\n]";
}
QT_END_NAMESPACE

namespace app_test {

// Answers every message box with its first button and keeps what was shown.
class RecordingPresenter : public MessagePresenter {
public:
    RecordingPresenter() { install(this); }
    ~RecordingPresenter() override { uninstall(this); }
    int present(const MessageBoxRequest& request) override {
        shown.append(request);
        return 0;
    }
    QStringList messages() const {
        QStringList texts;
        for (const MessageBoxRequest& request : shown)
            texts.append(request.message);
        return texts;
    }
    QList<MessageBoxRequest> shown;
};

// Answers each message box with the next queued button index (the first button when none is queued) and
// keeps what was shown.
class AnsweringPresenter : public MessagePresenter {
public:
    AnsweringPresenter() { install(this); }
    ~AnsweringPresenter() override { uninstall(this); }
    int present(const MessageBoxRequest& request) override {
        shown.append(request);
        // What happens while the message is open, in its event loop.
        if (whileShown)
            whileShown(request);
        if (answers.empty())
            return 0;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<int> answers;
    QList<MessageBoxRequest> shown;
    std::function<void(const MessageBoxRequest&)> whileShown;
};

// What the services of a test application were asked to do.
struct ServiceCalls {
    int splashScreens = 0;
    int aboutBoxes = 0;
    int quickReferences = 0;
    QList<bool> updateChecks;
    QStringList spellingFiles;
    QList<QUrl> openedUrls;
    QList<QDialog*> modalDialogs;
    int openDialogs = 0;
    int exits = 0;
    // What the Open dialog answers; the empty text is Cancel.
    QString fileToChoose;
    bool optionKey = false;
    bool openUrlSucceeds = true;
};

// A test application in temporary user folders: preferences, support folder and documents live in a
// folder of the test's own, message boxes are recorded, and no service waits or leaves the process.
class AppTest : public ::testing::Test {
protected:
    AppTest()
        : configHome(folder.filePath(QStringLiteral("config"))),
          dataHome(folder.filePath(QStringLiteral("data"))),
          config("XDG_CONFIG_HOME", QFile::encodeName(configHome)),
          data("XDG_DATA_HOME", QFile::encodeName(dataHome)) {
        QDir().mkpath(configHome);
        QDir().mkpath(dataHome);
        QDir().mkpath(documentsFolder());
        markdownTypes::_Initialize();
    }
    ~AppTest() override {
        app.reset();
        flushDeletions();
    }

    AppServices services() {
        AppServices s;
        s.showSplashScreen = [this] { ++calls.splashScreens; };
        s.waitAtStartSplash = [this]() -> QWidget* {
            ++calls.splashScreens;
            return nullptr;
        };
        s.showAboutBox = [this] { ++calls.aboutBoxes; };
        s.runUpdateCheck = [this](bool automatic) { calls.updateChecks.append(automatic); };
        s.showQuickReference = [this] { ++calls.quickReferences; };
        s.initSpellingSystem = [this](const QString& main, const QString& phonetic, const QString& user) {
            calls.spellingFiles = {main, phonetic, user};
        };
        s.spellingInitialized = [] { return false; };
        s.chooseFileToOpen = [this] {
            ++calls.openDialogs;
            return calls.fileToChoose;
        };
        s.openUrl = [this](const QUrl& url) {
            calls.openedUrls.append(url);
            return calls.openUrlSucceeds;
        };
        s.runModal = [this](QDialog& dialog) {
            calls.modalDialogs.append(&dialog);
            dialog.show();
        };
        s.optionKeyDown = [this] { return calls.optionKey; };
        s.exitEventLoop = [this] { ++calls.exits; };
        return s;
    }

    // Makes the application object without starting it.
    App& makeApp() {
        app = std::make_unique<App>(services());
        return *app;
    }
    // Makes the application object and starts it, as the program does.
    App& startApp(const QStringList& files = QStringList()) {
        makeApp();
        app->Open(files);
        return *app;
    }
    // Quits the way the Quit command does and ends the application object, as the process would.
    void quitAndEnd() {
        app->menus().item(QStringLiteral("FileQuit"))->trigger();
        app.reset();
        flushDeletions();
    }

    static void flushDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QString documentsFolder() const { return folder.filePath(QStringLiteral("documents")); }
    QString makeDocument(const QString& name, const QByteArray& content = "# text\n") const {
        const QString path = QDir(documentsFolder()).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return path;
    }
    QString prefsPath() const { return QDir(configHome).filePath(QStringLiteral("quorvelauthorprefs.xml")); }
    void writePrefsFile(const QByteArray& bytes) const {
        QFile file(prefsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The preferences file as the next start reads it.
    std::unique_ptr<prefsClass> storedPrefs() const {
        auto prefs = std::make_unique<prefsClass>(QStringLiteral("quorvelauthorprefs.xml"));
        if (!prefs->loadPrefs())
            return nullptr;
        return prefs;
    }

    QTemporaryDir folder;
    QString configHome;
    QString dataHome;
    ScopedEnv config;
    ScopedEnv data;
    RecordingPresenter messages;
    ServiceCalls calls;
    std::unique_ptr<App> app;
};

} // namespace app_test
