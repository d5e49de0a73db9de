// The document window as the author meets it, beside what a Qt author would write instead (a QPlainTextEdit
// with a QSyntaxHighlighter doing comparable regular-expression colouring, and a status label from a count
// kept per block):
// - one keystroke in the middle of documents of 1,000, 10,000 and 100,000 paragraphs: the key event, the
//   colouring, the word count and its status label, the redraw and the paint of the window;
// - opening a 1 MB Markdown file: reading it, colouring, composing, counting and the window's first paint.

#include "ApplicationMain.h"
#include "MarkdownPeer.h"
#include "WindowSession.h"

#include "app/App.h"
#include "app/AppPrefs.h"
#include "app/markdownTypes.h"
#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"
#include "prefs/prefsClass.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QVBoxLayout>

#include <memory>

namespace {

using markdownpeer::markdownText;
using markdownpeer::middleProse;

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
// Paragraphs enough for a file of about 1 MB.
constexpr int kOneMegabyteParagraphs = 20000;

using Session = windowbench::Session;

std::unique_ptr<Session> shared;

Session& session() {
    if (!shared)
        shared = std::make_unique<Session>(QSize(kWindowWidth, kWindowHeight));
    return *shared;
}

void sendKey(QWidget* target, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Types into the editor at its caret. Through the key event when the control takes keys; otherwise as its
// typing does after the key is dispatched: the character goes into the document and the control reports
// the change, which reaches the window's word count and status label.
class Typist {
public:
    explicit Typist(ftcMarkdown& editor) : editor(editor) {
        const FTInsertionOffset caret = editor.getDoc()->getInsertionOffset();
        const QString before = paragraphText(caret.paragraph);
        sendKey(&editor, Qt::Key_A, QStringLiteral("a"));
        keyEvents = paragraphText(caret.paragraph) != before;
        if (keyEvents)
            backspace();
        redraw();
    }

    void type() {
        if (keyEvents) {
            sendKey(&editor, Qt::Key_A, QStringLiteral("a"));
            return;
        }
        editor.getDoc()->insertString(QStringLiteral("a"), nullptr);
        editor.callTextChanged();
    }

    void backspace() {
        if (keyEvents) {
            sendKey(&editor, Qt::Key_Backspace, QString());
            return;
        }
        FTParagraphPtr removed;
        editor.getDoc()->deleteCharacter(false, removed);
        editor.callTextChanged();
    }

    // What the redraw timer does when it fires after a key: colour and compose the typed paragraph, draw.
    // The control's typing asks for it; typing without the key asks the same here.
    void redraw() {
        if (keyEvents)
            editor.updateDraw();
        else
            editor.update(editor.getDoc()->hasDirtyParagraphs(), true);
    }

    bool throughKeyEvents() const { return keyEvents; }

private:
    QString paragraphText(int paragraph) const {
        return editor.getDoc()->getParagraph(paragraph)->getText(true);
    }

    ftcMarkdown& editor;
    bool keyEvents = false;
};

// The peer: an editor window with a status label above a plain-text editor.
struct PeerWindow {
    PeerWindow() {
        auto* layout = new QVBoxLayout(&window);
        status = new QLabel(&window);
        edit = new QPlainTextEdit(&window);
        edit->document()->setDefaultFont(editviewbench::peerFont());
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        layout->addWidget(status);
        layout->addWidget(edit);
        highlighter = std::make_unique<markdownpeer::PeerHighlighter>(edit->document());
        count = std::make_unique<markdownpeer::PeerCount>(*edit->document());
        counting = QObject::connect(edit, &QPlainTextEdit::textChanged,
                                    [this] { status->setText(count->status()); });
        window.resize(kWindowWidth, kWindowHeight);
    }
    // The highlighter changes the document once more as it goes, after the count.
    ~PeerWindow() { QObject::disconnect(counting); }

    QWidget window;
    QLabel* status = nullptr;
    QPlainTextEdit* edit = nullptr;
    std::unique_ptr<markdownpeer::PeerHighlighter> highlighter;
    std::unique_ptr<markdownpeer::PeerCount> count;
    QMetaObject::Connection counting;
};

void BM_Keystroke_Window(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    docWindow* window = session().app->OpenDocument(session().writeArticle(paragraphs));
    ftcMarkdown* editor = window->ftcArea;
    editor->setTimersDrivenByHand(true);
    window->show();
    window->repaint();
    const int middle = middleProse(editor->getDoc()->getParagraphCount());
    editor->setInsertionPoint(middle, 20, true);
    editor->scrollToCaret();
    editor->setFocus();
    Typist typist(*editor);
    const QString before = editor->getDoc()->getParagraph(middle)->getText(true);

    for (auto _ : state) {
        typist.type();
        typist.redraw();
        editor->repaint();

        state.PauseTiming();
        typist.backspace();
        typist.redraw();
        state.ResumeTiming();
    }
    if (editor->getDoc()->getParagraph(middle)->getText(true) != before)
        state.SkipWithError("typing and taking the character out again changed the text");
    state.counters["key_events"] = typist.throughKeyEvents() ? 1 : 0;
    state.counters["paragraphs"] = paragraphs;
    windowbench::closeWindow(window);
}

void BM_Keystroke_Peer(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    PeerWindow peer;
    peer.edit->setPlainText(markdownText(paragraphs).replace(QChar(13), QChar(10)));
    peer.window.show();
    peer.window.repaint();
    QTextCursor cursor(peer.edit->document()->findBlockByNumber(middleProse(paragraphs)));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 20);
    peer.edit->setTextCursor(cursor);
    peer.edit->setFocus();

    for (auto _ : state) {
        sendKey(peer.edit, Qt::Key_A, QStringLiteral("a"));
        peer.edit->viewport()->repaint();
        peer.status->repaint();

        state.PauseTiming();
        sendKey(peer.edit, Qt::Key_Backspace, QString());
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = paragraphs;
}

void BM_OpenOneMegabyte_Window(benchmark::State& state) {
    const QString path = session().writeArticle(kOneMegabyteParagraphs);
    for (auto _ : state) {
        docWindow* window = session().app->OpenDocument(path);
        window->show();
        window->repaint();

        state.PauseTiming();
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
}

void BM_OpenOneMegabyte_Peer(benchmark::State& state) {
    const QString path = session().writeArticle(kOneMegabyteParagraphs);
    for (auto _ : state) {
        auto peer = std::make_unique<PeerWindow>();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("no article");
        peer->edit->setPlainText(QString::fromUtf8(file.readAll()));
        peer->window.show();
        peer->window.repaint();

        state.PauseTiming();
        peer.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
}

} // namespace

BENCHMARK(BM_Keystroke_Window)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Keystroke_Peer)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenOneMegabyte_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOneMegabyte_Peer)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The windows go while the application still runs.
    return runBenchmarksInApplication(argc, argv, [] { shared.reset(); });
}
