/*
 * Checks, by exact string comparison, the RTF that the writer makes from paragraph and run
 * settings, and the rules by which contexts collect colours, compare, copy and dump themselves.
 * Output tests fill a paragraph through RTFWriter, take getRTF(), cut the header away with
 * content() and compare the rest; runGroup() narrows that to the inside of one paragraph. Colour
 * and font numbers depend on what the tables met earlier, so primeTables() has to run ahead of the
 * first paragraph wherever its numbers are expected. Some tests work on RTFContext objects
 * directly, without a writer.
 */
#include "rtf/RTFContext.h"
#include "rtf/RTFDictionary.h"
#include "rtf/RTFWriter.h"

#include "RTFCheck.h"

#include <QColor>

#include <gtest/gtest.h>

using namespace RTFUtilities;

namespace {

const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

// The text of the paragraphs, as in RTFWriterTest.
QString content(const QString& rtf) {
    const qsizetype at = rtf.indexOf(QStringLiteral("\\paperh"));
    // The paragraphs begin after the first blank that follows \paperh, hence the + 1. The extra -
    // 1 in the length below drops the document's own closing brace, so one empty paragraph gives
    // "{\pard }".
    const qsizetype start = rtf.indexOf(u' ', at) + 1;
    return rtf.mid(start, rtf.size() - start - 1);
}

// A writer whose tables number Helvetica \f0, black 1 and red 2 before any paragraph adds its colours.
void primeTables(RTFWriter& writer) {
    // Red is set outside any paragraph and the font in a group that is closed again, so the
    // expected paragraphs show no trace of either; what stays is their place in the tables.
    writer.setForegroundColor(kRed);
    writer.startGroup();
    writer.setFont(QStringLiteral("Helvetica"));
    writer.endGroup();
}

// The worked example: left, single spacing, 0.5 inch left indent, white shading, a bold red 12-point run.
void helloParagraph(RTFWriter& writer, const QString& link = QString()) {
    writer.newParagraph();
    writer.setAlignment(RTFAlignLeft);
    // The zero spaces here, like the zero right margin and first indent below, leave no word in
    // the expected paragraph.
    writer.setBeforeSpace(0);
    writer.setAfterSpace(0);
    writer.setLineSpacing(1);
    writer.setLeftMargin(0.5);
    writer.setRightMargin(0);
    writer.setFirstIndent(0);
    writer.setParagraphBackgroundColor(kWhite);
    writer.startGroup();
    writer.setFont(QStringLiteral("Helvetica"));
    writer.setFontSize(12);
    writer.setBold();
    // Without a link the run stays an ordinary group, so one helper serves both the plain and the
    // linked form of the example.
    if (!link.isEmpty())
        writer.setHyperLink(link);
    writer.setForegroundColor(kRed);
    writer.setText(QStringLiteral("Hello"));
    // The paragraph is left open: its "\par" is written only when another newParagraph() follows.
    writer.endGroup();
}

// The RTF of one paragraph holding one run context configured by `fill`.
template <typename Fill> QString runGroup(Fill fill) {
    RTFWriter writer;
    writer.newParagraph();
    writer.startGroup();
    fill(writer);
    writer.endGroup();
    const QString rtf = writer.getRTF();
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_TRUE(RTFCheck::wellFormedError(rtf).isEmpty()) << RTFCheck::wellFormedError(rtf).toStdString();
    const QString body = content(rtf);
    // For "{\pard {}}", 10 characters long, this takes 2 characters from position 7 and gives
    // "{}". What remains includes the run's own braces.
    return body.mid(7, body.size() - 8); // without "{\pard " and the closing brace
}

} // namespace

TEST(RTFContextParagraph, WorkedExample) {
    RTFWriter writer;
    primeTables(writer);
    helloParagraph(writer);
    // A second, empty paragraph makes the first one end in "\par"; the last paragraph of a
    // document gets none.
    writer.newParagraph();
    const QString rtf = writer.getRTF();
    // The lone ";" fills place 0, so black is 1, red 2 and white, met last in the paragraph, 3.
    // These are the numbers behind \cf2 and \cbpat3 below.
    EXPECT_TRUE(rtf.contains(QStringLiteral(
        "{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red255\\green255\\blue255;")));
    // Inches become twips (0.5 * 1440 = 720), points become half-points (12 * 2 = 24) and single
    // spacing is 240 with \slmult1.
    EXPECT_EQ(
        content(rtf),
        QStringLiteral("{\\pard \\ql \\sl240 \\slmult1 \\li720 \\cbpat3 {\\f0 \\fs24 \\b \\cf2 Hello}\\par}"
                       "{\\pard }"));
}

