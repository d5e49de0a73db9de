// The RTF reader's driver, body walk and control words.
#include "rtf/RTFReader.h"

#include "rtf/RTFCharacterSets.h"
#include "rtf/RTFCharacterStyle.h"
#include "rtf/RTFParagraphStyle.h"
#include "rtf/RTFReaderTokens.h"
#include "rtf/RTFUtilities.h"

#include <QHash>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

using namespace RTFReaderTokens;

namespace {

constexpr char16_t kReplacement = 0xFFFD;

QByteArray lowerWord(QByteArrayView word) {
    QVarLengthArray<char, 64> buffer;
    const QByteArray lowered = lowerWordInto(word, buffer);
    // A copy of its own: the lowered word only reads the buffer.
    return QByteArray(lowered.constData(), lowered.size());
}

// Groups that are skipped whole in every reader. Headers and footers repeat on every page and are no part of
// the text; writers put a plain copy of each picture for older readers beside the picture itself, which
// would come in twice; and a shape's result is the same shape drawn for readers that cannot read shapes
// (the shape itself is read).
constexpr QByteArrayView kSkippedWords[] = {"\\header",     "\\footer",  "\\headerl", "\\headerr",
                                            "\\headerf",    "\\footerl", "\\footerr", "\\footerf",
                                            "\\nonshppict", "\\shprslt"};

// Sets `out` to the bytes read as Latin-1, in its own buffer when it shares it with nobody.
void assignLatin1(QString& out, QByteArrayView bytes) {
    out.resize(bytes.size());
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        to[i] = uchar(bytes.at(i));
}

} // namespace

RTFReader::RTFReader(bool applyStyles) : applyStyles(applyStyles) {
    updateDocumentCharset();
}

RTFReader::~RTFReader() = default;

void RTFReader::addSkipGroup(const QByteArray& word) {
    skipGroups.insert(lowerWord(word));
}

RTFParagraphAttributes& RTFReader::getCurrentParagraphAttributes() {
    return currentParagraphAttributes;
}

RTFStyleAttributes& RTFReader::getCurrentStyle() {
    return currentStyleAttributes;
}

QByteArray RTFReader::getLastText() const {
    return lastText;
}

bool RTFReader::getPictureFlag() const {
    return pictureFlag;
}

qint32 RTFReader::getStackLevel() const {
    return stackLevel;
}

QColor RTFReader::lookUpColor(qint32 index) const {
    if (index >= 0 && index < colors.size())
        return colors.at(index);
    return QColor(0, 0, 0);
}

std::shared_ptr<RTFFont> RTFReader::lookUpFont(qint32 number) const {
    const auto found = fonts.find(number);
    if (found != fonts.end())
        return found->second;
    return std::make_shared<RTFFont>();
}

QByteArray RTFReader::lookUpStyle(const QByteArray& key) const {
    const QString name = QString::fromLatin1(key);
    if (!styles.contains(name))
        return {};
    return styles.value(name).toLatin1();
}

// ---------------------------------------------------------------------------------------------------------
// Driver

void RTFReader::reset() {
    header.clear();
    document.clear();
    colors.clear();
    fonts.clear();
    styles.clear();
}

void RTFReader::parseText(const QString& rtf) {
    QByteArray bytes;
    bytes.reserve(rtf.size());
    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = rtf.at(i);
        if (c.unicode() <= 0xFF) {
            bytes.append(char(c.unicode()));
            continue;
        }
        // Not a byte: keep the character itself, in a group of its own so the skip count stays as it was.
        char32_t code = c.unicode();
        QByteArray words = "{\\uc0\\u" + QByteArray::number(int(code)) + ' ';
        if (c.isHighSurrogate() && i + 1 < n && rtf.at(i + 1).isLowSurrogate()) {
            words += "\\u" + QByteArray::number(int(rtf.at(i + 1).unicode())) + ' ';
            ++i;
        }
        words += '}';
        bytes += words;
    }
    parse(bytes);
}

void RTFReader::parse(const QByteArray& rtf) {
    reset();
    QByteArray text = convertBinaryCommands(rtf);
    // Zero bytes are never RTF text (clipboard data often ends with one); they go before the trim so that
    // the outer braces are found behind them. Binary data has become hexadecimal text by now.
    text.replace('\0', QByteArrayView());
    text = text.trimmed();
    text = makeSubsitutions(text);
    text = removeReturns(text);
    StartOfParsing();

    // The outer group's braces go; a text that does not begin or end with one keeps that byte.
    if (text.endsWith('}') && !isEscaped(text, text.size() - 1))
        text.chop(1);
    if (text.startsWith('{'))
        text.remove(0, 1);

    text = stripCommentGroups(text);
    parseHeaderAndDocument(text);
    parseHeader();
    if (const auto found = fonts.find(defaultFontNumber); defaultFontNumber >= 0 && found != fonts.end()) {
        defaultFont = found->second;
        currentStyleAttributes.font = defaultFont;
    }
    parseDocument();
    if (lineContinues) {
        // The last line of a paragraph that "\line" broke.
        currentParagraphAttributes.beforeSpace = 0;
        currentParagraphAttributes.firstIndent = 0;
    }
    EndOfParsing(documentAttributes);
}

