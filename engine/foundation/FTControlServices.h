#pragma once

#include "engine/foundation/FTInsertionOffset.h"
#include "engine/foundation/FTSpellCheckWord.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <qnamespace.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class FTBase;
class FTCharacterStyle;
class FTDocument;
class FTLine;
class FTObject;
class FTPage;
class FTParagraph;
class FTParagraphProxy;
class FTParagraphStyle;
class FTPicture;
class FTScrollbarServices;
class FTTextMeasurer;
class QPainter;

namespace pugi {
class xml_node;
} // namespace pugi

// What engine objects ask of the editing control they belong to: its document, scales and
// geometry, view mode, updates, typing defaults, drawing help, display properties, and the
// raisers of the owner events. The editing control implements it; engine tests use a headless
// implementation. Virtuals with a body carry the control's behaviour when the owner handles
// nothing; the pure ones have no sensible behaviour without a control.
class FTControlServices {
public:
    virtual ~FTControlServices();

    // The document. None while the control holds none.
    virtual FTDocument* getDoc() const = 0;

    // Scales and geometry.
    virtual double getScale() const = 0;        // the zoom as set, possibly below 1
    virtual double getDisplayScale() const = 0; // the zoom, never below 1, doubled on high resolution
    virtual void setScale(double scale, bool relayout) = 0;
    virtual double GetResolution() const = 0; // 72, or 144 on a high-resolution display
    virtual int getXDisplayPosition() const { return 0; }
    virtual int getYDisplayPosition() const { return 0; }
    virtual void convertDisplayToPageCoordinates(int x, int y, int& page, int& pageX, int& pageY) const;
    virtual bool findPictureCoordinates(FTPicture* picture, FTPage*& page, int& x, int& y) const;
    virtual QPainter* getDisplay() const { return nullptr; }
    virtual int getDisplayWidth() const { return 0; }
    virtual int getDisplayHeight() const { return 0; }
    virtual bool displayMoved() const { return false; }
    virtual void invalidateBackground() {}
    // The vertical scroll bar that the owner lent the control, or none. The control's scroll bar
    // widget implements the services, so the control may answer it with its own bar type.
    virtual FTScrollbarServices* getVScrollbar() const { return nullptr; }
    virtual bool getFocusState() const { return false; }

    // The view mode.
    virtual int getMode() const = 0;
    bool isPageViewMode() const { return getMode() == 0; }
    bool isNormalViewMode() const { return getMode() == 1; }
    bool isEditViewMode() const { return getMode() == 2; }
    bool isSingleViewMode() const { return getMode() == 3; }

    // Updates. Without arguments: a deferred request that the redraw timer serves. With flags:
    // compose and redraw at once unless updates are inhibited. setInhibitUpdates answers the
    // previous setting.
    virtual void update() = 0;
    virtual void update(bool compose, bool redraw) = 0;
    virtual bool setInhibitUpdates(bool inhibit) = 0;

    // Typing defaults.
    virtual QString DefaultFont() const = 0;
    virtual int DefaultFontSize() const = 0;
    // Trims the name; an empty name, "System" and "SmallSystem" become "Arial".
    virtual QString checkFontName(const QString& name) const;
    virtual std::shared_ptr<FTCharacterStyle> getCurrentStyleBinding() const { return nullptr; }
    // The text colour of the default paragraph style the document builds.
    virtual QColor DefaultTextColor() const { return QColor(0, 0, 0); }
    // The colour around the pages, from which a new document derives its page-border shades.
    virtual QColor BackgroundColor() const { return QColor(0xA0, 0xAD, 0xCD); }

    // Display properties read by drawing and layout.
    virtual bool ShowInvisibles() const { return false; }
    virtual bool ShowPilcrows() const { return false; }
    virtual QColor InvisiblesColor() const { return QColor(0, 0, 0); }
    virtual QColor defaultHyperLinkColor() const { return QColor(0, 0, 255); }
    virtual QColor defaultHyperLinkColorRollover() const { return QColor(255, 0, 0); }
    virtual QColor defaultHyperLinkColorVisited() const { return QColor(128, 0, 128); }
    virtual QColor defaultHyperLinkColorDisabled() const { return QColor(204, 204, 204); }
    virtual bool AllowBackgroundUpdates() const { return true; }
    virtual bool AllowPictures() const { return true; }
    virtual bool SpellCheckWhileTyping() const { return false; }
    virtual bool ReadOnly() const { return false; }
    virtual bool ShowMarginGuides() const { return false; }
    virtual QColor MarginGuideColor() const { return QColor(192, 192, 192); }
    virtual QColor CaretColor() const { return QColor(0, 0, 0); }
    virtual bool AutoComplete() const { return false; }
    // While true, the document's selectSegment, selectAll and reselect do nothing.
    virtual bool InhibitSelections() const { return false; }
    // Whether the control draws for a high-resolution display; its resolution is then 144.
    virtual bool IsHiDPT() const { return GetResolution() == 144.0; }

