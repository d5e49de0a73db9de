// Files of unusual shapes opened in the document window, each at two sizes, so that the figures show how the
// cost grows with the size: it must grow in proportion, in time and in memory, as it does for plain prose.
// Their words are those of the release-notes article in bench/data, in its order:
// - prose: plain words in hard-wrapped lines, the measure the others are held against;
// - markup: one paragraph dense with Markdown ("*a _b `c [d](e) **f** " over and over, a word for each
//   letter);
// - comment: an HTML comment opened and never closed, over many lines;
// - fence: a code fence opened and never closed, over many short lines of code indented by tabs;
// - indented: list items indented by up to 200 tabs.
// And a large deletion on real Markdown from bench/data joined to itself up to 1, 4 and 14 MB (`text` 0: the
// release notes, about 6,900 paragraphs a megabyte; 1: the prose guides, hard-wrapped, about 26,000): a
// letter typed over Select All, its Undo and its Redo, beside the first paint of the same text and
// QPlainTextEdit through the same steps.
// Each opening is timed until its first paint (`total` 0) and until every paragraph is composed and the
// events it left are handled (`total` 1); "held_mb" counts what the heap holds for the window at that point
// (or, for the Undo, what the Undo added). Beside each, the peer opens the same bytes: a QPlainTextEdit with
// the comparable colouring and count in the window's font and size, until its first paint, and until it has
// laid out every block (which it never does by itself: it lays out the blocks it shows), with what it holds
// then.

#include "ApplicationMain.h"
#include "RealArticle.h"
#include "WindowSession.h"

#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr qsizetype kKilobyte = 1024;

std::unique_ptr<windowbench::Session> shared;

windowbench::Session& session() {
    if (!shared)
        shared = std::make_unique<windowbench::Session>(QSize(kWindowWidth, kWindowHeight));
    return *shared;
}

enum Shape { Prose, Markup, Comment, Fence, Indented };

const char* const kShapeNames[] = {"prose", "markup", "comment", "fence", "indented"};

// Lines from the generator, joined by line feeds, until the text holds `bytes` characters or more (nearly
// all of them ASCII, so that characters are about bytes).
template <class Line> QByteArray linesOf(qsizetype bytes, const QString& head, Line line) {
    QString text = head;
    for (int i = 0; text.size() < bytes; ++i)
        text += line(i) + QLatin1Char('\n');
    return text.toUtf8();
}

// The words of the real article in its order, from the first on for each file.
class Words {
public:
    Words() {
        static const QStringList all =
            QString::fromUtf8(realarticle::article())
                .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        list = &all;
    }
    QString next() { return (*list)[at++ % list->size()]; }
    QString next(int count) {
        QString out;
        for (int k = 0; k < count; ++k) {
            if (k > 0)
                out += QLatin1Char(' ');
            out += next();
        }
        return out;
    }

private:
    const QStringList* list = nullptr;
    qsizetype at = 0;
};

QByteArray shapeText(Shape shape, qsizetype bytes) {
    Words words;
    switch (shape) {
    case Prose:
        return linesOf(bytes, QString(), [&words](int) { return words.next(12); });
    case Markup: {
        QString text;
        while (text.size() < bytes)
            text +=
                QStringLiteral("*%1 _%2 `%3 [%4](%5) **%6** ")
                    .arg(words.next(), words.next(), words.next(), words.next(), words.next(), words.next());
        return text.toUtf8();
    }
    case Comment:
        return linesOf(bytes, QStringLiteral("<!--\n"), [&words](int) { return words.next(8); });
    case Fence:
        return linesOf(bytes, QStringLiteral("```\n"), [&words](int i) {
            return QString(1 + i % 3, QLatin1Char('\t')) + QStringLiteral("x = %1;").arg(words.next());
        });
    case Indented:
        return linesOf(bytes, QString(), [&words](int i) {
            return QString(i % 201, QLatin1Char('\t')) + QStringLiteral("- ") + words.next(3);
        });
    }
    return {};
}

