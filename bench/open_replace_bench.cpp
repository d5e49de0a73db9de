// What an author waits for in bulk, in the document window (or the engine) and in what a Qt author would
// write instead, both in one run:
// - opening a Markdown file of 1 MB and of 14 MB: reading it, colouring, composing every paragraph,
//   counting and the first paint; beside a QPlainTextEdit with a QSyntaxHighlighter reading the same file,
//   laying out every block in the same font at the same line width and painting;
// - Replace All through the find window (its undo record of one step, the count, the redraw) beside
//   QPlainTextEdit replacing in one edit block the occurrences it found in one pass over its text (a loop
//   of QTextDocument::find would copy a long paragraph's text at every occurrence): 10,000 occurrences
//   among 100,000 short paragraphs, and 1,000 and 10,000 in one paragraph of 1 MB, with the word after
//   each stretch of prose or before it (the paragraph then begins with the word); and how the time grows
//   with a paragraph of 256 KB, 512 KB and 1 MB holding the word every 100 characters or so, which must be
//   in proportion (the complexity the report fits, with its error);
// Each side's time runs until the event loop has nothing left to do after its last repaint: what it leaves
// for later is part of what it costs.
// The Markdown is generated from a fixed seed: headings, prose in long and in hard-wrapped lines with
// emphasis, code spans, links and a few non-ASCII characters, lists, quotes, code blocks, blank lines.

#include "ApplicationMain.h"
#include "MarkdownArticle.h"
#include "MarkdownPeer.h"
#include "WindowSession.h"

#include "app/App.h"
#include "app/AppPrefs.h"
#include "app/markdownTypes.h"
#include "dialogs/FindWindow.h"
#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "engine/foundation/FTTextMeasurer.h"
#include "engine/paragraph/FTParagraph.h"
#include "prefs/prefsClass.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStringMatcher>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QVBoxLayout>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace {

using markdownarticle::MarkdownWriter;

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr quint32 kSeed = markdownarticle::kSeed;
constexpr qsizetype kMegabyte = 1024 * 1024;

// The paragraphs of the Replace All documents. Short ones hold the searched word once every `every`
// paragraphs; the long one holds it `hits` times in about a megabyte of prose.
constexpr const char* kFind = "quorum";
constexpr const char* kReplacement = "assembly";

QString shortParagraphs(int paragraphs, int every) {
    QStringList lines;
    lines.reserve(paragraphs);
    for (int i = 0; i < paragraphs; ++i)
        lines << (i % every == 0 ? QStringLiteral("A %1 of %2 members met in paragraph %3.")
                                       .arg(QLatin1String(kFind))
                                       .arg(i % 40)
                                       .arg(i)
                                 : QStringLiteral("Plain prose of paragraph %1 goes on, then stops.").arg(i));
    return lines.join(QLatin1Char('\n'));
}

// One paragraph of about `bytes` of prose holding the word `hits` times; `first`: the word goes in front
// of each stretch of prose, so that the paragraph begins with it, else after it.
QString oneLongParagraph(qsizetype bytes, int hits, bool first) {
    MarkdownWriter writer(kSeed);
    QString text = QString::fromUtf8(writer.article(bytes)).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The writer's words never hold the searched one; it goes in at even steps, beside a blank.
    const qsizetype step = text.size() / hits;
    QString out;
    out.reserve(text.size() + hits * 8);
    for (int i = 0; i < hits; ++i) {
        if (first)
            out += QLatin1String(kFind) + QLatin1Char(' ');
        out += QStringView(text).mid(i * step, step);
        if (!first)
            out += QLatin1String(kFind) + QLatin1Char(' ');
    }
    return out;
}

// ---- the window and its peer ----

// The session, and the line width of the window's editor, which the peer copies with its font.
class Session : public windowbench::Session {
public:
    Session() : windowbench::Session(QSize(kWindowWidth, kWindowHeight)) { learnEditorMeasures(); }

