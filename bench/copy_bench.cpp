// Copy (Ctrl+C) of a whole long text in a document window beside a QPlainTextEdit with the comparable
// colouring, in the same font and size, on mixed real Markdown (MixedMarkdown.h: the release notes, the
// contributor guides and Korean prose in turn) of 1.2, 5.4 and 14 MB: Select All right after the file opened
// (a long text is composed only where it shows until the display moves), then the copy, timed from the
// command until the event loop is idle. Every iteration opens a new text.
//
// What a later paste asks of the copy is timed apart: the text (`PasteText`), the window's RTF
// (`PasteRtf`) and its engine XML (`PasteXml`), each the first request of its flavour, and the peer's first
// paste of any flavour (`PasteRich`: its mime data makes its HTML, OpenDocument and text at once, whichever
// is asked for).
//
// Counters: `rssMB`, what the process's resident memory grew by over the step; `peakMB`, how far its peak
// rose above where it stood before the step (freed memory given back to the system first, on both sides);
// for the pastes, `droppedMB`, the resident memory left above that start once the clipboard has let go of
// the copy; `pastedMB`, the size of what was asked for.
//
// Run under an X server (QT_QPA_PLATFORM=xcb with DISPLAY set) for the platform's clipboard; offscreen
// Qt keeps the clipboard in the process. The process's processor time is reported.

#include "ApplicationMain.h"
#include "MixedMarkdown.h"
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
#include <QThreadPool>

#include <malloc.h>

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

// A new mixed article of the size in tenths of a megabyte, as a file.
QString articleFile(qsizetype tenths, int turn) {
    return session().write(QStringLiteral("copy%1-%2.md").arg(tenths).arg(turn),
                           mixedmarkdown::article(tenths * 1024 * 1024 / 10, turn));
}

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A field of /proc/self/status ("VmRSS", "VmHWM"), in megabytes.
double statusMB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
}

double residentMB() {
    return statusMB("VmRSS");
}

// Gives freed memory back to the system and starts the peak (VmHWM) afresh from the resident memory of now.
void restartPeak() {
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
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
    double peak = 0.0;
    double dropped = 0.0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto side = std::make_unique<Case>(state.range(0), turn++);
        if (step != Step::Copy)
            side->copy();
        restartPeak();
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
        peak += statusMB("VmHWM") - before;
        // The clipboard lets go of the copy before the next text opens.
        clipboard().clear();
        settle();
        // The freed memory is given back on another thread.
        QThreadPool::globalInstance()->waitForDone();
        dropped += residentMB() - before;
        side.reset();
        settle();
        state.ResumeTiming();
    }
    const auto perIteration = [&state](double total) {
        return benchmark::Counter(total / static_cast<double>(state.iterations()));
    };
    state.counters["rssMB"] = perIteration(grown);
    state.counters["peakMB"] = perIteration(peak);
    if (step != Step::Copy)
        state.counters["droppedMB"] = perIteration(dropped);
    state.counters["pastedMB"] = perIteration(static_cast<double>(bytes) / (1024.0 * 1024.0));
}

const QStringList kWindowRtf{QStringLiteral("text/rtf")};
const QStringList kWindowXml{QStringLiteral("application/x-quorvel-ftcx")};
// Any of the three makes all of them.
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
void BM_PasteRtf_Window(benchmark::State& state) {
    run<WindowCase>(state, Step::PasteRich, kWindowRtf);
}
void BM_PasteXml_Window(benchmark::State& state) {
    run<WindowCase>(state, Step::PasteRich, kWindowXml);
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
BENCHMARK(BM_PasteRtf_Window)->Apply(sizes);
BENCHMARK(BM_PasteXml_Window)->Apply(sizes);
BENCHMARK(BM_PasteRich_Peer)->Apply(sizes);

int main(int argc, char** argv) {
    // The windows go while the application still runs.
    return runBenchmarksInApplication(argc, argv, [] { shared.reset(); });
}
