#!/usr/bin/env python3
"""One program serves the session even when its socket is taken from it: while the program runs, its socket is
removed, or something else takes its name in one step (a pipe, garbage, a socket nobody listens on), and a later
start with a file opens that file in the running program and ends; no second program starts.

A program that cannot put its socket back in time (it is stopped) is named by the later start in a message, and
nothing opens; once the program goes on, the next start reaches it."""

import os
import signal
import socket

from harness import check, run, wait_until
from one_program import socket_path


def take_name(path, what):
    """Something other than the program takes the socket's name, as a cleaner or another program would."""
    if what == "removed":
        os.unlink(path)
        return
    stand_in = path.parent / "stand-in"
    if what == "a pipe":
        os.mkfifo(stand_in, 0o600)
    elif what == "garbage":
        stand_in.write_bytes(b"\xa7" * 300 + b"\n99999\nhost\n")
    else:
        left = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        left.bind(str(stand_in))
        left.close()
    os.replace(stand_in, path)


def scenario(session):
    session.write_prefs()
    program_socket = socket_path(session)
    first = session.document("first.md", text="# First\n")
    program, window = session.open_document(first)

    def process_of(window):
        out = session.xdotool("getwindowpid", str(window), check=False).strip()
        return int(out) if out.isdigit() else None

    for number, what in enumerate(("removed", "a pipe", "garbage", "a socket nobody listens on"), 1):
        document = session.document(f"later{number}.md", text=f"# Later {number}\n")
        take_name(program_socket, what)
        later = session.start(document, label="after-" + what.replace(" ", "-"))
        later.check_clean_exit()
        opened = program.wait_window(document.name)
        check(process_of(opened) == program.process.pid,
              f"with the socket {what}, the later start's file opened in a program of its own")
    check(program.running(), "the running program ended")
    session.screenshot("socket-taken")

    # The program is stopped when its socket goes: it cannot put it back, and the later start says so.
    stuck = session.document("stuck.md", text="# Stuck\n")
    os.kill(program.process.pid, signal.SIGSTOP)
    try:
        os.unlink(program_socket)
        unreached = session.start(stuck, label="while-stopped")
        wait_until(lambda: any(process_of(w) == unreached.process.pid for w in program.windows()), 60,
                   "the later start's message")
    finally:
        os.kill(program.process.pid, signal.SIGCONT)
    texts, buttons = session.message_box()
    check(any("cannot reach" in text for text in texts), f"the message says {texts}")
    session.screenshot("socket-taken-message")
    session.click_accessible(buttons["OK"])
    check(unreached.wait_exit() == 1, f"the start that could not reach the program ended with {unreached.exit_code}")
    unreached.check_sanitizers()
    check(not program.windows("stuck.md"), "the start that could not reach the program opened its file")

    # Going on, the program has put its socket back: the next start reaches it.
    again = session.start(stuck, label="after-going-on")
    again.check_clean_exit()
    check(process_of(program.wait_window("stuck.md")) == program.process.pid,
          "after the program went on, the file opened in a program of its own")

    program.focus(window)
    program.key("ctrl+q")
    program.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=220, accessibility=True))
