// Position arithmetic across many paragraphs and text preparation: the caret walks, the distance
// measures and the typing path's text clean-up must stay proportional to what they cover. The cluster
// answers a click or an arrow key asks of a paragraph must not grow with the paragraph, only with the
// cluster (or the row of flags) the offset falls in.

#include "engine/foundation/FTClusters.h"
#include "engine/foundation/FTInsertionOffset.h"
#include "engine/foundation/FTModelServices.h"
#include "engine/foundation/FTUtilities.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <memory>
#include <vector>

namespace {

class BenchParagraph : public FTParagraphServices {
public:
    BenchParagraph(int index, int length) : index(index), length(length) {}

    FTParagraph* asParagraph() override { return nullptr; }
    int getLength() const override { return length; }
    int getAbsoluteIndex() const override { return index; }
    void findLine(int, int offset, bool, int& line, int& offsetInLine) const override {
        line = 0;
        offsetInLine = offset;
    }
    int getLineLength(int first, int last) const override { return last >= first ? length : 0; }
    void getInsertionPoint(int, FTInsertionPoint&, double&, double&, double&, double&) override {}
    int getProxyItemCount() const override { return 0; }
    FTParagraphProxyServices* getProxyItem(int) override { return nullptr; }
    FTParagraphProxyServices* getProxyById(int) override { return nullptr; }
    FTUtilities::ParagraphAttributes getParagraphAttributes() const override { return {}; }
    std::shared_ptr<FTParagraphServices> cloneParagraph() const override {
        return std::make_shared<BenchParagraph>(index, length);
    }
    std::shared_ptr<FTParagraphServices> cloneParagraph(int first, int last) const override {
        return std::make_shared<BenchParagraph>(index, last - first + 1);
    }
    void setParent(FTControlServices*) override {}

private:
    int index;
    int length;
};

// A document of n paragraphs of lengths cycling through 0, 40 and 80 characters.
class BenchDocument : public FTDocumentServices {
public:
    explicit BenchDocument(int n) {
        for (int i = 0; i < n; ++i)
            paragraphs.push_back(std::make_unique<BenchParagraph>(i, (i % 3) * 40));
    }
    FTDocument* asDocument() override { return nullptr; }
    int getParagraphCount() const override { return static_cast<int>(paragraphs.size()); }
    FTParagraphServices* getParagraph(int index) const override {
        return index >= 0 && index < getParagraphCount() ? paragraphs[static_cast<size_t>(index)].get()
                                                         : nullptr;
    }
    void compose() override {}

private:
    std::vector<std::unique_ptr<BenchParagraph>> paragraphs;
};

// One arrow-key step in the middle of a long document: must not depend on the document's size.
void BM_StepOneCharacter(benchmark::State& state) {
    BenchDocument doc(static_cast<int>(state.range(0)));
    const FTInsertionOffset middle(&doc, static_cast<int>(state.range(0)) / 2, 40, false);
    for (auto _ : state) {
        auto right = middle + 1;
        auto left = middle - 1;
        benchmark::DoNotOptimize(right);
        benchmark::DoNotOptimize(left);
    }
}
BENCHMARK(BM_StepOneCharacter)->Arg(100)->Arg(10000)->Arg(100000);

// A page-sized jump: proportional to the paragraphs crossed.
void BM_MoveAcrossParagraphs(benchmark::State& state) {
    BenchDocument doc(100000);
    const int count = static_cast<int>(state.range(0));
    const FTInsertionOffset start(&doc, 1000, 0, true);
    for (auto _ : state) {
        auto moved = start + count;
        benchmark::DoNotOptimize(moved);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MoveAcrossParagraphs)->RangeMultiplier(8)->Range(64, 262144)->Complexity(benchmark::oN);

void BM_DistanceAcrossParagraphs(benchmark::State& state) {
    BenchDocument doc(100000);
    const FTInsertionOffset from(&doc, 0, 0, true);
    const FTInsertionOffset to(&doc, static_cast<int>(state.range(0)), 0, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(to - from);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DistanceAcrossParagraphs)->RangeMultiplier(8)->Range(8, 65536)->Complexity(benchmark::oN);

// Text as a paste brings it: Windows line ends, tabs and a sprinkling of control characters.
void BM_PrepareText(benchmark::State& state) {
    QString text;
    const QString line =
        QStringLiteral("A line of pasted text\twith a tab and a stray \x01 control character\r\n");
    while (text.size() < state.range(0))
        text += line;
    for (auto _ : state)
        benchmark::DoNotOptimize(FTUtilities::prepareText(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_PrepareText)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

// A paragraph of n units of one kind of text.
QString clusterText(int kind, int units) {
    static const QString kinds[] = {
        QStringLiteral("A line of prose, with words and commas. "),
        QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87\xE7\x9A\x84\xE6\x96\x87\xE5\xAD\x97"),
        QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"),
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 "),
    };
    QString text;
    while (text.size() < units)
        text += kinds[kind];
    return text;
}

// The boundaries before and after an offset in the middle of the paragraph, a different offset each time,
// as a click asks them: prose (0), Chinese (1), one row of flags (2), families joined into one (3).
void BM_ClusterAnswers(benchmark::State& state) {
    const QString text = clusterText(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int middle = static_cast<int>(text.size()) / 2;
    int step = 0;
    for (auto _ : state) {
        const int offset = middle + step;
        step = (step + 7) % 512;
        benchmark::DoNotOptimize(FTClusters::isBoundary(text, offset));
        benchmark::DoNotOptimize(FTClusters::previous(text, offset));
        benchmark::DoNotOptimize(FTClusters::next(text, offset));
    }
}
BENCHMARK(BM_ClusterAnswers)->ArgsProduct({{0, 1, 2, 3}, {1 << 10, 1 << 14, 1 << 18}});

} // namespace
