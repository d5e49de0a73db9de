/*
 * Each seed replays 120 random edits on a loaded document and keeps the document's XML in a map
 * keyed by the depth of the undo stack. The test body then walks the stack down to zero and back
 * up, comparing the document with the map at each depth it holds. The edits draw their kinds,
 * positions and ranges from one generator through `pick`, so adding, removing or reordering a draw
 * changes what follows it for a given seed. While an edit runs it builds up `lastEdit`, which the
 * test files under the depth reached so that a failed comparison can name the edit behind it.
 */
#include "ClipboardTestSupport.h"
#include "InputMethodTestSupport.h"
#include "support/TestFiles.h"
#include "support/UndoHistory.h"

#include <algorithm>
#include <map>
#include <random>

// Random edits through the control, pastes (some made by the owner), drops, moves and input-method
// compositions among them, then every step undone and redone through the Edit menu's actions: each step count
// must show the document's whole XML as it stood when the history had that many steps.
class ClipboardHistoryTest : public ClipboardTest, public ::testing::WithParamInterface<unsigned> {
protected:
    // A fatal assertion here keeps the test body from running. Between them the two files hold a
    // CRLF and a tab, so dropping them brings in a paragraph break as well as plain characters.
    void SetUp() override {
        ClipboardTest::SetUp();
        ASSERT_TRUE(files.isValid());
        firstFile = files.filePath(QStringLiteral("first.txt"));
        secondFile = files.filePath(QStringLiteral("second.txt"));
        putBytes(firstFile, "alpha\r\nbeta");
        putBytes(secondFile, "gamma\tdelta");
    }

