#include "ControlTestSupport.h"

// The caret keys with this desktop's modifiers: by character, word, line, paragraph, line ends and
// document ends, and by page with the view, Shift extending.

namespace {

class CaretMoves : public KeyTest {
protected:
    std::pair<std::pair<int, int>, std::pair<int, int>> selection() {
        FTInsertionOffset start, end;
        doc().getSelectionRange(start, end);
        return {{start.paragraph, start.offset}, {end.paragraph, end.offset}};
    }
    void place(int paragraph, int offset) {
        doc().setInsertionPoint(paragraph, offset, true);
        control->update(true, true);
    }
};

using P = std::pair<int, int>;

} // namespace

TEST_F(CaretMoves, EachKeyGoesWhereTheDesktopSays) {
    setText(QStringLiteral("one two three\rfour five\rsix"));
    struct Case {
        const char* name;
        P from;
        int key;
        Qt::KeyboardModifiers modifiers;
        P to;
    };
    const std::vector<Case> cases = {
        {"left", {0, 5}, Qt::Key_Left, Qt::NoModifier, {0, 4}},
        {"right across the paragraph end", {0, 13}, Qt::Key_Right, Qt::NoModifier, {1, 0}},
        {"word right", {0, 1}, Qt::Key_Right, Qt::ControlModifier, {0, 3}},
        {"word left", {0, 9}, Qt::Key_Left, Qt::ControlModifier, {0, 8}},
        {"paragraph down", {0, 5}, Qt::Key_Down, Qt::ControlModifier, {0, 13}},
        {"paragraph down again", {0, 13}, Qt::Key_Down, Qt::ControlModifier, {1, 9}},
        {"paragraph up", {1, 4}, Qt::Key_Up, Qt::ControlModifier, {1, 0}},
        {"paragraph up again", {1, 0}, Qt::Key_Up, Qt::ControlModifier, {0, 0}},
        {"paragraph up at the start stays", {0, 0}, Qt::Key_Up, Qt::ControlModifier, {0, 0}},
        {"paragraph down at the end stays", {2, 3}, Qt::Key_Down, Qt::ControlModifier, {2, 3}},
        {"line start", {1, 6}, Qt::Key_Home, Qt::NoModifier, {1, 0}},
        {"line end", {1, 2}, Qt::Key_End, Qt::NoModifier, {1, 9}},
        {"document start", {1, 6}, Qt::Key_Home, Qt::ControlModifier, {0, 0}},
        {"document end", {0, 2}, Qt::Key_End, Qt::ControlModifier, {2, 3}},
        {"down keeps the column", {0, 2}, Qt::Key_Down, Qt::NoModifier, {1, 2}},
    };
    for (const Case& c : cases) {
        place(c.from.first, c.from.second);
        owner.clearLog();
        key(c.key, c.modifiers);
        EXPECT_EQ(caret(), c.to) << c.name;
        EXPECT_FALSE(doc().isSelected()) << c.name;
    }
}

TEST_F(CaretMoves, ShiftExtendsTheSelectionByTheSameSteps) {
    setText(QStringLiteral("one two three\rfour"));
    place(0, 4);
    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (std::make_pair(P{0, 4}, P{0, 6})));
    key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(selection(), (std::make_pair(P{0, 4}, P{0, 7})));
    key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (std::make_pair(P{0, 4}, P{0, 13})));
    key(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(selection(), (std::make_pair(P{0, 4}, P{1, 4})));

    // Without Shift, left goes to the selection's start and stops there; right to its end.
    key(Qt::Key_Left);
    EXPECT_EQ(caret(), (P{0, 4}));
    EXPECT_FALSE(doc().isSelected());
    select(0, 4, 0, 7);
    key(Qt::Key_Right);
    EXPECT_EQ(caret(), (P{0, 7}));
}

