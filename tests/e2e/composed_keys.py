#!/usr/bin/env python3
"""Keys that compose, typed while a window of the program comes up, compose as they do in the running window.

The keyboard has dead keys (the US international layout: the apostrophe is a dead acute, the backquote a dead
grave). Another program's window has the focus; the author starts the program on an article and types, from
the moment the splash screen has the keyboard, a dead acute and e, a dead grave and a, and a word with an
accent: the article begins with "éà café", as it would had she typed into its window. Then the Open command:
a large file chosen, Return, and the same keys at once, while the file is read and its window comes up: the
opened file begins with them, composed; the document behind and the other program get nothing."""

import subprocess
import time

from harness import check, read_bytes_when, run, wait_until
from start_keys import ARTICLE, LARGE, TEXT, OtherProgram, quit_cleanly

# What the keys below give in a window that has the keyboard.
COMPOSED = "éà café"
KEYS = ["dead_acute", "e", "dead_grave", "a", "space", "c", "a", "f", "dead_acute", "e"]


def international_layout(session):
    subprocess.run(["setxkbmap", "-layout", "us", "-variant", "intl"], env=session.env, check=True, timeout=20)


def typed_as_it_starts(session, other):
    session.write_prefs()
    article = session.document("accents.md", text=TEXT)
    other.take_focus()
    program = session.start(article)
    wait_until(lambda: session.focused_window() in program.windows(), 60,
               "a window of the start to take the keyboard", interval=0.01)
    before = other.keys()
    session.xdotool("key", "--delay", "60", *KEYS)
    window = program.wait_window("accents.md*")
    program.focus(window)
    program.key("ctrl+s")
    read_bytes_when(article, lambda data: data == (COMPOSED + TEXT).encode("utf-8"), 20,
                    f"the article to begin with {COMPOSED!r}, composed from the keys typed as the program started")
    check(other.keys() == before, "keys typed as the program started went to the other program's window")
    quit_cleanly(program)


def typed_after_open(session, other):
    session.write_prefs()
    piece = ARTICLE.read_bytes()
    large = session.document("large.md", data=piece * (LARGE // len(piece) + 1))
    behind = session.document("behind.md", text=TEXT)
    program, window = session.open_document(behind)
    before = other.keys()
    program.key("ctrl+o")
    program.wait_new_window([window], what="the Open dialog")
    program.type(str(large))
    # The dialog's completer takes a Return typed as its list comes up.
    time.sleep(1)
    session.xdotool("key", "--delay", "60", "Return", *KEYS)
    opened = program.wait_window("large.md*", timeout=120)
    check(program.windows("behind.md") and not program.windows("behind.md*"),
          "keys typed after the Open command went into the document behind")
    check(other.keys() == before, "keys typed after the Open command went to the other program's window")
    program.focus(opened)
    program.key("ctrl+Home", "shift+End", "ctrl+c")
    first_line = COMPOSED + piece.decode("utf-8").split("\n")[0]
    wait_until(lambda: session.clipboard() == first_line, 10,
               f"the opened file's first line to read {first_line[:40]!r} (it reads {session.clipboard()[:40]!r})")
    program.key("ctrl+q")
    _, buttons = session.message_box()
    session.click_accessible(buttons["Don't Save"])
    program.check_clean_exit()


def scenario(session):
    international_layout(session)
    other = OtherProgram(session)
    typed_as_it_starts(session, other)
    typed_after_open(session, other)


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=150, accessibility=True, window_manager=True))
