#!/usr/bin/env python3
"""Root runs the program with another user's folders, as sudo -E leaves HOME, XDG_CONFIG_HOME and
XDG_DATA_HOME: it opens her article, changes and saves it, and quits. Everything it wrote or made in her
folders is still hers afterwards: her preferences file (hers, 0600), the article, and any folder it made
there. Then she starts the program herself: it reads her preferences, reopens her article, and has nothing to
say about folders or files that are not hers. Root runs it again with her preferences a link to root's own and
her runtime folder missing, and she starts it once more with her preferences left root's. Last, root shows her
article's preview with no cache folder named, once with her ~/.cache missing and once with it a link of hers,
and once with a cache folder named in a folder of hers and no session bus named; then with a cache folder named
in a folder of root's that others may write in: a missing one where everyone may write (1777), and root's own
where her group may write, which she replaces with hers once root's window is up."""

import base64
import os
import shutil
import stat
import time

from harness import Failure, check, read_bytes_when, row_bands, run, wait_until
from shared_folder_link import save_as_dialog

HER = 4242
TEXT = "Her article.\n"
TYPED = "Root's line. "
AFTER = "And on."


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
    # in; it makes nothing of its own there. The author types at once: Ctrl+End as the splash screen shows
    # (its wait ends at the key), then her line into the notice that comes up. The notice is answered by its
    # own key alone (the line's Space and "o" do not answer it), the author types on at once after it, and the
    # document takes every key, in order.
    program = session.start(article)
    splash = wait_until(lambda: session.focused_window() in program.windows() and session.focused_window(), 60,
                        "a window of the start to take keys")
    program.key("ctrl+End")
    texts, buttons = session.message_box()
    wait_until(lambda: session.focused_window() in set(program.windows()) - {splash}, 30,
               "the notice to take keys")
    program.type(TYPED)
    time.sleep(0.5)
    session.screenshot("root-told")
    check(session.message_boxes() and not program.windows("article.md"),
          "the line typed into the start's notice answered it")
    told = "belongs to another user (user 4242)"
    check(any(told in text for text in texts), f"root's start says {texts}, without {told!r}")
    # Return and the next keys in one go, as a typist answers and goes on.
    program.key_and_type("Return", AFTER)
    window = program.wait_window("article.md*")
    program.focus(window)
    program.key("ctrl+s")
    read_bytes_when(article, lambda data: data == (TEXT + TYPED + AFTER).encode("utf-8"), 20,
                    "the save of her article")
    session.screenshot("root-saved")
    boxes = session.message_boxes()
    check(len(boxes) <= 1, f"root's run showed {len(boxes)} boxes at once: {[texts for texts, _ in boxes]}")
    for texts, buttons in boxes:
        print(f"root's run says: {texts}")
        session.click_accessible(next(iter(buttons.values())))
    program.focus(window)
    program.key("ctrl+q")
    program.check_clean_exit()
    # Standard error says once what became of her support folder, and no failure to make it.
    said = [line for line in program.error_output().splitlines() if "support folder" in line]
    check(len(said) == 1 and "was made as user 4242's" in said[0] and "Couldn't" not in said[0],
          f"root's run said of the support folder: {said}")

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

    root_with_her_link(session, article, her_folders)
    her_own_run_after_root_left_her_preferences(session, article, env)
    root_shows_the_preview(session, article, her_folders)
    root_caches_where_others_may_write(session, article)


def close_boxes(session, program, window_title):
    """Clicks away every box the start shows until its window is there and no box follows; their texts."""
    seen = []
    while True:
        boxes = session.message_boxes()
        if boxes:
            texts, buttons = boxes[0]
            session.screenshot(f"{program.label}-box{len(seen)}")
            seen.extend(texts)
            session.click_accessible(next(iter(buttons.values())))
            time.sleep(0.5)
            continue
        if program.windows(window_title):
            time.sleep(1.0)
            if not session.message_boxes():
                return seen
        else:
            time.sleep(0.2)


