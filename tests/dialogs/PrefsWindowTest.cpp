/*
 * Tests the preferences dialog on a live app object: what its controls show from the store, what
 * they write back, and when the values reach the open windows and the file. `open()` builds a
 * dialog on the fixture's app and `prefs()` reaches that app's store, so a test can store a value
 * before opening or read one after a click. Controls write to the store as they change, but
 * document windows take the values only when the dialog is saved or closed. A closed dialog
 * discards itself, which is why several tests release their pointer before flushing deletions.
 */
#include "support/AppTestSupport.h"

#include "app/AppPrefs.h"
#include "dialogs/PrefsWindow.h"
#include "prefs/point.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>
#include <QTest>

using namespace app_test;

namespace {

class PrefsDialog : public AppTest {
protected:
    // `open()` and `prefs()` both dereference `app`, so it has to exist before a test body starts.
    void SetUp() override { makeApp(); }
    std::unique_ptr<PrefsWindow> open() { return std::make_unique<PrefsWindow>(*app); }
    prefsClass& prefs() { return *app->prefs; }
    // The family the editor shows a font that is not installed in.
    static QString fixedWidthFamily() {
        // QFontInfo gives the family that is really used, where the system font may carry only an
        // alias that the list of installed families lacks.
        return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    }
};

TEST_F(PrefsDialog, IsAFixedDialogOfTheGivenSizeWithItsControls) {
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(dialog->size(), QSize(600, 400));
    // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(dialog->pbSave->isDefault());
    EXPECT_EQ(dialog->pbSave->text(), QStringLiteral("Save"));
    // Tab reaches the size button; a click takes no focus.
    EXPECT_EQ(dialog->bbSetDefaultSize->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(dialog->pbSave->geometry(), QRect(455, 360, 120, 20));
    // The pop-up's own position is relative to its parent, so it is mapped to the dialog's
    // coordinates before the comparison.
    EXPECT_EQ(dialog->pmFont->mapTo(dialog.get(), QPoint(0, 0)), QPoint(84, 44));
    EXPECT_EQ(dialog->cbLiveWordCount->mapTo(dialog.get(), QPoint(0, 0)), QPoint(34, 141));
    // Only the group's caption is bold.
    EXPECT_TRUE(dialog->cbLiveWordCount->parentWidget()->font().bold());
    // Widgets inherit their parent's font, so the bold caption would spread to these controls
    // unless each is given a plain weight.
    for (QWidget* control :
         {static_cast<QWidget*>(dialog->cbLiveWordCount), static_cast<QWidget*>(dialog->pmFont),
          static_cast<QWidget*>(dialog->bbSetDefaultSize)})
        EXPECT_FALSE(control->font().bold());

    // Tab goes size, font, the three editor boxes, the size button, Save, then the two launch options.
    const QList<QWidget*> order = {dialog->pmSize,
                                   dialog->pmFont,
                                   dialog->cbUseColorSyntaxing,
                                   dialog->cbShowInvisibles,
                                   dialog->cbLiveWordCount,
                                   dialog->bbSetDefaultSize,
                                   dialog->pbSave,
                                   dialog->cbCheckForUpdates,
                                   dialog->cbOpenBlankOnLaunch};
    // Steps along the focus chain past widgets that Tab does not stop at. The chain is a ring, so
    // coming back to `from` ends the search. Only the focus policy is looked at, which is why the
    // size button is found here although it is disabled while no document is open.
    const auto nextByTab = [](QWidget* from) {
        QWidget* next = from->nextInFocusChain();
        while (next != from && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        return next;
    };
    // Nine controls give eight neighbouring pairs; the step from the last one back to the first is
    // not checked.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        EXPECT_EQ(nextByTab(order.at(i)), order.at(i + 1)) << i;
}

TEST_F(PrefsDialog, TheSizePopUpListsNineToThirtyAndShowsTheStoredSize) {
    // The list runs from 9 to 30, which makes 30 - 9 + 1 = 22 entries. A stored size outside it
    // shows the first entry and not the nearest one, so 31 shows 9.
    const std::pair<qint32, const char*> cases[] = {{14, "14"}, {30, "30"}, {9, "9"},
                                                    {8, "9"},   {31, "9"},  {0, "9"}};
    for (const auto& [stored, shown] : cases) {
        // Stored before the dialog is built, because the pop-up takes its selection from the store
        // as it opens.
        prefs().setInteger(QStringLiteral("textsize"), stored);
        auto dialog = open();
        ASSERT_EQ(dialog->pmSize->count(), 22);
        EXPECT_EQ(dialog->pmSize->itemText(0), QStringLiteral("9"));
        EXPECT_EQ(dialog->pmSize->itemText(21), QStringLiteral("30"));
        EXPECT_EQ(dialog->pmSize->currentText(), QString::fromLatin1(shown)) << stored;
    }
}

TEST_F(PrefsDialog, TheFontPopUpListsTheInstalledFontsAndFindsTheStoredOneInAnyCase) {
    const QStringList families = QFontDatabase::families();
    ASSERT_GE(families.size(), 2);
    // The second family is used because a pop-up that ignored the stored name could show the first
    // one by chance.
    const QString wanted = families.at(1);
    prefs().setString(QStringLiteral("textfont"), wanted.toLower());
    auto dialog = open();
    ASSERT_EQ(dialog->pmFont->count(), families.size());
    EXPECT_EQ(dialog->pmFont->currentText(), wanted);
}

// The pop-up shows the font the editor really uses; the stored name stays until the author picks a font.
TEST_F(PrefsDialog, AFontThatIsNotInstalledShowsAsTheFixedWidthFontTheEditorUses) {
    ASSERT_TRUE(QFontDatabase::families().contains(fixedWidthFamily()));
    for (const QString& stored : {QStringLiteral("No Such Font At All"), QStringLiteral("Monaco")}) {
        // A name that is installed on this machine would be shown as itself, so it cannot test the
        // fallback.
        if (QFontDatabase::families().contains(stored, Qt::CaseInsensitive))
            continue;
        SCOPED_TRACE(stored.toStdString());
        prefs().setString(QStringLiteral("textfont"), stored);
        auto dialog = open();
        EXPECT_EQ(dialog->pmFont->currentText(), fixedWidthFamily());
        dialog->pbSave->click();
        EXPECT_EQ(prefs().getString(QStringLiteral("textfont"), QString()), stored);
    }
}

TEST_F(PrefsDialog, AnEmptyStoreShowsTheProgramsDefaultsAndOpeningWritesNothing) {
    auto dialog = open();
    // Compared with the declared defaults and not with literals, so changing a default does not
    // break this test.
    EXPECT_EQ(dialog->cbShowInvisibles->isChecked(), AppPrefs::showInvisibles.defaultValue);
    EXPECT_EQ(dialog->cbUseColorSyntaxing->isChecked(), AppPrefs::useColorSyntaxing.defaultValue);
    EXPECT_EQ(dialog->cbLiveWordCount->isChecked(), AppPrefs::liveWordCount.defaultValue);
    EXPECT_EQ(dialog->cbCheckForUpdates->isChecked(), AppPrefs::checkForUpdatesOnLaunch.defaultValue);
    EXPECT_EQ(dialog->cbOpenBlankOnLaunch->isChecked(), AppPrefs::openBlankDocumentOnLaunch.defaultValue);
    EXPECT_EQ(dialog->pmSize->currentText(), QStringLiteral("14"));
    // The default font depends on the machine: Monaco where it is installed, in whatever case the
    // system spells it, and the fixed-width family elsewhere.
    if (QFontDatabase::families().contains(QStringLiteral("Monaco"), Qt::CaseInsensitive)) {
        EXPECT_EQ(dialog->pmFont->currentText().toLower(), QStringLiteral("monaco"));
    } else {
        EXPECT_EQ(dialog->pmFont->currentText(), fixedWidthFamily());
    }
    // Showing a default or a substitute font must not store it, so the list of stored preferences
    // stays empty.
    EXPECT_TRUE(prefs().getPrefList().isEmpty());
}

TEST_F(PrefsDialog, EachControlWritesItsValueAsItChanges) {
    auto dialog = open();
    // The keys are spelled out here, so a control that starts writing under another name fails the
    // test.
    const std::pair<QCheckBox*, const char*> boxes[] = {
        {dialog->cbUseColorSyntaxing, "usecolorsyntaxing"},
        {dialog->cbShowInvisibles, "showinvisibles"},
        {dialog->cbLiveWordCount, "livewordcount"},
        {dialog->cbCheckForUpdates, "checkforupdatesonlaunch"},
        {dialog->cbOpenBlankOnLaunch, "openblankdocumentonlaunch"},
    };
    for (const auto& [box, key] : boxes) {
        const bool before = box->isChecked();
        box->click();
        // The fallback passed is the opposite of the value expected, so a key that was never
        // written cannot pass. If the box starts checked, the fallback is true and false is
        // expected; the second click is tested the other way round.
        EXPECT_EQ(prefs().getBoolean(QString::fromLatin1(key), before), !before) << key;
        box->click();
        EXPECT_EQ(prefs().getBoolean(QString::fromLatin1(key), !before), before) << key;
    }

    // Save is not clicked in this test, so the selection change alone has to write the value.
    dialog->pmSize->setCurrentIndex(dialog->pmSize->findText(QStringLiteral("18")));
    EXPECT_EQ(prefs().getInteger(QStringLiteral("textsize"), 0), 18);
    const QString family = dialog->pmFont->itemText(dialog->pmFont->count() - 1);
    dialog->pmFont->setCurrentIndex(dialog->pmFont->count() - 1);
    EXPECT_EQ(prefs().getString(QStringLiteral("textfont"), QString()), family);
}

TEST_F(PrefsDialog, TheDefaultSizeComesFromTheFrontWindowAndNeedsOne) {
    auto alone = open();
    EXPECT_FALSE(alone->bbSetDefaultSize->isEnabled());
    docWindow* back = app->NewDocument();
    back->resize(640, 480);
    EXPECT_FALSE(alone->bbSetDefaultSize->isEnabled()); // decided once, as the dialog opens

    // Created last, this is the front window, and its size differs from the other's so that the
    // stored point shows which one was read.
    docWindow* front = app->NewDocument();
    front->resize(700, 500);
    // A new dialog is needed, as the first one keeps the disabled button it opened with.
    auto dialog = open();
    ASSERT_TRUE(dialog->bbSetDefaultSize->isEnabled());
    dialog->bbSetDefaultSize->click();
    const std::shared_ptr<point> stored = prefs().getPoint(QStringLiteral("defaultwindowsize"), nullptr);
    ASSERT_NE(stored, nullptr);
    // The point holds a size: x is the width and y the height.
    EXPECT_EQ(stored->x, 700);
    EXPECT_EQ(stored->y, 500);
    // Setting the default leaves open windows as they are; only the next new document takes the
    // stored size.
    EXPECT_EQ(back->size(), QSize(640, 480));
    EXPECT_EQ(app->NewDocument()->size(), QSize(700, 500));
}

TEST_F(PrefsDialog, TheDefaultSizeIsSetFromTheKeyboard) {
    docWindow* front = app->NewDocument();
    front->resize(720, 510);
    auto dialog = open();
    dialog->show();
    // Keyboard focus belongs to the active window, so without this the check on the focus widget
    // below could not hold.
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->cbLiveWordCount->setFocus();
    // The size button follows the word count box in the Tab order, and it is enabled here because
    // a document was open before the dialog.
    QTest::keyClick(dialog->cbLiveWordCount, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog->bbSetDefaultSize);
    QTest::keyClick(dialog->bbSetDefaultSize, Qt::Key_Space);
    const std::shared_ptr<point> stored = prefs().getPoint(QStringLiteral("defaultwindowsize"), nullptr);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->x, 720);
    EXPECT_EQ(stored->y, 510);
    EXPECT_TRUE(dialog->isVisible()); // Space on the button is no Save
}

TEST_F(PrefsDialog, SaveAppliesThePreferencesToEveryOpenWindowAndCloses) {
    docWindow* first = app->NewDocument();
    docWindow* second = app->NewDocument();
    auto dialog = open();
    dialog->show();
    dialog->pmSize->setCurrentIndex(dialog->pmSize->findText(QStringLiteral("18")));
    const QString family = dialog->pmFont->itemText(1);
    dialog->pmFont->setCurrentIndex(1);
    // Set to the opposite of the default, so that a window which never received the value would be
    // noticed.
    dialog->cbShowInvisibles->setChecked(!AppPrefs::showInvisibles.defaultValue);
    dialog->cbUseColorSyntaxing->setChecked(false);
    // Nothing reaches the windows before Save.
    EXPECT_EQ(first->editorPreferences().textSize, 14);

    dialog->pbSave->click();
    for (docWindow* window : {first, second}) {
        EXPECT_EQ(window->editorPreferences().textSize, 18);
        EXPECT_EQ(window->editorPreferences().textFont, family);
        EXPECT_EQ(window->editorPreferences().showInvisibles, !AppPrefs::showInvisibles.defaultValue);
        EXPECT_FALSE(window->editorPreferences().useColorSyntaxing);
    }
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    dialog.release(); // it discards itself
    // Carries out the dialog's own deletion now. The pointer had to give up ownership first, or
    // the dialog would be deleted a second time.
    flushDeletions();

    // The next dialog shows what was chosen.
    auto again = open();
    EXPECT_EQ(again->pmSize->currentText(), QStringLiteral("18"));
    EXPECT_EQ(again->pmFont->currentText(), family);
    EXPECT_FALSE(again->cbUseColorSyntaxing->isChecked());
}

TEST_F(PrefsDialog, ClosingTheDialogAnyOtherWayAlsoApplies) {
    docWindow* window = app->NewDocument();
    auto dialog = open();
    dialog->show();
    dialog->pmSize->setCurrentIndex(dialog->pmSize->findText(QStringLiteral("22")));
    // Escape does not cancel anything: the size was stored when it was picked, and closing passes
    // it on to the window.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(window->editorPreferences().textSize, 22);
    dialog.release();
    flushDeletions();
}

// What the author saved in the dialog is in the preferences file at once, not only at the quit: a crash
// afterwards keeps it. The preferences file is what the next start reads.
TEST_F(PrefsDialog, SavingOrClosingTheDialogWritesThePreferencesFileAtOnce) {
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Save");
        // Each round uses its own size, so the Escape round cannot pass on what the Save round
        // left in the file.
        const qint32 size = byEscape ? 22 : 18;
        auto dialog = open();
        dialog->show();
        dialog->pmSize->setCurrentIndex(dialog->pmSize->findText(QString::number(size)));
        if (byEscape)
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            dialog->pbSave->click();
        dialog.release(); // it discards itself
        flushDeletions();
        // Reads through a separate object, since the app's own store would hold the new size even
        // if nothing had been written to the file.
        const std::unique_ptr<prefsClass> stored = storedPrefs();
        ASSERT_NE(stored, nullptr);
        // The fallback 0 matches neither size, so a missing key fails the test.
        EXPECT_EQ(stored->getInteger(QStringLiteral("textsize"), 0), size);
    }
}

} // namespace
