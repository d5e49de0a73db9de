#!/usr/bin/env python3
"""Type three paragraphs in one go: each Ctrl+Z takes back one paragraph's typing or one Return, and typing on
keeps the paragraphs before. Type, save, type on: Ctrl+Z takes back only what came after the save and the
title loses its mark. Type over a selection: one Ctrl+Z gives the selected text back, selected. Shift+Down and
Shift+Home keep the selection's anchor. Each state is saved and the file holds exactly the expected bytes."""

from harness import check, run, saved, wait_until

ORIGINAL = "# Notes"


def scenario(session):
    session.write_prefs()
    article = session.document("article.md", text=ORIGINAL)
    program, window = session.open_document(article)

    program.key("ctrl+End", "Return")
    program.type("one")
    program.key("Return")
    program.type("two")
    program.key("Return")
    program.type("three")
    program.key("ctrl+z")
    saved(program, article, ORIGINAL + "\none\ntwo\n", "only the last paragraph's typing undone")
    program.key("ctrl+z")
    saved(program, article, ORIGINAL + "\none\ntwo", "the last Return undone on its own")
    program.type("2")
    saved(program, article, ORIGINAL + "\none\ntwo2", "typing on after Undo keeping the paragraphs")

    # The saved text is a step: Undo after typing on comes back to it and the title loses its mark.
    program.type("y")
    wait_until(lambda: program.title(window).endswith("*"), 10, "the title to show the changed mark")
    program.key("ctrl+z")
    wait_until(lambda: not program.title(window).endswith("*"), 10, "the mark to go with the Undo to the saved text")
    saved(program, article, ORIGINAL + "\none\ntwo2", "the saved text after the Undo")

    # The line selected and typed over; one Undo gives it back, selected: the next key replaces it again.
    program.key("Home", "shift+End")
    program.type("Z")
    saved(program, article, ORIGINAL + "\none\nZ", "the selection typed over")
    program.key("ctrl+z")
    saved(program, article, ORIGINAL + "\none\ntwo2", "the selection back after one Undo")
    program.type("W")
    saved(program, article, ORIGINAL + "\none\nW", "the selection given back selected")

    # From the first line's fourth column, Shift+Down then Shift+Home select the rest of the first line and
    # its paragraph break: the anchor stays where the selection began.
    program.key("ctrl+Home", "Right", "Right", "Right", "shift+Down", "shift+Home")
    program.type("Q")
    saved(program, article, "# NQone\nW", "the text from the anchor to the caret's line start replaced")
    session.screenshot("edited", window)

    program.key("ctrl+q")
    program.check_clean_exit()
    data = article.read_bytes()
    check(data == "# NQone\nW".encode("utf-8"), f"after the quit the file holds {data!r}")


if __name__ == "__main__":
    raise SystemExit(run(scenario))
