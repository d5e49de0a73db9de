#pragma once

#include "rtf/RTFCharacterStyle.h"
#include "rtf/RTFDictionary.h"
#include "rtf/RTFDocumentAttributes.h"
#include "rtf/RTFParagraphStyle.h"
#include "rtf/RTFUtilities.h"

#include <QStringList>

#include <memory>
#include <vector>

class RTFContext;

// Builds one RTF document. The engine's exports call the setters; the writer keeps what they say in
// paragraph and run contexts, style records and the page set-up, and only `getRTF` numbers the fonts,
// colours and styles and writes the document. A writer serves one export.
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
    // Plain text; stored in RTF form, replacing the context's earlier text.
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

private:
    void findFontNames();
    void findColors();
    void writeProlog();
    void writeFontTable();
    void writeColorTable();
    void writeStylesheet();
    void writeCharacterStyle(const RTFCharacterStyle& style);
    void writeParagraphStyle(const RTFParagraphStyle& style);
    void writeInfogroup();
    void writePreliminaries();
    void writeContent();

    std::vector<RTFCharacterStyle> characterStyles;
    RTFDictionary colorList;
    std::vector<std::unique_ptr<RTFContext>> contextList;
    RTFContext* currentContext = nullptr;
    std::unique_ptr<RTFContext> defaultContext;
    RTFDocumentAttributes docAttributes;
    RTFDictionary fontList;
    qint32 iHyperlinkColor = -1;
    std::vector<RTFParagraphStyle> paragraphStyles;
    QStringList rtfData;
    RTFContext* subcontext = nullptr;
};
