#!/usr/bin/env python3
"""The leak check of every sanitizer run: a leak fails the run when the program's own code made it, whatever
called that code, and not when a library made it for itself.

LeakSanitizer's suppressions drop a leak when any frame of its allocation stack matches, and whatever the
program does in an event handler, a slot, a timer or a page callback has Qt's (and glib's, and the browser
engine's) frames below it: a suppression of a library hides the program's leaks made under it. So the runs
name no library there. Each reported leak is judged here by who made it, read from its allocation stack:

- The nearest frame outside the sanitizer's allocator lies in the program's own executable (its code, and the
  templates and inline functions of the headers it compiled, std:: and Qt's alike): the program made the
  memory and lost it. That frame is the return address the allocator saw, which every unwinder has right.
- It lies in a function of a library that allocates for its caller: the caller frees, closes or destroys
  what it gets (a listing `opendir` or `fdopendir` opens, a copy `qstrdup`, `strdup` or `getline` makes, the
  buffer of a QString, a QByteArray or a QList, which Qt's array data allocates for their members). The
  stack is followed outward through such functions: when they lead to the program's code, the program was
  handed the memory and lost it, and the fault names the program's frame. When a frame on the way is any
  other function of a library, that library asked for the memory itself and what it keeps is its own.
- Otherwise a library (Qt, the browser engine, fontconfig, glib, udev, a graphics driver) made the memory for
  itself: what those keep for the process's life is theirs, even when the program's code lies further down.

Following a stack outward needs the whole of it. Debian's libraries are built without frame pointers, which
AddressSanitizer's default (fast) unwinder follows, so past the nearest frame it skips the callers of
library functions or stops: a leak made through such a function would be pinned on the wrong caller. Whole
stacks come from the full unwinder (fast_unwind_on_malloc=0), which took the whole test suite three times its
processor time and some tests past their deadlines. So a run is made with the fast one, and only a run whose
leaks need their whole stacks (a leak made in one of those functions, whoever called it) is made again with
the full one and judged by that second run; a leak of the first run that does not come again in the second
fails it, unnamed. The end-to-end harness makes a scenario again in a new session the same way.

Indirect leaks (memory only other leaked blocks point to) are judged by the nearest frame alone: what a
library lost may hold strings the program made and handed to it.

The C library's functions that allocate for their caller hand the work to internal functions that only its
debugging symbols name (Debian's libc6-dbg, which scripts/deps installs): without them a listing opendir
opened is seen as the C library's own memory.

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
# The function of a frame's text ("in FUNCTION LOCATION"): the location is a source file with its line, a
# source file alone, or the module with the offset when the symbolizer had no source.
_FUNCTION = re.compile(
    r"^in (.+?)(?: (?:\(.*\+0x[0-9a-f]+\)|\(<unknown module>\)|\S+:\d+(?::\d+)?|\.{0,2}/\S*))?$")

# The functions of the system's libraries whose allocation is their caller's to free, close or destroy,
# named as the symbolizer names them. The C library's: a listing (opendir and fdopendir allocate it in
# alloc_dir, opendir through opendir_tail), a directory's names, copies of strings, a path, a line read, a
# formatted string, a stream's buffer; internal aliases carry "__GI_" and underscores before the name.
_HANDING_C = {
    "alloc_dir", "opendir_tail", "opendir", "fdopendir",
    "scandir", "scandir64", "scandirat", "scandir64_tail", "scandir_tail",
    "strdup", "strndup", "wcsdup",
    "getcwd", "get_current_dir_name", "realpath", "canonicalize_file_name",
    "getline", "getdelim",
    "asprintf", "vasprintf", "vasprintf_internal",
    "open_memstream", "open_wmemstream",
}
# Qt's: qstrdup, and the members of its array-backed value types, whose buffer Qt's array data allocates for
# the value that holds it (QString, QByteArray, QList and QStringList, and the helpers of those members).
_HANDING_QT = re.compile(
    r"^(?:qstrdup\(|(?:QString|QByteArray|QArrayData|QStringList|QByteArrayList|QUtf8|QLatin1)::|"
    r"(?:QList|QArrayDataPointer|QTypedArrayData|QtPrivate::Q(?:Pod|Generic|Movable|Common)ArrayOps)<|"
    r"QtPrivate::QStringList_)")


def sanitizer_options(env, whole_stacks=False):
    """The sanitizer options of env for a run whose output is judged here: the frames name their modules, and
    neither a leak nor an error changes the exit code, so that the program's own code is seen; the judgement
    below reads the errors and the leaks from the output. With whole_stacks, allocations are unwound with
    the full unwinder (see the module's text)."""
    env = dict(env)
    asan = "exitcode=0:fast_unwind_on_malloc=0" if whole_stacks else "exitcode=0"
    for variable, extra in (("ASAN_OPTIONS", asan),
                            ("LSAN_OPTIONS", f"exitcode=0:stack_trace_format={FRAME_FORMAT}"),
                            ("UBSAN_OPTIONS", "exitcode=0")):
        present = env.get(variable, "")
        env[variable] = f"{present}:{extra}" if present else extra
    return env


def whole_stacks(env):
    """Whether a run with env unwinds allocations with the full unwinder (the last setting counts)."""
    setting = None
    for option in env.get("ASAN_OPTIONS", "").split(":"):
        key, _, value = option.partition("=")
        if key.strip() == "fast_unwind_on_malloc":
            setting = value.strip().lower() in ("0", "false", "no")
    return bool(setting)


class Frame:
    def __init__(self, text, module):
        self.text = text
        self.module = module or ""
        body = re.sub(r"^#\d+ ", "", text)
        named = _FUNCTION.match(body)
        self.function = named.group(1) if named else None

    def runtime(self):
        return bool(_RUNTIME.search(self.module))

    def hands_over(self):
        """Whether the frame is a library function that allocates for its caller."""
        if not self.function:
            return False
        if _HANDING_QT.match(self.function):
            return True
        name = re.sub(r"^__GI_", "", self.function.split("(")[0].strip())
        return name.lstrip("_") in _HANDING_C

    def in_system_header(self):
        """Whether the frame's source is a header of the system's (an inline function of std:: or Qt)."""
        return " /usr/" in self.text


class Leak:
    def __init__(self, kind, size, count):
        self.kind = kind
        self.size = size
        self.count = count
        self.frames = []  # Frame

    def _outside_runtime(self):
        return [frame for frame in self.frames if not frame.runtime()]

    def nearest(self):
        """The frame the allocation was made from: the first one outside the sanitizer's allocator."""
        frames = self._outside_runtime()
        return frames[0] if frames else None

    def needs_whole_stack(self):
        """Whether a library function that allocates for its caller made it: then its caller matters."""
        nearest = self.nearest()
        return self.kind == "Direct" and nearest is not None and nearest.hands_over()

    def maker(self, own, whole):
        """Who made the memory: (the program's frame, the library functions it went through), or (None, the
        library that made it for itself). Past the nearest frame this reads the stack, which only the full
        unwinder gives whole (whole); without it only the nearest frame is read."""
        frames = self._outside_runtime()
        if not frames:
            return None, None
        if own(frames[0]):
            return frames[0], []
        if self.kind != "Direct" or not whole:
            return None, frames[0].module
        through = []
        index = 0
        # The library frames up to the program's, a run of frames of one library at a time: the run's
        # outermost frame is the function its caller called, the others lie inside that library. Each run
        # counts as the caller's when that function hands its allocation over and every named function of
        # the run does; an unnamed frame is a function the library keeps to itself, inside the one called.
        while index < len(frames) and not own(frames[index]):
            end = index
            while end + 1 < len(frames) and frames[end + 1].module == frames[index].module:
                end += 1
            run = frames[index:end + 1]
            if not run[-1].function or not all(frame.hands_over() for frame in run if frame.function):
                return None, run[0].module
            through.append(run[-1])
            index = end + 1
        if index == len(frames):
            return None, frames[0].module
        return frames[index], through

    def describe(self):
        lines = [f"{self.kind} leak of {self.size} byte(s) in {self.count} object(s) allocated from:"]
        lines += [f"    {frame.text}" for frame in self.frames]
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
            current.frames.append(Frame(f"#{frame.group(1)} {frame.group(2)}", frame.group(3)))
        elif current is not None and line.strip() and not line.strip().startswith("#"):
            current = None
    return found


def _own_test(own_modules):
    own = {os.path.realpath(str(module)) for module in own_modules}

    def is_own(frame):
        if not frame.module:
            return False
        try:
            path = os.path.realpath(frame.module)
        except OSError:
            path = frame.module
        return path in own
    return is_own


def _fault(leak, frame, through, is_own):
    # The frame named is the program's own source where there is one: the inline function of a system
    # header that made the memory (QString::append, std::make_shared) was called from there.
    outward = leak.frames[leak.frames.index(frame):]
    named = next((f for f in outward if is_own(f) and not f.in_system_header()), frame)
    if through:
        how = " called from ".join(f"{f.function} ({Path(f.module).name})" for f in through)
        head = f"a leak the program's own code made through {how}, which allocates for its caller, at:\n" \
               f"    {named.text}"
    else:
        head = f"a leak made by the program's own code, at:\n    {named.text}"
    return f"{head}\n{leak.describe()}"


def judge(output, own_modules, whole=False):
    """What output shows against the program: a list of texts, each a fault (empty when there is none), and
    a line about the leaks made in libraries, which pass (None when there were none). Without whole stacks
    (whole false), a leak made through a library function that allocates for its caller cannot be told
    from the library's own, and counts as a fault: see handed_over()."""
    is_own = _own_test(own_modules)
    faults = [f"the sanitizer reported: {marker}" for marker in ERROR_MARKERS if marker in output]
    found = leaks(output)
    if LEAK_MARKER in output and not found:
        faults.append("LeakSanitizer reported leaks that could not be read from its output")
    libraries = {}
    for leak in found:
        frame, made = leak.maker(is_own, whole)
        if frame is not None:
            faults.append(_fault(leak, frame, made, is_own))
        elif not whole and leak.needs_whole_stack():
            faults.append("a leak made in a library function that allocates for its caller, whose caller "
                          "only the whole stack shows (the run was not made with the full unwinder):\n"
                          + leak.describe())
        else:
            name = Path(made).name if made else "an unknown module"
            total = libraries.setdefault(name, [0, 0])
            total[0] += leak.count
            total[1] += leak.size
    note = None
    if libraries:
        note = "left to the libraries that made them (their kept memory): " + ", ".join(
            f"{name} {objects} object(s), {size} byte(s)" for name, (objects, size) in sorted(libraries.items()))
    return faults, note


def handed_over(output, own_modules):
    """The library functions that allocate for their caller in which leaks of output were made (their
    names): what only whole stacks can judge, when the run was made with the fast unwinder."""
    is_own = _own_test(own_modules)
    return {leak.nearest().function for leak in leaks(output)
            if leak.needs_whole_stack() and not is_own(leak.nearest())}


def _run(command, env):
    """Runs command; its own output goes on as it comes, and what it writes to its error stream is kept for
    the judgement as well. Its exit code and its error output."""
    process = subprocess.Popen(command, stderr=subprocess.PIPE, env=env)
    errors = []
    for line in iter(process.stderr.readline, b""):
        sys.stderr.buffer.write(line)
        sys.stderr.buffer.flush()
        errors.append(line)
    return process.wait(), b"".join(errors).decode("utf-8", errors="replace")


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
    whole = whole_stacks(os.environ)
    code, output = _run(command, sanitizer_options(os.environ, whole))
    missed = []
    first = handed_over(output, own) if code == 0 and not whole else set()
    if first:
        print("leak check: a leak was made in a library function that allocates for its caller; the run is "
              "made again with the full unwinder, whose whole stacks tell who called it", file=sys.stderr)
        firsts = [leak for leak in leaks(output)
                  if leak.needs_whole_stack() and leak.nearest().function in first]
        whole = True
        code, output = _run(command, sanitizer_options(os.environ, whole))
        # A leak that does not come again cannot be judged: it counts against the program.
        again = handed_over(output, own)
        missed = [leak for leak in firsts if leak.nearest().function not in again]
    faults, note = judge(output, own, whole)
    faults += ["a leak made in a library function that allocates for its caller, in the first run only, so "
               "that who called it is not known:\n" + leak.describe() for leak in missed]
    if note:
        print(f"leak check: {note}", file=sys.stderr)
    for fault in faults:
        print(f"leak check: FAILED: {fault}", file=sys.stderr)
    if code != 0:
        return code if code > 0 else 128 - code
    return 1 if faults else 0


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
