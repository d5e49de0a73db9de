/*
 * Exercises range formatting, case changes, character styles, spelling marks and word counts on
 * paragraphs assembled item by item. The tests build an item list, apply a call and read the
 * outcome back, often through describe or coloured, which show where the run boundaries ended up
 * as well as what changed. Range ends count from 1 and are inclusive, so 3 to 4 of abcdef is cd.
 * Tests that look at document.dirty place the paragraph at index 1 and clear the set just before
 * the call, so that only this call can account for the entry.
 */
#include "ParagraphTestSupport.h"

#include "engine/foundation/FTCharacterStyle.h"

// ---- character formatting over a range ----

class FTParagraphFormattingTest : public ParagraphTest {
protected:
    // The runs' texts with the coloured ones in brackets.
    static QString coloured(const FTParagraph& p) {
        // One entry per item, joined by commas: an empty run shows as an underscore, and an item
        // that is not a run shows as T, so tabs and markers look alike. The brackets depend on the
        // item's own textColor, so a tab that took the colour would appear as [T].
        QStringList parts;
        for (int i = 0; i < p.getItemCount(); ++i) {
            const auto item = p.getItem(i);
            QString text = dynamic_cast<FTStyleRun*>(item.get())
                               ? (item->getLength() ? item->getText(false) : QStringLiteral("_"))
                               : QStringLiteral("T");
            parts << (item->textColor == QColor(255, 0, 0) ? '[' + text + ']' : text);
        }
        return parts.join(QLatin1Char(','));
    }
};

// The ranges that reach no character (4 to 3, 0 to 0 and 7 to 9 of abcdef) must neither cut a run
// nor mark the paragraph.
TEST_F(FTParagraphFormattingTest, RangesCutRunsAtTheirEnds) {
    struct Case {
        std::vector<const char*> runs;
        int start, end;
        const char* expected;
        bool dirty;
    };
    // A range of 3 to 4 cuts abcdef into ab, cd and ef. Starting at character 1 but ending inside
    // the run leaves an empty run in front, while 1 to 6 covers the run whole and cuts nothing. An
    // end of 99 stops at the last character. For 4 to 8 over abc, def and ghi, an empty run also
    // stays before def, and ghi is cut after h.
    const std::vector<Case> cases = {
        {{"abcdef"}, 3, 4, "ab,[cd],ef", true},
        {{"abcdef"}, 1, 6, "[abcdef]", true},
        {{"abcdef"}, 1, 4, "_,[abcd],ef", true},
        {{"abcdef"}, 4, 3, "abcdef", false},
        {{"abcdef"}, 0, 0, "abcdef", false},
        {{"abcdef"}, 7, 9, "abcdef", false},
        {{"abcdef"}, 5, 99, "abcd,[ef]", true},
        {{"abc", "def"}, 0, 2, "_,[ab],c,def", true},
        {{"abc", "def"}, 1, 2, "_,[ab],c,def", true},
        {{"abc", "def"}, 0, 3, "[abc],def", true},
        {{"abc", "def"}, 1, 3, "[abc],def", true},
        {{"abc", "def"}, 2, 5, "a,[bc],[de],f", true},
        {{"abc", "def", "ghi"}, 4, 8, "abc,_,[def],[gh],i", true},
    };
    for (const Case& c : cases) {
        auto p = docParagraph(1);
        FTParagraph::ItemList list;
        for (const char* text : c.runs)
            list.push_back(boldRun(QString::fromUtf8(text))); // all alike: the cuts alone split them
        setItems(*p, list);
        p->updatePositions(false);
        // Taken before the change, because describe would afterwards show the cut runs instead of
        // the input.
        const QString label = QStringLiteral("%1 (%2, %3)").arg(describe(*p)).arg(c.start).arg(c.end);
        document.dirty.clear();
        p->changeColor(c.start, c.end, QColor(255, 0, 0));
        EXPECT_EQ(coloured(*p), c.expected) << label.toStdString();
        EXPECT_EQ(!document.dirty.empty(), c.dirty) << label.toStdString();
        // No updatePositions call comes in between, so changeColor itself has to leave right
        // positions on the runs it cut.
        EXPECT_TRUE(positionsTile(*p)) << label.toStdString();
    }
}