TEST(RTFContextLink, PlainLinkField) {
    const QString group = runGroup([](RTFWriter& w) {
        w.setHyperLink(QStringLiteral("index.html"));
        w.setText(QStringLiteral("Hello"));
    });
    EXPECT_EQ(group, QStringLiteral(
                         "{{\\field{\\*\\fldinst{HYPERLINK \"index.html\"}}{\\fldrslt \\ul \\cf2 Hello}}}"));
}

TEST(RTFContextLink, LinkedRunKeepsItsFormattingInsideTheResult) {
    RTFWriter writer;
    primeTables(writer);
    helloParagraph(writer, QStringLiteral("index.html"));
    const QString rtf = writer.getRTF();
    // The link colour takes a place after black, red and white even though this run shows its own
    // red, \cf2.
    EXPECT_EQ(writer.GetHyperLinkColorNumber(), QStringLiteral("4"));
    EXPECT_TRUE(content(rtf).endsWith(QStringLiteral(
        "{{\\field{\\*\\fldinst{HYPERLINK \"index.html\"}}{\\fldrslt \\f0 \\fs24 \\b \\ul \\cf2 Hello}}}}")))
        << content(rtf).toStdString();

    // Italic, strike-through, shading and script also apply to the link's text; a run without a colour
    // of its own shows in the link colour.
    const QString group = runGroup([](RTFWriter& w) {
        w.setHyperLink(QStringLiteral("a"));
        w.setItalic();
        w.setStrikeThrough();
        w.setUnderline();
        // This shading is met before the link colour, so it becomes 2 (\chcbpat2, \cb2) and the
        // link colour 3 (\cf3).
        w.setBackgroundColor(QColor(1, 1, 1));
        // The argument is the font size in points, so 9 gives \fs18 as well as \super.
        w.setSuperscript(9);
        // The tab stop is written after the field has closed but still within the run's braces: 1
        // inch is \tx1440.
        w.addTabStop(1);
        w.setText(QStringLiteral("t"));
    });
    EXPECT_EQ(group,
              QStringLiteral("{{\\field{\\*\\fldinst{HYPERLINK \"a\"}}{\\fldrslt \\fs18 \\i \\ul \\strike "
                             "\\cf3 \\chshdng0\\chcbpat2 \\cb2 \\super t}}\\tx1440 }"));
}

TEST(RTFContextParagraph, AlignmentWords) {
    // RTFAlignNone and 17, a value with no alignment of its own, must both write nothing.
    const struct {
        RTFAlignment alignment;
        const char* word;
    } cases[] = {
        {RTFAlignLeft, "\\ql "}, {RTFAlignCenter, "\\qc "}, {RTFAlignRight, "\\qr "},
        {RTFAlignFull, "\\qf "}, {RTFAlignNone, ""},        {RTFAlignment(17), ""},
    };
    for (const auto& c : cases) {
        RTFWriter writer;
        writer.newParagraph();
        writer.setAlignment(c.alignment);
        EXPECT_EQ(content(writer.getRTF()), QStringLiteral("{\\pard ") + QString::fromLatin1(c.word) + u'}');
    }
}

TEST(RTFContextParagraph, SpacingIndentsAndPageBreak) {
    RTFWriter writer;
    writer.newParagraph();
    // The break stands first in the paragraph and needs no blank here, since the backslash of the
    // next word ends it.
    writer.setPageBreak();
    writer.setAlignment(RTFAlignLeft);
    writer.setBeforeSpace(-1);  // not written: 0 or less
    writer.setAfterSpace(0.25); // written
    writer.setLineSpacing(0);   // not written
    // Indents may be negative and are then written (-0.5 * 1440 = -720), unlike the space before,
    // which is dropped at 0 or less.
    writer.setLeftMargin(-0.5);
    writer.setRightMargin(0.125);
    writer.setFirstIndent(-0.25);
    writer.addTabStop(0.5);
    // A repeated stop is kept and written twice; stops come out in the order they were added.
    writer.addTabStop(0.5);
    writer.addTabStop(1.25);
    EXPECT_EQ(
        content(writer.getRTF()),
        QStringLiteral("{\\pard \\pagebb\\ql \\sa360 \\li-720 \\ri180 \\fi-360 \\tx720 \\tx720 \\tx1800 }"));
}

