/*
 * Checks that deleting across paragraphs can be undone and redone again and again without changing
 * the document. The fixture builds an article whose paragraphs are easy to damage. The first test
 * deletes ranges of it in three ways and compares XML, selection, caret, state number and
 * paragraph objects at each replay; the second calls takeParagraphs and putParagraphs directly.
 * Paragraphs are compared by address, which shows that the very objects return and not equal
 * copies.
 */
#include "UndoTestSupport.h"

#include "engine/foundation/FTExceptions.h"
#include "engine/items/FTTab.h"

#include <vector>

// A deletion's record keeps the paragraphs the range holds whole (the paragraph objects themselves, with
// their pictures, markers and styled runs) and moves them back and forth at each replay; only the cut end
// paragraphs travel as XML. Nothing may be lost or reordered on the way, however often the step is replayed.
class UndoDeleteTest : public UndoTest {
protected:
    // Eight paragraphs with what XML could change on the way: styles, a picture, a marker, an empty
    // paragraph, paragraph attributes.
    void setArticle() {
        // The two spaces in "see  here" leave a gap at offset 4 for the picture.
        setParagraphs({QStringLiteral("A heading"), QStringLiteral("Plain words here"),
                       QStringLiteral("bold and plain"), QStringLiteral("see  here"),
                       QStringLiteral("marked text"), QString(), QStringLiteral("centred line"),
                       QStringLiteral("last words")});
        doc->changeBoldStyle(at(2, 0), at(2, 4), true);
        doc->changeItalicStyle(at(1, 6), at(1, 11), true);
        doc->deselectAll();
        doc->setInsertionPoint(3, 4, false);
        // The picture takes one offset, 4 to 5, so a range that starts at (3, 5) begins right
        // behind it.
        doc->insertPicture(picture(12, 8));
        doc->setInsertionPoint(4, 6, false);
        doc->insertObject(std::make_shared<FTMarker>(&control, 1));
        doc->getParagraph(6)->setAlignment(AlignmentCenter);
        doc->compose();
        // Building the article must not count as steps to undo, so the history is emptied and a
        // new insertion started at the caret.
        undo->clear();
        undo->startNewInsertion(doc->getInsertionOffset());
    }

    // Addresses of the paragraphs first to last, both included, and an empty list when last lies
    // before first. The pointers own nothing and serve for comparison only.
    std::vector<const FTParagraph*> paragraphsBetween(int first, int last) const {
        std::vector<const FTParagraph*> list;
        for (int i = first; i <= last; ++i)
            list.push_back(doc->getParagraph(i));
        return list;
    }

    // The ends and the text of the selection in one string, such as "0.0-0.9 A heading", so that
    // one comparison covers both. A missing selection has its own wording, which tells it from an
    // empty one.
    QString selectedText() {
        FTInsertionOffset start(doc.get());
        FTInsertionOffset end(doc.get());
        if (!doc->isSelected())
            return QStringLiteral("(nothing selected)");
        doc->getSelectionRange(start, end);
        return QStringLiteral("%1.%2-%3.%4 ")
                   .arg(start.paragraph)
                   .arg(start.offset)
                   .arg(end.paragraph)
                   .arg(end.offset) +
               doc->getText(start, end);
    }
};

