// The document window's authoring commands: marks and line prefixes, the list marker, templates and
// references, the table commands, the paste conversion, the Tab key and the headings pop-up, each replacing
// the text as one undo step that undo and redo replay exactly.

#include "WindowTestSupport.h"

#include "dialogs/TableWindow.h"
#include "editor/MarkdownCommands.h"
#include "editor/MarkdownTemplates.h"
#include "engine/undo/FTCUndoManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

using namespace window_test;

namespace {

// Drives the authoring commands against a window opened by the constructor. A test calls load()
// for the text, caret() or select() for the place, runs a command through commands(), the menu or
// the editor, and then compares text, selection, caret and undo name. Since load() empties the
// history, whatever step is found afterwards comes from what the test did after loading.
// Paragraphs and offsets count from 0, and paragraphs in the expected texts are separated by a
// carriage return.
class Authoring : public WindowTest {
protected:
    Authoring() { window = app->NewDocument(); }

    MarkdownCommands& commands() { return *window->commands; }
    FTDocument& document() { return doc(window); }
    FTCUndoManager& undo() { return *window->ftcArea->getUndoManager(); }

    // The text through the editor, with an empty history and the caret at the start.
    void load(const QString& text) {
        // The history is emptied after the text is set, not before, so that isUndoable() is false
        // until the command under test records something. Tests that expect no step at all depend
        // on this order.
        window->setDocumentText(text);
        undo().clear();
    }

public:
    // Public, unlike the other helpers, because the table of situations calls it through a plain
    // Authoring reference: the test bodies are classes derived from the fixture, and C++ refuses
    // them protected members through a reference to the base. The selection is dropped before the
    // caret moves, and the undo manager is then told the new position, so its next insertion
    // starts from there and not from where the last one ended.
    void caret(int paragraph, int offset) {
        document().deselectAll();
        document().setInsertionPoint(paragraph, offset, true);
        undo().startNewInsertion(document().getInsertionOffset());
    }
    // Selects from offset o0 of paragraph p0 up to offset o1 of paragraph p1. The undo manager is
    // handed the insertion offset the selection leaves, read after the selection is made, just as
    // caret() does after placing the caret.
    void select(int p0, int o0, int p1, int o1) {
        document().selectSegment(p0, o0, p1, o1);
        undo().startNewInsertion(document().getInsertionOffset());
    }

protected:
    QString text() { return document().getText(); }
    // Gives a null string when nothing is selected, which compares equal to an empty one.
    // Otherwise the two offsets are made on the document first and getSelectionRange() fills them
    // in.
    QString selectedText() {
        if (!document().isSelected())
            return QString();
        FTInsertionOffset start(&document());
        FTInsertionOffset end(&document());
        document().getSelectionRange(start, end);
        return document().getText(start, end);
    }
    FTInsertionOffset caretPosition() { return document().getInsertionOffset(); }

    // Set by the constructor, so it is valid in every test body. The fixture itself does not
    // delete it.
    docWindow* window = nullptr;
};

// ---- The line transformation ----

TEST(PrefixedLines, AddsAndRemovesPrefixesLineByLine) {
    // Adding puts the prefix before each line, empty ones too: "a\r\rb" with a tab gives three
    // tabs. Removing takes one level at a time, so "### Title" becomes "## Title", but the blanks
    // behind the last mark go with it, as in "#  Title". For a tab prefix four leading blanks
    // count as one level, blanks inside the line stay, and a line without the prefix is returned
    // as it is. Numbers do not count up: each line gets "1. ".
    const struct {
        const char* prefix;
        bool remove;
        const char* text;
        const char* expected;
    } cases[] = {
        {"#", false, "Title", "#Title"},
        {"#", false, "## Title", "### Title"},
        {"#", true, "### Title", "## Title"},
        {"#", true, "# Title", "Title"},
        {"#", true, "#  Title", "Title"},
        {"#", true, "Title", "Title"},
        {"> ", false, "> text", "> > text"},
        {"> ", true, "> > a", "> a"},
        {"> ", true, ">text", "text"},
        {"> ", true, "no quote", "no quote"},
        {"\t", false, "a\r\rb", "\ta\r\t\r\tb"},
        {"\t", true, "\t  x", "x"},
        {"\t", true, "    x", "x"},
        {"\t", true, "\t\tx", "\tx"},
        {"\t", true, "x  y", "x  y"},
        {"1. ", false, "one\rtwo\rthree", "1. one\r1. two\r1. three"},
        {"* ", false, "* item", "* * item"},
    };
    // The trace carries the input text, so a failure tells which row of the table it belongs to.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            MarkdownCommands::prefixedLines(QString::fromUtf8(c.prefix), QString::fromUtf8(c.text), c.remove),
            QString::fromUtf8(c.expected));
    }
}

