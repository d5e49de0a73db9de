/*
 * Builds the fixed texts an author can insert into a Markdown article: placeholders for a title
 * head, a fact box, a sidebar and a code listing, a complete sample article, and two graphic
 * references. Multi-line texts are written as string lists and joined by one helper, which ends
 * every entry with a carriage return, so an empty entry stands for a blank line. A numeric index
 * selects among these texts, and a separate check tells which indexes belong at the start of the
 * document. The graphic references have their own functions and stay outside the numbering.
 * Nothing is kept between calls; a text is built anew whenever it is asked for.
 */
#include "editor/MarkdownTemplates.h"

#include <QStringList>

namespace {

// Each line followed by a paragraph end.
QString lines(const QStringList& list) {
    QString text;
    // The carriage return ends a line rather than separating two, so the last entry gets one as
    // well: {"a", QString()} becomes "a\r\r", a line and then a blank one. An empty list gives an
    // empty text.
    for (const QString& line : list)
        text += line + QLatin1Char('\r');
    return text;
}

// The caller passes the word before the colon, so both kinds of head share one layout: "Feature"
// gives "Feature: MAIN TITLE HERE\r", then the subtitle and author lines. The empty last entry
// leaves a blank line, which keeps the head apart from whatever follows it.
QString head(const QString& kind) {
    return lines({kind + QStringLiteral(": MAIN TITLE HERE"), QStringLiteral("SECONDARY TITLE HERE"),
                  QStringLiteral("by YOUR NAME"), QString()});
}

// Entries with vertical bars list the choices, and the author is meant to leave one standing; the
// sample article shows the result, "Target Reader: Intermediate" and "Source Code: Yes". The
// closing empty entry separates the box from the text after it.
QString atAGlance() {
    return lines({QStringLiteral("At a Glance"), QStringLiteral("KVX#: 00000"),
                  QStringLiteral("Target Reader: Beginner | Intermediate | Advanced"),
                  QStringLiteral("Source Code: Yes | No"),
                  QStringLiteral("Development Tools: 2019 Release 1 or newer"),
                  QStringLiteral("Platform(s) Supported: Mac OS X, Windows 7"),
                  QStringLiteral("Platform(s) Untested: Linux"),
                  QStringLiteral("About the Vezuvi: PUT YOUR BIO HERE."), QString()});
}

QString sidebar() {
    // The leading carriage return ends the line the text is inserted into, so that "> " comes
    // first on its own line, where Markdown recognises a quote. At the start of an empty line it
    // adds a blank line instead. The blank line at the end closes the quote, so following text is
    // not drawn into it.
    return QStringLiteral("\r") + lines({QStringLiteral("> #Sidebar: Title Goes Here"),
                                         QStringLiteral("> This is some sidebar text."),
                                         QStringLiteral("> This is some more sidebar text."), QString()});
}

QString codeListing() {
    // As with the sidebar, the leading carriage return puts the "###" heading at the start of a
    // line, where it counts as a heading. The "\t" escapes are real tab characters, and a line
    // that begins with one is a code line in Markdown.
    return QStringLiteral("\r") +
           lines({QStringLiteral("###Code Listing 1: Title goes here."),
                  QStringLiteral("\tFunction aFunction(aMsg as string) as integer"),
                  QStringLiteral("\t// This is some code."), QStringLiteral("\tif 1 = 2 then return 1"),
                  QStringLiteral("End Function\t  "), QString()});
}

// A complete article whose blank lines carry meaning: its own text says that three of them end the
// article. Up to that point there are never more than two in a row, as between the fact box and
// the first paragraph, and an edit must keep it so. Inside the sidebar the gaps are written as a
// lone ">", which keeps the quote going, and inside the listing as a tab and spaces, not as empty
// entries. The last entry is a code line, so the text ends with one carriage return and no blank
// line.
QString sampleFile() {
    return lines({
        // The head.
        QStringLiteral("Feature: Short Title Here"),
        QStringLiteral("Longer more detailed and descriptive subtitle here"),
        QStringLiteral("by Tobin Quell"),
        QString(),
        // The "At a Glance" box.
        QStringLiteral("At a Glance"),
        QStringLiteral("KVX#: 00000"),
        QStringLiteral("Target Reader: Intermediate"),
        QStringLiteral("Source Code: Yes"),
        QStringLiteral("Development Tools: 2019 Release 1+"),
        QStringLiteral("Platform(s) Supported: Mac OS X, Windows, Linux"),
        QStringLiteral(
            "About the Vezuvi: Tobin Quell has built database software for small businesses for "
            "twenty years. He writes regularly for _Desktop Builder Monthly_ and _Code Craft "
            "Weekly_. He lives with his family and too many computers in a farmhouse near the coast."),
        QString(),
        QString(),
        // The article.
        QStringLiteral(
            "This is the first paragraph of the article. While it's tempting to begin an article "
            "with a subhead, it is not the best practice. It is best to begin with an introductory "
            "paragraph that leads the reader into the article."),
        QString(),
        QStringLiteral("#This is a sample subhead"),
        QStringLiteral("Note that we don't need to put a blank line after a subhead. But between other "
                       "paragraphs, we need blank lines."),
        QString(),
        QStringLiteral("Lorem ipsum dolor sit amet, _consectetur_ adipiscing elit, sed do **eiusmod** tempor "
                       "incididunt ut labore et `dolore` magna aliqua."),
        QString(),
        QStringLiteral("##Lorem ipsum for heading two"),
        QStringLiteral(
            "Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex "
            "ea commodo consequat."),
        QString(),
        QStringLiteral(
            "Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat "
            "nulla pariatur."),
        QString(),
        QStringLiteral("###Lorem ipsum for heading three"),
        QStringLiteral("Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt "
                       "mollit anim id est laborum."),
        QString(),
        QStringLiteral("* Lorem ipsum dolor"),
        QStringLiteral("* Sit amet consectetur"),
        QStringLiteral("* Adipiscing elit sed"),
        QStringLiteral("* Do eiusmod tempor"),
        QStringLiteral("* Incididunt ut labore"),
        QString(),
        QStringLiteral("This is an example of an inline table graphic:"),
        QString(),
        QStringLiteral("<table>"),
        QStringLiteral("Platform\tLine Ending"),
        QStringLiteral("Mac OS X\tchr(13)"),
        QStringLiteral("Unix\tchr(10)"),
        QStringLiteral("Windows\tchr(13) + chr(10)"),
        QStringLiteral("</table>"),
        QString(),
        QStringLiteral("This next is an example of indented text:"),
        QString(),
        QStringLiteral(
            "> Sed ut perspiciatis unde omnis iste natus error sit voluptatem accusantium doloremque "
            "laudantium, totam rem aperiam."),
        QString(),
        QStringLiteral("<!-- This is a comment from the author. It can be used to alert the proofreader to "
                       "something important, such as a fact that needs to be double-checked. -->"),
        QString(),
        QStringLiteral("This is some code:"),
        QString(),
        QStringLiteral(" \ttDat = \"your data item here\""),
        QStringLiteral("\ttLnk = new hLink(tDat)"),
        QString(),
        QStringLiteral("#In Summary"),
        QStringLiteral(
            "That wraps up today's topic. You'll note that the article isn't quite finished yet, as "
            "there are some References. The article is finished when there are three blank lines. "
            "After those blank lines, we have sidebars, graphics, and code listings."),
        QString(),
        QStringLiteral("###Recommended References"),
        QStringLiteral("Northwind Programming Journal, \"Hash Tables Explained\", Internet: "
                       "(http://www.example.com/hashtables) [2012 Mar 14] [2013 Jan 02]"),
        QString(),
        QStringLiteral("Example Developer Network, \"Open Addressing\", Internet: "
                       "(http://www.example.org/open-addressing) [2013 Jan 05]"),
        QString(),
        QString(),
        QString(),
        // After three empty lines: sidebars, graphics and listings.
        QStringLiteral("> #Sidebar: Lorem ipsum for First Sidebar"),
        QStringLiteral(
            "> This is some sidebar text. Sidebars always come at the very end of the article, after "
            "three blank lines. Each line needs a > sign in front of it to indicate it's part of a "
            "sidebar. You can include code inside a sidebar by putting spaces or a tab in front of "
            "it."),
        QStringLiteral(">"),
        QStringLiteral(">\tN! = 1 * 2 * 3 *...* (N - 1) * N"),
        QStringLiteral(">"),
        QStringLiteral("> This is more sidebar text."),
        QString(),
        QString(),
        QStringLiteral("#Graphics:"),
        QString(),
        QStringLiteral("[Figure 1: A hash table.](graphics/fig01.jpg)"),
        QString(),
        QStringLiteral("[Figure 2: Processing a data item.](graphics/fig02.jpg)"),
        QString(),
        QStringLiteral("[Figure 3: Simulating a collision.](graphics/fig03.jpg)"),
        QString(),
        QStringLiteral("[Figure 4: Chances for a collision.](graphics/fig04.jpg)"),
        QString(),
        QStringLiteral("[Figure 5: The load factor.](graphics/fig05.jpg)"),
        QString(),
        QString(),
        QString(),
        QStringLiteral("###Code Listing 1: Implementing a linear probing scheme."),
        QStringLiteral("\t// Finds the slot for a hash value by linear probing."),
        QStringLiteral("\tFunction nextSlot(aHsh as integer) as integer"),
        QStringLiteral("\t  // The table wraps around at its limit."),
        QStringLiteral("\t  "),
        QStringLiteral("\t  dim tSlt as integer"),
        QStringLiteral("\t  "),
        QStringLiteral("\t  const HASH_LIMIT = &h7FFFFFFF"),
        QStringLiteral("\t  const HASH_DELTA = 1"),
        QStringLiteral("\t  "),
        QStringLiteral("\t  // Step to the next slot.\t  "),
        QStringLiteral("\t  tSlt = (aHsh + HASH_DELTA) mod HASH_LIMIT"),
        QStringLiteral("\t  "),
        QStringLiteral("\t  // Hand the slot back to the caller.\t  "),
        QStringLiteral("\t  return tSlt"),
        QStringLiteral("\t  "),
        QStringLiteral("\t  // Done."),
        QStringLiteral("\tEnd Function"),
    });
}

} // namespace

