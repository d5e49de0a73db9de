#pragma once

#include "control/FTEditMenuItems.h"
#include "control/FTFlatTextIndex.h"
#include "control/FTScrollbar.h"
#include "control/FTTextRange.h"
#include "engine/document/FTStyleRegistries.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTValueStructures.h"
#include "engine/layout/FTDrawnSlice.h"
#include "engine/undo/FTCUndoEffect.h"
#include "engine/undo/FTCUndoEmptyRuns.h"
#include "platform/KeyBindings.h"
#include "platform/KeyState.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FormattedTextOwner;
class FTAutoCompleteWindow;
class FTCharacterStyle;
class FTClipboardWatch;
class FTCompositionTimer;
class FTCUndoManager;
struct FTReplacedParagraph;
class FTCustom;
class FTDocument;
class FTDragItem;
struct FTDropFileType;
class FTInputMethodEcho;
class FTInsertionPoint;
class FTInsertionPointTimer;
class FTObject;
class FTLine;
class FTParagraph;
class FTPicture;
class FTSelectionClipboard;
class FTStyleRun;
class FTUpdateTimer;
class QInputMethodEvent;
class QKeyEvent;
class QAction;
class QMenu;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QPrinter;
class QContextMenuEvent;
class QEnterEvent;
class QMouseEvent;
class QWheelEvent;

// The styled-text editing control: a widget that owns one document, its undo manager, the
// off-screen display picture the document is drawn into, and the caret-blink and deferred-redraw
// timers; it scrolls with the two bars its owner lends it. Engine objects reach it through the
// control services; the window that embeds it hears its events through a FormattedTextOwner.
//
// Embedding: make the control (and, when wanted, FTScrollbar widgets the owner answers from
// GetHorizontalScrollbar and GetVerticalScrollbar), set the owner and the design-time properties,
// then show it or call Event_Open. Tests may call Event_Open without showing the control, drive
// the timers by hand (setTimersDrivenByHand) and fix the device pixel ratio
// (setDevicePixelRatioOverride).
//
// Display pixels: the display picture is drawn at the widget's device pixel ratio, so its pixels,
// the display positions, the scroll bar values and the coordinates given to the owner's mouse
// events are device pixels, counted from the picture's top-left corner (widgetToDisplay).
//
// Subclasses change the control through its virtual operations: the update with its two flags,
// and the raise... and call... operations through which each owner event is raised.
class FormattedText : public QWidget, public FTControlServices {
    Q_OBJECT
public:
    explicit FormattedText(QWidget* parent = nullptr);
    // Closes the control when it is still open.
    ~FormattedText() override;

    // ===================================================================================== lifecycle

    // The owner that hears the events; none: every event goes unhandled.
    void setOwner(FormattedTextOwner* owner);
    FormattedTextOwner* getOwner() const { return owner; }

    // Opening: makes the document, the undo manager, the timers; applies the view mode and page
    // set-up; raises Open. Showing the control opens it when nobody did. A second call does nothing.
    void Event_Open();
    // Closing: the timers stop first, Close is raised, the document and undo manager go. Nothing for
    // a control that never opened or is closed already.
    void Event_Close();
    bool isInitialized() const { return initialized; }

    FTDocument* getDoc() const override { return doc.get(); }
    FTCUndoManager* getUndoManager() const { return undo.get(); }
    bool getFocusState() const override { return focusState; }
    // Refuses or allows edits; switching it on takes any picture out of resize mode.
    virtual void setReadOnly(bool value);
    // The engine's consistency-check hook: nothing to check on the control.
    virtual void audit() {}

    // The bodies of focus gain and loss.
    virtual void callGotFocus();
    virtual void callLostFocus();
    void Event_GotFocus();
    // Ignored while the completion pop-up has taken the focus.
    void Event_LostFocus();

    // Design-time properties. Set them before opening; later changes take effect at the next
    // redraw unless an operation of the control says otherwise.
    int getMode() const override { return mMode; }
    // The view mode opening applies (the view switches change it afterwards).
    void setMode(int mode) { mMode = mode; }
    double PageWidth() const { return mPageWidth; }
    void setPageWidth(double inches) { mPageWidth = inches; }
    double PageHeight() const { return mPageHeight; }
    void setPageHeight(double inches) { mPageHeight = inches; }
    double TopMargin() const { return mTopMargin; }
    void setTopMargin(double inches) { mTopMargin = inches; }
    double BottomMargin() const { return mBottomMargin; }
    void setBottomMargin(double inches) { mBottomMargin = inches; }
    double LeftMargin() const { return mLeftMargin; }
    void setLeftMargin(double inches) { mLeftMargin = inches; }
    double RightMargin() const { return mRightMargin; }
    void setRightMargin(double inches) { mRightMargin = inches; }
    double EditViewMargin() const { return mEditViewMargin; }
    void setEditViewMargin(double inches) { mEditViewMargin = inches; }
    double EditViewPrintMargin() const { return mEditViewPrintMargin; }
    void setEditViewPrintMargin(double inches) { mEditViewPrintMargin = inches; }
    // Empty until set; setting trims the name, and an empty name, "System" or "SmallSystem" (any
    // letter case) becomes "Arial".
    QString DefaultFont() const override { return mDefaultFont; }
    void setDefaultFont(const QString& name);
    // 0 until set; setting 0 or less gives 12.
    int DefaultFontSize() const override { return mDefaultFontSize; }
    void setDefaultFontSize(int points);
    // Inches; setting 0 or less gives 0.5, and an open control lays its default tab stops again.
    double DefaultTabStop() const { return mDefaultTabStop; }
    // The name without blanks around it; "Arial" for an empty name, "System" and "SmallSystem" in
    // any letter case.
    QString checkFontName(const QString& name) const override;
    void setDefaultTabStop(double inches);
    QColor DefaultTextColor() const override { return mDefaultTextColor; }
    void setDefaultTextColor(const QColor& color) { mDefaultTextColor = color; }
    QColor BackgroundColor() const override { return mBackgroundColor; }
    void setBackgroundColor(const QColor& color) { mBackgroundColor = color; }
    QColor BorderColor() const { return mBorderColor; }
    void setBorderColor(const QColor& color) { mBorderColor = color; }
    bool DrawControlBorder() const { return mDrawControlBorder; }
    void setDrawControlBorder(bool draw) { mDrawControlBorder = draw; }
    QColor CaretColor() const override { return mCaretColor; }
    void setCaretColor(const QColor& color) { mCaretColor = color; }
    QColor InvisiblesColor() const override { return mInvisiblesColor; }
    void setInvisiblesColor(const QColor& color) { mInvisiblesColor = color; }
    bool ShowInvisibles() const override { return mShowInvisibles; }
    void setShowInvisibles(bool show) { mShowInvisibles = show; }
    bool ShowPilcrows() const override { return mShowPilcrows; }
    void setShowPilcrows(bool show) { mShowPilcrows = show; }
    QColor MarginGuideColor() const override { return mMarginGuideColor; }
    void setMarginGuideColor(const QColor& color) { mMarginGuideColor = color; }
    bool ShowMarginGuides() const override { return mShowMarginGuides; }
    void setShowMarginGuides(bool show) { mShowMarginGuides = show; }
    QColor defaultHyperLinkColor() const override { return mDefaultHyperLinkColor; }
    void setDefaultHyperLinkColor(const QColor& color) { mDefaultHyperLinkColor = color; }
    QColor defaultHyperLinkColorDisabled() const override { return mDefaultHyperLinkColorDisabled; }
    void setDefaultHyperLinkColorDisabled(const QColor& color) { mDefaultHyperLinkColorDisabled = color; }
    QColor defaultHyperLinkColorRollover() const override { return mDefaultHyperLinkColorRollover; }
    void setDefaultHyperLinkColorRollover(const QColor& color) { mDefaultHyperLinkColorRollover = color; }
    QColor defaultHyperLinkColorVisited() const override { return mDefaultHyperLinkColorVisited; }
    void setDefaultHyperLinkColorVisited(const QColor& color) { mDefaultHyperLinkColorVisited = color; }
    bool ReadOnly() const override { return mReadOnly; }
    bool AllowPictures() const override { return mAllowPictures; }
    void setAllowPictures(bool allow) { mAllowPictures = allow; }
    bool DragAndDrop() const { return mDragAndDrop; }
    void setDragAndDrop(bool allow) { mDragAndDrop = allow; }
    bool InhibitSelections() const override { return mInhibitSelections; }
    void setInhibitSelections(bool inhibit) { mInhibitSelections = inhibit; }
    bool AutoComplete() const override { return mAutoComplete; }
    void setAutoComplete(bool on) { mAutoComplete = on; }
    bool SpellCheckWhileTyping() const override { return mSpellCheckWhileTyping; }
    void setSpellCheckWhileTyping(bool on) { mSpellCheckWhileTyping = on; }
    bool AllowBackgroundUpdates() const override { return mAllowBackgroundUpdates; }
    void setAllowBackgroundUpdates(bool allow) { mAllowBackgroundUpdates = allow; }
    int UndoLimit() const { return mUndoLimit; }
    void setUndoLimit(int limit) { mUndoLimit = limit; }
    bool HScrollbarAutoHide() const { return mHScrollbarAutoHide; }
    void setHScrollbarAutoHide(bool hide) { mHScrollbarAutoHide = hide; }
    bool VScrollbarAutoHide() const { return mVScrollbarAutoHide; }
    void setVScrollbarAutoHide(bool hide) { mVScrollbarAutoHide = hide; }

