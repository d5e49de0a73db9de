/*
 * Drives the control as a platform input method does, by sending it Qt input-method events and
 * queries, and compares the text, caret, marked range and undo history that result. Marked text is
 * provisional: a further preedit replaces it, a commit string ends it, and an event carrying
 * neither cancels it. Positions appear both as a flat index over the document and as a paragraph
 * with an offset, and the two must convert into each other. Two tests also render the control and
 * look for the caret's colour in the pixels.
 */
#include "ControlTestSupport.h"

#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>

#include <map>

// The input methods' road: the flat character index and its queries, marked text as a Japanese or
// Chinese user composes it, and the text-input commands.

namespace {

using T = std::tuple<int, int, bool>;

class TextInput : public KeyTest {
protected:
    // Gathers the three fields in a tuple so that one comparison covers them all, bias included.
    std::tuple<int, int, bool> position(int index) {
        const FTInsertionOffset at = control->SV_getInsertionOffsetFromOffset(index);
        return {at.paragraph, at.offset, at.bias};
    }
    // Marked text with the input method's cursor at `cursor` in it (its end unless given).
    void preedit(const QString& text, int cursor = -1) {
        QList<QInputMethodEvent::Attribute> attributes;
        // A negative cursor stands for the end of the text, so "にほ" gets position 2. The length of
        // 1 keeps the cursor visible, since Qt hides it for a length of 0.
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor,
                                                   cursor < 0 ? static_cast<int>(text.size()) : cursor, 1,
                                                   QVariant());
        QInputMethodEvent event(text, attributes);
        QApplication::sendEvent(control.get(), &event);
    }
    void commit(const QString& text, int replaceFrom = 0, int replaceLength = 0) {
        QInputMethodEvent event;
        // The replaced range is counted from the caret, or from the start of the marked text if
        // there is any: -4 with a length of 4 covers the four characters before it.
        event.setCommitString(text, replaceFrom, replaceLength);
        QApplication::sendEvent(control.get(), &event);
    }
    void cancel() {
        // A default event has neither preedit nor commit text, so it takes the marked text away
        // and puts nothing in its place.
        QInputMethodEvent event;
        QApplication::sendEvent(control.get(), &event);
    }
    QVariant query(Qt::InputMethodQuery what) {
        // The receiver fills in the event during sendEvent, which returns only when it has been
        // handled, so the answer can be read straight afterwards.
        QInputMethodQueryEvent event(what);
        QApplication::sendEvent(control.get(), &event);
        return event.value(what);
    }
    QString xml() { return doc().getXML(); }
    // Every position, paragraph ends included, converts to the next index and back.
    void expectRoundTrips() {
        // The index runs on across paragraphs, and the inner loop includes the offset equal to the
        // length. For "ab\rcd" the first paragraph takes 0 to 2 and the second 3 to 5; index ends
        // at 6, one more than the text length of 5.
        int index = 0;
        for (int p = 0; p < doc().getParagraphCount(); ++p) {
            for (int o = 0; o <= doc().getParagraph(p)->getLength(); ++o, ++index) {
                EXPECT_EQ(control->SV_getOffsetFromInsertionOffset(doc().newInsertionOffset(p, o)), index);
                EXPECT_EQ(position(index), (T{p, o, false})) << index;
            }
        }
        EXPECT_EQ(index - 1, control->TextLength());
    }
};

} // namespace

