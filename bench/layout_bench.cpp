// Typing must cost in proportion to the change, not to the document: one keystroke in the middle of
// documents of 1,000, 10,000 and 100,000 paragraphs (insert a character with its undo record,
// recompose what is dirty, draw the visible part of an 800 x 600 edit view), and composing a whole
// 10,000-paragraph document, each side by side with the same work done by QTextDocument as the peer
// (same font at the same pixel size, undo recorded on both sides); and a paste of RTF over a
// selection in the middle of the same documents.

#include "BenchSupport.h"

using namespace bench;

namespace {

void BM_Keystroke_Engine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine(markdownText(n), EditViewMode);
    const int middle = n / 2;
    engine.scrollTo(middle);
    engine.draw();
    timeEdits(state, engine, middle, 20, true, typeA<Engine>);
    state.counters["paragraphs"] = n;
}

void BM_Keystroke_Peer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Peer peer(markdownText(n, QChar(10)), Peer::Q);
    const int middle = n / 2;
    peer.scrollTo(middle);
    peer.draw();
    timeEdits(state, peer, middle, 20, true, typeA<Peer>);
    state.counters["paragraphs"] = n;
}

// A paste of RTF over a few words in the middle: what the paste replaces and inserts is all a
// failed paste would have to put back, so that is all it may keep aside beforehand.
void BM_PasteRtf_Engine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine(markdownText(n), EditViewMode);
    const int middle = n / 2;
    engine.scrollTo(middle);
    engine.draw();
    FTDocument& doc = *engine.doc;
    const QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\b pasted}}");
    for (auto _ : state) {
        // The six characters pasted last time are the next selection.
        doc.selectSegment(middle, 10, middle, 16);
        doc.insertRtfString(rtf);
        doc.compose();
        engine.draw();
    }
    state.counters["paragraphs"] = n;
}

void BM_ComposeWhole_Engine(benchmark::State& state) {
    Engine engine(markdownText(static_cast<int>(state.range(0))), EditViewMode);
    for (auto _ : state) {
        engine.doc->markAllParagraphsDirty();
        engine.doc->compose();
    }
}

void BM_ComposeWhole_Peer(benchmark::State& state) {
    Peer peer(markdownText(static_cast<int>(state.range(0)), QChar(10)), Peer::Q);
    for (auto _ : state) {
        peer.doc->markContentsDirty(0, peer.doc->characterCount());
        peer.layoutAll();
    }
}

} // namespace

BENCHMARK(BM_Keystroke_Engine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Keystroke_Peer)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteRtf_Engine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeWhole_Engine)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeWhole_Peer)->Arg(10000)->Unit(benchmark::kMillisecond);
