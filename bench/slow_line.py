#!/usr/bin/env python3
"""A burst of keys on a slow line: the program behind pacing_relay.py at 240 bytes a second
(2400 baud) in tmux at 80x25, twenty toggles (the key a, ten a second) typed while its first
frame is still on its way. Twenty toggles leave the screen as it was, so the ideal sends
nothing beyond the first frame and the screen is final once that frame is through. Reports
the bytes sent beyond the first frame and the seconds from the last key to the final screen,
on a terminal that answers position requests and on one that does not (the relay drops the
answers), beside the ideal and beside each toggle sent as it comes, behind the first frame
(no flow control: the frame of a toggle and its way back measured on a fast line); with
--before, also for another build of the program.

Usage: slow_line.py --program build/grixzarn [--before old/grixzarn] [--term TERM]
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "tests", "support")
sys.path.insert(0, HERE)
sys.path.insert(0, SUPPORT)
from measure import HEIGHT, SAVED_RECORD, WIDTH, print_checks  # noqa: E402
from pacing_relay import read_log  # noqa: E402
from tmux_recorder import Recorder, tmux_available  # noqa: E402

RATE = 240          # bytes a second: 2400 baud, ten bits a byte
TOGGLES = 20
KEY_GAP = 0.1       # seconds between the toggles
QUIET = 3.0         # seconds without output that end the burst's measurement
REQUEST = b"\x1b[6n"
FRAME_UNDER_WAY = 40  # bytes through the line
RELAY = os.path.join(SUPPORT, "pacing_relay.py")


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise SystemExit(f"timed out waiting for {what}")
        time.sleep(0.02)


def fast_line(program, workdir, term):
    """On a fast line: the bytes the program sends up to its first frame, and for a toggle
    and its way back once the cursor is near (the second such pair), position requests left
    out."""
    with Recorder([program], workdir, WIDTH, HEIGHT, term) as rec:
        rec.start()
        marks = [rec.settle()]
        for _ in range(4):
            rec.type_text("a")
            marks.append(rec.settle())
        sent = rec.bytes_between(0, marks[-1])
        rec.type_text("!")
        rec.exit_code()
    first_frame = sent[:marks[0]].replace(REQUEST, b"")
    return len(first_frame), len(sent[marks[2]:marks[4]].replace(REQUEST, b""))


def burst(program, workdir, term, answers, first_size):
    """One burst behind the relay: (bytes beyond the first frame, seconds from the last key
    to the final screen, the ideal's seconds)."""
    log = os.path.join(workdir, f"relay-{'answers' if answers else 'silent'}.log")
    command = [sys.executable, RELAY, "--rate", str(RATE), "--log", log]
    if not answers:
        command.append("--no-answers")
    with Recorder(command + ["--", program], workdir, WIDTH, HEIGHT, term) as rec:
        rec.start()
        # Past the session's modes, which go out before the first frame is drawn: the frame
        # itself is on its way.
        wait_until(lambda: os.path.exists(log) and
                   sum(len(data) for _, data in read_log(log)) >= FRAME_UNDER_WAY, 10,
                   "the first frame to go out")
        started = time.monotonic()
        for toggle in range(TOGGLES):
            rec.type_text("a")
            pause = started + (toggle + 1) * KEY_GAP - time.monotonic()
            if pause > 0 and toggle + 1 < TOGGLES:
                time.sleep(pause)  # the typing's own pace
        last_key = time.monotonic()
        # Done once the line has been quiet for a while, and long enough after the first
        # frame that a flow control giving up on its answer has sent what it held back.
        give_up = read_log(log)[0][0] + first_size / RATE + 2.0
        last_size, quiet_since = -1, time.monotonic()
        while True:
            size = os.path.getsize(log)
            if size != last_size:
                last_size, quiet_since = size, time.monotonic()
            if time.monotonic() - quiet_since >= QUIET and time.monotonic() >= give_up:
                break
            time.sleep(0.05)
        records = read_log(log)
        rec.type_text("!")
        rec.exit_code(timeout=60)
    times, stream = [], b""
    for when, data in records:
        stream += data
        times += [when] * len(data)
    # The screen is final at the last byte that is no position request.
    end = len(stream)
    while stream.endswith(REQUEST, 0, end):
        end -= len(REQUEST)
    final = times[end - 1]
    ideal = times[min(first_size, len(times)) - 1]
    beyond = len(stream) - first_size
    return beyond, final - last_key, ideal - last_key


def measure(program, term):
    workdir = tempfile.mkdtemp(prefix="grixzarn-slow-line-")
    try:
        with open(os.path.join(workdir, "GRIXZARN.DAT"), "wb") as f:
            f.write(SAVED_RECORD)
        first, pair = fast_line(program, workdir, term)
        results = {}
        for answers in (True, False):
            with open(os.path.join(workdir, "GRIXZARN.DAT"), "wb") as f:
                f.write(SAVED_RECORD)
            results[answers] = burst(program, workdir, term, answers, first)
        return first, pair, results
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--before", help="another build to measure beside it")
    parser.add_argument("--term", default="tmux-256color")
    args = parser.parse_args()
    if not tmux_available():
        raise SystemExit("tmux is needed")
    builds = [("ours", os.path.abspath(args.program))]
    if args.before:
        builds.append(("before", os.path.abspath(args.before)))
    print(f"A slow line ({RATE} bytes a second) in tmux at {WIDTH}x{HEIGHT}, TERM={args.term}: "
          f"{TOGGLES} toggles, {1 / KEY_GAP:.0f} a second, during the first frame")
    header = f"{'':34} {'first frame':>11} {'beyond it':>10} {'last key to final':>18}"
    print(header)
    print("-" * len(header))
    checks = []
    measured = {}
    for name, program in builds:
        first, pair, results = measure(program, args.term)
        measured[name] = results
        ideal_seconds = results[True][2]
        # Each toggle sent as it comes, queued behind the first frame: no flow control.
        unpaced = ideal_seconds + TOGGLES // 2 * pair / RATE
        print(f"{name + ': the ideal':34} {first:11} {0:10} {ideal_seconds:17.2f}s")
        print(f"{name + ': each toggle sent':34} {first:11} {TOGGLES // 2 * pair:10} "
              f"{unpaced:17.2f}s")
        for answers, label in ((True, "answering"), (False, "not answering")):
            beyond, seconds, ideal = results[answers]
            print(f"{name + ': a terminal ' + label:34} {first:11} {beyond:10} {seconds:17.2f}s")
            if name == "ours":
                if answers:
                    checks.append((f"{label}: within 8 bytes of the ideal ({beyond} <= 8)",
                                   beyond <= 8))
                    checks.append((f"{label}: within 0.3 s of the ideal ({seconds:.2f} <= "
                                   f"{ideal + 0.3:.2f})", seconds <= ideal + 0.3))
                else:
                    # Given up within a second, after which the frames go out as they come.
                    checks.append((f"{label}: no later than each toggle sent ({seconds:.2f} "
                                   f"<= {unpaced:.2f})", seconds <= unpaced))
    if "before" in measured:
        ours, before = measured["ours"][False][1], measured["before"][False][1]
        checks.append((f"not answering: no slower than before ({ours:.2f} <= {before:.2f} "
                       f"+ 0.1)", ours <= before + 0.1))
    print_checks(checks)
    return 0


if __name__ == "__main__":
    sys.exit(main())
