#pragma once

#include "rtf/RTFDictionary.h"
#include "rtf/RTFDocumentAttributes.h"
#include "rtf/RTFParagraphAttributes.h"
#include "rtf/RTFParagraphStyle.h"
#include "rtf/RTFStyleAttributes.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QVarLengthArray>

#include <map>
#include <memory>
#include <vector>

class QImage;
class RTFCharset;

// A general RTF parser. It takes one RTF text as bytes, rewrites it in a few passes, reads the header
// tables (character set, fonts, colours, stylesheet) and walks the body's tokens with a stack of character
// states, raising events in document order. It knows nothing of any document model: a subclass implements
// the events (all of them default to doing nothing) and reads the current character and paragraph state
// through the getters while it handles them.
//
// RTF comes from outside (other programs, the clipboard, dropped files), so the reader never fails and
// never stops early: malformed text yields what could be read. Group nesting, named-style nesting, picture
// sizes and the memory that the pictures of one text may take are bounded.
//
// A reader serves one text: make it, call `parse` once, drop it.
class RTFReader {
public:
    using HandleCommand = void (RTFReader::*)(QByteArrayView parameter);

    // Deeper groups still count for the brace balance but share the state of the group at the limit.
    static constexpr int kMaxGroupDepth = 1000;
    // A named style may apply others through "\s"; deeper applications (and cycles) are not carried out.
    static constexpr int kMaxStyleDepth = 8;
    static constexpr qint64 kMaxStyleWork = 1000000;
    // The largest picture side in pixels, the memory one decoded picture may take and the memory all the
    // pictures of one text may take together; larger pictures are left out.
    static constexpr int kMaxPictureSide = 32767;
    // Memory is counted at four bytes a pixel, what a picture takes once it is drawn.
    static constexpr qint64 kMaxPictureBytes = qint64(128) * 1024 * 1024;
    static constexpr qint64 kMaxTotalPictureBytes = qint64(1024) * 1024 * 1024;

    explicit RTFReader(bool applyStyles = false);
    virtual ~RTFReader();
    RTFReader(const RTFReader&) = delete;
    RTFReader& operator=(const RTFReader&) = delete;

    // Registers a control word (with its backslash) whose groups are skipped whole.
    virtual void addSkipGroup(const QByteArray& word);
    // A listing of the font, colour and style tables, for diagnostics.
    virtual QString dump() const;
    // The stylesheet as records, built afresh on every call.
    virtual std::vector<RTFCharacterStyle> getCharacterStyles() const;
    virtual std::vector<RTFParagraphStyle> getParagraphStyles() const;
    virtual RTFParagraphAttributes& getCurrentParagraphAttributes();
    virtual RTFStyleAttributes& getCurrentStyle();
    // The text run read last before the current token; emptied at every group end.
    virtual QByteArray getLastText() const;
    // True while a picture group is open.
    virtual bool getPictureFlag() const;
    virtual qint32 getStackLevel() const;
    // Colour i of the colour table; black outside the table.
    virtual QColor lookUpColor(qint32 index) const;
    // The font-table entry itself; a new empty font when the table has no such number.
    virtual std::shared_ptr<RTFFont> lookUpFont(qint32 number) const;
    // The stylesheet entry's control words and name under a key such as "s1"; empty when there is none.
    virtual QByteArray lookUpStyle(const QByteArray& key) const;
    // Parses one RTF text, raising the events in document order and EndOfParsing last.
    virtual void parse(const QByteArray& rtf);
    // Text already held as a string: characters up to U+00FF are its bytes; any other character (which
    // RTF itself never holds) is read as the character it is.
    void parseText(const QString& rtf);
    // Reads one colour table group into the colour list.
    virtual void parseColors(const QByteArray& text);

    // The text passes, on the bytes of the text. Exposed so that they can be checked on their own.
    static QByteArray convertBinaryCommands(const QByteArray& text);
    static QByteArray makeSubsitutions(const QByteArray& text);
    static QByteArray removeReturns(const QByteArray& text);
    static QByteArray stripCommentGroups(const QByteArray& text);
    static QList<QByteArray> findGroups(const QByteArray& text);
    static QByteArray stripGroup(const QByteArray& text);
    static bool startsWith(QByteArrayView text, QByteArrayView prefix);
    static bool isEscaped(const QByteArray& text, qsizetype position);
    // The number of bytes at the start of the text that belong to the header: up to the end of the last
    // top-level font, colour, file or style table group.
    static qsizetype findheaderEnd(const QByteArray& text);

protected:
    // Events; a subclass implements those it needs.
    virtual void AddPicture(const QImage& picture) {}
    virtual void CommandSegment(const QString& word, const QString& parameter) {}
    virtual void EndOfParsing(const RTFDocumentAttributes& attributes) {}
    virtual void EscapedCharacter(const QString& text) {}
    virtual void GroupEnd() {}
    virtual void GroupStart() {}
    virtual void HyphenationPoint() {}
    virtual void InfoGroupSegment(const QString& group) {}
    virtual void NewParagraph() {}
    virtual void NonbreakingHyphen() {}
    virtual void NonbreakingSpace() {}
    virtual void SkippedGroup(const QString& text) {}
    virtual void StartOfParsing() {}
    virtual void TextSegment(const QString& text) {}

private:
    // Driver.
    void reset();
    void parseHeaderAndDocument(const QByteArray& text);
    void parseDocument();
    // The top-level pieces of findGroups as views into the text, into a list that serves text after text.
    static void findGroupViews(const QByteArray& text, std::vector<QByteArrayView>& groups);
    static QByteArrayView strippedGroup(QByteArrayView text);
    void processGroups(std::vector<QByteArrayView>& groups);

