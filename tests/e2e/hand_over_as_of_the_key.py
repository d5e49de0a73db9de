#!/usr/bin/env python3
"""The keyboard the program hands on as a window closes or a box is answered goes as of the author's act that
did it (a key, a click on the window's close button), not as of the moment the program gets to it: another
program the author turns to right after that act gets the keyboard, even where its request reaches the X
server after the program's, as a window manager's does on a busy machine for a click on another program. No
window manager runs, so that the requests for the keyboard are the program's and the desktop's alone (the
harness plays the window manager where one takes part); the X server is held still from the author's act
until the other program has its own time, so that the program's request comes after it."""

import ctypes
import time

from harness import Failure, _ClientMessage, check, run, wait_until

PROPERTY_CHANGE_MASK = 1 << 22
PROPERTY_NOTIFY = 28
CLIENT_MESSAGE = 33
REVERT_TO_PARENT = 2


class _PropertyEvent(ctypes.Structure):
    # XPropertyEvent, padded to the size of an XEvent (24 longs).
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("atom", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("state", ctypes.c_int), ("pad", ctypes.c_long * 16)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class Desktop:
    """The rest of the desktop on the display: another program with a window of its own, which asks for the
    keyboard as a window manager does for a click on it, stamped with that click's time; and the author's
    acts, made while the X server is held still for everyone else."""

    def __init__(self, display_name):
        x11 = self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                            ctypes.c_ulong]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                        ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
        x11.XWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long, ctypes.c_void_p]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        for call in (x11.XGrabServer, x11.XUngrabServer, x11.XCloseDisplay):
            call.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        # A request the server finds wrong is reported, not the end of the harness.
        self.errors = []
        self._on_error = _ERROR_HANDLER(lambda display, error: self.errors.append(error) or 0)
        x11.XSetErrorHandler(self._on_error)
        self.display = x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise Failure(f"cannot open the display {display_name}")
        self.other = x11.XCreateSimpleWindow(self.display, x11.XDefaultRootWindow(self.display), 900, 600, 300,
                                             200, 0, 0, 0xFFFFFF)
        x11.XSelectInput(self.display, self.other, PROPERTY_CHANGE_MASK)
        x11.XMapWindow(self.display, self.other)
        x11.XSync(self.display, 0)
        self.stamp_atom = x11.XInternAtom(self.display, b"QUORVEL_OTHER_PROGRAM_TIME", 0)

    def _now(self):
        """The X server's present time, read from the change of a property of the other program's window."""
        self.x11.XChangeProperty(self.display, self.other, self.stamp_atom, 31, 8, 0, b"t", 1)
        event = _PropertyEvent()
        while True:
            self.x11.XWindowEvent(self.display, self.other, PROPERTY_CHANGE_MASK, ctypes.byref(event))
            if event.type == PROPERTY_NOTIFY and event.atom == self.stamp_atom:
                return event.time

    def _then_turn_to_the_other_program(self, act):
        """Makes the author's act while the X server is held still for every other client, and returns the
        time at which she turns to the other program right after it; the program answers the act only after
        that, well after, as a busy machine lets it."""
        self.x11.XGrabServer(self.display)
        try:
            act()
            turned = self._now()
            time.sleep(0.3)
        finally:
            self.x11.XUngrabServer(self.display)
            self.x11.XSync(self.display, 0)
        return turned

    def presses(self, *combination):
        """The author presses the keys of combination (X key names, held down together in order), then turns
        to the other program: the time of that turn."""
        codes = [self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
                 for name in combination]
        check(all(codes), f"the keyboard has no key for one of {combination}")

        def press():
            for code in codes:
                self.xtest.XTestFakeKeyEvent(self.display, code, 1, 0)
            for code in reversed(codes):
                self.xtest.XTestFakeKeyEvent(self.display, code, 0, 0)
        return self._then_turn_to_the_other_program(press)

    def clicks_close_button(self, window):
        """The author clicks the close button of the window's frame, then turns to the other program: the time
        of that turn. The window manager gives the window the keyboard at the press, as the one the author
        acts on, and asks the program to close it, stamped with the click."""
        def click():
            pressed = self._now()
            self.x11.XSetInputFocus(self.display, window, REVERT_TO_PARENT, pressed)
            event = _ClientMessage()
            event.type = CLIENT_MESSAGE
            event.window = window
            event.message_type = self.x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
            event.format = 32
            event.data[0] = self.x11.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
            event.data[1] = self._now()
            self.x11.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        return self._then_turn_to_the_other_program(click)

    def other_program_takes_keyboard(self, stamp):
        """The window manager gives the other program the keyboard for the author's click on it at stamp."""
        self.x11.XSetInputFocus(self.display, self.other, REVERT_TO_PARENT, stamp)
        self.x11.XSync(self.display, 0)
        check(not self.errors, "the X server found the desktop's requests wrong")

    def close(self):
        self.x11.XCloseDisplay(self.display)


def scenario(session):
    session.write_prefs()
    draft = session.document("draft.md", text="old")
    program, window = session.open_document(draft)
    desktop = Desktop(session.env["DISPLAY"])
    try:
        def handed_on(to, act, turn):
            wait_until(lambda: session.focused_window() == to, 10,
                       f"the keyboard to go on to window {to} as {act} (it is with {session.focused_window()})")
            desktop.other_program_takes_keyboard(turn)
            # Held a moment, as the author types on into it.
            time.sleep(0.5)
            focused = session.focused_window()
            check(focused == desktop.other,
                  f"after {act}, the keyboard stayed with window {focused}, not the other program's "
                  f"{desktop.other} that the author turned to right after: the program's hand-over was stamped "
                  f"later than the author's act")

        # A window closed by Ctrl+W: the keyboard goes on to the window then in front, as of the key.
        program.key("ctrl+n")
        untitled = program.wait_window("Untitled 1")
        program.focus(untitled)
        turn = desktop.presses("Control_L", "w")
        program.wait_gone(untitled)
        handed_on(window, "Ctrl+W closed a window", turn)

        # A window closed at a click on its close button: as of the click, which the program knows only from
        # the window manager's request, later than the press at which the window manager gave it the keyboard.
        program.focus(window)
        before = program.windows()
        program.key("ctrl+n")
        untitled = program.wait_new_window(before, what="a second untitled window")
        program.focus(untitled)
        turn = desktop.clicks_close_button(untitled)
        program.wait_gone(untitled)
        handed_on(window, "a click on its close button closed a window", turn)

        # A box answered by Escape: the keyboard goes back to its window, as of the key.
        program.focus(window)
        program.type("more ")
        program.key("ctrl+w")
        wait_until(lambda: session.focused_window() not in (None, window, desktop.other), 10,
                   "the close question to take the keyboard")
        box = session.focused_window()
        turn = desktop.presses("Escape")
        program.wait_gone(box)
        check(window in program.windows(), "Escape at the close question closed the window")
        handed_on(window, "Escape answered a box", turn)
    finally:
        desktop.close()

    # Don't Save closes the last window, and the program ends.
    program.focus(window)
    program.key("ctrl+w")
    wait_until(lambda: session.focused_window() not in (None, window), 10, "the close question to come")
    program.key("alt+d")
    program.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=120))
