/*
 * Checks how a paragraph handles the pictures among its items and how it sees the document's
 * selection. The tests put pictures in with setItems, then have the paragraph shrink them, find
 * them by text position or by point, and manage their resize mode and pending updates. Point
 * lookups rest on lastDrawnX and lastDrawnY, which are set by hand here instead of painting. The
 * selection belongs to the document, and the paragraph translates it into its own offsets.
 */
#include "LayoutTestSupport.h"

namespace {

class ParagraphPicturesTest : public LayoutTest {
protected:
    // A letter-size page with 1-inch margins: a text area of 468 x 648 pixels.
    void letterPage() {
        doc->setPageSize(8.5, 11.0);
        doc->setMargins(1.0, 1.0, 1.0, 1.0);
    }
    static std::pair<int, int> size(FTPicture& picture) {
        int w = 0, h = 0;
        picture.getCurrentSize(w, h);
        return {w, h};
    }
};

struct FitCase {
    int width, height, fittedWidth, fittedHeight;
};

TEST_F(ParagraphPicturesTest, PicturesLargerThanTheTextAreaAreFittedIntoIt) {
    // The aspect ratio is kept and the tighter side decides. 600 x 300 scales by 468 / 600 to 468
    // x 234. 1000 x 2000 scaled to the width alone would be 468 x 936, still too tall, so the
    // height decides and gives 324 x 648. A picture that already fits, even exactly, keeps its
    // size.
    const FitCase cases[] = {
        {600, 300, 468, 234},
        {300, 800, 243, 648},
        {468, 648, 468, 648},
        {469, 10, 468, 10},
        {200, 100, 200, 100},
        {468, 1000, 303, 648}, // wider than nothing, taller than the page: fitted on
                               // both sides
        {1000, 2000, 324, 648},
    };
    for (const auto& c : cases) {
        auto pic = picture(c.width, c.height);
        // Pins the starting size, so that the size compared below is known to result from the
        // fitting.
        ASSERT_EQ(size(*pic), std::make_pair(c.width, c.height));
        letterPage();
        setItems({run(QStringLiteral("x")), pic, run(QStringLiteral("y"))});
        p->checkPictureSizes();
        EXPECT_EQ(size(*pic), std::make_pair(c.fittedWidth, c.fittedHeight)) << c.width << " x " << c.height;
        setColumn(100.0);
    }
}

TEST_F(ParagraphPicturesTest, FindingPictures) {
    auto first = picture(20, 10);
    auto second = picture(30, 10);
    setItems({run(QStringLiteral("ab")), first, run(QStringLiteral("c")), second});
    // Positions count from 1 and a picture takes one: "ab" fills 1 and 2, the first picture 3, "c"
    // 4 and the second picture 5.
    EXPECT_EQ(p->findOffsetOfPicture(*first), 3);
    EXPECT_EQ(p->findOffsetOfPicture(*second), 5);
    EXPECT_EQ(p->findOffsetOfPicture(*picture(5, 5)), -1);
    EXPECT_TRUE(p->containsPicture(*second));
    EXPECT_FALSE(p->containsPicture(*picture(5, 5)));
    EXPECT_EQ(p->findPictureItem(0), 0);
    EXPECT_EQ(p->findPictureItem(3), 1);
    // Past the end the answer is the item count, which is not a valid index.
    EXPECT_EQ(p->findPictureItem(99), p->getItemCount());

    // Drawn side by side with their bottoms at y 50: a point inside the second finds it.
    first->lastDrawnX = 100;
    first->lastDrawnY = 50;
    second->lastDrawnX = 140;
    second->lastDrawnY = 50;
    EXPECT_EQ(p->findPictureItem(150, 45), second);
    EXPECT_EQ(p->findPictureItem(105, 45), first);
    // The first picture spans x 100 to 120 and the second 140 to 170, so 135 falls in the gap.
    EXPECT_EQ(p->findPictureItem(135, 45), nullptr);
}

TEST_F(ParagraphPicturesTest, ResizeModeAndBackgroundRefresh) {
    auto first = picture(20, 10);
    auto second = picture(30, 10);
    setItems({run(QStringLiteral("ab")), first, second, run(QStringLiteral("c"))});
    EXPECT_EQ(p->hasResizeModePicture(), nullptr);
    second->setResizeMode(true);
    first->setResizeMode(true);
    // The second picture entered resize mode earlier, but item order decides which one is
    // returned.
    EXPECT_EQ(p->hasResizeModePicture(), first);
    p->deselectResizePictures();
    EXPECT_FALSE(first->isResizeMode());
    EXPECT_FALSE(second->isResizeMode());

    first->markForUpdate();
    control.allowBackgroundUpdates = false;
    p->updateData();
    // A refused update leaves the mark standing, so the next permitted call still does the work.
    EXPECT_TRUE(first->needsDataUpdate());
    control.allowBackgroundUpdates = true;
    p->updateData();
    EXPECT_FALSE(first->needsDataUpdate());
}

// The selection's two ends, then what the middle paragraph should answer. Where it has no selected
// characters, start and end are the inverted pair 7 and 0, its length and zero; a collapsed
// selection inside it gives that pair too, although hasSelection is true.
struct SelectionCase {
    int startParagraph, startOffset, endParagraph, endOffset;
    bool has, all;
    int start, end;
};

// Paragraph 1 of three holds "abcdefg".
TEST_F(ParagraphPicturesTest, SelectionSeenFromOneParagraph) {
    doc->setText(QStringLiteral("first\rabcdefg\rlast"));
    FTParagraph* middle = doc->getParagraph(1);
    middle->updatePositions(true);
    const SelectionCase cases[] = {
        {1, 2, 1, 5, true, false, 2, 5},  {1, 0, 1, 7, true, true, 0, 7}, {0, 2, 1, 4, true, false, 0, 4},
        {1, 3, 2, 1, true, false, 3, 7},  {0, 1, 2, 1, true, true, 0, 7}, {1, 4, 1, 4, true, false, 7, 0},
        {0, 1, 0, 3, false, false, 7, 0},
    };
    for (const auto& c : cases) {
        doc->setSelectionRange(c.startParagraph, c.startOffset, c.endParagraph, c.endOffset);
        SCOPED_TRACE(std::to_string(c.startParagraph) + ":" + std::to_string(c.startOffset) + " to " +
                     std::to_string(c.endParagraph) + ":" + std::to_string(c.endOffset));
        EXPECT_EQ(middle->hasSelection(), c.has);
        EXPECT_EQ(middle->isAllSelected(), c.all);
        EXPECT_EQ(middle->getSelectionStartOffset(), c.start);
        EXPECT_EQ(middle->getSelectionEndOffset(), c.end);
    }
    doc->setSelectionRange();
    EXPECT_FALSE(middle->hasSelection());
    EXPECT_EQ(middle->getSelectionStartOffset(), 7);
    EXPECT_EQ(middle->getSelectionEndOffset(), 0);
    EXPECT_FALSE(middle->isFirstPositionSelected());
}

} // namespace
