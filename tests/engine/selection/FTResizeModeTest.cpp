#include "SelectionTestSupport.h"

// Picture resize mode: which picture is in it, its handle, and how it stands for the selection.

class ResizeModeTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        setParagraphs({"x", "y"});
        pic = picture(40, 30);
        other = picture(20, 20);
        setItems(0, {run("ab"), pic, run("cd")});
        setItems(1, {other});
    }
    std::shared_ptr<FTPicture> pic;
    std::shared_ptr<FTPicture> other;
};

TEST_F(ResizeModeTest, EnteringWithoutAPointSelectsThePicture) {
    putCaret(1, 0);
    doc->setResizePicture(pic, doc->getParagraph(0));
    EXPECT_TRUE(doc->isInResizeMode());
    EXPECT_TRUE(pic->isResizeMode());
    EXPECT_EQ(doc->getResizeHandle(), 0);
    EXPECT_TRUE(doc->isSelected());
    const auto [start, end] = range();
    EXPECT_EQ(po(start), std::make_pair(0, 2));
    EXPECT_EQ(po(end), std::make_pair(0, 3));
    EXPECT_EQ(doc->getSelectionLength(), 1);
    EXPECT_TRUE(doc->isPositionSelected(at(0, 2)));
    EXPECT_TRUE(doc->isPositionSelected(at(0, 3)));
    // The stored range is the empty one just after the picture.
    doc->setResizePicture();
    EXPECT_TRUE(doc->isSelected());
    EXPECT_EQ(po(range().first), std::make_pair(0, 3));
    EXPECT_EQ(po(range().second), std::make_pair(0, 3));
    EXPECT_EQ(po(caret()), std::make_pair(1, 0));
}

TEST_F(ResizeModeTest, DeselectAllKeepsThePictureInResizeMode) {
    doc->setResizePicture(pic, doc->getParagraph(0));
    doc->deselectAll();
    EXPECT_TRUE(doc->isInResizeMode());
    EXPECT_TRUE(doc->isSelected());
    doc->selectAll();
    EXPECT_FALSE(doc->isInResizeMode());
    EXPECT_FALSE(pic->isResizeMode());
}

TEST_F(ResizeModeTest, LeavingTheModeSetsTheHandleItsOwnWay) {
    doc->deselectResizePictures();
    EXPECT_EQ(doc->getResizeHandle(), -1);
    doc->findResizeModePicture(0, 0); // no picture's flag is on
    EXPECT_EQ(doc->getResizeHandle(), 0);
    EXPECT_FALSE(doc->isInResizeMode());

    doc->setResizePicture(pic, doc->getParagraph(0));
    doc->setResizePicture();
    EXPECT_FALSE(pic->isResizeMode());
    EXPECT_EQ(doc->getResizeHandle(), -1);

    // At something that is no picture: the fields are cleared, the picture's own flag stays.
    doc->setResizePicture(pic, doc->getParagraph(0));
    doc->setResizePictureAtOffset(at(0, 0));
    EXPECT_FALSE(doc->isInResizeMode());
    EXPECT_EQ(doc->getResizeHandle(), -1);
    EXPECT_TRUE(pic->isResizeMode());
    doc->findResizeModePicture(0, 0);
    EXPECT_EQ(doc->getResizePicture(), pic);
    doc->deselectResizePictures();
    EXPECT_FALSE(pic->isResizeMode());
}

TEST_F(ResizeModeTest, EnteringAtThePictureAlreadyInTheModeChangesNothing) {
    doc->setResizePicture(pic, doc->getParagraph(0));
    control.selectionChangedEvents = 0;
    doc->setResizePicture(doc->getParagraph(0), 3, 0, 0);
    doc->setResizePictureAtOffset(at(0, 2));
    EXPECT_EQ(control.selectionChangedEvents, 0);
    EXPECT_EQ(doc->getResizePicture(), pic);
    // By position at another picture: that one enters the mode and is selected.
    doc->deselectResizePictures();
    doc->setResizePicture(doc->getParagraph(1), 1, 0, 0);
    EXPECT_EQ(doc->getResizePicture(), other);
    EXPECT_EQ(po(range().first), std::make_pair(1, 0));
    // By position at text: the mode is left.
    doc->setResizePicture(doc->getParagraph(0), 1, 0, 0);
    EXPECT_FALSE(doc->isInResizeMode());
}

TEST_F(ResizeModeTest, TheHandleUnderThePoint) {
    struct Case {
        int x, y, handle;
    };
    for (const Case c : {Case{35, 25, 8}, Case{38, 12, 5}, Case{17, 28, 7}, Case{10, 10, 0}}) {
        doc->deselectResizePictures();
        doc->setResizePicture(pic, doc->getParagraph(0), c.x, c.y);
        EXPECT_EQ(doc->getResizeHandle(), c.handle) << c.x << "," << c.y;
    }
    // At a zoom below 1 outside page view the display point is divided by the zoom.
    control.scale = 0.5;
    doc->setResizePicture(pic, doc->getParagraph(0), 18, 13);
    EXPECT_EQ(doc->getResizeHandle(), 8);
}

TEST_F(ResizeModeTest, AReadOnlyControlNeverEntersTheMode) {
    control.readOnly = true;
    doc->setResizePicture(pic, doc->getParagraph(0));
    doc->setResizePicture(pic, doc->getParagraph(0), 35, 25);
    doc->setResizePicture(doc->getParagraph(0), 3, 0, 0);
    EXPECT_FALSE(doc->isInResizeMode());
    EXPECT_FALSE(pic->isResizeMode());
}

TEST_F(ResizeModeTest, TheParagraphHoldingAPicture) {
    EXPECT_EQ(doc->findParagraphContainingPicture(*other), doc->getParagraph(1));
    auto stray = picture(5, 5);
    EXPECT_EQ(doc->findParagraphContainingPicture(*stray), nullptr);
}
