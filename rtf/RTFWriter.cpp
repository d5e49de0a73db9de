/*
 * Gathers formatted paragraphs through setters and turns them into an RTF document. The head lists
 * fonts and colours by number, yet the paragraphs after it are what name them, so output takes two
 * steps: startTables, enterTables and endTables fill fontList and colorList, then writeHead
 * numbers the entries and writeParagraph uses the numbers. getRTFBytes walks the paragraphs held
 * in contextList, while writeParagraphs runs a callback twice over one reused context. Lookup
 * results are cached until the next startTables, so lookups belong after the tables are written.
 */
#include "rtf/RTFWriter.h"

#include "rtf/RTFContext.h"
#include "rtf/RTFEscaping.h"
#include "rtf/RTFOutput.h"

#include <QColor>

#include <cstring>
#include <stdexcept>

using namespace Qt::StringLiterals;

RTFWriter::RTFWriter() : defaultContext(std::make_unique<RTFContext>()) {
    currentContext = defaultContext.get();
}

RTFWriter::~RTFWriter() = default;

// In a streaming pass the paragraph before is finished only here, since a further paragraph proves
// that it was not the last and needs its "\par". The one context is then used again; while
// holding, each paragraph gets its own.
void RTFWriter::newParagraph() {
    subcontext = nullptr;
    if (pass == Pass::Hold) {
        contextList.push_back(std::make_unique<RTFContext>());
        currentContext = contextList.back().get();
        return;
    }
    finishStreamedParagraph(false);
    currentContext = streamed.get();
    streamedOpen = true;
}

// The new run is added to the paragraph's context, not to an open run, so groups do not nest: a
// second startGroup without endGroup opens a sibling.
void RTFWriter::startGroup() {
    subcontext =
        pass == Pass::Hold ? &currentContext->newSubcontext() : &currentContext->newSubcontext(spare);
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

// Page measures become twips at once, 0.75 inch giving 1080, whereas paragraph lengths stay in
// inches in their context.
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
    getContext().text = text;
}

void RTFWriter::setUnderline() {
    getContext().underline = true;
}

// Gives the bare number, such as "3", while getFontNumber gives the whole word, such as "\f3".
// Both are filled in by the table writers and are of no use earlier.
QString RTFWriter::getColorNumber(const QColor& color) const {
    return colorList.value(RTFUtilities::colorToString(color));
}

QString RTFWriter::getFontNumber(const QString& name) const {
    return fontList.value(name);
}

QString RTFWriter::GetHyperLinkColorNumber() const {
    return QString::number(iHyperlinkColor);
}

// The first record whose name matches, ignoring case, wins. Its number comes from writeStylesheet,
// so the result is right only after that has run.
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

// The returned reference points into the hash, where a later insert can move the entries, so use
// the bytes before asking for another font. A lookup that throws leaves nothing in the cache.
const QByteArray& RTFWriter::fontWord(const QString& name) const {
    auto found = fontWords.constFind(name);
    if (found == fontWords.cend())
        found = fontWords.insert(name, getFontNumber(name).toLatin1());
    return *found;
}

const QByteArray& RTFWriter::colorIndex(const QColor& color) const {
    // The table's entries are the colours' red, green and blue.
    const QRgb key = color.rgb() & RGB_MASK;
    auto found = colorIndexes.constFind(key);
    if (found == colorIndexes.cend())
        found = colorIndexes.insert(key, getColorNumber(color).toLatin1());
    return *found;
}

// Keyed by the exact spelling although getParagraphStyle ignores case, so "Title" and "title" take
// two entries with the same words. An unknown name is cached as empty bytes.
const QByteArray& RTFWriter::paragraphStyleWords(const QString& name) const {
    auto found = paragraphStyleWordsByName.constFind(name);
    if (found == paragraphStyleWordsByName.cend())
        found = paragraphStyleWordsByName.insert(name, getParagraphStyle(name).toLatin1());
    return *found;
}

const QByteArray& RTFWriter::characterStyleWords(const QString& name) const {
    auto found = characterStyleWordsByName.constFind(name);
    if (found == characterStyleWordsByName.cend())
        found = characterStyleWordsByName.insert(name, getCharacterStyle(name).toLatin1());
    return *found;
}

