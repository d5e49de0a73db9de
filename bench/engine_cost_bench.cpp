// What the engine costs against the peers an author would otherwise use, each row of work done by
// the engine and by QTextDocument with its own layout (Q) or with QPlainTextEdit's layout (P) in the
// same run: memory after loading and composing, loading and composing, closing, a Return in the
// middle of a document, typing in a long paragraph, drawing the visible area, one typed character,
// and the whole plain text. Documents are generated: Markdown-like lines at 1,000 to 255,000
// paragraphs, and single long paragraphs holding non-ASCII characters.

#include "BenchSupport.h"

#include <QTextCursor>

#include <cmath>

using namespace bench;

namespace {

// Document sizes from a short note to a book: 1,000 to 255,000 paragraphs of about 55 characters
// (14 MB of text at the top).
void documentSizes(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 16000, 64000, 255000})
        b->Arg(n);
}

// A prose line near the middle of a document of n paragraphs, where the edits go.
int middleProse(int n) {
    return n / 2 - (n / 2) % 12 + 2;
}

// The sides as a view keeps them after loading: the engine composed, Q laid out to its end, P
// with its first screen laid out as QPlainTextEdit shows it.
auto makeEngine(int viewMode) {
    return [viewMode](const QString& text) { return std::make_unique<Engine>(text, viewMode); };
}
auto makePeer(Peer::Kind kind) {
    return [kind](const QString& text) {
        auto peer = std::make_unique<Peer>(text, kind);
        if (kind == Peer::P)
            peer->draw();
        return peer;
    };
}

// ---- memory after loading and composing ----

// Each side is built once; the counters are the heap it keeps, in bytes per paragraph and in MB.
template <class Make>
void measureMemory(benchmark::State& state, QChar separator, Make make) {
    const int paragraphs = static_cast<int>(state.range(0));
    const QString text = markdownText(paragraphs, separator);
    {
        // The fonts and caches of the first use are not the document's.
        auto warm = make(markdownText(100, separator));
    }
    size_t kept = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto document = make(text);
        kept = heapInUse() - before;
        benchmark::DoNotOptimize(document);
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_paragraph"] = static_cast<double>(kept) / paragraphs;
    state.counters["MB"] = static_cast<double>(kept) / (1024.0 * 1024.0);
}

void BM_Memory_Engine(benchmark::State& state) {
    measureMemory(state, QChar(13), makeEngine(EditViewMode));
}
void BM_Memory_EnginePage(benchmark::State& state) {
    measureMemory(state, QChar(13), makeEngine(PageViewMode));
}
void BM_Memory_Q(benchmark::State& state) {
    measureMemory(state, QChar(10), makePeer(Peer::Q));
}
void BM_Memory_P(benchmark::State& state) {
    measureMemory(state, QChar(10), makePeer(Peer::P));
}

BENCHMARK(BM_Memory_Engine)->Apply(documentSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memory_EnginePage)->Apply(documentSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memory_Q)->Apply(documentSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memory_P)->Apply(documentSizes)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- loading and composing, closing ----

// Loading times making the side from the text (composed, or for P its first screen laid out);
// closing times destroying it. The other half is left out of the timing.
template <class Make> void timeLoading(benchmark::State& state, QChar separator, Make make) {
    const QString text = markdownText(static_cast<int>(state.range(0)), separator);
    for (auto _ : state) {
        auto side = make(text);
        benchmark::DoNotOptimize(side.get());
        state.PauseTiming();
        side.reset();
        state.ResumeTiming();
    }
}
template <class Make> void timeClosing(benchmark::State& state, QChar separator, Make make) {
    const QString text = markdownText(static_cast<int>(state.range(0)), separator);
    for (auto _ : state) {
        state.PauseTiming();
        auto side = make(text);
        state.ResumeTiming();
        side.reset();
    }
}
void BM_Load_Engine(benchmark::State& state) {
    timeLoading(state, QChar(13), makeEngine(EditViewMode));
}
void BM_Load_EnginePage(benchmark::State& state) {
    timeLoading(state, QChar(13), makeEngine(PageViewMode));
}
void BM_Load_Q(benchmark::State& state) {
    timeLoading(state, QChar(10), makePeer(Peer::Q));
}
void BM_Load_P(benchmark::State& state) {
    timeLoading(state, QChar(10), makePeer(Peer::P));
}
BENCHMARK(BM_Load_Engine)->Arg(255000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_EnginePage)->Arg(255000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Q)->Arg(255000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_P)->Arg(255000)->Unit(benchmark::kMillisecond);

