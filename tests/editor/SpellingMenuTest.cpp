#include "control/MouseTestSupport.h"

#include "editor/SpellingDictionaries.h"
#include "editor/SpellingMenu.h"
#include "editor/ftcMarkdown.h"
#include "engine/undo/FTCUndoManager.h"
#include "platform/MessagePresenter.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

// The editor's spelling menu, through the control's own contextual menu: a right-click judges the word
// under the mouse, a suggestion replaces that word alone as one undo step, a correct word is looked up in
// the desktop's dictionary program (and offers nothing without one), and a right-click beside any word
// offers nothing, whatever is selected elsewhere.

namespace {

// Word lists set up from two empty shipped files, then the words learnt.
void setUpLists(SpellingDictionaries& lists, const QTemporaryDir& folder, const QStringList& words) {
    const QString main = folder.filePath(QStringLiteral("EnglishUS.txt"));
    const QString phonetic = folder.filePath(QStringLiteral("EnglishUSdx.txt"));
    for (const QString& file : {main, phonetic}) {
        QFile empty(file);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(lists.initSpellingSystem(main, phonetic, QString()));
    for (const QString& word : words)
        lists.learnWord(word);
}

// Keeps the message boxes shown and answers each with its first button.
class RecordingPresenter : public MessagePresenter {
public:
    RecordingPresenter() { install(this); }
    ~RecordingPresenter() override { uninstall(this); }
    int present(const MessageBoxRequest& request) override {
        messages << request.message;
        return 0;
    }
    QStringList messages;
};

} // namespace

class SpellingMenuTest : public MouseTest {
protected:
    void SetUp() override {
        MouseTest::SetUp();
        // "wrold" sounds like "world" and "whorled" (W976); nothing sounds like "xqzt".
        setUpLists(lists, folder,
                   {QStringLiteral("hello"), QStringLiteral("world"), QStringLiteral("whorled"),
                    QStringLiteral("again")});
        mouse.onConstructMenu = [this](QMenu* base, int x, int y) {
            shown.clear();
            const bool filled = menu.construct(*control, base, x, y, [this] { selectWordAtCaret(); });
            for (QAction* item : base->actions())
                shown << (item->isSeparator() ? QStringLiteral("-")
                                              : item->isEnabled() ? item->text() : u'(' + item->text() + u')');
            return filled;
        };
        mouse.onMenuAction = [this](FormattedText& editor, QAction* item) { return menu.action(editor, item); };
    }

    // The editor's word selection: the word around the caret, to the paragraph mark when it ends the paragraph.
    void selectWordAtCaret() {
        FTInsertionOffset start;
        FTInsertionOffset end;
        if (!doc().findWordBoundaryAtInsertion(start, end))
            return;
        if (end.offset == doc().getParagraph(end.paragraph)->getLength())
            ++end.offset;
        doc().selectSegment(start, end);
    }

    // A right-click at the character after the position; the item of that index is chosen, or none.
    void rightClick(int paragraph, int offset, std::optional<int> choose = std::nullopt) {
        // The caret is found where it is drawn, which it is only while nothing is selected.
        const auto selected = selection();
        doc().deselectAll();
        const QPoint p = at(paragraph, offset);
        if (selected)
            doc().selectSegment(selected->startParagraph, selected->start, selected->endParagraph, selected->end);
        scripted().pick = choose;
        QContextMenuEvent request(QContextMenuEvent::Mouse, widgetPoint(p), control->mapToGlobal(widgetPoint(p)));
        QCoreApplication::sendEvent(control.get(), &request);
    }

    // The paragraphs' texts joined by carriage returns.
    QString text() {
        QStringList paragraphs;
        for (int i = 0; i < doc().getParagraphCount(); ++i)
            paragraphs << doc().getParagraph(i)->getText(true);
        return paragraphs.join(u'\r');
    }
    FTCUndoManager& history() { return *control->getUndoManager(); }

    // The desktop's dictionary programs, as the search path has them now, and the program lines started.
    DictionaryLookup dictionary() {
        return DictionaryLookup(
            [this](const QString& name) {
                return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
            },
            [this](const QString& program, const QStringList& arguments) {
                started << QStringList{program} + arguments;
                return startSucceeds;
            });
    }