void RTFReader::parseHeaderAndDocument(const QByteArray& text) {
    const qsizetype end = findheaderEnd(text);
    header = text.left(end);
    document = text.mid(end);
}

void RTFReader::parseDocument() {
    if (header.isEmpty()) {
        // No header tables: the character-set words stand at the start of the body.
        qsizetype end = 0;
        while (end < document.size() && document.at(end) != '{' && document.at(end) != '}')
            ++end;
        parsePreamble(document.left(end));
    }
    std::vector<QByteArrayView> groups;
    findGroupViews(document, groups);
    processGroups(groups);
    qsizetype total = 0;
    for (const QByteArrayView piece : groups)
        total += piece.size();
    QByteArray body;
    body.reserve(total);
    for (const QByteArrayView piece : groups)
        body += piece;
    groups.clear();
    processText(body);
}

// ---------------------------------------------------------------------------------------------------------
// Character sets

void RTFReader::updateDocumentCharset() {
    documentCharset = codePage > 0 ? RTFCharset::forCodePage(codePage) : nullptr;
    if (!documentCharset) {
        switch (encoding) {
        case 0:
            documentCharset = RTFCharset::forName("windows-1252");
            break;
        case 2:
            documentCharset = RTFCharset::forName("IBM437");
            break;
        default:
            documentCharset = RTFCharset::forName("macintosh");
            break;
        }
    }
    charsetCache.clear();
}

const std::shared_ptr<const RTFCharset>& RTFReader::charsetOf(qint32 characterSet) {
    auto found = charsetCache.find(characterSet);
    if (found == charsetCache.end())
        found = charsetCache.emplace(characterSet, RTFCharset::forCharacterSet(characterSet, documentCharset))
                    .first;
    return found->second;
}

const std::shared_ptr<const RTFCharset>& RTFReader::currentCharset() {
    const std::shared_ptr<RTFFont>& font = currentStyleAttributes.font;
    if (font && font->hasCharSet())
        return charsetOf(font->characterSet);
    return documentCharset;
}

// ---------------------------------------------------------------------------------------------------------
// Body walk

void RTFReader::processText(const QByteArray& body) {
    const qsizetype n = body.size();
    qsizetype consumed = 0;
    Token token;
    while (nextToken(body, consumed, token)) {
        if (token.start > consumed)
            processTextRun(QByteArrayView(body).sliced(consumed, token.start - consumed));
        consumed = token.end;
        if (token.kind == Token::FieldStart) {
            flushPending();
            fieldFlag = true;
            processGroupStart();
            fieldStackLevel = stackLevel;
            continue;
        }
        if (skipping)
            skipGroup += QByteArrayView(body).sliced(token.start, token.end - token.start);
        const qint32 fallback = processToken(token.word, token.parameter);
        if (fallback > 0)
            consumed = skipFallback(body, token.end, fallback);
    }
    if (consumed < n)
        processTextRun(QByteArrayView(body).sliced(consumed));
    flushPending();
}

