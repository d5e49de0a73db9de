#!/usr/bin/env python3
"""A kill the program cannot answer (SIGKILL: a stop's grace time run out, the system short of memory) comes
while a save waits on a slow disk: strace holds the sync of the save's new file beside the article. That file,
"article.md.XXXXXX", holds the words the author was saving; the article holds its old text. The next start
says that the save was cut off before its text took the article's place, opens the words in a window of their
own when asked, and leaves nothing of the save beside the article."""

import os
import signal
import time

from end_during_slow_save import slow_disk
from harness import check, run, window_text

ARTICLE = "# Article\n\nSaved line.\n"
TYPED = "Words a kill cut off on their way to the disk."


def scenario(session):
    session.write_prefs()
    documents = session.documents
    article = session.document("article.md", text=ARTICLE)
    program, window = session.open_document(article)
    program.key("ctrl+End")
    program.type(TYPED)
    program.wait_window("article.md*")
    slow_disk(session, program, syncs=1)
    program.key("ctrl+s")
    time.sleep(1)
    os.kill(program.process.pid, signal.SIGKILL)
    # The kernel ends a process the tracer holds only once the tracer lets it go, at the end of the held sync;
    # the kill is there first, so the save ends with it, before its rename.
    check(program.wait_exit(timeout=30) == -signal.SIGKILL, f"the kill ended the program with {program.exit_code}")
    left = sorted(path.name for path in documents.iterdir())
    check(len(left) == 2 and left[1].startswith("article.md."), f"the documents folder holds {left}")
    check((documents / left[1]).read_bytes() == (ARTICLE + TYPED).encode(),
          f"the save's new file holds {(documents / left[1]).read_bytes()!r}")
    check(article.read_bytes() == ARTICLE.encode(), f"the article holds {article.read_bytes()!r}")

    again = session.start(label="after-the-kill")
    texts, buttons = session.message_box(timeout=60)
    check(any('A save of "article.md" was cut off before its text took the file\'s place.' in text
              for text in texts), f"the start says {texts}")
    session.screenshot("told")
    session.click_accessible(buttons["Open Unsaved Text"])
    kept = again.wait_window("article.md (the cut-off save)")
    check(window_text(session, again, kept) == ARTICLE + TYPED, f"the kept text reads {session.clipboard()!r}")
    session.screenshot("kept", kept)
    left = sorted(path.name for path in documents.iterdir())
    check(left == ["article.md"], f"the documents folder holds {left}")
    check(article.read_bytes() == ARTICLE.encode(), f"the article holds {article.read_bytes()!r}")


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=120, accessibility=True, window_manager=True))
