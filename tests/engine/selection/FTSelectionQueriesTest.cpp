/*
 * Tests the queries that report the attributes of the selection. A yes-or-no query takes true to
 * ask whether any item has the attribute and false to ask whether all have it. A value query walks
 * the selected items, ends early at a value equal to its argument and otherwise gives the common
 * value, or a fallback when the values differ. Some queries look at text runs only, others count
 * tabs and pictures too. With nothing selected the typing style or the run at the caret answers,
 * and in picture resize mode only the picture does.
 */
#include "SelectionTestSupport.h"

// What the selection (or the typing position) reports about its attributes.

TEST_F(SelectionTest, BoldAndPlainAnswerAnyAndAll) {
    setParagraphs({"x"});
    setItems(0, {boldRun("ab"), run("cd")});
    struct Case {
        int from, to;
        bool any, all;
    };
    // "ab" covers offsets 0 to 2 and is bold, "cd" covers 2 to 4 and is plain, so the three cases
    // are mixed, all bold and none bold.
    for (const Case c : {Case{0, 4, true, false}, Case{0, 2, true, true}, Case{2, 4, false, false}}) {
        doc->selectSegment(at(0, c.from), at(0, c.to));
        EXPECT_EQ(doc->selectionBold(true), c.any) << c.from << "-" << c.to;
        EXPECT_EQ(doc->selectionBold(false), c.all) << c.from << "-" << c.to;
    }
}

TEST_F(SelectionTest, RunQueriesPassOverTabsWhileItemQueriesCountThem) {
    setParagraphs({"x"});
    auto text = boldRun("ab");
    text->underline = true;
    setItems(0, {text, tab()});
    doc->selectSegment(at(0, 0), at(0, 3));
    // The tab is neither bold nor underlined. The bold query skips it and still finds all bold;
    // the underline query counts it, so "all" fails while "any" holds thanks to the text.
    EXPECT_TRUE(doc->selectionBold(false));
    EXPECT_FALSE(doc->selectionUnderline(false));
    EXPECT_TRUE(doc->selectionUnderline(true));
}

TEST_F(SelectionTest, AnEmptySelectionHasNoUniformValue) {
    setParagraphs({"abc"});
    doc->selectSegment(at(0, 1), at(0, 1));
    // With no item to look at, "all" holds because nothing contradicts it and "any" fails because
    // nothing confirms it.
    EXPECT_TRUE(doc->selectionBold(false));
    EXPECT_FALSE(doc->selectionBold(true));
    EXPECT_EQ(doc->selectionFontName(QString()), QString());
    EXPECT_EQ(doc->selectionFontSize(-1), 0);
    EXPECT_EQ(doc->selectionOpacity(-1), 0);
    bool uniform = true;
    doc->selectionFontColor(uniform);
    EXPECT_FALSE(uniform);
    uniform = true;
    doc->selectionBackgroundColor(uniform);
    EXPECT_FALSE(uniform);
    // The flag starts true and must still be true after a query that finds no link.
    bool newWindow = true;
    EXPECT_EQ(doc->selectionHyperLink(newWindow), QString());
    EXPECT_TRUE(newWindow);
}

TEST_F(SelectionTest, ACommonValueIsMixedWhateverTheFirstValueIs) {
    setParagraphs({"x"});
    struct Case {
        double first, second;
        int answer;
    };
    // A first value of 0 must not be taken for "no value yet": 0 then 50 is mixed, just like 50
    // then 0. The answer 0 therefore stands both for mixed values and for a common value of 0.
    for (const Case c : {Case{0, 50, 0}, Case{50, 0, 0}, Case{50, 50, 50}, Case{0, 0, 0}}) {
        auto a = run("ab");
        a->setExtra(&FTItemExtras::colorOpacity, c.first);
        auto b = run("cd");
        b->setExtra(&FTItemExtras::colorOpacity, c.second);
        setItems(0, {a, b});
        doc->selectSegment(at(0, 0), at(0, 4));
        EXPECT_EQ(doc->selectionOpacity(-1), c.answer) << c.first << " then " << c.second;
    }
    // A value met that equals the argument ends the walk with it.
    doc->selectSegment(at(0, 0), at(0, 4));
    auto a = run("ab");
    a->setExtra(&FTItemExtras::colorOpacity, 20);
    auto b = run("cd");
    b->setExtra(&FTItemExtras::colorOpacity, 70);
    setItems(0, {a, b});
    // The items were replaced after the segment was selected, so the selection is applied again
    // before it is queried.
    doc->reselect();
    // The values 20 and 70 differ, which would give 0 for an argument of -1. The second one equals
    // the argument, and that is decided before the difference counts.
    EXPECT_EQ(doc->selectionOpacity(70), 70);
}

