#!/usr/bin/env python3
"""The whole paragraphs that a Redo of Replace All puts back after a new text size or font, with the colouring
off, look as the text opened afresh (see edits_look_as_opened.py)."""

import edits_look_as_opened
from harness import run

if __name__ == "__main__":
    cases = edits_look_as_opened.group("redo-replace-all", False)
    raise SystemExit(run(lambda session: edits_look_as_opened.scenario(session, cases), budget=200,
                         accessibility=True))
