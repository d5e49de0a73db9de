#pragma once

#include "engine/foundation/FTBase.h"
#include "engine/foundation/FTChunkedList.h"
#include "engine/foundation/FTModelServices.h"
#include "engine/foundation/FTSmallVector.h"
#include "engine/foundation/FTValueStructures.h"
#include "engine/paragraph/FTSharedParagraphAttributes.h"
#include "engine/paragraph/FTSharedTabStops.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class FTCharacterStyle;
class FTLine;
class FTObject;
class FTParagraphDocumentServices;
class FTParagraphProxy;
class FTParagraphStyle;
class FTPicture;
class FTStyleRun;
class FTTabStop;
class FTXmlAttributes;
class FTXmlTextWriter;
class QImage;
class RTFWriter;

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

class FTParagraph;

// What a document's paragraph list tells its paragraphs: which chunk of the list holds them and at
// which place, so that a paragraph knows its index without the list renumbering every paragraph
// after a change.
struct FTParagraphListTraits {
    template <class Chunk>
    static void placed(std::shared_ptr<FTParagraph>& paragraph, const Chunk* chunk, size_t place);
    static double weight(const std::shared_ptr<FTParagraph>&) { return 0.0; }
};

using FTParagraphList = FTChunkedList<std::shared_ptr<FTParagraph>, FTParagraphListTraits>;

// One paragraph of a document: an ordered list of items (style runs, tabs, markers, pictures and
// custom objects) with one set of paragraph attributes and its explicit tab stops, and what
// composition makes of it (its composed lines and its page slices).
//
// Places in a paragraph: a character position is 1-based (1 to the length); a caret offset is
// 0-based (0 to the length); each item carries the 1-based positions of its first and last
// character, and an item of length 0 has end = start - 1. Single-paragraph ranges are the positions
// of their first and last character, both included.
//
// Edits leave the item list raw (runs of one style side by side, empty runs); optimizeParagraph
// brings it into its normal form without changing a character.
class FTParagraph : public FTParagraphServices {
public:
    using ItemPtr = std::shared_ptr<FTObject>;
    // Most paragraphs hold one item, one line and one slice: these lists keep one inside. The
    // paragraph alone owns its slices (pages list them without owning them), so a slice carries no
    // shared count.
    using ItemList = FTSmallVector<ItemPtr, 1>;
    using LineList = FTSmallVector<std::unique_ptr<FTLine>, 1>;
    using ProxyList = FTSmallVector<std::unique_ptr<FTParagraphProxy>, 1>;

    // A paragraph that takes the template's paragraph style, attributes and copies of its tab stops.
    FTParagraph(FTControlServices* control, int absoluteIndex, const FTParagraph& templateParagraph);
    // A paragraph in the given paragraph style (when the document has it).
    FTParagraph(FTControlServices* control, int absoluteIndex, int paragraphStyleId);
    ~FTParagraph() override;

    FTParagraph(const FTParagraph&) = delete;
    FTParagraph& operator=(const FTParagraph&) = delete;

    // ---- record ----