QString shapeFile(Shape shape, qsizetype bytes) {
    static std::map<std::pair<int, qsizetype>, QString> written;
    QString& path = written[{shape, bytes}];
    if (path.isEmpty())
        path = session().write(QStringLiteral("%1-%2.md").arg(QLatin1String(kShapeNames[shape])).arg(bytes),
                               shapeText(shape, bytes));
    return path;
}

// What the heap holds now.
double heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Everything the window left waiting on the event loop is handled.
void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

// Opened, shown and composed whole, as an author finds a window a while after moving through it.
docWindow* openShown(const QString& path) {
    docWindow* window = session().app->OpenDocument(path);
    window->show();
    window->repaint();
    windowbench::composeTheRest(window);
    settle();
    return window;
}

// Runs the event loop until the window has composed every paragraph, then handles what that left.
void finishComposing(docWindow& window) {
    windowbench::composeTheRest(&window);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

using windowbench::closeWindow;

double megabytes(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

// Arg 2: 1 until every paragraph is composed, 0 until the first paint.
void BM_OpenShape_Window(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const QString path = shapeFile(shape, state.range(1) * kKilobyte);
    const bool total = state.range(2) != 0;
    double held = 0.0;
    int paragraphs = 0;
    int lines = 0;
    int items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const double before = heapBytes();
        state.ResumeTiming();

        docWindow* window = session().app->OpenDocument(path);
        window->show();
        window->repaint();
        if (total)
            finishComposing(*window);

        state.PauseTiming();
        held = heapBytes() - before;
        finishComposing(*window);
        const FTDocument& doc = *window->ftcArea->getDoc();
        paragraphs = doc.getParagraphCount();
        lines = 0;
        items = 0;
        for (int i = 0; i < paragraphs; ++i) {
            lines += doc.getParagraph(i)->getLineCount();
            items += doc.getParagraph(i)->getItemCount();
        }
        closeWindow(window);
        state.ResumeTiming();
    }
    state.SetLabel(kShapeNames[shape]);
    state.counters["kb"] = static_cast<double>(state.range(1));
    state.counters["paragraphs"] = paragraphs;
    state.counters["lines"] = lines;
    state.counters["items"] = items;
    state.counters["held_mb"] = megabytes(held);
}

// The peer on the same bytes, read from the same file. Arg 2: 1 until every block is laid out, 0 until the
// first paint.
void BM_OpenShape_Peer(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const QString path = shapeFile(shape, state.range(1) * kKilobyte);
    const bool total = state.range(2) != 0;
    const QFont font = session().editorFont();
    double held = 0.0;
    int blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const double before = heapBytes();
        state.ResumeTiming();

        auto peer = std::make_unique<windowbench::PeerWindow>(font, QSize(kWindowWidth, kWindowHeight));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the file the benchmark wrote");
            break;
        }
        peer->edit->setPlainText(QString::fromUtf8(file.readAll()));
        peer->status->setText(peer->count->status());
        peer->window.repaint();
        if (total) {
            peer->layOutEverything();
            QCoreApplication::processEvents();
        }

        state.PauseTiming();
        held = heapBytes() - before;
        QCoreApplication::processEvents();
        blocks = peer->edit->document()->blockCount();
        peer.reset();
        state.ResumeTiming();
    }
    state.SetLabel(kShapeNames[shape]);
    state.counters["kb"] = static_cast<double>(state.range(1));
    state.counters["paragraphs"] = blocks;
    state.counters["held_mb"] = megabytes(held);
}

// Select All, "x" typed over it, then the timed Undo, which brings the whole text back.
// ---- a large deletion and its Undo and Redo, on real Markdown ----

// How long after its paint the letter's deferred work is waited for and counted: two periods of the window's
// update timer.
constexpr int kDeferredMs = 120;

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs the event loop for the given time, timers that fall due included.
void settleFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents,
                                        milliseconds - static_cast<int>(clock.elapsed()));
}

