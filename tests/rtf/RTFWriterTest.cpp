/*
 * Compares the writer's output with exact expected documents, from an empty writer to long
 * documents streamed paragraph by paragraph. Calls go to a current context: newParagraph makes
 * one, startGroup opens a run inside it, and setters fill whichever is open. getRTF then numbers
 * fonts, colours and styles and writes head and paragraphs. writeParagraphs gives the same bytes
 * without the paragraphs being added beforehand, by running a callback that produces them. The
 * helpers content and escaped cut the expected part out of a document so that tests can leave the
 * head aside.
 */
#include "rtf/RTFWriter.h"
#include "rtf/RTFCharacterStyle.h"
#include "rtf/RTFContext.h"
#include "rtf/RTFParagraphStyle.h"

#include "RTFCheck.h"

#include <QColor>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace RTFUtilities;

namespace {

// The defaults in twips: margins of one inch, 1440, on a page of 8.5 by 11 inches, 8.5 * 1440 =
// 12240 and 11 * 1440 = 15840. These words come last in the head, which content relies on.
const QString kPage =
    QStringLiteral("\\margl1440 \\margr1440 \\margt1440 \\margb1440 \\paperw12240 \\paperh15840 ");

// The document's paragraphs: everything after the page words, less the document's closing brace.
QString content(const QString& rtf) {
    // The height is the last page word, so the paragraphs begin just after the blank that ends it.
    // The final 1 taken off the length is the document's own closing brace.
    const qsizetype at = rtf.indexOf(QStringLiteral("\\paperh"));
    const qsizetype start = rtf.indexOf(u' ', at) + 1;
    return rtf.mid(start, rtf.size() - start - 1);
}

// The text as the writer writes it: the paragraph's group without "{\pard " and its closing brace.
QString escaped(const QString& text) {
    // This works for a single paragraph, which has no \par to strip. The opening "{\pard " is 7
    // characters long; with the closing brace that makes the 8 taken off the size.
    RTFWriter writer;
    writer.newParagraph();
    writer.setText(text);
    const QString paragraph = content(writer.getRTF());
    return paragraph.mid(7, paragraph.size() - 8);
}

} // namespace

// The colour table is never empty. The bare semicolon is entry 0, the reader's automatic colour,
// black is 1, and blue, the link colour, closes the table.
TEST(RTFWriterDocument, EmptyWriter) {
    RTFWriter writer;
    EXPECT_EQ(writer.getRTF(),
              QStringLiteral("{\\rtf1 \\ansi \\deff0 {\\fonttbl }{\\colortbl ;\\red0\\green0\\blue0;"
                             "\\red0\\green0\\blue255;}") +
                  kPage + u'}');
}

TEST(RTFWriterDocument, HelveticaHello) {
    RTFWriter writer;
    writer.newParagraph();
    writer.setAlignment(RTFAlignLeft);
    writer.startGroup();
    writer.setFont(QStringLiteral("Helvetica"));
    writer.setFontSize(12);
    writer.setBold();
    writer.setText(QStringLiteral("Hello"));
    writer.endGroup();
    const QString rtf = writer.getRTF();
    EXPECT_EQ(rtf, QStringLiteral("{\\rtf1 \\ansi \\deff0 {\\fonttbl {\\f0\\fnil Helvetica;}}{\\colortbl "
                                  ";\\red0\\green0\\blue0;\\red0\\green0\\blue255;}") +
                       kPage + QStringLiteral("{\\pard \\ql {\\f0 \\fs24 \\b Hello}}}"));
    // The lookups stay meaningful after the document was written.
    EXPECT_EQ(writer.getFontNumber(QStringLiteral("HELVETICA")), QStringLiteral("\\f0"));
    // With no other colours in use, blue directly follows black and gets number 2.
    EXPECT_EQ(writer.GetHyperLinkColorNumber(), QStringLiteral("2"));
    // Asking again writes the same document.
    EXPECT_EQ(writer.getRTF(), rtf);
}