void RTFReader::processTextRun(QByteArrayView run) {
    // Kept in a buffer that serves run after run.
    lastText.resize(run.size());
    if (!run.isEmpty())
        std::memcpy(lastText.data(), run.data(), size_t(run.size()));
    addToSkipText(run);
    if (skipping || run.isEmpty())
        return;
    if (pictureFlag) {
        // Picture data: every run at the picture group's own level, whatever lines or groups split it.
        if (stackLevel == pictureStackLevel)
            pictureData += run;
        return;
    }
    if (pendingHighSurrogate) {
        pendingHighSurrogate = 0;
        EmitTextSegment(unitText(kReplacement));
    }

    QString& text = runText;
    text.resize(0);
    qsizetype from = 0;
    if (pendingLead >= 0) {
        // The run's first byte completes a double-byte character begun by an escape.
        text += pendingLeadCharset->decodePair(uchar(pendingLead), uchar(run.at(0)));
        pendingLead = -1;
        pendingLeadCharset.reset();
        from = 1;
    }
    bool ascii = true;
    for (qsizetype i = from; i < run.size(); ++i) {
        if (uchar(run.at(i)) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        text += QLatin1StringView(run.sliced(from));
    } else {
        // Bytes above ASCII are text in the current character set, like escaped bytes.
        const std::shared_ptr<const RTFCharset> setPointer = currentCharset();
        const RTFCharset& set = *setPointer;
        for (qsizetype i = from; i < run.size(); ++i) {
            const uchar byte = uchar(run.at(i));
            if (byte < 0x80) {
                text += QLatin1Char(char(byte));
            } else if (set.isLeadByte(byte)) {
                if (i + 1 < run.size()) {
                    text += set.decodePair(byte, uchar(run.at(i + 1)));
                    ++i;
                } else {
                    pendingLead = byte;
                    pendingLeadCharset = setPointer;
                }
            } else {
                text += set.byteCharacter(byte);
            }
        }
    }
    if (!text.isEmpty())
        EmitTextSegment(text);
}

const QString& RTFReader::unitsText(const char16_t* units, qsizetype count) {
    characterText.resize(count);
    std::copy_n(units, count, characterText.data());
    return characterText;
}

void RTFReader::EmitTextSegment(const QString& text) {
    if (skipping || pictureFlag)
        return;
    if (fldinstFlag) {
        fldinstText += text;
    } else if (!contentSuppressed()) {
        beginContent();
        TextSegment(text);
    }
}

void RTFReader::emitEscaped(const QString& text) {
    if (skipping || pictureFlag)
        return;
    // Escapes inside a field instruction belong to the instruction (a link target), not to the text.
    if (fldinstFlag) {
        fldinstText += text;
    } else if (!contentSuppressed()) {
        beginContent();
        EscapedCharacter(text);
    }
}

bool RTFReader::contentSuppressed() const {
    // A shape's properties are no text; the text box inside a shape is.
    return skipping || pictureFlag || (shapeLevel >= 0 && shapeTextLevel < 0);
}

void RTFReader::beginContent() {
    paragraphHasContent = true;
    if (pendingCellParagraph) {
        pendingCellParagraph = false;
        TextSegment(QStringLiteral(" "));
    }
    if (pendingCellEnds > 0) {
        const qint32 count = pendingCellEnds;
        pendingCellEnds = 0;
        TextSegment(QString(count, u'\t'));
    }
}

void RTFReader::endParagraph(bool byLineBreak) {
    if (contentSuppressed())
        return;
    pendingCellEnds = 0;
    pendingCellParagraph = false;
    // Lines that "\line" broke are one paragraph to the writer: the space before it and its first-line
    // indent belong to its first line, the space after it to its last.
    const bool lineAdjusted = byLineBreak || lineContinues;
    RTFParagraphAttributes saved;
    if (lineAdjusted) {
        saved = currentParagraphAttributes;
        if (lineContinues) {
            currentParagraphAttributes.beforeSpace = 0;
            currentParagraphAttributes.firstIndent = 0;
        }
        if (byLineBreak)
            currentParagraphAttributes.afterspace = 0;
    }
    NewParagraph();
    ++paragraphEnds;
    if (lineAdjusted)
        currentParagraphAttributes = saved;
    currentParagraphAttributes.pageBreak = false;
    pageBreakPending = false;
    paragraphHasContent = false;
    lineContinues = byLineBreak;
}

void RTFReader::paragraphMark(bool lineBreak) {
    // Inside a table cell a mark keeps the row together. Elsewhere a line break ends a paragraph too, as
    // the engine holds no line break inside one: the lines become paragraphs of the same style.
    if (currentParagraphAttributes.inTable)
        tableParagraphMark();
    else
        endParagraph(lineBreak);
}

void RTFReader::tableParagraphMark() {
    // A row is one paragraph: a paragraph mark inside a cell separates the cell's text with a blank when
    // more of the cell follows, and is nothing when it ends the cell.
    if (contentSuppressed())
        return;
    if (paragraphHasContent && pendingCellEnds == 0)
        pendingCellParagraph = true;
}

void RTFReader::flushPending() {
    if (pendingLead >= 0) {
        pendingLead = -1;
        pendingLeadCharset.reset();
        emitEscaped(unitText(kReplacement));
    }
    if (pendingHighSurrogate) {
        pendingHighSurrogate = 0;
        EmitTextSegment(unitText(kReplacement));
    }
}

qint32 RTFReader::processToken(QByteArrayView word, QByteArrayView parameter) {
    const QByteArray key = lowerWordInto(word, wordKey);
    // A line end of the source only separates tokens (the text passes made it this word): it is no word
    // of the document, so it neither reports anything nor stands between a brace and the word after it.
    if (key == "\\null")
        return 0;
    const bool opensGroup = key == "{";
    const bool isUnicode = key == "\\u";
    const bool isEscape = word.size() == 4 && word.at(1) == '\'';
    // A character waiting for its second half is finished (or given up) by whatever comes next, except
    // its second half and the skip count that writers put between the two halves.
    if (!isUnicode && key != "\\uc" && !(isEscape && pendingLead >= 0))
        flushPending();

    qint32 result = 0;
    if (skipping && stackLevel >= skipLevel && key != "{" && key != "}") {
        // Inside a skipped group only the braces count, so that its end is found; nothing else of it
        // reaches the text or the state.
    } else if (const auto found = commandDictionary().constFind(key); found != commandDictionary().cend()) {
        (this->*found.value())(parameter);
    } else if (isUnicode) {
        processUnicode(wholeNumber(parameter));
        result = qMax(0, currentStyleAttributes.unicodeSkipCount);
    } else if (isEscape) {
        processEscapedCharacter(hexValue(word.sliced(2)));
    } else if (isSkipGroup(key)) {
        skipping = true;
        skipGroup.resize(0);
        skipGroup += word;
        skipGroup += parameter;
        skipLevel = stackLevel;
    } else {
        assignLatin1(commandWord, word);
        assignLatin1(commandParameter, parameter);
        CommandSegment(commandWord, commandParameter);
    }
    lastTokenOpenedGroup = opensGroup;
    return result;
}

bool RTFReader::processCommand(QByteArrayView word, QByteArrayView parameter) {
    const auto found = commandDictionary().constFind(lowerWordInto(word, styleWordKey));
    if (found == commandDictionary().cend())
        return false;
    (this->*found.value())(parameter);
    return true;
}

void RTFReader::processUnicode(qint64 code) {
    // "\u" takes a signed 16-bit number; a negative one stands for the code less 65536.
    if (code < 0)
        code += 65536;
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (pendingHighSurrogate)
            EmitTextSegment(unitText(kReplacement));
        pendingHighSurrogate = char16_t(code);
        return;
    }
    if (code >= 0xDC00 && code <= 0xDFFF) {
        if (pendingHighSurrogate) {
            const char16_t pair[2] = {pendingHighSurrogate, char16_t(code)};
            pendingHighSurrogate = 0;
            EmitTextSegment(unitsText(pair, 2));
        } else {
            EmitTextSegment(unitText(kReplacement));
        }
        return;
    }
    if (pendingHighSurrogate) {
        pendingHighSurrogate = 0;
        EmitTextSegment(unitText(kReplacement));
    }
    if (code < 0 || code > 0x10FFFF) {
        EmitTextSegment(unitText(kReplacement));
        return;
    }
    const char32_t character = char32_t(code);
    if (QChar::requiresSurrogates(character)) {
        const char16_t pair[2] = {QChar::highSurrogate(character), QChar::lowSurrogate(character)};
        EmitTextSegment(unitsText(pair, 2));
    } else if (character == 0xFEFF) {
        // Read as a byte-order mark, which gives no character: an empty segment, as the reader always gave.
        EmitTextSegment(unitsText(nullptr, 0));
    } else {
        EmitTextSegment(unitText(char16_t(character)));
    }
}

