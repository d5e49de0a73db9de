// The Markdown editor's editor-wide operations: replace all with its count, the whole-text font changes,
// the word at the caret and Select All.

#include "editor/ftcMarkdown.h"
#include "control/ControlTestSupport.h"
#include "control/FTDragItem.h"
#include "engine/items/FTStyleRun.h"
#include "engine/layout/FTLine.h"
#include "engine/paragraph/FTItemKinds.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

class MarkdownEditor : public ::testing::Test {
protected:
    void SetUp() override {
        editor = std::make_unique<ftcMarkdown>();
        editor->setOwner(&owner);
        editor->setTextMeasurer(&measurer);
        editor->setTimersDrivenByHand(true);
        editor->setDevicePixelRatioOverride(1.0);
        editor->setMode(EditViewMode);
        editor->setDefaultFont(QStringLiteral("Monaco"));
        editor->setDefaultFontSize(12);
        editor->resize(600, 400);
        editor->Event_Open();
    }
    FTDocument& doc() { return *editor->getDoc(); }
    void setText(const QString& text) {
        doc().setText(text);
        editor->update(true, true);
    }
    QString text() { return doc().getText(); }
    // A fresh editor on a long text, most of it waiting to be composed: answers how many paragraphs wait.
    int openWaiting(const QString& longText) {
        SetUp();
        setText(longText);
        const int waiting = doc().getPendingParagraphCount();
        EXPECT_GT(waiting, doc().getParagraphCount() / 2);
        return waiting;
    }
    // The selection as "p:o-p:o", or "none".
    QString selection() {
        if (!doc().isSelected())
            return QStringLiteral("none");
        FTInsertionOffset start(&doc());
        FTInsertionOffset end(&doc());
        doc().getSelectionRange(start, end);
        return QStringLiteral("%1:%2-%3:%4")
            .arg(start.paragraph)
            .arg(start.offset)
            .arg(end.paragraph)
            .arg(end.offset);
    }

    FixedWidthMeasurer measurer;
    RecordingOwner owner;
    std::unique_ptr<ftcMarkdown> editor;
};

struct Bound {
    int paragraph = -1;
    int offset = 0;
};

TEST_F(MarkdownEditor, ReplaceAllReplacesEveryOccurrenceInTheRangeAndCountsThem) {
    const struct {
        const char* name;
        const char* text;
        const char* find;
        const char* replacement;
        Bound start;
        Bound end;
        const char* expected;
        int count;
    } cases[] = {
        {"an occurrence that ends the document", "hello world", "world", "there", {}, {}, "hello there", 1},
        {"no search inside what was inserted", "aa\r", "a", "ba", {}, {}, "baba\r", 2},
        {"letter case ignored", "foo FOO Foo", "Foo", "Bar", {}, {}, "Bar Bar Bar", 3},
        {"every paragraph", "x x\rx x\rx x", "x", "y", {}, {}, "y y\ry y\ry y", 6},
        {"not found", "abc", "z", "y", {}, {}, "abc", 0},
        {"an empty find text replaces nothing", "abc", "", "y", {}, {}, "abc", 0},
        {"an empty replacement removes", "a-b-c", "-", "", {}, {}, "abc", 2},
        {"occurrences before the start stay", "x x x", "x", "y", {0, 1}, {}, "x y y", 2},
        {"one ending exactly at the end is replaced", "abab", "ab", "c", {}, {0, 4}, "cc", 2},
        {"one running past the end is not", "abab", "ab", "c", {}, {0, 3}, "cab", 1},
        {"the end follows a longer replacement", "aXaXaX", "a", "bbb", {}, {0, 3}, "bbbXbbbXaX", 2},
        {"a start after the end does nothing", "aaa", "a", "b", {0, 2}, {0, 1}, "aaa", 0},
        {"paragraph ends in the replacement", "one-two-three", "-", "\r", {}, {0, 8}, "one\rtwo\rthree", 2},
        {"the end stays put behind a paragraph end", "ab-cd-ef", "-", "\r\r", {}, {0, 5}, "ab\r\rcd-ef", 1},
        {"a later end paragraph moves down", "a-b\rc-d", "-", "\r", {}, {1, 1}, "a\rb\rc-d", 1},
        {"and still ends where it did", "a-b\rc-d", "-", "\r", {}, {1, 2}, "a\rb\rc\rd", 2},
        {"a line feed is a paragraph end too", "p-q-r", "-", "\n", {}, {}, "p\rq\rr", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setText(QString::fromUtf8(c.text));
        FTInsertionOffset start(&doc(), c.start.paragraph, c.start.offset, false);
        FTInsertionOffset end(&doc(), c.end.paragraph, c.end.offset, false);
        if (c.start.paragraph < 0)
            start.clear();
        if (c.end.paragraph < 0)
            end.clear();
        editor->replaceCount = 99;
        editor->replaceAll(QString::fromUtf8(c.find), QString::fromUtf8(c.replacement), start, end);
        EXPECT_EQ(text(), QString::fromUtf8(c.expected));
        EXPECT_EQ(editor->replaceCount, c.count);
    }
}

TEST_F(MarkdownEditor, ReplaceAllLeavesTheCaretAfterTheLastReplacementAndRaisesNoTextChange) {
    setText(QStringLiteral("cat\rthe cat sat"));
    owner.clearLog();
    FTInsertionOffset unset(&doc());
    unset.clear();
    editor->replaceAll(QStringLiteral("cat"), QStringLiteral("dog"), unset, unset);
    EXPECT_EQ(selection(), QStringLiteral("none"));
    const FTInsertionOffset caret = doc().getInsertionOffset();
    EXPECT_EQ(caret.paragraph, 1);
    EXPECT_EQ(caret.offset, 7);
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 0);
}