    // What tests and benchmarks fix: the measurer of the control's text (none: the program's), the
    // device pixel ratio (0: the widget's own) and whether the timers tick only when called.
    void setTextMeasurer(const FTTextMeasurer* measurer) { textMeasurer = measurer; }
    const FTTextMeasurer& getTextMeasurer() const override;
    void setDevicePixelRatioOverride(double ratio);
    void setTimersDrivenByHand(bool byHand);
    FTUpdateTimer* getUpdateTimer() const { return updateTimer.get(); }
    FTInsertionPointTimer* getInsertionPointTimer() const { return insertionPointTimer.get(); }
    FTCompositionTimer* getCompositionTimer() const { return compositionTimer.get(); }

    // Composition in slices. A new width or a new text of up to this many characters is composed at
    // once; a longer one is composed where the display and the caret are, and the rest, once the display
    // has moved, in slices on the event loop while the author reads and types.
    static constexpr int kComposeAtOnce = 64 * 1024;
    // A slice composes paragraphs of about this many characters at a time until this much time went by.
    static constexpr int kSliceCharacters = 4096;
    static constexpr int kSliceMilliseconds = 5;
    // For tests: how long a slice goes on, in place of kSliceMilliseconds, so that a test decides how many
    // pieces a slice holds instead of the machine's speed.
    void setSliceMilliseconds(int milliseconds) { sliceMilliseconds = milliseconds; }
    // While the slices go, the scroll bar follows the document's length at most this often.
    static constexpr int kBarFollowMilliseconds = 100;
    // One slice of that composition (the composition timer's tick). The display keeps showing the text
    // it shows while the paragraphs above it take their new heights, and the scroll bar follows the
    // document's new length. False once no paragraph waits.
    bool composeSlice();

    // ======================================================================= owner events raisers
    //
    // One raiser per event. The call... raisers are what engine objects and other parts of the
    // control call; the raise... ones raise the events that have no such operation. A subclass that
    // handles an event itself overrides its raiser.

    QString callXmlEncodeTag(const FTBase& object) override;
    // Nothing for an empty tag; otherwise the tag is decoded from Base64 first.
    void callXmlDecodeTag(const QString& tag, FTBase& object) override;
    std::shared_ptr<FTObject> callXmlObjectCreate(pugi::xml_node element) override;
    void callUnrecognizedXmlObject(pugi::xml_node element) override;
    std::shared_ptr<FTPage> callNewPage() override;
    void callDrawLine(FTParagraphProxy* slice, FTLine* line, QPainter& g, bool drawBeforeSpace,
                      int firstIndent, int page, double x, double y, int leftLimit, int rightLimit,
                      int alignment, bool printing, double printScale) override;
    void callPrePageDraw(QPainter& g, FTPage* page, bool printing, double printScale) override;
    void callPostPageDraw(QPainter& g, FTPage* page, bool printing, double printScale) override;
    // Only once the control is initialized; then the live spelling check of the two positions.
    void callInsertionPointChangedEvent(FTInsertionOffset previous, FTInsertionOffset current) override;
    void callSelectionChangedEvent() override;
    std::vector<FTSpellCheckWord> callSpellCheckParagraphEvent(const QString& text) override;
    std::shared_ptr<FTParagraphStyle> callDefaultParagraphStyle() override;
    // InsertImage: whether the picture keeps its size.
    bool checkPicture(FTPicture* picture) override;
    void CallObjectDoubleClick(FTObject* item) override;
    // Every change of the content raises TextChanged through here.
    virtual void callTextChanged();
    // TextChanged for a command that changed the text (paste, drop, an Insert or Format command, a
    // replacement, Undo, Redo), which also has the next update bring the caret into view, as a typed
    // key does: the author sees what arrived.
    void textChangedByCommand();

    virtual bool raiseAutoCompleteOptions(FTInsertionPoint* caret, QString& prefix, QStringList& options);
    virtual void raiseClose();
    virtual bool raiseConstructContextualMenu(QMenu* base, int x, int y);
    virtual bool raiseContextualMenuAction(QAction* item);
    virtual void raiseDoubleClick(int x, int y);
    virtual bool raiseDragEnter(const QMimeData* item, int action);
    virtual void raiseDragExit(const QMimeData* item, int action);
    virtual void raiseDropFolderItem(const QString& file, const FTInsertionOffset& position);
    virtual bool raiseDropObject(const QMimeData* item, int action);
    virtual void raiseEnableMenuItems();
    virtual FTScrollbar* raiseGetHorizontalScrollbar();
    virtual FTScrollbar* raiseGetVerticalScrollbar();
    virtual void raiseGotFocus();
    virtual void raiseHyperlinkClick(const QString& hyperlink);
    virtual bool raiseKeyDown(const QString& key);
    virtual void raiseKeyPress(QString& key);
    virtual void raiseLostFocus();
    virtual bool raiseMouseDown(int x, int y);
    virtual void raiseMouseDrag(int x, int y);
    virtual void raiseMouseEnter();
    virtual void raiseMouseExit();
    virtual void raiseMouseMove(int x, int y);
    virtual void raiseMouseUp(int x, int y);
    virtual bool raiseMouseWheel(int x, int y, int deltaX, int deltaY);
    virtual std::unique_ptr<FTDocument> raiseNewDocument();
    virtual void raiseOpen();
    virtual void raisePaint(QPainter& g);
    virtual bool raisePasteAction();
    virtual void raisePostDisplayDraw(QPainter& g);
    // Underlines the text an input method is still composing, line by line.
    void drawIncompleteTextUnderline(QPainter& g);
    virtual void raisePreDisplayDraw(QPainter& g);
    virtual void raiseScrollChanged(int yPosition, int xPosition);
    virtual void raiseSingleClick(int x, int y);
    virtual bool raiseSpellCheckWord(const QString& word);
    virtual void raiseTextChanged();
    virtual void raiseTripleClick(int x, int y);

    // ============================================================================ redraw and caret

    // A deferred redraw: the redraw timer serves it. Lost while updates are inhibited.
    void update() override;
    // Immediate: composes and redraws now as asked, then repaints; nothing while updates are
    // inhibited or before opening finished.
    void update(bool compose, bool redraw) override;
    // QWidget's repaint requests of an area.
    using QWidget::update;
    // A tick of the redraw timer: serves the pending redraw, then the pending scroll to the caret.
    virtual void updateDraw();
    // Every paragraph dirty, then an immediate update.
    virtual void updateFull();
    virtual void updatePages(bool compose, bool redraw);
    virtual void updatePartial(int pagesBefore, int pagesAfter);
    // The platform's repaint request: an immediate update with composition.
    virtual void Refresh(bool eraseBackground);
    // Answers the previous setting.
    bool setInhibitUpdates(bool inhibit) override;
    bool updatesInhibited() const { return inhibitUpdates; }
    bool getUpdateFlag() const { return updateFlag; }
    bool getScrollToCaretFlag() const { return scrollToCaretFlag; }
    // The next update, once it has composed, brings the caret into view.
    void requestCaretInView() { scrollToCaretFlag = true; }
    // The rows of the display picture the last drawing drew; none when it drew the whole picture.
    const std::optional<QRegion>& getLastDrawnRows() const { return drawnRows; }
    // Shows or hides the caret when it may blink: editable, focused, nothing selected, no drag
    // selection, no picture in resize mode.
    virtual void blinkCaret(bool visible);
    virtual void clearKeyStrokeTiming();
    // Two lines: key strokes and updates, each with count, total and average seconds.
    virtual QString getOptimizationData() const;

    // ===================================================================== display and painting

