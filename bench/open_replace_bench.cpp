// What an author waits for in bulk, in the document window (or the engine) and in what a Qt author would
// write instead, both in one run:
// - opening a Markdown file of 1 MB and of 14 MB, the generated article (`real` 0) or real Markdown
//   (`real` 1: the release-notes article in bench/data joined to itself up to the size): reading it,
//   colouring, composing every paragraph, counting and the first paint; beside a QPlainTextEdit with a
//   QSyntaxHighlighter reading the same file, laying out every block in the same font at the same line width
//   and painting;
// - Replace All through the find window (its undo record of one step, the count, the redraw) beside
//   QPlainTextEdit replacing in one edit block the occurrences it found in one pass over its blocks' text
//   (the cheapest plain loop, see replaceInPeer): 10,000 occurrences among 100,000 short paragraphs, and
//   1,000 and 10,000 in one paragraph of 1 MB of real Markdown (the release notes in bench/data, Latin text
//   with a few accented and Cyrillic names and no emoji, their lines joined into one paragraph, the article
//   taken from another of its lines at every iteration and joined to itself up to the size), with the word
//   after each stretch of it or before it (the paragraph then begins with the word); and, for every shape
//   the word takes in Markdown (plain, a code span, bold, a link, right after a link or a code span, twice
//   side by side after a code span), how the time grows with a paragraph of 256 KB, 512 KB and 1 MB holding
//   the word every 100 characters or so, which must be in proportion (the complexity the report fits for
//   each shape, with its error); and the same growth for a replacement that holds a paragraph end (pasted
//   into the find window), which cuts the paragraph at every occurrence, with the word plain and twice side
//   by side after a code span, beside the same loop putting in the same text (its line end a new block);
// - Replace All over a table of tab-separated cells of real words (the word list the spelling lists are
//   made of, drawn anew at every iteration, each word once in a table), the word in every other cell, in
//   one row and in rows of ten cells, with and without a paragraph end in the replacement, at 256 KB,
//   512 KB and 1 MB; and its Undo and Redo, beside QPlainTextEdit's own Undo and Redo of its edit block
//   (the Replace All before them, and the Undo before a Redo, untimed);
// - beside each Replace All, how much more of the heap its side holds after it and how many new pages the
//   system gave the process for it (a page first touched costs far more than memory freed before);
// Each side's time runs until the event loop has nothing left to do after its last repaint: what it leaves
// for later is part of what it costs.
// The generated Markdown comes from a fixed seed: headings, prose in long and in hard-wrapped lines with
// emphasis, code spans, links and a few non-ASCII characters, lists, quotes, code blocks, blank lines.

#include "ApplicationMain.h"
#include "MarkdownArticle.h"
#include "MarkdownPeer.h"
#include "RealArticle.h"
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

