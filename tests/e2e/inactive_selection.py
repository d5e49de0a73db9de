#!/usr/bin/env python3
"""Find's match stays readable in the document window behind the Find window: an article with emphasis,
strong words, a link, a quote, a code span and a comment; each found through the Find window (Ctrl+F, the
word, Return) while that window keeps the focus. The match shows over the light grey of a window without the
focus, and every pixel its glyphs cover reads at 4.5:1 or better against the grey; back in the document
window, over the desktop's highlight, too."""

import subprocess
from collections import Counter

from harness import check, run, wait_until

ARTICLE = """# Notes on the harbour

A paragraph with *emphasised words* and **strongly held views** in it.

See the [harbour map](https://example.org/map) for the route.

> A quoted remark about the lighthouse keeper.

Run `make harbour` to build it.

<!-- a comment about the ferry timetable -->
"""

# What Find looks for, and the colour the colouring gives its text.
MATCHES = [
    ("emphasis", "emphasised words", (0xFF, 0x00, 0x00)),
    ("strong", "strongly held", (0xFF, 0x00, 0x00)),
    ("link", "harbour map", (0xFF, 0x00, 0x00)),
    ("quote", "lighthouse keeper", (0x7F, 0x7F, 0x7F)),
    ("code", "make harbour", (0x66, 0x66, 0xFF)),
    ("comment", "ferry timetable", (0xFF, 0x66, 0xFF)),
]
GREY = (218, 218, 218)
WHITE = (255, 255, 255)


def luminance(colour):
    def channel(v):
        s = v / 255
        return s / 12.92 if s <= 0.03928 else ((s + 0.055) / 1.055) ** 2.4
    r, g, b = colour
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


class Picture:
    """The pixels of a screenshot."""

    def __init__(self, path):
        size = subprocess.run(["identify", "-format", "%w %h", str(path)], check=True, capture_output=True,
                              text=True, timeout=30).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.data = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], check=True,
                                   capture_output=True, timeout=30).stdout

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])


def measure(clean, shot, colour, fill):
    """The least contrast against the fill of the selected glyphs' pixels: where the page showed the text's
    own colour before anything was selected, inside the box of the page's white that turned into the fill
    (fill None: whatever colour the white turned into most, a focused window's highlight)."""
    turned = Counter()
    points = []
    for y in range(min(clean.height, shot.height)):
        for x in range(min(clean.width, shot.width)):
            if clean.at(x, y) == WHITE and shot.at(x, y) != WHITE:
                turned[shot.at(x, y)] += 1
                points.append((x, y))
    check(turned, "nothing is selected in the document window")
    fill = fill or turned.most_common(1)[0][0]
    # The selection is a block of the fill; the counts above the text, which describe the selection, change
    # too, and an antialiased pixel of theirs may come out in the fill's colour.
    filled = [(x, y) for x, y in points if shot.at(x, y) == fill]
    per_row = Counter(y for _, y in filled)
    box = [(x, y) for x, y in filled if per_row[y] >= 8]
    check(box, f"no block of the page turned into the fill {fill}")
    left, right = min(x for x, _ in box), max(x for x, _ in box)
    top, bottom = min(y for _, y in box), max(y for _, y in box)
    ratios = [contrast(shot.at(x, y), fill) for y in range(top, bottom + 1) for x in range(left, right + 1)
              if clean.at(x, y) == colour]
    check(ratios, f"the selection ({left},{top})-({right},{bottom}) holds no glyph in {colour}")
    return min(ratios), fill, len(ratios)


def scenario(session):
    # The marks of invisible characters are no text; the paragraph end of a match is not selected anyway.
    session.write_prefs(showinvisibles=False)
    article = session.document("harbour.md", text=ARTICLE)
    program, window = session.open_document(article)
    before = program.windows()
    program.key("ctrl+f")
    finder = program.wait_new_window(before, what="the find window")
    wait_until(lambda: session.focused_window() == finder, 10, "the focus in the find window")
    # Beside the document window, so that it covers none of the text.
    x, y, width, height = program.geometry(window)
    session.xdotool("windowmove", str(finder), str(x + width + 40), str(y))
    wait_until(lambda: program.geometry(finder)[0] >= x + width, 10, "the find window to move")
    # The document window without the focus and nothing selected: where each colour's glyphs lie.
    clean = Picture(session.screenshot("clean", window))
    figures = []
    unreadable = []
    for name, word, colour in MATCHES:
        # Ctrl+F in the document window brings the Find window back with its field's text selected.
        program.focus(window)
        program.key("ctrl+f")
        wait_until(lambda: session.focused_window() == finder, 10, "the focus in the find window")
        program.type(word)
        program.key("Return")

        def found():
            shot = session.screenshot(f"{name}-behind-find", window)
            picture = Picture(shot)
            return picture if any(picture.at(x, y) == GREY and clean.at(x, y) == WHITE
                                  for y in range(0, picture.height, 2)
                                  for x in range(0, picture.width, 2)) else None
        behind = wait_until(found, 10, f"the match of '{word}' over the light grey", interval=0.3)
        check(session.focused_window() == finder, "the find window keeps the focus")
        least, _, count = measure(clean, behind, colour, GREY)
        # The same match in the document window once it has the focus again.
        program.focus(window)
        active = Picture(session.screenshot(f"{name}-active", window))
        active_least, active_fill, _ = measure(clean, active, colour, None)
        figures.append(f"{name}: {least:.2f}:1 over the grey behind the find window ({count} glyph pixels), "
                       f"{active_least:.2f}:1 over the highlight {active_fill}")
        if min(least, active_least) < 4.5:
            unreadable.append(name)
    print("\n".join(figures))
    check(not unreadable, f"selected text reads at less than 4.5:1 in {', '.join(unreadable)}")
    program.key("ctrl+q")
    program.check_clean_exit(timeout=60)


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=200, window_manager=True))