TEST(RTFContextParagraph, PageBreakNeverRunsIntoFollowingText) {
    RTFWriter writer;
    writer.newParagraph();
    writer.setPageBreak();
    // Without a blank in between, a reader would see one unknown word, "\pagebbtext". The blank
    // ends the control word and is not part of the text.
    writer.setText(QStringLiteral("text"));
    writer.newParagraph();
    writer.setPageBreak();
    // A digit is the other danger: "\pagebb9" would read as the word with the parameter 9, and the
    // text would lose its first character.
    writer.setText(QStringLiteral("9 lives"));
    writer.newParagraph();
    writer.setPageBreak();
    const QString rtf = writer.getRTF();
    // The last paragraph has no text, so its closing brace ends the word and no blank is added.
    EXPECT_EQ(content(rtf),
              QStringLiteral("{\\pard \\pagebb text\\par}{\\pard \\pagebb 9 lives\\par}{\\pard \\pagebb}"));
    EXPECT_TRUE(RTFCheck::wellFormedError(rtf).isEmpty());
}

TEST(RTFContextParagraph, LineSpacingIsAWholeNumber) {
    // The number is the multiple times 240, rounded to the nearest: 1.001 gives 240.24 and so 240,
    // 0.3333 gives 79.992 and so 80, where truncation would give 79. A product beyond the 32-bit
    // range stops at 2147483647.
    const struct {
        double multiple;
        const char* words;
    } cases[] = {
        {1.0, "\\sl240 \\slmult1 "},          {1.5, "\\sl360 \\slmult1 "},   {2.0, "\\sl480 \\slmult1 "},
        {1.15, "\\sl276 \\slmult1 "},         {1.001, "\\sl240 \\slmult1 "}, {0.3333, "\\sl80 \\slmult1 "},
        {1e300, "\\sl2147483647 \\slmult1 "},
    };
    for (const auto& c : cases) {
        RTFWriter writer;
        writer.newParagraph();
        writer.setLineSpacing(c.multiple);
        EXPECT_EQ(content(writer.getRTF()), QStringLiteral("{\\pard ") + QString::fromLatin1(c.words) + u'}')
            << c.multiple;
    }
}

TEST(RTFContextRun, CharacterWords) {
    // A run with nothing set still writes its braces; a font size of 0 or less, as in the next two
    // checks, adds no \fs.
    EXPECT_EQ(runGroup([](RTFWriter&) {}), QStringLiteral("{}"));
    EXPECT_EQ(runGroup([](RTFWriter& w) { w.setFontSize(0); }), QStringLiteral("{}"));
    EXPECT_EQ(runGroup([](RTFWriter& w) { w.setFontSize(-3); }), QStringLiteral("{}"));
    EXPECT_EQ(runGroup([](RTFWriter& w) { w.setSubscript(9); }), QStringLiteral("{\\fs18 \\sub }"));
    EXPECT_EQ(runGroup([](RTFWriter& w) { w.setSuperscript(7); }), QStringLiteral("{\\fs14 \\super }"));
    // setPlain() comes after three other settings to show that it neither removes their words nor
    // adds one of its own.
    EXPECT_EQ(runGroup([](RTFWriter& w) {
                  w.setItalic();
                  w.setUnderline();
                  w.setStrikeThrough();
                  w.setPlain();
                  w.setBackgroundColor(QColor(9, 9, 9));
              }),
              QStringLiteral("{\\i \\ul \\strike \\chshdng0\\chcbpat2 \\cb2 }"));
    // The size of a huge font cannot overflow the half-point parameter.
    EXPECT_EQ(runGroup([](RTFWriter& w) { w.setFontSize(std::numeric_limits<qint32>::max()); }),
              QStringLiteral("{\\fs2147483647 }"));
}

TEST(RTFContextRun, PictureReplacesText) {
    const QString pict = QStringLiteral("{\\pict \\pngblip \\picw1 \\pich1 00}");
    // The picture group is written as given, inside the run's braces, and the text set before it
    // does not appear.
    EXPECT_EQ(runGroup([&](RTFWriter& w) {
                  w.setText(QStringLiteral("alt"));
                  w.setPicture(pict);
              }),
              u'{' + pict + u'}');
}

TEST(RTFContextColors, UseFlagsDecideWhatIsCollectedAndWritten) {
    RTFContext context;
    context.backgroundColor = QColor(1, 1, 1);
    context.foregroundColor = QColor(2, 2, 2);
    context.paragraphBackgroundColor = QColor(3, 3, 3);
    RTFDictionary colors;
    // The three colours are set but their use flags are not, so the dictionary stays empty.
    context.findColors(colors);
    EXPECT_EQ(colors.size(), 0);

    // Colours and fonts of run contexts are found at any depth.
    RTFContext& run = context.newSubcontext();
    // Two levels below the context that is searched, so a search that stopped at direct children
    // would miss it.
    RTFContext& nested = run.newSubcontext();
    nested.useForegroundColor = true;
    nested.foregroundColor = QColor(4, 5, 6);
    nested.font = QStringLiteral("Deep");
    context.findColors(colors);
    context.findFontNames(colors);
    // A colour's key is its red, green and blue joined by blanks. The outer context's colours are
    // still missing, as their flags were never set, and the contexts without a font add no empty
    // name.
    EXPECT_EQ(colors.keys(), (QList<QString>{QStringLiteral("4 5 6"), QStringLiteral("Deep")}));
}

