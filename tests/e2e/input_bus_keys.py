#!/usr/bin/env python3
"""Korean typed through the desktop's real input bus (ibus-daemon with its Korean engine) while a window of the
program comes up: the engine's switch and its syllables work as they do in the running window.

Another program's window has the focus; the author starts the program on an article and types, from the
moment the splash screen has the keyboard, Shift+Space (the engine's switch to Hangul) and g k 1 g k 2 g k 3:
the article begins with three syllables and the digits between them, as it would had she typed into its
window. Then the Open command: a large file chosen, Return, and the same keys at once, while the file is read
and its window comes up: the opened file begins with them; the document behind and the other program get
nothing. Skipped where the input bus or its Korean engine is not installed."""

import sys
import time

from harness import check, read_bytes_when, run, wait_until
from input_bus import SKIPPED, bus_ready, start_input_bus
from start_keys import ARTICLE, LARGE, TEXT, OtherProgram, quit_cleanly

HA = "\ud558"
# What the keys below give in a window that has the keyboard, the engine starting in its Latin mode.
COMPOSED = f"{HA}1{HA}2{HA}3"
KEYS = ["shift+space", "g", "k", "1", "g", "k", "2", "g", "k", "3"]


def settle():
    # The bus answers each key from its own process; its commits and the keys it passes on follow later.
    time.sleep(1)


def typed_as_it_starts(session, other):
    session.write_prefs()
    article = session.document("korean.md", text=TEXT)
    other.take_focus()
    program = session.start(article)
    wait_until(lambda: session.focused_window() in program.windows(), 60,
               "a window of the start to take the keyboard", interval=0.01)
    before = other.keys()
    session.xdotool("key", "--delay", "60", *KEYS)
    window = program.wait_window("korean.md*")
    settle()
    program.focus(window)
    program.key("ctrl+s")
    read_bytes_when(article, lambda data: data == (COMPOSED + TEXT).encode("utf-8"), 20,
                    f"the article to begin with {COMPOSED!r}, composed from the keys typed as the program started")
    check(other.keys() == before, "keys typed as the program started went to the other program's window")
    quit_cleanly(program)


def typed_after_open(session, other):
    session.write_prefs()
    piece = ARTICLE.read_bytes()
    large = session.document("large.md", data=piece * (LARGE // len(piece) + 1))
    behind = session.document("behind.md", text=TEXT)
    program, window = session.open_document(behind)
    before = other.keys()
    program.key("ctrl+o")
    program.wait_new_window([window], what="the Open dialog")
    program.type(str(large))
    # The dialog's completer takes a Return typed as its list comes up.
    time.sleep(1)
    session.xdotool("key", "--delay", "60", "Return", *KEYS)
    opened = program.wait_window("large.md*", timeout=120)
    settle()
    check(program.windows("behind.md") and not program.windows("behind.md*"),
          "keys typed after the Open command went into the document behind")
    check(other.keys() == before, "keys typed after the Open command went to the other program's window")
    program.focus(opened)
    program.key("ctrl+Home", "shift+End", "ctrl+c")
    first_line = COMPOSED + piece.decode("utf-8").split("\n")[0]
    wait_until(lambda: session.clipboard() == first_line, 10,
               f"the opened file's first line to read {first_line[:40]!r} (it reads {session.clipboard()[:40]!r})")
    # The question about the changes answers to Alt and its button's letter.
    program.key("ctrl+q")
    time.sleep(1)
    program.key("alt+d")
    program.check_clean_exit()


def scenario(session):
    other = OtherProgram(session)
    # The engine keeps its mode from one program to the next: each part starts with an input bus of its own,
    # in the Latin mode.
    start_input_bus(session)
    typed_as_it_starts(session, other)
    start_input_bus(session)
    typed_after_open(session, other)


if __name__ == "__main__":
    if not bus_ready():
        print("SKIPPED input_bus_keys: ibus-daemon or its Korean engine (ibus-hangul) is not installed")
        sys.exit(SKIPPED)
    raise SystemExit(run(scenario, budget=150, window_manager=True))
