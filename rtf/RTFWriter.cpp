#include "rtf/RTFWriter.h"

#include "rtf/RTFContext.h"
#include "rtf/RTFEscaping.h"

#include <QColor>

using namespace Qt::StringLiterals;

RTFWriter::RTFWriter() : defaultContext(std::make_unique<RTFContext>()) {
    currentContext = defaultContext.get();
}

RTFWriter::~RTFWriter() = default;

void RTFWriter::newParagraph() {
    contextList.push_back(std::make_unique<RTFContext>());
    currentContext = contextList.back().get();
    subcontext = nullptr;
}

void RTFWriter::startGroup() {
    subcontext = &currentContext->newSubcontext();
}

void RTFWriter::endGroup() {
    subcontext = nullptr;
}

RTFContext& RTFWriter::getContext() {
    return subcontext ? *subcontext : *currentContext;
}

void RTFWriter::addCharacterStyle(const RTFCharacterStyle& style) {
    characterStyles.push_back(style);
}

void RTFWriter::addParagraphStyle(const RTFParagraphStyle& style) {
    paragraphStyles.push_back(style);
}

void RTFWriter::addTabStop(double inches) {
    getContext().addTabStop(inches);
}

void RTFWriter::setAfterSpace(double inches) {
    getContext().afterSpace = inches;
}

void RTFWriter::setAlignment(RTFUtilities::RTFAlignment alignment) {
    getContext().alignment = alignment;
}

void RTFWriter::setBackgroundColor(const QColor& color) {
    RTFContext& context = getContext();
    context.backgroundColor = color;
    context.useBackgroundColor = true;
}

void RTFWriter::setBeforeSpace(double inches) {
    getContext().beforeSpace = inches;
}

void RTFWriter::setBold() {
    getContext().bold = true;
}

void RTFWriter::setCharacterStyle(const QString& name) {
    getContext().characterStyleName = name;
}

void RTFWriter::setDocumentMargins(double left, double right, double top, double bottom) {
    docAttributes.leftMargin = RTFUtilities::inchesToTWIPS(left);
    docAttributes.rightMargin = RTFUtilities::inchesToTWIPS(right);
    docAttributes.topMargin = RTFUtilities::inchesToTWIPS(top);
    docAttributes.bottomMargin = RTFUtilities::inchesToTWIPS(bottom);
}

void RTFWriter::setFirstIndent(double inches) {
    getContext().firstIndent = inches;
}

void RTFWriter::setFont(const QString& name) {
    getContext().font = name;
}

void RTFWriter::setFontSize(qint32 points) {
    getContext().fontSize = points;
}

void RTFWriter::setForegroundColor(const QColor& color) {
    RTFContext& context = getContext();
    context.foregroundColor = color;
    context.useForegroundColor = true;
}

void RTFWriter::setHyperLink(const QString& target) {
    getContext().HyperLink = target;
}

void RTFWriter::setItalic() {
    getContext().italic = true;
}

void RTFWriter::setLeftMargin(double inches) {
    getContext().leftMargin = inches;
}

void RTFWriter::setLineSpacing(double multiple) {
    getContext().lineSpacing = multiple;
}

void RTFWriter::setPageBreak() {
    getContext().pageBreak = true;
}

void RTFWriter::setPageSize(double width, double height) {
    docAttributes.pageWidth = RTFUtilities::inchesToTWIPS(width);
    docAttributes.pageHeight = RTFUtilities::inchesToTWIPS(height);
}

void RTFWriter::setParagraphBackgroundColor(const QColor& color) {
    RTFContext& context = getContext();
    context.paragraphBackgroundColor = color;
    context.useParagraphBackgroundColor = true;
}

void RTFWriter::setParagraphStyle(const QString& name) {
    getContext().paragraphStyleName = name;
}

void RTFWriter::setPicture(const QString& pictureGroup) {
    getContext().pictData = pictureGroup;
}

void RTFWriter::setPlain() {
    getContext().plain = true;
}

void RTFWriter::setRightMargin(double inches) {
    getContext().rightMargin = inches;
}

void RTFWriter::setStrikeThrough() {
    getContext().strikeThrough = true;
}

void RTFWriter::setSubscript(qint32 points) {
    getContext().setSubscript(points);
}

void RTFWriter::setSuperscript(qint32 points) {
    getContext().setSuperscript(points);
}

void RTFWriter::setText(const QString& text) {
    getContext().text = RTFEscaping::text(text);
}

void RTFWriter::setUnderline() {
    getContext().underline = true;
}

QString RTFWriter::getColorNumber(const QColor& color) const {
    return colorList.value(RTFUtilities::colorToString(color));
}

QString RTFWriter::getFontNumber(const QString& name) const {
    return fontList.value(name);
}

QString RTFWriter::GetHyperLinkColorNumber() const {
    return QString::number(iHyperlinkColor);
}

QString RTFWriter::getCharacterStyle(const QString& name) const {
    for (const RTFCharacterStyle& style : characterStyles) {
        if (style.getStyleName().compare(name, Qt::CaseInsensitive) == 0)
            return u"\\cs"_s + QString::number(style.getStyleNumber()) + u' ' + style.getAttributes(*this);
    }
    return {};
}

QString RTFWriter::getParagraphStyle(const QString& name) const {
    for (const RTFParagraphStyle& style : paragraphStyles) {
        if (style.getStyleName().compare(name, Qt::CaseInsensitive) == 0)
            return u"\\s"_s + QString::number(style.getStyleNumber()) + u' ' + style.getAttributes(*this);
    }
    return {};
}