def root_with_her_link(session, article, her_folders):
    """Root runs again with her folders, now that her preferences file is a link to root's own preferences
    (root's, 0600, in a folder only root may enter) and her runtime folder is missing under her home. Root's
    run reads nothing through the link and writes nothing over it; it makes no runtime folder and no settings
    file of Qt's in her folders; a Save As in her home is hers, one in a service's folder is root's."""
    roots_folder = session.root / "roots-config"
    roots_folder.mkdir(mode=0o700)
    roots_prefs = roots_folder / "quorvelauthorprefs.xml"
    secret = session.root / "root's secret plans.md"
    session.write_prefs(recentfiles=[secret], openfilelist=[secret])
    os.replace(session.prefs_file, roots_prefs)
    os.chown(roots_prefs, 0, 0)
    roots_prefs.chmod(0o600)
    roots_before = roots_prefs.read_bytes()
    session.prefs_file.symlink_to(roots_prefs)
    os.lchown(session.prefs_file, HER, HER)
    service = session.root / "service"
    service.mkdir(mode=0o755)
    os.chown(service, 4545, 4545)
    missing_runtime = session.home / "run"

    env = dict(session.env, XDG_RUNTIME_DIR=str(missing_runtime))
    program = session.start(article, label="root-link", env=env)
    texts = close_boxes(session, program, "article.md")
    session.screenshot("root-link-told")
    told = "is in the folders of another user (user 4242), who may not read it: Permission denied"
    check(any(told in text for text in texts), f"root's start says {texts}, without {told!r}")
    window = program.wait_window("article.md")
    for target, title in ((session.home / "copy.md", "copy.md"), (service / "notes.md", "notes.md")):
        program.focus(window)
        before = program.windows()
        program.key("ctrl+shift+s")
        save_as_dialog(program, before, target)
        read_bytes_when(target, lambda data: data.startswith(TEXT.encode("utf-8")), 20, f"Save As to {target}")
        wait_until(lambda: program.title(window) == title, 10, f"the title to name {title}")
    session.screenshot("root-link-saved")
    program.focus(window)
    program.key("ctrl+q")
    program.check_clean_exit()

    check(session.prefs_file.is_symlink() and os.readlink(session.prefs_file) == str(roots_prefs),
          "her link to root's preferences was replaced")
    check(roots_prefs.read_bytes() == roots_before, "root's own preferences changed")
    check(not missing_runtime.exists(), f"root's run made {missing_runtime}")
    settings = [str(path) for path in everything_under(*her_folders) if os.path.basename(path) == "QtProject.conf"]
    check(not settings, f"root's run left Qt's settings in her folders: {settings}")
    everything = [path for path in everything_under(*her_folders) if os.path.isfile(path) and not os.path.islink(path)]
    # The lists in the preferences hold their paths in base64.
    marks = (str(secret).encode("utf-8"), base64.b64encode(str(secret).encode("utf-8")))
    told_her = [path for path in everything if any(mark in open(path, "rb").read() for mark in marks)]
    check(not told_her, f"root's recent documents ended up in her files: {told_her}")
    owners = {target: os.lstat(target).st_uid for target in (session.home / "copy.md", service / "notes.md")}
    check(owners == {session.home / "copy.md": HER, service / "notes.md": 0},
          f"the files Save As made belong to {owners}")
    taken = [path for path in everything_under(session.home, session.config, session.data)
             if os.lstat(path).st_uid != HER]
    check(not taken, f"root's run left these in her folders as not hers: {taken}")


def her_own_run_after_root_left_her_preferences(session, article, env):
    """An older build run as root left her preferences file root's (0644) in her own folder: her own run reads
    it and at its quit replaces it with a file of hers, without a word."""
    session.prefs_file.unlink()
    session.write_prefs(openfilelist=[article])
    os.chown(session.prefs_file, 0, 0)
    session.prefs_file.chmod(0o644)
    program = session.start(label="her-after-root", user=HER, env=env)
    window = program.wait_window("article.md")
    program.focus(window)
    program.key("ctrl+q")
    # Her run's boxes are not on root's accessibility bus: a box is a window of the program's name.
    wait_until(lambda: not program.running() or program.windows("Quorvel Author"), 30, "her run to quit")
    session.screenshot("her-after-root-quit")
    check(not program.running() or not program.windows("Quorvel Author"), "her quit shows a box")
    program.check_clean_exit()
    info = os.lstat(session.prefs_file)
    check(stat.S_ISREG(info.st_mode) and info.st_uid == HER and stat.S_IMODE(info.st_mode) == 0o600,
          f"her preferences are {info.st_uid}:{oct(info.st_mode)} after her quit")
    check(session.stored_file_list("openfilelist") == [str(article)], "her quit did not save her open document")


