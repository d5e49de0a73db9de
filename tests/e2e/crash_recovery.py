#!/usr/bin/env python3
"""Type into a document until its backup copy is written, then kill the program (SIGKILL). The next start,
given no file, offers the unsaved text; Recover (Return) opens it in a window that says it is recovered, keys
typed at the offer and right after it reach that window, and Save puts exactly the typed text into the
document's file. The backup folders and copies are the author's alone, and a clean quit leaves the backups
folder empty."""

import json
import signal
import stat

from harness import check, read_bytes_when, run, wait_until

ORIGINAL = "# Notes\n\nSaved line.\n"
TYPED = "Typed after the last save, then the crash."
EXPECTED = ORIGINAL + TYPED
READ_ON = "Now read on. "
AFTER = "After. "
RECOVERED = READ_ON + AFTER + EXPECTED


def mode(path):
    return stat.S_IMODE(path.stat().st_mode)


def scenario(session):
    session.write_prefs()
    article = session.document("article.md", text=ORIGINAL)
    program, window = session.open_document(article)
    program.key("ctrl+End")
    program.type(TYPED)

    # The window's timer writes its copy every 30 seconds from the moment the window was made.
    def typed_copy():
        return next((p for p in session.backups() if p.read_bytes() == EXPECTED.encode("utf-8")), None)
    copy = wait_until(typed_copy, 50, "a backup copy holding the typed text")
    note = copy.with_name(copy.name + ".document")
    check(note.is_file(), f"no note beside the copy; the folder holds {session.backup_files()}")
    named = json.loads(note.read_text(encoding="utf-8"))
    check(named.get("file") == str(article) and named.get("name") == "article.md", f"the note says {named}")
    for path, wanted in ((session.support_folder, 0o700), (session.backups_folder, 0o700), (copy, 0o600),
                         (note, 0o600)):
        check(mode(path) == wanted, f"{path.name} has mode {mode(path):o}, not {wanted:o}")

    program.kill(signal.SIGKILL)
    check(article.read_bytes() == ORIGINAL.encode("utf-8"), "the kill changed the document's file")
    # The list of open documents was written when the document opened, not only at a quit.
    check(session.stored_file_list("openfilelist") == [str(article)],
          f"the stored open files are {session.stored_file_list('openfilelist')}")

    again = session.start(label="after-the-crash")
    splash = wait_until(lambda: session.focused_window() in again.windows() and session.focused_window(), 60,
                        "a window of the start to take keys")
    texts, buttons = session.message_box(timeout=60)
    check(any('Do you want to recover the unsaved text of "article.md"?' in text for text in texts),
          f"the offer reads {texts}")
    check(sorted(buttons) == ["Not Now", "Recover"], f"the offer has the buttons {sorted(buttons)}")
    session.screenshot("offer")
    # The author reads on as the offer comes up, answers it with Return (Recover) and types on at once: the
    # keys that are not the offer's reach the recovered text, in order.
    wait_until(lambda: session.focused_window() in set(again.windows()) - {splash}, 30, "the offer to take keys")
    again.type(READ_ON)
    again.key_and_type("Return", AFTER)
    # Unsaved, so the title marks it changed.
    recovered = again.wait_window("article.md (recovered)*")
    # The reopened document is the recovered window, not a second one of the older text on disk.
    wait_until(lambda: len(again.windows()) == 1, 10, "one window only")
    again.focus(recovered)
    session.screenshot("recovered", recovered)

    again.key("ctrl+s")
    read_bytes_when(article, lambda data: data == RECOVERED.encode("utf-8"), 20,
                    "the saved file to hold the typed text")
    wait_until(lambda: again.windows("article.md"), 10, 'the window to be titled "article.md" again')
    wait_until(lambda: not copy.exists() and not note.exists(), 10, "the saved copy and its note to go")

    again.key("ctrl+q")
    again.check_clean_exit()
    check(session.backup_files() == [], f"after the quit the backups folder holds {session.backup_files()}")
    check(article.read_bytes() == RECOVERED.encode("utf-8"), "the quit changed the saved file")


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=200, accessibility=True, window_manager=True))
