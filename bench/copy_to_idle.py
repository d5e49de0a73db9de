#!/usr/bin/env python3
"""Processor time and resident memory that Ctrl+C of a whole long text and pastes of it cost the whole program,
beside its peer.

Each run starts a program on a private X server (Xvfb) with a temporary home and the first start's preferences
(tests/e2e/harness.py makes them), on mixed real Markdown of the size given (the release notes, the contributor
guides and Korean prose in turn, as copy_bench reads it, written by build/bench/bin/mixed_markdown): the program
(build/release/bin/quorvelauthor) or its peer (peer_window, a QPlainTextEdit window with comparable colouring
and a live count, in the same family and size). Once its window shows and it is idle, Ctrl+A, idle again, then
Ctrl+C: what the copy costs is the processor time (every thread's, from /proc) from the key until the process
stays idle (a second that adds less than 10 ms), less that idle second, and the growth of its resident memory
(VmRSS) meanwhile. Then another program pastes the text (`xclip -o`) and, from the program, the RTF
(`-t text/rtf`) and the engine XML (`-t application/x-quorvel-ftcx`), each timed the same way, with how far
the resident memory's peak (VmHWM, started afresh before each) rose above where it stood. The peer's mime
data makes its HTML, OpenDocument and text at its first paste, whichever flavour is asked for: its text paste
is that first paste. Last, Ctrl+Home, Shift+Right and Ctrl+C put a one-letter copy in the long one's place:
its cost (and `replaceWindow`, that of the window's thread alone, idle time included), and the resident
memory left then (`kept`: above where it stood before the long copy). The sides
take turns, round after round.

    bench/copy_to_idle.py --build build/release --peer build/bench/bin/peer_window --megabytes 1.2 5.4
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "bench"))
import harness  # noqa: E402
from start_to_idle import cpu_seconds, ends_if_never_idle, visible_window, wait_until_idle  # noqa: E402

def mixed_markdown(program, path, megabytes):
    subprocess.run([str(program), str(path), str(megabytes)], check=True)


def status_mb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    return 0.0


def resident_mb(pid):
    return status_mb(pid, "VmRSS")


def restart_peak(pid):
    """Starts the process's peak resident memory (VmHWM) afresh from where it stands."""
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")


def main_thread_seconds(pid):
    """The processor time of the process's first thread, the one its windows live on."""
    try:
        with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        return 0.0


def until_idle(pid, limit=180, what="the program"):
    """Processor time from now until the process stays idle, less the idle second."""
    start = cpu_seconds(pid)
    idle_from, _ = wait_until_idle(pid, limit, what=what)
    return idle_from - start


def cost_of(pid, action, what="the program"):
    """What the action gives, and the processor time from it until the process stays idle."""
    before = cpu_seconds(pid)
    value = action()
    middle = cpu_seconds(pid)
    return value, middle - before + until_idle(pid, what=what)


def run_once(side, program, path, artifacts, label):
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
            window = visible_window(session, document.name)
            session.xdotool("windowactivate", "--sync", window, check=False)
            session.xdotool("windowfocus", "--sync", window, check=False)
            until_idle(process.pid, what=f"the {side}")
            session.xdotool("key", "--window", window, "ctrl+a")
            until_idle(process.pid, what=f"the {side}")
            memory = resident_mb(process.pid)
            _, copy = cost_of(process.pid, lambda: session.xdotool("key", "--window", window, "ctrl+c"),
                              f"the {side}")
            result = {"copy": copy, "rss": resident_mb(process.pid) - memory}
            targets = [("text", "UTF8_STRING")]
            if side == "program":
                targets += [("rtf", "text/rtf"), ("xml", "application/x-quorvel-ftcx")]
            for name, target in targets:
                standing = resident_mb(process.pid)
                restart_peak(process.pid)
                out, served = cost_of(process.pid, lambda: subprocess.run(
                    ["xclip", "-selection", "clipboard", "-t", target, "-o"], env=session.env,
                    capture_output=True, timeout=300).stdout, f"the {side}")
                result[name] = served
                result[name + "Peak"] = status_mb(process.pid, "VmHWM") - standing
                result[name + "MB"] = len(out) / 1e6
                if name == "rtf":
                    result["rtfok"] = out.startswith(b"{\\rtf") and out.endswith(b"}")
                if name == "xml":
                    result["xmlok"] = out.startswith(b"<?xml") and out.endswith(b"</root>")
            result["held"] = resident_mb(process.pid) - memory
            on_window = main_thread_seconds(process.pid)
            _, replace = cost_of(process.pid, lambda: session.xdotool(
                "key", "--window", window, "ctrl+Home", "shift+Right", "ctrl+c"), f"the {side}")
            result["replace"] = replace
            result["replaceWindow"] = main_thread_seconds(process.pid) - on_window
            result["kept"] = resident_mb(process.pid) - memory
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
    parser.add_argument("--peer", default=str(ROOT / "build" / "bench" / "bin" / "peer_window"))
    parser.add_argument("--mixed-markdown", default=str(ROOT / "build" / "bench" / "bin" / "mixed_markdown"))
    parser.add_argument("--megabytes", type=float, nargs="+", default=[1.2, 5.4])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--artifacts", default=str(ROOT / "build" / "copy-to-idle"))
    parser.add_argument("--sides", default="program,peer")
    options = parser.parse_args()
    artifacts = Path(options.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)
    programs = {"program": Path(options.build).resolve() / "bin" / "quorvelauthor",
                "peer": Path(options.peer).resolve()}
    sides = options.sides.split(",")
    results = {}
    for megabytes in options.megabytes:
        path = artifacts / f"mixed-{megabytes}.md"
        mixed_markdown(options.mixed_markdown, path, megabytes)
        for round_ in range(options.rounds):
            for side in sides:
                label = f"{side}-{megabytes}-{round_}"
                result = run_once(side, programs[side], path, artifacts, label)
                results.setdefault((side, megabytes), []).append(result)
                with open("/proc/loadavg") as f:
                    load = f.read().split()[0]
                print(f"{label}: " + ", ".join(f"{k} {v:.3f}" if isinstance(v, float) else f"{k} {v}"
                                               for k, v in result.items()) + f" (load {load})", flush=True)
    for (side, megabytes), runs in results.items():
        keys = [k for k in runs[0] if isinstance(runs[0][k], float)]
        print(f"{side} {megabytes} MB medians: " +
              ", ".join(f"{k} {statistics.median(r[k] for r in runs):.3f}" for k in keys))


if __name__ == "__main__":
    ends_if_never_idle(main)
