#!/usr/bin/env python3
"""What an edit leaves on the screen is what opening the same text shows: a selection deleted across a
paragraph end with Backspace, where the join closes a code span, and, with the colouring off, text pasted
with tabs and typed over, Replace All with a paragraph end pasted into the find window next to tabs, and an
Undo after a new text size in the preferences. Each window is compared, pixel by pixel, with the window the
program shows when it opens the saved result afresh."""

import itertools
import re
import time

from harness import check, read_bytes_when, run, wait_until

CASES = [
    # name, colouring, file text, keys, the text they leave
    ("backspace-across-paragraphs", True, "ab `cd\nef` gh\n",
     [["ctrl+Home"] + ["Right"] * 5 + ["shift+Right"] * 3 + ["BackSpace"]], "ab `c` gh\n"),
    ("tabs-typed-over-uncoloured", False, "some text\n",
     [["ctrl+a", "q", "BackSpace"], "paste", ["ctrl+v"], "word", ["ctrl+a"], "fffff"], "fffff"),
    ("replace-all-paragraph-end-uncoloured", False, "one x\t\ttwo x\t\n", ["replace all"],
     "one 1\n2\t\ttwo 1\n2\t\n"),
    ("undo-after-new-size-uncoloured", False, "first line\nsecond line\n",
     [["ctrl+Home", "Right", "Right", "shift+Down", "shift+Right", "BackSpace"], "bigger text", ["ctrl+z"]],
     "first line\nsecond line\n"),
]


def replace_all(session, program, window):
    """Replaces x by a text holding a paragraph end, pasted into the find window's Replace field."""
    before = program.windows()
    program.key("ctrl+f")
    program.wait_new_window(before, what="the find window")
    finder = session.accessible_window(lambda w: w.name.startswith("Find"), what="the find window")
    fields = [p for p in session.accessible_descendants(finder) if p.getRoleName() == "text"]
    check(len(fields) == 2, f"the find window has {len(fields)} text fields, not 2")
    session.click_accessible(fields[0])
    program.type("x")
    session.offer_clipboard("1\n2")
    session.click_accessible(fields[1])
    program.key("ctrl+v")
    session.click_accessible(session.accessible_named(finder, "push button", "Replace All"))
    _, buttons = session.message_box(timeout=60)
    session.click_accessible(next(iter(buttons.values())))
    wait_until(lambda: not session.message_boxes(), 10, "the count message to go")
    program.focus(window)


def bigger_text(session, program, window):
    """The next text size in the preferences, taken in the size pop-up with the arrow key and saved with
    Return."""
    before = program.windows()
    program.menu("f", "p")
    program.wait_new_window(before, what="the preferences")
    prefs = session.accessible_window(lambda w: w.name == "Preferences", what="the preferences")
    session.click_accessible(session.accessible_named(prefs, "combo box", "14"))
    program.key("Escape", "Down", "Return")
    wait_until(lambda: not program.windows("Preferences"), 10, "the preferences to close")

    def stored_size():
        found = re.search(r"<key>textsize</key>\s*<integer>(\d+)</integer>", session.prefs_file.read_text())
        return found and int(found.group(1))
    wait_until(lambda: stored_size() == 15, 10, "the preferences to store the size 15")
    program.focus(window)


def shots(session, window, label):
    """Screenshots of the window half a blink apart, so that one of them catches the caret as the other
    window's does."""
    taken = []
    for i in range(4):
        taken.append(session.screenshot(f"{label}-{i}", window))
        time.sleep(0.17)
    return taken


def scenario(session):
    for name, colouring, text, steps, result in CASES:
        session.write_prefs(usecolorsyntaxing=colouring)
        path = session.document(f"{name}.md", text=text)
        program, window = session.open_document(path)
        time.sleep(0.5)
        for step in steps:
            if step == "paste":
                session.offer_clipboard("\tin\ttabs\n\t\tmore")
            elif step == "replace all":
                replace_all(session, program, window)
            elif step == "bigger text":
                bigger_text(session, program, window)
            elif isinstance(step, list):
                program.key(*step)
            else:
                program.type(step)
        time.sleep(0.5)
        program.key("ctrl+Home")
        edited = shots(session, window, f"{name}-edited")
        program.key("ctrl+s")
        read_bytes_when(path, lambda data: data == result.encode("utf-8"), 20, f"{name} to be saved")
        program.key("ctrl+q")
        program.check_clean_exit(timeout=60)

        program, window = session.open_document(path)
        time.sleep(0.5)
        program.key("ctrl+Home")
        opened = shots(session, window, f"{name}-opened")
        differing = min(session.differing_pixels(a, b) for a, b in itertools.product(edited, opened))
        print(f"{name}: {differing:.0f} pixels differ from the text opened afresh")
        check(differing == 0, f"{name}: {differing:.0f} pixels differ from the text opened afresh")
        program.key("ctrl+q")
        program.check_clean_exit(timeout=60)


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=220, accessibility=True))
