#!/usr/bin/env python3
"""What an edit leaves on the screen is what opening the same text shows: a selection deleted across a
paragraph end with Backspace, where the join closes a code span, and, with the colouring off, text pasted
with tabs and typed over, Replace All with a paragraph end pasted into the find window next to tabs, and an
Undo after a new text size in the preferences; and, in a small window, a selection from a line near the top
to the end of a text of several screens deleted, which leaves a text the window holds whole. Each window is
compared, pixel by pixel, with the window the program shows when it opens the saved result afresh.

The Undo after a new text size and the small window are edits_look_as_opened_sizes.py; whole paragraphs that
an Undo (edits_look_as_opened_undo*.py) or a Redo (edits_look_as_opened_redo*.py) puts back after a new text
size or font, or after the colouring was switched off, with the colouring on and off, are compared the same
way. Each is a scenario of its own, of a few program runs, so that they run side by side."""

import itertools
import re
import subprocess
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
] + [
    # A selection from inside the first paragraph to inside the third takes the second out whole, for the
    # Undo to put back; Replace All keeps the paragraphs it replaced whole, for its Undo and Redo.
    (f"{way}-after-{change.replace(' ', '-')}" + ("" if change == "colouring off" else
                                                  "-coloured" if colouring else "-uncoloured"),
     colouring, text, before + [change] + after, result)
    for colouring, change in [(False, "bigger text"), (False, "other font"), (True, "bigger text"),
                              (True, "other font"), (True, "colouring off")]
    for way, text, before, after, result in [
        ("undo-whole-paragraph", "aaa\n**bbb** x\nccc\n",
         [["ctrl+Home", "Right", "shift+Down", "shift+Down", "BackSpace"]], [["ctrl+z"]],
         "aaa\n**bbb** x\nccc\n"),
        ("redo-replace-all", "one x\n**two** x\n", ["replace all", ["ctrl+z"]], [["ctrl+shift+z"]],
         "one 1\n2\n**two** 1\n2\n"),
    ]
]

# A paragraph that takes two rows in the small window, then enough lines for several screens.
LONG_PARAGRAPH = ("This paragraph is long enough to wrap: it holds one hundred and thirty characters of "
                  "plain words, so that it fills two rows there.")
CASES.append(("delete-to-end-in-a-small-window", True,
              LONG_PARAGRAPH + "\n" + "".join(f"line {i}\n" for i in range(1, 61)),
              [["ctrl+End"] + ["Up"] * 57 + ["Home", "shift+ctrl+End", "Delete"]],
              LONG_PARAGRAPH + "\nline 1\nline 2\nline 3\n"))

# The cases whose window has a size of its own, with the keys that put the caret in the window opened afresh
# where the edit left it. Their edited window gets no key after the edit: the next key would mend a view that
# the edit left wrong.
AS_LEFT = {"delete-to-end-in-a-small-window": ((500, 400), ["ctrl+End"])}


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


def next_in_preferences(session, program, window, pick, key, kind):
    """The entry after the one shown in the preferences' pop-up that pick(name shown) chooses, taken with the
    arrow key and saved with Return; waits until the preferences file holds another value for the key than
    it started with, and gives that value."""
    def stored():
        found = re.search(rf"<key>{key}</key>\s*<{kind}>([^<]*)</{kind}>", session.prefs_file.read_text())
        return found and found.group(1)
    first = stored()
    before = program.windows()
    program.menu("f", "p")
    program.wait_new_window(before, what="the preferences")
    prefs = session.accessible_window(lambda w: w.name == "Preferences", what="the preferences")
    boxes = [part for part in session.accessible_descendants(prefs)
             if part.getRoleName() == "combo box" and pick(part.name)]
    check(len(boxes) == 1, f"{len(boxes)} pop-ups in the preferences for the {key}, not 1")
    session.click_accessible(boxes[0])
    program.key("Escape", "Down", "Return")
    wait_until(lambda: not program.windows("Preferences"), 10, "the preferences to close")
    wait_until(lambda: stored() not in (None, first), 10, f"the preferences to store a new {key}")
    program.focus(window)
    return stored()


def bigger_text(session, program, window):
    """The next text size in the preferences."""
    size = next_in_preferences(session, program, window, lambda name: name == "14", "textsize", "integer")
    check(size == "15", f"the preferences stored the size {size}, not 15")


def other_font(session, program, window):
    """The family after the one in use (the desktop's fixed-width one) in the preferences' list."""
    next_in_preferences(session, program, window, lambda name: not name.isdigit(), "textfont", "string")