void RTFReader::processEscapedCharacter(int value) {
    const uchar byte = uchar(value);
    if (pendingLead >= 0) {
        const std::shared_ptr<const RTFCharset> set = std::move(pendingLeadCharset);
        const uchar lead = uchar(pendingLead);
        pendingLead = -1;
        emitEscaped(set->decodePair(lead, byte));
        return;
    }
    std::shared_ptr<const RTFCharset> set = currentCharset();
    if (set->isLeadByte(byte)) {
        pendingLead = byte;
        pendingLeadCharset = std::move(set);
        return;
    }
    emitEscaped(unitText(set->byteCharacter(byte).unicode()));
}

bool RTFReader::isSkipGroup(const QByteArray& word) const {
    if (!lastTokenOpenedGroup)
        return false;
    if (word.startsWith("\\*") ||
        std::find(std::begin(kSkippedWords), std::end(kSkippedWords), word) != std::end(kSkippedWords))
        return true;
    return !skipGroups.isEmpty() && skipGroups.contains(word);
}

void RTFReader::addToSkipText(QByteArrayView text) {
    if (skipping)
        skipGroup += text;
}

// ---------------------------------------------------------------------------------------------------------
// Groups

void RTFReader::processGroupStart() {
    pushStyle();
    GroupStart();
    if (stackLevel < std::numeric_limits<qint32>::max())
        ++stackLevel;
}

void RTFReader::processGroupEnd() {
    if (skipping && stackLevel <= skipLevel) {
        assignLatin1(skippedText, skipGroup);
        SkippedGroup(skippedText);
        skipGroup.resize(0);
        skipping = false;
        skipLevel = 10000000;
    }
    if (pictureFlag && getStackLevel() == pictureStackLevel)
        completePicture();
    if (listTextLevel >= 0 && stackLevel <= listTextLevel) {
        // A list item's label resets the paragraph state for itself ("\pard\plain"), not for the item it
        // labels; a label group that holds the whole item keeps what it set.
        if (paragraphEnds == listTextParagraphEnds) {
            currentParagraphAttributes = listTextParagraph;
            pageBreakPending = listTextPageBreakPending;
        }
        listTextLevel = -1;
    }
    if (shapeTextLevel >= 0 && stackLevel <= shapeTextLevel)
        shapeTextLevel = -1;
    if (shapeLevel >= 0 && stackLevel <= shapeLevel)
        shapeLevel = -1;
    if (fieldFlag && stackLevel == fieldStackLevel) {
        fieldFlag = false;
        fieldStackLevel = 0;
    }
    GroupEnd();
    lastText.resize(0);
    popStyle();
    if (fldinstFlag && stackLevel == fldinstStackLevel)
        finishFieldInstruction();
    if (stackLevel > std::numeric_limits<qint32>::min())
        --stackLevel;
}

