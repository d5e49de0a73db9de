#!/usr/bin/env python3
"""The leak check (tests/support/leakcheck.py) where the test runs use it, on a program that leaks from where
a suppression of a library would hide it (in a function a library calls back, in a slot Qt's event loop
runs) and through the functions of the system's libraries that allocate for their caller (a listing opendir
or fdopendir opened and never closed, a qstrdup copy, a QString's buffer whose holder went without its
destructor), beside a library that drops memory of its own, made through those same functions.

Three pieces are checked, each as the test runs meet it:
- the launcher: the command ctest puts in front of the unit-test programs, read from ctest's own list of the
  build's tests, run in front of the program; its exit code fails each leak of the program's, its output
  names the program's frame, and what the library drops passes;
- its wiring: every test of the list runs its program behind that launcher, or is a script whose program
  the end-to-end harness judges, or a CMake script of tests/cmake, which runs none of the program's code;
- the end-to-end harness's check (check_clean_exit) on runs of the same program."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path
from types import SimpleNamespace

TESTS = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TESTS / "e2e"))
import harness  # noqa: E402

LAUNCHER = TESTS / "support" / "leakcheck.py"

# The program's argument, and the function of the program's a fault must name (None: the run passes).
CASES = [
    ("none", None),
    ("callback", "calledBack"),
    ("timer", "operator()"),
    ("opendir", "listFolder"),
    ("fdopendir", "listFolderByDescriptor"),
    ("qstrdup", "copyName"),
    ("qstring", "dropNote"),
    ("library", None),
]
# What the library made for itself, named as the library's in every run.
LIBRARY = "libquorvel_keeping.so"


def test_list(ctest, build):
    """ctest's own list of the build's tests: (name, command). ctest lists them from copies of the build's
    test files: where it runs, even only to list, it writes its log of the last run (Testing/Temporary),
    which would put out the log of the run this test is part of."""
    with tempfile.TemporaryDirectory() as copy:
        for listed in Path(build).rglob("CTestTestfile.cmake"):
            target = Path(copy) / listed.relative_to(build)
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(listed, target)
        shown = subprocess.run([ctest, "--show-only=json-v1"], cwd=copy, capture_output=True, text=True,
                               timeout=120, check=True)
    return [(test["name"], test.get("command", [])) for test in json.loads(shown.stdout)["tests"]]


def launcher_of(command):
    """The leak check's command in front of a program in a test's command (without the modules --own adds),
    and the program's command; (None, None) when the test runs no program behind it."""
    for index, word in enumerate(command):
        if Path(word).name == LAUNCHER.name:
            if Path(word).resolve() != LAUNCHER:
                return None, None
            prefix, rest = command[:index + 1], command[index + 1:]
            while rest[:1] == ["--own"] and len(rest) >= 2:
                rest = rest[2:]
            if rest[:1] != ["--"] or len(rest) < 2:
                return None, None
            return prefix, rest[1:]
    return None, None


def check_wiring(tests):
    """Every test runs its program behind the leak check, or is a script whose program the end-to-end
    harness judges (a scenario), or this test, or a CMake script of tests/cmake (the build's checks, which
    run no program of the project's). The launcher's command, and the failures."""
    failures = []
    launchers = {}
    for name, command in tests:
        prefix, _ = launcher_of(command)
        if prefix is not None:
            launchers.setdefault(tuple(prefix), []).append(name)
            continue
        script = next((Path(word) for word in command[1:] if not word.startswith("-")), None)
        judged = script is not None and script.suffix == ".py" and (
            script.resolve().parent == TESTS / "e2e" or script.resolve() == Path(__file__).resolve())
        if command and Path(command[0]).name == "cmake" and command[-2:-1] == ["-P"] and \
                Path(command[-1]).resolve().parent == TESTS / "cmake":
            continue
        if not (command and Path(command[0]).name.startswith("python") and judged):
            failures.append(f"the test {name} runs its program without the leak check: {command}")
    if not launchers:
        failures.append("no test runs a program behind the leak check")
        return None, failures
    if len(launchers) > 1:
        failures.append(f"the tests run the leak check through different commands: {launchers}")
    programs = [name for names in launchers.values() for name in names]
    for family in ("_tests", "fuzz_replay."):
        if not any(family in name for name in programs):
            failures.append(f"no test of the {family.strip('._')} programs runs behind the leak check")
    return list(next(iter(launchers))), failures


