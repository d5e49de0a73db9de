#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <future>
#include <memory>
#include <optional>

// The spelling checker's word lists and the operations on them: whether a word is spelled correctly, and the
// words that sound like a misspelled one. The program keeps one of these for its whole run (spellingModule);
// tests make their own.
//
// The lists come from three files: the main list ("EnglishUS.txt", lines of word, tab, phonetic code), the
// phonetic list ("EnglishUSdx.txt", lines of code, tab, the words with that code joined by "|") and the
// user's own words ("userdictionary.txt", one per line). Words and codes are keyed by their case-folded form,
// so that a word typed in capitals finds its lower-case entry.
//
// Case rule for a listed word: a word listed in lower case is correct in any capitals ("the", "The", "THE");
// a word listed with capitals is correct when every letter capital in the listed form is capital in the typed
// word too ("Paris" and "PARIS" but not "paris"; "NASA" only as "NASA").
class SpellingDictionaries {
public:
    // Loads the three lists (the user file may be empty or missing) and marks the checker initialised whether
    // or not they loaded, remembering the user file for words added later. Returns whether they loaded; after
    // a failure every word counts as correct, and takeLoadFailureMessage() gives the message to show, once.
    bool initSpellingSystem(const QString& mainFile, const QString& phoneticFile, const QString& userFile);

    // Whether initSpellingSystem has run, successfully or not.
    bool initialized() const { return initializedFlag; }

    // initSpellingSystem with the reading done on a thread of its own: returns at once, and until the lists
    // are taken (takeReadLists) the checker is not initialised and every word counts as correct. `ready`
    // is called once the lists are taken, on the thread that takes them. Does nothing while a reading is
    // under way or once the checker is initialised. A later initSpellingSystem waits for the reading
    // rather than reading the files again.
    void startSpellingSystem(const QString& mainFile, const QString& phoneticFile, const QString& userFile,
                             std::function<void()> ready = {});

    // Whether lists read by startSpellingSystem wait to be taken.
    bool loading() const { return reading.valid(); }

    // Whether takeReadLists takes the lists only when their reading has finished, or waits for it.
    enum class Take { IfFinished, Waiting };
    // Takes the lists that startSpellingSystem read, as initSpellingSystem would have loaded them, when the
    // reading has finished or, Waiting, once it has. Returns whether it took them.
    bool takeReadLists(Take when);

    // Whether a load has given the checker its lists.
    bool listsLoaded() const { return loaded; }

    // Reads the lists into memory; a later load adds to what an earlier one read, except that the listed
    // capitals of the earlier words are forgotten. Returns false and changes nothing when the main or the
    // phonetic file is not given, does not exist or cannot be read.
    bool loadDictionaries(const QString& mainFile, const QString& phoneticFile, const QString& userFile);

    // Makes `word` a correct word in the capitals given and appends it to the suggestions of its sound, in
    // memory only (this is what every line of the user's list goes through).
    void learnWord(const QString& word);

    // Learns `word` and appends it to the user's list file, so that it is known again after a restart. The
    // file is replaced atomically, so a failure never truncates it. Returns false with the reason when the
    // word cannot be stored: an empty word or one holding a line break is refused (and not learnt); a word
    // that cannot be saved (no user file, or the file cannot be read or written) is still learnt for this
    // run.
    bool addWord(const QString& word, QString* failureReason = nullptr);

    // Whether `word` counts as correctly spelled. `acceptUppercase` exempts words written all in capitals,
    // `acceptCapitalized` words written with a capital followed by small letters. Before initSpellingSystem
    // has run, and after it has failed to load the lists, every word is correct. A word that reads as a
    // number ("2013", "3.5") is correct.
    bool checkWord(QStringView word, bool acceptUppercase, bool acceptCapitalized) const;

    // The listed words that sound like `word`, in the order of the phonetic list followed by the words learnt
    // at run time. A list of 22 words or more keeps only those that begin with the same two characters as
    // `word` (ignoring case). Never empty: without a suggestion it is the single text noSuggestions.
    QStringList returnSuggestions(QStringView word) const;

    // The two parts of the case rule, for a word that is listed (or reads as a number). isDictLowercase: the
    // listed form has no capitals, so any capitals are accepted. caseMatches: every capital of the listed
    // form is a capital in `word` too.
    bool isDictLowercase(QStringView word) const;
    bool caseMatches(QStringView word) const;

    // The load failure message the first time it is asked for after a failed load; nothing afterwards, and
    // nothing when the lists loaded.
    std::optional<QString> takeLoadFailureMessage();

    // The user's list file that addWord writes to (empty when none was given).
    QString userDictionaryFile() const { return userFile; }

    // The number of distinct words known, for tests and measurements.
    qsizetype wordCount() const { return mainDict.size(); }

    static inline const QString noSuggestions = QStringLiteral("No suggestions found.");
    static inline const QString loadFailureMessage =
        QStringLiteral("Error: Couldn't load the dictionary files. I can't check spelling without them!");

private:
    struct Entry {
        QString listed; // the word as listed; empty once a later load has forgotten it
        QString code;
    };

    QString listedForm(QStringView word) const;

    // A reading started by startSpellingSystem, and what to call once its lists are taken.
    std::future<std::unique_ptr<SpellingDictionaries>> reading;
    std::function<void()> whenRead;

    QHash<QString, Entry> mainDict;     // case-folded word -> listed form and phonetic code
    QHash<QString, QString> soundxDict; // case-folded phonetic code -> its words joined by "|"
    QString userFile;
    bool initializedFlag = false;
    bool loaded = false;
    bool failurePending = false;
};

namespace spellingModule {

// Whether `word` is written entirely in capitals (it equals its all-capitals form).
bool isUppercase(QStringView word);

// Whether `word` is written with the first letter of each blank-separated word in capitals and every other
// letter small.
bool isCapitalized(QStringView word);

} // namespace spellingModule
