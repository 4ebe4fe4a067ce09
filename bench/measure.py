#!/usr/bin/env python3
"""Bytes on the wire: the program driven through a fixed script of keys inside tmux at
80x25, every byte the terminal receives recorded, each step set against the fewest bytes
an encoder painting in reading order could have sent (lower_bound.py) and against ncurses
presenting the same screens. Then the whole-process figures: start to first frame and peak
memory. With --summary, one line for each TERM given instead.

Usage: measure.py --program build/grixzarn --replay build/bench/ncurses_replay [--quiet]
       measure.py --program ... --replay ... --summary --term vt100 --term screen ...
"""

import argparse
import os
import pty
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

import fcntl
import termios

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lower_bound import SessionBound, infocmp_terminal  # noqa: E402
from tmux_recorder import Recorder, tmux_available  # noqa: E402

WIDTH, HEIGHT = 80, 25
WINDOW_ROWS = HEIGHT - 1
BAUDS = (2400, 9600)
BITS_PER_BYTE = 10  # 8N1: a start bit, eight data bits, a stop bit

# A record as a run of the program saves it: every field holds a value the menu offers.
SAVED_RECORD = (b"OFF" b"ON " b"9600 " b"ATDT" b"5551234" b"2"
                + (2).to_bytes(2, "little") + (1).to_bytes(2, "little") + b"OFF" b"OFF")
assert len(SAVED_RECORD) == 33

# (name, how the keys are sent, the keys, whether the window scrolls in this step)
SCRIPT = [
    ("start", "start", None, True),
    ("a", "type", "a", False),
    ("b", "type", "b", False),
    ("c", "type", "c", False),
    ("3", "type", "3", False),
    ("Enter", "press", "Enter", False),
    ("e", "type", "e", True),
    ("2", "type", "2", True),
    ("i", "type", "i", True),
    ("4", "type", "4", True),
    ("21 x a", "paste", "a" * 21, False),
    ("q", "type", "q", False),
]


class Step:
    def __init__(self, name, scrolls, sent, capture, screen, cursor):
        self.name, self.scrolls, self.sent = name, scrolls, sent
        self.capture, self.screen, self.cursor = capture, screen, cursor
        self.bound = self.shift = 0


def as_shown(screen, coloured):
    """The screen as the terminal shows it. tmux reads cells erased to the end of a row back
    as the default background, whatever the background they were erased in; on a terminal of
    colours, where the program never uses the default one, such a blank is the black it was
    erased in."""
    if not coloured:
        return screen
    return [[(" ", fg, 0) if char == " " and bg is None else (char, fg, bg)
             for char, fg, bg in row] for row in screen]


def run_script(command, workdir, term, replaying=False, env=None):
    """Drives `command` through the script; a replay takes any one key per step. Returns
    the steps and the peak memory the program had reached before its last step."""
    coloured = infocmp_terminal(term).depth > 0
    steps = []
    peak = None
    with Recorder(command, workdir, WIDTH, HEIGHT, term, env) as rec:
        for name, how, keys, scrolls in SCRIPT:
            if name == SCRIPT[-1][0]:
                peak = rec.peak_memory_kb()
            before = rec.received()
            if how == "start":
                rec.start()
            elif replaying:
                rec.type_text("n")
            elif how == "type":
                rec.type_text(keys)
            elif how == "press":
                rec.press(keys)
            else:
                rec.paste(keys)
            after = rec.settle()
            capture = rec.capture()
            steps.append(Step(name, scrolls, rec.bytes_between(before, after), capture,
                              as_shown(rec.screen(capture), coloured), rec.cursor()))
        exit_code = rec.exit_code()
    if exit_code != 0:
        raise SystemExit(f"{command[0]} ended with exit code {exit_code}")
    return steps, peak


