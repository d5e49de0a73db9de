#!/usr/bin/env python3
"""Another program's window has the focus, as it has when an author starts the program from a launcher; she
starts it on an article and types at once, from the moment the splash screen has the keyboard, on through the
splash screen's end and the document window's coming up. Every key reaches the article, in the order typed,
and none lands in the other program's window; five starts in a row, the last two with no other window on the
screen. Then a Ctrl+Q typed among the start's keys: the question about the changes stands while the letters
after it are typed, and none answers it.

In a home used before, the start opens more than one window: a document reopened from the last quit and a
file given, then two files given. Every key typed from the splash screen on reaches the window the start
leaves in front (the last file given), in order; the other window gets none and is not marked changed, and
every window of the start stands on the screen, frame and all. A box of the start comes up under the
author's fingers, the recovery question and the notice that cut-off saves were not looked for: every key
typed as it comes up (the window under it still has the keyboard for a moment) or into it (none of its own
keys) reaches the document. The notice comes up over the splash screen and belongs to it for the window
manager, even when the author has turned back to the other program as the splash screen waited. Last, the
Open command: a large file chosen, Return and typing on at once; the keys typed while the file is read go to
its window, not to the document behind it or to the other program below."""

import json
import re
import shutil
import subprocess
import time
from pathlib import Path

from harness import SCREEN, _die_with_parent, check, read_bytes_when, run, wait_until

TEXT = "Old text.\n"
# 36 keys, as xdotool types them: 60 ms apart.
TYPED = "abc def ghi jkl mno pqr stu vwx y.z "
STARTS = 5
# The starts after which no other program's window is on the screen.
ALONE_FROM = 4
ALPHABET = "abcdefghijklmnopqrstuvwxyz"
# Typed 40 ms apart as a box of the start comes up.
QUICK = "thequickbrownfoxjump"
WIDTH, HEIGHT = (int(v) for v in SCREEN.split("x")[:2])
# A large article: its window takes a while to come after the Open dialog.
ARTICLE = Path(__file__).resolve().parents[2] / "bench" / "data" / "node-20-changelog.md"
LARGE = 6_000_000


class OtherProgram:
    """A window of another program that writes down every key it gets (xev)."""

    def __init__(self, session):
        self.session = session
        self.log = session.artifacts / f"{session.name}-other-program.txt"
        process = subprocess.Popen(["xev", "-event", "keyboard", "-name", "other-program"], env=session.env,
                                   stdin=subprocess.DEVNULL, stdout=open(self.log, "wb"),
                                   stderr=subprocess.DEVNULL, start_new_session=True, preexec_fn=_die_with_parent)
        session.helpers.append(process)

        def shown():
            found = session.xdotool("search", "--onlyvisible", "--name", "^other-program$", check=False).split()
            return int(found[0]) if found else None
        self.window = wait_until(shown, 20, "the other program's window")
        self.shown = True

    def show(self):
        self.session.xdotool("windowmap", "--sync", str(self.window))
        self.shown = True

    def hide(self):
        self.session.xdotool("windowunmap", "--sync", str(self.window))
        self.shown = False

    def take_focus(self):
        if not self.shown:
            return
        self.session.xdotool("windowactivate", str(self.window), check=False)
        wait_until(lambda: self.session.focused_window() == self.window, 10, "the other program to have the focus")

    def keys(self):
        """How many key presses it has got so far."""
        return self.log.read_bytes().count(b"KeyPress event")


def start_and_type(session, other, files, keys, delay=60):
    """Starts the program on files with the other program in front and types keys delay ms apart from the
    moment a window of the program (the splash screen) has the keyboard; returns the run, the other program's
    count of keys before and the splash screen."""
    other.take_focus()
    program = session.start(*files)
    splash = wait_until(lambda: session.focused_window() in program.windows() and session.focused_window(), 60,
                        "a window of the start to take the keyboard", interval=0.01)
    before = other.keys()
    for part in keys:
        if part.startswith("+"):
            program.key(part[1:])
        else:
            session.xdotool("type", "--delay", str(delay), "--", part)
    return program, before, splash


