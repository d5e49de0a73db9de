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
    using HandleCommand = void (RTFReader::*)(const QByteArray& parameter);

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
    static bool startsWith(const QByteArray& text, const QByteArray& prefix);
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
    void processGroups(QList<QByteArray>& groups);

    // Header.
    void parseHeader();
    void parsePreamble(const QByteArray& text);
    void parseFonts(const QByteArray& text);
    void parseStyles(const QByteArray& text);
    void updateDocumentCharset();

    // Body walk.
    void processText(const QByteArray& body);
    void processTextRun(const QByteArray& run);
    void EmitTextSegment(const QString& text);
    void emitEscaped(const QString& text);
    qint32 processToken(const QByteArray& word, const QByteArray& parameter);
    bool processCommand(const QByteArray& word, const QByteArray& parameter);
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
    void processStyle(const QByteArray& parameter);
    bool isSkipGroup(const QByteArray& previousToken, const QByteArray& word) const;
    void addToSkipText(const QByteArray& text);
    const std::shared_ptr<const RTFCharset>& currentCharset();
    const std::shared_ptr<const RTFCharset>& charsetOf(qint32 characterSet);

    // Pictures.
    void completePicture();
    QImage decodePicture(const QByteArray& data, bool useCanvas);

    // Control words.
    static const QHash<QByteArray, HandleCommand>& commandDictionary();
    void command_uc(const QByteArray& p);
    void command_open_brace(const QByteArray& p);
    void command_close_brace(const QByteArray& p);
    void command_esc_tidle(const QByteArray& p);
    void command_esc_underscore(const QByteArray& p);
    void command_esc_dash(const QByteArray& p);
    void command_esc_backslash(const QByteArray& p);
    void command_esc_open_brace(const QByteArray& p);
    void command_esc_close_brace(const QByteArray& p);
    void command_f(const QByteArray& p);
    void command_fs(const QByteArray& p);
    void command_b(const QByteArray& p);
    void command_i(const QByteArray& p);
    void command_ul(const QByteArray& p);
    void command_ulnone(const QByteArray& p);
    void command_strike(const QByteArray& p);
    void command_super(const QByteArray& p);
    void command_sub(const QByteArray& p);
    void command_nosupersub(const QByteArray& p);
    void command_cs(const QByteArray& p);
    void command_cf(const QByteArray& p);
    void command_cb(const QByteArray& p);
    void command_plain(const QByteArray& p);
    void command_cbpat(const QByteArray& p);
    void command_fi(const QByteArray& p);
    void command_li(const QByteArray& p);
    void command_ql(const QByteArray& p);
    void command_qc(const QByteArray& p);
    void command_qr(const QByteArray& p);
    void command_qf(const QByteArray& p);
    void command_ri(const QByteArray& p);
    void command_sa(const QByteArray& p);
    void command_sb(const QByteArray& p);
    void command_sl(const QByteArray& p);
    void command_pagebb(const QByteArray& p);
    void command_page(const QByteArray& p);
    void command_tx(const QByteArray& p);
    void command_par(const QByteArray& p);
    void command_pard(const QByteArray& p);
    void command_s(const QByteArray& p);
    void command_field(const QByteArray& p);
    void command_fldinst(const QByteArray& p);
    void command_tab(const QByteArray& p);
    void command_lquote(const QByteArray& p);
    void command_rquote(const QByteArray& p);
    void command_ldblquote(const QByteArray& p);
    void command_rdblquote(const QByteArray& p);
    void command_bullet(const QByteArray& p);
    void command_endash(const QByteArray& p);
    void command_emdash(const QByteArray& p);
    void command_emspace(const QByteArray& p);
    void command_enspace(const QByteArray& p);
    void command_qmspace(const QByteArray& p);
    void command_margl(const QByteArray& p);
    void command_margr(const QByteArray& p);
    void command_margt(const QByteArray& p);
    void command_margb(const QByteArray& p);
    void command_paperw(const QByteArray& p);
    void command_paperh(const QByteArray& p);
    void command_pict(const QByteArray& p);
    void command_picw(const QByteArray& p);
    void command_pich(const QByteArray& p);
    void command_pngblip(const QByteArray& p);
    void command_jpegblip(const QByteArray& p);
    void command_macpict(const QByteArray& p);
    void command_otherblip(const QByteArray& p);
    void command_shppict(const QByteArray& p);
    void command_fldrslt(const QByteArray& p);
    void command_line(const QByteArray& p);
    void command_intbl(const QByteArray& p);
    void command_cell(const QByteArray& p);
    void command_row(const QByteArray& p);
    void command_listtext(const QByteArray& p);
    void command_highlight(const QByteArray& p);
    void command_up(const QByteArray& p);
    void command_dn(const QByteArray& p);
    void command_shpinst(const QByteArray& p);
    void command_shptxt(const QByteArray& p);

    bool applyStyles;
    qint32 codePage = 0;
    QList<QColor> colors;
    RTFParagraphAttributes currentParagraphAttributes;
    std::shared_ptr<RTFStyleAttributes> currentStyleAttributes;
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
    QList<QByteArray> headerGroups;
    QByteArray lastText;
    QByteArray lastToken;
    qint32 pich = 0;
    bool pictureFlag = false;
    qint32 pictureStackLevel = 0;
    qint32 pictureType = 0;
    qint32 picw = 0;
    QByteArray skipGroup;
    QSet<QByteArray> skipGroups; // lower-case words
    qint32 skipLevel = 10000000;
    bool skipping = false;
    qint32 stackLevel = 0;
    std::vector<std::shared_ptr<RTFStyleAttributes>> styleAttributes;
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
    std::map<QByteArray, std::vector<std::pair<QByteArray, QByteArray>>> styleWords;
    qint64 styleWorkLeft = kMaxStyleWork;
    std::shared_ptr<const RTFCharset> documentCharset;
    std::map<qint32, std::shared_ptr<const RTFCharset>> charsetCache;
};
