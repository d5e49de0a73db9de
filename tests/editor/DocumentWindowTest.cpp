// The document window around its editor: the strip, the panel and how they follow the window's size, the
// enabling of its items from the editor's caret and selection, the contents-changed flag, the preferences
// reaching the editor, and the switch between the editor and the preview.

#include "WindowTestSupport.h"

#include "ConverterTestSupport.h"
#include "app/AppPrefs.h"
#include "app/vorlLibrary.h"
#include "control/FTScrollbar.h"
#include "editor/LiveWordCount.h"
#include "editor/MarkdownPreview.h"
#include "editor/myLabelClass.h"
#include "engine/items/FTStyleRun.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>
#include <QWindow>

using namespace window_test;

namespace {

class DocumentWindow : public WindowTest {
protected:
    bool enabled(const char* name, qint32 index = -1) {
        app->runEnablingPass();
        QAction* item = index < 0 ? app->menus().item(QString::fromLatin1(name))
                                  : app->menus().item(QString::fromLatin1(name), index);
        return item && item->isEnabled();
    }
    // Keys typed into the editor, which go into its undo history as an author's keys do.
    static void typeKeys(docWindow* window, const QString& text) { QTest::keyClicks(window->ftcArea, text); }
    // Runs the handler that the window's editor binds to the Edit item.
    bool runEditItem(docWindow* window, const char* item) {
        const MenuBar1::Handler* handler = app->menus().handler(window->ftcArea, QString::fromLatin1(item));
        return handler && (*handler)(-1);
    }
};

TEST_F(DocumentWindow, TheStripKeepsToItsEdgesAndTheEditorFillsTheRest) {
    docWindow* window = app->NewDocument();
    int frame = -1;
    for (const QSize size : {QSize(600, 400), QSize(500, 350), QSize(1100, 800)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        QCoreApplication::processEvents();
        const QRect area = window->centralWidget()->rect();
        EXPECT_EQ(window->bbEditPreview->geometry(), QRect(13, 5, 150, 22));
        EXPECT_EQ(window->bbHeading->geometry(), QRect(area.width() - 36, 6, 30, 20));
        // The status label keeps to the right edge and shows its two lines whole above the separator.
        const QRect status = window->status->geometry();
        EXPECT_EQ(status.right(), area.width() - 55);
        EXPECT_EQ(status.width(), 205);
        EXPECT_GE(status.height(), 2 * QFontMetrics(myLabelClass::labelFont()).height());
        EXPECT_GE(status.top(), 0);
        EXPECT_LE(status.bottom(), 33);
        EXPECT_EQ(window->Separator1->geometry(), QRect(0, 33, area.width(), 4));
        EXPECT_EQ(window->ppMode->geometry(), QRect(0, 36, area.width(), area.height() - 36));
        EXPECT_EQ(window->ftcArea->size(), window->ppMode->size());
        // The editor's display follows its size once the resize is through.
        const int around = window->ftcArea->width() - window->ftcArea->getDisplayWidth();
        if (frame >= 0) {
            EXPECT_EQ(around, frame);
        }
        frame = around;
    }
    EXPECT_EQ(window->minimumSize(), QSize(500, 350));
    EXPECT_EQ(window->bbEditPreview->text(), QStringLiteral("Switch to Preview"));
    EXPECT_EQ(window->bbHeading->text(), QStringLiteral("#"));
    EXPECT_EQ(window->bbEditPreview->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(window->bbHeading->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(window->ppMode->currentIndex(), 0);
    EXPECT_TRUE(window->sbVert->parentWidget() == window->ftcArea);
    EXPECT_FALSE(window->sbHorz->isVisible());
}

// Text is broken into lines at the editor's width: a file's window must have it before the text goes in,
// or a large file is composed twice, once at a placeholder width.
TEST_F(DocumentWindow, AFileIsLaidOutAtTheWindowsWidthBeforeTheWindowShows) {
    auto* window = new docWindow();
    window->resize(900, 500);
    window->setDocumentText(QStringLiteral("text"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->ftcArea->width(), 900);
    EXPECT_GT(window->ftcArea->getDisplayWidth(), 850);
    window->setContentsChanged(false);
    window->close();
}

TEST_F(DocumentWindow, TheEditorOpensInEditViewWithThePreferencesApplied) {
    app->prefs->setInteger(QStringLiteral("textsize"), 17);
    app->prefs->setBoolean(QStringLiteral("showinvisibles"), false);
    docWindow* window = openFile(QStringLiteral("doc.md"), "# Head\nbody");
    ftcMarkdown& editor = *window->ftcArea;
    EXPECT_TRUE(editor.isInitialized());
    EXPECT_TRUE(editor.isEditViewMode());
    EXPECT_EQ(editor.DefaultFontSize(), 17);
    EXPECT_FALSE(editor.ShowInvisibles());
    EXPECT_EQ(editor.getVScrollbar(), window->sbVert);
    EXPECT_EQ(editor.getHScrollbar(), window->sbHorz);
    EXPECT_EQ(editor.BackgroundColor(), QColor(0xA0, 0xAD, 0xCD));

    // Applying the preferences again rebuilds the text in the new size and keeps the caret.
    doc(window).setInsertionPoint(1, 2, true);
    app->prefs->setInteger(QStringLiteral("textsize"), 20);
    app->updateAllDocuments();
    EXPECT_EQ(editor.DefaultFontSize(), 20);
    EXPECT_EQ(paragraphs(window), (QStringList{QStringLiteral("# Head"), QStringLiteral("body")}));
    EXPECT_EQ(doc(window).getInsertionOffset().paragraph, 1);
    EXPECT_EQ(doc(window).getInsertionOffset().offset, 2);
    EXPECT_FALSE(window->contentsChanged());
}

TEST_F(DocumentWindow, ItemsFollowTheEditorsCaretAndSelection) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "first line\nsecond");
    FTDocument& document = doc(window);
    EXPECT_TRUE(enabled("TemplatesItem", 0));
    EXPECT_TRUE(enabled("TemplatesItem", 1));
    EXPECT_FALSE(enabled("FormatBold"));
    EXPECT_TRUE(enabled("FileSave"));
    EXPECT_TRUE(enabled("FileSaveAs"));

    document.setInsertionPoint(0, 1, true);
    EXPECT_FALSE(enabled("TemplatesItem", 0));
    EXPECT_FALSE(enabled("TemplatesItem", 1));

    document.selectSegment(1, 0, 1, 1);
    for (const char* name : {"FormatBold", "FormatItalic", "FormatCodeinline", "FormatBullet",
                             "FormatNumberedBullet", "InsertConvertTabbedTable"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(enabled(name));
    }
    document.deselectAll();
    EXPECT_FALSE(enabled("FormatBold"));
}

TEST_F(DocumentWindow, EditItemsWorkOnTheEditorThatHasTheFocus) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "one\ntwo");
    window->activateWindow();
    window->ftcArea->setFocus();
    QCoreApplication::processEvents();
    if (QApplication::focusWidget() != window->ftcArea)
        GTEST_SKIP() << "this platform gives no keyboard focus";
    EXPECT_FALSE(enabled("EditCopy"));
    EXPECT_TRUE(enabled("EditSelectAll"));
    app->menus().item(QStringLiteral("EditSelectAll"))->trigger();
    EXPECT_TRUE(enabled("EditCopy"));
    EXPECT_TRUE(enabled("EditCut"));
    ASSERT_TRUE(doc(window).isSelected());
    FTInsertionOffset start(&doc(window));
    FTInsertionOffset end(&doc(window));
    doc(window).getSelectionRange(start, end);
    EXPECT_EQ(doc(window).getText(start, end), QStringLiteral("one\rtwo"));
}

TEST_F(DocumentWindow, OnlyReportedEditsMarkTheWindowChanged) {
    docWindow* fresh = app->NewDocument();
    EXPECT_FALSE(fresh->contentsChanged());
    docWindow* opened = openFile(QStringLiteral("doc.md"), "text");
    EXPECT_FALSE(opened->contentsChanged());
    EXPECT_EQ(opened->documentText(), QStringLiteral("text"));

    doc(opened).selectSegment(0, 0, 0, 2);
    EXPECT_FALSE(opened->contentsChanged());
    type(opened, QStringLiteral("n"));
    EXPECT_TRUE(opened->contentsChanged());
    EXPECT_EQ(opened->documentText(), QStringLiteral("nxt"));
}

// The title bar shows the desktop's mark while the file does not hold the text: after an edit, until a save,
// or until undo or redo bring back the text the file holds.
TEST_F(DocumentWindow, TheTitleMarksUnsavedChangesUntilTheTextIsTheFilesAgain) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "text");
    window->show();
    ASSERT_NE(window->windowHandle(), nullptr);
    const struct {
        const char* step;
        std::function<void()> act;
        const char* text;
        bool marked;
    } steps[] = {
        {"opened", [] {}, "text", false},
        {"typed", [&] { typeKeys(window, QStringLiteral("ab")); }, "abtext", true},
        {"undone", [&] { runEditItem(window, "EditUndo"); }, "text", false},
        {"redone", [&] { runEditItem(window, "EditRedo"); }, "abtext", true},
        {"saved", [&] { window->FileSave(); }, "abtext", false},
        {"undone after the save", [&] { runEditItem(window, "EditUndo"); }, "text", true},
        {"redone to the saved text", [&] { runEditItem(window, "EditRedo"); }, "abtext", false},
        // The saved text is a step of its own: keys typed on from it, after a redo too, go without it.
        {"typed on", [&] { typeKeys(window, QStringLiteral("c")); }, "abctext", true},
        {"undone to the saved text", [&] { runEditItem(window, "EditUndo"); }, "abtext", false},
        {"undone past the saved text", [&] { runEditItem(window, "EditUndo"); }, "text", true},
        {"marked unchanged as an open does", [&] { window->setContentsChanged(false); }, "text", false},
        {"marked changed as an open that changed the text does", [&] { window->setContentsChanged(true); },
         "text", true},
        {"typed and undone after that",
         [&] {
             typeKeys(window, QStringLiteral("d"));
             runEditItem(window, "EditUndo");
         },
         "text", true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.act();
        EXPECT_EQ(window->documentText(), QString::fromLatin1(step.text));
        EXPECT_EQ(window->contentsChanged(), step.marked);
        EXPECT_EQ(window->isWindowModified(), step.marked);
        EXPECT_EQ(window->windowHandle()->title(),
                  step.marked ? QStringLiteral("doc.md*") : QStringLiteral("doc.md"));
        // The name the program works with carries no mark.
        EXPECT_EQ(window->documentTitle(), QStringLiteral("doc.md"));
    }
}

// Each change of the mark sets the window system's title, a request to the display server: keys typed on a
// window already marked changed leave the mark, and the title, alone.
TEST_F(DocumentWindow, KeysTypedOnAChangedWindowLeaveTheMarkAlone) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "text");
    window->show();
    struct MarkChanges : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::ModifiedChange)
                ++count;
            return false;
        }
    } marks;
    window->installEventFilter(&marks);
    typeKeys(window, QStringLiteral("abc"));
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(marks.count, 1);
    runEditItem(window, "EditUndo");
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(marks.count, 2);
    window->removeEventFilter(&marks);
}

