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

from harness import run
from input_bus import SKIPPED, bus_ready, start_input_bus
from start_keys import OtherProgram, typed_as_it_starts, typed_on_after_open

HA = "\ud558"
# What the keys below give in a window that has the keyboard, the engine starting in its Latin mode.
COMPOSED = f"{HA}1{HA}2{HA}3"
KEYS = ["shift+space", "g", "k", "1", "g", "k", "2", "g", "k", "3"]


def settle():
    # The bus answers each key from its own process; its commits and the keys it passes on follow later.
    time.sleep(1)


def scenario(session):
    other = OtherProgram(session)
    # The engine keeps its mode from one program to the next: each part starts with an input bus of its own,
    # in the Latin mode.
    start_input_bus(session)
    typed_as_it_starts(session, other, "korean.md", KEYS, COMPOSED, settle)
    start_input_bus(session)
    typed_on_after_open(session, other, KEYS, COMPOSED, settle)


if __name__ == "__main__":
    if not bus_ready():
        print("SKIPPED input_bus_keys: ibus-daemon or its Korean engine (ibus-hangul) is not installed")
        sys.exit(SKIPPED)
    raise SystemExit(run(scenario, budget=150, window_manager=True))
