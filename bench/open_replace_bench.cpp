// What an author waits for in bulk, in the document window (or the engine) and in what a Qt author would
// write instead, both in one run:
// - opening a Markdown file of 1 MB and of 14 MB: reading it, colouring, composing every paragraph,
//   counting and the first paint; beside a QPlainTextEdit with a QSyntaxHighlighter reading the same file,
//   laying out every block in the same font at the same line width and painting;
// - Replace All through the find window (its undo record of one step, the count, the redraw) beside
//   QPlainTextEdit's QTextDocument::find and QTextCursor::insertText loop in one edit block: 10,000
//   occurrences among 100,000 short paragraphs, and 1,000 and 10,000 in one paragraph of 1 MB;
// Each side's time runs until the event loop has nothing left to do after its last repaint: what it leaves
// for later is part of what it costs.
// The Markdown is generated from a fixed seed: headings, prose in long and in hard-wrapped lines with
// emphasis, code spans, links and a few non-ASCII characters, lists, quotes, code blocks, blank lines.

#include "ApplicationMain.h"
#include "MarkdownPeer.h"
#include "WindowSession.h"

#include "app/App.h"
#include "app/AppPrefs.h"
#include "app/markdownTypes.h"
#include "dialogs/FindWindow.h"
#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "engine/foundation/FTTextMeasurer.h"
#include "engine/paragraph/FTParagraph.h"
#include "prefs/prefsClass.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QVBoxLayout>

#include <chrono>
#include <map>
#include <memory>

namespace {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr quint32 kSeed = 20261214;
constexpr qsizetype kMegabyte = 1024 * 1024;

// ---- generated Markdown ----

class MarkdownWriter {
public:
    explicit MarkdownWriter(quint32 seed) : random(seed) {}

