#!/usr/bin/env python3
"""Keys typed at once after what opens the Save As dialog reach its name field, in order, and none the
document, at 40 ms a key and from a fresh start each time: Ctrl+Shift+S and a new name typed on its heels
(once with the program held up for a moment as the keys arrive, as on a busy machine); Return at the save's
question about a file another program changed, whose default is Save As..., and the name typed on; the blank
that presses Save at an untitled window's close question, and a path typed on. Return then saves the
document under the name typed, its text as it was."""

import time

from file_changes import written_by_another_program
from harness import check, read_bytes_when, run, wait_until

TEXT = "Old text.\n"
THEIRS = "Written by a colleague's sync.\n"
CHANGED = 'The file "s.md" has been changed by another program.'
CLOSING = 'Do you want to save changes to "Untitled 1" before closing?'
# The author's pace.
DELAY = "40"


def started(session):
    session.write_prefs()
    front = session.document("s.md", text=TEXT)
    program, window = session.open_document(front)
    return program, window, front


def titles(program):
    return sorted(program.title(window) for window in program.windows())


def asked(session, program, text, windows):
    """Waits for the question and for it to take the keyboard."""
    texts, _ = session.message_box()
    check(any(text in t for t in texts), f'the question reads {texts}, not "{text}"')
    wait_until(lambda: session.focused_window() not in [None, *windows], 10, "the question to take keys")
    # The author reads it.
    time.sleep(0.5)


def saved_under(session, program, path, text, window_title, what):
    read_bytes_when(path, lambda data: data == text.encode("utf-8"), 30,
                    f"{what}: the document saved as {path.name} with its text (the windows are {titles(program)}, "
                    f"the folder holds {sorted(p.name for p in path.parent.iterdir())})")
    wait_until(lambda: program.windows(window_title), 10,
               f'{what}: the window "{window_title}", unchanged (the windows are {titles(program)})')


def quit_cleanly(program):
    """Ctrl+Q, typed into the window the dialog has given the keyboard back to."""
    program.key("ctrl+q")
    program.check_clean_exit()


def save_as_typed_at_once(session, held):
    what = "Ctrl+Shift+S, held up as the keys arrived" if held else "Ctrl+Shift+S"
    program, _, front = started(session)
    with program.held_up([(0.0, 0.4)] if held else []):
        session.xdotool("key", "--delay", DELAY, "ctrl+shift+s", "type", "--delay", DELAY, "--", "newname.md")
    session.xdotool("key", "--delay", DELAY, "Return")
    saved = session.documents / "newname.md"
    saved_under(session, program, saved, TEXT, "newname.md", what)
    names = sorted(p.name for p in session.documents.iterdir())
    check(names == ["newname.md", "s.md"], f"{what}: the documents folder holds {names}")
    check(front.read_bytes() == TEXT.encode("utf-8"), f"{what}: s.md changed")
    quit_cleanly(program)
    saved.unlink()


def at_the_overwrite_question(session):
    program, window, front = started(session)
    program.type("x")
    program.wait_window("s.md*")
    written_by_another_program(front, THEIRS.encode("utf-8"))
    program.key("ctrl+s")
    asked(session, program, CHANGED, [window])
    session.xdotool("key", "--delay", DELAY, "Return", "type", "--delay", DELAY, "--", "newname.md")
    session.xdotool("key", "--delay", DELAY, "Return")
    saved = session.documents / "newname.md"
    saved_under(session, program, saved, "x" + TEXT, "newname.md", "Save As... at the question")
    check(front.read_bytes() == THEIRS.encode("utf-8"), "the other program's file changed")
    quit_cleanly(program)
    saved.unlink()


def at_the_close_question(session):
    program, window, front = started(session)
    program.key("ctrl+n")
    untitled = program.wait_window("Untitled 1")
    program.focus(untitled)
    program.type("draft")
    program.wait_window("Untitled 1*")
    program.key("ctrl+w")
    asked(session, program, CLOSING, [window, untitled])
    draft = session.documents / "draft.md"
    session.xdotool("key", "--delay", DELAY, "space", "type", "--delay", DELAY, "--", str(draft))
    session.xdotool("key", "--delay", DELAY, "Return")
    read_bytes_when(draft, lambda data: data == b"draft", 30,
                    f"the untitled document saved as the path typed after the blank that pressed Save (the windows "
                    f"are {titles(program)})")
    program.wait_gone(untitled)
    time.sleep(0.5)
    check(titles(program) == ["s.md"], f"after the close the windows are {titles(program)}")
    quit_cleanly(program)


def scenario(session):
    save_as_typed_at_once(session, held=False)
    save_as_typed_at_once(session, held=True)
    at_the_overwrite_question(session)
    at_the_close_question(session)


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=200, accessibility=True, window_manager=True))
