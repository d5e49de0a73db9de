/*
 * Tests the spelling checker from the coding of sounds up to the saving of the user's own words.
 * The list tests write a main and a phonetic file into a temporary folder, load them into a
 * SpellingDictionaries of their own and then question it through checkWord and returnSuggestions.
 * Files must be written before the load, since a loaded checker is not expected to look at them
 * again; what passes from one checker to the next goes through the user's file on disk. Only the
 * last test touches the checker that spellingModule shares across the program.
 */
#include "editor/SpellingDictionaries.h"
#include "editor/spellingModule.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace {

using spellingModule::soundexRedefined;

// The first letter's own digit is not compared with the next letter's ("Pb"); only A to Z count, so
// apostrophes, digits and accented letters are dropped before coding.
TEST(SpellingCodes, SoundexRedefinedGroupsSoundsAndCollapsesRepeats) {
    // clang-format off
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Robert", u"R196"}, {u"Rupert", u"R196"}, {u"Baobab", u"B11"}, {u"Lloyd", u"L76"}, {u"Accept", u"A316"},
        {u"tot", u"T6"}, {u"TT", u"T6"}, {u"x", u"X"}, {u"Pb", u"P1"}, {u"O'Neil", u"O87"},
        {u"\u00c9clair", u"C79"}, {u"1234", u""}, {u"", u""}};
    // clang-format on
    for (const auto& [text, code] : cases)
        EXPECT_EQ(soundexRedefined(QStringView(text)), QString::fromUtf16(code))
            << QString::fromUtf16(text).toStdString();
}

TEST(SpellingCodes, CleanStringKeepsOnlyLettersAToZInCapitals) {
    // "don't" gives DONT, "2x" gives X, the accented word keeps only its T and "-Zo" gives ZO; the
    // accented letters are dropped, not turned into E.
    EXPECT_EQ(spellingModule::cleanString(u"don't 2x \u00e9t\u00e9-Zo"), QStringLiteral("DONTXTZO"));
    EXPECT_EQ(spellingModule::cleanString(u"42 \u00e5"), QString());
}

// Word lists written in the shipped format, with the codes the checker computes.
class SpellingLists : public ::testing::Test {
protected:
    QTemporaryDir temp;

    QString path(const QString& name) const { return temp.filePath(name); }
    QString mainFile() const { return path(QStringLiteral("EnglishUS.txt")); }
    QString phoneticFile() const { return path(QStringLiteral("EnglishUSdx.txt")); }
    // The support folder is not there in a fresh temporary folder, so a test that adds a word
    // without writing this file first also requires the checker to create the folder.
    QString userFile() const { return path(QStringLiteral("support/userdictionary.txt")); }

    // Robert, the, rapport, Rupert become the phonetic lines "R196, tab, Robert|rapport|Rupert"
    // and "T, tab, the". The codes are kept in a list of their own, in order of first appearance,
    // because a QHash has no stable order and the suggestion tests compare order.
    void writeLists(const QStringList& words) {
        QString main;
        QStringList codes;
        QHash<QString, QStringList> byCode;
        for (const QString& word : words) {
            const QString code = soundexRedefined(word);
            main += word + u'\t' + code + u'\n';
            // This must be asked before the append below, whose operator[] creates the entry and
            // would make every code look already seen.
            if (!byCode.contains(code))
                codes.append(code);
            byCode[code].append(word);
        }
        QString phonetic;
        for (const QString& code : codes)
            phonetic += code + u'\t' + byCode[code].join(u'|') + u'\n';
        putBytes(mainFile(), main.toUtf8());
        putBytes(phoneticFile(), phonetic.toUtf8());
    }

    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // with a checker that has no lists.
    void load(SpellingDictionaries& checker) {
        ASSERT_TRUE(checker.initSpellingSystem(mainFile(), phoneticFile(), userFile()));
    }
};

