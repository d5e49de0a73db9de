/*
 * Checks how display points are turned into text positions and pictures. The fixture swaps in a
 * control that converts display to page coordinates, then lays out, composes and draws the text,
 * after which the tests read line positions and probe around them. findInsertionOffset snaps
 * points above or below the text to a nearby position, whereas findCharacterOffset returns nothing
 * there. findXYOffset also rejects points outside the page's width.
 */
#include "../pages/PagesTestSupport.h"

#include <cmath>

// Display points mapped to positions and pictures on a composed and drawn document. The points are
// taken from where the lines were drawn, so the tests do not depend on the page's margins.

namespace {

// Leaves the bias out, so tests that care which side of a wrap was meant check it separately.
std::pair<int, int> po(const FTInsertionOffset& p) {
    return {p.paragraph, p.offset};
}

// A control whose display coordinates map onto pages as the editing control maps them at zoom 1
// without scrolling: in page view the pages follow each other at the page pitch.
class HitTestControl : public PageTestControl {
public:
    void convertDisplayToPageCoordinates(int x, int y, int& page, int& pageX, int& pageY) const override {
        page = 0;
        pageX = x;
        pageY = y;
        // Outside page view, or before a document is attached, the point passes through unchanged
        // on page 0.
        if (!isPageViewMode() || !document)
            return;
        const int pitch = document->getPageHeightLength() + document->getPageSpace();
        // Floor rather than integer division matters above the first page: with a pitch of 800, y
        // = -30 gives page -1 and pageY 770, while truncation would give page 0.
        page = static_cast<int>(std::floor(static_cast<double>(y) / pitch));
        pageY = y - page * pitch;
    }
};

class SelectionHitTest : public PagesTest {
protected:
    void SetUp() override {
        // The fixture's control is replaced by one that maps page coordinates.
        PagesTest::SetUp();
        doc.reset();
        hit.measurer = &measurer;
        hit.defaultFontSize = 10;
        doc = std::make_unique<FTDocument>(&hit, QColor(128, 128, 128));
        // Document and control refer to each other, so this pointer can be set only once the
        // document has been built on the control.
        hit.document = doc.get();
        doc->deleteAll();
        hit.makeDisplay(400, 400);
    }
    void TearDown() override {
        hit.painter.reset();
        // The document goes while its control still exists, and the control's pointer is cleared
        // afterwards so that it does not dangle.
        doc.reset();
        hit.document = nullptr;
        PagesTest::TearDown();
    }
    void setText(const QStringList& texts, double column) {
        // The column is given in pixels at 72 per inch. With zero margins the page is exactly as
        // wide as the text.
        doc->setPageSize(column / 72.0, 11.0);
        doc->setMargins(0.0, 0.0, 0.0, 0.0);
        doc->adjustClippingPage();
        doc->setText(texts.join(QChar(13)));
        for (int i = 0; i < doc->getParagraphCount(); ++i) {
            doc->getParagraph(i)->setBeforeSpace(0.0);
            doc->getParagraph(i)->setAfterSpace(0.0);
        }
        // The spacing changed after the text was set, so everything is marked for a fresh layout.
        // Drawing comes last because the tests take their points from the drawn lines.
        doc->markAllParagraphsDirty();
        doc->markAllPagesDirty();
        doc->compose();
        doc->draw(0, 0, 400);
    }
    FTLine& line(int paragraph, int index) { return *doc->getParagraph(paragraph)->getLine(index); }
    int lineStart(int paragraph, int index) { return line(paragraph, index).getParagraphOffset() - 1; }
    int middleY(const FTLine& l) { return (l.getTop() + l.getBottom()) / 2; }

    HitTestControl hit;
};

} // namespace

TEST_F(SelectionHitTest, PointsOnLinesGiveTheNearestBoundary) {
    setText({"aaaa bbbb cccc", "xy"}, 60.0);
    ASSERT_EQ(doc->getParagraph(0)->getLineCount(), 3);
    FTLine& second = line(0, 1);
    // 24 pixels are 2.4 characters of width 10. The nearest boundary is 2, which gives 5 + 2 = 7.
    const auto inside = doc->findInsertionOffset(second.getXPos() + 24, middleY(second));
    ASSERT_TRUE(inside);
    EXPECT_EQ(po(*inside), std::make_pair(0, lineStart(0, 1) + 2));
    EXPECT_FALSE(inside->bias);
    const auto character = doc->findCharacterOffset(second.getXPos() + 26, middleY(second));
    ASSERT_TRUE(character);
    EXPECT_EQ(po(*character), std::make_pair(0, lineStart(0, 1) + 3));
    // Right of a middle line: its end; right of a paragraph's last line: one past its end.
    const auto right = doc->findInsertionOffset(second.getXPos() + 300, middleY(second));
    ASSERT_TRUE(right);
    EXPECT_EQ(po(*right), std::make_pair(0, lineStart(0, 2)));
    FTLine& last = line(1, 0);
    const auto afterLast = doc->findInsertionOffset(last.getXPos() + 300, middleY(last));
    ASSERT_TRUE(afterLast);
    EXPECT_EQ(po(*afterLast), std::make_pair(1, 3));
}

TEST_F(SelectionHitTest, APointLeftOfAWrappedLineGivesItsStart) {
    setText({"aaaa bbbb cccc"}, 60.0);
    FTLine& second = line(0, 1);
    const auto start = doc->findInsertionOffset(second.getXPos() - 1, middleY(second));
    ASSERT_TRUE(start);
    EXPECT_EQ(po(*start), std::make_pair(0, lineStart(0, 1)));
    // Offset 5 also ends the line above; the true bias ties it to the start of the lower line.
    EXPECT_TRUE(start->bias);
}