    // Header.
    void parseHeader();
    void parsePreamble(const QByteArray& text);
    void parseFonts(const QByteArray& text);
    void parseStyles(const QByteArray& text);
    void updateDocumentCharset();

    // Body walk.
    void processText(const QByteArray& body);
    void processTextRun(QByteArrayView run);
    void EmitTextSegment(const QString& text);
    // The character buffer holding the given UTF-16 units.
    const QString& unitsText(const char16_t* units, qsizetype count);
    const QString& unitText(char16_t unit) { return unitsText(&unit, 1); }
    void emitEscaped(const QString& text);
    qint32 processToken(QByteArrayView word, QByteArrayView parameter);
    bool processCommand(QByteArrayView word, QByteArrayView parameter);
    void processUnicode(qint64 code);
    void processEscapedCharacter(int value);
    void flushPending();
    void processGroupStart();
    void processGroupEnd();
    void pushStyle();
    void popStyle();
    void finishFieldInstruction();
    // Content and paragraph ends.
    bool contentSuppressed() const;
    void beginContent();
    void endParagraph(bool byLineBreak);
    void paragraphMark(bool lineBreak);
    void tableParagraphMark();
    void processStyle(QByteArrayView parameter);
    // Whether the word (in small letters) starts a group that is skipped whole.
    bool isSkipGroup(const QByteArray& word) const;
    void addToSkipText(QByteArrayView text);
    const std::shared_ptr<const RTFCharset>& currentCharset();
    const std::shared_ptr<const RTFCharset>& charsetOf(qint32 characterSet);

    // Pictures.
    void completePicture();
    QImage decodePicture(const QByteArray& data, bool useCanvas);

    // Control words.
    static const QHash<QByteArray, HandleCommand>& commandDictionary();
    void command_uc(QByteArrayView p);
    void command_open_brace(QByteArrayView p);
    void command_close_brace(QByteArrayView p);
    void command_esc_tidle(QByteArrayView p);
    void command_esc_underscore(QByteArrayView p);
    void command_esc_dash(QByteArrayView p);
    void command_esc_backslash(QByteArrayView p);
    void command_esc_open_brace(QByteArrayView p);
    void command_esc_close_brace(QByteArrayView p);
    void command_f(QByteArrayView p);
    void command_fs(QByteArrayView p);
    void command_b(QByteArrayView p);
    void command_i(QByteArrayView p);
    void command_ul(QByteArrayView p);
    void command_ulnone(QByteArrayView p);
    void command_strike(QByteArrayView p);
    void command_super(QByteArrayView p);
    void command_sub(QByteArrayView p);
    void command_nosupersub(QByteArrayView p);
    void command_cs(QByteArrayView p);
    void command_cf(QByteArrayView p);
    void command_cb(QByteArrayView p);
    void command_plain(QByteArrayView p);
    void command_cbpat(QByteArrayView p);
    void command_fi(QByteArrayView p);
    void command_li(QByteArrayView p);
    void command_ql(QByteArrayView p);
    void command_qc(QByteArrayView p);
    void command_qr(QByteArrayView p);
    void command_qf(QByteArrayView p);
    void command_ri(QByteArrayView p);
    void command_sa(QByteArrayView p);
    void command_sb(QByteArrayView p);
    void command_sl(QByteArrayView p);
    void command_pagebb(QByteArrayView p);
    void command_page(QByteArrayView p);
    void command_tx(QByteArrayView p);
    void command_par(QByteArrayView p);
    void command_pard(QByteArrayView p);
    void command_s(QByteArrayView p);
    void command_field(QByteArrayView p);
    void command_fldinst(QByteArrayView p);
    void command_tab(QByteArrayView p);
    void command_lquote(QByteArrayView p);
    void command_rquote(QByteArrayView p);
    void command_ldblquote(QByteArrayView p);
    void command_rdblquote(QByteArrayView p);
    void command_bullet(QByteArrayView p);
    void command_endash(QByteArrayView p);
    void command_emdash(QByteArrayView p);
    void command_emspace(QByteArrayView p);
    void command_enspace(QByteArrayView p);
    void command_qmspace(QByteArrayView p);
    void command_margl(QByteArrayView p);
    void command_margr(QByteArrayView p);
    void command_margt(QByteArrayView p);
    void command_margb(QByteArrayView p);
    void command_paperw(QByteArrayView p);
    void command_paperh(QByteArrayView p);
    void command_pict(QByteArrayView p);
    void command_picw(QByteArrayView p);
    void command_pich(QByteArrayView p);
    void command_pngblip(QByteArrayView p);
    void command_jpegblip(QByteArrayView p);
    void command_macpict(QByteArrayView p);
    void command_otherblip(QByteArrayView p);
    void command_shppict(QByteArrayView p);
    void command_fldrslt(QByteArrayView p);
    void command_line(QByteArrayView p);
    void command_intbl(QByteArrayView p);
    void command_cell(QByteArrayView p);
    void command_row(QByteArrayView p);
    void command_listtext(QByteArrayView p);
    void command_highlight(QByteArrayView p);
    void command_up(QByteArrayView p);
    void command_dn(QByteArrayView p);
    void command_shpinst(QByteArrayView p);
    void command_shptxt(QByteArrayView p);

