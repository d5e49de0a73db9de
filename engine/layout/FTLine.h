#pragma once

#include "engine/foundation/FTSmallVector.h"
#include "engine/layout/FTDrawnSlice.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class FTControlServices;
class FTObject;
class FTParagraph;
class FTParagraphProxy;
class FTPicture;
class FTStyleRun;
class QPainter;
class QRect;
struct FTItemPart;

// Line types: which spaces of its paragraph a line carries.
enum FTLineType {
    LineTypeFirst = 1,  // first line of a paragraph of several: carries the space before
    LineTypeMiddle = 2, // a new line's type: no spaces
    LineTypeLast = 3,   // last line of several: carries the space after and the paragraph's end mark
    LineTypeOnly = 4,   // the only line: carries both spaces and the end mark
};

// One composed line of a paragraph: the paragraph's own items where the line holds them whole (its
// tabs, its pictures and the style runs that lie wholly on the line: shared, so that what the line
// sets on them, such as their positions, is set on the paragraph's items), and parts of the runs it
// holds only part of: the paragraph's run with the range of its characters that lie on the line, so
// that composing a wrapped paragraph copies no run and no text. A part is measured and drawn from
// the run's characters in place; what a line records of its drawing (the selection highlight) is
// kept in the line, and its paragraph positions follow from the line's. Before changing a shared run
// or a part (trim), the line takes its own copy of it; before the paragraph changes one in place, it
// gives the line a copy of it as it was (keepCopiesOf), which the line's parts then refer to, so that
// a line drawn or hit-tested between an edit and the next composition still holds the text it was
// composed from. Metrics are pixels at a given scale; the ascent and height are cached per scale,
// the width at scale 1.
//
// Offsets: `paragraphOffset` is the 1-based position in the paragraph of the line's first character
// (0 for the placeholder line of an empty paragraph); an offset within a line counts characters from
// the line's start.
//
// A document holds millions of lines: a line is no engine object of its own (no tag, no virtual
// functions) and reaches its control through its paragraph, which composed it with its own control.
class FTLine {
public:
    using ItemPtr = std::shared_ptr<FTObject>;
    // An item as the line holds it: whole (first 0), or characters first .. last of a style run.
    struct Entry {
        ItemPtr item;
        int first = 0;
        int last = 0;

        bool isPart() const { return first > 0; }
        int length() const;
    };
    // Most lines hold one item: the list keeps one inside.
    using ItemList = FTSmallVector<Entry, 1>;

    // A new line holds no item until its first arrives. The paragraph link is non-owning: the
    // paragraph owns its lines. A missing paragraph, or one without a control, raises FTNilObjectError.
    FTLine(FTParagraph* paragraph, int paragraphOffset);
    ~FTLine();

    FTLine(const FTLine&) = delete;
    FTLine& operator=(const FTLine&) = delete;

    // ---- construction ----

    // Appends the item (dropping a lone empty run in front of it first) and numbers it from the
    // line's offset.
    void addObject(const ItemPtr& item);
    // Appends characters first .. last of the run, referring to the run rather than copying them; all
    // of it is added as the run itself.
    void addPart(const ItemPtr& run, int first, int last);
    // The type tells which of its paragraph's spaces the line carries.
    void setLineType(int type);
    // Splits the blanks at the ends of the line off the runs that carry underline, strike-through
    // or mark, so that those are not drawn under them; then renumbers the items.
    void trim(int alignment);
    void updateLinePositions();
    // Moves the line to another first position in its paragraph, its items with it.
    void moveTo(int newParagraphOffset);
    // Whether the items still hold the characters the line was made of. A line kept over an edit
    // must: a run it shares with its paragraph may have been changed in the paragraph.
    bool holdsItemsIntact() const;
    // Where the line holds one of these very items (sorted by address) or part of one, it goes on
    // with a copy of it as it is now: the paragraph is about to change the item in place, and until
    // the next composition the line must still hold the characters it was composed from. copies[i]
    // is the copy of sortedItems[i], made by the first line that needs it, so that the lines holding
    // parts of one run share one copy.
    void keepCopiesOf(const std::vector<const FTObject*>& sortedItems, std::vector<ItemPtr>& copies);
    // Gives the line's pictures a descent taken from its text (5% of the tallest picture without text).
    void computeDecent();

    // ---- metrics ----

    double getAscent(double scale);
    // The tallest item at the scale times the line spacing.
    double getHeight(double scale);
    double getDescent(double scale);
    double getWidth(double scale);
    // getHeight plus the line's own space after and, when asked, its own space before.
    double getLineHeight(bool withBeforeSpace, double scale);
    // Width of the line's first `offset` characters.
    double getOffsetWidth(int offset, double scale);
    double getOffsetAscent(int offset, double scale);
    double getOffsetDecent(int offset, double scale);

    // ---- queries ----

