#pragma once

#include "editor/ChangedParagraphs.h"

#include <QColor>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <unordered_set>
#include <vector>

class FTControlServices;
class FTDocument;
class FTParagraph;
class FTParagraphStyle;
class FTStyleRun;
class prefsClass;

// The live Markdown colouring of one editing control's document. Each paragraph is rebuilt from its
// own plain text: the text is cut into pieces (MarkdownPieces), each piece is classified by its first
// characters, and the paragraph's items become coloured style runs and tab items. The text never
// changes, only the runs that carry it.
//
// The editor's compose-and-redraw update notes what changed (noteChanges) before it composes, and
// composition colours each paragraph it breaks into lines that changed since it was last coloured
// (colorBeforeComposing): a long text is coloured as it is composed, where the display and the caret are
// first.
class MarkdownColoring {
public:
    // The colours of the constructs (24-bit RGB).
    static constexpr QRgb Heading = 0x0000FF;  // headings, rules and the "#" part of a quote
    static constexpr QRgb Quote = 0x7F7F7F;    // block quotes
    static constexpr QRgb Code = 0x6666FF;     // code spans, indented lines, text after tabs
    static constexpr QRgb Emphasis = 0xFF0000; // emphasis, strong emphasis and links
    static constexpr QRgb ListItem = 0x008000; // bulleted and numbered list items
    static constexpr QRgb Comment = 0xFF66FF;  // HTML comments

    // The colouring of the control's document; the control lends itself for the runs' fonts and
    // sizes and outlives the colouring.
    explicit MarkdownColoring(FTControlServices& control);
    ~MarkdownColoring();

    MarkdownColoring(const MarkdownColoring&) = delete;
    MarkdownColoring& operator=(const MarkdownColoring&) = delete;

    // Text that no rule colours, and the first piece of a tab-indented line.
    QColor Plaintext{0, 0, 0};
    // Pieces that begin with "<" (HTML tags).
    QColor Strings{0x65, 0x00, 0xFE};

    // The store whose "usecolorsyntaxing" switches the colouring on and off (on when absent). None
    // colours always.
    void setPreferences(const prefsClass* preferences) { prefs = preferences; }
    // Whether the colouring is switched on now.
    bool isEnabled() const { return coloringEnabled(); }

    // What the control's opening asks: default tab stops of type 10 every 10 inches.
    void open();

    // Notes the paragraphs marked changed since the last pass as not coloured, and marks those an edit
    // changed and composed on its own (deleting a selection does) dirty again, so that the composition
    // that follows colours them and lays out the new runs.
    void noteChanges();
    // A dirty paragraph is about to be composed: coloured unless it was since it last changed; with the
    // colouring off, its runs put in the control's default font, size and text colour.
    void colorBeforeComposing(FTParagraph& paragraph);
    // noteChanges, then colours every paragraph in the document's dirty set at once. The dirty set
    // stays for the composition to empty.
    void composeDirtyParagraphs();
    // Rebuilds the paragraph at the index as coloured runs and tab items; nothing for an index
    // outside the document or while the colouring is switched off.
    void colorCodeLine(int index);

    // The stamp a paragraph coloured now, or fitted to the editor's font with the colouring off, is given:
    // another font, size or colour of the editor, or the colouring switched, is another look, and a stamp
    // from another window's colouring never matches this one's.
    std::uint32_t lookStamp();

    // Whether the text starts like a numbered list item ("12. item", "   3. item"; not "12.item").
    static bool isBulletNumber(QStringView text);
    // The editor's default paragraph style: plain, in the control's default font and size.
    static std::shared_ptr<FTParagraphStyle> defaultParagraphStyle(FTControlServices& control);
    // Style runs taken out of rebuilt paragraphs and waiting to be handed out again.
    int cachedRunCount() const { return static_cast<int>(cache.size()); }

private:
    class Builder;

    bool coloringEnabled() const;
    // Starts watching the control's present document (the control may make it after the colouring).
    FTDocument* watchedDocument();
    void colorParagraph(FTParagraph& paragraph);
    // With the colouring off: the paragraph's runs in the control's default font, size and text colour,
    // unless they were put in them in this look and the paragraph has not changed since.
    void fitToFont(FTParagraph& paragraph);
    // The piece of the paragraph's text from start to end, a quote or a tab-indented line.
    void colorQuote(Builder& out, qsizetype start, qsizetype end) const;
    void addTabbed(Builder& out, qsizetype start, qsizetype end, const QColor& first) const;
    // A run of the text in the colour, font and size, from the cache when it holds one that no composed
    // line still shows.
    std::shared_ptr<FTStyleRun> createStyleRun(const QString& text, const QColor& color, const QString& font,
                                               int fontSize);

    // The paragraphs marked changed since the last pass, and those coloured since they last changed:
    // a paragraph marked dirty only to be laid out again (a new width) keeps its colours.
    class Log : public ChangedParagraphs {
    public:
        // A new text colours every paragraph and notes each here, which a pool of their own makes cheap.
        std::pmr::unsynchronized_pool_resource freshMemory;
        std::pmr::unordered_set<const FTParagraph*> fresh{&freshMemory};

    protected:
        void leaving(const FTParagraph& paragraph) override { fresh.erase(&paragraph); }
        void allLeaving() override { fresh.clear(); }
        void leavingTogether(const FTDocument& document, int first, int count) override;
    };

    FTControlServices& control;
    const prefsClass* prefs = nullptr;
    Log changes;
    struct Look {
        QString font;
        int fontSize = 0;
        QColor plain;
        QColor strings;
        bool colored = true;
        // The colour of the text as it reads in, which the colouring off leaves it in.
        QColor uncoloured;
        std::uint32_t stamp = 0;
    };
    Look look;
    // Used as a stack: the run put in last is handed out first.
    std::vector<std::shared_ptr<FTStyleRun>> cache;
};
