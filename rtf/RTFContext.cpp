/*
 * Holds a tree of formatted runs and writes it as nested RTF groups. Each context carries its own
 * formatting, text, picture or link, and owns its subcontexts. findColors and findFontNames walk
 * the tree to collect what the document's tables need, and write walks it again, asking the writer
 * for the matching numbers. clear takes a tree apart into a pool of spare contexts, from which
 * newSubcontext can build the next one.
 */
#include "rtf/RTFContext.h"

#include "rtf/RTFDictionary.h"
#include "rtf/RTFEscaping.h"
#include "rtf/RTFOutput.h"
#include "rtf/RTFWriter.h"

#include <QLocale>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A control word and its parameter in twips, then a blank.
void appendTwips(RTFOutput& out, const char* word, double inches) {
    // One inch is 1440 twips, so 0.5 after "\li" gives "\li720 ". The blank ends the number, so
    // digits in the text that follows cannot join it.
    out.append(word, qsizetype(std::strlen(word)));
    out.appendNumber(RTFUtilities::inchesToTWIPS(inches));
    out.append(' ');
}

// rgb() leaves out the alpha channel, so colours that differ only in transparency count as equal.
bool sameColor(const QColor& a, const QColor& b) {
    return a.rgb() == b.rgb();
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

RTFContext::RTFContext() = default;

RTFContext::~RTFContext() = default;

// The list holds pointers, so the returned reference stays good while more subcontexts are added.
RTFContext& RTFContext::newSubcontext() {
    contextList.push_back(std::make_unique<RTFContext>());
    return *contextList.back();
}

// Reuses the last spare context as it is. Nothing is reset here, so whatever enters the pool must
// have been cleared first, as clear does.
RTFContext& RTFContext::newSubcontext(std::vector<std::unique_ptr<RTFContext>>& spare) {
    if (spare.empty())
        return newSubcontext();
    contextList.push_back(std::move(spare.back()));
    spare.pop_back();
    return *contextList.back();
}

// Puts the fields back to their starting values and moves the whole subtree into the pool. A
// reused context gets no other reset, so a field left out here would carry its old value into the
// next run. References to subcontexts handed out earlier must not be used afterwards, because the
// same objects may be given out again.
void RTFContext::clear(std::vector<std::unique_ptr<RTFContext>>& spare) {
    afterSpace = 0;
    alignment = RTFUtilities::RTFAlignNone;
    backgroundColor = QColor(0, 0, 0);
    beforeSpace = 0;
    bold = false;
    characterStyleName.clear();
    firstIndent = 0;
    font.clear();
    fontSize = 0;
    foregroundColor = QColor(0, 0, 0);
    HyperLink.clear();
    italic = false;
    leftMargin = 0;
    lineSpacing = 0;
    pageBreak = false;
    paragraphBackgroundColor = QColor(0, 0, 0);
    paragraphStyleName.clear();
    pictData.clear();
    plain = false;
    rightMargin = 0;
    strikeThrough = false;
    tabstops.clear();
    text.clear();
    underline = false;
    useBackgroundColor = false;
    useForegroundColor = false;
    useParagraphBackgroundColor = false;
    scriptLevel = 0;
    // Each child is emptied before it joins the pool, so its own children go in ahead of it and no
    // spare context still owns a subtree.
    for (std::unique_ptr<RTFContext>& sub : contextList) {
        sub->clear(spare);
        spare.push_back(std::move(sub));
    }
    // The moves leave null pointers behind, and the tree walks would dereference them.
    contextList.clear();
}

// The size replaces the run's font size; with 0 the run writes no "\fs" and keeps the size in
// force around it.
void RTFContext::setSubscript(qint32 size) {
    scriptLevel = -1;
    fontSize = size;
}

void RTFContext::setSuperscript(qint32 size) {
    scriptLevel = 1;
    fontSize = size;
}

// Takes only colours whose use flag is set, the same test that write applies before asking for a
// number. The fallback colour of links is not collected here; its number comes from the writer.
void RTFContext::findColors(RTFDictionary& colors) const {
    if (useBackgroundColor)
        colors.set(RTFUtilities::colorToString(backgroundColor), QString());
    if (useForegroundColor)
        colors.set(RTFUtilities::colorToString(foregroundColor), QString());
    if (useParagraphBackgroundColor)
        colors.set(RTFUtilities::colorToString(paragraphBackgroundColor), QString());
    for (const auto& sub : contextList)
        sub->findColors(colors);
}

void RTFContext::findFontNames(RTFDictionary& fonts) const {
    if (!font.isEmpty())
        fonts.set(font, QString());
    for (const auto& sub : contextList)
        sub->findFontNames(fonts);
}

// Writes the run's character formatting. Every word ends in a blank, so text can follow directly.
void RTFContext::appendCharacterWords(RTFOutput& out, const RTFWriter& writer, bool linked) const {
    if (!font.isEmpty()) {
        out.append(writer.fontWord(font));
        out.append(' ');
    }
    if (fontSize > 0) {
        // Size 12 gives "\fs24"; size 1073741824 would double to 2147483648 and is written as
        // 2147483647.
        out.append("\\fs");
        // Doubled, and held to the range of a control word's parameter.
        out.appendNumber(std::min<qint64>(qint64(fontSize) * 2, std::numeric_limits<qint32>::max()));
        out.append(' ');
    }
    if (bold)
        out.append("\\b ");
    if (italic)
        out.append("\\i ");
    // A link is always underlined; it shows in the link colour unless the run has a colour of its own.
    if (underline || linked)
        out.append("\\ul ");
    if (strikeThrough)
        out.append("\\strike ");
    if (useForegroundColor || linked) {
        out.append("\\cf");
        out.append(useForegroundColor ? writer.colorIndex(foregroundColor) : writer.hyperlinkColorIndex());
        out.append(' ');
    }
    if (useBackgroundColor) {
        // The same number goes into both background words, because readers differ in which of them
        // they honour.
        const QByteArray& number = writer.colorIndex(backgroundColor);
        out.append("\\chshdng0\\chcbpat");
        out.append(number);
        out.append(" \\cb");
        out.append(number);
        out.append(' ');
    }
    // Only the sign of the level counts.
    if (scriptLevel > 0)
        out.append("\\super ");
    else if (scriptLevel < 0)
        out.append("\\sub ");
}

// Writes the content of a group but not its braces: the caller opens and closes the group, as the
// loop at the end does for subcontexts. Style words come before the direct formatting, so that a
// later word can override an earlier one.
void RTFContext::write(RTFOutput& out, const RTFWriter& writer) const {
    if (pageBreak)
        out.append("\\pagebb");
    // Whether "\pagebb" needs a blank depends on what gets written next, so the position is kept
    // and checked once the content is out.
    const qsizetype afterPageBreak = out.size();

    if (!paragraphStyleName.isEmpty())
        out.append(writer.paragraphStyleWords(paragraphStyleName));
    if (!characterStyleName.isEmpty())
        out.append(writer.characterStyleWords(characterStyleName));

    // RTFAlignNone writes no word, which leaves the alignment already in force.
    switch (alignment) {
    case RTFUtilities::RTFAlignLeft:
        out.append("\\ql ");
        break;
    case RTFUtilities::RTFAlignCenter:
        out.append("\\qc ");
        break;
    case RTFUtilities::RTFAlignRight:
        out.append("\\qr ");
        break;
    case RTFUtilities::RTFAlignFull:
        out.append("\\qf ");
        break;
    default:
        break;
    }

    if (beforeSpace > 0)
        appendTwips(out, "\\sb", beforeSpace);
    if (afterSpace > 0)
        appendTwips(out, "\\sa", afterSpace);
    // "\slmult1" makes the value a multiple of single spacing instead of a fixed height.
    if (lineSpacing > 0) {
        out.append("\\sl");
        out.appendNumber(RTFEscaping::lineSpacingTwips(lineSpacing));
        out.append(" \\slmult1 ");
    }
    // Unlike the spacings above, margins and indents may be negative: a first indent of -0.25
    // inches gives "\fi-360 ", a hanging indent.
    if (leftMargin != 0)
        appendTwips(out, "\\li", leftMargin);
    if (rightMargin != 0)
        appendTwips(out, "\\ri", rightMargin);
    if (firstIndent != 0)
        appendTwips(out, "\\fi", firstIndent);
    if (useParagraphBackgroundColor) {
        out.append("\\cbpat");
        out.append(writer.colorIndex(paragraphBackgroundColor));
        out.append(' ');
    }

    const bool linked = !HyperLink.isEmpty();
    if (linked) {
        // The run's formatting goes inside the result group, where it applies to the link's text.
        out.append("{\\field{\\*\\fldinst{HYPERLINK \"");
        // The address stands in quotes inside the field instruction, so it goes through its own
        // escaping and not that of text.
        RTFEscaping::appendFieldArgument(out, HyperLink);
        out.append("\"}}{\\fldrslt ");
        appendCharacterWords(out, writer, true);
        RTFEscaping::appendText(out, text);
        out.append("}}");
    } else {
        appendCharacterWords(out, writer, false);
    }

    for (const double stop : tabstops)
        appendTwips(out, "\\tx", stop);

    // A picture takes the place of the text. Its data is not escaped as text, so it must already
    // be RTF. A link's text went out inside the field above and must not be repeated.
    if (!pictData.isEmpty())
        out.appendAscii(pictData);
    else if (!linked)
        RTFEscaping::appendText(out, text);

    // "\pagebb" ends at the next backslash or brace; anything else would run into its name or number.
    if (pageBreak && out.size() > afterPageBreak) {
        // With only the text "Hi" the output would read "\pagebbHi", one unknown word; the blank
        // makes it "\pagebb Hi". When nothing was written, no blank is needed, since the next
        // character is the brace of a subcontext or of the enclosing group.
        const char next = out.at(afterPageBreak);
        if (next != '\\' && next != '{' && next != '}')
            out.insert(afterPageBreak, ' ');
    }

    for (std::size_t i = 0; i < contextList.size(); ++i) {
        const RTFContext& sub = *contextList[i];
        // An empty run writes no text that a reader could give its formatting to, and a tab item has no font
        // of its own: a tab goes into the empty run before it, so that the runs a reader makes beside the
        // tab take that run's formatting.
        out.append('{');
        sub.write(out, writer);
        // The tab is written while the empty run's group is still open, and the extra step of i
        // keeps it from being written twice. A second tab right after it gets a group of its own.
        if (i + 1 < contextList.size() && sub.isEmptyRun() && contextList[i + 1]->isBareTab()) {
            contextList[i + 1]->write(out, writer);
            ++i;
        }
        out.append('}');
    }
}

// Formatting does not count: a run that only sets a font and size is still empty.
bool RTFContext::isEmptyRun() const {
    return text.isEmpty() && pictData.isEmpty() && HyperLink.isEmpty() && contextList.empty();
}

bool RTFContext::isBareTab() const {
    return text == u"\t"_s && pictData.isEmpty() && HyperLink.isEmpty() && contextList.empty() &&
           font.isEmpty() && fontSize == 0 && characterStyleName.isEmpty() && !bold && !italic &&
           scriptLevel == 0;
}

// Copies formatting only. The target keeps its text, picture, link, tab stops, margins, line
// spacing and subcontexts. The fields are the same ones that Operator_Compare checks, so a field
// added to one belongs in the other too.
void RTFContext::copyAttributes(const RTFContext& source) {
    afterSpace = source.afterSpace;
    alignment = source.alignment;
    backgroundColor = source.backgroundColor;
    beforeSpace = source.beforeSpace;
    bold = source.bold;
    characterStyleName = source.characterStyleName;
    font = source.font;
    fontSize = source.fontSize;
    paragraphBackgroundColor = source.paragraphBackgroundColor;
    foregroundColor = source.foregroundColor;
    italic = source.italic;
    pageBreak = source.pageBreak;
    paragraphStyleName = source.paragraphStyleName;
    plain = source.plain;
    strikeThrough = source.strikeThrough;
    underline = source.underline;
    useBackgroundColor = source.useBackgroundColor;
    useForegroundColor = source.useForegroundColor;
    useParagraphBackgroundColor = source.useParagraphBackgroundColor;
}

// Gives 0 for a match and -1 for any difference, so the result says nothing about order and cannot
// be used for sorting. Matches do not chain either: a tab matches both a bold "a" and a plain "b",
// which do not match each other.
qint32 RTFContext::Operator_Compare(const RTFContext& other) const {
    // A tab item's run context holds one raw tab character: tabs match any one-character neighbour.
    if (text.size() == 1 && other.text.size() == 1 && (text == u"\t"_s || other.text == u"\t"_s))
        return 0;
    // Colours are compared even where their use flags are off, so two runs can differ in a colour
    // that neither of them writes.
    const bool same =
        afterSpace == other.afterSpace && alignment == other.alignment &&
        sameColor(backgroundColor, other.backgroundColor) && beforeSpace == other.beforeSpace &&
        bold == other.bold && sameName(characterStyleName, other.characterStyleName) &&
        sameName(font, other.font) && fontSize == other.fontSize &&
        sameColor(paragraphBackgroundColor, other.paragraphBackgroundColor) &&
        sameColor(foregroundColor, other.foregroundColor) && italic == other.italic &&
        pageBreak == other.pageBreak && sameName(paragraphStyleName, other.paragraphStyleName) &&
        plain == other.plain && strikeThrough == other.strikeThrough && underline == other.underline &&
        useBackgroundColor == other.useBackgroundColor && useForegroundColor == other.useForegroundColor &&
        useParagraphBackgroundColor == other.useParagraphBackgroundColor;
    return same ? 0 : -1;
}

// Lists this context alone, without its subcontexts. Switches appear only when set; names, sizes
// and spacings appear even when empty or zero.
QString RTFContext::dump() const {
    QString out;
    const auto line = [&out](const QString& label) { out += u"  "_s + label + u'\n'; };
    if (bold)
        line(QStringLiteral("bold"));
    if (italic)
        line(QStringLiteral("italic"));
    if (plain)
        line(QStringLiteral("plain"));
    if (strikeThrough)
        line(QStringLiteral("strikethrough"));
    if (underline)
        line(QStringLiteral("underline"));
    if (!pictData.isEmpty())
        line(QStringLiteral("picture"));
    line(u"font = "_s + font);
    line(u"font size = "_s + QString::number(fontSize));
    // The shortest form prints just enough digits to read back as the same number, so 0.1 shows as
    // 0.1.
    line(u"before space = "_s + QString::number(beforeSpace, 'g', QLocale::FloatingPointShortest));
    line(u"after space = "_s + QString::number(afterSpace, 'g', QLocale::FloatingPointShortest));
    line(u"alignment = "_s + QString::number(qint32(alignment)));
    line(u"character style name = "_s + characterStyleName);
    line(u"paragraph style name = "_s + paragraphStyleName);
    line(u"text = "_s + text);
    return out;
}
