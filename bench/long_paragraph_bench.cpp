// Composing one new paragraph of 16,000 characters (words of Latin text with an arrow, a trade mark, an
// emoji, CJK characters, or an emoji of several characters (a flag, a thumb with a skin tone, a family
// joined) now and then; text in CJK characters alone; CJK sentences with Latin words among them), the
// text put into the engine's document and broken into lines,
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

// Sentences of CJK characters, with their own commas and full stops and no blanks, as Chinese and
// Japanese are written; `latin` puts a Latin word (a name, a term) between blanks now and then, as
// technical writing in those languages does. Each variant starts the characters and the words at
// another place.
QString cjkParagraph(int length, bool latin, int variant) {
    static const QString characters = QString::fromUtf8(
        "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种"
        "面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本"
        "去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比"
        "或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总"
        "次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做"
        "必战先回则任取据处理府研质信步切言");
    static const char* const words[] = {"Qt", "layout", "API", "Unicode", "Markdown", "HTML", "UTF-8", "CPU"};
    QString text;
    text.reserve(length + 16);
    int i = variant * 7;
    int sentence = 0;
    while (text.size() < length) {
        const int count = 8 + (i * 5 + sentence) % 23;
        for (int k = 0; k < count; ++k) {
            text += characters[(i * 13 + k * 31 + sentence) % characters.size()];
            if (latin && k == count / 2) {
                text += QLatin1Char(' ');
                text += QString::fromLatin1(words[(i + sentence) % 8]);
                text += QLatin1Char(' ');
            }
        }
        text += sentence % 3 == 2 ? QStringLiteral("。") : QStringLiteral("，");
        ++sentence;
        ++i;
    }
    text.truncate(length);
    return text;
}

constexpr int kCjkText = static_cast<int>(std::size(kSpecials));
constexpr int kCjkWithLatin = kCjkText + 1;

// Texts enough that none comes back before many others were composed; made before the timing.
constexpr int kVariants = 256;

std::vector<QString> newParagraphs(const benchmark::State& state) {
    std::vector<QString> texts;
    texts.reserve(kVariants);
    const int length = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    for (int variant = 0; variant < kVariants; ++variant) {
        if (kind >= kCjkText)
            texts.push_back(cjkParagraph(length, kind == kCjkWithLatin, variant));
        else
            texts.push_back(
                longParagraph(length, QString::fromUtf8(kSpecials[static_cast<size_t>(kind)]), variant));
    }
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

// The special characters in turn: an arrow, a trade mark, an emoji, CJK, a flag, a skin tone, a family;
// then CJK text, and CJK text with Latin words.
void specials(benchmark::internal::Benchmark* b) {
    for (int special = 0; special <= kCjkWithLatin; ++special)
        b->Args({16000, special});
}

} // namespace

BENCHMARK(BM_ComposeNewLong_Engine)->Apply(specials)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeNewLong_Q)->Apply(specials)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeNewLong_P)->Apply(specials)->Unit(benchmark::kMillisecond);