void RTFReader::pushStyle() {
    if (styleAttributes.size() + (outermostStatePending ? 1 : 0) >= std::size_t(kMaxGroupDepth)) {
        ++unsavedGroups;
        return;
    }
    // The state goes on the stack as it is and the group works on a copy of it: the stack's storage and
    // the state objects serve group after group, so a group costs only its copy of the font.
    styleAttributes.push_back(std::move(currentStyleAttributes));
    currentStyleAttributes = styleAttributes.back();
}

void RTFReader::popStyle() {
    if (unsavedGroups > 0) {
        --unsavedGroups;
        return;
    }
    if (styleAttributes.empty()) {
        outermostStatePending = false;
        return;
    }
    currentStyleAttributes = std::move(styleAttributes.back());
    styleAttributes.pop_back();
}

void RTFReader::finishFieldInstruction() {
    fldinstFlag = false;
    fldinstStackLevel = -1;
    const QString instruction = fldinstText.trimmed();
    fldinstText.clear();
    if (!instruction.startsWith(u"HYPERLINK"))
        return;
    currentStyleAttributes.hyperlink = hyperlinkTarget(instruction.mid(9));
}

void RTFReader::processStyle(QByteArrayView parameter) {
    styleKey.resize(0);
    styleKey += 's';
    styleKey += parameter.trimmed();
    const QByteArray& key = styleKey;
    // A style that is already being applied, directly or through others, is not applied again.
    if (activeStyles.size() >= kMaxStyleDepth || activeStyles.contains(key))
        return;
    auto cached = styleWords.find(key);
    if (cached == styleWords.end()) {
        std::vector<std::pair<QByteArray, QByteArray>> words;
        const QByteArray definition = lookUpStyle(key);
        qsizetype at = 0;
        Token token;
        while (nextToken(definition, at, token)) {
            at = token.end;
            if (token.kind == Token::ControlWord && !token.word.startsWith("\\*"))
                words.emplace_back(token.word.toByteArray(), token.parameter.toByteArray());
        }
        cached = styleWords.emplace(key, std::move(words)).first;
    }
    // The words that styles may carry out in one text are bounded, so that a long style applied by
    // every word of a long body cannot take without end.
    // Map entries stay where they are while nested styles add theirs.
    const std::vector<std::pair<QByteArray, QByteArray>>& words = cached->second;
    if (styleWorkLeft < qint64(words.size()))
        return;
    styleWorkLeft -= qint64(words.size());
    // The map's own key, which stays while nested styles write theirs into the key buffer.
    activeStyles.append(cached->first);
    for (const auto& [word, wordParameter] : words)
        processCommand(word, wordParameter);
    activeStyles.removeLast();
}

// ---------------------------------------------------------------------------------------------------------
// Control words

