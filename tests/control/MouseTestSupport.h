#pragma once

#include "ControlTestSupport.h"

#include "control/FTDragItem.h"

#include "engine/items/FTPicture.h"

#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <optional>

// An owner that also records the mouse events with their points, and answers MouseDown and the
// contextual menu as a test sets.
class MouseOwner : public RecordingOwner {
public:
    QStringList hyperlinks;
    std::vector<QPoint> points;
    bool takePresses = false;
    std::function<bool(QMenu*, int, int)> onConstructMenu;
    std::function<bool(FormattedText&, QAction*)> onMenuAction;
    std::optional<FTInsertionOffset> caretAtMenuAction;

    bool MouseDown(FormattedText&, int x, int y) override {
        note(QStringLiteral("MouseDown"), x, y);
        return takePresses;
    }
    void MouseUp(FormattedText&, int x, int y) override { note(QStringLiteral("MouseUp"), x, y); }
    void MouseDrag(FormattedText&, int x, int y) override { note(QStringLiteral("MouseDrag"), x, y); }
    void MouseMove(FormattedText&, int x, int y) override { note(QStringLiteral("MouseMove"), x, y); }
    void MouseEnter(FormattedText&) override { log << QStringLiteral("MouseEnter"); }
    void MouseExit(FormattedText&) override { log << QStringLiteral("MouseExit"); }
    bool MouseWheel(FormattedText&, int x, int y, int dx, int dy) override {
        note(QStringLiteral("MouseWheel"), dx, dy);
        return true;
    }
    void SingleClick(FormattedText&, int x, int y) override { note(QStringLiteral("SingleClick"), x, y); }
    void DoubleClick(FormattedText&, int x, int y) override { note(QStringLiteral("DoubleClick"), x, y); }
    void TripleClick(FormattedText&, int x, int y) override { note(QStringLiteral("TripleClick"), x, y); }
    void HyperlinkClick(FormattedText&, const QString& link) override {
        log << QStringLiteral("HyperlinkClick");
        hyperlinks << link;
    }
    bool ConstructContextualMenu(FormattedText&, QMenu* base, int x, int y) override {
        note(QStringLiteral("ConstructContextualMenu"), x, y);
        return onConstructMenu ? onConstructMenu(base, x, y) : false;
    }
    bool ContextualMenuAction(FormattedText& control, QAction* item) override {
        log << QStringLiteral("ContextualMenuAction");
        caretAtMenuAction = control.getDoc()->getInsertionOffset();
        return onMenuAction ? onMenuAction(control, item) : false;
    }

private:
    void note(const QString& event, int x, int y) {
        log << event;
        points.emplace_back(x, y);
    }
};

// A control whose contextual menu answers what the test chose instead of waiting for the user, and
// whose drags record that they were started.
class ScriptedControl : public TestControl {
public:
    // Which item of the shown menu the user picks; none dismisses it. With realMenu the menu is
    // shown as the program shows it, and the test closes it.
    std::optional<int> pick;
    bool realMenu = false;
    int menusShown = 0;
    QStringList dragsStarted;

    using FormattedText::getMouseCursor;
    using FormattedText::setVisibleCursorState;

    // The drags the mouse starts run as they do in the program, but in test mode: a real one would
    // wait in the platform's drag loop for a drop.
    std::unique_ptr<FTDragItem> handleContentDrag(int x, int y, bool) override {
        dragsStarted << QStringLiteral("content");
        return FormattedText::handleContentDrag(x, y, true);
    }
    std::unique_ptr<FTDragItem> handlePictureDrag(int x, int y, bool) override {
        dragsStarted << QStringLiteral("picture");
        return FormattedText::handlePictureDrag(x, y, true);
    }

protected:
    QAction* execContextualMenu(QMenu& menu, const QPoint& at) override {
        ++menusShown;
        if (realMenu)
            return FormattedText::execContextualMenu(menu, at);
        const QList<QAction*> items = menu.actions();
        return pick && *pick < items.size() ? items.at(*pick) : nullptr;
    }
};

