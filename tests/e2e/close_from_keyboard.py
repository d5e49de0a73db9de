#!/usr/bin/env python3
"""The title marks unsaved changes (a "*" after the name) until Save, or until Undo brings back the saved text;
File > Close and Ctrl+W close the front window as its close box does: a changed one asks first, naming it, and
its buttons answer to Alt and their letters, never to a letter typed alone, and an arrow passes over Don't
Save: Cancel keeps it, Save writes it, and the words typed on after the blank that saved it reach the window
then in front, none lost as the window closes. Quit asks the same about a changed window."""

import time

from harness import check, read_bytes_when, run, wait_until

QUESTION = 'Do you want to save changes to "draft.md" before closing?'


def scenario(session):
    session.write_prefs()
    draft = session.document("draft.md", text="old")
    program, window = session.open_document(draft)

    def title_becomes(title):
        wait_until(lambda: program.title(window) == title, 10, f'the title "{title}" (it is '
                                                               f'"{program.title(window)}")')

    # Typing marks the title; undoing back to the file's text takes the mark away, redoing puts it back.
    program.type("new ")
    title_becomes("draft.md*")
    session.screenshot("changed-title")
    program.key("ctrl+z")
    title_becomes("draft.md")
    program.key("ctrl+shift+z")
    title_becomes("draft.md*")
    program.key("ctrl+s")
    title_becomes("draft.md")
    read_bytes_when(draft, lambda data: data == b"new old", 20, "the saved text")

    # A second window, so that closing the first does not end the program.
    program.key("ctrl+n")
    untitled = program.wait_window("Untitled 1")
    program.focus(window)

    # File > Close from the menu (Alt+F, then its access key C), on a changed window: Cancel keeps it.
    program.type("more ")
    title_becomes("draft.md*")
    program.menu("f")
    session.screenshot("file-menu")
    program.key("c")
    texts, buttons = session.message_box()
    check(QUESTION in texts, f"the close question reads {texts}")
    check(sorted(buttons) == ["Cancel", "Don't Save", "Save"], f"the close question offers {sorted(buttons)}")
    session.screenshot("close-question")
    program.key("alt+c")
    wait_until(lambda: not session.message_boxes(), 10, "the close question to go")
    check(window in program.windows(), "Cancel closed the window")
    check(program.title(window) == "draft.md*", f"after Cancel the title reads {program.title(window)!r}")

    def asked(question, shortcut):
        texts, _ = session.message_box()
        check(question in texts, f"the question after {shortcut} reads {texts}")
        wait_until(lambda: session.focused_window() not in (None, window, untitled), 10,
                   "the question to take keys")

    # Ctrl+W asks the same; Save writes the file and closes the window; the other window stays.
    # A fast typist goes on typing after Ctrl+W: a word that holds every button's letter answers nothing, and
    # an arrow passes over Don't Save (the buttons stand Save, Don't Save, Cancel), so Space after it cancels
    # or saves, never discards.
    program.focus(window)
    program.key("ctrl+w")
    asked(QUESTION, "Ctrl+W")
    program.type("discs")
    time.sleep(0.5)
    check(session.message_boxes() and window in program.windows(),
          "a letter typed into the close question answered it")
    check(draft.read_bytes() == b"new old", "a letter typed into the close question saved the file")
    program.key("Right", "space")
    wait_until(lambda: not session.message_boxes(), 10, "the close question to go after Right and Space")
    check(window in program.windows() and program.title(window) == "draft.md*",
          "Right and Space at the close question did not keep the window as it was (Cancel)")

    # Quit asks the same about the changed window: Down and Space cancel the quit.
    program.focus(window)
    program.key("ctrl+q")
    asked(QUESTION, "Ctrl+Q")
    program.key("Down", "space")
    wait_until(lambda: not session.message_boxes(), 10, "the quit question to go after Down and Space")
    time.sleep(0.5)
    check(program.running() and window in program.windows() and program.title(window) == "draft.md*",
          "Down and Space at the quit question did not keep the program and the window as they were (Cancel)")

    # Up and Left keep Save; words typed on answer nothing until the blank after the first, which saves and
    # closes the window: every key typed after it goes to the window then in front, none lost as the window
    # closes.
    program.focus(window)
    program.key("ctrl+w")
    asked(QUESTION, "Ctrl+W")
    program.key("Down", "Up", "Left")
    program.type("then more words")
    program.wait_gone(window)
    read_bytes_when(draft, lambda data: data == b"new more old", 20, "the text saved by the close question")
    check(untitled in program.windows(), "the other window closed too")
    wait_until(lambda: program.title(untitled) == "Untitled 1*", 10, "the words typed on to reach the other window")
    program.focus(untitled)
    program.key("ctrl+a", "ctrl+c")
    wait_until(lambda: session.clipboard() == "more words", 10,
               f"the other window to hold the words typed after the blank (it holds {session.clipboard()!r})")

    # Don't Save closes it; with the last window the program ends.
    program.key("ctrl+w")
    asked('Do you want to save changes to "Untitled 1" before closing?', "Ctrl+W")
    program.key("alt+d")
    program.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=170, accessibility=True, window_manager=True))
