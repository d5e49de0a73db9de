#!/usr/bin/env python3
"""How long the first preview of a long article with many link definitions keeps an author waiting in the whole
program, and whether the window answers meanwhile.

The article: the first `--lines` lines of the release notes (bench/data), every inline link made a reference
link (`[text][N]`, one number a distinct address) and the definitions (`[N]: address`) after the text, as
authors who keep their links apart write them; `--copies` joins that many such articles, each with numbers of
its own. The conversion script strips the definitions one at a time, each time going through the whole text,
so its time grows with the text's length times the definitions' number.

Each run starts the program (build/release/bin/quorvelauthor) on a private X server (Xvfb) with a temporary home
and the first start's preferences (tests/e2e/harness.py makes them), on the article; once its window shows
and it is idle, Ctrl+Shift+P asks for the preview. Then, wall time from the key: until the conversion's `perl`
processes have started (`started`: the preview's browser engine starts first) and ended (`converted`), and until
the program is idle again with the page shown (`shown`); the processor time of the `perl` processes (the
program's reaped children's); the window's longest hold (read with the window manager's ping, as window_waits.py
reads it) until the conversion starts, while it runs and after it. A second into the conversion a letter is
typed; at the end Ctrl+S saves the text, which must start with that letter (`typed`: the window took the key
while the conversion ran). A screenshot of the window at the end goes to the artefacts folder; `stopped` says
that the conversion reached the program's time limit (60 s), which the screenshot then shows.

    bench/preview_wait.py --build build/release --lines 2500 --rounds 3
"""

import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "bench"))
import harness  # noqa: E402
from copy_to_idle import until_idle  # noqa: E402
from start_to_idle import ends_if_never_idle, visible_window, wait_until_idle  # noqa: E402
from window_waits import HoldWatch  # noqa: E402

DATA = ROOT / "bench" / "data"
LINK = re.compile(r"\[([^\]\n]+)\]\(([^)\s]+)\)")


def article(lines, copies):
    """The article's bytes and how many link definitions it holds."""
    text = (DATA / "node-20-changelog.md").read_text(encoding="utf-8").split("\n")[:lines]
    parts, definitions = [], 0
    for copy in range(copies):
        numbers = {}

        def reference(match):
            number = numbers.setdefault(match.group(2), f"{copy + 1}-{len(numbers) + 1}")
            return f"[{match.group(1)}][{number}]"
        body = LINK.sub(reference, "\n".join(text))
        parts.append(body + "\n\n" + "\n".join(f"[{n}]: {url}" for url, n in numbers.items()) + "\n")
        definitions += len(numbers)
    return "\n".join(parts).encode("utf-8"), definitions


def children_seconds(pid):
    """The processor time of the process's ended and reaped children (cutime + cstime)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[13]) + int(fields[14])) / os.sysconf("SC_CLK_TCK")


def perl_children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.find("(") + 1:stat.rfind(")")]
        parent = int(stat.rsplit(")", 1)[1].split()[1])
        if parent == pid and name == "perl":
            found.append(int(entry))
    return found


def until_idle_pinged(pid, limit=600):
    """Waits until the process stays idle while it is being pinged: a second that adds less than 30 ms, as
    answering the pings costs it a little (window_waits.py reads its holds so too)."""
    wait_until_idle(pid, limit, mark=0.030)


def run_once(program, data, artifacts, label):
    session = harness.Session(label, program, artifacts)
    try:
        session.write_prefs()
        document = session.document(f"{label}.md", data=data)
        log = open(Path(artifacts) / f"{label}.txt", "wb")
        process = subprocess.Popen([str(program), str(document)], cwd=session.root, env=session.env,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        try:
            harness.wait_until(lambda: process.poll() is None and visible_window(session, document.name), 120,
                               f"the window of {document.name}")
            window = visible_window(session, document.name)
            session.xdotool("windowfocus", "--sync", window, check=False)
            session.xdotool("key", "--window", window, "ctrl+Home")
            until_idle(process.pid, limit=600)
            children = children_seconds(process.pid)
            # The longest hold of each stretch: until the conversion has started (the preview's browser
            # engine starts first), while it runs, and from its end until the page is shown.
            holds = {}
            watch = HoldWatch(session.env["DISPLAY"], window)
            try:
                sent = time.monotonic()
                session.xdotool("key", "--window", window, "ctrl+shift+p")
                harness.wait_until(lambda: perl_children(process.pid), 60, "the conversion to start", 0.01)
                started = time.monotonic() - sent
                holds["holdBefore"] = watch.longest_hold()
                watch.stop()
                watch = HoldWatch(session.env["DISPLAY"], window)
                typed = False
                while perl_children(process.pid):
                    if not typed and time.monotonic() - sent > started + 1:
                        session.xdotool("key", "--window", window, "x")
                        typed = True
                    time.sleep(0.01)
                converted = time.monotonic() - sent
                holds["holdConverting"] = watch.longest_hold()
                watch.stop()
                watch = HoldWatch(session.env["DISPLAY"], window)
                until_idle_pinged(process.pid)
                holds["holdAfter"] = watch.longest_hold()
            finally:
                watch.stop()
            shown = time.monotonic() - sent
            # until_idle waits for a second that adds almost nothing: that second is not the wait's.
            shown -= 1.0
            perl = children_seconds(process.pid) - children
            screenshot = session.screenshot("preview", window)
            before = document.stat().st_mtime_ns
            session.xdotool("key", "--window", window, "ctrl+s")
            harness.wait_until(lambda: document.stat().st_mtime_ns != before, 60, "the save")
            saved = document.read_bytes()
            result = {"started": started, "converted": converted, "shown": shown, "perl": perl, **holds,
                      "typed": typed and saved == b"x" + data, "stopped": converted - started >= 60,
                      "screenshot": screenshot.name}
        finally:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
            os.wait4(process.pid, 0)
            log.close()
        return result
    finally:
        session.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build" / "release"))
    parser.add_argument("--lines", type=int, nargs="+", default=[2500])
    parser.add_argument("--copies", type=int, default=1)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--artifacts", default=str(ROOT / "build" / "preview-wait"))
    options = parser.parse_args()
    artifacts = Path(options.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)
    program = Path(options.build).resolve() / "bin" / "quorvelauthor"
    for lines in options.lines:
        data, definitions = article(lines, options.copies)
        print(f"{lines} lines x {options.copies}: {len(data) / 1e6:.2f} MB, {definitions} link definitions",
              flush=True)
        results = []
        for round_ in range(options.rounds):
            label = f"preview-{lines}x{options.copies}-{round_}"
            result = run_once(program, data, artifacts, label)
            results.append(result)
            with open("/proc/loadavg") as f:
                load = f.read().split()[0]
            print(f"{label}: " + ", ".join(f"{k} {v:.3f}" if isinstance(v, float) else f"{k} {v}"
                                           for k, v in result.items()) + f" (load {load})", flush=True)
        for key in ("started", "converted", "shown", "perl", "holdBefore", "holdConverting", "holdAfter"):
            values = [r[key] for r in results]
            print(f"{lines} lines x {options.copies} {key}: {min(values):.2f} to {max(values):.2f} s, "
                  f"median {statistics.median(values):.2f} s ({len(values)})")


if __name__ == "__main__":
    ends_if_never_idle(main)
