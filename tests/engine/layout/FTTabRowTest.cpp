#include "LayoutTestSupport.h"

#include "engine/paragraph/FTItemKinds.h"

#include <QPainter>

#include <functional>

// Tabs side by side that look alike are one item of their paragraph (a list indented by hundreds of tabs
// holds a few items per line, not hundreds). Every tab still counts as one character: a paragraph holding
// its tabs so must compose, measure, draw, hit-test, select, edit, save and read back exactly as the same
// paragraph holding every tab as an item of its own.

namespace {

// What composition, drawing and hit testing make of a paragraph.
struct Composed {
    std::vector<std::pair<int, int>> spans;
    QStringList dumps;
    std::vector<double> widths;
    std::vector<std::vector<double>> caretWidths;
    std::vector<std::vector<int>> hits;
    std::vector<QRect> selections;
    QImage picture;

    bool operator==(const Composed& other) const {
        return spans == other.spans && dumps == other.dumps && widths == other.widths &&
               caretWidths == other.caretWidths && hits == other.hits && selections == other.selections &&
               picture == other.picture;
    }
};

void PrintTo(const Composed& c, std::ostream* out) {
    *out << c.dumps.join(QStringLiteral(" | ")).toStdString();
}

class TabRowTest : public LayoutTest {
public:
    // The table's cases make their items with these.
    using LayoutTest::run;
    using LayoutTest::tab;

protected:
    void SetUp() override {
        LayoutTest::SetUp();
        control.defaultFont = QStringLiteral("DejaVu Sans");
        control.focused = true;
        control.showInvisibles = true;
    }

public:
    std::shared_ptr<FTTab> tabWith(const std::function<void(FTTab&)>& look) {
        auto t = tab();
        look(*t);
        return t;
    }
    // n tabs as addObjectFast receives them from a reader: one item each.
    void tabs(FTParagraph::ItemList& list, int n, const std::function<void(FTTab&)>& look = {}) {
        for (int i = 0; i < n; ++i)
            list.push_back(look ? tabWith(look) : tab());
    }

protected:
    Composed composed(FTParagraph& paragraph, int columnWidth) {
        paragraph.makeDirty();
        paragraph.composeLines();
        EXPECT_TRUE(linesCoverParagraph(paragraph));
        Composed c;
        c.spans = spans(paragraph);
        c.picture = QImage(columnWidth + 20, 40 * paragraph.getLineCount() + 20, QImage::Format_ARGB32);
        c.picture.fill(Qt::white);
        QPainter g(&c.picture);
        double y = 0.0;
        for (int i = 0; i < paragraph.getLineCount(); ++i) {
            FTLine& line = *paragraph.getLine(i);
            y += line.draw(nullptr, g, false, 0, 0, 0.0, y, 0, columnWidth, AlignmentLeft, false, 1.0, false,
                           false);
        }
        g.end();
        for (int i = 0; i < paragraph.getLineCount(); ++i) {
            FTLine& line = *paragraph.getLine(i);
            c.dumps << line.dump();
            c.widths.push_back(line.getWidth(1.0));
            std::vector<double> caret;
            for (int k = 0; k <= line.getLength(); ++k)
                caret.push_back(line.getOffsetWidth(k, 1.0));
            c.caretWidths.push_back(caret);
            std::vector<int> hit;
            for (int x = -5; x <= static_cast<int>(line.getWidth(1.0)) + 5; x += 3)
                hit.push_back(line.findOffset(x, 1.0));
            c.hits.push_back(hit);
            QRect selected;
            int left = 0, top = 0, width = 0, height = 0;
            if (line.getSelectionDimensions(left, top, width, height))
                selected = QRect(left, top, width, height);
            c.selections.push_back(selected);
        }
        return c;
    }

    // The paragraph's items again, as a reader hands them over (tabs side by side joining).
    void composeFresh() {
        FTParagraph::ItemList copies;
        for (int i = 0; i < p->getItemCount(); ++i)
            copies.push_back(p->getItem(i)->clone());
        setItems(copies);
    }