def frame(session, program, window):
    """(left, top, right, bottom) of the window with the frame the window manager put around it."""
    x, y, width, height = program.geometry(window)
    out = subprocess.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], env=session.env, capture_output=True,
                         text=True, timeout=10).stdout
    left, right, top, bottom = [int(n) for n in re.findall(r"\d+", out.partition("=")[2])] or [0, 0, 0, 0]
    return x - left, y - top, x + width + right, y + height + bottom


def check_on_screen(session, program, what):
    for window in program.windows():
        left, top, right, bottom = frame(session, program, window)
        check(left >= 0 and top >= 0 and right <= WIDTH and bottom <= HEIGHT,
              f'{what}: the window "{program.title(window)}" stands at {left},{top} to {right},{bottom}, off the '
              f"{WIDTH}x{HEIGHT} screen")


def transient_for(session, window):
    """The window that the window manager is told the window belongs to."""
    out = subprocess.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"], env=session.env, capture_output=True,
                         text=True, timeout=10).stdout
    found = re.search(r"0x[0-9a-f]+", out)
    return int(found.group(0), 16) if found else None


def check_over(session, program, box, window, what):
    """The box comes up over the window, and belongs to it for the window manager."""
    left, top, right, bottom = frame(session, program, box)
    w_left, w_top, w_right, w_bottom = frame(session, program, window)
    check(w_left <= left and w_top <= top and right <= w_right and bottom <= w_bottom,
          f"{what} stands at {left},{top} to {right},{bottom}, not over its window at {w_left},{w_top} to "
          f"{w_right},{w_bottom}")
    owner = transient_for(session, box)
    check(owner == window, f"{what} belongs to window {owner} for the window manager, not to its window {window}")


def box_window(session, program, shown):
    """The window of the message box that shows, besides the windows in shown."""
    def found():
        boxes = [w for w in program.windows() if w not in shown] if session.message_boxes() else []
        return boxes[0] if boxes else None
    return wait_until(found, 60, "a box of the start")


def quit_cleanly(program):
    program.key("ctrl+q")
    program.check_clean_exit()


def typing_at_each_start(session, other):
    for start in range(1, STARTS + 1):
        if start == ALONE_FROM:
            other.hide()
        # A first start's preferences each time: the article alone opens, with the caret at its start.
        session.write_prefs()
        article = session.document(f"article{start}.md", text=TEXT)
        program, before, _ = start_and_type(session, other, [article], [TYPED])
        window = program.wait_window(f"article{start}.md*")
        landed = other.keys() - before
        program.focus(window)
        program.key("ctrl+s")
        read_bytes_when(article, lambda data: data == (TYPED + TEXT).encode("utf-8"), 20,
                        f"start {start}: the saved article to hold every key typed as it started ({landed} went "
                        f"to the other program's window)")
        check(landed == 0, f"start {start}: {landed} of the keys typed as the program started went to the other "
                           f"program's window")
        quit_cleanly(program)


def quit_among_keys(session, other):
    """Ctrl+Q among the start's keys, then letters of every button of its question: they answer nothing."""
    session.write_prefs()
    article = session.document("quit.md", text=TEXT)
    program, _, _ = start_and_type(session, other, [article], ["abc", "+ctrl+q", "dscdiscs"])
    wait_until(lambda: not program.running() or session.message_boxes(), 60, "the question about the changes")
    check(program.running(), "the program ended: a letter typed after Ctrl+Q answered its question")
    texts, buttons = session.message_box()
    check(any('Do you want to save changes to "quit.md" before closing?' in text for text in texts),
          f"the question reads {texts}")
    check(sorted(buttons) == ["Cancel", "Don't Save", "Save"], f"the question offers {sorted(buttons)}")
    program.type("sdc")
    session.screenshot("quit-question-stands")
    check(program.running() and session.message_boxes(), "a letter typed into the question answered it")
    check(article.read_bytes() == TEXT.encode("utf-8"), "a letter typed into the question saved the article")
    # Alt and the letter still answer: Cancel keeps the window and its text.
    program.key("alt+c")
    wait_until(lambda: not session.message_boxes(), 10, "the question to go")
    window = program.wait_window("quit.md*")
    program.focus(window)
    program.key("ctrl+s")
    saved = read_bytes_when(article, lambda data: data.endswith(TEXT.encode("utf-8")) and data != TEXT.encode(),
                            20, "the saved article")
    check(saved.startswith(b"abc"), f"the article saved after the question holds {saved!r}")
    quit_cleanly(program)


