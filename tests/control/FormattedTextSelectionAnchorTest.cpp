/*
 * Checks that after a selection is made, each Shift key moves one end and leaves the other fixed.
 * Each way of selecting states the anchor and moving end it must leave, and each is paired with
 * each key on freshly loaded text. The expected result comes from plain arithmetic on flat
 * character counts, so it does not depend on the control's own caret logic. The selection is read
 * back as an ordered pair, which hides its direction; only the key pressed afterwards shows which
 * end moves.
 */
#include "MouseTestSupport.h"

#include <functional>

// A selection keeps where it is held and which end moves, however it was made (keys, the mouse, Select
// All, Find, Undo, an owner's command): every Shift key then moves that end and keeps the other, whatever
// place the caret had before the selection was made.

namespace {

constexpr int kLines = 21;
// Must match the text that load() builds, since all the place arithmetic divides by this length
// plus one.
constexpr int kLineLength = 8; // "L000 abc"

// A place as a character count from the start of the text, each paragraph end counting one: the end of a
// paragraph and the start of the next are the same place.
int flat(int paragraph, int offset) {
    // For example (5, 2) gives 5 * 9 + 2 = 47. An offset of 9 in paragraph 5, just past its end,
    // gives 54, the same as (6, 0).
    return paragraph * (kLineLength + 1) + offset;
}

// Where a caret at the flat place goes by the key on the text of equal lines.
int moved(int place, int key, Qt::KeyboardModifiers modifiers) {
    // Undoes flat(): 47 gives paragraph 5, column 2. Place 54 counts as the start of paragraph 6,
    // so End from there goes to 62.
    const int paragraph = place / (kLineLength + 1);
    const int column = place % (kLineLength + 1);
    const int last = flat(kLines - 1, kLineLength);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    switch (key) {
    case Qt::Key_Right:
        return std::min(place + 1, last);
    case Qt::Key_Left:
        return std::max(place - 1, 0);
    case Qt::Key_Down:
        // The column carries over unchanged because the paragraphs are equally long. On the last
        // paragraph Down goes to the end of the text, and on the first Up goes to its start.
        return paragraph + 1 < kLines ? flat(paragraph + 1, column) : last;
    case Qt::Key_Up:
        return paragraph > 0 ? flat(paragraph - 1, column) : 0;
    case Qt::Key_End:
        return ctrl ? last : flat(paragraph, kLineLength);
    case Qt::Key_Home:
        return ctrl ? 0 : flat(paragraph, 0);
    default:
        return place;
    }
}

class SelectionAnchor : public MouseTest {
protected:
    void SetUp() override {
        MouseTest::SetUp();
        lendScrollbars();
    }
    void load() {
        QStringList lines;
        for (int i = 0; i < kLines; ++i)
            lines << QStringLiteral("L%1 abc").arg(i, 3, 10, QLatin1Char('0'));
        // The separator goes between lines only, so the text has exactly kLines paragraphs and
        // ends at flat place 188.
        openWith(lines.join(QChar(13)));
    }
    void place(int paragraph, int offset) {
        doc().deselectAll();
        doc().setInsertionPoint(paragraph, offset, true);
        // Comes after the caret is set, as the moving end is taken from it.
        doc().setMovingEndFromCaret();
        control->update(true, true);
    }
    void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(control.get(), static_cast<Qt::Key>(qtKey), modifiers);
    }
    // The selection as flat places; (caret, caret) without one.
    std::pair<int, int> selected() {
        // Reached in the test when a key brings the moving end onto the anchor: after the triple
        // click, Shift+Up takes 54 to 45, where the anchor is.
        if (!doc().isSelected()) {
            const FTInsertionOffset c = doc().getInsertionOffset();
            return {flat(c.paragraph, c.offset), flat(c.paragraph, c.offset)};
        }
        FTInsertionOffset start, end;
        doc().getSelectionRange(start, end);
        return {flat(start.paragraph, start.offset), flat(end.paragraph, end.offset)};
    }
};

} // namespace