    int rows() const { return p->getItemCountTabsApart() - p->getItemCount(); }
};

struct RowCase {
    const char* name;
    std::function<FTParagraph::ItemList(TabRowTest&)> items;
};

void PrintTo(const RowCase& c, std::ostream* out) {
    *out << c.name;
}

class TabRowTableTest : public TabRowTest, public ::testing::WithParamInterface<RowCase> {
protected:
    // Tabs from a reader join; the same tabs apart compose and draw the same, at every width and
    // selection.
    void expectRowsComposeAsTabsApart() {
        for (const int width : {100, 157, 230, 500}) {
            for (const auto& [from, to] :
                 std::vector<std::pair<int, int>>{{0, 0}, {1, 4}, {3, 40}, {0, 200}}) {
                SCOPED_TRACE(
                    QStringLiteral("width %1, selection %2..%3").arg(width).arg(from).arg(to).toStdString());
                setColumn(width);
                setItems(GetParam().items(*this));
                ASSERT_GT(rows(), 0) << "some tabs joined";
                const int apartCount = p->getItemCountTabsApart();
                if (from != to)
                    doc->setSelectionRange(0, from, 0, std::min(to, p->getLength()));
                const Composed joined = composed(*p, width);
                p->separateTabs();
                EXPECT_EQ(p->getItemCount(), apartCount);
                EXPECT_EQ(composed(*p, width), joined);
                doc->setSelectionRange(0, 0, 0, 0);
            }
        }
    }
};

TEST_P(TabRowTableTest, ComposesDrawsAndHitTestsAsTabsApart) {
    expectRowsComposeAsTabsApart();
}

TEST_P(TabRowTableTest, SavesReadsBackAndExportsAsTabsApart) {
    setItems(GetParam().items(*this));
    ASSERT_GT(rows(), 0);
    const QString text = p->getText(true);
    const QString xml = doc->getXML();
    const QString rtf = doc->getRTF();
    const int words = p->getWordCount();
    p->separateTabs();
    EXPECT_EQ(p->getText(true), text);
    EXPECT_EQ(doc->getXML(), xml) << "every tab is an element of its own";
    EXPECT_EQ(doc->getRTF(), rtf);
    EXPECT_EQ(p->getWordCount(), words);

    doc->setXML(xml);
    p = doc->getParagraph(0);
    EXPECT_GT(rows(), 0) << "read back, tabs side by side join again";
    EXPECT_EQ(p->getText(true), text);
    EXPECT_EQ(doc->getXML(), xml);
    for (int start = 1; start <= p->getLength(); start += 3)
        EXPECT_EQ(p->getText(start, start + 4), text.mid(start - 1, 5)) << "from " << start;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TabRowTableTest,
    ::testing::Values(RowCase{"ARowOpensTheParagraph",
                              [](TabRowTest& t) {
                                  FTParagraph::ItemList list;
                                  t.tabs(list, 5);
                                  list.push_back(t.run(QStringLiteral("- the list item")));
                                  return list;
                              }},
                      RowCase{"ARowLongerThanSeveralLines",
                              [](TabRowTest& t) {
                                  FTParagraph::ItemList list;
                                  t.tabs(list, 40);
                                  list.push_back(t.run(QStringLiteral("- a b c")));
                                  return list;
                              }},
                      RowCase{"RowsBetweenWords",
                              [](TabRowTest& t) {
                                  FTParagraph::ItemList list{t.run(QStringLiteral("ab"))};
                                  t.tabs(list, 3);
                                  list.push_back(t.run(QStringLiteral("cd")));
                                  t.tabs(list, 4);
                                  list.push_back(t.run(QStringLiteral("ef ghij klmno")));
                                  return list;
                              }},
                      RowCase{"UnderlinedAndColouredRowsSideBySide",
                              [](TabRowTest& t) {
                                  FTParagraph::ItemList list{t.run(QStringLiteral("abc"))};
                                  t.tabs(list, 6, [](FTTab& tab) { tab.underline = true; });
                                  t.tabs(list, 3, [](FTTab& tab) {
                                      tab.changeBackgroundColor(QColor(200, 230, 120));
                                  });
                                  t.tabs(list, 2);
                                  list.push_back(t.run(QStringLiteral("x")));
                                  return list;
                              }},
                      RowCase{"ARowEndsTheParagraph", [](TabRowTest& t) {
                                  FTParagraph::ItemList list{t.run(QStringLiteral("word"))};
                                  t.tabs(list, 9);
                                  return list;
                              }}));

// An edit of a paragraph whose tabs are joined gives what the same edit gives the same paragraph with its
// tabs apart, and the lines after it are those the resulting paragraph composes fresh.
struct EditCase {
    const char* name;
    std::function<void(FTParagraph&)> edit;
};

void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.name;
}

