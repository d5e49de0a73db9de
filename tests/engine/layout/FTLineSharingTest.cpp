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
            v.itemLengths += line.getItem(i)->getLength();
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
                shown += QLatin1Char('[') + item->getText(true) + QLatin1Char(']');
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
