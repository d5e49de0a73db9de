/*
 * Key events build up a set of held Qt keys, a separate flag for the keypad's Enter and the latest
 * modifiers; queries by virtual code are translated to a Qt key and looked up in that set. Answers
 * are only as current as the events passed in, so presses and releases must both arrive, or the
 * state be cleared.
 */
#include "platform/KeyState.h"

#include <QKeyEvent>

namespace {

// F1 to F16 by the virtual key codes of the rules, in order.
constexpr int kFunctionKeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106};

} // namespace

void KeyState::press(const QKeyEvent& event) {
    down.insert(event.key());
    if (event.key() == Qt::Key_Enter && event.modifiers().testFlag(Qt::KeypadModifier))
        keypadEnterDown = true;
    currentModifiers = event.modifiers();
}

void KeyState::release(const QKeyEvent& event) {
    // A repeated key sends releases between its presses while it stays down.
    if (event.isAutoRepeat())
        return;
    down.erase(event.key());
    // Cleared whatever the modifiers say, so the flag cannot outlast the key's entry in the set.
    if (event.key() == Qt::Key_Enter)
        keypadEnterDown = false;
    currentModifiers = event.modifiers();
}

void KeyState::clear() {
    down.clear();
    keypadEnterDown = false;
    currentModifiers = Qt::NoModifier;
}

bool KeyState::isVirtualKeyDown(int virtualKey) const {
    // Answered before the lookup, since the set holds Enter without its origin.
    if (virtualKey == VirtualKeypadEnter)
        return keypadEnterDown;
    const int key = qtKeyForVirtualKey(virtualKey);
    // An event may carry key 0; without this test it would answer for every unknown code.
    return key != 0 && isDown(key);
}

int KeyState::qtKeyForVirtualKey(int virtualKey) {
    switch (virtualKey) {
    case VirtualLeft:
        return Qt::Key_Left;
    case VirtualRight:
        return Qt::Key_Right;
    case VirtualDown:
        return Qt::Key_Down;
    case VirtualUp:
        return Qt::Key_Up;
    case VirtualHome:
        return Qt::Key_Home;
    case VirtualEnd:
        return Qt::Key_End;
    case VirtualPageUp:
        return Qt::Key_PageUp;
    case VirtualPageDown:
        return Qt::Key_PageDown;
    case VirtualKeypadEnter:
        return Qt::Key_Enter;
    case VirtualKeypadClear:
        return Qt::Key_Clear;
    case VirtualHelp:
        return Qt::Key_Help;
    default:
        break;
    }
    // The index is the offset from F1: code 99 stands at index 2 and gives F3. The bound must
    // match the table's length.
    for (int i = 0; i < 16; ++i)
        if (kFunctionKeys[i] == virtualKey)
            return Qt::Key_F1 + i;
    return 0;
}

bool isModifierAlone(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}
