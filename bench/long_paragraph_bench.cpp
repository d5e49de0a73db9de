// Composing one new paragraph of 16,000 characters: the text put into the engine's document and broken into
// lines, beside the same text put into QTextDocument and laid out by its own layout (Q), and put into a
// document with QPlainTextEdit's layout, which lays a block out when the editor first asks where it stands
// (P), and given to a QPlainTextEdit as wide as the engine's page, asked where the block stands as its next
// paint asks (W), in the same font at the same size and line width: the family the window's editor draws
// its default font in.
//
// The texts: words of a real article (the release notes in bench/data, drawn at random, as they stand in
// its prose), alone or with an arrow, a trade mark, an emoji, CJK characters, or an emoji of several
// characters (a flag, a thumb with a skin tone, a family joined) now and then; Chinese sentences, alone
// and with Latin words among them; real Korean (lines of the Korean data in bench/data drawn at random,
// about 10,000 distinct words), also in the desktop's alias for its fixed-width font. Every iteration
// composes a text made for it from a seed of its own, which neither side has seen: what either keeps of
// texts it measured before is no help.

#include "BenchSupport.h"
#include "KoreanText.h"
#include "RealArticle.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <iterator>
#include <map>
#include <random>
#include <vector>

using namespace bench;

namespace {

using Random = std::mt19937;
using koreantext::below;

// The words of the real article's prose as they follow one another: its lines of HTML left out, and of
// each link its text without its address. Drawing a place in this list draws a word as often as the
// article uses it.
const QStringList& articleWords() {
    static const QStringList words = [] {
        const QString article = QString::fromUtf8(realarticle::realMarkdown(1));
        static const QRegularExpression address(QStringLiteral("\\]\\([^)\\s]*\\)"));
        QStringList out;
        for (QString line : article.split(QLatin1Char('\n'))) {
            if (line.trimmed().startsWith(QLatin1Char('<')))
                continue;
            line.replace(address, QStringLiteral("]"));
            out += line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
        return out;
    }();
    return words;
}

// One paragraph of `length` UTF-16 units: words of the article, one blank between them, with the special
// text in place of a word now and then.
QString latinParagraph(int length, const QString& special, Random& random) {
    const QStringList& words = articleWords();
    QString text;
    text.reserve(length + 64);
    while (text.size() < length) {
        if (!special.isEmpty() && below(random, 37) == 0)
            text += special;
        else
            text += words.at(below(random, static_cast<int>(words.size())));
        text += QLatin1Char(' ');
    }
    text.truncate(length);
    // Never end inside a surrogate pair.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.back() = QLatin1Char('x');
    return text;
}

const char* const kSpecials[] = {"\xE2\x86\x92",
                                 "\xE2\x84\xA2",
                                 "\xF0\x9F\x98\x80",
                                 "\xE6\xBC\xA2\xE5\xAD\x97",
                                 "\U0001F1EB\U0001F1F7",
                                 "\U0001F44D\U0001F3FD",
                                 "\U0001F468\u200D\U0001F469\u200D\U0001F467"};

// Sentences of CJK characters, with their own commas and full stops and no blanks, as Chinese and
// Japanese are written; `latin` puts a Latin word (a name, a term) between blanks now and then, as
// technical writing in those languages does.
QString cjkParagraph(int length, bool latin, Random& random) {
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
    while (text.size() < length) {
        const int count = 8 + below(random, 23);
        const int wordAt = latin && below(random, 2) == 0 ? below(random, count) : -1;
        for (int k = 0; k < count; ++k) {
            text += characters[below(random, static_cast<int>(characters.size()))];
            if (k == wordAt) {
                text += QLatin1Char(' ');
                text += QString::fromLatin1(words[below(random, static_cast<int>(std::size(words)))]);
                text += QLatin1Char(' ');
            }
        }
        text += below(random, 3) == 0 ? QStringLiteral("。") : QStringLiteral("，");
    }
    text.truncate(length);
    return text;
}

constexpr int kLatin = static_cast<int>(std::size(kSpecials));
constexpr int kCjkText = kLatin + 1;
constexpr int kCjkWithLatin = kCjkText + 1;
constexpr int kKorean = kCjkWithLatin + 1;
// Korean in the font named "Monaco" itself, which the desktop gives as the alias of its fixed-width font
// (the engine takes an alias as it stands where text names it): the text engine then draws the blanks and
// punctuation among Hangul from the font it draws Hangul with, where the editor's family draws them
// itself.
constexpr int kKoreanInAlias = kKorean + 1;

// The family the window's editor draws its default "Monaco" in (docWindow::fontFamilyInUse): where no
// font of that name is installed, the family the desktop's fixed-width font comes out as, not its alias.
QString familyOf(int kind) {
    ensureApplication();
    const QString wanted = QStringLiteral("Monaco");
    if (kind == kKoreanInAlias || QFontDatabase::families().contains(wanted, Qt::CaseInsensitive))
        return wanted;
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

// The font of an arm for the peers: the family, at the engine's 12 points of 72 to the inch (12 pixels).
QFont fontOf(int kind) {
    QFont font = FTFontMetricsMeasurer::installedFont(familyOf(kind));
    font.setPixelSize(12);
    return font;
}

// The text of an arm (a kind above) for one iteration: every seed gives another text.
QString newParagraph(int length, int kind, unsigned seed) {
    Random random(seed * 7919u + static_cast<unsigned>(kind));
    if (kind < kLatin)
        return latinParagraph(length, QString::fromUtf8(kSpecials[static_cast<size_t>(kind)]), random);
    if (kind == kLatin)
        return latinParagraph(length, QString(), random);
    if (kind == kKorean || kind == kKoreanInAlias)
        return koreantext::sentences(length, random);
    return cjkParagraph(length, kind == kCjkWithLatin, random);
}

// Runs `compose` on a new text at every iteration; making the text is not timed. The library calls a
// benchmark again and again as it settles on a count of iterations: the seeds go on from where the last
// call of the arm left them, so that no call composes a text an earlier one composed (what the measuring
// keeps of texts it checked lasts as long as the process).
template <class Compose> void composeNewTexts(benchmark::State& state, Compose compose) {
    const int length = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    // One counter for each arm: every benchmark passes a lambda of its own type.
    static std::map<std::pair<int, int>, unsigned> lastSeeds;
    unsigned& seed = lastSeeds[{length, kind}];
    QString text = newParagraph(length, kind, ++seed);
    for (auto _ : state) {
        compose(text);
        state.PauseTiming();
        text = newParagraph(length, kind, ++seed);
        state.ResumeTiming();
    }
}

void BM_ComposeNewLong_Engine(benchmark::State& state) {
    Engine engine(QString(), EditViewMode, familyOf(static_cast<int>(state.range(1))));
    composeNewTexts(state, [&](const QString& text) { engine.load(text); });
    state.counters["lines"] = engine.doc->getParagraph(0)->getLineCount();
}

void BM_ComposeNewLong_Q(benchmark::State& state) {
    Peer peer(QString(), Peer::Q);
    peer.doc->setDefaultFont(fontOf(static_cast<int>(state.range(1))));
    composeNewTexts(state, [&](const QString& text) { peer.load(text); });
    state.counters["lines"] = peer.doc->firstBlock().layout()->lineCount();
}

// QPlainTextEdit lays a block out only when it is asked where the block stands (the next paint asks), at
// the width of its viewport, which a document without the editor does not have: the document is left
// without a layout of its own, and the block's text is broken into lines here as that layout breaks a
// block, in the font and at the line width of the others.
void BM_ComposeNewLong_P(benchmark::State& state) {
    ensureApplication();
    QTextDocument doc;
    doc.setDefaultFont(fontOf(static_cast<int>(state.range(1))));
    const double lineWidth = kDisplayWidth - 2 * kEditMargin * 72.0;
    int lines = 0;
    composeNewTexts(state, [&](const QString& text) {
        doc.setPlainText(text);
        QTextLayout layout(doc.firstBlock().text(), doc.defaultFont());
        layout.setTextOption(doc.defaultTextOption());
        layout.beginLayout();
        double height = 0.0;
        lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(kEditMargin * 72.0, height));
            height += line.height();
            ++lines;
        }
        layout.endLayout();
    });
    state.counters["lines"] = lines;
}

// The same in a QPlainTextEdit as wide as the engine's page, with the engine's margins: its text set, and
// the block's place asked for as its next paint asks.
void BM_ComposeNewLong_W(benchmark::State& state) {
    ensureApplication();
    QPlainTextEdit edit;
    edit.setFrameStyle(QFrame::NoFrame);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.document()->setDocumentMargin(kEditMargin * 72.0);
    edit.setFont(fontOf(static_cast<int>(state.range(1))));
    edit.resize(kDisplayWidth, kDisplayHeight);
    edit.show();
    QAbstractTextDocumentLayout* layout = edit.document()->documentLayout();
    composeNewTexts(state, [&](const QString& text) {
        edit.setPlainText(text);
        benchmark::DoNotOptimize(layout->blockBoundingRect(edit.document()->firstBlock()));
    });
    state.counters["lines"] = edit.document()->firstBlock().layout()->lineCount();
}

// The special characters in Latin words in turn: an arrow, a trade mark, an emoji, CJK, a flag, a skin
// tone, a family; then the words alone, Chinese, Chinese with Latin words, Korean, and Korean in the alias.
void arms(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind <= kKoreanInAlias; ++kind)
        b->Args({16000, kind});
}

} // namespace

BENCHMARK(BM_ComposeNewLong_Engine)->Apply(arms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeNewLong_Q)->Apply(arms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeNewLong_P)->Apply(arms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeNewLong_W)->Apply(arms)->Unit(benchmark::kMillisecond);
