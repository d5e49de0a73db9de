/*
 * Tests the document calls that format whole paragraphs, and the list of default tab stops. The
 * formatting calls act on the paragraphs the selection touches, or on the caret's paragraph when
 * nothing is selected, and the tests read the result back from the paragraphs. The tab stop tests
 * look at the list itself and at the dirty set, which tells whether a call asked for a new
 * composition.
 */
#include "SelectionTestSupport.h"

#include "engine/foundation/FTParagraphStyle.h"
#include "engine/paragraph/FTTabStop.h"

// Paragraph attributes over the selected paragraphs, and the document's default tab stops.

TEST_F(SelectionTest, AlignmentAndSpacingApplyToEveryParagraphOfTheSelection) {
    setParagraphs({"a", "b", "c", "d", "e", "f"});
    // The selection ends before the first character of paragraph 4, yet that paragraph is
    // formatted too: indexes 2 to 4 change and 0, 1 and 5 keep their defaults.
    doc->selectSegment(at(2, 0), at(4, 0));
    doc->setParagraphAlignment(3);
    doc->setLineSpacing(1.5);
    for (int i = 0; i < 6; ++i) {
        const bool inside = i >= 2 && i <= 4;
        EXPECT_EQ(doc->getParagraph(i)->getAlignment(), inside ? 3 : 1) << i;
        EXPECT_EQ(doc->getParagraph(i)->getLineSpacing(), inside ? 1.5 : 1.0) << i;
    }
    // A value that is not accepted resets the attribute instead of leaving it: alignment 7 turns
    // the 3 set above into 1, and line spacing 0.0 turns 1.5 into 1.0.
    doc->setParagraphAlignment(7);
    EXPECT_EQ(doc->getParagraph(3)->getAlignment(), 1);
    doc->setLineSpacing(0.0);
    EXPECT_EQ(doc->getParagraph(3)->getLineSpacing(), 1.0);
}

TEST_F(SelectionTest, WithoutASelectionTheCaretsParagraphIsFormatted) {
    setParagraphs({"a", "b"});
    putCaret(1, 0);
    doc->setParagraphAlignment(2);
    EXPECT_EQ(doc->getParagraph(0)->getAlignment(), 1);
    EXPECT_EQ(doc->getParagraph(1)->getAlignment(), 2);
}

TEST_F(SelectionTest, AnUnsetCaretWithoutSelectionFormatsNothing) {
    setParagraphs({"a", "b"});
    doc->getInsertionPoint()->reset();
    EXPECT_NO_THROW(doc->setParagraphAlignment(2));
    EXPECT_NO_THROW(doc->setLineSpacing(2.0));
    EXPECT_NO_THROW(doc->setParagraphStyle(5));
    EXPECT_EQ(doc->getParagraph(0)->getAlignment(), 1);
    EXPECT_EQ(doc->getParagraph(1)->getLineSpacing(), 1.0);
}

TEST_F(SelectionTest, ParagraphBackgroundColourLeavesTheDirtySetAlone) {
    setParagraphs({"a", "b", "c"});
    doc->clearDirtyParagraphs();
    doc->changeParagraphBackgroundColor(at(0, 0), at(1, 0), QColor(10, 20, 30));
    EXPECT_EQ(doc->getParagraph(0)->getBackgroundColor(), QColor(10, 20, 30));
    EXPECT_EQ(doc->getParagraph(1)->getBackgroundColor(), QColor(10, 20, 30));
    EXPECT_EQ(doc->getParagraph(2)->getBackgroundColor(), QColor(255, 255, 255));
    EXPECT_FALSE(doc->hasDirtyParagraphs());
    // Without a colour argument the call puts back white, the colour paragraph 2 has had all
    // along.
    doc->changeParagraphBackgroundColor(at(0, 0), at(1, 0));
    EXPECT_EQ(doc->getParagraph(0)->getBackgroundColor(), QColor(255, 255, 255));
}

TEST_F(SelectionTest, AnUnknownParagraphStyleIdAppliesTheDefaultStyleAndKeepsTheId) {
    setParagraphs({"a", "b"});
    auto fallback = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Body"));
    fallback->setAlignment(2);
    doc->setDefaultParagraphStyle(fallback);
    doc->selectSegment(at(0, 0), at(1, 1));
    // No style has the id 42, so the paragraphs take alignment 2 from the document's default style
    // but store 42 as their style id. The selection must survive the call with its end unchanged.
    doc->setParagraphStyle(42);
    EXPECT_EQ(doc->getParagraph(0)->getParagraphStyle(), 42);
    EXPECT_EQ(doc->getParagraph(1)->getAlignment(), 2);
    EXPECT_TRUE(doc->isSelected());
    EXPECT_EQ(po(range().second), std::make_pair(1, 1));
}

TEST_F(SelectionTest, DefaultTabStopsAreBuiltEveryIntervalAndKeptWhenUnchanged) {
    setParagraphs({"a", "b"});
    setColumn(8.5 * 72.0);
    struct Case {
        double interval;
        int count;
    };
    // At 0.5 the 200 stops reach 100 inches, far past the 8.5 inch column. At 0.03125 the same 200
    // would end at 6.25 inches, inside the column, so 277 are built and the last stands at
    // 8.65625.
    for (const Case c : {Case{0.5, 200}, Case{0.03125, 277}}) {
        doc->addDefaultTabStops(1, c.interval);
        const auto& stops = doc->getDefaultTabStops();
        ASSERT_EQ(static_cast<int>(stops.size()), c.count) << c.interval;
        EXPECT_DOUBLE_EQ(stops.front()->getTabStop(), c.interval);
        EXPECT_DOUBLE_EQ(stops.back()->getTabStop(), c.interval * c.count);
        EXPECT_TRUE(stops.back()->isDefault);
        // The same request again keeps the stops and recomposes nothing.
        const auto first = stops.front();
        doc->clearDirtyParagraphs();
        doc->addDefaultTabStops(1, c.interval);
        // Comparing the stop object and not its position tells a kept list from one rebuilt with
        // equal values.
        EXPECT_EQ(doc->getDefaultTabStops().front(), first);
        EXPECT_FALSE(doc->hasDirtyParagraphs());
    }
    // Another interval rebuilds them and marks every paragraph dirty.
    doc->clearDirtyParagraphs();
    doc->addDefaultTabStops(1, 0.5);
    EXPECT_EQ(doc->getDefaultTabStops().size(), 200u);
    EXPECT_EQ(doc->getDirtyIndexes().size(), 2);
    // An interval of zero leaves no default stops at all.
    doc->addDefaultTabStops(1, 0.0);
    EXPECT_TRUE(doc->getDefaultTabStops().empty());
}

TEST_F(SelectionTest, AddedDefaultTabStopsKeepAscendingOrder) {
    // The order of the calls makes 1.5 go between two stops, 3.0 to the end and 0.25 to the front.
    for (double position : {1.0, 2.0, 1.5, 3.0, 0.25}) {
        doc->addDefaultTabStop(1, position);
    }
    std::vector<double> positions;
    for (const auto& stop : doc->getDefaultTabStops())
        positions.push_back(stop->getTabStop());
    EXPECT_EQ(positions, (std::vector<double>{0.25, 1.0, 1.5, 2.0, 3.0}));
}