TEST_F(SpellingLists, EveryWordIsCorrectBeforeTheListsLoad) {
    writeLists({QStringLiteral("the")});
    SpellingDictionaries checker;
    // Reading the lists this way succeeds but does not mark the checker initialised, and until it
    // is, checkWord accepts everything, even "qwzx".
    ASSERT_TRUE(checker.loadDictionaries(mainFile(), phoneticFile(), QString()));
    EXPECT_FALSE(checker.initialized());
    EXPECT_TRUE(checker.checkWord(u"qwzx", false, false));
}

TEST_F(SpellingLists, AFailedLoadLeavesEveryWordCorrectAndReportsOnce) {
    writeLists({QStringLiteral("the")});
    const QString missing = path(QStringLiteral("absent.txt"));
    // Either file missing is enough to fail the load, and so is a main list without a path or a
    // phonetic path that names a folder, which exists but cannot be read as a file.
    const struct {
        QString main, phonetic;
    } failures[] = {{missing, phoneticFile()},
                    {mainFile(), missing},
                    {QString(), phoneticFile()},
                    {mainFile(), temp.path()}};
    for (const auto& failure : failures) {
        SpellingDictionaries checker;
        EXPECT_FALSE(checker.initSpellingSystem(failure.main, failure.phonetic, userFile()));
        // After a failure initialized() tells that a load was tried, and listsLoaded() that it
        // brought nothing. Code that needs real lists has to ask the second.
        EXPECT_TRUE(checker.initialized());
        EXPECT_FALSE(checker.listsLoaded());
        EXPECT_TRUE(checker.checkWord(u"qwzx", false, false));
        EXPECT_EQ(checker.returnSuggestions(u"qwzx"), QStringList{SpellingDictionaries::noSuggestions});
        EXPECT_EQ(checker.takeLoadFailureMessage(),
                  QStringLiteral(
                      "Error: Couldn't load the dictionary files. I can't check spelling without them!"));
        // Taking the message clears it, so the user is told once however often the callers ask.
        EXPECT_EQ(checker.takeLoadFailureMessage(), std::nullopt);
    }

    SpellingDictionaries loaded;
    load(loaded);
    EXPECT_EQ(loaded.takeLoadFailureMessage(), std::nullopt);
    EXPECT_FALSE(loaded.checkWord(u"qwzx", false, false));
}

// Lists read on another thread change nothing until they are taken; then the checker is as a load on its
// own thread would have left it, failure message included, and the first use that needs them waits for the
// reading rather than reading the files again.
TEST_F(SpellingLists, ListsReadInTheBackgroundAreTakenWhole) {
    writeLists({QStringLiteral("the"), QStringLiteral("Paris")});
    putBytes(userFile(), "Quorvel\n");
    const QString missing = path(QStringLiteral("absent.txt"));
    const struct {
        const char* what;
        QString main;
        bool waitThroughInit;
        bool loads;
    } cases[] = {{"taken", mainFile(), false, true},
                 {"waited for by a load", mainFile(), true, true},
                 {"failed", missing, false, false}};
    for (const auto& c : cases) {
        SpellingDictionaries checker;
        int ready = 0;
        checker.startSpellingSystem(c.main, phoneticFile(), userFile(), [&] { ++ready; });
        // The lists count as loading until they are taken, even if the other thread has already
        // finished, so these three checks do not depend on its speed.
        EXPECT_TRUE(checker.loading()) << c.what;
        EXPECT_FALSE(checker.initialized()) << c.what;
        EXPECT_TRUE(checker.checkWord(u"qwzx", false, false)) << c.what;
        // Another start while the lists are read starts nothing.
        checker.startSpellingSystem(missing, missing, QString());
        // The paths given here lead nowhere, so success shows that the call waited for the lists
        // already being read and ignored its own arguments.
        if (c.waitThroughInit)
            EXPECT_TRUE(checker.initSpellingSystem(missing, missing, QString())) << c.what;
        else
            EXPECT_TRUE(checker.takeReadLists(SpellingDictionaries::Take::Waiting)) << c.what;
        EXPECT_EQ(ready, 1) << c.what;
        EXPECT_FALSE(checker.loading()) << c.what;
        EXPECT_TRUE(checker.initialized()) << c.what;
        EXPECT_EQ(checker.listsLoaded(), c.loads) << c.what;
        // With the lists loaded "qwzx" is wrong; after the failed reading every word is right,
        // hence the negation here and for "paris" below.
        EXPECT_EQ(checker.checkWord(u"qwzx", false, false), !c.loads) << c.what;
        EXPECT_TRUE(checker.checkWord(u"Quorvel", false, false)) << c.what;
        EXPECT_EQ(checker.checkWord(u"paris", false, false), !c.loads) << c.what;
        // The user's file is the one named by the first start, not the empty path of the calls
        // made while the lists were being read.
        EXPECT_EQ(checker.userDictionaryFile(), userFile()) << c.what;
        EXPECT_EQ(checker.takeLoadFailureMessage().has_value(), !c.loads) << c.what;
        EXPECT_FALSE(checker.takeReadLists(SpellingDictionaries::Take::Waiting)) << c.what;
        // A start after the lists are taken does nothing either, even where the reading failed:
        // there is no second attempt and no second callback.
        checker.startSpellingSystem(mainFile(), phoneticFile(), userFile());
        EXPECT_FALSE(checker.loading()) << c.what;
        EXPECT_EQ(ready, 1) << c.what;
    }
}