// Every Shift move moves the caret's end of the selection and keeps its anchor where the selection
// began, whichever way the selection was made: from line 11 column 3, Shift+Down and then Shift+Home
// select "1 abc" and the paragraph end, not "L011 abc" and the next line's start.
TEST_F(CaretMoves, ShiftMovesKeepTheSelectionsAnchor) {
    QStringList lines;
    for (int i = 0; i <= 20; ++i)
        lines << QStringLiteral("L%1 abc").arg(i, 3, 10, QLatin1Char('0'));
    setText(lines.join(QChar(13)));
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case {
        const char* name;
        int first; // Key_Down or Key_Up with Shift: the selection's caret end below or above its anchor
        int key;
        Qt::KeyboardModifiers modifiers;
        P caret; // the anchor stays at (11, 3)
    };
    const std::vector<Case> cases = {
        {"down, then line start", Qt::Key_Down, Qt::Key_Home, shift, {12, 0}},
        {"down, then line end", Qt::Key_Down, Qt::Key_End, shift, {12, 8}},
        {"up, then line start", Qt::Key_Up, Qt::Key_Home, shift, {10, 0}},
        {"up, then line end", Qt::Key_Up, Qt::Key_End, shift, {10, 8}},
        {"down, then document start", Qt::Key_Down, Qt::Key_Home, ctrlShift, {0, 0}},
        {"down, then document end", Qt::Key_Down, Qt::Key_End, ctrlShift, {20, 8}},
        {"up, then document start", Qt::Key_Up, Qt::Key_Home, ctrlShift, {0, 0}},
        {"up, then document end", Qt::Key_Up, Qt::Key_End, ctrlShift, {20, 8}},
        {"down, then left", Qt::Key_Down, Qt::Key_Left, shift, {12, 2}},
        {"down, then right", Qt::Key_Down, Qt::Key_Right, shift, {12, 4}},
        {"down, then down", Qt::Key_Down, Qt::Key_Down, shift, {13, 3}},
        // A selection shrinking by words keeps whole words: to a word's end going left, to a word's
        // start going right.
        {"down, then word left", Qt::Key_Down, Qt::Key_Left, ctrlShift, {11, 8}},
        {"down, then word right", Qt::Key_Down, Qt::Key_Right, ctrlShift, {12, 4}},
        {"down, then paragraph up", Qt::Key_Down, Qt::Key_Up, ctrlShift, {12, 0}},
        {"down, then paragraph down", Qt::Key_Down, Qt::Key_Down, ctrlShift, {12, 8}},
        {"up, then left", Qt::Key_Up, Qt::Key_Left, shift, {10, 2}},
        {"up, then right", Qt::Key_Up, Qt::Key_Right, shift, {10, 4}},
        {"up, then up", Qt::Key_Up, Qt::Key_Up, shift, {9, 3}},
        {"up, then word left", Qt::Key_Up, Qt::Key_Left, ctrlShift, {10, 0}},
        {"up, then word right", Qt::Key_Up, Qt::Key_Right, ctrlShift, {10, 5}},
        {"up, then paragraph up", Qt::Key_Up, Qt::Key_Up, ctrlShift, {10, 0}},
        {"up, then paragraph down", Qt::Key_Up, Qt::Key_Down, ctrlShift, {10, 8}},
        {"down, then back up", Qt::Key_Down, Qt::Key_Up, shift, {11, 3}},
    };
    const P anchor{11, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc().deselectAll();
        place(anchor.first, anchor.second);
        key(c.first, shift);
        key(c.key, c.modifiers);
        EXPECT_EQ(caret(), c.caret);
        if (c.caret == anchor) {
            EXPECT_FALSE(doc().isSelected());
        } else {
            ASSERT_TRUE(doc().isSelected());
            EXPECT_EQ(selection(),
                      (c.caret < anchor ? std::make_pair(c.caret, anchor) : std::make_pair(anchor, c.caret)));
        }
    }
    // A selection from the middle of a line down to the next line's start holds the rest of the line and
    // its paragraph end.
    doc().deselectAll();
    place(11, 3);
    key(Qt::Key_Down, shift);
    key(Qt::Key_Home, shift);
    FTInsertionOffset start, end;
    doc().getSelectionRange(start, end);
    EXPECT_EQ(doc().getText(start, end), QStringLiteral("1 abc\r"));
    // The next Shift+Home or Shift+End goes on from the caret's end too, with or without Ctrl.
    key(Qt::Key_End, shift);
    EXPECT_EQ(selection(), (std::make_pair(P{11, 3}, P{12, 8})));
    key(Qt::Key_Home, ctrlShift);
    EXPECT_EQ(selection(), (std::make_pair(P{0, 0}, P{11, 3})));
    key(Qt::Key_End, shift);
    EXPECT_EQ(selection(), (std::make_pair(P{0, 8}, P{11, 3})));
    key(Qt::Key_End, ctrlShift);
    EXPECT_EQ(selection(), (std::make_pair(P{11, 3}, P{20, 8})));
    EXPECT_EQ(caret(), (P{20, 8}));
}

