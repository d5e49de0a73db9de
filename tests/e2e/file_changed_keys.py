#!/usr/bin/env python3
"""Another program changes a document's file while the author types: no question about it swallows what she
types.

A saved window; another program replaces its file (a sync, a checkout) and the program offers to reload it
while the author goes on typing. The offer gives way to her typing: its box goes at the first letter, and
every letter reaches the text in the order typed, none answering it. The window now has unsaved changes, so
the change is asked about when she saves, and Overwrite writes her text with the letters. Then, with unsaved
text, another program changes the file just before she presses Ctrl+S and types on: the question whether to
overwrite stands, no letter answers it, and once it is answered the letters typed meanwhile reach the text,
after the save."""

import time

from harness import check, read_bytes_when, run, wait_until
from file_changes import box_reading, written_by_another_program

TEXT = "Draft of the column.\n"
THEIRS = "Written by a colleague's sync.\n"
# 40 letters, as xdotool types them: 60 ms apart.
LETTERS = "the author types on and on while it asks"
CHANGED = 'The file "column.md" has been changed by another program.'


def overwrite(session):
    _, buttons = box_reading(session, CHANGED)
    check("Overwrite" in buttons, f"the question at the save offers {sorted(buttons)}")
    session.click_accessible(buttons["Overwrite"])
    wait_until(lambda: not session.message_boxes(), 10, "the question to go after Overwrite")


def typed_through_the_offer(session, program, window, article):
    written_by_another_program(article, THEIRS.encode("utf-8"))
    box_reading(session, CHANGED)
    program.type(LETTERS)
    wait_until(lambda: not session.message_boxes(), 10, "the reload offer to give way to the letters typed")
    program.wait_window("column.md*")
    time.sleep(0.5)
    program.focus(window)
    program.key("ctrl+s")
    overwrite(session)
    read_bytes_when(article, lambda data: data == (LETTERS + TEXT).encode("utf-8"), 20,
                    "the saved file to hold every letter typed as the reload was offered")


def typed_on_after_saving(session, program, window, article):
    program.key("ctrl+End")
    program.type("More. ")
    written_by_another_program(article, THEIRS.encode("utf-8"))
    program.key_and_type("ctrl+s", "and more")
    box_reading(session, CHANGED)
    session.screenshot("overwrite-question-stands")
    check(article.read_bytes() == THEIRS.encode("utf-8"), "a letter typed after Ctrl+S answered the question")
    overwrite(session)
    saved_first = LETTERS + TEXT + "More. "
    read_bytes_when(article, lambda data: data == saved_first.encode("utf-8"), 20,
                    "Overwrite to write the text as it was at Ctrl+S")
    program.wait_window("column.md*")
    program.focus(window)
    program.key("ctrl+s")
    read_bytes_when(article, lambda data: data == (saved_first + "and more").encode("utf-8"), 20,
                    "the letters typed while the question stood to follow the saved text")


def scenario(session):
    session.write_prefs()
    article = session.document("column.md", text=TEXT)
    program, window = session.open_document(article)
    typed_through_the_offer(session, program, window, article)
    typed_on_after_saving(session, program, window, article)
    program.key("ctrl+q")
    program.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=150, accessibility=True, window_manager=True))
