#include "MouseTestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

// The contextual menu: the secondary click, who fills the menu, where the choice goes, where the
// caret is, and that the click's press ends with the menu however it closes.

namespace {

// A picture that may fill the menu and take its choice.
class MenuPicture : public FTPicture {
public:
    MenuPicture(FTControlServices* control, const QImage& image, bool fills)
        : FTPicture(control, image, true, false), fills(fills) {}
    bool fills;
    QStringList heard;

protected:
    bool ConstructContextualMenu(QMenu* menu, int, int) override {
        heard << QStringLiteral("construct");
        if (fills)
            menu->addAction(QStringLiteral("Picture item"));
        return fills;
    }
    bool ContextualMenuAction(QAction* item) override {
        heard << item->text();
        return fills;
    }
};

} // namespace

class ContextMenu : public MouseTest {
protected:
    // The secondary click as Qt delivers it: the press, then the menu request at the same point.
    void secondaryClick(const QPoint& p) {
        ticks += 1000;
        press(p, {}, Qt::RightButton);
        pressStateAfterPress = control->isInMouseDownEvent();
        QContextMenuEvent request(QContextMenuEvent::Mouse, widgetPoint(p), control->mapToGlobal(widgetPoint(p)));
        QCoreApplication::sendEvent(control.get(), &request);
        pressStateAfterMenu = control->isInMouseDownEvent();
        release(p, {}, Qt::RightButton);
    }
    void ownerFillsMenu() {
        mouse.onConstructMenu = [](QMenu* base, int, int) {
            base->addAction(QStringLiteral("Cut"));
            base->addAction(QStringLiteral("Look Up"));
            return true;
        };
    }
    std::shared_ptr<MenuPicture> insertMenuPicture(bool fills) {
        QImage image(60, 30, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        auto picture = std::make_shared<MenuPicture>(control.get(), image, fills);
        doc().insertPicture(picture);
        control->updateFull();
        return picture;
    }
    QPoint centreOf(FTPicture& picture) {
        FTPage* page = nullptr;
        int left = 0, top = 0;
        EXPECT_TRUE(control->findPictureCoordinates(&picture, page, left, top));
        return QPoint(left + 30, top + 15);
    }
    bool pressStateAfterPress = false;
    bool pressStateAfterMenu = false;
};

TEST_F(ContextMenu, TheSecondaryClickEndsWithItsMenuWhetherChosenOrDismissed) {
    openWith(QStringLiteral("abcdefghij"));
    const QPoint p = at(0, 7);
    doc().setInsertionPoint(0, 2, true);
    const int steps = control->getUndoManager()->getUndoStackSize();
    ownerFillsMenu();
    for (const std::optional<int> pick : {std::optional<int>(), std::optional<int>(1)}) {
        scripted().pick = pick;
        secondaryClick(p);
        EXPECT_TRUE(pressStateAfterPress) << "the press is in progress until the menu closes";
        EXPECT_FALSE(pressStateAfterMenu) << "keys and input-method text are taken at once";
        EXPECT_EQ(caret(), std::make_pair(0, 2)) << "the caret stays where it was";
        EXPECT_EQ(control->getUndoManager()->getUndoStackSize(), steps);
    }
    EXPECT_EQ(scripted().menusShown, 2);
    EXPECT_EQ(mouse.count("ContextualMenuAction"), 1);
    EXPECT_EQ(mouse.named({"SingleClick", "MouseUp"}), QStringList()) << "the secondary click is no click";

    // Nobody fills the menu: none is shown, and the press is over too.
    mouse.onConstructMenu = nullptr;
    secondaryClick(p);
    EXPECT_EQ(scripted().menusShown, 2);
    EXPECT_FALSE(pressStateAfterMenu);

    // No menu request at all (an owner switched the control's contextual menus off): the
    // release ends the press.
    ticks += 1000;
    press(p, {}, Qt::RightButton);
    ASSERT_TRUE(control->isInMouseDownEvent());
    release(p, {}, Qt::RightButton);
    EXPECT_FALSE(control->isInMouseDownEvent());

    click(p);
    EXPECT_EQ(caret(), std::make_pair(0, 7)) << "the next click works as ever";
}

TEST_F(ContextMenu, ADismissedMenuShownForRealEndsThePress) {
    control->show();
    openWith(QStringLiteral("abcdefghij"));
    scripted().realMenu = true;
    ownerFillsMenu();
    // The user dismisses the menu once it is up.
    bool closed = false;
    QTimer dismiss;
    dismiss.setInterval(10);
    QObject::connect(&dismiss, &QTimer::timeout, [&closed] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()) {
                menu->close();
                closed = true;
            }
        }
    });
    dismiss.start();
    secondaryClick(at(0, 4));
    dismiss.stop();
    EXPECT_TRUE(closed) << "the menu was shown";
    EXPECT_FALSE(pressStateAfterMenu);
    EXPECT_EQ(mouse.count("ContextualMenuAction"), 0);
}

