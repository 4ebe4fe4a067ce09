"""Prints what a test run skipped, from the records its tests left in one folder (see
run_e2e.py and tests/support/skip_recording_main.cpp): the count, then each reason with the
checks it kept from running.

    skipped 3:
      root ignores file modes; the injected cases cover this (2)
        LaunchFileWriter.AReadOnlyLaunchFileFailsAndStaysAsItWas
        SettingsStoreTest.AReadOnlyFileLoadsButCannotBeSaved
      tmux is not installed (1)
        test_main_menu.MainMenu.test_the_menu_shows
"""

import os
import sys


def read_skips(folder):
    """(name, reason) for each skip recorded, in a stable order."""
    skips = set()
    for entry in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, entry), encoding="utf-8", errors="replace") as f:
            for line in f:
                name, _, reason = line.rstrip("\n").partition("\t")
                skips.add((name, reason or "no reason given"))
    return sorted(skips)


def summary(skips):
    if not skips:
        return "skipped nothing"
    by_reason = {}
    for name, reason in skips:
        by_reason.setdefault(reason, []).append(name)
    lines = [f"skipped {len(skips)}:"]
    for reason, names in sorted(by_reason.items(), key=lambda item: (-len(item[1]), item[0])):
        lines.append(f"  {reason} ({len(names)})")
        lines.extend(f"    {name}" for name in names)
    return "\n".join(lines)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: skip_summary.py FOLDER")
    print(summary(read_skips(sys.argv[1])))
