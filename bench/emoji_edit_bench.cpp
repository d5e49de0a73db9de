// An edit in a paragraph of 300 flags in the document window, with the desktop's colour emoji font drawing
// them: a typed key (the key event, the colouring, the composition of the paragraph, the count and the
// paint), Undo of that key, and Save. Processor time of the window's thread; the control's timers are driven
// by hand so that each step runs to its paint at once. Beside the key and its Undo, the benchmarks' peer (a
// QPlainTextEdit with the comparable colouring and count, in the window editor's font and line width) through
// the same steps on the same text.
//
// The flags come from the colour emoji font only where one is installed (Debian's fonts-noto-color-emoji);
// without it they fall back to outline glyphs or boxes, which measure quickly either way, and the
// benchmarks skip, saying so.

#include "ApplicationMain.h"
#include "WindowSession.h"

#include "app/App.h"
#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr int kFlags = 300;

using Session = windowbench::Session;

std::unique_ptr<Session> shared;

Session& session() {
    if (!shared)
        shared = std::make_unique<Session>(QSize(kWindowWidth, kWindowHeight));
    return *shared;
}

bool colourEmojiInstalled() {
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(), [](const QString& family) {
        return family.contains(QLatin1String("Color Emoji"), Qt::CaseInsensitive);
    });
}

// A line of prose, then one paragraph of flags of many countries (regional indicator pairs), then prose.
QByteArray flagArticle() {
    static const char* const countries[] = {"DE", "FR", "JP", "BR", "CA", "IT", "KR", "NO", "SE", "ZA",
                                            "GB", "US", "MX", "IN", "AU", "NZ", "AR", "CH", "FI", "PL"};
    QString flags;
    for (int i = 0; i < kFlags; ++i) {
        for (const char letter : QByteArray(countries[i % std::size(countries)]))
            flags += QString::fromUcs4(std::array<char32_t, 1>{char32_t(0x1F1E6 + (letter - 'A'))}.data(), 1);
    }
    return (QStringLiteral("# Flags\n\nThe flags of the countries the magazine reaches:\n\n") + flags +
            QStringLiteral("\n\nAnd a line of prose after them.\n"))
        .toUtf8();
}

void sendKey(QWidget* target, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// The window with the article open and the caret between two flags in the middle of their paragraph.
struct FlagWindow {
    explicit FlagWindow(benchmark::State& state) {
        if (!colourEmojiInstalled()) {
            state.SkipWithError("no colour emoji font installed (Debian: fonts-noto-color-emoji)");
            return;
        }
        window = session().app->OpenDocument(session().write(QStringLiteral("flags.md"), flagArticle()));
        editor = window->ftcArea;
        editor->setTimersDrivenByHand(true);
        window->show();
        window->repaint();
        const FTDocument* document = editor->getDoc();
        for (int p = 0; p < document->getParagraphCount(); ++p) {
            if (document->getParagraph(p)->getLength() > 4 * kFlags / 2)
                paragraph = p;
        }
        editor->setInsertionPoint(paragraph, 4 * (kFlags / 2), true);
        editor->setFocus();
        before = text();
    }
    ~FlagWindow() {
        if (window)
            windowbench::closeWindow(window);
    }

    QString text() const { return editor->getDoc()->getParagraph(paragraph)->getText(true); }

    void key(Qt::Key key, const QString& typed) {
        sendKey(editor, key, typed);
        redraw();
    }
    void undo() {
        editor->_EditUndo_Action();
        redraw();
    }
    void save() {
        window->FileSave();
        redraw();
    }
    void redraw() {
        editor->updateDraw();
        editor->repaint();
    }

    void check(benchmark::State& state) const {
        if (window && text() != before)
            state.SkipWithError("the edits did not give back the paragraph they began with");
    }

    docWindow* window = nullptr;
    ftcMarkdown* editor = nullptr;
    int paragraph = -1;
    QString before;
};

void BM_FlagParagraph_Key(benchmark::State& state) {
    FlagWindow flags(state);
    if (!flags.window)
        return;
    for (auto _ : state) {
        flags.key(Qt::Key_A, QStringLiteral("a"));

        state.PauseTiming();
        flags.key(Qt::Key_Backspace, QString());
        state.ResumeTiming();
    }
    flags.check(state);
}

void BM_FlagParagraph_Undo(benchmark::State& state) {
    FlagWindow flags(state);
    if (!flags.window)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        flags.key(Qt::Key_A, QStringLiteral("a"));
        state.ResumeTiming();

        flags.undo();
    }
    flags.check(state);
}

