#pragma once

// The application object for the window benchmarks, in folders of its own, with live word count on and
// windows of the benchmark's size (resizing afterwards would lay the text out a second time). A window stays
// open throughout, since the application quits when its last document window closes. Message boxes are
// answered with their first button: a benchmark has no one to answer them.

#include "MarkdownPeer.h"

#include "app/App.h"
#include "app/AppPrefs.h"
#include "app/markdownTypes.h"
#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/foundation/FTTextMeasurer.h"
#include "platform/MessagePresenter.h"
#include "prefs/prefsClass.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QSize>
#include <QTemporaryDir>

#include <memory>

namespace windowbench {

class FirstButton : public MessagePresenter {
public:
    FirstButton() { install(this); }
    ~FirstButton() override { uninstall(this); }
    int present(const MessageBoxRequest&) override { return 0; }
};

class Session {
public:
    explicit Session(QSize windowSize) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
        markdownTypes::_Initialize();
        app = std::make_unique<App>(AppServices());
        app->prefs->setBoolean(QStringLiteral("livewordcount"), true);
        AppPrefs::write(*app->prefs, AppPrefs::defaultWindowSize, windowSize);
        keeper = app->NewDocument();
    }
    virtual ~Session() {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
    // The font the windows' editor draws its text in, at its scale of 1: the peers write in it too.
    QFont editorFont() const {
        const ftcMarkdown& editor = *keeper->ftcArea;
        QFont font = FTFontMetricsMeasurer::installedFont(editor.DefaultFont());
        font.setPixelSize(editor.DefaultFontSize());
        return font;
    }

    // A file of the generated article in this platform's line ends.
    QString writeArticle(int paragraphs) {
        return write(QStringLiteral("article%1.md").arg(paragraphs),
                     markdownpeer::markdownText(paragraphs).replace(QChar(13), QChar(10)).toUtf8());
    }

    QTemporaryDir folder;
    FirstButton answering;
    std::unique_ptr<App> app;
    docWindow* keeper = nullptr;
};

} // namespace windowbench