const QHash<QByteArray, RTFReader::HandleCommand>& RTFReader::commandDictionary() {
    static const QHash<QByteArray, HandleCommand> dictionary = {
        {"\\uc", &RTFReader::command_uc},
        {"{", &RTFReader::command_open_brace},
        {"}", &RTFReader::command_close_brace},
        {"\\~", &RTFReader::command_esc_tidle},
        {"\\_", &RTFReader::command_esc_underscore},
        {"\\-", &RTFReader::command_esc_dash},
        {"\\\\", &RTFReader::command_esc_backslash},
        {"\\{", &RTFReader::command_esc_open_brace},
        {"\\}", &RTFReader::command_esc_close_brace},
        {"\\f", &RTFReader::command_f},
        {"\\fs", &RTFReader::command_fs},
        {"\\b", &RTFReader::command_b},
        {"\\i", &RTFReader::command_i},
        {"\\ul", &RTFReader::command_ul},
        {"\\ulnone", &RTFReader::command_ulnone},
        {"\\strike", &RTFReader::command_strike},
        {"\\super", &RTFReader::command_super},
        {"\\sub", &RTFReader::command_sub},
        {"\\nosupersub", &RTFReader::command_nosupersub},
        {"\\cs", &RTFReader::command_cs},
        {"\\cf", &RTFReader::command_cf},
        {"\\cb", &RTFReader::command_cb},
        {"\\plain", &RTFReader::command_plain},
        {"\\cbpat", &RTFReader::command_cbpat},
        {"\\fi", &RTFReader::command_fi},
        {"\\li", &RTFReader::command_li},
        {"\\ql", &RTFReader::command_ql},
        {"\\qc", &RTFReader::command_qc},
        {"\\qr", &RTFReader::command_qr},
        {"\\qf", &RTFReader::command_qf},
        {"\\ri", &RTFReader::command_ri},
        {"\\sa", &RTFReader::command_sa},
        {"\\sb", &RTFReader::command_sb},
        {"\\sl", &RTFReader::command_sl},
        {"\\pagebb", &RTFReader::command_pagebb},
        {"\\page", &RTFReader::command_page},
        {"\\tx", &RTFReader::command_tx},
        {"\\par", &RTFReader::command_par},
        {"\\pard", &RTFReader::command_pard},
        {"\\s", &RTFReader::command_s},
        {"\\field", &RTFReader::command_field},
        {"\\*\\fldinst", &RTFReader::command_fldinst},
        {"\\tab", &RTFReader::command_tab},
        {"\\lquote", &RTFReader::command_lquote},
        {"\\rquote", &RTFReader::command_rquote},
        {"\\ldblquote", &RTFReader::command_ldblquote},
        {"\\rdblquote", &RTFReader::command_rdblquote},
        {"\\bullet", &RTFReader::command_bullet},
        {"\\endash", &RTFReader::command_endash},
        {"\\emdash", &RTFReader::command_emdash},
        {"\\emspace", &RTFReader::command_emspace},
        {"\\enspace", &RTFReader::command_enspace},
        {"\\qmspace", &RTFReader::command_qmspace},
        {"\\margl", &RTFReader::command_margl},
        {"\\margr", &RTFReader::command_margr},
        {"\\margt", &RTFReader::command_margt},
        {"\\margb", &RTFReader::command_margb},
        {"\\paperw", &RTFReader::command_paperw},
        {"\\paperh", &RTFReader::command_paperh},
        {"\\pict", &RTFReader::command_pict},
        {"\\picw", &RTFReader::command_picw},
        {"\\pich", &RTFReader::command_pich},
        {"\\pngblip", &RTFReader::command_pngblip},
        {"\\jpegblip", &RTFReader::command_jpegblip},
        {"\\macpict", &RTFReader::command_macpict},
        {"\\emfblip", &RTFReader::command_otherblip},
        {"\\pmmetafile", &RTFReader::command_otherblip},
        {"\\wmetafile", &RTFReader::command_otherblip},
        {"\\dibitmap", &RTFReader::command_otherblip},
        {"\\wbitmap", &RTFReader::command_otherblip},
        // The group that holds a picture in its modern form: read like any group.
        {"\\*\\shppict", &RTFReader::command_shppict},
        // A field's result, starred by some writers: the text of a link.
        {"\\*\\fldrslt", &RTFReader::command_fldrslt},
        {"\\line", &RTFReader::command_line},
        // Tables arrive as rows of tab-separated cells.
        {"\\intbl", &RTFReader::command_intbl},
        {"\\cell", &RTFReader::command_cell},
        {"\\nestcell", &RTFReader::command_cell},
        {"\\row", &RTFReader::command_row},
        // A list item's label, written before the item for readers that do not number lists.
        {"\\listtext", &RTFReader::command_listtext},
        {"\\pntext", &RTFReader::command_listtext},
        {"\\highlight", &RTFReader::command_highlight},
        {"\\chcbpat", &RTFReader::command_highlight},
        {"\\up", &RTFReader::command_up},
        {"\\dn", &RTFReader::command_dn},
        // Shapes: floating pictures and text boxes.
        {"\\*\\shpinst", &RTFReader::command_shpinst},
        {"\\shptxt", &RTFReader::command_shptxt},
    };
    return dictionary;
}

void RTFReader::command_uc(QByteArrayView p) {
    currentStyleAttributes.unicodeSkipCount = wholeNumber(p);
}

void RTFReader::command_open_brace(QByteArrayView) {
    processGroupStart();
}

void RTFReader::command_close_brace(QByteArrayView) {
    processGroupEnd();
}

void RTFReader::command_esc_tidle(QByteArrayView) {
    if (contentSuppressed())
        return;
    beginContent();
    NonbreakingSpace();
}

void RTFReader::command_esc_underscore(QByteArrayView) {
    if (contentSuppressed())
        return;
    beginContent();
    NonbreakingHyphen();
}

void RTFReader::command_esc_dash(QByteArrayView) {
    if (!contentSuppressed())
        HyphenationPoint();
}

void RTFReader::command_esc_backslash(QByteArrayView) {
    emitEscaped(QStringLiteral("\\"));
}

void RTFReader::command_esc_open_brace(QByteArrayView) {
    emitEscaped(QStringLiteral("{"));
}

void RTFReader::command_esc_close_brace(QByteArrayView) {
    emitEscaped(QStringLiteral("}"));
}

void RTFReader::command_f(QByteArrayView p) {
    currentStyleAttributes.font = lookUpFont(wholeNumber(p));
}

void RTFReader::command_fs(QByteArrayView p) {
    currentStyleAttributes.fontSize = halfPoints(p);
}

void RTFReader::command_b(QByteArrayView p) {
    currentStyleAttributes.bold = booleanValue(p);
}

void RTFReader::command_i(QByteArrayView p) {
    currentStyleAttributes.italic = booleanValue(p);
}

void RTFReader::command_ul(QByteArrayView p) {
    currentStyleAttributes.underline = booleanValue(p);
}

