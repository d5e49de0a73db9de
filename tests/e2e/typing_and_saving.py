#!/usr/bin/env python3
"""Open a file from the command line, type accented letters (directly and composed) and an emoji, make a word
bold, undo and redo it (redo and save from the menus by their access keys), save, quit: the file holds exactly
the expected bytes."""

from harness import Image, check, read_bytes_when, run

ORIGINAL = "# Notes\n\nFirst line."
# The paragraph the author adds: "é" is typed twice, once as a key of its own and once composed from a dead
# acute and e (the input method's road); the emoji lies outside the 16-bit range (two UTF-16 units).
TYPED = "Café déjà vu 😀 fin"
EXPECTED = ORIGINAL + "\nCafé déjà vu 😀 **fin**"


def scenario(session):
    session.write_prefs()
    article = session.document("article.md", text=ORIGINAL)
    program, window = session.open_document(article)
    x, y, width, height = program.geometry(window)
    # The editing area shows the file: below the window's strip something is drawn.
    shot = session.screenshot("opened", window)
    check(not Image(shot, crop=(0, 60, width, height - 80)).blank(), "the editing area shows nothing")

    program.key("ctrl+End", "Return")
    program.type("Caf")
    program.key("dead_acute", "e")
    program.type(" déjà vu 😀 fin")
    # Select the last word and make it bold.
    program.key("ctrl+shift+Left", "ctrl+b")
    program.key("ctrl+s")
    read_bytes_when(article, lambda data: data == EXPECTED.encode("utf-8"), 20,
                    "the saved file to hold the bold word")

    # Undo takes the marks away, redo puts them back; each state saved as it is.
    program.key("ctrl+z", "ctrl+s")
    read_bytes_when(article, lambda data: data == (ORIGINAL + "\n" + TYPED).encode("utf-8"), 20,
                    "the saved file to hold the paragraph without the marks after Undo")
    # Redo and Save this time from the menus, by their access keys: Alt+E then R, Alt+F then S.
    program.menu("e", "r")
    program.menu("f", "s")
    read_bytes_when(article, lambda data: data == EXPECTED.encode("utf-8"), 20,
                    "the saved file to hold the bold word again after Edit > Redo and File > Save")
    session.screenshot("edited", window)

    program.key("ctrl+q")
    program.check_clean_exit()
    data = article.read_bytes()
    check(data == EXPECTED.encode("utf-8"), f"after the quit the file holds {data!r}")


if __name__ == "__main__":
    raise SystemExit(run(scenario))
