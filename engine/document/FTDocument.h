#pragma once

#include "engine/document/FTDirtySet.h"
#include "engine/foundation/FTBase.h"
#include "engine/foundation/FTInsertionOffset.h"
#include "engine/foundation/FTModelServices.h"
#include "engine/foundation/FTValueStructures.h"
#include "engine/items/FTItemDocumentServices.h"
#include "engine/layout/FTDrawnSlice.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/paragraph/FTParagraphDocumentServices.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class FTCharacterStyle;
class FTInsertionPoint;
class FTObject;
class FTPage;
class FTParagraphStyle;
class FTParagraphWatcher;
class FTPicture;
class FTSegment;
class FTSpellCheckTimer;
class FTStyleRun;
class FTTabStop;
class FTUpdateDataTimer;
class FTXmlTextWriter;
class RTFWriter;
class QPageLayout;
class QPainter;

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

// The document model behind one editing control: the paragraph list, the character-style registry
// (by id), the paragraph-style registry (by name, letter case ignored) with the default paragraph
// style, the caret, the selection and its moving end, the page set-up, the dirty-paragraph set, the
// picture resize state and the two background timers.
//
// An opened document always holds at least one paragraph, and every paragraph's absolute index is
// its position in the list. Positions are (paragraph index, 0-based offset); items inside a
// paragraph use 1-based positions.
//
// Composition, pagination, drawing and printing belong to the page layout, and the range formatting,
// caret movement and hit testing to the selection layer; their operations are declared here with the
// rest of the class and defined by those layers.
class FTDocument : public FTBase,
                   public FTDocumentServices,
                   public FTParagraphDocumentServices,
                   public FTItemDocumentServices {
public:
    // Which end of the selection the caret stands on: the end that Shift keys move. The other end, the
    // anchor, is held where the selection began.
    enum MovingEndTag { MovingEndTagLeft = 0, MovingEndTagRight = 1, MovingEndTagNone = 2 };

    // The selection, its moving end and the caret with the column that Up and Down keep, each position
    // with the paragraph it lay in, so that what moved them for a moment can put them back exactly.
    struct SelectionState {
        struct Place {
            FTInsertionOffset position;
            int paragraphId = -1;
            int paragraphLength = -1;
        };
        Place caret;
        bool selected = false;
        Place start;
        Place end;
        MovingEndTag movingEnd = MovingEndTagNone;
        double column = 0.0;
    };

    using ParagraphList = FTParagraphList;

    // A document for the control, with no paragraph and no page; the page-border shades come from
    // the base colour. The control's opening then calls deleteAll.
    FTDocument(FTControlServices* control, const QColor& borderBaseColor);
    // Tears the document down: pages and paragraphs are cleared, the timers stopped.
    ~FTDocument() override;

    FTDocument(const FTDocument&) = delete;
    FTDocument& operator=(const FTDocument&) = delete;

    FTDocument* asDocument() override { return this; }

    // ---- record, registries and paragraph list ----

    // A copy for another control: copies of every paragraph (renumbered and bound to that control),
    // of both registries, of the default paragraph style, the page set-up and the XML labels.
    virtual std::unique_ptr<FTDocument> clone(FTControlServices* control) const;
    // The same holding only the range's paragraphs, the end paragraphs cut as getSegment cuts them, taken
    // as they stand: `unprepared` receives the indexes (in the copy) of those whose runs were not prepared
    // (prepareRuns), which the copy's control gives them when the copy is read. With those given, the
    // engine XML and RTF of the copy's whole text are the range's in this document.
    std::unique_ptr<FTDocument> clone(FTControlServices* control, const FTInsertionOffset& start,
                                      const FTInsertionOffset& end, std::vector<int>& unprepared) const;
    // The owner's DefaultParagraphStyle answer, or a style of the control's default font and size
    // with 0.15 inch after the paragraph; id 0 either way.
    virtual std::shared_ptr<FTParagraphStyle> createDefaultParagraphStyle();

    // Replaces a style registered under the same id (character) or name (paragraph).
    virtual void addCharacterStyle(const std::shared_ptr<FTCharacterStyle>& style);
    virtual void addParagraphStyle(const std::shared_ptr<FTParagraphStyle>& style);
    virtual void clearCharacterStyles();
    virtual void clearParagraphStyles();

    // With a template: a new paragraph with its attributes right after it. Without: a new paragraph of
    // the default paragraph style at the end. Either is dirty.
    virtual FTParagraph* addNewParagraph(const FTParagraph* templateParagraph);
    // Clears and drops every paragraph; pages, dirty set, caret and selection stay.
    virtual void clearParagraphs();
    // Fits a picture about to be inserted into the page's text area, unless the owner takes it.
    virtual void checkPicture(FTPicture* picture);

    // ---- style lookups ----

    std::shared_ptr<FTCharacterStyle> getCharacterStyle(int id) const override;
    virtual std::shared_ptr<FTCharacterStyle> getCharacterStyle(const QString& name) const;
    virtual bool hasCharacterStyle(const QString& name) const;
    // The registered style, else the default paragraph style.
    std::shared_ptr<FTParagraphStyle> getParagraphStyle(int id) const override;
    virtual std::shared_ptr<FTParagraphStyle> getParagraphStyle(const QString& name) const;
    std::shared_ptr<FTParagraphStyle> getParagraphStyleByName(const QString& name) const override {
        return getParagraphStyle(name);
    }
    virtual bool hasParagraphStyle(const QString& name) const;
    std::shared_ptr<FTParagraphStyle> getDefaultParagraphStyle() const { return defaultParagraphStyle; }
    virtual void setDefaultParagraphStyle(const std::shared_ptr<FTParagraphStyle>& style);
    // The registries' styles in their own order (character styles by id, paragraph styles by name).
    std::vector<std::shared_ptr<FTCharacterStyle>> getCharacterStyles() const;
    std::vector<std::shared_ptr<FTParagraphStyle>> getParagraphStyles() const;

    // ---- paragraph list and queries ----

    // None below 0 or past the last paragraph.
    FTParagraph* getParagraph(int index) const override;
    int getParagraphCount() const override { return static_cast<int>(paragraphs.size()); }
    FTParagraph* getNextParagraph(int index) const { return getParagraph(index + 1); }
    FTParagraph* getPreviousParagraph(int index) const { return getParagraph(index - 1); }
    int getNextAbsoluteIndex() const { return getParagraphCount(); }
    // The shared handle of a paragraph of the list (none outside it).
    FTParagraphPtr getParagraphPtr(int index) const;
    // -1 when no paragraph has the id.
    virtual int findParagraphIndex(int id) const;
    virtual int findParagraphOffset(int id) const;
    // Characters before the paragraph (the document's length when it is not in the list).
    virtual int getParagraphStart(const FTParagraph& paragraph) const;
    // Characters before the index; an index past the paragraph count raises FTOutOfRangeError.
    virtual int getParagraphStart(int index) const;
    // The list keeps every paragraph's index right as paragraphs come and go, so nothing is left to
    // renumber; a negative index raises FTOutOfRangeError.
    virtual void updateParagraphIndexes(int from);
    // Clears the paragraph and takes it out of the list. An index outside the list raises
    // FTOutOfRangeError.
    virtual void removeParagraph(int index);
    // Takes `count` whole paragraphs from `first` on out of the list as they are, for an undo record to
    // keep and give back: their slices go, their content and lines stay. Positions after them move up
    // with their text; one inside them goes to the start of the paragraph that follows. A range outside
    // the list raises FTOutOfRangeError.
    std::vector<FTParagraphPtr> takeParagraphs(int first, int count);
    // Puts paragraphs that takeParagraphs gave back into the list at the index, to be composed again (in
    // slices where a budget is set); positions from the index on move down with their text.
    void putParagraphs(int index, std::vector<FTParagraphPtr> list);
    virtual void optimizeAllParagraphs();
    virtual int getLength() const;
    virtual int getWordCount() const;
    // Whether any paragraph has content.
    virtual bool HasContent() const;
    // The character after the position ("" at a paragraph end); an index outside the list raises
    // FTOutOfRangeError.
    virtual QString getCharacter(const FTInsertionOffset& position) const;
    // A copy of the item before the position (a style run cut to that one character), or none.
    virtual std::shared_ptr<FTObject> getObjectAtOffset(const FTInsertionOffset& position) const;
    // What a deletion key at the position takes: a copy of the item of the cluster after (forward)
    // or before it, a style run holding the whole cluster in the style of its first character.
    std::shared_ptr<FTObject> getClusterAtOffset(const FTInsertionOffset& position, bool forward) const;
    // The document's own picture before the position, or none.
    virtual std::shared_ptr<FTPicture> getPictureAtOffset(const FTInsertionOffset& position) const;
    // 0 when both documents hold equal paragraphs, -1 otherwise.
    virtual int operator_compare(const FTDocument* other) const;
    virtual void setParentControl(FTControlServices* control);
    virtual QString dump() const;

    // ---- text insertion ----

    // The road of every typed key: replaces the selection and moves the caret past the text. The
    // typing style, when given, applies to the inserted text.
    virtual void insertString(const QString& text, const FTCharacterStyle* typingStyle);
    // Cuts a text at carriage returns, then at tabs, keeping each separator as its own piece.
    virtual QStringList segmentString(const QString& text) const;
    // Puts an empty saved run carrying the style at the offset unless the run there has it.
    virtual void insertStyleAtInsertion(FTParagraph* paragraph, int offset, const FTCharacterStyle* style);
    // A position outside the document raises FTNilObjectError.
    virtual void insertTabCharacter(const FTInsertionOffset& position);
    // A new empty first paragraph; the caret stays.
    virtual FTParagraph* insertNewParagraph();
    // Splits the position's paragraph there; none when that paragraph does not exist.
    virtual FTParagraph* insertNewParagraph(const FTInsertionOffset& position);
    // Splits the paragraph at the offset; the caret goes to the start of the new paragraph.
    virtual FTParagraph* insertNewParagraph(FTParagraph* paragraph, int offset);
    // A copy of the paragraph at the index; nothing renumbered. An index outside 0 .. count raises
    // FTOutOfRangeError.
    virtual FTParagraph* insertParagraph(const FTParagraph& paragraph, int index);
    // Splits at the position; the new paragraph starts a new page.
    virtual void insertPageBreak(const FTInsertionOffset& position);
    // Replaces the selection by the item; the caret moves past what entered the paragraph.
    virtual void insertObject(const std::shared_ptr<FTObject>& object);
    virtual void insertPicture(const std::shared_ptr<FTPicture>& picture);
    virtual void insertPicture(const QImage& picture);

    // ---- deletion ----

    // Backspace (forward false) and Delete at the caret. True when two paragraphs were joined;
    // removed then holds an empty paragraph with the attributes of the paragraph that went away.
    virtual bool deleteCharacter(bool forward, FTParagraphPtr& removed);
    // Deletes the text between two ordered positions, across paragraphs.
    virtual void deleteSegment(const FTInsertionOffset& start, const FTInsertionOffset& end);
    // Deletes the selection, puts the caret at its start and composes.
    virtual void deleteSelected();
    // The same without composing, for an edit of many steps that composes once when it is done.
    void removeSelected();
    // One page and one empty paragraph; registries and page set-up stay.
    virtual void deleteAll();
    virtual void deleteParagraph(int id);
    // The same for a paragraph at hand, found by its index.
    void deleteParagraph(const FTParagraph& paragraph);
    virtual void combineParagraphs(int index);
    // A document never begins with a page break: an empty paragraph goes in front of one.
    virtual void checkFirstParagraph();

    // ---- fragments ----

    // Copies of the paragraphs of the range, the end paragraphs clipped; empty for an empty or
    // reversed range or one outside the document.
    virtual std::unique_ptr<FTSegment> getSegment(const FTInsertionOffset& start,
                                                  const FTInsertionOffset& end) const;
    // Inserts the fragment's paragraphs at the caret, as a paste of their XML would.
    virtual void insertSegment(FTSegment& segment);

    // ---- plain text and RTF ----

    // Paragraphs joined by carriage returns.
    virtual QString getText() const;
    // "" when either position's paragraph does not exist.
    virtual QString getText(const FTInsertionOffset& start, const FTInsertionOffset& end) const;
    // One paragraph per line; the caret to the start.
    virtual void setText(const QString& text);
    virtual QString getRTF();
    virtual QString getRTF(const FTInsertionOffset& start, const FTInsertionOffset& end);
    // The same as the bytes of the RTF document (7-bit ASCII), written straight from the paragraphs one
    // at a time: neither a copy of them nor the writer's account of all of them is held.
    QByteArray getRTFBytes();
    QByteArray getRTFBytes(const FTInsertionOffset& start, const FTInsertionOffset& end);
    // The RTF readers are defined with the RTF import.
    void setRTF(const QString& rtf);
    bool insertRtfString(const QString& rtf);

    // ---- the engine's XML ----

    // The whole document; raises SaveXML before serialising.
    virtual QString getXML();
    // A document whose "Paragraphs" holds the range's paragraphs.
    virtual QString getXML(const FTInsertionOffset& start, const FTInsertionOffset& end);
    // The same as UTF-8, written straight into bytes: no text of the whole is made to be converted.
    QByteArray getXMLBytes(const FTInsertionOffset& start, const FTInsertionOffset& end);
    // The selection's XML and bounds; "" and the caret twice when nothing is selected.
    virtual QString getSelectedXML(FTInsertionOffset& start, FTInsertionOffset& end);
    // A new XML document with "root" and its four head sections.
    virtual void createXmlDocument(pugi::xml_document& document, pugi::xml_node& root);
    virtual void getXMLVersionAttributes(pugi::xml_node element) const;
    virtual void getXMLDocumentAttributes(pugi::xml_node element) const;
    virtual void getXMLParagraphStyleAttributes(pugi::xml_document& document, pugi::xml_node element) const;
    virtual void getXMLCharacterStyleAttributes(pugi::xml_document& document, pugi::xml_node element) const;
    // Replaces the document by an XML document. A text that is not one raises FTXmlReadError and
    // leaves the document as it was; a blank text leaves one empty paragraph.
    virtual void setXML(const QString& text);
    // Inserts a fragment's paragraphs at the caret in place of the selection. A text that is not an
    // engine XML document raises FTXmlReadError before the selection is touched.
    virtual void insertXml(const QString& text, bool takeAttributesIfSingle, bool takeAttributesAlways);
    // Puts another control's whole document at the end of this one.
    virtual void appendFTC(FTControlServices* control);

    // ---- the picture budget ----

    // The pixels that the pictures of one document may keep together, each counting its original and the
    // picture it is shown at (FTPicture::pixelCost): 64 million, 256 MB at four bytes a pixel, where no real
    // document comes. A read whose pictures would take the document beyond it (setXML, insertXml) is refused
    // like a text that is not engine XML, before anything changes; RTF import and insertPicture leave out
    // the pictures beyond it.
    static constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;
    // What the document's pictures count against the budget now.
    qint64 getPicturePixels() const;
    // While one lives, reads put back what the document held before (undo and redo, a failed read being
    // undone) and are not held to the budget.
    class PictureBudgetExemption {
    public:
        explicit PictureBudgetExemption(FTDocument& document) : doc(document) {
            ++doc.pictureBudgetExemptions;
        }
        ~PictureBudgetExemption() { --doc.pictureBudgetExemptions; }
        PictureBudgetExemption(const PictureBudgetExemption&) = delete;
        PictureBudgetExemption& operator=(const PictureBudgetExemption&) = delete;

    private:
        FTDocument& doc;
    };
    // The pixels that pictures read now may still add: unlimited (the largest qint64) while exempt.
    qint64 getPictureAllowance() const;

    QString getXMLCreator() const { return xmlCreator; }
    QString getXMLDocumentTag() const { return xmlDocumentTag; }
    QString getXMLFileType() const { return xmlFileType; }
    QString getXMLFileVersion() const { return xmlFileVersion; }
    void setXMLCreator(const QString& text) { xmlCreator = text; }
    void setXMLDocumentTag(const QString& text) { xmlDocumentTag = text; }
    void setXMLFileType(const QString& text) { xmlFileType = text; }
    void setXMLFileVersion(const QString& text) { xmlFileVersion = text; }

    // ---- the dirty-paragraph set and the timers ----

    // Indexes outside the list are ignored.
    void setDirtyParagraph(int index) override;
    virtual void setCleanParagraph(int index);
    virtual void clearDirtyParagraphs();
    virtual QList<int> getDirtyIndexes() const;
    virtual bool hasDirtyParagraphs() const { return !dirtyIndexes.empty(); }
    virtual void scanForDirtyParagraphs();
    virtual void markAllParagraphsDirty();
    // The same for a new width or new tab stops, where no paragraph's content changes: the watchers,
    // which follow content, are not told.
    void markAllParagraphsDirtyForLayout();
    unsigned getLayoutGeneration() const override { return layoutGeneration; }
    unsigned getMeasureGeneration() const override { return measureGeneration; }
    virtual void markAllPagesDirty() { allPagesDirty = true; }
    bool getAllPagesDirty() const { return allPagesDirty; }
    // Watchers are told of every paragraph marked changed and every paragraph leaving the list. The
    // document does not own them; a watcher removes itself before it goes.
    void addParagraphWatcher(FTParagraphWatcher* watcher);
    void removeParagraphWatcher(FTParagraphWatcher* watcher);
    // With the control's spelling-while-typing on, flags every dirty paragraph for spell checking.
    virtual void markDirtyParagraphsForSpellCheck();
    virtual void checkPictureSizes();
    virtual void clearMisspelledIndicators();
    virtual void notifyChangeScale();
    virtual void scale();
    virtual void checkSpelling(bool inBackground);
    virtual void startThreads();
    virtual void releaseThreads();
    void restartUpdateData() override;
    FTUpdateDataTimer* getUpdateDataTimer() const { return updateDataTimer.get(); }
    FTSpellCheckTimer* getSpellCheckTimer() const { return spellCheckTimer.get(); }

    // ---- page set-up ----

    double getPageWidth() const { return docMargins.pageWidth; }
    double getPageHeight() const { return docMargins.pageHeight; }
    double getTopMargin() const { return margins.topMargin; }
    double getBottomMargin() const { return margins.bottomMargin; }
    double getLeftMargin() const { return margins.leftMargin; }
    double getRightMargin() const { return margins.rightMargin; }
    double getTopMarginWidth() const;
    double getBottomMarginWidth() const;
    double getLeftMarginWidth() const;
    double getRightMarginWidth() const;
    // Page width less the left and right margins, inches: the text column.
    double getMarginWidth() const override;
    double getMarginHeight() const override;
    int getDocumentWidth() const;
    double getPageWidthLength() const;
    int getPageHeightLength() const;
    int getPageSpace() const { return pageSpace; }
    double getResolution() const override { return resolution; }
    FTUtilities::DisplayMargins getDisplayMargins() const { return margins; }
    FTUtilities::DocumentMargins getDocumentMargins() const { return docMargins; }
    QColor getPageBackgroundColor() const override { return pageBackgroundColor; }
    // Shade 0 (darkest) to 6; an index outside raises FTOutOfRangeError.
    QColor getPageBorderColor(int index) const;
    FTUtilities::PrintMarginOffset getPrintMarginOffsets() const { return printOffset; }
    double getNormalViewPageHeight() const { return normalViewPageHeight; }

    void setTopMargin(double inches) { margins.topMargin = inches; }
    void setBottomMargin(double inches) { margins.bottomMargin = inches; }
    void setLeftMargin(double inches) { margins.leftMargin = inches; }
    void setRightMargin(double inches) { margins.rightMargin = inches; }
    // Left, right, top, bottom; every paragraph becomes dirty.
    virtual void setMargins(double left, double right, double top, double bottom);
    virtual void setMargins(const FTUtilities::DisplayMargins& values);
    void setDisplayMargins(const FTUtilities::DisplayMargins& values) { margins = values; }
    virtual void setDocumentMargins(const FTUtilities::DocumentMargins& values);
    virtual void setPageSize(double width, double height);
    void setPageWidth(double inches) { docMargins.pageWidth = inches; }
    void setPageHeight(double inches) { docMargins.pageHeight = inches; }
    void setPageSpace(int pixels) { pageSpace = pixels; }
    void setPageBackgroundColor(const QColor& color) { pageBackgroundColor = color; }
    void setResolution(int dotsPerInch) { resolution = dotsPerInch; }
    void setNormalViewLength(double inches) { normalViewPageHeight = inches; }
    void setPrintMarginOffsets(const FTUtilities::PrintMarginOffset& values) { printOffset = values; }
    virtual void computeBorderColors(const QColor& base);
    // Gives the off-screen page picture the size the view mode, zoom and page size need.
    virtual void adjustClippingPage();
    QSize getClippingPageSize() const { return clippingSize; }
    std::shared_ptr<QPageLayout> getPrinterSetup() const { return printer; }

    // ---- caret, selection and picture resize state ----

    bool isSelected() const;
    void getSelectionRange(FTInsertionOffset& start, FTInsertionOffset& end) const override;
    // Clears the selection.
    void setSelectionRange();
    // Stores copies when start is at or before end; clears the selection otherwise.
    void setSelectionRange(const FTInsertionOffset* start, const FTInsertionOffset* end);
    void setSelectionRange(const FTInsertionOffset& start, const FTInsertionOffset& end) {
        setSelectionRange(&start, &end);
    }
    void setSelectionRange(int startParagraph, int startOffset, int endParagraph, int endOffset);
    void deselectAll();
    MovingEndTag getMovingEnd() const { return movingEnd; }
    FTInsertionOffset getInsertionOffset() const;
    FTInsertionPoint* getInsertionPoint() const { return insertionPoint.get(); }
    void setInsertionPoint(const FTInsertionOffset* position, bool recompute);
    void setInsertionPoint(const FTInsertionOffset& position, bool recompute) {
        setInsertionPoint(&position, recompute);
    }
    void setInsertionPoint(FTParagraph* paragraph, int offset, bool recompute);
    void setInsertionPoint(int paragraphIndex, int offset, bool recompute);
    FTInsertionOffset newInsertionOffset(const FTInsertionOffset& position);
    FTInsertionOffset newInsertionOffset(int paragraphIndex, int offset);
    void resetInsertionCaret();
    bool isInResizeMode() const { return resizePicture != nullptr; }
    std::shared_ptr<FTPicture> getResizePicture() const { return resizePicture; }
    FTParagraph* getResizeParagraph() const { return resizeParagraph.get(); }
    int getResizeHandle() const { return resizeHandle; }
    // Puts the picture, which must stand in the paragraph, in resize mode with the handle.
    void setResizePicture(const std::shared_ptr<FTPicture>& picture, FTParagraph* paragraph, int handle);
    // Leaves resize mode: the paragraph's pictures are deselected and the handle becomes -1.
    void setResizePicture();
    // Forgets the resize picture and paragraph; the handle becomes 0.
    void clearResizePicture();
    // The document's default tab stops themselves.
    const std::vector<std::shared_ptr<FTTabStop>>& getDefaultTabStops() const override {
        return defaultTabStops;
    }
    // Replaces the default stops by stops of the type every interval; nothing for an interval <= 0.
    void addDefaultTabStops(int type, double interval);

    // Set by the control only while it inserts a typed key.
    bool isTyping = false;

    // ---- composition and pages (the page layout's) ----

    void compose() override;
    std::shared_ptr<FTPage> addNewPage(int pageIndex, bool flag);
    void clearPages();
    int getNumberOfPages() const { return static_cast<int>(pages.size()); }

    // Breaks the dirty paragraphs into lines and empties the set: first and last bound the paragraphs
    // composed (both 0 when none), changed says whether one changed its line count or height.
    void composeParagraphs(int& first, int& last, bool& changed);
    void composeParagraphs();
    // The continuous page of the normal, edit and single views.
    void composeNormalViewPages();
    void composeNormalProxies(int first, int last);
    void composeNormalPages();
    // Page view: places the paragraphs' slices on pages and rebuilds the pages around them.
    void composePageViewPages();
    void composePageProxies(int first, int last, bool toTheEnd);
    void composePagePages(int firstPage, int lastPage, bool goOn);
    int findStartParagraph(int page) const;
    void composePartial();
    void clearParagraphProxies();
    void markAllVisibleParagraphsDirty(int pagesBefore, int pagesAfter);
    void markDirtySelectedParagraphs();
    std::shared_ptr<FTPage> getPage(int index) const;
    int getLineCount() const;
    // What a slice clearing itself asks: leave its page; and which slice comes first on a page.
    void removeProxyFromPage(int page, int proxyId, int paragraphIndex) override;
    FTParagraphProxy* getFirstProxyOnPage(int page) const override;

    // ---- composition in slices (outside page view) ----
    //
    // A new width or a new text can leave more paragraphs to compose than one frame has time for. With
    // a budget set, compose() then composes the paragraphs whose content changed, the caret's and the
    // selection's, and those the display shows, and leaves the rest waiting. A waiting paragraph keeps
    // the lines it had, which still hold its text, or has none; on the continuous page its old slice
    // keeps its slot, or its empty slot takes an estimated height, so that the positions and the
    // page's length stay consistent and come near what they will be. composePending composes the waiting
    // paragraphs a few at a time; whatever reads the lines of a waiting paragraph composes it first, and page
    // view composes them all. Once every paragraph is composed, the lines, slices and positions are those
    // composing everything at once gives.

    // Up to this many characters of paragraphs waiting to be composed are composed at once; 0 (the
    // default) composes everything at once always.
    void setCompositionBudget(int characters) { compositionBudget = std::max(characters, 0); }
    int getCompositionBudget() const { return compositionBudget; }
    // Whether paragraphs wait that the slices compose; those that wait until shown or read do not count.
    bool hasPendingParagraphs() const { return pending.size() > dormant.size(); }
    // Every paragraph that waits, also until shown or read.
    int getPendingParagraphCount() const { return static_cast<int>(pending.size()); }
    bool isParagraphPending(int index) const { return pending.contains(index); }
    // The paragraphs from first to last that wait, now or after the next composition, are composed only
    // once shown or read, not by the slices: what a change of many paragraphs outside the display leaves,
    // as a plain text view lays out only what it shows. Their slots keep the heights they had or estimates.
    void waitUntilShownOrRead(int first, int last);
    // Composes the waiting paragraphs the display shows, then others, those below the display first,
    // until about `characters` characters were composed. Answers takeDisplayShift.
    int composePending(int characters);
    // How far (pixels at the display scale) the text at the display's top moved down as waiting
    // paragraphs above it were composed since the last call: the control scrolls by as much, so that
    // the display keeps showing the same text. Until it does, the document reckons the display to stand
    // that much further down.
    int takeDisplayShift();
    // What every reader of a waiting paragraph's lines or slices meets first: the paragraph is composed
    // in its slot, unless a composition or a drawing is walking the slices, which a composition in
    // their middle would take away.
    void composeWaitingParagraph(FTParagraph& paragraph) override;
    // Composes the waiting paragraphs within `height` pixels (display scale) above and below the
    // paragraph at the index: what a display brought to it shows, so that it is placed by the heights
    // the drawing keeps.
    void composeAround(int index, int height);
    // Composes the waiting paragraphs a drawing shows: at the control's display position (moved by the
    // display shift), keeping the text at the display's top in place; or, for the drawing at the
    // vertical display position y, as they stand.
    void composeShown();
    void composeShown(int y);

    // Page lookup: display positions in pixels at the zoom, from the top of the first page.
    int getPageTop(int page, double scale) const;
    int getStartOfPageDistance(int page) const;
    int findVisiblePage(int y) const;
    bool isPageVisible(int page, int top, int height) const;
    double getTotalPageLength() const;
    int findParagraphPage(const FTParagraph* paragraph, int offset, bool bias, int hintPage) const;
    int findParagraphHeightOffset(int paragraphId);
    std::shared_ptr<FTPage> findPageContainingPicture(const FTPicture* picture) const;

    // Drawing: x is the pages' left edge in the display picture, y the vertical display position
    // (0 at the top, -n scrolled down by n), height the display picture's height.
    void draw(int x, int y, int height);
    // The same where the display painter's clip holds the rows that changed since the last drawing: the
    // slices with the given ids changed (the clip holds their rows and what they painted then); in the
    // continuous views every other slice is the same drawing as then and is painted again only where
    // it meets the clip (FTPage::drawNormalViewMode).
    void drawChanges(int x, int y, int height, const std::vector<int>& changed);
    void drawPageViewMode(int x, int y, int height);
    void drawNormalViewMode(int x, int y);
    // Outside page view: the slices a drawing at the vertical display position y shows, top to
    // bottom, placed as the drawing would place them, without drawing; and those the last drawing drew,
    // with the rows it painted. Empty in page view.
    std::vector<FTDrawnSlice> getNormalViewSlices(int y);
    const std::vector<FTDrawnSlice>& getDrawnSlices() const { return drawnSlices; }
    bool showMarginGuides() const;
    QColor getMarginGuideColor() const;
    // The page picture that page drawing paints into, made at the page picture's size on first need:
    // at a zoom of 1 and up the page is drawn straight onto the display, and the picture's pixels
    // (a display or page worth of them) are never touched.
    QImage& getClippingPageForDrawing();

    // Prints pages first to last (0-based, inclusive) onto a painter of a paged device laid out by the
    // set-up at the resolution (dots per inch). Page size, margins, zoom and update inhibition come
    // back afterwards, also when drawing fails.
    void print(QPainter& g, const QPageLayout& setup, int resolution, int first, int last);
    // Every page, with the set-up of the painter's paged device; a painter on another device prints
    // nothing.
    void print(QPainter& g);
    int getPrinterResolution() const { return printerResolution; }

    // ---- the selection layer: selection and its moving end ----

    // Selects the range between the two positions, in either order; unset positions change nothing.
    void selectSegment(const FTInsertionOffset& start, const FTInsertionOffset& end);
    void selectSegment(int startParagraph, int startOffset, int endParagraph, int endOffset);
    void selectAll();
    // Selects the present range again, so that the biases of its ends follow the paragraphs.
    void reselect();
    // The end the caret stands at becomes the moving end; none without a selection.
    void setMovingEndFromCaret();
    // The selection, its moving end and the caret as they stand (a picture's resize mode is no part of it).
    SelectionState getSelectionState() const;
    // Puts them back as they stood; false, changing nothing, when a paragraph they lie in has changed or
    // moved since: their offsets would name other text.
    bool setSelectionState(const SelectionState& state);
    // Replaces the selection by the range (or by none) and puts the caret at the moving end.
    void updateSelectionAndMovingEnd(bool select, const FTInsertionOffset& start,
                                     const FTInsertionOffset& end);
    // Paragraph ends are not counted; an empty paragraph counts one character.
    int getSelectionLength() const;
    bool isPositionSelected(const FTInsertionOffset& position) const;
    void getSelectedParagraphIndexes(int& first, int& last) const;
    std::vector<FTParagraph*> getSelectedParagraphs() const;
    void blinkCaret(bool on);

    // ---- the selection layer: range formatting (nothing composes; changed paragraphs get dirty) ----

    void changeStyle(const FTInsertionOffset& start, const FTInsertionOffset& end, int styleCode, bool on);
    void changePlainStyle(const FTInsertionOffset& start, const FTInsertionOffset& end, bool on);
    void changeBoldStyle(const FTInsertionOffset& start, const FTInsertionOffset& end, bool on);
    void changeItalicStyle(const FTInsertionOffset& start, const FTInsertionOffset& end, bool on);
    void changeUnderlineStyle(const FTInsertionOffset& start, const FTInsertionOffset& end, bool on);
    void changeStrikeThrough(const FTInsertionOffset& start, const FTInsertionOffset& end, bool on);
    void changeSuperscript(const FTInsertionOffset& start, const FTInsertionOffset& end, bool on);
    void changeSubscript(const FTInsertionOffset& start, const FTInsertionOffset& end, bool on);
    void changeBackgroundColor(const FTInsertionOffset& start, const FTInsertionOffset& end,
                               const QColor& color);
    void changeBackgroundColor(const FTInsertionOffset& start, const FTInsertionOffset& end);
    void changeMark(const FTInsertionOffset& start, const FTInsertionOffset& end, const QColor& color);
    void changeMark(const FTInsertionOffset& start, const FTInsertionOffset& end);
    void changeTextColor(const FTInsertionOffset& start, const FTInsertionOffset& end, const QColor& color);
    void changeFont(const QString& name, const FTInsertionOffset& start, const FTInsertionOffset& end);
    void changeSize(int size, const FTInsertionOffset& start, const FTInsertionOffset& end);
    void makeFontBigger(const FTInsertionOffset& start, const FTInsertionOffset& end);
    void makeFontSmaller(const FTInsertionOffset& start, const FTInsertionOffset& end);
    void changeCharacterStyle(const FTInsertionOffset& start, const FTInsertionOffset& end, int styleId);
    void updateWithStyle(const FTInsertionOffset& start, const FTInsertionOffset& end,
                         const FTCharacterStyle* style);
    void changeToLowerCase(const FTInsertionOffset& start, const FTInsertionOffset& end);
    void changeToUpperCase(const FTInsertionOffset& start, const FTInsertionOffset& end);
    void changeToTitleCase(const FTInsertionOffset& start, const FTInsertionOffset& end);
    void ChangeHyperLink(const FTInsertionOffset& start, const FTInsertionOffset& end, const QString& link,
                         bool newWindow);
    void removeHyperLink(const FTInsertionOffset& start, const FTInsertionOffset& end);
    void ChangeHyperLinkColor(const FTInsertionOffset& start, const FTInsertionOffset& end,
                              const QColor& normal, const QColor& rollover, const QColor& visited,
                              const QColor& disabled, bool ulNormal, bool ulRollover, bool ulVisited,
                              bool ulDisabled);
    void changeOpacity(double opacity, const FTInsertionOffset& start, const FTInsertionOffset& end);
    void ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity, double angle,
                      const FTInsertionOffset& start, const FTInsertionOffset& end);
    // The style run whose attributes the caret stands in; none in picture resize mode.
    std::shared_ptr<FTStyleRun> getCurrentStyleRun() const;
    void copyStyleAtInsertion(FTStyleRun& run) const;

    // ---- the selection layer: paragraph formatting and default tab stops ----

    void setLineSpacing(double spacing);
    void setParagraphAlignment(int alignment);
    void setParagraphStyle(int styleId);
    void changeParagraphBackgroundColor(const FTInsertionOffset& start, const FTInsertionOffset& end,
                                        const QColor& color);
    void changeParagraphBackgroundColor(const FTInsertionOffset& start, const FTInsertionOffset& end);
    // Keeps the stops in ascending position.
    void addDefaultTabStop(int type, double position);

    // ---- the selection layer: attribute queries of the selection (or of the typing position) ----

    // any true: does some item have it; false: do all.
    bool selectionBold(bool any) const;
    bool selectionItalic(bool any) const;
    bool selectionSuperscript(bool any) const;
    bool selectionSubscript(bool any) const;
    bool selectionStrikethrough(bool any) const;
    bool selectionUnderline(bool any) const;
    bool selectionMarked(bool any) const;
    bool selectionShadow(QColor& color, double& blur, double& offset, double& angle, double& opacity,
                         bool any) const;
    // The common value; a value equal to stopAt ends the walk; mixed values give "", 0 or 0.0.
    QString selectionFontName(const QString& stopAt) const;
    int selectionFontSize(int stopAt) const;
    int selectionOpacity(int stopAt) const;
    int selectionAlignment(int stopAt) const;
    double selectionLineSpacing(double stopAt) const;
    // The first run's value; uniform tells whether every run has it.
    QColor selectionFontColor(bool& uniform) const;
    QColor selectionBackgroundColor(bool& uniform) const;
    bool selectionIsBackgroundColorDefined(bool& uniform) const;
    QString selectionHyperLink(bool& newWindow) const;
    bool selectionHyperLinkColor(QColor& normal, QColor& rollover, QColor& visited, QColor& disabled,
                                 bool& ulNormal, bool& ulRollover, bool& ulVisited, bool& ulDisabled) const;

    // ---- the selection layer: grapheme clusters ----

    // The characters (UTF-16 units) of the cluster after (forward) or before the position in its
    // paragraph; a paragraph end counts one.
    int getClusterLength(const FTInsertionOffset& position, bool forward) const;
    // The position one cluster on; none where the position's paragraph does not exist.
    std::optional<FTInsertionOffset> stepCluster(const FTInsertionOffset& position, bool forward) const;
    // The position itself between two clusters; inside one, its start (forward false) or its end.
    FTInsertionOffset alignToCluster(const FTInsertionOffset& position, bool forward) const;

    // ---- the selection layer: caret movement ----

    // By count clusters (a paragraph end counts one), forward when positive.
    void moveInsertionPoint(int count, bool recompute);
    void moveInsertionPointByLine(int lines, int x, double scale);
    void moveInsertionPointInCurrentLine(int x, double scale);
    void moveToLine(FTParagraph* paragraph, int line, int x, double scale);
    void moveInsertionPointToLineStart(bool recompute);
    void moveInsertionPointToLineEnd(bool recompute);
    void moveInsertionPointToBeginning(bool recompute);
    void moveInsertionPointToEnd(bool recompute);
    // The vertical scroll position (pixels at the control's scale) that shows the page's top, never
    // below 0 nor above the maximum given.
    int getPageScrollPosition(int page, int maximum) const;
    // Scrolls the control's vertical bar so that the top of the 0-based page is at the top of the
    // display; the caret does not move. Nothing happens without a bar.
    void moveToPage(int page);

    // ---- the selection layer: extending the selection ----

    // By characters, at the moving end.
    void addToSelection(int count);
    // By one cluster at the moving end, so that no end stands inside one.
    void addClusterToSelection(bool forward);
    virtual bool addToSelectionMovingEndLeft(int count, int length, FTInsertionOffset& start,
                                             FTInsertionOffset& end);
    virtual bool addToSelectionMovingEndRight(int count, int length, FTInsertionOffset& start,
                                              FTInsertionOffset& end);
    virtual bool addToSelectionMovingEndNone(int count, int length, FTInsertionOffset& start,
                                             FTInsertionOffset& end);

    // ---- the selection layer: hit testing ----

    // Display points to positions; none where the point maps to no text.
    std::optional<FTInsertionOffset> findInsertionOffset(int x, int y);
    std::optional<FTInsertionOffset> findCharacterOffset(int x, int y);
    std::optional<FTInsertionOffset> findXYOffset(int x, int y);
    bool findInsertionPoint(int x, int y, bool& bias);
    int findLineOffset(const FTParagraph* paragraph, int x, int line, double scale) const;
    void findSelectionLines(int& startParagraph, int& startLine, int& endParagraph, int& endLine) const;
    bool isOffsetBetweenLines(const FTInsertionOffset& position) const;
    // Characters before the position over the whole document, paragraph ends not counted.
    int insertionPointToOffset(int paragraph, int offset) const;

    // ---- the selection layer: word and hyperlink boundaries ----

    FTInsertionOffset findWordBoundaryAtInsertion(bool forward, bool skipDividers) const;
    bool findWordBoundaryAtInsertion(FTInsertionOffset& start, FTInsertionOffset& end) const;
    bool findWordBoundaryAtOffset(const FTInsertionOffset* position, FTInsertionOffset& start,
                                  FTInsertionOffset& end) const;
    bool inSameWord(const FTInsertionOffset& a, const FTInsertionOffset& b) const;
    bool findHyperLinkBoundaryAtOffset(const FTInsertionOffset* position, FTInsertionOffset& start,
                                       FTInsertionOffset& end) const;

    // ---- the selection layer: picture resize mode ----

    void deselectResizePictures();
    FTParagraph* findParagraphContainingPicture(const FTPicture& picture) const;
    void findResizeModePicture(int x, int y);
    bool isPointInPicture(int x, int y, int yDisplayPosition, int displayHeight, FTParagraph*& paragraph,
                          std::shared_ptr<FTPicture>& picture);
    void setResizePicture(FTParagraph* paragraph, int position, int x, int y);
    void setResizePicture(const std::shared_ptr<FTPicture>& picture, FTParagraph* paragraph);
    void setResizePicture(const std::shared_ptr<FTPicture>& picture, FTParagraph* paragraph, int x, int y);
    void setResizePictureAtOffset(const FTInsertionOffset& offset);

