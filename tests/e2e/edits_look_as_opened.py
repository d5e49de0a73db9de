#!/usr/bin/env python3
"""What an edit leaves on the screen is what opening the same text shows: a selection deleted across a
paragraph end with Backspace, where the join closes a code span, and, with the colouring off, text pasted
with tabs and typed over. Each window is compared, pixel by pixel, with the window the program shows when it
opens the saved result afresh."""

import itertools
import time

from harness import check, read_bytes_when, run

CASES = [
    # name, colouring, file text, keys, the text they leave
    ("backspace-across-paragraphs", True, "ab `cd\nef` gh\n",
     [["ctrl+Home"] + ["Right"] * 5 + ["shift+Right"] * 3 + ["BackSpace"]], "ab `c` gh\n"),
    ("tabs-typed-over-uncoloured", False, "some text\n",
     [["ctrl+a", "q", "BackSpace"], "paste", ["ctrl+v"], "word", ["ctrl+a"], "fffff"], "fffff"),
]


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
    raise SystemExit(run(scenario, budget=200))
