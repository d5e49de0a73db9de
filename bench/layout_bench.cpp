// Typing must cost in proportion to the change, not to the document: one keystroke in the middle of
// documents of 1,000, 10,000 and 100,000 paragraphs (insert a character, recompose what is dirty,
// draw the visible part of an 800 x 600 edit view), and composing a whole 10,000-paragraph document,
// each side by side with the same work done by QTextDocument as the peer; and a paste of RTF over a
// selection in the middle of the same documents.

#include "EditViewBench.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTTextMeasurer.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/layout/FTPage.h"
#include "engine/paragraph/FTParagraph.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <utility>

namespace {

using editviewbench::BenchControl;
using editviewbench::ensureApplication;
using editviewbench::kDisplayHeight;
using editviewbench::kDisplayWidth;

using editviewbench::markdownText;

struct EngineDocument {
    explicit EngineDocument(int paragraphs) {
        ensureApplication();
        doc = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
        control.document = doc.get();
        doc->deleteAll();
        // The edit view's page is as wide as the display.
        doc->setPageSize(kDisplayWidth / 72.0, 11.0);
        doc->setMargins(0.1, 0.1, 0.1, 0.1);
        doc->addDefaultTabStops(10, 10.0);
        doc->setText(markdownText(paragraphs));
        doc->markAllParagraphsDirty();
        doc->compose();
        doc->adjustClippingPage();
        middle = paragraphs / 2;
        // Scrolled so that the middle paragraph stands in the upper part of the display.
        const int top = doc->getPage(0)->findParagraphPosition(middle);
        control.yDisplayPosition = -(top - 200);
        doc->draw(0, control.yDisplayPosition, kDisplayHeight);
    }
    ~EngineDocument() {
        doc->releaseThreads();
        doc.reset();
    }

    BenchControl control;
    std::unique_ptr<FTDocument> doc;
    int middle = 0;
};

struct PeerDocument {
    explicit PeerDocument(int paragraphs)
        : display(kDisplayWidth, kDisplayHeight, QImage::Format_ARGB32_Premultiplied) {
        ensureApplication();
        doc.setDefaultFont(editviewbench::peerFont());
        doc.setDocumentMargin(7.2);
        doc.setTextWidth(kDisplayWidth);
        doc.setPlainText(markdownText(paragraphs).replace(QChar(13), QChar(10)));
        doc.documentLayout()->documentSize();
        middle = paragraphs / 2;
        scroll = doc.documentLayout()->blockBoundingRect(doc.findBlockByNumber(middle)).top() - 200;
        draw();
    }

    void draw() {
        QPainter painter(&display);
        painter.fillRect(display.rect(), Qt::white);
        painter.translate(0, -scroll);
        doc.drawContents(&painter, QRectF(0, scroll, kDisplayWidth, kDisplayHeight));
    }

    QTextDocument doc;
    QImage display;
    int middle = 0;
    double scroll = 0.0;
};

void BM_Keystroke_Engine(benchmark::State& state) {
    EngineDocument bench(static_cast<int>(state.range(0)));
    FTDocument& doc = *bench.doc;
    for (auto _ : state) {
        doc.setInsertionPoint(bench.middle, 20, false);
        doc.insertString(QStringLiteral("a"), nullptr);
        doc.compose();
        doc.draw(0, bench.control.yDisplayPosition, kDisplayHeight);

        state.PauseTiming();
        FTParagraphPtr removed;
        doc.deleteCharacter(false, removed);
        doc.compose();
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = static_cast<double>(state.range(0));
}

void BM_Keystroke_Peer(benchmark::State& state) {
    PeerDocument bench(static_cast<int>(state.range(0)));
    QTextCursor cursor(bench.doc.findBlockByNumber(bench.middle));
    for (auto _ : state) {
        cursor.setPosition(bench.doc.findBlockByNumber(bench.middle).position() + 20);
        cursor.insertText(QStringLiteral("a"));
        bench.draw();

        state.PauseTiming();
        cursor.deletePreviousChar();
        bench.doc.documentLayout()->blockBoundingRect(bench.doc.findBlockByNumber(bench.middle));
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = static_cast<double>(state.range(0));
}

// A paste of RTF over a few words in the middle: what the paste replaces and inserts is all a
// failed paste would have to put back, so that is all it may keep aside beforehand.
void BM_PasteRtf_Engine(benchmark::State& state) {
    EngineDocument bench(static_cast<int>(state.range(0)));
    FTDocument& doc = *bench.doc;
    const QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\b pasted}}");
    for (auto _ : state) {
        // The six characters pasted last time are the next selection.
        doc.selectSegment(bench.middle, 10, bench.middle, 16);
        doc.insertRtfString(rtf);
        doc.compose();
        doc.draw(0, bench.control.yDisplayPosition, kDisplayHeight);
    }
    state.counters["paragraphs"] = static_cast<double>(state.range(0));
}

void BM_ComposeWhole_Engine(benchmark::State& state) {
    EngineDocument bench(static_cast<int>(state.range(0)));
    FTDocument& doc = *bench.doc;
    for (auto _ : state) {
        doc.markAllParagraphsDirty();
        doc.compose();
    }
}

void BM_ComposeWhole_Peer(benchmark::State& state) {
    PeerDocument bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bench.doc.markContentsDirty(0, bench.doc.characterCount());
        benchmark::DoNotOptimize(bench.doc.documentLayout()->documentSize());
    }
}

} // namespace

BENCHMARK(BM_Keystroke_Engine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Keystroke_Peer)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteRtf_Engine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeWhole_Engine)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeWhole_Peer)->Arg(10000)->Unit(benchmark::kMillisecond);
