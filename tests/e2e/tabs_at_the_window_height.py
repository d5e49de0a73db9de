#!/usr/bin/env python3
"""A paragraph with two tabs between its sentences, then empty lines, in DejaVu Sans Mono 14 with the
colouring on, in a window 920 pixels wide whose height steps across the text's own: at each height Return
and then Backspace at the end of the text, each saved: the window answers every key (the save lands), and
the program runs on to a clean quit.

A line that met the margin inside the run of tabs measured less than the text it held, so that the text came
out shorter beside the vertical bar than without it; the bar then came and went, each time from inside the
layout its last turn asked for, until the program ran out of stack."""

from harness import check, read_bytes_when, run, wait_until

SENTENCE = "the quick brown fox jumps over the lazy dog"
PARAGRAPH = (SENTENCE + " \t\t") * 3 + SENTENCE
TEXT = PARAGRAPH + "\n" * 20
WIDTH = 920
HEIGHTS = range(430, 456, 2)


def scenario(session):
    session.write_prefs(textfont="DejaVu Sans Mono", textsize=14, usecolorsyntaxing=True)
    article = session.document("tabs.md", text=TEXT)
    program, window = session.open_document(article)
    expected = TEXT
    for height in HEIGHTS:
        session.xdotool("windowsize", str(window), str(WIDTH), str(height))
        # The size is taken before the keys are typed, as an author's resize is.
        wait_until(lambda: program.geometry(window)[2:] == (WIDTH, height), 10,
                   f"the window to be {WIDTH}x{height}")
        program.key("ctrl+End", "Return", "ctrl+s")
        expected += "\n"
        read_bytes_when(article, lambda data: data == expected.encode("utf-8"), 20,
                        f"the Return typed at {height} pixels to be saved")
        program.key("BackSpace", "ctrl+s")
        expected = expected[:-1]
        read_bytes_when(article, lambda data: data == expected.encode("utf-8"), 20,
                        f"the Backspace typed at {height} pixels to be saved")
    session.screenshot("last-height", window)
    program.key("ctrl+q")
    program.check_clean_exit()
    check(article.read_bytes() == TEXT.encode("utf-8"), "the file holds the text it was opened with")


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=200))
