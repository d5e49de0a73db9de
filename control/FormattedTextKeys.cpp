// Key dispatch and typing: the widget's key events become the dispatcher's keys, the owner hears
// KeyDown first, and what no handler takes is typed with an undo record and the typing style.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"
#include "platform/KeyState.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

namespace {

constexpr QChar kBackspace(8);
constexpr QChar kDelete(127);
constexpr QChar kReturn(13);
constexpr QChar kTab(9);

// X11 gives Ctrl with a letter, digit or punctuation key the control character of the old terminals as its
// text (Ctrl+I a tab, Ctrl+H a backspace, Ctrl+M a return, Ctrl+8 a delete, Ctrl+] what the dispatcher calls
// the right arrow). Such a key is a chord for the menus, known by its key: never the editing key whose code
// it happens to share.
bool isControlChord(const QKeyEvent& event) {
    if (!event.modifiers().testFlag(Qt::ControlModifier))
        return false;
    const QString text = event.text();
    return text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 127;
}

// The character printed on a chord's key, as the owner hears it: a letter in the case Shift gives it.
QString chordText(const QKeyEvent& event) {
    const int key = event.key();
    if (key < 0x20 || key > 0x7e)
        return {};
    const QChar character(key);
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    return QString(character.isLetter() && !shift ? character.toLower() : character);
}

// The dispatcher's text for a key: the character it types, or the control code the rules name the
// caret, page and deletion keys by.
QString keyText(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Backspace:
        return QString(kBackspace);
    case Qt::Key_Delete:
        return QString(kDelete);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QString(kReturn);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QString(kTab);
    case Qt::Key_Escape:
        return QString(QChar(27));
    case Qt::Key_Left:
        return QString(QChar(28));
    case Qt::Key_Right:
        return QString(QChar(29));
    case Qt::Key_Up:
        return QString(QChar(30));
    case Qt::Key_Down:
        return QString(QChar(31));
    case Qt::Key_Home:
        return QString(QChar(1));
    case Qt::Key_End:
        return QString(QChar(4));
    case Qt::Key_PageUp:
        return QString(QChar(11));
    case Qt::Key_PageDown:
        return QString(QChar(12));
    default:
        return isControlChord(event) ? chordText(event) : event.text();
    }
}

// Tab with Alt, Ctrl or Meta is the window manager's (Alt+Tab switches programs, and reaches a program when
// a menu held the keyboard) or a command's, never an edit: only Tab and Shift+Tab are the editor's.
bool isTabChord(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) &&
           (event.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
}

bool isPrintable(const QString& text) {
    return !text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127;
}

// Keys whose handling belongs to the editor even when a window shortcut uses them.
bool isEditingKey(const QKeyEvent& event) {
    // A character typed without Ctrl, Alt or Meta is no binding of the commands below on any desktop, and
    // looking each of them up costs a search of the platform's whole table of bindings at every key.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (modifiers == Qt::NoModifier && isPrintable(event.text()))
        return true;
    if (isTabChord(event))
        return false;
    if (event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo) ||
        event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Copy) ||
        event.matches(QKeySequence::Paste) || event.matches(QKeySequence::SelectAll))
        return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

