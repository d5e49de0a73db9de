#!/usr/bin/env python3
"""Open a UTF-8 file with one stray byte: the program says how it read the byte, shows the accented letters
right and saves them as UTF-8, not encoded twice. Another program then changes the file: the window, with
nothing unsaved, offers to reload it; later, with unsaved changes, Save asks before writing over the other
program's text, and Cancel leaves that text on disk."""

import os
import time

from harness import check, read_bytes_when, run, wait_until, window_text

ORIGINAL = b"caf\xc3\xa9 and one stray \xe9 byte\n"
AS_UTF8 = "café and one stray é byte\n".encode("utf-8")
THEIRS = "Written by a colleague’s sync.\n".encode("utf-8")
LATER = "Changed again elsewhere.\n".encode("utf-8")


def written_by_another_program(path, data):
    path.write_bytes(data)
    # Set apart from the moment the window last read or wrote the file.
    then = time.time() - 3600
    os.utime(path, (then, then))


def box_reading(session, text):
    texts, buttons = session.message_box()
    check(any(text in t for t in texts), f'the message box reads {texts}, not "{text}"')
    return texts, buttons


def answer(session, buttons, name):
    session.click_accessible(buttons[name])
    wait_until(lambda: not session.message_boxes(), 10, f"the message box to go after {name}")


def scenario(session):
    session.write_prefs()
    article = session.document("notes.md", data=ORIGINAL)
    program = session.start(article)
    # What opening changed is unsaved: the title marks it.
    window = program.wait_window("notes.md*")

    texts, buttons = box_reading(session, 'Opening "notes.md" changed some of its characters.')
    check(any("One byte is not UTF-8 text" in t for t in texts), f"the explanation reads {texts}")
    session.screenshot("told")
    answer(session, buttons, "OK")
    shown = window_text(session, program, window)
    check(shown.rstrip("\n") == "café and one stray é byte", f"the window shows {shown!r}")
    program.key("ctrl+Home", "ctrl+s")
    read_bytes_when(article, lambda data: data == AS_UTF8, 20, "the saved file to hold the letters in UTF-8")

    # Nothing unsaved: the change is offered as a reload, and Reload shows the file as it is now.
    written_by_another_program(article, THEIRS)
    texts, buttons = box_reading(session, 'The file "notes.md" has been changed by another program.')
    check(sorted(buttons) == ["Don't Reload", "Reload"], f"the reload offer has the buttons {sorted(buttons)}")
    answer(session, buttons, "Reload")
    reloaded = THEIRS.decode("utf-8").rstrip("\n")
    wait_until(lambda: window_text(session, program, window).rstrip("\n") == reloaded, 10,
               "the window to show the reloaded text")

    # Unsaved changes: no offer, but Save asks before writing over the other program's text.
    program.key("ctrl+Home")
    program.type("Mine. ")
    written_by_another_program(article, LATER)
    time.sleep(1)
    check(not session.message_boxes(), "a window with unsaved changes offered to reload")
    program.key("ctrl+s")
    texts, buttons = box_reading(session, 'The file "notes.md" has been changed by another program.')
    check(sorted(buttons) == ["Cancel", "Overwrite", "Save As..."], f"the save question offers {sorted(buttons)}")
    session.screenshot("asked")
    answer(session, buttons, "Cancel")
    check(article.read_bytes() == LATER, f"Cancel left {article.read_bytes()!r} on disk")

    program.focus(window)
    program.key("ctrl+s")
    texts, buttons = box_reading(session, 'The file "notes.md" has been changed by another program.')
    answer(session, buttons, "Overwrite")
    expected = ("Mine. " + THEIRS.decode("utf-8")).encode("utf-8")
    read_bytes_when(article, lambda data: data == expected, 20, "Overwrite to write the window's text")

    program.focus(window)
    program.key("ctrl+q")
    program.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=170, accessibility=True))