// Five leading blanks make two tabs and leave one blank over. Conversion stops at the first other
// character, so pairs inside a line stay, and so do blanks behind a leading tab. Line feeds,
// carriage returns and the pair of both all come out as one carriage return, and a line break at
// the end of the text is kept.
TEST(PastedText, LeadingPairsOfBlanksBecomeTabsWhateverTheLineEnds) {
    const struct {
        const char* pasted;
        const char* expected;
    } cases[] = {
        {"    code", "\t\tcode"},
        {"     code", "\t\t code"},
        {"   x", "\t x"},
        {"a  b    c", "a  b    c"},
        {"\t  x", "\t  x"},
        {"  one\n  two\n  three", "\tone\r\ttwo\r\tthree"},
        {"  one\r\n  two\r\n", "\tone\r\ttwo\r"},
        {"  one\r  two", "\tone\r\ttwo"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        EXPECT_EQ(MarkdownCommands::convertPastedText(QString::fromUtf8(c.pasted)),
                  QString::fromUtf8(c.expected));
    }
}

// The name depends on the opening mark alone. A mark without a name of its own, here "~~", falls
// back to "Typing".
TEST(MarkUndoNames, FollowTheOpeningMark) {
    EXPECT_EQ(MarkdownCommands::markUndoName(QStringLiteral("_")), QStringLiteral("Mark as Italic"));
    EXPECT_EQ(MarkdownCommands::markUndoName(QStringLiteral("**")), QStringLiteral("Mark as Bold"));
    EXPECT_EQ(MarkdownCommands::markUndoName(QStringLiteral("`")), QStringLiteral("Mark as Code"));
    EXPECT_EQ(MarkdownCommands::markUndoName(QStringLiteral("<!-- ")), QStringLiteral("Mark as Comment"));
    EXPECT_EQ(MarkdownCommands::markUndoName(QStringLiteral("~~")), QStringLiteral("Typing"));
}

// ---- Exact undo and redo over every command ----

// Where two engine XML texts part, with some context, for a readable failure.
// Runs that name the default white background are runs without a background: colouring writes either.
// With `laidTabStops`, the tab stops composition lays in a paragraph that holds a tab are left out too: an
// emptied lone paragraph has no content a step could hold them in.
std::string difference(QString actual, QString expected, bool laidTabStops = false) {
    // Static, so the pattern is compiled once although the function runs several times for each
    // command and situation.
    static const QRegularExpression tabStops(QStringLiteral(" ts=\"[^\"]*\""));
    for (QString* xml : {&actual, &expected}) {
        // Both texts are stripped alike before they are compared, so a background named on one
        // side and left out on the other is no difference.
        xml->remove(QStringLiteral(" bc=\"255 255 255\" bcd=\"true\""));
        if (laidTabStops)
            xml->remove(tabStops);
    }
    // An empty result means equal. Callers compare the result with "", so a failing expectation
    // prints the excerpt below and not two whole documents.
    if (actual == expected)
        return std::string();
    // Stops at the first differing character, or at the end of the shorter text when one is the
    // beginning of the other.
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at))
        ++at;
    // Up to 120 characters before the difference are shown, held at 0 near the start: a difference
    // at 50 gives an excerpt from 0, one at 500 from 380. mid() cuts the 300 characters short at
    // the end of the text, so no further check is needed.
    const qsizetype from = std::max<qsizetype>(at - 120, 0);
    return ("actual ..." + actual.mid(from, 300) + "\nexpected ..." + expected.mid(from, 300)).toStdString();
}

