#!/usr/bin/env python3
"""Open a UTF-8 article with Windows line ends (CR LF) and two curly quotes pasted in from an older Windows
Latin 1 file: the program says how it read the two bytes, shows every letter right, and a save after an edit
writes UTF-8 with the accented letters as they were, the quotes as UTF-8, and every line still ending in CR LF.
Opened again, the file is clean: nothing is said, and saving it changes no byte."""

import time

from harness import check, read_bytes_when, run, wait_until, window_text

ORIGINAL = b"Caf\xc3\xa9 society, \x93quoted\x94 text\r\n\r\nA second \xe2\x80\x94 line\r\n"
SAVED = ("Caf\u00e9 society, \u201cquoted\u201d text\r\n\r\nA second \u2014 line\r\nMore.").encode("utf-8")


def scenario(session):
    session.write_prefs()
    article = session.document("article.md", data=ORIGINAL)
    program = session.start(article)
    # What opening changed is unsaved: the title marks it.
    window = program.wait_window("article.md*")

    texts, buttons = session.message_box()
    check(any('Opening "article.md" changed some of its characters.' in t for t in texts),
          f"the message box reads {texts}")
    check(any("2 bytes are not UTF-8 text" in t for t in texts), f"the explanation reads {texts}")
    session.screenshot("told")
    session.click_accessible(buttons["OK"])
    wait_until(lambda: not session.message_boxes(), 10, "the message box to go")

    shown = window_text(session, program, window)
    expected = "Caf\u00e9 society, \u201cquoted\u201d text\n\nA second \u2014 line\n"
    check(shown == expected, f"the window shows {shown!r}")

    program.key("ctrl+End")
    program.type("More.")
    program.key("ctrl+s")
    read_bytes_when(article, lambda data: data == SAVED, 20,
                    "the saved file to hold UTF-8 with its CR LF line ends")
    wait_until(lambda: program.title(window) == "article.md", 10, "the title to lose its mark")
    session.screenshot("saved")
    program.key("ctrl+q")
    program.check_clean_exit()

    # Reopened: clean UTF-8 with CR LF, nothing to say, and a save writes the same bytes.
    again = session.start(article)
    window = again.wait_window("article.md")
    again.focus(window)
    time.sleep(1)
    check(not session.message_boxes(), "reopening the saved file said something")
    again.key("ctrl+s")
    time.sleep(0.5)
    check(article.read_bytes() == SAVED, f"saving the reopened file wrote {article.read_bytes()!r}")
    again.key("ctrl+q")
    again.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=170, accessibility=True))