    // Raises FTOutOfRangeError outside 0 .. getItemCount() - 1. Where the line holds only part of a
    // run, the run itself (the paragraph's, or the line's copy of it): its text and positions are the
    // whole run's, and getEntry, getItemText and getItemPosition tell the part.
    ItemPtr getItem(int index) const;
    // The item at the index as the line holds it: whole, or the range of its characters.
    const Entry& getEntry(int index) const;
    // The characters the line holds of the item at the index, and the paragraph position of the first.
    QString getItemText(int index) const;
    int getItemPosition(int index) const;
    int getItemCount() const { return static_cast<int>(items.size()); }
    // The item whose 1-based paragraph positions on the line hold the position (a run where the line
    // holds part of it); none for zero-length items.
    ItemPtr getItemFromOffset(int position) const;
    int getLength() const { return length; }
    // Tells the line apart from every other line there is: ids are compared between lines that
    // stand, never kept past their line, so the line's address serves and the line keeps no number
    // of its own. A line made after another is destroyed may take its id.
    std::intptr_t getId() const { return reinterpret_cast<std::intptr_t>(this); }
    int getLineType() const { return lineType; }
    int getParagraphOffset() const { return paragraphOffset; }
    int getYPos() const { return yPos; }
    FTParagraph* getParagraph() const { return paragraph; }
    // The paragraph's space before on the line that begins it, and its space after on the line that
    // ends it; 0 on the others.
    double getBeforeSpace() const;
    double getAfterSpace() const;
    // The paragraph's line spacing.
    double getLineSpacing() const;
    int getAlignment() const { return alignment; }
    QString getText();
    bool hasTabs() const;
    bool isEmpty(bool strict) const;
    bool containsPicture(const FTPicture& picture) const;
    bool findPictureCoordinates(const FTPicture& picture, int& x, int& y) const;
    QString dump() const;
    void dumpRuns(QStringList& lines) const;

    // ---- hit testing and selection geometry ----

    // The number of characters before the boundary nearest x (pixels from the line's first item at
    // the scale): -1 left of the line, the length past its end, the length + 1 past the end of the
    // line that ends its paragraph.
    int findOffset(double x, double scale);
    // Whether the point lies in the line's band as last drawn; with yOnly only y counts.
    bool isPointInLine(int x, int y, bool yOnly);
    void getDrawnPosition(int& x, int& y) const;
    bool getSelectionDimensions(int& left, int& top, int& width, int& height) const;
    bool isLineSelected() const;
    bool isFirstPositionSelected() const;
    bool isLastPositionSelected() const;

    // ---- drawing ----

    // Raises the control's DrawLine event, paints the items' backgrounds, the paragraph-end mark and
    // the items' foregrounds, and records where the line was drawn. x is the line's left as the slice
    // placed it, y the top of its band, both at the drawing scale (the print scale when printing,
    // else the display scale). Answers the band's height in whole pixels.
    // With ink, adds the rows the line's drawing paints (those it may paint, where that is not
    // known), and gives them in `painted` too when it paints. A line whose ink cannot reach the clip is
    // not painted: the rows it painted when last drawn at the same place (`paintedThen`) tell where its
    // ink reaches, where they are known; else its band does.
    // `passes` says what is painted: the event and the backgrounds (with the selected mark's fill), the
    // foregrounds (with the mark), or both; `painted` is given by the foregrounds' pass.
    int draw(FTParagraphProxy* slice, QPainter& g, bool withBeforeSpace, int firstIndent, int page, double x,
             double y, int leftLimit, int rightLimit, int alignmentCode, bool printing, double printScale,
             bool lastParagraphOfDocument, bool pilcrowSelected, FTRows* ink = nullptr,
             const FTRows* paintedThen = nullptr, FTRows* painted = nullptr, unsigned passes = FTDrawAll);
    // What draw answers at the drawing scale, without drawing.
    int getDrawnHeight(bool withBeforeSpace, double scale);
    // Whether all the line paints besides its glyphs stays within its band: every item a style run
    // whose text bears nothing drawn beside its glyphs (an underline, a mark, a strikethrough, a link, a
    // shadow, a misspelling).
    bool paintsOnlyGlyphsInItsBand() const;
    int drawBackgrounds(QPainter& g, double x, double y, int leftLimit, int rightLimit, bool withBeforeSpace,
                        bool printing, double printScale);
    void drawForegrounds(QPainter& g, int page, double x, double baseline, int leftLimit, int rightLimit,
                         bool printing, double printScale);

    // ---- what the last drawing recorded ----