TEST_F(Authoring, EveryCommandUndoesAndRedoesToTheExactDocument) {
    // Holds something for each kind of command to work on: headings with and without a blank after
    // the mark, a doubly quoted line, one indented by a tab and one by blanks, and two rows of
    // tabbed cells.
    const QString article = QStringLiteral("# Head\r> > quoted words\r\tsome words here\r    blanks\r"
                                           "a\tb\tc\rlonger cell\td\r##Last");
    // Set once for all rounds, as the Paste entry reads the clipboard each time. Its leading
    // blanks and line breaks make the paste go through the conversion and split a paragraph.
    QGuiApplication::clipboard()->setText(QStringLiteral("  pasted\n    two\nthree"));
    using Command = std::function<void(MarkdownCommands&)>;
    // Format commands go by their menu names through runFormatCommand(), the rest by direct calls.
    // Paste ignores the commands object it is handed and captures the fixture, because it has to
    // go through the editor's paste action.
    const struct {
        const char* name;
        Command run;
    } commandList[] = {
        {"Italic", [](MarkdownCommands& c) { c.runFormatCommand(QStringLiteral("FormatItalic")); }},
        {"Bold", [](MarkdownCommands& c) { c.runFormatCommand(QStringLiteral("FormatBold")); }},
        {"Code", [](MarkdownCommands& c) { c.runFormatCommand(QStringLiteral("FormatCodeinline")); }},
        {"Comment", [](MarkdownCommands& c) { c.FormatComment(); }},
        {"Bullet", [](MarkdownCommands& c) { c.FormatBullet(); }},
        {"Numbered", [](MarkdownCommands& c) { c.FormatNumberedBullet(); }},
        {"Decrease Subhead",
         [](MarkdownCommands& c) { c.runFormatCommand(QStringLiteral("FormatDecreaseSubhead")); }},
        {"Increase Subhead",
         [](MarkdownCommands& c) { c.runFormatCommand(QStringLiteral("FormatIncreaseSubhead")); }},
        {"Decrease Indent",
         [](MarkdownCommands& c) { c.runFormatCommand(QStringLiteral("FormatDecreaseIndent")); }},
        {"Increase Indent",
         [](MarkdownCommands& c) { c.runFormatCommand(QStringLiteral("FormatIncreaseIndent")); }},
        {"Decrease Quote",
         [](MarkdownCommands& c) { c.runFormatCommand(QStringLiteral("FormatDecreaseQuoteLevel")); }},
        {"Increase Quote",
         [](MarkdownCommands& c) { c.runFormatCommand(QStringLiteral("FormatIncreaseQuoteLevel")); }},
        {"Feature Head", [](MarkdownCommands& c) { c.TemplatesItem(0); }},
        {"Column Head", [](MarkdownCommands& c) { c.TemplatesItem(1); }},
        {"At a Glance", [](MarkdownCommands& c) { c.TemplatesItem(2); }},
        {"Sidebar", [](MarkdownCommands& c) { c.TemplatesItem(4); }},
        {"Code Listing", [](MarkdownCommands& c) { c.TemplatesItem(5); }},
        {"Sample File", [](MarkdownCommands& c) { c.TemplatesItem(6); }},
        {"Figure", [](MarkdownCommands& c) { c.InsertFigureGraphic(); }},
        {"Inline Graphic", [](MarkdownCommands& c) { c.InsertInlineGraphic(); }},
        {"Convert Table", [](MarkdownCommands& c) { c.InsertConvertTabbedTable(); }},
        {"Paste", [this](MarkdownCommands&) { window->ftcArea->editPasteAction(); }},
        {"Tab", [](MarkdownCommands& c) { c.KeyDown(QStringLiteral("\t")); }},
    };
    // The selection runs from inside the quoted paragraph 1 to behind "b" in the tabbed row of
    // paragraph 4, so it begins and ends in the middle of paragraphs. The caret at offset 7 of
    // paragraph 2 stands behind the "w" of "words". The flag chooses between the article and an
    // empty text, and a third of the checks below depends on it.
    const struct {
        const char* name;
        bool empty;
        std::function<void(Authoring&)> place;
    } situations[] = {
        {"selection", false, [](Authoring& t) { t.select(1, 4, 4, 3); }},
        {"caret in a word", false, [](Authoring& t) { t.caret(2, 7); }},
        {"caret at the start", false, [](Authoring& t) { t.caret(0, 0); }},
        {"empty document", true, [](Authoring& t) { t.caret(0, 0); }},
    };
    // Every command runs in every situation, and each round loads the text afresh, so no command
    // sees what the one before it left behind.
    for (const auto& situation : situations) {
        for (const auto& command : commandList) {
            SCOPED_TRACE(std::string(situation.name) + " / " + command.name);
            load(situation.empty ? QString() : article);
            // Loading colours runs with a background that recolouring leaves out; start from the recoloured
            // form, which is what every replay gives back.
            document().markAllParagraphsDirty();
            // Has to come before the XML is taken below: the paragraphs marked dirty are
            // recoloured here, and the "before" text must be in that form for the undo to match
            // it.
            window->ftcArea->update(true, true);
            situation.place(*this);
            const QString before = document().getXML();
            command.run(commands());
            const QString after = document().getXML();
            // Commands that have nothing to do here (a mark without a selection, a head away from the start)
            // leave no step either; a prefix removal that finds nothing records one all the same.
            if (!undo().isUndoable()) {
                // With no step recorded there is nothing to undo, so the command must have left
                // the document as it was. A change made without a step would show up here.
                EXPECT_EQ(difference(after, before), "");
                continue;
            }
            // Undo, redo and undo again: the second undo shows that the redo left the history as
            // usable as the command did. A single undo each time also proves that the command
            // recorded one step, since a remainder would differ from "before".
            window->ftcArea->_EditUndo_Action();
            // Tab stops are left out of the comparison for the empty document alone. Elsewhere
            // they must come back exactly.
            EXPECT_EQ(difference(document().getXML(), before, situation.empty), "");
            window->ftcArea->_EditRedo_Action();
            EXPECT_EQ(difference(document().getXML(), after), "");
            window->ftcArea->_EditUndo_Action();
            EXPECT_EQ(difference(document().getXML(), before, situation.empty), "");
        }
    }
}

// ---- Marks ----

TEST_F(Authoring, MarksWrapTheSelectionAndNameTheirStep) {
    load(QStringLiteral("say abc now"));
    // Offsets 4 to 7 are "abc". The caret ends behind the closing mark: 4, plus 2 for the opening
    // mark, 3 for the word and 2 for the closing one, is 11.
    select(0, 4, 0, 7);
    commands().runFormatCommand(QStringLiteral("FormatBold"));
    EXPECT_EQ(text(), QStringLiteral("say **abc** now"));
    EXPECT_FALSE(document().isSelected());
    EXPECT_EQ(caretPosition(), document().newInsertionOffset(0, 11));
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Mark as Bold"));

    // Over two paragraphs: the marks go around the whole selection, the paragraph end stays.
    load(QStringLiteral("one two\rthree four\rafter"));
    // The selection is "two", the paragraph end and "three". One pair of marks encloses it, not
    // one pair for each paragraph.
    select(0, 4, 1, 5);
    commands().runFormatCommand(QStringLiteral("FormatItalic"));
    EXPECT_EQ(text(), QStringLiteral("one _two\rthree_ four\rafter"));
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Mark as Italic"));
    window->ftcArea->_EditUndo_Action();
    EXPECT_EQ(text(), QStringLiteral("one two\rthree four\rafter"));

    load(QStringLiteral("a note here"));
    // Selects "note". The comment marks bring their own blanks, so the word stands apart from them
    // without any in the selection.
    select(0, 2, 0, 6);
    commands().FormatComment();
    EXPECT_EQ(text(), QStringLiteral("a <!-- note --> here"));
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Mark as Comment"));

    // Without a selection the comment is a placeholder at the caret, recorded like the others.
    load(QStringLiteral("ab"));
    caret(0, 1);
    commands().FormatComment();
    EXPECT_EQ(text(), QStringLiteral("a<!-- comment -->b"));
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Mark as Comment"));

    // Code without a selection does nothing.
    load(QStringLiteral("ab"));
    caret(0, 1);
    commands().runFormatCommand(QStringLiteral("FormatCodeinline"));
    EXPECT_EQ(text(), QStringLiteral("ab"));
}

// ---- Prefixes on blocks ----

