// A paragraph keeps its text, and its text with picture codes only where that differs; a paragraph
// of runs and tabs reads one text both ways. After each edit both readings must be what the items
// now hold, in whichever order they are asked for.

#include "ParagraphTestSupport.h"

#include "support/FixedWidthMeasurer.h"

#include "engine/paragraph/FTTabStop.h"

namespace {

// What the paragraph's text must be, read from its items.
QString itemsText(const FTParagraph& p, bool withPictureCodes) {
    QString text;
    for (int i = 0; i < p.getItemCount(); ++i) {
        const auto item = p.getItem(i);
        if (item->getLength() > 0)
            text += item->getText(withPictureCodes);
    }
    return text;
}

class FTParagraphTextCacheTest : public ParagraphTest {
protected:
    FTParagraphTextCacheTest() { control.measurer = &measurer; }

    // Both readings, asked for in the given order (once more afterwards, from the caches), against
    // the items.
    static ::testing::AssertionResult readsItsItems(const FTParagraph& p, bool picturesFirst) {
        for (int pass = 0; pass < 2; ++pass) {
            const QString first = p.getText(picturesFirst);
            const QString second = p.getText(!picturesFirst);
            const QString withCodes = picturesFirst ? first : second;
            const QString plain = picturesFirst ? second : first;
            if (withCodes != itemsText(p, true) || plain != itemsText(p, false))
                return ::testing::AssertionFailure()
                       << "pass " << pass << ": with codes \"" << withCodes.toStdString() << "\", plain \""
                       << plain.toStdString() << "\" for \"" << itemsText(p, true).toStdString() << "\", \""
                       << itemsText(p, false).toStdString() << "\"";
            if (p.textView(true) != withCodes || p.textView(false) != plain)
                return ::testing::AssertionFailure() << "the views differ from the texts";
        }
        return ::testing::AssertionSuccess();
    }

    FixedWidthMeasurer measurer;
};

TEST_F(FTParagraphTextCacheTest, BothReadingsFollowEveryEdit) {
    struct Edit {
        const char* name;
        std::function<void(FTParagraph&)> apply;
    };
    const std::vector<Edit> edits = {
        {"nothing", [](FTParagraph&) {}},
        {"a picture goes in", [this](FTParagraph& p) { p.insertPicture(1, picture()); }},
        {"characters go in", [](FTParagraph& p) { p.insertString(1, QStringLiteral("xy")); }},
        {"a tab goes in", [](FTParagraph& p) { p.insertTabCharacter(0); }},
        {"the first character goes", [](FTParagraph& p) {
             if (p.getLength() > 0)
                 p.deleteCharacter(1);
         }},
        {"all goes", [](FTParagraph& p) {
             if (p.getLength() > 0)
                 p.deleteSegment(1, p.getLength());
         }},
        {"items replaced by a picture", [this](FTParagraph& p) { setItems(p, {run("a"), picture()}); }},
        {"items replaced by runs", [this](FTParagraph& p) { setItems(p, {run("a"), run("b")}); }},
        {"case changes", [](FTParagraph& p) { p.changeToUpperCase(); }},
    };
    struct Start {
        const char* name;
        std::function<FTParagraph::ItemList()> items;
    };
    const std::vector<Start> starts = {
        {"one run", [this] { return FTParagraph::ItemList{run("ab")}; }},
        {"runs and a tab", [this] { return FTParagraph::ItemList{run("ab"), tab(), run("cd")}; }},
        {"a run and a picture", [this] { return FTParagraph::ItemList{run("ab"), picture(), run("c")}; }},
        {"a marker", [this] { return FTParagraph::ItemList{run("ab"), marker(), run("c")}; }},
        {"empty", [this] { return FTParagraph::ItemList{run("")}; }},
    };
    for (const Start& start : starts) {
        for (const Edit& edit : edits) {
            for (const bool picturesFirst : {true, false}) {
                SCOPED_TRACE(std::string(start.name) + ", " + edit.name + (picturesFirst ? ", codes first" : ""));
                auto p = paragraph();
                setItems(*p, start.items());
                // Both caches filled before the edit, in the other order.
                ASSERT_TRUE(readsItsItems(*p, !picturesFirst));
                edit.apply(*p);
                p->updatePositions(true);
                EXPECT_TRUE(readsItsItems(*p, picturesFirst));
                // And a second edit after that, which turns the paragraph back to runs and a picture.
                setItems(*p, {run("z"), picture()});
                EXPECT_TRUE(readsItsItems(*p, picturesFirst));
                setItems(*p, {run("z")});
                EXPECT_TRUE(readsItsItems(*p, !picturesFirst));
            }
        }
    }
}

// The text with picture codes and the tab stop list live in one block of the paragraph: the stops
// coming, going or being copied leave the cached text right, and edits that drop the cached text
// leave the stops.
TEST_F(FTParagraphTextCacheTest, TabStopsAndTheTextWithCodesLeaveEachOtherAlone) {
    auto explicitStops = [](FTParagraph& p) {
        std::vector<double> out;
        for (const auto& stop : p.getTabStops()) {
            if (!stop->isDefault)
                out.push_back(stop->getTabStop());
        }
        return out;
    };
    auto p = paragraph();
    setItems(*p, {run("ab"), picture(), run("cd")});
    ASSERT_TRUE(readsItsItems(*p, true));
    p->addTabStop(0, 2.0);
    p->addTabStop(0, 1.0);
    EXPECT_TRUE(readsItsItems(*p, false));
    EXPECT_EQ(explicitStops(*p), (std::vector<double>{1.0, 2.0}));

    p->insertString(1, QStringLiteral("xy"));
    p->updatePositions(true);
    EXPECT_TRUE(readsItsItems(*p, true));
    EXPECT_EQ(explicitStops(*p), (std::vector<double>{1.0, 2.0})) << "an edit dropped the stops";

    p->clearTabStops();
    EXPECT_TRUE(explicitStops(*p).empty());
    EXPECT_TRUE(readsItsItems(*p, true)) << "clearing the stops dropped the text";

    // Copied from a paragraph of plain runs with stops, from itself, and from one without stops.
    auto plain = paragraph();
    setItems(*plain, {run("ef")});
    plain->addTabStop(0, 3.0);
    p->copyParagraphStyle(*plain, false);
    EXPECT_EQ(explicitStops(*p), (std::vector<double>{3.0}));
    EXPECT_TRUE(readsItsItems(*p, false));
    p->copyParagraphStyle(*p, false);
    EXPECT_EQ(explicitStops(*p), (std::vector<double>{3.0}));
    auto bare = paragraph();
    p->copyParagraphStyle(*bare, false);
    EXPECT_TRUE(explicitStops(*p).empty());
    EXPECT_TRUE(readsItsItems(*p, true));
    // The plain paragraph made its block for the stops alone: its text with codes is its text.
    EXPECT_TRUE(readsItsItems(*plain, true));
}

TEST_F(FTParagraphTextCacheTest, CopiesAndCutsReadTheirOwnItems) {
    auto p = paragraph();
    setItems(*p, {run("ab"), picture(), run("cd")});
    ASSERT_TRUE(readsItsItems(*p, true));
    auto copy = p->clone();
    EXPECT_TRUE(readsItsItems(*copy, true));
    auto cut = p->clone(4, 5);
    EXPECT_EQ(cut->getText(true), QStringLiteral("cd"));
    EXPECT_TRUE(readsItsItems(*cut, false));
    copy->deleteSegment(3, 3);
    EXPECT_TRUE(readsItsItems(*copy, true));
    EXPECT_EQ(p->getText(true), QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
}

} // namespace