    // Gives 0 to n - 1. For n of 1 or less it returns 0 without drawing, so the generator does not
    // advance.
    int pick(int n) { return n <= 1 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); }
    // Both bounds are inclusive, hence the + 1 in each `pick`: a paragraph of 10 characters gives
    // offsets 0 to 10, the last being its end, and an empty one gives 0. `lastParagraph` is cut
    // down to the paragraphs the document has.
    FTInsertionOffset randomPosition(int lastParagraph) {
        const int p = pick(std::min(lastParagraph, doc().getParagraphCount() - 1) + 1);
        return at(p, pick(doc().getParagraph(p)->getLength() + 1));
    }
    FTInsertionOffset randomPosition() { return randomPosition(doc().getParagraphCount() - 1); }
    // A range within a few paragraphs, start before end.
    void randomRange(FTInsertionOffset& start, FTInsertionOffset& end) {
        start = randomPosition();
        // The end helper gets `pick` passed in, so its draws come from the same seeded sequence.
        // Callers that need something selected still check for start == end.
        end = randomRangeEnd(start, [this](int n) { return pick(n); });
    }
    // Drops land where the display shows text: with the view back at the top (the edits before brought the
    // caret into view), the paragraphs above its bottom edge.
    int lastVisibleParagraph() {
        // This moves the view as well as measuring it: callers drop right after, with the view
        // still at the top.
        control->vScrollTo(0);
        control->update(true, true);
        const std::optional<FTInsertionOffset> bottom =
            doc().findInsertionOffset(1, control->getDisplayHeight() - 20);
        // The paragraph found near the bottom edge may be only partly in view, so the one before
        // it is the last allowed: a hit in paragraph 6 gives 5, a hit in paragraph 0 stays 0. No
        // hit means the last paragraph of the document.
        return bottom ? std::max(bottom->paragraph - 1, 0) : doc().getParagraphCount() - 1;
    }
    std::string describe(const FTInsertionOffset& a, const FTInsertionOffset& b) {
        return a.dump().toStdString() + "-" + b.dump().toStdString();
    }

    void randomEdit() {
        FTInsertionOffset start(&doc());
        FTInsertionOffset end(&doc());
        // Repeated labels set the odds: three of the 23 values type a letter, and 16, 17 and 18
        // have no label and fall to the move in the default branch.
        const int kind = pick(23);
        lastEdit = "kind " + std::to_string(kind);
        switch (kind) {
        case 0:
        case 1: {
            const FTInsertionOffset position = randomPosition();
            click(position.paragraph, position.offset);
            break;
        }
        // The selection is left standing, so a following edit may type or paste over it.
        case 2:
            randomRange(start, end);
            select(start.paragraph, start.offset, end.paragraph, end.offset);
            break;
        case 3:
        case 4:
        case 5:
            type(QString(QChar(u'a' + pick(26))));
            break;
        case 6:
            type(QStringLiteral("word\tx"));
            break;
        case 7:
            type(QString(QChar(13)));
            break;
        case 8:
            randomRange(start, end);
            if (start == end)
                break;
            // Described before the control acts, since the offsets refer to the document as it
            // stood before the edit.
            lastEdit += " bold " + describe(start, end);
            select(start.paragraph, start.offset, end.paragraph, end.offset);
            control->changeBoldStyle();
            break;
        case 9:
        case 10: {
            randomRange(start, end);
            if (start == end)
                break;
            select(start.paragraph, start.offset, end.paragraph, end.offset);
            // The copy has to come first: the next draw reuses `start` and `end` for the place the
            // paste goes to.
            control->editCopyAction();
            if (pick(2) == 0) {
                randomRange(start, end);
                select(start.paragraph, start.offset, end.paragraph, end.offset);
            } else {
                const FTInsertionOffset position = randomPosition();
                click(position.paragraph, position.offset);
            }
            lastEdit += " paste of a copy " + where();
            control->editPasteAction();
            break;
        }
        case 11:
            putOnClipboard(textData(QStringLiteral("p\r\nq\tr")));
            lastEdit += " paste of text " + where();
            control->editPasteAction();
            break;
        case 12: {
            auto data = std::make_unique<QMimeData>();
            data->setData(QStringLiteral("text/rtf"), "{\\rtf1\\ansi {\\b r}t\\par f\\tab g}");
            putOnClipboard(std::move(data));
            lastEdit += " paste of RTF " + where();
            control->editPasteAction();
            break;
        }
        case 13:
            randomRange(start, end);
            if (start == end)
                break;
            lastEdit += " cut " + describe(start, end);
            select(start.paragraph, start.offset, end.paragraph, end.offset);
            control->editCutAction();
            break;
        case 14: {
            // A fragment dragged in from another control.
            randomRange(start, end);
            auto data = std::make_unique<QMimeData>();
            data->setData(QStringLiteral("application/x-quorvel-ftcx"), doc().getXML(start, end).toUtf8());
            // The target may lie inside the copied range. Nothing is removed from the source here,
            // so the overlap that rules out a move does not matter.
            const FTInsertionOffset target = randomPosition(lastVisibleParagraph());
            lastEdit += " drop of " + describe(start, end) + " at " + target.dump().toStdString();
            dropAt(*data, target.paragraph, target.offset);
            break;
        }
        case 15: {
            const FTInsertionOffset target = randomPosition(lastVisibleParagraph());
            lastEdit += " drop of two files at " + target.dump().toStdString();
            dropAt(*filesData({firstFile, secondFile}), target.paragraph, target.offset);
            break;
        }
        case 19:
            // The owner inserts the clipboard's text itself, as the document window does.
            putOnClipboard(textData(QStringLiteral("  own\ntext")));
            lastEdit += " paste through the owner " + where();
            pasteThroughOwner();
            break;
        case 20:
        case 21: {
            lastEdit += " composition " + where();
            const std::optional<FTTextRange> range = composeSomething();
            // With no marked range there is nothing to commit or correct, so the composition is
            // cancelled before the next edit.
            if (!range) {
                input_method::cancel(*control);
            } else if (kind == 20) {
                input_method::commit(*control, QStringLiteral("\u65e5\u672c"));
            } else {
                // A correction of up to three characters before the marked text.
                const int before = control->SV_getInsertionOffsetFromOffset(range->location).offset;
                // The limit is the offset within the paragraph, so a correction never reaches past
                // the paragraph's start: marked text at offset 2 allows 0, 1 or 2 characters. A
                // value of 2 is sent as start -2, length 2.
                const int replaced = pick(std::min(before, 3) + 1);
                lastEdit += " correcting " + std::to_string(replaced);
                input_method::commit(*control, QStringLiteral("\u65e5"), -replaced, replaced);
            }
            break;
        }
        case 22: {
            // A composition still open when a paste or a drop arrives, and the input method's cancel after.
            lastEdit += " composition " + where();
            // Committed by what follows, the composition is a step of its own, as after a click, rather than
            // more of the typing before it: the state noted before this edit stays one the history passes.
            undo().startNewInsertion(doc().getInsertionOffset());
            // The returned range is not needed; what counts is that the composition is still open
            // when the paste or drop comes.
            composeSomething();
            const int road = pick(3);
            if (road == 0) {
                putOnClipboard(textData(QStringLiteral("p\r\nq")));
                lastEdit += " ended by a paste";
                control->editPasteAction();
            } else if (road == 1) {
                putOnClipboard(textData(QStringLiteral("o\nw")));
                lastEdit += " ended by the owner's paste";
                pasteThroughOwner();
            } else {
                const FTInsertionOffset target = randomPosition(lastVisibleParagraph());
                lastEdit += " ended by a drop at " + target.dump().toStdString();
                dropAt(*textData(QStringLiteral("dropped")), target.paragraph, target.offset);
            }
            input_method::cancel(*control);
            break;
        }
        default: {
            randomRange(start, end);
            const FTInsertionOffset target = randomPosition(lastVisibleParagraph());
            // A target on either end of the range counts as inside it: for offsets 2 to 5 of one
            // paragraph, targets 2 to 5 are skipped while 1 and 6 go ahead.
            if (start == end || (target >= start && target <= end))
                break;
            lastEdit += " move of " + describe(start, end) + " to " + target.dump().toStdString();
            select(start.paragraph, start.offset, end.paragraph, end.offset);
            // The drag data is made from the current selection, so it must follow `select`, and it
            // is held here until the drop returns.
            const std::unique_ptr<QMimeData> drag = dragOfSelection();
            dropAt(*drag, target.paragraph, target.offset);
            break;
        }
        }
    }

    void pasteThroughOwner() {
        events.onPaste = [](FormattedText& c) {
            // The clipboard's line feeds become carriage returns, which `insertText` takes as
            // paragraph breaks.
            c.insertText(QGuiApplication::clipboard()->text().replace(QLatin1Char('\n'), QLatin1Char('\r')));
            return true;
        };
        control->editPasteAction();
        // The hook serves one paste only; left in place, it would also handle the ordinary pastes
        // of later edits.
        events.onPaste = nullptr;
    }

    // Marked text updated a few times with the input method's cursor anywhere in it; its range.
    std::optional<FTTextRange> composeSomething() {
        QString marked;
        for (int updates = 1 + pick(3); updates > 0; --updates) {
            marked += QChar(u'\u3042' + pick(20));
            // Each update sends the whole marked text, one character longer than the last, with
            // the cursor from 0 to its length: two characters allow 0, 1 or 2.
            input_method::preedit(*control, marked, pick(static_cast<int>(marked.size()) + 1));
        }
        return control->IncompleteTextRange();
    }

    // Reads the live caret or selection, so it must be called before the edit changes them.
    std::string where() {
        if (!doc().isSelected())
            return "at " + doc().getInsertionOffset().dump().toStdString();
        FTInsertionOffset start(&doc());
        FTInsertionOffset end(&doc());
        doc().getSelectionRange(start, end);
        return "over " + describe(start, end);
    }

    QTemporaryDir files;
    QString firstFile;
    QString secondFile;
    std::mt19937 rng;
    std::string lastEdit;
};

