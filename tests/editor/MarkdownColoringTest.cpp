#include "MarkdownTestSupport.h"

#include "engine/layout/FTLine.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/paragraph/FTTabStop.h"
#include "prefs/prefsClass.h"

#include <QTemporaryDir>

#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

namespace {

// A paragraph's items in short: a run as its text and colour ("# Title|0000ff"), a tab as "TAB".
QStringList describe(const FTParagraph& paragraph) {
    QStringList items;
    for (int i = 0; i < paragraph.getItemCount(); ++i) {
        const auto item = paragraph.getItem(i);
        if (FTItemKinds::isTab(*item))
            items << QStringLiteral("TAB");
        else if (FTStyleRun* run = FTItemKinds::asRun(item))
            items << run->getText(false) + QLatin1Char('|') + run->textColor.name().mid(1);
        else
            items << QStringLiteral("OTHER");
    }
    return items;
}

// Runs with their fonts and sizes as well, for comparing whole documents.
QStringList describeFully(const FTDocument& document) {
    QStringList items;
    for (int p = 0; p < document.getParagraphCount(); ++p) {
        const FTParagraph& paragraph = *document.getParagraph(p);
        for (int i = 0; i < paragraph.getItemCount(); ++i) {
            const auto item = paragraph.getItem(i);
            if (FTStyleRun* run = FTItemKinds::asRun(item))
                items << QStringLiteral("%1|%2|%3|%4")
                             .arg(run->getText(false), run->textColor.name(), run->font())
                             .arg(run->fontSize());
            else
                items << (FTItemKinds::isTab(*item) ? QStringLiteral("TAB") : QStringLiteral("OTHER"));
        }
        items << QStringLiteral("--");
    }
    return items;
}

class MarkdownColoringTest : public ::testing::Test {
protected:
    // The paragraph's items once the text is coloured, before composition tidies them.
    QStringList colored(const QString& text) {
        editor.document->setText(text);
        editor.coloring->colorCodeLine(0);
        return describe(*editor.document->getParagraph(0));
    }

