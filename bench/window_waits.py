#!/usr/bin/env python3
"""What an author waits for in the whole program, beside its peer: how long a key takes to reach the screen
after a resize, what a resize, an Undo, another program's paste and a save cost, and how long each holds the
window (the longest time it answers nothing).

Each run starts a program on a private X server (Xvfb, with no window manager, so that a resize takes effect
at once, before a key sent after it) with a temporary home and the first start's preferences (tests/e2e/harness.py makes them), on one file: the program
(build/release/bin/quorvelauthor) or its peer (peer_window, a QPlainTextEdit window with comparable colouring
and a live count, in the same family and size). Once its window shows it is given the focus and left until
it is idle (a second that adds less than 10 ms of processor time, every thread's, from /proc); with `--size`
it is first moved to the screen's corner and given that size. A program that does not become idle ends the run
with exit status 1 and says why (see start_to_idle.wait_until_idle): within 600 s while it works, within 30 s
once it only idles above the mark, as it does on a machine loaded many times over. Then, by case:

- `resize-key`: the text is never scrolled and the caret stays at its top. The window is resized (40 pixels
  narrower, then back, in turn) and a key typed at once (XTest, the same request), and the window's first
  line is read from the X server every half millisecond until it shows the typed letter as it did when the
  letter was typed once without a resize: the time from the key to then, wall time.
- `resize`: the text is scrolled (Page Down three times) and left until idle, then the window is made 40
  pixels narrower: the processor time until the process is idle again; then back: its longest hold.
- `undo`: Ctrl+A, a letter, idle, then Ctrl+Z: the Undo's processor time until idle (with `--hold`, its
  longest hold instead).
- `paste`: Ctrl+A, Ctrl+C, idle, then another program (xclip) pastes the RTF (the peer: its text, whose first
  paste makes every flavour it offers): processor time from the paste's start until idle (with `--hold`, the
  longest hold).
- `save` (the program alone; the peer saves nothing): a letter, idle, then Ctrl+S: the processor time; then
  another letter and Ctrl+S: the longest hold.

Every resize is read back from the X server (the window's size), and the run fails unless it took effect.

The longest hold is read with the window manager's ping (_NET_WM_PING), which Qt answers from its event loop,
to the root window: the reader holds the root window's substructure redirect to get the answers, as a window
manager does, and so also carries out the resizes and mappings that other clients ask for meanwhile, as a
window manager does. A ping is sent to the window, and the next 20 ms after its answer comes back; the longest
time a ping waited for its answer, from the action until the process is idle, is the time the window answered
nothing (to within 20 ms). Processor time and hold are read in separate actions, as answering pings costs the
window a little.

The files: `--text release-notes` (the default) or `--text guides` joins the release notes or the contributor
guides (bench/data) to themselves up to `--megabytes`, as the benchmarks' real Markdown is made;
`--text mixed` writes mixed real Markdown with build/bench/bin/mixed_markdown, a new text at every run. The
sides take turns, round after round; medians at the end.

    bench/window_waits.py --case resize-key --megabytes 14 --rounds 3 --repeats 10
"""

import argparse
import ctypes
import ctypes.util
import os
import signal
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "bench"))
import harness  # noqa: E402
from copy_to_idle import mixed_markdown, until_idle  # noqa: E402
from start_to_idle import cpu_seconds, ends_if_never_idle, visible_window, wait_until_idle  # noqa: E402

DATA = ROOT / "bench" / "data"
TEXTS = {"release-notes": "node-20-changelog.md", "guides": "node-20-contributing.md"}

# ---- The X server, through Xlib and its test extension ----
xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
xlib.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint]
xlib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                              ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                              ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]
xlib.XConfigureWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_void_p]
xlib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XStringToKeysym.restype = ctypes.c_ulong
xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
xlib.XGetImage.restype = ctypes.c_void_p
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
xlib.XFree.argtypes = [ctypes.c_void_p]
xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

