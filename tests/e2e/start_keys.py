#!/usr/bin/env python3
"""Another program's window has the focus, as it has when an author starts the program from a launcher; she
starts it on an article and types at once, from the moment the splash screen has the keyboard, on through the
splash screen's end and the document window's coming up. Every key reaches the article, in the order typed,
and none lands in the other program's window; five starts in a row, the last two with no other window on the
screen. Then a Ctrl+Q typed among the start's keys: the question about the changes stands while the letters
after it are typed, and none answers it."""

import subprocess

from harness import _die_with_parent, check, read_bytes_when, run, wait_until

TEXT = "Old text.\n"
# 36 keys, as xdotool types them: 60 ms apart.
TYPED = "abc def ghi jkl mno pqr stu vwx y.z "
STARTS = 5
# The starts after which no other program's window is on the screen.
ALONE_FROM = 4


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


def start_and_type(session, other, article, keys):
    """Starts the program on article with the other program in front and types keys from the moment a window
    of the program has the keyboard; returns the run."""
    other.take_focus()
    program = session.start(article)
    wait_until(lambda: session.focused_window() in program.windows(), 60,
               "a window of the start to take the keyboard", interval=0.01)
    before = other.keys()
    for part in keys:
        if part.startswith("+"):
            program.key(part[1:])
        else:
            program.type(part)
    return program, before


def scenario(session):
    other = OtherProgram(session)
    for start in range(1, STARTS + 1):
        if start == ALONE_FROM:
            other.hide()
        # A first start's preferences each time: the article alone opens, with the caret at its start.
        session.write_prefs()
        article = session.document(f"article{start}.md", text=TEXT)
        program, before = start_and_type(session, other, article, [TYPED])
        window = program.wait_window(f"article{start}.md*")
        landed = other.keys() - before
        program.focus(window)
        program.key("ctrl+s")
        read_bytes_when(article, lambda data: data == (TYPED + TEXT).encode("utf-8"), 20,
                        f"start {start}: the saved article to hold every key typed as it started ({landed} went "
                        f"to the other program's window)")
        check(landed == 0, f"start {start}: {landed} of the keys typed as the program started went to the other "
                           f"program's window")
        program.key("ctrl+q")
        program.check_clean_exit()

    # Ctrl+Q among the start's keys, then letters of every button of its question: they answer nothing.
    session.write_prefs()
    other.show()
    article = session.document("quit.md", text=TEXT)
    program, _ = start_and_type(session, other, article, ["abc", "+ctrl+q", "dscdiscs"])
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
    program.key("ctrl+q")
    program.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=220, accessibility=True, window_manager=True))