TEST_F(SelectionAnchor, EveryShiftKeyMovesTheEndThatMovesWhateverMadeTheSelection) {
    struct Way {
        const char* name;
        std::function<void()> make;
        // The anchor may lie after the moving end, as in the backward selections.
        int anchor; // flat places
        int moving;
    };
    // The lambdas run later, once for each key and after load(), so points from at() have to be
    // worked out inside them.
    const std::vector<Way> ways = {
        {"Shift+Right from the caret",
         [this] {
             place(5, 2);
             for (int i = 0; i < 3; ++i)
                 key(Qt::Key_Right, Qt::ShiftModifier);
         },
         flat(5, 2), flat(5, 5)},
        {"Shift+Left from the caret",
         [this] {
             place(5, 5);
             for (int i = 0; i < 3; ++i)
                 key(Qt::Key_Left, Qt::ShiftModifier);
         },
         flat(5, 5), flat(5, 2)},
        {"a drag forward",
         [this] {
             const QPoint from = at(5, 2);
             const QPoint to = at(7, 4);
             ticks += 1000;
             press(from);
             dragTo(to);
             release(to);
         },
         flat(5, 2), flat(7, 4)},
        {"a drag backward",
         [this] {
             const QPoint from = at(7, 4);
             const QPoint to = at(5, 2);
             ticks += 1000;
             press(from);
             dragTo(to);
             release(to);
         },
         flat(7, 4), flat(5, 2)},
        {"Shift+click above the caret",
         [this] {
             place(7, 4);
             click(at(5, 2), Qt::ShiftModifier);
         },
         flat(7, 4), flat(5, 2)},
        // The word at a paragraph's end takes the paragraph end with it.
        {"a double click",
         [this] {
             const QPoint p = at(5, 6);
             click(p);
             quickClick(p);
         },
         flat(5, 5), flat(6, 0)},
        {"a triple click",
         [this] {
             const QPoint p = at(5, 6);
             click(p);
             quickClick(p);
             quickClick(p);
         },
         flat(5, 0), flat(6, 0)},
        {"Select All with the caret inside",
         [this] {
             // The caret's old place, 102, must become neither end: Shift+Left afterwards has to
             // give 0 to 187.
             place(11, 3);
             control->selectAll();
         },
         0, flat(kLines - 1, kLineLength)},
        {"Select All with the caret at the start",
         [this] {
             place(0, 0);
             control->selectAll();
         },
         0, flat(kLines - 1, kLineLength)},
        {"Find, the caret elsewhere",
         [this] {
             // Puts the caret beyond the range, so that a key extending from it would give a
             // visibly different result.
             place(12, 6);
             control->selectSegment(FTInsertionOffset(&doc(), 9, 0, true),
                                    FTInsertionOffset(&doc(), 9, 4, false));
             control->scrollToSelection();
         },
         flat(9, 0), flat(9, 4)},
        {"an owner's selection, the caret elsewhere",
         [this] {
             place(2, 1);
             control->selectSegment(9, 1, 10, 2);
         },
         flat(9, 1), flat(10, 2)},
        {"Undo of a deletion",
         [this] {
             // The selection is made leftwards, from 5 to 2, yet Undo is expected to give it back
             // with the anchor at 2 and the moving end at 5.
             place(5, 5);
             for (int i = 0; i < 3; ++i)
                 key(Qt::Key_Left, Qt::ShiftModifier);
             key(Qt::Key_Delete);
             place(12, 6);
             control->editUndoAction();
         },
         flat(5, 2), flat(5, 5)},
    };
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier},
        {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier},
        {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier},
        {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier},
        {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier},
        {"Ctrl+Shift+End", Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier},
        {"Ctrl+Shift+Home", Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier},
    };
    for (const Way& way : ways) {
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(way.name) + ", then " + k.name);
            load();
            way.make();
            // Stops the whole test on a mismatch, as the key's result means nothing from a wrong
            // starting selection.
            ASSERT_EQ(selected(),
                      (std::make_pair(std::min(way.anchor, way.moving), std::max(way.anchor, way.moving))))
                << "the selection made";
            key(k.key, k.modifiers);
            // The moving end may cross the anchor, hence the min and max: after the backward drag
            // from 67 to 47, Shift+End gives 53 to 67, but Ctrl+Shift+End gives 67 to 188.
            const int end = moved(way.moving, k.key, k.modifiers);
            EXPECT_EQ(selected(), (std::make_pair(std::min(way.anchor, end), std::max(way.anchor, end))));
            restart();
        }
    }
}
