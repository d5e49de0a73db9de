#include "MouseTestSupport.h"

#include <QKeyEvent>

// What a reader sees as one character may be several UTF-16 units: an emoji outside the basic
// plane, one with a skin tone, a family joined into one, a flag, a letter with a combining accent.
// No key, click or drag puts the caret or a selection's end inside one, and the deletion keys take
// one whole, undoably.

namespace {

struct Cluster {
    const char* name;
    QString text;
};

// Each stands between " x " and " y": from offset 3 to 3 + its length, a word of its own.
const std::vector<Cluster>& clusters() {
    static const std::vector<Cluster> all = {
        {"an emoji outside the basic plane", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"an emoji with a skin tone", QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")},
        {"a family joined into one",
         QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7")},
        {"a flag", QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA")},
        {"a letter with a combining accent", QString::fromUtf8("e\xCC\x81")},
        // Its first character is a word divider, the rest are not.
        {"a keycap", QString::fromUtf8("#\xEF\xB8\x8F\xE2\x83\xA3")},
    };
    return all;
}

constexpr int kStart = 3;

QString around(const Cluster& c) {
    return QStringLiteral(" x ") + c.text + QStringLiteral(" y");
}

class Clusters : public MouseTest {
protected:
    void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(control.get(), static_cast<Qt::Key>(qtKey), modifiers);
    }
    // One key that types the whole text, as a keyboard or the input method's commit delivers it.
    void typeKey(const QString& text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(control.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(control.get(), &release);
    }
    void place(int offset) {
        doc().deselectAll();
        doc().setInsertionPoint(0, offset, true);
        control->update(true, true);
    }
    QString text() { return doc().getText(); }
};

} // namespace

TEST_F(Clusters, ArrowsStepOverAClusterWhole) {
    for (const Cluster& c : clusters()) {
        SCOPED_TRACE(c.name);
        openWith(around(c));
        const int end = kStart + static_cast<int>(c.text.size());
        place(kStart);
        key(Qt::Key_Right);
        EXPECT_EQ(caret(), std::make_pair(0, end));
        key(Qt::Key_Left);
        EXPECT_EQ(caret(), std::make_pair(0, kStart));
        // From inside one, as a caret put there by a program would stand, each way to its edge.
        place(kStart + 1);
        key(Qt::Key_Right);
        EXPECT_EQ(caret(), std::make_pair(0, end));
        place(end - 1);
        key(Qt::Key_Left);
        EXPECT_EQ(caret(), std::make_pair(0, kStart));
        restart();
    }
}

TEST_F(Clusters, ShiftWithAnArrowSelectsAClusterWhole) {
    for (const Cluster& c : clusters()) {
        SCOPED_TRACE(c.name);
        openWith(around(c));
        const int end = kStart + static_cast<int>(c.text.size());
        place(kStart);
        key(Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_EQ(selection(), (Range{0, kStart, 0, end}));
        EXPECT_EQ(caret(), std::make_pair(0, end));
        key(Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_FALSE(selection() && selection()->start != selection()->end) << "back to nothing";
        EXPECT_EQ(caret(), std::make_pair(0, kStart));

        place(end);
        key(Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_EQ(selection(), (Range{0, kStart, 0, end}));
        EXPECT_EQ(caret(), std::make_pair(0, kStart));
        // A selection growing into the cluster from the other side takes it whole too.
        place(kStart - 1);
        key(Qt::Key_Right, Qt::ShiftModifier);
        key(Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_EQ(selection(), (Range{0, kStart - 1, 0, end}));
        restart();
    }
}

TEST_F(Clusters, WordMovesStopAtAClustersEdge) {
    for (const Cluster& c : clusters()) {
        SCOPED_TRACE(c.name);
        openWith(around(c));
        const int end = kStart + static_cast<int>(c.text.size());
        place(kStart);
        key(Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(caret(), std::make_pair(0, end));
        place(end);
        key(Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(caret(), std::make_pair(0, kStart));
        key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(selection(), (Range{0, kStart, 0, end}));
        restart();
    }
}

TEST_F(Clusters, BackspaceAndDeleteTakeAClusterWholeAndUndoGivesItBack) {
    for (const Cluster& c : clusters()) {
        SCOPED_TRACE(c.name);
        openWith(around(c));
        const int end = kStart + static_cast<int>(c.text.size());
        const QString without = QStringLiteral(" x  y");
        struct Step {
            int from;
            int key;
            int caretAfter;
        };
        for (const Step& step :
             {Step{end, Qt::Key_Backspace, kStart}, Step{kStart, Qt::Key_Delete, kStart}}) {
            place(step.from);
            key(step.key);
            EXPECT_EQ(text(), without);
            EXPECT_EQ(caret(), std::make_pair(0, step.caretAfter));
            control->getUndoManager()->undo();
            EXPECT_EQ(text(), around(c));
            control->getUndoManager()->redo();
            EXPECT_EQ(text(), without);
            control->getUndoManager()->undo();
        }
        // Two keys in a row are one step, and each takes its cluster whole.
        setText(c.text + c.text);
        control->getUndoManager()->clear();
        place(2 * static_cast<int>(c.text.size()));
        key(Qt::Key_Backspace);
        key(Qt::Key_Backspace);
        EXPECT_EQ(text(), QString());
        control->getUndoManager()->undo();
        EXPECT_EQ(text(), c.text + c.text);
        restart();
    }
}

TEST_F(Clusters, AClickOrADragInsideAClusterLandsOnItsNearerEdge) {
    for (const Cluster& c : clusters()) {
        SCOPED_TRACE(c.name);
        openWith(around(c));
        const int end = kStart + static_cast<int>(c.text.size());
        // A third of the cluster's width in from either edge.
        const int inset = static_cast<int>(c.text.size()) * 10 / 3;
        const QPoint nearStart = caretPoint(0, kStart) + QPoint(inset, 0);
        const QPoint nearEnd = caretPoint(0, end) - QPoint(inset, 0);
        click(nearStart);
        EXPECT_EQ(caret(), std::make_pair(0, kStart));
        click(nearEnd);
        EXPECT_EQ(caret(), std::make_pair(0, end));

        // A drag's moving end and a Shift-click's end do the same.
        const QPoint before = at(0, 1);
        ticks += 1000;
        press(before);
        dragTo(nearEnd);
        EXPECT_EQ(selection(), (Range{0, 1, 0, end}));
        release(nearEnd);
        click(before);
        click(nearStart, Qt::ShiftModifier);
        EXPECT_EQ(selection(), (Range{0, 1, 0, kStart}));
        restart();
    }
}

TEST_F(Clusters, UpAndDownKeepTheColumnOutsideAnyCluster) {
    for (const Cluster& c : clusters()) {
        SCOPED_TRACE(c.name);
        // The line below is long enough for the column to reach past the cluster.
        openWith(around(c) + QStringLiteral("\r0123456789012345"));
        const int end = kStart + static_cast<int>(c.text.size());
        place(0);
        doc().setInsertionPoint(1, kStart + 1, true);
        key(Qt::Key_Up);
        const std::pair<int, int> up = caret();
        EXPECT_TRUE(up == std::make_pair(0, kStart) || up == std::make_pair(0, end)) << up.second;
        restart();
    }
}

TEST_F(Clusters, ADoubleClickSelectsTheClusterWithItsWord) {
    for (const Cluster& c : clusters()) {
        SCOPED_TRACE(c.name);
        openWith(around(c));
        const int end = kStart + static_cast<int>(c.text.size());
        const QPoint inside = caretPoint(0, end) - QPoint(3, 0);
        click(inside);
        quickClick(inside);
        EXPECT_EQ(selection(), (Range{0, kStart, 0, end}));
        restart();
    }
}

TEST_F(Clusters, TypingAfterArrowsNeverSplitsAnEmoji) {
    openWith(QString());
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    typeKey(QStringLiteral("a"));
    typeKey(emoji);
    typeKey(QStringLiteral("b"));
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    typeKey(QStringLiteral("Z"));
    EXPECT_EQ(text(), QStringLiteral("aZ") + emoji + QStringLiteral("b"));
}

// A row of flags longer than any fixed stretch of text read around an offset. Each flag is two regional
// indicators, paired from the row's start, so only a count from there tells the halves apart: a click
// anywhere in the row, a double click, the arrows and Backspace all land between two flags.
TEST_F(Clusters, ARowOfHundredsOfFlagsIsNeverSplit) {
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    const int units = static_cast<int>(flag.size());
    constexpr int kFlags = 300;
    openWith(flag.repeated(kFlags));
    const auto betweenFlags = [units](int offset) { return offset % units == 0; };
    std::vector<QPoint> starts;
    for (int k = 0; k < kFlags; ++k)
        starts.push_back(caretPoint(0, k * units));
    for (int k = 0; k < kFlags; ++k) {
        SCOPED_TRACE(testing::Message() << "flag " << k);
        const QPoint start = starts[static_cast<size_t>(k)];
        // Across the flag's width, one point in each of its code units.
        for (int unit = 0; unit < units; ++unit) {
            click(start + QPoint(unit * 10 + 5, 0));
            EXPECT_TRUE(betweenFlags(caret().second))
                << "a click in unit " << unit << " put the caret at " << caret().second;
        }
        click(start + QPoint(15, 0));
        quickClick(start + QPoint(15, 0));
        const std::optional<Range> word = selection();
        ASSERT_TRUE(word);
        EXPECT_TRUE(betweenFlags(word->start) && betweenFlags(word->end)) << *word;
    }
    place(0);
    for (int k = 1; k <= kFlags; ++k)
        key(Qt::Key_Right);
    EXPECT_EQ(caret(), std::make_pair(0, kFlags * units));
    for (int k = kFlags - 1; k >= kFlags - 20; --k) {
        key(Qt::Key_Left);
        EXPECT_EQ(caret(), std::make_pair(0, k * units));
    }
    place(kFlags * units);
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (Range{0, (kFlags - 1) * units, 0, kFlags * units}));
    place(kFlags * units);
    key(Qt::Key_Backspace);
    EXPECT_EQ(text(), flag.repeated(kFlags - 1));
}
