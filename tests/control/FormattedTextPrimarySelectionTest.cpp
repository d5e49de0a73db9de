#include "MouseTestSupport.h"

#include "control/FTSelectionClipboard.h"
#include "engine/undo/FTCUndoManager.h"

#include <QMimeData>

#include <memory>
#include <vector>

// The selection clipboard (X11's primary selection): a selection the author made is offered there once it
// settles, and a middle click pastes what it holds at the clicked point as one step.

namespace {

class HeldSelection : public FTSelectionClipboard {
public:
    void offer(std::unique_ptr<QMimeData> data) override { offers.push_back(std::move(data)); }
    QString text() const override { return offers.empty() ? held : offers.back()->text(); }
    // The text of every offer, made as a paste asks for it.
    QStringList offeredTexts() const {
        QStringList texts;
        for (const auto& offer : offers)
            texts << offer->text();
        return texts;
    }
    std::vector<std::unique_ptr<QMimeData>> offers;
    QString held;
};

class PrimarySelection : public MouseTest {
protected:
    void SetUp() override {
        MouseTest::SetUp();
        control->setSelectionClipboard(&clipboard);
        openWith(QStringLiteral("alpha beta\rgamma delta"));
    }
    void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(control.get(), static_cast<Qt::Key>(qtKey), modifiers);
    }
    void place(int paragraph, int offset) {
        doc().deselectAll();
        doc().setInsertionPoint(paragraph, offset, true);
        control->update(true, true);
    }
    HeldSelection clipboard;
};

} // namespace

TEST_F(PrimarySelection, EachWayOfSelectingOffersTheTextOnceItSettles) {
    const struct {
        const char* name;
        std::function<void()> select;
        const char* offered;
    } ways[] = {
        {"a drag",
         [this] {
             const QPoint from = at(0, 2);
             const QPoint over = at(0, 5);
             const QPoint to = at(1, 3);
             ticks += 1000;
             press(from);
             dragTo(over);
             dragTo(to);
             // Nothing is offered while the selection still moves with the mouse.
             EXPECT_TRUE(clipboard.offers.empty());
             release(to);
         },
         "pha beta\ngam"},
        {"a double click",
         [this] {
             click(at(1, 1));
             quickClick(at(1, 1));
         },
         "gamma"},
        {"a Shift+click",
         [this] {
             place(0, 6);
             click(at(1, 5), Qt::ShiftModifier);
         },
         "beta\ngamma"},
        {"Shift keys",
         [this] {
             place(0, 6);
             key(Qt::Key_Right, Qt::ShiftModifier);
             key(Qt::Key_Right, Qt::ShiftModifier);
             key(Qt::Key_End, Qt::ShiftModifier);
         },
         "beta"},
        {"Select All", [this] { control->selectAll(); }, "alpha beta\ngamma delta"},
    };
    const QPoint elsewhere = at(1, 2);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        clipboard.offers.clear();
        place(0, 0);
        way.select();
        ASSERT_FALSE(clipboard.offers.empty());
        EXPECT_EQ(clipboard.text(), QString::fromUtf8(way.offered));
    }
    // A click that only places the caret offers nothing: the last selection stays offered.
    clipboard.offers.clear();
    click(elsewhere);
    EXPECT_FALSE(doc().isSelected());
    EXPECT_TRUE(clipboard.offers.empty());
}

TEST_F(PrimarySelection, AHeldShiftKeyOffersOnlyOnceItIsLetGo) {
    place(0, 0);
    for (int i = 0; i < 4; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier, QString(), i > 0);
        QCoreApplication::sendEvent(control.get(), &press);
        QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Right, Qt::ShiftModifier, QString(), true);
        QCoreApplication::sendEvent(control.get(), &repeat);
    }
    EXPECT_TRUE(clipboard.offers.empty());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(control.get(), &release);
    EXPECT_EQ(clipboard.offeredTexts(), QStringList{QStringLiteral("alph")});
}

TEST_F(PrimarySelection, AMiddleClickPastesAtThePointAsOneStepAndLeavesTheSelectionsText) {
    clipboard.held = QStringLiteral("new\nlines ");
    const QPoint point = at(1, 6);
    // The selection elsewhere is not what the paste replaces.
    doc().selectSegment(0, 0, 0, 5);
    const QString before = doc().getText();
    press(point, {}, Qt::MiddleButton);
    release(point, {}, Qt::MiddleButton);
    EXPECT_EQ(doc().getText(), QStringLiteral("alpha beta\rgamma new\rlines delta"));
    EXPECT_EQ(caret(), std::make_pair(2, 6));
    EXPECT_FALSE(doc().isSelected());
    ASSERT_TRUE(control->getUndoManager()->isUndoable());
    control->editUndoAction();
    EXPECT_EQ(doc().getText(), before);
    EXPECT_FALSE(control->getUndoManager()->isUndoable());

    // Nothing held, or no selection clipboard on the platform: a middle click changes nothing.
    // Each click lets the button go again: a button left held down is the whole application's, and a later
    // test's pointer would meet it.
    clipboard.held.clear();
    press(point, {}, Qt::MiddleButton);
    release(point, {}, Qt::MiddleButton);
    EXPECT_EQ(doc().getText(), before);
    clipboard.held = QStringLiteral("x");
    control->setSelectionClipboard(nullptr);
    press(point, {}, Qt::MiddleButton);
    release(point, {}, Qt::MiddleButton);
    EXPECT_EQ(doc().getText(), before);
    // Nor in a read-only control.
    control->setSelectionClipboard(&clipboard);
    control->setReadOnly(true);
    press(point, {}, Qt::MiddleButton);
    release(point, {}, Qt::MiddleButton);
    EXPECT_EQ(doc().getText(), before);
}
