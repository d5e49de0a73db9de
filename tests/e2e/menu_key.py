#!/usr/bin/env python3
"""The Menu key on the X server, as an author presses it on seeing a word marked: right after the word just
typed, the spelling menu of that word comes up at the caret, the words typed on while it stands go to the menu
and replace nothing, and the menu closed without a choice, by Escape, a click elsewhere or another program's
window taking the keyboard, leaves the text, the caret and the selection as they were: the next letters go on
after the word. A right click's menu, dismissed, leaves its word selected. On blanks with no word near, no menu
comes up and the next key goes in at the caret, replacing nothing. (The platform raises a keyboard menu request
for the key, which Qt hands the focused editor at the middle of its caret.)"""

import subprocess
import time

from harness import check, run, saved, wait_until


def menus_shown(program, before):
    """The program's windows that came up since before: a popup menu is one."""
    return [w for w in program.windows() if w not in before]


def menu_closed_by(program, close, how):
    """Brings the spelling menu of the word at the caret up with the Menu key, and has close() close it without
    a choice."""
    before = program.windows()
    program.key("Menu")
    wait_until(lambda: menus_shown(program, before), 10, "the spelling menu to come up")
    close()
    wait_until(lambda: not menus_shown(program, before), 10, f"the menu to go with {how}")


def other_program_window(session):
    """A window of another program, away from the editor's, that can take the keyboard."""
    helper = subprocess.Popen(["xmessage", "-geometry", "+1000+760", "elsewhere"], env=session.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    session.helpers.append(helper)

    def shown():
        out = session.xdotool("search", "--onlyvisible", "--classname", "^xmessage$", check=False)
        return [int(w) for w in out.split()]
    return wait_until(shown, 10, "the other program's window")[-1]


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

    # The Menu key, Escape, and typing on: the letters go on after the word, which stays unselected.
    menu_closed_by(program, lambda: program.key("Escape"), "Escape")
    session.screenshot("escape-leaves-the-caret-after-the-word", window)
    program.type("ck")
    saved(program, article, "Teh qiuck", "the letters typed on after the word, nothing replaced")

    # Closed by a click beside the text, or by another program's window taking the keyboard: the same.
    menu_closed_by(program, lambda: program.click(window, 300, 250), "a click elsewhere")
    program.type(" brwn")
    saved(program, article, "Teh qiuck brwn", "the letters typed on after a click closed the menu")
    elsewhere = other_program_window(session)
    program.focus(window)
    menu_closed_by(program, lambda: session.xdotool("windowactivate", str(elsewhere), check=False),
                   "another window taking the keyboard")
    program.focus(window)
    program.type(" fox")
    saved(program, article, "Teh qiuck brwn fox", "the letters typed on back in the window")

    # A right click selects the word under the pointer for all to see; dismissed, its menu leaves it selected.
    # (Points count from the window's top left corner, its menu bar included: the text's first line is at 82.)
    before = program.windows()
    program.click(window, 72, 82, button=3)
    wait_until(lambda: menus_shown(program, before), 10, "the right click's menu to come up")
    program.key("Escape")
    wait_until(lambda: not menus_shown(program, before), 10, "the menu to go with Escape")
    session.screenshot("right-click-leaves-its-word-selected", window)
    program.type("quick")
    saved(program, article, "Teh quick brwn fox", "the right-clicked word replaced by the letters typed")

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
