// Copy (Ctrl+C) of a whole long text in a document window beside a QPlainTextEdit with the comparable
// colouring, in the same font and size, on real Markdown (the release-notes article in bench/data joined to
// itself up to 1.2, 5.4 and 14 MB): Select All right after the file opened (a long text is composed only
// where it shows until the display moves), then the copy, timed from the command until the event loop is
// idle, with what the process's resident memory grew by meanwhile (`rssMB`). Every iteration opens a new
// text: the article joined from another of its lines on.
//
// What a later paste asks of the copy is timed apart: the text (`PasteText`), and the rich flavours
// (`PasteRich`: the window's engine XML and RTF, the peer's HTML). The peer's mime data makes all its
// flavours (HTML, OpenDocument and text) at the first request of any of them, whichever it is.
//
// Run under an X server (QT_QPA_PLATFORM=xcb with DISPLAY set) for the platform's clipboard; offscreen
// Qt keeps the clipboard in the process. The process's processor time is reported.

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
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>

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

// The release notes from their line `first` (of every 101st) on, then their lines before it: the same
// Markdown in another order.
QByteArray rotatedArticle(int turn) {
    const QByteArray& once = realarticle::article();
    qsizetype at = 0;
    for (int line = 0; line < 101 * turn; ++line) {
        const qsizetype next = once.indexOf('\n', at);
        if (next < 0 || next + 1 >= once.size()) {
            at = 0;
            break;
        }
        at = next + 1;
    }
    return once.mid(at) + once.left(at);
}

// A new article of the size in tenths of a megabyte, as a file.
QString articleFile(qsizetype tenths, int turn) {
    return session().write(QStringLiteral("copy%1-%2.md").arg(tenths).arg(turn),
                           realarticle::realMarkdown(tenths * 1024 * 1024 / 10, rotatedArticle(turn)));
}

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The process's resident memory, in megabytes.
double residentMB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0.0;
}

QClipboard& clipboard() {
    return *QGuiApplication::clipboard();
}

// The window on a new article, everything selected as Select All leaves it right after opening.
struct WindowCase {
    WindowCase(qsizetype tenths, int turn) {
        window = session().app->OpenDocument(articleFile(tenths, turn));
        window->show();
        window->activateWindow();
        window->ftcArea->setFocus();
        window->repaint();
        settle();
        session().app->menus().item(QStringLiteral("EditSelectAll"))->trigger();
        window->repaint();
        settle();
    }
    ~WindowCase() { windowbench::closeWindow(window); }
    void copy() {
        session().app->menus().item(QStringLiteral("EditCopy"))->trigger();
        window->repaint();
        settle();
    }
    docWindow* window = nullptr;
};

// The peer on the same article, everything selected.
struct PeerCase {
    PeerCase(qsizetype tenths, int turn) : peer(session().editorFont(), QSize(kWindowWidth, kWindowHeight)) {
        QFile file(articleFile(tenths, turn));
        if (file.open(QIODevice::ReadOnly))
            peer.edit->setPlainText(QString::fromUtf8(file.readAll()));
        peer.window.activateWindow();
        peer.edit->setFocus();
        peer.window.repaint();
        settle();
        peer.edit->selectAll();
        peer.window.repaint();
        settle();
    }
    void copy() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
        QCoreApplication::sendEvent(peer.edit, &press);
        peer.window.repaint();
        settle();
    }
    windowbench::PeerWindow peer;
};

enum class Step { Copy, PasteText, PasteRich };

template <class Case> void run(benchmark::State& state, Step step, const QStringList& richTypes) {
    int turn = 0;
    double grown = 0.0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto side = std::make_unique<Case>(state.range(0), turn++);
        if (step != Step::Copy)
            side->copy();
        const double before = residentMB();
        state.ResumeTiming();

        if (step == Step::Copy) {
            side->copy();
        } else if (const QMimeData* data = clipboard().mimeData()) {
            if (step == Step::PasteText) {
                bytes += data->text().size();
            } else {
                for (const QString& type : richTypes)
                    bytes += data->data(type).size();
            }
            settle();
        }

        state.PauseTiming();
        grown += residentMB() - before;
        // The clipboard lets go of the copy before the next text opens.
        clipboard().clear();
        side.reset();
        settle();
        state.ResumeTiming();
    }
    state.counters["rssMB"] = benchmark::Counter(grown / static_cast<double>(state.iterations()));
    state.counters["pastedMB"] = benchmark::Counter(static_cast<double>(bytes) / (1024.0 * 1024.0) /
                                                    static_cast<double>(state.iterations()));
}

const QStringList kWindowRich{QStringLiteral("application/x-quorvel-ftcx"), QStringLiteral("text/rtf")};
const QStringList kPeerRich{QStringLiteral("text/html")};

void BM_Copy_Window(benchmark::State& state) {
    run<WindowCase>(state, Step::Copy, {});
}
void BM_Copy_Peer(benchmark::State& state) {
    run<PeerCase>(state, Step::Copy, {});
}
void BM_PasteText_Window(benchmark::State& state) {
    run<WindowCase>(state, Step::PasteText, {});
}
void BM_PasteText_Peer(benchmark::State& state) {
    run<PeerCase>(state, Step::PasteText, {});
}
void BM_PasteRich_Window(benchmark::State& state) {
    run<WindowCase>(state, Step::PasteRich, kWindowRich);
}
void BM_PasteRich_Peer(benchmark::State& state) {
    run<PeerCase>(state, Step::PasteRich, kPeerRich);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("tenthsMB")->Arg(12)->Arg(54)->Arg(140)->Iterations(5)->Unit(benchmark::kMillisecond);
    b->MeasureProcessCPUTime();
}

} // namespace

BENCHMARK(BM_Copy_Window)->Apply(sizes);
BENCHMARK(BM_Copy_Peer)->Apply(sizes);
BENCHMARK(BM_PasteText_Window)->Apply(sizes);
BENCHMARK(BM_PasteText_Peer)->Apply(sizes);
BENCHMARK(BM_PasteRich_Window)->Apply(sizes);
BENCHMARK(BM_PasteRich_Peer)->Apply(sizes);

int main(int argc, char** argv) {
    // The windows go while the application still runs.
    return runBenchmarksInApplication(argc, argv, [] { shared.reset(); });
}
