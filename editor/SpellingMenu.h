#pragma once

#include "platform/DictionaryLookup.h"

#include <QString>

#include <functional>

class FormattedText;
class QAction;
class QMenu;
class SpellingDictionaries;

// The spelling help of the document window's editor: its contextual menu over a word and its answer to
// the live spelling question. A right-click selects the word under the mouse (the menu key the word at
// the caret) and offers either "Lookup '<word>' in Dictionary" (a correct word, while the desktop has a
// dictionary program; without one a correct word offers nothing) or the words that sound like it, then a
// separator (a misspelled one); choosing the lookup opens the dictionary program on the word, choosing a
// suggestion replaces that word, and only that word, as one undo step "Spelling". Where it offers nothing,
// it leaves the selection and the caret alone; a menu closed without a choice leaves a right-click's word
// selected, while the control puts back what the menu key's menu selected. The editor marks no word while
// the author types: the live question only starts reading the word lists on first use, on a thread of their
// own, so that the key or move that asks never waits for them; a later question takes them once they are
// read, and the menu waits for them when it needs them first.
//
// The window's handlers of its editor's events each call one operation:
//     ConstructContextualMenu: return SpellingMenu::program().construct(editor, base, x, y,
//                                  [&] { editor.selectCurrentWord(); });
//     ContextualMenuAction:    return SpellingMenu::program().action(editor, item);
//     SpellCheckWord:          return SpellingMenu::program().spellCheckWord();
class SpellingMenu {
public:
    // checker: the word lists asked; setUp: loads them while the checker is not set up; dictionary: where a
    // correct word is looked up; startSetUp: starts reading them in the background (the live question
    // calls setUp instead when there is none).
    SpellingMenu(SpellingDictionaries& checker, std::function<void()> setUp, DictionaryLookup dictionary,
                 std::function<void()> startSetUp = {});

    // The program's word lists, set up by the application, and the desktop's dictionary program.
    static SpellingMenu program();

    // Fills the menu for a right-click at the display point (x, y) of the editor, or for the menu key at the
    // caret: the caret goes to that place, selectCurrentWord selects the word at the caret (a caret right
    // after a word touches it), and the word is judged. Returns whether it appended items (the control shows
    // the menu only then). Nothing is appended when the lists cannot be set up, when the point holds no
    // text, or when no single word lies there: a selection made elsewhere earlier is never taken for the
    // word. Where nothing is appended, the selection and the caret are as they were.
    bool construct(FormattedText& editor, QMenu* base, int x, int y, const std::function<void()>& selectCurrentWord);

    // The choice of an item the menu appended: a suggestion replaces the word it was offered for, while
    // that word still stands there; the lookup item opens the dictionary on its word (and says so when the
    // dictionary would not start) and changes nothing. False for any other item.
    bool action(FormattedText& editor, QAction* item);

    // The editor's live spelling question: starts setting the lists up when they are not, takes them once
    // they are read; no word is misspelled.
    bool spellCheckWord();

    static inline const QString undoName = QStringLiteral("Spelling");

private:
    // Whether the checker is set up, after asking for it when it was not.
    bool setUpIfNeeded();

    SpellingDictionaries& checker;
    std::function<void()> setUp;
    DictionaryLookup dictionary;
    std::function<void()> startSetUp;
};