TEST_P(ClipboardHistoryTest, PastesDropsAndMovesUndoAndRedoExactly) {
    rng.seed(GetParam());
    // Three paragraphs, the middle one empty, so edits can meet an empty paragraph from the start.
    load(QStringLiteral("The quick brown fox\r\rjumps over"));
    // Depths serve as the map's keys, so old steps must stay on the stack: were one dropped, the
    // same depth would stand for a different state.
    undo().setStackLimit(-1);
    std::map<int, QString> states;
    std::map<int, std::string> madeBy;
    states[0] = doc().getXML();
    const int edits = 120;
    for (int i = 0; i < edits; ++i) {
        const int depthBefore = undoDepth(undo());
        randomEdit();
        const int depth = undoDepth(undo());
        // An edit that leaves both depth and XML alone, such as a click, does not take the credit
        // from the one that made the state. The `count` check comes first so that the lookup adds
        // no empty entry.
        if (!states.count(depth) || states[depth] != doc().getXML())
            madeBy[depth] = lastEdit;
        // Overwritten even when the depth is unchanged, because typing can extend the step on top:
        // the state to compare is the last one seen at that depth.
        states[depth] = doc().getXML();
        // An edit of several steps (typing over a selection, a drop of two files) passes states
        // that no test saw.
        for (int k = depthBefore + 1; k < depth; ++k) {
            states.erase(k);
            madeBy[k] = lastEdit;
        }
        ASSERT_FALSE(control->updatesInhibited()) << lastEdit;
    }
    const int depth = undoDepth(undo());
    const QString final = doc().getXML();

    for (int k = depth; k > 0; --k) {
        ASSERT_TRUE(control->isUndoActionAvailable()) << "step " << k;
        // Read before the undo, which takes this step off the top of the stack.
        const QString name = undo().getUndoName();
        control->editUndoAction();
        // Checked ahead of the skip below, so even a step with no recorded state must lower the
        // depth by exactly one.
        ASSERT_EQ(undoDepth(undo()), k - 1);
        if (!states.count(k - 1))
            continue;
        ASSERT_TRUE(doc().getXML() == states[k - 1])
            << "after undoing " << name.toStdString() << " to step " << k - 1 << " of " << depth
            << "\nthe step was " << madeBy[k] << "\n"
            << xmlDifference(doc().getXML(), states[k - 1]);
    }
    // Starts from depth 0, where the undo loop ended, and uses the same recorded states on the way
    // up.
    for (int k = 1; k <= depth; ++k) {
        ASSERT_TRUE(control->isRedoActionAvailable());
        control->editRedoAction();
        if (!states.count(k))
            continue;
        ASSERT_TRUE(doc().getXML() == states[k])
            << "after redoing " << undo().getUndoName().toStdString() << " to step " << k << " of " << depth
            << "\nthe step was " << madeBy[k] << "\n"
            << xmlDifference(doc().getXML(), states[k]);
    }
    EXPECT_EQ(doc().getXML(), final);
}

// The upper bound is exclusive, so the seeds are 1 to 30, each a test of its own.
INSTANTIATE_TEST_SUITE_P(Seeds, ClipboardHistoryTest, ::testing::Range(1u, 31u));
