/*
 * Feeds whole texts to prepMarkdown and compares its complete output with the Markdown expected.
 * The texts mostly go in with \r between paragraphs and come back with \n between lines. A head is
 * read from the first three lines, and boxes and tables are looked for after them, so the table
 * inputs begin with x and two empty lines, which make no head. The helpers table and htmlTable
 * build the matching input and output of a numbered table, and the table tests join these pieces
 * into longer texts.
 */
#include "editor/prepMarkdown.h"
#include "support/QtPrinters.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The article's lines joined with the document's paragraph separator, as the preview receives them.
QString document(const QStringList& lines) {
    return lines.join(u'\r');
}

// Joins with \n where document joins with \r, so one list of lines can describe either side of a
// comparison.
QString lines(const QStringList& lines) {
    return lines.join(u'\n');
}

// The strings hold no separators; an empty string at the end stands for a final one, as {"a", ""}
// joins to "a" and a line end.
struct Case {
    const char* name;
    QStringList input;
    QStringList expected;
};

// A box entry is split at its first colon: "Start: 10:30" gives the bold label Start and the value
// 10:30. The three blanks that close each box line make a Markdown line break, so they belong to
// the expected text. An empty line ends the box.
TEST(PrepMarkdown, HeadAndBox) {
    const Case cases[] = {
        {"empty text", {""}, {""}},
        {"feature head",
         {"Feature: Main Title", "Subtitle", "by Ann Author", ""},
         {"#Main Title", "##Subtitle", "###by Ann Author", ""}},
        {"column head in small letters, after other words",
         {"The column: main", "Sub", "by A"},
         {"The #main", "##Sub", "###by A"}},
        {"review head", {"Review: A Tool", "Sub", "by A"}, {"#A Tool", "##Sub", "###by A"}},
        {"no head: lines 2 and 3 stay",
         {"Just a paragraph.", "Second line", "Third line"},
         {"Just a paragraph.", "Second line", "Third line"}},
        {"empty subtitle line", {"Feature: T", "", "by A"}, {"#T", "", "###by A"}},
        {"one line", {"Feature: Only"}, {"#Only"}},
        {"box entries",
         {"Feature: T", "S", "by A", "", "At a Glance", "KVX#: 00000", "Target Reader: Beginner", "",
          "Text: after"},
         {"#T", "##S", "###by A", "", ">###At a Glance   ", ">**KVX#** 00000   ",
          ">**Target Reader** Beginner   ", "", "Text: after"}},
        {"a value keeps its own colons",
         {"x", "", "", "At a Glance", "Start: 10:30", ""},
         {"x", "", "", ">###At a Glance   ", ">**Start** 10:30   ", ""}},
        {"an entry without a colon",
         {"x", "", "", "at a glance", "Just words"},
         {"x", "", "", ">###at a glance   ", ">**Just words**   "}},
        {"a line with more than the words opens no box",
         {"x", "", "", "At a Glance:", "A: b"},
         {"x", "", "", "At a Glance:", "A: b"}},
        {"a second box heading inside a box",
         {"x", "", "", "At a Glance", "At a Glance", "A: b", "", "C: d"},
         {"x", "", "", ">###At a Glance   ", ">###At a Glance   ", ">**A** b   ", "", "C: d"}},
        {"after an article head, line 2 opens no box",
         {"Feature: T", "At a Glance", "A: b"},
         {"#T", "##At a Glance", "###A: b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prepMarkdown(document(c.input)), lines(c.expected)) << c.name;
}

TEST(PrepMarkdown, LineEndingsBecomeThePlatformOnes) {
    // \r\n counts as one line end, while \r\r counts as two and leaves an empty line.
    EXPECT_EQ(prepMarkdown(QStringLiteral("Feature: T\r\nS\nby A\r\rend")),
              QStringLiteral("#T\n##S\n###by A\n\nend"));
}

QString table(int number) {
    return QStringLiteral("<table>\rcell %1\tvalue\r</table>").arg(number);
}

// The empty rows come from the line ends just inside the markers: the text between <table> and the
// first \r is a row without cells, and so is the text after the last \r.
QString htmlTable(int number) {
    return QStringLiteral(
               "<p>\n<table border='1'>\n<tr></tr>\n<tr><td>cell %1</td><td>value</td></tr>\n<tr></tr>\n"
               "</table>\n\n<p>")
        .arg(number);
}

TEST(PrepMarkdown, Tables) {
    EXPECT_EQ(prepMarkdown(QStringLiteral("x\r\r\rBefore\r") + table(1) + QStringLiteral("\rAfter")),
              QStringLiteral("x\n\n\nBefore\n") + htmlTable(1) + QStringLiteral("\nAfter"));

    // Markers in any letter case; cells separated by runs of blanks instead of tabs.
    EXPECT_EQ(
        prepMarkdown(QStringLiteral("x\r\r\r<TABLE>a   b</Table>")),
        QStringLiteral("x\n\n\n<p>\n<table border='1'>\n<tr><td>a</td><td>b</td></tr>\n</table>\n\n<p>"));

    // One table straight after the other: both converted.
    EXPECT_EQ(prepMarkdown(QStringLiteral("x\r\r\r") + table(1) + table(2)),
              QStringLiteral("x\n\n\n") + htmlTable(1) + htmlTable(2));
}

TEST(PrepMarkdown, AtMostAHundredTables) {
    QString input = QStringLiteral("x\r\r\r");
    QString expected = QStringLiteral("x\n\n\n");
    // The loop has to run past prepMarkdownTableLimit, or no table would be left to show what
    // happens beyond it.
    for (int n = 1; n <= 101; ++n) {
        input += table(n) + u'\r';
        // A table past the limit keeps its markers and its tab; its line ends are still converted.
        expected +=
            (n <= prepMarkdownTableLimit ? htmlTable(n) : QString(table(n)).replace(u'\r', u'\n')) + u'\n';
    }
    EXPECT_EQ(prepMarkdown(input), expected);
}

TEST(PrepMarkdown, AnUnclosedTableStaysAsWritten) {
    EXPECT_EQ(prepMarkdown(QStringLiteral("x\r\r\r<table>\ra\tb\rno end")),
              QStringLiteral("x\n\n\n<table>\na\tb\nno end"));
    // A closed table before it is still converted.
    EXPECT_EQ(prepMarkdown(QStringLiteral("x\r\r\r") + table(1) + QStringLiteral("\r<table>\ra")),
              QStringLiteral("x\n\n\n") + htmlTable(1) + QStringLiteral("\n<table>\na"));
}

} // namespace