def windows_of_the_start(session, other, reopened, given, what):
    """Starts the program with the documents reopened and the files given, types the alphabet from the splash
    screen on, and checks that the last file given gets it all and the other windows nothing."""
    session.write_prefs(openfilelist=[str(path) for path in reopened])
    for path in reopened + given:
        path.write_bytes(TEXT.encode("utf-8"))
    front = given[-1]
    program, before, _ = start_and_type(session, other, given, [ALPHABET])
    window = program.wait_window(f"{front.name}*")
    behind = [path for path in reopened + given if path != front]
    for path in behind:
        wait_until(lambda: program.windows(path.name) or program.windows(f"{path.name}*"), 30,
                   f"{what}: the window of {path.name}")
    session.screenshot(f"{what}-started")
    changed = [path.name for path in behind if program.windows(f"{path.name}*")]
    check(not changed, f"{what}: keys typed as the program started went into {changed}, behind the window in front")
    check_on_screen(session, program, what)
    program.focus(window)
    program.key("ctrl+s")
    read_bytes_when(front, lambda data: data == (ALPHABET + TEXT).encode("utf-8"), 20,
                    f"{what}: the file in front to hold every key typed as the program started")
    landed = other.keys() - before
    check(landed == 0, f"{what}: {landed} keys went to the other program's window")
    quit_cleanly(program)


def at_a_box(session, other, given, front_title, saved_as, expected_start, what):
    """Types QUICK 40 ms apart from the moment the splash screen has the keyboard as a box of the start comes up
    over it, answers the box with Return and checks that the window in front got every letter."""
    program, before, splash = start_and_type(session, other, given, [QUICK], delay=40)
    box = box_window(session, program, [splash])
    check_over(session, program, box, splash, what)
    wait_until(lambda: session.focused_window() == box, 30, f"{what} to take the keyboard")
    program.key("Return")
    window = program.wait_window(front_title)
    program.focus(window)
    program.key("ctrl+s")
    read_bytes_when(saved_as, lambda data: data.startswith(expected_start.encode("utf-8")), 20,
                    f"{what}: the saved file to begin with every letter typed as the box came up")
    check(other.keys() == before, f"{what}: keys went to the other program's window")
    return program


def at_the_recovery_question(session, other):
    """A program ended with unsaved text: its backup copy waits for the next start."""
    session.write_prefs()
    article = session.document("recovered.md", text=TEXT)
    session.backups_folder.mkdir(parents=True, exist_ok=True)
    for folder in (session.support_folder, session.backups_folder):
        folder.chmod(0o700)
    copy = session.backups_folder / " 001.typedasthestartasked"
    copy.write_text("Unsaved text.\n", encoding="utf-8")
    note = copy.with_name(copy.name + ".document")
    note.write_text(json.dumps({"file": str(article), "name": article.name}), encoding="utf-8")
    for path in (copy, note):
        path.chmod(0o600)
    program = at_a_box(session, other, [], "recovered.md (recovered)*", article, QUICK + "Unsaved text.\n",
                       "the recovery question")
    quit_cleanly(program)


