#!/usr/bin/env python3
"""The close scenario with no window manager to choose the window that has the keyboard next. Once a box is
answered or a window closes, the keyboard then belongs to no window unless the program hands it on itself, as
it does on a busy machine for the moment before the window manager has chosen: the words typed on after the
blank that saved and closed the document still reach the window then in front, none lost."""

from close_from_keyboard import scenario
from harness import run

if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=170, accessibility=True))
