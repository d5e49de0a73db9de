#!/usr/bin/env python3
"""Saves that a crash cut off are finished at the next start from the journal in "Before Saving"; an entry
that someone else put there must never make the start write into a file. Two plantings, each naming a file the
author never opened: "Before Saving" replaced by a symbolic link to a folder holding an entry, and the program
run as root with a data folder that belongs to another user (as `sudo -E` leaves HOME), whose entry names a
file of root's that user may not write. Each start leaves the file as it was and says what it left alone."""

import os
import shutil
import stat

from harness import check, run, wait_until

VICTIM = b"the victim's own first line\n"
PLANTED = b"root::0:0:planted by another user:/root:/bin/sh\n"
NOBODY = 65534


def plant_entry(folder, victim, owner=None):
    """A whole journal entry in folder, as a save leaves it when it is cut off: the old text, the new one
    and the note naming victim by its device and inode."""
    folder.mkdir(parents=True, exist_ok=True)
    info = victim.stat()
    stem = folder / "victim Ab12Cd"
    parts = {".old": VICTIM, ".new": PLANTED,
             ".note": (f"save journal 1\ndevice {info.st_dev}\ninode {info.st_ino}\nold {len(VICTIM)}\n"
                       f"new {len(PLANTED)}\nfile {bytes(victim).hex()}\nend\n").encode()}
    for suffix, data in parts.items():
        path = stem.with_name(stem.name + suffix)
        path.write_bytes(data)
        path.chmod(0o600)
    if owner is not None:
        for path in [folder, *folder.iterdir()]:
            os.chown(path, owner, owner)
    return stem


def told_and_left_alone(session, program, victim, named, label):
    """Waits for the start's box, checks that it names `named` and that `victim` is untouched, and closes it."""
    texts, buttons = session.message_box(timeout=60)
    session.screenshot(label)
    check(victim.read_bytes() == VICTIM, f"the start wrote into {victim.name}: {victim.read_bytes()!r}")
    check(not any("has been finished" in text for text in texts), f"the box reads {texts}")
    check(any(str(named) in text for text in texts), f"the box does not name {named}: {texts}")
    check("OK" in buttons, f"the box has the buttons {sorted(buttons)}")
    session.click_accessible(buttons["OK"])
    return texts


def scenario(session):
    session.write_prefs()
    victim = session.document("victim.txt", data=VICTIM)
    victim.chmod(0o644)

    # A link in the journal's place, to a folder of the author's holding an entry.
    elsewhere = session.root / "elsewhere"
    plant_entry(elsewhere, victim)
    session.support_folder.mkdir(mode=0o700)
    journal = session.support_folder / "Before Saving"
    journal.symlink_to(elsewhere)
    program = session.start(label="link")
    texts = told_and_left_alone(session, program, victim, journal, "link-told")
    print("link:", texts)
    window = program.wait_window("Untitled 1", timeout=60)
    check(victim.read_bytes() == VICTIM, "the file was written after the box")
    check(journal.is_symlink() and sorted(p.name for p in elsewhere.iterdir()) ==
          ["victim Ab12Cd.new", "victim Ab12Cd.note", "victim Ab12Cd.old"],
          f"the planted entry was touched: {sorted(p.name for p in elsewhere.iterdir())}")
    program.focus(window)
    program.key("ctrl+q")
    program.check_clean_exit()

    # Root with a home that belongs to another user: its data folder and the entry in it are that user's.
    if os.geteuid() != 0:
        print("not root: the data folder of another user is not tried")
        return
    home = session.root / "nobody-home"
    support = home / ".local" / "share" / "Vezuvi Folder"
    plant_entry(support / "Before Saving", victim, owner=NOBODY)
    for path in (home, home / ".local", home / ".local" / "share", support):
        os.chown(path, NOBODY, NOBODY)
    support.chmod(0o700)
    check(not os.access(victim, os.W_OK, effective_ids=False) or os.geteuid() == 0, "victim setup")
    session.env["HOME"] = str(home)
    session.env.pop("XDG_DATA_HOME", None)
    program = session.start(label="sudo-home")
    texts = told_and_left_alone(session, program, victim, support, "sudo-home-told")
    print("another user's data folder:", texts)
    window = program.wait_window("Untitled 1", timeout=60)
    check(victim.read_bytes() == VICTIM, "the file was written after the box")
    check(stat.S_IMODE(support.stat().st_mode) == 0o700 and support.stat().st_uid == NOBODY,
          "the other user's folder was changed")
    program.focus(window)
    program.key("ctrl+q")
    program.check_clean_exit()
    shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=200, accessibility=True))