namespace MarkdownTemplates {

// Maps an index to its text. The numbers are a contract with the caller and are used again in
// belongsAtDocumentStart, so renumbering a case means changing both functions.
QString templateText(int index) {
    switch (index) {
    case 0:
        return head(QStringLiteral("Feature"));
    case 1:
        return head(QStringLiteral("Column"));
    case 2:
        return atAGlance();
    case 4:
        return sidebar();
    case 5:
        return codeListing();
    case 6:
        return sampleFile();
    // Index 3 has no case and ends up here together with negative and too large values. The result
    // is a null string, for which isEmpty() is true.
    default:
        return QString();
    }
}

// True for the two title heads, indexes 0 and 1 of templateText. The fact box, index 2, is not
// included, although it follows the head in the sample article.
bool belongsAtDocumentStart(int index) {
    return index == 0 || index == 1;
}

// Without a leading "!" this is Markdown's link form, the same one the sample article uses in its
// list of graphics. No carriage return is added, so the reference can go into an existing line.
QString figureGraphic() {
    return QStringLiteral("[Figure X: CAPTION GOES HERE](graphics/figure1.jpg)");
}

// The leading "!" makes this an image in Markdown, shown in place, where the figure reference
// gives a link. The bracketed word is the alternative text.
QString inlineGraphic() {
    return QStringLiteral("![graphic](graphics/figure1.jpg)");
}

} // namespace MarkdownTemplates
