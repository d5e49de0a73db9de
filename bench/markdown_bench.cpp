// The Markdown editor colours and counts on every keystroke, so both must cost the paragraph typed in,
// not the document: one keystroke in the middle of documents of 1,000, 10,000 and 100,000 paragraphs
// of generated Markdown, as the colouring and the live count alone and as the whole engine keystroke
// (record for undo, insert, colour, compose, count, draw the visible part), and the colouring of a 1 MB
// Markdown file from scratch. Beside each, what a Qt author would write instead: a QTextDocument with a
// QSyntaxHighlighter doing comparable regular-expression colouring and a live count kept per block. Both
// sides draw in the same font at the same size, record undo, and wrap at the same width.
// Colouring must cost the same whatever characters a text holds: a key in a real paragraph of the release
// notes, and the recolouring after an edit of a 1 MB paragraph of them that begins with the edited word (as
// after Replace All, beside the peer's highlighter colouring the same block again), each with and without
// one emoji in the paragraph.

#include "EditViewBench.h"
#include "MarkdownPeer.h"
#include "RealArticle.h"

#include "editor/LiveWordCount.h"
#include "editor/MarkdownColoring.h"
#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/layout/FTPage.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace {

using editviewbench::ensureApplication;
using editviewbench::kDisplayHeight;
using editviewbench::kDisplayWidth;
using markdownpeer::markdownText;
using markdownpeer::middleProse;
using markdownpeer::PeerCount;
using markdownpeer::PeerHighlighter;

// The editor's control as far as the engine sees it: it answers the editor's default paragraph style.
class BenchControl : public editviewbench::BenchControl {
public:
    std::shared_ptr<FTParagraphStyle> callDefaultParagraphStyle() override {
        return MarkdownColoring::defaultParagraphStyle(*this);
    }
};

// Paragraphs enough for a file of about 1 MB.
constexpr int kOneMegabyteParagraphs = 20000;
// The page margins of the edit view, inches; the text wraps between them on both sides.
constexpr double kMargin = 0.1;

struct Editor {
    explicit Editor(const QString& text) {
        ensureApplication();
        doc = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
        control.document = doc.get();
        doc->deleteAll();
        coloring = std::make_unique<MarkdownColoring>(control);
        coloring->open();
        // The edit view's page is as wide as the display.
        doc->setPageSize(kDisplayWidth / 72.0, 11.0);
        doc->setMargins(kMargin, kMargin, kMargin, kMargin);
        doc->addDefaultTabStops(1, 1.0);
        doc->setText(text);
        coloring->composeDirtyParagraphs();
        doc->compose();
        doc->adjustClippingPage();
        count = std::make_unique<LiveWordCount>(*doc);
        undo = std::make_unique<FTCUndoManager>(&control, 128);
        middle = std::min(middleProse(doc->getParagraphCount()), doc->getParagraphCount() - 1);
        const int top = doc->getPage(0)->findParagraphPosition(middle);
        control.yDisplayPosition = -(top - 200);
        doc->draw(0, control.yDisplayPosition, kDisplayHeight);
    }
    ~Editor() {
        undo.reset();
        count.reset();
        coloring.reset();
        doc->releaseThreads();
        doc.reset();
    }

    // Types a character at the caret as the control does: recorded for undo, then inserted.
    void type() {
        undo->saveTyping(QStringLiteral("a"), doc->getInsertionOffset());
        doc->insertString(QStringLiteral("a"), nullptr);
    }

    // Takes the typed character out again, coloured, composed and counted, outside the timing.
    void untype() {
        FTParagraphPtr removed;
        doc->deleteCharacter(false, removed);
        coloring->composeDirtyParagraphs();
        doc->compose();
        benchmark::DoNotOptimize(count->documentCounts());
    }

    BenchControl control;
    std::unique_ptr<FTDocument> doc;
    std::unique_ptr<MarkdownColoring> coloring;
    std::unique_ptr<LiveWordCount> count;
    std::unique_ptr<FTCUndoManager> undo;
    int middle = 0;
};

// A plain-text document laid out and drawn as QPlainTextEdit does: blocks laid out as they are needed,
// and only the blocks on screen drawn, from the first visible one down. The document is a QPlainTextEdit's,
// which gives its layout the width to wrap at (only the editor may); the editor is hidden again, so that
// it neither paints nor asks to.
struct Peer {
    explicit Peer(const QString& text)
        : display(kDisplayWidth, kDisplayHeight, QImage::Format_ARGB32_Premultiplied) {
        ensureApplication();
        edit = std::make_unique<QPlainTextEdit>();
        doc = edit->document();
        doc->setDefaultFont(editviewbench::peerFont());
        layout = qobject_cast<QPlainTextDocumentLayout*>(doc->documentLayout());
        // The lines wrap between the same margins as the engine's, at the display's width.
        doc->setDocumentMargin(kMargin * 72.0);
        edit->setFrameStyle(QFrame::NoFrame);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit->setAttribute(Qt::WA_DontShowOnScreen);
        edit->resize(kDisplayWidth, kDisplayHeight);
        edit->show();
        edit->hide();
        highlighter = std::make_unique<PeerHighlighter>(doc);
        count = std::make_unique<PeerCount>(*doc);
        setText(text);
        // A few lines above the middle paragraph, as the engine's display is scrolled.
        middle = middleProse(doc->blockCount());
        firstVisible = std::max(middle - 10, 0);
        draw();
    }