def add_bounds(steps, terminal):
    """Each step's bound, one session's: the cursor, the colours and the scroll region carried
    from step to step as the bound left them, the session's modes on its first and last."""
    session = SessionBound(terminal)
    for number, step in enumerate(steps):
        step.bound, step.shift = session.step(step.screen, step.cursor,
                                              final=number == len(steps) - 1)
    steps[0].bound += session.start()
    steps[-1].bound += session.end()


def blanks_evened(row):
    """The row with each blank in the foreground of the nearest glyph to its left (to its
    right before the first glyph). A blank's foreground does not show, but ncurses compares
    it and would paint again blanks that differ only there; so rows that look alike are
    made alike for the replay."""
    glyphs = [cell[1] for cell in row if cell[0] != " "]
    fg = glyphs[0] if glyphs else None
    evened = []
    for char, cell_fg, bg in row:
        if char != " ":
            fg = cell_fg
        evened.append((char, fg, bg))
    return evened


def write_screens(steps, path):
    """The screens for the replay: per step a header, the rows' text, then each row's
    foreground and background as two hex digits a cell ("--" for the default)."""
    def colours(row, which):
        return "".join("--" if cell[which] is None else f"{cell[which]:02x}" for cell in row)

    with open(path, "w", encoding="utf-8") as f:
        for step in steps:
            row, column, visible = step.cursor
            f.write(f"frame {row} {column} {int(visible)}\n")
            screen = [blanks_evened(cells) for cells in step.screen]
            for cells in screen:
                f.write("".join(cell[0] for cell in cells) + "\n")
            for cells in screen:
                f.write(colours(cells, 1) + "\n")
            for cells in screen:
                f.write(colours(cells, 2) + "\n")


def seconds(count, baud):
    return count * BITS_PER_BYTE / baud


def ratio(count, bound):
    return count / bound if bound else float("inf") if count else 1.0


def step_allowance(step):
    limit = 1.5 if step.scrolls else 1.3
    return max(limit * step.bound, step.bound + 10)


def print_screen(step, raw):
    print(f"  screen after '{step.name}' (cursor row {step.cursor[0]}, column "
          f"{step.cursor[1]}, {'shown' if step.cursor[2] else 'hidden'}):")
    if sys.stdout.isatty():  # in its colours, as capture-pane -e read it
        lines = step.capture.split("\n")[:HEIGHT]
        for number, line in enumerate(lines, 1):  # the colours carry on from line to line
            print(f"  {number:2}|{line}")
        print("\x1b[0m", end="")
    else:
        for number, cells in enumerate(step.screen, 1):
            print(f"  {number:2}|" + "".join(cell[0] for cell in cells).rstrip())
    if raw:
        print("  bytes received:", repr(step.sent))


def script_target(term):
    """The whole script's allowance over its bound: terminals without colours or erases of
    their own colour have fewer tools, and their bound counts every move."""
    return 1.1 if term in ("vt100", "vt220") else 1.02


