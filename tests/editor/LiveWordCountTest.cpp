/*
 * Checks that the character, word, paragraph and page counts kept for an open document match what
 * its text gives, and that they are laid out properly for the status label. The first tests call
 * the static formatting and page-estimate functions directly. The rest edit a document through a
 * MarkdownEditor while a LiveWordCount bound to that document follows along, then compare its
 * counts with fixed numbers or with a fresh count of the full text. Several also require
 * fullRecountCount to stay 0, so that right numbers reached by walking the whole document again
 * would still fail.
 */
#include "MarkdownTestSupport.h"

#include "app/AppPrefs.h"
#include "editor/LiveWordCount.h"
#include "engine/paragraph/FTParagraph.h"
#include "prefs/prefsClass.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Counts = LiveWordCount::Counts;

// Fixed so that the expected separators do not depend on the machine's settings. The fixture's
// tests call statusText without a locale, and their counts stay below 1,000, where no separator
// appears.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The whole document counted from its plain text, as a reader of the status label would count it.
Counts countFromScratch(const FTDocument& document) {
    const QString text = document.getText();
    Counts counts;
    counts.characters = static_cast<int>(text.size());
    counts.words = document.getWordCount();
    // Splitting an empty string still yields one piece, so empty text needs its own case to give
    // 0. Otherwise each CR adds one: "a\r" counts as two paragraphs, the second one empty.
    counts.paragraphs = text.isEmpty() ? 0 : static_cast<int>(text.split(QChar(13)).size());
    counts.pages = LiveWordCount::guesstimatePages(text, counts.words);
    return counts;
}

std::string show(const Counts& c) {
    return QStringLiteral("%1 chars, %2 words, %3 paras, %4 pages")
        .arg(c.characters)
        .arg(c.words)
        .arg(c.paragraphs)
        .arg(c.pages)
        .toStdString();
}

