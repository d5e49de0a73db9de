#!/usr/bin/env python3
"""Another program turns the name of an open, changed article into a link to a pipe, then into a link to a
device node. Ctrl+S says what stands at the name and offers Save As or Cancel, never Overwrite: Cancel leaves
the pipe a pipe with nothing written into it, the link as it was, and the title keeps its mark; Save As puts
the text into a file of the author's choice, and the device node stays what it was."""

import os
import stat

from harness import check, read_bytes_when, run, wait_until

TEXT = "An article that another program is about to take away.\n"
TYPED = "Mine. "


def answer(session, buttons, name):
    session.click_accessible(buttons[name])
    wait_until(lambda: not session.message_boxes(), 10, f"the message box to go after {name}")


def asked(session, program, window, what):
    """Ctrl+S: the box says what stands at the name and offers Save As or Cancel."""
    program.focus(window)
    program.key("ctrl+s")
    texts, buttons = session.message_box()
    told = f'"notes.md" is now {what}, not a file.'
    check(told in texts, f"the save question reads {texts}, not {told!r}")
    check(sorted(buttons) == ["Cancel", "Save As..."], f"the save question offers {sorted(buttons)}")
    return buttons


def linked_to(article, node):
    """Another program turns the article's name into a link to node, in one step: the name never names
    nothing, which the window would rightly report as a deletion."""
    link = article.with_name(".notes.md.link")
    link.symlink_to(node)
    os.replace(link, article)


def scenario(session):
    session.write_prefs()
    article = session.document("notes.md", data=TEXT.encode("utf-8"))
    folder = article.parent
    program, window = session.open_document(article)
    program.key("ctrl+Home")
    program.type(TYPED)
    wait_until(lambda: program.title(window) == "notes.md*", 10, "the title to take the mark")

    # A pipe with a reader, so that a save that opened it for writing would put the text into it.
    pipe = folder / "pipe"
    os.mkfifo(pipe)
    reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
    pipe_inode = os.stat(pipe).st_ino
    linked_to(article, pipe)
    buttons = asked(session, program, window, "a link to a pipe")
    session.screenshot("pipe-asked")
    answer(session, buttons, "Cancel")
    check(stat.S_ISFIFO(os.lstat(pipe).st_mode) and os.lstat(pipe).st_ino == pipe_inode, "the pipe was replaced")
    check(article.is_symlink() and os.readlink(article) == str(pipe), "the link was replaced")
    try:
        written = os.read(reader, 4096)
    except BlockingIOError:
        written = b""
    check(written == b"", f"the save wrote {written!r} into the pipe")
    check(program.title(window) == "notes.md*", f"the title reads {program.title(window)!r} after Cancel")
    session.screenshot("pipe-cancelled")

    # A copy of the zero device: only root may make one.
    device = folder / "zero"
    try:
        os.mknod(device, stat.S_IFCHR | 0o600, os.makedev(1, 5))
    except PermissionError as error:
        print(f"no device node can be made here ({error}): that part is left out")
        device = None
    saved_as = folder / "notes-kept.md"
    if device:
        linked_to(article, device)
        buttons = asked(session, program, window, "a link to a device")
        session.screenshot("device-asked")
        check(program.title(window) == "notes.md*", f"the title reads {program.title(window)!r} while asked")
        before = program.windows()
        session.click_accessible(buttons["Save As..."])
        dialog = program.wait_new_window(before, what="the Save As dialog")
        program.focus(dialog)
        program.key("ctrl+a")
        program.type(str(saved_as))
        program.key("Return")
        read_bytes_when(saved_as, lambda data: data == (TYPED + TEXT).encode("utf-8"), 20,
                        "Save As to write the text into the chosen file")
        wait_until(lambda: program.title(window) == "notes-kept.md", 10, "the title to name the new file")
        session.screenshot("saved-as")
        check(stat.S_ISCHR(os.lstat(device).st_mode) and os.lstat(device).st_rdev == os.makedev(1, 5),
              "the device node was replaced")
        check(article.is_symlink() and os.readlink(article) == str(device), "the link was replaced")
    os.close(reader)

    program.focus(window)
    program.key("ctrl+q")
    program.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=170, accessibility=True, window_manager=True))