    // The width the window's editor breaks the lines of a long text at (beside the vertical bar).
    void learnEditorMeasures() {
        docWindow* window = app->OpenDocument(write(QStringLiteral("measure.md"), QByteArray(2000, '\n')));
        lineWidth = window->ftcArea->getDoc()->getParagraph(0)->getWrapWidth();
        windowbench::closeWindow(window);
    }

    double lineWidth = 0.0;
};

std::unique_ptr<Session> shared;

Session& session() {
    if (!shared)
        shared = std::make_unique<Session>();
    return *shared;
}

// Runs the event loop until nothing waits on it, so that what either side leaves for later (a deferred
// layout, a highlighter's pass, work done in slices) is timed with what it did at once. Bounded, in case
// something keeps the loop busy for good.
void settle() {
    QDeadlineTimer deadline(std::chrono::seconds(120));
    QCoreApplication::sendPostedEvents();
    while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents) &&
           !deadline.hasExpired())
        QCoreApplication::sendPostedEvents();
}

using windowbench::closeWindow;

// The peer breaking its lines at the editor's line width.
struct PeerWindow : windowbench::PeerWindow {
    PeerWindow() : windowbench::PeerWindow(session().editorFont(), QSize(kWindowWidth, kWindowHeight)) {
        // The viewport as wide as the editor's line.
        const int frame = edit->width() - edit->viewport()->width();
        edit->setFixedWidth(static_cast<int>(session().lineWidth) + frame);
    }

    void load(const QString& text) {
        edit->setPlainText(text);
        status->setText(count->status());
        layOutEverything();
        window.repaint();
    }
};

// ---- opening ----

QString articleFile(qsizetype megabytes) {
    static std::map<qsizetype, QString> written;
    QString& path = written[megabytes];
    if (path.isEmpty())
        path = session().write(QStringLiteral("article%1.md").arg(megabytes),
                               MarkdownWriter(kSeed).article(megabytes * kMegabyte));
    return path;
}