    virtual void adjustDisplayPicture();
    // Draws the document into the display picture.
    virtual void draw();
    virtual void drawBackground();
    virtual int calculateDisplayAlignmentOffset(int alignment) const;
    virtual void setDisplayAlignment(int alignment);
    int getDisplayAlignment() const { return mDisplayAlignment; }
    int getDisplayAlignmentOffset() const { return xDisplayAlignmentOffset; }
    // After a change of the control's size, view mode, bars or whole content.
    virtual void resize();
    using QWidget::resize;
    // The display picture's painter; open until the picture is next copied to the screen.
    QPainter* getDisplay() const override;
    // The display picture as drawn, with a drawing that waited for the control to be shown done first.
    const QImage& getDisplayPicture() {
        if (drawOnPaint)
            draw();
        return picDisplay;
    }
    // A control whose owner fills it before it shows it: the redraws asked for while it is hidden wait
    // for it to be shown, and it draws its picture once then.
    void setDrawnOnlyWhenShown(bool value) { drawnOnlyWhenShown = value; }
    int getDisplayWidth() const override { return picDisplay.width(); }
    int getDisplayHeight() const override { return picDisplay.height(); }
    // The zoom, never below 1, times the device pixel ratio.
    double getDisplayScale() const override { return displayScale * devicePixelRatioUsed(); }
    // 72 pixels per inch times the device pixel ratio.
    double GetResolution() const override { return 72.0 * devicePixelRatioUsed(); }
    double getScale() const override { return scale; }
    double getScaledValue(double value) const { return value * scale; }
    void setScale(double newScale, bool relayout) override;
    bool displayMoved() const override { return hasMoved; }
    void invalidateBackground() override { hasMoved = true; }
    // The display picture is drawn at a device pixel ratio other than 1.
    bool IsHiDPT() const override { return mIsHiDPT; }
    // The ratio the display picture is drawn at.
    double devicePixelRatioUsed() const;
    // Where the display picture stands in the control, in device pixels: the frame's width.
    int displayOrigin() const;
    // A point of the control (widget coordinates) as a pixel of the display picture, and back.
    QPoint widgetToDisplay(const QPointF& point) const;
    QPointF displayToWidget(const QPoint& point) const;

    // =================================================================================== view modes

    bool isPageViewMode() const { return mMode == PageViewMode; }
    bool isNormalViewMode() const { return mMode == NormalViewMode; }
    bool isEditViewMode() const { return mMode == EditViewMode; }
    bool isSingleViewMode() const { return mMode == SingleViewMode; }
    virtual void setPageViewMode();
    virtual void setNormalViewMode();
    virtual void setEditViewMode(double margin);
    virtual void setEditViewMode(double left, double right, double top, double bottom);
    virtual void setSingleViewMode(double margin);
    virtual void setSingleViewMode(double left, double right, double top, double bottom);
    // The document's margins with an undo step "Margins"; nothing on a read-only control or when
    // nothing changes.
    virtual void setMargins(double left, double right, double top, double bottom);
    // The document's page size with an undo step "Page Size"; nothing when nothing changes.
    virtual void setPageSize(double width, double height);
    // Accepted and ignored: the document's print offsets stay 0.
    virtual void setPrintMarginOffsets(double left, double right, double top, double bottom) {}

    // ================================================================================== coordinates

    int getXDisplayPosition() const override { return xDisplayPosition; }
    int getYDisplayPosition() const override { return yDisplayPosition; }
    virtual int convertDisplayToAbsoluteCoordinates(int y) const;
    // A display point to a page (never below 0) and a point on it, and back; the two are exact
    // inverses for the display points of every view mode and zoom.
    void convertDisplayToPageCoordinates(int x, int y, int& page, int& pageX, int& pageY) const override;
    virtual void convertPageToDisplayCoordinates(int page, int pageX, int pageY, int& x, int& y) const;
    // Clips a rectangle in the owner window's coordinates to the control less its visible bars.
    virtual void constrainToDisplay(int& left, int& top, int& width, int& height) const;
    bool findPictureCoordinates(FTPicture* picture, FTPage*& page, int& x, int& y) const override;

    // ==================================================================================== scrolling

    FTScrollbar* getHScrollbar() const;
    FTScrollbar* getVScrollbar() const override;
    virtual void openScrollbars();
    virtual void adjustScrollbars();
    virtual void adjustScrollbarParameters();
    virtual void showHorizontalScrollbar(bool show);
    virtual void showVerticalScrollbar(bool show);
    // Called by a bar whose value changed.
    virtual void hScroll(int value);
    virtual void vScroll(int value);
    // Through the bar, held to its range; nothing when the value would not change.
    virtual void hScrollTo(int value);
    virtual void vScrollTo(int value);
    virtual void mouseWheelScroll(FTScrollbar* horizontal, FTScrollbar* vertical, int deltaX, int deltaY,
                                  int step);
    // Brings the caret's line into view with a margin of 30 pixels at display scale 1.
    virtual void scrollToCaret();
    // Brings the caret's line into view only when it is out of the display: one in it keeps its place on
    // the screen.
    void showCaretIfHidden();
    // The top and bottom of the caret's line in display pixels of the whole scrolled content, as the
    // vertical bar counts them; false for a caret that no page slice shows.
    bool findCaretBand(int& top, int& bottom);
    // Scrolls by as much as the display point lies outside the display.
    virtual void scrollToMouse(int x, int y);
    virtual void scrollToSelection();
    // Scrolls the selection's first line to the top of the display, a margin above it, so that what
    // follows it shows (as far as the document reaches); the caret stands at the selection's start.
    void scrollSelectionToTop();

    // ========================================================================================= keys

    // The one dispatcher of keys, given the key as text (Backspace "\b", Delete "\x7f", Return
    // "\r", Tab "\t", the arrows the codes 28 to 31, Home 1, End 4, Page Up 11, Page Down 12). The
    // owner's KeyDown comes first; false only for a menu shortcut (Ctrl with a key that is neither a
    // caret, page or deletion key).
    virtual bool callKeyDown(const QString& key);
    // The platform's key event as the dispatcher's key.
    bool Event_KeyDown(const QString& key) { return callKeyDown(key); }
    // Whether a physical key is down now, by the virtual key codes of the rules (arrows 123 to 126,
    // Home 115, End 119, Page Up 116, Page Down 121, keypad Enter 76, F1 to F16, Clear 71, Help 114).
    bool isVirtualKeyDown(int virtualKey) const;
    bool isCommandKeyPressed() const;
    // Option is Alt here; the keys that move and delete by word read Ctrl through the desktop's
    // bindings instead (isWordKeyPressed).
    bool isOptionKeyPressed() const;

    // ===================================================================================== deletion

    // Records the deletion of the selection as one undo step; nothing without a selection.
    virtual void saveUndoDelete(const QString& name);

    // =================================================================================== text-input

    // The flat character index: each paragraph's characters and one place for each paragraph's end
    // but the last's. Positions and indexes convert both ways, every paragraph end with an index of
    // its own; an index outside the text is held to it.
    FTInsertionOffset SV_getInsertionOffsetFromOffset(int index);
    // -1 for an unset position or one in no paragraph.
    int SV_getOffsetFromInsertionOffset(const FTInsertionOffset& position);
    bool SV_getLineAtCharacterIndex(FTDocument* document, int index, FTLine*& line, int& offsetInLine);
    std::shared_ptr<FTStyleRun> SV_getStyleRunAtOffset(int index);

    // The input methods' queries.
    int TextLength();
    QString TextForRange(const std::optional<FTTextRange>& range);
    std::optional<FTTextRange> SelectedRange();
    // The first line's part of the range, in display pixels; the range shrinks to that line.
    std::optional<QRect> RectForRange(std::optional<FTTextRange>& range);
    int BaselineAtIndex(int index);
    int CharacterAtPoint(int x, int y);
    QString FontNameAtLocation(int index);
    int FontSizeAtLocation(int index);
    bool IsEditable() const { return true; }
    // The caret's line at the caret, in display pixels; none while the caret has no page slice.
    std::optional<QRect> caretRectangle();

    // The input methods' text: committed text (InsertText) replaces the marked text, the range or
    // the selection; marked text (SetIncompleteText) stands in the document, unrecorded, until it is
    // committed as one undo step or discarded (DiscardIncompleteText takes it out again).
    void InsertText(const QString& text, std::optional<FTTextRange> range);
    void SetIncompleteText(const QString& text, std::optional<FTTextRange> range);
    std::optional<FTTextRange> IncompleteTextRange() const { return SV_m_incompleteTextRange; }
    void DiscardIncompleteText();
    // Ends a composition in progress as committed, before anything else changes the text: the input
    // method is asked to commit when it serves this control; what it leaves is committed as marked.
    void commitComposition();
    // A text-input command by its selector name; false (and logged) for one the control lacks.
    bool DoCommand(const QString& selector) { return SV_DoCmmand(selector); }
    virtual void SV_DeleteBackward();

    // ============================================================================ paragraph marks

    void paragraphMarkedDirty(int index) override;

    // ===================================================================================== printing

    // Prints the pages first to last (1-based; a negative first takes the printer's range, a
    // negative last runs to the last page) onto a painter opened on the printer, in page view, and
    // puts view mode, page size and margins back afterwards.
    virtual void print(QPainter& g, QPrinter* printer, int first, int last);
    // Shows the print dialog and prints what it chose; false when the user cancelled.
    bool printWithDialog();

    // ============================================================================ mouse and pictures
    //
    // Qt's mouse handlers turn each position into display pixels (widgetToDisplay) and call the
    // operations below; a left press the control accepts gets its moves as drag steps and its
    // release, a right press is the contextual click. Clicks are counted on the control's own tick
    // clock (60 ticks a second) against twice the desktop's double-click interval.

