/*
 * Checks how the document finds the ends of words and hyperlinks. A word scan goes from the caret
 * in one direction and may run on into the neighbouring paragraph, while the searches around a
 * position fill a start and an end passed by the caller and return whether something was found.
 * What they leave in those bounds on failure differs: the word search collapses them onto the
 * position, the hyperlink search does not touch them.
 */
#include "SelectionTestSupport.h"

// Word and hyperlink boundaries.

namespace {

// One scan from offset `from`. With skip set, the scan also passes the white space beyond the
// word: "one two" from 0 gives 4 instead of 3.
struct ScanCase {
    const char* text;
    int from;
    bool forward;
    bool skip;
    int expected;
};

} // namespace

TEST_F(SelectionTest, WordScansFromTheCaret) {
    // White space next to the caret is passed before the word is, so 3 leads forward to 7 and 4
    // leads backward to 0. A backward scan that skips stops behind the word before: from 8 it
    // passes "two" and its space and ends at 3. An apostrophe stays within a word, an underscore
    // ends it.
    const std::vector<ScanCase> cases = {
        {"one two", 0, true, false, 3},       {"one two", 3, true, false, 7},
        {"one two", 7, true, false, 7},       {"one two", 7, false, false, 4},
        {"one two", 4, false, false, 0},      {"one two", 2, false, false, 0},
        {"one two", 0, true, true, 4},        {"one two", 4, false, true, 0},
        {"one two three", 8, false, true, 3}, {"# word", 2, false, false, 0},
        {"it's here", 0, true, false, 4},     {"snake_case", 0, true, false, 5},
        {"tab\tword", 0, true, true, 4},      {"caf\u00e9 x", 0, true, false, 4},
    };
    for (const auto& c : cases) {
        // Offsets count characters of the QString, not UTF-8 bytes, so the accented word ends at
        // 4.
        setParagraphs({QString::fromUtf8(c.text)});
        putCaret(0, c.from);
        const FTInsertionOffset result = doc->findWordBoundaryAtInsertion(c.forward, c.skip);
        EXPECT_EQ(po(result), std::make_pair(0, c.expected))
            << c.text << " from " << c.from << (c.forward ? " forward" : " backward")
            << (c.skip ? " skipping" : "");
    }
}

TEST_F(SelectionTest, WordScansCrossParagraphEnds) {
    setParagraphs({"one two", "three four"});
    putCaret(0, 7);
    // From the end of paragraph 0 the scan goes on to the end of "three"; backward from the start
    // of paragraph 1 it reaches the start of "two".
    EXPECT_EQ(po(doc->findWordBoundaryAtInsertion(true, false)), std::make_pair(1, 5));
    putCaret(1, 0);
    EXPECT_EQ(po(doc->findWordBoundaryAtInsertion(false, false)), std::make_pair(0, 4));
}

TEST_F(SelectionTest, WordAroundAPosition) {
    setParagraphs({"one two"});
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    const FTInsertionOffset inside = at(0, 1);
    EXPECT_TRUE(doc->findWordBoundaryAtOffset(&inside, start, end));
    EXPECT_EQ(start.offset, 0);
    EXPECT_EQ(end.offset, 3);
    // Positions at the edge of a word count as outside it. The search then fails and sets both
    // bounds to the position, so nothing remains of the 0 and 3 found above.
    for (int offset : {0, 3, 4, 7}) {
        const FTInsertionOffset position = at(0, offset);
        EXPECT_FALSE(doc->findWordBoundaryAtOffset(&position, start, end)) << offset;
        EXPECT_EQ(start.offset, offset);
        EXPECT_EQ(end.offset, offset);
    }
    putCaret(0, 5);
    EXPECT_TRUE(doc->findWordBoundaryAtInsertion(start, end));
    EXPECT_EQ(start.offset, 4);
    EXPECT_EQ(end.offset, 7);
}

TEST_F(SelectionTest, InSameWord) {
    setParagraphs({"one two", "one"});
    // Offset 3 is the end of "one" and still belongs to it.
    EXPECT_TRUE(doc->inSameWord(at(0, 1), at(0, 3)));
    EXPECT_FALSE(doc->inSameWord(at(0, 2), at(0, 5)));
    // The words read the same but lie in different paragraphs.
    EXPECT_FALSE(doc->inSameWord(at(0, 1), at(1, 1)));
    EXPECT_TRUE(doc->inSameWord(at(0, 5), at(0, 5)));
    FTInsertionOffset unset(doc.get());
    unset.clear();
    EXPECT_FALSE(doc->inSameWord(unset, at(0, 1)));
    // A picture between two positions divides them.
    setItems(1, {run("ab"), picture(10, 10), run("cd")});
    // The picture takes offsets 2 to 3, so 1 lies in "ab" and 4 in "cd".
    EXPECT_FALSE(doc->inSameWord(at(1, 1), at(1, 4)));
}

namespace {

// Gives the run a link target and returns the same run, so that it can be written straight into an
// item list.
std::shared_ptr<FTStyleRun> linked(std::shared_ptr<FTStyleRun> r, const QString& target) {
    r->setExtra(&FTItemExtras::HyperLink, target);
    return r;
}

} // namespace

TEST_F(SelectionTest, AHyperlinkSpansRunsTabsAndParagraphEndsWithOneTarget) {
    setParagraphs({"x", "y"});
    const QString target = QStringLiteral("http://example.org");
    // The linked part starts at 4, behind "pre ". The tab at 8 has no target of its own but lies
    // between linked runs, and the upper-case target counts as equal, so the link goes on over the
    // paragraph end to (1, 2).
    setItems(0, {run("pre "), linked(run("ab"), target), linked(run("cd"), target), tab(),
                 linked(run("ef"), target.toUpper())});
    setItems(1, {linked(run("gh"), target), run(" post")});
    putCaret(0, 7); // inside the second run
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    const FTInsertionOffset position = caret();
    ASSERT_TRUE(doc->findHyperLinkBoundaryAtOffset(&position, start, end));
    EXPECT_EQ(po(start), std::make_pair(0, 4));
    EXPECT_EQ(po(end), std::make_pair(1, 2));
}

TEST_F(SelectionTest, NoHyperlinkNearTheCaretLeavesTheBoundsAlone) {
    setParagraphs({"plain text"});
    putCaret(0, 3);
    // Offset 9 is neither the caret nor an end of the text, so a search that wrote to the bounds
    // would be noticed.
    FTInsertionOffset start = at(0, 9);
    FTInsertionOffset end = at(0, 9);
    const FTInsertionOffset position = caret();
    EXPECT_FALSE(doc->findHyperLinkBoundaryAtOffset(&position, start, end));
    EXPECT_EQ(po(start), std::make_pair(0, 9));
    EXPECT_EQ(po(end), std::make_pair(0, 9));
}

TEST_F(SelectionTest, ALinkFoundInTheNextParagraphIsBoundedThere) {
    setParagraphs({"ab", "y"});
    const QString target = QStringLiteral("http://example.org");
    setItems(1, {linked(run("link"), target), run(" after")});
    putCaret(0, 2); // the end of a paragraph without links; the link starts the next one
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    const FTInsertionOffset position = caret();
    // The caret at (0, 2) only leads to the link. The bounds are the link's own, so the start is
    // (1, 0) and not the caret.
    ASSERT_TRUE(doc->findHyperLinkBoundaryAtOffset(&position, start, end));
    EXPECT_EQ(po(start), std::make_pair(1, 0));
    EXPECT_EQ(po(end), std::make_pair(1, 4));
}