TEST_F(Authoring, PrefixesChangeWholeParagraphsAndLeaveThemSelected) {
    load(QStringLiteral("first\rsecond para\rthird"));
    // No selection is needed: the caret's paragraph is the block, wherever in it the caret stands.
    // Afterwards the whole paragraph is selected, with its new prefix but without its end.
    caret(1, 4);
    commands().runFormatCommand(QStringLiteral("FormatIncreaseIndent"));
    EXPECT_EQ(text(), QStringLiteral("first\r\tsecond para\rthird"));
    EXPECT_EQ(selectedText(), QStringLiteral("\tsecond para"));
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Indent"));

    // A selection over parts of three paragraphs, an empty one among them, quotes all of them whole.
    load(QStringLiteral("one\r\rthree\rfour"));
    // Begins behind "on" and ends behind the "t" of "three", yet the prefix goes to the line
    // starts and the new selection covers all three paragraphs entirely.
    select(0, 2, 2, 1);
    commands().runFormatCommand(QStringLiteral("FormatIncreaseQuoteLevel"));
    EXPECT_EQ(text(), QStringLiteral("> one\r> \r> three\rfour"));
    EXPECT_EQ(selectedText(), QStringLiteral("> one\r> \r> three"));

    // A selection that ends at the start of a paragraph takes that paragraph in.
    load(QStringLiteral("one\rtwo\rthree"));
    // What is selected is "ne" and the paragraph end, no character of "two", and still "two" is
    // indented.
    select(0, 1, 1, 0);
    commands().runFormatCommand(QStringLiteral("FormatIncreaseIndent"));
    EXPECT_EQ(text(), QStringLiteral("\tone\r\ttwo\rthree"));

    // A removal that finds nothing still records its step.
    load(QStringLiteral("plain"));
    caret(0, 2);
    commands().runFormatCommand(QStringLiteral("FormatDecreaseQuoteLevel"));
    EXPECT_EQ(text(), QStringLiteral("plain"));
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Decrease Quote Level"));

    load(QStringLiteral("\t  tab and blanks\r    four blanks\r\t\ttwo tabs"));
    // One command over three forms of indent: the tab goes with the two blanks behind it, the four
    // blanks go together, and of two tabs one stays.
    select(0, 0, 2, 3);
    commands().runFormatCommand(QStringLiteral("FormatDecreaseIndent"));
    EXPECT_EQ(text(), QStringLiteral("tab and blanks\rfour blanks\r\ttwo tabs"));
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Unindent"));

    load(QStringLiteral("#  Title"));
    commands().runFormatCommand(QStringLiteral("FormatDecreaseSubhead"));
    EXPECT_EQ(text(), QStringLiteral("Title"));
}

TEST_F(Authoring, TabIndentsTheBlockAndUndoTakesTheTabAway) {
    load(QStringLiteral("alpha beta\rgamma"));
    caret(0, 5);
    // The result says whether the key was handled. The tab is, and indents the block in place of
    // being typed at the caret; the letter is not, and the text below shows that raising it put
    // nothing in.
    EXPECT_TRUE(window->ftcArea->raiseKeyDown(QStringLiteral("\t")));
    EXPECT_FALSE(window->ftcArea->raiseKeyDown(QStringLiteral("a")));
    EXPECT_EQ(text(), QStringLiteral("\talpha beta\rgamma"));
    EXPECT_EQ(selectedText(), QStringLiteral("\talpha beta"));
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Indent"));
    window->ftcArea->_EditUndo_Action();
    EXPECT_EQ(text(), QStringLiteral("alpha beta\rgamma"));

    // The first tab leaves both paragraphs selected, which is why the second indents the same two
    // again and does not replace the selection.
    select(0, 2, 1, 2);
    window->ftcArea->raiseKeyDown(QStringLiteral("\t"));
    window->ftcArea->raiseKeyDown(QStringLiteral("\t"));
    EXPECT_EQ(text(), QStringLiteral("\t\talpha beta\r\t\tgamma"));
}

TEST_F(Authoring, AListMarkerGoesToTheLineStartAndTheCaretKeepsItsCharacter) {
    load(QStringLiteral("some words"));
    // The caret stands before "words". The marker is three characters long and goes to the line
    // start, so the caret moves from 5 to 8 to stay before the same letter.
    caret(0, 5);
    commands().FormatNumberedBullet();
    EXPECT_EQ(text(), QStringLiteral("1. some words"));
    EXPECT_EQ(caretPosition(), document().newInsertionOffset(0, 8));
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Insert Numbered List"));

    // Typing after the marker and undoing both steps works on the right places.
    window->ftcArea->getUndoManager()->saveTyping(QStringLiteral("X"), caretPosition());
    // Inserted after the step is recorded, because saveTyping() is given the caret's position and
    // the insertion moves the caret. The first undo then takes away the "X" and the second the
    // marker.
    document().insertString(QStringLiteral("X"), nullptr);
    window->ftcArea->_EditUndo_Action();
    EXPECT_EQ(text(), QStringLiteral("1. some words"));
    window->ftcArea->_EditUndo_Action();
    EXPECT_EQ(text(), QStringLiteral("some words"));

    load(QStringLiteral("one\rtwo\rthree"));
    // Over several paragraphs each one gets the marker, including the first and last, which are
    // selected in part.
    select(0, 1, 2, 2);
    commands().FormatNumberedBullet();
    EXPECT_EQ(text(), QStringLiteral("1. one\r1. two\r1. three"));
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Insert Numbered List"));
}

// ---- Templates and references ----