// The rule is applied letter by letter: "McDonald" demands capitals at M and D and leaves the rest
// free, so "MCDONALD" passes and "Mcdonald" fails at its d.
TEST_F(SpellingLists, CheckingFollowsTheCaseRuleOfTheListedForm) {
    writeLists(
        {QStringLiteral("the"), QStringLiteral("Paris"), QStringLiteral("NASA"), QStringLiteral("McDonald")});
    SpellingDictionaries checker;
    load(checker);
    // "inf" and "nan" are here because Qt's own text-to-number conversion accepts both, so a
    // number test built on it alone would let them through as correct.
    const struct {
        const char16_t* word;
        bool correct;
    } cases[] = {
        // Listed in small letters: any capitals.
        {u"the", true},
        {u"The", true},
        {u"THE", true},
        {u"tHe", true},
        // Listed with capitals: those capitals are required, more are allowed.
        {u"Paris", true},
        {u"PARIS", true},
        {u"paris", false},
        {u"pARIS", false},
        {u"NASA", true},
        {u"Nasa", false},
        {u"nasa", false},
        {u"McDonald", true},
        {u"MCDONALD", true},
        {u"Mcdonald", false},
        // Numbers are correct although no list holds them.
        {u"2013", true},
        {u"3.5", true},
        {u"inf", false},
        {u"nan", false},
        {u"teh", false},
        {u"Thee", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checker.checkWord(QStringView(c.word), false, false), c.correct)
            << QString::fromUtf16(c.word).toStdString();
}

TEST_F(SpellingLists, CapitalsExemptionsAcceptUnlistedWords) {
    writeLists({QStringLiteral("Paris")});
    SpellingDictionaries checker;
    load(checker);
    // The second argument exempts words all in capitals, the third words with only a first
    // capital. Each is also tried on the other's word, so swapping the two flags would fail.
    EXPECT_TRUE(checker.checkWord(u"QWZX", true, false));
    EXPECT_FALSE(checker.checkWord(u"QWZX", false, true));
    EXPECT_TRUE(checker.checkWord(u"Qwzx", false, true));
    EXPECT_FALSE(checker.checkWord(u"Qwzx", true, false));
    EXPECT_FALSE(checker.checkWord(u"QWZX", false, false));
    // The exemptions never make a listed word's missing capital right.
    EXPECT_FALSE(checker.checkWord(u"paris", true, true));
}

TEST_F(SpellingLists, AWordListedTwiceKeepsTheCapitalsListedLast) {
    writeLists({QStringLiteral("polish"), QStringLiteral("Polish")});
    SpellingDictionaries upperLast;
    load(upperLast);
    // Both spellings share one entry, whose capitals come from the later line; "polish" is
    // therefore wrong although the file lists it.
    EXPECT_EQ(upperLast.wordCount(), 1);
    EXPECT_FALSE(upperLast.checkWord(u"polish", false, false));

    // The same files are written again, which is why a new checker is needed to see the reversed
    // order.
    writeLists({QStringLiteral("Polish"), QStringLiteral("polish")});
    SpellingDictionaries lowerLast;
    load(lowerLast);
    EXPECT_TRUE(lowerLast.checkWord(u"polish", false, false));
    EXPECT_TRUE(lowerLast.checkWord(u"Polish", false, false));
}

TEST_F(SpellingLists, LongSuggestionListsKeepOnlyWordsWithTheSameFirstTwoLetters) {
    // Words that all code as "B": a B followed by letters of group 0.
    QStringList sameSound;
    for (const char16_t* vowel : {u"a",  u"i",  u"o",  u"u",  u"y",  u"ah", u"ai", u"ao", u"au", u"ay", u"ha",
                                  u"hi", u"ho", u"hu", u"oa", u"oi", u"oo", u"ou", u"oy", u"ua", u"ui"})
        sameSound.append(u'b' + QString::fromUtf16(vowel));
    ASSERT_EQ(sameSound.size(), 21);
    for (const QString& word : sameSound)
        ASSERT_EQ(soundexRedefined(word), QStringLiteral("B"));

    // None of these 21 words starts with "be", yet all are offered: a list of this length is still
    // given whole.
    writeLists(sameSound);
    SpellingDictionaries whole;
    load(whole);
    EXPECT_EQ(whole.returnSuggestions(u"bee"), sameSound);

    // The 22nd word makes the list long enough to be filtered, and "beau" is the only one that
    // shares "be" with "bee". Comparing the two letters ignores capitals, as "BEE" and "BOO" show.
    writeLists(sameSound + QStringList{QStringLiteral("beau")});
    SpellingDictionaries filtered;
    load(filtered);
    EXPECT_EQ(filtered.returnSuggestions(u"bee"), QStringList{QStringLiteral("beau")});
    EXPECT_EQ(filtered.returnSuggestions(u"BEE"), QStringList{QStringLiteral("beau")});
    EXPECT_EQ(filtered.returnSuggestions(u"BOO"),
              (QStringList{QStringLiteral("bo"), QStringLiteral("boa"), QStringLiteral("boi"),
                           QStringLiteral("boo"), QStringLiteral("bou"), QStringLiteral("boy")}));
    // No listed word starts with "bw". An empty result comes back as the single entry
    // noSuggestions, not as an empty list.
    EXPECT_EQ(filtered.returnSuggestions(u"bwee"), QStringList{SpellingDictionaries::noSuggestions});
    // A single letter never shares two leading letters with a longer word.
    EXPECT_EQ(filtered.returnSuggestions(u"b"), QStringList{SpellingDictionaries::noSuggestions});
}

TEST_F(SpellingLists, SuggestionsAreTheSameSoundInListOrderThenTheUsersWords) {
    writeLists({QStringLiteral("Robert"), QStringLiteral("the"), QStringLiteral("rapport"),
                QStringLiteral("Rupert")});
    // Three words, ended by CR LF, by a lone CR and by the end of the file. Two of them repeat
    // listed words so that the duplicates show in the suggestions.
    putBytes(userFile(), "Rupert\r\n42\rrobert");
    SpellingDictionaries checker;
    load(checker);
    // Not sorted and not cleared of duplicates or of the word itself.
    EXPECT_EQ(checker.returnSuggestions(u"Robbert"),
              (QStringList{QStringLiteral("Robert"), QStringLiteral("rapport"), QStringLiteral("Rupert"),
                           QStringLiteral("Rupert"), QStringLiteral("robert")}));
    EXPECT_EQ(checker.returnSuggestions(u"zzz"), QStringList{SpellingDictionaries::noSuggestions});
    // Text without letters has the empty code, under which only the user's letterless words are.
    EXPECT_EQ(checker.returnSuggestions(u"1234"), QStringList{QStringLiteral("42")});
    // The user's later "robert" replaces the listed capitals.
    EXPECT_TRUE(checker.checkWord(u"robert", false, false));
}

TEST_F(SpellingLists, AddedWordsSurviveARestart) {
    writeLists({QStringLiteral("the")});
    {
        // The checker lives only in this block, so the one made after it can know the words from
        // the file alone.
        SpellingDictionaries checker;
        load(checker);
        EXPECT_FALSE(checker.checkWord(u"Quorvel", false, false));
        QString reason;
        EXPECT_TRUE(checker.addWord(QStringLiteral("Quorvel"), &reason)) << reason.toStdString();
        EXPECT_TRUE(checker.addWord(QStringLiteral("r\u00e9sum\u00e9"), &reason)) << reason.toStdString();
        EXPECT_TRUE(checker.checkWord(u"Quorvel", false, false));
    }
    // The user's file holds bare words in UTF-8, one to a line and without codes; the checker has
    // to compute the code itself when it loads them.
    EXPECT_EQ(bytesOf(userFile()), QByteArray("Quorvel\nr\xc3\xa9sum\xc3\xa9\n"));

    SpellingDictionaries restarted;
    load(restarted);
    EXPECT_TRUE(restarted.checkWord(u"Quorvel", false, false));
    EXPECT_FALSE(restarted.checkWord(u"quorvel", false, false));
    // Capitals are matched for accented letters too, although these take no part in the sound
    // code.
    EXPECT_TRUE(restarted.checkWord(u"R\u00c9SUM\u00c9", false, false));
    // The doubled l collapses, so "Quorvell" has the same code as the word read back from the
    // user's file.
    EXPECT_EQ(restarted.returnSuggestions(u"Quorvell"), QStringList{QStringLiteral("Quorvel")});
}

TEST_F(SpellingLists, AddingAWordKeepsTheUsersFileAsItWas) {
    writeLists({QStringLiteral("the")});
    // The last line has no line end. The checker must add one before the new word, or the file
    // would read "betagamma"; the CR LF after "alpha" stays untouched.
    putBytes(userFile(), "alpha\r\nbeta");
    SpellingDictionaries checker;
    load(checker);
    ASSERT_TRUE(checker.addWord(QStringLiteral("gamma")));
    EXPECT_EQ(bytesOf(userFile()), QByteArray("alpha\r\nbeta\ngamma\n"));

    // Words that cannot be one line of the file are refused and not learnt.
    for (const QString& refused : {QString(), QStringLiteral("del\nta"), QStringLiteral("del\rta")}) {
        QString reason;
        EXPECT_FALSE(checker.addWord(refused, &reason));
        EXPECT_FALSE(reason.isEmpty());
    }
    // A refused word is not learnt in part either: the piece before its line break stays unknown.
    EXPECT_FALSE(checker.checkWord(u"del", false, false));
    EXPECT_EQ(bytesOf(userFile()), QByteArray("alpha\r\nbeta\ngamma\n"));
}

TEST_F(SpellingLists, AWordThatCannotBeSavedIsKnownForTheRunAndTheFileStaysWhole) {
    writeLists({QStringLiteral("the")});
    // One word of 4096 letters without a line end, so any cut or partial write would show in the
    // comparison below.
    const QByteArray precious(4096, 'w');
    putBytes(userFile(), precious);
    SpellingDictionaries checker;
    load(checker);

    QString reason;
    bool added = true;
    {
        // The limit equals the file's present size. Adding a line end, "Quorvel" and another line
        // end needs 4105 bytes, so the save fails; the limit is lifted at the end of the block,
        // before the checks.
        FileSizeLimit limit(precious.size());
        ASSERT_TRUE(limit.isActive());
        added = checker.addWord(QStringLiteral("Quorvel"), &reason);
    }
    EXPECT_FALSE(added);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(bytesOf(userFile()), precious);
    // Hidden files are listed as well, so a temporary file left behind by the failed save would be
    // found.
    EXPECT_EQ(QDir(QFileInfo(userFile()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("userdictionary.txt")});
    // Unlike a word refused for its line break, one that only failed to be saved is learnt, though
    // addWord returns false for both.
    EXPECT_TRUE(checker.checkWord(u"Quorvel", false, false));

    SpellingDictionaries withoutUserFile;
    ASSERT_TRUE(withoutUserFile.initSpellingSystem(mainFile(), phoneticFile(), QString()));
    EXPECT_FALSE(withoutUserFile.addWord(QStringLiteral("Quorvel")));
    EXPECT_TRUE(withoutUserFile.checkWord(u"Quorvel", false, false));
}

// The user's words are hers alone whatever the umask, and a link put in the file's place is replaced by the
// file, never followed to the file it points at.
TEST_F(SpellingLists, TheUsersWordsAreHersAloneAndALinkInTheirPlaceIsReplaced) {
    writeLists({QStringLiteral("the")});
    // Under this mask a file created in the ordinary way would be 0644, so 0600 can only come from
    // permissions the checker sets itself.
    const ScopedUmask usual(022);
    SpellingDictionaries checker;
    load(checker);
    ASSERT_TRUE(checker.addWord(QStringLiteral("Quorvel")));
    EXPECT_EQ(modeOf(userFile()), 0600);

    const QString elsewhere = path(QStringLiteral("elsewhere.txt"));
    putBytes(elsewhere, "someone else's\n");
    ASSERT_TRUE(QFile::remove(userFile()));
    // The link takes the user's file's name and points at the other file, so a save that followed
    // it would change that file's bytes.
    ASSERT_TRUE(QFile::link(elsewhere, userFile()));
    ASSERT_TRUE(checker.addWord(QStringLiteral("Vezuvi")));
    EXPECT_TRUE(isPlainFile(userFile()));
    EXPECT_EQ(modeOf(userFile()), 0600);
    // Only the ending is compared; what the file holds before the new word is left open here.
    EXPECT_TRUE(bytesOf(userFile()).endsWith("\nVezuvi\n")) << bytesOf(userFile()).toStdString();
    EXPECT_EQ(bytesOf(elsewhere), QByteArray("someone else's\n"));
}

TEST_F(SpellingLists, ListFilesReadAnyLineEndingAndOnlyTwoFields) {
    // Read as four words: the blank line is skipped, the third field after "cat" is ignored, and
    // "dog" and "lonely" count although they carry no code.
    putBytes(mainFile(), "the\tT\r\ncat\tC6\textra\rdog\n\nlonely");
    // The literal is split after the byte order mark because C6 would otherwise be read as more
    // digits of the last hex escape. If the mark were kept as text, the first code would not match
    // and "cut" would find nothing.
    putBytes(phoneticFile(), "\xef\xbb\xbf"
                             "C6\tcat|cot\tignored\r\nT\tthe");
    SpellingDictionaries checker;
    load(checker);
    for (const char16_t* word : {u"the", u"cat", u"dog", u"lonely"})
        EXPECT_TRUE(checker.checkWord(QStringView(word), false, false))
            << QString::fromUtf16(word).toStdString();
    EXPECT_EQ(checker.wordCount(), 4);
    // "cot" stands only in the phonetic file, yet it is suggested: suggestions come from that
    // list, while wordCount above counts the main one.
    EXPECT_EQ(checker.returnSuggestions(u"cut"), (QStringList{QStringLiteral("cat"), QStringLiteral("cot")}));
    EXPECT_EQ(checker.returnSuggestions(u"tea"), QStringList{QStringLiteral("the")});
}

// The program-wide checker is what the editor and the application share; this is the only test that uses it.
TEST_F(SpellingLists, TheProgramsCheckerStartsUninitialisedAndLoadsOnce) {
    writeLists({QStringLiteral("the")});
    // This state belongs to the whole process and is not reset at the end, so the check holds only
    // the first time the test runs in it.
    EXPECT_FALSE(spellingModule::initialized());
    EXPECT_TRUE(spellingModule::checkWord(u"qwzx", false, false));
    ASSERT_TRUE(spellingModule::initSpellingSystem(mainFile(), phoneticFile(), userFile()));
    EXPECT_TRUE(spellingModule::initialized());
    EXPECT_FALSE(spellingModule::checkWord(u"qwzx", false, false));
    EXPECT_TRUE(spellingModule::checkWord(u"The", false, false));
    EXPECT_EQ(spellingModule::returnSuggestions(u"thee"), QStringList{QStringLiteral("the")});
    EXPECT_EQ(spellingModule::takeLoadFailureMessage(), std::nullopt);
}

} // namespace
