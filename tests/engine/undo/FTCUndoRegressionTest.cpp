#include "UndoTestSupport.h"

#include <vector>

// An empty paragraph keeps one empty run whose style is the style typing there takes. A deletion
// key that merges it with a paragraph of other styles drops that run; undo must bring it back
// exactly, and redo must merge again.
struct EmptyRunCase {
    const char* name;
    int caretParagraph; // the caret before the key
    int caretOffset;
    bool forward;
};

class UndoEmptyRunTest : public UndoTest, public ::testing::WithParamInterface<EmptyRunCase> {};

TEST_P(UndoEmptyRunTest, AMergedEmptyParagraphGetsItsOwnRunBack) {
    const EmptyRunCase& c = GetParam();
    setParagraphs({QStringLiteral("The quick"), QStringLiteral(""), QStringLiteral("jumps over")});
    // The paragraph after the empty one is bold; the empty one's run stays plain.
    doc->changeBoldStyle(at(2, 0), at(2, 10), true);
    undo->clear();
    undo->startNewInsertion(doc->getInsertionOffset());
    const QString before = doc->getXML();

    moveCaret(c.caretParagraph, c.caretOffset);
    if (c.forward)
        forwardDelete();
    else
        backspace();
    const QString after = doc->getXML();
    ASSERT_EQ(doc->getParagraphCount(), 2);
    ASSERT_TRUE(undo->isUndoable());

    undo->undo();
    EXPECT_EQ(doc->getXML(), before);
    undo->redo();
    EXPECT_EQ(doc->getXML(), after);
    undo->undo();
    EXPECT_EQ(doc->getXML(), before);
}

INSTANTIATE_TEST_SUITE_P(Keys, UndoEmptyRunTest,
                         ::testing::Values(EmptyRunCase{"BackspaceIntoTheEmptyParagraph", 2, 0, false},
                                           EmptyRunCase{"DeleteFromTheEmptyParagraph", 1, 0, true}),
                         [](const ::testing::TestParamInfo<EmptyRunCase>& info) { return info.param.name; });

// Text typed in front of a tab that opens a paragraph stands before the tab, both when typed and
// when the typing is redone; undoing it takes away the typed text and the Return, not the tab.
TEST_F(UndoTest, TypingInFrontOfALeadingTabStaysInFrontOfIt) {
    setParagraphs({QStringLiteral("jumps over")});
    moveCaret(0, 10);
    type(QStringLiteral("word\tx"));
    moveCaret(0, 14);
    const QString before = doc->getXML();
    type(QString(QChar(13)));
    type(QStringLiteral("y"));
    ASSERT_EQ(texts(), (QStringList{QStringLiteral("jumps overword"), QStringLiteral("y\tx")}));
    const QString after = doc->getXML();

    undo->undo();
    EXPECT_EQ(doc->getXML(), before);
    undo->redo();
    EXPECT_EQ(doc->getXML(), after);
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("jumps overword"), QStringLiteral("y\tx")}));
}
