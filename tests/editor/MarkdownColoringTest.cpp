#include "MarkdownTestSupport.h"

#include "engine/foundation/FTInsertionPoint.h"
#include "engine/items/FTItemSupport.h"
#include "engine/layout/FTLine.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/paragraph/FTTabStop.h"
#include "prefs/prefsClass.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <algorithm>
#include <functional>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

namespace {

// A paragraph's items in short: a run as its text and colour ("# Title|0000ff"), a tab as "TAB" (each of
// the tabs side by side that one item holds).
QStringList describe(const FTParagraph& paragraph) {
    QStringList items;
    for (int i = 0; i < paragraph.getItemCount(); ++i) {
        const auto item = paragraph.getItem(i);
        if (FTItemKinds::isTab(*item))
            items << QStringList(item->getLength(), QStringLiteral("TAB"));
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
            else if (FTItemKinds::isTab(*item))
                items << QStringList(item->getLength(), QStringLiteral("TAB"));
            else
                items << QStringLiteral("OTHER");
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
        {"tabs side by side hold no run between them",
         tab + tab + tab + "- x",
         {"|000000", "TAB", "TAB", "TAB", "- x|6666ff"}},
        {"tabs side by side after text",
         "a" + tab + tab + "b",
         {"a|000000", "TAB", "TAB", "|6666ff", "b|000000"}},
        {"tabs side by side end the paragraph", "a" + tab + tab, {"a|000000", "TAB", "TAB", "|6666ff"}},
        {"quote with tabs side by side",
         "> a" + tab + tab + "b",
         {"|000000", "> a|7f7f7f", "TAB", "TAB", "b|6666ff"}},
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
        // A pair of surrogates is one character: too short for emphasis here.
        {"surrogate pair",
         QString::fromUtf16(u"_\U0001F600x_"),
         {"|000000", "_|ff0000", QString::fromUtf16(u"\U0001F600x|000000"), "_|ff0000"}},
        {"lone backtick in a quote without markup", "> a ` b", {"|000000", "> a ` b|7f7f7f"}},
        {"lone backtick in a quote with markup",
         "> a ` b *cde*",
         {"|000000", "> a |7f7f7f", "`|6666ff", " b |7f7f7f", "*cde*|ff0000"}},
        {"link from the first bracket",
         "see [a] [b](c) end",
         {"see |000000", "[a] [b](c)|ff0000", " end|000000"}},
    };
    for (const ColoringCase& c : cases)
        EXPECT_EQ(colored(c.text), c.items) << c.name;
}

// What the editor composed and draws of each paragraph, beside a copy of its items (through the engine's XML)
// with an empty run between tabs side by side, as colouring once made them: the lines, the caret at every
// offset, the offset hit at every x and the pixels of every line, with the same selection in both.
void expectComposedAsWithRunsBetweenTabs(MarkdownEditor& editor, const FTInsertionOffset& selectionStart,
                                         const FTInsertionOffset& selectionEnd, const char* situation) {
    SCOPED_TRACE(situation);
    MarkdownEditor reference;
    reference.document->setXML(editor.document->getXML());
    FTDocument& theirs = *reference.document;
    FTDocument& mine = *editor.document;
    ASSERT_EQ(theirs.getParagraphCount(), mine.getParagraphCount());
    int runsPutBack = 0;
    for (int p = 0; p < theirs.getParagraphCount(); ++p) {
        FTParagraph& paragraph = *theirs.getParagraph(p);
        // Read back, tabs side by side are one item: apart, every tab is an item of its own.
        paragraph.separateTabs();
        for (int i = paragraph.getItemCount() - 2; i >= 0; --i) {
            if (!FTItemKinds::isTab(*paragraph.getItem(i)) || !FTItemKinds::isTab(*paragraph.getItem(i + 1)))
                continue;
            auto run = std::make_shared<FTStyleRun>(&reference.control, QString(), true);
            run->setFont(reference.control.DefaultFont());
            run->setFontSize(reference.control.DefaultFontSize());
            run->textColor = QColor::fromRgb(MarkdownColoring::Code);
            paragraph.insertObject(i + 1, run, true);
            ++runsPutBack;
        }
        paragraph.makeDirty();
    }
    // Composed without colouring again, which would take the runs out.
    theirs.compose();
    mine.compose();
    EXPECT_GT(runsPutBack, 0) << "no tabs side by side to compare";
    mine.selectSegment(selectionStart, selectionEnd);
    theirs.selectSegment(selectionStart, selectionEnd);

    for (int p = 0; p < mine.getParagraphCount(); ++p) {
        FTParagraph& a = *mine.getParagraph(p);
        FTParagraph& b = *theirs.getParagraph(p);
        ASSERT_EQ(a.getText(false), b.getText(false)) << "paragraph " << p;
        ASSERT_EQ(a.getLineCount(), b.getLineCount()) << "paragraph " << p;
        for (int l = 0; l < a.getLineCount(); ++l) {
            FTLine& x = *a.getLine(l);
            FTLine& y = *b.getLine(l);
            EXPECT_EQ(x.getParagraphOffset(), y.getParagraphOffset()) << "paragraph " << p << " line " << l;
            EXPECT_EQ(x.getLength(), y.getLength()) << "paragraph " << p << " line " << l;
            EXPECT_EQ(x.getWidth(1.0), y.getWidth(1.0)) << "paragraph " << p << " line " << l;
            EXPECT_EQ(x.getHeight(1.0), y.getHeight(1.0)) << "paragraph " << p << " line " << l;
            EXPECT_EQ(x.getAscent(1.0), y.getAscent(1.0)) << "paragraph " << p << " line " << l;
            for (int at = -10; at <= static_cast<int>(y.getWidth(1.0)) + 30; at += 7)
                EXPECT_EQ(a.findOffsetInLine(l, at, 1.0), b.findOffsetInLine(l, at, 1.0))
                    << "paragraph " << p << " line " << l << " x " << at;
            // Each line drawn alone, background and foreground, selection included.
            const int width = static_cast<int>(y.getWidth(1.0)) + 40;
            const int height = static_cast<int>(y.getHeight(1.0)) + 4;
            QImage drawnA(width, height, QImage::Format_ARGB32_Premultiplied);
            QImage drawnB(width, height, QImage::Format_ARGB32_Premultiplied);
            for (auto [line, image] : {std::pair{&x, &drawnA}, std::pair{&y, &drawnB}}) {
                image->fill(Qt::white);
                QPainter g(image);
                line->draw(nullptr, g, true, 0, 0, 0.0, 0.0, 0, width, 0, false, 1.0, false, false);
            }
            EXPECT_TRUE(drawnA == drawnB) << "paragraph " << p << " line " << l << " draws otherwise";
        }
        for (int offset = 0; offset <= a.getLength(); ++offset) {
            for (const bool bias : {false, true}) {
                FTInsertionPoint caretA(&editor.control, &mine, false);
                FTInsertionPoint caretB(&reference.control, &theirs, false);
                caretA.setInsertionPoint(p, offset, false, bias);
                caretB.setInsertionPoint(p, offset, false, bias);
                double ga[4] = {0, 0, 0, 0};
                double gb[4] = {0, 0, 0, 0};
                a.getInsertionPoint(0, caretA, ga[0], ga[1], ga[2], ga[3]);
                b.getInsertionPoint(0, caretB, gb[0], gb[1], gb[2], gb[3]);
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(ga[k], gb[k])
                        << "paragraph " << p << " offset " << offset << " bias " << bias << " value " << k;
            }
        }
    }
}

// Colouring reads characters, not UTF-16 units: a text with emoji (of two units, or sequences of several
// characters), CJK or combining marks in it is coloured as the same text with a plain letter in place of
// each of their characters, the runs' ends where the letters' are.
TEST_F(MarkdownColoringTest, ColoursEveryScriptAsALetterInItsPlace) {
    const QString tab(QChar(9));
    const QStringList shapes = {
        "_@_",
        "_@@_",
        "*@*",
        "**@**",
        "*a @*",
        "_@ b_",
        "`@`",
        "<@>",
        "[@](@)",
        "# @",
        "> @ *@*",
        "> `@` _@_ end",
        tab + "@" + tab + "@",
        "* @",
        "12. @",
        "@ _a_",
        "a @ *b* @",
        "<!-- @ -->",
        "   @",
        "@@@",
        "x_@_",
        "*@" + tab + "*",
        "[@]() `@",
    };
    const std::vector<std::pair<const char*, QString>> scripts = {
        {"emoji", QString::fromUtf16(u"\U0001F600")},
        {"emoji with a skin tone", QString::fromUtf16(u"\U0001F44D\U0001F3FD")},
        {"joined family", QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467")},
        {"flag", QString::fromUtf16(u"\U0001F1EB\U0001F1F7")},
        {"mathematical letter", QString::fromUtf16(u"\U0001D4B3")},
        {"CJK", QString::fromUtf16(u"\u4E2D\u6587")},
        {"combining marks", QString::fromUtf16(u"e\u0301\u0323")},
    };
    for (const auto& [script, characters] : scripts) {
        const QString letters(characters.toUcs4().size(), QLatin1Char('x'));
        for (const QString& shape : shapes) {
            QStringList expected = colored(QString(shape).replace(QLatin1Char('@'), letters));
            QStringList actual = colored(QString(shape).replace(QLatin1Char('@'), characters));
            for (QString& item : actual)
                item.replace(characters, letters);
            EXPECT_EQ(actual, expected) << script << " in " << shape.toStdString();
        }
    }
}

// A lone half of a surrogate pair, which a broken file or paste can leave, is one character as well:
// the rest of its paragraph is coloured as ever.
TEST_F(MarkdownColoringTest, ColoursAroundALoneHalfOfAPair) {
    for (const QChar half : {QChar(0xD83D), QChar(0xDE00)}) {
        for (const char* shape : {"_@_", "*a@* and `b`", "# @", "[@](x) _y_"}) {
            QStringList actual = colored(QString::fromLatin1(shape).replace(QLatin1Char('@'), half));
            for (QString& item : actual)
                item.replace(half, QLatin1Char('x'));
            EXPECT_EQ(actual, colored(QString::fromLatin1(shape).replace(QLatin1Char('@'), QLatin1Char('x'))))
                << shape;
        }
    }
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

// When most of the text goes at once, the paragraphs that stay are still known as coloured, and those that
// come back with the Undo are coloured as the same text from scratch.
TEST_F(MarkdownColoringTest, ParagraphsThatStayWhenMostGoAreNotColouredAgain) {
    editor.setText(QStringLiteral("# One\rtwo *a*\rthree `b`\r* four\rfive\rsix _c_\r> seven"));
    const auto* first = editor.document->getParagraph(0)->getItem(0).get();
    const auto* last = editor.document->getParagraph(6)->getItem(0).get();
    editor.select(editor.at(1, 1), editor.at(5, 2));
    editor.type(QStringLiteral("x"));
    ASSERT_EQ(editor.texts(), (QStringList{"# One", "txx _c_", "> seven"}));
    EXPECT_EQ(editor.document->getParagraph(0)->getItem(0).get(), first);
    EXPECT_EQ(editor.document->getParagraph(2)->getItem(0).get(), last);
    MarkdownEditor scratch;
    scratch.setText(editor.document->getText());
    EXPECT_EQ(describeFully(*editor.document), describeFully(*scratch.document));

    editor.undoStep();
    editor.undoStep();
    scratch.setText(editor.document->getText());
    EXPECT_EQ(describeFully(*editor.document), describeFully(*scratch.document));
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
            EXPECT_EQ(editor.document->getParagraph(i)->textView(false).constData(),
                      read[size_t(i)].constData())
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

// The paragraphs an Undo puts back were coloured before they went and have not changed since: they keep
// their runs and the lines composed from them. Those coloured in another font, or never coloured, are
// coloured now.
TEST_F(MarkdownColoringTest, AnUndoKeepsTheRunsOfParagraphsColouredAsNow) {
    enum class Between { Nothing, FontChanged, NeverColoured };
    const struct {
        const char* name;
        Between between;
    } cases[] = {{"nothing between", Between::Nothing},
                 {"another font between", Between::FontChanged},
                 {"composed while the colouring was off", Between::NeverColoured}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.control.defaultFont = QStringLiteral("Monaco");
        editor.control.defaultFontSize = 12;
        QTemporaryDir folder;
        prefsClass prefs(folder.filePath(QStringLiteral("prefs.xml")));
        editor.coloring->setPreferences(&prefs);
        prefs.setBoolean(QStringLiteral("usecolorsyntaxing"), c.between != Between::NeverColoured);
        QStringList paragraphs;
        for (int i = 0; i < 12; ++i)
            paragraphs << QStringLiteral("# Part %1").arg(i)
                       << QStringLiteral("Some *word %1* and `code`").arg(i);
        editor.setText(paragraphs.join(QLatin1Char('\r')));
        prefs.setBoolean(QStringLiteral("usecolorsyntaxing"), true);
        const FTParagraph* kept = editor.document->getParagraph(9);
        const FTBase* keptRun = kept->getItem(0).get();
        const FTLine* keptLine = kept->getLine(0);
        ASSERT_NE(keptLine, nullptr);

        editor.select(editor.at(1, 3), editor.at(20, 2));
        editor.type(QStringLiteral("x"));
        if (c.between == Between::FontChanged) {
            editor.control.defaultFont = QStringLiteral("Courier");
            editor.control.defaultFontSize = 18;
        }
        // The letter, then the deletion.
        editor.undoStep();
        editor.undoStep();
        ASSERT_EQ(editor.texts(), paragraphs);
        ASSERT_EQ(editor.document->getParagraph(9), kept);
        if (c.between == Between::Nothing) {
            EXPECT_EQ(kept->getItem(0).get(), keptRun);
            EXPECT_EQ(kept->getLine(0), keptLine) << "composed again";
        } else {
            EXPECT_NE(kept->getItem(0).get(), keptRun);
        }
        // Whatever road each took, what the Undo put back is coloured as colouring it afresh colours it.
        const auto putBack = [this] {
            QStringList runs;
            for (int p = 1; p <= 20; ++p) {
                const FTParagraph& paragraph = *editor.document->getParagraph(p);
                runs << describe(paragraph);
                for (int i = 0; i < paragraph.getItemCount(); ++i)
                    if (FTStyleRun* run = FTItemKinds::asRun(paragraph.getItem(i)))
                        runs << QStringLiteral("%1 %2").arg(run->font()).arg(run->fontSize());
            }
            return runs;
        };
        const QStringList afterUndo = putBack();
        editor.document->markAllParagraphsDirty();
        editor.control.update(true, true);
        EXPECT_EQ(afterUndo, putBack());
        editor.coloring->setPreferences(nullptr);
    }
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

// Tabs side by side, with no run between them, compose, take the caret, answer hits and draw as they did
// with an empty run between each two: as coloured, after a tab typed and one deleted inside the run of tabs,
// after a letter typed between two of them, after undo, across a change of colour in front of the tabs, and
// after a copy of them went through the engine's XML.
TEST_F(MarkdownColoringTest, TabsSideBySideComposeAndDrawAsWithEmptyRunsBetweenThem) {
    const QString tab(QChar(9));
    editor.setText(tab.repeated(7) + "- item" + "\r" + "> quote" + tab + tab + tab + "x" + tab + tab + "\r" +
                   "a" + tab.repeated(4) + "*b*" + tab + tab + "\r" + "plain");
    const FTInsertionOffset none = editor.at(0, 0);
    expectComposedAsWithRunsBetweenTabs(editor, none, none, "as coloured");
    expectComposedAsWithRunsBetweenTabs(editor, editor.at(0, 2), editor.at(1, 9),
                                        "with a selection over tabs");

    editor.click(0, 3);
    editor.type(tab);
    ASSERT_EQ(editor.texts().front(), tab.repeated(8) + "- item");
    expectComposedAsWithRunsBetweenTabs(editor, none, none, "a tab typed inside the tabs");

    editor.click(1, 9);
    editor.deletionKey(false);
    ASSERT_EQ(editor.texts().at(1), "> quote" + tab + tab + "x" + tab + tab);
    expectComposedAsWithRunsBetweenTabs(editor, none, none, "a tab deleted inside the tabs");

    editor.click(2, 3);
    editor.type("z");
    ASSERT_EQ(editor.texts().at(2), "a" + tab + tab + "z" + tab + tab + "*b*" + tab + tab);
    expectComposedAsWithRunsBetweenTabs(editor, editor.at(2, 1), editor.at(2, 4), "a letter between tabs");

    editor.undoStep();
    editor.undoStep();
    editor.undoStep();
    ASSERT_EQ(editor.texts().at(1), "> quote" + tab + tab + tab + "x" + tab + tab);
    ASSERT_EQ(editor.texts().at(2), "a" + tab.repeated(4) + "*b*" + tab + tab);
    expectComposedAsWithRunsBetweenTabs(editor, none, none, "undone");

    editor.click(3, 5);
    editor.pasteCopyOf(editor.at(0, 0), editor.at(2, 9));
    ASSERT_EQ(editor.texts().at(3), "plain" + tab.repeated(7) + "- item");
    expectComposedAsWithRunsBetweenTabs(editor, none, none, "pasted through the engine's XML");
}

// A selection is drawn over every coloured run alike: each has the white background of the editor's paragraph
// style, whether colouring made it or took one the paragraph held before (fewer runs than before leave some
// of those behind, more need new ones).
TEST_F(MarkdownColoringTest, EveryColouredRunHasTheParagraphStylesBackground) {
    const QString tab(QChar(9));
    editor.setText(tab + tab + tab + "- item\r# Title *stress* `code` <b>x</b>\rplain");
    editor.click(1, 2);
    editor.type("*a* ");
    editor.click(0, 1);
    editor.type(tab);
    for (int p = 0; p < editor.document->getParagraphCount(); ++p) {
        const FTParagraph& paragraph = *editor.document->getParagraph(p);
        for (int i = 0; i < paragraph.getItemCount(); ++i) {
            const FTStyleRun* run = FTItemKinds::asRun(paragraph.getItem(i));
            if (!run)
                continue;
            EXPECT_TRUE(run->useBackgroundColor()) << "paragraph " << p << " item " << i;
            EXPECT_EQ(run->getBackgroundColor(), QColor(255, 255, 255)) << "paragraph " << p << " item " << i;
        }
    }
}

// The tabs side by side go out in RTF and plain text and come back as they were.
TEST_F(MarkdownColoringTest, TabsSideBySideSurviveRtfAndTextRoundTrips) {
    const QString tab(QChar(9));
    const QStringList paragraphs = {tab.repeated(5) + "- item", "> a" + tab + tab + "b" + tab + tab, "x"};
    editor.setText(paragraphs.join(QChar(13)));
    ASSERT_EQ(editor.texts(), paragraphs);

    const QString rtf = editor.document->getRTF();
    EXPECT_EQ(rtf.count(QChar(9)), 9) << rtf.toStdString();
    MarkdownEditor fromRtf;
    fromRtf.document->setRTF(rtf);
    fromRtf.control.update(true, true);
    EXPECT_EQ(fromRtf.texts(), paragraphs);
    EXPECT_EQ(describe(*fromRtf.document->getParagraph(0)), describe(*editor.document->getParagraph(0)));

    MarkdownEditor fromText;
    fromText.setText(editor.document->getText());
    EXPECT_EQ(fromText.texts(), paragraphs);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(describe(*fromText.document->getParagraph(p)), describe(*editor.document->getParagraph(p)));
}

TEST_F(MarkdownColoringTest, ARunUsedAgainCarriesNoFormatOfItsEarlierText) {
    // Rich text reaches the window through a drop or a paste without text: its runs carry formats that the
    // colouring never sets, and the colouring keeps every run it takes out for new text.
    struct FormatCase {
        const char* name;
        std::function<void(FTStyleRun&)> apply;
    };
    const std::vector<FormatCase> cases = {
        {"bold", [](FTStyleRun& run) { run.changeStyle(StyleBold, true); }},
        {"italic", [](FTStyleRun& run) { run.changeStyle(StyleItalic, true); }},
        {"underline", [](FTStyleRun& run) { run.changeStyle(StyleUnderline, true); }},
        {"strike-through", [](FTStyleRun& run) { run.changeStyle(StyleStrikeThrough, true); }},
        {"superscript", [](FTStyleRun& run) { run.changeStyle(StyleSuperscript, true); }},
        {"link", [](FTStyleRun& run) { run.ChangeHyperLink(QStringLiteral("https://example.com/"), true); }},
        {"mark", [](FTStyleRun& run) { run.changeMark(QColor(255, 255, 0)); }},
        {"shadow", [](FTStyleRun& run) { run.ChangeShadow(true, QColor(0, 0, 255), 2, 3, 0.5, 45); }},
        {"misspelled", [](FTStyleRun& run) { run.changeMisspelledWord(true); }},
    };
    const auto runsOf = [](const FTDocument& document) {
        QStringList runs;
        for (int p = 0; p < document.getParagraphCount(); ++p) {
            const FTParagraph& paragraph = *document.getParagraph(p);
            for (int i = 0; i < paragraph.getItemCount(); ++i) {
                if (FTStyleRun* run = FTItemKinds::asRun(paragraph.getItem(i))) {
                    pugi::xml_document xml;
                    pugi::xml_node element = xml.append_child("r");
                    FTXmlElementAttributes attributes(element);
                    run->writeRunAttributes(attributes);
                    std::ostringstream out;
                    element.print(out, "", pugi::format_raw);
                    runs << QString::fromStdString(out.str()) + (run->misspelled ? "~" : "");
                }
            }
        }
        return runs;
    };
    const QString tab(QChar(9));
    const QString text = "a" + tab + "cell" + tab + "b";
    const auto freshRuns = [&](const QString& shown) {
        MarkdownEditor fresh;
        fresh.setText(shown);
        return std::make_pair(runsOf(*fresh.document), fresh.document->getRTF());
    };
    const auto recoloured = freshRuns(text);
    const auto typed = freshRuns("a" + tab + "cell *x*" + tab + "b");

    for (const FormatCase& format : cases) {
        SCOPED_TRACE(format.name);
        MarkdownEditor rich;
        rich.setText(text);
        const auto formatEveryRun = [&] {
            FTParagraph& paragraph = *rich.document->getParagraph(0);
            for (int i = 0; i < paragraph.getItemCount(); ++i) {
                if (FTStyleRun* run = FTItemKinds::asRun(paragraph.getItem(i)))
                    format.apply(*run);
            }
        };
        // Coloured again, the paragraph's own runs come back for its cells in another order.
        formatEveryRun();
        rich.coloring->colorCodeLine(0);
        EXPECT_EQ(runsOf(*rich.document), recoloured.first);
        EXPECT_EQ(rich.document->getRTF(), recoloured.second);
        // Typing colours the paragraph again from the same runs, into more of them.
        formatEveryRun();
        rich.click(0, 6);
        rich.type(QStringLiteral(" *x*"));
        EXPECT_EQ(runsOf(*rich.document), typed.first);
        EXPECT_EQ(rich.document->getRTF(), typed.second);
    }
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
