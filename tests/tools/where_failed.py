#!/usr/bin/env python3
"""Turns the address of a failure report into the place in the source it names.

A report reads "Disk full in module GRIXZARN at address 927E:013B". The address is derived
from the failing operation's call site alone (ErrorAddress::Of in src/console/run_error.cpp):
the segment is the FNV-1a hash of the file's base name folded to 16 bits, the offset is the
line. This script hashes every source file under src/ and prints each file whose segment
matches, with the line and its text.

Usage: where_failed.py ADDRESS-OR-REPORT... [--src SRC_FOLDER]
  where_failed.py 927E:013B
  where_failed.py "Disk full in module GRIXZARN at address 927E:013B"
Exits 1 when an address names no place in the tree.
"""

import argparse
import os
import re
import sys

ADDRESS = re.compile(r"\b([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4})\b")
SOURCE_ENDINGS = (".h", ".cpp")


def fnv1a(data):
    value = 2166136261
    for byte in data:
        value ^= byte
        value = (value * 16777619) & 0xFFFFFFFF
    return value


def segment_of(base_name):
    value = fnv1a(base_name.encode())
    return (value ^ (value >> 16)) & 0xFFFF


def places(src, segment, offset):
    """(path, line, text) for every source file the address can name."""
    line = offset
    found = []
    for folder, _, names in sorted(os.walk(src)):
        for name in sorted(names):
            if not name.endswith(SOURCE_ENDINGS) or segment_of(name) != segment:
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as source:
                lines = source.read().splitlines()
            # A line past 65535 wraps the 16-bit offset; no file of ours is that long.
            text = lines[line - 1].strip() if 0 < line <= len(lines) else "(no such line)"
            found.append((os.path.relpath(path, os.path.dirname(src)), line, text))
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("reports", nargs="+", help="an address, or a report that holds one")
    parser.add_argument("--src", default=os.path.join(os.path.dirname(__file__), "..", "..", "src"))
    args = parser.parse_args(argv[1:])
    src = os.path.abspath(args.src)
    missing = 0
    for report in args.reports:
        match = ADDRESS.search(report)
        if not match:
            print(f"{report}: no address of the form XXXX:XXXX")
            missing += 1
            continue
        segment, offset = int(match.group(1), 16), int(match.group(2), 16)
        found = places(src, segment, offset)
        if not found:
            print(f"{match.group(0)}: no file under {src} has segment {segment:04X}")
            missing += 1
        for path, line, text in found:
            print(f"{match.group(0)}: {path}:{line}: {text}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
