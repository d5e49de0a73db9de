"""Runs the real program on a private X server and drives it as an author does.

Each scenario gets its own Xvfb display, a temporary HOME with its own XDG folders and preferences file, and
starts the built program on it. Keys, clicks and the clipboard go through the X server (xdotool, xclip), so
the program meets them exactly as it meets a person's: through its platform plugin, its input method and its
shortcut matching. Every wait is on a condition with a deadline; whatever happens, the program, its helper
processes and the X server are killed at the end, and a failure is reported with a screenshot and the
program's error output.
"""

import argparse
import base64
import contextlib
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
import leakcheck  # noqa: E402  (the test programs' leak check, beside the C++ test helpers)

TOOLS = ["Xvfb", "xdotool", "xclip", "xwininfo", "xprop", "import", "convert", "dbus-daemon", "openbox"]
SCREEN = "1280x900x24"


class Failure(Exception):
    """A check of a scenario that did not hold."""


class WholeStacksNeeded(Failure):
    """A run made with the fast unwinder leaked memory that a library function allocating for its caller made
    (functions: their names): only the whole stack of the allocation tells whether the program called it."""

    def __init__(self, message, functions):
        super().__init__(message)
        self.functions = functions


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(predicate, timeout, what, interval=0.05):
    """Polls predicate until it gives a true value, which is returned; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def _die_with_parent():
    # A harness killed by ctest's timeout must not leave an X server or the program behind.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class _ClientMessage(ctypes.Structure):
    # XClientMessageEvent, padded to the size of an XEvent (24 longs).
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def _ask_to_close(display_name, window):
    """Sends the window the request a window manager sends for its close button (WM_DELETE_WINDOW)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise Failure(f"cannot open the display {display_name}")
    try:
        event = _ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
            raise Failure(f"cannot send the close request to window {window}")
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


def _keysym(x11, token):
    """The X keysym of a key name (eacute, dead_acute) or of a single character."""
    if len(token) == 1:
        code = ord(token)
        # Latin-1 characters are their own keysyms; the others are the Unicode keysyms.
        return code if 0x20 <= code <= 0xFF else 0x1000000 | code
    return x11.XStringToKeysym(token.encode())


def _map_keysyms(display_name, tokens):
    """Gives every keysym of tokens that the keyboard map lacks a keycode of its own, for good.

    xdotool would otherwise map such a keysym onto a spare keycode for one key press and take it away
    again at once; a program that reads the new map only after it was taken away sees a key without a
    character, so typed accents went missing now and then."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise Failure(f"cannot open the display {display_name}")
    try:
        missing = []
        for token in tokens:
            symbol = _keysym(x11, token)
            if symbol and not x11.XKeysymToKeycode(display, symbol) and symbol not in missing:
                missing.append(symbol)
        if not missing:
            return
        low, high = ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
        per = ctypes.c_int()
        count = high.value - low.value + 1
        table = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
        free = [low.value + k for k in range(count)
                if all(table[k * per.value + i] == 0 for i in range(per.value))]
        x11.XFree(table)
        if len(free) < len(missing):
            raise Failure("the keyboard map has no spare keys left")
        for keycode, symbol in zip(free, missing):
            symbols = (ctypes.c_ulong * 1)(symbol)
            x11.XChangeKeyboardMapping(display, keycode, 1, symbols, 1)
        x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)


def _crop_args(crop):
    if not crop:
        return []
    x, y, w, h = crop
    return ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]


class Image:
    """Facts about a screenshot or a part of it (crop: x, y, width, height), from ImageMagick."""

    def __init__(self, path, crop=None):
        self.path = path
        args = ["convert", str(path), *_crop_args(crop)]
        out = subprocess.run(args + ["-format", "%[fx:standard_deviation] %k", "info:"], check=True,
                             capture_output=True, text=True, timeout=30).stdout.split()
        self.deviation, self.colours = float(out[0]), int(out[1])
        # The share of clearly coloured pixels (HSB saturation above one half): grey, black and white text
        # and backgrounds have none.
        saturated = subprocess.run(args + ["-colorspace", "HSB", "-channel", "G", "-separate", "+channel",
                                           "-threshold", "50%", "-format", "%[fx:mean]", "info:"],
                                   check=True, capture_output=True, text=True, timeout=30).stdout
        self.saturation = float(saturated)

    def blank(self):
        """Nothing drawn: one or two colours, or hardly any change of brightness."""
        return self.colours <= 2 or self.deviation < 0.005


def row_bands(path, crop=None, ink=0.03):
    """The bands of rows that hold something drawn on the background (lines of text), top to bottom, as
    (top, height) in pixels of the crop. A row holds ink when its mean brightness lies below the
    background's (the brightest row's) by more than ink."""
    out = subprocess.run(["convert", str(path), *_crop_args(crop), "-colorspace", "Gray", "-scale", "1x!",
                          "-depth", "16", "txt:-"], check=True, capture_output=True, text=True,
                         timeout=30).stdout
    values = [int(m.group(2)) / 65535 for m in re.finditer(r"^0,(\d+): \((\d+)", out, re.M)]
    if not values:
        return []
    background = max(values)
    bands, top = [], None
    for row, value in enumerate(values + [background]):
        if value < background - ink:
            top = row if top is None else top
        elif top is not None:
            bands.append((top, row - top))
            top = None
    return bands


def _start_reporting(args, env, log, what):
    """Starts a helper (in a process group of its own, killed with the harness) that writes one line on the
    file descriptor named in its arguments as "{fd}"; returns the process and that line."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen([a.replace("{fd}", str(write_end)) for a in args], pass_fds=(write_end,),
                               env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=open(log, "wb"), start_new_session=True, preexec_fn=_die_with_parent)
    os.close(write_end)
    os.set_blocking(read_end, False)
    line = b""
    deadline = time.monotonic() + 30
    try:
        while not line.endswith(b"\n"):
            if process.poll() is not None or time.monotonic() > deadline:
                raise Failure(f"{what} did not start")
            try:
                chunk = os.read(read_end, 256)
            except BlockingIOError:
                time.sleep(0.05)
                continue
            if not chunk:
                raise Failure(f"{what} closed its pipe without a word")
            line += chunk
    finally:
        os.close(read_end)
    return process, line.decode().strip()


