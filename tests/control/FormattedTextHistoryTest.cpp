// Random commands through the control, then every step undone and redone through its Edit
// actions: each step count must show the document's whole XML as it stood when the history had
// that many steps, the empty runs beside tabs included (they hold no character but decide the style
// typed there).

#include "CommandTestSupport.h"
#include "InputMethodTestSupport.h"

#include "engine/paragraph/FTParagraph.h"
#include "engine/paragraph/FTTabStop.h"

#include <QLocale>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Where two XML texts part, with some context on both sides.
std::string partingOf(const QString& actual, const QString& expected) {
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const qsizetype from = std::max<qsizetype>(at - 300, 0);
    return ("\n  is        ..." + actual.mid(from, 600) + "...\n  should be ..." + expected.mid(from, 600) +
            "...")
        .toStdString();
}

} // namespace

class HistoryTest : public CommandTest, public ::testing::WithParamInterface<unsigned> {
protected:
    struct Command {
        const char* name;
        std::function<void()> run;
    };

    int pick(int n) { return n <= 1 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); }
    FTInsertionOffset randomPosition() {
        const int p = pick(doc().getParagraphCount());
        return at(p, pick(doc().getParagraph(p)->getLength() + 1));
    }
    // A range within a few paragraphs, start not after end.
    void randomRange(FTInsertionOffset& start, FTInsertionOffset& end) {
        start = randomPosition();
        end = randomRangeEnd(start, [this](int n) { return pick(n); });
    }
    void selectRandomRange() {
        FTInsertionOffset start(&doc());
        FTInsertionOffset end(&doc());
        randomRange(start, end);
        select(start.paragraph, start.offset, end.paragraph, end.offset);
    }
    std::string where() {
        if (!doc().isSelected())
            return "at " + doc().getInsertionOffset().dump().toStdString();
        FTInsertionOffset start(&doc());
        FTInsertionOffset end(&doc());
        doc().getSelectionRange(start, end);
        return "over " + start.dump().toStdString() + "-" + end.dump().toStdString();
    }

    // The steps that can be undone: an empty typing record waits on top between commands.
    int depth() {
        const UndoItemInterface* top = undo().peekUndo(0);
        return undo().getUndoStackSize() - (top && !top->isUndoable() ? 1 : 0);
    }
    // The document's XML. Laying out a tab caches the document's default tab stops in its
    // paragraph, and the XML writes them like the paragraph's own: a list of exactly the default
    // stops is left out, so that the cache is no difference (the commands here set no stops).
    QString snapshot() {
        QStringList defaults;
        for (const auto& stop : doc().getDefaultTabStops())
            defaults << QString::number(stop->getTabType()) + QLatin1Char(':') +
                            QString::number(stop->getTabStop(), 'g', QLocale::FloatingPointShortest);
        return doc().getXML().remove(QStringLiteral(" ts=\"%1\"").arg(defaults.join(QLatin1Char(' '))));
    }
    // The document as the history stands now.
    void noteState() {
        const int d = depth();
        // A command of several steps (a correction the input method commits: the corrected characters'
        // deletion, then the typing) passes states that no test saw.
        for (int k = notedDepth + 1; k < d; ++k) {
            states.erase(k);
            madeBy[k] = lastCommand;
        }
        notedDepth = d;
        const QString xml = snapshot();
        if (!states.count(d) || states[d] != xml)
            madeBy[d] = lastCommand;
        states[d] = xml;
    }

    // Typed keys, in place of the selection in the same step.
    void typeKeys(const QString& text) { type(text); }

    // Replace All as the find dialog records it: one "Replace" step holding the paragraphs it changed.
    void replaceEverywhere(const QString& find, const QString& replacement) {
        FTInsertionOffset none;
        none.clear();
        control->replaceAllRecorded(find, replacement, none, none, QStringLiteral("Replace"));
        control->callTextChanged();
    }

    // A fragment of the document pasted over the selection or at the caret, recorded as a paste is.
    void pasteFragment() {
        FTInsertionOffset a(&doc());
        FTInsertionOffset b(&doc());
        randomRange(a, b);
        const QString fragment = doc().getXML(a, b);
        FTInsertionOffset start(&doc());
        FTInsertionOffset end(&doc());
        const QString replaced = doc().getSelectedXML(start, end);
        const FTUtilities::ParagraphAttributes firstPa =
            doc().getParagraph(start.paragraph)->getParagraphAttributes();
        const auto emptyRun = FTCUndoManager::getEmptyRun(doc(), start.paragraph);
        undo().noteStateBefore(start.paragraph, end.paragraph);
        doc().insertXml(fragment, false, false);
        const FTInsertionOffset newOffset = doc().getInsertionOffset();
        undo().savePaste(start, end, newOffset, replaced, doc().getXML(start, newOffset), firstPa, emptyRun);
        control->callTextChanged();
        control->update(true, true);
    }

    // An input method's composition: marked text updated a few times with its cursor anywhere in it, then
    // cancelled, committed, or committed as a correction of up to three characters before it.
    void compose() {
        QString marked;
        for (int updates = 1 + pick(3); updates > 0; --updates) {
            marked += QChar(u'\u3042' + pick(20));
            input_method::preedit(*control, marked, pick(static_cast<int>(marked.size()) + 1));
        }
        const std::optional<FTTextRange> range = control->IncompleteTextRange();
        switch (range ? pick(3) : 0) {
        case 0:
            input_method::cancel(*control);
            break;
        case 1:
            input_method::commit(*control, marked);
            break;
        default: {
            const int before = control->SV_getInsertionOffsetFromOffset(range->location).offset;
            const int replaced = pick(std::min(before, 3) + 1);
            input_method::commit(*control, marked.left(1) + QStringLiteral("ct"), -replaced, replaced);
            break;
        }
        }
    }

    std::vector<Command> commands() {
        const QString finds[] = {QStringLiteral("o"), QStringLiteral("e"), QStringLiteral("x"),
                                 QStringLiteral(" ")};
        const QString replacements[] = {QStringLiteral("0"), QString(), QStringLiteral("\r"),
                                        QStringLiteral("ab"), QStringLiteral("\t")};
        return {
            {"click",
             [this] {
                 const FTInsertionOffset p = randomPosition();
                 click(p.paragraph, p.offset);
             }},
            {"select", [this] { selectRandomRange(); }},
            {"letter", [this] { typeKeys(QString(QChar(u'a' + pick(26)))); }},
            {"letters", [this] { typeKeys(QStringLiteral("xo")); }},
            {"word and tab", [this] { typeKeys(QStringLiteral("word\tx")); }},
            {"Return", [this] { typeKeys(QStringLiteral("\r")); }},
            {"Bold", [this] { control->changeBoldStyle(); }},
            {"Italic", [this] { control->changeItalicStyle(); }},
            {"Size", [this] { control->changeSize(8 + 2 * pick(8)); }},
            {"bigger", [this] { control->makeFontBigger(); }},
            {"Upper Case", [this] { control->changeToUpperCase(); }},
            {"hyperlink", [this] { control->changeHyperLink(QStringLiteral("http://q"), pick(2) == 0); }},
            {"Replace",
             [this, finds, replacements] { replaceEverywhere(finds[pick(4)], replacements[pick(5)]); }},
            {"Center Alignment", [this] { control->changeCenterAlignment(); }},
            {"Paragraph Margins",
             [this] {
                 const int first = pick(doc().getParagraphCount());
                 control->changeParagraphMarigns(first, first + pick(3), 0.1 * pick(3), 0.25, 0.25, 0.0, 0.1);
             }},
            {"Clear", [this] { control->editClearAction(); }},
            {"paste", [this] { pasteFragment(); }},
            {"page break", [this] { control->insertPageBreak(); }},
            {"insert text",
             [this] { control->InsertTextWithUndo(pick(2) ? QStringLiteral("in\rserted") : QStringLiteral("t\tab")); }},
            {"insert RTF",
             [this] { control->InsertRTFWithUndo(QStringLiteral("{\\rtf1\\ansi {\\i it}\\par {\\b b}\\tab x}")); }},
            {"compose", [this] { compose(); }},
        };
    }

    void run(const std::vector<const char*>& kinds) {
        rng.seed(GetParam());
        undo().setStackLimit(-1);
        load(QStringLiteral("The quick brown fox\r\rjumps over\tthe dog"));
        std::vector<Command> drawn;
        for (const Command& command : commands())
            for (const char* kind : kinds)
                if (std::string(command.name) == kind)
                    drawn.push_back(command);
        ASSERT_EQ(drawn.size(), kinds.size());
        noteState();
        for (int i = 0; i < 300; ++i) {
            const Command& command = drawn[static_cast<size_t>(pick(static_cast<int>(drawn.size())))];
            lastCommand = std::string(command.name) + " " + where();
            command.run();
            noteState();
        }
        const int steps = depth();
        const QString final = snapshot();
        for (int k = steps; k > 0; --k) {
            ASSERT_TRUE(control->isUndoActionAvailable()) << "step " << k;
            const QString name = undo().getUndoName();
            control->editUndoAction();
            ASSERT_EQ(depth(), k - 1);
            if (!states.count(k - 1))
                continue;
            const QString undone = snapshot();
            ASSERT_TRUE(undone == states[k - 1])
                << partingOf(undone, states[k - 1]) << "\nundoing " << name.toStdString() << " to step "
                << k - 1 << " of " << steps << "; the step was " << madeBy[k];
        }
        EXPECT_FALSE(control->isUndoActionAvailable());
        for (int k = 1; k <= steps; ++k) {
            ASSERT_TRUE(control->isRedoActionAvailable()) << "step " << k;
            control->editRedoAction();
            if (!states.count(k))
                continue;
            const QString redone = snapshot();
            ASSERT_TRUE(redone == states[k])
                << partingOf(redone, states[k]) << "\nredoing " << undo().getUndoName().toStdString()
                << " to step " << k << " of " << steps << "; the step was " << madeBy[k];
        }
        EXPECT_FALSE(control->isRedoActionAvailable());
        EXPECT_TRUE(snapshot() == final);
        EXPECT_FALSE(control->updatesInhibited());
    }

    std::mt19937 rng;
    std::map<int, QString> states;
    std::map<int, std::string> madeBy;
    std::string lastCommand;
    int notedDepth = 0;
};