QString RTFWriter::getRTF() {
    return QString::fromLatin1(getRTFBytes());
}

QByteArray RTFWriter::getRTFBytes() {
    // Everything is collected and numbered afresh, so asking twice gives the same document.
    startTables();
    for (const auto& context : contextList)
        enterTables(*context);
    endTables();
    RTFOutput out;
    writeHead(out);
    for (std::size_t i = 0; i < contextList.size(); ++i)
        writeParagraph(out, *contextList[i], i + 1 == contextList.size());
    out.append('}');
    return out.take();
}

QByteArray RTFWriter::writeParagraphs(const std::function<void()>& paragraphs) {
    // The passes do not read contextList, so paragraphs held there would be missing from the
    // document.
    if (!contextList.empty())
        throw std::logic_error("RTFWriter::writeParagraphs: the writer holds paragraphs already");
    if (!streamed)
        streamed = std::make_unique<RTFContext>();
    startTables();
    streamParagraphs(Pass::Collect, paragraphs);
    endTables();
    RTFOutput out;
    writeHead(out);
    output = &out;
    streamParagraphs(Pass::Write, paragraphs);
    output = nullptr;
    out.append('}');
    return out.take();
}

// Sets the pass first, because newParagraph and startGroup choose their behaviour by it, then runs
// the callback. A callback that gives no paragraph leaves nothing open, and nothing is entered or
// written.
void RTFWriter::streamParagraphs(Pass of, const std::function<void()>& paragraphs) {
    const auto toTheDefault = [this] {
        currentContext = defaultContext.get();
        subcontext = nullptr;
        streamed->clear(spare);
        streamedOpen = false;
    };
    pass = of;
    toTheDefault();
    try {
        paragraphs();
        finishStreamedParagraph(true);
    } catch (...) {
        // After an exception the writer must be back in holding mode and must not keep a pointer
        // to the caller's local buffer, which unwinding destroys.
        pass = Pass::Hold;
        output = nullptr;
        toTheDefault();
        throw;
    }
    pass = Pass::Hold;
    toTheDefault();
}

void RTFWriter::finishStreamedParagraph(bool last) {
    if (!streamedOpen)
        return;
    if (pass == Pass::Collect)
        enterTables(*streamed);
    else
        writeParagraph(*output, *streamed, last);
    subcontext = nullptr;
    streamed->clear(spare);
    streamedOpen = false;
}

// Clears the numbers and cached words of an earlier document. A link colour left over from it
// would make writeColorTable skip adding blue, and stale words would carry old numbers.
void RTFWriter::startTables() {
    fontList.clear();
    colorList.clear();
    iHyperlinkColor = -1;
    hyperlinkColorBytes.clear();
    fontWords.clear();
    colorIndexes.clear();
    paragraphStyleWordsByName.clear();
    characterStyleWordsByName.clear();
    // Black is in the table whether or not a paragraph uses it; its number stays empty until
    // writeColorTable sets it.
    colorList.set(RTFUtilities::colorToString(QColor(0, 0, 0)), QString());
    enterTables(*defaultContext);
}

void RTFWriter::enterTables(const RTFContext& context) {
    context.findFontNames(fontList);
    context.findColors(colorList);
}

void RTFWriter::endTables() {
    // Style fonts go in before the default font is taken out, so a style naming the default font
    // does not list it a second time.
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
    for (const RTFCharacterStyle& style : characterStyles)
        style.findColors(colorList);
    for (const RTFParagraphStyle& style : paragraphStyles)
        style.findColors(colorList);
}

// The order matters beyond the format: writing the font and colour tables assigns the numbers that
// the styles can look up in writeStylesheet.
void RTFWriter::writeHead(RTFOutput& out) {
    out.append("{\\rtf1 \\ansi \\deff0 ");
    writeFontTable(out);
    writeColorTable(out);
    writeStylesheet(out);
    // The document carries no information group.
    writePreliminaries(out);
}