class TabRowEditTest : public TabRowTest, public ::testing::WithParamInterface<EditCase> {
protected:
    // "ab", 10 tabs (3 to 12), "cd", 4 underlined tabs (15 to 18), "ef".
    FTParagraph::ItemList indented() {
        FTParagraph::ItemList list{run(QStringLiteral("ab"))};
        tabs(list, 10);
        list.push_back(run(QStringLiteral("cd")));
        tabs(list, 4, [](FTTab& tab) { tab.underline = true; });
        list.push_back(run(QStringLiteral("ef")));
        return list;
    }

    struct Outcome {
        QString text;
        QString xml;
        Composed lines;
    };
    Outcome edited(bool apart) {
        setItems(indented());
        EXPECT_GT(rows(), 0);
        p->composeLines();
        if (apart)
            p->separateTabs();
        GetParam().edit(*p);
        Outcome out;
        out.text = p->getText(true);
        out.xml = doc->getXML();
        out.lines = composed(*p, 157);
        return out;
    }
};

TEST_P(TabRowEditTest, EditsGiveWhatTheyGiveTabsApart) {
    const Outcome apart = edited(true);
    const Outcome joined = edited(false);
    EXPECT_EQ(joined.text, apart.text);
    EXPECT_EQ(joined.xml, apart.xml);
    EXPECT_EQ(joined.lines, apart.lines);

    composeFresh();
    EXPECT_EQ(p->getText(true), joined.text);
    EXPECT_EQ(composed(*p, 157), joined.lines) << "the same paragraph composed fresh";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TabRowEditTest,
    ::testing::Values(
        EditCase{"TypingBetweenTabs", [](FTParagraph& p) { p.insertString(6, QStringLiteral("xy")); }},
        EditCase{"ATabTypedBetweenTabs", [](FTParagraph& p) { p.insertTabCharacter(7); }},
        EditCase{"OneTabDeletedOutOfARow", [](FTParagraph& p) { p.deleteCharacter(8); }},
        EditCase{"ARowDeletedInPart", [](FTParagraph& p) { p.deleteSegment(9, 16); }},
        EditCase{"PartOfARowColoured", [](FTParagraph& p) { p.changeColor(5, 9, QColor(0, 0, 255)); }},
        EditCase{"PartOfARowUnderlined", [](FTParagraph& p) { p.changeStyle(11, 16, StyleUnderline, true); }},
        EditCase{"TabsReplaced",
                 [](FTParagraph& p) {
                     p.replaceStretches({4, 6, 14}, 1, QStringLiteral("--"));
                 }},
        EditCase{"SplitInARow",
                 [](FTParagraph& p) {
                     const FTParagraph::ItemList rest = p.getLeftOvers(8);
                     for (const auto& item : rest)
                         p.addObject(item->clone());
                 }},
        EditCase{"JoinedToItsCopy",
                 [](FTParagraph& p) {
                     const auto copy = p.clone();
                     p.addParagraph(*copy);
                 }},
        EditCase{"CopiedInPart", [](FTParagraph& p) {
                     const auto part = p.clone(5, 16);
                     p.addParagraph(*part);
                 }}));

TEST_F(TabRowTest, ASplitRowGoesToBothParagraphsTabByTab) {
    FTParagraph::ItemList list{run(QStringLiteral("ab"))};
    tabs(list, 10);
    list.push_back(run(QStringLiteral("cd")));
    setItems(list);
    ASSERT_EQ(p->getItemCount(), 3);
    const FTParagraph::ItemList rest = p->getLeftOvers(7);
    QString restText;
    for (const auto& item : rest)
        restText += item->getText(false);
    EXPECT_EQ(p->getText(false), QStringLiteral("ab") + QString(4, QLatin1Char('\t')));
    EXPECT_EQ(restText, QString(6, QLatin1Char('\t')) + QStringLiteral("cd"));
}

TEST_F(TabRowTest, EmptyRunsAreCountedWithEveryTabApart) {
    // The undo of a change to the runs that carry no character compares counts that must not depend on
    // how the tabs are held.
    auto typing = run(QString());
    typing->setSaveState(false);
    FTParagraph::ItemList list;
    tabs(list, 6);
    list.push_back(typing);
    list.push_back(run(QStringLiteral("x")));
    setItems(list);
    ASSERT_EQ(p->getItemCount(), 3);
    const auto runs = p->getEmptyRuns();
    const int others = p->getItemCountTabsApart() - static_cast<int>(runs.size());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.front().first, 6);
    EXPECT_EQ(others, 7);
    EXPECT_TRUE(p->replaceEmptyRuns(runs, others));
    EXPECT_EQ(p->getText(false), QString(6, QLatin1Char('\t')) + QStringLiteral("x"));
    EXPECT_TRUE(FTItemKinds::isDroppableEmptyRun(*p->getItem(6)));
}

