#!/usr/bin/env python3
"""A 17 MB article with a second name (so that a save writes into the file itself), one letter typed, Ctrl+S,
and the program killed (SIGKILL) while the save writes into the file. The next start, before the article's
window reads it, finishes the save and says so, naming where the article's text before the save is kept: the
file (both names) holds the whole saved text, never part old and part new."""

import os
import signal
from pathlib import Path

from harness import Image, check, run, wait_until

ARTICLE = Path(__file__).resolve().parents[2] / "bench" / "data" / "node-20-changelog.md"


def scenario(session, renumber=False):
    session.write_prefs()
    piece = ARTICLE.read_bytes()
    old = piece * (17_000_000 // len(piece) + 1)
    new = b"x" + old
    article = session.document("article.md", data=old)
    published = session.documents / "published.md"
    published.hardlink_to(article)
    journal = session.support_folder / "Before Saving"

    def note_written():
        # The note's closing line is the journal's last part: with it there, the write into the file begins.
        return journal.is_dir() and any(p.name.endswith(".note") and p.read_bytes().endswith(b"\nend\n")
                                        for p in journal.iterdir())

    # The write into the file takes some tens of milliseconds; a kill that lands after it is tried again.
    for attempt in range(4):
        program, window = session.open_document(article, timeout=180)
        program.key("ctrl+Home")
        program.type("x")
        wait_until(lambda: program.windows("article.md*"), 20, "the window to show the change")
        program.key("ctrl+s")
        wait_until(note_written, 120, "the save's journal", interval=0.002)
        # The moment the first piece of the new text is in the file: the rest follows in pieces.
        with open(article, "rb") as file:
            wait_until(lambda: os.pread(file.fileno(), 1, 0) == b"x", 30, "the save to write into the file",
                       interval=0)
        program.kill(signal.SIGKILL)
        cut = article.read_bytes()
        if cut != new and cut != old:
            break
        print(f"attempt {attempt + 1}: the kill found the {'new' if cut == new else 'old'} text; again")
        with open(article, "r+b") as file:
            file.write(old)
            file.truncate()
        for leftover in journal.iterdir():
            leftover.unlink()
    check(cut != new and cut != old, "no kill landed while the save wrote into the file")
    if renumber:
        # As after a reboot that numbered the file system anew: the note's device is no longer the file's.
        note = next(p for p in journal.iterdir() if p.name.endswith(".note"))
        lines = note.read_bytes().split(b"\n")
        check(lines[1].startswith(b"device "), f"the note reads {lines[:2]}")
        lines[1] = b"device %d" % (int(lines[1].split()[1]) + 1)
        note.write_bytes(b"\n".join(lines))

    again = session.start(label="after-the-kill")
    texts, buttons = session.message_box(timeout=120)
    session.screenshot("told")
    check(any('The save of "article.md" that was cut off has been finished.' in text for text in texts),
          f"the box reads {texts}")
    kept = [p for p in journal.iterdir()]
    check(len(kept) == 1 and kept[0].name.endswith(" (before the cut-off save).md"),
          f"the journal folder holds {[p.name for p in kept]}")
    check(any(str(kept[0]) in text for text in texts), f"the box does not say where the old text is: {texts}")
    # Before the window reads it, the file holds the saved text whole.
    check(article.read_bytes() == new, "the file does not hold the saved text")
    check(published.read_bytes() == new, "the second name does not hold the saved text")
    check(kept[0].read_bytes() == old, "the kept copy does not hold the text before the save")
    # The text before the save may be opened in a window of its own, without a file.
    session.click_accessible(buttons["Open Earlier Text" if renumber else "OK"])
    window = again.wait_window("article.md", timeout=180)
    again.focus(window)
    session.screenshot("reopened", window)
    if renumber:
        earlier = again.wait_window("article.md (before the cut-off save)", timeout=60)
        again.focus(earlier)
        wait_until(lambda: not Image(session.screenshot("earlier-text", earlier)).blank(), 60,
                   "the window of the earlier text to show it")
    again.key("ctrl+q")
    again.check_clean_exit(timeout=60)
    check(article.read_bytes() == new, "the quit changed the file")


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=230, accessibility=True))
