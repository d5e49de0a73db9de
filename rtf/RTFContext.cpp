#include "rtf/RTFContext.h"

#include "rtf/RTFDictionary.h"
#include "rtf/RTFEscaping.h"
#include "rtf/RTFWriter.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

QString twips(double inches) {
    return QString::number(RTFUtilities::inchesToTWIPS(inches));
}

bool sameColor(const QColor& a, const QColor& b) {
    return a.rgb() == b.rgb();
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

RTFContext::RTFContext() = default;

RTFContext::~RTFContext() = default;

RTFContext& RTFContext::newSubcontext() {
    contextList.push_back(std::make_unique<RTFContext>());
    return *contextList.back();
}

void RTFContext::setSubscript(qint32 size) {
    scriptLevel = -1;
    fontSize = size;
}

void RTFContext::setSuperscript(qint32 size) {
    scriptLevel = 1;
    fontSize = size;
}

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

void RTFContext::appendCharacterWords(QString& out, const RTFWriter& writer, bool linked) const {
    if (!font.isEmpty())
        out += writer.getFontNumber(font) + u' ';
    if (fontSize > 0)
        out += u"\\fs"_s + RTFEscaping::parameter(qint64(fontSize) * 2) + u' ';
    if (bold)
        out += u"\\b "_s;
    if (italic)
        out += u"\\i "_s;
    // A link is always underlined; it shows in the link colour unless the run has a colour of its own.
    if (underline || linked)
        out += u"\\ul "_s;
    if (strikeThrough)
        out += u"\\strike "_s;
    if (useForegroundColor)
        out += u"\\cf"_s + writer.getColorNumber(foregroundColor) + u' ';
    else if (linked)
        out += u"\\cf"_s + writer.GetHyperLinkColorNumber() + u' ';
    if (useBackgroundColor) {
        const QString number = writer.getColorNumber(backgroundColor);
        out += u"\\chshdng0\\chcbpat"_s + number + u" \\cb"_s + number + u' ';
    }
    if (scriptLevel > 0)
        out += u"\\super "_s;
    else if (scriptLevel < 0)
        out += u"\\sub "_s;
}

QString RTFContext::getRTF(const RTFWriter& writer) const {
    QString out;
    if (pageBreak)
        out += u"\\pagebb"_s;
    const qsizetype afterPageBreak = out.size();

    if (!paragraphStyleName.isEmpty())
        out += writer.getParagraphStyle(paragraphStyleName);
    if (!characterStyleName.isEmpty())
        out += writer.getCharacterStyle(characterStyleName);

    switch (alignment) {
    case RTFUtilities::RTFAlignLeft:
        out += u"\\ql "_s;
        break;
    case RTFUtilities::RTFAlignCenter:
        out += u"\\qc "_s;
        break;
    case RTFUtilities::RTFAlignRight:
        out += u"\\qr "_s;
        break;
    case RTFUtilities::RTFAlignFull:
        out += u"\\qf "_s;
        break;
    default:
        break;
    }

    if (beforeSpace > 0)
        out += u"\\sb"_s + twips(beforeSpace) + u' ';
    if (afterSpace > 0)
        out += u"\\sa"_s + twips(afterSpace) + u' ';
    if (lineSpacing > 0)
        out += u"\\sl"_s + QString::number(RTFEscaping::lineSpacingTwips(lineSpacing)) + u" \\slmult1 "_s;
    if (leftMargin != 0)
        out += u"\\li"_s + twips(leftMargin) + u' ';
    if (rightMargin != 0)
        out += u"\\ri"_s + twips(rightMargin) + u' ';
    if (firstIndent != 0)
        out += u"\\fi"_s + twips(firstIndent) + u' ';
    if (useParagraphBackgroundColor)
        out += u"\\cbpat"_s + writer.getColorNumber(paragraphBackgroundColor) + u' ';

    const bool linked = !HyperLink.isEmpty();
    if (linked) {
        // The run's formatting goes inside the result group, where it applies to the link's text.
        out += u"{\\field{\\*\\fldinst{HYPERLINK \""_s + RTFEscaping::fieldArgument(HyperLink) +
               u"\"}}{\\fldrslt "_s;
        appendCharacterWords(out, writer, true);
        out += text + u"}}"_s;
    } else {
        appendCharacterWords(out, writer, false);
    }

    for (const double stop : tabstops)
        out += u"\\tx"_s + twips(stop) + u' ';

    if (!pictData.isEmpty())
        out += pictData;
    else if (!linked)
        out += text;

    // "\pagebb" ends at the next backslash or brace; anything else would run into its name or number.
    if (pageBreak && out.size() > afterPageBreak) {
        const QChar next = out.at(afterPageBreak);
        if (next != u'\\' && next != u'{' && next != u'}')
            out.insert(afterPageBreak, u' ');
    }

    for (std::size_t i = 0; i < contextList.size(); ++i) {
        const RTFContext& sub = *contextList[i];
        // An empty run writes no text that a reader could give its formatting to, and a tab item has no font
        // of its own: a tab goes into the empty run before it, so that the runs a reader makes beside the
        // tab take that run's formatting.
        if (i + 1 < contextList.size() && sub.isEmptyRun() && contextList[i + 1]->isBareTab()) {
            out += u'{' + sub.getRTF(writer) + contextList[i + 1]->getRTF(writer) + u'}';
            ++i;
            continue;
        }
        out += u'{' + sub.getRTF(writer) + u'}';
    }
    return out;
}

bool RTFContext::isEmptyRun() const {
    return text.isEmpty() && pictData.isEmpty() && HyperLink.isEmpty() && contextList.empty();
}

bool RTFContext::isBareTab() const {
    return text == u"\t"_s && pictData.isEmpty() && HyperLink.isEmpty() && contextList.empty() &&
           font.isEmpty() && fontSize == 0 && characterStyleName.isEmpty() && !bold && !italic &&
           scriptLevel == 0;
}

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

qint32 RTFContext::Operator_Compare(const RTFContext& other) const {
    // A tab item's run context holds one raw tab character: tabs match any one-character neighbour.
    if (text.size() == 1 && other.text.size() == 1 && (text == u"\t"_s || other.text == u"\t"_s))
        return 0;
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
    line(u"before space = "_s + QString::number(beforeSpace, 'g', QLocale::FloatingPointShortest));
    line(u"after space = "_s + QString::number(afterSpace, 'g', QLocale::FloatingPointShortest));
    line(u"alignment = "_s + QString::number(qint32(alignment)));
    line(u"character style name = "_s + characterStyleName);
    line(u"paragraph style name = "_s + paragraphStyleName);
    line(u"text = "_s + text);
    return out;
}