TEST_F(SelectionHitTest, PointsBelowTheTextAndRightOfThePage) {
    setText({"abc", "de"}, 60.0);
    FTLine& last = line(1, 0);
    const int below = last.getBottom() + 100;
    // A point below the text still yields a position in the last paragraph, while the two stricter
    // lookups that follow yield none.
    const auto end = doc->findInsertionOffset(last.getXPos(), below);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->paragraph, 1);
    EXPECT_FALSE(doc->findCharacterOffset(last.getXPos(), below));
    EXPECT_FALSE(doc->findXYOffset(last.getXPos(), below));
    FTLine& first = line(0, 0);
    EXPECT_FALSE(doc->findXYOffset(200, middleY(first))); // right of the 60-pixel page
    const auto onText = doc->findXYOffset(first.getXPos() + 10, middleY(first));
    ASSERT_TRUE(onText);
    EXPECT_EQ(po(*onText), std::make_pair(0, 1));
}

TEST_F(SelectionHitTest, FindInsertionPointMovesTheCaret) {
    setText({"abcdef"}, 200.0);
    FTLine& first = line(0, 0);
    // Starts as true so that the check below proves the call has written it.
    bool bias = true;
    ASSERT_TRUE(doc->findInsertionPoint(first.getXPos() + 31, middleY(first), bias));
    EXPECT_FALSE(bias);
    EXPECT_EQ(po(doc->getInsertionOffset()), std::make_pair(0, 3));
    // The caret snaps to the character boundary at 30, not to the clicked 31.
    EXPECT_EQ(doc->getInsertionPoint()->getCaretOffset(false), 30.0);
}

TEST_F(SelectionHitTest, ADocumentWithoutPagesMapsNothing) {
    setText({"abc"}, 60.0);
    doc->clearPages();
    bool bias = true;
    EXPECT_FALSE(doc->findInsertionOffset(5, 5));
    EXPECT_FALSE(doc->findCharacterOffset(5, 5));
    EXPECT_FALSE(doc->findXYOffset(5, 5));
    EXPECT_FALSE(doc->findInsertionPoint(5, 5, bias));
    // Both outputs start non-null to show that a lookup without pages leaves them alone. A miss on
    // an existing page sets them to null instead.
    FTParagraph* paragraph = doc->getParagraph(0);
    std::shared_ptr<FTPicture> picture =
        std::make_shared<FTPicture>(&hit, QImage(4, 4, QImage::Format_ARGB32), true, true);
    EXPECT_FALSE(doc->isPointInPicture(5, 5, 0, 400, paragraph, picture));
    EXPECT_EQ(paragraph, doc->getParagraph(0)); // untouched
    EXPECT_TRUE(picture);
}

TEST_F(SelectionHitTest, AClickAboveTheFirstPageSnapsToItsBeginning) {
    hit.mode = PageViewMode;
    setText({"abc", "de"}, 60.0);
    ASSERT_GE(doc->getNumberOfPages(), 1);
    // In page view this point converts to page -1, before any existing page, and snaps to the
    // start of the text.
    const auto begin = doc->findInsertionOffset(10, -30);
    ASSERT_TRUE(begin);
    EXPECT_EQ(po(*begin), std::make_pair(0, 0));
    EXPECT_FALSE(doc->findCharacterOffset(10, -30));
    EXPECT_FALSE(doc->findXYOffset(10, -30));
    // Below the last page: the last page's end.
    const auto end = doc->findInsertionOffset(10, 100000);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->paragraph, 1);
    EXPECT_FALSE(doc->findCharacterOffset(10, 100000));
}

TEST_F(SelectionHitTest, PicturesUnderAPoint) {
    doc->setPageSize(300.0 / 72.0, 11.0);
    doc->setMargins(0.0, 0.0, 0.0, 0.0);
    auto pic = std::make_shared<FTPicture>(
        &hit,
        [] {
            QImage image(40, 30, QImage::Format_ARGB32);
            image.fill(Qt::blue);
            return image;
        }(),
        true, true);
    doc->setText(QStringLiteral("ab"));
    FTParagraph* p = doc->getParagraph(0);
    p->insertPicture(2, pic);
    p->setBeforeSpace(0.0);
    p->setAfterSpace(0.0);
    // The picture was inserted directly into the paragraph after setText, so marking, composing
    // and drawing are done here by hand.
    doc->markAllParagraphsDirty();
    doc->markAllPagesDirty();
    doc->compose();
    doc->draw(0, 0, 400);
    int page = 0, px = 0, py = 0;
    ASSERT_TRUE(doc->getPage(0)->findPictureCoordinates(*pic, px, py));
    FTParagraph* paragraph = nullptr;
    std::shared_ptr<FTPicture> found;
    // The probe lies 5 above the reported y and still hits the picture, so that y is not its top
    // edge.
    ASSERT_TRUE(doc->isPointInPicture(px + 5, py - 5, 0, 400, paragraph, found));
    EXPECT_EQ(paragraph, p);
    EXPECT_EQ(found, pic);
    FTLine& first = line(0, 0);
    // Reuses the outputs filled by the hit above, which shows that a miss resets them to null.
    EXPECT_FALSE(doc->isPointInPicture(first.getXPos() + 5, middleY(first), 0, 400, paragraph, found));
    EXPECT_EQ(paragraph, nullptr);
    EXPECT_EQ(found, nullptr);
    (void)page;
}
