#pragma once

#include "rtf/RTFUtilities.h"

#include <QColor>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class RTFDictionary;
class RTFOutput;
class RTFWriter;

// What one paragraph, or one run inside a paragraph, is to say in RTF, and the writing of it. The writer's
// setters fill the public fields; lengths are inches and sizes points until `getRTF` converts them.
class RTFContext {
public:
    double afterSpace = 0;
    RTFUtilities::RTFAlignment alignment = RTFUtilities::RTFAlignNone;
    QColor backgroundColor = QColor(0, 0, 0); // counts only while useBackgroundColor is true
    double beforeSpace = 0;
    bool bold = false;
    QString characterStyleName;
    double firstIndent = 0;
    QString font;
    qint32 fontSize = 0;
    QColor foregroundColor = QColor(0, 0, 0); // counts only while useForegroundColor is true
    QString HyperLink;                        // a target makes the text the result of a link field
    bool italic = false;
    double leftMargin = 0;
    double lineSpacing = 0; // multiple of single spacing; 0 = not given
    bool pageBreak = false;
    QColor paragraphBackgroundColor =
        QColor(0, 0, 0); // counts only while useParagraphBackgroundColor is true
    QString paragraphStyleName;
    QString pictData; // a complete picture group, written unchanged
    bool plain = false;
    double rightMargin = 0;
    bool strikeThrough = false;
    QList<double> tabstops;
    QString text; // plain text, escaped when written
    bool underline = false;
    bool useBackgroundColor = false;
    bool useForegroundColor = false;
    bool useParagraphBackgroundColor = false;

    RTFContext();
    ~RTFContext();
    RTFContext(const RTFContext&) = delete;
    RTFContext& operator=(const RTFContext&) = delete;

    void addTabStop(double position) { tabstops.append(position); }
    // Copies the 19 compared attributes; text, link, indents, line spacing, script level, tab stops,
    // picture and run contexts stay.
    void copyAttributes(const RTFContext& source);
    // A diagnostic listing of the context's attributes, one per line.
    QString dump() const;
    void findColors(RTFDictionary& colors) const;
    void findFontNames(RTFDictionary& fonts) const;
    // Appends the context's control words, link field, text or picture, then its run contexts in braces.
    // Fonts and colours are named through the writer's tables, which must hold them (the writer collects
    // them first).
    void write(RTFOutput& out, const RTFWriter& writer) const;
    // A new empty run context at the end of this context's list: one of `spare` when it has one.
    RTFContext& newSubcontext();
    RTFContext& newSubcontext(std::vector<std::unique_ptr<RTFContext>>& spare);
    // Back to the state of a new context, its run contexts emptied and handed to `spare` for reuse: a
    // writer that writes one paragraph at a time takes its contexts from there rather than the heap.
    void clear(std::vector<std::unique_ptr<RTFContext>>& spare);
    // 0 when both carry the same 19 attributes (or one of two one-character texts is a tab), else -1.
    qint32 Operator_Compare(const RTFContext& other) const;
    void setSubscript(qint32 size);
    void setSuperscript(qint32 size);

private:
    void appendCharacterWords(RTFOutput& out, const RTFWriter& writer, bool linked) const;
    // A run context without text, picture, link or runs of its own.
    bool isEmptyRun() const;
    // A tab item's context: one tab and no character formatting of its own.
    bool isBareTab() const;

    std::vector<std::unique_ptr<RTFContext>> contextList;
    qint32 scriptLevel = 0; // -1 subscript, +1 superscript
};
