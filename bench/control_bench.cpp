// One typed character as the user types it: a key event delivered to the editing control, which
// inserts it, recomposes at the redraw timer's next tick and repaints an 800 x 600 view through its
// own paint path, in documents of 1,000, 10,000 and 100,000 paragraphs; beside QPlainTextEdit and
// QTextEdit handling the same key event and repainting their viewport. Also Replace All of a
// frequent word, beside QPlainTextEdit, and writing the engine XML of a coloured document.

#include "control/FTScrollbar.h"
#include "control/FormattedText.h"
#include "control/FormattedTextOwner.h"
#include "engine/document/FTDocument.h"
#include "engine/layout/FTPage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

#include <memory>

namespace {

constexpr int kDisplayWidth = 800;
constexpr int kDisplayHeight = 600;

void ensureApplication() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "control_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// About 60 characters a paragraph, in the mix of an article being written in Markdown.
QString markdownText(int paragraphs) {
    static const char* const kinds[] = {
        "## Section %1: what the tool does and why",
        "Plain prose of paragraph %1 goes on for a while, then stops.",
        "Some *emphasis*, a `code span` and a [link](http://x.y/%1).",
        "> A quoted remark from the interview, number %1, goes here.",
        "- A list item %1 that says one short thing about the subject",
        "    int value = compute(%1); // an indented code line here",
    };
    QStringList lines;
    lines.reserve(paragraphs);
    for (int i = 0; i < paragraphs; ++i)
        lines << QString::fromLatin1(kinds[i % 6]).arg(i);
    return lines.join(QChar(13));
}

// A member that comes first, so that the application exists before any widget member is made.
struct Application {
    Application() { ensureApplication(); }
};

QFont editorFont() {
    QFont font(QStringLiteral("Monaco"));
    if (!QFontInfo(font).exactMatch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(12);
    return font;
}

void sendKey(QWidget& target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &release);
}

// The window's part: it lends the control its vertical scroll bar, as the document window does.
class BarOwner : public FormattedTextOwner {
public:
    FTScrollbar* GetVerticalScrollbar(FormattedText&) override { return bar; }
    FTScrollbar* bar = new FTScrollbar(Qt::Vertical);
};

// The editing control in edit view, as the Markdown editor uses it, with the caret in the middle
// paragraph and that paragraph in the upper part of the display.
struct ControlView {
    explicit ControlView(int paragraphs) {
        control.setOwner(&owner);
        control.setMode(EditViewMode);
        control.setDefaultFont(QStringLiteral("Monaco"));
        control.setDefaultFontSize(12);
        control.setTimersDrivenByHand(true);
        // The display is 800 x 600 beside the bar.
        control.resize(kDisplayWidth + 1 + owner.bar->sizeHint().width(), kDisplayHeight + 2);
        control.show();
        control.getDoc()->setText(markdownText(paragraphs));
        control.updateFull();
        middle = paragraphs / 2;
        FTDocument& doc = *control.getDoc();
        const int top = doc.getPage(0)->findParagraphPosition(middle);
        control.vScrollTo(top - 200);
        control.callGotFocus();
        doc.setInsertionPoint(middle, 20, true);
        control.updateDraw();
        control.repaint();
    }
    ~ControlView() { control.Event_Close(); }

