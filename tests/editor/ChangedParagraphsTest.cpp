#include "MarkdownTestSupport.h"

#include "editor/ChangedParagraphs.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

class ChangedParagraphsTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor.setText(QStringLiteral("one\rtwo\rthree\rfour"));
        log.watch(editor.document.get());
    }
    void TearDown() override { log.watch(nullptr); }

    // The texts of the paragraphs taken, sorted; every one must still stand in the document.
    QStringList taken() {
        QStringList texts;
        for (FTParagraph* paragraph : log.take()) {
            const int index = paragraph->getAbsoluteIndex();
            EXPECT_EQ(editor.document->getParagraph(index), paragraph) << "a paragraph outside the list";
            texts << paragraph->getText(false);
        }
        texts.sort();
        return texts;
    }

    MarkdownEditor editor;
    ChangedParagraphs log;
};

TEST_F(ChangedParagraphsTest, EveryParagraphMarkedAtOnceIsTakenOnceAndOnlyWhileItStands) {
    editor.document->markAllParagraphsDirty();
    // A paragraph that leaves after the marking is not taken; one that comes is.
    editor.document->removeParagraph(1);
    editor.document->addNewParagraph(nullptr)->addText(QStringLiteral("five"), -1);
    EXPECT_EQ(taken(), (QStringList{"five", "four", "one", "three"}));
    // Taking empties the log: the next edit is all it holds.
    editor.click(0, 3);
    editor.type(QStringLiteral("!"));
    EXPECT_EQ(taken(), QStringList{"one!"});
    EXPECT_TRUE(taken().isEmpty());
}

TEST_F(ChangedParagraphsTest, ANewTextIsTakenWholeAndDiscardingForgetsIt) {
    editor.document->setText(QStringLiteral("a\rb"));
    EXPECT_EQ(taken(), (QStringList{"a", "b"}));

    editor.document->setText(QStringLiteral("c\rd\re"));
    log.discard();
    EXPECT_TRUE(taken().isEmpty());
    editor.document->getParagraph(2)->makeDirty();
    EXPECT_EQ(taken(), QStringList{"e"});
}

// A deletion takes its whole paragraphs out together: whether the log noted fewer paragraphs than go or
// more, those that went leave it and those that stay are still taken.
TEST_F(ChangedParagraphsTest, ParagraphsTakenOutTogetherLeaveTheLog) {
    const struct {
        const char* name;
        std::vector<int> marked;
        QStringList staying;
    } cases[] = {
        {"fewer noted than go", {0, 2}, {"one"}},
        {"more noted than go", {0, 1, 2, 3, 4, 5}, {"one", "six"}},
        {"none of those that go", {0, 5}, {"one", "six"}},
    };
    for (const auto& c : cases) {
        editor.setText(QStringLiteral("one\rtwo\rthree\rfour\rfive\rsix"));
        log.discard();
        for (const int index : c.marked)
            editor.document->getParagraph(index)->makeDirty();
        // Kept alive, as an undo record keeps them, so that one wrongly left in the log can be told.
        const std::vector<FTParagraphPtr> gone = editor.document->takeParagraphs(1, 4);
        EXPECT_EQ(taken(), c.staying) << c.name;
    }
}

} // namespace