    // The control's mouse cursor, which a picture in resize mode reads and sets.
    virtual Qt::CursorShape getMouseCursor() const { return Qt::ArrowCursor; }
    virtual void setMouseCursor(Qt::CursorShape shape) {}
    // 7 north-south arrows, 8 north-west/south-east arrows, 5 east-west arrows; other codes nothing.
    virtual void setHandleCursor(int handle);

    // The measurer this control's text is measured with; the program-wide one unless the control
    // names its own.
    virtual const FTTextMeasurer& getTextMeasurer() const;

    // Drawing help.
    // A line 1 pixel wide and 2 high in (255, 127, 127); the painter keeps the settings.
    virtual void drawMisspelledIndicator(QPainter& g, int x1, int y1, int x2, int y2);
    virtual void getAutoCompleteOptions(QString& prefix, QStringList& options) {}
    virtual void PositionAutoCompleteWindow(int x, int y) {}

    // A paragraph was marked for recomposition: its content changed. The control keeps its index over
    // the whole text up to date from these marks.
    virtual void paragraphMarkedDirty(int index) {}
    // The dirty paragraph is about to be broken into lines: what the control derives from a
    // paragraph's text for its display (the editor's syntax colours) is done here, for the paragraphs
    // composed, when they are composed.
    virtual void beforeComposingParagraph(FTParagraph& paragraph) {}
    // The follower stamp (FTParagraph::getFollowerStamp) of a paragraph that beforeComposingParagraph
    // left as the control would leave it now; 0 when it does nothing to a paragraph. A paragraph that
    // comes back into the text with its lines (an Undo, a Redo) keeps them only if it carries this stamp:
    // another means the control's look changed while it was out (the editor's font, size or colours).
    virtual std::uint32_t followerStampOfNow() { return 0; }
    // What beforeComposingParagraph does, for the paragraphs of a copy of the document that another control
    // (`copy`) holds apart from this one (a copied selection): a callable that the copy keeps, which goes on
    // doing it in the control's look of now when this control is gone. None when beforeComposingParagraph
    // does nothing.
    virtual std::function<void(FTParagraph&)> followerForCopy(FTControlServices& copy) { return {}; }

    // Owner events. The bodies are what the control does when the owner handles nothing.
    virtual QString callXmlEncodeTag(const FTBase& object) { return QString(); }
    virtual void callXmlDecodeTag(const QString& tag, FTBase& object) {}
    virtual std::shared_ptr<FTObject> callXmlObjectCreate(pugi::xml_node element);
    virtual void callUnrecognizedXmlObject(pugi::xml_node element);
    virtual std::shared_ptr<FTPage> callNewPage() { return nullptr; }
    virtual void callDrawLine(FTParagraphProxy* slice, FTLine* line, QPainter& g, bool drawBeforeSpace,
                              int firstIndent, int page, double x, double y, int leftLimit, int rightLimit,
                              int alignment, bool printing, double printScale) {}
    virtual void callPrePageDraw(QPainter& g, FTPage* page, bool printing, double printScale) {}
    virtual void callPostPageDraw(QPainter& g, FTPage* page, bool printing, double printScale) {}
    // Both positions are values: a handler that keeps them is not affected by later caret moves.
    virtual void callInsertionPointChangedEvent(FTInsertionOffset previous, FTInsertionOffset current) {}
    virtual void callSelectionChangedEvent() {}
    virtual std::vector<FTSpellCheckWord> callSpellCheckParagraphEvent(const QString& text) { return {}; }
    virtual std::shared_ptr<FTParagraphStyle> callDefaultParagraphStyle() { return nullptr; }
    virtual bool checkPicture(FTPicture* picture) { return false; }
    virtual void CallObjectDoubleClick(FTObject* item) {}
};
