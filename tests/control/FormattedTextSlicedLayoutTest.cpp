#include "ControlTestSupport.h"

#include "engine/layout/FTLine.h"
#include "engine/layout/FTPage.h"

// A text longer than the control composes at once: opening it and giving it a new width compose what
// the display shows and the caret's paragraph, and the rest in slices on the event loop (here: ticks of
// the composition timer). The display shows what a control composing everything at once shows, keeps
// the text at its top in place while the slices go, and keys, clicks and scrolling reach text not
// composed yet as they reach any other.

namespace {

// Paragraphs of one to three lines at 60 characters a line, more characters than are composed at once.
QString longText() {
    QStringList paragraphs;
    int characters = 0;
    for (int i = 0; characters < 2 * FormattedText::kComposeAtOnce; ++i) {
        QString paragraph = QStringLiteral("paragraph %1 says something").arg(i);
        for (int k = 0; k < i % 3; ++k)
            paragraph += QStringLiteral(" and then it goes on for a while, as paragraphs do");
        characters += static_cast<int>(paragraph.size());
        paragraphs << paragraph;
    }
    return paragraphs.join(QChar(13));
}

class SlicedLayout : public KeyTest {
protected:
    SlicedLayout() { withScrollbars = true; }

    void SetUp() override {
        KeyTest::SetUp();
        // The same control composing everything at once, beside it.
        owner2.verticalBar = new FTScrollbar(Qt::Vertical);
        owner2.verticalBar->resize(16, 100);
        owner2.horizontalBar = new FTScrollbar(Qt::Horizontal);
        owner2.horizontalBar->resize(100, 16);
        twin = std::make_unique<TestControl>();
        twin->setOwner(&owner2);
        twin->setTextMeasurer(&measurer);
        twin->setTimersDrivenByHand(true);
        twin->setDevicePixelRatioOverride(1.0);
        twin->setDefaultFontSize(10);
        twin->resize(600, 400);
        twin->setMode(EditViewMode);
        twin->Event_Open();
        twin->getDoc()->setCompositionBudget(0);
        twin->callGotFocus();
    }
    void TearDown() override {
        twin.reset();
        delete owner2.horizontalBar;
        delete owner2.verticalBar;
        KeyTest::TearDown();
    }

    void setBoth(const QString& text) {
        for (TestControl* c : {control.get(), twin.get()}) {
            c->getDoc()->setSelectionRange();
            c->getDoc()->setText(text);
            c->updateFull();
        }
    }
    void resizeBoth(int width, int height) {
        for (TestControl* c : {control.get(), twin.get()}) {
            c->resize(width, height);
            c->resize();
        }
    }
    void keyBoth(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        for (TestControl* c : {control.get(), twin.get()})
            QTest::keyClick(c, static_cast<Qt::Key>(qtKey), modifiers);
    }
    // What the timer's ticks do until no paragraph waits.
    int finishComposing() {
        int slices = 0;
        while (control->composeSlice())
            ++slices;
        EXPECT_FALSE(doc().hasPendingParagraphs());
        return slices;
    }
    // The display picture as drawn now.
    QImage shown(TestControl& c) {
        c.update(true, true);
        return c.getDisplayPicture().copy();
    }
    // Every paragraph broken into the lines the twin has.
    ::testing::AssertionResult composedAsTheTwin() {
        // The redraw requests of the keys are served first, as the timer would.
        for (TestControl* c : {control.get(), twin.get()})
            c->update(true, true);
        FTDocument& other = *twin->getDoc();
        if (doc().getText() != other.getText())
            return ::testing::AssertionFailure() << "the texts differ";
        for (int i = 0; i < doc().getParagraphCount(); ++i) {
            FTParagraph& mine = *doc().getParagraph(i);
            FTParagraph& theirs = *other.getParagraph(i);
            if (mine.getLineCount() != theirs.getLineCount() ||
                mine.getHeight(true) != theirs.getHeight(true))
                return ::testing::AssertionFailure() << "paragraph " << i << " is composed otherwise";
            for (int k = 0; k < mine.getLineCount(); ++k) {
                if (mine.getLine(k)->getParagraphOffset() != theirs.getLine(k)->getParagraphOffset())
                    return ::testing::AssertionFailure()
                           << "line " << k << " of paragraph " << i << " differs";
            }
        }
        if (control->getVScrollbar()->maximum() != twin->getVScrollbar()->maximum())
            return ::testing::AssertionFailure()
                   << "the bar's range is " << control->getVScrollbar()->maximum() << ", expected "
                   << twin->getVScrollbar()->maximum();
        return ::testing::AssertionSuccess();
    }
    bool caretShown() {
        int top = 0;
        int bottom = 0;
        const int value = control->getVScrollbar()->value();
        return control->findCaretBand(top, bottom) && top >= value &&
               bottom <= value + control->getDisplayHeight();
    }