void BM_FlagParagraph_Save(benchmark::State& state) {
    FlagWindow flags(state);
    if (!flags.window)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        flags.key(Qt::Key_A, QStringLiteral("a"));
        state.ResumeTiming();

        flags.save();

        state.PauseTiming();
        flags.key(Qt::Key_Backspace, QString());
        state.ResumeTiming();
    }
    flags.check(state);
}

// The peer with the same article, its caret between the same two flags, its count shown after every change.
struct FlagPeer {
    explicit FlagPeer(benchmark::State& state)
        : peer(session().editorFont(), QSize(kWindowWidth, kWindowHeight)) {
        if (!colourEmojiInstalled()) {
            state.SkipWithError("no colour emoji font installed (Debian: fonts-noto-color-emoji)");
            return;
        }
        peer.wrapAt(session().editorLineWidth());
        counting = QObject::connect(peer.edit, &QPlainTextEdit::textChanged,
                                    [this] { peer.status->setText(peer.count->status()); });
        peer.edit->setPlainText(QString::fromUtf8(flagArticle()));
        QTextDocument& document = *peer.edit->document();
        for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
            if (block.length() > 4 * kFlags / 2)
                paragraph = block.blockNumber();
        }
        // The same UTF-16 offset as the window's caret (a move to the right would step over whole flags).
        QTextCursor cursor(&document);
        cursor.setPosition(document.findBlockByNumber(paragraph).position() + 4 * (kFlags / 2));
        peer.edit->setTextCursor(cursor);
        peer.edit->setFocus();
        redraw();
        before = text();
        ready = true;
    }
    // The highlighter changes the document once more as it goes, after the count.
    ~FlagPeer() { QObject::disconnect(counting); }
    FlagPeer(const FlagPeer&) = delete;
    FlagPeer& operator=(const FlagPeer&) = delete;

    QString text() const { return peer.edit->document()->findBlockByNumber(paragraph).text(); }
    void key(Qt::Key key, const QString& typed) {
        sendKey(peer.edit, key, typed);
        redraw();
    }
    void undo() {
        peer.edit->undo();
        redraw();
    }
    void redraw() {
        peer.edit->viewport()->repaint();
        peer.status->repaint();
    }
    void check(benchmark::State& state) const {
        if (ready && text() != before)
            state.SkipWithError("the edits did not give back the paragraph they began with");
    }

    windowbench::PeerWindow peer;
    QMetaObject::Connection counting;
    int paragraph = -1;
    QString before;
    bool ready = false;
};

void BM_FlagParagraph_PeerKey(benchmark::State& state) {
    FlagPeer flags(state);
    if (!flags.ready)
        return;
    for (auto _ : state) {
        flags.key(Qt::Key_A, QStringLiteral("a"));

        state.PauseTiming();
        if (flags.text() == flags.before) {
            state.SkipWithError("the key did not reach the text");
            break;
        }
        flags.key(Qt::Key_Backspace, QString());
        state.ResumeTiming();
    }
    flags.check(state);
}

void BM_FlagParagraph_PeerUndo(benchmark::State& state) {
    FlagPeer flags(state);
    if (!flags.ready)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        flags.key(Qt::Key_A, QStringLiteral("a"));
        state.ResumeTiming();

        flags.undo();
    }
    flags.check(state);
}

} // namespace

BENCHMARK(BM_FlagParagraph_Key)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlagParagraph_PeerKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlagParagraph_Undo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlagParagraph_PeerUndo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlagParagraph_Save)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The windows go while the application still runs.
    return runBenchmarksInApplication(argc, argv, [] { shared.reset(); });
}