// A range of 0 to 0 does nothing in a paragraph with text, as the table above shows. In an empty
// paragraph it reaches the single empty run, so formatting chosen before any typing is kept.
TEST_F(FTParagraphFormattingTest, EmptyParagraphTakesEveryChange) {
    auto p = docParagraph(1);
    document.dirty.clear();
    p->changeStyle(0, 0, StyleBold, true);
    EXPECT_TRUE(runAt(*p, 0)->bold);
    EXPECT_EQ(document.dirty, std::set<int>{1});
}

TEST_F(FTParagraphFormattingTest, TabsAndMarkersInARange) {
    auto p = paragraph();
    // Characters a and b are at 1 and 2, the tab at 3, c and d at 4 and 5; the marker holds no
    // character. The range 2 to 4 therefore cuts both runs.
    setItems(*p, {run("ab"), tab(), marker(), run("cd")});
    p->changeColor(2, 4, QColor(255, 0, 0));
    EXPECT_EQ(coloured(*p), "a,[b],T,T,[c],d") << "the tab keeps its colour: colours go to runs only";
    // Cutting ab in two moved the tab from index 1 to index 2.
    EXPECT_EQ(p->getItem(2)->textColor, QColor(0, 0, 0));

    // The items are set afresh because the first call left cut runs and shifted indexes. The range
    // 3 to 4 starts at the tab, so ab stays whole and the tab is still item 1.
    setItems(*p, {run("ab"), tab(), marker(), run("cd")});
    p->changeStyle(3, 4, StyleUnderline, true);
    EXPECT_TRUE(p->getItem(1)->underline) << "a tab at the range's start belongs to it";
    EXPECT_TRUE(p->getItem(2)->underline) << "a marker inside the range belongs to it";
    EXPECT_FALSE(p->getItem(0)->underline);
}

// The forms without a range cut nothing, so cd is still item 2 afterwards, and the tab is reached
// along with the runs.
TEST_F(FTParagraphFormattingTest, WholeParagraphFormsVisitEveryItem) {
    auto p = docParagraph(1);
    setItems(*p, {run("ab"), tab(), run("cd")});
    document.dirty.clear();
    p->changeStyle(StyleUnderline, true);
    p->changeSize(18);
    EXPECT_TRUE(p->getItem(1)->underline);
    EXPECT_EQ(runAt(*p, 2)->fontSize(), 18);
    EXPECT_EQ(describe(*p), "ab,T,cd");
    EXPECT_EQ(document.dirty, std::set<int>{1});
}

// Sizes move by one: small goes 10, 11, 10, 9. A run at 1000 is not made bigger, and tiny, after
// one step up and two down, must stop at 1 rather than reach 0. The pointers kept here read the
// results directly because the paragraph works on these same run objects.
TEST_F(FTParagraphFormattingTest, FontSizeSteps) {
    auto p = paragraph();
    auto small = run("a");
    small->setFontSize(10);
    auto big = run("b");
    big->setFontSize(1000);
    auto tiny = run("c");
    tiny->setFontSize(1);
    setItems(*p, {small, big, tiny});
    p->makeFontBigger();
    EXPECT_EQ(small->fontSize(), 11);
    EXPECT_EQ(big->fontSize(), 1000);
    p->makeFontSmaller();
    p->makeFontSmaller();
    EXPECT_EQ(small->fontSize(), 9);
    EXPECT_EQ(tiny->fontSize(), 1);
}

TEST_F(FTParagraphFormattingTest, TitleCaseTakesItsContextFromTheTextBefore) {
    struct Case {
        std::vector<const char*> runs;
        int start, end; // 0, 0 for the whole paragraph
        const char* expected;
    };
    // In hello world, 3 to 8 starts at an l that follows e, so it stays small, while the w after
    // the space is raised. The form without a range begins anew at each run, giving FooBar. With 4
    // to 6 the d follows the c of the run before and stays small; 4 to 5, which ends inside def,
    // gives abcDef.
    const std::vector<Case> cases = {
        {{"hello world"}, 3, 8, "hello World"},
        {{"foo", "bar"}, 0, 0, "FooBar"},
        {{"abc", "def"}, 4, 6, "abcdef"},
        {{"abc", "def"}, 4, 5, "abcDef"},
    };
    for (const Case& c : cases) {
        auto p = paragraph();
        FTParagraph::ItemList list;
        for (const char* text : c.runs)
            list.push_back(run(QString::fromUtf8(text)));
        setItems(*p, list);
        if (c.start == 0 && c.end == 0)
            p->changeToTitleCase();
        else
            p->changeToTitleCase(c.start, c.end);
        EXPECT_EQ(p->getText(false), c.expected);
    }
    auto p = paragraph();
    // The tab is character 3 and cd ef takes 4 to 8, so the c right after the tab and the e after
    // the space start words.
    setItems(*p, {run("ab"), tab(), run("cd ef")});
    p->changeToTitleCase(3, 8);
    EXPECT_EQ(p->getText(false), "ab\tCd Ef") << "a tab first in the range is passed over";
}

