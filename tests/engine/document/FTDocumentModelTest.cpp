/*
 * Tests FTDocument as a data holder: its start values, style registries, paragraph list, copying,
 * page set-up, and the sets and timers that drive background work. Some tests build a document and
 * its control by hand; the others take both from the DocumentTest fixture, along with helpers such
 * as setParagraphs and expectIndexesInStep. Many follow one pattern: fill the list, clear the
 * changed marks that filling leaves behind, do one operation, then read back indexes, marks or
 * text. The control matters throughout, because view mode, resolution, default font and spell
 * checking are read from it and its callbacks can override what the document does.
 */
#include "DocumentTestSupport.h"

#include "engine/document/FTDocumentTimers.h"
#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTExceptions.h"

// ---- the record ----

TEST(FTDocumentRecordTest, NewDocumentHasTheDefaultsAndNoParagraphUntilDeleteAll) {
    DocumentTestControl control;
    FTDocument doc(&control, QColor(80, 160, 240));
    control.document = &doc;
    // Construction alone leaves the list empty, so code that needs a paragraph to stand in has to
    // wait until deleteAll has run.
    EXPECT_EQ(doc.getParagraphCount(), 0);
    EXPECT_EQ(doc.getNumberOfPages(), 0);
    EXPECT_FALSE(doc.isSelected());
    EXPECT_EQ(doc.getMovingEnd(), FTDocument::MovingEndTagNone);
    EXPECT_EQ(doc.getPageWidth(), 8.5);
    EXPECT_EQ(doc.getPageHeight(), 11.0);
    EXPECT_EQ(doc.getDisplayMargins(), (FTUtilities::DisplayMargins{1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(doc.getPageSpace(), 10);
    EXPECT_EQ(doc.getPageBackgroundColor(), QColor(255, 255, 255));
    EXPECT_EQ(doc.getResolution(), 72.0);
    // The ASSERT ends the test here if either timer is missing; the lines below dereference both
    // pointers.
    ASSERT_TRUE(doc.getUpdateDataTimer() && doc.getSpellCheckTimer());
    EXPECT_FALSE(doc.getUpdateDataTimer()->isRunning());
    EXPECT_FALSE(doc.getSpellCheckTimer()->isRunning());
    EXPECT_EQ(doc.getUpdateDataTimer()->interval(), 25);
    EXPECT_EQ(doc.getSpellCheckTimer()->interval(), 1);
    // Shade k is (k + 1) / 8 of the base colour.
    EXPECT_EQ(doc.getPageBorderColor(0), QColor(10, 20, 30));
    // Index 6 gives 7/8 of each channel: 80 * 7 / 8 = 70, 160 * 7 / 8 = 140 and 240 * 7 / 8 = 210.
    EXPECT_EQ(doc.getPageBorderColor(6), QColor(70, 140, 210));

    // deleteAll does not leave the list empty: it ends with one paragraph of length 0 and the
    // insertion point in it.
    doc.deleteAll();
    EXPECT_EQ(doc.getParagraphCount(), 1);
    EXPECT_EQ(doc.getParagraph(0)->getLength(), 0);
    EXPECT_EQ(doc.getInsertionOffset().paragraph, 0);
    // Locals are destroyed in reverse order, so doc goes before control. Clearing the pointer
    // keeps the control from holding the address of a dead document while it is torn down.
    control.document = nullptr;
}

TEST(FTDocumentRecordTest, DefaultParagraphStyleComesFromTheOwnerOrTheControlDefaultsWithIdZero) {
    DocumentTestControl control;
    control.defaultFont = QStringLiteral("Courier");
    control.defaultFontSize = 13;
    {
        // No callback is installed yet, so the style has to be built from the control's default
        // font and size set above.
        FTDocument doc(&control, Qt::white);
        const auto style = doc.getDefaultParagraphStyle();
        ASSERT_TRUE(style);
        EXPECT_EQ(style->getId(), 0);
        EXPECT_EQ(style->getFontName(), "Courier");
        EXPECT_EQ(style->getFontSize(), 13);
        EXPECT_TRUE(style->isTextColorDefined());
        EXPECT_DOUBLE_EQ(style->getAfterSpace(), 0.15);
    }
    auto owners = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Body"));
    // A non-zero id makes the last check meaningful: it must turn from 57 to 0 on this very
    // object, which shows that the document adopts the owner's style and renumbers it instead of
    // copying it.
    owners->setId(57);
    // The lambda captures owners by reference. That holds because owners is declared before doc
    // and so outlives it.
    control.onDefaultParagraphStyle = [&] { return owners; };
    FTDocument doc(&control, Qt::white);
    EXPECT_EQ(doc.getDefaultParagraphStyle(), owners);
    EXPECT_EQ(owners->getId(), 0);
}

// ---- registries and lookups ----

using FTDocumentRegistryTest = DocumentTest;

TEST_F(FTDocumentRegistryTest, RegistriesKeepOneStylePerIdAndPerNameIgnoringCase) {
    auto first = std::make_shared<FTCharacterStyle>(&control, QStringLiteral("Code"));
    auto second = std::make_shared<FTCharacterStyle>(&control, QStringLiteral("Other"));
    // The names differ and the ids now match, so the id alone must make the second style displace
    // the first. The later one added wins.
    second->setId(first->getId());
    doc->addCharacterStyle(first);
    doc->addCharacterStyle(second);
    EXPECT_EQ(doc->getCharacterStyles().size(), 1u);
    EXPECT_EQ(doc->getCharacterStyle(first->getId()), second);

    auto heading = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Heading"));
    // Differs from the first in letter case alone. The later style replaces the earlier one, and a
    // lookup in a third spelling still finds it.
    auto lower = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("heading"));
    doc->addParagraphStyle(heading);
    doc->addParagraphStyle(lower);
    EXPECT_EQ(doc->getParagraphStyles().size(), 1u);
    EXPECT_EQ(doc->getParagraphStyle(QStringLiteral("HEADING")), lower);
}

TEST_F(FTDocumentRegistryTest, LookupsFallBackToNoneOrTheDefaultParagraphStyle) {
    auto code = std::make_shared<FTCharacterStyle>(&control, QStringLiteral("Code"));
    code->setId(7);
    // Same name but another id: adding it does not push out the style with id 7. Character styles
    // can therefore share a name, which is why the lookup by name below accepts either one.
    auto code2 = std::make_shared<FTCharacterStyle>(&control, QStringLiteral("Code"));
    code2->setId(9);
    doc->addCharacterStyle(code);
    doc->addCharacterStyle(code2);
    EXPECT_EQ(doc->getCharacterStyle(7), code);
    // An unknown character style gives null, whereas an unknown paragraph style gives the
    // document's default. Callers need a null check for the first kind.
    EXPECT_EQ(doc->getCharacterStyle(8), nullptr);
    const auto byName = doc->getCharacterStyle(QStringLiteral("code"));
    EXPECT_TRUE(byName == code || byName == code2);
    EXPECT_TRUE(doc->hasCharacterStyle(QStringLiteral("code")));
    EXPECT_FALSE(doc->hasCharacterStyle(QStringLiteral("Body")));

    auto heading = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Heading"));
    doc->addParagraphStyle(heading);
    EXPECT_EQ(doc->getParagraphStyle(QStringLiteral("heading")), heading);
    EXPECT_EQ(doc->getParagraphStyle(heading->getId()), heading);
    EXPECT_EQ(doc->getParagraphStyle(QStringLiteral("Body")), doc->getDefaultParagraphStyle());
    EXPECT_FALSE(doc->hasParagraphStyle(QStringLiteral("Body")));
    // Adding 1000 gives an id that nothing is registered under, so the lookup by id takes the same
    // fallback as the lookup by name.
    EXPECT_EQ(doc->getParagraphStyle(heading->getId() + 1000), doc->getDefaultParagraphStyle());

    auto replacement = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("New default"));
    doc->setDefaultParagraphStyle(replacement);
    EXPECT_EQ(doc->getParagraphStyle(QStringLiteral("Body")), replacement);
    // The default style is held apart from the registry: replacing it adds no entry, and clearing
    // the registry further down leaves it in place as the fallback.
    EXPECT_EQ(doc->getParagraphStyles().size(), 1u);

    doc->clearCharacterStyles();
    doc->clearParagraphStyles();
    EXPECT_TRUE(doc->getCharacterStyles().empty());
    EXPECT_EQ(doc->getParagraphStyle(QStringLiteral("heading")), replacement);
}

// ---- the paragraph list ----

using FTDocumentListTest = DocumentTest;

TEST_F(FTDocumentListTest, AddNewParagraphAppendsOrInsertsAfterTheTemplateAndRenumbers) {
    setParagraphs({"a", "b", "c"});
    // Filling the list marks paragraphs as changed. Without this reset the exact comparison with
    // {3} could not show that appending marks just the new paragraph.
    doc->clearDirtyParagraphs();
    FTParagraph* appended = doc->addNewParagraph(nullptr);
    EXPECT_EQ(appended->getAbsoluteIndex(), 3);
    EXPECT_TRUE(appended->isDirty());
    EXPECT_EQ(doc->getDirtyIndexes(), QList<int>{3});

    // The page break is set on the template so that the new paragraph can be seen to take over the
    // template's settings.
    doc->getParagraph(0)->setPageBreak(true);
    // The id stays with the paragraph while its index moves: "b" goes from 1 to 2 once the new
    // paragraph is put in at 1.
    const int secondId = doc->getParagraph(1)->getId();
    FTParagraph* inserted = doc->addNewParagraph(doc->getParagraph(0));
    EXPECT_EQ(doc->getParagraph(1), inserted);
    EXPECT_TRUE(inserted->getPageBreak());
    EXPECT_EQ(doc->findParagraphIndex(secondId), 2);
    expectIndexesInStep();
    EXPECT_TRUE(doc->getDirtyIndexes().contains(1));
}

TEST_F(FTDocumentListTest, LengthsStartsAndSearchesOverTwoParagraphs) {
    setParagraphs({"ab", "cde"});
    const FTParagraph* second = doc->getParagraph(1);
    // Lengths count characters alone, with nothing for the break between paragraphs: 2 + 3 = 5,
    // and the second paragraph starts at 2.
    EXPECT_EQ(doc->getLength(), 5);
    EXPECT_EQ(doc->getParagraphStart(1), 2);
    // One past the last index is allowed and gives the total length, which serves as the end of
    // the document. Index 3 is beyond that and throws.
    EXPECT_EQ(doc->getParagraphStart(2), 5);
    EXPECT_EQ(doc->getParagraphStart(0), 0);
    EXPECT_EQ(doc->findParagraphOffset(second->getId()), 2);
    EXPECT_EQ(doc->findParagraphIndex(second->getId()), 1);
    // This paragraph was never listed. Asking for its start gives the document's end, 5, while the
    // searches by id report -1, so a start value alone does not prove that a paragraph is in the
    // list.
    FTParagraph stranger(&control, -1, 0);
    EXPECT_EQ(doc->getParagraphStart(stranger), 5);
    EXPECT_EQ(doc->findParagraphIndex(stranger.getId()), -1);
    EXPECT_EQ(doc->findParagraphOffset(stranger.getId()), -1);
    EXPECT_THROW(doc->getParagraphStart(3), FTOutOfRangeError);

    EXPECT_EQ(doc->getParagraph(-1), nullptr);
    EXPECT_EQ(doc->getParagraph(2), nullptr);
    EXPECT_EQ(doc->getNextParagraph(1), nullptr);
    EXPECT_EQ(doc->getPreviousParagraph(0), nullptr);
    EXPECT_EQ(doc->getNextAbsoluteIndex(), 2);
}

TEST_F(FTDocumentListTest, WordCountsDoNotSpanParagraphs) {
    setParagraphs({"one two", "three"});
    // Run together without a break the text would read "one twothree", two words; counting each
    // paragraph by itself gives 2 + 1 = 3.
    EXPECT_EQ(doc->getWordCount(), 3);
    setParagraphs({"end.", "start"});
    EXPECT_EQ(doc->getWordCount(), 2);
}

TEST_F(FTDocumentListTest, HasContentLooksAtEveryParagraph) {
    EXPECT_FALSE(doc->HasContent());
    setParagraphs({"", "text"});
    EXPECT_TRUE(doc->HasContent());
    setParagraphs({"", ""});
    EXPECT_FALSE(doc->HasContent());
    // An empty list is a different case from a list of empty paragraphs, and it must also answer
    // false.
    doc->clearParagraphs();
    EXPECT_FALSE(doc->HasContent());
}

TEST_F(FTDocumentListTest, CharacterAfterAndItemBeforeAPosition) {
    setParagraphs({"abc"});
    // getCharacter looks forward from the position, so offset 0 gives "a" and the paragraph's end
    // gives an empty string.
    EXPECT_EQ(doc->getCharacter(at(0, 0)), "a");
    EXPECT_EQ(doc->getCharacter(at(0, 3)), "");
    EXPECT_THROW(doc->getCharacter(at(4, 0)), FTOutOfRangeError);

    // getObjectAtOffset looks backward: offset 2 yields the "b" that ends there. At offset 0
    // nothing precedes the position, and an empty run comes back instead of null.
    const auto b = doc->getObjectAtOffset(at(0, 2));
    ASSERT_TRUE(b && FTItemKinds::isRun(*b));
    EXPECT_EQ(b->getText(false), "b");
    const auto first = doc->getObjectAtOffset(at(0, 0));
    ASSERT_TRUE(first && FTItemKinds::isRun(*first));
    EXPECT_EQ(first->getText(false), "");
    EXPECT_EQ(doc->getParagraph(0)->getText(false), "abc"); // copies only
    // A paragraph index outside the list gives null here, while getCharacter throws for the same
    // kind of mistake.
    EXPECT_EQ(doc->getObjectAtOffset(at(5, 0)), nullptr);
}

TEST_F(FTDocumentListTest, PictureIsFoundRightAfterItNotBeforeIt) {
    setParagraphs({"ab"});
    auto pic = picture(4, 3);
    putCaret(0, 1);
    doc->insertPicture(pic);
    // The picture takes up one position, 1 to 2, and reads as a space in the plain text, but
    // getCharacter reports it as a NUL character.
    ASSERT_EQ(doc->getText(), QString("a b"));
    EXPECT_EQ(doc->getCharacter(at(0, 1)), QString(QChar(0)));
    EXPECT_EQ(doc->getPictureAtOffset(at(0, 2)), pic);
    EXPECT_EQ(doc->getPictureAtOffset(at(0, 1)), nullptr);
    const auto copy = doc->getObjectAtOffset(at(0, 2));
    ASSERT_TRUE(copy && FTItemKinds::isPicture(*copy));
    // getPictureAtOffset hands out the document's own picture, getObjectAtOffset a copy. Changes
    // made to the copy do not reach the document.
    EXPECT_NE(copy, std::static_pointer_cast<FTObject>(pic));
}

TEST_F(FTDocumentListTest, CompareIsAnEqualityTestParagraphByParagraph) {
    setParagraphs({"one", "two"});
    DocumentTestControl otherControl;
    FTDocument other(&otherControl, Qt::white);
    otherControl.document = &other;
    other.setText(QStringLiteral("one\rtwo"));
    EXPECT_EQ(doc->operator_compare(&other), 0);
    EXPECT_EQ(doc->operator_compare(nullptr), -1);
    other.setText(QStringLiteral("one\rtwx"));
    EXPECT_EQ(doc->operator_compare(&other), -1);
    other.setText(QStringLiteral("one"));
    // The result does not order documents: the longer text compared with its own beginning still
    // gives -1, where an ordering would give a positive value.
    EXPECT_EQ(doc->operator_compare(&other), -1);
    otherControl.document = nullptr;
}

// The list keeps the indexes in step itself: nothing is left for the caller to renumber.
TEST_F(FTDocumentListTest, RemoveParagraphKeepsTheIndexesInStep) {
    setParagraphs({"a", "b", "c"});
    // The shared pointer keeps the paragraph alive after it leaves the list, so its last index can
    // still be read.
    const FTParagraphPtr removed = doc->getParagraphPtr(0);
    doc->removeParagraph(0);
    EXPECT_EQ(texts(), (QStringList{"b", "c"}));
    expectIndexesInStep();
    EXPECT_EQ(removed->getAbsoluteIndex(), 0) << "a paragraph out of the list keeps its last index";
    EXPECT_THROW(doc->removeParagraph(2), FTOutOfRangeError);
    // Renumbering by hand must find nothing to change; it is called to show that it does no harm
    // to indexes already in step.
    doc->updateParagraphIndexes(0);
    expectIndexesInStep();
    EXPECT_THROW(doc->updateParagraphIndexes(-1), FTOutOfRangeError);
}

// A paragraph reads its index from the place its part of the list told it: through insertions and
// removals in front of it, at its own part's edges and far from them, through parts of the list
// split, merged and emptied, every paragraph stands at its index, and one taken out keeps the index
// it had when it went.
TEST_F(FTDocumentListTest, IndexesStayInStepWhileTheListSplitsAndMerges) {
    struct Step {
        const char* name;
        char kind; // 'i': insert copies of paragraph 0 at, 'r': remove at
        int at;    // -1: the middle of the list
        int count;
    };
    // The list grows and shrinks through 400, 440, 590, 610, 550, 250, 220 and 310 paragraphs, so
    // the fixed positions are never cut back and index 150 still exists for the check at the end.
    const std::vector<Step> steps{
        {"inserted at the front", 'i', 0, 40},
        {"inserted in the middle", 'i', -1, 150},
        {"inserted at a part's edge", 'i', 128, 20},
        {"removed from the front", 'r', 0, 60},
        {"removed from the middle until parts merge", 'r', -1, 300},
        {"removed at the end", 'r', -1, 30},
        {"inserted again in the middle", 'i', -1, 90},
    };
    QStringList start;
    for (int i = 0; i < 400; ++i)
        start << QString::number(i);
    setParagraphs(start);
    expectIndexesInStep();
    for (const Step& step : steps) {
        for (int n = 0; n < step.count; ++n) {
            // Read afresh on each pass, because the operation before it changed the count and the
            // middle moves with it.
            const int count = doc->getParagraphCount();
            if (step.kind == 'i') {
                const int at = step.at < 0 ? count / 2 : std::min(step.at, count);
                doc->insertParagraph(*doc->getParagraph(0), at);
            } else {
                // The last valid position for removal is count - 1, one less than for insertion,
                // where count itself means appending.
                const int at = step.at < 0 ? count / 2 : std::min(step.at, count - 1);
                const FTParagraphPtr removed = doc->getParagraphPtr(at);
                doc->removeParagraph(at);
                EXPECT_EQ(removed->getAbsoluteIndex(), at) << step.name;
            }
        }
        SCOPED_TRACE(step.name);
        expectIndexesInStep();
    }
    // While it stands in the list, its index is the list's to say.
    FTParagraph* listed = doc->getParagraph(150);
    listed->setAbsoluteIndex(7);
    EXPECT_EQ(listed->getAbsoluteIndex(), 150);
}

TEST_F(FTDocumentListTest, DumpListsEveryParagraphFollowedByAnEmptyLine) {
    setParagraphs({"a", "b"});
    // Two line breaks stand between the paragraphs' dumps but a single one follows the last.
    const QString expected = doc->getParagraph(0)->dump() + "\n\n" + doc->getParagraph(1)->dump() + "\n";
    EXPECT_EQ(doc->dump(), expected);
}

// ---- clone ----

TEST_F(FTDocumentListTest, CloneCopiesParagraphsRegistriesAndPageSetUp) {
    setParagraphs({"one", "two"});
    auto heading = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Heading"));
    doc->addParagraphStyle(heading);
    auto code = std::make_shared<FTCharacterStyle>(&control, QStringLiteral("Code"));
    doc->addCharacterStyle(code);
    doc->setPageSize(5.0, 7.0);
    doc->setMargins(0.5, 0.75, 1.0, 1.25);
    doc->setXMLCreator(QStringLiteral("me"));

    DocumentTestControl otherControl;
    // otherControl is declared before the copy so that it is destroyed after it; the copied
    // paragraphs point to that control.
    const std::unique_ptr<FTDocument> copy = doc->clone(&otherControl);
    otherControl.document = copy.get();
    EXPECT_EQ(copy->getParagraphCount(), 2);
    EXPECT_EQ(copy->getText(), "one\rtwo");
    EXPECT_EQ(copy->getPageWidth(), 5.0);
    EXPECT_EQ(copy->getPageHeight(), 7.0);
    EXPECT_EQ(copy->getDisplayMargins(), doc->getDisplayMargins());
    EXPECT_EQ(copy->getXMLCreator(), "me");
    ASSERT_TRUE(copy->hasParagraphStyle(QStringLiteral("Heading")));
    // The styles are copied as separate objects but keep their ids, so an id taken from the source
    // finds the matching style in the copy.
    EXPECT_NE(copy->getParagraphStyle(QStringLiteral("Heading")), heading);
    EXPECT_EQ(copy->getParagraphStyle(QStringLiteral("Heading"))->getId(), heading->getId());
    ASSERT_TRUE(copy->getCharacterStyle(code->getId()));
    for (int i = 0; i < copy->getParagraphCount(); ++i) {
        EXPECT_EQ(copy->getParagraph(i)->getAbsoluteIndex(), i);
        EXPECT_EQ(copy->getParagraph(i)->parentControl, &otherControl);
        EXPECT_NE(copy->getParagraph(i), doc->getParagraph(i));
    }
    // The copy is independent of its source.
    copy->setInsertionPoint(0, 3, false);
    copy->insertString(QStringLiteral("!"), nullptr);
    EXPECT_EQ(doc->getText(), "one\rtwo");
    otherControl.document = nullptr;
}

// ---- fitting an inserted picture ----

using FTDocumentPictureTest = DocumentTest;

TEST_F(FTDocumentPictureTest, CheckPictureScalesByTheSmallerRatio) {
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    // The default text area is 468 x 648 pixels.
    for (const Case c : {Case{400, 300, 400, 300}, Case{936, 300, 468, 150}, Case{468, 1296, 234, 648}}) {
        // The area is (8.5 - 2) * 72 = 468 by (11 - 2) * 72 = 648. For 936 x 300 the ratios are
        // 0.5 and 2.16, so 0.5 gives 468 x 150. For 468 x 1296 they are 1 and 0.5, giving 234 x
        // 648. A picture that already fits, 400 x 300, is not enlarged.
        auto pic = picture(c.width, c.height);
        doc->checkPicture(pic.get());
        EXPECT_EQ(static_cast<int>(pic->getWidth(1.0, 0.0)), c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(static_cast<int>(pic->getHeight(1.0)), c.expectedHeight) << c.width << "x" << c.height;
    }
}

TEST_F(FTDocumentPictureTest, NoTextAreaOrAnOwnerThatTakesThePictureLeavesItAlone) {
    doc->setMargins(5.0, 4.0, 1.0, 1.0); // a text column of -0.5 inch
    auto pic = picture(900, 300);
    // The column is 8.5 - 5 - 4 = -0.5 inch wide. A ratio taken from it would be negative, so the
    // picture has to keep its size.
    doc->checkPicture(pic.get());
    EXPECT_EQ(static_cast<int>(pic->getWidth(1.0, 0.0)), 900);

    // With normal margins back, a picture 900 wide would be scaled down to 468. Only the
    // callback's true, meaning that the owner has dealt with the picture, can explain the
    // unchanged width.
    doc->setMargins(1.0, 1.0, 1.0, 1.0);
    control.onInsertImage = [](FTPicture*) { return true; };
    doc->checkPicture(pic.get());
    EXPECT_EQ(static_cast<int>(pic->getWidth(1.0, 0.0)), 900);
}

// ---- page set-up ----

TEST_F(FTDocumentListTest, PageSetUpGettersInInchesAndPixels) {
    control.mode = PageViewMode;
    EXPECT_DOUBLE_EQ(doc->getMarginWidth(), 6.5);
    EXPECT_DOUBLE_EQ(doc->getMarginHeight(), 9.0);
    // The text width of 6.5 inches comes back as a whole number, with the fraction cut off.
    EXPECT_EQ(doc->getDocumentWidth(), 6);
    EXPECT_DOUBLE_EQ(doc->getLeftMarginWidth(), 72.0);
    EXPECT_DOUBLE_EQ(doc->getPageWidthLength(), 612.0);
    EXPECT_EQ(doc->getPageHeightLength(), 792);
    // Doubling the resolution doubles the page lengths, 8.5 * 144 = 1224 and 11 * 144 = 1584, but
    // the left margin stays at 72: that getter does not follow the control's resolution.
    control.resolution = 144.0;
    EXPECT_DOUBLE_EQ(doc->getPageWidthLength(), 1224.0);
    EXPECT_EQ(doc->getPageHeightLength(), 1584);
    EXPECT_DOUBLE_EQ(doc->getLeftMarginWidth(), 72.0);
    control.mode = EditViewMode;
    // Emptying the document composed it: the continuous page is one empty line high.
    EXPECT_GT(doc->getNormalViewPageHeight(), 0.0);
    EXPECT_EQ(doc->getPageHeightLength(), static_cast<int>(doc->getNormalViewPageHeight() * 144.0));

    doc->clearDirtyParagraphs();
    // Setting the left margin alone marks nothing as changed, while setMargins does. A caller that
    // uses the single setter cannot count on it to trigger a new layout.
    doc->setLeftMargin(0.5);
    EXPECT_FALSE(doc->hasDirtyParagraphs());
    doc->setMargins(0.5, 0.75, 1.0, 1.25);
    // The order differs between the two: setMargins takes the side margins first, whereas
    // DisplayMargins begins with the vertical pair, so 1.0 and 1.25 move to the front.
    EXPECT_EQ(doc->getDisplayMargins(), (FTUtilities::DisplayMargins{1.0, 1.25, 0.5, 0.75}));
    EXPECT_TRUE(doc->hasDirtyParagraphs());
}

// ---- the dirty set and the background timers ----

using FTDocumentDirtyTest = DocumentTest;

TEST_F(FTDocumentDirtyTest, DirtySetTakesIndexesInsideTheListOnce) {
    setParagraphs({"a", "b", "c"});
    doc->clearDirtyParagraphs();
    EXPECT_FALSE(doc->hasDirtyParagraphs());
    // Indexes just outside the list on either side are ignored without an exception, so the set
    // never names a paragraph that is not there.
    doc->setDirtyParagraph(-1);
    doc->setDirtyParagraph(3);
    EXPECT_FALSE(doc->hasDirtyParagraphs());
    doc->setDirtyParagraph(2);
    doc->setDirtyParagraph(2);
    EXPECT_EQ(doc->getDirtyIndexes(), QList<int>{2});
    doc->markAllParagraphsDirty();
    EXPECT_EQ(doc->getDirtyIndexes(), (QList<int>{0, 1, 2}));
    doc->setCleanParagraph(1);
    EXPECT_EQ(doc->getDirtyIndexes(), (QList<int>{0, 2}));
}

TEST_F(FTDocumentDirtyTest, SpellCheckMarkingFollowsTheControlSwitch) {
    setParagraphs({"word", "more"});
    doc->markAllParagraphsDirty();
    // With the switch off this flags nothing, and it does not use up the changes either: the same
    // call after switching on flags both paragraphs without their being marked again.
    doc->markDirtyParagraphsForSpellCheck();
    EXPECT_FALSE(doc->getParagraph(0)->isSpellingDirty());
    control.spellCheckWhileTyping = true;
    doc->markDirtyParagraphsForSpellCheck();
    EXPECT_TRUE(doc->getParagraph(0)->isSpellingDirty());
    EXPECT_TRUE(doc->getParagraph(1)->isSpellingDirty());
}

TEST_F(FTDocumentDirtyTest, SpellCheckMarkingFlagsTheParagraphsChangedSinceTheLastMarkingWhereverTheyMoved) {
    // Each marking flags the paragraphs marked changed since the one before, as they stand then;
    // paragraphs listed or removed in front of a changed one take it to another index meanwhile. (An
    // edit of the text flags its own paragraph; a change of look only marks it changed.)
    control.spellCheckWhileTyping = true;
    setParagraphs({"one", "two", "three", "four", "five"});
    doc->compose();
    auto flagged = [&] {
        QStringList names;
        for (int i = 0; i < doc->getParagraphCount(); ++i)
            if (doc->getParagraph(i)->isSpellingDirty())
                names << doc->getParagraph(i)->getText(false);
        return names;
    };
    ASSERT_EQ(flagged(), QStringList());
    // "three" is marked changed; a Return in front of it moves it one down, and the Return's marking
    // flags it where it stands then.
    doc->getParagraph(2)->makeDirty();
    // makeDirty alone sets no spelling flag; that waits for the next marking.
    ASSERT_EQ(flagged(), QStringList());
    doc->setInsertionPoint(0, 3, false);
    doc->insertString(QStringLiteral("\r"), nullptr);
    ASSERT_EQ(texts(), (QStringList{"one", "", "two", "three", "four", "five"}));
    EXPECT_TRUE(flagged().contains(QStringLiteral("three")))
        << flagged().join(QLatin1Char('|')).toStdString();
    // "four" moved down just as "three" did but was not changed, and a move alone must not cause
    // another check.
    EXPECT_FALSE(flagged().contains(QStringLiteral("four")));
    doc->compose();
    // Checking each paragraph takes its spelling flag off, so the final list shows only what the
    // second round flagged. Otherwise "three" would still appear in it.
    for (int i = 0; i < doc->getParagraphCount(); ++i)
        doc->getParagraph(i)->spellCheckParagraph(false);
    // "five" is marked changed; then a deletion from the end of "one" into "two" takes the empty
    // paragraph from in front of it and joins "two" to "one".
    doc->getParagraph(5)->makeDirty();
    // Removing two paragraph breaks takes "five" from index 5 to 3, so a mark remembered by its
    // old index would point past the end of the four paragraphs left.
    doc->deleteSegment(doc->newInsertionOffset(0, 3), doc->newInsertionOffset(2, 0));
    doc->markDirtyParagraphsForSpellCheck();
    ASSERT_EQ(texts(), (QStringList{"onetwo", "three", "four", "five"}));
    EXPECT_EQ(flagged(), (QStringList{"onetwo", "five"}));
}

TEST_F(FTDocumentDirtyTest, TimerWalksEveryParagraphAndRestartsOnceWhenAskedDuringAWalk) {
    setParagraphs({"a", "b", "c"});
    FTSpellCheckTimer* timer = doc->getSpellCheckTimer();
    int checked = 0;
    control.onSpellCheckParagraph = [&](const QString&) {
        ++checked;
        return std::vector<FTSpellCheckWord>{};
    };
    // The test calls tick itself instead of waiting for the interval. Each tick checks one
    // paragraph, so three ticks cover the list, and the timer does not stop until a further tick
    // finds the end.
    timer->restart();
    EXPECT_TRUE(timer->isRunning());
    for (int i = 0; i < 3; ++i)
        timer->tick();
    EXPECT_EQ(checked, 3);
    // Both requests arrive while the timer still runs and must count as one. The next tick checks
    // nothing and only goes back to index 0; three more bring the count to 6, and the one after
    // stops the timer. Had two walks been stored, it would still be running.
    timer->restart();
    timer->restart();
    timer->tick(); // past the end: one more walk was asked for
    EXPECT_TRUE(timer->isRunning());
    EXPECT_EQ(timer->getIndex(), 0);
    for (int i = 0; i < 3; ++i)
        timer->tick();
    timer->tick();
    EXPECT_EQ(checked, 6);
    EXPECT_FALSE(timer->isRunning());

    // After this the document has no timers, so the local pointer is not used again and the getter
    // has to be asked, and tested for null, instead.
    doc->releaseThreads();
    EXPECT_EQ(doc->getSpellCheckTimer(), nullptr);
    doc->restartUpdateData(); // harmless once the timers are gone
}
