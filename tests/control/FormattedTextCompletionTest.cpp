#include "MouseTestSupport.h"

#include "control/FTAutoCompleteWindow.h"

#include <QFocusEvent>
#include <QListWidget>

// Word completion in the control: what Tab does with the candidates of the prefix, the pop-up's
// keys, clicks, size and place, and the undo step of every completion typed in.

namespace {

// An owner that may answer the completions itself.
class CompletionOwner : public MouseOwner {
public:
    std::optional<std::pair<QString, QStringList>> answer;

    bool AutoCompleteOptions(FormattedText&, FTInsertionPoint*, QString& prefix, QStringList& options) override {
        if (!answer)
            return false;
        prefix = answer->first;
        options = answer->second;
        return true;
    }
};

// Stands in for the control's own typing: a key with text goes in at the caret as typing does.
class TypingKeys : public QObject {
public:
    explicit TypingKeys(FormattedText& control) : control(control) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        control.getDoc()->insertString(text, nullptr);
        event->accept();
        return true;
    }

private:
    FormattedText& control;
};

} // namespace

class Completion : public MouseTest {
protected:
    void SetUp() override {
        MouseTest::SetUp();
        control->setOwner(&completer);
        control->setAutoComplete(true);
    }

    // The text typed so far, the caret after it, the word list alpha, alphabet, beta.
    void openWith(const QString& text) {
        MouseTest::openWith(text);
        QStringList words{QStringLiteral("beta"), QStringLiteral("alphabet"), QStringLiteral("alpha")};
        control->setAutoCompleteOptions(words);
        doc().setInsertionPoint(0, static_cast<int>(text.size()), true);
        completer.clearLog();
    }

    void tab() { control->handleAutoCompleteKey(); }

    QString text() { return doc().getText(); }
    FTAutoCompleteWindow* popup() { return control->getAutoCompleteWindow(); }
    QListWidget& list() { return *popup()->getOptionList(); }
    QStringList rows() {
        QStringList shown;
        if (!popup())
            return shown;
        for (int i = 0; i < list().count(); ++i)
            shown << list().item(i)->text();
        return shown;
    }
    // A key as the list hears it while the pop-up has the keyboard.
    void key(Qt::Key k) { QTest::keyClick(&list(), k); }

    int undoSteps() { return control->getUndoManager()->isUndoable() ? 1 : 0; }

    // The top-left pixel of the caret as drawn in the display picture (pure red).
    std::optional<QPoint> drawnCaretTop() {
        control->update(false, true);
        control->getDisplay();
        const QImage picture = control->getDisplayPicture().copy();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((picture.pixel(x, y) & 0xFFFFFF) == 0xFF0000u)
                    return QPoint(x, y);
        return std::nullopt;
    }

    CompletionOwner completer;
};