def sanitized(env, whole_stacks=False):
    """env with the sanitizer options of the program's runs, whose output check_sanitizers judges; with
    whole_stacks, every allocation is unwound with the full unwinder."""
    env = dict(env)
    repository = Path(__file__).resolve().parents[2]
    # The test script's sanitizer options, with one exception: the browser engine's library (the preview)
    # frees some objects with a sized delete that does not match the size they were made with, which
    # AddressSanitizer reports inside that library. Every other check stays on.
    asan = env.get("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0")
    env["ASAN_OPTIONS"] = f"{asan}:new_delete_type_mismatch=0" if asan else "new_delete_type_mismatch=0"
    env.setdefault("LSAN_OPTIONS",
                   f"suppressions={repository / 'scripts' / 'lsan.supp'}:print_suppressions=0")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    return leakcheck.sanitizer_options(env, whole_stacks)


class Program:
    """One run of the program on the session's display."""

    def __init__(self, session, args, label, user=None, env=None, reader=None):
        self.session = session
        self.label = label
        self.stderr_path = session.artifacts / f"{session.name}-{label}.stderr.txt"
        self.stderr_file = open(self.stderr_path, "wb")
        env = env or session.env
        program = session.program
        as_user = {}
        if user is not None:
            # Another user's run (the harness runs as root) is that user's alone: her uid and group, no
            # others, and a copy of the program that she can reach.
            as_user = {"user": user, "group": user, "extra_groups": []}
            program, env = session.program_for_others(env)
        self.program = program
        self.whole_stacks = leakcheck.whole_stacks(env)
        # A reader of the program's output (as `program 2>&1 | tee log` starts one) holds the pipe's only read
        # end, so that the program's writes fail once it has gone; it passes what it reads on to the log.
        self.reader = None
        output = self.stderr_file
        if reader:
            self.reader = subprocess.Popen(reader, cwd=session.root, stdin=subprocess.PIPE,
                                           stdout=self.stderr_file, stderr=subprocess.STDOUT,
                                           start_new_session=True, preexec_fn=_die_with_parent)
            output = self.reader.stdin
        self.process = subprocess.Popen([str(program)] + [str(a) for a in args],
                                        cwd=session.root, env=env, stdin=subprocess.DEVNULL,
                                        stdout=output, stderr=subprocess.STDOUT,
                                        start_new_session=True, preexec_fn=_die_with_parent, **as_user)
        if self.reader:
            self.reader.stdin.close()
        self.exit_code = None

    def running(self):
        return self.process.poll() is None

    def error_output(self):
        self.stderr_file.flush()
        return self.stderr_path.read_text(errors="replace")

    def _alive(self):
        if not self.running():
            raise Failure(f"the program ({self.label}) ended unexpectedly with exit code "
                          f"{self.process.returncode}")

    # ---- Windows ----
    def windows(self, title=None):
        """The visible top-level windows, optionally only those with exactly that title. The display is the
        session's own, so its windows are the program's (menus and dialogs carry no process id)."""
        return self.session.windows(title)

    def wait_window(self, title, timeout=60):
        """Waits until a window with that title is visible and returns its id."""
        def found():
            self._alive()
            wins = self.windows(title)
            return wins[0] if wins else None
        return wait_until(found, timeout, f'the window "{title}"')

    def wait_start(self, *titles, timeout=60):
        """Waits until the start has opened the windows with these titles and left the last one in front
        with the keyboard, where the keys typed during the start go; returns their ids, in that order."""
        found = [self.wait_window(title, timeout) for title in titles]
        wait_until(lambda: self.session.focused_window() == found[-1], 30, f'the start to end at "{titles[-1]}"')
        return found

    def wait_gone(self, window, timeout=20):
        """Waits until the window with that id no longer shows."""
        wait_until(lambda: window not in self.windows(), timeout, f"window {window} to close")

    def title(self, window):
        return self.session.xdotool("getwindowname", str(window)).strip()

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        out = self.session.xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def focus(self, window):
        """Gives the window the keyboard focus and waits until it has it. Without a window manager the
        window is raised and focused directly; a window manager is asked to activate it."""
        self._alive()
        if self.session.window_manager:
            self.session.xdotool("windowactivate", str(window), check=False)
        else:
            self.session.xdotool("windowraise", str(window), check=False)
            self.session.xdotool("windowfocus", str(window), check=False)
        wait_until(lambda: self.session.focused_window() == window, 10, f"the focus on window {window}")
        # Qt activates the window when the focus-in event arrives; a round trip lets it be handled.
        time.sleep(0.2)

    def ask_to_close(self, window):
        """Closes the window as its title bar's close button does."""
        self._alive()
        _ask_to_close(self.session.env["DISPLAY"], window)

    def wait_new_window(self, before, timeout=20, what="a new window"):
        """Waits until a window that is not in before shows, and returns it."""
        def new():
            self._alive()
            fresh = [w for w in self.windows() if w not in before]
            return fresh[0] if fresh else None
        return wait_until(new, timeout, what)

    # ---- Input ----
    def key(self, *keys):
        """Presses key combinations (xdotool names: ctrl+s, Return, shift+Left ...)."""
        self._alive()
        _map_keysyms(self.session.env["DISPLAY"], [part for combo in keys for part in combo.split("+")])
        self.session.xdotool("key", "--delay", "60", *keys)

    def type(self, text):
        """Types text key by key; characters missing from the layout get keys of their own first."""
        self._alive()
        _map_keysyms(self.session.env["DISPLAY"], [c for c in text if ord(c) > 0x7E])
        self.session.xdotool("type", "--delay", "60", "--", text)

    def key_and_type(self, key, text):
        """Presses a key combination and types text right after it, in one go, as a typist answers a box and
        goes on: no pause between them but the usual one between keys."""
        self._alive()
        _map_keysyms(self.session.env["DISPLAY"], key.split("+") + [c for c in text if ord(c) > 0x7E])
        self.session.xdotool("key", "--delay", "60", key, "type", "--delay", "60", "--", text)

    @contextlib.contextmanager
    def held_up(self, holds):
        """Holds the program up while the body runs, as a busy machine leaves it without the processor for a
        moment: stopped at each (start, length) of holds, in seconds from the body's start. What the author
        types meanwhile waits at the X server and reaches the program in one go, as the keys reach a program
        that has been waiting for its turn."""
        pid = self.process.pid

        def signal_it(number):
            try:
                os.kill(pid, number)
            except ProcessLookupError:
                pass

        def hold():
            began = time.monotonic()
            for start, length in holds:
                time.sleep(max(0.0, began + start - time.monotonic()))
                signal_it(signal.SIGSTOP)
                try:
                    time.sleep(length)
                finally:
                    signal_it(signal.SIGCONT)

        holding = threading.Thread(target=hold, daemon=True)
        holding.start()
        try:
            yield
        finally:
            holding.join()
            signal_it(signal.SIGCONT)

    def menu(self, mnemonic, *item_keys):
        """Opens a menu of the front window's bar by its mnemonic (Alt+letter), waits until it shows, and
        chooses in it with item_keys (an item's mnemonic letter, or arrows and Return)."""
        before = set(self.windows())
        self.key(f"alt+{mnemonic}")
        wait_until(lambda: set(self.windows()) - before, 10, f"the menu of Alt+{mnemonic} to open")
        if item_keys:
            self.key(*item_keys)

    def click(self, window, x, y, button=1, repeat=1):
        """Clicks at a point relative to the window's top left corner."""
        self._alive()
        self.session.xdotool("mousemove", "--window", str(window), str(x), str(y))
        self.session.xdotool("click", "--repeat", str(repeat), "--delay", "80", str(button))

    # ---- Ending ----
    def wait_exit(self, timeout=30):
        try:
            self.exit_code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program ({self.label}) did not end within {timeout} s") from None
        return self.exit_code

    def check_clean_exit(self, timeout=30):
        """Waits for the program to end and checks that it ended well: exit code 0, no sanitizer error and no
        leak that its own code made (the leak check of the test programs judges them)."""
        code = self.wait_exit(timeout)
        self.check_sanitizers()
        check(code == 0, f"the program ({self.label}) ended with exit code {code}")

    def check_sanitizers(self):
        """Checks the output of the run that ended: no sanitizer error, and no leak its own code made."""
        output = self.error_output()
        faults, _ = leakcheck.judge(output, [self.program], self.whole_stacks)
        handed = leakcheck.handed_over(output, [self.program])
        self.session.handed_over |= handed
        said = f"the program ({self.label}) reported: " + "\n".join(faults)
        if handed and not self.whole_stacks:
            raise WholeStacksNeeded(said, handed)
        check(not faults, said)

    def kill(self, sig=signal.SIGKILL):
        for process in (self.process, self.reader):
            if process and process.poll() is None:
                try:
                    os.killpg(process.pid, sig)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    pass
        self.stderr_file.close()


