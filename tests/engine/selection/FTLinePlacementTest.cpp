#include "../pages/PagesTestSupport.h"

#include <QRandomGenerator>

// A line stands where it is drawn for every reader: a click on a drawn character finds that
// character, and the caret at an offset stands between the drawn characters around it, in every
// alignment, also for lines whose trailing blanks reach past the column's right edge.

namespace {

class LinePlacementTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        control.makeDisplay(400, 300);
        control.focused = true;
    }

    // One paragraph of the text in a column `width` pixels wide, composed and drawn.
    void show(const QString& text, int alignment, double width, double indentPixels = 0.0) {
        doc->setPageSize(width / 72.0, 11.0);
        doc->setMargins(0.0, 0.0, 0.0, 0.0);
        doc->adjustClippingPage();
        doc->setText(text);
        FTParagraph& p = paragraph(0);
        p.setBeforeSpace(0.0);
        p.setAfterSpace(0.0);
        p.setAlignment(alignment);
        p.setFirstIndent(indentPixels / 72.0);
        doc->markAllParagraphsDirty();
        doc->compose();
        doc->draw(0, 0, 300);
    }

    // Where drawing put the character at the line's offset k: the left of its cell.
    static int drawnLeft(FTLine& line, int k) {
        return line.getXPos() + static_cast<int>(line.getOffsetWidth(k, 1.0));
    }
    static int middleY(const FTLine& line) { return (line.getTop() + line.getBottom()) / 2; }

    // The x at which the caret stands for the offset, as the slice draws it.
    int caretX(int offset, bool bias) {
        doc->setInsertionPoint(0, offset, false);
        FTInsertionPoint& caret = *doc->getInsertionPoint();
        caret.setInsertionPoint(0, offset, false, bias);
        FTParagraph& p = paragraph(0);
        FTParagraphProxy* slice = p.getProxyItem(0)->asProxy();
        double x = 0, y = 0, ascent = 0, descent = 0;
        p.getInsertionPoint(0, caret, x, y, ascent, descent);
        return static_cast<int>(slice->getXPosition() + x);
    }

    // Every character of every line: a click on its left part finds the offset before it, on its
    // right part the offset after it; the caret before it stands at its left edge.
    ::testing::AssertionResult clicksAndCaretFollowTheDrawing() {
        FTParagraph& p = paragraph(0);
        for (int i = 0; i < p.getLineCount(); ++i) {
            FTLine& line = *p.getLine(i);
            const int start = line.getParagraphOffset() - 1;
            for (int k = 0; k < line.getLength(); ++k) {
                const int left = drawnLeft(line, k);
                const int right = drawnLeft(line, k + 1);
                const int third = (right - left) / 3;
                const auto before = doc->findCharacterOffset(left + third, middleY(line));
                const auto after = doc->findCharacterOffset(right - third, middleY(line));
                if (!before || before->offset != start + k || !after || after->offset != start + k + 1)
                    return ::testing::AssertionFailure()
                           << "line " << i << " character " << k << " drawn at " << left << ".." << right
                           << " is found as " << (before ? before->offset : -1) << " and "
                           << (after ? after->offset : -1) << ", expected " << start + k << " and "
                           << start + k + 1;
                const int x = caretX(start + k, k == 0);
                if (std::abs(x - left) > 1)
                    return ::testing::AssertionFailure() << "line " << i << ": the caret before character "
                                                         << k << " stands at " << x << ", drawn at " << left;
            }
        }
        return ::testing::AssertionSuccess();
    }
};

// A centred or right-aligned line whose blanks run past the right edge is drawn from the column's
// left edge; a click on its fourth character finds that character, and the caret stands there.
TEST_F(LinePlacementTest, AHeldLineIsHitWhereItIsDrawn) {
    for (const int alignment : {AlignmentCenter, AlignmentRight}) {
        SCOPED_TRACE(alignment == AlignmentCenter ? "centred" : "right-aligned");
        show(QStringLiteral("abcdef") + QString(30, QLatin1Char(' ')) + QStringLiteral("ghi"), alignment,
             100.0);
        FTParagraph& p = paragraph(0);
        int wide = 0;
        while (wide < p.getLineCount() && p.getLine(wide)->getWidth(1.0) <= 100.0)
            ++wide;
        ASSERT_LT(wide, p.getLineCount()) << "no line is wider than the column";
        FTLine& line = *p.getLine(wide);
        EXPECT_EQ(line.getXPos(), 0);
        const int start = line.getParagraphOffset() - 1;
        const auto fourth = doc->findCharacterOffset(drawnLeft(line, 3) + 2, middleY(line));
        ASSERT_TRUE(fourth);
        EXPECT_EQ(fourth->offset, start + 3);
        EXPECT_EQ(caretX(start + 3, false), drawnLeft(line, 3));
        EXPECT_TRUE(clicksAndCaretFollowTheDrawing());
    }
}

// Random paragraphs in the three alignments, with and without a first indent and with runs of
// blanks that push lines past the column's edge.
TEST_F(LinePlacementTest, RandomParagraphsAreHitWhereTheyAreDrawn) {
    QRandomGenerator random(21);
    auto pick = [&](int low, int high) { return static_cast<int>(random.bounded(low, high + 1)); };
    for (int round = 0; round < 60; ++round) {
        QString text;
        for (int n = pick(1, 12); n > 0; --n) {
            text += QString(pick(1, 9), QChar('a' + pick(0, 25)));
            text += QString(pick(0, 4) == 0 ? pick(5, 25) : 1, QLatin1Char(' '));
        }
        const int alignment = pick(AlignmentLeft, AlignmentRight);
        const double width = pick(8, 25) * 10.0 + pick(0, 1) * 5.0;
        const double indent = pick(0, 2) == 0 ? pick(1, 4) * 10.0 : 0.0;
        show(text, alignment, width, indent);
        ASSERT_TRUE(clicksAndCaretFollowTheDrawing())
            << "round " << round << " alignment " << alignment << " width " << width << " indent " << indent
            << " \"" << text.toStdString() << "\"";
    }
}

} // namespace