// A name that holds the mark's place holder itself shows it, and comes back, as it is.
TEST_F(DocumentWindow, ANameThatLooksLikeTheMarkStaysAsItIs) {
    docWindow* window = openFile(QStringLiteral("odd[*]name[*].md"), "text");
    window->show();
    EXPECT_EQ(window->documentTitle(), QStringLiteral("odd[*]name[*].md"));
    EXPECT_EQ(window->windowHandle()->title(), QStringLiteral("odd[*]name[*].md"));
    window->setContentsChanged(true);
    EXPECT_EQ(window->windowHandle()->title(), QStringLiteral("odd[*]name[*].md*"));
    window->setContentsChanged(false);
}

// File > Close (Ctrl+W) closes the front window as its close box does: a changed one asks first.
TEST_F(DocumentWindow, FileCloseClosesTheFrontWindowAfterTheCloseQuestion) {
    QAction* item = app->menus().item(QStringLiteral("FileClose"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)));
    const struct {
        const char* name;
        bool edited;
        int answer;
        bool closes;
        QByteArray fileAfter;
    } cases[] = {
        {"unchanged", false, -1, true, "old"},
        {"Save", true, 0, true, "new old"},
        {"Don't Save", true, 1, true, "old"},
        {"Cancel", true, 2, false, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        docWindow* window = openFile(QStringLiteral("doc.md"), "old");
        const QString path = window->theFile;
        if (c.edited)
            typeKeys(window, QStringLiteral("new "));
        ASSERT_EQ(app->getFrontmostWindow(), window);
        EXPECT_TRUE(enabled("FileClose"));
        answering.shown.clear();
        if (c.answer >= 0)
            answering.answers = {c.answer};
        QPointer<docWindow> guard(window);
        item->trigger();
        flushDeletions();
        EXPECT_EQ(answering.shown.size(), c.edited ? 1 : 0);
        if (!answering.shown.isEmpty()) {
            EXPECT_EQ(answering.shown.front().message,
                      QStringLiteral("Do you want to save changes to \"doc.md\" before closing?"));
        }
        EXPECT_EQ(bool(guard), !c.closes);
        EXPECT_EQ(bytesOf(path), c.fileAfter);
        if (guard) {
            EXPECT_EQ(guard->documentText(), QStringLiteral("new old"));
            guard->setContentsChanged(false);
            guard->close();
            flushDeletions();
        }
    }
}

