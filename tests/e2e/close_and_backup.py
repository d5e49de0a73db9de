#!/usr/bin/env python3
"""New documents, typed into, get backup copies; closing a changed one asks first: Cancel keeps the window and
its text, Don't Save closes it and removes its backup; a crash (SIGKILL) leaves the other's backup with its
text."""

import re
import signal

from harness import check, run, wait_until

FIRST = "Draft one, to be thrown away."
SECOND = "Second draft, kept by the crash."
QUESTION = 'Do you want to save changes to "Untitled 1" before closing?'


def backup_texts(session):
    return {path.read_bytes().decode("utf-8", errors="replace"): path for path in session.backups()}


def scenario(session):
    session.write_prefs()
    program = session.start()
    first = program.wait_window("Untitled 1")
    program.focus(first)
    program.type(FIRST)
    program.key("ctrl+n")
    second = program.wait_window("Untitled 2")
    program.focus(second)
    program.type(SECOND)

    # The backup timer writes one copy per window, every 30 seconds from the window's start.
    copies = wait_until(lambda: (lambda t: t if FIRST in t and SECOND in t else None)(backup_texts(session)),
                        50, "a backup copy of each window")
    check(len(session.backups()) == 2, f"the backups folder holds {[p.name for p in session.backups()]}")
    for path in copies.values():
        check(re.fullmatch(r" 001\.[a-z]{20}", path.name), f'a backup copy is named "{path.name}"')

    # Closing the changed window asks; Cancel keeps it with its text.
    program.ask_to_close(first)
    texts, buttons = session.message_box()
    check(QUESTION in texts, f"the close question reads {texts}")
    check(sorted(buttons) == ["Cancel", "Don't Save", "Save"], f"the close question offers {sorted(buttons)}")
    session.click_accessible(buttons["Cancel"])
    wait_until(lambda: not session.message_boxes(), 10, "the close question to go")
    check(first in program.windows(), "Cancel closed the window")
    program.focus(first)
    program.key("ctrl+a", "ctrl+c")
    wait_until(lambda: session.clipboard() == FIRST, 10, "the kept window's text on the clipboard")

    # Don't Save closes it and takes its backup away; the other window's backup stays.
    program.ask_to_close(first)
    texts, buttons = session.message_box()
    session.click_accessible(buttons["Don't Save"])
    program.wait_gone(first)
    check(second in program.windows(), "the other window closed too")
    wait_until(lambda: FIRST not in backup_texts(session), 10, "the discarded document's backup to go")

    # A crash: the program is killed with the second document unsaved. Its last backup holds its text.
    program.kill(signal.SIGKILL)
    remaining = backup_texts(session)
    check(list(remaining) == [SECOND], f"after the crash the backups hold {list(remaining)}")

if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=170, accessibility=True))
