#!/usr/bin/env python3
"""Another program deletes the file of an open, unchanged window (a sync, a checkout, a file manager): the
title takes the mark of unsaved changes and the window says what happened, once. Ctrl+W then asks before the
window closes, naming the deletion; Cancel keeps the window, and Save writes the file again with the window's
text, without asking a second time. Quitting with a window whose file has gone asks too."""

import time

from harness import check, read_bytes_when, run, wait_until

TEXT = "The only copy of this article.\n".encode("utf-8")
GONE = 'The file "del.md" has been deleted or moved by another program.'
CLOSE_QUESTION = GONE + " Do you want to save the document before closing?"


def answer(session, buttons, name):
    session.click_accessible(buttons[name])
    wait_until(lambda: not session.message_boxes(), 10, f"the message box to go after {name}")


def scenario(session):
    session.write_prefs()
    article = session.document("del.md", data=TEXT)
    program, window = session.open_document(article)
    check(program.title(window) == "del.md", f"the opened window's title reads {program.title(window)!r}")

    article.unlink()
    wait_until(lambda: program.title(window) == "del.md*", 10, "the title to take the mark")
    texts, buttons = session.message_box()
    check(GONE in texts, f"the window says {texts}")
    session.screenshot("told")
    answer(session, buttons, "OK")

    # Said once: the window comes to the front again without a word.
    program.focus(window)
    program.key("ctrl+n")
    untitled = program.wait_window("Untitled 1")
    program.focus(window)
    time.sleep(1)
    check(not session.message_boxes(), "the window told of the deletion a second time")

    program.key("ctrl+w")
    texts, buttons = session.message_box()
    check(CLOSE_QUESTION in texts, f"the close question reads {texts}")
    session.screenshot("close-question")
    answer(session, buttons, "Cancel")
    check(window in program.windows(), "Cancel closed the window")
    check(not article.exists(), "Cancel wrote the file")

    program.focus(window)
    program.key("ctrl+w")
    texts, buttons = session.message_box()
    check(CLOSE_QUESTION in texts, f"the second close question reads {texts}")
    answer(session, buttons, "Save")
    program.wait_gone(window)
    check(not session.message_boxes(), "Save asked a second time")
    read_bytes_when(article, lambda data: data == TEXT, 20, "Save to write the file again")

    program.focus(untitled)
    program.key("ctrl+q")
    program.check_clean_exit()

    # Quitting asks about a window whose file has gone: Cancel keeps the program, Don't Save lets it end.
    again, window = session.open_document(article)
    article.unlink()
    texts, buttons = session.message_box()
    check(GONE in texts, f"the window says {texts}")
    answer(session, buttons, "OK")
    again.focus(window)
    again.key("ctrl+q")
    texts, buttons = session.message_box()
    check(CLOSE_QUESTION in texts, f"the quit question reads {texts}")
    answer(session, buttons, "Cancel")
    check(again.running() and window in again.windows(), "Cancel did not keep the program and its window")
    again.focus(window)
    again.key("ctrl+q")
    texts, buttons = session.message_box()
    answer(session, buttons, "Don't Save")
    again.check_clean_exit()
    check(not article.exists(), "Don't Save wrote the file")

    # Ctrl+W at the moment the file goes: whichever comes first, the key or the notice, the window asks.
    article = session.document("del.md", data=TEXT)
    third, window = session.open_document(article)
    article.unlink()
    third.key("ctrl+w")
    texts, buttons = wait_until(lambda: next((box for box in session.message_boxes() if CLOSE_QUESTION in box[0]),
                                             None), 20, "the close question after Ctrl+W", interval=0.2)
    session.screenshot("ctrl-w-as-the-file-goes")
    answer(session, buttons, "Don't Save")
    third.check_clean_exit()

    # Ctrl+Q while the notice shows quits as it would without it: asking first.
    article = session.document("del.md", data=TEXT)
    fourth, window = session.open_document(article)
    article.unlink()
    texts, buttons = session.message_box()
    check(GONE in texts, f"the window says {texts}")
    fourth.key("ctrl+q")
    texts, buttons = wait_until(lambda: next((box for box in session.message_boxes() if CLOSE_QUESTION in box[0]),
                                             None), 20, "the quit question after Ctrl+Q", interval=0.2)
    check(len(session.message_boxes()) == 1, "the notice stayed up beside the quit question")
    answer(session, buttons, "Don't Save")
    fourth.check_clean_exit()
    check(not article.exists(), "Don't Save wrote the file")


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=210, accessibility=True))