    void setText(const QString& text) { doc->setPlainText(QString(text).replace(QChar(13), QChar(10))); }

    void draw() {
        QPainter painter(&display);
        painter.fillRect(display.rect(), Qt::white);
        double y = 0.0;
        for (QTextBlock block = doc->findBlockByNumber(firstVisible); block.isValid() && y < kDisplayHeight;
             block = block.next()) {
            const QRectF bounds = layout->blockBoundingRect(block);
            block.layout()->draw(&painter, QPointF(0.0, y));
            y += bounds.height();
        }
    }

    std::unique_ptr<QPlainTextEdit> edit;
    QTextDocument* doc = nullptr;
    QPlainTextDocumentLayout* layout = nullptr;
    std::unique_ptr<PeerHighlighter> highlighter;
    std::unique_ptr<PeerCount> count;
    QImage display;
    int middle = 0;
    int firstVisible = 0;
};

// The colouring and the live count of one keystroke, the insertion and composition left out. Timed by
// hand: the work takes a few microseconds, less than pausing the benchmark's clock costs.
void BM_ColourAndCount_Engine(benchmark::State& state) {
    Editor editor(markdownText(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        editor.doc->setInsertionPoint(editor.middle, 20, false);
        editor.type();

        const auto start = std::chrono::steady_clock::now();
        editor.coloring->composeDirtyParagraphs();
        benchmark::DoNotOptimize(editor.count->statusText(true));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

        editor.doc->compose();
        editor.untype();
    }
    state.counters["paragraphs"] = static_cast<double>(state.range(0));
}

// The peer's equivalent: the highlighter recolouring the block and the block counted again.
void BM_ColourAndCount_Peer(benchmark::State& state) {
    Peer peer(markdownText(static_cast<int>(state.range(0))));
    QTextCursor cursor(peer.doc);
    for (auto _ : state) {
        cursor.setPosition(peer.doc->findBlockByNumber(peer.middle).position() + 20);

        const auto start = std::chrono::steady_clock::now();
        cursor.insertText(QStringLiteral("a")); // the highlighter and the count run inside
        benchmark::DoNotOptimize(peer.count->status());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

        cursor.deletePreviousChar();
    }
    state.counters["paragraphs"] = static_cast<double>(state.range(0));
}

// The whole keystroke on the engine side: record, insert, colour, compose, count, draw the visible part.
void BM_Keystroke_Engine(benchmark::State& state) {
    Editor editor(markdownText(static_cast<int>(state.range(0))));
    FTDocument& doc = *editor.doc;
    for (auto _ : state) {
        doc.setInsertionPoint(editor.middle, 20, false);
        editor.type();
        editor.coloring->composeDirtyParagraphs();
        doc.compose();
        benchmark::DoNotOptimize(editor.count->statusText(true));
        doc.draw(0, editor.control.yDisplayPosition, kDisplayHeight);

        state.PauseTiming();
        editor.untype();
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = static_cast<double>(state.range(0));
}

void BM_Keystroke_Peer(benchmark::State& state) {
    Peer peer(markdownText(static_cast<int>(state.range(0))));
    QTextCursor cursor(peer.doc);
    for (auto _ : state) {
        cursor.setPosition(peer.doc->findBlockByNumber(peer.middle).position() + 20);
        cursor.insertText(QStringLiteral("a"));
        benchmark::DoNotOptimize(peer.count->status());
        peer.draw();

        state.PauseTiming();
        cursor.deletePreviousChar();
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = static_cast<double>(state.range(0));
}

// Colouring every paragraph of a 1 MB file that has just been read in.
void BM_ColourOneMegabyte_Engine(benchmark::State& state) {
    const QString text = markdownText(kOneMegabyteParagraphs);
    Editor editor{QString()};
    for (auto _ : state) {
        state.PauseTiming();
        editor.doc->setText(text);
        state.ResumeTiming();

        editor.coloring->composeDirtyParagraphs();

        state.PauseTiming();
        editor.doc->clearDirtyParagraphs();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(text.toUtf8().size());
}

// The same file put in, coloured, composed and counted, as opening it does.
void BM_OpenOneMegabyte_Engine(benchmark::State& state) {
    const QString text = markdownText(kOneMegabyteParagraphs);
    Editor editor{QString()};
    for (auto _ : state) {
        editor.doc->setText(text);
        editor.coloring->composeDirtyParagraphs();
        editor.doc->compose();
        benchmark::DoNotOptimize(editor.count->statusText(true));
        editor.doc->draw(0, 0, kDisplayHeight);
    }
    state.counters["bytes"] = static_cast<double>(text.toUtf8().size());
}

void BM_OpenOneMegabyte_Peer(benchmark::State& state) {
    const QString text = markdownText(kOneMegabyteParagraphs);
    Peer peer{QString()};
    peer.firstVisible = 0;
    for (auto _ : state) {
        peer.setText(text); // the highlighter colours and the count counts every block inside
        benchmark::DoNotOptimize(peer.layout->documentSize());
        benchmark::DoNotOptimize(peer.count->status());
        peer.draw();
    }
    state.counters["bytes"] = static_cast<double>(text.toUtf8().size());
}

// ---- emoji ----

// The line of the release notes whose text the emoji arms colour: the first commit line of ordinary length,
// with a code span, links and strong emphasis.
QString realCommitLine() {
    const QStringList lines = QString::fromUtf8(realarticle::article()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("* \\[[`")) && line.size() >= 150)
            return line;
    }
    qFatal("no commit line in the real article");
}

QString oneEmoji() {
    return QString::fromUtf16(u" \U0001F680");
}

// A key in the middle of a real paragraph, and its colouring, with (1) or without (0) an emoji at the end of
// the paragraph. Timed by hand, as the colouring and count above.
void BM_ColourKeyWithEmoji_Engine(benchmark::State& state) {
    const QString line = realCommitLine() + (state.range(0) != 0 ? oneEmoji() : QString());
    Editor editor(line);
    const int middle = static_cast<int>(line.size() / 2);
    for (auto _ : state) {
        editor.doc->setInsertionPoint(0, middle, false);
        editor.type();

        const auto start = std::chrono::steady_clock::now();
        editor.coloring->composeDirtyParagraphs();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

        editor.doc->compose();
        editor.untype();
    }
    state.counters["characters"] = static_cast<double>(line.size());
    state.SetLabel(state.range(0) != 0 ? "one emoji" : "no emoji");
}

// The release notes joined to a megabyte as one paragraph that begins with a word, with (1) or without (0)
// an emoji at the end.
QString longParagraph(bool emoji) {
    QString prose = QString::fromUtf8(realarticle::realMarkdown(1024 * 1024))
                        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (emoji)
        prose += oneEmoji();
    return prose;
}

const QString kFirstWords[] = {QStringLiteral("quorum"), QStringLiteral("assembly")};

// At each iteration the first word becomes the other one, and the paragraph is coloured again, as Replace
// All leaves it; the edit is not timed.
void BM_RecolourLongParagraphWithEmoji_Engine(benchmark::State& state) {
    const QString* words = kFirstWords;
    const QString prose = longParagraph(state.range(0) != 0);
    Editor editor(words[0] + QLatin1Char(' ') + prose);
    int word = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int length = static_cast<int>(words[word].size());
        word = 1 - word;
        editor.doc->selectSegment(editor.doc->newInsertionOffset(0, 0),
                                  editor.doc->newInsertionOffset(0, length));
        editor.doc->deleteSelected();
        editor.doc->insertString(words[word], nullptr);
        state.ResumeTiming();

        editor.coloring->composeDirtyParagraphs();

        state.PauseTiming();
        editor.doc->compose();
        state.ResumeTiming();
    }
    state.counters["characters"] = static_cast<double>(prose.size());
    state.SetLabel(state.range(0) != 0 ? "one emoji" : "no emoji");
}

// The peer on the same paragraph: the word is replaced (its highlighter colours the block then, untimed),
// the block's lines are let go, so that new formats do not lay the megabyte out again, and the
// highlighter colours the block again, timed.
void BM_RecolourLongParagraphWithEmoji_Peer(benchmark::State& state) {
    const QString* words = kFirstWords;
    const QString prose = longParagraph(state.range(0) != 0);
    Peer peer(words[0] + QLatin1Char(' ') + prose);
    int word = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTextCursor edit(peer.doc);
        edit.setPosition(static_cast<int>(words[word].size()), QTextCursor::KeepAnchor);
        word = 1 - word;
        edit.insertText(words[word]);
        peer.doc->firstBlock().layout()->clearLayout();
        state.ResumeTiming();

        peer.highlighter->rehighlightBlock(peer.doc->firstBlock());
    }
    state.counters["characters"] = static_cast<double>(prose.size());
    state.SetLabel(state.range(0) != 0 ? "one emoji" : "no emoji");
}

} // namespace

BENCHMARK(BM_ColourAndCount_Engine)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColourAndCount_Peer)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Keystroke_Engine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Keystroke_Peer)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColourOneMegabyte_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOneMegabyte_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOneMegabyte_Peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourKeyWithEmoji_Engine)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecolourLongParagraphWithEmoji_Engine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecolourLongParagraphWithEmoji_Peer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
