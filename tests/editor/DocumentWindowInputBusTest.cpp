// The undo steps a composition leaves in a document window, replayed from the events the desktop's input bus
// sent the real program with its Korean engine, and undone and redone by the keys: each commit is a step of
// its own, and no step takes the typing from before the composition or after it.

#include "editor/WindowTestSupport.h"

#include "control/InputMethodTestSupport.h"
#include "engine/undo/FTCUndoManager.h"

#include <QTest>

using namespace window_test;
namespace bus = input_method::input_bus;

namespace {

const QString kHa = QString::fromUtf8("\xED\x95\x98");

class InputBusUndo : public WindowTest {
protected:
    void SetUp() override {
        window = openFile(QStringLiteral("doc.md"), QByteArray());
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->ftcArea->setFocus();
        QCoreApplication::processEvents();
        if (QApplication::focusWidget() != window->ftcArea)
            GTEST_SKIP() << "this platform gives no keyboard focus";
    }

    QString text() { return doc(window).getText(); }
    void replay(const std::vector<bus::Step>& steps) { bus::replay(*window->ftcArea, steps); }
    void type(const QString& keys) { QTest::keyClicks(window->ftcArea, keys); }
    // Ctrl+Z and Ctrl+Shift+Z as the bus passes them on: each modifier first, on its own.
    void undoKey() {
        replay({bus::key(Qt::Key_Control, Qt::ControlModifier), bus::empty(),
                bus::key(Qt::Key_Z, Qt::ControlModifier), bus::empty(), bus::empty()});
    }
    void redoKey() {
        replay({bus::key(Qt::Key_Control, Qt::ControlModifier),
                bus::key(Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier), bus::empty(),
                bus::key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier), bus::empty(), bus::empty()});
    }
    // The text after each Ctrl+Z until nothing is left to undo, then after each Ctrl+Shift+Z.
    QStringList undoneThenRedone(int steps) {
        QStringList seen;
        for (int i = 0; i < steps; ++i) {
            undoKey();
            seen << text();
        }
        for (int i = 0; i < steps; ++i) {
            redoKey();
            seen << text();
        }
        return seen;
    }

    docWindow* window = nullptr;
};

} // namespace

TEST_F(InputBusUndo, EachCommitIsAStepOfItsOwnBetweenTheTypingAroundIt) {
    struct Case {
        const char* name;
        // Typed before the composition; the key that ends it; typed after.
        const char* before;
        bus::Step ending;
        const char* after;
        const char* composed;
        // The text after each Ctrl+Z, then after each Ctrl+Shift+Z.
        QStringList steps;
    };
    const QString ha = kHa;
    const std::vector<Case> cases = {
        // Ctrl+Z during the composition: the bus commits before it passes Ctrl on.
        {"compose, then Ctrl+Z",
         "c1 ",
         bus::key(Qt::Key_Control, Qt::ControlModifier),
         "",
         "c1 \xED\x95\x98",
         {"c1 ", "", "c1 ", "c1 " + ha}},
        {"compose, commit with Space, then Ctrl+Z",
         "d2 ",
         bus::key(Qt::Key_Space),
         "",
         "d2 \xED\x95\x98 ",
         {"d2 " + ha, "d2 ", "", "d2 ", "d2 " + ha, "d2 " + ha + " "}},
        {"typing, a composition, typing",
         "ab",
         bus::key(Qt::Key_1),
         "2",
         "ab\xED\x95\x98"
         "12",
         {"ab" + ha, "ab", "", "ab", "ab" + ha, "ab" + ha + "12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->setDocumentText(QString());
        window->ftcArea->getUndoManager()->clear();
        type(QString::fromUtf8(c.before));
        replay(bus::composeHa());
        ASSERT_TRUE(window->ftcArea->IncompleteTextRange());
        replay(bus::commitHaBefore(c.ending));
        type(QString::fromUtf8(c.after));
        ASSERT_EQ(text(), QString::fromUtf8(c.composed));
        EXPECT_EQ(undoneThenRedone(static_cast<int>(c.steps.size()) / 2), c.steps);
    }
}

// A composition over a selection that the bus ends and then commits: the marked text's end gives the
// selection back for an instant, and the commit replaces it as one step that one Ctrl+Z takes back, the
// selection with it.
TEST_F(InputBusUndo, ACommitOverASelectionIsOneStep) {
    window->setDocumentText(QStringLiteral("one xyz"));
    window->ftcArea->getUndoManager()->clear();
    doc(window).selectSegment(0, 4, 0, 7);
    replay(bus::composeHa());
    ASSERT_EQ(text(), QStringLiteral("one ") + kHa);
    replay(bus::commitHaBefore(bus::key(Qt::Key_Space)));
    ASSERT_EQ(text(), QStringLiteral("one ") + kHa + QStringLiteral(" "));
    EXPECT_EQ(undoneThenRedone(2), (QStringList{QStringLiteral("one ") + kHa, QStringLiteral("one xyz"),
                                                QStringLiteral("one ") + kHa,
                                                QStringLiteral("one ") + kHa + QStringLiteral(" ")}));
}