class Session:
    """A private X server, a temporary home with its own preferences, and the program runs on them."""

    def __init__(self, name, program, artifacts, accessibility=False, window_manager=False,
                 whole_stacks=False):
        self.name = name
        self.program = Path(program).resolve()
        self.artifacts = Path(artifacts)
        self.artifacts.mkdir(parents=True, exist_ok=True)
        self.root = Path(tempfile.mkdtemp(prefix=f"quorvel-e2e-{name}-"))
        self.home = self.root / "home"
        self.config = self.root / "config"
        self.data = self.root / "data"
        self.documents = self.root / "documents"
        runtime = self.root / "runtime"
        for folder in (self.home, self.config, self.data, self.root / "cache", runtime, self.documents):
            folder.mkdir()
        runtime.chmod(0o700)
        self.runs = []
        self.helpers = []
        # The functions that allocate for their caller in whose memory the runs' leaks lie.
        self.handed_over = set()
        self.copy = None
        self.xvfb = None
        self.window_manager = None

        env = dict(os.environ)
        for variable in ("QT_QPA_PLATFORM", "LC_ALL", "LANGUAGE", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP",
                         "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION", "WAYLAND_DISPLAY",
                         "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"):
            env.pop(variable, None)
        env.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_DATA_HOME": str(self.data),
            "XDG_CACHE_HOME": str(self.root / "cache"),
            "XDG_RUNTIME_DIR": str(runtime),
            "TMPDIR": str(self.root),
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
            # Composed characters (a dead key, then a letter) reach the editor as input method events.
            "QT_IM_MODULE": "compose",
            # The virtual screen has no GPU: the preview's scene graph draws in software, with or without a
            # graphics driver on the machine. The scenarios about the OpenGL road take this away.
            "QT_QUICK_BACKEND": "software",
        })
        env.setdefault("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu")
        # No session bus but the session's own (see _start_accessibility): neither the developer's, nor one that
        # D-Bus would start for the display (dbus-launch), which records itself in the home and outlives the
        # run.
        env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        self.env = sanitized(env, whole_stacks)
        self.bus = None
        self._start_display()
        if window_manager:
            self._start_window_manager()
        if accessibility:
            self._start_accessibility()

    def program_for_others(self, env):
        """The program as another user may run it, and env for that run. The built program lies in the build
        tree, which a clone in a folder that only its owner may enter (root's home, any folder mktemp -d
        makes) keeps from every other user. So such a run starts a copy in a folder made for the session that
        everyone may enter: the program beside its shipped files, as it looks for them ("../Resources" from
        its own folder), and the sanitizers' suppression files that env names, which env then names there."""
        if self.copy is None:
            self.copy = Path(tempfile.mkdtemp(prefix=f"quorvel-e2e-{self.name}-program-"))
            self.copy.chmod(0o755)
            (self.copy / "bin").mkdir(mode=0o755)
            shutil.copy2(self.program, self.copy / "bin" / self.program.name)
            resources = self.program.parent.parent / "Resources"
            if resources.is_dir():
                shutil.copytree(resources, self.copy / "Resources", symlinks=False)
            for path in self.copy.rglob("*"):
                path.chmod(0o755 if path.is_dir() or path.parent.name == "bin" else 0o644)
        env = dict(env)
        for variable in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            options = []
            for option in filter(None, env.get(variable, "").split(":")):
                key, _, value = option.partition("=")
                if key == "suppressions" and value:
                    kept = self.copy / f"{variable.split('_')[0].lower()}.supp"
                    shutil.copyfile(value, kept)
                    kept.chmod(0o644)
                    option = f"suppressions={kept}"
                options.append(option)
            if variable in env:
                env[variable] = ":".join(options)
        return self.copy / "bin" / self.program.name, env

    # ---- Paths the program uses ----
    @property
    def prefs_file(self):
        return self.config / "quorvelauthorprefs.xml"

    @property
    def support_folder(self):
        return self.data / "Vezuvi Folder"

    @property
    def backups_folder(self):
        return self.support_folder / "Backups"

    def backups(self):
        """The backup copies (a blank, "001." and 20 letters), without the notes and locks beside them."""
        folder = self.backups_folder
        if not folder.is_dir():
            return []
        return sorted(p for p in folder.iterdir() if p.is_file() and re.fullmatch(r" 001\.[a-z]{20}", p.name))

    def backup_files(self):
        """Every file of the backups folder: copies, their notes and their locks."""
        folder = self.backups_folder
        return sorted(p.name for p in folder.iterdir()) if folder.is_dir() else []

    def document(self, name, text=None, data=None):
        """A file in the session's documents folder, written with text (UTF-8) or bytes when given."""
        path = self.documents / name
        if text is not None:
            path.write_bytes(text.encode("utf-8"))
        elif data is not None:
            path.write_bytes(data)
        return path

    def write_prefs(self, **values):
        """Writes the preferences file: the first start's defaults, no update check (no network in tests),
        and the values given (bool, int, str, or a list of file paths for the stored file lists)."""
        prefs = {"showinvisibles": True, "textfont": "Monaco", "textsize": 14,
                 "livewordcount": True, "checkforupdatesonlaunch": False, "openblankdocumentonlaunch": True,
                 "usecolorsyntaxing": True}
        prefs.update(values)
        lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<dictionary>"]
        for key, value in prefs.items():
            lines.append(f"  <key>{key}</key>")
            if isinstance(value, bool):
                lines.append(f"  <boolean>{'true' if value else 'false'}</boolean>")
            elif isinstance(value, int):
                lines.append(f"  <integer>{value}</integer>")
            elif isinstance(value, (list, tuple)):
                lines.append("  <array>")
                for item in value:
                    encoded = base64.b64encode(str(item).encode("utf-8")).decode("ascii")
                    lines.append(f"    <string>{encoded}</string>")
                lines.append("  </array>")
            else:
                lines.append(f"  <string>{value}</string>")
        lines.append("</dictionary>")
        self.prefs_file.write_text("\n".join(lines) + "\n", encoding="utf-8")

    def stored_file_list(self, key):
        """The file paths stored under key ("openfilelist", "recentfiles") in the preferences file."""
        text = self.prefs_file.read_text(encoding="utf-8")
        m = re.search(rf"<key>{key}</key>\s*<array>(.*?)</array>", text, re.S)
        if not m:
            return None
        # Long values are wrapped over lines.
        return [base64.b64decode(re.sub(r"\s", "", s)).decode("utf-8")
                for s in re.findall(r"<string>(.*?)</string>", m.group(1), re.S)]

    # ---- X server and tools ----
    def _start_display(self):
        self.xvfb, number = _start_reporting(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", SCREEN, "-nolisten", "tcp", "-noreset"], self.env,
            self.artifacts / f"{self.name}-xvfb.txt", "the X server")
        self.env["DISPLAY"] = f":{number}"

    def _start_window_manager(self):
        """Openbox on the display, as a desktop has a window manager that places, frames and stacks windows;
        ready once it announces itself on the root window."""
        self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL,
                                               stderr=open(self.artifacts / f"{self.name}-openbox.txt", "wb"),
                                               start_new_session=True, preexec_fn=_die_with_parent)

        def announced():
            if self.window_manager.poll() is not None:
                raise Failure("the window manager ended at its start")
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                 capture_output=True, text=True, timeout=10).stdout
            return "window id" in out
        wait_until(announced, 30, "the window manager to start")

    def windows(self, title=None):
        """The program's visible top-level windows (menus and dialogs included), optionally only those with
        exactly that title. Without a window manager they are the children of the root window, with one they
        lie in its frames; they are found by the program's class name, as Qt does not give every window a
        plain name."""
        depth = "3" if self.window_manager else "1"
        out = self.xdotool("search", "--all", "--maxdepth", depth, "--onlyvisible", "--classname",
                           "^quorvelauthor$", check=False)
        found = [int(w) for w in out.split()]
        if title is None:
            return found
        return [w for w in found if self.xdotool("getwindowname", str(w), check=False).strip() == title]

    def stacking(self):
        """The ids of the top-level windows, topmost first: the root window's children, or with a window
        manager the windows it manages, in the order it stacks them."""
        if self.window_manager:
            out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], env=self.env,
                                 capture_output=True, text=True, timeout=10, check=True).stdout
            return [int(m, 16) for m in reversed(re.findall(r"0x[0-9a-f]+", out))]
        out = subprocess.run(["xwininfo", "-root", "-children"], env=self.env, capture_output=True, text=True,
                             timeout=10, check=True).stdout
        return [int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M)]

    def focused_window(self):
        out = self.xdotool("getwindowfocus", check=False).strip()
        return int(out) if out.isdigit() else None

    def _start_accessibility(self):
        """A private session bus on which the program publishes its widgets (the accessibility bridge that
        screen readers use): the scenarios read the texts of message boxes and find their buttons there."""
        self.bus, address = _start_reporting(["dbus-daemon", "--session", "--nofork", "--print-address={fd}"],
                                             self.env, self.artifacts / f"{self.name}-bus.txt", "the session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # The reading side lives in this process: it finds the bus and the display through the environment.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["DISPLAY"] = self.env["DISPLAY"]
        import pyatspi
        from gi.repository import GLib
        self.atspi = pyatspi
        # What the bus raises for an object that went away while it was asked about.
        self.atspi_gone = GLib.Error
        # Starting the accessibility registry before the program lets the program register with it at once.
        pyatspi.Registry.getDesktop(0)

    def accessible_windows(self):
        """The top-level accessible objects (windows, dialogs, message boxes) of the programs on the bus."""
        desktop = self.atspi.Registry.getDesktop(0)
        found = []
        for a in range(desktop.childCount):
            application = desktop.getChildAtIndex(a)
            if application is None:
                continue
            for w in range(application.childCount):
                window = application.getChildAtIndex(w)
                if window is not None:
                    found.append(window)
        return found

    def accessible_descendants(self, node):
        result = []
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                result.append(child)
                result.extend(self.accessible_descendants(child))
        return result

    def accessible_window(self, predicate, timeout=30, what="a window"):
        """Waits for a showing top-level accessible object for which predicate holds and returns it."""
        def shown():
            for window in self.accessible_windows():
                if window.getState().contains(self.atspi.STATE_SHOWING) and predicate(window):
                    return window
            return None
        return wait_until(shown, timeout, what, interval=0.2)

    def accessible_named(self, node, role, name):
        for part in self.accessible_descendants(node):
            if part.getRoleName() == role and part.name == name:
                return part
        raise Failure(f'no {role} "{name}" in "{node.name}"')

    def message_boxes(self):
        """The message boxes showing, each as its texts and its buttons (name -> accessible)."""
        boxes = []
        for window in self.accessible_windows():
            try:
                if window.getRoleName() != "alert" or not window.getState().contains(self.atspi.STATE_SHOWING):
                    continue
                parts = self.accessible_descendants(window)
                texts = [p.name for p in parts if p.getRoleName() == "label" and p.name]
                buttons = {p.name: p for p in parts if p.getRoleName() == "push button"}
            except self.atspi_gone:
                # A box that closed while it was being looked at is no longer showing.
                continue
            boxes.append((texts, buttons))
        return boxes

    def message_box(self, timeout=30):
        """Waits for a message box and returns its texts and its buttons (name -> accessible)."""
        return wait_until(lambda: (self.message_boxes() or [None])[0], timeout, "a message box", interval=0.2)

    def click_accessible(self, node):
        """Clicks the middle of a widget found on the accessibility bus, with the real mouse."""
        box = node.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        check(box.width > 0 and box.height > 0, f'the widget "{node.name}" has no place on the screen')
        self.xdotool("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2))
        self.xdotool("click", "1")

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def offer_clipboard(self, text, target="UTF8_STRING"):
        """Another X client (xclip) takes the clipboard with text and serves it until the session ends."""
        helper = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i"],
                                  env=self.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, start_new_session=True,
                                  preexec_fn=_die_with_parent)
        helper.stdin.write(text.encode("utf-8"))
        helper.stdin.close()
        self.helpers.append(helper)
        wait_until(lambda: self.clipboard() == text, 10, "the clipboard to hold the offered text")

    def clipboard(self, target="UTF8_STRING"):
        """What the clipboard's owner gives for target, as text; None when nothing is offered."""
        result = subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-o"], env=self.env,
                                capture_output=True, timeout=10)
        return result.stdout.decode("utf-8", errors="replace") if result.returncode == 0 else None

    def clipboard_targets(self):
        return (self.clipboard("TARGETS") or "").split()

    def screenshot(self, label, window=None):
        """Writes a PNG of a window (or the whole screen) to the artefacts folder and returns its path. The
        screen is taken whole and cut to the window, as the window is on top here."""
        path = self.artifacts / f"{self.name}-{label}.png"
        crop = []
        if window:
            out = self.xdotool("getwindowgeometry", "--shell", str(window))
            values = dict(line.split("=", 1) for line in out.split() if "=" in line)
            crop = ["-crop", f"{values['WIDTH']}x{values['HEIGHT']}+{values['X']}+{values['Y']}", "+repage"]
        subprocess.run(["import", "-silent", "-window", "root", *crop, str(path)], env=self.env, check=True,
                       capture_output=True, timeout=30)
        return path

    def differing_pixels(self, first, second, crop=None):
        """How many pixels of two screenshots differ clearly (more than 10% in some channel)."""
        out = subprocess.run(["convert", str(first), str(second), *_crop_args(crop), "-compose", "difference",
                              "-composite", "-threshold", "10%", "-separate", "-evaluate-sequence", "max",
                              "-format", "%[fx:mean*w*h]", "info:"], check=True, capture_output=True,
                             text=True, timeout=30).stdout
        return float(out)

    # ---- Program runs ----
    def start(self, *files, label=None, user=None, env=None, reader=None):
        """Starts the program on files; as another user (a uid) when given, with env instead of the
        session's environment when given, and its output into a pipe that the command reader reads when
        given."""
        run = Program(self, files, label or f"run{len(self.runs) + 1}", user, env, reader)
        self.runs.append(run)
        return run

    def open_document(self, path, timeout=60):
        """Starts the program on one file and gives its window the focus; returns the run and the window."""
        program = self.start(path)
        window = program.wait_window(Path(path).name, timeout)
        program.focus(window)
        return program, window

    def close(self):
        for run in self.runs:
            run.kill()
        for helper in self.helpers:
            if helper.poll() is None:
                helper.kill()
                helper.wait()
        if self.window_manager and self.window_manager.poll() is None:
            os.killpg(self.window_manager.pid, signal.SIGKILL)
            self.window_manager.wait()
        if self.bus and self.bus.poll() is None:
            # The accessibility bus and registry it started run in its process group.
            os.killpg(self.bus.pid, signal.SIGKILL)
            self.bus.wait()
        if self.xvfb and self.xvfb.poll() is None:
            os.killpg(self.xvfb.pid, signal.SIGKILL)
            self.xvfb.wait()
        shutil.rmtree(self.root, ignore_errors=True)
        if self.copy:
            shutil.rmtree(self.copy, ignore_errors=True)