void BM_Close_Engine(benchmark::State& state) {
    timeClosing(state, QChar(13), makeEngine(EditViewMode));
}
void BM_Close_Q(benchmark::State& state) {
    timeClosing(state, QChar(10), makePeer(Peer::Q));
}
void BM_Close_P(benchmark::State& state) {
    timeClosing(state, QChar(10), makePeer(Peer::P));
}
BENCHMARK(BM_Close_Engine)->Arg(255000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Close_Q)->Arg(255000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Close_P)->Arg(255000)->Unit(benchmark::kMillisecond);

// ---- a Return in the middle of the document ----

// Return in the middle of paragraph n / 2 (a prose line), recomposed; the Return is taken back
// between timings.
void engineReturn(benchmark::State& state, int viewMode) {
    const int n = static_cast<int>(state.range(0));
    Engine engine(markdownText(n), viewMode);
    timeEdits(state, engine, middleProse(n), 20, false, [](Engine& e) { e.typeReturn(); });
    state.counters["paragraphs"] = n;
}
void BM_Return_Engine(benchmark::State& state) {
    engineReturn(state, EditViewMode);
}
void BM_Return_EnginePage(benchmark::State& state) {
    engineReturn(state, PageViewMode);
}
void peerReturn(benchmark::State& state, Peer::Kind kind) {
    const int n = static_cast<int>(state.range(0));
    Peer peer(markdownText(n, QChar(10)), kind);
    timeEdits(state, peer, middleProse(n), 20, false, [](Peer& p) { p.typeReturn(); });
    state.counters["paragraphs"] = n;
}
void BM_Return_P(benchmark::State& state) {
    peerReturn(state, Peer::P);
}
void BM_Return_QPage(benchmark::State& state) {
    peerReturn(state, Peer::QPaged);
}
BENCHMARK(BM_Return_Engine)->Apply(documentSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Return_P)->Apply(documentSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Return_EnginePage)->Apply(documentSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Return_QPage)->Apply(documentSizes)->Unit(benchmark::kMicrosecond);

// ---- typing in a long paragraph ----

// The special characters of the long paragraphs: an arrow, a trade mark, an emoji, CJK.
const char* const kSpecials[] = {"→", "™", "😀", "漢字"};

QString longText(int length, int special) {
    // A heading before and after, so that the paragraph stands inside a document.
    return QStringLiteral("# Long paragraph\r") + longParagraph(length, QString::fromUtf8(kSpecials[special])) +
           QStringLiteral("\rThe end.");
}