void RTFReader::command_ulnone(QByteArrayView) {
    currentStyleAttributes.underline = false;
}

void RTFReader::command_strike(QByteArrayView p) {
    currentStyleAttributes.strikeThrough = booleanValue(p);
}

void RTFReader::command_super(QByteArrayView p) {
    currentStyleAttributes.scriptLevel = scriptValue(1, p);
}

void RTFReader::command_sub(QByteArrayView p) {
    currentStyleAttributes.scriptLevel = scriptValue(-1, p);
}

void RTFReader::command_nosupersub(QByteArrayView) {
    currentStyleAttributes.scriptLevel = 0;
}

void RTFReader::command_cs(QByteArrayView p) {
    currentStyleAttributes.characterStyle = wholeNumber(p);
}

void RTFReader::command_cf(QByteArrayView p) {
    currentStyleAttributes.textColor = lookUpColor(wholeNumber(p));
    currentStyleAttributes.useForegroundColor = true;
}

void RTFReader::command_cb(QByteArrayView p) {
    currentStyleAttributes.backgroundColor = lookUpColor(wholeNumber(p));
    currentStyleAttributes.useBackgroundColor = true;
}

void RTFReader::command_plain(QByteArrayView) {
    currentStyleAttributes.reset();
    if (defaultFont)
        currentStyleAttributes.font = defaultFont;
}

void RTFReader::command_cbpat(QByteArrayView p) {
    currentParagraphAttributes.backgroundColor = lookUpColor(wholeNumber(p));
}

void RTFReader::command_fi(QByteArrayView p) {
    currentParagraphAttributes.firstIndent = numberValue(p);
}

void RTFReader::command_li(QByteArrayView p) {
    currentParagraphAttributes.leftMargin = numberValue(p);
}

void RTFReader::command_ql(QByteArrayView) {
    currentParagraphAttributes.alignment = RTFUtilities::RTFAlignLeft;
}

void RTFReader::command_qc(QByteArrayView) {
    currentParagraphAttributes.alignment = RTFUtilities::RTFAlignCenter;
}

void RTFReader::command_qr(QByteArrayView) {
    currentParagraphAttributes.alignment = RTFUtilities::RTFAlignRight;
}

void RTFReader::command_qf(QByteArrayView) {
    currentParagraphAttributes.alignment = RTFUtilities::RTFAlignFull;
}

void RTFReader::command_ri(QByteArrayView p) {
    currentParagraphAttributes.rightMargin = numberValue(p);
}

void RTFReader::command_sa(QByteArrayView p) {
    currentParagraphAttributes.afterspace = numberValue(p);
}

void RTFReader::command_sb(QByteArrayView p) {
    currentParagraphAttributes.beforeSpace = numberValue(p);
}

void RTFReader::command_sl(QByteArrayView p) {
    currentParagraphAttributes.lineSpacing = numberValue(p);
}

void RTFReader::command_pagebb(QByteArrayView) {
    currentParagraphAttributes.pageBreak = true;
}

void RTFReader::command_page(QByteArrayView) {
    // A page break stands between two paragraphs: the text after it starts the new page. It ends the
    // paragraph it stands in when that one has content, like a paragraph mark, and marks the next one.
    if (pictureFlag || skipping)
        return;
    if (paragraphHasContent)
        endParagraph(false);
    currentParagraphAttributes.pageBreak = true;
    pageBreakPending = true;
}

void RTFReader::command_tx(QByteArrayView p) {
    currentParagraphAttributes.tabStops.append(wholeNumber(p));
}

void RTFReader::command_par(QByteArrayView) {
    paragraphMark(false);
}

void RTFReader::command_pard(QByteArrayView) {
    currentParagraphAttributes.reset();
    // A page break read before the paragraph's own words still belongs to it.
    currentParagraphAttributes.pageBreak = pageBreakPending;
}

void RTFReader::command_s(QByteArrayView p) {
    if (applyStyles)
        processStyle(p);
}

void RTFReader::command_field(QByteArrayView) {}

void RTFReader::command_fldinst(QByteArrayView) {
    fldinstFlag = true;
    fldinstStackLevel = stackLevel;
    fldinstText.clear();
}

void RTFReader::command_tab(QByteArrayView) {
    EmitTextSegment(QStringLiteral("\t"));
}

void RTFReader::command_lquote(QByteArrayView) {
    EmitTextSegment(QStringLiteral("'"));
}

void RTFReader::command_rquote(QByteArrayView) {
    EmitTextSegment(QStringLiteral("'"));
}

void RTFReader::command_ldblquote(QByteArrayView) {
    EmitTextSegment(QStringLiteral("\""));
}

void RTFReader::command_rdblquote(QByteArrayView) {
    EmitTextSegment(QStringLiteral("\""));
}

void RTFReader::command_bullet(QByteArrayView) {
    EmitTextSegment(unitText(0x2022));
}

