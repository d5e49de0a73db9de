/*
 * Holds the two word lists the build produces against the checker that will read them. One test
 * reads both files as plain text, recomputes each code with soundexRedefined and matches the
 * phonetic list back to the main one through a hash of case-folded words. The other loads the same
 * files into SpellingDictionaries and asks it about real words. Both are skipped when either file
 * is absent.
 */
#include "editor/SpellingCodes.h"
#include "editor/SpellingDictionaries.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

// The lists the build makes from the system's English word list, in the resources folder beside bin/.
class ShippedSpellingLists : public ::testing::Test {
protected:
    QString mainFile = QDir(SpecialFolders::resources()).filePath(QStringLiteral("EnglishUS.txt"));
    QString phoneticFile = QDir(SpecialFolders::resources()).filePath(QStringLiteral("EnglishUSdx.txt"));

    void SetUp() override {
        if (!QFileInfo::exists(mainFile) || !QFileInfo::exists(phoneticFile))
            GTEST_SKIP() << "the build made no spelling lists (no system word list)";
    }

    static QStringList linesOf(const QString& file) {
        QFile in(file);
        // An unreadable file gives no lines, and the totals checked after the loops then fail
        // instead of passing on nothing.
        if (!in.open(QIODevice::ReadOnly))
            return {};
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(in.readAll());
        return text.split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST_F(ShippedSpellingLists, EveryCodeIsTheOneTheCheckerComputes) {
    QHash<QString, QString> codeOfWord;
    for (const QString& line : linesOf(mainFile)) {
        const QStringList fields = line.split(u'\t');
        ASSERT_EQ(fields.size(), 2) << line.toStdString();
        ASSERT_EQ(fields[1], spellingModule::soundexRedefined(fields[0])) << line.toStdString();
        // The checker keeps one entry for a word whatever its capitals, so of "polish" and
        // "Polish" only the later would count.
        ASSERT_FALSE(codeOfWord.contains(fields[0].toCaseFolded())) << "listed twice: " << line.toStdString();
        codeOfWord.insert(fields[0].toCaseFolded(), fields[1]);
    }
    EXPECT_GT(codeOfWord.size(), 90000);

    // The phonetic list holds every listed word once, under its own code.
    qsizetype indexed = 0;
    for (const QString& line : linesOf(phoneticFile)) {
        const QStringList fields = line.split(u'\t');
        ASSERT_EQ(fields.size(), 2) << line.toStdString();
        for (const QString& word : fields[1].split(u'|')) {
            ASSERT_EQ(codeOfWord.value(word.toCaseFolded()), fields[0]) << word.toStdString();
            ++indexed;
        }
    }
    // Every indexed word was matched to the main list above, so a smaller total means a word left
    // out and a larger one a word entered twice.
    EXPECT_EQ(indexed, codeOfWord.size());
}

TEST_F(ShippedSpellingLists, CheckAndSuggestRealEnglish) {
    SpellingDictionaries checker;
    ASSERT_TRUE(checker.initSpellingSystem(mainFile, phoneticFile, QString()));
    const struct {
        const char16_t* word;
        bool correct;
    } cases[] = {
        {u"receive", true}, {u"recieve", false},    {u"mark", true},   {u"Mark", true},
        {u"MARK", true},    {u"Paris", true},       {u"paris", false}, {u"NASA", true},
        {u"don't", true},   {u"\u00e9clair", true}, {u"2013", true},   {u"qwzx", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checker.checkWord(QStringView(c.word), false, false), c.correct)
            << QString::fromUtf16(c.word).toStdString();
    EXPECT_TRUE(checker.returnSuggestions(u"recieve").contains(QStringLiteral("receive")));
    // Both code as R196 but differ in their second letter, so this holds only while that code's
    // list is short enough to escape the two-letter filter.
    EXPECT_TRUE(checker.returnSuggestions(u"Robbert").contains(QStringLiteral("Rupert")));
}

} // namespace
