#include "LayoutTestSupport.h"

#include "engine/paragraph/FTTabStop.h"

#include <QStringList>

#include <random>

namespace {

using Spans = std::vector<std::pair<int, int>>;

struct BreakCase {
    const char* name;
    QString text;
    int alignment;
    Spans expected;
};

class LineBreakingTable : public LayoutTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(LineBreakingTable, BreaksAsTheAlignmentSays) {
    const BreakCase& c = GetParam();
    p->setAlignment(c.alignment);
    compose({run(c.text)});
    EXPECT_EQ(spans(*p), c.expected);
    EXPECT_TRUE(linesCoverParagraph(*p));
}

INSTANTIATE_TEST_SUITE_P(
    Width100, LineBreakingTable,
    ::testing::Values(
        // The space after the second word hangs at the end of a left-aligned line.
        BreakCase{"Left", QStringLiteral("aaaa bbbb cccc"), AlignmentLeft, {{1, 10}, {11, 4}}},
        BreakCase{"Centre", QStringLiteral("aaaa bbbb cccc"), AlignmentCenter, {{1, 10}, {11, 4}}},
        // A right-aligned line ends at its last visible character; the blank starts the next.
        BreakCase{"Right", QStringLiteral("aaaa bbbb cccc"), AlignmentRight, {{1, 9}, {10, 5}}},
        BreakCase{"LongWord", QString(30, QLatin1Char('w')), AlignmentLeft, {{1, 10}, {11, 10}, {21, 10}}},
        BreakCase{"Fits", QStringLiteral("short"), AlignmentLeft, {{1, 5}}},
        // Trailing blanks beyond the width hang on the line rather than making a blank line.
        BreakCase{"HangingBlanks", QStringLiteral("aaaa bbbb      "), AlignmentLeft, {{1, 15}}}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

TEST_F(LayoutTest, LineTypesCarryTheParagraphSpaces) {
    p->setBeforeSpace(0.25);
    p->setAfterSpace(0.5);
    compose({run(QStringLiteral("aaaa bbbb cccc dddd eeee"))});
    ASSERT_EQ(p->getLineCount(), 3);
    EXPECT_EQ(p->getLine(0)->getLineType(), LineTypeFirst);
    EXPECT_EQ(p->getLine(0)->getBeforeSpace(), 0.25);
    EXPECT_EQ(p->getLine(0)->getAfterSpace(), 0.0);
    EXPECT_EQ(p->getLine(1)->getLineType(), LineTypeMiddle);
    EXPECT_EQ(p->getLine(2)->getLineType(), LineTypeLast);
    EXPECT_EQ(p->getLine(2)->getAfterSpace(), 0.5);
    // Three lines of 12 pixels plus 18 before and 36 after.
    EXPECT_DOUBLE_EQ(p->getHeight(true), 36.0 + 18.0 + 36.0);
    EXPECT_DOUBLE_EQ(p->getHeight(false), 36.0 + 36.0);
    EXPECT_FALSE(p->isDirty());
}

TEST_F(LayoutTest, PicturesStandOnLinesAsTheParagraphsOwnObjects) {
    auto wide = picture(300, 20);
    compose({run(QStringLiteral("ab ")), wide});
    ASSERT_EQ(p->getLineCount(), 2);
    EXPECT_EQ(spans(*p), (Spans{{1, 3}, {4, 1}}));
    ASSERT_EQ(p->getLine(1)->getItemCount(), 1);
    EXPECT_EQ(p->getLine(1)->getItem(0).get(), wide.get());
    EXPECT_EQ(wide->getStartPosition(), 4);

    auto alone = picture(300, 20);
    compose({alone});
    ASSERT_EQ(p->getLineCount(), 1);
    EXPECT_EQ(p->getLine(0)->getLineType(), LineTypeOnly);
    EXPECT_EQ(p->getLine(0)->getItem(0).get(), alone.get());
}

TEST_F(LayoutTest, EmptyParagraphGetsOnePlaceholderLine) {
    p->setBeforeSpace(0.25);
    p->setAfterSpace(0.5);
    compose({run(QString())});
    ASSERT_EQ(p->getLineCount(), 1);
    const FTLine& line = *p->getLine(0);
    EXPECT_EQ(line.getParagraphOffset(), 0);
    EXPECT_EQ(line.getLength(), 0);
    EXPECT_EQ(line.getLineType(), LineTypeOnly);
    ASSERT_EQ(line.getItemCount(), 1);
    // The paragraph's own empty run, still numbered as the paragraph numbers it.
    EXPECT_EQ(line.getItem(0).get(), p->getItem(0).get());
    EXPECT_EQ(p->getItem(0)->getStartPosition(), 1);
    EXPECT_DOUBLE_EQ(p->getHeight(true), 12.0 + 18.0 + 36.0);
}

// Margins that fill the text column, or reach past it, leave no width for a line: the paragraph is
// still laid out, one piece per line, with every character on exactly one line.
TEST_F(LayoutTest, NoWidthStillPutsEveryCharacterOnOneLine) {
    setItems({run(QStringLiteral("ab cd"))});
    p->setLeftMargin(0.75);
    p->setRightMargin(100.0 / 72.0 - 0.75);
    p->composeLines();
    EXPECT_LE(p->getFirstLineWidth(1.0), 0.0);
    EXPECT_EQ(p->getLineCount(), 4); // "a", "b ", "c", "d"
    EXPECT_TRUE(linesCoverParagraph(*p));

    p->setRightMargin(5.0);
    p->makeDirty();
    p->composeLines();
    EXPECT_LT(p->getWrapWidth(), 0.0);
    EXPECT_TRUE(linesCoverParagraph(*p));
}

TEST_F(LayoutTest, TabCrossingTheLineEndStaysOnTheLine) {
    // Nine characters end at 90 px; the tab reaches the stop at 1.5 inch (108 px).
    auto t = tab();
    compose({run(QStringLiteral("aaaaaaaaa")), t, run(QStringLiteral("bbbb"))});
    ASSERT_EQ(p->getLineCount(), 2);
    EXPECT_EQ(spans(*p), (Spans{{1, 10}, {11, 4}}));
    EXPECT_EQ(p->getLine(0)->getItem(1).get(), t.get());
    EXPECT_DOUBLE_EQ(t->getTabPosition(), 1.5);
}

// A tab leaves at least a blank (10 px) before the text after it: a stop (every 36 px) nearer than that is
// passed over. The places where the text after each tab starts on the composed line:
TEST_F(LayoutTest, ATabLeavesAtLeastABlankBeforeTheTextAfterIt) {
    setColumn(400.0);
    const struct {
        const char* name;
        QString text;
        std::vector<double> after;
    } cases[] = {
        {"more than a blank to the stop", QStringLiteral("aa\tb"), {36.0}},
        {"less than a blank to the stop", QStringLiteral("aaa\tb"), {72.0}},
        {"just short of the stop", QStringLiteral("aaaaaaa\tb"), {108.0}},
        {"exactly a blank to the stop", QStringLiteral("aaaaaaaaaaaaaaaaa\tb"), {180.0}},
        {"a tab at the line's start", QStringLiteral("\tb"), {36.0}},
        // The table rows of Insert > Table: the second column ends 6 px short of a stop.
        {"columns", QStringLiteral("aaaaa\tbbb\tc\td"), {72.0, 144.0, 180.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FTParagraph::ItemList list;
        const QStringList pieces = c.text.split(QLatin1Char('\t'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                list.push_back(tab());
            if (!pieces.at(i).isEmpty())
                list.push_back(run(pieces.at(i)));
        }
        compose(list);
        ASSERT_EQ(p->getLineCount(), 1);
        FTLine& line = *p->getLine(0);
        std::vector<double> after;
        for (qsizetype k = 0; k < c.text.size(); ++k) {
            if (c.text.at(k) == QLatin1Char('\t'))
                after.push_back(line.getOffsetWidth(static_cast<int>(k) + 1, 1.0));
        }
        EXPECT_EQ(after, c.after);
    }
}

// Blanks after a line that ends with a tab begin no line of their own and are not shown twice.
TEST_F(LayoutTest, BlanksAfterALineEndingInATabHangOnThatLine) {
    compose({run(QStringLiteral("aaaaaaaaa")), tab(), run(QStringLiteral("   bbbb"))});
    EXPECT_TRUE(linesCoverParagraph(*p));
    ASSERT_EQ(p->getLineCount(), 2);
    EXPECT_EQ(lineText(*p->getLine(1)), QStringLiteral("bbbb"));
    EXPECT_EQ(lineText(*p->getLine(0)), QStringLiteral("aaaaaaaaa\t   "));
}

TEST_F(LayoutTest, SingleViewKeepsTheParagraphOnOneLine) {
    control.mode = SingleViewMode;
    compose({run(QStringLiteral("aaaa bbbb cccc dddd eeee ffff"))});
    ASSERT_EQ(p->getLineCount(), 1);
    EXPECT_EQ(spans(*p), (Spans{{1, 29}}));
    EXPECT_EQ(p->getLine(0)->getLineType(), LineTypeOnly);
}

TEST_F(LayoutTest, ParagraphWidths) {
    setColumn(468.0);
    p->setFirstIndent(0.5);
    EXPECT_DOUBLE_EQ(p->getWrapWidth(), 468.0);
    EXPECT_DOUBLE_EQ(p->getFirstLineWidth(1.0), 432.0);
    EXPECT_DOUBLE_EQ(p->getFirstLineWidth(2.0), 864.0);
    EXPECT_DOUBLE_EQ(p->getFirstIndentWidth(2.0), 72.0);
    p->setLeftMargin(0.5);
    EXPECT_DOUBLE_EQ(p->getWrapWidth(), 432.0);
    EXPECT_DOUBLE_EQ(p->getLeftMarginWidth(), 36.0);
}

// A first indent narrows only line 0; a negative one widens it.
TEST_F(LayoutTest, FirstIndentNarrowsTheFirstLineOnly) {
    p->setFirstIndent(30.0 / 72.0);
    compose({run(QStringLiteral("aaaa bbbb cccc dddd"))});
    EXPECT_EQ(spans(*p), (Spans{{1, 5}, {6, 10}, {16, 4}}));
    p->setFirstIndent(-20.0 / 72.0);
    p->makeDirty();
    p->composeLines();
    EXPECT_EQ(spans(*p), (Spans{{1, 10}, {11, 9}}));
}

// ---- incremental composition ----

QString words(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QString(3 + i % 4, QChar('a' + i % 26));
    return list.join(QLatin1Char(' '));
}

TEST_F(LayoutTest, HintKeepsTheLinesInFrontOfTheLineBeforeIt) {
    compose({run(words(16))});
    ASSERT_GE(p->getLineCount(), 5);
    const FTLine* line0 = p->getLine(0);
    const FTLine* line1 = p->getLine(1);
    const FTLine* line2 = p->getLine(2);
    const int offset = p->getLine(3)->getParagraphOffset() + 1; // inside line 3
    p->insertString(offset, QStringLiteral("xyz"));
    p->setComposeLinesHint(offset);
    p->composeLines();
    EXPECT_EQ(p->getLine(0), line0);
    EXPECT_EQ(p->getLine(1), line1);
    EXPECT_NE(p->getLine(2), line2);
    EXPECT_EQ(p->getComposeLinesHint(), -1);

    auto full = p->clone();
    full->setAbsoluteIndex(-1);
    full->composeLines();
    EXPECT_EQ(spans(*p), spans(*full));
    EXPECT_TRUE(linesCoverParagraph(*p));
}

// A hint left from typing does not keep lines broken for a width that has changed since.
TEST_F(LayoutTest, HintKeepsNoLinesBrokenForAnotherWidth) {
    compose({run(words(16))});
    const int offset = p->getLine(3)->getParagraphOffset() + 1;
    p->insertString(offset, QStringLiteral("xyz"));
    p->setComposeLinesHint(offset);
    p->setRightMargin(30.0 / 72.0);
    p->composeLines();
    auto full = p->clone();
    full->setAbsoluteIndex(-1);
    full->composeLines();
    EXPECT_EQ(spans(*p), spans(*full));
    EXPECT_TRUE(linesCoverParagraph(*p));
}

// Nor lines broken for another alignment, where the change comes by a path that leaves the hint
// standing. An alignment the paragraph's record of its layout cannot hold counts as another one,
// never as the alignment it would wrap to.
TEST_F(LayoutTest, HintKeepsNoLinesBrokenForAnotherAlignment) {
    struct Case {
        const char* name;
        int composedWith;
        int changedTo;
    };
    const std::vector<Case> cases{
        {"left to right", AlignmentLeft, AlignmentRight},
        {"right to one that wraps to right in a byte", AlignmentRight, AlignmentRight + 256},
    };
    for (const Case& c : cases) {
        p->setAlignment(c.composedWith);
        compose({run(words(16))});
        const int offset = p->getLine(3)->getParagraphOffset() + 1;
        p->insertString(offset, QStringLiteral("xyz"));
        p->setComposeLinesHint(offset);
        auto attributes = p->getParagraphAttributes();
        attributes.alignment = c.changedTo;
        p->setParagraphAttributes(attributes);
        p->composeLines();
        const auto composed = spans(*p);
        // The same paragraph broken from its start.
        p->makeDirty();
        p->composeLines();
        EXPECT_EQ(composed, spans(*p)) << c.name;
        EXPECT_TRUE(linesCoverParagraph(*p)) << c.name;
    }
}

TEST_F(LayoutTest, HintInTheFirstTwoLinesRebuildsEveryLine) {
    compose({run(words(16))});
    const FTLine* line0 = p->getLine(0);
    p->insertString(12, QStringLiteral("q"));
    p->setComposeLinesHint(12);
    p->composeLines();
    EXPECT_NE(p->getLine(0), line0);
    EXPECT_TRUE(linesCoverParagraph(*p));
}

// ---- tab stops ----

TEST_F(LayoutTest, TabStopsMergeTheDocumentDefaultsBehindTheExplicitOnes) {
    p->addTabStop(1, 3.0);
    p->addTabStop(1, 1.5);
    const auto& stops = p->getTabStops();
    ASSERT_GE(stops.size(), 4u);
    EXPECT_EQ(stops[0]->getTabStop(), 1.5);
    EXPECT_EQ(stops[1]->getTabStop(), 3.0);
    EXPECT_EQ(stops[2]->getTabStop(), 3.5);
    EXPECT_EQ(stops[3]->getTabStop(), 4.0);
    EXPECT_TRUE(stops[2]->isDefault);
    EXPECT_EQ(stops[2].get(), doc->getDefaultTabStops()[6].get()); // the document's own stop

    struct {
        double x;
        double stop;
    } const cases[] = {{20, 1.5}, {110, 3.0}, {216, 3.5}, {0, 1.5}};
    for (const auto& c : cases)
        EXPECT_EQ(p->findTabStop(c.x), c.stop) << "x " << c.x;
}

TEST_F(LayoutTest, TabGoesToTheFirstStopStrictlyBeyondIt) {
    struct {
        double x;
        double stop;
    } const cases[] = {{40, 1.0}, {72, 1.5}, {0, 0.5}, {35.9, 0.5}};
    for (const auto& c : cases)
        EXPECT_EQ(p->findTabStop(c.x), c.stop) << "x " << c.x;

    p->addTabStop(1, 3.0);
    EXPECT_EQ(p->findTabStop(20), 3.0);
}

TEST_F(LayoutTest, TabBeyondEveryStopEndsAtTheTextColumn) {
    const double beyond = doc->getDefaultTabStops().back()->getTabStop() * 72.0;
    EXPECT_DOUBLE_EQ(p->findTabStop(beyond), 100.0 / 72.0);
}

TEST_F(LayoutTest, ComposingPlacesEachTabForItsOwnLine) {
    // "abcd" ends at 40 px: the tab reaches the first default stop beyond it, 1.0 inch.
    auto first = tab();
    compose({run(QStringLiteral("abcd")), first, run(QStringLiteral("e"))});
    EXPECT_EQ(first->getTabPosition(), 1.0);
    EXPECT_DOUBLE_EQ(p->getLine(0)->getWidth(1.0), 72.0 + 10.0);

    // A tab that begins a line is measured from that line's start.
    auto second = tab();
    compose({run(QStringLiteral("aaaaaaaaaa")), second, run(QStringLiteral("f"))});
    ASSERT_EQ(p->getLineCount(), 2);
    EXPECT_EQ(p->getLine(1)->getItem(0).get(), second.get());
    EXPECT_EQ(second->getTabPosition(), 0.5);
    EXPECT_DOUBLE_EQ(p->getLine(1)->getWidth(1.0), 36.0 + 10.0);
}

// ---- property: random paragraphs and widths ----

// The width of a line up to its last character that is neither a blank nor a tab.
double visibleWidth(FTLine& line) {
    const QString text = lineText(line);
    int last = static_cast<int>(text.size());
    while (last > 0 && text.at(last - 1).unicode() <= 32 && text.at(last - 1).unicode() != 0)
        --last;
    return line.getOffsetWidth(last, 1.0);
}

// The line's content is one unbreakable item: a picture among blanks only.
bool holdsSingleUnbreakable(FTLine& line) {
    int pictures = 0;
    const QString text = lineText(line);
    for (QChar c : text) {
        if (c.unicode() == 0)
            ++pictures;
        else if (c.unicode() > 32)
            return false;
    }
    return pictures == 1;
}

TEST_F(LayoutTest, RandomParagraphsLayOutEveryCharacterOnceWithinTheWidth) {
    std::mt19937 random(20261212);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const int alignments[] = {AlignmentLeft, AlignmentCenter, AlignmentRight};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const double width = pick(1, 30) * 10.0 + pick(0, 9);
        setColumn(width);
        p->setAlignment(alignments[pick(0, 2)]);
        FTParagraph::ItemList list;
        const int pieces = pick(1, 8);
        for (int k = 0; k < pieces; ++k) {
            const int kind = pick(0, 9);
            if (kind == 0) {
                list.push_back(tab());
            } else if (kind == 1) {
                list.push_back(picture(pick(5, 400), 10));
            } else if (kind == 2) {
                list.push_back(marker());
            } else {
                QString text;
                const int n = pick(0, 40);
                for (int c = 0; c < n; ++c)
                    text += pick(0, 4) == 0 ? QChar(' ') : QChar('a' + pick(0, 25));
                list.push_back(kind == 3 ? underlined(text) : run(text));
            }
        }
        compose(list);
        ASSERT_TRUE(linesCoverParagraph(*p)) << p->getText(false).toStdString();
        for (int i = 0; i < p->getLineCount(); ++i) {
            FTLine& line = *p->getLine(i);
            if (!holdsSingleUnbreakable(line)) {
                EXPECT_LE(visibleWidth(line), width)
                    << "line " << i << " \"" << lineText(line).toStdString() << "\" width " << width << "\n"
                    << p->dumpLines().toStdString();
            }
        }

        // An insertion composed from its hint gives the lines a full composition gives.
        if (p->getLength() > 0) {
            const int offset = pick(0, p->getLength());
            p->insertString(offset, pick(0, 1) ? QStringLiteral("xy ") : QStringLiteral("z"));
            p->setComposeLinesHint(offset);
            p->composeLines();
            ASSERT_TRUE(linesCoverParagraph(*p));
            auto fresh = p->clone();
            fresh->setAbsoluteIndex(-1);
            fresh->composeLines();
            EXPECT_EQ(spans(*p), spans(*fresh));
        }
    }
}

} // namespace
