// A paste of RTF must cost in proportion to what it pastes and replaces, not to the document: one
// styled word pasted over a selection of a few words in the middle of documents of 1,000, 10,000
// and 100,000 paragraphs (the guard that lets a failed paste put the document back included).

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTUtilities.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QStringList>

#include <memory>
#include <utility>

namespace {

void ensureApplication() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "rtf_paste_bench";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    FTUtilities::initialize();
}

// The least a document asks of its control; it neither draws nor composes on request.
class PasteControl : public FTControlServices {
public:
    FTDocument* getDoc() const override { return document; }
    double getScale() const override { return 1.0; }
    double getDisplayScale() const override { return 1.0; }
    void setScale(double, bool) override {}
    double GetResolution() const override { return 72.0; }
    int getMode() const override { return EditViewMode; }
    void update() override {}
    void update(bool, bool) override {}
    bool setInhibitUpdates(bool inhibit) override { return std::exchange(inhibited, inhibit); }
    QString DefaultFont() const override { return QStringLiteral("Monaco"); }
    int DefaultFontSize() const override { return 12; }

    FTDocument* document = nullptr;
    bool inhibited = false;
};

void BM_PasteRtfOverSelection(benchmark::State& state) {
    ensureApplication();
    PasteControl control;
    FTDocument doc(&control, QColor(255, 255, 255));
    control.document = &doc;
    doc.deleteAll();
    const int paragraphs = static_cast<int>(state.range(0));
    QStringList lines;
    lines.reserve(paragraphs);
    for (int i = 0; i < paragraphs; ++i)
        lines << QStringLiteral("Paragraph %1 of an article, with some words in it.").arg(i);
    doc.setText(lines.join(QChar(13)));
    doc.markAllParagraphsDirty();
    doc.compose();
    const int middle = paragraphs / 2;
    const QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\b pasted}}");
    for (auto _ : state) {
        // The word pasted last time, and nothing else, is the next selection.
        doc.selectSegment(middle, 10, middle, 16);
        doc.insertRtfString(rtf);
        benchmark::DoNotOptimize(doc.getParagraphCount());
    }
    doc.releaseThreads();
}

} // namespace

BENCHMARK(BM_PasteRtfOverSelection)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