// Spaces, margins and an indent of 0 set on a paragraph leave no words, unlike a style record's
// first indent, which is written as \fi0. Line spacing 1 is written as 240, and the white shading
// is written too.
TEST(RTFWriterDocument, ExportedParagraphCarriesSpacingAndWhiteShading) {
    RTFWriter writer;
    writer.newParagraph();
    writer.setAlignment(RTFAlignLeft);
    writer.setBeforeSpace(0);
    writer.setAfterSpace(0);
    writer.setLineSpacing(1);
    writer.setLeftMargin(0);
    writer.setRightMargin(0);
    writer.setFirstIndent(0);
    writer.setParagraphBackgroundColor(QColor(255, 255, 255));
    writer.startGroup();
    writer.setFont(QStringLiteral("Helvetica"));
    writer.setFontSize(12);
    writer.setBold();
    writer.setText(QStringLiteral("Hello"));
    writer.endGroup();
    const QString rtf = writer.getRTF();
    EXPECT_TRUE(rtf.contains(QStringLiteral(
        "{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red0\\green0\\blue255;}")));
    EXPECT_EQ(content(rtf),
              QStringLiteral("{\\pard \\ql \\sl240 \\slmult1 \\cbpat2 {\\f0 \\fs24 \\b Hello}}"));
    // White was collected as colour 2, so blue, kept for the end of the table, moves on to 3.
    EXPECT_EQ(writer.GetHyperLinkColorNumber(), QStringLiteral("3"));
}

TEST(RTFWriterDocument, OnlyTheLastParagraphLacksItsMark) {
    // The run is still open when the document is requested; its group is closed in the output all
    // the same.
    RTFWriter one;
    one.newParagraph();
    one.startGroup();
    one.setText(QStringLiteral("a"));
    EXPECT_EQ(content(one.getRTF()), QStringLiteral("{\\pard {a}}"));

    RTFWriter three;
    for (const char* text : {"a", "b", "c"}) {
        three.newParagraph();
        three.startGroup();
        three.setText(QString::fromLatin1(text));
        three.endGroup();
    }
    EXPECT_EQ(content(three.getRTF()), QStringLiteral("{\\pard {a}\\par}{\\pard {b}\\par}{\\pard {c}}"));
}

TEST(RTFWriterDocument, MarginsAndPaperSize) {
    RTFWriter writer;
    // The arguments are left, right, top and bottom, in the order the words are written: 1.25 *
    // 1440 = 1800, 0.5 * 1440 = 720, and so on.
    writer.setDocumentMargins(1.25, 0.5, 1, 0.75);
    writer.setPageSize(8.5, 14);
    EXPECT_TRUE(writer.getRTF().contains(
        QStringLiteral("\\margl1800 \\margr720 \\margt1440 \\margb1080 \\paperw12240 \\paperh20160 }")));
}