// Every style run of the document, as "font size".
QStringList runFonts(FTDocument& document) {
    QStringList fonts;
    for (int p = 0; p < document.getParagraphCount(); ++p) {
        FTParagraph* paragraph = document.getParagraph(p);
        for (int i = 0; i < paragraph->getItemCount(); ++i) {
            if (auto run = std::dynamic_pointer_cast<FTStyleRun>(paragraph->getItem(i)))
                fonts << run->font() + u' ' + QString::number(run->getFontSize());
        }
    }
    fonts.removeDuplicates();
    return fonts;
}

TEST_F(MarkdownEditor, AFontChangeRebuildsTheWholeTextAndKeepsTheSelection) {
    setText(QStringLiteral("zero\rone\rtwo two\rthree\rfour\tfive"));
    doc().selectSegment(2, 3, 4, 1);
    editor->changeFontAndSize(QStringLiteral("  DejaVu Sans Mono "), 18);
    EXPECT_EQ(editor->DefaultFont(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(editor->DefaultFontSize(), 18);
    EXPECT_EQ(text(), QStringLiteral("zero\rone\rtwo two\rthree\rfour\tfive"));
    EXPECT_EQ(selection(), QStringLiteral("2:3-4:1"));
    EXPECT_EQ(runFonts(doc()), QStringList{QStringLiteral("DejaVu Sans Mono 18")});

    // Without a selection the caret comes back to where it was.
    doc().deselectAll();
    doc().setInsertionPoint(3, 2, true);
    editor->changeFontSizeAll(0);
    EXPECT_EQ(editor->DefaultFontSize(), 12);
    EXPECT_EQ(selection(), QStringLiteral("none"));
    EXPECT_EQ(doc().getInsertionOffset().paragraph, 3);
    EXPECT_EQ(doc().getInsertionOffset().offset, 2);
    editor->changeFontAll(QString());
    EXPECT_EQ(runFonts(doc()), QStringList{QStringLiteral("Arial 12")});

    // Text typed afterwards takes the new default paragraph style.
    doc().insertString(QStringLiteral("\rnew"), nullptr);
    editor->update(true, true);
    EXPECT_EQ(runFonts(doc()), QStringList{QStringLiteral("Arial 12")});
}

TEST_F(MarkdownEditor, SelectCurrentWordTakesTheWordAroundTheCaret) {
    const struct {
        const char* text;
        int caret;
        const char* selected;
    } cases[] = {
        {"hello world", 3, "0:0-0:5"},
        {"hello world", 5, "0:0-0:5"},
        {"hello world", 0, "0:0-0:5"},
        // A word that reaches the paragraph's end is taken up to the end, never beyond.
        {"hello world", 6, "0:6-0:11"},
        {"don't stop", 2, "0:0-0:5"},
        {"e-mail", 0, "0:0-0:1"},
        {"e-mail", 3, "0:2-0:6"},
        {"caf\xc3\xa9 au lait", 4, "0:0-0:4"},
        {"a  b", 2, "none"},
        {"a. b", 2, "none"},
        {"", 0, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.caret));
        setText(QString::fromUtf8(c.text));
        doc().deselectAll();
        doc().setInsertionPoint(0, c.caret, true);
        editor->selectCurrentWord();
        EXPECT_EQ(selection(), QString::fromLatin1(c.selected));
    }
}

// Each paragraph's runs as "text|colour", paragraphs separated by "--".
QStringList colouredRuns(const FTDocument& document) {
    QStringList runs;
    for (int p = 0; p < document.getParagraphCount(); ++p) {
        const FTParagraph& paragraph = *document.getParagraph(p);
        for (int i = 0; i < paragraph.getItemCount(); ++i) {
            if (const FTStyleRun* run = FTItemKinds::asRun(paragraph.getItem(i)))
                runs << run->getText(false) + QLatin1Char('|') + run->textColor.name();
        }
        runs << QStringLiteral("--");
    }
    return runs;
}

// Headings and emphasis, twice as long as a text composed at once.
QString longMarkdown() {
    QStringList paragraphs;
    int characters = 0;
    for (int i = 0; characters < 2 * FormattedText::kComposeAtOnce; ++i) {
        paragraphs << QStringLiteral("# Heading %1").arg(i)
                   << QStringLiteral("plain *emphasis* %1 and words").arg(i);
        characters += static_cast<int>(paragraphs.back().size() + paragraphs[paragraphs.size() - 2].size());
    }
    return paragraphs.join(QChar(13));
}

// The same text in an editor that composes, and so colours, all of it at once.
struct ComposedAtOnce {
    ComposedAtOnce(const QString& text, const FTTextMeasurer& measurer) {
        editor.setTextMeasurer(&measurer);
        editor.setTimersDrivenByHand(true);
        editor.setDevicePixelRatioOverride(1.0);
        editor.setMode(EditViewMode);
        editor.setDefaultFont(QStringLiteral("Monaco"));
        editor.setDefaultFontSize(12);
        editor.resize(600, 400);
        editor.Event_Open();
        editor.getDoc()->setCompositionBudget(0);
        editor.getDoc()->setText(text);
        editor.update(true, true);
    }
    ftcMarkdown editor;
};

TEST_F(MarkdownEditor, ALongTextIsColouredAsItIsComposed) {
    const QString longText = longMarkdown();
    setText(longText);
    ASSERT_TRUE(doc().hasPendingParagraphs());
    // A paragraph waiting to be composed still has the one plain run its text came in.
    int coloured = 0;
    for (int p = 0; p < doc().getParagraphCount(); ++p) {
        const FTParagraph& paragraph = *doc().getParagraph(p);
        const auto* first = FTItemKinds::asRun(paragraph.getItem(0));
        ASSERT_TRUE(first);
        if (doc().isParagraphPending(p)) {
            EXPECT_EQ(paragraph.getItemCount(), 1) << p;
            EXPECT_EQ(first->textColor, QColor(Qt::black)) << p;
        } else {
            ++coloured;
        }
    }
    EXPECT_GT(coloured, 0);
    EXPECT_LT(coloured, doc().getParagraphCount() / 10);
    EXPECT_EQ(FTItemKinds::asRun(doc().getParagraph(0)->getItem(0))->textColor,
              QColor::fromRgb(MarkdownColoring::Heading));

    while (editor->composeSlice()) {
    }
    // Coloured as colouring the whole text at once colours it.
    const ComposedAtOnce atOnce(longText, measurer);
    EXPECT_EQ(colouredRuns(doc()), colouredRuns(*atOnce.editor.getDoc()));
}

// Copied before the display ever moved, the paragraphs that wait are not yet coloured: the copy carries the
// runs the display would show them in, as a copy from an editor that composed them all does.
TEST_F(MarkdownEditor, ACopyOfTextNotYetComposedCarriesItsColours) {
    const QString longText = longMarkdown();
    setText(longText);
    ASSERT_TRUE(doc().hasPendingParagraphs());
    // The RTF and the engine's XML a Select All and Copy put on the clipboard.
    const auto copyAll = [](ftcMarkdown& copying) {
        copying._EditSelectAll_Action();
        copying.copySelected();
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        return copied ? FTFlavours::read(*copied, FTFlavours::kRtf) + '\n' +
                            FTFlavours::read(*copied, FTFlavours::kEngineXml)
                      : QByteArray();
    };
    const QByteArray copied = copyAll(*editor);
    ComposedAtOnce atOnce(longText, measurer);
    const QByteArray expected = copyAll(atOnce.editor);
    ASSERT_FALSE(expected.isEmpty());
    // Compared whole, but told apart by where they first differ: the texts are long.
    qsizetype differ = 0;
    while (differ < std::min(copied.size(), expected.size()) && copied[differ] == expected[differ])
        ++differ;
    EXPECT_TRUE(copied == expected) << "the copies differ from byte " << differ << ": "
                                    << copied.mid(differ, 80).toStdString() << " | "
                                    << expected.mid(differ, 80).toStdString();
}

// Every reader of runs meets a text never composed past its first screen in the runs the display would show
// it in, as it reads an editor that composed everything, and reading breaks no line: the paragraphs that
// waited still wait.
TEST_F(MarkdownEditor, EveryReaderOfRunsMeetsTextNotYetComposedColoured) {
    const QString longText = longMarkdown();
    const auto flavours = [](const QMimeData* data) {
        return data ? FTFlavours::read(*data, FTFlavours::kRtf) + '\n' +
                          FTFlavours::read(*data, FTFlavours::kEngineXml)
                    : QByteArray();
    };
    // The last paragraphs, from the middle of one far below the first screen.
    const auto tail = [](FTDocument& document) {
        const int last = document.getParagraphCount() - 1;
        return std::make_pair(FTInsertionOffset(&document, last - 40, 3, false),
                              FTInsertionOffset(&document, last, 5, false));
    };
    struct Reader {
        const char* name;
        std::function<QByteArray(ftcMarkdown&)> read;
        // Whether the reader alone runs between the two counts of the paragraphs that wait (a selection
        // made through the control composes its ends, a cut takes paragraphs away).
        bool readsAlone = true;
    };
    const Reader readers[] = {
        {"copy",
         [&](ftcMarkdown& e) {
             e._EditSelectAll_Action();
             e.copySelected();
             return flavours(QGuiApplication::clipboard()->mimeData());
         },
         false},
        {"cut of the last paragraphs",
         [&](ftcMarkdown& e) {
             const auto [start, end] = tail(*e.getDoc());
             e.getDoc()->setSelectionRange(start, end);
             e.editCutAction();
             return flavours(QGuiApplication::clipboard()->mimeData());
         },
         false},
        {"drag",
         [&](ftcMarkdown& e) {
             e._EditSelectAll_Action();
             const std::unique_ptr<FTDragItem> item = e.handleContentDrag(5, 5, true);
             const std::unique_ptr<QMimeData> data = item ? item->mimeData() : nullptr;
             return flavours(data.get());
         },
         false},
        {"RTF of the whole text", [](ftcMarkdown& e) { return e.getDoc()->getRTF().toLatin1(); }},
        {"engine XML of the whole text", [](ftcMarkdown& e) { return e.getDoc()->getXML().toUtf8(); }},
        {"engine XML of the last paragraphs",
         [&](ftcMarkdown& e) {
             const auto [start, end] = tail(*e.getDoc());
             return e.getDoc()->getXML(start, end).toUtf8();
         }},
        {"text colour of the last paragraphs",
         [&](ftcMarkdown& e) {
             const auto [start, end] = tail(*e.getDoc());
             e.getDoc()->setSelectionRange(start, end);
             bool uniform = false;
             const QColor colour = e.getDoc()->selectionFontColor(uniform);
             return colour.name().toLatin1() + (uniform ? " uniform" : " mixed");
         }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        const int waiting = openWaiting(longText);
        const QByteArray read = reader.read(*editor);
        if (reader.readsAlone) {
            EXPECT_EQ(doc().getPendingParagraphCount(), waiting) << "reading composed lines";
        }

        ComposedAtOnce atOnce(longText, measurer);
        const QByteArray expected = reader.read(atOnce.editor);
        ASSERT_FALSE(expected.isEmpty());
        // Told apart by where they first differ: the texts are long.
        qsizetype differ = 0;
        while (differ < std::min(read.size(), expected.size()) && read[differ] == expected[differ])
            ++differ;
        EXPECT_TRUE(read == expected)
            << "they differ from byte " << differ << ": " << read.mid(differ, 100).toStdString() << " | "
            << expected.mid(differ, 100).toStdString();
    }
}

// Every reader of lines meets a paragraph never composed as an editor that composed everything lays it out:
// the caret's moves by lines, the input method's line at a character, the selection's lines, a line's offset
// at a point and the wrap points. Reading composes only what is read: the rest still waits.
TEST_F(MarkdownEditor, EveryReaderOfLinesMeetsTextNotYetComposedAsComposed) {
    // Headings over paragraphs of several lines, twice as long as a text composed at once.
    QStringList paragraphs;
    for (int i = 0, characters = 0; characters < 2 * FormattedText::kComposeAtOnce; ++i) {
        paragraphs << QStringLiteral("## Part %1").arg(i);
        QStringList words;
        for (int w = 0; w < 50; ++w)
            words << QStringLiteral("word%1").arg((i * 7 + w) % 13) + (w % 9 == 4 ? QStringLiteral(" *it*") : QString());
        paragraphs << words.join(QLatin1Char(' '));
        characters += static_cast<int>(paragraphs.back().size()) + 10;
    }
    const QString longText = paragraphs.join(QChar(13));
    // A paragraph of several lines far below the first screen.
    const auto far = [](FTDocument& document) { return document.getParagraphCount() - 41; };
    struct Reader {
        const char* name;
        std::function<QString(ftcMarkdown&)> read;
    };
    const Reader readers[] = {
        {"the caret moved down by lines",
         [&](ftcMarkdown& e) {
             FTDocument& d = *e.getDoc();
             d.setInsertionPoint(far(d), 7, true);
             d.moveInsertionPointByLine(5, 40, 1.0);
             const FTInsertionOffset at = d.getInsertionOffset();
             return QStringLiteral("%1:%2").arg(at.paragraph).arg(at.offset);
         }},
        {"the caret moved up by lines from the end",
         [&](ftcMarkdown& e) {
             FTDocument& d = *e.getDoc();
             d.setInsertionPoint(d.getParagraphCount() - 1, d.getParagraph(d.getParagraphCount() - 1)->getLength(),
                                 false);
             d.moveInsertionPointByLine(-6, 40, 1.0);
             const FTInsertionOffset at = d.getInsertionOffset();
             return QStringLiteral("%1:%2").arg(at.paragraph).arg(at.offset);
         }},
        {"the input method's line at a character",
         [&](ftcMarkdown& e) {
             FTDocument& d = *e.getDoc();
             const int index = d.insertionPointToOffset(far(d), 200);
             FTLine* line = nullptr;
             int offsetInLine = 0;
             if (!e.SV_getLineAtCharacterIndex(&d, index, line, offsetInLine))
                 return QStringLiteral("no line");
             return QStringLiteral("%1+%2 at %3").arg(line->getParagraphOffset()).arg(line->getLength()).arg(offsetInLine);
         }},
        {"the lines of a selection",
         [&](ftcMarkdown& e) {
             FTDocument& d = *e.getDoc();
             d.setSelectionRange(far(d), 150, far(d) + 2, 250);
             int startParagraph = 0;
             int startLine = 0;
             int endParagraph = 0;
             int endLine = 0;
             d.findSelectionLines(startParagraph, startLine, endParagraph, endLine);
             return QStringLiteral("%1:%2-%3:%4").arg(startParagraph).arg(startLine).arg(endParagraph).arg(endLine);
         }},
        {"the offset at a point on a line and the wrap there",
         [&](ftcMarkdown& e) {
             FTDocument& d = *e.getDoc();
             const int p = far(d) + 4;
             const int offset = d.findLineOffset(d.getParagraph(p), 0, 2, 1.0);
             QString answer = QString::number(offset);
             for (const int at : {offset - 1, offset})
                 answer += d.isOffsetBetweenLines(FTInsertionOffset(&d, p, at, false)) ? " between" : " inside";
             return answer;
         }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        const int waiting = openWaiting(longText);
        const QString read = reader.read(*editor);
        EXPECT_GT(doc().getPendingParagraphCount(), waiting - 20) << "reading composed more than it read";

        ComposedAtOnce atOnce(longText, measurer);
        ASSERT_GT(atOnce.editor.getDoc()->getParagraph(far(*atOnce.editor.getDoc()))->getLineCount(), 3);
        EXPECT_EQ(read, reader.read(atOnce.editor));
    }
}

TEST_F(MarkdownEditor, SelectAllTakesTheWholeDocument) {
    setText(QStringLiteral("first\r\rlast line"));
    doc().setInsertionPoint(1, 0, true);
    EXPECT_TRUE(editor->_EditSelectAll_Action());
    EXPECT_EQ(selection(), QStringLiteral("0:0-2:9"));
}

} // namespace
