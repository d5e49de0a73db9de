#include "LayoutTestSupport.h"

#include "engine/paragraph/FTItemKinds.h"

#include <QPainter>

#include <functional>

// Composed lines share the style runs they hold whole with their paragraph. Between an edit and the
// next composition the control still draws and hit-tests the lines as they are, so a line must never
// see a run its paragraph changed in place: until it is composed again it holds the text, the look and
// the measures it was composed from, and afterwards the lines are those a fresh composition makes.

namespace {

// What drawing and hit testing read from a line.
struct LineView {
    QString text;
    int length = 0;
    int itemLengths = 0;
    double width = 0.0;
    std::vector<int> hits;
    QImage picture;

    bool operator==(const LineView& other) const {
        return text == other.text && length == other.length && itemLengths == other.itemLengths &&
               width == other.width && hits == other.hits && picture == other.picture;
    }
};

void PrintTo(const LineView& view, std::ostream* out) {
    *out << '"' << view.text.toStdString() << "\" length " << view.length << ", items " << view.itemLengths
         << ", width " << view.width;
}

class LineSharingTest : public LayoutTest {
protected:
    std::shared_ptr<FTStyleRun> styled(const QString& text, bool bold, bool italic) {
        auto r = run(text);
        r->bold = bold;
        r->italic = italic;
        return r;
    }

    static LineView view(FTLine& line) {
        LineView v;
        v.text = lineText(line);
        v.length = line.getLength();
        for (int i = 0; i < line.getItemCount(); ++i)
            v.itemLengths += line.getEntry(i).length();
        v.width = line.getWidth(1.0);
        for (int x = -5; x <= static_cast<int>(v.width) + 5; x += 3)
            v.hits.push_back(line.findOffset(x, 1.0));
        v.picture = QImage(160, 30, QImage::Format_ARGB32);
        v.picture.fill(Qt::white);
        QPainter g(&v.picture);
        line.draw(nullptr, g, false, 0, 0, 0.0, 0.0, 0, 160, AlignmentLeft, false, 1.0, false, false);
        return v;
    }
    static std::vector<LineView> views(const FTParagraph& paragraph) {
        std::vector<LineView> out;
        for (int i = 0; i < paragraph.getLineCount(); ++i)
            out.push_back(view(*paragraph.getLine(i)));
        return out;
    }

    // The lines' items with what composition takes from them: text, size and the style flags.
    static QString describe(const FTParagraph& paragraph) {
        QStringList lines;
        for (int i = 0; i < paragraph.getLineCount(); ++i) {
            const FTLine& line = *paragraph.getLine(i);
            QString shown = QString::number(line.getParagraphOffset()) + QLatin1Char(':');
            for (int k = 0; k < line.getItemCount(); ++k) {
                const auto item = line.getItem(k);
                shown += QLatin1Char('[') + line.getItemText(k) + QLatin1Char(']');
                if (const FTStyleRun* r = FTItemKinds::asRun(item)) {
                    shown += QString::number(r->fontSize());
                    shown += QString(r->bold ? "b" : "") + (r->italic ? "i" : "") + (r->underline ? "u" : "") +
                             (r->misspelled ? "m" : "");
                }
            }
            lines << shown;
        }
        return lines.join(QLatin1Char('|'));
    }

    // How many lines hold one of the paragraph's own runs.
    static int linesSharingRuns(const FTParagraph& paragraph) {
        int count = 0;
        for (int i = 0; i < paragraph.getLineCount(); ++i) {
            const FTLine& line = *paragraph.getLine(i);
            bool shares = false;
            for (int k = 0; k < line.getItemCount() && !shares; ++k)
                for (int j = 0; j < paragraph.getItemCount() && !shares; ++j)
                    shares = FTItemKinds::isRun(*line.getItem(k)) && line.getItem(k) == paragraph.getItem(j);
            count += shares ? 1 : 0;
        }
        return count;
    }

