#!/usr/bin/env python3
"""A 17 MB article with a second name (so that a save writes into the file itself), one letter typed, Ctrl+S,
and the program killed (SIGKILL) while the save writes into the file. The next start, before the article's
window reads it, finishes the save and says so, naming where the article's text before the save is kept: the
file (both names) holds the whole saved text, never part old and part new.

Two things the author may do before the next start change that. She puts the article back (the second name
removed, the article restored with its old text as a checkout does, often with the removed file's inode
number): the start leaves the restored file as it is and names it. She takes the right to write the article
away (the save cut off before it changed the file): every start says the file holds its old text whole and
asks again, until she chooses Stop Trying; then the file stays as it is, both texts stay in the journal's
folder, and no later start asks. A checkout renames a new text onto the article's name (the second name
stays): the start leaves the new text at the name as it is, finishes the save in the file it was writing,
which lives on as the second name, and its box names that name."""

import os
import signal
from pathlib import Path

from harness import Image, check, run, wait_until

ARTICLE = Path(__file__).resolve().parents[2] / "bench" / "data" / "node-20-changelog.md"


def scenario(session, renumber=False, then=None):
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

    # Typed at the end, the letter leaves every piece but the last as it was: a kill before the last piece
    # leaves the file's old text whole.
    untouched = then == "unwritable"
    if untouched:
        new = old + b"x"

    # The write into the file takes some tens of milliseconds; a kill that lands after it is tried again.
    for attempt in range(4):
        program, window = session.open_document(article, timeout=180)
        program.key("ctrl+End" if untouched else "ctrl+Home")
        program.type("x")
        wait_until(lambda: program.windows("article.md*"), 20, "the window to show the change")
        program.key("ctrl+s")
        wait_until(note_written, 120, "the save's journal", interval=0 if untouched else 0.002)
        if not untouched:
            # The moment the first piece of the new text is in the file: the rest follows in pieces.
            with open(article, "rb") as file:
                wait_until(lambda: os.pread(file.fileno(), 1, 0) == b"x", 30,
                           "the save to write into the file", interval=0)
        program.kill(signal.SIGKILL)
        cut = article.read_bytes()
        if (cut == old) if untouched else (cut != new and cut != old):
            break
        print(f"attempt {attempt + 1}: the kill found the {'new' if cut == new else 'old'} text; again")
        with open(article, "r+b") as file:
            file.write(old)
            file.truncate()
        for leftover in journal.iterdir():
            leftover.unlink()
    check(cut == old if untouched else (cut != new and cut != old),
          "no kill landed while the save wrote into the file")
    if then == "restored":
        return restored(session, article, published, journal, old)
    if then == "unwritable":
        return unwritable(session, article, journal, old, new)
    if then == "replaced":
        return replaced(session, article, published, journal, old, new)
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


def restored(session, article, published, journal, old):
    """The author puts the article back before the next start: the start leaves it as it is."""
    torn_inode = article.stat().st_ino
    published.unlink()
    article.unlink()
    article.write_bytes(old)
    inode = article.stat().st_ino
    if inode == torn_inode:
        print(f"the restored article has the removed file's inode number ({inode})")
    else:
        # As the volume does now and then (an ext4 volume gave the number back 5 times out of 5): the note's
        # inode is the restored file's.
        print(f"the volume gave the restored article another inode ({inode}, was {torn_inode}); the note is "
              "made to name it")
        note = next(p for p in journal.iterdir() if p.name.endswith(".note"))
        lines = note.read_bytes().split(b"\n")
        check(lines[2].startswith(b"inode "), f"the note reads {lines[:3]}")
        lines[2] = b"inode %d" % inode
        note.write_bytes(b"\n".join(lines))

    again = session.start(label="after-the-restore")
    texts, buttons = session.message_box(timeout=120)
    session.screenshot("restored-told")
    print("restored:", texts)
    check(article.read_bytes() == old, "the start wrote into the restored article")
    check(not any("has been finished" in text for text in texts), f"the box reads {texts}")
    check(any(f'"{article}"' in text and "A new file was made at its name since" in text for text in texts),
          f"the box does not name the restored article: {texts}")
    kept = sorted(p.name for p in journal.iterdir())
    check(len(kept) == 2 and kept[0].endswith(" (before the cut-off save).md") and
          kept[1].endswith(" (the cut-off save).md"), f"the journal folder holds {kept}")
    session.click_accessible(buttons["OK"])
    window = again.wait_window("article.md", timeout=180)
    again.focus(window)
    again.key("ctrl+q")
    again.check_clean_exit(timeout=60)
    check(article.read_bytes() == old, "the restored article changed")


