#include "ControlTestSupport.h"

#include "engine/layout/FTLine.h"
#include "engine/layout/FTLineGlyphs.h"
#include "engine/layout/FTPage.h"
#include "engine/paragraph/FTParagraph.h"

#include <QPaintEvent>
#include <QRegion>

#include <cstring>

// A key's redraw draws only the rows that changed: the edited lines, the lines that moved and the
// caret's. What it leaves on the display picture must be what a drawing of everything gives.

namespace {

// A bar that counts its paints.
class CountingBar : public FTScrollbar {
public:
    using FTScrollbar::FTScrollbar;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        FTScrollbar::paintEvent(event);
    }
};

class PartialRedraw : public KeyTest {
protected:
    PartialRedraw() { withScrollbars = true; }

    void SetUp() override {
        KeyTest::SetUp();
        QStringList paragraphs;
        for (int i = 0; i < 60; ++i) {
            switch (i % 5) {
            case 0:
                paragraphs << QStringLiteral("Paragraph %1 of plain words").arg(i);
                break;
            case 1:
                paragraphs << QString();
                break;
            case 2:
                // Marks stacked on letters reach above and below the lines they stand on.
                paragraphs << QStringLiteral("e\u0301\u0301\u0301 o\u0308\u0323\u0323 stacked %1").arg(i);
                break;
            case 3:
                paragraphs << QStringLiteral("A paragraph long enough to wrap onto a second line in the "
                                             "display, number %1")
                                  .arg(i);
                break;
            default:
                paragraphs << QStringLiteral("%1 gjpqy under the baseline").arg(i);
            }
        }
        setText(paragraphs.join(QChar(13)));
        // Lines one on another: a line's descenders and accents stand in its neighbours' rows.
        for (int i = 0; i < doc().getParagraphCount(); ++i) {
            doc().getParagraph(i)->setBeforeSpace(0.0);
            doc().getParagraph(i)->setAfterSpace(0.0);
        }
        control->updateFull();
        // The caret's paragraph in the middle of the display, so that a new line scrolls nothing.
        doc().setInsertionPoint(20, 4, true);
        control->vScrollTo(doc().getPage(0)->findParagraphPosition(20) - control->getDisplayHeight() / 2);
        control->updateDraw();
        control->draw();
    }

    // Serves the key's request as the event loop does, keeps what the redraw left, then draws
    // everything and compares. Answers whether the redraw drew only some of the rows, and gives how many
    // rows their bounds span in `height`.
    bool drewOnlySomeRows(const char* step, int* height = nullptr) {
        control->updateDraw();
        const std::optional<QRegion> rows = control->getLastDrawnRows();
        if (height)
            *height = rows ? rows->boundingRect().height() : -1;
        const QImage partial = control->getDisplayPicture().copy();
        control->draw();
        EXPECT_FALSE(control->getLastDrawnRows())
            << step << ": a drawing asked for directly draws everything";
        const QImage whole = control->getDisplayPicture();
        EXPECT_EQ(partial.size(), whole.size()) << step;
        int differing = -1;
        for (int y = 0; y < whole.height() && differing < 0; ++y) {
            if (std::memcmp(partial.constScanLine(y), whole.constScanLine(y),
                            static_cast<size_t>(whole.bytesPerLine())) != 0)
                differing = y;
        }
        EXPECT_EQ(differing, -1) << step << ": row " << differing << " differs from a drawing of everything";
        return rows && rows->boundingRect().height() < whole.height();
    }
};

} // namespace

TEST_F(PartialRedraw, EveryRedrawAfterAKeyShowsWhatADrawingOfEverythingShows) {
    struct Step {
        const char* name;
        std::function<void()> act;
        // Whether the step draws only some rows, unless it scrolls.
        bool partial;
    };
    const std::vector<Step> steps = {
        {"a character", [&] { type(QStringLiteral("x")); }, true},
        {"a character with a mark", [&] { type(QStringLiteral("\u0301")); }, true},
        {"an empty paragraph",
         [&] {
             key(Qt::Key_Down, Qt::ControlModifier);
             key(Qt::Key_Return);
         },
         true},
        {"letters reaching under the line on it", [&] { type(QStringLiteral("gjpqy")); }, true},
        {"Backspace taking them away",
         [&] {
             for (int i = 0; i < 5; ++i)
                 key(Qt::Key_Backspace);
         },
         true},
        {"a letter with marks stacked high on it",
         [&] { type(QStringLiteral("o\u0308\u0301\u0308\u0301\u0308\u0301\u0308\u0301")); }, true},
        {"Backspace taking the letter and its marks away", [&] { key(Qt::Key_Backspace); }, true},
        {"Backspace taking the empty paragraph away", [&] { key(Qt::Key_Backspace); }, true},
        {"Return", [&] { key(Qt::Key_Return); }, true},
        {"Backspace joining the paragraphs", [&] { key(Qt::Key_Backspace); }, true},
        {"Backspace at the start of a paragraph below an empty one",
         [&] {
             doc().setInsertionPoint(22, 0, true);
             key(Qt::Key_Backspace);
         },
         true},
        {"the text wraps onto a new line",
         [&] {
             doc().setInsertionPoint(20, 4, true);
             type(QStringLiteral("and more words that carry the paragraph onto a second line "));
         },
         true},
        {"the wrap goes again",
         [&] {
             for (int i = 0; i < 60; ++i)
                 key(Qt::Key_Backspace);
         },
         true},
        {"the caret goes down into another paragraph", [&] { key(Qt::Key_Down); }, true},
        {"the caret goes up again", [&] { key(Qt::Key_Up); }, true},
        {"the caret into a paragraph of one line",
         [&] {
             doc().setInsertionPoint(25, 3, true);
             key(Qt::Key_Right);
         },
         true},
        {"the caret goes down past two lines",
         [&] {
             for (int i = 0; i < 3; ++i)
                 key(Qt::Key_Down);
         },
         true},
        {"the caret goes back up past them",
         [&] {
             for (int i = 0; i < 3; ++i)
                 key(Qt::Key_Up);
         },
         true},
        {"the caret blinks", [&] { control->getInsertionPointTimer()->tick(); }, true},
        {"the caret blinks back", [&] { control->getInsertionPointTimer()->tick(); }, true},
        {"a scroll", [&] { control->vScrollTo(control->getVScrollbar()->value() + 37); }, false},
        {"a character after the scroll", [&] { type(QStringLiteral("y")); }, true},
        {"Return at the end of the document",
         [&] {
             doc().setInsertionPoint(doc().getParagraphCount() - 1, 0, true);
             key(Qt::Key_End, Qt::ControlModifier);
             key(Qt::Key_Return);
         },
         false},
        {"a character on the last line", [&] { type(QStringLiteral("z")); }, true},
        {"Backspace taking the last paragraph away",
         [&] {
             key(Qt::Key_Backspace);
             key(Qt::Key_Backspace);
         },
         true},
    };
    for (const Step& step : steps) {
        const int scrolled = control->getVScrollbar()->value();
        step.act();
        const bool partial = drewOnlySomeRows(step.name);
        // A key that scrolls the display draws it whole.
        if (step.partial && control->getVScrollbar()->value() == scrolled) {
            EXPECT_TRUE(partial) << step.name << ": drawn whole";
        }
    }
}