    QTemporaryDir folder;
    SpellingDictionaries lists;
    int setUps = 0;
    QStringList installed{QStringLiteral("gnome-dictionary")};
    QList<QStringList> started;
    bool startSucceeds = true;
    SpellingMenu menu{lists, [this] { ++setUps; }, dictionary()};
    QStringList shown;
};

TEST_F(SpellingMenuTest, AGuessReplacesOnlyTheClickedWordAsOneUndoStep) {
    openWith(QStringLiteral("hello wrold\rwrold again"));
    doc().setInsertionPoint(0, 2, true);
    rightClick(1, 2, 1);
    EXPECT_EQ(shown, QStringList({QStringLiteral("world"), QStringLiteral("whorled"), QStringLiteral("-")}));
    EXPECT_EQ(text(), QStringLiteral("hello wrold\rwhorled again"));
    EXPECT_EQ(history().getUndoName(), SpellingMenu::undoName);
    EXPECT_EQ(mouse.count(QStringLiteral("TextChanged")), 1);

    history().undo();
    EXPECT_EQ(text(), QStringLiteral("hello wrold\rwrold again"));
    history().redo();
    EXPECT_EQ(text(), QStringLiteral("hello wrold\rwhorled again"));

    // The word that ends its paragraph, selected up to the paragraph mark, keeps the mark.
    rightClick(0, 8, 0);
    EXPECT_EQ(text(), QStringLiteral("hello world\rwhorled again"));
    EXPECT_EQ(doc().getParagraphCount(), 2);
    history().undo();
    EXPECT_EQ(text(), QStringLiteral("hello wrold\rwhorled again"));
    EXPECT_EQ(setUps, 0);
}

TEST_F(SpellingMenuTest, ACorrectWordIsLookedUpInTheDictionaryAndAWordWithoutSuggestionsSaysSo) {
    openWith(QStringLiteral("Hello xqzt"));
    // Capitals earn no exemption, but "hello" is listed in small letters: any capitals are correct.
    rightClick(0, 1, 0);
    EXPECT_EQ(shown, QStringList{QStringLiteral("&Lookup 'Hello' in Dictionary")});
    const QStringList lookedUp{QStringLiteral("/usr/bin/gnome-dictionary"), QStringLiteral("--look-up=Hello")};
    EXPECT_EQ(started, QList<QStringList>{lookedUp});
    rightClick(0, 8);
    EXPECT_EQ(shown, QStringList({QStringLiteral("(No suggestions found.)"), QStringLiteral("-")}));
    EXPECT_EQ(text(), QStringLiteral("Hello xqzt"));
    EXPECT_FALSE(history().isUndoable());
    EXPECT_EQ(started.size(), 1);
}

TEST_F(SpellingMenuTest, WithoutADictionaryProgramACorrectWordOffersNothing) {
    installed.clear();
    SpellingMenu bare(lists, [this] { ++setUps; }, dictionary());
    mouse.onConstructMenu = [&](QMenu* base, int x, int y) {
        return bare.construct(*control, base, x, y, [this] { selectWordAtCaret(); });
    };
    openWith(QStringLiteral("hello wrold"));
    doc().setInsertionPoint(0, 8, true);
    rightClick(0, 1, 0);
    EXPECT_EQ(scripted().menusShown, 0);
    // Without a menu the word is not left selected for the next key to replace.
    EXPECT_EQ(selection(), std::nullopt);
    EXPECT_EQ(caret(), std::make_pair(0, 8));
    // A misspelled word still offers its suggestions.
    rightClick(0, 8);
    EXPECT_EQ(scripted().menusShown, 1);
    EXPECT_TRUE(started.isEmpty());

    // A program installed while the editor runs is found at the next right-click.
    installed << QStringLiteral("mate-dictionary");
    SpellingMenu found(lists, [this] { ++setUps; }, dictionary());
    mouse.onConstructMenu = [&](QMenu* base, int x, int y) {
        return found.construct(*control, base, x, y, [this] { selectWordAtCaret(); });
    };
    mouse.onMenuAction = [&](FormattedText& editor, QAction* item) { return found.action(editor, item); };
    rightClick(0, 1, 0);
    const QStringList lookedUp{QStringLiteral("/usr/bin/mate-dictionary"), QStringLiteral("--look-up=hello")};
    EXPECT_EQ(started, QList<QStringList>{lookedUp});
    EXPECT_EQ(text(), QStringLiteral("hello wrold"));
}

TEST_F(SpellingMenuTest, ADictionaryThatWouldNotStartIsReported) {
    RecordingPresenter presenter;
    startSucceeds = false;
    SpellingMenu failing(lists, [this] { ++setUps; }, dictionary());
    mouse.onConstructMenu = [&](QMenu* base, int x, int y) {
        return failing.construct(*control, base, x, y, [this] { selectWordAtCaret(); });
    };
    mouse.onMenuAction = [&](FormattedText& editor, QAction* item) { return failing.action(editor, item); };
    openWith(QStringLiteral("hello"));
    rightClick(0, 1, 0);
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(presenter.messages, QStringList{QStringLiteral("The dictionary could not be opened.")});
    EXPECT_EQ(text(), QStringLiteral("hello"));
}

TEST_F(SpellingMenuTest, ARightClickBesideEveryWordChangesNothing) {
    struct Case {
        const char* what;
        int from, to;
        // Where the right-click lands: on the second blank, or past the paragraph's end.
        int at;
    };
    // "hello  wrold": the blanks are 5 and 6, the misspelled word 7 to 12.
    const Case cases[] = {
        {"nothing selected", -1, -1, 6},
        {"the misspelled word selected elsewhere", 7, 12, 6},
        {"a selection over the blank and both words", 0, 12, 6},
        {"past the paragraph's end, nothing selected", -1, -1, 12},
        {"past the paragraph's end, the first word selected", 0, 5, 12},
    };
    for (const Case& c : cases) {
        restart();
        openWith(QStringLiteral("hello  wrold"));
        doc().setInsertionPoint(0, 2, true);
        if (c.from >= 0)
            doc().selectSegment(0, c.from, 0, c.to);
        const auto before = selection();
        rightClick(0, c.at, 0);
        EXPECT_TRUE(shown.isEmpty()) << c.what;
        EXPECT_EQ(scripted().menusShown, 0) << c.what;
        EXPECT_EQ(text(), QStringLiteral("hello  wrold")) << c.what;
        EXPECT_EQ(selection(), before) << c.what;
        EXPECT_EQ(caret(), std::make_pair(0, 2)) << c.what;
        EXPECT_FALSE(history().isUndoable()) << c.what;
    }
}

TEST_F(SpellingMenuTest, TheListsAreSetUpOnFirstUseAndNothingIsOfferedWithoutThem) {
    SpellingDictionaries unset;
    int asked = 0;
    SpellingMenu early(unset, [&] { ++asked; }, dictionary());
    mouse.onConstructMenu = [&](QMenu* base, int x, int y) {
        return early.construct(*control, base, x, y, [this] { selectWordAtCaret(); });
    };
    openWith(QStringLiteral("hello wrold"));
    rightClick(0, 8, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(scripted().menusShown, 0);
    EXPECT_FALSE(early.spellCheckWord());
    EXPECT_EQ(asked, 2);

    // A set-up that loads them: the next click is judged.
    SpellingMenu loading(unset, [&] { setUpLists(unset, folder, {QStringLiteral("world")}); }, dictionary());
    mouse.onConstructMenu = [&](QMenu* base, int x, int y) {
        return loading.construct(*control, base, x, y, [this] { selectWordAtCaret(); });
    };
    rightClick(0, 8);
    EXPECT_EQ(scripted().menusShown, 1);
    EXPECT_FALSE(loading.spellCheckWord());
}

// The live question of a key or a move never waits for the lists: it starts reading them in the background
// and takes them at a later question once they are read; the menu waits for them when it needs them.
TEST_F(SpellingMenuTest, TheLiveQuestionOnlyStartsReadingTheLists) {
    const QString main = folder.filePath(QStringLiteral("EnglishUS.txt"));
    const QString phonetic = folder.filePath(QStringLiteral("EnglishUSdx.txt"));
    for (const QString& file : {main, phonetic}) {
        QFile empty(file);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    SpellingDictionaries lists;
    int blocking = 0;
    int started = 0;
    SpellingMenu menu(
        lists, [&] { ++blocking; }, dictionary(),
        [&] {
            ++started;
            lists.startSpellingSystem(main, phonetic, QString());
        });
    EXPECT_FALSE(menu.spellCheckWord());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(blocking, 0);
    EXPECT_FALSE(lists.initialized());
    // Asked again while reading: nothing starts anew.
    menu.spellCheckWord();
    EXPECT_EQ(started, 1);

    mouse.onConstructMenu = [&](QMenu* base, int x, int y) {
        return menu.construct(*control, base, x, y, [this] { selectWordAtCaret(); });
    };
    openWith(QStringLiteral("hello wrold"));
    rightClick(0, 8);
    EXPECT_EQ(blocking, 0);
    EXPECT_TRUE(lists.initialized());
    EXPECT_FALSE(lists.loading());
    EXPECT_EQ(scripted().menusShown, 1);
    EXPECT_FALSE(menu.spellCheckWord());
    EXPECT_EQ(started, 1);
}

namespace {

// The document window's editor, whose contextual menu answers what the test chose instead of waiting for the
// author, and notes what it showed and where.
class ScriptedEditor : public ftcMarkdown {
public:
    std::optional<int> pick;
    // Set, the menu is shown for real and this closes it once it is up, as the author or the desktop would.
    std::function<void(QMenu&)> dismiss;
    int menusShown = 0;
    QStringList items;
    QPoint shownAt;

protected:
    QAction* execContextualMenu(QMenu& menu, const QPoint& at) override {
        ++menusShown;
        shownAt = at;
        items.clear();
        for (const QAction* item : menu.actions())
            items << (item->isSeparator() ? QStringLiteral("-") : item->text());
        if (dismiss) {
            QTimer::singleShot(0, &menu, [this, &menu] {
                if (QTest::qWaitForWindowExposed(&menu))
                    dismiss(menu);
                QTimer::singleShot(5000, &menu, [&menu] {
                    ADD_FAILURE() << "the menu stayed up";
                    menu.close();
                });
            });
            return ftcMarkdown::execContextualMenu(menu, at);
        }
        const QList<QAction*> actions = menu.actions();
        return pick && *pick < actions.size() ? actions.at(*pick) : nullptr;
    }
};

} // namespace

// The menu key on the editor, as Qt delivers it from the keyboard: the window hears the request (on X11 the
// platform raises it for the key) and hands the focused widget a keyboard request at the middle of its
// input-method cursor rectangle; the key itself follows. The menu is the one a right-click on the caret's
// place shows, for the word the caret touches, and where none comes up nothing changes.
class MenuKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpLists(lists, folder,
                   {QStringLiteral("hello"), QStringLiteral("world"), QStringLiteral("whorled"),
                    QStringLiteral("brown")});
        editor = std::make_unique<ScriptedEditor>();
        owner.onConstructMenu = [this](QMenu* base, int x, int y) {
            return menu.construct(*editor, base, x, y, [this] { editor->selectCurrentWord(); });
        };
        owner.onMenuAction = [this](FormattedText& control, QAction* item) {
            return menu.action(control, item);
        };
        editor->setOwner(&owner);
        editor->setTimersDrivenByHand(true);
        editor->setDevicePixelRatioOverride(1.0);
        // The font, margins and marks the document window gives its editor: with them the caret's drawn place
        // after a paragraph's last word falls on the word's very end, as in the program.
        editor->setMode(EditViewMode);
        editor->setDefaultFont(QStringLiteral("Monaco"));
        editor->setDefaultFontSize(14);
        editor->setShowInvisibles(true);
        editor->setShowPilcrows(true);
        editor->setLeftMargin(0.5);
        editor->setEditViewMargin(0.25);
        editor->setDrawControlBorder(false);
        editor->resize(600, 400);
        editor->Event_Open();
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        editor->setFocus();
    }
    void TearDown() override { editor.reset(); }

    FTDocument& doc() { return *editor->getDoc(); }
    void open(const QString& text) {
        doc().setText(text);
        editor->getUndoManager()->clear();
        editor->update(true, true);
    }
    QString text() { return doc().getText(); }
    // The selection as "p:o-p:o" with the caret as "|p:o".
    QString state() {
        QString said;
        if (doc().isSelected()) {
            FTInsertionOffset start(&doc());
            FTInsertionOffset end(&doc());
            doc().getSelectionRange(start, end);
            said = QStringLiteral("%1:%2-%3:%4 ")
                       .arg(start.paragraph)
                       .arg(start.offset)
                       .arg(end.paragraph)
                       .arg(end.offset);
        }
        const FTInsertionOffset caret = doc().getInsertionOffset();
        return said + QStringLiteral("|%1:%2").arg(caret.paragraph).arg(caret.offset);
    }
    // A key, and the redraw the event loop serves after it: the editor finds a point's place where the text
    // was last drawn.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(editor->windowHandle(), key, modifiers);
        editor->getUpdateTimer()->tick();
    }
    void type(const QString& text) {
        for (const QChar c : text) {
            QTest::keyClick(editor->windowHandle(), c.toLatin1());
            editor->getUpdateTimer()->tick();
        }
    }
    // The menu key: the request the platform raises for it at the mouse, then the key.
    void menuKey() {
        QWindow* window = editor->windowHandle();
        const QPoint mouse(590, 390);
        QContextMenuEvent request(QContextMenuEvent::Keyboard, mouse, window->mapToGlobal(mouse));
        QCoreApplication::sendEvent(window, &request);
        key(Qt::Key_Menu);
    }
    QPoint caretOnScreen() {
        const QWidget& widget = *editor;
        const QRect caret = widget.inputMethodQuery(Qt::ImCursorRectangle).toRect();
        return editor->mapToGlobal(caret.center());
    }