    // A copy: new id, index -1, the same tag, attributes, copies of the tab stops and of every item.
    virtual std::shared_ptr<FTParagraph> clone() const;
    // A copy that keeps only the characters at positions start to end.
    virtual std::shared_ptr<FTParagraph> clone(int start, int end) const;
    // Drops every item, line and page slice, and every cache but the composed height.
    virtual void clear();
    // Empties every cache but the composed height; the items forget their measurements.
    virtual void reset();
    // The paragraph changed: enters its index in the document's dirty set, empties the caches and
    // flags the item positions stale. Where the change happened is not known, so the next
    // composition breaks every line again.
    virtual void makeDirty();
    // The same for a change at the caret offset and after it: the next composition keeps the lines
    // in front of the change (see setComposeLinesHint). unchangedAtEnd is the number of characters
    // at the end of the paragraph that the change left as they were; the lines that hold only
    // those are taken over, moved, when the new lines meet one of them.
    void makeDirtyFrom(int offset, int unchangedAtEnd = 0);
    // Composition again without a change of content (another width, scale, resolution, margin or
    // view): the items forget their measurements and every line is broken again, but the text and the
    // length are the content's and stay cached.
    void makeDirtyForLayout();
    // Whether its lines, composed since its last change, were composed for the layout its document gives
    // it now (the same widths, alignment and view, and no change of every paragraph's layout since but
    // new widths that came back to these): a paragraph put back into the list with such lines needs no
    // composing, and they count as composed for the layout of now.
    bool linesFitLayout();
    // Whether lines that do not fit the layout of now, composed since its last change for another width,
    // may fit the width it has when it comes to be composed (a width that changes back meanwhile): it then
    // waits untouched, as paragraphs wait after a new width.
    bool linesMayFitLater() const;
    // A number whoever follows the text may give the paragraph (its colouring: coloured in that look),
    // which any change of its content sets back to 0. It stays while the paragraph is out of the list, so
    // that a paragraph an Undo puts back can tell it needs nothing done again.
    std::uint32_t getFollowerStamp() const { return followerStamp; }
    void setFollowerStamp(std::uint32_t stamp) { followerStamp = stamp; }
    // The items were just built anew from `text` and read exactly as it does (another styling of the
    // same characters): the paragraph keeps `text` as its cached text rather than joining its items
    // again at the next reading.
    void keepRestyledText(const QString& text);
    bool isDirty() const { return dirty; }
    int getId() const { return id; }
    // A paragraph in a document's list stands at its index there; the list keeps that index right
    // through every insertion and deletion. Outside a list it is the index last set (or the one it
    // had when it left its list).
    int getAbsoluteIndex() const override;
    void setAbsoluteIndex(int index);
    // Binds the paragraph and, through their own setParent, its items to the control.
    void setParent(FTControlServices* control) override;
    // Binds the paragraph and its items to the control by writing their links directly.
    virtual void changeParent(FTControlServices* control);
    virtual QString dump() const;
    // Sample content for trying out layout and drawing.
    virtual void addTestItems(bool asPlainText, const QString& prefix, int count);

    // ---- positions and text ----

    void updatePositions(bool force);
    // The item at a caret offset or character position; with emptyItemsFirst a zero-length item
    // ending at the offset wins. -1 for no items, the item count past the end.
    int findItem(int offset, bool emptyItemsFirst) const;
    int findItemReverse(int offset, bool emptyItemsFirst) const;
    void getIndexOffsetFromPosition(int position, int& itemIndex, int& offsetInItem) const;
    int getPosition(int itemIndex, int offsetInItem) const;
    ItemPtr getItem(int index) const;
    int getItemCount() const { return static_cast<int>(items.size()); }
    // The item count were tabs side by side items of their own (as undo steps count items, so that
    // the count does not depend on how the tabs are held).
    int getItemCountTabsApart() const;
    // Tabs side by side that look alike are one item. Edits that look for the item at an offset work
    // on the tabs as items of their own: they hand the paragraph's rows of tabs out as single tabs first.
    void separateTabs();
    int getLength() const override;
    // Pictures, custom objects and markers stand as NUL with placeholders, else as one blank.
    QString getText(bool withPictureCodes) const;
    // The same text, read in place from the paragraph's cache (valid until the paragraph changes).
    const QString& textView(bool withPictureCodes) const;
    // Ask the processor ahead for what textView reads: first the paragraph's cache handle, then,
    // once that has arrived, the characters it points at.
    void prefetchTextHandle() const { __builtin_prefetch(&currentText); }
    void prefetchText() const { __builtin_prefetch(currentText.constData()); }
    QString getText(int start, int end) const;
    bool HasContent() const;
    bool hasTabs() const;
    bool isOffsetPicture(int offset) const;
    // 0 when both paragraphs hold the same normalised content, -1 otherwise. Neither is changed.
    int operator_compare(const FTParagraph& other) const;

    // ---- inserting ----

    void insertString(int offset, const QString& text);
    void insertTabCharacter(int offset);
    void insertObjects(int offset, const ItemList& objects);
    void insertObject(int itemIndex, const ItemPtr& object, bool refreshPositions);
    void insertPicture(int offset, const std::shared_ptr<FTPicture>& picture);
    void insertPicture(int offset, const QImage& picture);
    // Cuts the style run at index so that its characters from `cut` (1-based) on form a new run.
    void splitItem(int itemIndex, int cut);
    int findAndSplitSegment(int position);

    // ---- appending, deleting, cutting ----