TEST_P(HistoryTest, TypingAndCharacterCommands) {
    run({"click", "select", "letter", "letters", "word and tab", "Return", "Bold", "Italic", "Size", "bigger",
         "Upper Case", "hyperlink"});
}

TEST_P(HistoryTest, TypingReplaceAllAndParagraphCommands) {
    run({"click", "select", "letter", "word and tab", "Return", "Replace", "Center Alignment",
         "Paragraph Margins", "Bold"});
}

TEST_P(HistoryTest, TypingClearPastesAndPageBreaks) {
    run({"click", "select", "letter", "word and tab", "Return", "Clear", "paste", "page break", "Bold"});
}

TEST_P(HistoryTest, TypingAndInsertions) {
    run({"click", "select", "letter", "word and tab", "Return", "insert text", "insert RTF", "page break",
         "Italic"});
}

TEST_P(HistoryTest, EveryCommandTogether) {
    run({"click", "select", "letter", "letters", "word and tab", "Return", "Bold", "Italic", "Size", "bigger",
         "Upper Case", "hyperlink", "Replace", "Center Alignment", "Paragraph Margins", "Clear", "paste",
         "page break", "insert text", "insert RTF"});
}

TEST_P(HistoryTest, TypingCompositionsAndInsertions) {
    run({"click", "select", "letter", "Return", "compose", "Bold", "Clear", "paste", "insert text",
         "insert RTF"});
}

INSTANTIATE_TEST_SUITE_P(Seeds, HistoryTest, ::testing::Range(1u, 9u));

// Seeds that once failed: a paragraph command on an empty paragraph was undone without its
// attributes (10, 20); typing with a typing style made at a link's end left the link's empty run
// behind (14, 16); a typing style made where the caret stood on no run put an empty run into the
// paragraph that no step held (10).
INSTANTIATE_TEST_SUITE_P(TypingStylesAndEmptyParagraphs, HistoryTest, ::testing::Values(10u, 14u, 16u, 20u));
