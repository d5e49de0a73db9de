// How long a typed key takes to reach the screen, and what it costs, in the document window and in what a Qt
// author would write instead (a QPlainTextEdit with a QSyntaxHighlighter doing comparable regular-expression
// colouring, and a status label from a count kept per block, the same peer as the other window benchmarks',
// its lines as long as the window editor's), in the middle of documents of 1,000, 10,000 and 100,000
// paragraphs: the generated article (`real` 0), or real Markdown (`real` 1: that many lines of the
// release-notes article in bench/data joined to itself, the key in the words of a line that describes a
// change). Each key is a QKeyEvent posted to the window, as the window system's keys come, and the clock
// runs until the event loop has painted the editor and flushed the window: the benchmark's time is that wall
// time, p50_ms and p90_ms its percentiles over the keys, cpu_us the processor time from the key until the
// work it left is done (cpu_p50_us its median over the keys, which leaves out the rare key that meets a
// periodic tick such as the window's backup), first_cpu_us that of the first key after opening. Work a key
// leaves to timers counts: the event loop runs on for kDeferredMs after the paint (two periods of the
// window's update timer), and what either side costs over that time without a key (its timers' idle ticks) is
// taken off. A burst of keys posted together shows how many paints they take.
//
// Offscreen by default; under a real X server (QT_QPA_PLATFORM=xcb with xvfb-run) the flush reaches the
// server. Caret blinking is off on both sides, so that only the key paints.

#include "ApplicationMain.h"
#include "KeysToPaint.h"
#include "MarkdownPeer.h"
#include "RealArticle.h"
#include "WindowSession.h"

#include "app/App.h"
#include "app/AppPrefs.h"
#include "app/markdownTypes.h"
#include "control/FTControlTimers.h"
#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"
#include "prefs/prefsClass.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using markdownpeer::markdownText;
using windowbench::letter;
using markdownpeer::middleProse;

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
// Keys timed per document size: enough for a 90th percentile.
constexpr int kKeys = 100;
constexpr int kBurst = 4;
// How long after its paint a key's deferred work is waited for and counted.
constexpr int kDeferredMs = 120;

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

using Session = windowbench::Session;

std::unique_ptr<Session> shared;

Session& session() {
    if (!shared) {
        // Neither side blinks its caret while keys are timed.
        QApplication::setCursorFlashTime(0);
        shared = std::make_unique<Session>(QSize(kWindowWidth, kWindowHeight));
    }
    return *shared;
}

// Lets the window settle: everything waiting is handled, timers that are due included.
void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Times keys to the screen (KeysToPaint): the wall time until the paint, and the processor time until what
// they left waiting is done.
class KeyWatch {
public:
    // shown: whether a paint of showsKeys shows what the keys did (none: every paint after them does).
    KeyWatch(QWidget* takesKeys, QWidget* showsKeys, std::function<bool()> shown = {})
        : keys(takesKeys, showsKeys, std::move(shown)) {}

    struct Timing {
        double wall = 0.0;
        double cpu = 0.0;
        int paints = 0;
        bool painted = false;
    };

    // What the side costs over kDeferredMs without a key, measured before the keys: taken off each key's
    // processor time. The median of a few rounds, so that a timer's rare tick (the window's backup) that
    // falls into one of them is not taken off every key.
    void measureIdle() {
        constexpr int kRounds = 7;
        std::vector<double> rounds;
        for (int i = 0; i < kRounds; ++i) {
            const double start = processSeconds();
            settle(kDeferredMs);
            rounds.push_back(processSeconds() - start);
        }
        std::sort(rounds.begin(), rounds.end());
        idle = rounds[rounds.size() / 2];
    }

    // Posts the keys to the window, one press and release each, and runs the event loop until the editor
    // is painted after the last of them; the processor time runs on until what they left waiting is done.
    Timing type(QWindow* window, const std::vector<std::pair<Qt::Key, QString>>& typed) {
        const double cpuStart = processSeconds();
        const auto start = std::chrono::steady_clock::now();
        const int paints = keys.type(window, typed);
        const auto end = std::chrono::steady_clock::now();
        Timing timing;
        timing.painted = paints > 0;
        settle(kDeferredMs);
        timing.cpu = std::max(processSeconds() - cpuStart - idle, 0.0);
        timing.wall = std::chrono::duration<double>(end - start).count();
        timing.paints = keys.paintCount();
        return timing;
    }

private:
    windowbench::KeysToPaint keys;
    double idle = 0.0;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t at =
        std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[at];
}

// Types a letter and takes it out again with Backspace, kKeys times; times the letter. A burst types kBurst
// of them at once and takes them out one Backspace at a time.
void run(benchmark::State& state, QWindow* window, KeyWatch& watch, const std::function<QString()>& typedText,
         bool burst) {
    const QString before = typedText();
    const int perTurn = burst ? kBurst : 1;
    watch.measureIdle();
    // The first key after opening, apart: it must cost what any other costs.
    const KeyWatch::Timing first = watch.type(window, {letter(0)});
    watch.type(window, {{Qt::Key_Backspace, QString()}});
    std::vector<double> walls;
    double cpu = 0.0;
    std::vector<double> cpus;
    int paints = 0;
    int turn = 1;
    for (auto _ : state) {
        std::vector<std::pair<Qt::Key, QString>> typed;
        for (int i = 0; i < perTurn; ++i)
            typed.push_back(letter(turn++));
        const KeyWatch::Timing timing = watch.type(window, typed);
        if (!timing.painted) {
            state.SkipWithError("the editor was not painted after the key");
            break;
        }
        state.SetIterationTime(timing.wall);
        walls.push_back(timing.wall);
        cpu += timing.cpu;
        cpus.push_back(timing.cpu);
        paints += timing.paints;
        for (size_t i = 0; i < typed.size(); ++i)
            watch.type(window, {{Qt::Key_Backspace, QString()}});
    }
    if (typedText() != before)
        state.SkipWithError("typing and taking the characters out again changed the text");
    const double keys = static_cast<double>(std::max<size_t>(walls.size(), 1));
    state.counters["p50_ms"] = percentile(walls, 0.5) * 1000.0;
    state.counters["p90_ms"] = percentile(walls, 0.9) * 1000.0;
    state.counters["cpu_us"] = cpu / keys / static_cast<double>(perTurn) * 1e6;
    state.counters["cpu_p50_us"] = percentile(cpus, 0.5) / static_cast<double>(perTurn) * 1e6;
    state.counters["paints"] = paints / keys;
    state.counters["first_cpu_us"] = first.cpu * 1e6;
}

