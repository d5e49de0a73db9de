#!/usr/bin/env python3
"""The cut-off save of cut_off_save.py, with the device number in the journal's note no longer the file's, as
after a reboot that numbers a volume or a removable disk anew: the inode and the texts show that the torn file
is the one the save was writing, and the next start finishes the save all the same."""

import cut_off_save
from harness import run

if __name__ == "__main__":
    raise SystemExit(run(lambda session: cut_off_save.scenario(session, renumber=True), budget=230,
                         accessibility=True))