    // Blocks separated by blank lines until the text holds `bytes` UTF-8 bytes or more, in lines ended by
    // line feeds.
    QByteArray article(qsizetype bytes) {
        QString text;
        qsizetype written = 0;
        while (written < bytes) {
            const qsizetype before = text.size();
            block(text);
            text += QLatin1Char('\n');
            written += QStringView(text).mid(before).toUtf8().size();
        }
        return text.toUtf8();
    }

private:
    int below(int n) { return static_cast<int>(random.bounded(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool oneIn(int n) { return below(n) == 0; }

    QString word() {
        static const char* const words[] = {
            "the",       "of",        "and",     "to",        "a",        "in",       "is",      "that",
            "for",       "it",        "as",      "with",      "was",      "on",       "be",      "by",
            "this",      "are",       "from",    "or",        "have",     "not",      "but",     "which",
            "editor",    "article",   "magazine", "author",   "reader",   "page",     "paragraph", "section",
            "file",      "window",    "text",    "word",      "line",     "heading",  "list",    "table",
            "figure",    "sidebar",   "column",  "template",  "preview",  "format",   "style",   "issue",
            "writing",   "published", "draft",   "revision",  "proof",    "deadline", "layout",  "typeface",
            "measure",   "quickly",   "simply",  "carefully", "usually",  "perhaps",  "although", "because",
            "important", "different", "several", "available", "possible", "difficult", "following", "together",
            "Markdown",  "HTML",      "Linux",   "keyboard",  "shortcut", "command",  "menu",    "button",
            "document",  "version",   "change",  "question",  "answer",   "example",  "result",  "reason",
        };
        return QString::fromLatin1(words[below(static_cast<int>(std::size(words)))]);
    }

    // Words with, now and then, emphasis, a code span, a link or a non-ASCII character.
    QString phrase(int words) {
        QString out;
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                out += QLatin1Char(' ');
            QString w = word();
            switch (below(40)) {
            case 0:
                w = QLatin1Char('*') + w + QLatin1Char('*');
                break;
            case 1:
                w = QStringLiteral("**") + w + QStringLiteral("**");
                break;
            case 2:
                w = QLatin1Char('`') + w + QStringLiteral("()`");
                break;
            case 3:
                w = QLatin1Char('[') + w + QStringLiteral("](https://www.example.com/") + word() +
                    QLatin1Char(')');
                break;
            case 4:
                w += QString::fromUtf8(oneIn(2) ? " \xE2\x80\x94" : "\xC3\xA9"); // a dash, an accent
                break;
            case 5:
                w += QString::fromUtf8(oneIn(2) ? " \xE2\x86\x92" : "\xE2\x84\xA2"); // an arrow, a trade mark
                break;
            default:
                break;
            }
            out += w;
        }
        return out;
    }

    QString sentence() {
        QString s = phrase(between(5, 22));
        s[0] = s[0].toUpper();
        static const char* const ends[] = {".", ".", ".", "?", "!", ":"};
        return s + QString::fromLatin1(ends[below(6)]);
    }

    QString prose(int sentences) {
        QStringList out;
        for (int i = 0; i < sentences; ++i)
            out << sentence();
        return out.join(QLatin1Char(' '));
    }

    // Prose broken by hand before 72 columns, as many authors write it.
    static QString hardWrapped(const QString& text) {
        QString out;
        int column = 0;
        for (const QString& w : text.split(QLatin1Char(' '))) {
            if (column > 0 && column + 1 + w.size() > 72) {
                out += QLatin1Char('\n');
                column = 0;
            } else if (column > 0) {
                out += QLatin1Char(' ');
                ++column;
            }
            out += w;
            column += static_cast<int>(w.size());
        }
        return out + QLatin1Char('\n');
    }

    void block(QString& text) {
        const int kind = below(100);
        if (kind < 8) {
            text += QString(between(1, 3), QLatin1Char('#')) + QLatin1Char(' ') + phrase(between(3, 8)) +
                    QLatin1Char('\n');
        } else if (kind < 40) {
            // A paragraph on one line, from a sentence to a long stretch of prose.
            const int sentences = oneIn(5) ? between(6, 14) : between(1, 5);
            text += prose(sentences) + QLatin1Char('\n');
        } else if (kind < 60) {
            text += hardWrapped(prose(between(2, 7)));
        } else if (kind < 75) {
            const bool numbered = oneIn(3);
            const int items = between(2, 7);
            for (int i = 1; i <= items; ++i)
                text += (numbered ? QString::number(i) + QStringLiteral(". ") : QStringLiteral("- ")) +
                        phrase(between(3, 16)) + QLatin1Char('\n');
        } else if (kind < 83) {
            const int lines = between(1, 4);
            for (int i = 0; i < lines; ++i)
                text += QStringLiteral("> ") + sentence() + QLatin1Char('\n');
        } else if (kind < 93) {
            const bool fenced = oneIn(2);
            if (fenced)
                text += QStringLiteral("```\n");
            const int lines = between(3, 12);
            for (int i = 0; i < lines; ++i) {
                const QString indent = fenced ? QString(4 * below(3), QLatin1Char(' ')) : QStringLiteral("    ");
                text += indent + QStringLiteral("int %1 = %2(%3, %4); // %5\n")
                                     .arg(word(), word(), QString::number(below(1000)), word(), phrase(3));
            }
            if (fenced)
                text += QStringLiteral("```\n");
        } else if (kind < 97) {
            text += QStringLiteral("| %1 | %2 |\n|---|---|\n").arg(word(), word());
            const int rows = between(2, 6);
            for (int i = 0; i < rows; ++i)
                text += QStringLiteral("| %1 | %2 |\n").arg(phrase(2), phrase(between(1, 5)));
        } else {
            text += QStringLiteral("<!-- %1 -->\n").arg(phrase(between(3, 9)));
        }
    }

    QRandomGenerator random;
};

// The paragraphs of the Replace All documents. Short ones hold the searched word once every `every`
// paragraphs; the long one holds it `hits` times in about a megabyte of prose.
constexpr const char* kFind = "quorum";
constexpr const char* kReplacement = "assembly";

QString shortParagraphs(int paragraphs, int every) {
    QStringList lines;
    lines.reserve(paragraphs);
    for (int i = 0; i < paragraphs; ++i)
        lines << (i % every == 0 ? QStringLiteral("A %1 of %2 members met in paragraph %3.")
                                       .arg(QLatin1String(kFind))
                                       .arg(i % 40)
                                       .arg(i)
                                 : QStringLiteral("Plain prose of paragraph %1 goes on, then stops.").arg(i));
    return lines.join(QLatin1Char('\n'));
}

QString oneLongParagraph(int hits) {
    MarkdownWriter writer(kSeed);
    QString text = QString::fromUtf8(writer.article(kMegabyte)).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The writer's words never hold the searched one; it goes in at even steps, after a blank.
    const qsizetype step = text.size() / hits;
    QString out;
    out.reserve(text.size() + hits * 8);
    for (int i = 0; i < hits; ++i) {
        out += QStringView(text).mid(i * step, step);
        out += QLatin1String(kFind) + QLatin1Char(' ');
    }
    return out;
}

// ---- the window and its peer ----

// The session, and the line width of the window's editor, which the peer copies with its font.
class Session : public windowbench::Session {
public:
    Session() : windowbench::Session(QSize(kWindowWidth, kWindowHeight)) { learnEditorMeasures(); }

    // The width the window's editor breaks the lines of a long text at (beside the vertical bar).
    void learnEditorMeasures() {
        docWindow* window = app->OpenDocument(write(QStringLiteral("measure.md"), QByteArray(2000, '\n')));
        lineWidth = window->ftcArea->getDoc()->getParagraph(0)->getWrapWidth();
        window->setContentsChanged(false);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    double lineWidth = 0.0;
};

std::unique_ptr<Session> shared;

Session& session() {
    if (!shared)
        shared = std::make_unique<Session>();
    return *shared;
}

// Runs the event loop until nothing waits on it, so that what either side leaves for later (a deferred
// layout, a highlighter's pass, work done in slices) is timed with what it did at once. Bounded, in case
// something keeps the loop busy for good.
void settle() {
    QDeadlineTimer deadline(std::chrono::seconds(120));
    QCoreApplication::sendPostedEvents();
    while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents) &&
           !deadline.hasExpired())
        QCoreApplication::sendPostedEvents();
}

void closeWindow(docWindow* window) {
    window->setContentsChanged(false);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A status label above a plain-text editor with the comparable colouring and a live count kept per block,
// in the editor's font, breaking its lines at the editor's width.
struct PeerWindow {
    PeerWindow() {
        auto* layout = new QVBoxLayout(&window);
        status = new QLabel(&window);
        edit = new QPlainTextEdit(&window);
        edit->document()->setDefaultFont(session().editorFont());
        edit->document()->setDocumentMargin(0);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        layout->addWidget(status);
        layout->addWidget(edit);
        highlighter = std::make_unique<markdownpeer::PeerHighlighter>(edit->document());
        count = std::make_unique<markdownpeer::PeerCount>(*edit->document());
        window.resize(kWindowWidth, kWindowHeight);
        window.show();
        // The viewport as wide as the editor's line.
        const int frame = edit->width() - edit->viewport()->width();
        edit->setFixedWidth(static_cast<int>(session().lineWidth) + frame);
    }

    // Every block laid out, as the window composes every paragraph.
    void layOutEverything() {
        auto* layout = static_cast<QPlainTextDocumentLayout*>(edit->document()->documentLayout());
        for (QTextBlock block = edit->document()->firstBlock(); block.isValid(); block = block.next())
            benchmark::DoNotOptimize(layout->blockBoundingRect(block));
    }

    void load(const QString& text) {
        edit->setPlainText(text);
        status->setText(count->status());
        layOutEverything();
        window.repaint();
    }

    QWidget window;
    QLabel* status = nullptr;
    QPlainTextEdit* edit = nullptr;
    std::unique_ptr<markdownpeer::PeerHighlighter> highlighter;
    std::unique_ptr<markdownpeer::PeerCount> count;
};

// ---- opening ----

QString articleFile(qsizetype megabytes) {
    static std::map<qsizetype, QString> written;
    QString& path = written[megabytes];
    if (path.isEmpty())
        path = session().write(QStringLiteral("article%1.md").arg(megabytes),
                               MarkdownWriter(kSeed).article(megabytes * kMegabyte));
    return path;
}

void BM_Open_Window(benchmark::State& state) {
    const QString path = articleFile(state.range(0));
    int paragraphs = 0;
    int lines = 0;
    for (auto _ : state) {
        docWindow* window = session().app->OpenDocument(path);
        window->show();
        window->repaint();
        settle();

        state.PauseTiming();
        const FTDocument& doc = *window->ftcArea->getDoc();
        paragraphs = doc.getParagraphCount();
        lines = 0;
        for (int i = 0; i < paragraphs; ++i)
            lines += doc.getParagraph(i)->getLineCount();
        closeWindow(window);
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
    state.counters["paragraphs"] = paragraphs;
    state.counters["lines"] = lines;
}

void BM_Open_Peer(benchmark::State& state) {
    const QString path = articleFile(state.range(0));
    int paragraphs = 0;
    int lines = 0;
    for (auto _ : state) {
        auto peer = std::make_unique<PeerWindow>();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("no article");
        peer->load(QString::fromUtf8(file.readAll()));
        settle();

        state.PauseTiming();
        paragraphs = peer->edit->document()->blockCount();
        lines = 0;
        for (QTextBlock block = peer->edit->document()->firstBlock(); block.isValid(); block = block.next())
            lines += block.layout()->lineCount();
        peer.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
    state.counters["paragraphs"] = paragraphs;
    state.counters["lines"] = lines;
}

// ---- Replace All ----

// The documents: 0 is 100,000 short paragraphs with the word in every tenth; 1,000 and 10,000 are one
// paragraph of a megabyte holding the word that many times.
QString replaceDocument(int which) {
    return which == 0 ? shortParagraphs(100000, 10) : oneLongParagraph(which);
}

void BM_ReplaceAll_Window(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const QString path = session().write(QStringLiteral("replace%1.md").arg(which), replaceDocument(which).toUtf8());
    FindWindow* find = FindWindow::instance();
    find->tfFind->setText(QLatin1String(kFind));
    find->tfReplace->setText(QLatin1String(kReplacement));
    int replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        docWindow* window = session().app->OpenDocument(path);
        window->show();
        window->repaint();
        settle();
        find->parentWindow = window;
        state.ResumeTiming();

        find->pbReplaceAll_Action();
        window->repaint();
        settle();

        state.PauseTiming();
        replaced = window->ftcArea->replaceCount;
        find->parentWindow = nullptr;
        closeWindow(window);
        state.ResumeTiming();
    }
    state.counters["replacements"] = replaced;
}

void BM_ReplaceAll_Peer(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const QString text = replaceDocument(which);
    int replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto peer = std::make_unique<PeerWindow>();
        peer->load(text);
        settle();
        state.ResumeTiming();

        QTextDocument& document = *peer->edit->document();
        QTextCursor edit(&document);
        edit.beginEditBlock();
        replaced = 0;
        for (QTextCursor found = document.find(QLatin1String(kFind)); !found.isNull();
             found = document.find(QLatin1String(kFind), found)) {
            found.insertText(QLatin1String(kReplacement));
            ++replaced;
        }
        edit.endEditBlock();
        peer->status->setText(peer->count->status());
        peer->window.repaint();
        settle();

        state.PauseTiming();
        peer.reset();
        state.ResumeTiming();
    }
    state.counters["replacements"] = replaced;
}

} // namespace

BENCHMARK(BM_Open_Window)->Arg(1)->Arg(14)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Open_Peer)->Arg(1)->Arg(14)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ReplaceAll_Window)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ReplaceAll_Peer)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    // The windows go while the application still runs.
    return runBenchmarksInApplication(argc, argv, [] { shared.reset(); });
}
