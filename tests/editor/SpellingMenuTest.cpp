#include "control/MouseTestSupport.h"

#include "editor/SpellingDictionaries.h"
#include "editor/SpellingMenu.h"
#include "engine/undo/FTCUndoManager.h"
#include "platform/MessagePresenter.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QTemporaryDir>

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
    rightClick(0, 1, 0);
    EXPECT_EQ(scripted().menusShown, 0);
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
    };
    // "hello  wrold": the blanks are 5 and 6, the misspelled word 7 to 12.
    const Case cases[] = {
        {"nothing selected", -1, -1},
        {"the misspelled word selected elsewhere", 7, 12},
        {"a selection over the blank and both words", 0, 12},
    };
    for (const Case& c : cases) {
        restart();
        openWith(QStringLiteral("hello  wrold"));
        if (c.from >= 0)
            doc().selectSegment(0, c.from, 0, c.to);
        const auto before = selection();
        rightClick(0, 6, 0);
        EXPECT_TRUE(shown.isEmpty()) << c.what;
        EXPECT_EQ(scripted().menusShown, 0) << c.what;
        EXPECT_EQ(text(), QStringLiteral("hello  wrold")) << c.what;
        EXPECT_EQ(selection(), before) << c.what;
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
