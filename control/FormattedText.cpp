// The editing control's lifecycle: construction, opening, closing, the focus, read-only and the
// computed design-time properties.

#include "control/FormattedText.h"

#include "control/FTControlTimers.h"
#include "control/FTInputMethodEcho.h"
#include "control/FormattedTextOwner.h"
#include "engine/document/FTDocument.h"
#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTTextMeasurer.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTCustom.h"
#include "engine/items/FTStyleRun.h"
#include "engine/undo/FTCUndoManager.h"

#include <QCursor>
#include <QFocusEvent>
#include <QPainter>
#include <QShowEvent>
#include <pugixml.hpp>

#include <algorithm>

FormattedTextOwner::~FormattedTextOwner() {
    // Copy first: detaching changes the list.
    const std::vector<FormattedText*> attached = controls;
    for (FormattedText* control : attached)
        control->setOwner(nullptr);
}

void FormattedTextOwner::UnrecognizedXmlObject(FormattedText& control, pugi::xml_node element) {}

std::shared_ptr<FTObject> FormattedTextOwner::XmlObjectCreate(FormattedText& control,
                                                              pugi::xml_node element) {
    return nullptr;
}

FormattedText::FormattedText(QWidget* parent)
    : QWidget(parent), inputMethodEcho(std::make_unique<FTInputMethodEcho>()) {
    // The display picture covers every pixel it paints; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // The pointer's shape follows every move, not only moves with a button down.
    setMouseTracking(true);
}

FormattedText::~FormattedText() {
    Event_Close();
    setOwner(nullptr);
}

void FormattedText::setOwner(FormattedTextOwner* newOwner) {
    if (owner == newOwner)
        return;
    if (owner)
        std::erase(owner->controls, this);
    owner = newOwner;
    if (owner)
        owner->controls.push_back(this);
}

FormattedTextOwner& FormattedText::events() const {
    // An owner that handles nothing: every event then does what the control does unhandled.
    static FormattedTextOwner unhandled;
    return owner ? *owner : unhandled;
}

const FTTextMeasurer& FormattedText::getTextMeasurer() const {
    return textMeasurer ? *textMeasurer : FTControlServices::getTextMeasurer();
}

void FormattedText::setTimersDrivenByHand(bool byHand) {
    timersByHand = byHand;
    if (updateTimer)
        updateTimer->setDrivenByHand(byHand);
    if (insertionPointTimer)
        insertionPointTimer->setDrivenByHand(byHand);
    if (compositionTimer)
        compositionTimer->setDrivenByHand(byHand);
}

void FormattedText::makeDocument() {
    doc = raiseNewDocument();
    if (!doc)
        doc = std::make_unique<FTDocument>(this, mBackgroundColor);
    doc->setCompositionBudget(kComposeAtOnce);
    textIndex.watch(doc.get());
}

void FormattedText::Event_Open() {
    if (doc || closed)
        return;
    FTUtilities::initialize();
    textIndex.invalidate();
    // The previous setting is not kept: opening switches updates on again unconditionally.
    setInhibitUpdates(true);
    // The desktop's double-click interval, between each press of a series and the one before.
    tripleClickTime = FTUtilities::getDoubleClickTime();
    inhibitScroll = true;
    adjustDisplayPicture();
    makeDocument();
    anchorLeft = doc->newInsertionOffset(0, 0);
    anchorRight = doc->newInsertionOffset(0, 0);
    anchorOffset = doc->newInsertionOffset(0, 0);
    lastEndPosition = doc->newInsertionOffset(0, 0);
    undo = std::make_unique<FTCUndoManager>(this, mUndoLimit);
    openScrollbars();
    checkDisplayMode();
    adjustScrollbars();
    adjustScrollbarParameters();
    setUpAcceptDrops();
    doc->deleteAll();
    draw();
    inhibitScroll = false;
    doc->addDefaultTabStops(1, mDefaultTabStop);
    setInhibitUpdates(false);
    insertionPointTimer = std::make_unique<FTInsertionPointTimer>(this);
    updateTimer = std::make_unique<FTUpdateTimer>(this);
    compositionTimer = std::make_unique<FTCompositionTimer>(this);
    insertionPointTimer->setDrivenByHand(timersByHand);
    updateTimer->setDrivenByHand(timersByHand);
    compositionTimer->setDrivenByHand(timersByHand);
    blinkCaret(false);
    undo->clear();
    undo->startNewInsertion();
    initialized = true;
    doc->markAllParagraphsDirty();
    doc->compose();
    doc->resetInsertionCaret();
    raiseOpen();
    resize();
    // A control that opens while it already has the keyboard focus takes it up now.
    if (hasFocus() && !focusState)
        callGotFocus();
}

void FormattedText::Event_Close() {
    // A completion pop-up left up would type into a control without a document.
    hideAutoComplete();
    if (!doc)
        return;
    // The timers stop before anything goes, so that no tick reaches a control without a document.
    if (insertionPointTimer)
        insertionPointTimer->setDrivenByHand(true);
    if (updateTimer)
        updateTimer->setDrivenByHand(true);
    if (compositionTimer)
        compositionTimer->setDrivenByHand(true);
    insertionPointTimer.reset();
    updateTimer.reset();
    compositionTimer.reset();
    doc->releaseThreads();
    raiseClose();
    // The undo records refer to the document, so they go first.
    if (undo)
        undo->dispose();
    undo.reset();
    displayPainter.reset();
    doc.reset();
    anchorLeft.clear();
    anchorOffset.clear();
    anchorRight.clear();
    currentInsertionOffset.clear();
    picDisplay = QImage();
    imageResizeOffset.clear();
    lastEndPosition.clear();
    contextualInsertionOffset.clear();
    styleBinding.reset();
    targetResizePicture.reset();
    currentResizePicture.reset();
    targetContextualMenuPicture.reset();
    targetCustomObject.reset();
    composition.reset();
    SV_m_incompleteTextRange.reset();
    textIndex.invalidate();
    initialized = false;
    focusState = false;
    closed = true;
    setVisibleCursorState(true);
}