    void addObject(const ItemPtr& object);
    void addObjectFast(const ItemPtr& object);
    // addObjectFast of a new tab of the control in the default look.
    void addTabFast(FTControlServices* control);
    void addObjects(const ItemList& objects);
    void addParagraph(const FTParagraph& other);
    void addText(const QString& text, int length = -1);
    void deleteCharacter(int position);
    void deleteSegment(int first, int last);
    // Replace All's edit: the stretches of `removed` characters that start at `starts` (offsets from 0,
    // ascending, apart) replaced by `inserted` (no paragraph end or control character but tabs), each by
    // the deletion and insertions an author's edit makes, in a short paragraph that holds the stretch with
    // what those edits look at around it (up to the text or tab in front of it and after it), so that the
    // work grows with the paragraph's length and not with its square, whatever stands between the
    // stretches. The paragraph comes out as deleting each stretch and inserting the text at its place, one
    // after another, would leave it (whatever runs, links, tabs, pictures and markers the stretches touch),
    // in its normal form but for what the last insertion left; answers true where that left it in its
    // normal form all the same (runs whose text changed and none emptied), so that it needs no normalising.
    bool replaceStretches(const std::vector<int>& starts, int removed, const QString& inserted);
    // replaceStretches where every stretch leaves its run to take the text in its place, as the deletion
    // and insertion would (the stretch inside one run, with the run's text in front of it or a tab or the
    // paragraph's start, and the run's text behind it or a tab or the paragraph's end; or a whole run that
    // normalising keeps while empty): each run's text is rebuilt once, and the answer is true. A text with
    // tabs, or any other stretch, changes nothing and answers false. Needs the paragraph in normal form.
    bool replaceWithinRuns(const std::vector<int>& starts, int removed, const QString& inserted);
    // Replace All's cut of a paragraph whose replacement holds paragraph ends, so that each occurrence is
    // replaced in a paragraph that holds only the text around it. Between two stretches (`removed`
    // characters at each of `starts`, ascending) the first place is taken, after one character past the
    // first stretch and up to the second's start, that stands inside a style run (one character of the run
    // on each side; not in a link that the first stretch's end meets), or that stands in front of the run
    // of text behind a tab (and behind the empty runs after the tab, none of them in that run's look). The
    // paragraph keeps its items in front of the first place; the items from each place to the next come
    // back in order, each with the index of the last stretch in front of it. Runs cut apart are new copies;
    // the other items are the paragraph's own, its composed lines keeping copies of the runs among them.
    std::vector<std::pair<int, ItemList>> cutBetweenStretches(const std::vector<int>& starts, int removed);
    // Cuts the paragraph before the character at position; returns the items of the new paragraph.
    ItemList getLeftOvers(int position);
    // Keeps items 0 to lastKept; -1 empties the list.
    void clearItems(int lastKept);
    // The item (an empty run: the style typing there takes) in place of all items; dirty after.
    void setOnlyItem(const ItemPtr& item);

    // ---- normal form ----

    void optimizeParagraph();
    void removeEmptyStyleRuns();
    void removeMarkers();
    // The unsaved empty runs with their item indexes (counted with every tab apart), as copies. They hold no
    // character, only the style typing at their place takes, and the normal form keeps them beside tabs.
    std::vector<std::pair<int, ItemPtr>> getEmptyRuns() const;
    // Copies of the runs, at their indexes, in place of the present unsaved empty runs; refused
    // (false, nothing changed) unless the other items number otherItems and the indexes fit.
    bool replaceEmptyRuns(const std::vector<std::pair<int, ItemPtr>>& runs, int otherItems);

    // ---- paragraph attributes and styles ----

    int getAlignment() const { return pa->alignment; }
    double getLineSpacing() const { return pa->lineSpacing; }
    int getParagraphStyle() const { return pa->paragraphStyle; }
    double getAfterParagraphSpace() const { return pa->afterParagraphSpace; }
    double getBeforeParagraphSpace() const { return pa->beforeParagraphSpace; }
    double getFirstIndent() const { return pa->firstIndent; }
    double getLeftMargin() const { return pa->leftMargin; }
    double getRightMargin() const { return pa->rightMargin; }
    QColor getBackgroundColor() const { return pa->backgroundColor; }
    bool getPageBreak() const { return pa->pageBreak; }
    FTUtilities::ParagraphAttributes getParagraphAttributes() const override { return *pa; }

