// The find window: its controls and buttons, finding with one wrap from wherever the caret stands,
// replacing with exact undo, and replacing everything with its count.

#include "editor/WindowTestSupport.h"

#include "dialogs/FindWindow.h"
#include "engine/undo/FTCUndoManager.h"
#include "engine/undo/FTCUndoReplacements.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

using namespace window_test;

namespace {

class FindAndReplace : public WindowTest {
protected:
    FindAndReplace() {
        window = app->NewDocument();
        find = FindWindow::instance();
        find->beep = [this] { ++beeps; };
        find->tfFind->clear();
        find->tfReplace->clear();
    }
    ~FindAndReplace() override { find->parentWindow = nullptr; }

    // The window comes to the front behind the find window, which then becomes active.
    void activate() {
        app->bringToFront(window);
        find->Event_Activate();
    }
    void load(const QString& text) {
        window->setDocumentText(text);
        window->ftcArea->getUndoManager()->clear();
        window->setContentsChanged(false);
    }
    void caret(int paragraph, int offset) {
        doc(window).deselectAll();
        doc(window).setInsertionPoint(paragraph, offset, true);
    }
    // The selection as (paragraph, offset) of its start and its text, or nothing.
    QString selection() {
        if (!doc(window).isSelected())
            return QString();
        FTInsertionOffset start(&doc(window));
        FTInsertionOffset end(&doc(window));
        doc(window).getSelectionRange(start, end);
        return QStringLiteral("%1:%2 %3")
            .arg(start.paragraph)
            .arg(start.offset)
            .arg(doc(window).getText(start, end));
    }
    QString text() { return doc(window).getText(); }
    QStringList shownMessages() const {
        QStringList texts;
        for (const MessageBoxRequest& request : answering.shown)
            texts << request.message;
        return texts;
    }

    docWindow* window = nullptr;
    FindWindow* find = nullptr;
    int beeps = 0;
};

TEST_F(FindAndReplace, TheWindowHasItsControlsAndFollowsTheFrontDocument) {
    EXPECT_EQ(find->size(), QSize(550, 145));
    EXPECT_EQ(find->pbFind->geometry(), QRect(410, 14, 120, 20));
    EXPECT_EQ(find->pbReplaceAll->geometry(), QRect(410, 104, 120, 20));
    EXPECT_EQ(find->tfFind->geometry(), QRect(15, 40, 370, 22));
    EXPECT_EQ(find->tfReplace->geometry(), QRect(15, 103, 370, 22));
    EXPECT_TRUE(find->pbFind->isDefault());
    EXPECT_EQ(find->pbReplaceAndFind->text(), QStringLiteral("Replace && Find"));
    QStringList labels;
    for (const QLabel* label : find->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(labels, (QStringList{"Find:", "Replace:"}));

    window->setDocumentTitle(QStringLiteral("article.md"));
    load(QStringLiteral("some text"));
    activate();
    EXPECT_EQ(find->windowTitle(), QStringLiteral("Find in article.md"));
    find->Event_Deactivate();
    EXPECT_EQ(find->windowTitle(), QStringLiteral("Find"));

    // Closing only hides: the next Find command shows the same window with its texts.
    find->tfFind->setText(QStringLiteral("kept"));
    find->show();
    find->close();
    EXPECT_FALSE(find->isVisible());
    app->bringToFront(window);
    app->menus().item(QStringLiteral("EditFind"))->trigger();
    EXPECT_EQ(FindWindow::instance(), find);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->tfFind->text(), QStringLiteral("kept"));
    find->hide();
}

TEST_F(FindAndReplace, ButtonsFollowTheTextsAndTheSelection) {
    load(QStringLiteral("One ONE one"));
    activate();
    EXPECT_FALSE(find->pbFind->isEnabled());
    EXPECT_FALSE(find->pbReplaceAll->isEnabled());

    find->tfFind->setText(QStringLiteral("one"));
    EXPECT_TRUE(find->pbFind->isEnabled());
    EXPECT_EQ(find->pbFind->text(), QStringLiteral("Find"));
    find->pbFind->click();
    EXPECT_EQ(selection(), QStringLiteral("0:0 One"));
    EXPECT_EQ(find->pbFind->text(), QStringLiteral("Find Next"));
    EXPECT_FALSE(find->pbReplace->isEnabled());

    find->tfReplace->setText(QStringLiteral("two"));
    EXPECT_TRUE(find->pbReplace->isEnabled());
    EXPECT_TRUE(find->pbReplaceAndFind->isEnabled());
    EXPECT_TRUE(find->pbReplaceAll->isEnabled());

    // An empty find text can replace nothing.
    find->tfFind->clear();
    EXPECT_FALSE(find->pbReplaceAll->isEnabled());
    EXPECT_FALSE(find->pbReplace->isEnabled());
}

// Tab onto the default button must show where the keyboard is: this desktop's style draws the default
// outline and the focus outline alike.
TEST_F(FindAndReplace, TheFocusOnTheDefaultButtonShows) {
    load(QStringLiteral("some text"));
    activate();
    find->tfFind->setText(QStringLiteral("text"));
    find->showFind();
    ASSERT_TRUE(QTest::qWaitForWindowActive(find));
    find->tfFind->setFocus();
    QTest::keyClick(find->tfFind, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), find->pbFind);
    ASSERT_TRUE(find->pbFind->isDefault());
    const QImage focused = find->pbFind->grab().toImage();