void BM_Open_Window(benchmark::State& state) {
    const QString path = articleFile(state.range(0));
    int paragraphs = 0;
    int lines = 0;
    for (auto _ : state) {
        docWindow* window = session().app->OpenDocument(path);
        window->show();
        window->repaint();
        settle();

        state.PauseTiming();
        const FTDocument& doc = *window->ftcArea->getDoc();
        paragraphs = doc.getParagraphCount();
        lines = 0;
        for (int i = 0; i < paragraphs; ++i)
            lines += doc.getParagraph(i)->getLineCount();
        closeWindow(window);
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
    state.counters["paragraphs"] = paragraphs;
    state.counters["lines"] = lines;
}

void BM_Open_Peer(benchmark::State& state) {
    const QString path = articleFile(state.range(0));
    int paragraphs = 0;
    int lines = 0;
    for (auto _ : state) {
        auto peer = std::make_unique<PeerWindow>();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("no article");
        peer->load(QString::fromUtf8(file.readAll()));
        settle();

        state.PauseTiming();
        paragraphs = peer->edit->document()->blockCount();
        lines = 0;
        for (QTextBlock block = peer->edit->document()->firstBlock(); block.isValid(); block = block.next())
            lines += block.layout()->lineCount();
        peer.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
    state.counters["paragraphs"] = paragraphs;
    state.counters["lines"] = lines;
}

// ---- Replace All ----

// The documents, by the benchmark's arguments (kilobytes, hits, word first): 0 kilobytes is 100,000 short
// paragraphs with the word in every tenth; otherwise one paragraph of that size holding the word that
// many times.
QString replaceDocument(const benchmark::State& state) {
    const qsizetype kilobytes = state.range(0);
    return kilobytes == 0
               ? shortParagraphs(100000, 10)
               : oneLongParagraph(kilobytes * 1024, static_cast<int>(state.range(1)), state.range(2) != 0);
}

QString replaceLabel(const benchmark::State& state) {
    if (state.range(0) == 0)
        return QStringLiteral("short paragraphs");
    return state.range(2) != 0 ? QStringLiteral("one paragraph, word first")
                               : QStringLiteral("one paragraph, word last");
}

void BM_ReplaceAll_Window(benchmark::State& state) {
    const QString path = session().write(
        QStringLiteral("replace%1-%2-%3.md").arg(state.range(0)).arg(state.range(1)).arg(state.range(2)),
        replaceDocument(state).toUtf8());
    FindWindow* find = FindWindow::instance();
    find->tfFind->setText(QLatin1String(kFind));
    find->tfReplace->setText(QLatin1String(kReplacement));
    int replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        docWindow* window = session().app->OpenDocument(path);
        window->show();
        window->repaint();
        settle();
        find->parentWindow = window;
        state.ResumeTiming();

        find->pbReplaceAll_Action();
        window->repaint();
        settle();

        state.PauseTiming();
        replaced = window->ftcArea->replaceCount;
        find->parentWindow = nullptr;
        closeWindow(window);
        state.ResumeTiming();
    }
    state.counters["replacements"] = replaced;
    state.SetComplexityN(state.range(0));
    state.SetLabel(replaceLabel(state).toStdString());
}

void BM_ReplaceAll_Peer(benchmark::State& state) {
    const QString text = replaceDocument(state);
    int replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto peer = std::make_unique<PeerWindow>();
        peer->load(text);
        settle();
        state.ResumeTiming();

        // The occurrences found in one pass over the text, ignoring case as the find window does, then
        // replaced from the last one back, so that each one's place still holds.
        QTextDocument& document = *peer->edit->document();
        const QString plain = document.toPlainText();
        const QStringMatcher finder(QLatin1String(kFind), Qt::CaseInsensitive);
        const qsizetype length = qstrlen(kFind);
        std::vector<qsizetype> found;
        for (qsizetype at = finder.indexIn(plain); at >= 0; at = finder.indexIn(plain, at + length))
            found.push_back(at);
        QTextCursor edit(&document);
        edit.beginEditBlock();
        for (auto at = found.rbegin(); at != found.rend(); ++at) {
            edit.setPosition(static_cast<int>(*at));
            edit.setPosition(static_cast<int>(*at + length), QTextCursor::KeepAnchor);
            edit.insertText(QLatin1String(kReplacement));
        }
        edit.endEditBlock();
        replaced = static_cast<int>(found.size());
        peer->status->setText(peer->count->status());
        peer->window.repaint();
        settle();

        state.PauseTiming();
        peer.reset();
        state.ResumeTiming();
    }
    state.counters["replacements"] = replaced;
    state.SetComplexityN(state.range(0));
    state.SetLabel(replaceLabel(state).toStdString());
}

void replaceCases(benchmark::internal::Benchmark* b) {
    b->Args({0, 0, 0});
    for (const int first : {0, 1}) {
        b->Args({1024, 1000, first});
        b->Args({1024, 10000, first});
    }
}

// The paragraph beginning with the word, at three sizes with the word as often in each.
void growthCases(benchmark::internal::Benchmark* b) {
    for (const int kilobytes : {256, 512, 1024})
        b->Args({kilobytes, kilobytes * 10, 1});
}

} // namespace

BENCHMARK(BM_Open_Window)->Arg(1)->Arg(14)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Open_Peer)->Arg(1)->Arg(14)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ReplaceAll_Window)->Apply(replaceCases)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ReplaceAll_Peer)->Apply(replaceCases)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// Growth: the fitted complexity and its error say whether the time keeps in proportion to the paragraph.
BENCHMARK(BM_ReplaceAll_Window)
    ->Name("BM_ReplaceAllGrowth_Window")
    ->Apply(growthCases)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ReplaceAll_Peer)
    ->Name("BM_ReplaceAllGrowth_Peer")
    ->Apply(growthCases)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    // The windows go while the application still runs.
    return runBenchmarksInApplication(argc, argv, [] { shared.reset(); });
}