    RecordingOwner owner2;
    std::unique_ptr<TestControl> twin;
};

} // namespace

TEST_F(SlicedLayout, ALongTextShowsItsFirstScreenAndComposesTheRestOnceTheDisplayMoves) {
    setBoth(longText());
    EXPECT_TRUE(doc().hasPendingParagraphs());
    const int waiting = doc().getPendingParagraphCount();
    EXPECT_GT(waiting, doc().getParagraphCount() * 9 / 10);
    EXPECT_FALSE(twin->getDoc()->hasPendingParagraphs());
    EXPECT_EQ(shown(*control), shown(*twin));
    EXPECT_GT(control->getVScrollbar()->maximum(), 0) << "the bar counts the text not composed yet";

    // Read and typed into at its top, the text costs its first screen only.
    EXPECT_FALSE(control->getCompositionTimer()->isRunning());
    keyBoth(Qt::Key_X);
    EXPECT_EQ(shown(*control), shown(*twin));
    EXPECT_FALSE(control->getCompositionTimer()->isRunning());
    EXPECT_EQ(doc().getPendingParagraphCount(), waiting);

    // The first move of the display composes the rest, so that the bar's length settles.
    control->vScrollTo(control->getVScrollbar()->singleStep());
    twin->vScrollTo(twin->getVScrollbar()->singleStep());
    EXPECT_TRUE(control->getCompositionTimer()->isRunning());
    EXPECT_EQ(shown(*control), shown(*twin));
    EXPECT_GT(finishComposing(), 1);
    EXPECT_FALSE(control->getCompositionTimer()->isRunning() && control->composeSlice());
    EXPECT_TRUE(composedAsTheTwin());
    EXPECT_EQ(shown(*control), shown(*twin));
}

// However many pieces a slice composes: one, or all of them in a single slice as a fast machine does.
class SlicedLayoutAnySliceLength : public SlicedLayout, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Milliseconds, SlicedLayoutAnySliceLength, ::testing::Values(0, 3'600'000));

TEST_P(SlicedLayoutAnySliceLength, ANewWidthKeepsTheTextAtTheTopOfTheDisplayInPlace) {
    control->setSliceMilliseconds(GetParam());
    setBoth(longText());
    finishComposing();
    control->vScrollTo(control->getVScrollbar()->maximum() / 2);
    const QImage before = shown(*control);

    resizeBoth(400, 400);
    EXPECT_TRUE(doc().hasPendingParagraphs());
    const QImage narrow = shown(*control);
    EXPECT_NE(narrow, before);
    const int valueAtFirst = control->getVScrollbar()->value();
    owner.scrollChanges.clear();
    finishComposing();
    EXPECT_EQ(shown(*control), narrow) << "the display shows the same text while the slices go";
    EXPECT_GT(control->getVScrollbar()->value(), valueAtFirst) << "the text above grew: the bar followed";
    ASSERT_FALSE(owner.scrollChanges.empty());
    EXPECT_EQ(owner.scrollChanges.back().first, -control->getVScrollbar()->value());

    EXPECT_TRUE(composedAsTheTwin());
    twin->vScrollTo(control->getVScrollbar()->value());
    EXPECT_EQ(shown(*control), shown(*twin)) << "where the bar stands, the twin shows the same";
}

