// How long an author waits for the window to show text again after a change of size, and for the first
// screen of a file being opened, beside a QPlainTextEdit with a QSyntaxHighlighter in the same font:
// - one resize of a window holding 255,000 paragraphs: until the next paint is on the screen, and until the
//   window has composed every paragraph for the new width in the background; the peer until its paint, and
//   until it has laid out every block for the new width (the work the window's background does);
// - the first key after such a resize, typed before the window has painted the new width, as a key that
//   follows the resize at once comes: a letter at the top of the text or in the middle, from the resize
//   until the editor has painted the letter (the resize's paint comes first, and nothing of the background
//   composing for the new width has run); the peer the same;
// - opening the 14 MB article: until the first paint, and until every paragraph is composed; the peer until
//   its first paint, and until it has laid out every block.
// Each on the generated article and on real Markdown (`real`: a release-notes article from bench/data joined
// to itself up to 14 MB), which colours into many more, shorter runs than the generated text;
// - opening an article of 200 paragraphs of real Korean (1.2 MB, lines of the Korean data in bench/data drawn
//   at random), until the first paint and until every paragraph is composed, a new article at every opening.
// Wall and CPU time are both reported (the process's CPU time); the two widths alternate, so that every
// resize breaks every line anew, and each opening reads the file anew.
// The peer's `total` arms force QPlainTextEdit to lay out every block, which it never does by itself: it
// lays out only the blocks it shows and otherwise counts a line for each. They tell what the window's
// background composition costs beside the same amount of work in Qt, not what the peer makes an author
// wait for. Its resize until the paint starts from what it does by itself, the blocks it showed laid out
// and no other: a peer made to lay out every block first has every one of them to lay out again.

#include "ApplicationMain.h"
#include "KeysToPaint.h"
#include "KoreanText.h"
#include "MarkdownArticle.h"
#include "MarkdownPeer.h"
#include "RealArticle.h"
#include "WindowSession.h"

#include "control/FTControlTimers.h"
#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <utility>

namespace {

constexpr int kWindowHeight = 600;
// The two widths a resize goes between.
constexpr int kWideWindow = 800;
constexpr int kNarrowWindow = 720;
constexpr int kResizeParagraphs = 255000;
constexpr qsizetype kMegabyte = 1024 * 1024;

using Session = windowbench::Session;

std::unique_ptr<Session> shared;

Session& session() {
    if (!shared)
        shared = std::make_unique<Session>(QSize(kWideWindow, kWindowHeight));
    return *shared;
}

// Runs the event loop until the window has composed every paragraph.
void finishComposing(docWindow& window) {
    windowbench::composeTheRest(&window);
}

using windowbench::closeWindow;

// The peer at the window's first width.
struct PeerWindow : windowbench::PeerWindow {
    PeerWindow() : windowbench::PeerWindow(session().editorFont(), QSize(kWideWindow, kWindowHeight)) {}

    void load(const QString& text) {
        edit->setPlainText(text);
        status->setText(count->status());
    }
};

// The next of the two widths.
int nextWidth(const QWidget& window) {
    return window.width() == kWideWindow ? kNarrowWindow : kWideWindow;
}

// ---- the articles ----

using realarticle::realMarkdown;

QString realFile() {
    static const QString path = session().write(QStringLiteral("real14MB.md"), realMarkdown(14 * kMegabyte));
    return path;
}

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read an article the benchmark wrote");
    return QString::fromUtf8(file.readAll());
}

// ---- one resize ----

QString resizeFile(bool real) {
    if (real)
        return realFile();
    static const QString path = session().writeArticle(kResizeParagraphs);
    return path;
}

