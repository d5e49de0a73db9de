// Composing one new paragraph of 16,000 characters (words of Latin text with an arrow, a trade mark, an
// emoji, CJK characters, or an emoji of several characters (a flag, a thumb with a skin tone, a family
// joined) now and then), the text put into the engine's document and broken into lines,
// beside the same text put into QTextDocument and laid out by its own layout (Q) and by QPlainTextEdit's
// (P), in the same font at the same line width. Every iteration composes a text neither side has seen:
// what either keeps of texts it measured before is no help.

#include "BenchSupport.h"

#include <iterator>
#include <vector>

using namespace bench;

namespace {

const char* const kSpecials[] = {"\xE2\x86\x92",
                                 "\xE2\x84\xA2",
                                 "\xF0\x9F\x98\x80",
                                 "\xE6\xBC\xA2\xE5\xAD\x97",
                                 "\U0001F1EB\U0001F1F7",
                                 "\U0001F44D\U0001F3FD",
                                 "\U0001F468\u200D\U0001F469\u200D\U0001F467"};

// Texts enough that none comes back before many others were composed; made before the timing.
constexpr int kVariants = 256;

std::vector<QString> newParagraphs(const benchmark::State& state) {
    std::vector<QString> texts;
    texts.reserve(kVariants);
    for (int variant = 0; variant < kVariants; ++variant)
        texts.push_back(longParagraph(static_cast<int>(state.range(0)),
                                      QString::fromUtf8(kSpecials[static_cast<size_t>(state.range(1))]),
                                      variant));
    return texts;
}

void BM_ComposeNewLong_Engine(benchmark::State& state) {
    const std::vector<QString> texts = newParagraphs(state);
    Engine engine(QString(), EditViewMode);
    size_t next = 0;
    for (auto _ : state)
        engine.load(texts[next++ % texts.size()]);
    state.counters["lines"] = engine.doc->getParagraph(0)->getLineCount();
}

void BM_ComposeNewLong_Q(benchmark::State& state) {
    const std::vector<QString> texts = newParagraphs(state);
    Peer peer(QString(), Peer::Q);
    size_t next = 0;
    for (auto _ : state)
        peer.load(texts[next++ % texts.size()]);
    state.counters["lines"] = peer.doc->firstBlock().layout()->lineCount();
}

// QPlainTextEdit's layout takes its line width from the editor's viewport, which a document alone does
// not have: the document is left without a layout of its own, and the block's text is broken into lines
// here as that layout breaks a block, in the font and at the line width of the others.
void BM_ComposeNewLong_P(benchmark::State& state) {
    const std::vector<QString> texts = newParagraphs(state);
    ensureApplication();
    QTextDocument doc;
    doc.setDefaultFont(peerFont());
    const double lineWidth = kDisplayWidth - 2 * kEditMargin * 72.0;
    int lines = 0;
    size_t next = 0;
    for (auto _ : state) {
        doc.setPlainText(texts[next++ % texts.size()]);
        QTextLayout layout(doc.firstBlock().text(), doc.defaultFont());
        layout.setTextOption(doc.defaultTextOption());
        layout.beginLayout();
        lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            ++lines;
        }
        layout.endLayout();
    }
    state.counters["lines"] = lines;
}

// The special characters in turn: an arrow, a trade mark, an emoji, CJK, a flag, a skin tone, a family.
void specials(benchmark::internal::Benchmark* b) {
    for (int special = 0; special < static_cast<int>(std::size(kSpecials)); ++special)
        b->Args({16000, special});
}

} // namespace

BENCHMARK(BM_ComposeNewLong_Engine)->Apply(specials)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeNewLong_Q)->Apply(specials)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeNewLong_P)->Apply(specials)->Unit(benchmark::kMillisecond);
