#!/usr/bin/env python3
"""A later start hands files over to the running program while the author types on.

The program runs with s.md in front, which has the keyboard. A later start (from a terminal, a launcher or
the file manager) is given a large article: it hands the file over and ends, and the author types on from
that moment, while the running program reads the file and its window comes up. Every key reaches the
article, in the order typed; s.md gets none and is not marked changed. Then a later start with two files: all
the keys reach the second, a large one that is read while the first one's window is up, and neither the
first nor s.md gets any."""

from harness import check, read_bytes_when, run, wait_until
from start_keys import ARTICLE, LARGE, TEXT

# 62 keys, as xdotool types them: 60 ms apart.
TYPED = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def hand_over(session, files):
    """A later start on files, which hands them to the running program and ends."""
    later = session.start(*files, label=f"later{len(session.runs)}")
    code = later.wait_exit(60)
    check(code == 0, f"the later start ended with exit code {code}")


def one_large_file(session):
    session.write_prefs()
    front = session.document("s.md", text=TEXT)
    piece = ARTICLE.read_bytes()
    article = session.document("article.md", data=piece * (LARGE // len(piece) + 1))
    program, window = session.open_document(front)
    hand_over(session, [article])
    program.type(TYPED)
    opened = program.wait_window("article.md*", timeout=120)
    check(program.windows("s.md") and not program.windows("s.md*"),
          "keys typed after a later start handed a file over went into the window that was in front")
    program.focus(opened)
    program.key("ctrl+s")
    expected = (TYPED + piece.decode("utf-8").split("\n")[0]).encode("utf-8")
    read_bytes_when(article, lambda data: data.startswith(expected), 60,
                    "the saved article to begin with every key typed as it was handed over")
    return program, front


def two_files(session, program, front):
    first = session.document("first.md", text=TEXT)
    # Read for a while after the first file's window has come up.
    piece = ARTICLE.read_bytes()
    second = session.document("second.md", data=piece * (LARGE // len(piece) + 1))
    program.focus(program.wait_window("s.md"))
    hand_over(session, [first, second])
    program.type(TYPED)
    window = program.wait_window("second.md*")
    wait_until(lambda: program.windows("first.md") or program.windows("first.md*"), 20, "the window of first.md")
    check(not program.windows("first.md*"), "keys typed after two files were handed over went into the first")
    check(not program.windows("s.md*"), "keys typed after two files were handed over went into s.md")
    program.focus(window)
    program.key("ctrl+s")
    read_bytes_when(second, lambda data: data.startswith((TYPED + "#").encode("utf-8")), 60,
                    "second.md to begin with every key typed as the two files were handed over")
    check(front.read_bytes() == TEXT.encode("utf-8") and first.read_bytes() == TEXT.encode("utf-8"),
          "a file other than the one left in front changed")


def scenario(session):
    program, front = one_large_file(session)
    two_files(session, program, front)
    program.key("ctrl+q")
    program.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=150, window_manager=True))
