#!/usr/bin/env python3
"""Processor time of the whole program from its start on a file until it stays idle, beside its peer.

Each run starts a program on a private X server (Xvfb) with a temporary home and the first start's
preferences (tests/e2e/harness.py makes them), on one file: the program (build/release/bin/quorvelauthor) or
its peer (peer_window, a QPlainTextEdit window with comparable colouring and a live count, in the same family
and size). Once a window with the file's name shows, the process's processor time (every thread's) is read
every 50 ms; the run is idle when a whole second added less than 10 ms (a blinking caret costs a few), and the
process is then killed. Its processor time until idle is the kernel's account of it (wait4), less what that
idle second added. Every start costs what starting costs: each side is also started on a one-line file, and
what a file costs is its start's time less the median of the one-line starts. The runs of both sides and of
both files take turns, round after round.

The files: `--korean N` writes N paragraphs of real Korean (lines of the Korean data in bench/data drawn at
random, 3,000 UTF-16 units a paragraph, a blank line between paragraphs, as the benchmarks' Korean articles
are made), a new article for every run; or the files given.

    bench/start_to_idle.py --build build/release --korean 200 --rounds 5
"""

import argparse
import os
import random
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402

DATA = ROOT / "bench" / "data"
KOREAN = ["postgresql-15-messages-ko.txt", "xz-5.4-manual-ko.txt"]
PARAGRAPH = 3000


def korean_article(paragraphs, seed):
    lines = []
    for name in KOREAN:
        lines += [line for line in (DATA / name).read_text(encoding="utf-8").split("\n") if line]
    pick = random.Random(seed)
    out = []
    for _ in range(paragraphs):
        text = ""
        while len(text.encode("utf-16-le")) // 2 < PARAGRAPH:
            text += (" " if text else "") + pick.choice(lines)
        out.append(text.encode("utf-16-le")[:2 * PARAGRAPH].decode("utf-16-le", errors="ignore").strip())
    return "\n\n".join(out) + "\n"


def cpu_seconds(pid):
    """The processor time of every live thread of the process so far (schedstat, in nanoseconds)."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    except OSError:
        pass
    return total / 1e9


def visible_window(session, title):
    out = session.xdotool("search", "--all", "--maxdepth", "1", "--onlyvisible", "--name", f"^{title}$",
                          check=False)
    return out.split()[0] if out.split() else None


def run_once(build, side, path, artifacts, label, screenshot=False):
    """Processor time (user + system) of one start on `path` until idle, in seconds."""
    program = build / "bin" / ("quorvelauthor" if side == "program" else "peer_window")
    session = harness.Session(label, program, artifacts)
    try:
        session.write_prefs()
        document = session.document(Path(path).name, data=Path(path).read_bytes())
        log = open(Path(artifacts) / f"{label}.txt", "wb")
        process = subprocess.Popen([str(program), str(document)], cwd=session.root, env=session.env,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        try:
            harness.wait_until(lambda: process.poll() is None and visible_window(session, document.name), 60,
                               f"the window of {document.name}")
            samples = []
            deadline = time.monotonic() + 120
            while time.monotonic() < deadline:
                samples.append(cpu_seconds(process.pid))
                # A second of samples that added less than 10 ms (a blinking caret costs a few): idle.
                if len(samples) > 20 and samples[-1] - samples[-21] < 0.010:
                    break
                time.sleep(0.05)
            else:
                raise harness.Failure(f"{side} never became idle on {document.name}")
            idling = samples[-1] - samples[-21]
            if screenshot:
                session.screenshot(f"{side}-idle")
        finally:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
            _, _, usage = os.wait4(process.pid, 0)
            log.close()
        return usage.ru_utime + usage.ru_stime - idling
    finally:
        session.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build" / "release"))
    parser.add_argument("--korean", type=int, default=0, help="paragraphs of real Korean in a new article per run")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--artifacts", default=str(ROOT / "build" / "start-to-idle"))
    parser.add_argument("--sides", default="program,peer")
    parser.add_argument("files", nargs="*")
    options = parser.parse_args()
    build = Path(options.build).resolve()
    artifacts = Path(options.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)
    sides = options.sides.split(",")
    one_line = artifacts / "one-line.md"
    one_line.write_text("One line of text.\n", encoding="utf-8")

    times = {(side, kind): [] for side in sides for kind in ("one-line", "file")}
    with open("/proc/loadavg") as f:
        print(f"load average before: {f.read().split()[0]}")
    for round_ in range(options.rounds):
        for side in sides:
            for kind in ("one-line", "file"):
                if kind == "one-line":
                    path = one_line
                elif options.korean:
                    path = artifacts / f"korean-{round_}.md"
                    path.write_text(korean_article(options.korean, 1000 * round_ + len(side)), encoding="utf-8")
                else:
                    path = Path(options.files[round_ % len(options.files)])
                label = f"{side}-{kind}-{round_}"
                seconds = run_once(build, side, path, artifacts, label, screenshot=(round_ == 0 and kind == "file"))
                times[(side, kind)].append(seconds)
                with open("/proc/loadavg") as f:
                    load = f.read().split()[0]
                print(f"{label}: {seconds:.3f} s (load {load})", flush=True)
    for side in sides:
        base = statistics.median(times[(side, "one-line")])
        above = sorted(t - base for t in times[(side, "file")])
        print(f"{side}: one-line start {base:.3f} s; the file above it: median {statistics.median(above):.3f} s, "
              f"{above[0]:.3f} to {above[-1]:.3f} s")


if __name__ == "__main__":
    main()
