#!/usr/bin/env python3
"""The program is used and quit with whatever graphics driver the machine has, and with none, and its
leak check still speaks for the program alone. A driver keeps memory in its own globals and may leak some;
Qt unloads it before the program ends. The program starts on an article with a driver that does both (it
hands the drawing to the system's software driver), shows the preview, saves a typed line and quits: the run
ends with no sanitizer report. It does the same with no driver at all."""

import glob
import os
import tempfile
from pathlib import Path

from harness import check, read_bytes_when, run, wait_until

TEXT = "# Drivers\n\nA line.\n"
TYPED = "Typed. "


def use(session, label, drivers, real=None):
    env = dict(session.env, LIBGL_DRIVERS_PATH=str(drivers))
    if real:
        env["QUORVEL_REAL_DRIVER"] = real
    article = session.document(f"{label}.md", text=TEXT)
    program = session.start(article, label=label, env=env)
    window = program.wait_window(article.name)
    program.focus(window)
    edit_shot = session.screenshot(f"{label}-edit", window)
    program.key("ctrl+shift+p")
    page = (0, 60, program.geometry(window)[2], 120)
    wait_until(lambda: session.differing_pixels(session.screenshot(f"{label}-preview", program.wait_window(article.name)),
                                                edit_shot, page) >= 300,
               90, f"the preview to be drawn ({label})", interval=0.5)
    window = program.wait_window(article.name)
    program.focus(window)
    program.key("ctrl+shift+p")
    program.focus(program.wait_window(article.name))
    program.key("ctrl+End")
    program.type(TYPED)
    program.key("ctrl+s")
    read_bytes_when(article, lambda data: data == (TEXT + TYPED).encode("utf-8"), 20, f"the save ({label})")
    program.key("ctrl+q")
    program.check_clean_exit()


def scenario(session):
    session.write_prefs()
    real = sorted(glob.glob("/usr/lib/*/dri/swrast_dri.so"))
    wrapping = Path(os.environ["QUORVEL_TEST_DRIVER_FOLDER"])
    check((wrapping / "swrast_dri.so").is_file(), f"the test driver was not built in {wrapping}")
    if real:
        use(session, "keeping-driver", wrapping, real[0])
    else:
        print("no software driver on this machine: only the run without a driver is made")
    with tempfile.TemporaryDirectory() as none:
        use(session, "no-driver", none)


if __name__ == "__main__":
    raise SystemExit(run(scenario))