    void setAlignment(int alignment);
    void setLineSpacing(double spacing);
    void setBeforeSpace(double inches);
    void setAfterSpace(double inches);
    void setFirstIndent(double inches);
    void setLeftMargin(double inches);
    void setRightMargin(double inches);
    void setBackgroundColor();
    void setBackgroundColor(const QColor& color);
    void setPageBreak(bool on);
    void setParagraphAttributes(const FTUtilities::ParagraphAttributes& attributes);
    void setParagraphStyle(int styleId, bool restyleItems);
    void copyParagraphStyle(const FTParagraph& source, bool applyStyleFirst);
    void updateSettings(const FTParagraphStyle& style);
    // Keeps the two margins inside the document's text column.
    void verifyAttibutes();

    // ---- tab stops ----

    // The most explicit stops a paragraph keeps; no real document comes near it. Further stops, and stops
    // at no finite position, are not added.
    static constexpr int kMaxTabStops = 256;
    // Keeps the explicit stops in position order; finding the place takes O(log n).
    void addTabStop(int type, double position);
    // The explicit stops become these, added in this order as addTabStop adds them. Paragraphs with the
    // same stops share them: true when stops were made for this list, false when it shares a list given
    // out lately (or holds none).
    bool setTabStops(const std::vector<FTSharedTabStops::Entry>& stops);
    void clearTabStops();
    // The explicit stops followed by the document's default stops beyond the last explicit one.
    const std::vector<std::shared_ptr<FTTabStop>>& getTabStops();

    // ---- character formatting: whole paragraph, and over the positions start to end ----