    bool applyStyles;
    qint32 codePage = 0;
    QList<QColor> colors;
    RTFParagraphAttributes currentParagraphAttributes;
    RTFStyleAttributes currentStyleAttributes;
    QByteArray document;
    RTFDocumentAttributes documentAttributes;
    qint32 encoding = 0;
    bool fieldFlag = false;
    qint32 fieldStackLevel = 0;
    bool fldinstFlag = false;
    qint32 fldinstStackLevel = 0;
    QString fldinstText;
    std::map<qint32, std::shared_ptr<RTFFont>> fonts;
    QByteArray header;
    QByteArray lastText;
    // Whether the token before the current one opened a group: a word there names the group.
    bool lastTokenOpenedGroup = false;
    // The current word in small letters, and a style's word, in buffers kept from word to word.
    QVarLengthArray<char, 64> wordKey;
    QVarLengthArray<char, 64> styleWordKey;
    // What the events carry, in buffers that serve event after event: a text run, one or two characters,
    // an unknown word and its parameter, a skipped group. An event that keeps the text shares it, and the
    // next event then writes into a buffer of its own.
    QString runText;
    QString characterText;
    QString commandWord;
    QString commandParameter;
    QString skippedText;
    qint32 pich = 0;
    bool pictureFlag = false;
    qint32 pictureStackLevel = 0;
    qint32 pictureType = 0;
    qint32 picw = 0;
    QByteArray skipGroup;
    QSet<QByteArray> skipGroups; // lower-case words added beside the built-in ones
    qint32 skipLevel = 10000000;
    bool skipping = false;
    qint32 stackLevel = 0;
    // The character states of the groups around the current one, innermost last. The outermost level has
    // one more to give back: a brace that closes no group there keeps the state as it is.
    std::vector<RTFStyleAttributes> styleAttributes;
    bool outermostStatePending = true;
    RTFDictionary styles;

    // Groups opened beyond kMaxGroupDepth, which saved no state of their own.
    qint32 unsavedGroups = 0;
    // Picture data: every text run at the picture group's own level, in order.
    QByteArray pictureData;
    qint64 pictureBytes = 0;
    // A lead byte of a double-byte character waiting for its trail byte, and the set it belongs to.
    int pendingLead = -1;
    std::shared_ptr<const RTFCharset> pendingLeadCharset;
    // The first half of a surrogate pair from "\u", waiting for its second half.
    char16_t pendingHighSurrogate = 0;
    // Content since the last paragraph end, and a "\page" whose break belongs to the next paragraph.
    bool paragraphHasContent = false;
    bool pageBreakPending = false;
    // Paragraph ends raised so far.
    qint64 paragraphEnds = 0;
    // The text being read continues a paragraph that "\line" broke: it takes no space before it and no
    // first-line indent.
    bool lineContinues = false;
    // Table rows arrive as paragraphs whose cells are separated by tabs: the cell ends since the row's last
    // content, and a paragraph mark inside a cell that becomes a blank when more of the cell follows.
    qint32 pendingCellEnds = 0;
    bool pendingCellParagraph = false;
    // A list item's label group: the level it opened at (-1 when none is open), the paragraph state before
    // it, which the group's own "\pard" must not take from the item, and the paragraph ends before it.
    qint32 listTextLevel = -1;
    RTFParagraphAttributes listTextParagraph;
    bool listTextPageBreakPending = false;
    qint64 listTextParagraphEnds = 0;
    // A shape's instance group and the text box inside it (-1 when none is open): the shape's properties
    // are no text, its picture comes in once.
    qint32 shapeLevel = -1;
    qint32 shapeTextLevel = -1;
    bool shapePictureTaken = false;
    // The font of text that names none ("\deff"), when the font table has it.
    qint32 defaultFontNumber = -1;
    std::shared_ptr<RTFFont> defaultFont;
    // Named styles being applied, to stop cycles; their words, read once; what styles may still do.
    QList<QByteArray> activeStyles;
    // The key of the style being looked up ("s" and its number), in a buffer that serves style after style.
    QByteArray styleKey;
    std::map<QByteArray, std::vector<std::pair<QByteArray, QByteArray>>> styleWords;
    qint64 styleWorkLeft = kMaxStyleWork;
    std::shared_ptr<const RTFCharset> documentCharset;
    std::map<qint32, std::shared_ptr<const RTFCharset>> charsetCache;
};