void FormattedText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!doc && !closed)
        Event_Open();
}

// ---- the focus ----

void FormattedText::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (doc && !focusState)
        Event_GotFocus();
}

void FormattedText::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Keys released elsewhere never tell this control.
    keyState.clear();
    // A menu opened from the keyboard takes the focus, yet its Edit items must still answer for this
    // control, as they do when the menu is opened with the mouse.
    const Qt::FocusReason reason = event->reason();
    focusLostToMenus = reason == Qt::MenuBarFocusReason || reason == Qt::PopupFocusReason;
    // A composition does not follow the focus elsewhere. A menu leaves it standing, as the command chosen
    // there ends it before it edits. Before any other move of the focus Qt asked the input method to
    // commit, and what it committed may come again, into whatever has the focus now.
    if (!focusLostToMenus) {
        if (compositionCommit)
            inputMethodEcho->expect(*compositionCommit);
        commitComposition();
    }
    if (doc && focusState)
        Event_LostFocus();
    focusLostToMenus = false;
}

void FormattedText::Event_GotFocus() {
    callGotFocus();
}

void FormattedText::Event_LostFocus() {
    // The completion pop-up took the focus: the control goes on as if it had it.
    if (mAutoComplete && m_bAutoCompleteVisible)
        return;
    callLostFocus();
}

void FormattedText::callGotFocus() {
    if (!doc)
        return;
    setVisibleCursorState(true);
    setEditMenuAutoEnable(false);
    insertionPointTimer->start();
    updateTimer->start();
    focusState = true;
    if (auto custom = std::dynamic_pointer_cast<FTCustom>(doc->getResizePicture()))
        custom->callGotFocus();
    blinkCaret(true);
    raiseGotFocus();
    update(false, true);
}

void FormattedText::callLostFocus() {
    if (!doc)
        return;
    insertionPointTimer->stop();
    updateTimer->stop();
    blinkCaret(false);
    if (auto custom = std::dynamic_pointer_cast<FTCustom>(doc->getResizePicture()))
        custom->callLostFocus();
    focusState = false;
    if (!focusLostToMenus)
        setEditMenuAutoEnable(true);
    raiseLostFocus();
    update(false, true);
    setVisibleCursorState(true);
    setMouseCursor(Qt::ArrowCursor);
}

// ---- read-only and the computed properties ----

void FormattedText::setReadOnly(bool value) {
    if (value == mReadOnly)
        return;
    if (value) {
        setVisibleCursorState(true);
        if (doc)
            doc->deselectResizePictures();
        targetResizePicture.reset();
    }
    mReadOnly = value;
    updateFull();
}

void FormattedText::setDefaultFont(const QString& name) {
    mDefaultFont = checkFontName(name);
}

namespace {

// Whether the name folds to one of the system font names. Every run the editor colours asks again with
// the same name: an ASCII name folds by lower-casing, which compares in place without making the
// folded copy; only another name (a long s folds to "s") needs the full fold.
bool isSystemFontName(const QString& name) {
    static const QLatin1String kSystem("system");
    static const QLatin1String kSmallSystem("smallsystem");
    const bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return name.compare(kSystem, Qt::CaseInsensitive) == 0 ||
               name.compare(kSmallSystem, Qt::CaseInsensitive) == 0;
    const QString folded = name.toCaseFolded();
    return folded == kSystem || folded == kSmallSystem;
}

} // namespace

QString FormattedText::checkFontName(const QString& name) const {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || isSystemFontName(trimmed))
        return QStringLiteral("Arial");
    return trimmed;
}

void FormattedText::setDefaultFontSize(int points) {
    mDefaultFontSize = points <= 0 ? 12 : points;
}

void FormattedText::setDefaultTabStop(double inches) {
    mDefaultTabStop = inches > 0 ? inches : 0.5;
    if (doc)
        doc->addDefaultTabStops(1, mDefaultTabStop);
}

// ---- the pointer ----

void FormattedText::setVisibleCursorState(bool visible) {
    // Hidden already: the pointer's own moves and its leaving show it again. Asking where it is would cost a
    // round trip to the display server for every key typed.
    if (!visible && !cursorVisible)
        return;
    const QPoint at = mapFromGlobal(QCursor::pos());
    // A point on the right or bottom edge counts as inside.
    const bool outside = at.x() < 0 || at.x() > width() || at.y() < 0 || at.y() > height();
    if (outside || visible) {
        if (!cursorVisible)
            setCursor(mouseCursorShape);
    } else if (cursorVisible && !mReadOnly) {
        // Hidden once: a pointer already hidden is not hidden again.
        setCursor(Qt::BlankCursor);
    }
    cursorVisible = outside || visible;
}

void FormattedText::setMouseCursor(Qt::CursorShape shape) {
    mouseCursorShape = shape;
    if (cursorVisible)
        setCursor(shape);
}

// ---- the typing style ----

void FormattedText::setStyleBinding(const std::shared_ptr<FTObject>& object) {
    if (!object) {
        styleBinding.reset();
        return;
    }
    if (auto* run = dynamic_cast<FTStyleRun*>(object.get()))
        styleBinding = std::make_shared<FTCharacterStyle>(this, *run);
}
