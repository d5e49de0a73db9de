// Select All in a document window beside Select All (Ctrl+A) in a QPlainTextEdit with the comparable
// colouring, in the same font, on real Markdown (the release-notes article in bench/data joined to itself
// up to 1, 4.4 and 14 MB): from the command until the selection is painted and the event loop is idle,
// the primary selection offered on the way. The peer's Ctrl+A copies its selection for the primary
// selection at once; the window offers its range and makes the text only when a program pastes.
// Between iterations the selection is taken away again (untimed), so that every Select All selects anew.
//
// The primary selection exists only on a platform that has one: run under an X server
// (QT_QPA_PLATFORM=xcb with DISPLAY set) to time the offers; the `primary` counter says whether there was one.
// Wall and CPU time are both reported (the process's CPU time).

#include "ApplicationMain.h"
#include "RealArticle.h"
#include "WindowSession.h"

#include "app/MenuBar1.h"
#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <map>
#include <memory>

namespace {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;

using Session = windowbench::Session;

std::unique_ptr<Session> shared;

Session& session() {
    if (!shared)
        shared = std::make_unique<Session>(QSize(kWindowWidth, kWindowHeight));
    return *shared;
}

// The real article at the size in tenths of a megabyte, as a file.
QString articleFile(qsizetype tenths) {
    static std::map<qsizetype, QString> written;
    QString& path = written[tenths];
    if (path.isEmpty())
        path = session().write(QStringLiteral("real%1.md").arg(tenths),
                               realarticle::realMarkdown(tenths * 1024 * 1024 / 10));
    return path;
}

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

bool hasPrimarySelection() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && clipboard->supportsSelection();
}

void BM_SelectAll_Window(benchmark::State& state) {
    docWindow* window = session().app->OpenDocument(articleFile(state.range(0)));
    window->show();
    window->activateWindow();
    window->ftcArea->setFocus();
    window->repaint();
    // Every paragraph composed, as an author who selects a while after opening finds the window.
    windowbench::composeTheRest(window);
    settle();
    QAction* selectAll = session().app->menus().item(QStringLiteral("EditSelectAll"));
    for (auto _ : state) {
        selectAll->trigger();
        window->repaint();
        settle();

        state.PauseTiming();
        window->ftcArea->deselectAll();
        window->repaint();
        settle();
        state.ResumeTiming();
    }
    state.counters["primary"] = hasPrimarySelection() ? 1 : 0;
    state.counters["paragraphs"] = window->ftcArea->getDoc()->getParagraphCount();
    windowbench::closeWindow(window);
}

void BM_SelectAll_Peer(benchmark::State& state) {
    windowbench::PeerWindow peer(session().editorFont(), QSize(kWindowWidth, kWindowHeight));
    QFile file(articleFile(state.range(0)));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no article");
        return;
    }
    peer.edit->setPlainText(QString::fromUtf8(file.readAll()));
    peer.window.activateWindow();
    peer.edit->setFocus();
    peer.window.repaint();
    settle();
    for (auto _ : state) {
        // Ctrl+A, which selects and offers the selection for the primary selection.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(peer.edit, &press);
        peer.window.repaint();
        settle();

        state.PauseTiming();
        QTextCursor cursor = peer.edit->textCursor();
        cursor.clearSelection();
        peer.edit->setTextCursor(cursor);
        peer.window.repaint();
        settle();
        state.ResumeTiming();
    }
    state.counters["primary"] = hasPrimarySelection() ? 1 : 0;
    state.counters["paragraphs"] = peer.edit->document()->blockCount();
}

} // namespace

BENCHMARK(BM_SelectAll_Window)
    ->ArgName("tenthsMB")
    ->Arg(10)
    ->Arg(44)
    ->Arg(140)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_SelectAll_Peer)
    ->ArgName("tenthsMB")
    ->Arg(10)
    ->Arg(44)
    ->Arg(140)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    // The windows go while the application still runs.
    return runBenchmarksInApplication(argc, argv, [] { shared.reset(); });
}