    // A press; true when the control takes it and wants its drag steps and release.
    virtual bool callMouseDown(int x, int y);
    // The release of a press that callMouseDown took.
    virtual void callMouseUp(int x, int y);
    // A move of the pointer while the press that callMouseDown took is held.
    virtual void callMouseDrag(int x, int y);
    virtual void callMouseEnter();
    virtual void callMouseExit();
    // A move of the pointer with no button down.
    virtual void callMouseMove(int x, int y);
    // Deltas in the control's wheel units (each scrolls a bar by 4 display pixels); the owner's
    // answer.
    virtual bool callMouseWheel(int x, int y, int deltaX, int deltaY);
    int getTripleClickTime() const { return tripleClickTime; }
    // Whether a mouse press is being handled; keys and input-method text wait until it ends.
    bool isInMouseDownEvent() const { return inMouseDownEvent; }

    // The contextual menu: the picture under the point may fill the base menu first, otherwise the
    // owner does; true when it was filled and is to be shown. The caret stays where it was.
    virtual bool callConstructContexualMenu(QMenu* base, int x, int y);
    // The place a contextual menu being built is for: the caret's when the keyboard asked for the menu
    // (the menu key), else the position under the display point (x, y); none where the point holds no text.
    std::optional<FTInsertionOffset> findContextualMenuOffset(int x, int y);
    // The chosen item goes to the picture that filled the menu, else to the owner with the caret put
    // back where the menu was built. Either way the contextual click's press is over.
    virtual bool callContextualMenuAction(QAction* item);

    // The mouse code's clock, in ticks of 1/60 second. Tests give a source of their own; none
    // goes back to the control's monotonic clock.
    void setMouseTickSource(std::function<int()> source);
    int getMouseTicks() const;

    // The resize arrow of a handle (5 east-west, 7 north-south, 8 northwest-southeast), set through
    // the picture in resize mode so that the picture remembers it; other handles change nothing.
    void setHandleCursor(int handle) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // A right click's menu, or the menu key's at the caret; the menu key's, closed without a choice, leaves
    // the selection and the caret as the key found them.
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The steps of a press: caret placement (or the Shift-click), counting it into the click
    // series, and the double and triple click.
    virtual void handleMouseDown(int x, int y);
    virtual void handleClickCount(int x, int y);
    virtual void handleClicks(int x, int y);
    virtual void handleDoubleClick(int x, int y);
    virtual void handleTripleClick(int x, int y);
    // Completes a single click at its release.
    virtual bool handleSingleClick(int x, int y);
    // At a press: grabs the resize handle under the point; false when it did (no caret then).
    virtual bool handlePictureResize(int x, int y);
    // One resize step of the grabbed handle; proportions kept unless Alt is held.
    virtual void resizePictureStep(int x, int y);
    // One drag-selection step, by character, or by word or paragraph after a double or triple click.
    virtual void mouseDragSelection(int x, int y);
    // A press with Shift: extends the selection (or the caret before the press) to the point.
    virtual void mouseShiftDragSelection(int x, int y);
    // The position moved to the start (backward) or end (forward) of its word (unit 2) or paragraph
    // (unit 3); a copy for any other unit; unset when the position's paragraph does not exist.
    virtual FTInsertionOffset findAnchorPosition(int unit, const FTInsertionOffset& position, bool forward);

    // The pointer for a display point: the arrow over the vertical bar's strip, the picture in
    // resize mode's own, the pointing hand over a link, else the I-beam. Nothing without the focus.
    virtual void setMousePointer(int x, int y);

    // The platform's side: whether the press being handled is a contextual click, the modifiers
    // and buttons at this moment, and showing the menu until the user chooses or dismisses it.
    virtual bool isContextualClick() const;
    Qt::KeyboardModifiers mouseModifiers() const;
    bool isMouseButtonDown() const;
    virtual QAction* execContextualMenu(QMenu& menu, const QPoint& globalPosition);

    // Dragging the selection, or the picture in resize mode, runs the drag (handleContentDrag,
    // handlePictureDrag) until it is dropped.
    virtual void mouseContentDrag(int x, int y);
    virtual void mousePictureDrag(int x, int y);

private:
    // What the press and release handlers record of the Qt event being handled.
    struct MouseEventState {
        bool active = false;
        Qt::MouseButton button = Qt::NoButton;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
    };
    class MouseEventScope;
    // The press of the contextual click ends with its menu, whether or not anything was chosen.
    void endContextualPress();
    // Whether the caret differs from where the last single click that raised SelectionChanged left
    // it; if so, remembers the new place.
    bool clickSelectionChanged();
    // The top-left corner of a picture on its page in page coordinates, in every view (outside page
    // view the drawn place counts the scroll); false for a picture on no page.
    bool findPictureCornerOnPage(FTPicture* picture, FTPage*& page, int& x, int& y) const;

    QElapsedTimer mouseClock;
    // Since the scroll bar last followed the composition in slices.
    QElapsedTimer barFollowed;
    int sliceMilliseconds = kSliceMilliseconds;
    std::function<int()> mouseTickSource;
    MouseEventState mouseEvent;
    // A left press the control took, until its release.
    bool mousePressTracked = false;
    FTInsertionOffset lastClickSelectionStart;
    FTInsertionOffset lastClickSelectionEnd;
    // Wheel turns below one wheel unit, kept for the next event (in wheel units).
    QPointF wheelRemainder;

public:
    // ================================================================== style and attribute commands
    //
    // Each command changes the selection, else the word the caret stands strictly inside, else the
    // typing style; a change of the text is one named undo step. Nothing on a read-only control,
    // except changeMarginGuides and resetImageSize. Toggles switch the attribute on unless
    // everything concerned already has it.