    void changeBackgroundColor();
    void changeBackgroundColor(int start, int end);
    void changeBackgroundColor(const QColor& color);
    void changeBackgroundColor(int start, int end, const QColor& color);
    void changeCharacterStyle(int styleId);
    void changeCharacterStyle(int start, int end, int styleId);
    void changeColor(const QColor& color);
    void changeColor(int start, int end, const QColor& color);
    void changeFont(const QString& name);
    void changeFont(int start, int end, const QString& name);
    void ChangeHyperLink(const QString& target, bool newWindow);
    void ChangeHyperLink(int start, int end, const QString& target, bool newWindow);
    void ChangeHyperLinkColor(const QColor& normal, const QColor& rollover, const QColor& visited,
                              const QColor& disabled, bool ulNormal, bool ulRollover, bool ulVisited,
                              bool ulDisabled);
    void ChangeHyperLinkColor(int start, int end, const QColor& normal, const QColor& rollover,
                              const QColor& visited, const QColor& disabled, bool ulNormal, bool ulRollover,
                              bool ulVisited, bool ulDisabled);
    void changeMark();
    void changeMark(int start, int end);
    void changeMark(const QColor& color);
    void changeMark(int start, int end, const QColor& color);
    void ChangeOpacity(double opacity);
    void ChangeOpacity(int start, int end, double opacity);
    void ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity, double angle);
    void ChangeShadow(int start, int end, bool on, const QColor& color, double offset, double blur,
                      double opacity, double angle);
    void changeSize(int size);
    void changeSize(int start, int end, int size);
    void changeStyle(int styleCode, bool on);
    void changeStyle(int start, int end, int styleCode, bool on);
    void changeToLowerCase();
    void changeToLowerCase(int start, int end);
    void changeToTitleCase();
    void changeToTitleCase(int start, int end);
    void changeToUpperCase();
    void changeToUpperCase(int start, int end);
    void makeFontBigger();
    void makeFontBigger(int start, int end);
    void makeFontSmaller();
    void makeFontSmaller(int start, int end);
    void removeHyperlinks();
    void removeHyperlinks(int start, int end);
    void updateWithStyle(const FTCharacterStyle* style);
    void updateWithStyle(int start, int end, const FTCharacterStyle* style);
    // Copies the attributes of the style run holding the character at offset into target.
    void copyStyleAtOffset(int offset, FTStyleRun& target);

    // ---- spelling marks and word count ----

    void spellCheckParagraph(bool update);
    void changeMisspelledWord(int first, int last, bool misspelled);
    void clearMisspelledIndicators();
    void makeSpellingDirty();
    bool isSpellingDirty() const { return spellingDirty; }
    int getWordCount() const;

    // ---- XML and RTF ----

    // Fills the paragraph's "FTParagraph" element, which the caller made.
    void getXML(pugi::xml_document& document, pugi::xml_node& element);
    // Writes the paragraph's element as getXML fills it, for a paragraph already in its normal form.
    void writeXml(FTXmlTextWriter& out) const;
    // Whether a copy of the paragraph would already be in the normal form optimizeParagraph gives, and
    // of items that write as their copies do: the paragraph then writes the XML its copy would.
    bool copyIsInNormalForm() const;
    // Whether optimizeParagraph drops an empty run that stands between these neighbours (a run, a
    // picture or nothing on each side), first or last among the items.
    static bool emptyRunDropped(const FTStyleRun& run, const FTStyleRun* previous, const FTStyleRun* next,
                                bool pictureBefore, bool pictureAfter, bool first, bool last);
    // Reads a whole "FTParagraph" element into this new paragraph.
    void addXmlNode(const pugi::xml_node& element);
    // Inserts the element's items at the offset; answers the number of characters inserted.
    int insertXmlNode(const pugi::xml_node& element, int offset, bool takeAttributes);
    void getRTF(RTFWriter& writer);

    // ---- services for positions, the caret and fragments ----

    FTParagraph* asParagraph() override { return this; }
    void findLine(int startLine, int offset, bool bias, int& lineIndex, int& offsetInLine) const override;
    int getLineLength(int firstLine, int lastLine) const override;
    void getInsertionPoint(int startLine, FTInsertionPoint& caret, double& x, double& y, double& ascent,
                           double& descent) override;
    int getProxyItemCount() const override {
        composeIfWaiting();
        return static_cast<int>(proxies.size());
    }
    FTParagraphProxyServices* getProxyItem(int index) override;
    FTParagraphProxyServices* getProxyById(int id) override;
    std::shared_ptr<FTParagraphServices> cloneParagraph() const override;
    std::shared_ptr<FTParagraphServices> cloneParagraph(int first, int last) const override;

    // ---- line composition ----

    // Breaks the paragraph into lines when it is dirty: from the line before the compose hint on,
    // else from the first line. Every paragraph comes out with at least one line, and every
    // character stands on exactly one line.
    virtual void composeLines();
    // The height at scale 1: the lines' heights with the spaces before and after.
    virtual void computeHeight();
    // The caret offset of a change; -1 composes every line again. Between two compositions the
    // paragraph keeps the earliest offset it was given, and -1 once any change came without one,
    // so that no line in front of a later change keeps text an earlier one changed.
    virtual void setComposeLinesHint(int offset);
    int getComposeLinesHint() const { return characterInsertionPoint; }
    // Pixel widths and lengths of the paragraph: scale 1 unless a scale is given.
    virtual double getWrapWidth();
    virtual double getFirstLineWidth(double scale) const;
    virtual double getFirstIndentWidth(double scale) const;
    virtual double getLeftMarginWidth() const;
    virtual double getRightMarginWidth() const;
    virtual double getBeforeParagraphSpaceLength();
    virtual double getAfterParagraphSpaceLength();
    // The width of the whole paragraph laid out on one line.
    virtual double getSingleLineWidth();
    // The position (inches) of the first stop beyond x (pixels at scale 1 from the line's start),
    // else the text column's width.
    virtual double findTabStop(double x);

    // ---- composed lines and caret geometry ----

    // Where line `index` starts, in whole pixels at the scale from the left of the paragraph's text
    // column: after the first indent of a left-aligned first line, centred or flush right by the
    // alignment, and never left of the column's edge for a centred or right-aligned line wider than
    // the column. Drawing, hit testing and the caret all place the line here.
    double getLineLeft(int index, double scale);
    virtual int getInsertionLine(int offset, bool bias, int& offsetInLine) const;
    virtual int findOffsetInLine(int line, int x, double scale) const;
    virtual int getCaretOffset(int offset, bool bias) const;
    // From the baseline of line fromLine - 1 to that of toLine, at the display scale.
    virtual double getBaseLineOffset(int fromLine, int toLine) const;
    // The stored composed height, without the space before when asked.
    virtual double getHeight(bool withBeforeSpace);
    virtual double getHeight(bool withBeforeSpace, int firstLine, int lastLine, double scale) const;
    // None outside the list.
    virtual FTLine* getLine(int index) const;
    virtual int getLineCount() const {
        composeIfWaiting();
        return static_cast<int>(lines.size());
    }
    // The lines as they stand, never composing: what the paragraph's own slices read, which match the
    // lines they were cut from even while the paragraph waits to be composed again.
    FTLine* getStandingLine(int index) const {
        return index >= 0 && index < getStandingLineCount() ? lines[static_cast<size_t>(index)].get()
                                                            : nullptr;
    }
    int getStandingLineCount() const { return static_cast<int>(lines.size()); }
    int getStandingLineLength(int firstLine, int lastLine) const;
    // Every reader of the lines or slices above asks the document to compose the paragraph first if it
    // waits (FTParagraphDocumentServices::composeWaitingParagraph), unless the document said that it did
    // not wait as of its present waiting count. A paragraph listed in a document forgets what any
    // document said (clearWaitingNote): another document's count tells nothing of this one's.
    void noteNotWaiting(unsigned waitingCount) const { notWaitingAt = waitingCount; }
    void clearWaitingNote() { notWaitingAt = 0; }
    virtual void notifyChangeScale();
    virtual QString dumpLines() const;

    // ---- page slices ----

    virtual void addFullProxy(int page, double composePosition);
    virtual void addPartialProxy(int page, int firstLine, int lastLine, double composePosition);
    // Clears every slice on fromPage or later; -1 clears all.
    virtual void clearProxies(int fromPage);
    // The next run of lines after those already sliced whose heights stay below height.
    virtual bool getProxyLines(int height, int& firstLine, int& lastLine, bool restart);
    // A new slice, not added to the list, for the lines from startLine that fit the height.
    virtual std::shared_ptr<FTParagraphProxy> getProxy(int startLine, int height, bool withBeforeSpace,
                                                       double composePosition) const;
    // Raise FTOutOfRangeError on a paragraph without slices.
    virtual int getFirstProxyPage() const;
    virtual int getLastProxyPage() const;
    virtual bool hasPageProxy(int page) const;
    virtual void removeProxy(int id);
    virtual bool hasLineId(std::intptr_t lineId) const;

    // ---- selection and pictures ----

    virtual bool hasSelection() const;
    virtual bool isAllSelected() const;
    virtual bool isFirstPositionSelected() const;
    virtual bool isLastPositionSelected() const;
    virtual int getSelectionStartOffset() const;
    virtual int getSelectionEndOffset() const;
    virtual std::shared_ptr<FTPicture> hasResizeModePicture() const;
    virtual void deselectResizePictures();
    // Fits the pictures larger than the page's text area into it, proportions kept.
    virtual void checkPictureSizes();
    virtual bool containsPicture(const FTPicture& picture) const;
    virtual int findOffsetOfPicture(const FTPicture& picture) const;
    virtual int findPictureItem(int position) const;
    virtual std::shared_ptr<FTPicture> findPictureItem(int x, int y) const;
    virtual void updateData();

