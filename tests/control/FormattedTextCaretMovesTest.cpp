#include "ControlTestSupport.h"

// The caret keys with this desktop's modifiers: by character, word, line, paragraph, line ends and
// document ends, Shift extending, and the page keys scrolling.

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

TEST_F(PagedCaretMoves, PageKeysScrollByTheDisplaysHeightAndLeaveTheCaret) {
    setText(QStringList(200, QStringLiteral("line")).join(QChar(13)));
    place(3, 1);
    FTScrollbar& bar = *control->getVScrollbar();
    key(Qt::Key_PageDown);
    EXPECT_EQ(bar.value(), control->getDisplayHeight());
    EXPECT_EQ(caret(), (P{3, 1}));
    key(Qt::Key_PageUp);
    key(Qt::Key_PageUp);
    EXPECT_EQ(bar.value(), 0);
    bar.setValue(bar.maximum() - 5);
    key(Qt::Key_PageDown);
    EXPECT_EQ(bar.value(), bar.maximum());
    // Ctrl+End scrolls to the very bottom.
    bar.setValue(0);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar.value(), bar.maximum());
}