TEST_F(ContextMenu, TheOwnerBuildsTheMenuForTextAndGetsTheChoiceWithTheCaretPutBack) {
    openWith(QStringLiteral("abcdefghij\rsecond"));
    const QPoint p = at(1, 3);
    doc().setInsertionPoint(0, 2, true);
    ownerFillsMenu();
    QString chosen;
    mouse.onMenuAction = [&chosen](FormattedText&, QAction* item) {
        chosen = item->text();
        return true;
    };
    mouse.caretMoves.clear();
    scripted().pick = 1;
    secondaryClick(p);
    // Items without an access key get one as the menu shows.
    EXPECT_EQ(chosen, QStringLiteral("&Look Up"));
    EXPECT_EQ(mouse.points.back(), p) << "the owner builds the menu for the display point";
    ASSERT_TRUE(mouse.caretAtMenuAction);
    EXPECT_EQ(mouse.caretAtMenuAction->paragraph, 0);
    EXPECT_EQ(mouse.caretAtMenuAction->offset, 2);
    EXPECT_EQ(mouse.caretMoves.size(), 2u) << "to the point and back";
}

TEST_F(ContextMenu, APictureUnderThePointFillsTheMenuFirst) {
    for (const bool fills : {true, false}) {
        SCOPED_TRACE(fills ? "the picture fills it" : "the picture builds none");
        openWith(QStringLiteral("abcdef"));
        doc().setInsertionPoint(0, 3, true);
        auto picture = insertMenuPicture(fills);
        const QPoint p = centreOf(*picture);
        ownerFillsMenu();
        scripted().pick = 0;
        secondaryClick(p);
        EXPECT_EQ(mouse.count("ConstructContextualMenu"), fills ? 0 : 1);
        // The choice goes to the picture first; the owner hears it when the picture declines.
        EXPECT_EQ(picture->heard,
                  fills ? QStringList({"construct", "&Picture item"}) : QStringList({"construct", "&Cut"}));
        EXPECT_EQ(mouse.count("ContextualMenuAction"), fills ? 0 : 1);
        EXPECT_FALSE(pressStateAfterMenu);
        restart();
    }
}

// The owner's items, often named after the text (suggestions for a word), each reach the menu with an
// access key no other item has; a key the owner gave is kept.
TEST_F(ContextMenu, EveryItemShowsWithAnAccessKeyOfItsOwn) {
    openWith(QStringLiteral("wrold"));
    QMenu* menu = nullptr;
    mouse.onConstructMenu = [&menu](QMenu* base, int, int) {
        menu = base;
        for (const char* caption : {"world", "whorled", "&Add to Dictionary", "wold", "word"})
            base->addAction(QString::fromLatin1(caption));
        base->addSeparator();
        return true;
    };
    QStringList shown;
    mouse.onMenuAction = [&](FormattedText&, QAction*) {
        for (const QAction* each : menu->actions())
            shown << each->text();
        return true;
    };
    scripted().pick = 0;
    secondaryClick(at(0, 2));
    EXPECT_EQ(shown, QStringList({"&world", "w&horled", "&Add to Dictionary", "w&old", "wo&rd", ""}));
}

