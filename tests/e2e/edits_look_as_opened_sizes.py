#!/usr/bin/env python3
"""An Undo after a new text size in the preferences, with the colouring off, and, in a small window, a
selection from a line near the top to the end of a text of several screens deleted look as the text opened
afresh (see edits_look_as_opened.py)."""

import edits_look_as_opened
from harness import run

if __name__ == "__main__":
    cases = edits_look_as_opened.SIZES
    raise SystemExit(run(lambda session: edits_look_as_opened.scenario(session, cases), budget=200,
                         accessibility=True))