TEST_F(Authoring, TheSampleFileIsACompleteArticle) {
    const QString sample = MarkdownTemplates::templateText(6);
    // The closing paragraph end is required here and chopped off before the split, as it would
    // otherwise give an empty 105th line.
    ASSERT_TRUE(sample.endsWith(QLatin1Char('\r')));
    const QStringList lines = sample.chopped(1).split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 104);
    // Line numbers count from 1, so the lookup takes one off.
    const struct {
        int line;
        const char* text;
    } fixed[] = {
        {1, "Feature: Short Title Here"},
        {3, "by Tobin Quell"},
        {4, ""},
        {5, "At a Glance"},
        {6, "KVX#: 00000"},
        {10, "Platform(s) Supported: Mac OS X, Windows, Linux"},
        {16, "#This is a sample subhead"},
        {37, "<table>"},
        {38, "Platform\tLine Ending"},
        {41, "Windows\tchr(13) + chr(10)"},
        {42, "</table>"},
        {53, "\ttLnk = new hLink(tDat)"},
        {58, "###Recommended References"},
        {62, ""},
        {64, ""},
        {65, "> #Sidebar: Lorem ipsum for First Sidebar"},
        {68, ">\tN! = 1 * 2 * 3 *...* (N - 1) * N"},
        {73, "#Graphics:"},
        {75, "[Figure 1: A hash table.](graphics/fig01.jpg)"},
        {83, "[Figure 5: The load factor.](graphics/fig05.jpg)"},
        {87, "###Code Listing 1: Implementing a linear probing scheme."},
        {104, "\tEnd Function"},
    };
    for (const auto& entry : fixed) {
        SCOPED_TRACE(entry.line);
        EXPECT_EQ(lines.at(entry.line - 1), QString::fromUtf8(entry.text));
    }
    EXPECT_TRUE(lines.at(8).endsWith(QLatin1Char('+')));
    // The lines after the listing's caption, down to the last one, are all indented by a tab.
    for (int line = 88; line <= 104; ++line)
        EXPECT_TRUE(lines.at(line - 1).startsWith(QLatin1Char('\t'))) << line;

    // Inserted into an empty document it is the whole text, and its headings are the article's eight.
    load(QString());
    commands().TemplatesItem(6);
    EXPECT_EQ(text(), sample);
    QStringList headings;
    for (const MarkdownCommands::Heading& heading : MarkdownCommands::headings(document()))
        headings << heading.text;
    EXPECT_EQ(headings, (QStringList{lines.at(15), lines.at(20), lines.at(25), lines.at(54), lines.at(57),
                                     lines.at(64), lines.at(72), lines.at(86)}));
}

TEST_F(Authoring, HeadsOpenTheDocumentOnly) {
    load(QStringLiteral("Existing first line"));
    // Away from the start of the document the head template leaves the text alone, even when it is
    // called directly and not through its menu item, which the enabling pass turns off as well.
    caret(0, 3);
    commands().TemplatesItem(0);
    EXPECT_EQ(text(), QStringLiteral("Existing first line"));
    app->runEnablingPass();
    EXPECT_FALSE(app->menus().item(QStringLiteral("TemplatesItem"), 1)->isEnabled());

    caret(0, 0);
    // The pass has to run again after the caret moved, since the item keeps the state the last
    // pass gave it.
    app->runEnablingPass();
    EXPECT_TRUE(app->menus().item(QStringLiteral("TemplatesItem"), 1)->isEnabled());
    commands().TemplatesItem(1);
    EXPECT_EQ(text(), QStringLiteral("Column: MAIN TITLE HERE\rSECONDARY TITLE HERE\rby YOUR NAME\r\r"
                                     "Existing first line"));
}

TEST_F(Authoring, InsertionsGoInPlaceOfTheSelectionOrOnLinesOfTheirOwn) {
    load(QString());
    // The template fills nine paragraphs, the last of them empty, and ends with a paragraph end.
    // That makes a tenth, where the caret waits for the text to follow.
    commands().TemplatesItem(2);
    EXPECT_EQ(document().getParagraphCount(), 10);
    EXPECT_EQ(document().getParagraph(0)->getText(false), QStringLiteral("At a Glance"));
    EXPECT_EQ(document().getParagraph(8)->getText(false), QString());
    EXPECT_EQ(caretPosition(), document().newInsertionOffset(9, 0));

    load(QStringLiteral("beforeafter"));
    // In the middle of a line the sidebar first breaks the line, so that it starts on one of its
    // own, and leaves an empty paragraph between itself and "after".
    caret(0, 6);
    commands().TemplatesItem(4);
    EXPECT_EQ(text(), QStringLiteral("before\r> #Sidebar: Title Goes Here\r> This is some sidebar text.\r"
                                     "> This is some more sidebar text.\r\rafter"));

    load(QStringLiteral("see word here"));
    // Replaces "word" within its line: a figure, unlike the sidebar, adds no line breaks around
    // itself.
    select(0, 4, 0, 8);
    commands().InsertFigureGraphic();
    EXPECT_EQ(text(), QStringLiteral("see [Figure X: CAPTION GOES HERE](graphics/figure1.jpg) here"));
    EXPECT_FALSE(document().isSelected());
}