// The text of the benchmark's document, in line feeds, and where its keys go (paragraph, offset).
struct Document {
    QString text;
    int paragraph = 0;
    int offset = 0;
};

Document documentOf(const benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    Document document;
    if (state.range(1) != 0) {
        document.text = QString::fromUtf8(realarticle::realLines(paragraphs));
        std::tie(document.paragraph, document.offset) = realarticle::middleOfProse(document.text);
    } else {
        document.text = markdownText(paragraphs).replace(QChar(13), QChar(10));
        document.paragraph = middleProse(paragraphs);
        document.offset = 20;
    }
    return document;
}

void windowKeys(benchmark::State& state, bool burst) {
    const int paragraphs = static_cast<int>(state.range(0));
    const Document document = documentOf(state);
    docWindow* window = session().app->OpenDocument(session().write(
        QStringLiteral("keys-%1-%2.md").arg(paragraphs).arg(state.range(1)), document.text.toUtf8()));
    ftcMarkdown* editor = window->ftcArea;
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    editor->setFocus();
    settle(200);
    // A large text is composed in slices once the display moves from its top; keys are timed once that is
    // done, so that its slices are not counted as the keys' work.
    windowbench::composeTheRest(window);
    if (!editor->getFocusState())
        state.SkipWithError("the editor has no keyboard focus");
    const int middle = document.paragraph;
    editor->setInsertionPoint(middle, document.offset, true);
    editor->scrollToCaret();
    editor->getInsertionPointTimer()->setDrivenByHand(true);
    settle(100);
    // The editor's redraw serves the request its keys leave; a paint before that shows the old picture.
    KeyWatch watch(editor, editor, [editor] { return !editor->getUpdateFlag(); });
    const auto typedText = [editor, middle] { return editor->getDoc()->getParagraph(middle)->getText(true); };
    run(state, window->windowHandle(), watch, typedText, burst);
    state.counters["paragraphs"] = paragraphs;
    windowbench::closeWindow(window);
}

// The peer: the benchmarks' plain-text editor under its status label, in the window editor's font without a
// margin, its lines as long as the window editor's, and its count shown after every change of the text as
// the window's is.
struct PeerWindow : windowbench::PeerWindow {
    PeerWindow() : windowbench::PeerWindow(session().editorFont(), QSize(kWindowWidth, kWindowHeight)) {
        wrapAt(session().editorLineWidth());
        counting = QObject::connect(edit, &QPlainTextEdit::textChanged,
                                    [this] { status->setText(count->status()); });
    }
    // The highlighter changes the document once more as it goes, after the count.
    ~PeerWindow() { QObject::disconnect(counting); }

    QMetaObject::Connection counting;
};

void peerKeys(benchmark::State& state, bool burst) {
    session();
    const int paragraphs = static_cast<int>(state.range(0));
    const Document document = documentOf(state);
    PeerWindow peer;
    peer.edit->setPlainText(document.text);
    peer.window.show();
    peer.window.activateWindow();
    QApplication::setActiveWindow(&peer.window);
    peer.edit->setFocus();
    const int middle = document.paragraph;
    // The window's caret offset counts UTF-16 units, as positions do.
    QTextCursor cursor(peer.edit->document());
    cursor.setPosition(peer.edit->document()->findBlockByNumber(middle).position() + document.offset);
    peer.edit->setTextCursor(cursor);
    peer.edit->centerCursor();
    settle(300);
    KeyWatch watch(peer.edit, peer.edit->viewport());
    const auto typedText = [&peer, middle] {
        return peer.edit->document()->findBlockByNumber(middle).text();
    };
    run(state, peer.window.windowHandle(), watch, typedText, burst);
    state.counters["paragraphs"] = paragraphs;
}

void BM_KeyToPaint_Window(benchmark::State& state) {
    windowKeys(state, false);
}

void BM_KeyToPaint_Peer(benchmark::State& state) {
    peerKeys(state, false);
}

void BM_KeyBurstToPaint_Window(benchmark::State& state) {
    windowKeys(state, true);
}

void BM_KeyBurstToPaint_Peer(benchmark::State& state) {
    peerKeys(state, true);
}

} // namespace

BENCHMARK(BM_KeyToPaint_Window)
    ->ArgNames({"paragraphs", "real"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Iterations(kKeys)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToPaint_Peer)
    ->ArgNames({"paragraphs", "real"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Iterations(kKeys)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyBurstToPaint_Window)
    ->Args({10000, 0})
    ->Iterations(kKeys / 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyBurstToPaint_Peer)
    ->Args({10000, 0})
    ->Iterations(kKeys / 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The windows go while the application still runs.
    return runBenchmarksInApplication(argc, argv, [] { shared.reset(); });
}