    find->tfReplace->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(find->pbFind->isDefault());
    const QImage unfocused = find->pbFind->grab().toImage();
    EXPECT_NE(focused, unfocused);
    find->hide();
}

// The author comes back to the window to type a new word: Ctrl+F and the menu's Find put the focus in the
// Find field with its old word selected, wherever a button took the focus the last time, so that typing
// replaces the word and Return finds the new one.
TEST_F(FindAndReplace, FindComesBackWithItsFieldFocusedAndSelected) {
    struct Way {
        const char* name;
        std::function<void()> act;
    };
    const std::vector<Way> buttonFocus = {
        {"a click on Find", [this] { QTest::mouseClick(find->pbFind, Qt::LeftButton); }},
        {"Tab then Space on Find",
         [this] {
             find->tfFind->setFocus(Qt::MouseFocusReason);
             QTest::keyClick(find->tfFind, Qt::Key_Tab);
             QTest::keyClick(find->pbFind, Qt::Key_Space);
         }},
        {"a click on Replace All", [this] { QTest::mouseClick(find->pbReplaceAll, Qt::LeftButton); }},
    };
    const std::vector<Way> comingBack = {
        {"Ctrl+F", [this] { QTest::keyClick(window->ftcArea, Qt::Key_F, Qt::ControlModifier); }},
        {"the menu's Find", [this] { app->menus().item(QStringLiteral("EditFind"))->trigger(); }},
    };
    window->show();
    for (const Way& button : buttonFocus) {
        for (const Way& back : comingBack) {
            SCOPED_TRACE(testing::Message() << button.name << ", then " << back.name);
            load(QStringLiteral("an old word and a new one"));
            find->tfFind->setText(QStringLiteral("old"));
            find->tfReplace->setText(QStringLiteral("old"));
            find->showFind();
            ASSERT_TRUE(QTest::qWaitForWindowActive(find));
            button.act();
            ASSERT_NE(QApplication::focusWidget(), find->tfFind) << "the button did not take the focus";

            QApplication::setActiveWindow(window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            window->ftcArea->setFocus();
            back.act();
            ASSERT_TRUE(QTest::qWaitForWindowActive(find));
            EXPECT_EQ(QApplication::focusWidget(), find->tfFind);
            EXPECT_EQ(find->tfFind->selectedText(), QStringLiteral("old"));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("new"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_EQ(find->tfFind->text(), QStringLiteral("new"));
            EXPECT_EQ(selection(), QStringLiteral("0:18 new"));
            find->hide();
        }
    }
}

TEST_F(FindAndReplace, FindWrapsOnceFromWhereverTheCaretStands) {
    const struct {
        const char* name;
        int paragraph;
        int offset;
        const char* found;
    } cases[] = {
        // From the middle of a paragraph, past the last occurrence.
        {"middle", 2, 3, "0:5 target"},
        // At the start of a later paragraph: what follows comes first.
        {"paragraph start", 1, 0, "2:0 TARGET"},
        {"document start", 0, 0, "0:5 target"},
        {"after the last", 2, 9, "0:5 target"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(QStringLiteral("find target here\rnothing else\rTARGET x."));
        activate();
        find->tfFind->setText(QStringLiteral("target"));
        caret(c.paragraph, c.offset);
        find->pbFind_Action();
        EXPECT_EQ(selection(), QString::fromUtf8(c.found));
    }

    // Find Next passes the selected occurrence and comes round to the first again.
    load(QStringLiteral("aa aa aa"));
    activate();
    find->tfFind->setText(QStringLiteral("aa"));
    QStringList found;
    for (int i = 0; i < 4; ++i) {
        find->pbFind_Action();
        found << selection();
    }
    EXPECT_EQ(found, (QStringList{"0:0 aa", "0:3 aa", "0:6 aa", "0:0 aa"}));

    // Nothing anywhere, nor across a paragraph end: a beep, and the selection stays.
    load(QStringLiteral("ab\rcd"));
    activate();
    doc(window).selectSegment(0, 0, 0, 1);
    find->tfFind->setText(QStringLiteral("b\rc"));
    find->pbFind_Action();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(selection(), QStringLiteral("0:0 a"));
}

TEST_F(FindAndReplace, ReplaceSelectsTheReplacementAndUndoesExactly) {
    load(QStringLiteral("say hello, hello world"));
    activate();
    find->tfFind->setText(QStringLiteral("HELLO"));
    find->tfReplace->setText(QStringLiteral("goodbye"));
    const QString before = doc(window).getXML();
    find->pbFind_Action();
    find->pbReplace_Action();
    EXPECT_EQ(text(), QStringLiteral("say goodbye, hello world"));
    EXPECT_EQ(selection(), QStringLiteral("0:4 goodbye"));
    EXPECT_TRUE(window->contentsChanged());
    FTCUndoManager& undo = *window->ftcArea->getUndoManager();
    EXPECT_EQ(undo.getUndoName(), QStringLiteral("Replace"));
    const QString after = doc(window).getXML();
    window->ftcArea->_EditUndo_Action();
    EXPECT_EQ(text(), QStringLiteral("say hello, hello world"));
    EXPECT_EQ(doc(window).getXML(), before);
    window->ftcArea->_EditRedo_Action();
    EXPECT_EQ(doc(window).getXML(), after);

    // Replace && Find goes on to the next occurrence; shorter replacements undo as exactly.
    load(QStringLiteral("one, one, one"));
    activate();
    find->tfFind->setText(QStringLiteral("one"));
    find->tfReplace->setText(QStringLiteral("1"));
    find->pbFind_Action();
    find->pbReplaceAndFind_Action();
    EXPECT_EQ(text(), QStringLiteral("1, one, one"));
    EXPECT_EQ(selection(), QStringLiteral("0:3 one"));
    window->ftcArea->_EditUndo_Action();
    EXPECT_EQ(text(), QStringLiteral("one, one, one"));

    // Without a selection Replace does nothing.
    caret(0, 2);
    find->pbReplace_Action();
    EXPECT_EQ(text(), QStringLiteral("one, one, one"));
}

TEST_F(FindAndReplace, ReplaceAllCountsAndIsOneUndoStep) {
    load(QStringLiteral("Cat cat\rcAt and dog"));
    activate();
    find->tfFind->setText(QStringLiteral("cat"));
    find->tfReplace->setText(QStringLiteral("lion"));
    const QString before = doc(window).getXML();
    find->pbReplaceAll->click();
    EXPECT_EQ(text(), QStringLiteral("lion lion\rlion and dog"));
    EXPECT_EQ(shownMessages(), QStringList{"3 replacements were made."});
    EXPECT_TRUE(window->contentsChanged());
    EXPECT_FALSE(app->dontCountWords);
    EXPECT_EQ(window->ftcArea->getUndoManager()->getUndoName(), QStringLiteral("Replace"));
    window->ftcArea->_EditUndo_Action();
    EXPECT_EQ(doc(window).getXML(), before);
    window->ftcArea->_EditRedo_Action();
    EXPECT_EQ(text(), QStringLiteral("lion lion\rlion and dog"));

    load(QStringLiteral("nothing here"));
    find->tfFind->setText(QStringLiteral("absent"));
    find->pbReplaceAll_Action();
    EXPECT_EQ(shownMessages().last(), QStringLiteral("0 replacements were made."));
    EXPECT_EQ(text(), QStringLiteral("nothing here"));
    EXPECT_FALSE(window->contentsChanged());

    // An empty find text, however it is reached, ends at once and changes nothing.
    find->tfFind->clear();
    find->pbReplaceAll_Action();
    EXPECT_EQ(text(), QStringLiteral("nothing here"));
}

TEST_F(FindAndReplace, ReplaceAllIsOneExactStepAndTheWindowAnswersItOnce) {
    // Occurrences in coloured Markdown, at the ends of paragraphs, next to one another and many in one
    // long paragraph. Undo gives the text back, redo the replaced one (the colouring is made again
    // after each, and may put a colour of the plain text on another run than before).
    const QString texts[] = {
        QStringLiteral(
            "# A cat heading\r*cat* and `cat` and [cat](http://cat.org/cat)\r> cat quote\r\tcat\tcatcat"),
        QStringLiteral("Plain prose with a cat, ").repeated(400) + QStringLiteral("**cat**"),
        QStringLiteral("cat\rno\rCAT\r\rcAt"),
    };
    activate();
    auto* probe = new QLineEdit(window->centralWidget());
    probe->show();
    probe->setFocus();
    ASSERT_EQ(window->focusWidget(), probe);
    int passes = 0;
    app->menus().setEnabler(probe, [&] { ++passes; });
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        load(text);
        const QStringList before = paragraphs(window);
        QStringList expected = text.split(QChar(13));
        for (QString& paragraph : expected)
            paragraph.replace(QStringLiteral("cat"), QStringLiteral("lion"), Qt::CaseInsensitive);
        find->tfFind->setText(QStringLiteral("cat"));
        find->tfReplace->setText(QStringLiteral("lion"));
        passes = 0;
        find->pbReplaceAll_Action();
        EXPECT_EQ(passes, 0) << "no enabling pass for any of the edits: the menus follow when next looked at";
        EXPECT_EQ(paragraphs(window), expected);
        EXPECT_EQ(window->ftcArea->getUndoManager()->getUndoName(), QStringLiteral("Replace"));
        window->ftcArea->_EditUndo_Action();
        EXPECT_EQ(paragraphs(window), before);
        window->ftcArea->_EditRedo_Action();
        EXPECT_EQ(paragraphs(window), expected);
        window->ftcArea->_EditUndo_Action();
        EXPECT_EQ(paragraphs(window), before);
    }
    delete probe;
}

TEST_F(FindAndReplace, ReplaceAllHoldsOnlyTheParagraphsItChanged) {
    // A step of the whole document's XML before and after cost a large article two copies of it. (The
    // colouring makes the runs of a paragraph again after each replay, so the texts are compared.)
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << (i % 100 == 7 ? QStringLiteral("A cat and a CAT in paragraph %1.").arg(i)
                               : QStringLiteral("Plain prose of paragraph %1.").arg(i));
    load(lines.join(QChar(13)));
    activate();
    const QStringList before = paragraphs(window);
    find->tfFind->setText(QStringLiteral("cat"));
    find->tfReplace->setText(QStringLiteral("lion"));
    find->pbReplaceAll_Action();
    EXPECT_EQ(shownMessages().last(), QStringLiteral("6 replacements were made."));
    // The step, under the empty typing record that may wait on top.
    const FTCUndoManager& history = *window->ftcArea->getUndoManager();
    const auto* step = dynamic_cast<const FTCUndoReplacements*>(history.peekUndo(0));
    if (!step)
        step = dynamic_cast<const FTCUndoReplacements*>(history.peekUndo(1));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->getParagraphCount(), 3);
    const QStringList after = paragraphs(window);
    EXPECT_EQ(after.at(107), QStringLiteral("A lion and a lion in paragraph 107."));
    window->ftcArea->_EditUndo_Action();
    EXPECT_EQ(paragraphs(window), before);
    window->ftcArea->_EditRedo_Action();
    EXPECT_EQ(paragraphs(window), after);
}

// After Undo and Redo of Replace All nothing is selected and the caret stands in view where the last change
// ends, as Replace All leaves it: a key typed on at once goes in there, and replaces nothing. (A selection
// from the first changed paragraph to the last, hundreds of untouched ones among them, went with that key.)
TEST_F(FindAndReplace, UndoAndRedoOfReplaceAllLeaveTheCaretAfterTheLastChangeAndAKeyReplacesNothing) {
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << (i % 100 == 7 ? QStringLiteral("A cat and a CAT in paragraph %1.").arg(i)
                               : QStringLiteral("Plain prose of paragraph %1.").arg(i));
    const QString original = lines.join(QChar(13));
    const struct {
        const char* replacement;
        // Where the caret stands after Undo and after Redo: after the last "CAT", after the last "lion".
        const char* undone;
        const char* redone;
    } cases[] = {
        {"lion", "207:15", "207:17"},
        // Each replacement splits its paragraph: the last change ends in the last piece of the last one.
        {"li\ron", "207:15", "213:2"},
    };
    window->resize(640, 420);
    window->show();
    activate();
    ftcMarkdown& editor = *window->ftcArea;
    const auto caretAt = [&] {
        const FTInsertionOffset caret = doc(window).getInsertionOffset();
        return std::to_string(caret.paragraph) + ':' + std::to_string(caret.offset);
    };
    const auto caretInView = [&] {
        int top = 0;
        int bottom = 0;
        const int shown = editor.getVScrollbar()->value();
        return editor.findCaretBand(top, bottom) && top >= shown &&
               bottom <= shown + editor.getDisplayHeight();
    };
    // The text with a letter put in at the place.
    const auto withLetter = [](const QString& text, const char* place, QChar letter) {
        const QString at = QString::fromLatin1(place);
        QStringList paragraphs = text.split(QChar(13));
        paragraphs[at.section(u':', 0, 0).toInt()].insert(at.section(u':', 1).toInt(), letter);
        return paragraphs.join(QChar(13));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replacement);
        load(original);
        caret(0, 0);
        find->tfFind->setText(QStringLiteral("cat"));
        find->tfReplace->setText(QString::fromLatin1(c.replacement));
        find->pbReplaceAll_Action();
        const QString replaced = text();
        ASSERT_NE(replaced, original);

        editor._EditUndo_Action();
        EXPECT_TRUE(text() == original);
        EXPECT_EQ(selection().left(40).toStdString(), "");
        EXPECT_EQ(caretAt(), c.undone);
        EXPECT_TRUE(caretInView());

        editor._EditRedo_Action();
        EXPECT_TRUE(text() == replaced);
        EXPECT_EQ(selection().left(40).toStdString(), "");
        EXPECT_EQ(caretAt(), c.redone);
        EXPECT_TRUE(caretInView());
        QTest::keyClick(&editor, 'x');
        EXPECT_TRUE(text() == withLetter(replaced, c.redone, u'x')) << "more than the letter changed";

        // The letter, then Replace All taken back; a letter typed at once.
        editor._EditUndo_Action();
        EXPECT_TRUE(text() == replaced);
        editor._EditUndo_Action();
        ASSERT_TRUE(text() == original);
        QTest::keyClick(&editor, 'y');
        EXPECT_TRUE(text() == withLetter(original, c.undone, u'y')) << "more than the letter changed";
    }
}

class FindWithoutDocuments : public app_test::AppTest {};

TEST_F(FindWithoutDocuments, EverythingIsDisabledAndDoesNothing) {
    makeApp();
    FindWindow* find = FindWindow::instance();
    find->tfFind->setText(QStringLiteral("text"));
    find->tfReplace->setText(QStringLiteral("other"));
    find->Event_Activate();
    EXPECT_EQ(find->parentWindow, nullptr);
    EXPECT_EQ(find->windowTitle(), QStringLiteral("Find"));
    for (const QPushButton* button :
         {find->pbFind, find->pbReplace, find->pbReplaceAndFind, find->pbReplaceAll})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    find->pbFind_Action();
    find->pbReplace_Action();
    find->pbReplaceAll_Action();
    EXPECT_TRUE(messages.shown.isEmpty());
    find->tfFind->clear();
    find->tfReplace->clear();
}

} // namespace