// Shift+Up and Shift+Down keep the caret's column when it stands at the end of a line, as Up and Down do,
// whichever side of the anchor the caret is on: they never take the caret past the paragraph mark.
TEST_F(CaretMoves, ShiftUpAndDownFromALinesEndKeepTheColumn) {
    QStringList lines;
    for (int i = 0; i <= 20; ++i)
        lines << QStringLiteral("L%1 abc").arg(i, 3, 10, QLatin1Char('0'));
    setText(lines.join(QChar(13)));
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    struct Case {
        const char* name;
        P start;
        std::vector<int> keys; // each with Shift
        std::vector<P> carets; // after each key
    };
    const std::vector<Case> cases = {
        {"below the anchor, back up", {11, 3}, {Qt::Key_Down, Qt::Key_End, Qt::Key_Up, Qt::Key_Up},
         {{12, 3}, {12, 8}, {11, 8}, {10, 8}}},
        {"above the anchor, back down", {11, 3}, {Qt::Key_Up, Qt::Key_End, Qt::Key_Down, Qt::Key_Down},
         {{10, 3}, {10, 8}, {11, 8}, {12, 8}}},
        {"above the anchor, further up", {11, 3}, {Qt::Key_Up, Qt::Key_End, Qt::Key_Up}, {{10, 3}, {10, 8}, {9, 8}}},
        {"below the anchor, further down", {11, 3}, {Qt::Key_Down, Qt::Key_End, Qt::Key_Down},
         {{12, 3}, {12, 8}, {13, 8}}},
        {"from a line's end, up and back", {11, 8}, {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down},
         {{10, 8}, {9, 8}, {10, 8}, {11, 8}}},
        {"from a line's end, down and back", {11, 8}, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up},
         {{12, 8}, {13, 8}, {12, 8}, {11, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc().deselectAll();
        place(c.start.first, c.start.second);
        for (size_t i = 0; i < c.keys.size(); ++i) {
            SCOPED_TRACE(i);
            key(c.keys[i], shift);
            EXPECT_EQ(caret(), c.carets[i]);
        }
    }
}

TEST_F(CaretMoves, EveryArrowKeyReportsTheSelectionAndEndsTheTypingStep) {
    type(QStringLiteral("ab"));
    owner.clearLog();
    key(Qt::Key_Right); // at the end already: nothing moves
    EXPECT_EQ(owner.count("SelectionChanged"), 1);
    key(Qt::Key_Left);
    type(QStringLiteral("c"));
    EXPECT_EQ(text(), QStringLiteral("acb"));
    undo().undo();
    EXPECT_EQ(text(), QStringLiteral("ab")) << "typing after a move is a step of its own";
    owner.clearLog();
    key(Qt::Key_Home);
    EXPECT_EQ(owner.count("SelectionChanged"), 0) << "Home and End report none";

    // Moves with Shift end the step too.
    key(Qt::Key_End);
    type(QStringLiteral("d"));
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    type(QStringLiteral("e"));
    EXPECT_EQ(text(), QStringLiteral("abde"));
    undo().undo();
    EXPECT_EQ(text(), QStringLiteral("abd"));
}

TEST_F(CaretMoves, WithoutAVerticalBarThePageKeysMoveNothing) {
    setText(QStringList(200, QStringLiteral("line")).join(QChar(13)));
    place(3, 1);
    key(Qt::Key_PageDown);
    key(Qt::Key_PageUp);
    EXPECT_EQ(caret(), (P{3, 1}));
}

namespace {

class PagedCaretMoves : public CaretMoves {
protected:
    PagedCaretMoves() { withScrollbars = true; }
};

} // namespace

TEST_F(PagedCaretMoves, PageKeysTurnThePageAndTheCaretKeepsItsPlaceOnTheScreen) {
    setText(QStringList(200, QStringLiteral("line")).join(QChar(13)));
    place(0, 0);
    const int lineTop = control->caretRectangle()->top();
    place(3, 1);
    FTScrollbar& bar = *control->getVScrollbar();
    const std::optional<QRect> before = control->caretRectangle();
    ASSERT_TRUE(before);
    const int pitch = (before->top() - lineTop) / 3;
    ASSERT_GT(pitch, 0);
    key(Qt::Key_PageDown);
    // The view turns by the whole lines of a page, and the caret with it.
    EXPECT_EQ(bar.value(), control->getDisplayHeight() / pitch * pitch);
    EXPECT_EQ(caret().first, 3 + control->getDisplayHeight() / pitch);
    EXPECT_EQ(caret().second, 1) << "the column stays";
    const std::optional<QRect> after = control->caretRectangle();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->top(), before->top());
    EXPECT_FALSE(doc().isSelected());
    key(Qt::Key_PageUp);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(caret(), (P{3, 1}));
    // The next arrow key goes on from where the page key left the caret.
    key(Qt::Key_PageDown);
    const P paged = caret();
    key(Qt::Key_Down);
    EXPECT_EQ(caret(), (P{paged.first + 1, 1}));
    // Ctrl+End scrolls to the very bottom.
    bar.setValue(0);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar.value(), bar.maximum());
}