ALL_PLANES = ctypes.c_ulong(-1).value
Z_PIXMAP = 2
CLIENT_MESSAGE = 33
MAP_REQUEST = 20
CONFIGURE_REQUEST = 23
SUBSTRUCTURE_NOTIFY = 1 << 19
SUBSTRUCTURE_REDIRECT = 1 << 20


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class MapRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", ctypes.c_ulong), ("window", ctypes.c_ulong)]


class ConfigureRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("above", ctypes.c_ulong), ("detail", ctypes.c_int),
                ("value_mask", ctypes.c_ulong)]


class WindowChanges(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("sibling", ctypes.c_ulong), ("stack_mode", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessage), ("map", MapRequest),
                ("configure", ConfigureRequest), ("pad", ctypes.c_long * 24)]


class Display:
    def __init__(self, name):
        self.handle = xlib.XOpenDisplay(name.encode())
        if not self.handle:
            raise harness.Failure(f"cannot open the display {name}")
        self.root = xlib.XDefaultRootWindow(self.handle)

    def close(self):
        xlib.XCloseDisplay(self.handle)

    def atom(self, name):
        return xlib.XInternAtom(self.handle, name.encode(), 0)

    def keycode(self, name):
        return xlib.XKeysymToKeycode(self.handle, xlib.XStringToKeysym(name.encode()))

    def image(self, window, box):
        """The pixels of a box (x, y, width, height) of the window, as bytes."""
        x, y, width, height = box
        pointer = xlib.XGetImage(self.handle, window, x, y, width, height, ALL_PLANES, Z_PIXMAP)
        if not pointer:
            return None
        image = XImage.from_address(pointer)
        data = ctypes.string_at(image.data, image.bytes_per_line * image.height)
        xlib.XFree(image.data)
        xlib.XFree(pointer)
        return data

    def size(self, window):
        """The window's size as the X server holds it."""
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not xlib.XGetGeometry(self.handle, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                 ctypes.byref(width), ctypes.byref(height), ctypes.byref(border),
                                 ctypes.byref(depth)):
            raise harness.Failure(f"cannot read the geometry of the window {window}")
        return width.value, height.value

    def took(self, window, width, height):
        """Waits until the window has the size a resize asked for, and fails if it does not take it: a resize
        that went no further would leave what follows measuring a window that never changed."""
        deadline = time.monotonic() + 5
        while self.size(window) != (width, height):
            if time.monotonic() > deadline:
                raise harness.Failure(f"the window {window} is {self.size(window)}, not the {(width, height)} "
                                      "a resize asked for")
            time.sleep(0.0005)

    def resize_and_key(self, window, width, height, key):
        """Resizes the window and presses and releases a key at once, in one flush."""
        code = self.keycode(key)
        xlib.XResizeWindow(self.handle, window, width, height)
        xtst.XTestFakeKeyEvent(self.handle, code, 1, 0)
        xtst.XTestFakeKeyEvent(self.handle, code, 0, 0)
        xlib.XSync(self.handle, 0)

    def resize(self, window, width, height):
        xlib.XResizeWindow(self.handle, window, width, height)
        xlib.XSync(self.handle, 0)
        self.took(window, width, height)

    def place(self, window, width, height):
        """Moves the window to the screen's top left corner with that size, so that all of it is on the
        screen, where its pixels can be read."""
        xlib.XMoveResizeWindow(self.handle, window, 0, 0, width, height)
        xlib.XSync(self.handle, 0)


