#!/usr/bin/env python3
"""The cut-off save of cut_off_save.py, and then: a checkout renames a new text onto the article's name, and its
second name stays. The next start leaves the new text as it is, finishes the save in the file it was writing
under its second name, and its box names that name and where both texts are kept."""

import cut_off_save
from harness import run

if __name__ == "__main__":
    raise SystemExit(run(lambda session: cut_off_save.scenario(session, then="replaced"), budget=230,
                         accessibility=True))
