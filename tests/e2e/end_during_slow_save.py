#!/usr/bin/env python3
"""The system's end comes while a save waits on a slow disk (a USB stick, a network folder). The article lies
on that disk: strace, attached to the program's window thread, holds each of the save's two syncs (the new
file's and its folder's) for 12 seconds, as such a disk does. The author has typed into the article and into
notes she has not saved, presses Ctrl+S on the article, and a second later the program gets SIGTERM. The end
waits for the save instead of cutting it off after its 10 s bound: the article's file holds the words, and no
temporary file of the save stays beside it; then the end writes the notes' copy, and the program ends by the
signal. The next start offers the notes' words, and nothing of the article, whose file has them."""

import os
import signal
import subprocess
import time

from harness import check, run, wait_until, window_text
from system_end import copy_of, copy_text, end_by, start_typing

ARTICLE = "# Article\n\nSaved line.\n"
NOTES = "# Notes\n"
TYPED = "Saved onto the slow disk."
NOTED = "Noted, not saved."
# Each of the save's syncs on the window's thread takes this long, in microseconds.
SLOW_SYNC = 12_000_000


def slow_disk(session, program, syncs=2):
    """Attaches strace to the program's window thread (the process's first), holding its next fsync calls (as
    many as syncs); returns once they are held from the next call on."""
    tracer = subprocess.Popen(["strace", "-p", str(program.process.pid), "-e", "trace=fsync",
                               "-e", f"inject=fsync:delay_exit={SLOW_SYNC}:when=1..{syncs}", "-o", "/dev/null"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    session.helpers.append(tracer)
    wait_until(lambda: f"TracerPid:\t{tracer.pid}" in open(f"/proc/{program.process.pid}/status").read(), 20,
               "strace to attach")
    return tracer


def slow_save(session, second_name=False):
    """The scenario; with second_name the article has a second name, so that its save writes into it behind a
    journal, whose first two syncs are the ones held."""
    session.write_prefs()
    documents = session.documents
    article = session.document("article.md", text=ARTICLE)
    notes = session.document("notes.md", text=NOTES)
    published = session.root / "published.md"
    if second_name:
        os.link(article, published)
    program = start_typing(session, "slow-save", [(notes, NOTED), (article, TYPED)])
    program.wait_window("article.md*")
    tracer = slow_disk(session, program)

    program.key("ctrl+s")
    time.sleep(1)
    asked = time.monotonic()
    end_by(program, signal.SIGTERM, timeout=60)
    waited = time.monotonic() - asked
    tracer.wait(timeout=10)
    left = sorted(path.name for path in documents.iterdir())
    check(article.read_bytes() == (ARTICLE + TYPED).encode(),
          f"the article holds {article.read_bytes()!r}; the documents folder holds {left}")
    check(left == ["article.md", "notes.md"], f"the documents folder holds {left}")
    # Else the disk was not slow, and the scenario proved nothing.
    check(waited > 20, f"the program ended {waited:.1f} s after SIGTERM, before its save's two syncs could end")
    if second_name:
        check(published.read_bytes() == (ARTICLE + TYPED).encode(),
              f"the second name holds {published.read_bytes()!r}")
        journal = session.support_folder / "Before Saving"
        kept = sorted(path.name for path in journal.iterdir()) if journal.is_dir() else []
        check(kept == [], f"the journal holds {kept}")
    check(copy_text(session, notes) == NOTES + NOTED, f"the notes' copy holds {copy_text(session, notes)!r}")
    check(copy_of(session, article) is None, "the saved article kept a backup copy")

    again = session.start(label="after-the-end")
    texts, buttons = session.message_box(timeout=60)
    check(any('Do you want to recover the unsaved text of "notes.md"?' in text for text in texts),
          f"the offer reads {texts}")
    session.click_accessible(buttons["Recover"])
    recovered = again.wait_window("notes.md (recovered)*")
    check(window_text(session, again, recovered) == NOTES + NOTED,
          f"the recovered notes read {session.clipboard()!r}")
    session.screenshot("recovered", recovered)


def scenario(session):
    slow_save(session)


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=150, accessibility=True, window_manager=True))