#include <malloc.h>
#include <sys/resource.h>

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

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace {

using markdownarticle::MarkdownWriter;

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr quint32 kSeed = markdownarticle::kSeed;
constexpr qsizetype kMegabyte = 1024 * 1024;

// The paragraphs of the Replace All documents. Short ones hold the searched word once every `every`
// paragraphs; the long one holds it `hits` times in real Markdown.
constexpr const char* kFind = "quorum";
constexpr const char* kReplacement = "assembly";
// A replacement pasted with a line end in it.
constexpr const char* kSplittingReplacement = "assembly\nhall";

// The replacement by the benchmark's fourth argument: 1 for the one that holds a paragraph end.
QString replacementOf(const benchmark::State& state) {
    return QLatin1String(state.range(3) == 1 ? kSplittingReplacement : kReplacement);
}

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

// What the word stands in: each asks the engine for another shape of runs around it (the word a whole
// run, opening or ending a link, opening the run after a link or a code span, right after another
// occurrence).
enum Shape {
    WordLast,
    WordFirst,
    CodeSpan,
    Bold,
    Link,
    AfterLink,
    AfterCode,
    TwiceAfterCode,
    Cells,
    CellRows,
    ShapeCount
};

const char* shapeName(int shape) {
    static const char* const names[] = {"word last",     "word first",    "code span",  "bold",
                                        "link",          "after a link",  "after code", "twice after code",
                                        "real-word row", "real-word rows"};
    return shape >= 0 && shape < ShapeCount ? names[shape] : "?";
}

QString shaped(int shape) {
    const QString word = QLatin1String(kFind);
    switch (shape) {
    case CodeSpan:
        return QLatin1Char('`') + word + QLatin1String("` ");
    case Bold:
        return QLatin1String("**") + word + QLatin1String("** ");
    case Link:
        return QLatin1Char('[') + word + QLatin1String("](https://example.org/notes) ");
    case AfterLink:
        return QLatin1String("[notes](https://example.org/notes)") + word + QLatin1Char(' ');
    case AfterCode:
        return QLatin1String("`notes`") + word + QLatin1Char(' ');
    case TwiceAfterCode:
        return QLatin1String("`notes`") + word + word + QLatin1Char(' ');
    default:
        return word + QLatin1Char(' ');
    }
}

// The words of the word list, read once: about 100,000 real English words (a few accented), in
// alphabetical order, none holding the searched word.
const QStringList& realWords() {
    static const QStringList words = [] {
        QFile file(QStringLiteral(QUORVEL_WORD_LIST));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no word list");
        QStringList out;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString word = QString::fromUtf8(line).trimmed();
            if (!word.isEmpty() && !word.contains(QLatin1String(kFind), Qt::CaseInsensitive))
                out << word;
        }
        return out;
    }();
    return words;
}

// How many cells a row of the table of rows holds: five occurrences and five words, about 90 characters.
constexpr int kCellsInRow = 10;

// A tabbed table of about `bytes` characters, in one row or in rows of `cells` cells: the searched word in
// every other cell, and between them real words in an order the seed draws, each once (1 MB of the table
// takes 60,000 of the list's words), so that every seed gives a new text whose words are measured anew,
// as a table's are.
QString cellTable(qsizetype bytes, quint32 seed, int cells) {
    const QStringList& words = realWords();
    std::vector<int> order(static_cast<size_t>(words.size()));
    std::iota(order.begin(), order.end(), 0);
    QRandomGenerator random(seed);
    std::shuffle(order.begin(), order.end(), random);
    const QString find = QLatin1String(kFind);
    QString row;
    row.reserve(bytes + 64);
    for (size_t i = 0; row.size() < bytes; ++i) {
        row += find + QLatin1Char('\t') + words[order[i % order.size()]];
        // A row's last cell ends with the row.
        row += cells > 0 && (i + 1) % (cells / 2) == 0 ? QLatin1Char('\n') : QLatin1Char('\t');
    }
    return row;
}

// The real article from the start of one of its lines on, another line for every `round` (the first at
// round 0), joined to itself up to `bytes`: a new text at every round, of the same words.
QByteArray realArticleFrom(qsizetype bytes, quint32 round) {
    const QByteArray once = realarticle::article();
    qsizetype start = 0;
    if (round > 0) {
        // A prime step, so that the rounds' starts spread over the article.
        start = once.indexOf('\n', static_cast<qsizetype>(round) * 104729 % once.size()) + 1;
    }
    return realarticle::realMarkdown(bytes + start).mid(start, bytes);
}