// A stored font that is not installed (the default "Monaco" on most systems) gives way to the desktop's
// fixed-width font; the stored name stays.
TEST_F(DocumentWindow, TheEditorUsesTheFixedWidthFontForAFontThatIsNotInstalled) {
    const QString fixed = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    const QString installed = QFontDatabase::families().value(1);
    ASSERT_FALSE(installed.isEmpty());
    const struct {
        QString stored;
        QString used;
    } cases[] = {
        {QStringLiteral("No Such Font At All"), fixed},
        {installed.toLower(), installed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        app->prefs->setString(QStringLiteral("textfont"), c.stored);
        docWindow* window = openFile(QStringLiteral("doc.md"), "text");
        EXPECT_EQ(window->ftcArea->DefaultFont(), c.used);
        EXPECT_EQ(window->editorPreferences().textFont, c.stored);
        EXPECT_EQ(app->prefs->getString(QStringLiteral("textfont"), QString()), c.stored);
        window->close();
        flushDeletions();
    }
}

TEST_F(DocumentWindow, ThePreviewShowsTheTextOfTheMomentAndSwitchingBackChangesNothing) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "# Heading\n\nSome *text*.");
    window->show();
    doc(window).selectSegment(2, 0, 2, 4);
    EXPECT_EQ(window->hvPreview, nullptr);

    window->bbEditPreview->click();
    EXPECT_FALSE(window->bbHeading->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return window->ppMode->currentIndex() == 1; }));
    ASSERT_NE(window->hvPreview, nullptr);
    EXPECT_EQ(window->ppMode->currentWidget(), window->hvPreview->parentWidget());
    EXPECT_EQ(window->bbEditPreview->text(), QStringLiteral("Switch to Edit"));
    const MarkdownPreview* preview = window->findChild<MarkdownPreview*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->page().contains(QStringLiteral("<em>text</em>"))) << preview->page().toStdString();

    window->bbEditPreview->click();
    EXPECT_EQ(window->ppMode->currentIndex(), 0);
    EXPECT_TRUE(window->bbHeading->isEnabled());
    EXPECT_EQ(window->bbEditPreview->text(), QStringLiteral("Switch to Preview"));
    EXPECT_EQ(window->documentText(), QStringLiteral("# Heading\n\nSome *text*."));
    EXPECT_EQ(doc(window).getSelectionLength(), 4);
    EXPECT_FALSE(window->contentsChanged());
}

