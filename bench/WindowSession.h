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
#include "engine/document/FTDocument.h"
#include "engine/foundation/FTTextMeasurer.h"
#include "engine/paragraph/FTParagraph.h"
#include "platform/MessagePresenter.h"
#include "prefs/prefsClass.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QSize>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QVBoxLayout>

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

    // The width the windows' editor breaks the lines of a long text at, beside its vertical bar: learnt once,
    // from a window on a text long enough to show the bar.
    double editorLineWidth() {
        if (lineWidth <= 0.0) {
            docWindow* window =
                app->OpenDocument(write(QStringLiteral("line-width.md"), QByteArray(2000, '\n')));
            lineWidth = window->ftcArea->getDoc()->getParagraph(0)->getWrapWidth();
            window->setContentsChanged(false);
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return lineWidth;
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
    double lineWidth = 0.0;
};

// Composes what the window's editor still keeps waiting, as its slices do once the author moves through the text
// (a long text is composed only where it shows until the display moves).
inline void composeTheRest(docWindow* window) {
    while (window->ftcArea->composeSlice())
        QCoreApplication::processEvents();
}

// Closes a benchmark's window without the question about unsaved changes.
inline void closeWindow(docWindow* window) {
    window->setContentsChanged(false);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A status label above a plain-text editor with the comparable colouring and a live count kept per block, in
// the window editor's font without a margin, wrapping at its width, shown at the given size.
struct PeerWindow {
    PeerWindow(const QFont& font, QSize size) {
        auto* layout = new QVBoxLayout(&window);
        status = new QLabel(&window);
        edit = new QPlainTextEdit(&window);
        edit->document()->setDefaultFont(font);
        edit->document()->setDocumentMargin(0);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        layout->addWidget(status);
        layout->addWidget(edit);
        highlighter = std::make_unique<markdownpeer::PeerHighlighter>(edit->document());
        count = std::make_unique<markdownpeer::PeerCount>(*edit->document());
        window.resize(size);
        window.show();
    }

    // Lines as long as the window editor's (its editorLineWidth): the viewport as wide as that line.
    void wrapAt(double lineWidth) {
        const int frame = edit->width() - edit->viewport()->width();
        edit->setFixedWidth(static_cast<int>(lineWidth) + frame);
    }

    // Every block laid out, as the window composes every paragraph.
    void layOutEverything() {
        auto* layout = static_cast<QPlainTextDocumentLayout*>(edit->document()->documentLayout());
        for (QTextBlock block = edit->document()->firstBlock(); block.isValid(); block = block.next())
            benchmark::DoNotOptimize(layout->blockBoundingRect(block));
    }

    QWidget window;
    QLabel* status = nullptr;
    QPlainTextEdit* edit = nullptr;
    std::unique_ptr<markdownpeer::PeerHighlighter> highlighter;
    std::unique_ptr<markdownpeer::PeerCount> count;
};

} // namespace windowbench