    // After a composition from the change on, the lines are those of composing every line again.
    void expectFreshComposition(FTParagraph& paragraph) {
        ASSERT_TRUE(linesCoverParagraph(paragraph));
        const QString composed = describe(paragraph);
        paragraph.makeDirty();
        paragraph.composeLines();
        EXPECT_EQ(composed, describe(paragraph));
    }
};

// "ab" "cd"(bold) "efgh ijkl " "mnop "(italic) "qr"(bold): three lines at ten characters a line, the
// first holding "ab" and "cd" whole, the second "mnop ", the third "qr".
TEST_F(LineSharingTest, AStaleLineKeepsTheRunsItWasComposedFromUntilTheNextComposition) {
    struct Case {
        const char* name;
        std::function<void(FTParagraph&)> edit;
    };
    const Case cases[] = {
        {"typing inside a run of the first line", [](FTParagraph& q) { q.insertString(1, QStringLiteral("X")); }},
        {"typing inside a run of a later line", [](FTParagraph& q) { q.insertString(16, QStringLiteral("XY")); }},
        {"deleting a character", [](FTParagraph& q) { q.deleteCharacter(3); }},
        {"deleting across runs",
         [](FTParagraph& q) {
             q.deleteSegment(2, 16);
             q.makeDirtyFrom(1);
         }},
        {"a tab splitting a run", [](FTParagraph& q) { q.insertTabCharacter(1); }},
        {"a size given to part of a run", [](FTParagraph& q) { q.changeSize(16, 17, 20); }},
        {"a size given to the whole paragraph", [](FTParagraph& q) { q.changeSize(14); }},
        {"bold taken off, joining neighbours of one style",
         [](FTParagraph& q) { q.changeStyle(3, 4, StyleBold, false); }},
        {"a misspelled word inside a run", [](FTParagraph& q) { q.changeMisspelledWord(15, 18, true); }},
        {"a whole run marked misspelled", [](FTParagraph& q) { q.changeMisspelledWord(20, 21, true); }},
        {"upper case over two runs", [](FTParagraph& q) { q.changeToUpperCase(1, 4); }},
        {"title case over a run", [](FTParagraph& q) { q.changeToTitleCase(15, 19); }},
        {"text appended in the last run's style",
         [this](FTParagraph& q) { q.addObject(styled(QStringLiteral("st"), true, false)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        compose({run(QStringLiteral("ab")), styled(QStringLiteral("cd"), true, false),
                 run(QStringLiteral("efgh ijkl ")), styled(QStringLiteral("mnop "), false, true),
                 styled(QStringLiteral("qr"), true, false)});
        ASSERT_EQ(spans(*p), (std::vector<std::pair<int, int>>{{1, 9}, {10, 10}, {20, 2}}));
        ASSERT_EQ(linesSharingRuns(*p), 3);
        const std::vector<LineView> before = views(*p);

        c.edit(*p);
        ASSERT_TRUE(p->isDirty());
        EXPECT_EQ(views(*p), before);

        p->composeLines();
        expectFreshComposition(*p);
    }
}

// An italic "ab " then one run "cdefgh ijklmnopq rstu vwxy z" and a bold "wx": four lines at ten characters a
// line, each holding part of the long run, the last also "wx" whole.
TEST_F(LineSharingTest, StaleLinesHoldingPartsOfARunKeepItUntilTheNextComposition) {
    struct Case {
        const char* name;
        std::function<void(FTParagraph&)> edit;
    };
    const Case cases[] = {
        {"typing in the part on the second line",
         [](FTParagraph& q) { q.insertString(12, QStringLiteral("XY")); }},
        {"typing in the part on the first line",
         [](FTParagraph& q) { q.insertString(4, QStringLiteral("Z")); }},
        {"deleting in the part on the third line", [](FTParagraph& q) { q.deleteCharacter(22); }},
        {"deleting across every part",
         [](FTParagraph& q) {
             q.deleteSegment(5, 31);
             q.makeDirtyFrom(1);
         }},
        {"a size given inside the run", [](FTParagraph& q) { q.changeSize(13, 16, 20); }},
        {"bold over the whole paragraph", [](FTParagraph& q) { q.changeStyle(1, 33, StyleBold, true); }},
        {"a misspelled word in a part", [](FTParagraph& q) { q.changeMisspelledWord(14, 17, true); }},
        {"upper case over two parts", [](FTParagraph& q) { q.changeToUpperCase(8, 15); }},
        {"a tab splitting the run", [](FTParagraph& q) { q.insertTabCharacter(15); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        compose({styled(QStringLiteral("ab "), false, true),
                 run(QStringLiteral("cdefgh ijklmnopq rstu vwxy z")),
                 styled(QStringLiteral("wx"), true, false)});
        ASSERT_EQ(spans(*p), (std::vector<std::pair<int, int>>{{1, 10}, {11, 10}, {21, 10}, {31, 3}}));
        const auto longRun = p->getItem(1);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(p->getLine(i)->getEntry(i == 0 ? 1 : 0).item, longRun)
                << "line " << i << " refers to the run";
        const std::vector<LineView> before = views(*p);

        c.edit(*p);
        ASSERT_TRUE(p->isDirty());
        EXPECT_EQ(views(*p), before);
        // The lines that held parts of the run now share one copy of it as it was.
        const auto kept = p->getLine(1)->getEntry(0).item;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p->getLine(i)->getEntry(i == 0 ? 1 : 0).item, kept) << "line " << i;

        p->composeLines();
        expectFreshComposition(*p);
    }
}

// A Return inside a run that several lines hold parts of hands the run's tail to the new paragraph;
// joining brings it back. The lines of the paragraph the characters left keep drawing them until it
// is composed again.
TEST_F(LineSharingTest, PartsOfARunSplitOffOrJoinedStayOnTheirStaleLines) {
    compose({run(QStringLiteral("abcd efgh ijkl mnop qrst uv"))});
    ASSERT_EQ(p->getLineCount(), 3);
    const std::vector<LineView> before = views(*p);

    FTParagraph* second = doc->insertNewParagraph(p, 12);
    ASSERT_NE(second, nullptr);
    second->insertString(0, QStringLiteral("X"));
    EXPECT_EQ(views(*p), before);
    p->composeLines();
    second->composeLines();
    expectFreshComposition(*p);
    expectFreshComposition(*second);
    EXPECT_EQ(describe(*second), QStringLiteral("1:[Xkl mnop ]12|10:[qrst uv]12"));

    const std::vector<LineView> secondBefore = views(*second);
    p->addParagraph(*second);
    p->insertString(13, QStringLiteral("Y"));
    EXPECT_EQ(views(*second), secondBefore);
    p->composeLines();
    expectFreshComposition(*p);
    EXPECT_EQ(p->getText(false), QStringLiteral("abcd efgh ijXYkl mnop qrst uv"));
}

TEST_F(LineSharingTest, ClearedMisspellingMarksLeaveAStaleLineMarked) {
    auto word = run(QStringLiteral("helo"));
    word->misspelled = true;
    compose({run(QStringLiteral("ok ")), word, run(QStringLiteral(" u"))});
    ASSERT_EQ(p->getLine(0)->getItem(1), FTLine::ItemPtr(word));
    const std::vector<LineView> before = views(*p);

    p->clearMisspelledIndicators();
    EXPECT_FALSE(word->misspelled);
    EXPECT_TRUE(FTItemKinds::asRun(p->getLine(0)->getItem(1))->misspelled);
    EXPECT_EQ(views(*p), before);
    p->composeLines();
    EXPECT_EQ(describe(*p), QStringLiteral("1:[ok helo u]12"));
}

// Runs that leave their paragraph on a split or a join are changed in place by the paragraph that
// takes them; the lines of the paragraph they came from are not that paragraph's to compose.
TEST_F(LineSharingTest, RunsHandedToAnotherParagraphLeaveItsLinesAsTheyWere) {
    compose({run(QStringLiteral("ab")), styled(QStringLiteral("cd"), true, false), run(QStringLiteral("ef"))});
    ASSERT_EQ(linesSharingRuns(*p), 1);
    const std::vector<LineView> before = views(*p);

    // A Return after "a", then typing at the start of the new paragraph and into its bold run.
    FTParagraph* second = doc->insertNewParagraph(p, 1);
    ASSERT_NE(second, nullptr);
    second->insertString(0, QStringLiteral("X"));
    second->insertString(3, QStringLiteral("Y"));
    ASSERT_TRUE(p->isDirty());
    EXPECT_EQ(views(*p), before);
    p->composeLines();
    second->composeLines();
    EXPECT_EQ(describe(*p), QStringLiteral("1:[a]12"));
    EXPECT_EQ(describe(*second), QStringLiteral("1:[Xb]12[cYd]12b[ef]12"));

    // Joining takes the second paragraph's runs: typing into them leaves its lines alone.
    const std::vector<LineView> secondBefore = views(*second);
    p->addParagraph(*second);
    p->insertString(5, QStringLiteral("Z"));
    p->insertString(1, QStringLiteral("W"));
    EXPECT_EQ(views(*second), secondBefore);
    p->composeLines();
    expectFreshComposition(*p);
    EXPECT_EQ(p->getText(false), QStringLiteral("aWXbcYZdef"));
}

} // namespace