TEST_F(SlicedLayout, KeysReachTextNotComposedYet) {
    setBoth(longText());
    ASSERT_TRUE(doc().hasPendingParagraphs());

    keyBoth(Qt::Key_End, Qt::ControlModifier);
    const int last = doc().getParagraphCount() - 1;
    EXPECT_EQ(caret(), std::make_pair(last, doc().getParagraph(last)->getLength()));
    EXPECT_TRUE(caretShown());
    type(QStringLiteral("xyz"));
    QTest::keyClicks(twin.get(), QStringLiteral("xyz"));
    EXPECT_TRUE(text().endsWith(QStringLiteral("xyz")));

    keyBoth(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i)
        keyBoth(Qt::Key_PageDown);
    for (int i = 0; i < 4; ++i)
        keyBoth(Qt::Key_Down);
    const FTInsertionOffset there = twin->getDoc()->getInsertionOffset();
    EXPECT_EQ(caret(), std::make_pair(there.paragraph, there.offset));
    EXPECT_TRUE(caretShown());
    keyBoth(Qt::Key_Down, Qt::ShiftModifier);
    keyBoth(Qt::Key_Right, Qt::ShiftModifier);
    for (TestControl* c : {control.get(), twin.get()})
        QTest::keyClicks(c, QStringLiteral("typed over"));
    EXPECT_EQ(text(), twin->getDoc()->getText());

    finishComposing();
    EXPECT_TRUE(composedAsTheTwin());
}

TEST_F(SlicedLayout, TheBarAndClicksReachTextNotComposedYet) {
    setBoth(longText());
    ASSERT_TRUE(doc().hasPendingParagraphs());
    // Dragged to three quarters of the text: what shows there is composed for the drawing.
    control->vScrollTo(control->getVScrollbar()->maximum() * 3 / 4);
    const QPoint point(100, 200);
    QTest::mouseClick(control.get(), Qt::LeftButton, Qt::NoModifier, point);
    const int clicked = caret().first;
    EXPECT_GT(clicked, doc().getParagraphCount() / 2);
    EXPECT_FALSE(doc().isParagraphPending(clicked));
    int top = 0;
    int bottom = 0;
    ASSERT_TRUE(control->findCaretBand(top, bottom));
    const int y = control->widgetToDisplay(point).y() + control->getVScrollbar()->value();
    EXPECT_LE(top, y);
    EXPECT_GE(bottom, y - 10) << "the caret stands on the line clicked";
    type(QStringLiteral("#"));
    EXPECT_EQ(doc().getParagraph(clicked)->getText(false).count(QLatin1Char('#')), 1);
    finishComposing();
}

// After a narrower width the paragraphs that wait still stand at their old, lower heights: a caret sent
// far away is shown with the text around it composed, not placed by heights that the drawing then
// changes under it.
TEST_F(SlicedLayout, TheCaretSentFarAfterANewWidthStaysShown) {
    setBoth(longText());
    finishComposing();
    resizeBoth(300, 400);
    ASSERT_TRUE(doc().hasPendingParagraphs());

    keyBoth(Qt::Key_End, Qt::ControlModifier);
    shown(*control);
    EXPECT_TRUE(caretShown()) << "at the end";
    EXPECT_EQ(control->getVScrollbar()->value(), control->getVScrollbar()->maximum());

    // Down from the top: the caret comes in at the display's bottom, below the text the display shows.
    keyBoth(Qt::Key_Home, Qt::ControlModifier);
    shown(*control);
    const int middle = doc().getParagraphCount() / 2;
    ASSERT_TRUE(doc().isParagraphPending(middle - 5));
    for (TestControl* c : {control.get(), twin.get()}) {
        c->getDoc()->setInsertionPoint(middle, 0, true);
        c->scrollToCaret();
    }
    shown(*control);
    EXPECT_TRUE(caretShown()) << "in the middle";
    type(QStringLiteral("abc"));
    QTest::keyClicks(twin.get(), QStringLiteral("abc"));
    finishComposing();
    EXPECT_TRUE(composedAsTheTwin());
}

