// Documents made to hurt the readers, and what reading them costs: each must be read, or refused, in time
// proportional to its size and within the readers' limits, never in time that grows with the square of it.
//   - one paragraph with n tab stops, in descending order (each stop goes to the front), read as engine
//     XML and as RTF, and n stops in force over n / 100 RTF paragraph ends;
//   - a word processor's file: n paragraphs of tabbed columns, each written with the same 100 stops, read as
//     RTF and as engine XML and composed (what opening it costs);
//   - pictures: 36 that claim 4096 x 4096 pixels without data, and pictures shown far larger than their
//     data, beyond the document's budget (refused);
//   - a paragraph of n megabytes of text, read as engine XML and as RTF (reading only: composing it is
//     layout's work);
//   - a pasted paragraph of n Cyrillic letters, each written as an RTF Unicode escape as word
//     processors write them, beside the same letters pasted as plain text (inserting only, as above).

#include "support/HeadlessControl.h"

#include "engine/document/FTDocument.h"
#include "engine/document/FTXmlReadError.h"
#include "engine/foundation/FTUtilities.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <memory>

namespace {

struct Document {
    Document() {
        doc = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
        control.document = doc.get();
        doc->deleteAll();
    }
    ~Document() { control.document = nullptr; }

    HeadlessControl control;
    std::unique_ptr<FTDocument> doc;
};

QString documentOf(const QString& paragraphs) {
    return QStringLiteral("<root><Paragraphs>") + paragraphs + QStringLiteral("</Paragraphs></root>");
}

QString descendingStopsXml(int stops) {
    QString list;
    for (int i = 0; i < stops; ++i)
        list += QStringLiteral("1:%1 ").arg(double(stops - i) / 100);
    return documentOf(QStringLiteral("<FTParagraph ts=\"") + list +
                      QStringLiteral("\"><FTStyleRun te=\"true\" t=\"YQliCg==\"/></FTParagraph>"));
}

QString descendingStopsRtf(int stops, int paragraphs) {
    QString words;
    for (int i = 0; i < stops; ++i)
        words += QStringLiteral("\\tx%1").arg(stops - i);
    return QStringLiteral("{\\rtf1 ") + words + QStringLiteral(" a\\tab b") +
           QStringLiteral("\\par x").repeated(paragraphs) + QStringLiteral("}");
}

void BM_TabStopsXml(benchmark::State& state) {
    Document d;
    const QString xml = descendingStopsXml(int(state.range(0)));
    for (auto _ : state)
        d.doc->setXML(xml);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TabStopsXml)->RangeMultiplier(4)->Range(1 << 10, 200000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_TabStopsRtf(benchmark::State& state) {
    Document d;
    const QString rtf = descendingStopsRtf(int(state.range(0)), 0);
    for (auto _ : state) {
        d.doc->deleteAll();
        d.doc->setRTF(rtf);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TabStopsRtf)->RangeMultiplier(4)->Range(1 << 10, 200000)->Complexity()->Unit(benchmark::kMillisecond);

// The stops stay in force over the paragraph ends: n stops, n / 100 paragraphs.
void BM_TabStopsOverParagraphEndsRtf(benchmark::State& state) {
    Document d;
    const QString rtf = descendingStopsRtf(int(state.range(0)), int(state.range(0) / 100));
    for (auto _ : state) {
        d.doc->deleteAll();
        d.doc->setRTF(rtf);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TabStopsOverParagraphEndsRtf)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 200000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// A word processor writes every paragraph's stops again after its "\pard": n paragraphs of four tabbed
// columns under the same 100 stops, a stop every tenth of an inch.
constexpr int kWordProcessorStops = 100;

QString tabbedParagraphsRtf(int paragraphs) {
    QString stops;
    for (int i = 1; i <= kWordProcessorStops; ++i)
        stops += QStringLiteral("\\tx%1").arg(i * 144);
    QString rtf = QStringLiteral("{\\rtf1\\ansi ");
    for (int i = 0; i < paragraphs; ++i)
        rtf += QStringLiteral("\\pard") + stops +
               QStringLiteral(" item %1\\tab %2\\tab %3\\tab end\\par\n").arg(i).arg(i * 7).arg(i % 13);
    return rtf + QStringLiteral("}");
}

QString tabbedParagraphsXml(int paragraphs) {
    QString stops;
    for (int i = 1; i <= kWordProcessorStops; ++i)
        stops += QStringLiteral("1:%1 ").arg(double(i) / 10);
    QString list;
    for (int i = 0; i < paragraphs; ++i) {
        const QString text = QStringLiteral("item %1\t%2\t%3\tend").arg(i).arg(i * 7).arg(i % 13);
        list += QStringLiteral("<FTParagraph ts=\"") + stops + QStringLiteral("\"><FTStyleRun t=\"") +
                QString::fromLatin1(text.toUtf8().toBase64()) + QStringLiteral("\"/></FTParagraph>");
    }
    return documentOf(list);
}

void BM_TabbedParagraphsRtf(benchmark::State& state) {
    Document d;
    const QString rtf = tabbedParagraphsRtf(int(state.range(0)));
    for (auto _ : state) {
        d.doc->deleteAll();
        d.doc->setRTF(rtf);
        d.doc->compose();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TabbedParagraphsRtf)
    ->RangeMultiplier(4)
    ->Range(256, 16384)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_TabbedParagraphsXml(benchmark::State& state) {
    Document d;
    const QString xml = tabbedParagraphsXml(int(state.range(0)));
    for (auto _ : state) {
        d.doc->setXML(xml);
        d.doc->compose();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TabbedParagraphsXml)
    ->RangeMultiplier(4)
    ->Range(256, 16384)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_BlankClaimedPictures(benchmark::State& state) {
    Document d;
    const QString xml = documentOf(QStringLiteral("<FTParagraph>") +
                                   QStringLiteral("<FTPicture w=\"4096\" h=\"4096\" d=\"\"/>").repeated(36) +
                                   QStringLiteral("</FTParagraph>"));
    for (auto _ : state)
        d.doc->setXML(xml);
}
BENCHMARK(BM_BlankClaimedPictures)->Unit(benchmark::kMillisecond);

void BM_PicturesBeyondTheBudget(benchmark::State& state) {
    Document d;
    const QString xml =
        documentOf(QStringLiteral("<FTParagraph>") +
                   QStringLiteral("<FTPicture w=\"1\" h=\"1\" d=\"AAAA\" sw=\"4096\" sh=\"4096\"/>").repeated(200) +
                   QStringLiteral("</FTParagraph>"));
    for (auto _ : state) {
        try {
            d.doc->setXML(xml);
        } catch (const FTXmlReadError&) {
        }
    }
}
BENCHMARK(BM_PicturesBeyondTheBudget)->Unit(benchmark::kMillisecond);

void BM_LongParagraphXml(benchmark::State& state) {
    Document d;
    const QByteArray text(state.range(0) * 1024 * 1024, 'w');
    const QString xml = documentOf(QStringLiteral("<FTParagraph><FTStyleRun te=\"true\" t=\"") +
                                   QString::fromLatin1(text.toBase64()) + QStringLiteral("\"/></FTParagraph>"));
    for (auto _ : state)
        d.doc->setXML(xml);
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_LongParagraphXml)->Arg(5)->Arg(10)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LongParagraphRtf(benchmark::State& state) {
    Document d;
    const QString rtf = QStringLiteral("{\\rtf1 ") + QString(state.range(0) * 1024 * 1024, u'w') + QStringLiteral("}");
    for (auto _ : state) {
        d.doc->deleteAll();
        d.doc->setRTF(rtf);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 1024 * 1024);
}
BENCHMARK(BM_LongParagraphRtf)->Arg(5)->Arg(10)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(2);

// Cyrillic letters with a space after every seventh, the same for both arms.
QString cyrillicText(int letters) {
    QString text;
    text.reserve(letters);
    for (int i = 0; i < letters; ++i)
        text += i % 8 == 7 ? QChar(u' ') : QChar(char16_t(0x0430 + i % 32));
    return text;
}

void BM_UnicodeEscapesRtf(benchmark::State& state) {
    Document d;
    const QString text = cyrillicText(int(state.range(0)));
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\uc1 ");
    for (const QChar c : text)
        rtf += c == u' ' ? QStringLiteral(" ") : QStringLiteral("\\u%1?").arg(int(c.unicode()));
    rtf += QStringLiteral("}");
    for (auto _ : state) {
        d.doc->deleteAll();
        d.doc->insertRtfString(rtf);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UnicodeEscapesRtf)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_UnicodeTextPaste(benchmark::State& state) {
    Document d;
    const QString text = cyrillicText(int(state.range(0)));
    for (auto _ : state) {
        d.doc->deleteAll();
        d.doc->insertString(text, nullptr);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UnicodeTextPaste)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

} // namespace

// The application object lives as long as the benchmarks and goes before the program's statics.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    FTUtilities::initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
