#!/usr/bin/env python3
"""The X11 primary selection: text selected with Shift keys is offered there once the keys are let go, another
X client reads it, and a middle click pastes what another client holds there at the clicked point, as one
step that undo takes back."""

import subprocess

from harness import check, read_bytes_when, run, wait_until

TEXT = "alpha beta gamma"
OFFERED = "from elsewhere "


def primary(session):
    result = subprocess.run(["xclip", "-selection", "primary", "-t", "UTF8_STRING", "-o"], env=session.env,
                            capture_output=True, timeout=10)
    return result.stdout.decode("utf-8", errors="replace") if result.returncode == 0 else None


def scenario(session):
    session.write_prefs()
    document = session.document("primary.md", text=TEXT)
    program = session.start(document)
    window = program.wait_window("primary.md")
    program.focus(window)

    # "beta" selected from the keyboard.
    program.key("ctrl+Home", *["Right"] * 6, *["shift+Right"] * 4)
    wait_until(lambda: primary(session) == "beta", 10, "the selected word as the primary selection")

    # Another client's primary selection, pasted by a middle click below the text, at its end.
    helper = subprocess.Popen(["xclip", "-quiet", "-selection", "primary", "-t", "UTF8_STRING", "-i"],
                              env=session.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, start_new_session=True)
    helper.stdin.write(OFFERED.encode("utf-8"))
    helper.stdin.close()
    session.helpers.append(helper)
    wait_until(lambda: primary(session) == OFFERED, 10, "the other client's primary selection")

    program.key("ctrl+End")
    x, y, width, height = program.geometry(window)
    program.click(window, width // 2, height - 60, button=2)
    program.key("ctrl+s")
    read_bytes_when(document, lambda data: data == (TEXT + OFFERED).encode("utf-8"), 20,
                    "the middle click's paste in the saved file")
    session.screenshot("pasted", window)

    # One step: one undo takes the paste back whole.
    program.key("ctrl+z", "ctrl+s")
    read_bytes_when(document, lambda data: data == TEXT.encode("utf-8"), 20, "the paste taken back by one undo")
    check(primary(session) == OFFERED, "the undo changed the primary selection")

    program.key("ctrl+q")
    program.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario))