class HoldWatch:
    """Pings the window (_NET_WM_PING) from a connection of its own, one ping at a time, 20 ms after the last
    answer, and keeps the longest wait for an answer since it started."""

    def __init__(self, display_name, window):
        self.display = Display(display_name)
        self.window = int(window)
        self.protocols = self.display.atom("WM_PROTOCOLS")
        self.ping = self.display.atom("_NET_WM_PING")
        # Qt sends its answer to the root window for the window manager, which the server gives the client
        # holding the root's substructure redirect; with no window manager running, this connection takes
        # that place. It then receives every other client's resize and mapping of a window as a request, and
        # carries each out at once, as a window manager would: else a resize sent meanwhile would go no
        # further.
        xlib.XSelectInput(self.display.handle, self.display.root, SUBSTRUCTURE_NOTIFY | SUBSTRUCTURE_REDIRECT)
        self.longest = 0.0
        self.stopping = False
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def longest_hold(self):
        with self.lock:
            return self.longest

    def stop(self):
        self.stopping = True
        self.thread.join(timeout=600)
        self.display.close()

    def _send(self, number):
        event = XEvent()
        event.client.type = CLIENT_MESSAGE
        event.client.window = self.window
        event.client.message_type = self.protocols
        event.client.format = 32
        event.client.l[0] = self.ping
        event.client.l[1] = number
        event.client.l[2] = self.window
        xlib.XSendEvent(self.display.handle, self.window, 0, 0, ctypes.byref(event))
        xlib.XFlush(self.display.handle)

    def _answered(self, number):
        """Reads the events waiting: carries out the requests among them, and tells whether the answer to
        the ping `number` is there."""
        event = XEvent()
        answered = False
        while xlib.XPending(self.display.handle):
            xlib.XNextEvent(self.display.handle, ctypes.byref(event))
            if event.type == CONFIGURE_REQUEST:
                request = event.configure
                changes = WindowChanges(request.x, request.y, request.width, request.height,
                                        request.border_width, request.above, request.detail)
                xlib.XConfigureWindow(self.display.handle, request.window, request.value_mask & 0x7F,
                                      ctypes.byref(changes))
                xlib.XFlush(self.display.handle)
            elif event.type == MAP_REQUEST:
                xlib.XMapWindow(self.display.handle, event.map.window)
                xlib.XFlush(self.display.handle)
            elif (event.type == CLIENT_MESSAGE and event.client.l[0] == self.ping
                    and event.client.l[1] == number):
                answered = True
        return answered

    def _run(self):
        number = 0
        while not self.stopping:
            number += 1
            sent = time.monotonic()
            self._send(number)
            while not self.stopping and not self._answered(number):
                waited = time.monotonic() - sent
                with self.lock:
                    self.longest = max(self.longest, waited)
                time.sleep(0.0005)
            with self.lock:
                self.longest = max(self.longest, time.monotonic() - sent)
            # Requests go on being carried out until the next ping.
            pause = time.monotonic() + 0.020
            while not self.stopping and time.monotonic() < pause:
                self._answered(None)
                time.sleep(0.0005)


