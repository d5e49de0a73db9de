// Spelling marks: the document's paragraph checks, the live check of the word the caret leaves,
// clearing every mark, and replacing a word as one undo step. The owner decides what is misspelled.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"

#include <QDebug>

#include <exception>

void FormattedText::checkSpelling(bool inBackground) {
    if (doc)
        doc->checkSpelling(inBackground);
}

void FormattedText::checkSpellingLive(const FTInsertionOffset& previous, const FTInsertionOffset& current) {
    if (!mSpellCheckWhileTyping || !doc || !previous.isSet() || doc->isSelected() ||
        doc->inSameWord(previous, current))
        return;
    // The caret stood at the word's end (the character before belongs to it) or at its start (the
    // character after does).
    checkSpellingLiveWord(previous - 1);
    checkSpellingLiveWord(previous + 1);
}

void FormattedText::checkSpellingLiveWord(const std::optional<FTInsertionOffset>& position) {
    if (!position || !doc)
        return;
    try {
        if (position->paragraph >= doc->getParagraphCount())
            return;
        FTParagraph* paragraph = doc->getParagraph(position->paragraph);
        if (!paragraph || paragraph->getLength() == 0)
            return;
        FTInsertionOffset start;
        FTInsertionOffset end;
        if (!doc->findWordBoundaryAtOffset(&*position, start, end))
            return;
        const bool misspelled = raiseSpellCheckWord(doc->getText(start, end));
        // The owner may have changed the document while it answered.
        if (FTParagraph* target = doc->getParagraph(start.paragraph))
            target->changeMisspelledWord(start.offset + 1, end.offset, misspelled);
    } catch (const std::exception& failure) {
        qWarning("A live spelling check failed: %s", failure.what());
    } catch (...) {
        qWarning("A live spelling check failed");
    }
}

void FormattedText::clearMisspelledIndicators() {
    if (!doc)
        return;
    doc->clearMisspelledIndicators();
    doc->optimizeAllParagraphs();
    update(true, true);
}

void FormattedText::replaceWord(const FTInsertionOffset& start, const FTInsertionOffset& end, const QString& text,
                                const QString& undoName) {
    if (!doc || mReadOnly || !(start < end) || start.paragraph != end.paragraph ||
        !doc->getParagraph(start.paragraph) || text.contains(QChar(13)) || text.contains(QChar(10)))
        return;
    recordRangeChange(undoName, start, end, [&](const FTInsertionOffset& from, const FTInsertionOffset& to) {
        doc->selectSegment(from, to);
        doc->insertString(text, nullptr);
    });
    textChangedByCommand();
    update(true, true);
}