def read_bytes_when(path, predicate, timeout, what):
    """Waits until the file exists and its bytes satisfy predicate; returns them. A timeout names what the
    file held last."""
    last = [None]

    def ready():
        try:
            last[0] = Path(path).read_bytes()
        except OSError:
            return None
        return last[0] if predicate(last[0]) else None
    try:
        return wait_until(ready, timeout, what)
    except Failure as failure:
        held = "no such file" if last[0] is None else repr(last[0][:300])
        raise Failure(f"{failure}; the file holds {held}") from None



def saved(program, path, expected, what):
    """Saves with Ctrl+S and waits until the file holds exactly the expected text in UTF-8."""
    program.key("ctrl+s")
    read_bytes_when(path, lambda data: data == expected.encode("utf-8"), 20, what)


def window_text(session, program, window):
    """The whole text of the window's editor, as Select All and Copy put it on the clipboard."""
    program.focus(window)
    program.key("ctrl+a", "ctrl+c")
    time.sleep(0.3)
    return session.clipboard()

def judged(scenario, open_session):
    """Runs scenario in the session open_session(whole_stacks) opens. The program's runs unwind allocations
    with the fast unwinder; when one of them leaked memory that a library function allocating for its caller
    made, whose caller only the whole stack shows, the scenario is made again in a new session whose runs
    unwind them whole (which takes three to five times as long), and the leak check of that one counts. A
    leak that does not come again counts against the program. The caller closes the sessions."""
    try:
        scenario(open_session(False))
        return
    except WholeStacksNeeded as needed:
        first = needed
    print(f"{first}\nThe scenario is made again with whole stacks, to see who made that memory.",
          file=sys.stderr)
    session = open_session(True)
    scenario(session)
    missing = first.functions - session.handed_over
    check(not missing, f"a leak made in {', '.join(sorted(missing))}, which allocate for their caller, came "
                       f"in the first pass only, so that who called them is not known:\n{first}")


