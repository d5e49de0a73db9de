#!/usr/bin/env python3
"""The system's end keeps the last words typed. Two saved documents are typed into until their backup copies
are written; more is typed into one, and a second later the program gets SIGTERM (a shutdown, a task
manager's End). It writes that document's copy and ends by the signal, leaving the other's copy, which holds
its text already, untouched. The next start offers both texts, the last words included; typed on, asked to
quit and ended by SIGHUP (the terminal closed) while it asks about the changes, the start after it offers
those words too. The documents' files stay as they were saved: the end neither saves, nor asks, nor answers
a question."""

import json
import os
import signal
import time

from harness import check, run, wait_until, window_text

ARTICLE = "# Article\n\nSaved line.\n"
NOTES = "# Notes\n"
TYPED = "Typed before the backup."
NOTED = "A note the backup holds."
MORE = " and more"
LAST = " and the last words"


def copy_of(session, document):
    """The backup copy whose note names document, or None."""
    for copy in session.backups():
        try:
            note = json.loads(copy.with_name(copy.name + ".document").read_text(encoding="utf-8"))
        except (OSError, ValueError):
            continue
        if note.get("file") == str(document):
            return copy
    return None


def copy_text(session, document):
    """What the backup copy of document holds, as text; None without one."""
    copy = copy_of(session, document)
    try:
        return copy.read_bytes().decode("utf-8") if copy else None
    except OSError:
        return None


def written(path):
    """What tells one writing of a file from another: its inode and its time of change."""
    info = path.stat()
    return info.st_ino, info.st_mtime_ns, info.st_ctime_ns


def end_by(program, sig, timeout=20):
    """Sends the program sig as the system does, to its process, and waits until it has ended by it."""
    os.kill(program.process.pid, sig)
    code = program.wait_exit(timeout=timeout)
    program.check_sanitizers()
    check(code == -sig, f"after {signal.Signals(sig).name} the program ended with {code}, not by the signal")


def start_typing(session, label, typed):
    """Starts the program on the files of typed, a list of (path, text), and types each text at the end of its
    window, in that order; returns the run. Keys typed while the start still opens its windows go to the one
    it leaves in front, the last file given; the typing into each waits until the start has ended there."""
    files = [path for path, _ in typed]
    program = session.start(*files, label=label)
    windows = dict(zip(files, program.wait_start(*(path.name for path in files))))
    for path, text in typed:
        program.focus(windows[path])
        program.key("ctrl+End")
        program.type(text)
    return program


def type_then_end(session, program, document, typed, sig, expected):
    """Types typed into the changed window of document, ends the program by sig a moment later, and checks
    that the document's copy then holds expected."""
    program.focus(program.wait_window(f"{document.name}*"))
    program.type(typed)
    time.sleep(1)
    end_by(program, sig)
    check(copy_text(session, document) == expected,
          f"after {signal.Signals(sig).name} the copy of {document.name} holds {copy_text(session, document)!r}")


def recover(session, program, titles):
    """Answers the recovery question of a start with Recover; returns the recovered windows by title."""
    texts, buttons = session.message_box(timeout=60)
    check(any("Do you want to recover the unsaved text of these documents?" in text for text in texts),
          f"the offer reads {texts}")
    session.click_accessible(buttons["Recover"])
    return {title: program.wait_window(title) for title in titles}


def scenario(session):
    session.write_prefs()
    article = session.document("article.md", text=ARTICLE)
    notes = session.document("notes.md", text=NOTES)
    program = start_typing(session, "until-sigterm", [(article, TYPED), (notes, NOTED)])

    # Every 30 seconds from its window's start, each window writes its copy.
    def both_copied():
        return copy_text(session, article) == ARTICLE + TYPED and copy_text(session, notes) == NOTES + NOTED
    wait_until(both_copied, 50, "the backup copies of both documents")
    kept = copy_of(session, notes)
    before = written(kept)
    type_then_end(session, program, article, MORE, signal.SIGTERM, ARTICLE + TYPED + MORE)
    check(written(kept) == before, "the notes' copy, which held their text, was written again")
    check(article.read_bytes() == ARTICLE.encode() and notes.read_bytes() == NOTES.encode(),
          "the end changed a document's file")

    again = session.start(label="until-sighup")
    windows = recover(session, again, ["article.md (recovered)*", "notes.md (recovered)*"])
    recovered = windows["article.md (recovered)*"]
    check(window_text(session, again, recovered) == ARTICLE + TYPED + MORE,
          f"the recovered article reads {session.clipboard()!r}")
    again.key("ctrl+End")
    again.type(LAST)
    kept = copy_of(session, notes)
    before = written(kept)
    # The end comes while the quit asks about the changes: the question is answered neither way.
    again.key("ctrl+q")
    texts, _ = session.message_box()
    check(any(text.startswith("Do you want to save changes to") for text in texts), f"the quit asks {texts}")
    end_by(again, signal.SIGHUP)
    check(copy_text(session, article) == ARTICLE + TYPED + MORE + LAST,
          f"after SIGHUP the article's copy holds {copy_text(session, article)!r}")
    check(written(kept) == before, "the recovered notes' copy, which held their text, was written again")

    last = session.start(label="after-sighup")
    windows = recover(session, last, ["article.md (recovered)*", "notes.md (recovered)*"])
    check(window_text(session, last, windows["article.md (recovered)*"]) == ARTICLE + TYPED + MORE + LAST,
          f"the article recovered after SIGHUP reads {session.clipboard()!r}")
    check(window_text(session, last, windows["notes.md (recovered)*"]) == NOTES + NOTED,
          f"the notes recovered read {session.clipboard()!r}")
    last.focus(windows["article.md (recovered)*"])
    session.screenshot("recovered", windows["article.md (recovered)*"])
    check(article.read_bytes() == ARTICLE.encode() and notes.read_bytes() == NOTES.encode(),
          "a document's file changed")


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=200, accessibility=True, window_manager=True))