TEST(RTFWriterText, EscapesByCodePoint) {
    const struct {
        QString plain;
        QString rtf;
    } cases[] = {
        {QStringLiteral("a{b}\\c"), QStringLiteral("a\\{b\\}\\\\c")},
        {QStringLiteral("\t"), QStringLiteral("\t")},
        {QString(QChar(0xE9)), QStringLiteral("\\'E9")},
        {QString(QChar(0xA0)), QStringLiteral("\\'A0")},
        {QString(QChar(0xFF)), QStringLiteral("\\'FF")},
        {QString(QChar(0x100)), QStringLiteral("\\uc0\\u256 ")},
        {QString(QChar(0x20AC)), QStringLiteral("\\uc0\\u8364 ")},
        {QString(QChar(0x7FFF)), QStringLiteral("\\uc0\\u32767 ")},
        {QString(QChar(0x8000)), QStringLiteral("\\uc0\\u-32768 ")},
        {QString(QChar(0xFFFD)), QStringLiteral("\\uc0\\u-3 ")},
        {QString(QChar(0xFFFF)), QStringLiteral("\\uc0\\u-1 ")},
        // Beyond U+FFFF: the UTF-16 surrogate pair, each half a signed "\u" word (U+1F600 is D83D DE00).
        {QString::fromUcs4(U"\U0001F600"), QStringLiteral("\\uc0\\u-10179 \\uc0\\u-8704 ")},
        {QString::fromUcs4(U"x\U0010FFFFy"), QStringLiteral("x\\uc0\\u-9217 \\uc0\\u-8193 y")},
        // Characters 0x80..0x9F are not those bytes in the ANSI code page: written as themselves.
        {QString(QChar(0x80)), QStringLiteral("\\uc0\\u128 ")},
        {QString(QChar(0x9F)), QStringLiteral("\\uc0\\u159 ")},
        // A NUL or other control character would end or garble the text for byte-oriented readers.
        {QString(QChar(0)), QStringLiteral("\\'00")},
        {QString(QChar(0x1F)), QStringLiteral("\\'1F")},
        {QString(QChar(0x7F)), QStringLiteral("\\'7F")},
        // Half a surrogate pair is no character; it becomes the replacement character.
        {QString(QChar(0xD800)) + u'a', QStringLiteral("\\uc0\\u-3 a")},
        {QString(QChar(0xDC00)), QStringLiteral("\\uc0\\u-3 ")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escaped(c.plain), c.rtf) << c.plain.toStdString();
}

// No paragraph was started, so both calls reach the default context. A caller that wants two
// pieces of text has to open two groups.
TEST(RTFWriterText, SecondTextReplacesTheFirst) {
    RTFWriter writer;
    writer.setText(QStringLiteral("first"));
    writer.setText(QStringLiteral("second"));
    EXPECT_EQ(writer.getContext().text, QStringLiteral("second"));
}

TEST(RTFWriterGroups, SettersReachTheOpenRunContext) {
    RTFWriter writer;
    writer.newParagraph();
    // The references are kept while groups open and close, and the assertions read through them
    // afterwards, so a context must stay at its address for as long as the writer holds it.
    RTFContext& paragraph = writer.getContext();
    writer.startGroup();
    RTFContext& run = writer.getContext();
    EXPECT_NE(&run, &paragraph);
    writer.setAlignment(RTFAlignCenter);
    writer.endGroup();
    EXPECT_EQ(&writer.getContext(), &paragraph);
    // With the group ended, setters act on the paragraph again and leave the run's value alone:
    // \qr appears on the paragraph and \qc inside the run.
    writer.setAlignment(RTFAlignRight);
    EXPECT_EQ(run.alignment, RTFAlignCenter);
    EXPECT_EQ(paragraph.alignment, RTFAlignRight);
    EXPECT_EQ(content(writer.getRTF()), QStringLiteral("{\\pard \\qr {\\qc }}"));
}

TEST(RTFWriterGroups, SecondStartGroupOpensASiblingAndNewParagraphClosesTheGroup) {
    RTFWriter writer;
    writer.newParagraph();
    writer.startGroup();
    writer.setText(QStringLiteral("one"));
    // The first group was not ended. startGroup does not nest: it closes the open run and starts
    // the next beside it, giving {one}{two} and not {one{two}}.
    writer.startGroup();
    writer.setText(QStringLiteral("two"));
    writer.newParagraph();
    writer.setText(QStringLiteral("three")); // reaches the new paragraph context: the group was closed
    EXPECT_EQ(content(writer.getRTF()), QStringLiteral("{\\pard {one}{two}\\par}{\\pard three}"));
}

// \deff0 in the head names font 0 as the default, so the default context's font has to be numbered
// first. The run's "times" then shares that entry, and Courier becomes \f1.
TEST(RTFWriterTables, DefaultContextFontIsFontZero) {
    RTFWriter writer;
    writer.setFont(QStringLiteral("Times"));
    writer.setForegroundColor(QColor(200, 0, 0));
    writer.startGroup(); // a group before any paragraph belongs to the default context: never written
    writer.setText(QStringLiteral("lost"));
    writer.endGroup();
    writer.newParagraph();
    writer.startGroup();
    writer.setFont(QStringLiteral("times"));
    writer.setText(QStringLiteral("a"));
    writer.endGroup();
    writer.startGroup();
    writer.setFont(QStringLiteral("Courier"));
    writer.setText(QStringLiteral("b"));
    writer.endGroup();
    const QString rtf = writer.getRTF();
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\fonttbl {\\f0\\fnil Times;}{\\f1\\fnil Courier;}}")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\red200\\green0\\blue0;")));
    EXPECT_EQ(content(rtf), QStringLiteral("{\\pard {\\f0 a}{\\f1 b}}"));
    EXPECT_FALSE(rtf.contains(QStringLiteral("lost")));
}