def colouring_off(session, program, window):
    """The colouring switched off in the preferences, saved with Return."""
    def stored():
        found = re.search(r"<key>usecolorsyntaxing</key>\s*<boolean>(true|false)</boolean>",
                          session.prefs_file.read_text())
        return found and found.group(1)
    before = program.windows()
    program.menu("f", "p")
    program.wait_new_window(before, what="the preferences")
    prefs = session.accessible_window(lambda w: w.name == "Preferences", what="the preferences")
    session.click_accessible(session.accessible_named(prefs, "check box", "Use Color Syntaxing"))
    program.key("Return")
    wait_until(lambda: not program.windows("Preferences"), 10, "the preferences to close")
    wait_until(lambda: stored() == "false", 10, "the preferences to store the colouring off")
    program.focus(window)


def resize(session, program, window, size):
    """Gives the window the size (width, height) when one is given, and waits until it has it."""
    if not size:
        return
    session.xdotool("windowsize", str(window), *map(str, size))
    wait_until(lambda: program.geometry(window)[2:] == size, 10, f"the window to be {size[0]}x{size[1]}")


def shots(session, window, label):
    """Screenshots of the window half a blink apart over more than a whole blink cycle, so that one of them
    catches the caret as the other window's does even when a loaded machine answers the last key late."""
    taken = []
    for i in range(7):
        taken.append(session.screenshot(f"{label}-{i}", window))
        time.sleep(0.17)
    return taken


def fewest_differing(session, edited, opened):
    """The fewest pixels in which a shot of the edited window differs from a shot of the window opened afresh.
    Most shots of one window are alike (the caret shown or not), so each drawing is compared once, and not at
    all when both windows showed it."""
    def drawings(paths):
        signatures = subprocess.run(["identify", "-format", "%#\n", *map(str, paths)], check=True,
                                    capture_output=True, text=True, timeout=30).stdout.split()
        check(len(signatures) == len(paths),
              f"identify gave {len(signatures)} signatures for {len(paths)} shots")
        return dict(zip(signatures, paths))
    edited, opened = drawings(edited), drawings(opened)
    if edited.keys() & opened.keys():
        return 0
    return min(session.differing_pixels(a, b) for a, b in itertools.product(edited.values(), opened.values()))


def scenario(session, cases=None):
    """Runs the cases named in cases (all when None)."""
    # Every case runs, so that one failure does not hide another.
    unlike = []
    chosen = [case for case in CASES if cases is None or case[0] in cases]
    check(chosen and (cases is None or len(chosen) == len(cases)), f"no such cases: {cases}")
    for name, colouring, text, steps, result in chosen:
        size, caret = AS_LEFT.get(name, (None, None))
        session.write_prefs(usecolorsyntaxing=colouring)
        path = session.document(f"{name}.md", text=text)
        program, window = session.open_document(path)
        resize(session, program, window, size)
        time.sleep(0.5)
        for step in steps:
            if step == "paste":
                session.offer_clipboard("\tin\ttabs\n\t\tmore")
            elif step == "replace all":
                replace_all(session, program, window)
            elif step == "bigger text":
                bigger_text(session, program, window)
            elif step == "other font":
                other_font(session, program, window)
            elif step == "colouring off":
                colouring_off(session, program, window)
            elif isinstance(step, list):
                program.key(*step)
            else:
                program.type(step)
        time.sleep(0.5)
        if not caret:
            program.key("ctrl+Home")
        edited = shots(session, window, f"{name}-edited")
        program.key("ctrl+s")
        read_bytes_when(path, lambda data: data == result.encode("utf-8"), 20, f"{name} to be saved")
        program.key("ctrl+q")
        program.check_clean_exit(timeout=60)

        program, window = session.open_document(path)
        resize(session, program, window, size)
        time.sleep(0.5)
        program.key(*(caret or ["ctrl+Home"]))
        opened = shots(session, window, f"{name}-opened")
        differing = fewest_differing(session, edited, opened)
        print(f"{name}: {differing:.0f} pixels differ from the text opened afresh")
        if differing:
            unlike.append(f"{name} ({differing:.0f} pixels)")
        program.key("ctrl+q")
        program.check_clean_exit(timeout=60)
    check(not unlike, f"unlike the text opened afresh: {', '.join(unlike)}")


def group(way, colouring):
    """The names of the cases that put back whole paragraphs that way ("undo-whole-paragraph" or
    "redo-replace-all"), with the colouring on (and then switched off in one of them) or off."""
    return [case[0] for case in CASES if case[0].startswith(way + "-after-") and case[1] == colouring]


# The cases of this scenario; those with a size of their own run in edits_look_as_opened_sizes.py.
FIRST = ["backspace-across-paragraphs", "tabs-typed-over-uncoloured", "replace-all-paragraph-end-uncoloured"]
SIZES = ["undo-after-new-size-uncoloured", "delete-to-end-in-a-small-window"]

if __name__ == "__main__":
    raise SystemExit(run(lambda session: scenario(session, FIRST), budget=200, accessibility=True))
