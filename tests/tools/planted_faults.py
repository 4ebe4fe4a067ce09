#!/usr/bin/env python3
"""Plants one-line faults, one at a time, into a scratch copy of the tree and runs the tests
against each: every promise the README makes should have a test that fails when it breaks.

A developer's tool, not part of `make test` (it builds once and then runs the suite once per
fault: minutes). The faults are the table FAULTS below: the promise, the file, a line of it
(found by an exact, unique substring) and what that line becomes.

Usage: planted_faults.py [--only SUBSTRING] [--jobs N] [--keep]
Prints one line per fault, "caught" with the tests that failed or "MISSED", then the count;
exits 1 when a fault was missed or could not be planted.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class Fault:
    def __init__(self, promise, path, line, becomes, tests=None):
        self.promise = promise  # what the README says, in short
        self.path = path        # from the top of the tree
        self.line = line        # an exact substring of the one line to change
        self.becomes = becomes  # what that substring becomes
        self.tests = tests      # a ctest -R pattern to run; None: every test


FAULTS = [
    # Menu and keys
    Fault("menu keys act in either case", "src/console/upper_case.cpp",
          "for (int b = 'a'; b <= 'z'; ++b) {", "for (int b = 'a'; b <= 'p'; ++b) {"),
    Fault("! leaves at once with nothing saved", "src/app/program_flow.cpp",
          'if (menu_key == "!") console.EndProgram();', 'if (menu_key == "!") break;'),
    Fault("any other key only redraws the menu", "src/app/program_flow.cpp",
          'if (menu_key == "Q") break;', 'if (menu_key == "Q" || menu_key == "X") break;'),
    # Files
    Fault("the record goes out whole at offset 0", "src/settings/settings_store.cpp",
          "constexpr std::uint64_t kRecordOffset = 0;", "constexpr std::uint64_t kRecordOffset = 1;"),
    Fault("an existing file in another letter case is used", "src/console/files/file_services.cpp",
          "std::ranges::find(names, name) == names.end()) {", "false) {"),
    # Terminal
    Fault("the terminal is given back on every way out", "src/console/terminal/terminal.cpp",
          "tcsetattr(fd_, TCSADRAIN, &*saved_);", "(void)saved_;"),
    Fault("a stop from outside and fg draw the whole screen anew",
          "src/console/terminal/terminal_hold.cpp",
          "if (signals_.TakeContinued() || !held_) {", "if (!held_) {"),
]


def plant(scratch, fault):
    """Changes the fault's line in the scratch copy; returns the original text of the file,
    or raises ValueError when the line is not found exactly once."""
    path = os.path.join(scratch, fault.path)
    with open(path, encoding="utf-8") as f:
        original = f.read()
    lines = original.split("\n")
    hits = [i for i, text in enumerate(lines) if fault.line in text]
    if len(hits) != 1:
        raise ValueError(f"{fault.path}: the line is found {len(hits)} times: {fault.line!r}")
    lines[hits[0]] = lines[hits[0]].replace(fault.line, fault.becomes, 1)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    return original


def run(command, cwd, timeout=None):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=timeout)


def failed_tests(ctest_output):
    return re.findall(r"^\s*\d+ - (\S+) \(Failed|^\s*\d+ - (\S+) \(Timeout", ctest_output, re.M)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", help="plant only the faults whose promise holds this text")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--keep", action="store_true", help="keep the scratch copy")
    args = parser.parse_args(argv[1:])
    faults = [f for f in FAULTS if not args.only or args.only in f.promise]

    scratch = tempfile.mkdtemp(prefix="grixzarn-planted-")
    os.chmod(scratch, 0o755)  # the tests that run the program as another user reach it
    try:
        # The tree as committed and changed, without build folders.
        files = run(["git", "ls-files", "-co", "--exclude-standard"], ROOT).stdout.split("\n")
        for name in filter(None, files):
            target = os.path.join(scratch, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if os.path.isfile(os.path.join(ROOT, name)):
                shutil.copy2(os.path.join(ROOT, name), target)
        build = os.path.join(scratch, "build")
        configure = run(["cmake", "-S", scratch, "-B", build, "-DCMAKE_BUILD_TYPE=Release"], scratch)
        if configure.returncode != 0:
            print(configure.stdout + configure.stderr)
            return 1
        first = run(["cmake", "--build", build, "-j", str(args.jobs)], scratch)
        if first.returncode != 0:
            print(first.stdout[-3000:] + first.stderr[-3000:])
            return 1

        # The suite must pass before anything is planted, or a failure says nothing.
        baseline = run(["ctest", "--test-dir", build, "-j", str(args.jobs), "--timeout", "300"],
                       scratch)
        if baseline.returncode != 0:
            broken = sorted({a or b for a, b in failed_tests(baseline.stdout)})
            print("the suite fails before any fault is planted: " + ", ".join(broken))
            return 1

        missed = 0
        for fault in faults:
            try:
                original = plant(scratch, fault)
            except ValueError as error:
                print(f"NOT PLANTED  {fault.promise}: {error}")
                missed += 1
                continue
            try:
                built = run(["cmake", "--build", build, "-j", str(args.jobs)], scratch)
                if built.returncode != 0:
                    print(f"NOT PLANTED  {fault.promise}: the fault does not build")
                    missed += 1
                    continue
                command = ["ctest", "--test-dir", build, "-j", str(args.jobs), "--timeout", "300"]
                if fault.tests:
                    command += ["-R", fault.tests]
                result = run(command, scratch)
                names = sorted({a or b for a, b in failed_tests(result.stdout)})
                if result.returncode != 0 and names:
                    shown = ", ".join(names[:4]) + (f" and {len(names) - 4} more" if len(names) > 4 else "")
                    print(f"caught       {fault.promise}: {shown}")
                else:
                    print(f"MISSED       {fault.promise} ({fault.path})")
                    missed += 1
            finally:
                with open(os.path.join(scratch, fault.path), "w", encoding="utf-8") as f:
                    f.write(original)
        print(f"{len(faults) - missed} of {len(faults)} planted faults caught")
        return 1 if missed else 0
    finally:
        if args.keep:
            print(f"scratch copy kept in {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