// The letter's cost on the same terms on both sides: from the key until what it left to timers is done,
// less what the side costs idle over that time (the median of a few rounds, so that a rare tick such as the
// window's backup is not taken off every letter), and the window thread's own time to the paint.
class LetterCost {
public:
    void measureIdle() {
        // What opening or the steps before left on the event loop is done first.
        constexpr int kSettleMs = 1000;
        settleFor(kSettleMs);
        constexpr int kRounds = 5;
        std::vector<double> rounds;
        for (int i = 0; i < kRounds; ++i) {
            const double start = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            settleFor(kDeferredMs);
            rounds.push_back(cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start);
        }
        std::sort(rounds.begin(), rounds.end());
        idle = rounds[rounds.size() / 2];
    }
    void keyPressed() {
        processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    }
    void painted() { mainThread.push_back(cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart); }
    // After the timing paused: the deferred work runs.
    void settled() {
        settleFor(kDeferredMs);
        toIdle.push_back(std::max(cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart - idle, 0.0));
    }
    void report(benchmark::State& state) const {
        state.counters["to_idle_ms"] = median(toIdle) * 1e3;
        state.counters["main_ms"] = median(mainThread) * 1e3;
    }

private:
    static double median(std::vector<double> values) {
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    double idle = 0.0;
    double processStart = 0.0;
    double threadStart = 0.0;
    std::vector<double> toIdle;
    std::vector<double> mainThread;
};

// The steps timed: the first paint of the file; a letter typed over Select All; the Undo of that; the
// Redo of that. Each step runs to the next paint and the events it left; the window then composes the
// rest in the background, whose time until everything is composed is reported as `composed_ms` (wall). The
// Undo and Redo are timed until that composing is done too (run to idle).
enum Step { OpenStep, LetterStep, UndoStep, RedoStep };

const char* const kStepNames[] = {"open", "letter", "undo", "redo"};
const char* const kTextNames[] = {"release notes", "guides"};

using realarticle::realMarkdown;

// The real text of the benchmark's arguments (step, megabytes, text).
struct RealText {
    RealText() = default;
    explicit RealText(const benchmark::State& state)
        : megabytes(state.range(1)), guides(state.range(2) != 0) {}
    bool operator!=(const RealText& other) const {
        return megabytes != other.megabytes || guides != other.guides;
    }
    std::string label(Step step) const { return std::string(kStepNames[step]) + ", " + kTextNames[guides]; }