    MarkdownEditor editor;
};

struct ColoringCase {
    const char* name;
    QString text;
    QStringList items;
};

TEST_F(MarkdownColoringTest, ColorsEachConstructAsOneRunPerColouredStretch) {
    const QString tab(QChar(9));
    const std::vector<ColoringCase> cases = {
        {"heading", "# Title", {"|000000", "# Title|0000ff"}},
        {"emphasis between plain text",
         "Some *word here* end",
         {"Some |000000", "*word here*|ff0000", " end|000000"}},
        {"too short for emphasis", "*ab*", {"|000000", "*|ff0000", "ab|000000", "*|ff0000"}},
        {"numbered item", "12. item", {"|000000", "12. item|008000"}},
        {"number without a blank", "12.item", {"12.item|000000"}},
        {"indented numbered item", "   3. item", {"|000000", "   3. item|008000"}},
        {"indented code", "   code", {"|000000", "   code|6666ff"}},
        {"link", "[text](target)", {"|000000", "[text](target)|ff0000"}},
        {"brackets alone", "[text]", {"[text]|000000"}},
        {"comment cut at its first >",
         "<!-- a > b -->",
         {"|000000", "<!-- a >|ff66ff", " b --|000000", ">|7f7f7f"}},
        {"comment then text", "<!-- note --> more", {"|000000", "<!-- note -->|ff66ff", " more|000000"}},
        {"quote with a heading mark", "> see # this", {"|000000", "> see |7f7f7f", "# this|0000ff"}},
        {"tab line", tab + "x = 1" + tab + "y", {"|000000", "TAB", "x = 1|6666ff", "TAB", "y|6666ff"}},
        {"tab inside text", "a" + tab + "b", {"a|000000", "TAB", "|6666ff", "b|000000"}},
        {"quote with a tab", "> a" + tab + "b", {"|000000", "> a|7f7f7f", "TAB", "b|6666ff"}},
        {"heading keeps its tab in the run", "# a" + tab + "b", {"|000000", "# a\tb|0000ff"}},
        {"empty paragraph", "", {"|000000"}},
        {"lone asterisk", "a * b", {"a |000000", "*|ff0000", " b|000000"}},
        {"lone number sign", "item #2", {"item |000000", "#|0000ff", "2|000000"}},
        {"unclosed tag", "a < b", {"a |000000", "<|6500fe", " b|000000"}},
        {"lone greater-than", "x > y", {"x |000000", ">|7f7f7f", " y|000000"}},
        {"unclosed backtick", "a ` b", {"a |000000", "`|6666ff", " b|000000"}},
        {"tags around text", "<b>bold</b>", {"|000000", "<b>|6500fe", "bold|000000", "</b>|6500fe"}},
        {"rule of asterisks", "***", {"|000000", "***|0000ff"}},
        {"spaced rule", "* * *", {"|000000", "* * *|0000ff"}},
        {"rule of dashes", "---", {"|000000", "---|0000ff"}},
        {"spaced dashes", "- - -", {"|000000", "- - -|0000ff"}},
        {"rule of equals", "===", {"|000000", "===|0000ff"}},
        {"bullet", "* item", {"|000000", "* item|008000"}},
        {"underscore emphasis", "an _emph_ word", {"an |000000", "_emph_|ff0000", " word|000000"}},
        {"decimal is no list", "1.5 kg", {"1.5 kg|000000"}},
        {"code span", "use `x < y` here", {"use |000000", "`x < y`|6666ff", " here|000000"}},
        // A pair of surrogates is one character to the patterns: too short for emphasis here.
        {"surrogate pair",
         QString::fromUtf16(u"_\U0001F600x_"),
         {"|000000", "_|ff0000", QString::fromUtf16(u"\U0001F600x|000000"), "_|ff0000"}},
        {"lone backtick in a quote without markup", "> a ` b", {"|000000", "> a ` b|7f7f7f"}},
        {"lone backtick in a quote with markup",
         "> a ` b *cde*",
         {"|000000", "> a |7f7f7f", "`|6666ff", " b |7f7f7f", "*cde*|ff0000"}},
        {"link from the first bracket", "see [a] [b](c) end", {"see |000000", "[a] [b](c)|ff0000", " end|000000"}},
    };
    for (const ColoringCase& c : cases)
        EXPECT_EQ(colored(c.text), c.items) << c.name;
}

TEST_F(MarkdownColoringTest, QuotedTextIsOneRunBetweenItsMarkup) {
    // Each character of plain quote text is a piece of its own; neighbouring pieces share a run.
    EXPECT_EQ(colored("> quote with `code` and *stress* end"),
              (QStringList{"|000000", "> quote with |7f7f7f", "`code`|6666ff", " and |7f7f7f",
                           "*stress*|ff0000", " end|7f7f7f"}));
    EXPECT_EQ(colored("> plain quote"), (QStringList{"|000000", "> plain quote|7f7f7f"}));
}

TEST_F(MarkdownColoringTest, ColorsBeforeTheControlHasOpened) {
    // No opening has run for this control: the pattern exists all the same.
    MarkdownTestControl control;
    FTDocument document(&control, QColor(255, 255, 255));
    control.document = &document;
    document.deleteAll();
    MarkdownColoring coloring(control);
    document.setText(QStringLiteral("# Title"));
    coloring.composeDirtyParagraphs();
    EXPECT_EQ(describe(*document.getParagraph(0)), (QStringList{"|000000", "# Title|0000ff"}));
    control.document = nullptr;
}

TEST_F(MarkdownColoringTest, TellsNumberedListItemsApart) {
    const std::vector<std::pair<QString, bool>> cases = {
        {"12. item", true}, {"   3. item", true}, {"7.", true},        {"12.item", false},
        {"1.5 kg", false},  {"a. item", false},   {"", false},         {". item", false},
        {"12 item", false}, {"3.2.1. go", true},  {"x1. item", false}, {"\t4. item ", true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(MarkdownColoring::isBulletNumber(text), expected) << text.toStdString();
}

TEST_F(MarkdownColoringTest, RecolouringReusesOnlyTheRunsNoLineShows) {
    const auto itemsOf = [](const FTParagraph& paragraph) {
        std::vector<const FTObject*> items;
        for (int i = 0; i < paragraph.getItemCount(); ++i)
            items.push_back(paragraph.getItem(i).get());
        std::sort(items.begin(), items.end());
        return items;
    };
    // Not composed yet: no line holds a run, and the same runs come back from the top of the stack.
    editor.document->setText(QStringLiteral("Some *word here* end"));
    FTParagraph& paragraph = *editor.document->getParagraph(0);
    editor.coloring->colorCodeLine(0);
    const std::vector<const FTObject*> uncomposed = itemsOf(paragraph);
    const int cached = editor.coloring->cachedRunCount();
    editor.coloring->colorCodeLine(0);
    EXPECT_EQ(editor.coloring->cachedRunCount(), cached);
    EXPECT_EQ(itemsOf(paragraph), uncomposed);

    // Composed, the line shares the runs: recolouring leaves them to it, so that the line still reads
    // as it was composed until the next composition, and makes new ones.
    editor.control.update(true, true);
    ASSERT_EQ(paragraph.getLineCount(), 1);
    const std::vector<const FTObject*> shown = itemsOf(paragraph);
    editor.coloring->colorCodeLine(0);
    EXPECT_EQ(paragraph.getLine(0)->getText(), QStringLiteral("Some *word here* end"));
    std::vector<const FTObject*> common;
    const std::vector<const FTObject*> recoloured = itemsOf(paragraph);
    std::set_intersection(shown.begin(), shown.end(), recoloured.begin(), recoloured.end(),
                          std::back_inserter(common));
    EXPECT_TRUE(common.empty());
    EXPECT_EQ(describe(paragraph), (QStringList{"Some |000000", "*word here*|ff0000", " end|000000"}));
    // Composed again, the line shows the new runs.
    paragraph.makeDirty();
    editor.control.update(true, true);
    ASSERT_EQ(paragraph.getLineCount(), 1);
    EXPECT_EQ(paragraph.getLine(0)->getText(), QStringLiteral("Some *word here* end"));
    EXPECT_EQ(paragraph.getLine(0)->getItem(1), paragraph.getItem(1));
}

TEST_F(MarkdownColoringTest, RecolouredRunsTakeTheControlsPresentFontAndSize) {
    editor.setText(QStringLiteral("# Title\rplain *em* text"));
    editor.control.defaultFont = QStringLiteral("Courier");
    editor.control.defaultFontSize = 18;
    editor.document->markAllParagraphsDirty();
    editor.control.update(true, true);
    for (int p = 0; p < editor.document->getParagraphCount(); ++p) {
        const FTParagraph& paragraph = *editor.document->getParagraph(p);
        for (int i = 0; i < paragraph.getItemCount(); ++i) {
            if (FTStyleRun* run = FTItemKinds::asRun(paragraph.getItem(i))) {
                EXPECT_EQ(run->font(), QStringLiteral("Courier"));
                EXPECT_EQ(run->fontSize(), 18);
            }
        }
    }
}

TEST_F(MarkdownColoringTest, SwitchedOffLeavesParagraphsAndCacheAlone) {
    QTemporaryDir folder;
    prefsClass prefs(folder.filePath(QStringLiteral("prefs.xml")));
    editor.coloring->setPreferences(&prefs);
    editor.setText(QStringLiteral("# Title\rplain"));

    prefs.setBoolean(QStringLiteral("usecolorsyntaxing"), false);
    editor.click(1, 5);
    editor.type(QStringLiteral(" *emph*"));
    const int cached = editor.coloring->cachedRunCount();
    editor.document->getParagraph(1)->makeDirty();
    editor.coloring->composeDirtyParagraphs();
    editor.coloring->colorCodeLine(1);
    EXPECT_EQ(editor.coloring->cachedRunCount(), cached);
    EXPECT_EQ(describe(*editor.document->getParagraph(1)), QStringList{"plain *emph*|000000"});

    // Switched on again, the paragraph is coloured the next time it changes.
    prefs.setBoolean(QStringLiteral("usecolorsyntaxing"), true);
    editor.type(QStringLiteral("!"));
    EXPECT_EQ(describe(*editor.document->getParagraph(1)),
              (QStringList{"plain |000000", "*emph*|ff0000", "!|000000"}));
}

TEST_F(MarkdownColoringTest, OnlyChangedParagraphsAreRecoloured) {
    editor.setText(QStringLiteral("# One\rtwo\rthree"));
    const auto* untouched = editor.document->getParagraph(2)->getItem(0).get();
    editor.click(1, 3);
    editor.type(QStringLiteral(" *x y*"));
    EXPECT_EQ(describe(*editor.document->getParagraph(1)), (QStringList{"two |000000", "*x y*|ff0000"}));
    EXPECT_EQ(editor.document->getParagraph(2)->getItem(0).get(), untouched);
}

TEST_F(MarkdownColoringTest, ANewWidthKeepsTheColoursButNotThoseOfAnEditMadeMeanwhile) {
    editor.setText(QStringLiteral("# One\rtwo\rthree"));
    // Composed, the heading is its run alone.
    const auto* heading = editor.document->getParagraph(0)->getItem(0).get();
    // Laid out again for a new width: the text is as it was coloured, and so are its runs.
    editor.document->markAllParagraphsDirtyForLayout();
    editor.control.update(true, true);
    EXPECT_EQ(editor.document->getParagraph(0)->getItem(0).get(), heading);
    EXPECT_EQ(describe(*editor.document->getParagraph(0)), QStringList{"# One|0000ff"});

    // An edit not yet coloured when the width changes is coloured with the rest.
    editor.document->setInsertionPoint(1, 3, false);
    editor.document->insertString(QStringLiteral(" *x y*"), nullptr);
    editor.document->markAllParagraphsDirtyForLayout();
    editor.control.update(true, true);
    EXPECT_EQ(describe(*editor.document->getParagraph(1)), (QStringList{"two |000000", "*x y*|ff0000"}));
    EXPECT_EQ(editor.document->getParagraph(0)->getItem(0).get(), heading);

    // A paragraph edited while the colouring was off is coloured once it is on again.
    QTemporaryDir folder;
    prefsClass prefs(folder.filePath(QStringLiteral("prefs.xml")));
    editor.coloring->setPreferences(&prefs);
    prefs.setBoolean(QStringLiteral("usecolorsyntaxing"), false);
    editor.click(2, 5);
    editor.type(QStringLiteral(" `z`"));
    prefs.setBoolean(QStringLiteral("usecolorsyntaxing"), true);
    editor.document->markAllParagraphsDirtyForLayout();
    editor.control.update(true, true);
    EXPECT_EQ(describe(*editor.document->getParagraph(2)), (QStringList{"three |000000", "`z`|6666ff"}));
    editor.coloring->setPreferences(nullptr);
}

// A paragraph's cached text is its content's: colouring rebuilds the runs from the text it read and keeps
// that very text, and laying the text out again (a new width, new margins) keeps it too, so that reading
// every paragraph's text after a recomposition (a backup does) rebuilds none. An edit gives a new text.
TEST_F(MarkdownColoringTest, ColouringAndLayingOutAgainKeepTheCachedText) {
    editor.document->setText(QStringLiteral("Some *word here* end\r# Title `x`\rplain"));
    const int count = editor.document->getParagraphCount();
    // Held here, the texts read keep their characters: a text joined anew cannot take their place.
    std::vector<QString> read;
    for (int i = 0; i < count; ++i)
        read.push_back(editor.document->getParagraph(i)->textView(false));
    const auto unchanged = [&](const char* what) {
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(editor.document->getParagraph(i)->textView(false).constData(), read[size_t(i)].constData())
                << what << ", paragraph " << i;
    };
    editor.control.update(true, true);
    ASSERT_EQ(describe(*editor.document->getParagraph(0)),
              (QStringList{"Some |000000", "*word here*|ff0000", " end|000000"}));
    unchanged("coloured");
    editor.document->markAllParagraphsDirtyForLayout();
    editor.control.update(true, true);
    unchanged("a new width");
    editor.document->markAllParagraphsDirty();
    editor.control.update(true, true);
    unchanged("new margins");

    editor.click(2, 5);
    editor.type(QStringLiteral("!"));
    EXPECT_EQ(editor.document->getParagraph(2)->getText(false), QStringLiteral("plain!"));
    EXPECT_EQ(editor.texts(), (QStringList{"Some *word here* end", "# Title `x`", "plain!"}));
}

TEST_F(MarkdownColoringTest, DeletingASelectionRecoloursTheParagraphItComposedAtOnce) {
    // Deleting a selection composes the document before the control's update: the colouring must
    // still see the paragraph that changed.
    editor.setText(QStringLiteral("Some *word here* end"));
    editor.select(editor.at(0, 5), editor.at(0, 6));
    editor.deletionKey(false);
    EXPECT_EQ(editor.texts(), QStringList{"Some word here* end"});
    EXPECT_EQ(describe(*editor.document->getParagraph(0)),
              (QStringList{"Some word here|000000", "*|ff0000", " end|000000"}));
}

TEST_F(MarkdownColoringTest, EveryComposedLineShowsTheNewColours) {
    // A paragraph over several lines whose first line changes colour when the last one is typed in:
    // the lines before the typing place must be broken again from the new runs too.
    editor.setText(QStringLiteral("*start of a long paragraph ") + QString(200, QLatin1Char('x')));
    FTParagraph& paragraph = *editor.document->getParagraph(0);
    ASSERT_GT(paragraph.getLineCount(), 2);
    const int end = paragraph.getLength();
    editor.click(0, end);
    editor.document->insertString(QStringLiteral("y*"), nullptr);
    // Typing tells composition where the change is, so that it may keep the lines before it.
    paragraph.setComposeLinesHint(end);
    editor.control.update(true, true);
    for (int i = 0; i < paragraph.getLineCount(); ++i) {
        const FTLine& line = *paragraph.getLine(i);
        for (int j = 0; j < line.getItemCount(); ++j) {
            if (FTStyleRun* run = FTItemKinds::asRun(line.getItem(j)); run && run->getLength() > 0) {
                EXPECT_EQ(run->textColor, QColor(0xFF, 0, 0)) << "line " << i;
            }
        }
    }
}

TEST_F(MarkdownColoringTest, DefaultParagraphStyleIsPlainInTheDefaultFont) {
    editor.control.defaultFont = QStringLiteral("Courier");
    editor.control.defaultFontSize = 20;
    const auto style = MarkdownColoring::defaultParagraphStyle(editor.control);
    EXPECT_EQ(style->getFontName(), QStringLiteral("Courier"));
    EXPECT_EQ(style->getFontSize(), 20);
    EXPECT_TRUE(style->isFontNameDefined());
    EXPECT_TRUE(style->isFontSizeDefined());
    EXPECT_FALSE(style->getBold());
    EXPECT_EQ(style->getTextColor(), QColor(0, 0, 0));
}

TEST_F(MarkdownColoringTest, OpeningLaysDefaultTabStopsEveryTenInches) {
    const auto& stops = editor.document->getDefaultTabStops();
    ASSERT_FALSE(stops.empty());
    EXPECT_DOUBLE_EQ(stops.front()->getTabStop(), 10.0);
    EXPECT_EQ(stops.front()->getTabType(), 10);
}

TEST(MarkdownColoringProperty, ColouringAfterEditsEqualsColouringFromScratch) {
    for (quint32 seed = 1; seed <= 12; ++seed) {
        QRandomGenerator random(seed);
        MarkdownEditor editor;
        editor.setText(sampleArticle());
        for (int step = 0; step < 60; ++step) {
            randomEdit(editor, random);

            MarkdownEditor scratch;
            scratch.setText(editor.document->getText());
            ASSERT_EQ(describeFully(*editor.document), describeFully(*scratch.document))
                << "seed " << seed << ", step " << step << ": " << editor.document->getText().toStdString();
        }
    }
}

} // namespace
