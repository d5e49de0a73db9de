#!/usr/bin/env python3
"""One program serves the session: with a document open and edited, starting the program again on the same
file, on another file (named relative to the folder the start is made in) and on no file hands the request to
the running program and ends. Each file has one window; the edited text stays in it; a start without files
brings the minimised front window back.

Nothing at the socket's or the lock's name stops it: a pipe at the lock's name and a folder at the socket's do
not block or split the session. A real start gets through while 16 stalled connections hold the socket. A
start made while Quit asks "Save changes?" waits for the answer: Cancel opens its file in the running program;
Don't Save ends that program and the start becomes the program, with its file."""

import hashlib
import os
import socket
import time

from harness import check, run, saved, wait_until, window_text

TYPED = "unsaved words"


def socket_path(session):
    """The running program's socket: one per user and display, named after the display."""
    display = session.env["DISPLAY"]
    colon = display.rfind(":")
    dot = display.find(".", colon + 1)
    if colon >= 0 and dot > colon:
        display = display[:dot]
    key = hashlib.sha256(b"xcb\n" + display.encode()).hexdigest()[:16]
    return session.root / "runtime" / f"quorvelauthor-{key}"


def scenario(session):
    session.write_prefs()
    # What other programs or an older crash left at the names: a pipe blocked every start inside the lock,
    # a folder at the socket's name made every start run on its own.
    program_socket = socket_path(session)
    os.mkfifo(str(program_socket) + ".lock", 0o600)
    (program_socket / "inside").mkdir(parents=True)
    first = session.document("first.md", text="# First\n")
    second = session.document("second.md", text="# Second\n")

    program, window = session.open_document(first)
    program.key("ctrl+End")
    program.type(TYPED)
    wait_until(lambda: program.title(window) != "first.md", 10, "the window to show its unsaved change")
    check(program.windows() == [window], f"the first start shows {len(program.windows())} windows, not 1")

    # Again on the open file: its window, with the unsaved text, is the only one, and the start ends.
    again = session.start(first, label="same-file")
    again.check_clean_exit()
    check(program.windows() == [window], f"after a start on the open file {len(program.windows())} windows show")
    check(TYPED in window_text(session, program, window), "the edited text left the window")

    # Another file, named relative to the start's folder: the running program opens it.
    other = session.start(second.relative_to(session.root), label="other-file")
    other.check_clean_exit()
    second_window = program.wait_window("second.md")
    check(len(program.windows()) == 2, f"after a start on another file {len(program.windows())} windows show")
    # In front and with the keyboard focus, though the author typed in the other window last: the start was
    # the author's latest act.
    wait_until(lambda: session.stacking()[0] == second_window and session.focused_window() == second_window, 10,
               "the newly opened document to come to the front with the focus")

    # No file: the front window comes back from the task bar, the other window stays where the author put it.
    program.focus(second_window)
    session.xdotool("windowminimize", str(window))
    session.xdotool("windowminimize", str(second_window))
    wait_until(lambda: not program.windows(), 10, "both windows to be minimised")
    empty = session.start(label="no-file")
    empty.check_clean_exit()
    wait_until(lambda: program.windows() == [second_window], 20, "the front window to come back")
    session.screenshot("one-program")

    # The running program is the one that went on all along: it saves the edit.
    session.xdotool("windowactivate", str(window))
    program.focus(window)
    saved(program, first, "# First\n" + TYPED, "the edited document to be saved")
    check(program_socket.is_socket(), "the folder at the socket's name is still there")

    # Stalled connections fill every place the program serves at once: a real start still gets through.
    stalled = []
    for _ in range(16):
        peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        peer.connect(str(program_socket))
        peer.send(b"QV")
        stalled.append(peer)
    third = session.document("third.md", text="# Third\n")
    past = session.start(third, label="past-stalled")
    past.check_clean_exit()
    third_window = program.wait_window("third.md")
    for peer in stalled:
        peer.close()

    # A start while Quit asks about the unsaved change: it waits for the author's answer. Cancel: the
    # program goes on and opens the start's file.
    program.focus(third_window)
    program.type(TYPED)
    wait_until(lambda: program.title(third_window) != "third.md", 10, "the window to show its unsaved change")
    program.key("ctrl+q")
    _, buttons = session.message_box()
    fourth = session.document("fourth.md", text="# Fourth\n")
    waiting = session.start(fourth, label="during-quit-cancelled")
    time.sleep(3)
    check(waiting.running(), "the start made during the quit question ended before the author answered")
    session.click_accessible(buttons["Cancel"])
    waiting.check_clean_exit()
    program.wait_window("fourth.md")
    check(program.running(), "the program ended though the quit was cancelled")

    # Don't Save: the program ends, and the start made meanwhile becomes the program with its file.
    program.focus(third_window)
    program.key("ctrl+q")
    _, buttons = session.message_box()
    fifth = session.document("fifth.md", text="# Fifth\n")
    successor = session.start(fifth, label="during-quit-ended")
    time.sleep(3)
    check(successor.running(), "the start made during the quit question ended before the author answered")
    session.click_accessible(buttons["Don't Save"])
    program.check_clean_exit()
    successor.wait_window("fifth.md", 60)
    session.screenshot("one-program-after-quit")
    successor.key("ctrl+q")
    successor.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=220, accessibility=True, window_manager=True))