TEST_F(SelectionTest, AlignmentOfTheSelectedParagraphs) {
    setParagraphs({"a", "b", "c"});
    doc->getParagraph(0)->setAlignment(2);
    doc->getParagraph(1)->setAlignment(3);
    doc->getParagraph(2)->setAlignment(1);
    doc->selectSegment(at(0, 0), at(2, 1));
    // Alignments 2 and 3 differ, so the walk ends with 0 before it reaches the third paragraph,
    // whose 1 would have matched the argument.
    EXPECT_EQ(doc->selectionAlignment(1), 0); // mixed at the second paragraph
    doc->selectSegment(at(1, 0), at(2, 1));
    EXPECT_EQ(doc->selectionAlignment(1), 1); // the argument is met
    // The paragraph in which the selection ends at offset 0 takes part.
    doc->selectSegment(at(0, 0), at(1, 0));
    // Were the second paragraph left out, the answer would be 2, the alignment of the first; 0
    // shows that its 3 was compared.
    EXPECT_EQ(doc->selectionAlignment(-1), 0);
}

TEST_F(SelectionTest, FontNamesCompareIgnoringLetterCase) {
    setParagraphs({"x"});
    auto a = run("ab");
    a->setFont(QStringLiteral("Courier"));
    auto b = run("cd");
    b->setFont(QStringLiteral("COURIER"));
    setItems(0, {a, b});
    doc->selectSegment(at(0, 0), at(0, 4));
    // The answer keeps the spelling of the first run.
    EXPECT_EQ(doc->selectionFontName(QString()), QStringLiteral("Courier"));
}

TEST_F(SelectionTest, MixedColoursReportTheFirstRunsColour) {
    setParagraphs({"x"});
    auto a = run("ab");
    a->textColor = QColor(255, 0, 0);
    auto b = run("cd");
    b->textColor = QColor(0, 0, 255);
    setItems(0, {a, b});
    doc->selectSegment(at(0, 0), at(0, 4));
    bool uniform = true;
    EXPECT_EQ(doc->selectionFontColor(uniform), QColor(255, 0, 0));
    EXPECT_FALSE(uniform);
    doc->selectSegment(at(0, 0), at(0, 2));
    // The flag is still false from the mixed query, so this also shows that a uniform selection
    // sets it to true.
    EXPECT_EQ(doc->selectionFontColor(uniform), QColor(255, 0, 0));
    EXPECT_TRUE(uniform);
}

TEST_F(SelectionTest, HyperLinkOfTheFirstRunAndColoursOfTheFirstLinkedRun) {
    setParagraphs({"x"});
    auto plain = run("ab");
    plain->setExtra(&FTItemExtras::inNewWindow, true);
    auto link = run("cd");
    link->setExtra(&FTItemExtras::HyperLink, QStringLiteral("http://example.org"));
    link->setExtra(&FTItemExtras::hyperLinkColor, QColor(1, 2, 3));
    link->setExtra(&FTItemExtras::noHyperlinkUlVisited, true);
    setItems(0, {plain, link});
    doc->selectSegment(at(0, 0), at(0, 4));
    bool newWindow = false;
    // The first run has no link but has the new-window flag. The query reports that run as it is
    // and does not look on to the link in "cd".
    EXPECT_EQ(doc->selectionHyperLink(newWindow), QString());
    EXPECT_TRUE(newWindow);
    QColor normal, rollover, visited, disabled;
    bool ulNormal = false, ulRollover = false, ulVisited = true, ulDisabled = false;
    // The colour query passes over "ab" and reads "cd". The stored flag says "no underline when
    // visited", so the output is its opposite; the two flags checked below start with the wrong
    // value to prove they are written.
    EXPECT_TRUE(doc->selectionHyperLinkColor(normal, rollover, visited, disabled, ulNormal, ulRollover,
                                             ulVisited, ulDisabled));
    EXPECT_EQ(normal, QColor(1, 2, 3));
    EXPECT_TRUE(ulNormal);
    EXPECT_FALSE(ulVisited);
}

