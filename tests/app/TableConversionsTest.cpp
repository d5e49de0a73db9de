#include "app/vorlLibrary.h"

#include <gtest/gtest.h>

namespace {

// The tables are written with "\n", the platform's line ending here.
const QString example = QStringLiteral("Name\tSize\na\t\nlong name\t12");

QString blanks(int count) {
    return QString(count, u' ');
}

TEST(TableConversions, SpacedTableLinesCellsUpInColumns) {
    // Column widths 12 ("long name" plus 3) and 15 (the marker plus 3).
    EXPECT_EQ(vorlLibrary::tabbedTableToSpacedTable(example), QStringLiteral("Name        Size\n"
                                                                             "a           <!--empty-->\n"
                                                                             "long name   12\n"));
}

TEST(TableConversions, SpacedTableOfRaggedRows) {
    // The short row's cells take the widths the longer rows set; a row's last cell is never padded.
    EXPECT_EQ(vorlLibrary::tabbedTableToSpacedTable(QStringLiteral("a\tbb\tc\nxyz\ny\t\t")),
              QStringLiteral("a") + blanks(5) + QStringLiteral("bb") + blanks(13) + QStringLiteral("c\n") +
                  QStringLiteral("xyz\n") + QStringLiteral("y") + blanks(5) + QStringLiteral("<!--empty-->") +
                  blanks(3) + QStringLiteral("<!--empty-->\n"));
    EXPECT_EQ(vorlLibrary::tabbedTableToSpacedTable(QStringLiteral("cell")), QStringLiteral("cell\n"));
    // An empty line stays an empty line rather than becoming a marker that widens the first column.
    EXPECT_EQ(vorlLibrary::tabbedTableToSpacedTable(QStringLiteral("<table>\na\tb\n</table>\n")),
              QStringLiteral("<table>\n") + (QStringLiteral("a") + blanks(10) + QStringLiteral("b\n")) +
                  QStringLiteral("</table>\n") + QStringLiteral("\n"));
}

TEST(TableConversions, SpacedTableGoesBackToTabs) {
    const QString tabbed = QStringLiteral("Name\tSize\na\t\nlong name\t12\none two\t3  4\tlast");
    EXPECT_EQ(vorlLibrary::spacedTableToTabs(vorlLibrary::tabbedTableToSpacedTable(tabbed)), tabbed + u'\n');

    // Three or more blanks split a cell; one or two do not. The marker goes whatever its letter case.
    EXPECT_EQ(vorlLibrary::spacedTableToTabs(QStringLiteral("a   b  c <!--EMPTY-->")),
              QStringLiteral("a\tb  c "));
    // A run of whitespace with a line end in it joins the lines around it.
    EXPECT_EQ(vorlLibrary::spacedTableToTabs(QStringLiteral("a  \n b")), QStringLiteral("a\tb"));
}

TEST(TableConversions, HtmlTableOfTabbedRows) {
    EXPECT_EQ(vorlLibrary::tabbedTableToHTMLTable(example),
              QStringLiteral("\n<table border='1'>\n"
                             "<tr><td>Name</td><td>Size</td></tr>\n"
                             "<tr><td>a</td><td></td></tr>\n"
                             "<tr><td>long name</td><td>12</td></tr>\n"
                             "</table>\n\n"));
}

TEST(TableConversions, HtmlTableOfATableBlock) {
    // The tag lines and the final line ending leave empty rows; blanks and markers in tabbed cells stay.
    EXPECT_EQ(
        vorlLibrary::tabbedTableToHTMLTable(QStringLiteral("<TABLE>\n*a*   b\t<!--empty-->\n</table>\n")),
        QStringLiteral("\n<table border='1'>\n"
                       "<tr></tr>\n"
                       "<tr><td>*a*   b</td><td><!--empty--></td></tr>\n"
                       "<tr></tr>\n"
                       "<tr></tr>\n"
                       "</table>\n\n"));
}

TEST(TableConversions, HtmlTableOfASpacedTable) {
    const QString spaced = vorlLibrary::tabbedTableToSpacedTable(example);
    EXPECT_EQ(vorlLibrary::tabbedTableToHTMLTable(spaced),
              QStringLiteral("\n<table border='1'>\n"
                             "<tr><td>Name</td><td>Size</td></tr>\n"
                             "<tr><td>a</td><td></td></tr>\n"
                             "<tr><td>long name</td><td>12</td></tr>\n"
                             "<tr></tr>\n"
                             "</table>\n\n"));
}

} // namespace
