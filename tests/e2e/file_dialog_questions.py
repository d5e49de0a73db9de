#!/usr/bin/env python3
"""The questions the Open and Save As dialogs ask themselves answer as the program's own do: a fast typist's
next word answers neither "replace the file of that name?" after Save As nor "delete it?" after Delete in the
Open dialog's list, and no arrow brings their Yes into play; Alt and the letter still does. The files stay as
they were until the author answers so."""

import time

from harness import check, read_bytes_when, run, wait_until

REPLACE = "b.md already exists.\nDo you want to replace it?"
DELETE = "Are you sure you want to delete 'c.md'?"


def scenario(session):
    session.write_prefs()
    mine = session.document("a.md", text="mine")
    theirs = session.document("b.md", text="theirs")
    kept = session.document("c.md", text="keep me")
    program, window = session.open_document(mine)

    def held(file):
        return file.read_bytes() if file.exists() else None

    def question(text, file, was, what):
        # The question comes up, unless what was typed on answered it at once.
        wait_until(lambda: session.message_boxes() or held(file) != was, 30, "the question")
        check(held(file) == was, what)
        texts, buttons = session.message_box()
        check(text in texts, f"the dialog asks {texts}")
        check(sorted(buttons) == ["No", "Yes"], f"the question offers {sorted(buttons)}")
        wait_until(lambda: session.focused_window() not in (None, dialog), 10, "the question to take keys")

    def stands(text, what):
        time.sleep(0.5)
        check(any(text in texts for texts, _ in session.message_boxes()), f"{what} answered the question")

    def answered():
        wait_until(lambda: not session.message_boxes(), 10, "the question to go")

    # Save As onto an existing file, and the next word typed on at once: "yesterday" starts with Yes's letter.
    program.key("ctrl+shift+s")
    dialog = program.wait_window("Save As")
    wait_until(lambda: session.focused_window() == dialog, 10, "the Save As dialog to take keys")
    program.type("b.md")
    program.key_and_type("Return", "yesterday")
    question(REPLACE, theirs, b"theirs", "a word typed on replaced b.md")
    stands(REPLACE, "a word typed on")
    session.screenshot("replace-question")
    # The arrows reach No alone, the default: Space then keeps the file and the dialog.
    program.key("Left", "Up", "Right", "Down")
    stands(REPLACE, "an arrow")
    program.key("space")
    answered()
    check(held(theirs) == b"theirs", "an arrow and Space replaced b.md")
    check(dialog in program.windows(), "No closed the Save As dialog")
    # Asked again, Alt and the letter answers: the document is saved under that name.
    program.focus(dialog)
    program.key("Return")
    question(REPLACE, theirs, b"theirs", "Return replaced b.md")
    program.key("alt+y")
    program.wait_gone(dialog)
    read_bytes_when(theirs, lambda data: data == b"mine", 20, "b.md replaced by Alt+Y")
    wait_until(lambda: program.title(window) == "b.md", 10, "the window to take the name b.md")

    # Delete on a file in the Open dialog's list, and a word typed on.
    program.focus(window)
    program.key("ctrl+o")
    dialog = program.wait_window("Open")
    wait_until(lambda: session.focused_window() == dialog, 10, "the Open dialog to take keys")
    program.type(str(session.documents))
    program.key("Return")
    shown = session.accessible_window(lambda w: w.getRoleName() == "dialog" and w.name == "Open",
                                      what="the Open dialog on the bus")

    def listed():
        try:
            for part in session.accessible_descendants(shown):
                if part.getRoleName() == "table cell" and part.name == "c.md":
                    return part
        except session.atspi_gone:
            pass
        return None
    entry = wait_until(listed, 20, "c.md in the Open dialog's list")
    # The name field's completion list may cover the dialog: a click beside it closes it.
    session.click_accessible(session.accessible_named(shown, "label", "Look in:"))
    time.sleep(0.3)
    session.click_accessible(entry)
    time.sleep(0.3)
    program.key_and_type("Delete", "yes")
    question(DELETE, kept, b"keep me", "a word typed on deleted c.md")
    stands(DELETE, "a word typed on")
    session.screenshot("delete-question")
    program.key("Right", "Left", "Down")
    stands(DELETE, "an arrow")
    program.key("space")
    answered()
    check(held(kept) == b"keep me", "an arrow and Space deleted c.md")
    program.focus(dialog)
    program.key("Escape")
    program.wait_gone(dialog)

    program.focus(window)
    program.key("ctrl+q")
    program.check_clean_exit()
    check(theirs.read_bytes() == b"mine" and mine.read_bytes() == b"mine", "a file changed after the dialogs")


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=150, accessibility=True, window_manager=True))