protected:
    // The one place where a paragraph reaches its document (FTParagraphNeighbours.cpp); none when
    // the paragraph's control holds no document.
    virtual FTParagraphDocumentServices* paragraphDocument() const;

private:
    void initialize(FTControlServices* control, int index);
    void composeIfWaiting() const;
    std::shared_ptr<FTParagraphStyle> documentParagraphStyle(int styleId) const;
    // The paragraph's own attributes as its element carries them.
    void writeAttributes(FTXmlAttributes& out) const;
    // A new empty run that takes the character attributes of the paragraph's style.
    std::shared_ptr<FTStyleRun> newParagraphStyleRun() const;
    std::shared_ptr<FTStyleRun> newPlainRun() const;
    bool picturesAllowed() const;
    // addObject without marking the paragraph dirty; false when the item was refused.
    bool appendObject(const ItemPtr& object);
    void findRunItem(int position, int& itemIndex, int& offsetInItem) const;
    // The same, looking from item `from` on, where the caller knows that no item before it holds the
    // position: line breaking goes on from where the line before ended, so that a paragraph of many items
    // is not walked from its first item for every line.
    void findRunItemFrom(int position, int from, int& itemIndex, int& offsetInItem) const;
    // getIndexOffsetFromPosition for a position in the paragraph's text (1 to its length), looking from
    // item `from` on, as findRunItemFrom does.
    void getIndexOffsetFromPositionFrom(int position, int from, int& itemIndex, int& offsetInItem) const;
    bool setupChange(int start, int end, int& first, int& last);
    // Runs the change on every item (or every style run) of the paragraph, then marks it dirty.
    void changeAll(bool runsOnly, const std::function<void(FTObject&)>& change);
    // Runs the change on the items of the range after cutting runs at its ends.
    void changeRange(int start, int end, bool runsOnly, const std::function<void(FTObject&)>& change);
    void addXMLParagraphAttributes(const pugi::xml_node& element);
    void addXMLTabstops(const pugi::xml_node& element);
    // The explicit stops alone, in position order.
    const std::vector<std::shared_ptr<FTTabStop>>& tabStopList() const;
    // The item an element of the engine's XML stands for, or none.
    ItemPtr makeItemFromXml(const pugi::xml_node& child) const;

    // Line breaking (FTParagraphLines.cpp).
    // Where the placing of a line's tabs stands: tab `tab` of item `item` is the next to place (a row's
    // first for an item that is no tab), from x pixels into the line.
    struct TabWalk {
        int item = 0;
        int tab = 1;
        double x = 0.0;
    };
    // What breaking a paragraph's lines carries from one line to the next.
    struct LineBreaking {
        // The item where the line before ended: no item before it holds the next line's start.
        int fromItem = 0;
        // The paragraph's last tab item (-1 for none): tabs are placed up to it.
        int lastTab = -1;
        // The first of the style runs that end the paragraph (the item count when it ends with
        // something else).
        int runsFrom = 0;
        // The least room a tab leaves before the text after it, measured for the first line with a tab
        // and kept for the others (-1 until then): a list indented by tabs has a tab on every line.
        double tabGap = -1.0;
        // The placing of the tabs of the line being broken.
        TabWalk tabWalk;
    };
    // The line from `offset` on, which moves past it.
    std::unique_ptr<FTLine> parseLine(int& offset, double width, LineBreaking& breaking);
    void findEndPosition(int startItem, int startOffset, int& endItem, int& endOffset, double width,
                         const LineBreaking& breaking);
    void trimEndPosition(int startItem, int startOffset, int& endItem, int& endOffset) const;
    // Moves a line's end over the blanks that follow it, so that the next line starts at content.
    void hangFollowingBlanks(int& endItem, int& endOffset) const;
    std::unique_ptr<FTLine> getSubRun(int paragraphOffset, int startItem, int startOffset, int endItem,
                                      int endOffset);
    ItemPtr cloneItem(const ItemPtr& item) const;
    // Called before items first..last change in place or leave the paragraph: a composed line that
    // holds one of those very runs (lines share the runs they hold, whole or in part) goes on with a
    // copy of it as it is, so that a line drawn or hit-tested before the next composition still holds
    // the characters it was composed from. Runs that nothing else holds cost one look each.
    void unshareRuns(int first, int last) const;
    // The same for the runs at the given item indices, in one pass over the lines however many they are.
    void unshareRunsAt(const std::vector<int>& indices) const;
    // Marks the paragraph, `before` characters long, changed by replacing the stretches.
    void stretchesReplaced(const std::vector<int>& starts, int removed, int before);
    // A stretch that replaceWithinRuns replaces: the index of its run, and where in the run it begins.
    struct StretchInRun {
        int item;
        int at;
    };
    // The stretches in order where replaceWithinRuns can replace them all; false where it cannot.
    bool planWithinRuns(const std::vector<int>& starts, int removed, const QString& inserted,
                        std::vector<StretchInRun>& plan) const;
    static bool isSpace(const QString& s);
    void clearLines(int lastKept);
    int isPreviousItemTab(int index) const;
    // Places the tabs of the line that starts there, each at its stop, as far as the widest line reaches.
    void populateTabs(int startItem, int startOffset, LineBreaking& breaking);
    // Places the tabs the line holds up to its end (tab endOffset of a row at endItem) that populateTabs
    // left, past the margin.
    void placeHangingTabs(int endItem, int endOffset, LineBreaking& breaking);
    // Goes on placing tabs from where the walk stands, up to tab lastTab of item lastItem, while x is below
    // limit.
    void walkTabs(LineBreaking& breaking, int lastItem, int lastTab, double limit);
    // The stop a tab that starts at `from` goes to: the first beyond from + gap.
    double tabStopAfter(double from, double gap);
    // Cuts a row of tabs so that the tab at the position, if it is one of a row, starts an item.
    void cutTabsAt(int position);
    // Empties the cached texts.
    void forgetText();
    // The items forget their measurements, and the wrap width goes.
    void forgetMeasures();
    void markDirty(int offset, int unchangedAtEnd, bool contentChanged);

    friend struct FTParagraphListTraits;
    // Every paragraph of a document has these: the wide members come first and the narrow ones
    // last, so that no padding stands between them.
    // The chunk of the document's paragraph list that holds the paragraph, none outside a list.
    const FTParagraphList::Chunk* listChunk = nullptr;
    double height = -1.0;
    double wrapWidthCache = -1.0;
    mutable QString currentText;
    // What few paragraphs hold, in one block made on first need and kept from then on:
    //   textWithPictures: the text with picture codes where it differs from currentText (a picture,
    //                     custom object or host item reads otherwise with the codes);
    //   tabStops: the explicit tab stops, shared with the paragraphs that have the same ones.
    struct RareParts {
        QString textWithPictures;
        FTSharedTabStops tabStops;
    };
    mutable std::unique_ptr<RareParts> rare;
    RareParts& rareParts() const;
    ItemList items;
    LineList lines;
    ProxyList proxies;
    FTSharedParagraphAttributes pa;
    // What the current lines were broken for; a compose hint keeps lines only when these still hold.
    // The alignment is held in seven bits: alignments are a few small numbers, and lines broken for
    // any other are never kept. The flags below share the bytes the layout leaves at its end.
    struct LineLayout {
        LineLayout() = default;
        LineLayout(double firstLineWidth, double wrapWidth, int alignment, bool singleView)
            : firstLineWidth(firstLineWidth), wrapWidth(wrapWidth),
              alignment(alignment > kUnheldAlignment && alignment <= kMaxHeldAlignment
                            ? static_cast<std::int8_t>(alignment)
                            : kUnheldAlignment),
              singleView(singleView) {}
        bool operator==(const LineLayout& other) const {
            return firstLineWidth == other.firstLineWidth && wrapWidth == other.wrapWidth &&
                   alignment == other.alignment && alignment != kUnheldAlignment &&
                   singleView == other.singleView;
        }
        static constexpr std::int8_t kUnheldAlignment = -64;
        static constexpr std::int8_t kMaxHeldAlignment = 63;
        double firstLineWidth = -1.0;
        double wrapWidth = -1.0;
        // One byte for both, so that the paragraph's flags and its held length follow at once.
        std::int8_t alignment : 7 = 0;
        bool singleView : 1 = false;
    };
    [[no_unique_address]] LineLayout composedLayout;
    // The flags share one byte.
    bool dirty : 1 = false;
    // No change since the last composition: the next hint is taken as it comes.
    bool hintOpen : 1 = false;
    bool positionsChanged : 1 = false;
    bool selected : 1 = false;
    bool selectPilcrow : 1 = false;
    bool spellingDirty : 1 = false;
    // While currentText is cached: every item reads the same with picture codes as without.
    mutable bool textReadsAlike : 1 = false;
    // The sum of the items' lengths while it is known, of a paragraph of any length: one that is not
    // added up again at each reading keeps an edit of a long paragraph proportional to the change.
    static constexpr int kUnknownLength = -1;
    mutable int length = kUnknownLength;
    // In a list, the paragraph's place in its chunk, which the list keeps right; outside one, the
    // index last set.
    int placeOrIndex = -1;
    int characterInsertionPoint = 0;
    // The length at the last composition, and how many characters at the end no change since has
    // touched.
    int composedLength = 0;
    int keptAtEnd = 0;
    int id = 0;
    // The document's layout and measure generations when the lines were composed.
    unsigned composedGeneration = 0;
    unsigned composedMeasureGeneration = 0;
    std::uint32_t followerStamp = 0;
    // The document's waiting count when it last said that the paragraph did not wait; 0 when none did.
    mutable unsigned notWaitingAt = 0;
};

using FTParagraphPtr = std::shared_ptr<FTParagraph>;

template <class Chunk>
void FTParagraphListTraits::placed(std::shared_ptr<FTParagraph>& paragraph, const Chunk* chunk,
                                   size_t place) {
    if (chunk)
        paragraph->placeOrIndex = static_cast<int>(place);
    else if (paragraph->listChunk)
        // Leaving its list, the paragraph keeps the index it had there.
        paragraph->placeOrIndex = paragraph->getAbsoluteIndex();
    paragraph->listChunk = chunk;
}
