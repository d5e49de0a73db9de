#!/usr/bin/env python3
"""Type an emoji and move over it with the arrows: what is typed next lands beside it, never inside it, and
Backspace takes an emoji with a skin tone whole. Alt with a letter no menu uses and modifier keys alone type
nothing. Ctrl+Backspace at a paragraph's start takes only the paragraph break; Ctrl+Shift+Home takes the caret
to the start, so that Shift+Right then moves that end; Page Down takes the caret a page down; Ctrl with a key
that no enabled item takes changes nothing. Each state is saved and the file holds exactly the expected bytes."""

from harness import check, read_bytes_when, run, saved

ORIGINAL = "# Notes"


def scenario(session):
    session.write_prefs()
    article = session.document("article.md", text=ORIGINAL)
    program, window = session.open_document(article)

    program.key("ctrl+End", "Return", "Return")
    program.type("a😀b")
    program.key("Left", "Left")
    program.type("Z")
    # A thumb and its skin tone arrive as two keys and stand as one character: Backspace takes both.
    program.type(" 👍🏽")
    program.key("BackSpace")
    # No menu uses these letters, and the keys alone are no text either. Alt alone puts the menu bar
    # into keyboard mode, as it does in the desktop's other programs, and Escape leaves it.
    program.key("alt+x", "alt+z", "alt+j", "shift", "ctrl", "Caps_Lock", "Caps_Lock", "alt", "Escape")
    saved(program, article, ORIGINAL + "\n\naZ 😀b", "the emoji whole, Z before it and no stray letters")
    session.screenshot("emoji", window)

    program.key("Home", "ctrl+BackSpace")
    saved(program, article, ORIGINAL + "\naZ 😀b", "only the paragraph break taken by Ctrl+Backspace")

    program.key("ctrl+End", "ctrl+shift+Home", "shift+Right")
    program.type("Y")
    saved(program, article, "#Y", "the selection from after the first character replaced")

    # Sixty lines, then a page down from the top: the caret goes with the page.
    program.key("ctrl+a", "Delete", *(["Return"] * 60), "ctrl+Home", "Next")
    program.type("P")
    program.key("ctrl+s")
    data = read_bytes_when(article, lambda data: b"P" in data, 20, "the typed P saved")
    line = data.decode("utf-8").split("\n").index("P")
    check(line >= 10, f"Page Down left the caret on line {line}")
    session.screenshot("paged", window)

    # Ctrl with a letter, digit or punctuation key is its menu's shortcut or nothing, whatever control character
    # the X server gives it as text (Ctrl+I a tab, Ctrl+H a backspace, Ctrl+8 a delete): Italic is off with
    # nothing selected, and no menu has the others. The letters typed next go after the paragraph.
    program.key("ctrl+a", "Delete")
    program.type("Title line")
    program.key("Return", "Return")
    program.type("The first paragraph has words")
    program.key("ctrl+i", "ctrl+shift+i", "ctrl+h", "ctrl+8", "ctrl+m", "ctrl+j", "ctrl+3", "ctrl+backslash")
    program.type("XY")
    saved(program, article, "Title line\n\nThe first paragraph has wordsXY", "the paragraph kept, XY after it")
    session.screenshot("chords", window)

    program.key("ctrl+q")
    program.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario))
