#pragma once

#include "rtf/RTFCharacterStyle.h"
#include "rtf/RTFDictionary.h"
#include "rtf/RTFDocumentAttributes.h"
#include "rtf/RTFParagraphStyle.h"
#include "rtf/RTFUtilities.h"

#include <QByteArray>
#include <QHash>
#include <QRgb>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class RTFContext;
class RTFOutput;

// Builds one RTF document. The engine's exports call the setters; the writer keeps what they say in
// paragraph and run contexts, style records and the page set-up, and only `getRTF` numbers the fonts,
// colours and styles and writes the document. A writer serves one export. A long export goes through
// `writeParagraphs` instead, which holds one paragraph's contexts at a time.
//
// Setters reach the open run context between `startGroup` and `endGroup`, otherwise the current paragraph
// context (before the first `newParagraph`, the default context, whose font becomes font 0 and whose
// colours enter the colour table but which is never written as a paragraph). Lengths are inches, sizes
// points, line spacing a multiple of single spacing.
class RTFWriter {
public:
    RTFWriter();
    ~RTFWriter();
    RTFWriter(const RTFWriter&) = delete;
    RTFWriter& operator=(const RTFWriter&) = delete;

    // Structure.
    void newParagraph();
    void startGroup();
    void endGroup();
    RTFContext& getContext();
    // The writer keeps its own copy of each record.
    void addCharacterStyle(const RTFCharacterStyle& style);
    void addParagraphStyle(const RTFParagraphStyle& style);
    // The whole document: prolog, font table, colour table, stylesheet, page set-up, one group per paragraph.
    QString getRTF();
    // The same document as bytes: RTF is 7-bit ASCII.
    QByteArray getRTFBytes();
    // The bytes of the document whose paragraphs `paragraphs` gives the writer (each begun by
    // newParagraph, then its setters), as getRTFBytes would write them, holding the contexts of one
    // paragraph at a time rather than of all: the tables at the head list every font and colour of the
    // paragraphs, so `paragraphs` is called twice and must give the same paragraphs both times, once while
    // the writer collects them and once to write. The style records, page set-up and default context are
    // given before; the writer must hold no paragraph yet (std::logic_error).
    QByteArray writeParagraphs(const std::function<void()>& paragraphs);

    // Setters; switches only turn on, addTabStop appends, the others replace.
    void addTabStop(double inches);
    void setAfterSpace(double inches);
    void setAlignment(RTFUtilities::RTFAlignment alignment);
    void setBackgroundColor(const QColor& color);
    void setBeforeSpace(double inches);
    void setBold();
    void setCharacterStyle(const QString& name);
    void setDocumentMargins(double left, double right, double top, double bottom);
    void setFirstIndent(double inches);
    void setFont(const QString& name);
    void setFontSize(qint32 points);
    void setForegroundColor(const QColor& color);
    void setHyperLink(const QString& target);
    void setItalic();
    void setLeftMargin(double inches);
    void setLineSpacing(double multiple);
    void setPageBreak();
    void setPageSize(double width, double height);
    void setParagraphBackgroundColor(const QColor& color);
    void setParagraphStyle(const QString& name);
    // A complete picture group as RTFUtilities::convertPNG makes it; written unchanged in place of text.
    void setPicture(const QString& pictureGroup);
    void setPlain();
    void setRightMargin(double inches);
    void setStrikeThrough();
    void setSubscript(qint32 points);
    void setSuperscript(qint32 points);
    // Plain text, replacing the context's earlier text; escaped when written.
    void setText(const QString& text);
    void setUnderline();

    // Lookups for the contexts and style records while `getRTF` writes. Font and colour lookups throw
    // std::out_of_range for a name or colour that was not collected; the style lookups give the empty text
    // for an unknown name ("\s" or "\cs", the number, a blank and the style's attribute words otherwise).
    QString getCharacterStyle(const QString& name) const;
    QString getColorNumber(const QColor& color) const;
    QString getFontNumber(const QString& name) const;
    QString GetHyperLinkColorNumber() const;
    QString getParagraphStyle(const QString& name) const;
    // The same lookups as the bytes a context writes, each found once per document: a font's "\f" word,
    // a colour's number, the link colour's number, a style's words.
    const QByteArray& fontWord(const QString& name) const;
    const QByteArray& colorIndex(const QColor& color) const;
    const QByteArray& hyperlinkColorIndex() const { return hyperlinkColorBytes; }
    const QByteArray& paragraphStyleWords(const QString& name) const;
    const QByteArray& characterStyleWords(const QString& name) const;

private:
    enum class Pass { Hold, Collect, Write };

    // The font and colour tables: begun with what comes before the paragraphs, each paragraph's context
    // entered in turn, ended with what the styles name.
    void startTables();
    void enterTables(const RTFContext& context);
    void endTables();
    // Everything before the paragraphs, numbering the fonts, colours and styles.
    void writeHead(RTFOutput& out);
    void writeFontTable(RTFOutput& out);
    void writeColorTable(RTFOutput& out);
    void writeStylesheet(RTFOutput& out);
    void writePreliminaries(RTFOutput& out);
    void writeParagraph(RTFOutput& out, const RTFContext& context, bool last) const;
    // One of writeParagraphs' passes over the paragraphs.
    void streamParagraphs(Pass of, const std::function<void()>& paragraphs);
    // Enters or writes the paragraph a pass has open, then empties it for the next.
    void finishStreamedParagraph(bool last);

    std::vector<RTFCharacterStyle> characterStyles;
    RTFDictionary colorList;
    std::vector<std::unique_ptr<RTFContext>> contextList;
    RTFContext* currentContext = nullptr;
    std::unique_ptr<RTFContext> defaultContext;
    RTFDocumentAttributes docAttributes;
    RTFDictionary fontList;
    qint32 iHyperlinkColor = -1;
    std::vector<RTFParagraphStyle> paragraphStyles;
    RTFContext* subcontext = nullptr;

    // writeParagraphs: the pass under way, the paragraph it has open, emptied run contexts for reuse,
    // and the bytes of the writing pass.
    Pass pass = Pass::Hold;
    std::unique_ptr<RTFContext> streamed;
    bool streamedOpen = false;
    std::vector<std::unique_ptr<RTFContext>> spare;
    RTFOutput* output = nullptr;

    // The lookups' bytes, found since the tables were last numbered.
    QByteArray hyperlinkColorBytes;
    mutable QHash<QString, QByteArray> fontWords;
    mutable QHash<QRgb, QByteArray> colorIndexes;
    mutable QHash<QString, QByteArray> paragraphStyleWordsByName;
    mutable QHash<QString, QByteArray> characterStyleWordsByName;
};
