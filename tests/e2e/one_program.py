#!/usr/bin/env python3
"""One program serves the session: with a document open and edited, starting the program again on the same
file, on another file (named relative to the folder the start is made in) and on no file hands the request to
the running program and ends. Each file has one window; the edited text stays in it; a start without files
brings the minimised front window back."""

from harness import check, run, saved, wait_until, window_text

TYPED = "unsaved words"


def scenario(session):
    session.write_prefs()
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

    # The running program is the one that went on all along: it saves the edit and quits cleanly.
    session.xdotool("windowactivate", str(window))
    program.focus(window)
    saved(program, first, "# First\n" + TYPED, "the edited document to be saved")
    program.key("ctrl+q")
    program.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=170, window_manager=True))
