// The window's thread during a backup of real Markdown (the release-notes article in bench/data joined to
// itself up to 1 MB and 14 MB): what the timer's tick costs the
// window when the text has changed since the last copy and when it has not. The copy itself is written on
// another thread; between iterations the benchmark waits for it, untimed, so that every tick finds no copy
// in flight and does its whole share. The ticks that follow a recomposition are timed too: the window's
// first copy of a text just opened (before and after its background composition) and a tick after a resize
// broke every line again. Beside them, two references on the same text:
// - the copy as the window wrote it before, wholly on its own thread (the text read out, encoded and written
//   into a private file);
// - the cheapest way a Qt author takes the text of a QPlainTextEdit on the window's thread (toPlainText()),
//   which a backup of that editor would have to pay before handing the writing to another thread.
// The first copy is also timed on the generated article, whose many short paragraphs it once was given on.

#include "ApplicationMain.h"
#include "MarkdownPeer.h"
#include "RealArticle.h"
#include "WindowSession.h"

#include "app/vorlLibrary.h"
#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QPlainTextEdit>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

// About 1 MB and 14 MB of the generated article.
constexpr int kParagraphsPerMegabyte = 20000;
constexpr qsizetype kMegabyte = 1024 * 1024;

std::unique_ptr<windowbench::Session> shared;
std::map<int, docWindow*> windows;

windowbench::Session& session() {
    if (!shared)
        shared = std::make_unique<windowbench::Session>(QSize(800, 600));
    return *shared;
}

// The real article of `megabytes`, as a file written once for each use: a window opened on a file already
// open is that window, and one benchmark's closing it must not close another's.
QString realFile(int megabytes, const QString& use) {
    static std::map<std::pair<int, QString>, QString> files;
    QString& path = files[{megabytes, use}];
    if (path.isEmpty())
        path = session().write(QStringLiteral("%1-real%2MB.md").arg(use).arg(megabytes),
                               realarticle::realMarkdown(megabytes * kMegabyte));
    return path;
}

// The window of the real article of `megabytes`, opened once and kept for every benchmark of that size.
docWindow* windowOf(int megabytes) {
    docWindow*& window = windows[megabytes];
    if (!window)
        window = session().app->OpenDocument(realFile(megabytes, QStringLiteral("kept")));
    return window;
}

// Runs the event loop until the window has composed every paragraph.
void finishComposing(docWindow* window) {
    windowbench::composeTheRest(window);
}

// One character typed at the caret, as the editor reports it to the window.
void typeOne(docWindow* window) {
    window->ftcArea->getDoc()->insertString(QStringLiteral("x"), nullptr);
    window->ftcArea->callTextChanged();
}

void BM_Backup_Window(benchmark::State& state) {
    const int megabytes = static_cast<int>(state.range(0));
    const bool changed = state.range(1) != 0;
    docWindow* window = windowOf(megabytes);
    // A first copy, so that an unchanged text has one to stand on.
    typeOne(window);
    window->saveBackup();
    window->waitForBackup();
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            typeOne(window);
            state.ResumeTiming();
        }
        window->saveBackup();
        state.PauseTiming();
        window->waitForBackup();
        state.ResumeTiming();
    }
    state.SetLabel(changed ? "changed text" : "unchanged text");
}

// The first copy of a window just opened, shown and painted, on the heap its opening left; arg 1: 0 while
// the background composition still waits, 1 once it has composed every paragraph; arg 2: 1 on real Markdown
// (a release-notes article from bench/data joined to itself up to the size), 0 on the generated article. It
// runs first, so that its first case is the first copy of the session: run one case alone
// (--benchmark_filter) for that case's.
void BM_Backup_FirstCopy(benchmark::State& state) {
    const int megabytes = static_cast<int>(state.range(0));
    const bool composed = state.range(1) != 0;
    const bool real = state.range(2) != 0;
    static std::map<int, QString> generated;
    QString& written = generated[megabytes];
    if (!real && written.isEmpty())
        written = session().writeArticle(megabytes * kParagraphsPerMegabyte);
    const QString path = real ? realFile(megabytes, QStringLiteral("first")) : written;
    for (auto _ : state) {
        state.PauseTiming();
        docWindow* window = session().app->OpenDocument(path);
        window->show();
        window->repaint();
        if (composed)
            finishComposing(window);
        typeOne(window);
        state.ResumeTiming();
        window->saveBackup();
        state.PauseTiming();
        window->waitForBackup();
        windowbench::closeWindow(window);
        state.ResumeTiming();
    }
    state.SetLabel(std::string(composed ? "composed" : "composing") + (real ? ", real" : ""));
}

// A tick after a resize of a shown window broke every line again and the composition has finished.
void BM_Backup_AfterResize(benchmark::State& state) {
    const int megabytes = static_cast<int>(state.range(0));
    docWindow* window = session().app->OpenDocument(realFile(megabytes, QStringLiteral("resize")));
    window->show();
    window->repaint();
    finishComposing(window);
    typeOne(window);
    window->saveBackup();
    window->waitForBackup();
    int widen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window->resize(window->width() + ((++widen % 2) != 0 ? 40 : -40), window->height());
        window->repaint();
        finishComposing(window);
        typeOne(window);
        state.ResumeTiming();
        window->saveBackup();
        state.PauseTiming();
        window->waitForBackup();
        state.ResumeTiming();
    }
    windowbench::closeWindow(window);
}

// What each tick cost the window before the copy moved to another thread.
void BM_Backup_WholeOnWindowThread(benchmark::State& state) {
    const int megabytes = static_cast<int>(state.range(0));
    docWindow* window = windowOf(megabytes);
    const QString target = QDir(session().folder.path()).filePath(QStringLiteral(" 001.synchronous"));
    for (auto _ : state) {
        state.PauseTiming();
        typeOne(window);
        state.ResumeTiming();
        const bool written = vorlLibrary::writePrivateText(target, window->ftcArea->getDoc()->getText());
        benchmark::DoNotOptimize(written);
    }
}

void BM_Backup_PeerTakesText(benchmark::State& state) {
    const int megabytes = static_cast<int>(state.range(0));
    QPlainTextEdit edit;
    edit.resize(800, 600);
    edit.setPlainText(QString::fromUtf8(realarticle::realMarkdown(megabytes * kMegabyte)));
    QTextCursor cursor(edit.document());
    for (auto _ : state) {
        state.PauseTiming();
        cursor.insertText(QStringLiteral("x"));
        state.ResumeTiming();
        const QString text = edit.toPlainText();
        benchmark::DoNotOptimize(text.constData());
    }
}

} // namespace

BENCHMARK(BM_Backup_FirstCopy)
    ->Args({14, 0, 1})
    ->Args({14, 1, 1})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({14, 0, 0})
    ->Args({14, 1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backup_Window)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({14, 1})
    ->Args({14, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backup_AfterResize)->Arg(1)->Arg(14)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backup_WholeOnWindowThread)->Arg(1)->Arg(14)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backup_PeerTakesText)->Arg(1)->Arg(14)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return runBenchmarksInApplication(argc, argv, [] {
        windows.clear();
        shared.reset();
    });
}