// One paragraph of about `bytes` of the real article (from its place at `round`), its lines joined by
// blanks, holding the word in its shape `hits` times at even steps, each at the start of a word of the
// article; the word goes in front of each stretch, so that the paragraph begins with it, unless the shape
// puts it last.
QString oneLongParagraph(qsizetype bytes, int hits, int shape, quint32 round) {
    QString text = QString::fromUtf8(realArticleFrom(bytes, round));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString piece = shaped(shape);
    const qsizetype step = text.size() / hits;
    QString out;
    out.reserve(text.size() + hits * (piece.size() + 1));
    qsizetype from = 0;
    for (int i = 0; i < hits; ++i) {
        // The stretch ends after a blank: the word stands beside the article's words, not inside one.
        qsizetype to = i + 1 == hits ? text.size() : text.indexOf(QLatin1Char(' '), (i + 1) * step);
        to = to < 0 ? text.size() : std::max(to + 1, from);
        if (shape != WordLast)
            out += piece;
        out += QStringView(text).mid(from, to - from);
        if (shape == WordLast)
            out += QLatin1Char(' ') + piece;
        from = to;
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

// The article of the benchmark's size in megabytes, real (arg 1 set) or generated.
QString articleFile(const benchmark::State& state) {
    const qsizetype megabytes = state.range(0);
    const bool real = state.range(1) != 0;
    static std::map<std::pair<qsizetype, bool>, QString> written;
    QString& path = written[{megabytes, real}];
    if (path.isEmpty())
        path = session().write(
            QStringLiteral("%1%2.md").arg(QLatin1String(real ? "real" : "article")).arg(megabytes),
            real ? realarticle::realMarkdown(megabytes * kMegabyte)
                 : MarkdownWriter(kSeed).article(megabytes * kMegabyte));
    return path;
}

void BM_Open_Window(benchmark::State& state) {
    const QString path = articleFile(state);
    int paragraphs = 0;
    int lines = 0;
    for (auto _ : state) {
        docWindow* window = session().app->OpenDocument(path);
        window->show();
        window->repaint();
        // Every paragraph composed, as the peer lays out every block.
        windowbench::composeTheRest(window);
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
    const QString path = articleFile(state);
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

// The documents, by the benchmark's arguments (kilobytes, hits, shape): 0 kilobytes is 100,000 short
// paragraphs with the word in every tenth; otherwise one paragraph of real Markdown of that size holding the
// word that many times in that shape, or a table of real-word cells of that size, either new at every
// `round`.
QString replaceDocument(const benchmark::State& state, quint32 round) {
    const qsizetype kilobytes = state.range(0);
    if (kilobytes == 0)
        return shortParagraphs(100000, 10);
    if (state.range(2) == Cells || state.range(2) == CellRows)
        return cellTable(kilobytes * 1024, kSeed + round, state.range(2) == CellRows ? kCellsInRow : 0);
    return oneLongParagraph(kilobytes * 1024, static_cast<int>(state.range(1)),
                            static_cast<int>(state.range(2)), round);
}

// Whether the document is new at every round: all but the short paragraphs.
bool drawnAnew(const benchmark::State& state) {
    return state.range(0) != 0;
}

// The file of the window's document at `round`: written once, or at every round for a text drawn anew.
class ReplaceFile {
public:
    ReplaceFile(const benchmark::State& state, const QString& name) : state(state), name(name) {}

    // The document's text at `round`, and its file in `path`.
    const QString& at(quint32 round) {
        if (path.isEmpty() || drawnAnew(state)) {
            text = replaceDocument(state, round);
            path = session().write(name, text.toUtf8());
        }
        return text;
    }

    QString path;

private:
    const benchmark::State& state;
    QString name;
    QString text;
};

QString replaceLabel(const benchmark::State& state) {
    if (state.range(0) == 0)
        return QStringLiteral("short paragraphs");
    if (state.range(2) == CellRows)
        return QLatin1String(shapeName(CellRows)) +
               (state.range(3) == 1 ? QStringLiteral(", paragraph ends") : QString());
    return QStringLiteral("one paragraph, ") + QLatin1String(shapeName(static_cast<int>(state.range(2)))) +
           (state.range(3) == 1 ? QStringLiteral(", paragraph ends") : QString());
}

// What a timed step takes of memory: how much more of the heap the process holds after it (megabytes), and
// how many new pages the system gave the process for it, each at its first touch, which costs far more than
// taking memory the process freed before.
class MemoryTaken {
public:
    void start() {
        heap = heapInUse();
        pages = minorFaults();
    }
    void stop() {
        heldMegabytes += (heapInUse() - heap) / static_cast<double>(kMegabyte);
        newPages += minorFaults() - pages;
    }
    void report(benchmark::State& state) const {
        state.counters["heldMB"] = benchmark::Counter(heldMegabytes, benchmark::Counter::kAvgIterations);
        state.counters["newPages"] = benchmark::Counter(newPages, benchmark::Counter::kAvgIterations);
    }

private:
    static double heapInUse() {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<double>(info.uordblks + info.hblkhd);
    }
    static double minorFaults() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_minflt);
    }

    double heap = 0.0;
    double pages = 0.0;
    double heldMegabytes = 0.0;
    double newPages = 0.0;
};

void BM_ReplaceAll_Window(benchmark::State& state) {
    ReplaceFile file(
        state,
        QStringLiteral("replace%1-%2-%3.md").arg(state.range(0)).arg(state.range(1)).arg(state.range(2)));
    quint32 round = 0;
    FindWindow* find = FindWindow::instance();
    find->tfFind->setText(QLatin1String(kFind));
    find->tfReplace->setText(replacementOf(state));
    int replaced = 0;
    int paragraphs = 0;
    MemoryTaken memory;
    for (auto _ : state) {
        state.PauseTiming();
        file.at(round++);
        docWindow* window = session().app->OpenDocument(file.path);
        window->show();
        window->repaint();
        // Every paragraph composed, as the peer's window has every block laid out.
        windowbench::composeTheRest(window);
        settle();
        find->parentWindow = window;
        memory.start();
        state.ResumeTiming();

        find->pbReplaceAll_Action();
        window->repaint();
        settle();

        state.PauseTiming();
        memory.stop();
        replaced = window->ftcArea->replaceCount;
        paragraphs = window->ftcArea->getDoc()->getParagraphCount();
        find->parentWindow = nullptr;
        closeWindow(window);
        state.ResumeTiming();
    }
    state.counters["replacements"] = replaced;
    state.counters["paragraphs"] = paragraphs;
    memory.report(state);
    state.SetComplexityN(state.range(0));
    state.SetLabel(replaceLabel(state).toStdString());
}

// The peer's Replace All, one step of its undo: one pass over its blocks' text finds the occurrences,
// ignoring case as the find window does, then they are replaced from the last one back in one edit block, so
// that each one's place still holds. Of the plain loops, this one costs the least: replacing from the first
// one on, the places moved by what the earlier ones changed, makes as many edits and costs as much or a few
// hundredths more (its Undo and Redo too), and a loop of QTextDocument::find, which copies the text of the
// block it searches at every occurrence, costs a tenth to a fifth more. Answers how many it replaced.
int replaceInPeer(QTextDocument& document, const QString& replacement) {
    const QStringMatcher finder(QLatin1String(kFind), Qt::CaseInsensitive);
    const int length = static_cast<int>(qstrlen(kFind));
    std::vector<int> found;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const int position = block.position();
        for (qsizetype at = finder.indexIn(text); at >= 0; at = finder.indexIn(text, at + length))
            found.push_back(position + static_cast<int>(at));
    }
    QTextCursor edit(&document);
    edit.beginEditBlock();
    for (auto at = found.rbegin(); at != found.rend(); ++at) {
        edit.setPosition(*at);
        edit.setPosition(*at + length, QTextCursor::KeepAnchor);
        edit.insertText(replacement);
    }
    edit.endEditBlock();
    return static_cast<int>(found.size());
}

void BM_ReplaceAll_Peer(benchmark::State& state) {
    const QString replacement = replacementOf(state);
    QString text;
    quint32 round = 0;
    int replaced = 0;
    int paragraphs = 0;
    MemoryTaken memory;
    for (auto _ : state) {
        state.PauseTiming();
        if (text.isEmpty() || drawnAnew(state))
            text = replaceDocument(state, round);
        ++round;
        auto peer = std::make_unique<PeerWindow>();
        peer->load(text);
        settle();
        memory.start();
        state.ResumeTiming();

        QTextDocument& document = *peer->edit->document();
        replaced = replaceInPeer(document, replacement);
        paragraphs = document.blockCount();
        peer->status->setText(peer->count->status());
        peer->window.repaint();
        settle();

        state.PauseTiming();
        memory.stop();
        peer.reset();
        state.ResumeTiming();
    }
    state.counters["replacements"] = replaced;
    state.counters["paragraphs"] = paragraphs;
    memory.report(state);
    state.SetComplexityN(state.range(0));
    state.SetLabel(replaceLabel(state).toStdString());
}

// ---- the Undo and the Redo of Replace All ----

// The step timed by the benchmark's fifth argument.
enum ReplayStep { ReplaceStep, UndoStep, RedoStep };

QString replayLabel(const benchmark::State& state) {
    return replaceLabel(state) +
           (state.range(4) == RedoStep ? QStringLiteral(", redo") : QStringLiteral(", undo"));
}

// The text once every occurrence is replaced, one after another from the first.
QString replacedText(const QString& text, const QString& replacement) {
    QString out = text;
    out.replace(QLatin1String(kFind), replacement, Qt::CaseInsensitive);
    return out;
}

// Replace All through the find window, untimed; then the control's Undo as the Edit menu calls it (and, for a
// Redo, that Undo untimed, then the Redo), running to idle. The text after the step is checked: the
// document's paragraphs stand apart by a carriage return.
void BM_ReplaceAllUndo_Window(benchmark::State& state) {
    const bool redo = state.range(4) == RedoStep;
    ReplaceFile file(
        state,
        QStringLiteral("replay%1-%2-%3.md").arg(state.range(0)).arg(state.range(2)).arg(state.range(3)));
    quint32 round = 0;
    QString replacement = replacementOf(state);
    replacement.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    FindWindow* find = FindWindow::instance();
    find->tfFind->setText(QLatin1String(kFind));
    find->tfReplace->setText(replacementOf(state));
    int paragraphs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QString text = file.at(round++);
        text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
        const QString expected = redo ? replacedText(text, replacement) : text;
        docWindow* window = session().app->OpenDocument(file.path);
        window->show();
        window->repaint();
        // Every paragraph composed, as the peer's window has every block laid out.
        windowbench::composeTheRest(window);
        settle();
        find->parentWindow = window;
        find->pbReplaceAll_Action();
        find->parentWindow = nullptr;
        window->repaint();
        settle();
        ftcMarkdown& editor = *window->ftcArea;
        if (redo) {
            editor._EditUndo_Action();
            window->repaint();
            settle();
        }
        state.ResumeTiming();

        if (redo)
            editor._EditRedo_Action();
        else
            editor._EditUndo_Action();
        window->repaint();
        settle();

        state.PauseTiming();
        const FTDocument& document = *editor.getDoc();
        paragraphs = document.getParagraphCount();
        const bool right = document.getText() == expected;
        closeWindow(window);
        if (!right) {
            state.SkipWithError("the step did not leave the text it should");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = paragraphs;
    state.SetComplexityN(state.range(0));
    state.SetLabel(replayLabel(state).toStdString());
}

// The peer's replacement loop in one edit block, untimed; then QPlainTextEdit's Undo (and, for a Redo,
// that Undo untimed, then its Redo), running to idle. Its blocks stand apart by a line feed.
void BM_ReplaceAllUndo_Peer(benchmark::State& state) {
    const bool redo = state.range(4) == RedoStep;
    const QString replacement = replacementOf(state);
    QString text;
    quint32 round = 0;
    int paragraphs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (text.isEmpty() || drawnAnew(state))
            text = replaceDocument(state, round);
        ++round;
        const QString expected = redo ? replacedText(text, replacement) : text;
        auto peer = std::make_unique<PeerWindow>();
        peer->load(text);
        settle();
        QPlainTextEdit& edit = *peer->edit;
        replaceInPeer(*edit.document(), replacement);
        peer->status->setText(peer->count->status());
        peer->window.repaint();
        settle();
        if (redo) {
            edit.undo();
            peer->status->setText(peer->count->status());
            peer->window.repaint();
            settle();
        }
        state.ResumeTiming();

        if (redo)
            edit.redo();
        else
            edit.undo();
        peer->status->setText(peer->count->status());
        peer->window.repaint();
        settle();

        state.PauseTiming();
        paragraphs = edit.document()->blockCount();
        const bool right = edit.toPlainText() == expected;
        peer.reset();
        if (!right) {
            state.SkipWithError("the step did not leave the text it should");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = paragraphs;
    state.SetComplexityN(state.range(0));
    state.SetLabel(replayLabel(state).toStdString());
}

void replaceCases(benchmark::internal::Benchmark* b) {
    b->Args({0, 0, 0, 0});
    for (const int shape : {WordLast, WordFirst}) {
        b->Args({1024, 1000, shape, 0});
        b->Args({1024, 10000, shape, 0});
    }
}

// Each shape at three sizes with the word as often in each: every shape is a benchmark of its own, so that
// the complexity is fitted to its three sizes. Then the replacement holding a paragraph end, on the plain
// word and on the word twice side by side after code (two occurrences with nothing between them); then
// the table of real-word cells (a tab and a word between occurrences), in one row and in rows, with and
// without a paragraph end, and the Undo and the Redo of Replace All on each.
void registerGrowth() {
    auto growth = [](int shape, int replacement, ReplayStep step) {
        const char* const stepNames[] = {"", ", undo", ", redo"};
        const std::string suffix = std::string("/") + shapeName(shape) +
                                   (replacement == 1 ? ", paragraph ends" : "") + stepNames[step];
        for (const bool window : {true, false}) {
            const std::string name =
                std::string(window ? "BM_ReplaceAllGrowth_Window" : "BM_ReplaceAllGrowth_Peer") + suffix;
            const auto run = step == ReplaceStep
                                 ? (window ? &BM_ReplaceAll_Window : &BM_ReplaceAll_Peer)
                                 : (window ? &BM_ReplaceAllUndo_Window : &BM_ReplaceAllUndo_Peer);
            benchmark::RegisterBenchmark(name.c_str(), run)
                ->Args({256, 2560, shape, replacement, step})
                ->Args({512, 5120, shape, replacement, step})
                ->Args({1024, 10240, shape, replacement, step})
                ->Complexity(benchmark::oN)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime();
        }
    };
    for (int shape = 0; shape < Cells; ++shape)
        growth(shape, 0, ReplaceStep);
    growth(WordFirst, 1, ReplaceStep);
    growth(TwiceAfterCode, 1, ReplaceStep);
    for (const int shape : {Cells, CellRows}) {
        for (const int replacement : {0, 1}) {
            growth(shape, replacement, ReplaceStep);
            growth(shape, replacement, UndoStep);
            growth(shape, replacement, RedoStep);
        }
    }
}

} // namespace

BENCHMARK(BM_Open_Window)
    ->ArgNames({"MB", "real"})
    ->ArgsProduct({{1, 14}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Open_Peer)
    ->ArgNames({"MB", "real"})
    ->ArgsProduct({{1, 14}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ReplaceAll_Window)->Apply(replaceCases)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ReplaceAll_Peer)->Apply(replaceCases)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
int main(int argc, char** argv) {
    registerGrowth();
    // The windows go while the application still runs.
    return runBenchmarksInApplication(argc, argv, [] { shared.reset(); });
}