// The strip's buttons take no focus and Tab indents in the text: the window's keys do their work, from the
// editor and from the preview, and their tooltips name them.
TEST_F(DocumentWindow, KeysSwitchToThePreviewAndBackAndTheirTooltipsNameThem) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "# Heading\n\nSome *text*.");
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->ftcArea->setFocus();
    EXPECT_EQ(window->bbEditPreview->toolTip(), QStringLiteral("Switch to Preview (Ctrl+Shift+P)"));
    EXPECT_EQ(window->bbHeading->toolTip(), QStringLiteral("Headings (Ctrl+Shift+H)"));

    QTest::keyClick(window->ftcArea, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return window->ppMode->currentIndex() == 1; }));
    EXPECT_EQ(window->bbEditPreview->text(), QStringLiteral("Switch to Edit"));
    EXPECT_EQ(window->bbEditPreview->toolTip(), QStringLiteral("Switch to Edit (Ctrl+Shift+P)"));
    EXPECT_FALSE(window->bbHeading->isEnabled());

    // The preview's view has the focus now, as a click into it gives it.
    QWidget* page = window->hvPreview->focusProxy() ? window->hvPreview->focusProxy() : window->hvPreview;
    page->setFocus();
    QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return window->ppMode->currentIndex() == 0; }));
    EXPECT_EQ(window->bbEditPreview->text(), QStringLiteral("Switch to Preview"));
    EXPECT_EQ(window->documentText(), QStringLiteral("# Heading\n\nSome *text*."));
    EXPECT_FALSE(window->contentsChanged());
}