// One character typed in the middle of the long paragraph, composed (edit view); taken back
// between timings.
void BM_TypeInLong_Engine(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    Engine engine(longText(length, static_cast<int>(state.range(1))), EditViewMode);
    timeEdits(state, engine, 1, length / 2, false, typeA<Engine>);
}
void BM_TypeInLong_Q(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    QString text = longText(length, static_cast<int>(state.range(1)));
    Peer peer(text.replace(QChar(13), QChar(10)), Peer::Q);
    timeEdits(state, peer, 1, length / 2, false, typeA<Peer>);
}
// Typing at the end of the long paragraph.
void BM_TypeAtEndOfLong_Engine(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    Engine engine(longText(length, static_cast<int>(state.range(1))), EditViewMode);
    timeEdits(state, engine, 1, engine.doc->getParagraph(1)->getLength(), false, typeA<Engine>);
}
void BM_TypeAtEndOfLong_Q(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    QString text = longText(length, static_cast<int>(state.range(1)));
    Peer peer(text.replace(QChar(13), QChar(10)), Peer::Q);
    timeEdits(state, peer, 1, peer.doc->findBlockByNumber(1).length() - 1, false, typeA<Peer>);
}
// Typing at the start: every line of the paragraph may have to be broken again.
void BM_TypeAtStartOfLong_Engine(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    Engine engine(longText(length, static_cast<int>(state.range(1))), EditViewMode);
    timeEdits(state, engine, 1, 0, false, typeA<Engine>);
}
void BM_TypeAtStartOfLong_Q(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    QString text = longText(length, static_cast<int>(state.range(1)));
    Peer peer(text.replace(QChar(13), QChar(10)), Peer::Q);
    timeEdits(state, peer, 1, 0, false, typeA<Peer>);
}
void longSizes(benchmark::internal::Benchmark* b) {
    for (int length : {16000, 80000})
        for (int special = 0; special < 4; ++special)
            b->Args({length, special});
}
// The engine's cost against the paragraph's length, to show that it grows no faster than the length.
void longCurve(benchmark::internal::Benchmark* b) {
    for (int special = 0; special < 4; ++special)
        for (int length : {10000, 20000, 40000, 80000})
            b->Args({length, special});
}
BENCHMARK(BM_TypeInLong_Engine)->Apply(longSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInLong_Q)->Apply(longSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeAtEndOfLong_Engine)->Apply(longSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeAtEndOfLong_Q)->Apply(longSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeAtStartOfLong_Engine)->Apply(longSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeAtStartOfLong_Q)->Apply(longSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInLong_Engine)->Name("BM_TypeInLongCurve_Engine")->Apply(longCurve)->Unit(benchmark::kMillisecond);

// ---- drawing the visible area in page view ----

void BM_DrawPage_Engine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine(markdownText(n), PageViewMode);
    engine.scrollTo(n / 2);
    engine.draw();
    for (auto _ : state)
        engine.draw();
}
void BM_DrawPage_Q(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Peer peer(markdownText(n, QChar(10)), Peer::QPaged);
    peer.scrollTo(n / 2);
    peer.draw();
    for (auto _ : state)
        peer.draw();
}
BENCHMARK(BM_DrawPage_Engine)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPage_Q)->Arg(16000)->Unit(benchmark::kMicrosecond);

// ---- one typed character: insert, compose, draw ----

void engineKeystroke(benchmark::State& state, int viewMode) {
    const int n = static_cast<int>(state.range(0));
    Engine engine(markdownText(n), viewMode);
    engine.scrollTo(middleProse(n));
    engine.draw();
    timeEdits(state, engine, middleProse(n), 20, true, typeA<Engine>);
    state.counters["paragraphs"] = n;
}
void BM_Keystroke_Engine(benchmark::State& state) {
    engineKeystroke(state, EditViewMode);
}
void BM_Keystroke_EnginePage(benchmark::State& state) {
    engineKeystroke(state, PageViewMode);
}
void peerKeystroke(benchmark::State& state, Peer::Kind kind) {
    const int n = static_cast<int>(state.range(0));
    Peer peer(markdownText(n, QChar(10)), kind);
    peer.scrollTo(middleProse(n));
    peer.draw();
    timeEdits(state, peer, middleProse(n), 20, true, typeA<Peer>);
    state.counters["paragraphs"] = n;
}
void BM_Keystroke_P(benchmark::State& state) {
    peerKeystroke(state, Peer::P);
}
void BM_Keystroke_QPage(benchmark::State& state) {
    peerKeystroke(state, Peer::QPaged);
}
BENCHMARK(BM_Keystroke_Engine)->Arg(1000)->Arg(16000)->Arg(255000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Keystroke_P)->Arg(1000)->Arg(16000)->Arg(255000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Keystroke_EnginePage)->Arg(1000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Keystroke_QPage)->Arg(1000)->Arg(16000)->Unit(benchmark::kMicrosecond);

// ---- the whole plain text ----

void BM_PlainText_Engine(benchmark::State& state) {
    Engine engine(markdownText(static_cast<int>(state.range(0))), EditViewMode);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.doc->getText());
}
void BM_PlainText_Q(benchmark::State& state) {
    Peer peer(markdownText(static_cast<int>(state.range(0)), QChar(10)), Peer::Q);
    for (auto _ : state)
        benchmark::DoNotOptimize(peer.doc->toPlainText());
}
// 64,000 paragraphs are 3.5 MB of text.
BENCHMARK(BM_PlainText_Engine)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainText_Q)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

} // namespace