    qsizetype megabytes = 0;
    bool guides = false;
};

QString realFile(const RealText& text) {
    static std::map<std::pair<qsizetype, bool>, QString> written;
    QString& path = written[{text.megabytes, text.guides}];
    if (path.isEmpty())
        path = session().write(QStringLiteral("%1%2MB.md")
                                   .arg(QLatin1String(text.guides ? "guides" : "notes"))
                                   .arg(text.megabytes),
                               realMarkdown(text.megabytes * kKilobyte * kKilobyte,
                                            text.guides ? realarticle::guides() : realarticle::article()));
    return path;
}

// Milliseconds (wall) until the window has composed every paragraph.
double timeComposing(docWindow& window) {
    QElapsedTimer clock;
    clock.start();
    windowbench::composeTheRest(&window);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The next paint and the events the step left for it.
void paintNow(QWidget& widget) {
    widget.repaint();
    QCoreApplication::sendPostedEvents();
}

// One window on real text at a time, opened and composed once for all the steps on that text.
struct OpenWindow {
    RealText text{};
    docWindow* window = nullptr;
    int paragraphs = 0;
};

OpenWindow& openWindow() {
    static OpenWindow open;
    return open;
}

// Closes the window on the real article, so that its memory does not count for a step that opens another.
void closeRealWindow() {
    OpenWindow& open = openWindow();
    if (open.window)
        closeWindow(open.window);
    open.window = nullptr;
}

OpenWindow& realWindow(const RealText& text) {
    OpenWindow& open = openWindow();
    if (open.text != text)
        closeRealWindow();
    if (!open.window) {
        open.text = text;
        open.window = openShown(realFile(text));
        finishComposing(*open.window);
        open.paragraphs = open.window->ftcArea->getDoc()->getParagraphCount();
    }
    return open;
}

// A letter typed as the window system's input method hands it over, which needs no keyboard focus.
void typeLetter(QWidget& editor) {
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("x"));
    QApplication::sendEvent(&editor, &typed);
}

int paragraphsOf(const docWindow& window) {
    return window.ftcArea->getDoc()->getParagraphCount();
}

// Undo until the text is back: the letter typed over the selection may be a step of its own.
void undoAll(docWindow& window, int paragraphs) {
    for (int step = 0; step < 2 && paragraphsOf(window) != paragraphs; ++step) {
        window.ftcArea->_EditUndo_Action();
        paintNow(*window.ftcArea);
    }
}

void redoAll(docWindow& window) {
    for (int step = 0; step < 2 && paragraphsOf(window) != 1; ++step) {
        window.ftcArea->_EditRedo_Action();
        paintNow(*window.ftcArea);
    }
}

void BM_UndoLargeDeletion_Window(benchmark::State& state) {
    const auto step = static_cast<Step>(state.range(0));
    const RealText text(state);
    const qsizetype megabytes = text.megabytes;
    double held = 0.0;
    double heldAfterUndo = 0.0;
    double composed = 0.0;
    int paragraphs = 0;
    LetterCost letter;
    bool letterIdleMeasured = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (step == OpenStep) {
            closeRealWindow();
            malloc_trim(0);
            const double before = heapBytes();
            state.ResumeTiming();
            docWindow* window = session().app->OpenDocument(realFile(text));
            window->show();
            paintNow(*window);
            state.PauseTiming();
            composed = timeComposing(*window);
            held = heapBytes() - before;
            paragraphs = paragraphsOf(*window);
            closeWindow(window);
            state.ResumeTiming();
            continue;
        }
        OpenWindow& open = realWindow(text);
        docWindow& window = *open.window;
        ftcMarkdown* editor = window.ftcArea;
        paragraphs = open.paragraphs;
        double beforeDeletion = 1.0;
        if (step == UndoStep) {
            malloc_trim(0);
            beforeDeletion = heapBytes();
        }
        if (step != LetterStep) {
            editor->selectAll();
            typeLetter(*editor);
            paintNow(*editor);
            finishComposing(window);
        }
        if (step == RedoStep) {
            undoAll(window, paragraphs);
            finishComposing(window);
        }
        if (step == LetterStep) {
            if (!letterIdleMeasured)
                letter.measureIdle();
            letterIdleMeasured = true;
            editor->selectAll();
        }
        // Every step runs on the heap the earlier steps left, as the peer's does: free pages given back just
        // before it would be faulted in again on the window's side only.
        const double before = heapBytes();
        if (step == LetterStep)
            letter.keyPressed();
        state.ResumeTiming();

        switch (step) {
        case LetterStep:
            typeLetter(*editor);
            paintNow(*editor);
            letter.painted();
            break;
        case UndoStep:
            undoAll(window, paragraphs);
            // The composing the Undo leaves behind is the Undo's too, as the peer's layout is its own.
            composed = timeComposing(window);
            break;
        case RedoStep:
            redoAll(window);
            composed = timeComposing(window);
            break;
        case OpenStep:
            break;
        }

        state.PauseTiming();
        if (step == LetterStep) {
            letter.settled();
            composed = timeComposing(window);
        }
        held = heapBytes() - before;
        if (step == UndoStep)
            heldAfterUndo = heapBytes() / beforeDeletion;
        const bool done = paragraphsOf(window) == (step == UndoStep ? paragraphs : 1);
        // Back to the whole text for the next iteration.
        if (step != UndoStep)
            undoAll(window, paragraphs);
        finishComposing(window);
        if (!done || paragraphsOf(window) != paragraphs) {
            state.SkipWithError("the step did not leave the text it should");
            break;
        }
        state.ResumeTiming();
    }
    state.SetLabel(text.label(step));
    state.counters["mb"] = static_cast<double>(megabytes);
    state.counters["paragraphs"] = paragraphs;
    state.counters["held_mb"] = held / (1024.0 * 1024.0);
    state.counters["composed_ms"] = composed;
    if (step == LetterStep)
        letter.report(state);
    // The heap after the Undo and the composing it left, to the heap before the deletion.
    if (step == UndoStep)
        state.counters["heap_vs_before"] = heldAfterUndo;
}