TEST(RTFContextCompare, NineteenAttributesDecide) {
    RTFContext a;
    RTFContext b;
    EXPECT_EQ(a.Operator_Compare(b), 0);
    // Text, link, indents, line spacing and tab stops never make two contexts unequal.
    b.text = QStringLiteral("other");
    b.HyperLink = QStringLiteral("x");
    b.leftMargin = 1;
    b.lineSpacing = 2;
    b.addTabStop(1);
    b.font = QStringLiteral("");
    EXPECT_EQ(a.Operator_Compare(b), 0);
    // Names compare ignoring letter case.
    a.font = QStringLiteral("Times");
    b.font = QStringLiteral("TIMES");
    EXPECT_EQ(a.Operator_Compare(b), 0);
    // One differing attribute is enough: the result is 0 for equal and -1 here for unequal.
    b.bold = true;
    EXPECT_EQ(a.Operator_Compare(b), -1);
    // A one-character tab matches any one-character context.
    a.text = QStringLiteral("\t");
    b.text = QStringLiteral("x");
    // The bold flags still differ at this point, so the tab rule wins over the attributes.
    EXPECT_EQ(a.Operator_Compare(b), 0);

    RTFContext c;
    c.copyAttributes(b);
    // Neither text is a tab now, so the 0 below must come from the copied attributes and not from
    // the tab rule.
    c.text = QStringLiteral("zz");
    EXPECT_EQ(c.Operator_Compare(b), 0);
    EXPECT_TRUE(c.bold);
    // The copy takes the formatting but leaves behind the link "x" and the left margin 1 that b
    // still holds.
    EXPECT_TRUE(c.HyperLink.isEmpty());
    EXPECT_EQ(c.leftMargin, 0);
}

TEST(RTFContextDump, NewContextListsEightLines) {
    RTFContext context;
    EXPECT_EQ(context.dump(),
              QStringLiteral("  font = \n  font size = 0\n  before space = 0\n  after space = 0\n"
                             "  alignment = 4\n  character style name = \n"
                             "  paragraph style name = \n  text = \n"));
    // Flags add a line of their own only when set, ahead of the eight fixed lines. For a picture
    // the dump says just that there is one, not its data.
    context.bold = true;
    context.pictData = QStringLiteral("{\\pict}");
    EXPECT_TRUE(context.dump().startsWith(QStringLiteral("  bold\n  picture\n  font = ")));
}

TEST(RTFContextRun, ATabGoesIntoTheEmptyRunBeforeIt) {
    // Writes one paragraph of (font, text) runs, a group for each. An empty font name means
    // setFont() is not called, which leaves the run without formatting of its own; Helvetica is
    // \f0 through primeTables().
    const auto paragraph = [](const std::vector<std::pair<QString, QString>>& runs) {
        RTFWriter writer;
        primeTables(writer);
        writer.newParagraph();
        for (const auto& [font, text] : runs) {
            writer.startGroup();
            if (!font.isEmpty())
                writer.setFont(font);
            writer.setText(text);
            writer.endGroup();
        }
        const QString rtf = writer.getRTF();
        EXPECT_TRUE(RTFCheck::wellFormedError(rtf).isEmpty()) << RTFCheck::wellFormedError(rtf).toStdString();
        return content(rtf);
    };
    const QString helvetica = QStringLiteral("Helvetica");
    // The runs a reader makes beside the tab take the empty run's formatting.
    EXPECT_EQ(paragraph({{helvetica, QString()}, {QString(), QStringLiteral("\t")}, {helvetica, QString()}}),
              QStringLiteral("{\\pard {\\f0 \t}{\\f0 }}"));
    // A tab after text, or one with formatting of its own, stays a group of its own.
    EXPECT_EQ(paragraph({{helvetica, QStringLiteral("a")}, {QString(), QStringLiteral("\t")}}),
              QStringLiteral("{\\pard {\\f0 a}{\t}}"));
    // The tab's own font equals that of the empty run before it, yet the two are not merged:
    // having formatting at all is what keeps the tab apart.
    EXPECT_EQ(paragraph({{helvetica, QString()}, {helvetica, QStringLiteral("\t")}}),
              QStringLiteral("{\\pard {\\f0 }{\\f0 \t}}"));
}