TEST_F(TabRowTest, TabsThatDifferOrCarryAHostValueStayApart) {
    FTParagraph::ItemList list;
    tabs(list, 2);
    tabs(list, 2, [](FTTab& tab) { tab.strikeThrough = true; });
    auto tagged = tab();
    tagged->tag = QVariant(QStringLiteral("host"));
    list.push_back(tagged);
    tabs(list, 1);
    setItems(list);
    EXPECT_EQ(p->getItemCount(), 4);
    EXPECT_EQ(p->getLength(), 6);
    EXPECT_EQ(p->getItem(3)->getLength(), 1) << "the tab after the tagged one stays apart too";
}

// A row joins only tabs that look alike in everything they carry: tabs side by side whose mark or link
// colours differ stay apart, as a reader adds them and as colouring adds a tab to a row at the paragraph's
// end, each keeping and drawing its own colours.
TEST_F(TabRowTest, TabsWhoseMarkOrLinkColoursDifferStayApart) {
    const QColor green(0, 160, 0);
    const struct {
        const char* name;
        std::function<void(FTTab&)> look;
    } cases[] = {
        {"mark colour", [&](FTTab& t) { t.setExtra(&FTItemExtras::markColor, green); }},
        {"link colour", [&](FTTab& t) { t.setExtra(&FTItemExtras::hyperLinkColor, green); }},
        {"visited link colour", [&](FTTab& t) { t.setExtra(&FTItemExtras::hyperLinkColorVisited, green); }},
        {"link colour under the pointer",
         [&](FTTab& t) { t.setExtra(&FTItemExtras::hyperLinkColorRollover, green); }},
        {"disabled link colour", [&](FTTab& t) { t.setExtra(&FTItemExtras::hyperLinkColorDisabled, green); }},
    };
    // The tabs of the reader's rows are marked, so that the mark's colour is drawn; nothing but the case's
    // colour tells the rows apart.
    const auto marked = [](FTTab& t) { t.marked = true; };
    const auto check = [&](const auto& c) {
        const auto markedAndColoured = [&](FTTab& t) {
            marked(t);
            c.look(t);
        };
        const auto extrasOf = [&](const std::function<void(FTTab&)>& look) {
            FTTab t(&control, false);
            if (look)
                look(t);
            return t.extras();
        };
        ASSERT_FALSE(extrasOf(marked) == extrasOf(markedAndColoured)) << "the case changes a colour";

        FTParagraph::ItemList list{run(QStringLiteral("a"))};
        tabs(list, 2, marked);
        tabs(list, 3, markedAndColoured);
        list.push_back(run(QStringLiteral("b")));
        setItems(list);
        ASSERT_EQ(p->getItemCount(), 4) << "a row of each look";
        EXPECT_TRUE(p->getItem(1)->extras() == extrasOf(marked));
        EXPECT_TRUE(p->getItem(2)->extras() == extrasOf(markedAndColoured));
        // The marks are drawn in their tabs' colours, on one line (a line's last tabs draw no marks).
        setColumn(500);
        const QImage drawn = composed(*p, 500).picture;
        ASSERT_EQ(p->getLineCount(), 1);
        int markedGreen = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                markedGreen += drawn.pixelColor(x, y) == green ? 1 : 0;
        EXPECT_EQ(markedGreen > 0, extrasOf(marked).markColor != extrasOf(markedAndColoured).markColor);

        // A tab of the default look, added after a row as colouring adds one, stays apart from it.
        setItems({run(QStringLiteral("a")), tabWith(c.look), tabWith(c.look)});
        p->addTabFast(&control);
        ASSERT_EQ(p->getItemCount(), 3);
        EXPECT_EQ(p->getItem(1)->getLength(), 2);
        EXPECT_TRUE(p->getItem(1)->extras() == extrasOf(c.look));
        EXPECT_TRUE(p->getItem(2)->extras() == extrasOf(nullptr));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

} // namespace
