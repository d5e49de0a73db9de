#pragma once

#include <qnamespace.h>

#include <set>

class QKeyEvent;

// Which keys are down now, as the key press and release events a widget receives tell it: the
// "is this key down" question of the editing control, by Qt key or by the other platform's virtual
// key code the control's rules are written in, and the modifiers of the latest key event. Fed by
// events, it is driven by QTest like a real keyboard.
class KeyState {
public:
    // Virtual key codes of the rules: arrows, Home, End, the page keys, keypad Enter, keypad Clear,
    // Help and the function keys F1 to F16.
    enum VirtualKey {
        VirtualLeft = 123,
        VirtualRight = 124,
        VirtualDown = 125,
        VirtualUp = 126,
        VirtualHome = 115,
        VirtualEnd = 119,
        VirtualPageUp = 116,
        VirtualPageDown = 121,
        VirtualKeypadEnter = 76,
        VirtualKeypadClear = 71,
        VirtualHelp = 114,
    };

    void press(const QKeyEvent& event);
    void release(const QKeyEvent& event);
    // Forgets every key, as when the focus goes: a release may then never arrive.
    void clear();

    bool isDown(int qtKey) const { return down.count(qtKey) != 0; }
    // The virtual key down now; keypad Enter only when it came from the keypad.
    bool isVirtualKeyDown(int virtualKey) const;
    Qt::KeyboardModifiers modifiers() const { return currentModifiers; }

    // The Qt key for a virtual key code; 0 for a code the rules do not use.
    static int qtKeyForVirtualKey(int virtualKey);

private:
    std::set<int> down;
    bool keypadEnterDown = false;
    Qt::KeyboardModifiers currentModifiers;
};

// A modifier or lock key pressed on its own types nothing, moves nothing and is no key for the owner: it only
// changes what the next key or click means.
bool isModifierAlone(int qtKey);