// The entry keeps the spelling met first, and later spellings refer to it by number.
TEST(RTFWriterTables, FontNamesDifferingInCaseShareAnEntry) {
    RTFWriter writer;
    writer.newParagraph();
    for (const char* name : {"Helvetica", "HELVETICA", "helvetica"}) {
        writer.startGroup();
        writer.setFont(QString::fromLatin1(name));
        writer.endGroup();
    }
    const QString rtf = writer.getRTF();
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\fonttbl {\\f0\\fnil Helvetica;}}")));
    EXPECT_EQ(content(rtf), QStringLiteral("{\\pard {\\f0 }{\\f0 }{\\f0 }}"));
}

// Blue used as ordinary shading does not get a second entry: it is held back for the final place,
// so green takes number 2 although blue was set first.
TEST(RTFWriterTables, PureBlueIsTheLinkColour) {
    RTFWriter writer;
    writer.newParagraph();
    writer.setParagraphBackgroundColor(QColor(0, 0, 255));
    writer.setForegroundColor(QColor(0, 255, 0));
    const QString rtf = writer.getRTF();
    EXPECT_TRUE(rtf.contains(QStringLiteral(
        "{\\colortbl ;\\red0\\green0\\blue0;\\red0\\green255\\blue0;\\red0\\green0\\blue255;}")));
    EXPECT_EQ(rtf.count(QStringLiteral("\\blue255;")), 1);
    EXPECT_EQ(writer.GetHyperLinkColorNumber(), QStringLiteral("3"));
}

// The tables are filled while the document is written, so before the first getRTF even black
// cannot be looked up. Afterwards, a colour that is not used in the document still throws instead
// of giving a number that points at nothing.
TEST(RTFWriterTables, LookupsOfUncollectedEntriesFail) {
    RTFWriter writer;
    EXPECT_THROW(writer.getColorNumber(QColor(1, 2, 3)), std::out_of_range);
    EXPECT_THROW(writer.getFontNumber(QStringLiteral("Nowhere")), std::out_of_range);
    writer.getRTF();
    EXPECT_EQ(writer.getColorNumber(QColor(0, 0, 0)), QStringLiteral("1"));
    EXPECT_THROW(writer.getColorNumber(QColor(1, 2, 3)), std::out_of_range);
}

TEST(RTFWriterStylesheet, NormalAndEmphasis) {
    RTFWriter writer;
    RTFCharacterStyle emphasis(QStringLiteral("Emphasis"));
    emphasis.setBold(true);
    writer.addCharacterStyle(emphasis);
    writer.addParagraphStyle(RTFParagraphStyle(QStringLiteral("Normal")));
    writer.newParagraph();
    // Style names match regardless of case. Unknown names, as in the second run, are dropped
    // without an error and the text is written plain.
    writer.setParagraphStyle(QStringLiteral("normal"));
    writer.startGroup();
    writer.setCharacterStyle(QStringLiteral("Emphasis"));
    writer.setText(QStringLiteral("x"));
    writer.endGroup();
    writer.startGroup();
    writer.setCharacterStyle(QStringLiteral("Unknown"));
    writer.setText(QStringLiteral("y"));
    writer.endGroup();
    const QString rtf = writer.getRTF();
    EXPECT_TRUE(rtf.contains(
        QStringLiteral("}{\\stylesheet {\\s0 Normal;}{\\*\\cs1 \\additive \\b Emphasis;}}") + kPage));
    // A reference writes the style's attributes along with its number, so the run is bold even for
    // a reader that ignores the stylesheet.
    EXPECT_EQ(content(rtf), QStringLiteral("{\\pard \\s0 {\\cs1 \\b x}{y}}"));
}

// Both kinds share one sequence of numbers, and character styles continue where the paragraph
// styles end. With no paragraph styles the count for character styles starts at 0.
TEST(RTFWriterStylesheet, ParagraphStylesAreNumberedFirst) {
    RTFWriter writer;
    writer.addCharacterStyle(RTFCharacterStyle(QStringLiteral("C")));
    writer.addParagraphStyle(RTFParagraphStyle(QStringLiteral("P1")));
    writer.addParagraphStyle(RTFParagraphStyle(QStringLiteral("P2")));
    EXPECT_TRUE(writer.getRTF().contains(
        QStringLiteral("{\\stylesheet {\\s0 P1;}{\\s1 P2;}{\\*\\cs2 \\additive C;}}")));

    RTFWriter characterOnly;
    characterOnly.addCharacterStyle(RTFCharacterStyle(QStringLiteral("C")));
    EXPECT_TRUE(characterOnly.getRTF().contains(QStringLiteral("{\\stylesheet {\\*\\cs0 \\additive C;}}")));
}

