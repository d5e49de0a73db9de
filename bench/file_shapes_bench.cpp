// Files of unusual shapes opened in the document window, each at two sizes, so that the figures show how the
// cost grows with the size: it must grow in proportion, in time and in memory, as it does for plain prose.
// - prose: plain words in hard-wrapped lines, the measure the others are held against;
// - markup: one paragraph dense with Markdown ("*a _b `c [d](e) **f** " over and over);
// - comment: an HTML comment opened and never closed, over many lines;
// - fence: a code fence opened and never closed, over many short lines of code indented by tabs;
// - indented: list items indented by up to 200 tabs.
// And Undo of a large deletion: Select All, a letter typed over it, Undo; beside it, opening the same text.
// Each opening is timed until its first paint (`total` 0) and until every paragraph is composed and the
// events it left are handled (`total` 1); "held_mb" counts what the heap holds for the window at that point
// (or, for the Undo, what the Undo added). Beside each, the peer opens the same bytes: a QPlainTextEdit with
// the comparable colouring and count in the window's font and size, until its first paint, and until it has
// laid out every block (which it never does by itself: it lays out the blocks it shows), with what it holds
// then.

#include "ApplicationMain.h"
#include "WindowSession.h"

#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>

#include <malloc.h>

#include <map>
#include <memory>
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

// Lines from the generator, joined by line feeds, until the text holds `bytes` characters or more (all of
// them ASCII, so that characters are bytes).
template <class Line> QByteArray linesOf(qsizetype bytes, const QString& head, Line line) {
    QString text = head;
    for (int i = 0; text.size() < bytes; ++i)
        text += line(i) + QLatin1Char('\n');
    return text.toLatin1();
}

QString words(int i, int count) {
    static const char* const list[] = {"the",   "author",  "writes", "a",     "long",   "article",
                                       "about", "editors", "and",    "their", "files",  "of",
                                       "plain", "text",    "with",   "some",  "markup", "in"};
    QString out;
    for (int k = 0; k < count; ++k) {
        if (k > 0)
            out += QLatin1Char(' ');
        out += QString::fromLatin1(list[(i * 7 + k * 5) % 18]);
    }
    return out;
}

QByteArray shapeText(Shape shape, qsizetype bytes) {
    switch (shape) {
    case Prose:
        return linesOf(bytes, QString(), [](int i) { return words(i, 12); });
    case Markup: {
        const QString unit = QStringLiteral("*a _b `c [d](e) **f** ");
        return unit.repeated(bytes / unit.size() + 1).toLatin1();
    }
    case Comment:
        return linesOf(bytes, QStringLiteral("<!--\n"), [](int i) { return words(i, 8); });
    case Fence:
        return linesOf(bytes, QStringLiteral("```\n"), [](int i) {
            return QString(1 + i % 3, QLatin1Char('\t')) + QStringLiteral("x = %1;").arg(i % 100);
        });
    case Indented:
        return linesOf(bytes, QString(), [](int i) {
            return QString(i % 201, QLatin1Char('\t')) + QStringLiteral("- ") + words(i, 3);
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

docWindow* openShown(const QString& path) {
    docWindow* window = session().app->OpenDocument(path);
    window->show();
    window->repaint();
    settle();
    return window;
}

// Runs the event loop until the window has composed every paragraph, then handles what that left.
void finishComposing(docWindow& window) {
    for (const FTDocument* document = window.ftcArea->getDoc(); document && document->hasPendingParagraphs();
         document = window.ftcArea->getDoc())
        QCoreApplication::processEvents();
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
void BM_UndoLargeDeletion_Window(benchmark::State& state) {
    const QString path = shapeFile(Prose, state.range(0) * kKilobyte);
    double held = 0.0;
    int paragraphs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        docWindow* window = openShown(path);
        ftcMarkdown* editor = window->ftcArea;
        editor->setFocus();
        paragraphs = editor->getDoc()->getParagraphCount();
        editor->selectAll();
        // Typed as the window system's input method hands a letter over, which needs no keyboard focus.
        QInputMethodEvent typed;
        typed.setCommitString(QStringLiteral("x"));
        QApplication::sendEvent(editor, &typed);
        editor->repaint();
        settle();
        if (editor->getDoc()->getParagraphCount() != 1) {
            state.SkipWithError("the typed letter did not replace the text");
            break;
        }
        malloc_trim(0);
        const double before = heapBytes();
        state.ResumeTiming();

        // Undo until the text is back: the letter typed over the selection may be a step of its own.
        for (int step = 0; step < 2 && editor->getDoc()->getParagraphCount() != paragraphs; ++step) {
            editor->_EditUndo_Action();
            editor->repaint();
            settle();
        }

        state.PauseTiming();
        held = heapBytes() - before;
        const bool undone = editor->getDoc()->getParagraphCount() == paragraphs;
        closeWindow(window);
        if (!undone) {
            state.SkipWithError("Undo did not bring the text back");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["kb"] = static_cast<double>(state.range(0));
    state.counters["paragraphs"] = paragraphs;
    state.counters["held_mb"] = held / (1024.0 * 1024.0);
}

void shapesAtTwoSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"shape", "kb", "total"});
    for (int shape = Prose; shape <= Indented; ++shape) {
        for (const int kilobytes : {512, 1024}) {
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
    ->Arg(2048)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    // The windows go while the application still runs.
    return runBenchmarksInApplication(argc, argv, [] { shared.reset(); });
}
