// The Edit menu's glue: auto-enable while the control has the focus, enabling and titles, the
// handlers, undo and redo.

#include "CommandTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {

// An owner whose menu-enabling handler may disable Undo after the control enabled it.
class MenuOwner : public RecordingOwner {
public:
    // Both this flag and undoItem must be set before the handler touches the item. The pointer is
    // only borrowed from the test.
    bool disableUndo = false;
    QAction* undoItem = nullptr;
    // The log entry comes before the condition, so counting it gives the number of enabling passes
    // whether or not Undo was disabled.
    void EnableMenuItems(FormattedText&) override {
        log << QStringLiteral("EnableMenuItems");
        if (disableUndo && undoItem)
            undoItem->setEnabled(false);
    }
};

} // namespace

class EditMenuTest : public CommandTest {
protected:
    void SetUp() override {
        // The base set-up must run first, because the control is used further down.
        CommandTest::SetUp();
        // Every item starts with the setting on, so a test that wants a mixed state has to switch
        // one off before the control gets the focus.
        for (auto* item : {&undoItem, &redoItem, &cutItem, &copyItem, &pasteItem, &clearItem})
            item->setProperty("autoEnable", true);
        FTEditMenuItems items;
        items.undo = &undoItem;
        items.redo = &redoItem;
        items.cut = &cutItem;
        items.copy = &copyItem;
        items.paste = &pasteItem;
        items.clear = &clearItem;
        // The menu model keeps the setting; here a property of the item does.
        items.autoEnable = [](const QAction* item) { return item->property("autoEnable").toBool(); };
        items.setAutoEnable = [](QAction* item, bool on) { item->setProperty("autoEnable", on); };
        control->setEditMenuItems(items);
        // The clipboard is shared by the whole process. Text left by an earlier test would enable
        // Paste and break the expectations that have "-" in its place.
        QGuiApplication::clipboard()->clear();
    }

    // A menu-enabling pass: the items the control keeps start it disabled.
    void enablingPass() {
        // Starting from disabled means that an item found enabled afterwards was enabled by this
        // pass and not left over from the one before.
        for (QAction* item : all())
            item->setEnabled(false);
        control->callEnableMenuItems();
    }
    // "urxcpl": which of undo, redo, cut, copy, paste, clear are enabled, "-" for the others.
    QString enabled() {
        // The letters pair with all() by position, so both must keep the same order. With only
        // undo and copy enabled the result is "u--c--".
        const QString letters = QStringLiteral("urxcpl");
        const std::vector<QAction*> items = all();
        QString result;
        for (size_t i = 0; i < items.size(); ++i)
            result += items[i]->isEnabled() ? letters[static_cast<qsizetype>(i)] : QLatin1Char('-');
        return result;
    }
    std::vector<QAction*> all() {
        return {&undoItem, &redoItem, &cutItem, &copyItem, &pasteItem, &clearItem};
    }

    QAction undoItem{QStringLiteral("&Undo")};
    // The title has no "&" here, so finding "&Redo" later proves that the enabling pass wrote it.
    QAction redoItem{QStringLiteral("Redo")};
    QAction cutItem{QStringLiteral("Cu&t")};
    QAction copyItem{QStringLiteral("&Copy")};
    QAction pasteItem{QStringLiteral("&Paste")};
    QAction clearItem{QStringLiteral("&Delete")};
};