TEST_F(UndoDeleteTest, ADeletionOverWholeParagraphsReplaysExactlyWithTheSameParagraphs) {
    // How the range goes: replaced by a typed letter, removed by the Delete key, or recorded by
    // hand as a cut before it is deleted.
    enum Way { Typed, DeleteKey, Cut };
    const struct {
        const char* name;
        int startParagraph;
        int startOffset;
        int endParagraph; // -1: the end of the last paragraph
        int endOffset;
        Way way;
    } cases[] = {
        {"the whole document typed over", 0, 0, -1, 0, Typed},
        {"the whole document deleted", 0, 0, -1, 0, DeleteKey},
        {"cut ends in the first and last paragraphs", 1, 3, 6, 2, Cut},
        {"typed over from a paragraph's end to a paragraph's start", 0, 9, 7, 0, Typed},
        {"deleted from a picture to an empty paragraph", 3, 5, 5, 0, DeleteKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setArticle();
        const int last = doc->getParagraphCount() - 1;
        const FTInsertionOffset start = at(c.startParagraph, c.startOffset);
        // The end -1 becomes the end of the last paragraph, here (7, 10).
        const FTInsertionOffset end = c.endParagraph < 0 ? at(last, doc->getParagraph(last)->getLength())
                                                         : at(c.endParagraph, c.endOffset);
        const QString before = doc->getXML();
        const quint64 stateBefore = undo->getState();
        // Only the paragraphs strictly between the two ends are held whole: for the cut from (1,
        // 3) to (6, 2) these are 2 to 5.
        const std::vector<const FTParagraph*> whole =
            paragraphsBetween(start.paragraph + 1, end.paragraph - 1);
        select(start, end);
        const QString selected = selectedText();

        switch (c.way) {
        case Typed:
            type(QStringLiteral("x"));
            break;
        case DeleteKey:
            forwardDelete();
            break;
        case Cut:
            // The record is made first, while the text is still there and the selection still
            // names it.
            saveUndoDelete(QStringLiteral("Cut"));
            doc->deleteSelected();
            break;
        }
        doc->compose();
        const QString after = doc->getXML();
        const quint64 stateAfter = undo->getState();
        // The two cut ends join into one paragraph, so a range from 1 to 6 takes five away and
        // leaves 3.
        ASSERT_EQ(doc->getParagraphCount(), 8 - (end.paragraph - start.paragraph));

        // The paragraphs change hands at each replay, so something lost in one round might only
        // show in the next.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            undoComposed();
            EXPECT_EQ(doc->getXML(), before);
            EXPECT_EQ(selectedText(), selected);
            EXPECT_EQ(undo->getState(), stateBefore);
            // The paragraphs put back are those taken out, in their order, not copies read from XML.
            EXPECT_EQ(paragraphsBetween(start.paragraph + 1, end.paragraph - 1), whole);

            redoComposed();
            EXPECT_EQ(doc->getXML(), after);
            EXPECT_EQ(undo->getState(), stateAfter);
            EXPECT_FALSE(doc->isSelected());
            // The typed "x" stands where the range began, with the caret behind it; the other ways
            // leave the caret at the start.
            const int caretOffset = c.way == Typed ? start.offset + 1 : start.offset;
            EXPECT_EQ(doc->getInsertionOffset().paragraph, start.paragraph);
            EXPECT_EQ(doc->getInsertionOffset().offset, caretOffset);
        }
        undoComposed();
        EXPECT_EQ(doc->getXML(), before);
    }
}

// Taking paragraphs out keeps the caret and the selection on their text, and putting them back lists the same
// paragraphs again, composed anew.
TEST_F(UndoDeleteTest, TakenParagraphsComeBackAsTheyWereAndPositionsFollowTheirText) {
    setArticle();
    const QString before = doc->getXML();
    // The line count is kept as well, to see that the layout comes back and not just the content.
    const int lines = doc->getLineCount();
    const std::vector<const FTParagraph*> middle = paragraphsBetween(2, 4);
    // Caret and selection end both lie behind the paragraphs to be taken, the selection start
    // before them.
    doc->setInsertionPoint(6, 3, false);
    doc->selectSegment(at(1, 2), at(6, 3));

    // The arguments are a first index and a count, so paragraphs 2, 3 and 4 leave, and the
    // returned list now holds them.
    std::vector<FTParagraphPtr> taken = doc->takeParagraphs(2, 3);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken.front().get(), middle.front());
    EXPECT_EQ(texts(),
              (QStringList{QStringLiteral("A heading"), QStringLiteral("Plain words here"), QString(),
                           QStringLiteral("centred line"), QStringLiteral("last words")}));
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    doc->getSelectionRange(start, end);
    EXPECT_EQ(start.paragraph, 1);
    // Three paragraphs fewer turn index 6 into 3, while the offset within the paragraph stays 3.
    EXPECT_EQ(end.paragraph, 3);
    EXPECT_EQ(end.offset, 3);
    EXPECT_EQ(doc->getInsertionOffset().paragraph, 3);
    EXPECT_EQ(doc->getInsertionOffset().offset, 3);
    // Five paragraphs are left, so two from index 4 would reach past the last one. The call throws
    // instead of taking fewer.
    EXPECT_THROW(doc->takeParagraphs(4, 2), FTOutOfRangeError);
    // The shortened document is laid out in between, so that the old lines cannot simply survive
    // until the paragraphs return.
    doc->compose();

    // Put back at the index they were taken from, they push the caret and the selection end from 3
    // to 6 again.
    doc->putParagraphs(2, std::move(taken));
    doc->getSelectionRange(start, end);
    EXPECT_EQ(end.paragraph, 6);
    EXPECT_EQ(doc->getInsertionOffset().paragraph, 6);
    EXPECT_EQ(doc->getInsertionOffset().offset, 3);
    EXPECT_EQ(paragraphsBetween(2, 4), middle);
    // The paragraphs need composing anew before the line count means anything.
    doc->compose();
    EXPECT_EQ(doc->getXML(), before);
    EXPECT_EQ(doc->getLineCount(), lines);
}
