// The owner's selection and caret operations, the selection's attribute queries, the word count and
// the paragraph margins check.

#include "CommandTestSupport.h"

using QueriesTest = CommandTest;

// Positions run from the page's left edge: the text spans 1.0 + left to 8.5 - 1.0 - right, and the
// first line starts at 1.0 + left + firstIndent. Margins of 1.0 and 1.0 give 2.0 to 6.5, so an
// indent of -2.0 lands at 0 and one of 4.5 lands at 6.5, where no text is left.
TEST_F(QueriesTest, ParagraphMarginsMustLeaveATextWidthAndKeepTheFirstLineOnThePage) {
    doc().setPageWidth(8.5);
    doc().setLeftMargin(1.0);
    doc().setRightMargin(1.0);
    struct Case {
        double left, right, firstIndent;
        bool valid;
    };
    const Case cases[] = {
        {1.0, 1.0, -2.0, true},                          // the first line starts exactly at the page's edge
        {1.0, 1.0, -2.5, false},                         // left of the page
        {6.0, 0.5, 0.0, false},                          // 7.0 is not below 7.0: no text width
        {5.9, 0.5, 0.0, true},   {1.0, 1.0, 4.5, false}, // the first line starts where the text ends
        {0.0, 0.0, 0.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(control->isValidParagraphMargins(c.left, c.right, c.firstIndent), c.valid)
            << c.left << ", " << c.right << ", " << c.firstIndent;
}

TEST_F(QueriesTest, BooleanQueriesOverASelectionAskAnyOrAll) {
    load(QStringLiteral("half bold"));
    doc().changeBoldStyle(at(0, 5), at(0, 9), true);
    select(0, 0, 0, 9);
    // Only offsets 5 to 9 are bold. The argument chooses the question: false asks whether the
    // whole selection is bold, true whether some of it is.
    EXPECT_FALSE(control->selectionBold(false));
    EXPECT_TRUE(control->selectionBold(true));
    select(0, 5, 0, 9);
    EXPECT_TRUE(control->selectionBold(false));
}

TEST_F(QueriesTest, WithoutASelectionOnlyTheStyleBitsReadTheTypingStyle) {
    load(QStringLiteral("plain text"));
    doc().changeFont(QStringLiteral("Courier"), at(0, 0), at(0, 10));
    click(0, 5);
    // With no selection this changes the typing style held at the caret, not the text, so the run
    // keeps Courier when the binding is set to Times below.
    control->changeBoldStyle();
    ASSERT_TRUE(control->getCurrentStyleBinding());
    control->getCurrentStyleBinding()->setFontName(QStringLiteral("Times"));
    control->getCurrentStyleBinding()->setMarkColor(Qt::yellow);
    EXPECT_TRUE(control->selectionBold(false));
    EXPECT_FALSE(control->selectionItalic(false));
    EXPECT_EQ(control->selectionFontName(), QStringLiteral("Courier"));
    EXPECT_FALSE(control->selectionMarked(false)) << "the mark is read from the run at the caret";

    // A typing style that leaves bold open answers false, not the run's value.
    doc().changeBoldStyle(at(0, 0), at(0, 10), true);
    // Dropping the typing style sends the bold query back to the run, which has just been made
    // bold.
    control->setStyleBinding(nullptr);
    EXPECT_TRUE(control->selectionBold(false));
    std::shared_ptr<FTCharacterStyle> style;
    std::shared_ptr<FTStyleRun> run;
    control->findInsertionReferences(style, run);
    // The style from findInsertionReferences is the live one: emptying its attributes changes the
    // next answer, though the run at the caret is still bold.
    style->setAttributes(FTCharacterStyle::Attributes{});
    EXPECT_FALSE(control->selectionBold(false));
}

TEST_F(QueriesTest, ValueQueriesAnswerTheCommonValueOrNone) {
    load(QStringLiteral("aaaa bbbb\rcccc"));
    doc().changeSize(12, at(0, 0), at(0, 9));
    // The second call overrides the first on 5 to 9, leaving 12 on 0 to 5 and 14 after it. Zero is
    // the answer for mixed sizes.
    doc().changeSize(14, at(0, 5), at(0, 9));
    doc().changeTextColor(at(0, 0), at(0, 4), QColor(255, 0, 0));
    doc().changeTextColor(at(0, 5), at(0, 9), QColor(0, 0, 255));
    doc().getParagraph(0)->setAlignment(AlignmentCenter);
    doc().getParagraph(1)->setAlignment(AlignmentRight);

    select(0, 0, 0, 4);
    EXPECT_EQ(control->selectionFontSize(), 12);
    select(0, 0, 0, 9);
    EXPECT_EQ(control->selectionFontSize(), 0);
    bool uniform = true;
    // On mixed colours the query still returns the one at the selection's start, so a caller must
    // read the flag to know whether it holds throughout.
    EXPECT_EQ(control->selectionFontColor(uniform), QColor(255, 0, 0));
    EXPECT_FALSE(uniform);
    EXPECT_EQ(control->selectionAlignment(), AlignmentCenter);
    select(0, 2, 1, 2);
    // The selection touches a centred and a right-aligned paragraph, so there is no common
    // alignment and the answer is 0.
    EXPECT_EQ(control->selectionAlignment(), 0);
    click(1, 1);
    EXPECT_EQ(control->selectionAlignment(), AlignmentRight);
}

TEST_F(QueriesTest, AnEmptyDocumentHasNoBackgroundColour) {
    bool uniform = true;
    // White is also the answer when no background is set, so only selectionHasBackgroundColor
    // tells the two apart.
    EXPECT_EQ(control->selectionBackgroundColor(uniform), QColor(255, 255, 255));
    EXPECT_FALSE(control->selectionHasBackgroundColor(uniform));
}

TEST_F(QueriesTest, SelectionRequestsRedrawAndRaiseSelectionChanged) {
    load(QStringLiteral("one\rtwo"));
    control->selectSegment(at(1, 2), at(0, 1));
    FTInsertionOffset start(&doc());
    FTInsertionOffset end(&doc());
    ASSERT_TRUE(doc().isSelected());
    doc().getSelectionRange(start, end);
    EXPECT_EQ(start, at(0, 1)) << "a range given in reverse is swapped";
    EXPECT_EQ(end, at(1, 2));
    control->selectAll();
    doc().getSelectionRange(start, end);
    EXPECT_EQ(end, at(1, 3));
    // Both names are counted together; with no TextChanged, the two entries are one
    // SelectionChanged each for selectSegment and selectAll.
    EXPECT_EQ(owner.named({QStringLiteral("SelectionChanged"), QStringLiteral("TextChanged")}).size(), 2);
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 0);

    control->setInhibitSelections(true);
    // Everything is still selected here, so the final check also shows that deselecting works
    // while new selections are held off.
    control->deselectAll();
    control->selectSegment(0, 0, 0, 2);
    EXPECT_FALSE(doc().isSelected());
}

TEST_F(QueriesTest, CaretRequestsIgnoreMissingPositionsAndReportMoves) {
    load(QStringLiteral("one\rtwo"));
    click(1, 2);
    FTInsertionOffset unset;
    unset.clear();
    control->setInsertionPoint(unset, true);
    control->setInsertionPoint(static_cast<FTParagraph*>(nullptr), 0, true);
    EXPECT_EQ(doc().getInsertionOffset(), at(1, 2));
    EXPECT_EQ(owner.count(QStringLiteral("InsertionPointChanged")), 0);

    control->setInsertionPoint(doc().getParagraph(0), 2, false);
    EXPECT_EQ(doc().getInsertionOffset(), at(0, 2));
    control->setInsertionPoint(1, 1, false);
    EXPECT_EQ(doc().getInsertionOffset(), at(1, 1));
    // The log is emptied so that the count covers only the move to the beginning.
    owner.clearLog();
    control->moveCaretToBeginning();
    EXPECT_EQ(doc().getInsertionOffset(), at(0, 0));
    EXPECT_EQ(owner.count(QStringLiteral("InsertionPointChanged")), 1);
}

TEST_F(QueriesTest, WordCountCountsRunsBetweenDividers) {
    // Two spaces in a row make no empty word between them.
    load(QStringLiteral("one  two three"));
    EXPECT_EQ(control->getWordCount(), 3);
    // Paragraph ends divide words too, and the empty paragraph adds none: a, b and c.
    load(QStringLiteral("a\r\rb c"));
    EXPECT_EQ(control->getWordCount(), 3);
}