TEST_F(SelectionTest, ShadowOutputsComeFromTheDecidingItem) {
    setParagraphs({"x"});
    auto a = run("ab");
    a->setExtra(&FTItemExtras::hasShadow, true);
    a->setExtra(&FTItemExtras::shadowBlur, 3);
    auto b = run("cd");
    b->setExtra(&FTItemExtras::shadowBlur, 7);
    b->setExtra(&FTItemExtras::shadowColor, QColor(9, 9, 9));
    setItems(0, {a, b});
    doc->selectSegment(at(0, 0), at(0, 4));
    QColor color;
    double blur = 0, offset = 0, angle = 0, opacity = 0;
    // Asking for "all" is decided by "cd", the first item without a shadow. The outputs are its
    // stored values, blur 7 and not the 3 of "ab", even though the answer is false.
    EXPECT_FALSE(doc->selectionShadow(color, blur, offset, angle, opacity, false));
    EXPECT_EQ(blur, 7);
    EXPECT_EQ(color, QColor(9, 9, 9));
}

TEST_F(SelectionTest, ASuperscriptRunReportsItsStoredSize) {
    setParagraphs({"x"});
    auto a = run("ab");
    a->setFontSize(20);
    a->scriptLevel = 1;
    setItems(0, {a});
    doc->selectSegment(at(0, 0), at(0, 2));
    EXPECT_TRUE(doc->selectionSuperscript(false));
    EXPECT_FALSE(doc->selectionSubscript(true));
    // The size is the 20 that was set, not one reduced for the raised text.
    EXPECT_EQ(doc->selectionFontSize(-1), 20);
}

TEST_F(SelectionTest, NothingSelectedReadsTheTypingStyleFirst) {
    setParagraphs({"x"});
    setItems(0, {boldRun("ab"), run("cd")});
    putCaret(0, 1);
    EXPECT_TRUE(doc->selectionBold(true));
    control.typingStyle = std::make_shared<FTCharacterStyle>(&control);
    // Once a typing style exists it replaces the bold run at the caret for this query, so what it
    // leaves undefined counts as not bold.
    EXPECT_FALSE(doc->selectionBold(true)); // the typing style does not define bold
    control.typingStyle->setItalic(true);
    EXPECT_TRUE(doc->selectionItalic(false));
    // The other queries keep to the run at the caret.
    bool uniform = false;
    doc->selectionFontColor(uniform);
    EXPECT_TRUE(uniform);
}

TEST_F(SelectionTest, NothingSelectedAndNoRunGivesTheFallbacks) {
    setParagraphs({"x"});
    // With only a tab and a picture in the paragraph there is no run to read, so the colours fall
    // back to black and white, reported as not uniform, and the font size to 0.
    setItems(0, {tab(), picture(10, 10)});
    putCaret(0, 2);
    bool uniform = true;
    EXPECT_EQ(doc->selectionFontColor(uniform), QColor(0, 0, 0));
    EXPECT_FALSE(uniform);
    EXPECT_EQ(doc->selectionBackgroundColor(uniform), QColor(255, 255, 255));
    EXPECT_FALSE(uniform);
    EXPECT_EQ(doc->selectionFontSize(-1), 0);
    EXPECT_EQ(doc->selectionAlignment(-1), 1);
    EXPECT_EQ(doc->selectionLineSpacing(-1.0), 1.0);
}

TEST_F(SelectionTest, InResizeModeOnlyThePictureIsQueried) {
    setParagraphs({"x"});
    auto pic = picture(20, 20);
    pic->underline = true;
    // The neighbours are bold and not underlined, the opposite of the picture, so counting either
    // of them would change the answers for "any bold" and "all underlined".
    setItems(0, {boldRun("ab"), pic, boldRun("cd")});
    doc->setResizePicture(pic, doc->getParagraph(0));
    EXPECT_TRUE(doc->selectionBold(false)); // no run takes part
    EXPECT_FALSE(doc->selectionBold(true));
    EXPECT_TRUE(doc->selectionUnderline(false));
    EXPECT_EQ(doc->selectionFontSize(-1), 0);
}