void RTFReader::command_endash(QByteArrayView) {
    EmitTextSegment(unitText(0x2013));
}

void RTFReader::command_emdash(QByteArrayView) {
    EmitTextSegment(unitText(0x2014));
}

void RTFReader::command_emspace(QByteArrayView) {
    EmitTextSegment(unitText(0x2003));
}

void RTFReader::command_enspace(QByteArrayView) {
    EmitTextSegment(unitText(0x2002));
}

void RTFReader::command_qmspace(QByteArrayView) {
    // RTF's quarter-em space, U+2005 (FOUR-PER-EM SPACE).
    EmitTextSegment(unitText(0x2005));
}

void RTFReader::command_margl(QByteArrayView p) {
    documentAttributes.leftMargin = wholeNumber(p);
}

void RTFReader::command_margr(QByteArrayView p) {
    documentAttributes.rightMargin = wholeNumber(p);
}

void RTFReader::command_margt(QByteArrayView p) {
    documentAttributes.topMargin = wholeNumber(p);
}

void RTFReader::command_margb(QByteArrayView p) {
    documentAttributes.bottomMargin = wholeNumber(p);
}

void RTFReader::command_paperw(QByteArrayView p) {
    documentAttributes.pageWidth = wholeNumber(p);
}

void RTFReader::command_paperh(QByteArrayView p) {
    documentAttributes.pageHeight = wholeNumber(p);
}

void RTFReader::command_pict(QByteArrayView) {
    pictureFlag = true;
    pictureStackLevel = getStackLevel();
    picw = 0;
    pich = 0;
    pictureData.clear();
}

void RTFReader::command_picw(QByteArrayView p) {
    picw = wholeNumber(p);
}

void RTFReader::command_pich(QByteArrayView p) {
    pich = wholeNumber(p);
}

void RTFReader::command_pngblip(QByteArrayView) {
    pictureType = 1;
}

void RTFReader::command_jpegblip(QByteArrayView) {
    pictureType = 2;
}

void RTFReader::command_macpict(QByteArrayView) {
    pictureType = 3;
}

void RTFReader::command_otherblip(QByteArrayView) {
    pictureType = -1;
}

void RTFReader::command_shppict(QByteArrayView) {}

void RTFReader::command_fldrslt(QByteArrayView) {}

void RTFReader::command_line(QByteArrayView) {
    paragraphMark(true);
}

void RTFReader::command_intbl(QByteArrayView) {
    currentParagraphAttributes.inTable = true;
}

void RTFReader::command_cell(QByteArrayView) {
    if (contentSuppressed())
        return;
    ++pendingCellEnds;
    pendingCellParagraph = false;
}

void RTFReader::command_row(QByteArrayView) {
    if (contentSuppressed())
        return;
    // Tabs separate the cells, so a row of n cells holds n - 1 of them, empty cells included.
    const qint32 separators = pendingCellEnds - 1;
    pendingCellEnds = 0;
    pendingCellParagraph = false;
    if (separators > 0) {
        paragraphHasContent = true;
        TextSegment(QString(separators, u'\t'));
    }
    currentParagraphAttributes.inTable = false;
    endParagraph(false);
}

void RTFReader::command_listtext(QByteArrayView) {
    if (!lastTokenOpenedGroup || listTextLevel >= 0)
        return;
    listTextLevel = stackLevel;
    listTextParagraph = currentParagraphAttributes;
    listTextPageBreakPending = pageBreakPending;
    listTextParagraphEnds = paragraphEnds;
}

void RTFReader::command_highlight(QByteArrayView p) {
    // Colour 0 is the automatic colour: no background.
    const qint32 index = wholeNumber(p);
    currentStyleAttributes.useBackgroundColor = index > 0;
    if (index > 0)
        currentStyleAttributes.backgroundColor = lookUpColor(index);
}

namespace {

// Raised ("\up") or lowered ("\dn") text, by half-points: the script level `level` for a positive offset
// or none given, the other level for a negative one, no script for 0.
qint32 offsetScriptLevel(qint32 level, QByteArrayView parameter) {
    if (parameter.trimmed().isEmpty())
        return level;
    const double offset = numberValue(parameter);
    return offset > 0 ? level : offset < 0 ? -level : 0;
}

} // namespace

void RTFReader::command_up(QByteArrayView p) {
    currentStyleAttributes.scriptLevel = offsetScriptLevel(1, p);
}

void RTFReader::command_dn(QByteArrayView p) {
    currentStyleAttributes.scriptLevel = offsetScriptLevel(-1, p);
}

void RTFReader::command_shpinst(QByteArrayView) {
    if (!lastTokenOpenedGroup)
        return;
    if (shapeLevel < 0)
        shapeLevel = stackLevel;
    shapePictureTaken = false;
}

void RTFReader::command_shptxt(QByteArrayView) {
    if (lastTokenOpenedGroup && shapeLevel >= 0 && shapeTextLevel < 0)
        shapeTextLevel = stackLevel;
}