QString RTFWriter::getRTF() {
    // Everything is collected and numbered afresh, so asking twice gives the same document.
    rtfData.clear();
    iHyperlinkColor = -1;
    findFontNames();
    findColors();
    writeProlog();
    writeFontTable();
    writeColorTable();
    writeStylesheet();
    writeInfogroup();
    writePreliminaries();
    writeContent();
    rtfData.append(QStringLiteral("}"));
    return rtfData.join(QString());
}

void RTFWriter::findFontNames() {
    fontList.clear();
    defaultContext->findFontNames(fontList);
    for (const auto& context : contextList)
        context->findFontNames(fontList);
    for (const RTFCharacterStyle& style : characterStyles) {
        if (!style.getFontName().isEmpty())
            fontList.set(style.getFontName(), QString());
    }
    for (const RTFParagraphStyle& style : paragraphStyles) {
        if (!style.getFontName().isEmpty())
            fontList.set(style.getFontName(), QString());
    }
    // The default context's font is written as font 0 by itself.
    if (!defaultContext->font.isEmpty())
        fontList.remove(defaultContext->font);
}

void RTFWriter::findColors() {
    colorList.clear();
    colorList.set(RTFUtilities::colorToString(QColor(0, 0, 0)), QString());
    defaultContext->findColors(colorList);
    for (const auto& context : contextList)
        context->findColors(colorList);
    for (const RTFCharacterStyle& style : characterStyles)
        style.findColors(colorList);
    for (const RTFParagraphStyle& style : paragraphStyles)
        style.findColors(colorList);
}

void RTFWriter::writeProlog() {
    rtfData.append(QStringLiteral("{\\rtf1 \\ansi \\deff0 "));
}

void RTFWriter::writeFontTable() {
    rtfData.append(QStringLiteral("{\\fonttbl "));
    qint32 number = 0;
    const QString& defaultFont = defaultContext->font;
    if (!defaultFont.isEmpty()) {
        rtfData.append(u"{\\f0\\fnil "_s + RTFEscaping::name(defaultFont) + u";}"_s);
        number = 1;
    }
    const QList<QString> names = fontList.keys();
    for (const QString& name : names) {
        const QString reference = u"\\f"_s + QString::number(number);
        rtfData.append(u'{' + reference + u"\\fnil "_s + RTFEscaping::name(name) + u";}"_s);
        fontList.set(name, reference);
        ++number;
    }
    if (!defaultFont.isEmpty())
        fontList.set(defaultFont, QStringLiteral("\\f0"));
    rtfData.append(QStringLiteral("}"));
}

void RTFWriter::writeColorTable() {
    rtfData.append(QStringLiteral("{\\colortbl ;"));
    const QList<QString> keys = colorList.keys();
    qint32 number = 1;
    for (const QString& key : keys) {
        const QStringList rgb = key.split(u' ');
        rtfData.append(u"\\red"_s + rgb.value(0) + u"\\green"_s + rgb.value(1) + u"\\blue"_s + rgb.value(2) +
                       u';');
        colorList.set(key, QString::number(number));
        if (rgb.value(0) == u"0"_s && rgb.value(1) == u"0"_s && rgb.value(2) == u"255"_s)
            iHyperlinkColor = number;
        ++number;
    }
    if (iHyperlinkColor == -1) {
        rtfData.append(QStringLiteral("\\red0\\green0\\blue255;"));
        iHyperlinkColor = number;
    }
    rtfData.append(QStringLiteral("}"));
}

void RTFWriter::writeStylesheet() {
    if (characterStyles.empty() && paragraphStyles.empty())
        return;
    rtfData.append(QStringLiteral("{\\stylesheet "));
    qint32 number = 0;
    for (RTFParagraphStyle& style : paragraphStyles) {
        style.setStyleNumber(number++);
        writeParagraphStyle(style);
    }
    for (RTFCharacterStyle& style : characterStyles) {
        style.setStyleNumber(number++);
        writeCharacterStyle(style);
    }
    rtfData.append(QStringLiteral("}"));
}

void RTFWriter::writeParagraphStyle(const RTFParagraphStyle& style) {
    rtfData.append(u"{\\s"_s + QString::number(style.getStyleNumber()) + u' ');
    rtfData.append(style.getAttributes(*this));
    rtfData.append(RTFEscaping::name(style.getStyleName()));
    rtfData.append(QStringLiteral(";}"));
}

void RTFWriter::writeCharacterStyle(const RTFCharacterStyle& style) {
    rtfData.append(u"{\\*\\cs"_s + QString::number(style.getStyleNumber()) + u' ');
    rtfData.append(QStringLiteral("\\additive "));
    rtfData.append(style.getAttributes(*this));
    rtfData.append(RTFEscaping::name(style.getStyleName()));
    rtfData.append(QStringLiteral(";}"));
}

// The document carries no information group.
void RTFWriter::writeInfogroup() {}

void RTFWriter::writePreliminaries() {
    const auto word = [this](const QString& name, qint32 twips) {
        rtfData.append(name + QString::number(twips) + u' ');
    };
    word(u"\\margl"_s, docAttributes.leftMargin);
    word(u"\\margr"_s, docAttributes.rightMargin);
    word(u"\\margt"_s, docAttributes.topMargin);
    word(u"\\margb"_s, docAttributes.bottomMargin);
    word(u"\\paperw"_s, docAttributes.pageWidth);
    word(u"\\paperh"_s, docAttributes.pageHeight);
}

void RTFWriter::writeContent() {
    const std::size_t count = contextList.size();
    for (std::size_t i = 0; i < count; ++i) {
        rtfData.append(QStringLiteral("{\\pard "));
        rtfData.append(contextList[i]->getRTF(*this));
        rtfData.append(i + 1 < count ? QStringLiteral("\\par}") : QStringLiteral("}"));
    }
}