// total 0: until the paint; 1: until every paragraph is composed.
void BM_Resize_Window(benchmark::State& state) {
    const bool total = state.range(0) != 0;
    docWindow* window = session().app->OpenDocument(resizeFile(state.range(1) != 0));
    window->show();
    window->repaint();
    finishComposing(*window);
    for (auto _ : state) {
        window->resize(nextWidth(*window), kWindowHeight);
        window->repaint();
        if (total)
            finishComposing(*window);

        state.PauseTiming();
        finishComposing(*window);
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = window->ftcArea->getDoc()->getParagraphCount();
    closeWindow(window);
}

// total 0: until the paint; 1: until every block is laid out.
void BM_Resize_Peer(benchmark::State& state) {
    const bool total = state.range(0) != 0;
    PeerWindow peer;
    peer.load(state.range(1) != 0 ? readText(realFile()) : markdownpeer::markdownText(kResizeParagraphs));
    peer.window.repaint();
    QCoreApplication::processEvents();
    if (total)
        peer.layOutEverything();
    for (auto _ : state) {
        peer.window.resize(nextWidth(peer.window), kWindowHeight);
        peer.window.repaint();
        if (total) {
            peer.layOutEverything();
            QCoreApplication::processEvents();
        } else {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    state.counters["paragraphs"] = peer.edit->document()->blockCount();
}

// ---- the first key after a resize ----

// Where the key goes: the text's start, where opening leaves the caret (`middle` 0), or a line of words in
// the middle of the text, shown (`middle` 1), as (paragraph, offset).
std::pair<int, int> keyPlace(bool real, bool middle) {
    if (!middle)
        return {0, 0};
    if (real)
        return realarticle::middleOfProse(readText(realFile()));
    return {markdownpeer::middleProse(kResizeParagraphs), 20};
}

// real 1: the real article, else the generated one. The letter is taken out again, untimed, and the
// background composing finished before the next resize.
void BM_KeyAfterResize_Window(benchmark::State& state) {
    // Only the key paints: no caret blinks meanwhile, on either side.
    QApplication::setCursorFlashTime(0);
    const bool real = state.range(0) != 0;
    docWindow* window = session().app->OpenDocument(resizeFile(real));
    ftcMarkdown* editor = window->ftcArea;
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    editor->setFocus();
    window->repaint();
    finishComposing(*window);
    if (!editor->getFocusState())
        state.SkipWithError("the editor has no keyboard focus");
    const auto [paragraph, offset] = keyPlace(real, state.range(1) != 0);
    editor->setInsertionPoint(paragraph, offset, true);
    editor->scrollToCaret();
    editor->getInsertionPointTimer()->setDrivenByHand(true);
    window->repaint();
    finishComposing(*window);
    const auto typedText = [editor, at = paragraph] {
        return editor->getDoc()->getParagraph(at)->getText(true);
    };
    const QString before = typedText();
    // The editor's redraw serves the request the key leaves; a paint before that shows the old picture.
    windowbench::KeysToPaint watch(editor, editor, [editor] { return !editor->getUpdateFlag(); });
    int turn = 0;
    for (auto _ : state) {
        window->resize(nextWidth(*window), kWindowHeight);
        if (watch.type(window->windowHandle(), {windowbench::letter(turn++)}, 1000) == 0)
            state.SkipWithError("the editor was not painted after the key");

        state.PauseTiming();
        watch.type(window->windowHandle(), {{Qt::Key_Backspace, QString()}}, 1000);
        finishComposing(*window);
        state.ResumeTiming();
    }
    if (typedText() != before)
        state.SkipWithError("typing and taking the letter out again changed the text");
    state.counters["paragraphs"] = editor->getDoc()->getParagraphCount();
    closeWindow(window);
}

void BM_KeyAfterResize_Peer(benchmark::State& state) {
    QApplication::setCursorFlashTime(0);
    const bool real = state.range(0) != 0;
    PeerWindow peer;
    peer.load(real ? readText(realFile()) : markdownpeer::markdownText(kResizeParagraphs));
    peer.window.activateWindow();
    QApplication::setActiveWindow(&peer.window);
    peer.edit->setFocus();
    const auto [paragraph, offset] = keyPlace(real, state.range(1) != 0);
    QTextCursor cursor(peer.edit->document());
    cursor.setPosition(peer.edit->document()->findBlockByNumber(paragraph).position() + offset);
    peer.edit->setTextCursor(cursor);
    peer.edit->ensureCursorVisible();
    peer.window.repaint();
    QCoreApplication::processEvents();
    const auto typedText = [&peer, at = paragraph] {
        return peer.edit->document()->findBlockByNumber(at).text();
    };
    const QString before = typedText();
    windowbench::KeysToPaint watch(peer.edit, peer.edit->viewport());
    int turn = 0;
    for (auto _ : state) {
        peer.window.resize(nextWidth(peer.window), kWindowHeight);
        if (watch.type(peer.window.windowHandle(), {windowbench::letter(turn++)}, 1000) == 0)
            state.SkipWithError("the peer was not painted after the key");

        state.PauseTiming();
        watch.type(peer.window.windowHandle(), {{Qt::Key_Backspace, QString()}}, 1000);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (typedText() != before)
        state.SkipWithError("typing and taking the letter out again changed the text");
    state.counters["paragraphs"] = peer.edit->document()->blockCount();
}

// ---- opening ----

// `real`: the real article, else the generated one.
QString articleFile(qsizetype megabytes, bool real) {
    if (real)
        return realFile();
    static std::map<qsizetype, QString> written;
    QString& path = written[megabytes];
    if (path.isEmpty())
        path = session().write(
            QStringLiteral("article%1MB.md").arg(megabytes),
            markdownarticle::MarkdownWriter(markdownarticle::kSeed).article(megabytes * kMegabyte));
    return path;
}

// Opens the file `next()` names, and composes until the first paint, or with `total` until every paragraph
// is composed; making the file is not timed.
template <class NextFile> void openInWindow(benchmark::State& state, bool total, NextFile next) {
    int paragraphs = 0;
    QString path = next();
    for (auto _ : state) {
        docWindow* window = session().app->OpenDocument(path);
        window->show();
        window->repaint();
        if (total)
            finishComposing(*window);

        state.PauseTiming();
        finishComposing(*window);
        paragraphs = window->ftcArea->getDoc()->getParagraphCount();
        closeWindow(window);
        path = next();
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = paragraphs;
}

// The same in the peer: until the first paint, or with `total` until every block is laid out.
template <class NextFile> void openInPeer(benchmark::State& state, bool total, NextFile next) {
    int paragraphs = 0;
    QString path = next();
    for (auto _ : state) {
        auto peer = std::make_unique<PeerWindow>();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("no article");
        peer->load(QString::fromUtf8(file.readAll()));
        peer->window.repaint();
        if (total) {
            peer->layOutEverything();
            QCoreApplication::processEvents();
        }

        state.PauseTiming();
        QCoreApplication::processEvents();
        paragraphs = peer->edit->document()->blockCount();
        peer.reset();
        path = next();
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = paragraphs;
}

// Arg 1: until every paragraph is composed, else until the first paint.
void BM_OpenFirstPaint_Window(benchmark::State& state) {
    const QString path = articleFile(state.range(0), state.range(2) != 0);
    openInWindow(state, state.range(1) != 0, [&] { return path; });
}

// Arg 1: until every block is laid out, else until the first paint.
void BM_OpenFirstPaint_Peer(benchmark::State& state) {
    const QString path = articleFile(state.range(0), state.range(2) != 0);
    openInPeer(state, state.range(1) != 0, [&] { return path; });
}

// A new article of real Korean paragraphs, about 6 KB each (1.2 MB for 200), at every call: the seeds go on
// across the calls of both sides, so that neither opens a text it (or the measuring it shares with the
// other) has seen.
QString nextKoreanFile(int paragraphs, qsizetype& bytes) {
    static unsigned seed = 0;
    constexpr int kParagraphLength = 3000;
    ++seed;
    const QByteArray article = koreantext::article(paragraphs, kParagraphLength, seed);
    bytes = article.size();
    return session().write(QStringLiteral("korean%1.md").arg(seed), article);
}

void BM_OpenKorean_Window(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    qsizetype bytes = 0;
    openInWindow(state, state.range(1) != 0, [&] { return nextKoreanFile(paragraphs, bytes); });
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_OpenKorean_Peer(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    qsizetype bytes = 0;
    openInPeer(state, state.range(1) != 0, [&] { return nextKoreanFile(paragraphs, bytes); });
    state.counters["bytes"] = static_cast<double>(bytes);
}

} // namespace

BENCHMARK(BM_Resize_Window)
    ->ArgNames({"total", "real"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Resize_Peer)
    ->ArgNames({"total", "real"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_KeyAfterResize_Window)
    ->ArgNames({"real", "middle"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_KeyAfterResize_Peer)
    ->ArgNames({"real", "middle"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_OpenFirstPaint_Window)
    ->ArgNames({"MB", "total", "real"})
    ->ArgsProduct({{14}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_OpenFirstPaint_Peer)
    ->ArgNames({"MB", "total", "real"})
    ->ArgsProduct({{14}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_OpenKorean_Window)
    ->ArgNames({"paragraphs", "total"})
    ->ArgsProduct({{200}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_OpenKorean_Peer)
    ->ArgNames({"paragraphs", "total"})
    ->ArgsProduct({{200}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    // The windows go while the application still runs.
    return runBenchmarksInApplication(argc, argv, [] { shared.reset(); });
}
