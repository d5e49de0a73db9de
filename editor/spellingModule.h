#pragma once

#include "editor/SpellingCodes.h"
#include "editor/SpellingDictionaries.h"

// The program's spelling checker: one set of word lists for the whole run, loaded on first use.
//
// Whoever first needs spelling (the editor's spelling hooks, its contextual menu) asks the application to set
// it up while initialized() is false; the application passes the shipped lists and the user's list to
// initSpellingSystem. When the lists cannot be loaded, initialized() still turns true (so they are tried
// once), every word counts as correct, and takeLoadFailureMessage() hands the message to show, once.
namespace spellingModule {

// The program's one checker.
SpellingDictionaries& dictionaries();

inline bool initialized() {
    return dictionaries().initialized();
}

inline bool initSpellingSystem(const QString& mainFile, const QString& phoneticFile,
                               const QString& userFile) {
    return dictionaries().initSpellingSystem(mainFile, phoneticFile, userFile);
}

inline bool loadDictionaries(const QString& mainFile, const QString& phoneticFile, const QString& userFile) {
    return dictionaries().loadDictionaries(mainFile, phoneticFile, userFile);
}

inline bool addWord(const QString& word, QString* failureReason = nullptr) {
    return dictionaries().addWord(word, failureReason);
}

inline bool checkWord(QStringView word, bool acceptUppercase, bool acceptCapitalized) {
    return dictionaries().checkWord(word, acceptUppercase, acceptCapitalized);
}

inline QStringList returnSuggestions(QStringView word) {
    return dictionaries().returnSuggestions(word);
}

inline bool isDictLowercase(QStringView word) {
    return dictionaries().isDictLowercase(word);
}

inline bool caseMatches(QStringView word) {
    return dictionaries().caseMatches(word);
}

inline std::optional<QString> takeLoadFailureMessage() {
    return dictionaries().takeLoadFailureMessage();
}

} // namespace spellingModule