TEST_F(DocumentWindow, AKeyOpensTheHeadingsUnderTheButtonReadyForTheArrows) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "# One\n\ntext\n\n## Two\n\nmore");
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->ftcArea->setFocus();

    QPoint menuAt;
    QString chosenFirst;
    bool seen = false;
    QTimer looker;
    looker.setInterval(10);
    QObject::connect(&looker, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || !menu->activeAction())
            return;
        looker.stop();
        seen = true;
        menuAt = menu->geometry().topRight();
        chosenFirst = menu->activeAction()->text();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    looker.start();
    QTest::keyClick(window->ftcArea, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return seen && !QApplication::activePopupWidget(); }, 5000));
    EXPECT_EQ(QString(chosenFirst).remove(u'&'), QStringLiteral("# One"));
    // Under the button, its right edge with the button's.
    const QPoint under = window->bbHeading->mapToGlobal(QPoint(window->bbHeading->width() - 1, 0)) +
                         QPoint(0, window->bbHeading->height());
    EXPECT_EQ(menuAt, under);
    // Down and Return chose the second heading.
    ASSERT_TRUE(doc(window).isSelected());
    FTInsertionOffset start(&doc(window));
    FTInsertionOffset end(&doc(window));
    doc(window).getSelectionRange(start, end);
    EXPECT_EQ(doc(window).getText(start, end), QStringLiteral("## Two"));
    EXPECT_FALSE(window->contentsChanged());
}

TEST_F(DocumentWindow, TheStatusLabelCountsAsTheTextAndSelectionChange) {
    app->prefs->setBoolean(QStringLiteral("livewordcount"), true);
    docWindow* window = openFile(QStringLiteral("doc.md"), "one two\nthree");
    const auto status = [&] { return window->status->getText(); };
    const QString lineEnd = vorlLibrary::platformLineEnding();
    EXPECT_EQ(status(),
              QStringLiteral("Chars\tWords\tParas\tPages") + lineEnd + QStringLiteral("13\t3\t2\t1"));

    type(window, QStringLiteral("four "));
    EXPECT_EQ(status(),
              QStringLiteral("Chars\tWords\tParas\tPages") + lineEnd + QStringLiteral("18\t4\t2\t1"));

    doc(window).selectSegment(0, 0, 0, 4);
    EXPECT_EQ(status(),
              QStringLiteral("\tChars\tWords\tParas\tPages") + lineEnd + QStringLiteral("(\t4\t1\t1\t1\t)"));

    // While the application suspends counting, and with live count off, the label is empty.
    app->dontCountWords = true;
    type(window, QStringLiteral("x"));
    EXPECT_EQ(status(), QString());
    app->dontCountWords = false;
    app->prefs->setBoolean(QStringLiteral("livewordcount"), false);
    type(window, QStringLiteral("y"));
    EXPECT_EQ(status(), QString());
    EXPECT_EQ(docWindow::guesstimatePages(QStringLiteral("[Figure 1] [Figure 2]"), 1000), 3);
}

TEST_F(DocumentWindow, EditorChangesHeldAreAnsweredOnceTheLastHoldEnds) {
    app->prefs->setBoolean(QStringLiteral("livewordcount"), true);
    docWindow* window = openFile(QStringLiteral("doc.md"), "one two\nthree");
    const auto status = [&] { return window->status->getText(); };
    const QString counted = status();
    QAction* bold = app->menus().item(QStringLiteral("FormatBold"));
    app->runEnablingPass();
    ASSERT_FALSE(bold->isEnabled());
    {
        const docWindow::EditorChangesHeld outer(*window);
        {
            const docWindow::EditorChangesHeld inner(*window);
            type(window, QStringLiteral("four "));
            doc(window).selectSegment(0, 0, 0, 4);
            // The window still knows it changed.
            EXPECT_TRUE(window->contentsChanged());
        }
        EXPECT_EQ(status(), counted);
        EXPECT_FALSE(bold->isEnabled());
    }
    const QString lineEnd = vorlLibrary::platformLineEnding();
    EXPECT_EQ(status(),
              QStringLiteral("\tChars\tWords\tParas\tPages") + lineEnd + QStringLiteral("(\t4\t1\t1\t1\t)"));
    // The items follow the selection when they are next looked at.
    QMenu* format = window->menuBar()->findChild<QMenu*>(QStringLiteral("FormatMenu"));
    ASSERT_NE(format, nullptr);
    emit format->aboutToShow();
    EXPECT_TRUE(bold->isEnabled());
}