    // Line drawing records where it drew the line: x of its first item, y of its baseline and the
    // top and bottom of its band, in the drawing's coordinates at the display scale.
    void setDrawnGeometry(int x, int baseline, int bandTop, int bandBottom);
    void setDrawBeforeSpace(bool value) { drawBeforeSpace = value; }
    bool getDrawBeforeSpace() const { return drawBeforeSpace; }
    void setSelectPilcrow(bool value) { selectPilcrow = value; }
    bool getSelectPilcrow() const { return selectPilcrow; }
    void setEndOfDoc(bool value) { endOfDoc = value; }
    bool getEndOfDoc() const { return endOfDoc; }
    int getTop() const { return top; }
    int getBottom() const;
    int getXPos() const;

private:
    // The leading and trailing steps of trim; each answers whether its pass is done.
    bool handleLeadingSpaces(int index);
    bool handleTrailingSpaces(int index);
    // The run at the index, replaced first by a copy of its own where the line shares it with the
    // paragraph, so that the line may change it.
    FTStyleRun* ownRun(int index);
    // A copy of the item for this line, numbered where the item is.
    ItemPtr copyOf(const FTObject& item) const;
    // A copy of the run cut to the part the entry holds, numbered at the paragraph position given.
    ItemPtr cutCopy(const Entry& entry, int position) const;
    // The entry as an item part, its first character at paragraph position `position`.
    static FTItemPart partOf(const Entry& entry, int position);
    // The paragraph position of the entry's first character: where the items before it end.
    int positionOf(size_t index) const;
    // Characters of the entry's item, as getText(first, last) of a copy of the part would read them.
    static QString entryText(const Entry& entry);
    // The same characters in the item's text (getText(false)) given, without a copy.
    static QStringView entryView(const Entry& entry, const QString& itemText);
    // The entry's width, as the item's getWidth; of its characters first .. last, as getWidth(first,
    // last) of a copy of the part.
    static double entryWidth(const Entry& entry, double scale, double xOffset);
    static double entryWidth(const Entry& entry, int first, int last, double scale, double xOffset);
    static bool entryIsEmpty(const Entry& entry, bool strict);
    // The selection highlight the entry drew last; a rectangle at 0 with no extent where it drew
    // none, as an item that was never drawn selected answered.
    QRect selectionOf(size_t index) const;
    // Keeps the highlight the entry at the index drew.
    void keepSelection(size_t index, const QRect& rect);
    // An entry split off the one at `from` now stands at `index`: it was drawn with it.
    void selectionSplit(size_t from, size_t index);
    // The highlights kept for the line, none before one is drawn; and their release.
    std::vector<QRect>* selections() const;
    void dropSelections();
    // The left and bottom of the band last drawn, where they are kept outside the line.
    struct AsideGeometry {
        int x = 0;
        int bottom = 0;
    };
    AsideGeometry asideGeometry() const;
    void keepGeometryAside(int x, int bottom);
    void dropAsideGeometry();
    // What lines keep outside themselves.
    struct SideTable;
    static SideTable& sideTable();
    FTControlServices& control() const;
    // The paragraph-end mark of a line that ends its paragraph, and its selection highlight.
    // The selected mark's fill with the backgrounds, the mark itself with the foregrounds.
    void handlePilcrow(QPainter& g, int x, int y, int bandHeight, double scale, unsigned passes);
    // Whether the line places the paragraph-end mark after its last item.
    bool placesPilcrow(bool printing) const;
    // Where the entry at i ends when it starts at cursor on a line whose left is x.
    double entryEnd(size_t i, double x, double cursor, double scale);
    double drawingScale(bool printing, double printScale) const;
    // Forgets the ascent and height measured at another scale.
    void measureAt(double scale);

    // Every composed line has these: the wide members first and the narrow ones last, so that no
    // padding stands between them. A line with parts is as large as one that held copies of them.
    double ascent = -1.0;
    double height = -1.0;
    double width = -1.0;
    FTParagraph* paragraph = nullptr;
    ItemList items;
    int length = 0;
    int paragraphOffset = 0;
    // Where the line was last drawn: the top of its band and its baseline in full (the top runs down
    // the whole continuous page), its left and the band's height in 16 bits, which hold them for the
    // lines of any page on a screen. Drawn geometry that does not fit is kept outside the line
    // (geometryAside), as the selection highlights are.
    int top = 0;
    int yPos = 0;
    std::int16_t xPos = 0;
    std::uint16_t drawnHeight = 0;
    // The alignment code given to trim (a paragraph's codes run from 1 to 4) and the line type.
    std::int8_t alignment = 0;
    std::int8_t lineType = LineTypeMiddle;
    // The number of the scale the ascent and height were measured at (FTScaleNumbers::program()).
    std::uint8_t metricsScale = 0;
    bool drawBeforeSpace : 1 = false;
    bool endOfDoc : 1 = false;
    bool selectPilcrow : 1 = false;
    // Whether the line keeps the selection highlights its entries drew, by entry. They are made
    // when one is first drawn selected and kept outside the line, so that only lines drawn selected
    // pay for them. The items do not keep them: a run lies on one line whole or on several in parts,
    // and only a line knows which of its characters it drew.
    bool hasSelections : 1 = false;
    // Whether the left and bottom last drawn are kept outside the line.
    bool geometryAside : 1 = false;
};