    Application application;
    BarOwner owner;
    FormattedText control;
    int middle = 0;
};

template <class Editor> struct PeerView {
    explicit PeerView(int paragraphs) {
        editor.setFont(editorFont());
        editor.resize(kDisplayWidth, kDisplayHeight);
        editor.setPlainText(markdownText(paragraphs).replace(QChar(13), QChar(10)));
        editor.show();
        const int middle = paragraphs / 2;
        QTextCursor cursor(editor.document()->findBlockByNumber(middle));
        cursor.setPosition(cursor.position() + 20);
        editor.setTextCursor(cursor);
        editor.ensureCursorVisible();
        editor.setFocus();
        editor.viewport()->repaint();
    }

    Application application;
    Editor editor;
};

void BM_TypedKey_FormattedText(benchmark::State& state) {
    ControlView view(static_cast<int>(state.range(0)));
    FormattedText& control = view.control;
    for (auto _ : state) {
        sendKey(control, Qt::Key_A, QStringLiteral("a"));
        control.updateDraw(); // the redraw timer's tick: compose what is dirty, draw, scroll
        control.repaint();

        state.PauseTiming();
        sendKey(control, Qt::Key_Backspace, QString());
        control.updateDraw();
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = static_cast<double>(state.range(0));
}

template <class Editor> void BM_TypedKey_Peer(benchmark::State& state) {
    PeerView<Editor> view(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        sendKey(view.editor, Qt::Key_A, QStringLiteral("a"));
        view.editor.viewport()->repaint();

        state.PauseTiming();
        sendKey(view.editor, Qt::Key_Backspace, QString());
        view.editor.viewport()->repaint();
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = static_cast<double>(state.range(0));
}

// What an input method asks after every key: the text's length and the caret's place on the flat
// index, both ways.
void BM_InputMethodQueries(benchmark::State& state) {
    ControlView view(static_cast<int>(state.range(0)));
    FormattedText& control = view.control;
    for (auto _ : state) {
        sendKey(control, Qt::Key_A, QStringLiteral("a"));
        const int length = control.TextLength();
        const int caret = control.SV_getOffsetFromInsertionOffset(control.getDoc()->getInsertionOffset());
        benchmark::DoNotOptimize(control.SV_getInsertionOffsetFromOffset(caret));
        benchmark::DoNotOptimize(length);

        state.PauseTiming();
        sendKey(control, Qt::Key_Backspace, QString());
        control.updateDraw();
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = static_cast<double>(state.range(0));
}

// Replace All of a word that stands in one paragraph in six, as the find window does it (the
// control's replacement between two copies of the text for undo) against QPlainTextEdit replacing
// every occurrence in one edit block; each run starts from a freshly loaded document.
void BM_ReplaceAll_FormattedText(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<ControlView>(paragraphs);
        FTInsertionOffset unset;
        unset.clear();
        state.ResumeTiming();
        // The find window keeps the whole text before and after as the undo record of the replacement.
        FTDocument& doc = *view->control.getDoc();
        auto end = [&doc] {
            const int last = doc.getParagraphCount() - 1;
            return FTInsertionOffset(&doc, last, doc.getParagraph(last)->getLength(), false);
        };
        const FTInsertionOffset start(&doc, 0, 0, true);
        benchmark::DoNotOptimize(doc.getXML(start, end()));
        view->control.replaceAll(QStringLiteral("paragraph"), QStringLiteral("section"), unset, unset);
        benchmark::DoNotOptimize(doc.getXML(start, end()));
        view->control.updateDraw();
        view->control.repaint();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["replacements"] = paragraphs / 6;
}

void BM_ReplaceAll_QPlainTextEdit(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<PeerView<QPlainTextEdit>>(paragraphs);
        state.ResumeTiming();
        QTextDocument& document = *view->editor.document();
        QTextCursor edit(&document);
        edit.beginEditBlock();
        for (QTextCursor found = document.find(QStringLiteral("paragraph")); !found.isNull();
             found = document.find(QStringLiteral("paragraph"), found)) {
            found.insertText(QStringLiteral("section"));
        }
        edit.endEditBlock();
        view->editor.viewport()->repaint();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["replacements"] = paragraphs / 6;
}

// The engine XML of a coloured document: each paragraph of the Markdown text split into runs in three
// fonts, two colours, bold and a link, read in once from engine XML of our own making. Writing it is what
// Replace All pays twice for its undo record; the range form cuts its first and last paragraph.
QString colouredXml(int paragraphs) {
    const QStringList lines = markdownText(paragraphs).split(QChar(13));
    QString xml = QStringLiteral("<root><Paragraphs>");
    const auto run = [&xml](const QString& attributes, QStringView text) {
        xml += QStringLiteral("<FTStyleRun %1 t=\"").arg(attributes) + text.toString().toHtmlEscaped() +
               QStringLiteral("\" />");
    };
    for (const QString& line : lines) {
        xml += QStringLiteral("<FTParagraph ls=\"1\" a=\"1\">");
        const qsizetype third = line.size() / 3;
        run(QStringLiteral("f=\"Monaco\" s=\"12\" os=\"12\" b=\"true\" tc=\"0 0 200\""),
            QStringView(line).left(third));
        run(QStringLiteral("f=\"Liberation Serif\" s=\"12\" os=\"12\""), QStringView(line).mid(third, third));
        run(QStringLiteral(
                "f=\"Liberation Mono\" s=\"11\" os=\"11.5\" tc=\"128 0 0\" cushl=\"http://x.y/\" "
                "cushlc=\"0 0 255\" cushlcr=\"255 0 0\" cushlcv=\"128 0 128\" cushlcd=\"192 192 192\""),
            QStringView(line).mid(2 * third));
        xml += QStringLiteral("</FTParagraph>");
    }
    return xml + QStringLiteral("</Paragraphs></root>");
}

void getXmlOfColouredText(benchmark::State& state, bool wholeDocument) {
    const int paragraphs = static_cast<int>(state.range(0));
    ControlView view(1);
    FTDocument& doc = *view.control.getDoc();
    doc.setXML(colouredXml(paragraphs));
    const int last = doc.getParagraphCount() - 1;
    const FTInsertionOffset start(&doc, 0, 3, false);
    const FTInsertionOffset end(&doc, last, doc.getParagraph(last)->getLength() - 3, false);
    qsizetype size = 0;
    for (auto _ : state) {
        const QString xml = wholeDocument ? doc.getXML() : doc.getXML(start, end);
        size = xml.size();
        benchmark::DoNotOptimize(xml.constData());
    }
    state.counters["characters"] = static_cast<double>(size);
}

void BM_GetXML_Whole(benchmark::State& state) {
    getXmlOfColouredText(state, true);
}

void BM_GetXML_Range(benchmark::State& state) {
    getXmlOfColouredText(state, false);
}

void BM_TypedKey_QPlainTextEdit(benchmark::State& state) {
    BM_TypedKey_Peer<QPlainTextEdit>(state);
}

void BM_TypedKey_QTextEdit(benchmark::State& state) {
    BM_TypedKey_Peer<QTextEdit>(state);
}

} // namespace

BENCHMARK(BM_TypedKey_FormattedText)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_InputMethodQueries)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_TypedKey_QPlainTextEdit)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_TypedKey_QTextEdit)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_ReplaceAll_FormattedText)->Arg(10000)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetXML_Whole)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetXML_Range)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplaceAll_QPlainTextEdit)->Arg(10000)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