TEST_F(EditMenuTest, UndoAndRedoAreTitledAfterTheirSteps) {
    load(QStringLiteral("one two"));
    enablingPass();
    EXPECT_EQ(undoItem.text(), QStringLiteral("&Undo"));
    EXPECT_EQ(redoItem.text(), QStringLiteral("&Redo"));
    EXPECT_EQ(enabled(), QStringLiteral("------"));

    // A click without a selection is enough for the style change to work on a word. Cut, Copy and
    // Clear therefore stay disabled in the next expectation.
    click(0, 1);
    control->changeBoldStyle();
    enablingPass();
    EXPECT_EQ(undoItem.text(), QStringLiteral("&Undo Bold"));
    EXPECT_EQ(enabled(), QStringLiteral("u-----"));

    EXPECT_TRUE(control->_EditUndo_Action());
    enablingPass();
    EXPECT_EQ(undoItem.text(), QStringLiteral("&Undo"));
    EXPECT_EQ(redoItem.text(), QStringLiteral("&Redo Bold"));
    // The undone word is selected again.
    EXPECT_EQ(enabled(), QStringLiteral("-rxc-l"));

    // A step without a name: no trailing blank.
    undo().saveContent(QString(), at(0, 0), at(0, 1), doc().getXML(at(0, 0), at(0, 1)),
                       doc().getXML(at(0, 0), at(0, 1)));
    enablingPass();
    EXPECT_EQ(undoItem.text(), QStringLiteral("&Undo"));
    EXPECT_TRUE(undoItem.isEnabled());

    // An empty typing record waiting over a step does not hide it.
    undo().saveContent(QStringLiteral(" Paste "), at(0, 0), at(0, 1), doc().getXML(at(0, 0), at(0, 1)),
                       doc().getXML(at(0, 0), at(0, 1)));
    // Nothing is typed after the record is opened, so the title has to come from the step saved
    // just before.
    undo().startNewInsertion(at(0, 3));
    enablingPass();
    // "&Undo", a blank and " Paste " make "&Undo  Paste ". Trimming the whole removes only the
    // last blank and leaves two in the middle.
    EXPECT_EQ(undoItem.text(), QStringLiteral("&Undo  Paste")) << "the whole title is trimmed, not the name";
}

TEST_F(EditMenuTest, TheSelectionEnablesCutCopyAndClearAndTheClipboardPaste) {
    load(QStringLiteral("one two"));
    select(0, 0, 0, 3);
    enablingPass();
    EXPECT_EQ(enabled(), QStringLiteral("--xc-l"));

    QGuiApplication::clipboard()->setText(QStringLiteral("words"));
    enablingPass();
    EXPECT_EQ(enabled(), QStringLiteral("--xcpl"));

    // A file reference alone does not make Paste available.
    auto* files = new QMimeData;
    // The clipboard takes ownership of the data in setMimeData, so the test must not delete it.
    files->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/picture.png"))});
    QGuiApplication::clipboard()->setMimeData(files);
    enablingPass();
    EXPECT_FALSE(pasteItem.isEnabled());

    auto* fragment = new QMimeData;
    // No plain text goes with this format, so the format alone has to enable Paste.
    fragment->setData(QStringLiteral("application/x-quorvel-ftcx"), QByteArray("<x/>"));
    QGuiApplication::clipboard()->setMimeData(fragment);
    enablingPass();
    EXPECT_TRUE(pasteItem.isEnabled());
}

TEST_F(EditMenuTest, AReadOnlyControlEnablesOnlyCopy) {
    load(QStringLiteral("one two"));
    click(0, 1);
    control->changeBoldStyle();
    control->editUndoAction();
    // This leaves a step that could be undone, so a disabled Undo with a bare title comes from the
    // read-only state and not from an empty history.
    control->changeItalicStyle();
    select(0, 0, 0, 3);
    // With this selection and this text a writable control would also enable Cut, Paste and Clear.
    QGuiApplication::clipboard()->setText(QStringLiteral("words"));
    control->setReadOnly(true);
    enablingPass();
    EXPECT_EQ(enabled(), QStringLiteral("---c--"));
    EXPECT_EQ(undoItem.text(), QStringLiteral("&Undo"));
    EXPECT_EQ(redoItem.text(), QStringLiteral("&Redo"));

    const QString before = doc().getXML();
    // Clearing the log here makes the last check cover only the three handlers. They report true,
    // yet neither change the text nor notify the owner.
    owner.clearLog();
    EXPECT_TRUE(control->_EditUndo_Action());
    EXPECT_TRUE(control->_EditRedo_Action());
    EXPECT_TRUE(control->_EditClear_Action());
    EXPECT_EQ(doc().getXML(), before);
    EXPECT_TRUE(owner.log.isEmpty());
}

TEST_F(EditMenuTest, UndoWithNothingToUndoStillTellsTheOwner) {
    load(QStringLiteral("text"));
    control->editUndoAction();
    control->editRedoAction();
    // One notification for each call, although neither changed the text.
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 2);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("text")});
}

