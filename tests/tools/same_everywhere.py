#!/usr/bin/env python3
"""Runs the same piped sessions through several builds of the program (other compilers, C++
libraries, targets under qemu-user) and checks that each gives byte for byte the same output,
exit code, data file and launch file as the first: the record's byte order, the numbers' text
and the failure addresses do not depend on who built the program or where it runs.

Usage: same_everywhere.py PROGRAM... (a PROGRAM may carry its emulator: "qemu-arm -L /usr/..
build-armhf/grixzarn"). Prints one line per build and session that differs; exits 1 if any.
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile

# A record with numbers whose both bytes count: 0x0102 and -2 (0xFFFE) as the skill level and
# the episode, so that a build that swapped the bytes shows it.
SEEDED = b"ON ON 9600 ATDT5551234" + b"2" + bytes([0x02, 0x01, 0xFE, 0xFF]) + b"2  ON "
SESSIONS = [
    # (name, files in the folder before it starts, the keys piped in)
    ("seeded record shown, nothing saved", {"GRIXZARN.DAT": SEEDED}, b"!"),
    ("seeded record saved as it was", {"GRIXZARN.DAT": SEEDED}, b"q"),
    ("seeded record in another letter case, edited", {"grixzarn.dat": SEEDED},
     b"c4\re3f2g0123456789\rh3i1aq"),
    ("new folder, every field set", {}, b"abc3\rd2\re2f1g5550000\rh2i4q"),
    ("a number out of range, one too large to parse", {"GRIXZARN.DAT": SEEDED},
     b"c-1\rd70000\r2\rq"),
    ("input that runs out at a prompt", {}, b"c3"),
    ("Ctrl-C typed at a prompt", {}, b"g555\x03"),
    ("a data file that is a folder", {"GRIXZARN.DAT/": b""}, b"q"),
]


def run(program, files, keys):
    folder = tempfile.mkdtemp(prefix="grixzarn-same-")
    try:
        for name, content in files.items():
            if name.endswith("/"):
                os.mkdir(os.path.join(folder, name.rstrip("/")))
            else:
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(content)
        # A session of its own: no controlling terminal to draw on, for every build alike.
        command = [os.path.abspath(word) if os.path.exists(word) else word
                   for word in shlex.split(program)]
        result = subprocess.run(command, input=keys,
                                capture_output=True, cwd=folder, timeout=120,
                                start_new_session=True)
        left = {}
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            left[name] = None if os.path.isdir(path) else open(path, "rb").read()
        return {"exit code": result.returncode, "output": result.stdout,
                "errors": result.stderr, "files": left}
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main(argv):
    programs = argv[1:]
    if len(programs) < 2:
        print(__doc__)
        return 2
    differing = 0
    for name, files, keys in SESSIONS:
        first = run(programs[0], files, keys)
        for program in programs[1:]:
            got = run(program, files, keys)
            for part in first:
                if got[part] != first[part]:
                    differing += 1
                    print(f"{program}: {name}: the {part} differs from {programs[0]}'s:\n"
                          f"  {got[part]!r}\n  against {first[part]!r}")
    print(f"{len(SESSIONS)} sessions through {len(programs)} builds: "
          f"{'all the same' if not differing else f'{differing} differences'}")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