TEST_F(Authoring, TableCommandInsertsWhatTheBuilderHandsBack) {
    // The builder is a shared instance, so its fields are set here before the command opens it.
    // They still hold these values when the second half of the test runs.
    TableWindow* builder = TableWindow::instance();
    builder->columnsField()->setText(QStringLiteral("3"));
    builder->rowsField()->setText(QStringLiteral("4"));
    builder->useSpacesBox()->setChecked(false);
    load(QStringLiteral("xy"));
    caret(0, 1);
    // Queued before the command is called, because InsertTable() comes back with the builder's
    // answer: the click has to happen while the call is still running. Naming the builder as
    // context ties the timer to its lifetime.
    QTimer::singleShot(0, builder, [builder] { builder->insertButton()->click(); });
    commands().InsertTable();
    EXPECT_EQ(text(), QStringLiteral(
                          "x\r<table>\rRow Numero 1\tColumn 2\tColumn 3\rRow Numero 2\tColumn 2\tColumn 3\r"
                          "Row Numero 3\tColumn 2\tColumn 3\rRow Numero 4\tColumn 2\tColumn 3\r"
                          "</table>\ry"));
    // The builder's text is passed on in app->result. The arguments are columns, then rows, then
    // whether to use spaces; the first of the three columns holds the row's label.
    EXPECT_EQ(app->result, TableWindow::buildTable(3, 4, false));

    // Cancelling and closing the builder must come to the same: the text untouched, no step
    // recorded, and the result emptied of the table that the insertion above left in it.
    for (const bool closeBox : {false, true}) {
        load(QStringLiteral("xy"));
        QTimer::singleShot(0, builder, [builder, closeBox] {
            if (closeBox)
                builder->close();
            else
                builder->cancelButton()->click();
        });
        commands().InsertTable();
        EXPECT_EQ(text(), QStringLiteral("xy"));
        EXPECT_EQ(app->result, QString());
        EXPECT_FALSE(undo().isUndoable());
    }
}

TEST_F(Authoring, ConvertTabbedTableAlignsTheWholeParagraphs) {
    load(QStringLiteral("intro\r<table>\ra\tbb\rcell\t\r</table>\routro"));
    // Starts and ends inside the marker lines, yet all four paragraphs are converted. The widest
    // first cell is "</table>" with 8 characters, and three blanks follow it, so the second column
    // starts at 11: "a" gets 10 blanks and "cell" gets 7. The empty cell behind the last tab is
    // filled with a comment.
    select(1, 2, 4, 1);
    commands().InsertConvertTabbedTable();
    // The marker lines are one-cell rows, and the widest of the first column.
    EXPECT_EQ(text(),
              QStringLiteral("intro\r<table>\ra          bb\rcell       <!--empty-->\r</table>\routro"));

    // Inside one row: only that paragraph.
    load(QStringLiteral("x\ta\rlonger\tb"));
    // The column is as wide as "x" alone plus three blanks. "longer" in the next paragraph does
    // not count, as that row is not part of the block.
    select(0, 0, 0, 1);
    commands().InsertConvertTabbedTable();
    EXPECT_EQ(text(), QStringLiteral("x   a\rlonger\tb"));
}

// ---- Paste ----

TEST_F(Authoring, APasteIsConvertedAndOneUndoTakesItAway) {
    load(QStringLiteral("start end"));
    // The same three lines with each kind of line end. All must give the same text: four blanks
    // become two tabs, two become one, and "c" runs on into "end".
    for (const char* pasted : {"    a\n  b\nc", "    a\r\n  b\r\nc", "    a\r  b\rc"}) {
        SCOPED_TRACE(pasted);
        load(QStringLiteral("start end"));
        caret(0, 6);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(pasted));
        window->ftcArea->_EditPaste_Action();
        EXPECT_EQ(text(), QStringLiteral("start \t\ta\r\tb\rcend"));
        EXPECT_EQ(undo().getUndoName(), QStringLiteral("Paste"));
        window->ftcArea->_EditUndo_Action();
        EXPECT_EQ(text(), QStringLiteral("start end"));
        // The history was emptied by load(), so nothing left to undo means the paste was a single
        // step.
        EXPECT_FALSE(undo().isUndoable());
    }

    // No text on the clipboard: the editor pastes in its own way.
    QGuiApplication::clipboard()->clear();
    // False tells the editor that the paste was not handled here.
    EXPECT_FALSE(window->ftcArea->raisePasteAction());
}

// A paste as an author makes it in a window of a file: through the Edit menu, its shortcut or the editor's
// own handler, into text whose paragraphs the paste splits. It is one step: one undo gives back the file
// as it was and one redo the pasted one, however often the author goes back and forth.
class WindowPaste : public WindowTest {};