def names(text, function):
    """Whether a fault in text names the program's frame in function, in the fixture's source: the line
    after the fault's "at:"."""
    lines = text.splitlines()
    return any(line.endswith(" at:") and function in after and "LeakFixture.cpp" in after
               for line, after in zip(lines, lines[1:]))


def check_launcher(launcher, fixture, env):
    """The launcher in front of the fixture, in each case."""
    failures = []
    for mode, function in CASES:
        run = subprocess.run(launcher + ["--", fixture, mode], env=env, capture_output=True, text=True,
                             errors="replace", timeout=300)
        said = f"\n---- output ----\n{run.stderr}"
        faults = run.stderr.count("leak check: FAILED: ")
        passed = "".join(line for line in run.stderr.splitlines() if "left to the libraries" in line)
        if LIBRARY not in passed:
            failures.append(f"{mode}: what the library made for itself was not named as its own{said}")
        if function is None and (run.returncode != 0 or faults):
            failures.append(f"{mode}: the launcher failed a run where the program leaked nothing "
                            f"(exit code {run.returncode}){said}")
        if function is not None:
            if run.returncode != 1:
                failures.append(f"{mode}: the launcher ended with {run.returncode} for a leak of the "
                                f"program's{said}")
            if faults != 1 or not names(run.stderr, function):
                failures.append(f"{mode}: expected one fault, named by {function} in LeakFixture.cpp{said}")
            if mode == "opendir" and "alloc_dir" not in run.stderr:
                failures.append("opendir: the C library's frames have no names: its debugging symbols "
                                "(libc6-dbg, which scripts/deps installs) are missing")
    return failures


def check_harness(fixture, env):
    """The end-to-end harness's check (check_clean_exit, and the scenario made again with whole stacks when
    a leak needs them) on runs of the program, in sessions without an X server: each leak of the program's
    fails the scenario, named by the program's frame."""
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for mode, function in CASES:
            sessions = []

            def open_session(whole_stacks):
                session = SimpleNamespace(name=f"leak_check-{mode}", artifacts=Path(folder),
                                          root=Path(folder), env=harness.sanitized(env, whole_stacks),
                                          program=Path(fixture).resolve(), runs=[], handed_over=set())
                sessions.append(session)
                return session

            def scenario(session):
                program = harness.Program(session, [mode], mode)
                session.runs.append(program)
                program.check_clean_exit(timeout=300)

            try:
                harness.judged(scenario, open_session)
                failed = None
            except harness.Failure as failure:
                failed = str(failure)
            finally:
                for session in sessions:
                    for program in session.runs:
                        program.kill()
            output = "\n".join(program.stderr_path.read_text(errors="replace")
                               for session in sessions for program in session.runs)
            if function is None and failed:
                failures.append(f"{mode}: the harness failed a run where the program leaked nothing: "
                                f"{failed}")
            if function is not None and not (failed and names(failed, function)):
                failures.append(f"{mode}: the harness did not fail the run by the program's leak in "
                                f"{function}:\n{failed}\n---- output ----\n{output}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--build", required=True)
    options = parser.parse_args()
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    launcher, failures = check_wiring(test_list(options.ctest, options.build))
    if launcher:
        failures += check_launcher(launcher, options.fixture, env)
    failures += check_harness(options.fixture, env)
    for failure in failures:
        print(f"FAILED {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    raise SystemExit(main())
