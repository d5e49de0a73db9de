#!/usr/bin/env python3
"""Keys typed at once after Ctrl+O reach the Open dialog's name field, in order, and none the document behind
it. A document in front, Ctrl+O and a file's path typed on its heels at 40 ms a key, then Return: that file
opens, unchanged, and the document keeps its text. Each time a fresh start, whose first Open is its slowest;
once with the program held up for a moment as the keys arrive, as on a busy machine.

Then a path typed into the dialog from a folder whose entries begin alike: the name field's completion list
comes and goes as the keys arrive, while the program is held up now and then, and every key reaches the
field. Escape leaves the document in front as it was; typed again and Return, the path opens its file
unchanged."""

import time

from harness import check, run, wait_until

TEXT = "Old text.\n"
# The author's pace.
DELAY = "40"
# Held up for 0.25 s every 0.45 s while a path is typed.
NOW_AND_THEN = [(0.45 * n, 0.25) for n in range(12)]
ALIKE = ["Documents", "Documentation", "Documented", "Docs", "Doc-old", "Dossiers", "Downloads", "Drafts",
         "Desktop", "Data", "Diary", "Dictionary", "Dumps"]


def titles(program):
    return sorted(program.title(window) for window in program.windows())


def quit_cleanly(program, window):
    # The window manager may give the keyboard back late after a dialog, on a busy machine.
    program.focus(window)
    program.key("ctrl+q")
    program.check_clean_exit()


def opened_by_typing_at_once(session, held):
    session.write_prefs()
    front = session.document("s.md", text=TEXT)
    other = session.document("other.md", text="Other text.\n")
    program, window = session.open_document(front)
    with program.held_up([(0.0, 0.4)] if held else []):
        session.xdotool("key", "--delay", DELAY, "ctrl+o", "type", "--delay", DELAY, "--", str(other))
    session.xdotool("key", "--delay", DELAY, "Return")
    what = "held up as the keys arrived" if held else "a fresh start"
    wait_until(lambda: program.windows("other.md") or program.windows("other.md*"), 30,
               f"{what}: the file whose path was typed at once after Ctrl+O to open (the windows are "
               f"{titles(program)})")
    time.sleep(0.5)
    session.screenshot("opened-held" if held else "opened")
    check(titles(program) == ["other.md", "s.md"],
          f"{what}: after the path typed at once after Ctrl+O the windows are {titles(program)}, not the opened "
          f"file and the document behind, both unchanged")
    quit_cleanly(program, window)


def close_dialog(program, dialog):
    """Escape, and again while the first one only took the completion list away."""
    program.key("Escape")
    time.sleep(0.5)
    if dialog in program.windows():
        program.key("Escape")
    program.wait_gone(dialog)


def typed_through_alike_entries(session):
    session.write_prefs()
    # The program starts in the session's folder: the dialog shows it and completes names from it.
    for name in ALIKE:
        (session.root / name).mkdir()
    for n in range(100):
        (session.root / f"Doc{n:03d}.md").write_text("x")
        (session.root / f"D{n:03d}").mkdir()
    novel = session.root / "Documents" / "novel.md"
    for name in ["novel.md", "novels", "notes.md", "november.md", "now.md", "nonfiction.md"]:
        (novel.parent / name).write_text("Novel text.\n")
    front = session.document("s.md", text=TEXT)
    program, window = session.open_document(front)

    def typed_into_the_dialog():
        program.key("ctrl+o")
        dialog = program.wait_window("Open")
        wait_until(lambda: session.focused_window() == dialog, 10, "the Open dialog to take keys")
        with program.held_up(NOW_AND_THEN):
            session.xdotool("type", "--delay", DELAY, "--", str(novel))
        return dialog

    close_dialog(program, typed_into_the_dialog())
    time.sleep(1)
    check(titles(program) == ["s.md"], f"keys typed into the Open dialog went into the document behind it once "
                                       f"Escape closed it: the windows are {titles(program)}")
    program.focus(window)
    dialog = typed_into_the_dialog()
    program.key("Return")
    wait_until(lambda: dialog not in program.windows() and (program.windows("novel.md") or
                                                            program.windows("novel.md*")), 30,
               f"the path typed into the Open dialog to open its file (the windows are {titles(program)})")
    time.sleep(1)
    check(titles(program) == ["novel.md", "s.md"],
          f"after the path typed into the Open dialog and Return the windows are {titles(program)}, not the "
          f"opened file and the document behind, both unchanged")
    quit_cleanly(program, window)


def scenario(session):
    opened_by_typing_at_once(session, held=False)
    opened_by_typing_at_once(session, held=False)
    opened_by_typing_at_once(session, held=True)
    typed_through_alike_entries(session)


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=200, window_manager=True))