// The Undo of a letter typed over the whole text puts the same paragraphs back. At the width their lines
// were broken for they take their places with those lines and nothing waits to be composed; after a new
// width they are composed for it, as every other paragraph is.
TEST_F(SlicedLayout, AnUndoneDeletionKeepsTheLinesBrokenForTheSameWidth) {
    for (const bool newWidth : {false, true}) {
        SCOPED_TRACE(newWidth ? "a new width between" : "the same width");
        resizeBoth(600, 400);
        setBoth(longText());
        finishComposing();
        const int count = doc().getParagraphCount();
        std::vector<const FTLine*> firstLines;
        for (int i = 0; i < count; ++i)
            firstLines.push_back(doc().getParagraph(i)->getLine(0));

        for (TestControl* c : {control.get(), twin.get()}) {
            c->selectAll();
            QTest::keyClick(c, 'x');
        }
        shown(*control);
        ASSERT_EQ(doc().getParagraphCount(), 1);
        if (newWidth)
            resizeBoth(400, 400);
        for (TestControl* c : {control.get(), twin.get()}) {
            for (int step = 0; step < 2 && c->getDoc()->getParagraphCount() != count; ++step)
                c->_EditUndo_Action();
        }
        shown(*control);
        ASSERT_EQ(doc().getParagraphCount(), count);

        int kept = 0;
        for (int i = 1; i < count - 1; ++i)
            kept += doc().getParagraph(i)->getStandingLine(0) == firstLines[static_cast<size_t>(i)] ? 1 : 0;
        if (newWidth) {
            EXPECT_TRUE(doc().hasPendingParagraphs());
            finishComposing();
        } else {
            EXPECT_EQ(kept, count - 2) << "every paragraph between the ends keeps its lines";
            EXPECT_FALSE(doc().hasPendingParagraphs());
        }
        // The twin composes every paragraph anew: the lines kept are those composing gives.
        twin->getDoc()->markAllParagraphsDirty();
        twin->update(true, true);
        EXPECT_TRUE(composedAsTheTwin());
        // Where the view stands after a new width depends on how the background composing was sliced in
        // time; the lines drawn are compared from the same place.
        for (TestControl* c : {control.get(), twin.get()}) {
            c->getDoc()->setInsertionPoint(0, 0, true);
            c->scrollToCaret();
        }
        EXPECT_EQ(shown(*control), shown(*twin));
    }
}

// Replace All's undo step keeps the paragraphs it changed whole. Its Undo and its Redo put them back with
// the lines they were broken into for this width, and leave every other paragraph as it was: nothing is to
// be composed again but the paragraphs of one line that a replacement without a paragraph end gives back
// as copies made before it, which hold no lines.
TEST_F(SlicedLayout, AnUndoneOrRedoneReplaceAllKeepsTheLinesBrokenForTheSameWidth) {
    for (const bool splits : {false, true}) {
        const QString replacement = QLatin1String(splits ? "tells\rmore" : "tells");
        SCOPED_TRACE(replacement.toStdString());
        resizeBoth(600, 400);
        setBoth(longText());
        finishComposing();
        const auto firstLines = [this] {
            std::vector<const FTLine*> lines;
            for (int i = 0; i < doc().getParagraphCount(); ++i)
                lines.push_back(doc().getParagraph(i)->getLine(0));
            return lines;
        };
        const std::vector<const FTLine*> before = firstLines();
        std::vector<int> lineCounts;
        for (int i = 0; i < doc().getParagraphCount(); ++i)
            lineCounts.push_back(doc().getParagraph(i)->getLineCount());
        FTInsertionOffset unset;
        unset.clear();
        for (TestControl* one : {control.get(), twin.get()}) {
            ASSERT_GT(one->replaceAllRecorded(QStringLiteral("1 says"), replacement, unset, unset,
                                              QStringLiteral("Replace")),
                      0);
        }
        finishComposing();
        const std::vector<const FTLine*> after = firstLines();
        for (TestControl* one : {control.get(), twin.get()})
            one->_EditUndo_Action();
        ASSERT_EQ(doc().getParagraphCount(), static_cast<int>(before.size()));
        // Those that stayed, and those the replacements changed (their number ends in 1) but the copies of
        // one line given back, kept their lines; among them, changed paragraphs of several lines.
        int keeping = 0;
        int kept = 0;
        int severalLines = 0;
        int copiedBack = 0;
        for (int i = 0; i < doc().getParagraphCount(); ++i) {
            const size_t k = static_cast<size_t>(i);
            const bool changed = i % 10 == 1;
            if (changed && !splits && lineCounts[k] == 1) {
                ++copiedBack;
                continue;
            }
            ++keeping;
            kept += doc().getParagraph(i)->getLine(0) == before[k] ? 1 : 0;
            severalLines += changed && lineCounts[k] > 1 ? 1 : 0;
        }
        EXPECT_EQ(kept, keeping);
        EXPECT_GT(severalLines, 0);
        if (copiedBack == 0) {
            EXPECT_FALSE(doc().hasPendingParagraphs());
        }
        finishComposing();
        // Redone: every paragraph as it was composed after the replacements.
        for (TestControl* one : {control.get(), twin.get()})
            one->_EditRedo_Action();
        ASSERT_EQ(doc().getParagraphCount(), static_cast<int>(after.size()));
        EXPECT_TRUE(firstLines() == after) << "a paragraph put back lost its lines";
        EXPECT_FALSE(doc().hasPendingParagraphs());
        twin->getDoc()->markAllParagraphsDirty();
        twin->update(true, true);
        EXPECT_TRUE(composedAsTheTwin());
    }
}