// Keys leave the items as they were until a menu opens or a shortcut is pressed: a shortcut right after
// typing acts on the state the keys made, an item the keys made available as well as one they took away.
TEST_F(DocumentWindow, AShortcutRightAfterTypingSeesWhatTheKeysChanged) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "one two");
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->ftcArea->setFocus();
    QCoreApplication::processEvents();
    if (QApplication::focusWidget() != window->ftcArea)
        GTEST_SKIP() << "this platform gives no keyboard focus";
    QAction* undo = app->menus().item(QStringLiteral("EditUndo"));
    QAction* bold = app->menus().item(QStringLiteral("FormatBold"));
    app->runEnablingPass();
    ASSERT_FALSE(undo->isEnabled());

    QTest::keyClicks(window->ftcArea, QStringLiteral("x"));
    ASSERT_EQ(paragraphs(window), QStringList{QStringLiteral("xone two")});
    QTest::keyClick(window->ftcArea, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(paragraphs(window), QStringList{QStringLiteral("one two")});

    doc(window).selectSegment(0, 0, 0, 3);
    app->runEnablingPass();
    ASSERT_TRUE(bold->isEnabled());
    QTest::keyClicks(window->ftcArea, QStringLiteral("y"));
    ASSERT_FALSE(doc(window).isSelected());
    QTest::keyClick(window->ftcArea, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(paragraphs(window), QStringList{QStringLiteral("y two")});
}

// Opening counts the text once; the first key then counts the paragraph it changed, as every other key does.
TEST_F(DocumentWindow, TheFirstKeyAfterOpeningCountsOnlyTheParagraphItChanged) {
    app->prefs->setBoolean(QStringLiteral("livewordcount"), true);
    QByteArray text;
    for (int i = 0; i < 300; ++i)
        text += "Paragraph " + QByteArray::number(i) + " of a few words\n";
    docWindow* window = openFile(QStringLiteral("long.md"), text);
    const LiveWordCount& count = *window->liveWordCount();
    EXPECT_LT(count.paragraphsCounted(), 2 * 301) << "each of the file's paragraphs is counted once";
    const long long opened = count.paragraphsCounted();
    doc(window).setInsertionPoint(150, 3, true);
    type(window, QStringLiteral("x"));
    EXPECT_LE(count.paragraphsCounted() - opened, 1);
    LiveWordCount fromScratch(doc(window));
    EXPECT_EQ(window->status->getText(), fromScratch.statusText(true));
}

// Typing asks for a deferred redraw, which the redraw timer serves with composition.
TEST_F(DocumentWindow, TheEditorColoursWhatIsTypedBeforeItIsDrawn) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "plain\n");
    const auto colours = [&](int paragraph) {
        QList<QRgb> found;
        FTParagraph* p = doc(window).getParagraph(paragraph);
        for (int i = 0; i < p->getItemCount(); ++i)
            if (auto run = std::dynamic_pointer_cast<FTStyleRun>(p->getItem(i)); run && run->getLength() > 0)
                found << (run->textColor.rgb() & 0xFFFFFF);
        return found;
    };
    EXPECT_EQ(colours(0), QList<QRgb>{0x000000});
    doc(window).setInsertionPoint(1, 0, true);
    type(window, QStringLiteral("# Head"));
    window->ftcArea->update();
    window->ftcArea->updateDraw();
    EXPECT_EQ(colours(1), QList<QRgb>{0x0000FF});

    // With the colouring switched off, what is typed keeps the colours it has.
    app->prefs->setBoolean(QStringLiteral("usecolorsyntaxing"), false);
    doc(window).setInsertionPoint(0, 0, true);
    type(window, QStringLiteral("# "));
    window->ftcArea->update();
    window->ftcArea->updateDraw();
    EXPECT_EQ(colours(0), QList<QRgb>{0x000000});
}

TEST_F(DocumentWindow, ClosingTakesTheWindowsItemOutOfTheWindowMenu) {
    docWindow* first = openFile(QStringLiteral("first.md"), "1");
    openFile(QStringLiteral("second.md"), "2");
    const auto captions = [this] {
        QStringList texts;
        for (QAction* item : app->menus().groupMembers(QStringLiteral("WindowMenuItem")))
            if (MenuBar1::index(item) > 0)
                texts << item->text();
        return texts;
    };
    EXPECT_TRUE(captions().contains(QStringLiteral("first.md")));
    first->close();
    flushDeletions();
    EXPECT_FALSE(captions().contains(QStringLiteral("first.md")));
    EXPECT_TRUE(captions().contains(QStringLiteral("second.md")));
}

} // namespace
