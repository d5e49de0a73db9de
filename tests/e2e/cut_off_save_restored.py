#!/usr/bin/env python3
"""The cut-off save of cut_off_save.py, and then: the author puts the article back before the next start (its
second name removed, the article restored with its old text, as a checkout does, often with the removed file's
inode number). The next start leaves the restored article as it is and names it in its box."""

import cut_off_save
from harness import run

if __name__ == "__main__":
    raise SystemExit(run(lambda session: cut_off_save.scenario(session, then="restored"), budget=230,
                         accessibility=True))