    QTemporaryDir folder;
    SpellingDictionaries lists;
    SpellingMenu menu{lists,
                      {},
                      DictionaryLookup([](const QString& name) { return "/usr/bin/" + name; },
                                       [](const QString&, const QStringList&) { return true; })};
    MouseOwner owner;
    std::unique_ptr<ScriptedEditor> editor;
};

TEST_F(MenuKeyTest, TheMenuIsTheOneOfTheWordTheCaretTouchesAndWithoutOneNothingChanges) {
    const QStringList wrold{QStringLiteral("&world"), QStringLiteral("w&horled"), QStringLiteral("-")};
    const QStringList brown{QStringLiteral("&Lookup 'brown' in Dictionary")};
    const struct {
        const char* what;
        int paragraph, offset;
        // Shift+Left presses that select from the caret back, before the menu key.
        int selectBack;
        QStringList offered;
    } cases[] = {
        // "hello   wrold brown" and "end wrold": blanks at 5 to 7, "wrold" 8 to 13, "brown" 14 to 19.
        {"right after the word that ends its paragraph", 1, 9, 0, wrold},
        {"right after a word, a blank next", 0, 13, 0, wrold},
        {"inside a word", 0, 16, 0, brown},
        {"before a word", 0, 14, 0, brown},
        {"between blanks, no word near", 0, 7, 0, {}},
        {"an empty paragraph", 2, 0, 0, {}},
        {"a selection of blanks, its caret between blanks", 0, 7, 1, {}},
        {"a selection back over a word, its caret before the word", 0, 13, 5, wrold},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(QStringLiteral("hello   wrold brown\rend wrold\r"));
        doc().deselectAll();
        doc().setInsertionPoint(c.paragraph, c.offset, true);
        for (int i = 0; i < c.selectBack; ++i)
            key(Qt::Key_Left, Qt::ShiftModifier);
        const QString before = state();
        const QPoint caret = caretOnScreen();
        editor->menusShown = 0;
        editor->items.clear();
        menuKey();
        EXPECT_EQ(editor->items, c.offered);
        if (c.offered.isEmpty()) {
            EXPECT_EQ(editor->menusShown, 0);
            // Nothing selected or moved: the next key goes in at the caret and replaces nothing.
            EXPECT_EQ(state(), before);
            EXPECT_EQ(text(), QStringLiteral("hello   wrold brown\rend wrold\r"));
        } else {
            EXPECT_EQ(editor->menusShown, 1);
            EXPECT_EQ(editor->shownAt, caret) << "the menu comes up where the caret is drawn";
        }
    }
}