def at_the_cut_off_notice(session, other):
    """The support folder cannot be used: the start says that cut-off saves were not looked for."""
    session.write_prefs()
    shutil.rmtree(session.support_folder, ignore_errors=True)
    session.support_folder.write_text("not a folder\n")
    article = session.document("noticed.md", text=TEXT)
    program = at_a_box(session, other, [article], "noticed.md*", article, QUICK + TEXT,
                       "the notice that cut-off saves were not looked for")
    quit_cleanly(program)

    # The author turns back to the other program as the splash screen waits: the notice still comes up over it.
    other.take_focus()
    program = session.start(article)
    splash = wait_until(lambda: session.focused_window() in program.windows() and session.focused_window(), 60,
                        "the splash screen to take the keyboard", interval=0.01)
    other.take_focus()
    box = box_window(session, program, [splash])
    check_over(session, program, box, splash, "the notice shown as another program had the focus")
    program.focus(box)
    program.key("Return")
    program.wait_window("noticed.md")
    quit_cleanly(program)
    session.support_folder.unlink()


def quit_discarding(program):
    """Ctrl+Q, and Don't Save (Alt+D) at the question about the changes."""
    shown = program.windows()
    program.key("ctrl+q")
    program.wait_new_window(shown, what="the question about the changes")
    program.key("alt+d")
    program.check_clean_exit()


def typed_as_it_starts(session, other, name, keys, expected, settle=lambda: None):
    """Starts the program on a new article with the other program in front and presses keys (xdotool's key
    names) from the moment the splash screen has the keyboard; the article must begin with expected."""
    session.write_prefs()
    article = session.document(name, text=TEXT)
    other.take_focus()
    program = session.start(article)
    wait_until(lambda: session.focused_window() in program.windows(), 60,
               "a window of the start to take the keyboard", interval=0.01)
    before = other.keys()
    session.xdotool("key", "--delay", "60", *keys)
    window = program.wait_window(f"{name}*")
    settle()
    program.focus(window)
    program.key("ctrl+s")
    read_bytes_when(article, lambda data: data == (expected + TEXT).encode("utf-8"), 20,
                    f"the article to begin with {expected!r}, what the keys typed as the program started give")
    check(other.keys() == before, "keys typed as the program started went to the other program's window")
    quit_cleanly(program)


def typed_on_after_open(session, other, keys, expected, settle=lambda: None):
    """Ctrl+O, a large file, Return and keys (xdotool's key names) pressed on at once: the opened file must
    begin with expected, and neither the document behind nor the other program get any key."""
    session.write_prefs()
    piece = ARTICLE.read_bytes()
    large = session.document("large.md", data=piece * (LARGE // len(piece) + 1))
    behind = session.document("behind.md", text=TEXT)
    program, window = session.open_document(behind)
    before = other.keys()
    program.key("ctrl+o")
    program.wait_new_window([window], what="the Open dialog")
    program.type(str(large))
    # The author looks at the name before Return: the dialog's completer lists the folder's names as she types,
    # on a busy machine well after, and a Return typed as its list comes up goes to the list, the letters after
    # it into the name.
    time.sleep(1)
    session.xdotool("key", "--delay", "60", "Return", *keys)
    opened = program.wait_window("large.md*", timeout=120)
    settle()
    check(program.windows("behind.md") and not program.windows("behind.md*"),
          "keys typed after the Open command went into the document behind")
    check(other.keys() == before, f"{other.keys() - before} keys typed after the Open command went to the other "
                                  f"program's window")
    program.focus(opened)
    program.key("ctrl+Home", "shift+End", "ctrl+c")
    first_line = expected + piece.decode("utf-8").split("\n")[0]
    wait_until(lambda: session.clipboard() == first_line, 10,
               f"the opened file's first line to read {first_line!r}")
    quit_discarding(program)


def open_command(session, other):
    """Ctrl+O, a large file, Return and the alphabet typed on at once."""
    typed_on_after_open(session, other, list(ALPHABET), ALPHABET)


def scenario(session):
    other = OtherProgram(session)
    typing_at_each_start(session, other)
    other.show()
    quit_among_keys(session, other)
    windows_of_the_start(session, other, [session.document("reopened.md")], [session.document("given.md")],
                         "a reopened document and a file given")
    windows_of_the_start(session, other, [], [session.document("first.md"), session.document("second.md")],
                         "two files given")
    at_the_recovery_question(session, other)
    at_the_cut_off_notice(session, other)
    open_command(session, other)


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=220, accessibility=True, window_manager=True))