// Duplicates are not merged, so each keeps its number in the sheet. A lookup stops at the first
// match, which is why the paragraph gets \s0 and \qc, not \s1 and \qr.
TEST(RTFWriterStylesheet, DuplicateNamesAreBothWrittenAndTheFirstIsReferenced) {
    RTFWriter writer;
    RTFParagraphStyle first(QStringLiteral("Body"));
    first.setAlignment(2);
    RTFParagraphStyle second(QStringLiteral("Body"));
    second.setAlignment(3);
    writer.addParagraphStyle(first);
    writer.addParagraphStyle(second);
    writer.newParagraph();
    writer.setParagraphStyle(QStringLiteral("BODY"));
    const QString rtf = writer.getRTF();
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\stylesheet {\\s0 \\qc Body;}{\\s1 \\qr Body;}}")));
    EXPECT_EQ(content(rtf), QStringLiteral("{\\pard \\s0 \\qc }"));
}

// The background is collected ahead of the text colour, so 40 50 60 becomes 2 and 10 20 30 becomes
// 3, although the attribute text names the text colour first.
TEST(RTFWriterStylesheet, FontsAndColoursNamedOnlyByAStyleEnterTheTables) {
    RTFWriter writer;
    RTFParagraphStyle heading(QStringLiteral("Heading"));
    heading.setFontName(QStringLiteral("Palatino"));
    heading.setTextColor(QColor(10, 20, 30));
    heading.setBackgroundColor(QColor(40, 50, 60));
    writer.addParagraphStyle(heading);
    const QString rtf = writer.getRTF();
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\fonttbl {\\f0\\fnil Palatino;}}")));
    EXPECT_TRUE(rtf.contains(
        QStringLiteral("{\\colortbl ;\\red0\\green0\\blue0;\\red40\\green50\\blue60;\\red10\\green20\\blue30;"
                       "\\red0\\green0\\blue255;}")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\s0 \\f0 \\cf3 \\cb2 Heading;}")));
    EXPECT_TRUE(RTFCheck::wellFormedError(rtf).isEmpty());
}

// ---- a document written paragraph by paragraph ----

namespace {

// Paragraphs whose fonts and colours the tables first meet late, a style's font only a paragraph uses, a
// link (which takes the link colour, pure blue only in the last paragraph), a tab after an empty run, a
// page break and text to escape; `extra` more plain paragraphs.
void paragraphsToStream(RTFWriter& writer, int extra) {
    // Each call is one complete run, opened and ended here, so the next call starts beside it.
    const auto run = [&writer](const QString& font, const QString& text) {
        writer.startGroup();
        writer.setFont(font);
        writer.setText(text);
        writer.endGroup();
    };
    writer.newParagraph();
    writer.setParagraphStyle(QStringLiteral("heading"));
    run(QStringLiteral("Palatino"), QStringLiteral("Title {1}"));
    writer.newParagraph();
    writer.setPageBreak();
    // An empty run still writes its font word, so Courier has to be numbered even though no
    // character uses it.
    run(QStringLiteral("Courier"), QString());
    writer.startGroup();
    writer.setText(QStringLiteral("\t"));
    writer.endGroup();
    writer.startGroup();
    writer.setFont(QStringLiteral("Helvetica"));
    writer.setHyperLink(QStringLiteral("https://example.org/a\"b"));
    writer.setForegroundColor(QColor(200, 0, 0));
    writer.setText(QStringLiteral("link \u00e9 \u4e2d"));
    writer.endGroup();
    // Even rounds use Times and odd ones Helvetica. With no extra paragraphs Times is absent from
    // the document, so the font table differs between the sizes tested.
    for (int i = 0; i < extra; ++i) {
        writer.newParagraph();
        run(i % 2 ? QStringLiteral("Helvetica") : QStringLiteral("Times"), QStringLiteral("plain %1").arg(i));
    }
    // Menlo and the colour 1 2 3 first appear here, after everything else. Blue's number follows
    // all other colours, so the link in the second paragraph needs a number that is settled only
    // by this one.
    writer.newParagraph();
    writer.setParagraphBackgroundColor(QColor(0, 0, 255));
    writer.startGroup();
    writer.setFont(QStringLiteral("Menlo"));
    writer.setBackgroundColor(QColor(1, 2, 3));
    writer.setText(QStringLiteral("\U0001F600 last"));
    writer.endGroup();
}

// Both writers get the same styles, default font and margins from here, so a difference between
// their outputs can come only from how the paragraphs were handed over.
void startDocument(RTFWriter& writer) {
    RTFParagraphStyle heading(QStringLiteral("Heading"));
    heading.setFontName(QStringLiteral("Optima"));
    heading.setTextColor(QColor(10, 20, 30));
    writer.addParagraphStyle(heading);
    RTFCharacterStyle code(QStringLiteral("Code"));
    code.setFontName(QStringLiteral("Courier"));
    writer.addCharacterStyle(code);
    writer.setFont(QStringLiteral("Geneva"));
    writer.setDocumentMargins(1, 1.5, 0.5, 0.25);
}

} // namespace

