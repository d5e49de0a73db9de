// The spelling checker's lists are loaded on the first spelling event, inside it, so loading the shipped
// lists (about 100,000 words) must stay well below a noticeable pause; checking a word and listing
// suggestions run on every right-click.

#include "editor/SpellingDictionaries.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QString resource(const char* name) {
    return QDir(QStringLiteral(QUORVEL_BENCH_RESOURCES)).filePath(QString::fromLatin1(name));
}

bool listsPresent(benchmark::State& state) {
    if (QFileInfo::exists(resource("EnglishUS.txt")) && QFileInfo::exists(resource("EnglishUSdx.txt")))
        return true;
    state.SkipWithError("the build made no spelling lists");
    return false;
}

void BM_LoadShippedLists(benchmark::State& state) {
    if (!listsPresent(state))
        return;
    for (auto _ : state) {
        SpellingDictionaries checker;
        benchmark::DoNotOptimize(
            checker.initSpellingSystem(resource("EnglishUS.txt"), resource("EnglishUSdx.txt"), QString()));
        state.counters["words"] = double(checker.wordCount());
        // Freeing the lists happens at quit, not on the user's time.
        state.PauseTiming();
        checker = SpellingDictionaries();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadShippedLists)->Unit(benchmark::kMillisecond);

SpellingDictionaries& loadedChecker() {
    static SpellingDictionaries checker;
    if (!checker.initialized())
        checker.initSpellingSystem(resource("EnglishUS.txt"), resource("EnglishUSdx.txt"), QString());
    return checker;
}

bool check(const SpellingDictionaries& checker, const QString& word) {
    return checker.checkWord(word, false, false);
}

QStringList suggest(const SpellingDictionaries& checker, const QString& word) {
    return checker.returnSuggestions(word);
}

// One query on the loaded shipped lists.
template <typename Query> void BM_Query(benchmark::State& state, Query query, const char16_t* word) {
    if (!listsPresent(state))
        return;
    const SpellingDictionaries& checker = loadedChecker();
    const QString text = QString::fromUtf16(word);
    for (auto _ : state)
        benchmark::DoNotOptimize(query(checker, text));
}
BENCHMARK_CAPTURE(BM_Query, checkListed, check, u"receive");
BENCHMARK_CAPTURE(BM_Query, checkListedWithCapitals, check, u"Paris");
BENCHMARK_CAPTURE(BM_Query, checkMisspelled, check, u"recieve");
BENCHMARK_CAPTURE(BM_Query, suggestShortEntry, suggest, u"recieve");
// The longest phonetic entries are cut down to the words with the same first two letters.
BENCHMARK_CAPTURE(BM_Query, suggestLongEntry, suggest, u"sitt");

} // namespace