TEST_F(WindowPaste, IsOneStepThatUndoAndRedoReplayIntoTheSavedFile) {
    // The caret stands behind "alp", so the first pasted line joins the text before it and the
    // last one the rest, "ha beta". Both are spelled out as bytes, because the saved file is
    // compared and not just the text in the window.
    const QByteArray original = "alpha beta\ngamma\ndelta\nepsilon";
    const QByteArray pasted = "alpone\ntwo\nthreeha beta\ngamma\ndelta\nepsilon";
    const struct {
        const char* name;
        std::function<void(docWindow*)> paste;
    } roads[] = {
        {"the Edit menu",
         [this](docWindow*) {
             // Brings the Paste item's state up to date first: triggering a disabled action does
             // nothing.
             app->runEnablingPass();
             app->menus().item(QStringLiteral("EditPaste"))->trigger();
         }},
        {"Ctrl+V", [](docWindow* w) { QTest::keyClick(w->ftcArea, Qt::Key_V, Qt::ControlModifier); }},
        {"the editor's handler", [](docWindow* w) { w->ftcArea->_EditPaste_Action(); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        docWindow* window = openFile(QStringLiteral("doc.md"), original);
        window->show();
        window->activateWindow();
        window->ftcArea->setFocus();
        // Lets the activation and focus events arrive before the focus is checked. The menu and
        // the shortcut need a focused editor, so without one the test is skipped and not failed.
        QCoreApplication::processEvents();
        if (QApplication::focusWidget() != window->ftcArea)
            GTEST_SKIP() << "this platform gives no keyboard focus";
        FTDocument& document = doc(window);
        FTCUndoManager& undo = *window->ftcArea->getUndoManager();
        // Loading colours runs with a background that recolouring leaves out; start from the recoloured form,
        // which is what every replay gives back.
        document.markAllParagraphsDirty();
        window->ftcArea->update(true, true);
        // Placed after the recolouring and before the XML is taken, so that the text compared
        // after each undo is the one the paste started from.
        document.setInsertionPoint(0, 3, true);
        undo.startNewInsertion(document.getInsertionOffset());
        const QString before = document.getXML();
        QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo\nthree"));

        road.paste(window);
        EXPECT_EQ(paragraphs(window),
                  (QStringList{"alpone", "two", "threeha beta", "gamma", "delta", "epsilon"}));
        const QString after = document.getXML();
        // Twice round, saving after each move, shows that undo and redo wear nothing away and that
        // the file follows the document both ways.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(chooseWhileEnabled("EditUndo"), 1);
            EXPECT_EQ(difference(document.getXML(), before), "");
            ASSERT_TRUE(window->FileSave());
            EXPECT_EQ(bytesOf(window->theFile), original);

            EXPECT_EQ(chooseWhileEnabled("EditRedo"), 1);
            EXPECT_EQ(difference(document.getXML(), after), "");
            ASSERT_TRUE(window->FileSave());
            EXPECT_EQ(bytesOf(window->theFile), pasted);
        }
        // The window is closed and its deletion carried out before the next road opens the file
        // again with its original content.
        window->close();
        flushDeletions();
    }
}

// Text dragged in from another program is one step as well: the window leaves drops to its editor, which
// records each.
TEST_F(WindowPaste, ADropIsOneStepToo) {
    const QByteArray original = "alpha beta\ngamma";
    docWindow* window = openFile(QStringLiteral("doc.md"), original);
    window->show();
    FTDocument& document = doc(window);
    FTCUndoManager& undo = *window->ftcArea->getUndoManager();
    document.markAllParagraphsDirty();
    window->ftcArea->update(true, true);
    const QString before = document.getXML();

    QMimeData data;
    data.setText(QStringLiteral("one\ntwo"));
    // Within the first line of the text.
    const QPoint point = window->ftcArea->displayToWidget(QPoint(30, 10)).toPoint();
    // The enter event goes ahead of the drop, in the order Qt delivers them in a real drag.
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->ftcArea, &enter);
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->ftcArea, &drop);
    // Two dropped lines add one paragraph to the two of the file, wherever in the first line they
    // land.
    ASSERT_EQ(document.getParagraphCount(), 3);
    ASSERT_TRUE(window->FileSave());
    // Taken from the saved file and not spelled out, since the character under the drop point
    // depends on the width of the glyphs.
    const QByteArray dropped = bytesOf(window->theFile);
    const QString after = document.getXML();

    window->ftcArea->_EditUndo_Action();
    // One undo has emptied the history, so the drop was one step. The redo below is checked in the
    // same way.
    EXPECT_FALSE(undo.isUndoable());
    EXPECT_EQ(difference(document.getXML(), before), "");
    ASSERT_TRUE(window->FileSave());
    EXPECT_EQ(bytesOf(window->theFile), original);
    window->ftcArea->_EditRedo_Action();
    EXPECT_FALSE(undo.isRedoable());
    EXPECT_EQ(difference(document.getXML(), after), "");
    ASSERT_TRUE(window->FileSave());
    EXPECT_EQ(bytesOf(window->theFile), dropped);
}

// A drop that puts nothing into the text (a file the editor does not insert, a picture where text alone goes)
// leaves the window as it was: no mark, no question at close, and its empty step, undone or redone, neither.
TEST_F(WindowPaste, ADropThatInsertsNothingLeavesTheWindowUnchanged) {
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Gives the path of an empty file, which saving the picture then fills.
    const QString picture = makeDocument(QStringLiteral("red.png"), {});
    ASSERT_TRUE(red.save(picture));
    const QString article = makeDocument(QStringLiteral("other.md"), "# another article\n");
    const QString empty = makeDocument(QStringLiteral("empty.txt"), {});
    // The entries capture the paths and the picture by reference, which holds because they are
    // called within this test.
    const struct {
        const char* name;
        std::function<void(QMimeData&)> fill;
    } drops[] = {
        {"a Markdown file", [&](QMimeData& data) { data.setUrls({QUrl::fromLocalFile(article)}); }},
        {"a picture file", [&](QMimeData& data) { data.setUrls({QUrl::fromLocalFile(picture)}); }},
        {"a picture", [&](QMimeData& data) { data.setImageData(red); }},
        {"an empty text file", [&](QMimeData& data) { data.setUrls({QUrl::fromLocalFile(empty)}); }},
    };
    const QByteArray original = "alpha beta\ngamma\n";
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.name);
        docWindow* window = openFile(QStringLiteral("doc.md"), original);
        // In front with the editor focused, so that the Edit menu's Undo and Redo reach it.
        window->show();
        window->activateWindow();
        window->ftcArea->setFocus();
        QCoreApplication::processEvents();
        if (QApplication::focusWidget() != window->ftcArea)
            GTEST_SKIP() << "this platform gives no keyboard focus";
        // Copied, as the file is read once more after the window has been deleted.
        const QString file = window->theFile;
        const QStringList before = paragraphs(window);
        QMimeData data;
        drop.fill(data);
        const QPoint point = window->ftcArea->displayToWidget(QPoint(30, 10)).toPoint();
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->ftcArea, &enter);
        QDropEvent dropEvent(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->ftcArea, &dropEvent);
        // Accepted although nothing goes in. Without this check the test would also pass if the
        // drop had not reached the editor at all.
        ASSERT_TRUE(dropEvent.isAccepted());

        EXPECT_EQ(paragraphs(window), before);
        EXPECT_FALSE(window->isWindowModified());
        EXPECT_FALSE(window->contentsChanged());
        // The drop does leave a step that can be chosen, and neither undoing nor redoing it may
        // mark the window as modified.
        EXPECT_EQ(chooseWhileEnabled("EditUndo"), 1);
        EXPECT_FALSE(window->isWindowModified());
        EXPECT_EQ(chooseWhileEnabled("EditRedo"), 1);
        EXPECT_FALSE(window->isWindowModified());

        // Emptied just before closing, so that any message found afterwards was shown by the
        // close.
        answering.shown.clear();
        // Turns null when the window is deleted, which proves that the close went through and was
        // not just accepted.
        QPointer<docWindow> guard(window);
        EXPECT_TRUE(window->close());
        flushDeletions();
        EXPECT_FALSE(guard);
        EXPECT_TRUE(answering.shown.isEmpty()) << answering.shown.value(0).message.toStdString();
        EXPECT_EQ(bytesOf(file), original);
    }
}