TEST_F(PagedCaretMoves, TheKeysMoveTheCaretAndTheSelectionAsTheDesktopDoes) {
    setText(QStringList(200, QStringLiteral("line")).join(QChar(13)));
    // The lines on a page: a page key moves the caret to the first line a display's height away.
    place(0, 0);
    const int lineTop = control->caretRectangle()->top();
    place(1, 0);
    const int pitch = control->caretRectangle()->top() - lineTop;
    ASSERT_GT(pitch, 0);
    const int page = control->getDisplayHeight() / pitch;
    ASSERT_LT(page + 10, 100);

    using Keys = std::vector<std::pair<int, Qt::KeyboardModifiers>>;
    using Selection = std::optional<std::pair<P, P>>;
    enum class View { Anywhere, Top, Bottom };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case {
        const char* name;
        P caret;
        Selection selected; // made after the caret is placed; the caret stays at its end
        Keys keys;
        P caretAfter;
        Selection selectionAfter;
        View view = View::Anywhere;
    };
    const std::vector<Case> cases = {
        {"page down", {3, 1}, {}, {{Qt::Key_PageDown, {}}}, {3 + page, 1}, {}},
        {"page up", {100, 2}, {}, {{Qt::Key_PageUp, {}}}, {100 - page, 2}, {}},
        {"page down on the last page goes to the end", {198, 1}, {}, {{Qt::Key_PageDown, {}}}, {199, 4}, {}},
        {"page up on the first page goes to the start",
         {2, 3},
         {},
         {{Qt::Key_PageUp, {}}},
         {0, 0},
         {},
         View::Top},
        {"page down from a selection goes on from its end",
         {5, 2},
         {{{3, 1}, {5, 2}}},
         {{Qt::Key_PageDown, {}}},
         {5 + page, 2},
         {}},
        {"shift and page down select",
         {3, 1},
         {},
         {{Qt::Key_PageDown, shift}},
         {3 + page, 1},
         {{{3, 1}, {3 + page, 1}}}},
        {"shift and page up select",
         {100, 2},
         {},
         {{Qt::Key_PageUp, shift}},
         {100 - page, 2},
         {{{100 - page, 2}, {100, 2}}}},
        {"shift and page up after page down give the selection back",
         {3, 1},
         {},
         {{Qt::Key_PageDown, shift}, {Qt::Key_PageUp, shift}},
         {3, 1},
         {}},
        {"shift and page down keep the anchor of a selection made upwards",
         {111, 3},
         {},
         {{Qt::Key_Up, shift}, {Qt::Key_PageDown, shift}},
         {110 + page, 3},
         {{{111, 3}, {110 + page, 3}}}},
        {"shift and page up keep the anchor of a selection made downwards",
         {111, 3},
         {},
         {{Qt::Key_Down, shift}, {Qt::Key_PageUp, shift}},
         {112 - page, 3},
         {{{112 - page, 3}, {111, 3}}}},
        {"shift and down extend from where shift and page down left the caret",
         {3, 1},
         {},
         {{Qt::Key_PageDown, shift}, {Qt::Key_Down, shift}},
         {4 + page, 1},
         {{{3, 1}, {4 + page, 1}}}},
        {"ctrl+shift+home selects to the start and takes the caret there",
         {5, 2},
         {},
         {{Qt::Key_Home, ctrlShift}},
         {0, 0},
         {{{0, 0}, {5, 2}}},
         View::Top},
        {"then shift and right move the start",
         {5, 2},
         {},
         {{Qt::Key_Home, ctrlShift}, {Qt::Key_Right, shift}},
         {0, 1},
         {{{0, 1}, {5, 2}}}},
        {"ctrl+shift+end selects to the end and takes the caret there",
         {5, 2},
         {},
         {{Qt::Key_End, ctrlShift}},
         {199, 4},
         {{{5, 2}, {199, 4}}},
         View::Bottom},
        {"then shift and left move the end",
         {5, 2},
         {},
         {{Qt::Key_End, ctrlShift}, {Qt::Key_Left, shift}},
         {199, 3},
         {{{5, 2}, {199, 3}}}},
    };
    FTScrollbar& bar = *control->getVScrollbar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc().deselectAll();
        bar.setValue(bar.maximum() / 2);
        place(c.caret.first, c.caret.second);
        if (c.selected)
            select(c.selected->first.first, c.selected->first.second, c.selected->second.first,
                   c.selected->second.second);
        for (const auto& [k, modifiers] : c.keys)
            key(k, modifiers);
        EXPECT_EQ(caret(), c.caretAfter);
        if (c.selectionAfter) {
            EXPECT_EQ(selection(), *c.selectionAfter);
        } else {
            EXPECT_FALSE(doc().isSelected());
        }
        if (c.view == View::Top) {
            EXPECT_EQ(bar.value(), 0);
        } else if (c.view == View::Bottom) {
            EXPECT_EQ(bar.value(), bar.maximum());
        }
        // Wherever the keys took it, the caret is in view.
        const std::optional<QRect> shown = control->caretRectangle();
        ASSERT_TRUE(shown);
        EXPECT_GE(shown->top(), 0);
        EXPECT_LE(shown->bottom(), control->getDisplayHeight());
    }
}