TEST_F(ContextMenu, TheSpellingHookPassesTheOwnersWordsOn) {
    openWith(QStringLiteral("teh cat"));
    EXPECT_TRUE(control->callSpellCheckParagraphEvent(QStringLiteral("teh cat")).empty());
    class Speller : public MouseOwner {
    public:
        std::vector<FTSpellCheckWord> SpellCheckParagraph(FormattedText&, const QString& text) override {
            return text.startsWith(QStringLiteral("teh")) ? std::vector<FTSpellCheckWord>{FTSpellCheckWord(1, 3)}
                                                           : std::vector<FTSpellCheckWord>{};
        }
    } speller;
    control->setOwner(&speller);
    const auto words = control->callSpellCheckParagraphEvent(QStringLiteral("teh cat"));
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].wordStart, 1);
    EXPECT_EQ(words[0].wordEnd, 3);
    control->setOwner(&mouse);
}

// The menu key's menu is the author's look at the caret's place while typing: whatever its builder selected
// or moved for itself, closed without a choice it leaves the selection, the end that Shift keys move and the
// caret with the column Up and Down keep as the key found them. Chosen from, or brought up by a right click,
// it leaves what its builder and its choice made.
TEST_F(ContextMenu, TheMenuKeysMenuClosedWithoutAChoiceLeavesTheSelectionAndTheCaretAsTheKeyFoundThem) {
    const auto keyboard = QContextMenuEvent::Keyboard;
    const auto mouseButton = QContextMenuEvent::Mouse;
    const struct {
        const char* what;
        // Shift+Up instead of Up to reach the middle line's end, selecting back from the third line.
        bool selecting;
        QContextMenuEvent::Reason reason;
        bool offered;
        std::optional<int> pick;
        bool putBack;
    } cases[] = {
        {"the menu key, dismissed, a caret", false, keyboard, true, std::nullopt, true},
        {"the menu key, dismissed, a selection made upward", true, keyboard, true, std::nullopt, true},
        {"the menu key, nothing offered", true, keyboard, false, std::nullopt, true},
        {"the menu key, an item chosen", false, keyboard, true, 0, false},
        {"a right click, dismissed", false, mouseButton, true, std::nullopt, false},
        {"a right click, an item chosen", true, mouseButton, true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        openWith(QStringLiteral("abcdefghij\rabc\rabcdefghij"));
        // Up from the third line's eighth place to the short middle line: the caret stands at its end and
        // keeps the column it came from for the next Up or Down.
        doc().setInsertionPoint(2, 8, true);
        QTest::keyClick(control.get(), Qt::Key_Up, c.selecting ? Qt::ShiftModifier : Qt::NoModifier);
        const auto selectedBefore = selection();
        const auto caretBefore = caret();
        ASSERT_EQ(caretBefore, std::make_pair(1, 3));
        const FTDocument::MovingEndTag movingBefore = doc().getMovingEnd();
        // The builder selects the word before the caret, measuring the caret anew, as the spelling menu does.
        mouse.onConstructMenu = [this, &c](QMenu* base, int, int) {
            doc().setInsertionPoint(1, 3, true);
            doc().selectSegment(1, 0, 1, 3);
            if (c.offered)
                base->addAction(QStringLiteral("abd"));
            base->addAction(QStringLiteral("Look Up"));
            return c.offered;
        };
        scripted().pick = c.pick;
        const QPoint p = widgetPoint(QPoint(20, 20));
        QContextMenuEvent request(c.reason, p, control->mapToGlobal(p));
        QCoreApplication::sendEvent(control.get(), &request);
        EXPECT_EQ(scripted().menusShown, c.offered ? 1 : 0);
        EXPECT_EQ(mouse.count("ContextualMenuAction"), c.pick ? 1 : 0);
        EXPECT_EQ(doc().getText(), QStringLiteral("abcdefghij\rabc\rabcdefghij"));
        if (!c.putBack) {
            EXPECT_EQ(selection(), (Range{1, 0, 1, 3})) << "what the menu selected stays";
            continue;
        }
        EXPECT_EQ(selection(), selectedBefore);
        EXPECT_EQ(caret(), caretBefore);
        EXPECT_EQ(doc().getMovingEnd(), movingBefore);
        // The next key goes on from there: its column kept, the selection's far end held.
        QTest::keyClick(control.get(), Qt::Key_Up, c.selecting ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(caret(), std::make_pair(0, 8));
        EXPECT_EQ(selection(), c.selecting ? std::optional<Range>(Range{0, 8, 2, 8}) : std::nullopt);
    }
}