TEST_F(FTParagraphFormattingTest, CaseChangesThatChangeTheLengthKeepEveryCharacter) {
    auto p = paragraph();
    setItems(*p, {run(QStringLiteral("stra\u00dfe ok"))});
    // The sharp s becomes SS in upper case, so six characters turn into seven and the paragraph
    // grows from 9 to 10. Lowering the text again gives ss, not the sharp s.
    p->changeToUpperCase(1, 6);
    p->updatePositions(false);
    EXPECT_EQ(p->getText(false), "STRASSE ok");
    EXPECT_EQ(p->getLength(), 10);
    EXPECT_TRUE(positionsTile(*p));
    p->changeToLowerCase();
    EXPECT_EQ(p->getText(false), "strasse ok");
}

TEST_F(FTParagraphFormattingTest, CharacterStyleAndCopyStyleAtOffset) {
    FTCharacterStyle style(&control, QStringLiteral("Loud"));
    style.setBold(true);
    style.setFontSize(30);
    auto p = paragraph();
    // With abc at 1 to 3, the tab at 4 and def at 5 to 7, the range 5 to 6 takes de. An empty run
    // stays between the tab and de, which makes de item 3 and f item 4.
    setItems(*p, {run("abc"), tab(), run("def")});
    p->updateWithStyle(5, 6, &style);
    EXPECT_EQ(describe(*p), "abc,T,_,de,f");
    EXPECT_TRUE(runAt(*p, 3)->bold);
    EXPECT_EQ(runAt(*p, 3)->fontSize(), 30);
    EXPECT_FALSE(runAt(*p, 4)->bold);

    FTStyleRun target(&control, true);
    p->copyStyleAtOffset(5, target);
    EXPECT_TRUE(target.bold);
    FTStyleRun untouched(&control, true);
    // Offset 0 meets the picture first, so the target keeps its style even though the run after
    // the picture is bold.
    auto withPicture = paragraph();
    setItems(*withPicture, {picture(), boldRun("x")});
    withPicture->copyStyleAtOffset(0, untouched);
    EXPECT_FALSE(untouched.bold);
}

// ---- spelling marks and word count ----

using FTParagraphSpellingTest = ParagraphTest;

// The owner answers with inclusive character ranges: 1 to 5 is Hello and 7 to 11 is world. Both
// orders must give the same three runs, with the space unmarked between them.
TEST_F(FTParagraphSpellingTest, OwnersWordsAreMarkedInAnyOrder) {
    for (const auto& words :
         {std::vector<FTSpellCheckWord>{{1, 5}, {7, 11}}, std::vector<FTSpellCheckWord>{{7, 11}, {1, 5}}}) {
        QString asked;
        control.onSpellCheckParagraph = [&](const QString& text) {
            asked = text;
            return words;
        };
        auto p = docParagraph(1);
        setItems(*p, {run("Hello world")});
        document.dirty.clear();
        p->spellCheckParagraph(true);
        EXPECT_EQ(asked, "Hello world");
        EXPECT_EQ(describe(*p), "Hello, ,world");
        EXPECT_TRUE(runAt(*p, 0)->misspelled);
        EXPECT_FALSE(runAt(*p, 1)->misspelled);
        EXPECT_TRUE(runAt(*p, 2)->misspelled);
        EXPECT_EQ(document.dirty, std::set<int>{1});
        EXPECT_FALSE(control.immediateUpdates.empty());
    }
}

