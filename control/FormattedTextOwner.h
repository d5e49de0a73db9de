#pragma once

#include "engine/foundation/FTInsertionOffset.h"
#include "engine/foundation/FTSpellCheckWord.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class FormattedText;
class FTBase;
class FTDocument;
class FTInsertionPoint;
class FTLine;
class FTObject;
class FTPage;
class FTParagraphProxy;
class FTParagraphStyle;
class FTPicture;
class FTScrollbar;
class QAction;
class QMenu;
class QMimeData;
class QPainter;

namespace pugi {
class xml_node;
} // namespace pugi

// What the window that embeds an editing control hears from it: one virtual function per event,
// named after the event, taking the control that raised it first. Every default is what the
// control does when nobody handles the event (no answer: false, none or empty text), so an owner
// overrides only what it cares about. The window sets itself on each control it embeds with
// FormattedText::setOwner.
//
// Coordinates are display-picture pixels: the widget's own coordinates times the device pixel
// ratio, measured from the picture's top-left corner. A drag item is the dragged data itself.
class FormattedTextOwner {
public:
    FormattedTextOwner() = default;
    // Detaches from every control still using this owner, so that a control that outlives its
    // owner (a child deleted after its window's own destructor ran) raises nothing into it.
    virtual ~FormattedTextOwner();

    FormattedTextOwner(const FormattedTextOwner&) = delete;
    FormattedTextOwner& operator=(const FormattedTextOwner&) = delete;

    // True: the owner set the prefix and filled the options itself.
    virtual bool AutoCompleteOptions(FormattedText& control, FTInsertionPoint* caret, QString& prefix,
                                     QStringList& options) {
        return false;
    }
    virtual void Close(FormattedText& control) {}
    virtual bool ConstructContextualMenu(FormattedText& control, QMenu* base, int x, int y) { return false; }
    virtual bool ContextualMenuAction(FormattedText& control, QAction* item) { return false; }
    // None: the document builds its style from the control's default font, size and text colour.
    virtual std::shared_ptr<FTParagraphStyle> DefaultParagraphStyle(FormattedText& control) {
        return nullptr;
    }
    virtual void DoubleClick(FormattedText& control, int x, int y) {}
    virtual bool DragEnter(FormattedText& control, const QMimeData* item, int action) { return false; }
    virtual void DragExit(FormattedText& control, const QMimeData* item, int action) {}
    // The ten drawing values are the line drawing's own, passed through unchanged. Raised for the lines
    // a drawing places; the redraw after a key or a blink of the caret leaves the lines of paragraphs
    // that did not change where they stand, without raising it for them.
    virtual void DrawLine(FormattedText& control, FTParagraphProxy* slice, FTLine* line, QPainter& g,
                          bool drawBeforeSpace, int firstIndent, int page, double x, double y, int leftLimit,
                          int rightLimit, int alignment, bool printing, double printScale) {}
    // A dropped file the control does not read itself; what the owner inserts at the position goes into the
    // control's own "Drop" step, so the owner records nothing.
    virtual void DropFolderItem(FormattedText& control, const QString& file,
                                const FTInsertionOffset& position) {}
    // True: the owner took the drop, and records whatever it changed.
    virtual bool DropObject(FormattedText& control, const QMimeData* item, int action) { return false; }
    virtual void EnableMenuItems(FormattedText& control) {}
    // None: the control has no bar in that direction.
    virtual FTScrollbar* GetHorizontalScrollbar(FormattedText& control) { return nullptr; }
    virtual FTScrollbar* GetVerticalScrollbar(FormattedText& control) { return nullptr; }
    virtual void GotFocus(FormattedText& control) {}
    virtual void HyperlinkClick(FormattedText& control, const QString& hyperlink) {}
    // True: the picture keeps its size; false: a picture larger than the text area is scaled down.
    virtual bool InsertImage(FormattedText& control, FTPicture* picture) { return false; }
    // previous is unset the first time the caret moves.
    virtual void InsertionPointChanged(FormattedText& control, const FTInsertionOffset& previous,
                                       const FTInsertionOffset& current) {}
    // True: the control skips its own handling of the key.
    virtual bool KeyDown(FormattedText& control, const QString& key) { return false; }
    // The handler may replace the key; the replacement is what gets inserted.
    virtual void KeyPress(FormattedText& control, QString& key) {}
    virtual void LostFocus(FormattedText& control) {}
    // True: the control ignores the press, its drag and its release.
    virtual bool MouseDown(FormattedText& control, int x, int y) { return false; }
    virtual void MouseDrag(FormattedText& control, int x, int y) {}
    virtual void MouseEnter(FormattedText& control) {}
    virtual void MouseExit(FormattedText& control) {}
    virtual void MouseMove(FormattedText& control, int x, int y) {}
    virtual void MouseUp(FormattedText& control, int x, int y) {}
    virtual bool MouseWheel(FormattedText& control, int x, int y, int deltaX, int deltaY) { return false; }
    // A document made for this control (its parent control must be the control); none: the
    // control makes its own.
    virtual std::unique_ptr<FTDocument> NewDocument(FormattedText& control) { return nullptr; }
    // None: the document makes a plain page.
    virtual std::shared_ptr<FTPage> NewPage(FormattedText& control) { return nullptr; }
    virtual void ObjectDoubleClick(FormattedText& control, FTObject* item) {}
    virtual void Open(FormattedText& control) {}
    virtual void Paint(FormattedText& control, QPainter& g) {}
    // True: the owner inserted the pasted content itself, without recording it: the control records the
    // paste as one step either way.
    virtual bool PasteAction(FormattedText& control) { return false; }
    // The drawing events of the display picture. The redraw after a key or a blink of the caret draws
    // only the rows that changed, with g clipped to them: an owner that draws something of its own that
    // changes asks for a whole redraw (update() or update(compose, redraw)) when it does.
    virtual void PostDisplayDraw(FormattedText& control, QPainter& g) {}
    virtual void PostPageDraw(FormattedText& control, QPainter& g, FTPage* page, bool printing,
                              double printScale) {}
    virtual void PreDisplayDraw(FormattedText& control, QPainter& g) {}
    virtual void PrePageDraw(FormattedText& control, QPainter& g, FTPage* page, bool printing,
                             double printScale) {}
    virtual void ScrollChanged(FormattedText& control, int yDisplayPosition, int xDisplayPosition) {}
    virtual void SelectionChanged(FormattedText& control) {}
    virtual void SingleClick(FormattedText& control, int x, int y) {}
    virtual std::vector<FTSpellCheckWord> SpellCheckParagraph(FormattedText& control, const QString& text) {
        return {};
    }
    // True marks the word misspelled.
    virtual bool SpellCheckWord(FormattedText& control, const QString& word) { return false; }
    virtual void TextChanged(FormattedText& control) {}
    virtual void TripleClick(FormattedText& control, int x, int y) {}
    virtual void UnrecognizedXmlObject(FormattedText& control, pugi::xml_node element);
    // The tag as XmlEncodeTag answered it when the object was written (already decoded).
    virtual void XmlDecodeTag(FormattedText& control, const QString& tag, FTBase& object) {}
    // Empty text writes no tag.
    virtual QString XmlEncodeTag(FormattedText& control, const FTBase& object) { return QString(); }
    // None: the reader reports the element as unrecognized and skips it.
    virtual std::shared_ptr<FTObject> XmlObjectCreate(FormattedText& control, pugi::xml_node element);

private:
    friend class FormattedText;
    std::vector<FormattedText*> controls;
};
