#!/usr/bin/env python3
"""In a shared folder where everyone may make files (sticky, 1777, as /tmp), another user (nobody) plants
"notes.md" as a link to a name in a folder only root may write. Root writes a new article and saves it as
notes.md: the program does not follow the link, as the system itself would not; it says why, names the link's
owner and offers Save As, and nothing is made where the link points. Save As into another name saves the
article, the link stays as it was, and a link of root's own in the same folder is followed as before."""

import os
import stat

from harness import check, read_bytes_when, run, wait_until

TEXT = "An article for the shared folder."
NOBODY = 65534


def save_as_dialog(program, before, path):
    """Types a path into the Save As dialog that opened since before and confirms it."""
    dialog = program.wait_new_window(before, what="the Save As dialog")
    program.focus(dialog)
    program.key("ctrl+a")
    program.type(str(path))
    program.key("Return")


def scenario(session):
    session.write_prefs()
    shared = session.root / "shared"
    shared.mkdir()
    shared.chmod(0o1777)
    closed = session.root / "closed"
    closed.mkdir()
    closed.chmod(0o755)
    aimed_at = closed / "planted.md"
    planted = shared / "notes.md"
    planted.symlink_to(aimed_at)
    os.lchown(planted, NOBODY, NOBODY)

    program = session.start()
    window = program.wait_window("Untitled 1")
    program.focus(window)
    program.type(TEXT)
    before = program.windows()
    program.key("ctrl+s")
    save_as_dialog(program, before, planted)

    texts, buttons = session.message_box()
    session.screenshot("link-refused")
    told = '"notes.md" is a link that another user (nobody) put in'
    check(any(told in text for text in texts), f"the box reads {texts}, without {told!r}")
    check(sorted(buttons) == ["Cancel", "Save As..."], f"the box offers {sorted(buttons)}")
    check(not os.path.lexists(aimed_at), "a file was made where the planted link points")

    before = program.windows()
    session.click_accessible(buttons["Save As..."])
    mine = shared / "mine.md"
    save_as_dialog(program, before, mine)
    read_bytes_when(mine, lambda data: data == TEXT.encode("utf-8"), 20, "Save As to write the article")
    wait_until(lambda: program.title(window) == "mine.md", 10, "the title to name the saved file")
    session.screenshot("saved-as")
    check(planted.is_symlink() and os.readlink(planted) == str(aimed_at) and os.lstat(planted).st_uid == NOBODY,
          "the planted link was changed")
    check(not os.path.lexists(aimed_at), "a file was made where the planted link points")
    check(stat.S_IMODE(os.lstat(shared).st_mode) == 0o1777, "the shared folder's mode changed")

    # A link of root's own in the same folder is followed: the file is made where it points.
    own_target = closed / "own.md"
    own = shared / "own.md"
    own.symlink_to(own_target)
    program.focus(window)
    before = program.windows()
    program.key("ctrl+shift+s")
    save_as_dialog(program, before, own)
    read_bytes_when(own_target, lambda data: data == TEXT.encode("utf-8"), 20,
                    "Save As through root's own link to write where it points")
    check(own.is_symlink(), "root's own link was replaced")

    program.key("ctrl+q")
    program.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=150, accessibility=True, window_manager=True))