# ---- The texts ----
def joined(name, megabytes):
    once = (DATA / TEXTS[name]).read_bytes()
    size = int(megabytes * 1_000_000)
    text = once * (size // len(once) + 1)
    end = text.find(b"\n", max(size - 1, 0))
    return text[:end + 1] if end >= 0 else text


# ---- One run ----
class Run:
    def __init__(self, side, program, data, artifacts, label, size=None):
        self.side = side
        self.session = harness.Session(label, program, artifacts)
        self.session.write_prefs()
        self.document = self.session.document(f"{label}.md", data=data)
        self.log = open(Path(artifacts) / f"{label}.txt", "wb")
        self.process = subprocess.Popen([str(program), str(self.document)], cwd=self.session.root,
                                        env=self.session.env, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        self.display = None
        try:
            harness.wait_until(lambda: self.process.poll() is None and self.find_window(), 120,
                               f"the window of {self.document.name}")
            self.window = int(self.find_window())
            self.session.xdotool("windowfocus", "--sync", str(self.window), check=False)
            self.display = Display(self.session.env["DISPLAY"])
            if size:
                self.display.place(self.window, *size)
                harness.wait_until(lambda: self.geometry() == size, 10, f"the window to take the size {size}")
            self.idle()
        except BaseException:
            # The failure that ends the start is the news, not how the program then ended.
            try:
                self.close()
            except harness.Failure:
                pass
            raise

    def find_window(self):
        return visible_window(self.session, self.document.name)

    def idle(self):
        return until_idle(self.process.pid, limit=600, what=f"the {self.side}")

    def key(self, *keys):
        self.session.xdotool("key", "--window", str(self.window), *keys)

    def geometry(self):
        out = self.session.xdotool("getwindowgeometry", "--shell", str(self.window))
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def cost(self, action):
        """Processor time from the action until the process is idle again."""
        before = cpu_seconds(self.process.pid)
        action()
        middle = cpu_seconds(self.process.pid)
        return middle - before + self.idle()

    def hold(self, action):
        """The longest time the window answered nothing from the action until the process is idle again (its
        answers to the pings cost it a little: idle is less than 30 ms of processor time in a second here)."""
        watch = HoldWatch(self.session.env["DISPLAY"], self.window)
        try:
            action()
            wait_until_idle(self.process.pid, 600, mark=0.030, what=f"the {self.side}")
            return watch.longest_hold()
        finally:
            watch.stop()

    def close(self):
        if self.display:
            self.display.close()
        # A process that ended by itself is told apart from the one killed here, whose end is no news.
        ended = self.process.poll()
        if ended is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.log.close()
        self.session.close()
        if ended is not None:
            raise harness.Failure(f"{self.side} ended by itself during the run, with exit status {ended}")


def first_line_box(run):
    """Where a letter typed at the caret (at the text's top) shows: the rows and columns that change, less
    the caret's own place at their left (it blinks); and the pixels there with the letter typed."""
    width, height = run.geometry()
    whole = (0, 0, width, height)
    before = run.display.image(run.window, whole)
    run.key("x")
    run.idle()
    after = run.display.image(run.window, whole)
    run.key("BackSpace")
    run.idle()
    stride = len(before) // height
    rows = [y for y in range(height) if before[y * stride:(y + 1) * stride] != after[y * stride:(y + 1) * stride]]
    if not rows:
        raise harness.Failure(f"{run.side}: the typed letter changed nothing on the screen")
    pixel = stride // width
    top, bottom = rows[0], rows[-1]
    columns = [x for x in range(width)
               if any(before[y * stride + x * pixel:y * stride + (x + 1) * pixel]
                      != after[y * stride + x * pixel:y * stride + (x + 1) * pixel] for y in range(top, bottom + 1))]
    left = columns[0] + 30
    box = (left, top, min(90, width - left), bottom - top + 1)
    run.key("x")
    run.idle()
    typed = run.display.image(run.window, box)
    run.key("BackSpace")
    run.idle()
    return box, typed


def resize_key(run, repeats, hold):
    run.key("ctrl+Home")
    run.idle()
    box, typed = first_line_box(run)
    width, height = run.geometry()
    times = []
    for repeat in range(repeats):
        narrower = repeat % 2 == 0
        sent = time.monotonic()
        run.display.resize_and_key(run.window, width - 40 if narrower else width, height, "x")
        while run.display.image(run.window, box) != typed:
            if time.monotonic() - sent > 60:
                raise harness.Failure(f"{run.side}: the typed letter never showed")
            time.sleep(0.0005)
        times.append(time.monotonic() - sent)
        run.display.took(run.window, width - 40 if narrower else width, height)
        run.idle()
        run.key("BackSpace")
        run.idle()
    return {"key": times}


def resize_cost(run, repeats, hold):
    run.key("Next", "Next", "Next")
    run.idle()
    width, height = run.geometry()
    costs, holds = [], []
    for repeat in range(repeats):
        # Narrower and back: the processor time of the one, the longest hold of the other.
        costs.append(run.cost(lambda: run.display.resize(run.window, width - 40, height)))
        holds.append(run.hold(lambda: run.display.resize(run.window, width, height)))
    return {"cost": costs, "hold": holds}


def undo(run, repeats, hold):
    run.key("ctrl+a")
    run.idle()
    letter = run.cost(lambda: run.key("x"))
    if hold:
        return {"letter": [letter], "hold": [run.hold(lambda: run.key("ctrl+z"))]}
    return {"letter": [letter], "cost": [run.cost(lambda: run.key("ctrl+z"))]}


def paste(run, repeats, hold):
    run.key("ctrl+a")
    run.idle()
    run.key("ctrl+c")
    run.idle()
    target = "text/rtf" if run.side == "program" else "UTF8_STRING"
    got = []

    def pasted():
        got.append(subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-o"], env=run.session.env,
                                  capture_output=True, timeout=600).stdout)
    result = {"hold": [run.hold(pasted)]} if hold else {"cost": [run.cost(pasted)]}
    if not got or not got[0]:
        raise harness.Failure(f"{run.side}: the paste got nothing")
    return result


def save(run, repeats, hold):
    costs, holds = [], []
    for _ in range(repeats):
        run.key("ctrl+End", "x")
        run.idle()
        costs.append(run.cost(lambda: run.key("ctrl+s")))
        run.key("x")
        run.idle()
        holds.append(run.hold(lambda: run.key("ctrl+s")))
    return {"cost": costs, "hold": holds}


CASES = {"resize-key": resize_key, "resize": resize_cost, "undo": undo, "paste": paste, "save": save}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--case", choices=sorted(CASES), required=True)
    parser.add_argument("--build", default=str(ROOT / "build" / "release"))
    parser.add_argument("--peer", default=str(ROOT / "build" / "bench" / "bin" / "peer_window"))
    parser.add_argument("--mixed-markdown", default=str(ROOT / "build" / "bench" / "bin" / "mixed_markdown"))
    parser.add_argument("--text", choices=sorted(TEXTS) + ["mixed"], default="release-notes")
    parser.add_argument("--megabytes", type=float, nargs="+", default=[14])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--repeats", type=int, default=1, help="measurements in each run, where a case repeats")
    parser.add_argument("--artifacts", default=str(ROOT / "build" / "window-waits"))
    parser.add_argument("--sides", default="program,peer")
    parser.add_argument("--hold", action="store_true",
                        help="undo, paste: read the longest hold instead of the processor time (the pings the "
                             "hold is read with cost the window a little)")
    parser.add_argument("--size", help="the window's size, WIDTHxHEIGHT, set once it shows (else the first "
                                       "start's size)")
    options = parser.parse_args()
    artifacts = Path(options.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)
    programs = {"program": Path(options.build).resolve() / "bin" / "quorvelauthor",
                "peer": Path(options.peer).resolve()}
    sides = [side for side in options.sides.split(",") if options.case != "save" or side == "program"]
    measure = CASES[options.case]
    results = {}
    for megabytes in options.megabytes:
        for round_ in range(options.rounds):
            if options.text == "mixed":
                path = artifacts / f"mixed-{megabytes}-{round_}.md"
                mixed_markdown(options.mixed_markdown, path, megabytes)
                data = path.read_bytes()
            else:
                data = joined(options.text, megabytes)
            for side in sides:
                label = f"{options.case}-{side}-{megabytes}-{round_}"
                size = tuple(int(v) for v in options.size.split("x")) if options.size else None
                run = Run(side, programs[side], data, artifacts, label, size)
                try:
                    result = measure(run, options.repeats, options.hold)
                finally:
                    run.close()
                for key, values in result.items():
                    results.setdefault((side, megabytes, key), []).extend(values)
                with open("/proc/loadavg") as f:
                    load = f.read().split()[0]
                print(f"{label}: " + "; ".join(f"{key} " + ", ".join(f"{v * 1000:.1f}" for v in values) + " ms"
                                                for key, values in result.items()) + f" (load {load})", flush=True)
    for (side, megabytes, key), values in results.items():
        print(f"{side} {megabytes} MB {key}: median {statistics.median(values) * 1000:.1f} ms, "
              f"{min(values) * 1000:.1f} to {max(values) * 1000:.1f} ms ({len(values)})")


if __name__ == "__main__":
    ends_if_never_idle(main)