// The selection form wraps the second row in parentheses, each in a cell of its own, and the
// header starts with a tab to keep the titles above their numbers. A zero leaves its cell empty
// but keeps the tab, so later columns do not shift.
TEST(LiveWordCountStatus, WritesTheTwoLineTable) {
    struct Case {
        Counts counts;
        bool selection;
        QString text;
    };
    const std::vector<Case> cases = {
        {{12345, 2010, 87, 5}, false, "Chars\tWords\tParas\tPages\n12,345\t2,010\t87\t5"},
        {{1234, 201, 6, 1}, true, "\tChars\tWords\tParas\tPages\n(\t1,234\t201\t6\t1\t)"},
        // A count of 0 is an empty cell; every tab stays.
        {{0, 0, 0, 0}, false, "Chars\tWords\tParas\tPages\n\t\t\t"},
        {{3, 0, 1, 0}, true, "\tChars\tWords\tParas\tPages\n(\t3\t\t1\t\t)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiveWordCount::statusText(c.counts, c.selection, kEnglish), c.text);
}

TEST(LiveWordCountStatus, GroupsDigitsInThreesWithTheLocalesSeparator) {
    const std::vector<std::pair<int, QString>> cases = {
        {0, ""},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {1234567890, "1,234,567,890"},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(LiveWordCount::formatCount(count, kEnglish), text) << count;
    EXPECT_EQ(LiveWordCount::formatCount(12345, QLocale(QLocale::German, QLocale::Germany)), "12.345");
}

// The expected values fit words divided by 500 and rounded up, plus half the number of figure
// references rounded down. For twoFigures with 1000 words that is 2 + 1 = 3; five references with
// 500 words give 1 + 2 = 3.
TEST(LiveWordCountPages, EstimatesFromWordsAndFigureReferences) {
    const QString twoFigures = QStringLiteral("see [Figure 1] and [Figure 2]");
    const struct {
        QString text;
        int words;
        int pages;
    } cases[] = {
        {"", 0, 0},
        {"x", 1, 1},
        {"x", 500, 1},
        {"x", 501, 2},
        {twoFigures, 1000, 3},
        // One reference makes two pieces, which add no page; three add one, five add two.
        {"[Figure 1]", 500, 1},
        {"[Figure 1] [Figure 2] [Figure 3]", 500, 2},
        {"[Figure 1] [Figure 2] [Figure 3] [Figure 4] [Figure 5]", 500, 3},
        // Letter case plays no part; the blank after the word does.
        {"[figure 1] [FIGURE 2]", 10, 2},
        {"[Figure1] [Figure2]", 10, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LiveWordCount::guesstimatePages(c.text, c.words), c.pages) << c.text.toStdString();
}

class LiveWordCountTest : public ::testing::Test {
protected:
    // The counter is bound while the document is still empty, so the text a test sets afterwards
    // reaches it as a change and not as its starting state.
    void SetUp() override { count = std::make_unique<LiveWordCount>(*editor.document); }
    void TearDown() override { count.reset(); }

    MarkdownEditor editor;
    std::unique_ptr<LiveWordCount> count;
};

TEST_F(LiveWordCountTest, CountsTheWholeDocument) {
    // The empty third paragraph adds no characters or words but still counts as a paragraph. The
    // single figure reference adds no page.
    editor.setText(QStringLiteral("# Title\rSome *word here* end\r\rdon't see [Figure 1]"));
    // 7 + 20 + 0 + 20 characters and 3 paragraph ends.
    EXPECT_EQ(count->documentCounts(), (Counts{50, 9, 4, 1}));
    EXPECT_EQ(count->statusText(true), QStringLiteral("Chars\tWords\tParas\tPages\n50\t9\t4\t1"));
}

TEST_F(LiveWordCountTest, AnEmptyDocumentShowsEmptyCells) {
    EXPECT_EQ(count->documentCounts(), (Counts{0, 0, 0, 0}));
    EXPECT_EQ(count->statusText(true), QStringLiteral("Chars\tWords\tParas\tPages\n\t\t\t"));
}

TEST_F(LiveWordCountTest, CountingOffGivesAnEmptyLabel) {
    QTemporaryDir folder;
    // The file does not exist yet in the fresh folder, so the first check sees preferences without
    // the key. The folder is declared first and therefore outlives the preferences object.
    prefsClass prefs(folder.filePath(QStringLiteral("prefs.xml")));
    // Absent from the preferences, the live count is what the program's one default says.
    EXPECT_EQ(LiveWordCount::countingOn(false, prefs), AppPrefs::liveWordCount.defaultValue);
    prefs.setBoolean(QStringLiteral("LiveWordCount"), false);
    EXPECT_FALSE(LiveWordCount::countingOn(false, prefs));
    prefs.setBoolean(QStringLiteral("LiveWordCount"), true);
    EXPECT_TRUE(LiveWordCount::countingOn(false, prefs));
    // Suspended by the application, it is off whatever the preference says.
    EXPECT_FALSE(LiveWordCount::countingOn(true, prefs));

    editor.setText(QStringLiteral("some words"));
    EXPECT_EQ(count->statusText(false), QString());
    editor.select(editor.at(0, 0), editor.at(0, 4));
    EXPECT_EQ(count->statusText(false), QString());
}

TEST_F(LiveWordCountTest, FollowsTypingWithoutWalkingTheDocument) {
    editor.setText(QStringLiteral("one two\rthree"));
    EXPECT_EQ(count->documentCounts(), (Counts{13, 3, 2, 1}));
    editor.click(1, 5);
    editor.type(QStringLiteral(" four"));
    EXPECT_EQ(count->documentCounts(), (Counts{18, 4, 2, 1}));
    editor.type(QStringLiteral("\rfive"));
    EXPECT_EQ(count->documentCounts(), (Counts{23, 5, 3, 1}));
    // Deleting backwards at the start of the second paragraph removes its separator. That costs
    // one character and one paragraph, and also a word, because "two" and "three" fuse into
    // "twothree": 23, 5, 3 becomes 22, 4, 2.
    editor.click(1, 0);
    editor.deletionKey(false);
    EXPECT_EQ(count->documentCounts(), (Counts{22, 4, 2, 1}));
    EXPECT_EQ(editor.texts(), (QStringList{"one twothree four", "five"}));
    EXPECT_EQ(count->fullRecountCount(), 0);
}

TEST_F(LiveWordCountTest, CountsTheSelectionFromItsOwnText) {
    editor.setText(QStringLiteral("alpha beta gamma\rdelta epsilon\r   \r[Figure 1] x"));
    struct Case {
        const char* name;
        FTInsertionOffset start, end;
        Counts counts;
        QString status;
    };
    // Each paragraph end inside the selection counts as one character. "Middle to middle" is
    // "gamma", the end and "delta": 5 + 1 + 5 = 11. Selecting a paragraph with its end gives 13 +
    // 1 = 14 characters and two paragraphs, since the empty start of the next one counts too.
    const std::vector<Case> cases = {
        {"within one paragraph", editor.at(0, 6), editor.at(0, 10), {4, 1, 1, 1}, "(\t4\t1\t1\t1\t)"},
        {"middle to middle", editor.at(0, 11), editor.at(1, 5), {11, 2, 2, 1}, "(\t11\t2\t2\t1\t)"},
        {"a whole paragraph with its end",
         editor.at(1, 0),
         editor.at(2, 0),
         {14, 2, 2, 1},
         "(\t14\t2\t2\t1\t)"},
        {"only blanks", editor.at(2, 0), editor.at(2, 3), {3, 0, 1, 0}, "(\t3\t\t1\t\t)"},
        {"over whole paragraphs", editor.at(0, 6), editor.at(3, 8), {37, 5, 4, 1}, "(\t37\t5\t4\t1\t)"},
    };
    for (const Case& c : cases) {
        editor.select(c.start, c.end);
        EXPECT_EQ(count->selectionCounts(), c.counts) << c.name << ": " << show(count->selectionCounts());
        // The label holds the header row first, so the numbers are matched at its end and the
        // selection's leading tab at its start.
        EXPECT_TRUE(count->statusText(true).endsWith(c.status)) << c.name;
        EXPECT_TRUE(count->statusText(true).startsWith(QStringLiteral("\tChars"))) << c.name;
    }
    // Without a selection the four-cell form comes back.
    editor.click(0, 0);
    EXPECT_TRUE(count->statusText(true).startsWith(QStringLiteral("Chars")));
}

TEST_F(LiveWordCountTest, OutlivesItsDocument) {
    editor.setText(QStringLiteral("a b"));
    // Whatever refers to the document goes before it, and the control's pointers are cleared
    // before the objects they point to are destroyed. The counter alone is left and must answer
    // with zeros.
    editor.undo.reset();
    editor.control.coloring = nullptr;
    editor.coloring.reset();
    editor.control.document = nullptr;
    editor.document.reset();
    EXPECT_EQ(count->documentCounts(), (Counts{}));
    EXPECT_EQ(count->selectionCounts(), (Counts{}));
}

// Typing over a selection takes the paragraphs it holds whole out together: the counts of those that stay
// are kept, whether most of the text goes or a few paragraphs, and come back with the Undo.
TEST_F(LiveWordCountTest, KeepsTheCountsOfWhatStaysWhenWholeParagraphsGo) {
    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines << QStringLiteral("line %1 has [Figure %1] and words").arg(i);
    const struct {
        const char* name;
        int from, to;
    } cases[] = {
        {"most of the text", 1, 10},
        {"a few in the middle", 4, 7},
        {"from the first to the last", 0, 11},
    };
    for (const auto& c : cases) {
        editor.setText(lines.join(QChar(13)));
        EXPECT_EQ(count->documentCounts(), countFromScratch(*editor.document)) << c.name;
        // Both ends fall inside a paragraph, so only those strictly between are removed whole.
        // From 4 to 7, paragraphs 5 and 6 go and the rests of 4 and 7 join, leaving 12 - 3 = 9.
        editor.select(editor.at(c.from, 3), editor.at(c.to, 2));
        editor.type(QStringLiteral("x"));
        ASSERT_EQ(editor.document->getParagraphCount(), 12 - (c.to - c.from)) << c.name;
        EXPECT_EQ(count->documentCounts(), countFromScratch(*editor.document)) << c.name;
        // Typing over the selection takes two steps to undo, and the same two to redo.
        editor.undoStep();
        editor.undoStep();
        ASSERT_EQ(editor.texts(), lines) << c.name;
        EXPECT_EQ(count->documentCounts(), countFromScratch(*editor.document)) << c.name;
        editor.redoStep();
        editor.redoStep();
        EXPECT_EQ(count->documentCounts(), countFromScratch(*editor.document)) << c.name;
    }
    EXPECT_EQ(count->fullRecountCount(), 0);
}

TEST(LiveWordCountProperty, LiveCountAfterEditsEqualsACountFromScratch) {
    for (quint32 seed = 1; seed <= 12; ++seed) {
        QRandomGenerator random(seed);
        MarkdownEditor editor;
        editor.setText(sampleArticle());
        // Here the counter starts on a document that already has text, and even that first count
        // must not register as a full recount.
        LiveWordCount count(*editor.document);
        for (int step = 0; step < 80; ++step) {
            randomEdit(editor, random);
            // The window counts after most changes, not all: counts must also catch up over several.
            if (random.bounded(3) == 0)
                continue;
            const Counts expected = countFromScratch(*editor.document);
            const Counts live = count.documentCounts();
            ASSERT_EQ(live, expected) << "seed " << seed << ", step " << step << ": live " << show(live)
                                      << ", from scratch " << show(expected);
        }
        EXPECT_EQ(count.fullRecountCount(), 0) << "seed " << seed;
    }
}

} // namespace