TEST(RTFWriterParagraphs, WrittenOneAtATimeTheyAreTheDocumentHeldWhole) {
    for (const int extra : {0, 1, 40}) {
        SCOPED_TRACE(extra);
        RTFWriter held;
        startDocument(held);
        paragraphsToStream(held, extra);
        const QByteArray whole = held.getRTFBytes();
        // The byte form equals the text converted to Latin-1. Nothing is lost in that conversion,
        // as characters outside ASCII are already written as escapes.
        EXPECT_EQ(whole, held.getRTF().toLatin1());

        RTFWriter streamed;
        startDocument(streamed);
        int passes = 0;
        // The font and colour tables stand before the paragraphs, yet their contents are known
        // only after the last one. The callback therefore runs twice, and it has to produce the
        // same paragraphs both times, or the numbers in the text would not fit the tables.
        const QByteArray written = streamed.writeParagraphs([&] {
            ++passes;
            paragraphsToStream(streamed, extra);
        });
        EXPECT_EQ(passes, 2);
        // Compared as std::string so that a mismatch prints as readable text.
        EXPECT_EQ(written.toStdString(), whole.toStdString());
        EXPECT_TRUE(RTFCheck::wellFormedError(QString::fromLatin1(written)).isEmpty());
    }
}

// The styles, default font and margins still appear when the callback adds nothing, just as when
// an untouched writer is asked for its bytes.
TEST(RTFWriterParagraphs, NoParagraphsGiveTheHeadAlone) {
    RTFWriter held;
    startDocument(held);
    RTFWriter streamed;
    startDocument(streamed);
    EXPECT_EQ(streamed.writeParagraphs([] {}), held.getRTFBytes());
}

TEST(RTFWriterParagraphs, AWriterHoldingParagraphsRefusesAndAFailedPassLeavesItUsable) {
    RTFWriter holding;
    // One paragraph added beforehand is enough for writeParagraphs to refuse with
    // std::logic_error; paragraphs must come from the callback alone.
    holding.newParagraph();
    EXPECT_THROW(holding.writeParagraphs([] {}), std::logic_error);

    // A pass that throws halfway leaves the writer holding nothing of it.
    RTFWriter writer;
    // The callback's own exception reaches the caller with its type unchanged.
    EXPECT_THROW(writer.writeParagraphs([&] {
        writer.newParagraph();
        writer.setText(QStringLiteral("half"));
        throw std::runtime_error("no more");
    }),
                 std::runtime_error);
    // If the half-written paragraph were still held, this call would be refused with
    // std::logic_error like the one above. Its success shows that the writer was cleared before
    // the exception left it.
    const QByteArray again = writer.writeParagraphs([&] {
        writer.newParagraph();
        writer.setText(QStringLiteral("whole"));
    });
    EXPECT_TRUE(again.endsWith("{\\pard whole}}")) << again.toStdString();
}
