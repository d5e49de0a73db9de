// Raising the owner events: each event leaves the control through one operation here.

#include "control/FormattedText.h"
#include "control/FormattedTextOwner.h"

#include "engine/document/FTDocument.h"

#include <QByteArray>
#include <pugixml.hpp>

// Hands what happens in the control on to its owner: apart from the text-change pair, the
// operations call a method of the object events() returns, passing the control first and giving
// any answer back unchanged. A few add a condition or further work, chiefly those for tags, caret
// moves and text changes. A command's text change runs from textChangedByCommand through
// callTextChanged, which a drop can silence, to raiseTextChanged.
QString FormattedText::callXmlEncodeTag(const FTBase& object) {
    return events().XmlEncodeTag(*this, object);
}

void FormattedText::callXmlDecodeTag(const QString& tag, FTBase& object) {
    if (tag.isEmpty())
        return;
    // The tag is Base64 over UTF-8, so "Qm9sZA==" reaches the owner as "Bold". Qt's default
    // decoding skips characters outside the alphabet instead of failing, so a damaged tag still
    // raises the event.
    const QByteArray decoded = QByteArray::fromBase64(tag.toLatin1());
    events().XmlDecodeTag(*this, QString::fromUtf8(decoded), object);
}

std::shared_ptr<FTObject> FormattedText::callXmlObjectCreate(pugi::xml_node element) {
    return events().XmlObjectCreate(*this, element);
}

void FormattedText::callUnrecognizedXmlObject(pugi::xml_node element) {
    events().UnrecognizedXmlObject(*this, element);
}

std::shared_ptr<FTPage> FormattedText::callNewPage() {
    return events().NewPage(*this);
}

void FormattedText::callDrawLine(FTParagraphProxy* slice, FTLine* line, QPainter& g, bool drawBeforeSpace,
                                 int firstIndent, int page, double x, double y, int leftLimit, int rightLimit,
                                 int alignment, bool printing, double printScale) {
    events().DrawLine(*this, slice, line, g, drawBeforeSpace, firstIndent, page, x, y, leftLimit, rightLimit,
                      alignment, printing, printScale);
}

void FormattedText::callPrePageDraw(QPainter& g, FTPage* page, bool printing, double printScale) {
    events().PrePageDraw(*this, g, page, printing, printScale);
}

void FormattedText::callPostPageDraw(QPainter& g, FTPage* page, bool printing, double printScale) {
    events().PostPageDraw(*this, g, page, printing, printScale);
}

void FormattedText::callInsertionPointChangedEvent(FTInsertionOffset previous, FTInsertionOffset current) {
    // Until the control is initialized a caret move is dropped whole: no event, no spelling check,
    // no input-method update.
    if (!initialized)
        return;
    events().InsertionPointChanged(*this, previous, current);
    checkSpellingLive(previous, current);
    // The input method places its candidate window at the caret.
    updateMicroFocus();
}

// SV_DoCmmand calls this after each move command, even one that left the selection as it was.
void FormattedText::callSelectionChangedEvent() {
    events().SelectionChanged(*this);
}

std::vector<FTSpellCheckWord> FormattedText::callSpellCheckParagraphEvent(const QString& text) {
    return events().SpellCheckParagraph(*this, text);
}

std::shared_ptr<FTParagraphStyle> FormattedText::callDefaultParagraphStyle() {
    return events().DefaultParagraphStyle(*this);
}

// Nothing is examined here: the result is the owner's answer to InsertImage.
bool FormattedText::checkPicture(FTPicture* picture) {
    return events().InsertImage(*this, picture);
}

void FormattedText::CallObjectDoubleClick(FTObject* item) {
    events().ObjectDoubleClick(*this, item);
}

// A held change is dropped, not queued. callDropObject holds the flag while an item goes in, then
// compares the text before and after and calls this itself, so several changes within one item
// give one event.
void FormattedText::callTextChanged() {
    if (!holdingTextChanged)
        raiseTextChanged();
}

// The caret is requested in view even while the event is held. After a drop this comes on top of
// the calls for each item: two items that both changed the text raise the event twice, and this
// raises it a third time.
void FormattedText::textChangedByCommand() {
    requestCaretInView();
    callTextChanged();
}

bool FormattedText::raiseAutoCompleteOptions(FTInsertionPoint* caret, QString& prefix, QStringList& options) {
    return events().AutoCompleteOptions(*this, caret, prefix, options);
}

void FormattedText::raiseClose() {
    events().Close(*this);
}

bool FormattedText::raiseConstructContextualMenu(QMenu* base, int x, int y) {
    return events().ConstructContextualMenu(*this, base, x, y);
}

