#!/usr/bin/env python3
"""The leak check (tests/support/leakcheck.py) on a program that leaks from where a suppression of a library
would hide it: in a function a library calls back, in a slot Qt's event loop runs. Each leak of the program's
fails the run and is named by its file; what the library drops passes, in every run."""

import argparse
import os
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
import leakcheck  # noqa: E402

# The program's argument, and where in the program the fault must name the allocation (None: no fault).
CASES = [
    ("none", None),
    ("callback", "in calledBack "),
    ("timer", "in operator() "),
]


def _nearest(fault):
    """The frame under the allocator in a fault's text."""
    return next((line.strip() for line in fault.splitlines() if line.strip().startswith("#1 ")), "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fixture", required=True)
    fixture = parser.parse_args().fixture
    env = leakcheck.sanitizer_options(dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    failures = []
    for mode, function in CASES:
        run = subprocess.run([fixture, mode], env=env, capture_output=True, text=True, errors="replace",
                             timeout=120)
        faults, note = leakcheck.judge(run.stderr, [fixture])
        said = f"\n---- output ----\n{run.stderr}\n---- faults ----\n" + "\n".join(faults)
        if run.returncode != 0:
            failures.append(f"{mode}: the program ended with {run.returncode}{said}")
        if note is None or "libquorvel_keeping.so" not in note:
            failures.append(f"{mode}: the library's own leak was not seen as the library's: {note}{said}")
        if function is None and faults:
            failures.append(f"{mode}: faults where the program leaked nothing{said}")
        if function is not None:
            named = [f for f in faults if _nearest(f).startswith(f"#1 {function}") and "LeakFixture.cpp" in _nearest(f)]
            if len(faults) != 1 or not named:
                failures.append(f"{mode}: expected one leak of the program's in {function}{said}")
    for failure in failures:
        print(f"FAILED {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    raise SystemExit(main())