TEST_F(FTParagraphSpellingTest, MarksThatGoAwayReachTheLinesToo) {
    std::vector<FTSpellCheckWord> answer{{1, 5}};
    // The callback refers to answer, so emptying it later changes what the next check is told.
    control.onSpellCheckParagraph = [&](const QString&) { return answer; };
    auto p = docParagraph(1);
    setItems(*p, {run("Hello world")});
    p->spellCheckParagraph(false);
    ASSERT_EQ(describe(*p), "Hello, world");
    answer.clear();
    document.dirty.clear();
    // With no words reported, Hello loses its mark and joins the rest of the text again. The
    // paragraph must be marked dirty although no new mark was set.
    p->spellCheckParagraph(false);
    EXPECT_EQ(describe(*p), "Hello world");
    EXPECT_EQ(document.dirty, std::set<int>{1});
}

TEST_F(FTParagraphSpellingTest, BlankAndEmptyParagraphsAreNotHandedToTheOwner) {
    int asked = 0;
    control.onSpellCheckParagraph = [&](const QString&) {
        ++asked;
        return std::vector<FTSpellCheckWord>{};
    };
    control.spellCheckWhileTyping = true;
    auto empty = paragraph();
    empty->spellCheckParagraph(true);
    // An empty paragraph does not take the spelling mark at all, even with checking while typing
    // switched on.
    empty->makeSpellingDirty();
    EXPECT_FALSE(empty->isSpellingDirty());

    auto blank = paragraph();
    // Spaces, a tab and a picture make up no word. Such a paragraph does take the mark, and the
    // check then clears it without calling the owner.
    setItems(*blank, {run("  "), tab(), picture(), run(" ")});
    blank->makeSpellingDirty();
    ASSERT_TRUE(blank->isSpellingDirty());
    blank->spellCheckParagraph(true);
    EXPECT_FALSE(blank->isSpellingDirty());
    EXPECT_EQ(asked, 0);

    control.spellCheckWhileTyping = false;
    // With checking while typing switched off, an edit must not set the mark again.
    blank->insertTabCharacter(0);
    EXPECT_FALSE(blank->isSpellingDirty());
}

TEST_F(FTParagraphSpellingTest, ChangeMisspelledWord) {
    auto p = docParagraph(1);
    setItems(*p, {run("abcdef")});
    p->changeMisspelledWord(3, 4, true);
    EXPECT_EQ(describe(*p), "ab,cd,ef");
    EXPECT_TRUE(runAt(*p, 1)->misspelled);

    document.dirty.clear();
    // The same call again changes no run, yet it still marks the paragraph, because the run ef
    // after the range is unmarked.
    p->changeMisspelledWord(3, 4, true);
    EXPECT_EQ(describe(*p), "ab,cd,ef");
    EXPECT_EQ(document.dirty, std::set<int>{1}) << "a later run holds the other value";

    setItems(*p, {run("abcdef")});
    p->updatePositions(false);
    document.dirty.clear();
    // Two calls that must leave the run whole and the document unmarked: one sets the value the
    // text already has, the other starts past the sixth and last character.
    p->changeMisspelledWord(3, 4, false);
    p->changeMisspelledWord(9, 12, true);
    EXPECT_EQ(describe(*p), "abcdef");
    EXPECT_TRUE(document.dirty.empty());

    setItems(*p, {run("ab"), run("cd")});
    p->changeMisspelledWord(1, 4, true);
    p->clearMisspelledIndicators();
    for (int i = 0; i < p->getItemCount(); ++i)
        EXPECT_FALSE(runAt(*p, i)->misspelled);
}

TEST_F(FTParagraphSpellingTest, WordCounts) {
    struct Case {
        QString text;
        int words;
    };
    // An apostrophe inside a word does not split it, but a hyphen and a decimal point do. Spaces
    // at either end add nothing, and accented letters belong to their word.
    for (const Case& c :
         {Case{"Hello, world", 2}, Case{"don't stop", 2}, Case{"e-mail", 2}, Case{"3.14", 2},
          Case{"  two words  ", 2}, Case{QStringLiteral("na\u00efve caf\u00e9"), 2}, Case{"", 0}}) {
        auto p = paragraph();
        if (!c.text.isEmpty())
            setItems(*p, {run(c.text)});
        EXPECT_EQ(p->getWordCount(), c.words) << c.text.toStdString();
    }
    auto p = paragraph();
    // The picture separates a from b. Inserting c d after character 3 makes the words a, bc and d,
    // so a count kept from the first call would be wrong.
    setItems(*p, {run("a"), picture(), run("b")});
    EXPECT_EQ(p->getWordCount(), 2);
    p->insertString(3, QStringLiteral("c d"));
    EXPECT_EQ(p->getWordCount(), 3) << "an edit counts again";
}
