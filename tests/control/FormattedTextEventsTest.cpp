/*
 * Exercises the calls that pass from the engine through the control to its owner, with an owner
 * that records them or answers them, and then reads back the document or the record. Where opening
 * the control is itself what asks the owner, the owner and its answers are in place beforehand.
 * The last test opens an edit field of its own by hand, to tell the settings that its opening
 * overrides from those that hold when made afterwards.
 */
#include "ControlTestSupport.h"

#include "control/FTEditField.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTPicture.h"

// Owner events raised by the engine through the control, and the edit field that handles two of
// them itself.

using OwnerEvents = ControlTest;

namespace {

class StyleOwner : public RecordingOwner {
public:
    // The id of 42 is there to be dropped: the test expects the document to take the font from
    // this style but to keep id 0 for its default.
    std::shared_ptr<FTParagraphStyle> DefaultParagraphStyle(FormattedText& control) override {
        auto style = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Owner's"));
        style->setFontName(QStringLiteral("Courier"));
        style->setId(42);
        return style;
    }
    bool InsertImage(FormattedText&, FTPicture* picture) override {
        asked.push_back(picture);
        return true;
    }
    // Kept for comparing addresses only; the pictures are not owned here.
    std::vector<FTPicture*> asked;
};

} // namespace

TEST_F(OwnerEvents, TagsTravelThroughTheEngineXmlAsTheOwnerGaveThem) {
    open();
    setText(QStringLiteral("tagged"));
    owner.onXmlEncodeTag = [](const FTBase&) { return QStringLiteral("note: é / ümlaut"); };
    const QString xml = doc().getXML();
    EXPECT_TRUE(xml.contains(QStringLiteral("tg=\""))) << "written Base64-encoded";
    // Removed before the XML is read back, so that the getXML at the end of the test runs without
    // this answer and can show that no attribute is written.
    owner.onXmlEncodeTag = nullptr;
    doc().setXML(xml);
    ASSERT_FALSE(owner.decodedTags.empty());
    EXPECT_EQ(owner.decodedTags.front(), QStringLiteral("note: é / ümlaut"));

    // Reading the XML filled this list, so it is emptied for the check that the direct call adds
    // nothing.
    owner.decodedTags.clear();
    FTParagraph& paragraph = *doc().getParagraph(0);
    control->callXmlDecodeTag(QString(), paragraph);
    EXPECT_TRUE(owner.decodedTags.empty()) << "an empty tag raises nothing";
    EXPECT_FALSE(doc().getXML().contains(QStringLiteral("tg=\""))) << "an empty answer writes no tag";
}

TEST_F(OwnerEvents, TheOwnerIsAskedForTheDefaultParagraphStyleAndAboutPictures) {
    StyleOwner styles;
    control->setOwner(&styles);
    control->setAllowPictures(true);
    open();
    EXPECT_EQ(doc().getDefaultParagraphStyle()->getFontName(), QStringLiteral("Courier"));
    EXPECT_EQ(doc().getDefaultParagraphStyle()->getId(), 0) << "whatever the owner's id";

    QImage image(50, 50, QImage::Format_ARGB32);
    image.fill(Qt::red);
    doc().insertPicture(image);
    ASSERT_EQ(styles.asked.size(), 1u) << "InsertImage is raised for every inserted picture";
    const FTParagraph& paragraph = *doc().getParagraph(0);
    bool inserted = false;
    for (int i = 0; i < paragraph.getItemCount(); ++i)
        inserted = inserted || paragraph.getItem(i).get() == styles.asked[0];
    EXPECT_TRUE(inserted) << "with the picture that goes in";
}

TEST_F(OwnerEvents, CaretAndSelectionChangesReachTheOwnerOnceOpen) {
    open();
    setText(QStringLiteral("abcdef"));
    // Setting the text may itself be reported, so both records start empty and the counts below
    // belong to the calls that follow.
    owner.clearLog();
    owner.caretMoves.clear();
    doc().setInsertionPoint(0, 3, true);
    ASSERT_EQ(owner.caretMoves.size(), 1u);
    EXPECT_EQ(owner.caretMoves[0].first.offset, 0);
    EXPECT_EQ(owner.caretMoves[0].second.offset, 3);
    doc().setSelectionRange(0, 1, 0, 2);
    EXPECT_EQ(owner.count("SelectionChanged"), 1);
}

using EditField = ControlTest;

TEST_F(EditField, OpensInEditViewWithoutPilcrowsOrAHorizontalBarWhateverItWasGiven) {
    FTEditField field;
    lendScrollbars();
    field.setOwner(&owner);
    field.setTimersDrivenByHand(true);
    field.setTextMeasurer(&measurer);
    field.setMode(PageViewMode);
    field.setShowPilcrows(true);
    bool setUpWhenOpened = false;
    // Evaluated while the owner's Open runs, so the flag becomes true only if edit view is on and
    // the pilcrows are off by then, not merely once Event_Open has returned.
    owner.onOpen = [&](FormattedText& c) { setUpWhenOpened = c.isEditViewMode() && !c.ShowPilcrows(); };
    field.Event_Open();
    EXPECT_TRUE(setUpWhenOpened) << "the field's own Open comes after its set-up";
    EXPECT_TRUE(field.isEditViewMode());
    EXPECT_EQ(field.getDoc()->getLeftMargin(), FTEditField::kMargin);
    EXPECT_EQ(field.getDoc()->getTopMargin(), FTEditField::kMargin);
    EXPECT_EQ(field.getHScrollbar(), nullptr);
    // A count of 0 shows that the owner was not even asked, so the null bar above is not just an
    // owner's empty answer.
    EXPECT_EQ(owner.count("GetHorizontalScrollbar"), 0);
    EXPECT_EQ(field.getVScrollbar(), owner.verticalBar.data()) << "the vertical bar is the owner's to lend";
    field.setShowPilcrows(true);
    EXPECT_TRUE(field.ShowPilcrows()) << "later settings take effect as on any control";
}
