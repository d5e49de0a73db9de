#!/usr/bin/env python3
"""The leak check of every sanitizer run: a leak fails the run when the program's own code made it, whatever
called that code, and not when a library made it.

LeakSanitizer's suppressions drop a leak when any frame of its allocation stack matches, and whatever the
program does in an event handler, a slot, a timer or a page callback has Qt's (and glib's, and the browser
engine's) frames below it: a suppression of a library hides the program's leaks made under it. So the runs
name no library there. Each reported leak is judged here by where it was made: the nearest frame of its
allocation stack outside the sanitizer's allocator. When that frame lies in the program's own executable (its
code, and the templates and inline functions of the headers it compiled, std:: and Qt's alike), the program
made the memory and lost it. When it lies in a library (Qt, the browser engine, fontconfig, glib, a graphics
driver), the library made it for itself: what those keep for the process's life is theirs, even when the
program's code lies further down the stack. Only the nearest frame is read: it is the return address the
allocator saw, which the unwinder always has right, while frames further up pass through libraries built
without frame pointers.

Used as a module by the end-to-end harness, and as a command that runs a test program:
    leakcheck.py [--own MODULE]... -- PROGRAM [ARGUMENT]...
The program's own executable is always its own; --own names another module of the project's (a plugin the
tests load)."""

import os
import re
import subprocess
import sys
from pathlib import Path

# What the sanitizers print for what is not a leak. Any of these fails the run.
ERROR_MARKERS = ("ERROR: AddressSanitizer", "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer")
LEAK_MARKER = "ERROR: LeakSanitizer"

# Every frame with the module it lies in, between <>, so that the judgement below does not guess it from a
# file name: code compiled into the program from /usr/include is the program's.
FRAME_FORMAT = '"    #%n %p %F %L <%m>"'

_HEADER = re.compile(r"^(Direct|Indirect) leak of (\d+) byte\(s\) in (\d+) object\(s\) allocated from:")
_FRAME = re.compile(r"^\s+#(\d+) 0x[0-9a-f]+ (.*?)(?: <([^<>]*)>)?\s*$")
_RUNTIME = re.compile(r"/lib(?:asan|lsan|ubsan)\.so[.\d]*$")


def sanitizer_options(env):
    """The sanitizer options of env for a run whose output is judged here: the frames name their modules, and
    neither a leak nor an error changes the exit code, so that the program's own code is seen; the judgement
    below reads the errors and the leaks from the output."""
    env = dict(env)
    for variable, extra in (("ASAN_OPTIONS", "exitcode=0"),
                            ("LSAN_OPTIONS", f"exitcode=0:stack_trace_format={FRAME_FORMAT}"),
                            ("UBSAN_OPTIONS", "exitcode=0")):
        present = env.get(variable, "")
        env[variable] = f"{present}:{extra}" if present else extra
    return env


class Leak:
    def __init__(self, kind, size, count):
        self.kind = kind
        self.size = size
        self.count = count
        self.frames = []  # (text, module)

    def nearest(self):
        """The frame the allocation was made from: the first one outside the sanitizer's allocator."""
        for text, module in self.frames:
            if not _RUNTIME.search(module or ""):
                return text, module
        return None, None

    def describe(self):
        lines = [f"{self.kind} leak of {self.size} byte(s) in {self.count} object(s) allocated from:"]
        lines += [f"    {text}" for text, _ in self.frames]
        return "\n".join(lines)


def leaks(output):
    """The leaks LeakSanitizer reported in output, of every process that wrote there."""
    found = []
    current = None
    for line in output.splitlines():
        header = _HEADER.match(line)
        if header:
            current = Leak(header.group(1), int(header.group(2)), int(header.group(3)))
            found.append(current)
            continue
        frame = _FRAME.match(line) if current is not None else None
        if frame:
            current.frames.append((f"#{frame.group(1)} {frame.group(2)}", frame.group(3) or ""))
        elif current is not None and line.strip() and not line.strip().startswith("#"):
            current = None
    return found


def _is_own(module, own):
    if not module:
        return False
    try:
        path = os.path.realpath(module)
    except OSError:
        path = module
    return path in own


def judge(output, own_modules):
    """What output shows against the program: a list of texts, each a fault (empty when there is none), and
    a line about the leaks made in libraries, which pass (None when there were none)."""
    own = {os.path.realpath(str(module)) for module in own_modules}
    faults = [f"the sanitizer reported: {marker}" for marker in ERROR_MARKERS if marker in output]
    found = leaks(output)
    if LEAK_MARKER in output and not found:
        faults.append("LeakSanitizer reported leaks that could not be read from its output")
    libraries = {}
    for leak in found:
        _, module = leak.nearest()
        if _is_own(module, own):
            faults.append("a leak made by the program's own code:\n" + leak.describe())
        else:
            name = Path(module).name if module else "an unknown module"
            total = libraries.setdefault(name, [0, 0])
            total[0] += leak.count
            total[1] += leak.size
    note = None
    if libraries:
        note = "left to the libraries that made them (their kept memory): " + ", ".join(
            f"{name} {objects} object(s), {size} byte(s)" for name, (objects, size) in sorted(libraries.items()))
    return faults, note


def main(argv):
    own = []
    while argv and argv[0] == "--own":
        own.append(argv[1])
        argv = argv[2:]
    if not argv or argv[0] != "--" or len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    command = argv[1:]
    own.append(command[0])
    process = subprocess.Popen(command, stderr=subprocess.PIPE, env=sanitizer_options(os.environ))
    errors = []
    # The program's own output goes on as it comes; what it writes to its error stream is kept for the
    # judgement as well.
    for line in iter(process.stderr.readline, b""):
        sys.stderr.buffer.write(line)
        sys.stderr.buffer.flush()
        errors.append(line)
    code = process.wait()
    faults, note = judge(b"".join(errors).decode("utf-8", errors="replace"), own)
    if note:
        print(f"leak check: {note}", file=sys.stderr)
    for fault in faults:
        print(f"leak check: FAILED: {fault}", file=sys.stderr)
    if code != 0:
        return code if code > 0 else 128 - code
    return 1 if faults else 0


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
