#!/usr/bin/env python3
"""Root runs the program with another user's folders, as sudo -E leaves HOME, XDG_CONFIG_HOME and
XDG_DATA_HOME: it opens her article, changes and saves it, and quits. Everything it wrote or made in her
folders is still hers afterwards: her preferences file (hers, 0600), the article, and any folder it made
there. Then she starts the program herself: it reads her preferences, reopens her article, and has nothing to
say about folders or files that are not hers."""

import os
import stat
import time

from harness import check, read_bytes_when, run, wait_until

HER = 4242
TEXT = "Her article.\n"
TYPED = "Root's line. "


def everything_under(*folders):
    for folder in folders:
        yield folder
        for top, names, files in os.walk(folder):
            for name in names + files:
                yield os.path.join(top, name)


def give_to_her(*folders):
    for path in everything_under(*folders):
        os.lchown(path, HER, HER)


def scenario(session):
    session.write_prefs()
    article = session.document("article.md", text=TEXT)
    prefs = session.prefs_file
    prefs.chmod(0o600)
    her_folders = (session.home, session.config, session.data, session.documents)
    # Her folders inside the session's own, which she may enter.
    session.root.chmod(0o755)
    give_to_her(*her_folders)

    # Root's run says once, as it starts, that her support folder is not its own to look for cut-off saves
    # in; it makes nothing of its own there.
    program = session.start(article)
    texts, buttons = session.message_box()
    session.screenshot("root-told")
    told = "belongs to another user (user 4242)"
    check(any(told in text for text in texts), f"root's start says {texts}, without {told!r}")
    session.click_accessible(next(iter(buttons.values())))
    window = program.wait_window("article.md")
    program.focus(window)
    program.key("ctrl+End")
    program.type(TYPED)
    wait_until(lambda: program.title(window) == "article.md*", 10, "the title to take the mark")
    program.key("ctrl+s")
    read_bytes_when(article, lambda data: data == (TEXT + TYPED).encode("utf-8"), 20, "the save of her article")
    session.screenshot("root-saved")
    boxes = session.message_boxes()
    check(len(boxes) <= 1, f"root's run showed {len(boxes)} boxes at once: {[texts for texts, _ in boxes]}")
    for texts, buttons in boxes:
        print(f"root's run says: {texts}")
        session.click_accessible(next(iter(buttons.values())))
    program.focus(window)
    program.key("ctrl+q")
    program.check_clean_exit()

    taken = [f"{path} ({os.lstat(path).st_uid}:{os.lstat(path).st_gid})" for path in everything_under(*her_folders)
             if os.lstat(path).st_uid != HER or os.lstat(path).st_gid != HER]
    check(not taken, f"root's run left these in her folders as not hers: {taken}")
    check(stat.S_IMODE(os.lstat(prefs).st_mode) == 0o600, f"her preferences are {oct(os.lstat(prefs).st_mode)}")
    check(session.stored_file_list("openfilelist") == [str(article)],
          f"her preferences list {session.stored_file_list('openfilelist')} as open")
    support = session.support_folder
    if support.exists():
        check(stat.S_IMODE(os.lstat(support).st_mode) == 0o700, f"the support folder is {oct(os.lstat(support).st_mode)}")

    # Her own start, as her, in her own runtime folder: her preferences are read and her article reopens,
    # with no box.
    runtime = session.root / "her-runtime"
    runtime.mkdir(mode=0o700)
    os.chown(runtime, HER, HER)
    env = dict(session.env, XDG_RUNTIME_DIR=str(runtime), TMPDIR=str(session.home))
    again = session.start(label="her", user=HER, env=env)
    reopened = again.wait_window("article.md")
    session.screenshot("her-start")
    # Give any box a moment to show: her start has nothing to say.
    time.sleep(1.0)
    titles = sorted(again.title(w) for w in again.windows())
    check(titles == ["article.md"], f"her start shows the windows {titles}")
    errors = again.error_output()
    check("Couldn't load prefs" not in errors, "her start could not load her preferences")
    again.focus(reopened)
    again.key("ctrl+q")
    again.check_clean_exit()
    check(session.stored_file_list("openfilelist") == [str(article)], "her quit lost her open document")


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=150, accessibility=True, window_manager=True))