protected:
    // Hooks for a subclass: SaveXML sees a whole document just before it is serialised;
    // LoadXMLItem gets each child of the root that the reader does not know; EndXMLLoad follows a
    // whole-document read.
    virtual void SaveXML(pugi::xml_document& document, pugi::xml_node root);
    virtual void LoadXMLItem(pugi::xml_node element);
    virtual void EndXMLLoad();

    void xmlHandleVersion(pugi::xml_node element);
    void xmlHandleDocument(pugi::xml_node element);
    void xmlHandleParagraphStyle(pugi::xml_node element);
    void xmlHandleCharacterStyle(pugi::xml_node element);
    void xmlHandleAddParagraphs(pugi::xml_node element);
    void xmlHandleInsertParagraphs(pugi::xml_node element, bool takeAttributesIfSingle,
                                   bool takeAttributesAlways);

private:
    // The word boundary by characters, before it is held to the clusters.
    FTInsertionOffset findWordBoundaryFromCaret(bool forward, bool skipDividers) const;
    // Each piece of text at a delimiter, the delimiter kept as its own element, no empty parts.
    static QStringList splitString(const QString& text, const QString& delimiter);
    // Puts the paragraph into the list at the index; a continuous page that has a slot for every
    // paragraph gets an empty one for it there, which its first composition fills.
    void listParagraph(int index, const FTParagraphPtr& paragraph);
    // Takes the paragraph at the index out of the list and the continuous page, telling the watchers. It
    // is cleared, or keeps its content and lines and loses only its slices.
    FTParagraphPtr unlistParagraph(int index, bool keepContent);
    // Moves the caret and the selection's ends that stand at or after the paragraph index by `shift`
    // paragraphs; those that would land before it go to its start.
    void shiftPositions(int from, int shift);
    // What every composition ends with: the background redrawn for a new number of pages, and the caret
    // in a paragraph and on its slice.
    void composed(int pagesBefore);
    // The continuous page when it has a slot for every paragraph, which composition in slices needs.
    FTPage* slottedPage() const;
    // compose() outside page view with a budget: false leaves the composition to the usual road (no
    // paragraph waits and the new ones fit in the budget, or the page has no slot for each paragraph).
    bool composeWithinBudget();
    // Composes a paragraph and puts its new slice into its slot on the continuous page; answers how
    // much its slot grew.
    double composeInSlot(int index, FTPage& page);
    // The control's vertical display position, moved by what it has not taken of the display shift.
    int displayPosition() const;
    // The slice that holds the display's top row (0 without a display).
    int shownAnchor() const;
    // composeShown at the position; with keepTop, composing above the text at the display's top adds to
    // the display shift.
    void composeShownAt(int y, bool keepTop);
    // Every waiting paragraph becomes an ordinary dirty one again.
    void stopWaiting();
    // The height a paragraph without lines is expected to take at the display scale, from the
    // paragraphs composed so far.
    double estimatedHeight(const FTParagraph& paragraph) const;
    // Places the slices of the paragraphs from first on: to lastComposed, or with toTheEnd on to the
    // end of the document, stopping below lastComposed where a paragraph's slices already stand
    // where they would be placed.
    void placeSlices(int first, int lastComposed, bool toTheEnd);
    // A copy of the run of the engine XML paragraph when that holds no text, else none.
    std::shared_ptr<FTObject> emptyRunOf(pugi::xml_node element) const;
    // The caret's paragraph and its offset held to the paragraph's characters; none without one.
    FTParagraph* caretParagraph(int& offset) const;
    // Serialises the document written by the two getXML forms.
    static QString xmlText(const pugi::xml_document& document);
    void writeParagraphs(pugi::xml_document& document, pugi::xml_node root,
                         const std::vector<FTParagraph*>& list);
    // Runs the marking, which marks every paragraph in the list changed, and tells the watchers so in
    // one report instead of one for each paragraph. A marking inside another leaves the report to it.
    template <class Marking> void markingEveryParagraph(Marking marking) {
        if (paragraphReportsHeld) {
            marking();
            return;
        }
        paragraphReportsHeld = true;
        try {
            marking();
        } catch (...) {
            paragraphReportsHeld = false;
            reportEveryParagraphChanged();
            throw;
        }
        paragraphReportsHeld = false;
        reportEveryParagraphChanged();
    }
    void reportEveryParagraphChanged();
    // The two getXML forms as a DOM that is then serialised, for a subclass, whose hooks may work on
    // the DOM.
    QString getXMLThroughDom();
    QString getXMLThroughDom(const FTInsertionOffset& start, const FTInsertionOffset& end);
    // Writes the document's XML up to its paragraphs, leaving "Paragraphs" open.
    void startXmlText(FTXmlTextWriter& out);
    // The range's XML through the text writer, for a document of this very kind.
    void writeXml(FTXmlTextWriter& out, const FTInsertionOffset& start, const FTInsertionOffset& end);
    // Gives the writer the document's styles and page set-up, which come before its paragraphs.
    void startRTF(RTFWriter& writer) const;
    // The paragraphs a fragment of the range would hold, in order, without copying them: this document's
    // own, but for an end paragraph cut short, whose cut copy `cuts` keeps. Their runs are prepared.
    std::vector<FTParagraph*> segmentParagraphs(const FTInsertionOffset& start, const FTInsertionOffset& end,
                                                std::vector<std::shared_ptr<FTParagraph>>& cuts);
    // The copy clone makes, without any paragraph.
    std::unique_ptr<FTDocument> cloneFrame(FTControlServices* control) const;
    // Puts a paragraph copy at the end of this copy of a document, bound to its control.
    void adoptCopy(const FTParagraphPtr& paragraphCopy, FTControlServices* control);
    // What every reader of the runs of paragraphs goes through: a paragraph still to be composed (one
    // that waits, or changed since its composition) may not hold the runs its control derives from its
    // text before composing (the editor's colours), and is given them now, in the normal form composing
    // brings them into, without being broken into lines. Const as a lazy layout is: the paragraphs read
    // the same.
    void prepareRuns(int first, int last) const;
    // Calls visit(paragraph, first, last, whole) for each paragraph of the range as getSegment takes
    // it: the end paragraphs to be cut to their characters first .. last, those between whole. The
    // paragraphs have their runs (prepareRuns); walkSegment takes them as they stand.
    template <class Visit>
    void walkSegment(const FTInsertionOffset& start, const FTInsertionOffset& end, Visit&& visit) const;
    template <class Visit>
    void visitSegment(const FTInsertionOffset& start, const FTInsertionOffset& end, Visit&& visit) const;

    bool allPagesDirty = false;
    MovingEndTag movingEnd = MovingEndTagNone;
    std::array<QColor, 7> borderColors;
    std::map<int, std::shared_ptr<FTCharacterStyle>> characterStyles;
    QImage clippingPage;
    QSize clippingSize;
    std::vector<FTDrawnSlice> drawnSlices;
    std::shared_ptr<FTParagraphStyle> defaultParagraphStyle;
    std::vector<std::shared_ptr<FTTabStop>> defaultTabStops;
    FTDirtySet dirtyIndexes;
    // Composition in slices: the paragraphs that wait; those marked dirty only to be laid out again
    // (a new width: their lines still hold their text); whether such a marking is under way; where
    // the next slice begins.
    FTDirtySet pending;
    // Those of the waiting paragraphs that the slices pass over, and the span whose paragraphs the next
    // composition leaves waiting joins them (waitUntilShownOrRead).
    FTDirtySet dormant;
    int dormantFirst = -1;
    int dormantLast = -1;
    FTDirtySet layoutOnly;
    bool markingForLayout = false;
    unsigned layoutGeneration = 0;
    unsigned measureGeneration = 0;
    int compositionBudget = 0;
    int pendingCursor = 0;
    int displayShift = 0;
    // What the paragraphs composed in slots so far measured (scale 1), for estimated heights.
    struct ComposedMeasures {
        double paragraphs = 0.0;
        double lines = 0.0;
        double lineHeights = 0.0;
        double spacing = 0.0;
        // Characters and lines of the lines that end before their paragraph's end (full lines).
        double fullLineCharacters = 0.0;
        double fullLines = 0.0;
    };
    ComposedMeasures composedMeasures;
    // The dirty paragraphs not flagged for spell checking since they were marked dirty: flagging only
    // those keeps an edit of many steps in as many paragraphs (Replace All) from flagging all of them
    // again at every step.
    FTDirtySet unflaggedForSpelling;
    std::vector<FTParagraphWatcher*> paragraphWatchers;
    // While every paragraph is being marked, the watchers are told once at the end instead.
    bool paragraphReportsHeld = false;
    FTUtilities::DocumentMargins docMargins;
    std::unique_ptr<FTInsertionPoint> insertionPoint;
    FTUtilities::DisplayMargins margins;
    double normalViewPageHeight = 0.0;
    QColor pageBackgroundColor = QColor(255, 255, 255);
    std::vector<std::shared_ptr<FTPage>> pages;
    int pageSpace = 10;
    ParagraphList paragraphs;
    // Keyed by the case-folded name, so that names differing only in letter case are one key.
    std::map<QString, std::shared_ptr<FTParagraphStyle>> paragraphStyles;
    std::shared_ptr<QPageLayout> printer;
    int printerResolution = 0;
    // The paragraph whose slices composition is clearing, so that its slot on the continuous page is
    // found without a search; -1 outside composition.
    int composingParagraph = -1;
    // While above 0, a composition or a drawing walks the slices: reading a waiting paragraph's lines
    // then leaves them as they stand (LinesHeld).
    mutable int linesHeld = 0;
    class LinesHeld {
    public:
        explicit LinesHeld(const FTDocument& document) : count(document.linesHeld) { ++count; }
        ~LinesHeld() { --count; }
        LinesHeld(const LinesHeld&) = delete;
        LinesHeld& operator=(const LinesHeld&) = delete;

    private:
        int& count;
    };
    // The paragraphs whose slices the last composition put back into the continuous page in place;
    // -1 when it rebuilt the page or composed nothing.
    int inPlaceFirst = -1;
    int inPlaceLast = -1;
    // Page view: the room the slices were last placed for, and the last paragraph the last placing
    // gave new places (placing stops where the slices below stand where they stood).
    double placedRoom = -1.0;
    int placedThrough = -1;
    FTUtilities::PrintMarginOffset printOffset;
    int resizeHandle = 0;
    FTParagraphPtr resizeParagraph;
    std::shared_ptr<FTPicture> resizePicture;
    int pictureBudgetExemptions = 0;
    double resolution = 72.0;
    FTInsertionOffset selectEnd;
    FTInsertionOffset selectStart;
    std::unique_ptr<FTSpellCheckTimer> spellCheckTimer;
    std::unique_ptr<FTUpdateDataTimer> updateDataTimer;
    QString xmlCreator;
    QString xmlDocumentTag;
    QString xmlFileType;
    QString xmlFileVersion;
};
