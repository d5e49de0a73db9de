#include "platform/KeyBindings.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace KeyBindings {

namespace {

struct Binding {
    QKeySequence::StandardKey sequence;
    Action action;
};

constexpr Binding kBindings[] = {
    {QKeySequence::MoveToPreviousChar, {Key::Left, false, false}},
    {QKeySequence::MoveToNextChar, {Key::Right, false, false}},
    {QKeySequence::MoveToPreviousWord, {Key::Left, false, true}},
    {QKeySequence::MoveToNextWord, {Key::Right, false, true}},
    {QKeySequence::MoveToPreviousLine, {Key::Up, false, false}},
    {QKeySequence::MoveToNextLine, {Key::Down, false, false}},
    {QKeySequence::MoveToStartOfBlock, {Key::Up, false, true}},
    {QKeySequence::MoveToEndOfBlock, {Key::Down, false, true}},
    {QKeySequence::MoveToStartOfLine, {Key::Home, false, false}},
    {QKeySequence::MoveToEndOfLine, {Key::End, false, false}},
    {QKeySequence::MoveToStartOfDocument, {Key::Home, false, true}},
    {QKeySequence::MoveToEndOfDocument, {Key::End, false, true}},
    {QKeySequence::MoveToPreviousPage, {Key::PageUp, false, false}},
    {QKeySequence::MoveToNextPage, {Key::PageDown, false, false}},
    {QKeySequence::SelectPreviousChar, {Key::Left, true, false}},
    {QKeySequence::SelectNextChar, {Key::Right, true, false}},
    {QKeySequence::SelectPreviousWord, {Key::Left, true, true}},
    {QKeySequence::SelectNextWord, {Key::Right, true, true}},
    {QKeySequence::SelectPreviousLine, {Key::Up, true, false}},
    {QKeySequence::SelectNextLine, {Key::Down, true, false}},
    {QKeySequence::SelectStartOfBlock, {Key::Up, true, true}},
    {QKeySequence::SelectEndOfBlock, {Key::Down, true, true}},
    {QKeySequence::SelectStartOfLine, {Key::Home, true, false}},
    {QKeySequence::SelectEndOfLine, {Key::End, true, false}},
    {QKeySequence::SelectStartOfDocument, {Key::Home, true, true}},
    {QKeySequence::SelectEndOfDocument, {Key::End, true, true}},
    {QKeySequence::SelectPreviousPage, {Key::PageUp, true, false}},
    {QKeySequence::SelectNextPage, {Key::PageDown, true, false}},
    {QKeySequence::DeleteStartOfWord, {Key::Backspace, false, true}},
    {QKeySequence::DeleteEndOfWord, {Key::Delete, false, true}},
};

Key plainKey(int key) {
    switch (key) {
    case Qt::Key_Left:
        return Key::Left;
    case Qt::Key_Right:
        return Key::Right;
    case Qt::Key_Up:
        return Key::Up;
    case Qt::Key_Down:
        return Key::Down;
    case Qt::Key_Home:
        return Key::Home;
    case Qt::Key_End:
        return Key::End;
    case Qt::Key_PageUp:
        return Key::PageUp;
    case Qt::Key_PageDown:
        return Key::PageDown;
    case Qt::Key_Backspace:
        return Key::Backspace;
    case Qt::Key_Delete:
        return Key::Delete;
    default:
        return Key::None;
    }
}

} // namespace

Action actionFor(const QKeyEvent& event) {
    // A character typed without Ctrl, Alt or Meta is none of these bindings on any desktop (they are all
    // on keys that type nothing, or held with one of those), and every lookup searches the platform's whole
    // table of bindings: a typed letter would pay for thirty such searches.
    const QString typed = event.text();
    const bool commandHeld =
        (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    if (!commandHeld && !typed.isEmpty() && typed.at(0).unicode() >= 32 && typed.at(0).unicode() != 127)
        return {};
    for (const Binding& binding : kBindings)
        if (event.matches(binding.sequence))
            return binding.action;
    const Key key = plainKey(event.key());
    if (key == Key::None)
        return {};
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // Ctrl+Up and Ctrl+Down go by paragraph here, where the desktop binds nothing to them.
    const bool byWord = modifiers.testFlag(Qt::ControlModifier) && (key == Key::Up || key == Key::Down);
    // Shift with a deletion key deletes as the plain key does; elsewhere it extends.
    const bool extend = modifiers.testFlag(Qt::ShiftModifier) && key != Key::Backspace && key != Key::Delete;
    return {key, extend, byWord};
}

} // namespace KeyBindings
