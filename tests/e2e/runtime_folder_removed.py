#!/usr/bin/env python3
"""One program serves the session even when its runtime folder goes. While the program is stopped, the runtime
folder is removed whole (and, in a second round, only the socket and the claim file beside it): a start on the
document the program has open names the running program it cannot reach and opens nothing. Once the program
goes on, starts on that document and on another open them in the running program, each in one window. The
folder removed while the program runs: a start made at once opens its file in the running program.

Another user's program holding the name in the abstract namespace by which the program marks itself as running
blocks nothing: the program starts, says who holds the name, and later starts reach it. Its socket and claim
file removed while it is stopped, a start then becomes a second program (nothing is left to keep it out); the
first one, going on, says that the other serves the session now and leaves it the socket, so that every later
start opens its files in the second."""

import hashlib
import os
import shutil
import signal
import socket
import subprocess
import sys

from harness import check, run, wait_until
from one_program import socket_path

# Another user's program that takes the name and keeps it: it listens, so that the system names its user.
SQUATTER = """
import socket, sys, time
held = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
held.bind(b"\\0" + sys.argv[1].encode())
held.listen(8)
print("ready", flush=True)
time.sleep(600)
"""


def claim_name(program_socket):
    """The name in the abstract namespace by which the program of this socket marks itself as running."""
    session = bytes(program_socket) + b"\n" + str(os.geteuid()).encode()
    return "quorvelauthor-" + hashlib.sha256(session).hexdigest()[:32]