// A menu command chosen while an input method composes works on the composition committed: what it inserts
// goes in after the composed text, which the input method's cancel then no longer takes away.
TEST_F(Authoring, AMenuCommandCommitsTheCompositionFirst) {
    window->show();
    window->activateWindow();
    window->ftcArea->setFocus();
    QCoreApplication::processEvents();
    if (QApplication::focusWidget() != window->ftcArea)
        GTEST_SKIP() << "this platform gives no keyboard focus";
    load(QStringLiteral("abc"));
    caret(0, 3);
    // Taken before the composition begins, so undoing everything has to remove the composed text
    // as well as the comment.
    const QString before = document().getXML();
    // The composed text already stands in the document while it is provisional, hence "abcxy"
    // before anything is committed.
    QInputMethodEvent preedit(QStringLiteral("xy"), {});
    QApplication::sendEvent(window->ftcArea, &preedit);
    ASSERT_EQ(text(), QStringLiteral("abcxy"));

    app->runEnablingPass();
    app->menus().item(QStringLiteral("FormatComment"))->trigger();
    // An event with neither composed nor committed text is how an input method gives up its
    // composition. Had "xy" still been provisional, this would remove it.
    QInputMethodEvent cancel;
    QApplication::sendEvent(window->ftcArea, &cancel);
    EXPECT_EQ(text(), QStringLiteral("abcxy<!-- comment -->"));

    const QString after = document().getXML();
    // Goes on until the history is empty, so the test does not depend on how many steps the
    // composition and the command make.
    while (undo().isUndoable())
        window->ftcArea->_EditUndo_Action();
    EXPECT_EQ(difference(document().getXML(), before), "");
    while (undo().isRedoable())
        window->ftcArea->_EditRedo_Action();
    EXPECT_EQ(difference(document().getXML(), after), "");
}

// ---- Headings pop-up ----

TEST_F(Authoring, HeadingsPopUpListsHeadingsAndSelectsTheChosenOne) {
    // "> item #3" is listed for the mark within it, while "> quote" and "intro" have none and are
    // left out.
    load(QStringLiteral("intro\r#One\r> item #3\r> quote\r##Two"));
    // The caller owns the menu. It is declared after the window exists and released at the end of
    // the test.
    const std::unique_ptr<QMenu> menu(commands().makeHeadingsMenu(window));
    EXPECT_EQ(menu->title(), QStringLiteral("Headings"));
    QStringList captions;
    for (const QAction* item : menu->actions())
        captions << item->text();
    // Each heading has an access key of its own, a word's first letter.
    EXPECT_EQ(captions, (QStringList{"#&One", "> &item #3", "##&Two"}));
    // The third entry is the heading in paragraph 4: entries count headings, not paragraphs, so
    // the choice has to be led back to its place in the text.
    commands().chooseHeading(menu->actions().at(2));
    EXPECT_EQ(selectedText(), QStringLiteral("##Two"));
    // No entry, as when the pop-up is dismissed, leaves the earlier selection standing.
    commands().chooseHeading(nullptr);
    EXPECT_EQ(selectedText(), QStringLiteral("##Two"));

    load(QStringLiteral("no heads\rhere"));
    const std::unique_ptr<QMenu> empty(commands().makeHeadingsMenu(window));
    ASSERT_EQ(empty->actions().size(), 1);
    EXPECT_EQ(empty->actions().at(0)->text(), QStringLiteral("&No headers in the document."));
    // The notice is an entry like the others and can be chosen, but has no heading to select.
    commands().chooseHeading(empty->actions().at(0));
    EXPECT_FALSE(document().isSelected());
}

// ---- The menu reaches the window's commands ----

TEST_F(Authoring, TheFormatAndInsertItemsRunTheirCommands) {
    load(QStringLiteral("Title"));
    // The menu belongs to the application and not to a window, so this window is brought to the
    // front for its items to act on.
    app->bringToFront(window);
    app->menus().item(QStringLiteral("FormatIncreaseSubhead"))->trigger();
    EXPECT_EQ(text(), QStringLiteral("#Title"));
    // Offset 6 is the end of "#Title", counted with the mark just added.
    caret(0, 6);
    app->menus().item(QStringLiteral("InsertInlineGraphic"))->trigger();
    EXPECT_EQ(text(), QStringLiteral("#Title![graphic](graphics/figure1.jpg)"));
    EXPECT_TRUE(window->contentsChanged());
}

} // namespace
