#pragma once

class QKeyEvent;

// What a key press means for the caret, the selection and the deletion keys on this desktop, read
// through Qt's standard key sequences (Ctrl+Left and Ctrl+Right by word, Home and End to the line's
// ends, Ctrl+Home and Ctrl+End to the document's, Shift to extend, Ctrl+Backspace and Ctrl+Delete by
// word) and Ctrl+Up and Ctrl+Down by paragraph. The editing control's rules are written for keys
// with a word modifier; this table says which press is which.
namespace KeyBindings {

enum class Key { None, Left, Right, Up, Down, Home, End, PageUp, PageDown, Backspace, Delete };

struct Action {
    Key key = Key::None;
    // Extends the selection (Shift).
    bool extend = false;
    // By word, by paragraph or to the document's ends, as the key has it.
    bool byWord = false;

    bool operator==(const Action&) const = default;
};

// None for every other key, a character key included.
Action actionFor(const QKeyEvent& event);

} // namespace KeyBindings
