#!/usr/bin/env python3
"""Type Korean through the desktop's real input bus (ibus-daemon with its Korean engine) and undo: Ctrl+Z during a
composition takes back the composed syllable and not the typing before it; a syllable committed with Space or a
digit is a step of its own between the typing before and after it; Ctrl+Shift+Z brings the steps back one by one.
Skipped where the input bus or its Korean engine is not installed."""

import shutil
import subprocess
import sys
import time
from pathlib import Path

from harness import Failure, _die_with_parent, _start_reporting, check, run, saved, wait_until

SKIPPED = 77
HA = "\ud558"


def bus_ready():
    """Whether ibus-daemon and its Korean engine are installed (the engine's component file is there)."""
    if not shutil.which("ibus-daemon") or not shutil.which("ibus"):
        return False
    return Path("/usr/share/ibus/component/hangul.xml").is_file()


def start_input_bus(session):
    """A session bus of the scenario's own and the input bus on it, reached by the program through Qt's input
    context for it, with the Korean engine chosen."""
    bus, address = _start_reporting(["dbus-daemon", "--session", "--nofork", "--print-address={fd}"],
                                    session.env, session.artifacts / f"{session.name}-bus.txt", "the session bus")
    session.helpers.append(bus)
    session.env["DBUS_SESSION_BUS_ADDRESS"] = address
    session.env["QT_IM_MODULE"] = "ibus"
    daemon = subprocess.Popen(["ibus-daemon", "--xim", "--replace", "--panel=disable"], env=session.env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=open(session.artifacts / f"{session.name}-ibus.txt", "wb"),
                              preexec_fn=_die_with_parent)
    session.helpers.append(daemon)

    def engine_chosen():
        if daemon.poll() is not None:
            raise Failure("ibus-daemon ended at its start")
        subprocess.run(["ibus", "engine", "hangul"], env=session.env, capture_output=True, timeout=10)
        chosen = subprocess.run(["ibus", "engine"], env=session.env, capture_output=True, text=True,
                                timeout=10).stdout.strip()
        return chosen == "hangul"
    wait_until(engine_chosen, 30, "the input bus to take the Korean engine", interval=0.5)


def scenario(session):
    start_input_bus(session)
    session.write_prefs()
    article = session.document("korean.md", text="")
    program, window = session.open_document(article)

    def settle():
        # The bus answers each key from its own process; its commit and the key it passes on follow later.
        time.sleep(0.4)

    # The engine starts in its Latin mode: "c1 " is typed as it is, then Shift+Space turns Hangul on.
    program.type("c1 ")
    program.key("shift+space")
    program.key("g", "k")
    settle()
    program.key("ctrl+z")
    settle()
    saved(program, article, "c1 ", "Ctrl+Z during the composition taking back the syllable only")
    program.key("ctrl+shift+z")
    saved(program, article, "c1 " + HA, "Ctrl+Shift+Z bringing the syllable back")

    # Space and digits pass the Hangul engine: it commits the syllable first, then lets the key through.
    program.key("space", "g", "k", "space")
    settle()
    program.key("ctrl+z")
    saved(program, article, f"c1 {HA} {HA}", "the Space after the committed syllable undone on its own")
    program.key("ctrl+z")
    saved(program, article, f"c1 {HA} ", "the syllable committed with Space undone on its own")

    program.key("g", "k", "1", "2")
    settle()
    program.key("ctrl+z")
    saved(program, article, f"c1 {HA} {HA}", "the digits typed after a composition undone on their own")
    program.key("ctrl+z")
    saved(program, article, f"c1 {HA} ", "the syllable between typing undone on its own")
    program.key("ctrl+z")
    saved(program, article, f"c1 {HA}", "the Space typed before the composition still there")
    session.screenshot("undone", window)

    program.key("ctrl+q")
    program.check_clean_exit()


if __name__ == "__main__":
    if not bus_ready():
        print("SKIPPED input_bus: ibus-daemon or its Korean engine (ibus-hangul) is not installed")
        sys.exit(SKIPPED)
    raise SystemExit(run(scenario))
