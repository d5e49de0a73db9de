#!/usr/bin/env python3
"""The Menu key on the X server, as an author presses it on seeing a word marked: right after the word just
typed, the spelling menu of that word comes up at the caret, the words typed on while it stands go to the menu
and replace nothing, and Escape leaves the text as it was; on blanks with no word near, no menu comes up and
the next key goes in at the caret, replacing nothing. (The platform raises a keyboard menu request for the key,
which Qt hands the focused editor at the middle of its caret.)"""

import time

from harness import check, run, saved, wait_until


def menus_shown(program, before):
    """The program's windows that came up since before: a popup menu is one."""
    return [w for w in program.windows() if w not in before]


def scenario(session):
    session.write_prefs()
    article = session.document("menu.md", text="")
    program, window = session.open_document(article)

    # Right after the word that ends its paragraph: its suggestions come up, and typing on goes to them.
    program.type("Teh qiu")
    before = program.windows()
    program.key("Menu")
    menu = wait_until(lambda: menus_shown(program, before), 10, "the spelling menu to come up")
    x, y, _, _ = program.geometry(menu[0])
    wx, wy, ww, wh = program.geometry(window)
    check(wx <= x <= wx + ww and wy <= y <= wy + wh, f"the menu came up at {x},{y}, off the window")
    session.screenshot("menu-after-the-word", window)
    program.type("ck brown fox")
    check(menus_shown(program, before), "the menu went away while the letters were typed")
    program.key("Escape")
    wait_until(lambda: not menus_shown(program, before), 10, "the menu to go with Escape")
    saved(program, article, "Teh qiu", "the word as typed, nothing replaced")

    # Between two blanks, no word near: no menu, and the next key goes in at the caret.
    program.key("ctrl+a")
    program.type("Teh  fox")
    program.key("Left", "Left", "Left", "Left")
    before = program.windows()
    program.key("Menu")
    time.sleep(1.5)
    check(not menus_shown(program, before), "a menu came up between two blanks")
    program.type("x")
    saved(program, article, "Teh x fox", "the letter put in between the blanks")
    session.screenshot("no-menu-between-blanks", window)

    program.key("ctrl+q")
    program.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, window_manager=True))