def display_processes(display):
    """The processes that run on the display (DISPLAY in their environment), by id."""
    found = set()
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as environ:
                if f"DISPLAY={display}".encode() in environ.read().split(b"\0"):
                    found.add(int(name))
        except OSError:
            continue
    return found


def process_name(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip() or str(pid)
    except OSError:
        return str(pid)


def close_box_by_keyboard(program):
    """Closes the box the start shows with Return, as a run that reaches no accessibility bus cannot be read.
    The splash screen, which bears the program's name too, comes first and stays up behind the box: a key
    there would be kept for the document, so Return goes to the other window of that name."""
    splash = program.wait_window("Quorvel Author")

    # Qt may make the box's window anew as it shows it: the box is looked for again at every try.
    def closed():
        boxes = [w for w in program.windows("Quorvel Author") if w != splash]
        if boxes:
            session = program.session
            session.xdotool("windowactivate", "--sync", str(boxes[0]), check=False)
            if session.focused_window() == boxes[0]:
                program.key("Return")
            time.sleep(0.5)
        return not [w for w in program.windows("Quorvel Author") if w != splash] and program.windows("article.md")
    wait_until(closed, 30, "the start's box to close", interval=0.2)


def preview_as_root(session, article, label, env, by_keyboard=False, meanwhile=None):
    """Root's run on her article with env: the box its start shows closed (by keyboard where the run reaches no
    accessibility bus), then meanwhile called when given, the preview shown until its page is drawn, and the
    program quit."""
    program = session.start(article, label=label, env=env)
    # Its start says once, as the first root run's did, that her support folder is not root's to use.
    if by_keyboard:
        close_box_by_keyboard(program)
    else:
        _, buttons = session.message_box()
        session.click_accessible(next(iter(buttons.values())))
    window = program.wait_window("article.md")
    if meanwhile:
        meanwhile()
    program.focus(window)
    # The top of the page under the strip, where the article's first lines stand.
    page = (0, 40, program.geometry(window)[2], 80)
    edit_shot = session.screenshot(f"{label}-edit", window)
    program.key("ctrl+shift+p")

    # Showing the browser view makes Qt create the window anew (for its drawing surface): its id changes, and
    # the new one is black until the page is drawn. The page's text is set unlike the editor's. A window that
    # goes between being found and being shot is looked for again.
    def preview_drawn():
        try:
            shot = session.screenshot(f"{label}-shown", program.wait_window("article.md"))
        except Failure:
            return False
        bands = row_bands(shot, crop=page)
        return (bands and all(height < 40 for _, height in bands)
                and session.differing_pixels(shot, edit_shot, page) >= 300)
    wait_until(preview_drawn, 90, "the preview page to be drawn", interval=0.5)
    window = program.wait_window("article.md")
    program.focus(window)
    program.key("ctrl+q")
    program.check_clean_exit()


def root_shows_the_preview(session, article, her_folders):
    """Root shows her article's preview and quits. The page is drawn through OpenGL, as on a desktop, which is
    when Qt keeps its compiled shaders: nothing Qt, the browser engine or the libraries under them cache is
    made in her folders or where a link of hers points. First with XDG_CACHE_HOME unset, as sudo -E leaves it
    on a desktop that sets none: her ~/.cache is missing (root's run does not make it), then a link of hers to a
    folder of hers elsewhere (nothing of root's appears there). Last with XDG_CACHE_HOME naming a folder not
    made yet in a folder of hers outside her home, and no session bus named, as sudo -E leaves it from a
    session that names none (ssh -X, startx), with D-Bus able to start one for the display: root's run makes
    no cache there, starts no bus that would record itself in her home, and leaves no process behind."""
    cache = session.home / ".cache"
    elsewhere = session.root / "her-cache"
    elsewhere.mkdir(mode=0o700)
    os.chown(elsewhere, HER, HER)
    hers_outside = session.root / "her-srv"
    hers_outside.mkdir(mode=0o755)
    os.chown(hers_outside, HER, HER)
    her_runtime = session.root / "her-runtime-too"
    her_runtime.mkdir(mode=0o700)
    os.chown(her_runtime, HER, HER)
    check(shutil.which("dbus-launch"), "D-Bus's dbus-launch is not installed (scripts/deps installs it)")
    for label in ("root-preview", "root-preview-link", "root-without-bus"):
        env = dict(session.env)
        del env["XDG_CACHE_HOME"]
        del env["QT_QUICK_BACKEND"]
        if label == "root-preview-link":
            cache.symlink_to(elsewhere)
            os.lchown(cache, HER, HER)
        without_bus = label == "root-without-bus"
        if without_bus:
            del env["DBUS_SESSION_BUS_ADDRESS"]
            env["XDG_CACHE_HOME"] = str(hers_outside / "cache")
            env["XDG_RUNTIME_DIR"] = str(her_runtime)
        before = display_processes(env["DISPLAY"])
        preview_as_root(session, article, label, env, by_keyboard=without_bus)

        if label == "root-preview-link":
            check(cache.is_symlink() and os.readlink(cache) == str(elsewhere), "her link at ~/.cache was replaced")
        else:
            check(not os.path.lexists(cache) or os.lstat(cache).st_uid == HER,
                  f"root's run made her {cache} its own")
        left = []
        if without_bus:
            check(not (hers_outside / "cache").exists(), f"root's run made {hers_outside / 'cache'}")
            try:
                wait_until(lambda: not display_processes(env["DISPLAY"]) - before, 10,
                           "the processes root's run started to end")
            except Failure:
                left = [process_name(pid) for pid in sorted(display_processes(env["DISPLAY"]) - before)]
        taken = [f"{path} ({os.lstat(path).st_uid})" for path in everything_under(*her_folders, elsewhere,
                                                                                   hers_outside)
                 if os.lstat(path).st_uid != HER]
        check(not taken and not left, f"root's run ({label}) left these in her folders or where her link points: "
                                      f"{taken}, and these running: {left}")


def root_caches_where_others_may_write(session, article):
    """Root shows her article's preview with XDG_CACHE_HOME naming a cache folder in a folder of root's that
    others may write in. First a missing one in a folder that everyone may write in (1777, as the system's
    temporary folder is), which she could make as hers between root's start and the graphics library making
    it: root's run makes nothing there. Then root's own (0700) in a folder her group may write in (root:her
    0775): once root's window is up she renames it away and puts her own at its name, with a link of hers in
    it where the graphics library keeps its compiled shaders, to a folder only root may enter. Nothing of root's
    appears in her folder, and nothing is written where her link points: root's run caches in its own home."""
    shared = session.root / "shared"
    shared.mkdir()
    shared.chmod(0o1777)
    roots_group = session.root / "roots-group"
    roots_group.mkdir()
    os.chown(roots_group, 0, HER)
    roots_group.chmod(0o775)
    cache = roots_group / "cache"
    cache.mkdir(mode=0o700)
    roots_only = session.root / "roots-only"
    roots_only.mkdir(mode=0o700)

    def hers_in_place_of_roots():
        cache.rename(roots_group / "roots-cache")
        cache.mkdir(mode=0o755)
        (cache / "mesa_shader_cache").symlink_to(roots_only)
        give_to_her(cache)

    left = []
    for label, named, meanwhile, hers in (("root-shared-missing", shared / "newcache", None, shared),
                                          ("root-group-cache", cache, hers_in_place_of_roots, cache)):
        env = dict(session.env, XDG_CACHE_HOME=str(named))
        del env["QT_QUICK_BACKEND"]
        preview_as_root(session, article, label, env, meanwhile=meanwhile)
        taken = [path for path in everything_under(hers) if os.lstat(path).st_uid != HER and path != shared]
        written = [path for path in everything_under(roots_only) if path != roots_only]
        if taken or written:
            left.append(f"{label}: {len(taken)} of root's where she may write ({taken[:3]}...), {len(written)} "
                        f"written through her link ({written[:3]}...)")
    check(not left, f"root's runs cached where she may write: {left}")


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=220, accessibility=True, window_manager=True))