void RTFWriter::writeFontTable(RTFOutput& out) {
    out.append("{\\fonttbl ");
    qint32 number = 0;
    const QString& defaultFont = defaultContext->font;
    if (!defaultFont.isEmpty()) {
        out.append("{\\f0\\fnil ");
        RTFEscaping::appendName(out, defaultFont);
        out.append(";}");
        number = 1;
    }
    // The names are a list of their own, so setting values in the loop does not disturb it. With
    // "Serif" as default font and "Mono" used in the text, Serif is "\f0" and Mono "\f1"; without
    // a default font the numbers here start at 0.
    const QList<QString> names = fontList.keys();
    for (const QString& name : names) {
        const QString reference = u"\\f"_s + QString::number(number);
        out.append('{');
        out.appendAscii(reference);
        out.append("\\fnil ");
        RTFEscaping::appendName(out, name);
        out.append(";}");
        fontList.set(name, reference);
        ++number;
    }
    // endTables took the default font out of the list; it comes back after the loop, so lookups
    // find it without a second entry being written.
    if (!defaultFont.isEmpty())
        fontList.set(defaultFont, QStringLiteral("\\f0"));
    out.append('}');
}

void RTFWriter::writeColorTable(RTFOutput& out) {
    // The lone semicolon is entry 0, the reader's automatic colour, which is why the numbering
    // starts at 1.
    out.append("{\\colortbl ;");
    const QList<QString> keys = colorList.keys();
    qint32 number = 1;
    for (const QString& key : keys) {
        const QStringList rgb = key.split(u' ');
        out.appendAscii(u"\\red"_s + rgb.value(0) + u"\\green"_s + rgb.value(1) + u"\\blue"_s + rgb.value(2) +
                        u';');
        colorList.set(key, QString::number(number));
        if (rgb.value(0) == u"0"_s && rgb.value(1) == u"0"_s && rgb.value(2) == u"255"_s)
            iHyperlinkColor = number;
        ++number;
    }
    // The link colour is pure blue. Three listed colours without it take 1 to 3 and the added blue
    // 4; a blue already listed is shared.
    if (iHyperlinkColor == -1) {
        out.append("\\red0\\green0\\blue255;");
        iHyperlinkColor = number;
    }
    hyperlinkColorBytes = QByteArray::number(iHyperlinkColor);
    out.append('}');
}

// Paragraph styles are numbered from 0 and character styles carry on, so after two paragraph
// styles the first character style is 2. The numbers are stored in the writer's records, where
// getParagraphStyle and getCharacterStyle read them.
void RTFWriter::writeStylesheet(RTFOutput& out) {
    if (characterStyles.empty() && paragraphStyles.empty())
        return;
    out.append("{\\stylesheet ");
    qint32 number = 0;
    for (RTFParagraphStyle& style : paragraphStyles) {
        style.setStyleNumber(number++);
        out.append("{\\s");
        out.appendNumber(style.getStyleNumber());
        out.append(' ');
        out.appendAscii(style.getAttributes(*this));
        RTFEscaping::appendName(out, style.getStyleName());
        out.append(";}");
    }
    for (RTFCharacterStyle& style : characterStyles) {
        style.setStyleNumber(number++);
        out.append("{\\*\\cs");
        out.appendNumber(style.getStyleNumber());
        out.append(" \\additive ");
        out.appendAscii(style.getAttributes(*this));
        RTFEscaping::appendName(out, style.getStyleName());
        out.append(";}");
    }
    out.append('}');
}

void RTFWriter::writePreliminaries(RTFOutput& out) {
    const auto word = [&out](const char* name, qint32 twips) {
        out.append(name, qsizetype(std::strlen(name)));
        out.appendNumber(twips);
        out.append(' ');
    };
    word("\\margl", docAttributes.leftMargin);
    word("\\margr", docAttributes.rightMargin);
    word("\\margt", docAttributes.topMargin);
    word("\\margb", docAttributes.bottomMargin);
    word("\\paperw", docAttributes.pageWidth);
    word("\\paperh", docAttributes.pageHeight);
}

// "\pard" takes paragraph formatting back to the defaults, and the braces keep character
// formatting inside the paragraph. The last one goes without "\par", which would open another,
// empty paragraph at the end.
void RTFWriter::writeParagraph(RTFOutput& out, const RTFContext& context, bool last) const {
    out.append("{\\pard ");
    context.write(out, *this);
    if (last)
        out.append('}');
    else
        out.append("\\par}");
}