// A page is seldom a whole number of lines; the caret keeps its row on the screen exactly however many
// pages it turns, down and up, and comes back to where it began.
TEST_F(PagedCaretMoves, TwentyPagesKeepTheCaretsRowExactly) {
    setText(QStringList(2000, QStringLiteral("line")).join(QChar(13)));
    place(0, 0);
    const int lineTop = control->caretRectangle()->top();
    place(1, 0);
    const int pitch = control->caretRectangle()->top() - lineTop;
    ASSERT_GT(pitch, 1);
    // A display height between two whole numbers of lines.
    resizeTo(control->width(), control->height() + pitch / 2 - control->getDisplayHeight() % pitch);
    ASSERT_NE(control->getDisplayHeight() % pitch, 0);
    const int page = control->getDisplayHeight() / pitch;
    place(5, 2);
    const int row = control->caretRectangle()->top();
    for (const int pageKey : {Qt::Key_PageDown, Qt::Key_PageUp}) {
        for (int press = 1; press <= 20; ++press) {
            SCOPED_TRACE((pageKey == Qt::Key_PageDown ? "Page Down " : "Page Up ") + std::to_string(press));
            const P from = caret();
            key(pageKey);
            EXPECT_EQ(caret(), (P{from.first + (pageKey == Qt::Key_PageDown ? page : -page), 2}));
            ASSERT_TRUE(control->caretRectangle());
            EXPECT_EQ(control->caretRectangle()->top(), row);
        }
    }
    EXPECT_EQ(caret(), (P{5, 2}));
}

// Undo and Redo put the caret where the step began or ended; Up and Down then go on from the caret's own
// column, not from where the caret stood before the replay.
TEST_F(CaretMoves, UpAndDownAfterUndoAndRedoKeepTheCaretsColumn) {
    setText(QStringLiteral("0123456789\r0123456789\r0123456789"));
    place(1, 3);
    key(Qt::Key_Right);
    type(QStringLiteral("ab"));
    control->_EditUndo_Action();
    EXPECT_EQ(caret(), (P{1, 4}));
    key(Qt::Key_Down);
    EXPECT_EQ(caret(), (P{2, 4}));
    key(Qt::Key_Home);
    control->_EditRedo_Action();
    EXPECT_EQ(caret(), (P{1, 6}));
    key(Qt::Key_Up);
    EXPECT_EQ(caret(), (P{0, 6}));
}
