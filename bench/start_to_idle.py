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
import bisect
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
    """The processor time of the process so far, every thread's, those that have ended too: the kernel's
    clock of the process (clock_getcpuclockid's), to the nanosecond. Added up over the live threads alone,
    it would drop when a thread ends (Qt's pooled threads end after 30 s without work), losing that
    thread's time and passing for an idle second."""
    try:
        return time.clock_gettime((~pid << 3) | 2)
    except OSError:
        return 0.0


# Idle is a whole second in which the process adds less than this much processor time (a blinking caret costs
# a few milliseconds).
IDLE_MARK = 0.010
# A process that in this many seconds averaged less than WORKING a second, and yet never had a second under
# the mark, has nothing left to do but idles above the mark: on a busy machine every wake-up of its timers
# costs more. Work, even on a machine loaded five times over, takes a good part of a core.
SETTLED_SECONDS = 30
WORKING = 0.100


class NeverIdle(harness.Failure):
    """The process did not become idle: what it costs until idle cannot be measured."""


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def wait_until_idle(pid, limit, mark=IDLE_MARK, what="the program"):
    """Waits until the process has had a whole second that added less than `mark` of processor time (every
    thread's). Answers its processor time at the start of that second and what the second added. Raises
    NeverIdle when it has not within `limit` seconds, or sooner when it has settled above the mark (see
    SETTLED_SECONDS)."""
    samples = []
    began = time.monotonic()
    while True:
        now = time.monotonic()
        samples.append((now, cpu_seconds(pid)))
        # The latest sample a second or more before this one.
        back = bisect.bisect_right(samples, now - 1.0, key=lambda sample: sample[0]) - 1
        if back >= 0 and samples[-1][1] - samples[back][1] < mark:
            return samples[back][1], samples[-1][1] - samples[back][1]
        waited = now - began
        if waited >= SETTLED_SECONDS:
            first = bisect.bisect_left(samples, now - SETTLED_SECONDS, key=lambda sample: sample[0])
            settled_at, settled_cpu = samples[first]
            if (samples[-1][1] - settled_cpu) / (now - settled_at) < WORKING:
                raise NeverIdle(
                    f"{what} never became idle: in the last {SETTLED_SECONDS} s it averaged less than "
                    f"{WORKING * 1000:.0f} ms of processor time a second, yet no second added less than "
                    f"{mark * 1000:.0f} ms, the mark of idle; {last_seconds(samples)} (load average "
                    f"{load_average()}). Idling, it costs more than the mark here: on a busy machine every "
                    f"wake-up of its timers costs more")
        if waited >= limit:
            raise NeverIdle(
                f"{what} never became idle: in {limit:g} s no second added less than {mark * 1000:.0f} ms of "
                f"processor time, the mark of idle; {last_seconds(samples)} (load average {load_average()})")
        time.sleep(0.05)


def last_seconds(samples, count=10):
    """What each of the last whole seconds of the samples added, in words."""
    added = []
    end = len(samples) - 1
    while len(added) < count:
        start = bisect.bisect_right(samples, samples[end][0] - 1.0, key=lambda sample: sample[0]) - 1
        if start < 0:
            break
        added.append((samples[end][1] - samples[start][1]) * 1000)
        end = start
    return f"its last {len(added)} seconds added " + ", ".join(f"{ms:.0f}" for ms in reversed(added)) + " ms"


def ends_if_never_idle(main):
    """Runs a harness's main: a run that cannot reach idle says so and ends with exit status 1 (its programs
    and X servers gone with it)."""
    try:
        main()
    except NeverIdle as failure:
        print(f"{Path(sys.argv[0]).name}: {failure}. The run ends here.", file=sys.stderr, flush=True)
        sys.exit(1)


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
            _, idling = wait_until_idle(process.pid, 120, what=f"the {side} on {document.name}")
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
    ends_if_never_idle(main)
