#!/usr/bin/env python3
"""The cut-off save of cut_off_save.py, cut off before it changed the file, and then the article may no
longer be written. Each start says the file holds its old text whole and asks again, until the author chooses
Stop Trying: then both texts stay in the journal's folder and no later start asks."""

import cut_off_save
from harness import run

if __name__ == "__main__":
    raise SystemExit(run(lambda session: cut_off_save.scenario(session, then="unwritable"), budget=230,
                         accessibility=True))