    virtual void changeBoldStyle();
    virtual void changeItalicStyle();
    virtual void changeUnderlineStyle();
    virtual void changeStrikeThrough();
    virtual void changeSubscript();
    virtual void changeSuperscript();
    virtual void changePlainStyle();
    virtual void changeFont(const QString& name);
    virtual void changeSize(int size);
    virtual void changeTextColor(const QColor& color);
    // Without a colour the attribute is removed.
    virtual void changeBackgroundColor();
    virtual void changeBackgroundColor(const QColor& color);
    virtual void changeMark();
    virtual void changeMark(const QColor& color);
    virtual void changeCharacterStyle(int styleId);
    virtual void ChangeOpacity(double opacity);
    virtual void ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity,
                              double angle);
    // No typing-style form: with nothing to change they change nothing.
    virtual void changeToLowerCase();
    virtual void changeToTitleCase();
    virtual void changeToUpperCase();
    // The selection, else the hyperlink around the caret. Raises no TextChanged.
    virtual void changeHyperLink(const QString& link, bool inNewWindow);
    // The hyperlink around the caret only, selection or not. Raises no TextChanged.
    virtual void changeHyperLinkColor(const QColor& normal, const QColor& rollover, const QColor& visited,
                                      const QColor& disabled, bool underline, bool rolloverUnderline,
                                      bool visitedUnderline, bool disabledUnderline);
    virtual void removeHyperLink();
    // One point bigger (at most 1000) or smaller (at least 1); no TextChanged.
    virtual void makeFontBigger();
    virtual void makeFontSmaller();

    // Paragraph commands: the paragraphs of the selection, or the caret's.
    virtual void changeLeftAlignment();
    virtual void changeCenterAlignment();
    virtual void changeRightAlignment();
    virtual void changeLineSpacing(double spacing);
    // Without a colour: white, which stands for none.
    virtual void changeParagraphBackgroundColor();
    virtual void changeParagraphBackgroundColor(const QColor& color);
    virtual void setParagraphStyle(int styleId);
    // Inches. Ignored unless isValidParagraphMargins accepts them, and on a read-only control. The
    // undo step holds the paragraphs changed.
    virtual void changeParagraphMarigns(FTParagraph* paragraph, double firstIndent, double leftMargin,
                                        double rightMargin, double beforeSpace, double afterSpace);
    // Each paragraph from first to last, stopping at the first index that names none.
    virtual void changeParagraphMarigns(int first, int last, double firstIndent, double leftMargin,
                                        double rightMargin, double beforeSpace, double afterSpace);
    // Works on a read-only control; no undo step.
    virtual void changeMarginGuides(bool show);
    // The picture in resize mode back to the size of its image, as an "Image Resize" step; works on a
    // read-only control.
    virtual void resetImageSize();

    // ================================================================================ whole content
    //
    // The owner's tools: no read-only test and no undo step. The three setters empty the undo
    // history once the new content is in; a read that fails raises its exception and leaves the
    // text, selection and history as they were.

    virtual void setText(const QString& text);
    // FTXmlReadError for a text that is not the engine's XML.
    virtual void setXML(const QString& xml);
    virtual void setRTF(const QString& rtf);
    // One empty paragraph, no typing style, no undo history, scrolled to the top left.
    virtual void deleteAll();
    // Nothing without a selection.
    virtual void deleteSelected();
    virtual void deselectAll();
    // A new document for the target control holding copies of this one's paragraphs.
    virtual std::unique_ptr<FTDocument> clone(FormattedText* target) const;
    // Puts the other control's whole document at the end of this one; no undo step, no TextChanged.
    virtual void appendFTC(FormattedText* other);

    // ============================================================================ selection and queries
    //
    // With nothing selected the bold, italic, underline, strike-through, subscript and superscript
    // queries report the typing style when there is one; the others the style run at the caret.

    virtual void selectAll();
    virtual void selectSegment(const FTInsertionOffset& start, const FTInsertionOffset& end);
    virtual void selectSegment(int startParagraph, int startOffset, int endParagraph, int endOffset);
    // An unset position (or no paragraph) moves nothing. None of them redraws.
    virtual void setInsertionPoint(const FTInsertionOffset& position, bool updateCaret);
    virtual void setInsertionPoint(FTParagraph* paragraph, int offset, bool updateCaret);
    virtual void setInsertionPoint(int paragraphIndex, int offset, bool updateCaret);
    virtual void moveCaretToBeginning();
    virtual int getWordCount() const;
    // Inches: whether the margins leave the paragraph a text width and its first line on the page.
    virtual bool isValidParagraphMargins(double leftMargin, double rightMargin, double firstIndent) const;

    virtual int selectionAlignment() const;
    virtual double selectionLineSpacing() const;
    virtual QString selectionFontName() const;
    virtual int selectionFontSize() const;
    virtual double SelectionOpacity() const;
    virtual QColor selectionFontColor(bool& uniform) const;
    virtual QColor selectionBackgroundColor(bool& uniform) const;
    virtual bool selectionHasBackgroundColor(bool& uniform) const;
    virtual QString selectionHyperLink(bool& newWindow) const;
    virtual bool selectionHyperLinkColor(QColor& normal, QColor& rollover, QColor& visited, QColor& disabled,
                                         bool& normalUnderlined, bool& rolloverUnderlined,
                                         bool& visitedUnderlined, bool& disabledUnderlined) const;
    // any: does some run have it; else: do all (true over no run).
    virtual bool selectionBold(bool any) const;
    virtual bool selectionItalic(bool any) const;
    virtual bool selectionStrikethrough(bool any) const;
    virtual bool selectionUnderline(bool any) const;
    virtual bool selectionSubscript(bool any) const;
    virtual bool selectionSuperscript(bool any) const;
    virtual bool selectionMarked(bool any) const;
    virtual bool SelectionShadow(QColor& color, double& blur, double& offset, double& angle, double& opacity,
                                 bool any) const;

    // ============================================================================= search and replace
    //
    // Paragraph by paragraph, letter case ignored: a match never spans a paragraph end. An unset
    // bound means the start or the end of the document.

    // The first match of the text between the bounds; false (found positions unset) when there is
    // none or the text is empty, false with them untouched when start is not before end.
    virtual bool search(const QString& findText, const FTInsertionOffset& start, const FTInsertionOffset& end,
                        FTInsertionOffset& foundStart, FTInsertionOffset& foundEnd) const;
    // Replaces each occurrence the range holds once, never one the replacements make; an empty
    // replacement deletes them. No undo step, no TextChanged: the caller records and tells.
    virtual void replaceAll(const QString& findText, const QString& replacement,
                            const FTInsertionOffset& start, const FTInsertionOffset& end);
    // The same replacements as one undo step named `undoName`, which holds only the paragraphs they
    // changed; answers how many occurrences were replaced. No TextChanged: the caller tells.
    int replaceAllRecorded(const QString& findText, const QString& replacement,
                           const FTInsertionOffset& start, const FTInsertionOffset& end,
                           const QString& undoName);

    // =================================================================================== Edit menu
    //
    // The window hands the control its six Edit items (setEditMenuItems), binds the six
    // _Edit..._Action handlers under the items' names and callEnableMenuItems as the control's
    // enabler. While the control has the focus it keeps the items' auto-enable off and enables
    // those whose command is available; it never disables one.

    void setEditMenuItems(const FTEditMenuItems& items);
    const FTEditMenuItems& getEditMenuItems() const { return editMenuItems; }
    // False (focus gained): saves the six items' auto-enable and switches it off; true (focus lost):
    // puts the saved settings back.
    virtual void setEditMenuAutoEnable(bool restore);
    // Enables the available items, titles Undo and Redo after their steps, then raises
    // EnableMenuItems, whose handler has the last word.
    virtual void callEnableMenuItems();
    // The handlers: each runs its command and answers true (handled), whatever the command did.
    bool _EditUndo_Action();
    bool _EditRedo_Action();
    bool _EditCut_Action();
    bool _EditCopy_Action();
    bool _EditPaste_Action();
    bool _EditClear_Action();
    // Nothing on a read-only control; TextChanged even with nothing to undo or redo.
    virtual void editUndoAction();
    virtual void editRedoAction();
    virtual bool isUndoActionAvailable() const;
    virtual bool isRedoActionAvailable() const;
    // The clipboard commands and their availability. FormattedTextClipboardHooks.cpp holds the
    // availability tests and Clear; the clipboard work fills in Copy, Cut and Paste there.
    virtual void editCopyAction();
    virtual void editCutAction();
    virtual void editPasteAction();
    virtual void editClearAction();
    virtual bool isCopyActionAvailable() const;
    virtual bool isCutActionAvailable() const;
    virtual bool isClearActionAvailable() const;
    virtual bool isPasteActionAvailable() const;
    // The application's answer to whether the clipboard holds something to paste, kept between
    // questions; without one the control asks the clipboard every time. The watch outlives the control.
    void setClipboardWatch(FTClipboardWatch* watch);
    // Where the author's selections are offered and a middle click pastes from: the platform's selection
    // clipboard until set (none on a platform without one); tests lend their own. It outlives the control.
    void setSelectionClipboard(FTSelectionClipboard* clipboard) {
        selectionClipboard = clipboard;
        selectionClipboardSet = true;
    }
    FTSelectionClipboard* getSelectionClipboard() const;
    // Offers the selection to the selection clipboard, its text made only once a program asks for it: a
    // selection the author made has settled.
    void offerSelection();
    // A middle click: the selection clipboard's text goes in at the display point as one Paste step; a
    // selection there stays as it is and is no longer selected.
    void pasteSelectionAt(int x, int y);

    // =================================================================== clipboard and drag and drop
    //
    // The flavours and how they cross the platform: FTDragItem.h. Copy puts text on the clipboard
    // with this platform's line ends; text taken from it may end its lines in LF, CRLF or CR.

    // Who started a drag, as its "FTCp" data names it: the process id and the control's own serial,
    // so that no drag from another process or another control passes for one of this control.
    qint64 Handle() const;
    // Puts the selection on the clipboard: "FTCx" and then, in picture resize mode, the picture's
    // unscaled image, else "RTF " and the text. Nothing without a selection; works read-only.
    virtual void copySelected();

    // Dragging out. Nothing when DragAndDrop is off. x and y are the display point of the drag
    // event; the drag runs until it is dropped. In test mode a test item is filled instead of a
    // drag and handed back.
    virtual std::unique_ptr<FTDragItem> handleContentDrag(int x, int y, bool testMode);
    // The picture in resize mode, wherever it stands; nothing without one. Test mode as above.
    virtual std::unique_ptr<FTDragItem> handlePictureDrag(int x, int y, bool testMode = false);
    // The rectangle the selection (or the picture in resize mode) covers on the screen, in the
    // coordinates of the control's window; the control's own bounds without a selection or when no
    // line shows a selected part.
    virtual void findSelectionRectangle(int& left, int& top, int& width, int& height) const;

    // Moving inside the control, each recorded as one "Move" step that leaves the moved content
    // selected. A target inside the range or at one of its ends moves nothing.
    virtual void handleMoveContent(const FTInsertionOffset& start, const FTInsertionOffset& end,
                                   const FTInsertionOffset& target);
    // Target after end / at or before it; the range is the selection. No step of their own.
    virtual void handleMoveContentDown(const QString& xml, const FTInsertionOffset& start,
                                       const FTInsertionOffset& end, const FTInsertionOffset& target);
    virtual void handleMoveContentUp(const QString& xml, const FTInsertionOffset& target);
    // The picture just before picturePosition, left in resize mode at its new place; nothing when it
    // is dropped just before itself or no picture stands there.
    virtual void handleMovePicture(const FTInsertionOffset& picturePosition, const FTInsertionOffset& target);
    // A dropped picture file, "txt" or "rtf" file inserted at target; false for any other file, one that
    // cannot be read, one that is no regular file (a pipe, a device) and one past 64 MB. No undo step of
    // its own.
    virtual bool handleFolderDrop(const QString& file, const FTInsertionOffset& target);

    // What the control accepts as drops, registered once when it opens (DragAndDrop on, ReadOnly
    // off): text, pictures, "RTF ", "FTCx", "FTCp" and files of the drop file type.
    virtual void setUpAcceptDrops();
    // The drop file type all controls share; none until a control first accepts drops.
    static std::shared_ptr<FTDropFileType> getDropFileTypes();
    static void setDropFileTypes(const std::shared_ptr<FTDropFileType>& type);

    // Receiving. Between a drag entering and it leaving or being dropped the control does not
    // redraw; updates come back on whenever the drag leaves, is refused, is dropped or ends.
    // True refuses the drag (the owner's DragEnter answer).
    bool Event_DragEnter(const QMimeData* item, int action);
    void Event_DragExit(const QMimeData* item, int action);
    // position: the pointer in widget coordinates.
    void Event_DropObject(const QMimeData* item, int action, const QPointF& position);
    // The drop at the display point: the owner first, then a custom object under the point, then a
    // move of this control's own drag, else each item inserted after the one before at the drop
    // point, one "Drop" step each. Nothing on a read-only control.
    virtual void callDropObject(const QMimeData* item, int action, const QPoint& position);

    // ======================================================================== insertion operations
    //
    // Each replaces the selection and leaves the caret after what it inserted, raises TextChanged
    // and redraws. The plain ones are the owner's tools: no read-only test and no undo step. The
    // ...WithUndo forms refuse a read-only control and record "Paste" (and raise TextChanged once
    // more); insertCustomObject records under the name given.

    virtual void insertText(const QString& text);
    virtual void InsertTextWithUndo(const QString& text);
    // The RTF's bytes, one character each as the clipboard and files hold them: raw 8-bit characters
    // are read in the RTF's own code page. NUL characters are dropped.
    virtual void insertRTF(const QString& rtf);
    virtual void InsertRTFWithUndo(const QString& rtf);
    // FTXmlReadError, before the selection is touched, for a text that is not the engine's XML.
    virtual void insertXML(const QString& xml);
    // A 32-bit copy of the picture, fitted to the text area unless the owner's InsertImage keeps
    // its size; file is the file it came from (may be empty). Nothing for a null picture.
    virtual void insertPicture(const QImage& picture, const QString& file);
    virtual void insertPictureWithUndo(const QImage& picture);
    // Inserted as they are: neither offered to InsertImage nor fitted.
    virtual void insertFTPicture(const std::shared_ptr<FTPicture>& item);
    virtual void insertObject(const std::shared_ptr<FTObject>& item);
    virtual void insertCustomObject(const std::shared_ptr<FTCustom>& item, const QString& undoName);
    // Nothing for a count below 1.
    virtual void insertTab(int count);
    // A "Page Break" step; works read-only. Redraws every page.
    virtual void insertPageBreak();

    // ======================================================================= spelling and completion
    //
    // The control knows no words: the owner's SpellCheckParagraph and SpellCheckWord answer which
    // are misspelled, and its word list (or its AutoCompleteOptions) which complete a prefix.

    // true: the document's spelling timer checks one paragraph a tick; false: every paragraph now.
    virtual void checkSpelling(bool inBackground);
    // The caret moved: with SpellCheckWhileTyping on, nothing selected and the caret out of its
    // word, the word it left is checked (the one before the old place, then the one after it).
    virtual void checkSpellingLive(const FTInsertionOffset& previous, const FTInsertionOffset& current);
    // Asks SpellCheckWord about the word around the position and marks or unmarks it. A failure
    // inside is dropped: a live check never disturbs typing. Redraws nothing.
    virtual void checkSpellingLiveWord(const std::optional<FTInsertionOffset>& position);
    // Every mark off, the runs they split merged again, then an immediate update.
    virtual void clearMisspelledIndicators();
    // Replaces the range (within one paragraph) by a text without paragraph ends as one undo step of
    // that name, then raises TextChanged and updates. Nothing on a read-only control or an empty
    // range.
    virtual void replaceWord(const FTInsertionOffset& start, const FTInsertionOffset& end,
                             const QString& text, const QString& undoName);

    // The word list: sorted ignoring case, in place, then kept.
    virtual void setAutoCompleteOptions(QStringList& options);
    const QStringList& getAutoCompleteWordList() const { return m_arsAutoCompleteOption; }
    // The prefix before the caret and its completions; the owner's AutoCompleteOptions first.
    void getAutoCompleteOptions(QString& prefix, QStringList& options) override;
    // Types text at the caret as an undo step of its own, with the typing style: the rest of a word
    // the author completed. Nothing on a read-only control.
    virtual void insertCompletion(const QString& text);
    // Fills the pop-up (made on first use, hidden until the caret is next drawn) with the options.
    virtual void showAutoComplete(const QString& prefix, const QStringList& options);
    // Closes and drops the pop-up; nothing when none is shown.
    virtual void hideAutoComplete();
    // A point of the display picture as the caret drawing gives it (halved on a high-resolution
    // display): the pop-up's top left goes 10 pixels right of it, on the screen, and shows.
    void PositionAutoCompleteWindow(int x, int y) override;
    FTAutoCompleteWindow* getAutoCompleteWindow() const { return m_wAutoComplete; }
    bool isAutoCompleteVisible() const { return m_bAutoCompleteVisible; }
    // Tab with AutoComplete on: a tab with no completion, the rest of the word with one, the pop-up
    // with several.
    virtual void handleAutoCompleteKey();

    // ============================================================================ typing style

    // None clears the typing style; a style run becomes the typing style; anything else changes
    // nothing.
    virtual void setStyleBinding(const std::shared_ptr<FTObject>& object);
    std::shared_ptr<FTCharacterStyle> getCurrentStyleBinding() const override { return styleBinding; }
    // With a selection, the typing style from the style run at its end; otherwise nothing.
    virtual void setSelectStyleBinding();
    // run: the style run at the caret, or a new empty one, kept out of the paragraph, when there is
    // none; style: the typing style, made from that run when there was none. Changing style
    // changes the typing style itself.
    virtual void findInsertionReferences(std::shared_ptr<FTCharacterStyle>& style,
                                         std::shared_ptr<FTStyleRun>& run);