def scenario(session):
    session.write_prefs()
    runtime = session.root / "runtime"
    program_socket = socket_path(session)
    claim_file = program_socket.with_name(program_socket.name + ".running")
    first = session.document("first.md", text="# First\n")
    program, window = session.open_document(first)

    def process_of(window):
        out = session.xdotool("getwindowpid", str(window), check=False).strip()
        return int(out) if out.isdigit() else None

    def take_folder():
        """Removes the runtime folder whole, in one step, as the program sees it. The accessibility bus,
        through which the scenario reads the messages, has its socket there too: it goes aside, to come back
        into the folder made again (give_back), so that a later start's message can be read. The program's
        names all go."""
        kept = session.root / "kept"
        kept.mkdir()
        for entry in runtime.iterdir():
            if "quorvelauthor-" not in entry.name:
                entry.rename(kept / entry.name)
        gone = session.root / "gone"
        runtime.rename(gone)
        shutil.rmtree(gone)
        return kept

    def give_back(kept):
        for entry in kept.iterdir():
            entry.rename(runtime / entry.name)
        kept.rmdir()

    def remove(what):
        if what == "the runtime folder":
            kept = take_folder()
            # As the session makes it again.
            runtime.mkdir(0o700)
            give_back(kept)
        else:
            os.unlink(program_socket)
            os.unlink(claim_file)

    def shows_window(run):
        return any(process_of(w) == run.process.pid for w in session.windows())

    def answer_message(what, words, shot=None):
        """Waits for the message box that holds words, and puts it away with OK."""
        def found():
            return next(((texts, buttons) for texts, buttons in session.message_boxes()
                         if any(words in text for text in texts)), None)
        texts, buttons = wait_until(found, 30, f"{what}: a message saying '{words}'", interval=0.2)
        # A document window that opened after the box may lie over it.
        for box in session.windows("Quorvel Author"):
            session.xdotool("windowraise", str(box))
        if shot:
            session.screenshot(shot)
        session.click_accessible(buttons["OK"])
        wait_until(lambda: found() is None, 20, f"{what}: the message to go")

    for number, what in enumerate(("the runtime folder", "the socket and the claim file"), 1):
        # Removed while the program is stopped: the start on its document reaches nothing and says so.
        os.kill(program.process.pid, signal.SIGSTOP)
        try:
            remove(what)
            unreached = session.start(first, label=f"stopped{number}")
            wait_until(lambda: shows_window(unreached), 60, "the message of the start made while the program was stopped")
        finally:
            os.kill(program.process.pid, signal.SIGCONT)
        answer_message(f"with {what} removed, the start", "cannot reach",
                       "runtime-folder-removed-message" if number == 1 else None)
        check(unreached.wait_exit() == 1, f"the start that could not reach the program ended with {unreached.exit_code}")
        unreached.check_sanitizers()
        check(program.windows("first.md") == [window], f"with {what} removed, first.md opened a second time")

        # Going on, the program serves the session again: every file opens in it, each once.
        later = session.document(f"later{number}.md", text=f"# Later {number}\n")
        for document in (first, later):
            start = session.start(document, label=f"after-going-on{number}-{document.stem}")
            start.check_clean_exit()
        check(process_of(program.wait_window(later.name)) == program.process.pid,
              f"after {what} was removed, a later file opened in a program of its own")
        check(program.windows("first.md") == [window], f"after {what} was removed, first.md shows twice")

    # The folder goes while the program runs; a start made at once, which makes the folder again, reaches it.
    third = session.document("third.md", text="# Third\n")
    kept = take_folder()
    start = session.start(third, label="folder-gone-running")
    start.check_clean_exit()
    check(process_of(program.wait_window("third.md")) == program.process.pid,
          "with the folder removed while the program ran, the file opened in a program of its own")
    give_back(kept)
    session.screenshot("runtime-folder-removed")
    program.focus(window)
    program.key("ctrl+q")
    program.check_clean_exit()

    # Another user's program takes the name: the program starts all the same, and names it. Without root no
    # process of another user can be made: a socket of the scenario's own that takes no connections holds it.
    if os.geteuid() == 0:
        squatter = subprocess.Popen([sys.executable, "-c", SQUATTER, claim_name(program_socket)], user=65534,
                                    group=65534, stdout=subprocess.PIPE, text=True, start_new_session=True)
        session.helpers.append(squatter)
        check(squatter.stdout.readline().strip() == "ready", "the other user's program did not take the name")
        holder = '"nobody"'
    else:
        held = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        held.bind(b"\0" + claim_name(program_socket).encode())
        holder = "takes no connections"
    alpha = session.document("alpha.md", text="# Alpha\n")
    guarded = session.start(alpha, label="name-taken")
    answer_message("the start whose name is taken", holder, "runtime-folder-name-taken")
    guarded.wait_window("alpha.md")
    beta = session.document("beta.md", text="# Beta\n")
    session.start(beta, label="name-taken-later").check_clean_exit()
    check(process_of(guarded.wait_window("beta.md")) == guarded.process.pid,
          "with the name taken, a later start opened its file in a program of its own")

    # Its files removed while it is stopped, a start becomes a second program: the first, going on, says so
    # and leaves it the session.
    os.kill(guarded.process.pid, signal.SIGSTOP)
    try:
        remove("the socket and the claim file")
        gamma = session.document("gamma.md", text="# Gamma\n")
        second = session.start(gamma, label="second-program")
        wait_until(lambda: shows_window(second), 60, "the second program's message")
    finally:
        os.kill(guarded.process.pid, signal.SIGCONT)
    answer_message("the second program", holder)
    second.wait_window("gamma.md")
    answer_message("the first program, going on,", "serves this session now", "runtime-folder-supplanted")
    delta = session.document("delta.md", text="# Delta\n")
    for document in (delta, alpha):
        session.start(document, label=f"after-supplanted-{document.stem}").check_clean_exit()
    check(process_of(second.wait_window("delta.md")) == second.process.pid,
          "after the first program gave way, a later file did not open in the second")
    check(guarded.running() and program_socket.is_socket(), "the first program ended or took the socket along")
    check(sum(1 for w in session.windows("alpha.md") if process_of(w) == guarded.process.pid) == 1,
          "the first program's document window went")

    for run_ in (guarded, second):
        for shown in session.windows():
            if process_of(shown) == run_.process.pid:
                run_.focus(shown)
                break
        run_.key("ctrl+q")
        run_.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=220, accessibility=True))