// The author's road: a word typed, the menu key right after it, a suggestion chosen, typing on.
TEST_F(MenuKeyTest, ASuggestionChosenAfterTheWordJustTypedReplacesItAndTypingGoesOn) {
    open(QString());
    type(QStringLiteral("Teh wrold"));
    ASSERT_EQ(text(), QStringLiteral("Teh wrold"));
    editor->pick = 0;
    menuKey();
    EXPECT_EQ(editor->items.value(0), QStringLiteral("&world"));
    EXPECT_EQ(text(), QStringLiteral("Teh world"));
    type(QStringLiteral(" peace"));
    EXPECT_EQ(text(), QStringLiteral("Teh world peace"));

    // Dismissed, the menu leaves the caret after the word and nothing selected: typing goes on.
    editor->pick.reset();
    key(Qt::Key_End);
    type(QStringLiteral(" hellp"));
    menuKey();
    EXPECT_EQ(editor->menusShown, 2);
    EXPECT_EQ(state(), QStringLiteral("|0:21"));
    type(QStringLiteral("ed"));
    EXPECT_EQ(text(), QStringLiteral("Teh world peace hellped"));
}

// The menu key's menu shown for real, and closed without a choice, by Escape or as the desktop closes a menu
// (a click elsewhere, another window taking the keyboard): the letters typed next go on at the caret, and a
// selection made before the key is as it was, its anchor held. A right click's menu, dismissed, leaves its
// word selected.
TEST_F(MenuKeyTest, ClosedWithoutAChoiceTheMenuLeavesTheTextAsItWas) {
    const struct {
        const char* what;
        std::function<void(QMenu&)> dismiss;
    } closings[] = {
        {"Escape", [](QMenu& menu) { QTest::keyClick(&menu, Qt::Key_Escape); }},
        {"the menu closed as the desktop closes it", [](QMenu& menu) { menu.close(); }},
    };
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.what);
        editor->dismiss = closing.dismiss;
        editor->menusShown = 0;
        open(QString());
        type(QStringLiteral("Teh qiu"));
        menuKey();
        EXPECT_EQ(editor->menusShown, 1);
        EXPECT_EQ(state(), QStringLiteral("|0:7"));
        type(QStringLiteral("ck"));
        EXPECT_EQ(text(), QStringLiteral("Teh qiuck"));
        // The typing goes on in the step the word began: one undo takes it all, as if no menu had come up.
        editor->getUndoManager()->undo();
        EXPECT_EQ(text(), QString());
        editor->getUndoManager()->redo();
        EXPECT_EQ(text(), QStringLiteral("Teh qiuck"));

        // Shift+Left twice from the end of "Teh qiuck": the caret end before "ck", the anchor after it.
        key(Qt::Key_Left, Qt::ShiftModifier);
        key(Qt::Key_Left, Qt::ShiftModifier);
        menuKey();
        EXPECT_EQ(editor->menusShown, 2);
        EXPECT_EQ(state(), QStringLiteral("0:7-0:9 |0:7"));
        key(Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_EQ(state(), QStringLiteral("0:6-0:9 |0:6"));
    }

    // A right click on the word, dismissed: the word it selected stays selected.
    editor->dismiss = closings[0].dismiss;
    editor->menusShown = 0;
    open(QStringLiteral("Teh qiu"));
    doc().setInsertionPoint(0, 2, true);
    const QPoint inWord = caretOnScreen();
    doc().setInsertionPoint(0, 0, true);
    QContextMenuEvent click(QContextMenuEvent::Mouse, editor->mapFromGlobal(inWord), inWord);
    QCoreApplication::sendEvent(editor.get(), &click);
    EXPECT_EQ(editor->menusShown, 1);
    EXPECT_EQ(state(), QStringLiteral("0:0-0:3 |0:2"));
}