protected:
    // ---- clipboard, drag and drop, insertions ----

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Whether the data carries a flavour the control registered.
    bool acceptsDrop(const QMimeData& data) const;
    // A drag is over the control no more: updates come back on.
    void endDragHover();
    // A drag item over the selection's rectangle, following the pointer; a test item in test mode.
    std::unique_ptr<FTDragItem> makeDragItem(int x, int y, bool testMode);
    // Drags the item until it is dropped or given up.
    void runDrag(FTDragItem& item);
    // Inserts the first of the data's flavours in paste's order of preference.
    void pasteFrom(const QMimeData& data);

    // The insertion recorded as one step of that name (replaced and inserted content), with the wait
    // pointer while it runs and TextChanged once more after it.
    void insertWithUndo(const QString& name, const std::function<void()>& insert);
    // A recorded insertion: what it replaces and where it goes in, taken before it.
    struct InsertionStep {
        QString replaced;
        FTInsertionOffset start;
        FTInsertionOffset end;
        FTUtilities::ParagraphAttributes firstPa;
        // The run of an empty paragraph the insertion goes into: it replaces that run.
        std::shared_ptr<FTObject> emptyRun;
        // The named styles before: RTF registers those of its style sheet.
        FTStyleRegistries registries;
    };
    // In place of the selection (or at the caret).
    InsertionStep beginInsertionStep();
    // At the position, replacing nothing.
    InsertionStep beginInsertionStep(const FTInsertionOffset& position);
    // The step under that name spans exactly what went in: from its start to the caret. Answers
    // where what went in ends. A step that put nothing in leaves the undo state as it was.
    FTInsertionOffset recordInsertionStep(InsertionStep step, const QString& name,
                                          FTCUndoEffect effect = FTCUndoEffect::ChangedDocument);
    // The paragraph attributes at the place a move puts its content, right before it goes in.
    std::optional<FTUtilities::ParagraphAttributes> moveTargetAttributes;

    // While a dropped item goes in, its insertions report no text change: the drop reports one only if the
    // item put something in (a file no one takes, a picture where none may go change nothing).
    bool holdingTextChanged = false;
    // Whether the control registered its drop flavours when it opened.
    bool acceptingDrops = false;
    bool dragHovering = false;
    QPointer<QMimeData> hoveringData;
    int hoveringAction = 0;
    mutable int controlSerial = 0;

    // Qt's side of the lifecycle and of painting.
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Qt's side of the keys and input methods.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    // Puts the caret where the input method's cursor stands inside the marked text just set.
    void placeCaretInMarkedText(const QInputMethodEvent& event);
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // ---- keys ----
    // True when the key must not be typed: control characters other than Tab and Return, and
    // characters above 127 while a function key, Clear or Help is held.
    virtual bool filterKeys(const QString& key) const;
    bool isArrowKeyPressed() const;
    // Shift and the word modifier of the key being handled (the desktop's Ctrl for words,
    // paragraphs and the document's ends).
    bool isShiftKeyPressed() const;
    bool isWordKeyPressed() const;

    // ---- deletion ----
    // Backspace and Delete: true for both whatever happened, false for any other key.
    virtual bool handleDeleteKeys(const QString& key);
    virtual void handleBackwardDelete();
    virtual void handleOptionDeleteWord(bool forward);

    // ---- caret moves ----
    virtual bool handleArrowKeys();
    virtual bool handlePageKeys(bool inhibit);
    virtual void handleLeftArrowKey();
    virtual void handleRightArrowKey();
    virtual void handleUpArrowKey();
    virtual void handleDownArrowKey();
    virtual void handleShiftOptionLeftArrowKey();
    virtual void handleShiftOptionRightArrowKey();
    virtual void handleShiftOptionUpArrowKey();
    virtual void handleShiftOptionDownArrowKey();
    virtual void handleHomeKey();
    virtual void handleEndKey();

    // ---- text-input ----
    void SV_InsertText(const QString& text, std::optional<FTTextRange> range);
    void SV_DeleteText(std::optional<FTTextRange> range);
    bool SV_DoCmmand(const QString& selector);

    virtual void drawBorder(QPainter& g);
    virtual void drawCorner(QPainter& g);
    // Applies the design-time page set-up and view mode while the control opens.
    virtual void checkDisplayMode();
    // Shows the pointer, or hides it while the user types over the control.
    virtual void setVisibleCursorState(bool visible);
    // The control's pointer; ArrowCursor is the default.
    virtual void setMouseCursor(Qt::CursorShape shape) override;
    Qt::CursorShape getMouseCursor() const override { return mouseCursorShape; }

    // ---- owned objects and links ----
    std::unique_ptr<FTDocument> doc;
    std::unique_ptr<FTCUndoManager> undo;
    QImage picDisplay;
    mutable std::unique_ptr<QPainter> displayPainter;
    std::unique_ptr<FTInsertionPointTimer> insertionPointTimer;
    std::unique_ptr<FTUpdateTimer> updateTimer;
    std::unique_ptr<FTCompositionTimer> compositionTimer;
    QPointer<FTScrollbar> hScrollbar;
    QPointer<FTScrollbar> vScrollbar;
    FTAutoCompleteWindow* m_wAutoComplete = nullptr;
    bool m_bAutoCompleteVisible = false;
    QStringList m_arsAutoCompleteOption;
    FTUtilities::AutoEnableData editMenuAutoEnableState;
    FTEditMenuItems editMenuItems;
    QPointer<FTClipboardWatch> clipboardWatch;
    FTSelectionClipboard* selectionClipboard = nullptr;
    bool selectionClipboardSet = false;
    // Shift keys changed the selection: it is offered once the key is let go.
    bool selectionOfferPending = false;
    // Whether the Edit items follow this control (their own settings saved in editMenuAutoEnableState).
    bool editMenuTakenOver = false;
    // The focus went to the menu bar or a menu, which still serve this control.
    bool focusLostToMenus = false;

    // ---- state of the control ----
    bool initialized = false;
    bool closed = false;
    bool focusState = false;
    bool inhibitUpdates = false;
    bool inhibitScroll = false;
    // While the layout a bar's coming or going asked for runs: the bars it shows stay for the pass, and a
    // further change of theirs is left to the pass rather than started again from inside it.
    bool settlingBars = false;
    bool barsChangedInPass = false;
    // Whether the display ever moved. Until it does, what it does not show stays uncomposed: an article
    // opened to be read or typed into at its top costs its first screen, as in a plain text view; the
    // first move composes the rest in slices, so that the bar's length settles while it is in use.
    bool displayEverMoved = false;
    bool hasMoved = false;
    bool updateFlag = false;
    bool scrollToCaretFlag = false;
    bool cursorVisible = true;
    bool inMouseDownEvent = false;
    bool inMouseDrag = false;
    bool inDragAndDrop = false;
    std::shared_ptr<FTCharacterStyle> styleBinding;
    std::optional<FTTextRange> SV_m_incompleteTextRange;
    // The page width the document had before edit view tied it to the display.
    std::optional<double> pageWidthBeforeEditView;

    // ---- display and scale ----
    double scale = 1.0;
    double displayScale = 1.0;
    int xDisplayPosition = 0;
    int yDisplayPosition = 0;
    int lastXDisplayPosition = -100000;
    int lastYDisplayPosition = -100000;
    int lastParagraphCount = -1;
    int xDisplayAlignmentOffset = 0;
    bool mIsHiDPT = false;
    double devicePixelRatioOverride = 0.0;
    // The device pixel ratio the display picture was made for.
    double pictureRatio = 1.0;

    // ---- mouse and clicks ----
    int tripleClickTime = 0;
    int clickCount = 0;
    // When the last press of the click series came, in ticks.
    int mouseDownStartTime = -1;
    FTInsertionOffset lastClickOffset;
    int absoluteMouseDownTime = 0;
    int mouseDownX = 0;
    int mouseDownY = 0;
    int mouseDragX = 0;
    int mouseDragY = 0;
    FTInsertionOffset anchorOffset;
    FTInsertionOffset anchorLeft;
    FTInsertionOffset anchorRight;
    int anchorType = 0;
    FTInsertionOffset currentInsertionOffset;
    FTInsertionOffset lastEndPosition;
    int Lastinsertion = -1;
    FTInsertionOffset contextualInsertionOffset;
    // Whether the menu being built was asked for from the keyboard.
    bool contextualMenuAtCaret = false;
    std::shared_ptr<FTPicture> targetContextualMenuPicture;
    std::shared_ptr<FTCustom> targetCustomObject;
    std::shared_ptr<FTPicture> targetResizePicture;
    std::shared_ptr<FTPicture> currentResizePicture;
    FTInsertionOffset imageResizeOffset;
    int imageResizeWidthOld = 0;
    int imageResizeHeightOld = 0;
    int imageResizeWidthNew = 0;
    int imageResizeHeightNew = 0;
    Qt::CursorShape mouseCursorShape = Qt::ArrowCursor;

    // ---- the commands' shared steps ----

    using RangeChange = std::function<void(const FTInsertionOffset& start, const FTInsertionOffset& end)>;
    // A character command: the selection, else the word around the caret, as one undo step of that
    // name; else the typing style through typingChange (none: nothing to change there). Raises
    // TextChanged when asked, then composes and redraws at once.
    void applyCharacterCommand(const QString& name, const RangeChange& change,
                               const std::function<void(FTCharacterStyle&)>& typingChange,
                               bool textChanged = true);
    // The change of a range recorded as a content step of that name.
    void recordRangeChange(const QString& name, const FTInsertionOffset& start, const FTInsertionOffset& end,
                           const RangeChange& change);
    // A paragraph command on the selection's paragraphs or the caret's, as a paragraph step.
    void applyParagraphCommand(const QString& name, const std::function<void()>& change);
    // The margins of the paragraphs first to last (stopping at the first missing one), recorded as
    // one "Paragraph Margins" step over them.
    void changeMarginsOf(int first, int last, double firstIndent, double leftMargin, double rightMargin,
                         double beforeSpace, double afterSpace);
    // Replaces as replaceAll says and answers how many occurrences were replaced, for a subclass
    // that counts them. With `changed`, each paragraph that changes is noted there, with its engine XML
    // before and after, for the caller's undo record.
    int replaceOccurrences(const QString& findText, const QString& replacement,
                           const FTInsertionOffset& start, const FTInsertionOffset& end,
                           std::vector<FTReplacedParagraph>* changed = nullptr);
    // The replacements of replaceOccurrences between bounds set, paragraph by paragraph; `caret` gets
    // the place after the last.
    int replaceInParagraphs(const QString& findText, const QString& replacement,
                            const FTInsertionOffset& from, const FTInsertionOffset& to,
                            std::vector<FTReplacedParagraph>* changed, FTInsertionOffset& caret);

    // ---- timing statistics ----
    int keyStrokesTotal = 0;
    double keyTimeTotal = 0.0;
    int updateCallsTotal = 0;
    double updateTimeTotal = 0.0;

