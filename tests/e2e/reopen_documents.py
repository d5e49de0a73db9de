#!/usr/bin/env python3
"""Quit with two documents open; the next start reopens both, the front one in front again."""

from harness import check, run, wait_until


def scenario(session):
    session.write_prefs()
    first = session.document("first.md", text="# First\r\nOne\r\n")
    second = session.document("second article.md", text="Second\n")

    program = session.start(first, second)
    first_window, _ = program.wait_start("first.md", "second article.md")
    # The author works in the first document last, then quits from the File menu by its mnemonics.
    program.focus(first_window)
    program.menu("f", "q")
    program.check_clean_exit()

    # Both files, the one in front first.
    stored = session.stored_file_list("openfilelist")
    check(stored == [str(first), str(second)], f"the stored open files are {stored}")
    # Quitting wrote nothing into the documents.
    check(first.read_bytes() == b"# First\r\nOne\r\n" and second.read_bytes() == b"Second\n",
          "quitting changed a document's file")

    again = session.start(label="reopened")
    reopened_first = again.wait_window("first.md")
    reopened_second = again.wait_window("second article.md")
    # The splash screen goes once the window in front has the keyboard.
    wait_until(lambda: len(again.windows()) == 2, 10, "the second start to show 2 windows")
    session.screenshot("reopened")
    # The window in front at the quit is in front again (stacked above the other; which one holds the keyboard
    # focus is left to a window manager, and there is none here).
    wait_until(lambda: session.stacking().index(reopened_first) < session.stacking().index(reopened_second), 10,
               "the document in front at the quit to be stacked in front again")
    again.key("ctrl+q")
    again.check_clean_exit()
    check(sorted(session.stored_file_list("openfilelist")) == sorted(stored),
          "the second quit did not store the same two documents")


if __name__ == "__main__":
    raise SystemExit(run(scenario))
