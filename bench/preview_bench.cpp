// The preview of a 1 MB article, stage by stage: the preparation of the magazine's conventions, the
// conversion through perl with the two scripts, and the load of the finished page into the browser engine;
// then the whole preview as the document window runs it, with the longest pause of the event loop meanwhile
// (the window's responsiveness).

#include "ApplicationMain.h"

#include "app/ShippedResources.h"
#include "editor/HtmlView.h"
#include "editor/MarkdownClass.h"
#include "editor/MarkdownPreview.h"
#include "editor/prepMarkdown.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEngineView>

namespace {

// A made-up article of about `size` characters in the magazine's shape, paragraphs separated by carriage
// returns as the document's plain text has them.
QString article(qsizetype size) {
    QString text =
        QStringLiteral("Feature: A Long Article\rWith a subtitle\rby Tobin Quell\r\r"
                       "At a Glance\rKVX#: 00000\rTarget Reader: Intermediate\rSource Code: Yes\r\r");
    const QString paragraph = QStringLiteral(
        "It's \"tempting\" to write long paragraphs---and some readers like them--but _most_ prefer short "
        "ones. "
        "The **table** below lists the `values` that the code uses, and Figure 2 shows the rest... ");
    int section = 0;
    while (text.size() < size) {
        ++section;
        text += QStringLiteral("#Section %1\r\r").arg(section);
        for (int i = 0; i < 4; ++i)
            text += paragraph + paragraph + paragraph + QStringLiteral("\r\r");
        text += QStringLiteral("* first item\r* second item\r* third item\r\r");
        text += QStringLiteral("\tFunction f(a as integer) as integer\r\t  return a * 2\r\tEnd Function\r\r");
        text += QStringLiteral("<table>\rName\tValue\rlimit\t100\rstep\t1\r</table>\r\r");
    }
    return text;
}

const QString& megabyteArticle() {
    static const QString text = article(1024 * 1024);
    return text;
}

void runEventsUntil(const bool& done) {
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void BM_Prepare(benchmark::State& state) {
    const QString& text = megabyteArticle();
    for (auto _ : state)
        benchmark::DoNotOptimize(prepMarkdown(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

void BM_Convert(benchmark::State& state) {
    const QString prepared = prepMarkdown(megabyteArticle());
    for (auto _ : state) {
        MarkdownClass converter;
        const QString html = converter.convert(prepared, true);
        if (html.startsWith(QStringLiteral("Shell Error")) || html == prepared) {
            state.SkipWithError("the conversion scripts did not run");
            break;
        }
        benchmark::DoNotOptimize(html);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * prepared.size());
}

void BM_LoadIntoView(benchmark::State& state) {
    MarkdownClass converter;
    const QString page = previewPage(converter.convert(prepMarkdown(megabyteArticle()), true), kvxcss());
    QWebEngineView view;
    view.resize(1000, 800);
    view.show();
    makeSafeHtmlView(&view);
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    for (auto _ : state) {
        loaded = false;
        // Each round loads a page that differs from the last, so nothing comes from a cache.
        if (!loadHtmlPage(&view, page + QStringLiteral("<!-- %1 -->").arg(state.iterations()))) {
            state.SkipWithError("the page could not be loaded");
            break;
        }
        runEventsUntil(loaded);
    }
    state.counters["page_bytes"] = double(page.toUtf8().size());
}

void BM_WholePreview(benchmark::State& state) {
    QWebEngineView view;
    view.resize(1000, 800);
    view.show();
    MarkdownPreview preview(&view);
    preview.optionKeyDown = [] { return false; };
    bool loaded = false;
    QObject::connect(&preview, &MarkdownPreview::pageLoaded, [&](bool) { loaded = true; });

    // A timer that should fire every 10 ms; the longest gap between two ticks is the longest time the
    // window could not answer its user.
    QElapsedTimer sinceTick;
    qint64 longestPause = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestPause = std::max(longestPause, sinceTick.restart()); });
    for (auto _ : state) {
        loaded = false;
        sinceTick.start();
        ticker.start(10);
        preview.show(megabyteArticle());
        runEventsUntil(loaded);
        ticker.stop();
    }
    state.counters["longest_pause_ms"] = double(longestPause);
}

BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadIntoView)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholePreview)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarksInApplication(argc, argv);
}