def replaced(session, article, published, journal, old, new):
    """A new text renamed onto the article's name: the file the save was writing lives on as the second."""
    check(published.read_bytes() == article.read_bytes(), "the second name is not the torn article")
    checked_out = b"# The article as the checkout has it\n"
    made = article.with_name("checked-out")
    made.write_bytes(checked_out)
    made.rename(article)

    again = session.start(label="after-the-checkout")
    texts, buttons = session.message_box(timeout=120)
    session.screenshot("replaced-told")
    print("replaced:", texts)
    check(article.read_bytes() == checked_out, "the start wrote into the checked-out article")
    check(published.read_bytes() == new, "the second name does not hold the saved text")
    check(published.stat().st_nlink == 1, f"the second name has {published.stat().st_nlink} names")
    check(any(f'has been finished under its other name "{published.resolve()}"' in text for text in texts),
          f"the box does not name the second name: {texts}")
    check(any(f'"{article.resolve()}" now was left as it is' in text for text in texts),
          f"the box does not say the article's name was left alone: {texts}")
    kept = sorted(journal.iterdir(), key=lambda p: p.name)
    names = [p.name for p in kept]
    check(len(kept) == 2 and names[0].endswith(" (before the cut-off save).md") and
          names[1].endswith(" (the cut-off save).md"), f"the journal folder holds {names}")
    check(kept[0].read_bytes() == old and kept[1].read_bytes() == new, "the kept texts are not the save's")
    check(all(any(str(p) in text for text in texts) for p in kept),
          f"the box does not say where both texts are: {texts}")
    session.click_accessible(buttons["OK"])
    window = again.wait_window("article.md", timeout=180)
    again.focus(window)
    session.screenshot("replaced-reopened", window)
    again.key("ctrl+q")
    again.check_clean_exit(timeout=60)
    check(article.read_bytes() == checked_out and published.read_bytes() == new, "the quit changed a file")


def unwritable(session, article, journal, old, new):
    """The article may no longer be written: each start asks, until the author chooses Stop Trying."""
    article.chmod(0o444)
    entry = sorted(p.name for p in journal.iterdir())
    for answer in ("OK", "Stop Trying"):
        again = session.start(label=f"unwritable-{answer}")
        texts, buttons = session.message_box(timeout=120)
        session.screenshot(f"unwritable-{answer}")
        print(f"unwritable, answered {answer}:", texts)
        check(any("was cut off before it changed the file" in text for text in texts),
              f"the box reads {texts}")
        check(any("The file holds the text it held before that save, whole" in text for text in texts),
              f"the box does not say the file holds its old text: {texts}")
        check(not any("part of the new one" in text for text in texts), f"the box reads {texts}")
        check(sorted(buttons) == ["OK", "Stop Trying"], f"the box has the buttons {sorted(buttons)}")
        session.click_accessible(buttons[answer])
        window = again.wait_window("article.md", timeout=180)
        check(article.read_bytes() == old, "the start wrote into the article")
        if answer == "OK":
            check(sorted(p.name for p in journal.iterdir()) == entry, "the save's journal did not stay")
        again.focus(window)
        again.key("ctrl+q")
        again.check_clean_exit(timeout=60)

    kept = sorted(journal.iterdir(), key=lambda p: p.name)
    names = [p.name for p in kept]
    check(len(kept) == 2 and names[0].endswith(" (before the cut-off save).md") and
          names[1].endswith(" (the cut-off save).md"), f"the journal folder holds {names}")
    check(kept[0].read_bytes() == old and kept[1].read_bytes() == new, "the kept texts are not the save's")
    last = session.start(label="after-stop-trying")
    window = last.wait_window("article.md", timeout=180)
    session.screenshot("after-stop-trying", window)
    check(not session.message_boxes(), f"a start asked again: {session.message_boxes()}")
    last.focus(window)
    last.key("ctrl+q")
    last.check_clean_exit(timeout=60)
    check(article.read_bytes() == old, "the article changed")


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=230, accessibility=True))