def report(ours, theirs, quiet, show_bytes, target):
    mismatched = [o.name for o, t in zip(ours, theirs)
                  if [blanks_evened(r) for r in o.screen] != [blanks_evened(r) for r in t.screen]]
    if mismatched:
        print("WARNING: the ncurses replay showed other screens at steps:", mismatched)
    if not quiet:
        for step in ours:
            print_screen(step, show_bytes)
        print()

    header = (f"{'step':8} {'scroll':>6} {'bound':>6} {'ours':>6} {'ratio':>6} "
              f"{'2400 s':>7} {'9600 s':>7} {'ncurses':>8} {'bound':>6} {'ratio':>6} {'allowed':>8}")
    print(header)
    print("-" * len(header))
    for o, t in zip(ours, theirs):
        print(f"{o.name:8} {'yes' if o.scrolls else '':>6} {o.bound:6} {len(o.sent):6} "
              f"{ratio(len(o.sent), o.bound):6.2f} {seconds(len(o.sent), 2400):7.3f} "
              f"{seconds(len(o.sent), 9600):7.3f} {len(t.sent):8} {t.bound:6} "
              f"{ratio(len(t.sent), t.bound):6.2f} {step_allowance(o):8.0f}")
    total_bound = sum(s.bound for s in ours)
    total_ours = sum(len(s.sent) for s in ours)
    total_theirs = sum(len(s.sent) for s in theirs)
    total_their_bound = sum(s.bound for s in theirs)
    print("-" * len(header))
    print(f"{'total':8} {'':>6} {total_bound:6} {total_ours:6} "
          f"{ratio(total_ours, total_bound):6.2f} {seconds(total_ours, 2400):7.3f} "
          f"{seconds(total_ours, 9600):7.3f} {total_theirs:8} {total_their_bound:6} "
          f"{ratio(total_theirs, total_their_bound):6.2f} {target * total_bound:8.0f}")
    print()

    checks = []
    checks.append((f"whole script within {target} x its bound ({total_ours} <= "
                   f"{target * total_bound:.0f})", total_ours <= target * total_bound))
    checks.append((f"fewer bytes than ncurses in total ({total_ours} < {total_theirs})",
                   total_ours < total_theirs))
    for o, t in zip(ours, theirs):
        if len(t.sent) > 50:
            checks.append((f"'{o.name}': fewer bytes than ncurses ({len(o.sent)} < "
                           f"{len(t.sent)})", len(o.sent) < len(t.sent)))
    for o in ours:
        checks.append((f"'{o.name}': within {'1.5' if o.scrolls else '1.3'} x its bound or "
                       f"10 above ({len(o.sent)} <= {step_allowance(o):.0f})",
                       len(o.sent) <= step_allowance(o)))
    one_a = next(len(s.sent) for s in ours if s.name == "a")
    pasted = next(len(s.sent) for s in ours if s.name.startswith("21"))
    checks.append((f"21 pasted keys cost at most twice one 'a' ({pasted} <= {2 * one_a})",
                   pasted <= 2 * one_a))
    return checks


def peak_memory_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