TEST_F(TextInput, EveryParagraphEndHasAnIndexOfItsOwn) {
    setText(QStringLiteral("ab\rcd"));
    EXPECT_EQ(control->TextLength(), 5);
    struct Case {
        int index;
        T at;
    };
    // Index 2 is the end of "ab" and 3 the start of "cd", so the paragraph end takes up one index.
    // An index past the end, such as 9, is held to the last position, and a negative one to the
    // first, the only case here with the bias set.
    for (const Case& c : {Case{1, {0, 1, false}}, Case{2, {0, 2, false}}, Case{3, {1, 0, false}},
                         Case{5, {1, 2, false}}, Case{9, {1, 2, false}}, Case{-3, {0, 0, true}}}) {
        EXPECT_EQ(position(c.index), c.at) << c.index;
    }
    EXPECT_EQ(control->TextForRange(FTTextRange{0, 3}), QStringLiteral("ab\r")) << "one CR for the end";
    EXPECT_EQ(control->TextForRange(FTTextRange{3, 2}), QStringLiteral("cd"));
    EXPECT_EQ(control->TextForRange(std::nullopt), QString());

    setText(QStringLiteral("ab\r\rcd"));
    // The empty paragraph has a single position, index 3, so index 4 already starts the paragraph
    // after it.
    EXPECT_EQ(position(3), (T{1, 0, false})) << "the empty paragraph";
    EXPECT_EQ(position(4), (T{2, 0, false}));

    setText(QString());
    EXPECT_EQ(control->TextLength(), 0);
    EXPECT_EQ(position(7), (T{0, 0, false}));
}

TEST_F(TextInput, PositionsAndIndexesRoundTripEverywhere) {
    setText(QStringLiteral("one\r\rtwo words\r\r\rend"));
    expectRoundTrips();
    // A default offset and a cleared one differ: the first converts to index 0, the second to -1
    // for no position.
    EXPECT_EQ(control->SV_getOffsetFromInsertionOffset(FTInsertionOffset()), 0);
    FTInsertionOffset unset;
    unset.clear();
    EXPECT_EQ(control->SV_getOffsetFromInsertionOffset(unset), -1);
}

TEST_F(TextInput, ParagraphsThatMovedBetweenQueriesAreMeasuredAgain) {
    // One paragraph goes and another comes before the next query: the count is as it was, but every
    // start after the first moved.
    setText(QStringLiteral("four\rb\rcc"));
    // Asking for the length here has the paragraphs measured once before they move, so that there
    // are earlier results which could go stale. The 9 is 4 + 1 + 2 characters and two paragraph
    // ends.
    EXPECT_EQ(control->TextLength(), 9);
    doc().deleteParagraph(doc().getParagraph(0)->getId());
    doc().addNewParagraph(doc().getParagraph(1));
    expectRoundTrips();
    EXPECT_EQ(control->TextLength(), 5) << "\"b\", \"cc\" and an empty paragraph";
}

TEST_F(TextInput, QueriesAnswerFromTheDocument) {
    setText(QStringLiteral("ab\rcd"));
    EXPECT_FALSE(control->SelectedRange());
    doc().selectAll();
    EXPECT_EQ(control->SelectedRange(), (FTTextRange{0, 5}));
    doc().deselectAll();

    // The range is passed to be changed as well as read: asked for nine characters, RectForRange
    // shortens it to the two of "ab" that its rectangle covers.
    std::optional<FTTextRange> range = FTTextRange{0, 9};
    EXPECT_TRUE(control->RectForRange(range));
    EXPECT_EQ(range->length, 2) << "held to the first line";
    std::optional<FTTextRange> atEnd = FTTextRange{5, 0};
    EXPECT_FALSE(control->RectForRange(atEnd)) << "the very end of the document";
    EXPECT_EQ(control->CharacterAtPoint(-500, -500), -1);
    EXPECT_TRUE(control->IsEditable());
    control->setReadOnly(true);
    EXPECT_TRUE(control->IsEditable()) << "read-only is enforced where text arrives";
    control->setReadOnly(false);

    setText(QStringLiteral("a\tb"));
    EXPECT_EQ(control->FontNameAtLocation(1), QString()) << "before the tab";
    EXPECT_EQ(control->FontSizeAtLocation(0), 10);
    // With no character to take a font from, the name comes back empty and the size as 0.
    setText(QString());
    EXPECT_EQ(control->FontNameAtLocation(0), QString());
    EXPECT_EQ(control->FontSizeAtLocation(0), 0);
}