TEST_F(EditMenuTest, ClearDeletesTheSelectionAsOneStep) {
    load(QStringLiteral("keep gone keep"));
    // Characters 5 to 8 are "gone", since the end position is exclusive.
    doc().changeBoldStyle(at(0, 5), at(0, 9), true);
    // The selection runs one further than the bold, taking the blank after "gone", so exactly one
    // blank is left between the two words.
    select(0, 5, 0, 10);
    EXPECT_TRUE(control->_EditClear_Action());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("keep keep")});
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 1);
    EXPECT_FALSE(control->updatesInhibited());
    // An assertion that stops the test, because the undo below only makes sense if Clear is the
    // latest step.
    ASSERT_EQ(undo().getUndoName(), QStringLiteral("Clear"));
    control->editUndoAction();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("keep gone keep")});
    // Five plain, four bold and five plain characters: undo brings back the style along with the
    // text.
    EXPECT_EQ(boldMask(0), QStringLiteral(".....bbbb....."));
}

TEST_F(EditMenuTest, FocusSwitchesAutoEnableOffAndGivesTheSavedSettingsBack) {
    // One item differs from the rest, so switching everything on at the end would not pass for
    // restoring.
    cutItem.setProperty("autoEnable", false);
    control->Event_GotFocus();
    for (QAction* item : all())
        EXPECT_FALSE(item->property("autoEnable").toBool()) << item->text().toStdString();
    // Whatever changes in between, losing the focus puts back what there was.
    cutItem.setProperty("autoEnable", true);
    control->Event_LostFocus();
    EXPECT_TRUE(undoItem.property("autoEnable").toBool());
    EXPECT_FALSE(cutItem.property("autoEnable").toBool());
    EXPECT_TRUE(copyItem.property("autoEnable").toBool());
    EXPECT_TRUE(clearItem.property("autoEnable").toBool());
}

// Alt and a menu's letter give the menu bar the focus; the Edit items must still follow the control then,
// and the settings it saved must come back whole once the focus really goes elsewhere.
TEST_F(EditMenuTest, TheFocusGoingToTheMenusKeepsTheItemsWithTheControl) {
    cutItem.setProperty("autoEnable", false);
    control->Event_GotFocus();
    // The second round starts from what the first left behind. If coming back from a menu saved
    // the settings again, it would save them all as off, and Undo would fail the check at the end.
    for (const Qt::FocusReason toMenus : {Qt::MenuBarFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, toMenus);
        QCoreApplication::sendEvent(control.get(), &out);
        for (QAction* item : all())
            EXPECT_FALSE(item->property("autoEnable").toBool()) << item->text().toStdString();
        QFocusEvent back(QEvent::FocusIn, toMenus);
        QCoreApplication::sendEvent(control.get(), &back);
    }
    // This reason is not a menu, so here the saved settings must return.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(control.get(), &away);
    EXPECT_TRUE(undoItem.property("autoEnable").toBool());
    EXPECT_FALSE(cutItem.property("autoEnable").toBool());
    EXPECT_TRUE(copyItem.property("autoEnable").toBool());
}

TEST(EditMenuOwnerTest, TheOwnersEnablingHandlerHasTheLastWord) {
    FixedWidthMeasurer measurer;
    MenuOwner owner;
    FormattedText control;
    openLike(control, measurer, &owner);
    QAction undoItem(QStringLiteral("&Undo"));
    FTEditMenuItems items;
    // Only Undo is supplied, so the enabling pass also has to work without the other five items
    // and the auto-enable functions.
    items.undo = &undoItem;
    control.setEditMenuItems(items);
    control.setText(QStringLiteral("word"));
    control.selectAll();
    control.changeBoldStyle();

    undoItem.setEnabled(false);
    // The first pass runs with the owner's flag off and shows that the control itself enables
    // Undo. The disabled state after the second pass is then the owner's doing.
    control.callEnableMenuItems();
    EXPECT_TRUE(undoItem.isEnabled());
    owner.undoItem = &undoItem;
    owner.disableUndo = true;
    undoItem.setEnabled(false);
    control.callEnableMenuItems();
    EXPECT_FALSE(undoItem.isEnabled());
    // The owner changed only the enabled state, so the title set by the control remains.
    EXPECT_EQ(undoItem.text(), QStringLiteral("&Undo Bold"));
    EXPECT_EQ(owner.count(QStringLiteral("EnableMenuItems")), 2);
}