TEST_F(PartialRedraw, WhatOnlyADrawingOfEverythingShowsIsDrawnWhole) {
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const std::vector<Case> cases = {
        {"a selection", [&] { key(Qt::Key_Right, Qt::ShiftModifier); }},
        {"the selection goes", [&] { key(Qt::Key_Right); }},
        {"invisibles shown by their setting alone",
         [&] {
             control->setShowInvisibles(true);
             control->setShowPilcrows(true);
             type(QStringLiteral("x"));
         }},
        {"a request from outside the keys",
         [&] {
             control->update();
             type(QStringLiteral("x"));
         }},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_FALSE(drewOnlySomeRows(c.name)) << c.name;
    }
}

// The caret in a paragraph of many lines: a blink, and a move among lines that stay as they are, redraw the
// caret's rows then and now, not every line of the paragraph (an idle window on a long paragraph would draw
// its display again at every blink).
TEST_F(PartialRedraw, TheCaretInALongParagraphRedrawsItsOwnRows) {
    setText(
        QStringLiteral("A long paragraph of words that wraps onto many lines of the display, ").repeated(60));
    control->updateFull();
    doc().setInsertionPoint(0, 1500, true);
    control->requestCaretInView();
    control->updateDraw();
    control->draw();
    FTParagraph& paragraph = *doc().getParagraph(0);
    ASSERT_GT(paragraph.getLineCount() * paragraph.getLine(0)->getHeight(1.0), control->getDisplayHeight())
        << "the paragraph fills the display";
    const double line = paragraph.getLine(0)->getHeight(1.0);
    struct Step {
        const char* name;
        std::function<void()> act;
        // How many lines' rows the redraw may span.
        int lines;
    };
    const std::vector<Step> steps = {
        {"the caret blinks", [&] { control->getInsertionPointTimer()->tick(); }, 1},
        {"the caret blinks back", [&] { control->getInsertionPointTimer()->tick(); }, 1},
        {"the caret goes right", [&] { key(Qt::Key_Right); }, 1},
        {"the caret goes down a line", [&] { key(Qt::Key_Down); }, 2},
        {"the caret goes up two lines",
         [&] {
             key(Qt::Key_Up);
             key(Qt::Key_Up);
         },
         3},
    };
    for (const Step& step : steps) {
        const int scrolled = control->getVScrollbar()->value();
        // The glyphs kept are those of the lines drawn since: the lines the redraw paints.
        FTLineGlyphs::clear();
        step.act();
        control->updateDraw();
        const std::size_t painted = FTLineGlyphs::lineCount();
        int height = 0;
        EXPECT_TRUE(drewOnlySomeRows(step.name, &height)) << step.name << ": drawn whole";
        ASSERT_EQ(control->getVScrollbar()->value(), scrolled) << step.name;
        // With the caret's slack and a line's neighbours where they meet it.
        EXPECT_LE(height, (step.lines + 1) * line) << step.name;
        EXPECT_LE(painted, static_cast<std::size_t>(step.lines + 2)) << step.name << ": lines painted";
    }
}

using BarPaints = ControlTest;

TEST_F(BarPaints, AKeyThatChangesNeitherTheRangeNorTheValueLeavesTheBarUnpainted) {
    auto* bar = new CountingBar(Qt::Vertical);
    bar->resize(16, 100);
    owner.verticalBar = bar;
    control->setMode(EditViewMode);
    control->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(control.get()));
    control->callGotFocus();
    setText(QStringLiteral("one\rtwo\rthree"));
    ASSERT_EQ(control->getVScrollbar(), bar);
    QCoreApplication::processEvents();
    bar->paints = 0;
    QTest::keyClick(control.get(), Qt::Key_X);
    control->updateDraw();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->paints, 0);
    for (int i = 0; i < 60; ++i)
        QTest::keyClick(control.get(), Qt::Key_Return);
    control->updateDraw();
    QCoreApplication::processEvents();
    EXPECT_GT(bar->paints, 0) << "a longer text changes the range";
}