// Replace All in every row of a long table leaves what it changed outside the display waiting, and the slices
// do not compose it, as a plain text view lays out only what it shows: the display, the caret's moves and
// every reader of lines meet those paragraphs composed as the twin composed them. What its Undo and Redo give
// back without lines waits the same way, and they move the caret once. (A row of one line keeps its line through the replacements and is
// composed at once; its Undo gives back a copy without lines. A row of two lines leaves the document whole
// for the undo step, and its copy without lines takes the replacements.)
TEST_F(SlicedLayout, WhatReplaceAllChangedOutsideTheDisplayIsComposedWhenShownOrRead) {
    const struct {
        const char* name;
        bool twoLines;
        bool splits;
        bool waits[3]; // replaced, undone, redone
    } cases[] = {
        {"rows of two lines", true, false, {true, false, false}},
        {"rows of two lines, a paragraph end", true, true, {true, false, false}},
        {"rows of one line", false, false, {false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList rows;
        for (int i = 0, characters = 0; characters < 2 * FormattedText::kComposeAtOnce; ++i) {
            QString row = QStringLiteral("row %1 says\tcell %2\tcell %3").arg(i).arg(i * 7 % 100).arg(i % 13);
            if (c.twoLines)
                row += QStringLiteral("\tand a cell long enough to go on to a second line");
            characters += static_cast<int>(row.size());
            rows << row;
        }
        resizeBoth(600, 400);
        setBoth(rows.join(QChar(13)));
        finishComposing();
        ASSERT_EQ(doc().getParagraph(7)->getLineCount(), c.twoLines ? 2 : 1);
        // The display moved once: from then on the slices compose whatever else waits.
        keyBoth(Qt::Key_PageDown);
        const auto compare = [&](const char* step, bool waits) {
            SCOPED_TRACE(step);
            if (waits) {
                EXPECT_GT(doc().getPendingParagraphCount(), doc().getParagraphCount() / 2) << "nothing waits";
            }
            EXPECT_FALSE(doc().hasPendingParagraphs()) << "the slices would compose what waits";
            EXPECT_FALSE(control->composeSlice());
            // Moves by lines from the middle of the text, and the display at the top.
            for (TestControl* one : {control.get(), twin.get()})
                one->getDoc()->setInsertionPoint(one->getDoc()->getParagraphCount() / 2, 5, false);
            for (int i = 0; i < 4; ++i)
                keyBoth(Qt::Key_Down);
            keyBoth(Qt::Key_End);
            EXPECT_EQ(doc().getInsertionOffset().paragraph, twin->getDoc()->getInsertionOffset().paragraph);
            EXPECT_EQ(doc().getInsertionOffset().offset, twin->getDoc()->getInsertionOffset().offset);
            keyBoth(Qt::Key_Home, Qt::ControlModifier);
            EXPECT_EQ(shown(*control), shown(*twin));
            // Reads every paragraph's lines.
            EXPECT_TRUE(composedAsTheTwin());
        };
        FTInsertionOffset unset;
        unset.clear();
        for (TestControl* one : {control.get(), twin.get()}) {
            ASSERT_GT(one->replaceAllRecorded(QStringLiteral("says"), QLatin1String(c.splits ? "tells\rmore" : "tells"),
                                              unset, unset, QStringLiteral("Replace")),
                      0);
        }
        compare("replaced", c.waits[0]);
        // From the end of the text, the caret passes every row put back: the owner hears of one move, not of
        // one a row.
        const auto replay = [&](bool (FormattedText::*action)(), const char* step, bool waits) {
            keyBoth(Qt::Key_End, Qt::ControlModifier);
            owner.caretMoves.clear();
            for (TestControl* one : {control.get(), twin.get()})
                (one->*action)();
            EXPECT_LE(owner.caretMoves.size(), 1u) << step;
            compare(step, waits);
        };
        replay(&FormattedText::_EditUndo_Action, "undone", c.waits[1]);
        replay(&FormattedText::_EditRedo_Action, "redone", c.waits[2]);
    }
}