TEST_F(TextInput, AComposedWordIsCommittedOnceAndUndoneAsOneStep) {
    type(QStringLiteral("x "));
    doc().setInsertionPoint(0, 2, true);
    // Starts a new typing record at the caret, so that the undo below takes back the committed
    // text and leaves "x " standing.
    control->getUndoManager()->startNewInsertion(doc().getInsertionOffset());
    preedit(QStringLiteral("に"));
    EXPECT_EQ(text(), QStringLiteral("x に"));
    EXPECT_EQ(control->IncompleteTextRange(), (FTTextRange{2, 1}));
    preedit(QStringLiteral("にほ"));
    EXPECT_EQ(text(), QStringLiteral("x にほ"));
    commit(QStringLiteral("日本"));
    EXPECT_EQ(text(), QStringLiteral("x 日本"));
    EXPECT_FALSE(control->IncompleteTextRange());
    EXPECT_EQ(caret(), std::make_pair(0, 4));
    // A single undo leads from the committed text to "x ", so neither of the two preedit updates
    // left a step of its own.
    undo().undo();
    EXPECT_EQ(text(), QStringLiteral("x ")) << "one step for what was committed";
    undo().redo();
    EXPECT_EQ(text(), QStringLiteral("x 日本"));
}

TEST_F(TextInput, TheCaretStandsWhereTheInputMethodPutsItInTheMarkedText) {
    type(QStringLiteral("ab"));
    doc().setInsertionPoint(0, 1, true);
    // The marked text starts at offset 1 and the cursor is 1 into it, which puts the caret at 2,
    // while the marked range still covers all three characters.
    preedit(QStringLiteral("にほん"), 1);
    EXPECT_EQ(text(), QStringLiteral("aにほんb"));
    EXPECT_EQ(caret(), std::make_pair(0, 2)) << "after the first syllable";
    EXPECT_EQ(control->IncompleteTextRange(), (FTTextRange{1, 3}));
    // The next update replaces the whole marked text, wherever the caret stood in it.
    preedit(QStringLiteral("日ほん"), 0);
    EXPECT_EQ(text(), QStringLiteral("a日ほんb"));
    EXPECT_EQ(caret(), std::make_pair(0, 1));
    preedit(QStringLiteral("日本"));
    EXPECT_EQ(caret(), std::make_pair(0, 3)) << "at its end";
    // Moves the caret back inside the marked text, so that the commit has to replace the
    // characters on both sides of it and then place the caret at 1 + 2 = 3.
    preedit(QStringLiteral("日本"), 1);
    commit(QStringLiteral("日本"));
    EXPECT_EQ(text(), QStringLiteral("a日本b"));
    EXPECT_EQ(caret(), std::make_pair(0, 3)) << "after the committed text";
    EXPECT_FALSE(control->IncompleteTextRange());

    preedit(QStringLiteral("か"), 0);
    cancel();
    EXPECT_EQ(text(), QStringLiteral("a日本b"));
    EXPECT_EQ(caret(), std::make_pair(0, 3));
}

TEST_F(TextInput, ACancelledCompositionLeavesTheTextAsItWas) {
    type(QStringLiteral("abc"));
    // The whole XML is compared, not just the text, so a change of styling left behind by the
    // composition would show as well.
    const QString before = xml();
    preedit(QStringLiteral("中"));
    preedit(QStringLiteral("中文"));
    cancel();
    EXPECT_EQ(xml(), before);
    EXPECT_FALSE(control->IncompleteTextRange());

    // Over a selection: the selection comes back too.
    select(0, 1, 0, 2);
    preedit(QStringLiteral("中"));
    EXPECT_EQ(text(), QStringLiteral("a中c"));
    cancel();
    EXPECT_EQ(xml(), before);
}

TEST_F(TextInput, ACompositionOverASelectionIsUndoneWithTheSelectionInOneStep) {
    type(QStringLiteral("hello world"));
    // Offsets 6 to 11 cover "world". Its removal by the first preedit and the committed text must
    // share one step, or the single undo below would not bring it back.
    select(0, 6, 0, 11);
    preedit(QStringLiteral("せ"));
    preedit(QStringLiteral("せか"));
    commit(QStringLiteral("世界"));
    EXPECT_EQ(text(), QStringLiteral("hello 世界"));
    undo().undo();
    EXPECT_EQ(text(), QStringLiteral("hello world"));
    undo().redo();
    EXPECT_EQ(text(), QStringLiteral("hello 世界"));
}