bool FormattedText::event(QEvent* e) {
    // Typing and moving keys stay with the editor; Cut, Copy, Paste, Undo, Redo and Select All go to
    // the window's actions, so that the menus see one road.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (isEditingKey(*key)) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

bool FormattedText::focusNextPrevChild(bool next) {
    // Tab is a character of the text, not a move to the next widget.
    return false;
}

void FormattedText::keyPressEvent(QKeyEvent* event) {
    keyState.press(*event);
    if (!doc || isModifierAlone(event->key()) || isTabChord(*event)) {
        event->ignore();
        return;
    }
    // A key the input method did not take acts on committed text, never on marked text it would leave stale.
    commitComposition();
    currentAction = KeyBindings::actionFor(*event);
    currentModifiers = event->modifiers();
    currentKeypadEnter = event->key() == Qt::Key_Enter && event->modifiers().testFlag(Qt::KeypadModifier);
    const QString text = keyText(*event);
    currentChord = isControlChord(*event) && text != event->text();
    const bool handled = callKeyDown(text);
    currentAction = {};
    currentModifiers = Qt::NoModifier;
    currentKeypadEnter = false;
    currentChord = false;
    event->setAccepted(handled);
}

void FormattedText::keyReleaseEvent(QKeyEvent* event) {
    keyState.release(*event);
    // A held key repeats; the selection it grew settles once it is let go.
    if (selectionOfferPending && !event->isAutoRepeat())
        offerSelection();
    QWidget::keyReleaseEvent(event);
}

bool FormattedText::isVirtualKeyDown(int virtualKey) const {
    return keyState.isVirtualKeyDown(virtualKey);
}

bool FormattedText::isCommandKeyPressed() const {
    return (keyState.modifiers() | QGuiApplication::queryKeyboardModifiers()).testFlag(Qt::ControlModifier);
}

bool FormattedText::isOptionKeyPressed() const {
    return (keyState.modifiers() | QGuiApplication::queryKeyboardModifiers()).testFlag(Qt::AltModifier);
}

bool FormattedText::isShiftKeyPressed() const {
    return currentAction.extend;
}

bool FormattedText::isWordKeyPressed() const {
    return currentAction.byWord;
}

bool FormattedText::isArrowKeyPressed() const {
    // The key being handled, not whatever else is held: a letter typed while an arrow is down is
    // typed.
    using KeyBindings::Key;
    const Key key = currentAction.key;
    return key == Key::Left || key == Key::Right || key == Key::Up || key == Key::Down;
}

bool FormattedText::filterKeys(const QString& key) const {
    const int code = key.isEmpty() ? 0 : key.at(0).unicode();
    if (code == 9 || code == 13)
        return false;
    if (code < 32)
        return true;
    if (code <= 127)
        return false;
    // A character above 127 is typed unless a function key, Clear or Help is held.
    static constexpr int kHeld[] = {96,  97,  98,  99,  100, 101, 103, 105, 106,
                                    107, 109, 111, 113, 118, 120, 122, 71,  114};
    for (const int virtualKey : kHeld)
        if (keyState.isVirtualKeyDown(virtualKey))
            return true;
    return false;
}

// ---- the frame of every input road ----

void FormattedText::clampCaret() {
    FTInsertionPoint* caret = doc->getInsertionPoint();
    FTParagraphServices* current = caret->getCurrentParagraph();
    FTParagraph* paragraph = current ? current->asParagraph() : nullptr;
    if (paragraph && paragraph->getLength() < doc->getInsertionOffset().offset)
        doc->setInsertionPoint(paragraph, paragraph->getLength(), false);
}

bool FormattedText::hasSelectedContent() const {
    if (!doc || !doc->isSelected())
        return false;
    if (doc->isInResizeMode())
        return true;
    FTInsertionOffset start;
    FTInsertionOffset end;
    doc->getSelectionRange(start, end);
    // A range that ends past its paragraph's end shows the paragraph mark selected, but its text
    // ends at the paragraph's end: held there, it may hold nothing.
    const auto held = [this](FTInsertionOffset& at) {
        if (const FTParagraph* paragraph = doc->getParagraph(at.paragraph))
            at.offset = std::min(at.offset, paragraph->getLength());
    };
    held(start);
    held(end);
    return start != end;
}

void FormattedText::dropEmptySelection() {
    if (doc && doc->isSelected() && !hasSelectedContent())
        doc->deselectAll();
}

bool FormattedText::beginInput() {
    setVisibleCursorState(false);
    const bool wasInhibited = setInhibitUpdates(true);
    clampCaret();
    return wasInhibited;
}

void FormattedText::endInput(bool wasInhibited) {
    doc->blinkCaret(true);
    setInhibitUpdates(wasInhibited);
    requestRedraw(true);
}

void FormattedText::typeText(const QString& text, const FTInsertionOffset& position) {
    undo->saveTyping(text, position);
    insertTyped(text);
}

void FormattedText::typeOverSelection(const QString& text) {
    if (!doc->isSelected()) {
        typeText(text, doc->getInsertionOffset());
        return;
    }
    FTInsertionOffset position;
    FTInsertionOffset end;
    doc->getSelectionRange(position, end);
    FTInsertionOffset start;
    getDeletedRange(start, end);
    undo->saveTypingOver(text, position, start, end);
    insertTyped(text);
}

void FormattedText::insertTyped(const QString& text) {
    doc->isTyping = true;
    doc->insertString(text, styleBinding.get());
    doc->isTyping = false;
    setStyleBinding(nullptr);
    callTextChanged();
}

// ---- the dispatcher ----

bool FormattedText::callKeyDown(const QString& key) {
    if (inMouseDownEvent || !doc)
        return true;
    const bool wasInhibited = beginInput();
    if (raiseKeyDown(key)) {
        endInput(wasInhibited);
        return true;
    }
    const int code = key.isEmpty() ? 0 : key.at(0).unicode();
    // Ctrl with a key that moves nothing and deletes nothing is a menu shortcut; Ctrl with Alt and a
    // character is the AltGr of some keyboards and types. Alt with a character is a menu's letter
    // or nothing, never text: this desktop's AltGr arrives without the Alt modifier.
    const bool control = currentModifiers.testFlag(Qt::ControlModifier);
    const bool alt = currentModifiers.testFlag(Qt::AltModifier);
    const bool altGr = control && alt && code >= 32 && !currentChord;
    const bool shortcut = control ? !altGr : alt && code >= 32;
    if (shortcut && currentAction.key == KeyBindings::Key::None && code != 8 && code != 127) {
        setInhibitUpdates(wasInhibited);
        return false;
    }
    if (mAutoComplete && code == 9) {
        // Completion edits the text: a read-only control takes none.
        if (!mReadOnly)
            handleAutoCompleteKey();
        endInput(wasInhibited);
        return true;
    }
    if (handleArrowKeys()) {
        callSelectionChangedEvent();
        endInput(wasInhibited);
        return true;
    }
    if (handlePageKeys(wasInhibited))
        return true;
    if (doc->isInResizeMode()) {
        const std::shared_ptr<FTPicture> picture = doc->getResizePicture();
        if (picture && picture->callKeyDown(key)) {
            endInput(wasInhibited);
            return true;
        }
        if (code != 127) {
            // Past the picture, so that Backspace deletes it; any other key then takes its place.
            if (const auto after = doc->getInsertionOffset() + 1)
                doc->setInsertionPoint(*after, false);
            if (code != 8) {
                handleDeleteKeys(QString(kBackspace));
                doc->setResizePicture();
            }
        }
    }
    if (handleDeleteKeys(key)) {
        endInput(wasInhibited);
        return true;
    }
    QString typed = key;
    if (currentKeypadEnter)
        typed = QString(kReturn);
    else if (filterKeys(key)) {
        endInput(wasInhibited);
        return true;
    }
    if (mReadOnly) {
        endInput(wasInhibited);
        return true;
    }
    // A new paragraph is composed at once, so that the lines after it stand right for the next key.
    if (typed == QString(kReturn))
        doc->compose();
    raiseKeyPress(typed);
    // The records hold what goes in, also when the owner replaced the key or took it away.
    if (!typed.isEmpty()) {
        dropEmptySelection();
        typeOverSelection(typed);
    }
    endInput(wasInhibited);
    return true;
}
