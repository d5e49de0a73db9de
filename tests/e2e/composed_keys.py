#!/usr/bin/env python3
"""Keys that compose, typed while a window of the program comes up, compose as they do in the running window.

The keyboard has dead keys (the US international layout: the apostrophe is a dead acute, the backquote a dead
grave). Another program's window has the focus; the author starts the program on an article and types, from
the moment the splash screen has the keyboard, a dead acute and e, a dead grave and a, and a word with an
accent: the article begins with "éà café", as it would had she typed into its window. Then the Open command:
a large file chosen, Return, and the same keys at once, while the file is read and its window comes up: the
opened file begins with them, composed; the document behind and the other program get nothing."""

import subprocess

from harness import run
from start_keys import OtherProgram, typed_as_it_starts, typed_on_after_open

# What the keys below give in a window that has the keyboard.
COMPOSED = "éà café"
KEYS = ["dead_acute", "e", "dead_grave", "a", "space", "c", "a", "f", "dead_acute", "e"]


def international_layout(session):
    subprocess.run(["setxkbmap", "-layout", "us", "-variant", "intl"], env=session.env, check=True, timeout=20)


def scenario(session):
    international_layout(session)
    other = OtherProgram(session)
    typed_as_it_starts(session, other, "accents.md", KEYS, COMPOSED)
    typed_on_after_open(session, other, KEYS, COMPOSED)


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=150, window_manager=True))