TEST_F(TextInput, MarkedTextInAnEmptyMiddleParagraphLandsThere) {
    setText(QStringLiteral("ab\r\rcd"));
    // This paragraph's only position lies between the end of "ab" and the start of "cd" in the
    // flat index, so a conversion wrong by one would put the marked text into a neighbour.
    doc().setInsertionPoint(1, 0, true);
    preedit(QStringLiteral("한"));
    EXPECT_EQ(text(), QStringLiteral("ab\r한\rcd"));
    preedit(QStringLiteral("한국"));
    commit(QStringLiteral("한국"));
    EXPECT_EQ(text(), QStringLiteral("ab\r한국\rcd"));
}

TEST_F(TextInput, AReplacementRangeIsOneStepThatGivesTheReplacedTextBack) {
    type(QStringLiteral("teh "));
    // The input method replaces the four characters before the caret.
    commit(QStringLiteral("the "), -4, 4);
    EXPECT_EQ(text(), QStringLiteral("the "));
    undo().undo();
    EXPECT_EQ(text(), QStringLiteral("teh "));
    undo().redo();
    EXPECT_EQ(text(), QStringLiteral("the "));
    // The first undo takes back the replacement and the second the typing of "teh ", which leaves
    // the document empty.
    undo().undo();
    undo().undo();
    EXPECT_EQ(text(), QString());
}

TEST_F(TextInput, TheCursorRectangleStandsOnTheCaretsLine) {
    control->setCaretColor(QColor(255, 0, 0));
    setText(QStringLiteral("first\rsecond line"));
    doc().setInsertionPoint(1, 3, true);
    control->update(false, true);
    const QRect rect = query(Qt::ImCursorRectangle).toRect();
    const QImage shown = render();
    // Finds the caret by its red colour, with alpha masked off: top keeps the first row that has
    // such a pixel, bottom and caretX the last one met.
    int caretX = -1, top = -1, bottom = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if ((shown.pixel(x, y) & 0xFFFFFF) == 0xFF0000u) {
                caretX = x;
                top = top < 0 ? y : top;
                bottom = y;
            }
    ASSERT_GE(caretX, 0);
    EXPECT_LE(std::abs(rect.left() - caretX), 1);
    EXPECT_GT(rect.top(), 10) << "the second line, not the control's top";
    EXPECT_LE(rect.top(), top);
    EXPECT_GE(rect.bottom(), bottom - 1);
    EXPECT_EQ(query(Qt::ImSurroundingText).toString(), QStringLiteral("second line"));
    // The position counts within the surrounding text, which is the caret's paragraph alone: 3,
    // where the flat index would be 6 + 3 = 9.
    EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 3);
    EXPECT_TRUE(query(Qt::ImEnabled).toBool());
    select(1, 1, 1, 4);
    EXPECT_EQ(query(Qt::ImCurrentSelection).toString(), QStringLiteral("eco"));
}