// The control fixture with a clock the test moves, an owner that hears the mouse, edit view (text
// from the top-left corner, wrapped at the display) and mouse events sent the way Qt delivers them.
// Points are display pixels unless a name says otherwise.
class MouseTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        control = std::make_unique<ScriptedControl>();
        control->setOwner(&mouse);
        control->setTextMeasurer(&measurer);
        control->setTimersDrivenByHand(true);
        control->setDevicePixelRatioOverride(1.0);
        control->setDefaultFontSize(10);
        control->setCaretColor(QColor(255, 0, 0));
        control->resize(600, 400);
        control->setMouseTickSource([this] { return ticks; });
        control->setMode(EditViewMode);
        control->setAllowPictures(true);
    }

    void TearDown() override {
        ControlTest::TearDown();
        delete mouse.horizontalBar;
        delete mouse.verticalBar;
    }

    // The fixture's bars, lent by this fixture's owner.
    void lendScrollbars() {
        ControlTest::lendScrollbars();
        mouse.horizontalBar = std::exchange(owner.horizontalBar, nullptr);
        mouse.verticalBar = std::exchange(owner.verticalBar, nullptr);
    }

    // A fresh control, for the next row of a table.
    void restart() {
        TearDown();
        SetUp();
    }

    ScriptedControl& scripted() { return static_cast<ScriptedControl&>(*control); }

    // Opens with the text, the keyboard focus given as a click would give it, and no log.
    void openWith(const QString& text) {
        open();
        setText(text);
        control->callGotFocus();
        mouse.clearLog();
        mouse.points.clear();
    }

    // Where the caret at the position is drawn: its column and the middle of its line; none when it
    // lies outside the display. Only while nothing is selected, when the caret is drawn.
    std::optional<QPoint> drawnCaret(int paragraph, int offset) {
        const FTInsertionOffset before = doc().getInsertionOffset();
        doc().setInsertionPoint(paragraph, offset, true);
        doc().blinkCaret(true);
        control->update(false, true);
        control->getDisplay();
        const QImage picture = control->getDisplayPicture().copy();
        doc().setInsertionPoint(before, true);
        int left = -1, top = -1, bottom = -1;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if ((picture.pixel(x, y) & 0xFFFFFF) != 0xFF0000u)
                    continue;
                if (left < 0 || x < left)
                    left = x;
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
        if (left < 0)
            return std::nullopt;
        return QPoint(left, (top + bottom) / 2);
    }
    QPoint caretPoint(int paragraph, int offset) {
        const std::optional<QPoint> point = drawnCaret(paragraph, offset);
        EXPECT_TRUE(point) << "no caret drawn for (" << paragraph << ", " << offset << ")";
        return point.value_or(QPoint(-100, -100));
    }
    // A point inside the left part of the character after the position, nearest that position.
    QPoint at(int paragraph, int offset) { return caretPoint(paragraph, offset) + QPoint(3, 0); }

    // A display point in the widget's coordinates, as a Qt event carries it.
    QPoint widgetPoint(const QPoint& display) const {
        const QPointF w = control->displayToWidget(display);
        return QPoint(qCeil(w.x() - 1e-9), qCeil(w.y() - 1e-9));
    }

    // A press, a release and a click in display pixels; a click well after the last one starts a
    // new click series, a quick one continues it.
    void press(const QPoint& p, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(control.get(), button, modifiers, widgetPoint(p));
    }
    void release(const QPoint& p, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(control.get(), button, modifiers, widgetPoint(p));
    }
    void dragTo(const QPoint& p, Qt::KeyboardModifiers modifiers = {}) {
        QMouseEvent move(QEvent::MouseMove, widgetPoint(p), control->mapToGlobal(widgetPoint(p)), Qt::NoButton,
                         Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(control.get(), &move);
    }
    void moveTo(const QPoint& p) {
        QMouseEvent move(QEvent::MouseMove, widgetPoint(p), control->mapToGlobal(widgetPoint(p)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(control.get(), &move);
    }
    void click(const QPoint& p, Qt::KeyboardModifiers modifiers = {}) {
        ticks += 1000;
        press(p, modifiers);
        release(p, modifiers);
    }
    void quickClick(const QPoint& p, Qt::KeyboardModifiers modifiers = {}) {
        ticks += 5;
        press(p, modifiers);
        release(p, modifiers);
    }

    // The selection as (paragraph, offset) pairs; none when nothing is selected.
    struct Range {
        int startParagraph, start, endParagraph, end;
        bool operator==(const Range&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Range& r) {
            return out << "(" << r.startParagraph << "," << r.start << ")-(" << r.endParagraph << "," << r.end
                       << ")";
        }
    };
    std::optional<Range> selection() {
        if (!doc().isSelected())
            return std::nullopt;
        FTInsertionOffset start, end;
        doc().getSelectionRange(start, end);
        return Range{start.paragraph, start.offset, end.paragraph, end.offset};
    }
    std::pair<int, int> caret() {
        const FTInsertionOffset c = doc().getInsertionOffset();
        return {c.paragraph, c.offset};
    }

    // A picture of the size, filled with one colour, put in at the caret.
    std::shared_ptr<FTPicture> insertPicture(int width, int height, const QColor& colour = QColor(0, 160, 0)) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(colour);
        auto picture = std::make_shared<FTPicture>(control.get(), image, true, false);
        doc().insertPicture(picture);
        control->updateFull();
        return picture;
    }

    MouseOwner mouse;
    int ticks = 100000;
};