def run(scenario, budget=150, accessibility=False, window_manager=False):
    """Runs one scenario function with a fresh session; exit code 0 when every check held.

    budget: seconds the scenario may take in all, kept below ctest's timeout so that a hang is reported
    here, with a screenshot and the program's output, instead of the process being killed from outside."""
    parser = argparse.ArgumentParser(description=scenario.__doc__)
    parser.add_argument("--program", default=os.environ.get("QUORVEL_PROGRAM"), required=False)
    parser.add_argument("--artifacts", default=os.environ.get("QUORVEL_E2E_ARTIFACTS", "e2e-artifacts"))
    options = parser.parse_args()
    if not options.program:
        print("give the program with --program or QUORVEL_PROGRAM", file=sys.stderr)
        return 2
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        print(f"FAILED: missing tools {' '.join(missing)} (scripts/deps installs them)", file=sys.stderr)
        return 1

    name = Path(sys.argv[0]).stem

    def out_of_time(signum, frame):
        raise Failure(f"the scenario took longer than its {budget} s")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, out_of_time)
    session = None
    started = time.monotonic()

    def open_session(whole_stacks):
        nonlocal session
        if session:
            session.close()
        session = None
        signal.alarm(budget)
        session = Session(name, options.program, options.artifacts, accessibility, window_manager,
                          whole_stacks)
        return session

    try:
        judged(scenario, open_session)
        signal.alarm(0)
        print(f"PASSED {name} in {time.monotonic() - started:.1f} s")
        return 0
    except Exception as error:  # every failure is reported the same way, with what the program said
        signal.alarm(0)
        print(f"FAILED {name}: {error}", file=sys.stderr)
        if not isinstance(error, Failure):
            traceback.print_exc()
        if session:
            try:
                shot = session.screenshot("failure")
                print(f"screen at the failure: {shot}", file=sys.stderr)
            except Exception:
                pass
            for run_ in session.runs:
                text = run_.error_output() if not run_.stderr_file.closed else run_.stderr_path.read_text(
                    errors="replace")
                print(f"---- output of the program ({run_.label}), last 60 lines ----", file=sys.stderr)
                print("\n".join(text.splitlines()[-60:]), file=sys.stderr)
        return 1
    finally:
        if session:
            session.close()
