#!/usr/bin/env python3
"""The author starts the program from a terminal with its output into a pipe (`quorvelauthor article.md 2>&1 |
tee log`) and types; then the terminal is closed, and the pipe's reader goes before the program hears of it.
A line the program logs after that (a stray message at its socket) does not end it: the author types on. The
SIGHUP that follows ends it by that signal, not by a broken pipe, once it has written the copy, and the next
start offers every word. Started so again, typed into and switched to the preview, whose scripts are held up
(as a long article on a slow machine holds them), it keeps the words through a SIGTERM after its reader has
gone too, and the preview's temporary files, which hold the whole text, go with it."""

import os
import signal
import socket
import time

from harness import check, run, wait_until, window_text
from system_end import copy_text, end_by, type_then_end

ARTICLE = "# Article\n\nSaved line.\n"
TYPED = "Typed into the terminal's program."
MORE = " More after the log line."
LAST = " And after the recovery."
# The edit/preview button stands at the left of the strip under the menu bar.
SWITCH = (80, 36)


def reader_goes(program):
    """The terminal's close ends the pipe's reader (tee dies of the SIGHUP it gets too)."""
    program.reader.send_signal(signal.SIGHUP)
    program.reader.wait(timeout=10)


def slow_scripts(session):
    """The session's environment with a `perl` first on the path that waits until the file `release` is
    there before it runs the real one; the file `running` shows that it has started."""
    folder = session.root / "slow-perl"
    folder.mkdir()
    perl = folder / "perl"
    perl.write_text(f"""#!/bin/sh
touch "{folder}/running"
while [ ! -e "{folder}/release" ]; do sleep 0.1; done
exec /usr/bin/perl "$@"
""")
    perl.chmod(0o755)
    env = dict(session.env)
    env["PATH"] = f"{folder}:{env.get('PATH', '/usr/bin:/bin')}"
    return env, folder


def preview_files(session):
    """The preview's temporary files in the session's temporary folder."""
    return sorted(path.name for path in session.root.glob("markdown*-*.txt"))


def recover(session, program):
    """Answers the start's offer of the article's unsaved text with Recover; returns the recovered window."""
    texts, buttons = session.message_box(timeout=60)
    check(any('Do you want to recover the unsaved text of "article.md"?' in text for text in texts),
          f"the offer reads {texts}")
    session.click_accessible(buttons["Recover"])
    return program.wait_window("article.md (recovered)*")


def scenario(session):
    session.write_prefs()
    article = session.document("article.md", text=ARTICLE)
    program = session.start(article, label="through-tee", reader=["tee", str(session.root / "log")])
    window = program.wait_window("article.md")
    program.focus(window)
    program.key("ctrl+End")
    program.type(TYPED)
    reader_goes(program)

    # Something that is no start's request at the program's socket: the program says so in its log.
    sockets = [path for path in (session.root / "runtime").glob("quorvelauthor-*") if path.is_socket()]
    check(len(sockets) == 1, f"the runtime folder holds {sockets}")
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as stray:
        stray.connect(str(sockets[0]))
        stray.sendall(b"junk")
    time.sleep(1)
    check(program.running(), f"the program ended with {program.process.poll()} once it logged into the pipe")
    type_then_end(session, program, article, MORE, signal.SIGHUP, ARTICLE + TYPED + MORE)

    env, scripts = slow_scripts(session)
    again = session.start(label="recovered-through-tee", reader=["tee", str(session.root / "log2")], env=env)
    recovered = recover(session, again)
    check(window_text(session, again, recovered) == ARTICLE + TYPED + MORE,
          f"the recovered article reads {session.clipboard()!r}")
    again.key("ctrl+End")
    again.type(LAST)
    session.screenshot("typed-after-recovery", recovered)
    again.click(recovered, *SWITCH)
    wait_until(lambda: (scripts / "running").exists() and len(preview_files(session)) == 2, 30,
               "the preview's scripts to start on their files")
    reader_goes(again)
    time.sleep(0.5)
    end_by(again, signal.SIGTERM)
    # The held scripts outlive the program in its process group.
    os.killpg(again.process.pid, signal.SIGKILL)
    check(copy_text(session, article) == ARTICLE + TYPED + MORE + LAST,
          f"after SIGTERM the copy holds {copy_text(session, article)!r}")
    check(preview_files(session) == [], f"the end left the preview's files {preview_files(session)}")
    check(article.read_bytes() == ARTICLE.encode(), "the end changed the document's file")


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=150, accessibility=True, window_manager=True))
