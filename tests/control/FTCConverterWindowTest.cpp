// The hidden converter window and its edit field.

#include "ControlTestSupport.h"

#include "control/FTCConverterWindow.h"
#include "control/FTEditField.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QTextEdit>

// The field is already open and usable while the window is still hidden, so a caller need not show
// the window first.
TEST(ConverterWindowTest, TheFieldIsReadyInEditViewWithoutBars) {
    FTCConverterWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("FTC Converter"));
    EXPECT_FALSE(window.isVisible());
    FTEditField* target = window.Target();
    // Both checks are fatal because the lines after them go through the pointer and its document.
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->isInitialized());
    EXPECT_TRUE(target->isEditViewMode());
    EXPECT_EQ(target->getDoc()->getLeftMargin(), FTEditField::kMargin);
    EXPECT_EQ(target->getDoc()->getParagraphCount(), 1);
    EXPECT_EQ(target->getDoc()->getParagraph(0)->getLength(), 0);
    EXPECT_EQ(target->DefaultFont(), QStringLiteral("Arial"));
    EXPECT_EQ(target->DefaultFontSize(), 12);
    EXPECT_EQ(target->DefaultTabStop(), 0.5);
    EXPECT_EQ(target->EditViewPrintMargin(), 0.5);
    EXPECT_FALSE(target->getHScrollbar());
    EXPECT_FALSE(target->getVScrollbar());
    EXPECT_EQ(target->geometry(), QRect(20, 14, 260, 103));
    ASSERT_TRUE(window.TargetTextArea());
    EXPECT_EQ(window.TargetTextArea()->geometry(), QRect(100, 154, 100, 100));

    // Locked to the window's four sides. A hidden window hears of a new size only when shown: the
    // event is sent here.
    window.resize(400, 500);
    // The field grows by as much as the window: 100 wider takes 260 to 360, and 200 higher takes
    // 103 to 303. Its left and top edges stay at 20 and 14.
    QResizeEvent resized(QSize(400, 500), QSize(300, 300));
    QCoreApplication::sendEvent(&window, &resized);
    EXPECT_EQ(target->geometry(), QRect(20, 14, 360, 303));
}

TEST(ConverterWindowTest, OneWindowServesEveryWordCountFromAnEmptyHistory) {
    FTCConverterWindow window;
    FTEditField& target = *window.Target();
    // A paragraph end separates words as a space does, while an empty paragraph or a doubled space
    // adds none, so the second text counts four.
    const std::pair<QString, int> selections[] = {
        {QStringLiteral("three short words"), 3},
        {QStringLiteral("one\r\rtwo  three\rfour"), 4},
        {QString(), 0},
    };
    for (const auto& [text, words] : selections) {
        // Records an undo step without inserting its text, so that there is a history for setText
        // to discard. Without it the isUndoable check could pass even if setText kept old steps.
        target.getUndoManager()->saveTyping(QStringLiteral("x"), target.getDoc()->getInsertionOffset());
        target.setText(text);
        EXPECT_EQ(target.getWordCount(), words) << text.toStdString();
        EXPECT_FALSE(target.getUndoManager()->isUndoable());
    }
}
