#!/usr/bin/env python3
"""Copy from one window through the Edit menu, paste into another: the clipboard carries the editor's own
flavour, RTF and plain text, and the pasted text is coloured as Markdown there. Plain text with LF line ends
from another X client (xclip) is pasted with its leading pairs of blanks made tabs, as one step that undo and
redo take back and put back whole in the saved file."""

from harness import Image, check, read_bytes_when, run, wait_until

SOURCE = "# Heading\n\nSome *emphasis* and `code`."
TARGET = "Target start."
FOREIGN = "Plain one\n  two indented\n    three deeper"
FOREIGN_PASTED = "Plain one\n\ttwo indented\n\t\tthree deeper"


def scenario(session):
    session.write_prefs()
    source = session.document("source.md", text=SOURCE)
    target = session.document("target.md", text=TARGET)
    program = session.start(source, target)
    source_window, target_window = program.wait_start("source.md", "target.md")

    # Edit > Select All, Edit > Copy, by the menu's mnemonics.
    program.focus(source_window)
    program.menu("e", "a")
    program.menu("e", "c")
    wait_until(lambda: session.clipboard() == SOURCE, 10, "the copied text on the clipboard")
    targets = session.clipboard_targets()
    for flavour in ("application/x-quorvel-ftcx", "text/rtf"):
        check(flavour in targets, f"the copy offers no {flavour}: {targets}")
    check(session.clipboard("text/rtf").startswith("{\\rtf"), "the RTF on the clipboard is no RTF")

    # Paste at the end of the other document, on a new line.
    program.focus(target_window)
    program.key("ctrl+End", "Return")
    program.menu("e", "p")
    program.key("ctrl+s")
    read_bytes_when(target, lambda data: data == (TARGET + "\n" + SOURCE).encode("utf-8"), 20,
                    "the target to hold the pasted text")
    # The heading is coloured in the target: the editing area holds coloured (saturated) pixels.
    x, y, width, height = program.geometry(target_window)
    shot = session.screenshot("pasted", target_window)
    check(Image(shot, crop=(0, 60, width, height - 80)).saturation > 0.001,
          "the pasted Markdown is not coloured in the target window")

    # Another program's plain text, LF line ends, indented by blanks.
    session.offer_clipboard(FOREIGN)
    program.focus(target_window)
    program.key("ctrl+End", "Return", "ctrl+v", "ctrl+s")
    expected = TARGET + "\n" + SOURCE + "\n" + FOREIGN_PASTED
    read_bytes_when(target, lambda data: data == expected.encode("utf-8"), 20,
                    "the target to hold the foreign text with tabs")

    # The paste is one step: Undo takes it back whole, a second Undo the Return typed before it, and Redo
    # puts back each in turn. The file says what the text holds after every step.
    steps = [("ctrl+z", TARGET + "\n" + SOURCE + "\n", "one undo to take the whole paste back"),
             ("ctrl+z", TARGET + "\n" + SOURCE, "a second undo to take back the Return before the paste"),
             ("ctrl+shift+z", TARGET + "\n" + SOURCE + "\n", "a redo to put the Return back"),
             ("ctrl+shift+z", expected, "a second redo to put the whole paste back")]
    for key, text, what in steps:
        program.key(key, "ctrl+s")
        read_bytes_when(target, lambda data, text=text: data == text.encode("utf-8"), 20, what)

    program.key("ctrl+q")
    program.check_clean_exit()
    check(source.read_bytes() == SOURCE.encode("utf-8"), "copying changed the source file")


if __name__ == "__main__":
    raise SystemExit(run(scenario))