TEST_F(TextInput, MarkedTextIsUnderlinedOnEveryLineUntilItIsCommittedOrCancelled) {
    control->setCaretColor(QColor(255, 0, 0));
    // The widest horizontal stroke of the caret's colour: its width and left end, row by row.
    const auto redStrokes = [this] {
        control->update(true, true);
        const QImage shown = render();
        std::map<int, std::pair<int, int>> rows; // y -> (width, left)
        for (int y = 0; y < shown.height(); ++y) {
            int run = 0;
            for (int x = 0; x < shown.width(); ++x) {
                // Counts the red pixels in a row without a gap. Runs of one or two are ignored, as
                // the caret is that thin. Red from x = 10 to 13 is stored as width 4 and left end
                // 13 - 4 + 1 = 10.
                run = (shown.pixel(x, y) & 0xFFFFFF) == 0xFF0000u ? run + 1 : 0;
                if (run > 2 && run > rows[y].first)
                    rows[y] = {run, x - run + 1};
            }
            // Reading rows[y] creates an entry even where nothing was found, so the empty ones are
            // removed; otherwise the map would never be empty and its size would count every row.
            if (rows[y].first == 0)
                rows.erase(y);
        }
        return rows;
    };
    setText(QStringLiteral("abc "));
    doc().setInsertionPoint(0, 4, true);
    // Where the committed text ends, taken before anything is marked, as the left limit for the
    // underline.
    const int textEnd = query(Qt::ImCursorRectangle).toRect().left();
    EXPECT_TRUE(redStrokes().empty()) << "nothing is marked: the caret alone is no stroke";

    preedit(QStringLiteral("xyzw"));
    auto strokes = redStrokes();
    // One line of marked text gives exactly one row of stroke, which is why two or more rows below
    // mean that a second line is underlined too.
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_GE(strokes.begin()->second.second, textEnd - 1) << "under the marked text, not the committed";
    EXPECT_GT(strokes.begin()->second.first, 15);

    commit(QStringLiteral("xyzw"));
    EXPECT_TRUE(redStrokes().empty()) << "committed text is the document's own";

    // Marked text that wraps is underlined on both of its lines.
    resizeTo(120, 200);
    setText(QStringLiteral("word word word"));
    // Offset 14 is the end of "word word word", so the marked text follows it and has to wrap in
    // the narrowed control.
    doc().setInsertionPoint(0, 14, true);
    preedit(QStringLiteral(" marked marked marked"));
    strokes = redStrokes();
    EXPECT_GE(strokes.size(), 2u);
    cancel();
    EXPECT_TRUE(redStrokes().empty());
}

TEST_F(TextInput, CommandsMoveToTheLineAndDocumentEndsAndTypeTabs) {
    setText(QStringLiteral("one two\rthree"));
    doc().setInsertionPoint(0, 1, true);
    EXPECT_TRUE(control->DoCommand(QStringLiteral("moveToEndOfLine:")));
    EXPECT_EQ(caret(), std::make_pair(0, 7));
    EXPECT_TRUE(control->DoCommand(QStringLiteral("moveToEndOfDocument:")));
    EXPECT_EQ(caret(), std::make_pair(1, 5));
    EXPECT_TRUE(control->DoCommand(QStringLiteral("moveToBeginningOfDocumentAndModifySelection:")));
    EXPECT_TRUE(doc().isSelected());
    EXPECT_TRUE(control->DoCommand(QStringLiteral("MoveRight:"))) << "letter case ignored";

    owner.clearLog();
    EXPECT_TRUE(control->DoCommand(QStringLiteral("insertTab:")));
    EXPECT_TRUE(text().contains(QChar(9)));
    EXPECT_EQ(owner.count("TextChanged"), 1);
    undo().undo();
    EXPECT_FALSE(text().contains(QChar(9))) << "the tab is an undo step";

    const QString before = text();
    EXPECT_TRUE(control->DoCommand(QStringLiteral("deleteForward:")));
    EXPECT_EQ(text(), before);
    // The result tells whether the command is known, not whether it changed anything:
    // deleteForward above returns true and leaves the text alone, while this one returns false.
    EXPECT_FALSE(control->DoCommand(QStringLiteral("moveWordLeft:"))) << "logged, no message box";
    EXPECT_TRUE(control->DoCommand(QStringLiteral("deleteBackward:")));
    EXPECT_EQ(text().size(), before.size() - 1);

    // While a press is in progress the command still reports success but deletes nothing, so the
    // size stays where the deletion before it left it.
    control->setPressInProgress(true);
    EXPECT_TRUE(control->DoCommand(QStringLiteral("deleteBackward:")));
    EXPECT_EQ(text().size(), before.size() - 1);
    control->setPressInProgress(false);
}