TEST_F(Completion, TabTypesATabTheRestOfTheOneWordOrShowsTheCandidates) {
    struct Case {
        QString typed;
        QString after;
        QStringList shown;
    };
    const QString tabChar(QChar(9));
    const Case cases[] = {
        {QStringLiteral("al"), QStringLiteral("al"), {QStringLiteral("alpha"), QStringLiteral("alphabet")}},
        {QStringLiteral("Al"), QStringLiteral("Al"), {QStringLiteral("alpha"), QStringLiteral("alphabet")}},
        {QStringLiteral("AL"), QStringLiteral("AL"), {QStringLiteral("ALPHA"), QStringLiteral("ALPHABET")}},
        {QStringLiteral("alphab"), QStringLiteral("alphabet"), {}},
        // A word equal to the prefix is no candidate: alphabet is the only one.
        {QStringLiteral("alpha"), QStringLiteral("alphabet"), {}},
        {QStringLiteral("x"), QStringLiteral("x") + tabChar, {}},
        {QStringLiteral("so al "), QStringLiteral("so al ") + tabChar, {}},
        {QStringLiteral("obj.al"), QStringLiteral("obj.al") + tabChar, {}},
    };
    for (const Case& c : cases) {
        restart();
        openWith(c.typed);
        tab();
        EXPECT_EQ(text(), c.after) << c.typed.toStdString();
        EXPECT_EQ(rows(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(control->isAutoCompleteVisible(), !c.shown.isEmpty()) << c.typed.toStdString();
        if (c.after == c.typed)
            continue;
        EXPECT_EQ(completer.count(QStringLiteral("TextChanged")), 1) << c.typed.toStdString();
        // Exactly what the author had typed comes back, and the completion again.
        control->getUndoManager()->undo();
        EXPECT_EQ(text(), c.typed) << c.typed.toStdString();
        control->getUndoManager()->redo();
        EXPECT_EQ(text(), c.after) << c.typed.toStdString();
    }
}

TEST_F(Completion, AReadOnlyControlNeverCompletes) {
    for (const QString& typed : {QStringLiteral("alphab"), QStringLiteral("al"), QStringLiteral("x")}) {
        restart();
        openWith(typed);
        control->setReadOnly(true);
        tab();
        EXPECT_EQ(text(), typed);
        EXPECT_FALSE(popup());
        EXPECT_FALSE(control->getUndoManager()->isUndoable());
        EXPECT_EQ(completer.count(QStringLiteral("TextChanged")), 0);
    }
}

TEST_F(Completion, APickTypesTheRestOfTheWordAsOneUndoStep) {
    struct Case {
        const char* how;
        std::function<void()> pick;
        QString after;
    };
    const Case cases[] = {
        {"Tab on the first row", [this] { key(Qt::Key_Tab); }, QStringLiteral("so alpha")},
        {"Return on the second row",
         [this] {
             key(Qt::Key_Down);
             key(Qt::Key_Return);
         },
         QStringLiteral("so alphabet")},
        {"a click released on the second row",
         [this] {
             const QPoint row = list().visualItemRect(list().item(1)).center();
             QTest::mousePress(list().viewport(), Qt::LeftButton, {}, row);
             QTest::mouseRelease(list().viewport(), Qt::LeftButton, {}, row);
         },
         QStringLiteral("so alphabet")},
    };
    for (const Case& c : cases) {
        restart();
        openWith(QStringLiteral("so al"));
        tab();
        ASSERT_TRUE(popup()) << c.how;
        const QPointer<FTAutoCompleteWindow> shown(popup());
        c.pick();
        EXPECT_EQ(text(), c.after) << c.how;
        EXPECT_FALSE(popup()) << c.how;
        EXPECT_FALSE(control->isAutoCompleteVisible()) << c.how;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(shown) << c.how << ": the closed pop-up is gone";
        EXPECT_EQ(completer.count(QStringLiteral("TextChanged")), 1) << c.how;

        control->getUndoManager()->undo();
        EXPECT_EQ(text(), QStringLiteral("so al")) << c.how;
        EXPECT_EQ(caret(), std::make_pair(0, 5)) << c.how;
        control->getUndoManager()->redo();
        EXPECT_EQ(text(), c.after) << c.how;
    }
}

TEST_F(Completion, EscapeAndClicksBesideTheRowsTypeNothing) {
    openWith(QStringLiteral("al"));
    tab();
    drawnCaretTop();
    ASSERT_TRUE(popup()->isVisible());
    // The highlight stays inside the list.
    key(Qt::Key_Up);
    EXPECT_EQ(list().currentRow(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(list().currentRow(), 1);
    // Below the last row: no row, nothing picked.
    const QPoint below = list().visualItemRect(list().item(1)).bottomLeft() + QPoint(2, 8);
    ASSERT_LT(below.y(), list().viewport()->height());
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, below);
    EXPECT_TRUE(popup());
    key(Qt::Key_Escape);
    EXPECT_FALSE(popup());
    EXPECT_EQ(text(), QStringLiteral("al"));
    EXPECT_FALSE(control->getUndoManager()->isUndoable());
}

TEST_F(Completion, TheOwnersAnswerStandsAndAnOptionNoLongerThanThePrefixTypesNothing) {
    openWith(QStringLiteral("zeta"));
    completer.answer = std::make_pair(QStringLiteral("alpha"), QStringList{QStringLiteral("al"), QStringLiteral("x")});
    tab();
    EXPECT_EQ(rows(), QStringList({QStringLiteral("al"), QStringLiteral("x")}));
    key(Qt::Key_Return);
    EXPECT_FALSE(popup());
    EXPECT_EQ(text(), QStringLiteral("zeta"));
    EXPECT_FALSE(control->getUndoManager()->isUndoable());
}

TEST_F(Completion, ThePopupIsSizedToItsOptions) {
    openWith(QStringLiteral("al"));
    control->showAutoComplete(QStringLiteral("al"),
                              {QStringLiteral("alpha"), QStringLiteral("alphabe"), QStringLiteral("alphabets")});
    EXPECT_EQ(popup()->width(), 150);
    EXPECT_EQ(list().currentRow(), 0);
    EXPECT_EQ(popup()->getPrefix(), QStringLiteral("al"));
    EXPECT_GE(popup()->height(), list().sizeHintForRow(0) * 3);

    const QString longWord = QStringLiteral("al") + QString(200, QChar(u'm'));
    control->showAutoComplete(QStringLiteral("al"), {QStringLiteral("alpha"), longWord});
    EXPECT_EQ(popup()->width(), 300);

    // 500 options: only the first 100 are measured, and the window is no taller than the control.
    QStringList many;
    for (int i = 0; i < 500; ++i)
        many << (i == 250 ? longWord : QStringLiteral("al%1").arg(i));
    control->showAutoComplete(QStringLiteral("al"), many);
    EXPECT_EQ(popup()->width(), 150);
    EXPECT_EQ(popup()->height(), control->height());
    EXPECT_EQ(list().count(), 500);
}

TEST_F(Completion, ThePopupShowsTenPixelsRightOfTheDrawnCaretAndFollowsIt) {
    for (const double ratio : {1.0, 2.0}) {
        restart();
        control->setDevicePixelRatioOverride(ratio);
        openWith(QStringLiteral("so al"));
        tab();
        ASSERT_TRUE(popup());
        // Filled but not shown until the caret is drawn.
        EXPECT_FALSE(popup()->isVisible()) << ratio;
        const std::optional<QPoint> caretPixel = drawnCaretTop();
        ASSERT_TRUE(caretPixel) << ratio;
        ASSERT_TRUE(popup());
        EXPECT_TRUE(popup()->isVisible()) << ratio;
        const QPointF widget = control->displayToWidget(*caretPixel);
        const QPoint expected = control->mapToGlobal(widget.toPoint()) + QPoint(10, 0);
        EXPECT_NEAR(popup()->x(), expected.x(), 1) << ratio;
        EXPECT_NEAR(popup()->y(), expected.y(), 1) << ratio;

        // Closed from outside (as a click elsewhere closes a pop-up): the control lets it go, and
        // drawing the caret brings nothing back.
        popup()->hide();
        EXPECT_FALSE(popup()) << ratio;
        EXPECT_FALSE(control->isAutoCompleteVisible()) << ratio;
        drawnCaretTop();
        EXPECT_FALSE(popup()) << ratio;
    }
}

TEST_F(Completion, TheListLosingTheKeyboardClosesThePopup) {
    openWith(QStringLiteral("al"));
    tab();
    drawnCaretTop();
    ASSERT_TRUE(popup() && popup()->isVisible());
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(&list(), &out);
    EXPECT_FALSE(popup());
    EXPECT_EQ(text(), QStringLiteral("al"));
}

TEST_F(Completion, TypingWhileThePopupShowsGoesIntoTheTextAndNarrowsTheList) {
    openWith(QStringLiteral("so al"));
    TypingKeys typing(*control);
    control->installEventFilter(&typing);
    tab();
    drawnCaretTop();
    ASSERT_TRUE(popup());

    QTest::keyClicks(&list(), QStringLiteral("pha"));
    EXPECT_EQ(text(), QStringLiteral("so alpha"));
    // "alpha" itself is no longer a candidate: one row is shown like many.
    EXPECT_EQ(rows(), QStringList{QStringLiteral("alphabet")});
    EXPECT_EQ(popup()->getPrefix(), QStringLiteral("alpha"));
    EXPECT_EQ(list().currentRow(), 0);

    // No word fits any more: the pop-up closes and the key is typed all the same.
    QTest::keyClick(&list(), Qt::Key_X);
    EXPECT_EQ(text(), QStringLiteral("so alphax"));
    EXPECT_FALSE(popup());
    EXPECT_FALSE(control->isAutoCompleteVisible());
}

TEST_F(Completion, GreyDotsFollowTheCaretAtTheLineEndWhileAWordFits) {
    const auto drawn = [this](bool completing) {
        control->setAutoComplete(completing);
        doc().blinkCaret(true);
        control->update(false, true);
        control->getDisplay();
        return control->getDisplayPicture().copy();
    };
    struct Case {
        QString text;
        int caret;
        bool dots;
    };
    const Case cases[] = {
        {QStringLiteral("so al"), 5, true},
        {QStringLiteral("so xy"), 5, false},
        // Candidates exist for "al", but the caret is not at the end of its line.
        {QStringLiteral("so al more"), 5, false},
    };
    for (const Case& c : cases) {
        restart();
        openWith(c.text);
        doc().setInsertionPoint(0, c.caret, true);
        const QImage plain = drawn(false);
        const QImage completing = drawn(true);
        QRect changed;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (plain.pixel(x, y) != completing.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        EXPECT_EQ(!changed.isNull(), c.dots) << c.text.toStdString();
        if (changed.isNull())
            continue;
        // Grey, on the caret's line, starting just right of it.
        const QPoint caretTop = *drawnCaretTop();
        EXPECT_GE(changed.left(), caretTop.x()) << c.text.toStdString();
        EXPECT_LT(changed.left(), caretTop.x() + 4) << c.text.toStdString();
        EXPECT_GE(changed.top(), caretTop.y()) << c.text.toStdString();
        // Smoothed, the dots are shades of one grey, none darker than the pen's 102; the first dot
        // touches the caret's own column, which is left out.
        int darkest = 255;
        bool neutral = true;
        for (int y = changed.top(); y <= changed.bottom(); ++y) {
            for (int x = std::max(changed.left(), caretTop.x() + 1); x <= changed.right(); ++x) {
                const QRgb pixel = completing.pixel(x, y);
                neutral = neutral && qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel);
                darkest = std::min(darkest, qRed(pixel));
            }
        }
        EXPECT_TRUE(neutral) << c.text.toStdString();
        EXPECT_GE(darkest, 102) << c.text.toStdString();
        EXPECT_LT(darkest, 200) << c.text.toStdString();
    }
}

TEST_F(Completion, ClosingTheControlTakesItsShownPopupAlong) {
    openWith(QStringLiteral("al"));
    tab();
    drawnCaretTop();
    const QPointer<FTAutoCompleteWindow> shown(popup());
    ASSERT_TRUE(shown && shown->isVisible());
    control->Event_Close();
    EXPECT_FALSE(control->isAutoCompleteVisible());
    EXPECT_TRUE(!shown || !shown->isVisible());

    // Dropped with the pop-up still up: nothing reaches the control that is going.
    restart();
    openWith(QStringLiteral("al"));
    tab();
    drawnCaretTop();
    const QPointer<FTAutoCompleteWindow> again(popup());
    ASSERT_TRUE(again && again->isVisible());
    control.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(again);
}
