#include "editor/SpellingMenu.h"

#include "app/App.h"
#include "control/FormattedText.h"
#include "editor/SpellingDictionaries.h"
#include "editor/spellingModule.h"
#include "engine/document/FTDocument.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/paragraph/FTParagraph.h"
#include "platform/MessagePresenter.h"

#include <QAction>
#include <QMenu>
#include <QVariantList>

#include <algorithm>
#include <utility>

namespace {

const QString kLookup = QStringLiteral("lookup");
const QString kGuess = QStringLiteral("guess");
const QString kSeparator = QStringLiteral("Separator");

// The word a suggestion replaces, carried by the suggestion's item: its paragraph, its offsets and its
// text, then the suggestion itself (the item's caption doubles any "&").
struct Target {
    int paragraph = -1;
    int start = 0;
    int end = 0;
    QString word;
    QString replacement;

    QVariant toVariant() const { return QVariantList{paragraph, start, end, word, replacement}; }
    static std::optional<Target> from(const QVariant& value) {
        const QVariantList fields = value.toList();
        if (fields.size() != 5)
            return std::nullopt;
        return Target{fields[0].toInt(), fields[1].toInt(), fields[2].toInt(), fields[3].toString(),
                      fields[4].toString()};
    }
};

QString caption(QString text) {
    return text.replace(u'&', QStringLiteral("&&"));
}

// The selected word, when the selection is one word of the clicked paragraph that holds the clicked place.
std::optional<Target> selectedWordAt(const FTDocument& doc, const FTInsertionOffset& click) {
    if (!doc.isSelected())
        return std::nullopt;
    FTInsertionOffset start;
    FTInsertionOffset end;
    doc.getSelectionRange(start, end);
    const FTParagraph* paragraph = doc.getParagraph(click.paragraph);
    if (!paragraph || start.paragraph != click.paragraph || end.paragraph != click.paragraph)
        return std::nullopt;
    const QString text = paragraph->getText(true);
    // A word at the paragraph's end may be selected up to its paragraph mark.
    const int last = std::min(end.offset, static_cast<int>(text.size()));
    if (start.offset < 0 || start.offset >= last || click.offset < start.offset || click.offset > last)
        return std::nullopt;
    const QString word = text.mid(start.offset, last - start.offset);
    if (std::any_of(word.begin(), word.end(), [](QChar c) { return FTUtilities::isWordDivider(c); }))
        return std::nullopt;
    return Target{click.paragraph, start.offset, last, word, QString()};
}

} // namespace

SpellingMenu::SpellingMenu(SpellingDictionaries& checker, std::function<void()> setUp,
                           DictionaryLookup dictionary, std::function<void()> startSetUp)
    : checker(checker), setUp(std::move(setUp)), dictionary(std::move(dictionary)),
      startSetUp(std::move(startSetUp)) {}

SpellingMenu SpellingMenu::program() {
    return SpellingMenu(
        spellingModule::dictionaries(),
        [] {
            if (App* app = App::instance())
                app->initSpelling();
        },
        DictionaryLookup::desktop(),
        [] {
            if (App* app = App::instance())
                app->initSpelling(true);
        });
}

bool SpellingMenu::setUpIfNeeded() {
    checker.takeReadLists(SpellingDictionaries::Take::Waiting);
    if (!checker.initialized() && setUp)
        setUp();
    return checker.initialized();
}

bool SpellingMenu::spellCheckWord() {
    if (checker.loading())
        checker.takeReadLists(SpellingDictionaries::Take::IfFinished);
    else if (!checker.initialized() && (startSetUp || setUp))
        (startSetUp ? startSetUp : setUp)();
    return false;
}

bool SpellingMenu::construct(FormattedText& editor, QMenu* base, int x, int y,
                             const std::function<void()>& selectCurrentWord) {
    FTDocument* doc = editor.getDoc();
    if (!base || !doc || !setUpIfNeeded())
        return false;
    const std::optional<FTInsertionOffset> click = editor.findContextualMenuOffset(x, y);
    if (!click)
        return false;
    // Where it appends nothing, the selection and the caret are put back as the menu found them, so that the
    // next key types at the caret instead of replacing a word the menu selected.
    const FTDocument::SelectionState kept = doc->getSelectionState();
    doc->setInsertionPoint(*click, true);
    if (selectCurrentWord)
        selectCurrentWord();
    std::optional<Target> target = selectedWordAt(*doc, *click);
    const bool correct = target && checker.checkWord(target->word, false, false);
    // An item that could do nothing is left out: a correct word offers none without a dictionary program.
    if (!target || (correct && !dictionary.available())) {
        doc->setSelectionState(kept);
        editor.update(true, true);
        return false;
    }

    if (correct) {
        QAction* lookup = base->addAction(QStringLiteral("&Lookup '%1' in Dictionary").arg(caption(target->word)));
        lookup->setObjectName(kLookup);
        lookup->setData(target->word);
        return true;
    }
    for (const QString& suggestion : checker.returnSuggestions(target->word)) {
        QAction* guess = base->addAction(caption(suggestion));
        guess->setObjectName(kGuess);
        guess->setEnabled(suggestion != SpellingDictionaries::noSuggestions);
        target->replacement = suggestion;
        guess->setData(target->toVariant());
    }
    base->addSeparator()->setObjectName(kSeparator);
    return true;
}

bool SpellingMenu::action(FormattedText& editor, QAction* item) {
    if (!item || !setUpIfNeeded())
        return false;
    const QString name = item->objectName();
    if (name.compare(kLookup, Qt::CaseInsensitive) == 0) {
        const QString word = item->data().toString();
        if (!dictionary.lookUp(word))
            showMessage(QStringLiteral("The dictionary could not be opened."),
                        QStringLiteral("The word \"%1\" was not looked up.").arg(word),
                        MessageBoxRequest::Icon::Warning);
        return true;
    }
    if (name.compare(kGuess, Qt::CaseInsensitive) != 0)
        return false;
    FTDocument* doc = editor.getDoc();
    const std::optional<Target> target = Target::from(item->data());
    if (!doc || !target)
        return true;
    const FTInsertionOffset start = doc->newInsertionOffset(target->paragraph, target->start);
    const FTInsertionOffset end = doc->newInsertionOffset(target->paragraph, target->end);
    const FTParagraph* paragraph = doc->getParagraph(target->paragraph);
    // The word must still be there, whole: a suggestion never lands on other text.
    if (!paragraph || paragraph->getText(true).mid(target->start, target->end - target->start) != target->word)
        return true;
    editor.replaceWord(start, end, target->replacement, undoName);
    return true;
}
