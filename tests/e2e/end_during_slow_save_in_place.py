#!/usr/bin/env python3
"""As end_during_slow_save, with the article saved into itself: it has a second name ("published.md"), so its
save writes into it behind a journal, and strace holds that save's first two syncs, the journal's. The end
waits for the save: both names hold the words, and the journal keeps nothing of the save."""

from end_during_slow_save import slow_save
from harness import run


def scenario(session):
    slow_save(session, second_name=True)


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=150, accessibility=True, window_manager=True))