// QPlainTextEdit with the comparable colouring and count on the same text, through the same steps: opening
// is setting its text; the letter goes in through the input method; Undo and Redo are its own.
void BM_UndoLargeDeletion_Peer(benchmark::State& state) {
    const auto step = static_cast<Step>(state.range(0));
    const RealText text(state);
    const qsizetype megabytes = text.megabytes;
    closeRealWindow();
    QFile file(realFile(text));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read an article the benchmark wrote");
    const QString content = QString::fromUtf8(file.readAll());
    windowbench::PeerWindow peer(session().editorFont(), QSize(kWindowWidth, kWindowHeight));
    // Its lines as long as the window's, as keytopaint_bench's peer: a key costs each side the lines it lays
    // out.
    peer.wrapAt(session().editorLineWidth());
    QPlainTextEdit& edit = *peer.edit;
    const auto show = [&peer, &edit] {
        peer.status->setText(peer.count->status());
        edit.viewport()->repaint();
        QCoreApplication::sendPostedEvents();
    };
    if (step != OpenStep) {
        edit.setPlainText(content);
        show();
    }
    LetterCost letter;
    if (step == LetterStep)
        letter.measureIdle();
    int blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (step != LetterStep && step != OpenStep) {
            edit.selectAll();
            typeLetter(edit);
            show();
        }
        if (step == RedoStep) {
            edit.undo();
            show();
        }
        if (step == LetterStep) {
            edit.selectAll();
            letter.keyPressed();
        }
        state.ResumeTiming();

        switch (step) {
        case OpenStep:
            edit.setPlainText(content);
            break;
        case LetterStep:
            typeLetter(edit);
            break;
        case UndoStep:
            edit.undo();
            break;
        case RedoStep:
            edit.redo();
            break;
        }
        show();
        if (step == LetterStep)
            letter.painted();

        state.PauseTiming();
        if (step == LetterStep)
            letter.settled();
        blocks = edit.document()->blockCount();
        if (step != UndoStep && step != OpenStep) {
            edit.undo();
            show();
        }
        state.ResumeTiming();
    }
    state.SetLabel(text.label(step));
    state.counters["mb"] = static_cast<double>(megabytes);
    state.counters["blocks"] = blocks;
    if (step == LetterStep)
        letter.report(state);
}

void stepsAtThreeSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"step", "mb", "guides"});
    for (const int guides : {0, 1}) {
        for (const int megabytes : {1, 4, 14}) {
            for (int step = OpenStep; step <= RedoStep; ++step)
                b->Args({step, megabytes, guides});
        }
    }
}

void shapesAtTwoSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"shape", "kb", "total"});
    for (int shape = Prose; shape <= Indented; ++shape) {
        // 1 and 2 MB: the sizes the figures of the shapes are given at.
        for (const int kilobytes : {1024, 2048}) {
            for (const int total : {0, 1})
                b->Args({shape, kilobytes, total});
        }
    }
}

} // namespace

BENCHMARK(BM_OpenShape_Window)
    ->Apply(shapesAtTwoSizes)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_OpenShape_Peer)->Apply(shapesAtTwoSizes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// The texts the Undo brings back, opened.
BENCHMARK(BM_OpenShape_Window)
    ->Args({Prose, 2048, 0})
    ->Args({Prose, 4096, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_UndoLargeDeletion_Window)
    ->Apply(stepsAtThreeSizes)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_UndoLargeDeletion_Peer)
    ->Apply(stepsAtThreeSizes)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    // The windows go while the application still runs.
    return runBenchmarksInApplication(argc, argv, [] { shared.reset(); });
}
