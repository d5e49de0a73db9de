#pragma once

#include <QtGui/qwindowdefs.h>

#include <cstdint>

class QWindow;

// The program's window whose native window is `id`, if any.
QWindow* windowOfTheProgram(WId id);

// Gives the keyboard straight to `next` as `leaving`, a window of the program that has it, is about to go (a
// box answered, a document window closed). Left to the window system, the keyboard belongs to no window
// from the moment `leaving` goes until the window manager has chosen the next one, and a key typed on
// meanwhile (a key or two on a busy machine) reaches no program. `inputTime` is the X server's time of the
// author's key or click that made `leaving` go, 0 where none is known. Nothing happens where the program
// does not have the keyboard, or off X11.
void handKeyboardOver(const QWindow* leaving, QWindow* next, std::uint32_t inputTime);