def first_frame_and_memory(program, workdir, term, runs):
    """Start to the first frame on a pty, and the peak resident set there (VmHWM: the
    program's own, not the forking parent's as ru_maxrss would count), over `runs` runs."""
    times, peaks = [], []
    for _ in range(runs):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", HEIGHT, WIDTH, 0, 0))
        env = dict(os.environ, TERM=term, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        start = time.perf_counter()
        child = subprocess.Popen([program], cwd=workdir, stdin=slave, stdout=slave,
                                 stderr=slave, env=env, start_new_session=True)
        os.close(slave)
        received = b""
        while b"Abort!" not in received:
            ready, _, _ = select.select([master], [], [], 5.0)
            if not ready:
                raise SystemExit("no first frame within 5 seconds")
            piece = os.read(master, 65536)
            received += piece
            # Answered as a terminal would, so that the program need not wait for it at the end.
            os.write(master, b"\x1b[25;1R" * piece.count(b"\x1b[6n"))
        times.append(time.perf_counter() - start)
        peaks.append(peak_memory_kb(child.pid))
        os.write(master, b"!")
        child.wait()
        os.close(master)
    return times, peaks


def measure(program, replay, workdir, term):
    """The script run by the program and by the ncurses replay of its screens on one TERM:
    (ours, theirs, peak memory of ours)."""
    with open(os.path.join(workdir, "GRIXZARN.DAT"), "wb") as f:
        f.write(SAVED_RECORD)
    terminal = infocmp_terminal(term, WIDTH, HEIGHT)
    ours, peak = run_script([program], workdir, term)
    add_bounds(ours, terminal)
    screens = os.path.join(workdir, "screens.txt")
    write_screens(ours, screens)
    # ncurses without the alternate screen, which the program does not use either.
    terminfo = os.path.join(workdir, "terminfo")
    subprocess.run(f"infocmp -x {term} | sed -e 's/smcup=[^,]*,//' "
                   f"-e 's/rmcup=[^,]*,//' > {workdir}/entry && "
                   f"tic -x -o {terminfo} {workdir}/entry", shell=True, check=True,
                   capture_output=True)
    theirs, _ = run_script([replay, screens], workdir, term, replaying=True,
                           env={"TERMINFO": terminfo})
    add_bounds(theirs, terminal)
    return ours, theirs, peak


def summary(program, replay, workdir, terms):
    """One line a TERM: the whole script's bytes against its bound and against ncurses."""
    print(f"The whole script in tmux at {WIDTH}x{HEIGHT}, UTF-8, for each TERM:")
    header = (f"{'TERM':24} {'bound':>6} {'ours':>6} {'ratio':>6} {'2400 s':>7} "
              f"{'ncurses':>8} {'vs ncurses':>10} {'target':>7}")
    print(header)
    print("-" * len(header))
    checks = []
    for term in terms:
        ours, theirs, _ = measure(program, replay, workdir, term)
        bound = sum(s.bound for s in ours)
        sent = sum(len(s.sent) for s in ours)
        their = sum(len(s.sent) for s in theirs)
        target = script_target(term)
        print(f"{term:24} {bound:6} {sent:6} {ratio(sent, bound):6.3f} "
              f"{seconds(sent, 2400):7.2f} {their:8} {sent / their:10.2f} {target:7}")
        checks.append((f"{term}: within {target} x its bound ({sent} <= "
                       f"{target * bound:.0f})", sent <= target * bound))
        checks.append((f"{term}: fewer bytes than ncurses ({sent} < {their})", sent < their))
    print()
    return checks


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--quiet", action="store_true", help="leave the screens out")
    parser.add_argument("--bytes", action="store_true", help="print each step's bytes")
    parser.add_argument("--runs", type=int, default=30, help="runs for the start-up figures")
    parser.add_argument("--term", action="append", help="TERM inside tmux (tmux-256color)")
    parser.add_argument("--summary", action="store_true",
                        help="one line for each TERM, no step table, no start-up figures")
    args = parser.parse_args()
    if not tmux_available():
        raise SystemExit("tmux is needed")
    program = os.path.abspath(args.program)
    replay = os.path.abspath(args.replay)
    terms = args.term or ["tmux-256color"]

    workdir = tempfile.mkdtemp(prefix="grixzarn-bench-work-")
    try:
        if args.summary:
            checks = summary(program, replay, workdir, terms)
        else:
            term = terms[0]
            ours, theirs, peak = measure(program, replay, workdir, term)
            bce = infocmp_terminal(term).bce
            print(f"Bytes received by tmux at {WIDTH}x{HEIGHT}, TERM={term} "
                  f"({'with' if bce else 'without'} bce), UTF-8; ratios against the bound")
            checks = report(ours, theirs, args.quiet, args.bytes, script_target(term))

            with open(os.path.join(workdir, "GRIXZARN.DAT"), "wb") as f:
                f.write(SAVED_RECORD)
            times, peaks = first_frame_and_memory(program, workdir, term, args.runs)
            median_ms = statistics.median(times) * 1000
            print(f"start to first frame over {args.runs} runs on a pty: median "
                  f"{median_ms:.2f} ms, fastest {min(times) * 1000:.2f} ms, slowest "
                  f"{max(times) * 1000:.2f} ms")
            peak = max([peak, *peaks])
            print(f"peak resident memory (VmHWM): {peak} kB over the script and the start-ups")
            checks.append((f"start to first frame under 5 ms (median {median_ms:.2f} ms)",
                           median_ms < 5))
            checks.append((f"peak memory under 4 MB ({peak} kB)", peak * 1024 < 4_000_000))
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    print_checks(checks)
    return 0


def print_checks(checks):
    print()
    for text, passed in checks:
        print(f"{'met   ' if passed else 'MISSED'}  {text}")


if __name__ == "__main__":
    sys.exit(main())