private:
    // ---- composition in slices ----
    // Starts the composition timer when paragraphs wait to be composed and the display has moved.
    void followComposition();
    // The text the display shows moved down by `moved` pixels of the page: the display and its bar
    // follow it, unless the author holds the bar.
    void keepShownText(int moved);
    // Paragraphs waiting to be composed near the caret would take their new heights once the display
    // shows them, and move the caret off it: a view brought to the caret composes them first, and the
    // display keeps the text it shows meanwhile.
    void composeAroundCaret();

    // ---- the key and input road ----
    // The common frame of every road by which input enters: hides the pointer, inhibits updates,
    // holds the caret to its paragraph; the tail shows the caret, restores the updates and asks for
    // a redraw and a scroll to the caret.
    bool beginInput();
    // A selection with characters in it (a picture in resize mode counts). The document keeps an
    // empty range selected too, and a range of nothing but a paragraph's mark; the keys treat those
    // as the caret.
    bool hasSelectedContent() const;
    // Drops an empty selection, so that the caret keys and the deletion keys act at the caret.
    void dropEmptySelection();
    // Drops an empty selection; false when none with content is left, else its ends, deselected.
    bool takeSelection(FTInsertionOffset& start, FTInsertionOffset& end);
    void endInput(bool wasInhibited);
    void clampCaret();
    // The typed text at the caret or in place of the selection, recorded as typing.
    void typeText(const QString& text, const FTInsertionOffset& position);
    // The typed text in place of the selection, recorded as one typing step with the selection's
    // deletion; at the caret without a selection.
    void typeOverSelection(const QString& text);
    // Inserts recorded typing with the typing style and reports the change.
    void insertTyped(const QString& text);
    // The selection's range as its deletion records it: a start past its paragraph's end stands at it.
    void getDeletedRange(FTInsertionOffset& start, FTInsertionOffset& end) const;
    // Deletes the selection for a key (recorded by the caller); TextChanged is the caller's.
    void deleteSelection(const QString& undoName);
    void deleteOneCharacter(bool forward);
    void applySelectorMove(KeyBindings::Key key, bool extend, bool byWord);
    // The arrow keys' common steps, and what every caret move ends with.
    void moveSideways(bool right);
    void moveVertically(bool down);
    void extendByWord(bool forward);
    // Page Up and Page Down: the view and the caret a display's height on, Shift selecting.
    void movePage(bool down);
    // Shift+Up and Shift+Down: the caret's end of the selection a line on.
    void extendByLine(bool down);
    // Home and End, to the line's or (with the word key) the document's start or end, Shift selecting.
    void extendOrMoveToLineEnd(bool toEnd);
    // Puts the caret at the selection's moving end, for a selection made away from it (Select All, Find, a
    // command), so that a Shift move goes on from the end it moves; answers the anchor, the end that Shift
    // moves keep (the caret without a selection).
    FTInsertionOffset moveCaretToMovingEnd();
    void endCaretMove();
    // A Shift key made or changed the selection: it is offered to the selection clipboard once let go.
    void noteKeySelection();
    // Measures the caret where an edit that moved it without a key left it, for the next Up or Down.
    void keepCaretColumn();
    // The marked text's own undo: what it replaced, taken when the composition began.
    struct Composition {
        bool replaced = false;
        FTInsertionOffset start;
        FTInsertionOffset end;
        QString replacedXml;
        FTUtilities::ParagraphAttributes firstAttributes;
        std::shared_ptr<FTObject> emptyRun;
        // The empty runs where the marked text goes in, which its removal gives back: the marked text
        // leaves no trace, and what is committed is recorded from the text as it was.
        FTCUndoEmptyRuns runs;
        // Those of the replaced text's paragraphs, which its XML cannot carry beside a tab.
        FTCUndoEmptyRuns replacedRuns;
    };
    void beginComposition(const std::optional<FTTextRange>& range);
    void removeMarkedText();
    void restoreReplacedText();
    // Ends the composition without committing it while keeping a selection it replaced deleted, that
    // deletion recorded as its own step.
    void withdrawMarkedText();

    // ---- redrawing what changed ----
    // A redraw the input road, the completion or the caret blink asks for: served on the next pass of
    // the event loop (and by the redraw timer), and limited to what changed unless another request
    // asked for everything meanwhile.
    void requestRedraw(bool scrollToCaret);
    // What every line's drawing reads from the control besides its own paragraph and the caret; and
    // whether something is drawn across the lines (a selection, a picture's handles, marked text,
    // margin guides, a drag), which only a drawing of everything follows.
    struct DrawingState {
        int mode = 0;
        double scale = 0.0;
        double displayScale = 0.0;
        bool hiDPT = false;
        bool focus = false;
        bool readOnly = false;
        bool autoComplete = false;
        bool showInvisibles = false;
        bool showPilcrows = false;
        bool acrossLines = false;
        QColor caret;
        QColor invisibles;
        QColor text;
        QColor page;
        QColor links[4];

        bool operator==(const DrawingState&) const = default;
    };
    DrawingState drawingState() const;
    // The rows that changed since the last drawing: those of the slices shown now that were not shown
    // at the same place then, and of the caret's slice then and now, with the rows they painted then;
    // and the rows the slices shown then and not now painted. None when the whole picture must be
    // drawn. `shown` gets the slices the drawing will show, `changed` the ids of those drawn anew.
    std::optional<QRegion> changedRows(std::vector<FTDrawnSlice>& shown, std::vector<int>& changed);
    // Draws the rows that changed and answers true; false when the whole picture must be drawn.
    bool drawChanges(int x);
    // What the display picture shows now, as the next drawing compares it.
    void recordDrawing(int x);
    // Asks the platform to repaint what the last drawing changed.
    void repaintDrawn();

    // The redraw in progress may draw only the rows that changed.
    bool drawChangesOnly = false;
    // A request that may stand for any change waits: the redraw that serves it draws everything.
    bool everythingRequested = true;
    bool drawnOnlyWhenShown = false;
    // A redraw asked for while the control was hidden and drawn only when shown: the next redraw draws
    // everything, and painting or reading the picture draws it first. Not drawn as the control shows: the
    // focus a window takes as it shows draws it again at once.
    bool drawOnPaint = false;
    // What the display picture shows as last drawn.
    struct DrawnState {
        bool valid = false;
        int x = 0;
        int y = 0;
        QSize picture;
        DrawingState state;
        int caretSlice = -1;
        // The rows the caret stood in, where it is known.
        FTRows caretRows;
        std::vector<FTDrawnSlice> slices;
    };
    DrawnState drawn;
    // The rows the caret stands in now (none where that is not known), with the pixel or two its drawing
    // may take beyond them.
    FTRows caretRows();
    std::optional<QRegion> drawnRows;

    KeyState keyState;
    KeyBindings::Action currentAction;
    Qt::KeyboardModifiers currentModifiers;
    bool currentKeypadEnter = false;
    // Ctrl held with a key the layout gives no character for: a menu's chord, never AltGr's typing.
    bool currentChord = false;
    std::optional<Composition> composition;
    // The text of the input method's commit that ended the last composition, until anything else happens:
    // when the focus moves next, Qt asked for that commit, and the input method may repeat it.
    std::optional<QString> compositionCommit;
    std::unique_ptr<FTInputMethodEcho> inputMethodEcho;
    FTFlatTextIndex textIndex;

    // The owner, or one that handles nothing.
    FormattedTextOwner& events() const;
    void makeDocument();
    // The page width edit view derives from the display; true when it changed.
    bool tieEditViewPageWidth();
    void leaveEditView();
    // The common steps of page and normal view.
    void showPages(int mode);
    // Shows or hides a bar and lays the control out again.
    void showScrollbar(FTScrollbar* bar, bool show);

    FormattedTextOwner* owner = nullptr;
    const FTTextMeasurer* textMeasurer = nullptr;
    bool timersByHand = false;

    // ---- design-time properties ----
    int mMode = PageViewMode;
    double mPageWidth = 8.5;
    double mPageHeight = 11.0;
    double mTopMargin = 0.0;
    double mBottomMargin = 0.0;
    double mLeftMargin = 0.0;
    double mRightMargin = 0.0;
    double mEditViewMargin = 0.06;
    double mEditViewPrintMargin = 0.0;
    QString mDefaultFont;
    int mDefaultFontSize = 0;
    double mDefaultTabStop = 0.5;
    QColor mDefaultTextColor = QColor(0x00, 0x00, 0x00);
    QColor mBackgroundColor = QColor(0xA0, 0xAD, 0xCD);
    QColor mBorderColor = QColor(0xA0, 0xA0, 0xA0);
    bool mDrawControlBorder = true;
    QColor mCaretColor = QColor(0x00, 0x00, 0x00);
    QColor mInvisiblesColor = QColor(0x52, 0x6A, 0xFF);
    bool mShowInvisibles = false;
    bool mShowPilcrows = false;
    QColor mMarginGuideColor = QColor(0xCA, 0xCA, 0xCA);
    bool mShowMarginGuides = false;
    QColor mDefaultHyperLinkColor = QColor(0x00, 0x00, 0xFF);
    QColor mDefaultHyperLinkColorDisabled = QColor(0xCC, 0xCC, 0xCC);
    QColor mDefaultHyperLinkColorRollover = QColor(0xFF, 0x00, 0x00);
    QColor mDefaultHyperLinkColorVisited = QColor(0x80, 0x00, 0x80);
    bool mReadOnly = false;
    bool mAllowPictures = false;
    bool mDragAndDrop = true;
    bool mInhibitSelections = false;
    bool mAutoComplete = false;
    bool mSpellCheckWhileTyping = false;
    bool mAllowBackgroundUpdates = true;
    int mUndoLimit = 128;
    bool mHScrollbarAutoHide = false;
    bool mVScrollbarAutoHide = false;
    int mDisplayAlignment = 0;
};