bool FormattedText::raiseContextualMenuAction(QAction* item) {
    return events().ContextualMenuAction(*this, item);
}

void FormattedText::raiseDoubleClick(int x, int y) {
    events().DoubleClick(*this, x, y);
}

// True means refused: dragEnterEvent then ends the hover and ignores the event. The hover state is
// already set when the owner is asked.
bool FormattedText::raiseDragEnter(const QMimeData* item, int action) {
    return events().DragEnter(*this, item, action);
}

// Event_DragExit ends the hover first, so updates are no longer inhibited on its account when the
// handler runs.
void FormattedText::raiseDragExit(const QMimeData* item, int action) {
    events().DragExit(*this, item, action);
}

// callDropObject comes here when handleFolderDrop declines the file. Text changes are held
// meanwhile, and whatever the handler inserts at the position is found by the comparison
// afterwards.
void FormattedText::raiseDropFolderItem(const QString& file, const FTInsertionOffset& position) {
    events().DropFolderItem(*this, file, position);
}

// True means the owner took the drop: callDropObject returns at once, recording no undo step and
// reporting no text change.
bool FormattedText::raiseDropObject(const QMimeData* item, int action) {
    return events().DropObject(*this, item, action);
}

// Raised last in callEnableMenuItems, so the owner can override the states and titles just set.
void FormattedText::raiseEnableMenuItems() {
    events().EnableMenuItems(*this);
}

FTScrollbar* FormattedText::raiseGetHorizontalScrollbar() {
    return events().GetHorizontalScrollbar(*this);
}

FTScrollbar* FormattedText::raiseGetVerticalScrollbar() {
    return events().GetVerticalScrollbar(*this);
}

void FormattedText::raiseGotFocus() {
    events().GotFocus(*this);
}

void FormattedText::raiseHyperlinkClick(const QString& hyperlink) {
    events().HyperlinkClick(*this, hyperlink);
}

bool FormattedText::raiseKeyDown(const QString& key) {
    return events().KeyDown(*this, key);
}

// The key is a modifiable reference, unlike the one in raiseKeyDown, which leaves room for the
// handler to change it.
void FormattedText::raiseKeyPress(QString& key) {
    events().KeyPress(*this, key);
}

void FormattedText::raiseLostFocus() {
    events().LostFocus(*this);
}

bool FormattedText::raiseMouseDown(int x, int y) {
    return events().MouseDown(*this, x, y);
}

void FormattedText::raiseMouseDrag(int x, int y) {
    events().MouseDrag(*this, x, y);
}

void FormattedText::raiseMouseEnter() {
    events().MouseEnter(*this);
}

void FormattedText::raiseMouseExit() {
    events().MouseExit(*this);
}

void FormattedText::raiseMouseMove(int x, int y) {
    events().MouseMove(*this, x, y);
}

void FormattedText::raiseMouseUp(int x, int y) {
    events().MouseUp(*this, x, y);
}

bool FormattedText::raiseMouseWheel(int x, int y, int deltaX, int deltaY) {
    return events().MouseWheel(*this, x, y, deltaX, deltaY);
}

// The caller becomes the owner of the returned document.
std::unique_ptr<FTDocument> FormattedText::raiseNewDocument() {
    return events().NewDocument(*this);
}

void FormattedText::raiseOpen() {
    events().Open(*this);
}

void FormattedText::raisePaint(QPainter& g) {
    events().Paint(*this, g);
}

bool FormattedText::raisePasteAction() {
    return events().PasteAction(*this);
}

void FormattedText::raisePostDisplayDraw(QPainter& g) {
    events().PostDisplayDraw(*this, g);
}

void FormattedText::raisePreDisplayDraw(QPainter& g) {
    events().PreDisplayDraw(*this, g);
}

// The vertical position comes first, the reverse of the mouse events; both are int, so swapped
// arguments would still compile.
void FormattedText::raiseScrollChanged(int yPosition, int xPosition) {
    events().ScrollChanged(*this, yPosition, xPosition);
}

void FormattedText::raiseSingleClick(int x, int y) {
    events().SingleClick(*this, x, y);
}

bool FormattedText::raiseSpellCheckWord(const QString& word) {
    return events().SpellCheckWord(*this, word);
}

// Ignores holdingTextChanged; code that must stay quiet during a drop goes through
// callTextChanged.
void FormattedText::raiseTextChanged() {
    events().TextChanged(*this);
}

void FormattedText::raiseTripleClick(int x, int y) {
    events().TripleClick(*this, x, y);
}
