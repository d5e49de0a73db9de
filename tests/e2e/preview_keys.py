#!/usr/bin/env python3
"""Another program's window lies below the article's, as on a desktop. The author asks for the window's first
preview with Ctrl+Shift+P and types on at once, while the page is being made; once the preview shows she types a
little more, switches back with Ctrl+Shift+P and types on at once. Everything typed before the preview shows
reaches the article at the caret, whole and in order, as the window answers while the page is made; what is
typed while the preview shows does nothing to the text; after the switch back typing lands at the caret again;
and no key reaches the other program. The page is drawn through OpenGL, as on an author's desktop: on that road
the browser view needs the window's native surface to be of its own kind. The conversion is made to take as long
as a long article's does (a `perl` that waits a moment before it runs), so that the page cannot show before the
word is typed, however fast the machine."""

import shutil
import time

from harness import check, read_bytes_when, row_bands, run, wait_until
from start_keys import OtherProgram

# The preview shows the heading large, far from its look in the editor.
TEXT = "# Keys and the preview\n\nOld text.\n"
# Typed at once after Ctrl+Shift+P, as xdotool types: 60 ms apart.
WHILE_MADE = "typed on at once "
WHILE_SHOWN = "zq"
AFTER = "then back "
# The conversion runs two scripts, one after the other; each waits this long before it runs.
SCRIPT_WAIT = 2


def slow_scripts(session):
    """A folder, put first on the program's PATH, whose `perl` waits before it runs the system's."""
    folder = session.root / "slow-scripts"
    folder.mkdir()
    perl = folder / "perl"
    perl.write_text(f'#!/bin/sh\nsleep {SCRIPT_WAIT}\nexec {shutil.which("perl")} "$@"\n')
    perl.chmod(0o755)
    session.env["PATH"] = f"{folder}:{session.env['PATH']}"


def scenario(session):
    session.env.pop("QT_QUICK_BACKEND", None)
    slow_scripts(session)
    session.write_prefs()
    # The other program has the keyboard first: the window manager would give it back to it.
    other = OtherProgram(session)
    article = session.document("article.md", text=TEXT)
    program = session.start(article)
    window = program.wait_window("article.md")
    program.focus(window)
    _, _, width, height = program.geometry(window)
    # The page between the strip and the bottom edge with its scroll bar.
    page = (0, 60, width, height - 90)
    before = other.keys()

    def none_went_to_the_other_program(when):
        landed = other.keys() - before
        check(landed == 0, f"{when}, {landed} keys went to the other program's window")

    # A view is drawn once two screenshots in a row agree (the caret may blink); the preview and the editor
    # differ widely, the heading being large in the one and plain text in the other.
    def drawn(label, differs_from=None):
        def settled():
            windows = program.windows("article.md*")
            if len(windows) != 1:
                return None
            first = session.screenshot(label, windows[0])
            time.sleep(0.5)
            second = session.screenshot(label, windows[0])
            if session.differing_pixels(first, second, page) > 100 or not row_bands(second, crop=page):
                return None
            if differs_from and session.differing_pixels(second, differs_from, page) < 1000:
                return None
            return second
        return wait_until(settled, 90, f"the {label} to be drawn", interval=0.5)

    program.key_and_type("ctrl+shift+p", WHILE_MADE)
    # The window is marked changed once the first key has gone into the text; the page cannot show for a few
    # seconds yet.
    wait_until(lambda: program.windows("article.md*"), 30,
               "the keys typed while the preview was made to reach the article")
    typed_shot = drawn("typed")
    preview_shot = drawn("preview", typed_shot)
    none_went_to_the_other_program("through the first preview")

    program.type(WHILE_SHOWN)
    program.key_and_type("ctrl+shift+p", AFTER)
    drawn("edit-again", preview_shot)
    none_went_to_the_other_program("after the switch back")
    program.key("ctrl+s")
    read_bytes_when(article, lambda data: data == (WHILE_MADE + AFTER + TEXT).encode("utf-8"), 20,
                    "the article to hold what was typed before the preview showed and after it, at the caret")
    program.key("ctrl+q")
    program.check_clean_exit()
    none_went_to_the_other_program("at the end")


if __name__ == "__main__":
    raise SystemExit(run(scenario, window_manager=True))
