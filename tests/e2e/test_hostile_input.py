"""Hostile input: data files holding every byte value, and megabytes of random keys.

Whatever bytes the data file holds, the terminal gets only glyphs and the presenter's own
sequences, its modes and title stay as they were, and "Q" writes the bytes back unchanged.
Random keys, piped in or typed, end the program normally or with a clear report, never with
a crash, and its memory stays flat however long the input runs.
"""

import concurrent.futures
import os
import random
import re
import resource
import shutil
import subprocess
import tempfile
import time
import unittest

from tmux_harness import (BIN, TmuxRun, built_with_address_sanitizer, start_recorded,
                          temp_folder, tmux_available, wait_for_recording, wait_until)

MEGABYTE = 1 << 20


# AddressSanitizer keeps freed memory in quarantine, so resident size grows without a leak,
# and valgrind cannot run its binaries: those checks belong to the plain build.
SANITIZED = built_with_address_sanitizer()
REPORT = re.compile(rb"(.+) in module GRIXZARN at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$")
# Keys that leave the menu, or break a line entry; left out where the input must run to its end.
LEAVING_KEYS = b"!qQ\x03"

# The record's fields that the menu shows as glyphs: (menu row, offset, width). The option
# lines stand on rows 13 to 21, their values from column 35 on.
SHOWN_FIELDS = [(13, 0, 3), (14, 3, 3), (17, 6, 5), (18, 11, 4), (19, 15, 7), (20, 22, 1),
                (21, 27, 3)]
SHOWN_OFFSETS = [offset + i for _, offset, width in SHOWN_FIELDS for i in range(width)]
VALUE_COLUMN = 35

# Control bytes that act on the screen when written (bell, tab, line ends, home, clear, the
# four cursor moves); every other byte is shown as its glyph.
ACTING_BYTES = {0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F}
GLYPH_BYTES = [b for b in range(256) if b not in ACTING_BYTES]

# What the terminal must show for a glyph byte: the code page 437 glyph (0x00 as a blank).
LOW_GLYPHS = (" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")


def glyph(byte):
    if byte < 0x20:
        return LOW_GLYPHS[byte]
    if byte == 0x7F:
        return "⌂"
    return bytes([byte]).decode("cp437")


def record_showing(values, k):
    """A record with `values` in its shown fields from the k-th run of them on, and bytes
    of every kind in the rest."""
    record = bytearray((k * 7 + p * 37) % 256 for p in range(33))
    for j, offset in enumerate(SHOWN_OFFSETS):
        record[offset] = values[(k * len(SHOWN_OFFSETS) + j) % len(values)]
    return bytes(record)


def glyph_records():
    """Records that together show every glyph byte in the shown fields, then one of ESC and
    one of 0xFF throughout."""
    runs = (len(GLYPH_BYTES) + len(SHOWN_OFFSETS) - 1) // len(SHOWN_OFFSETS)
    return [record_showing(GLYPH_BYTES, k) for k in range(runs)] + [b"\x1b" * 33, b"\xff" * 33]


def acting_records():
    """Records whose shown fields hold the acting control bytes, and one that tries to set
    the terminal's title and modes and to clear it."""
    acting = sorted(ACTING_BYTES)
    attack = b"\x1b]0;TITLE\x07\x1b[?1049h\x1b[2J\x1bc\x9b?1l\x1b[?1000h\x1bP"
    return [record_showing(acting, k) for k in range(3)] + [(attack * 2)[:33]]


# The terminal state that hostile bytes could change, as tmux reports it.
STATE_FORMAT = " ".join("#{%s}" % name for name in (
    "pane_title", "alternate_on", "insert_flag", "keypad_cursor_flag", "keypad_flag",
    "mouse_any_flag", "mouse_sgr_flag", "origin_flag", "wrap_flag", "cursor_flag",
    "scroll_region_upper", "scroll_region_lower"))

# Everything the presenter sends: its CSI sequences (cursor moves and places, erasing,
# shifting rows, colours, the scroll region, autowrap, cursor visibility and shape, cursor
# keys' mode, the position request of the flow control), reverse index and the keypad's
# mode; glyphs as UTF-8; CR, LF, BS and the bell. Nothing else may reach the terminal.
PRESENTER_SEQUENCE = re.compile(rb"\x1b\[\??[0-9;]*(?: q|[ABCDGHJKLMSTXmnrhlc])|\x1b[M=>]")


def foreign_output(recorded):
    """What in the recorded terminal input is not the presenter's own: a description, or
    None when everything is."""
    text = PRESENTER_SEQUENCE.sub(b"", recorded)
    if b"\x1b" in text:
        at = text.index(b"\x1b")
        return f"a foreign escape sequence {text[at:at + 12]!r}"
    try:
        decoded = text.decode("utf-8")
    except UnicodeDecodeError as error:
        return f"invalid UTF-8: {error}"
    for ch in decoded:
        if (ord(ch) < 0x20 and ch not in "\r\n\b\a") or 0x7F <= ord(ch) < 0xA0:
            return f"a raw control character {ch!r}"
    return None


def tmux_state(run):
    return run._tmux("display-message", "-p", "-t", "0", STATE_FORMAT).stdout


def shown_fields(cells, record):
    """The shown fields as the terminal has them and as they must read: (row, got, want)."""
    for row, offset, width in SHOWN_FIELDS:
        field = record[offset:offset + width]
        want = "".join(glyph(b) for b in field) + "]"
        got = "".join(c.char for c in cells[row - 1][VALUE_COLUMN - 1:VALUE_COLUMN + width])
        yield row, got, want


def check_record(record, states, glyphs_shown):
    """Runs the program over `record` and quits. Returns what went wrong (empty when the
    terminal got nothing of the record's own, its state stayed, both files keep the bytes
    and, with `glyphs_shown`, the shown fields read as their glyphs)."""
    state_during, state_after = states
    faults = []

    def expect(condition, what):
        if not condition:
            faults.append(what)

    run, recording = start_recorded(files={"GRIXZARN.DAT": record})
    with run:
        run.wait_for_text("(!) Abort!")
        if glyphs_shown:
            try:
                wait_until(lambda: all(got == want for _, got, want in
                                       shown_fields(run.cells(), record)),
                           what="the shown fields")
            except AssertionError:
                for row, got, want in shown_fields(run.cells(), record):
                    expect(got == want, f"row {row} shows {got!r}, not {want!r}")
        expect(tmux_state(run) == state_during, "the terminal state changed in the menu")

        run.send_text("q")
        expect(run.wait_exit() == 0, "the program did not end with 0")
        try:
            recorded = wait_for_recording(recording)
        except AssertionError as error:
            faults.append(str(error))
            return faults
        expect(tmux_state(run) == state_after, "the terminal state changed at the end")
        expect(run.stty("after") == run.stty("before"), "the terminal settings changed")
        expect(run.file("GRIXZARN.DAT") == record, "the data file changed")
        launch = run.file("HOLLENT.CFG") or b""
        if record[30:33] != b"ON ":
            for label, offset, width in ((b"BAUD:   ", 6, 5), (b"DIAL:   ", 11, 4),
                                         (b"NUMBER: ", 15, 7), (b"PORT:   ", 22, 1)):
                line = label + record[offset:offset + width] + b"\r\n"
                expect(line in launch, f"the launch file lacks {line!r}")
        expect(len(recorded) > 1000, "too little reached the terminal")
        foreign = foreign_output(recorded)
        expect(foreign is None, f"the terminal got {foreign}")
    return faults


def random_keys(seed, size, leave_out=b""):
    generator = random.Random(seed)
    keys = bytearray()
    while len(keys) < size:
        chunk = generator.randbytes(65536)
        if leave_out:
            chunk = chunk.translate(None, leave_out)
        keys += chunk
    return bytes(keys[:size])


def run_piped(keys, workdir):
    """Runs the program with `keys` as standard input and standard output in a file, away
    from any terminal; returns the exit status, the output and the largest resident size
    in kilobytes."""
    with tempfile.TemporaryFile() as keys_file, tempfile.TemporaryFile() as output:
        keys_file.write(keys)
        keys_file.seek(0)
        process = subprocess.Popen([BIN], stdin=keys_file, stdout=output,
                                   stderr=subprocess.STDOUT, cwd=workdir,
                                   start_new_session=True)
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        output.seek(0)
        return process.returncode, output.read(), usage.ru_maxrss


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class HostileDataFile(unittest.TestCase):
    # Each record runs in a tmux server of its own, a few at a time.
    PARALLEL_RUNS = 4

    @classmethod
    def setUpClass(cls):
        """The terminal state with an ordinary record, while the menu shows and after."""
        with TmuxRun() as run:
            run.wait_for_text("(!) Abort!")
            during = tmux_state(run)
            run.send_text("!")
            if run.wait_exit() != 0:
                raise AssertionError("the program did not end normally on !")
            cls.states = during, tmux_state(run)

    def check_records(self, records, glyphs_shown):
        with concurrent.futures.ThreadPoolExecutor(self.PARALLEL_RUNS) as pool:
            outcomes = pool.map(lambda r: check_record(r, self.states, glyphs_shown), records)
            for number, (record, faults) in enumerate(zip(records, outcomes)):
                with self.subTest(record=number, bytes=record):
                    self.assertEqual(faults, [])

    def test_every_glyph_byte_is_shown_as_its_glyph_and_written_back_unchanged(self):
        records = glyph_records()
        self.check_records(records, glyphs_shown=True)
        shown = {record[offset + i] for record in records for _, offset, width in SHOWN_FIELDS
                 for i in range(width)}
        self.assertEqual(shown, set(GLYPH_BYTES))

    def test_control_bytes_act_on_the_model_and_never_reach_the_terminal(self):
        self.check_records(acting_records(), glyphs_shown=False)


class RandomKeysPiped(unittest.TestCase):
    def test_a_megabyte_of_random_keys_ends_normally_or_with_a_report(self):
        for seed in range(12):
            with self.subTest(seed=seed):
                code, output, _ = run_piped(random_keys(seed, MEGABYTE),
                                            temp_folder())
                self.assertIn(code, (0, 255), "ended by a signal or an unknown code")
                if code == 255:
                    self.assertRegex(output[-200:], REPORT)

    def test_a_megabyte_with_no_way_out_is_read_to_its_end_in_flat_memory(self):
        workdir = temp_folder()
        keys = random_keys(100, MEGABYTE, leave_out=LEAVING_KEYS)
        _, _, small_rss = run_piped(keys[:16384], workdir)
        code, output, large_rss = run_piped(keys, workdir)
        self.assertEqual(code, 255)
        match = REPORT.search(output[-200:])
        self.assertIsNotNone(match, output[-200:])
        self.assertEqual(match.group(1).split(b"\r\n")[-1], b"Input past end of file")
        if not SANITIZED:
            self.assertLess(large_rss - small_rss, 2048,
                            f"resident size grew from {small_rss} to {large_rss} kB")


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class RandomKeysTyped(unittest.TestCase):
    CHUNK = 65536

    def type_until_the_end(self, run, keys):
        """Types keys into the running program until they run out or the program ends (a
        break typed in a line entry ends it); returns how many it read. The keys go to the
        terminal as a paste, unchanged (-r: LF stays LF), each part once the program has
        read the one before."""
        pid = run.pid()
        early_peak = late_peak = None
        chunk_file = os.path.join(run.control, "keys.chunk")
        start = bytes_read(pid)
        consumed = 0
        while consumed < len(keys):
            try:
                peak = resident_peak(pid)
            except OSError:
                break  # the program has just ended
            if consumed >= self.CHUNK:
                early_peak = early_peak or peak
                late_peak = peak
            chunk = keys[consumed:consumed + self.CHUNK]
            with open(chunk_file, "wb") as f:
                f.write(chunk)
            run._tmux("load-buffer", "-b", "keys", chunk_file)
            run._tmux("paste-buffer", "-r", "-d", "-b", "keys", "-t", "0")
            reached, read = wait_until_read(pid, start + consumed + len(chunk))
            consumed = min(read - start, consumed + len(chunk))
            if not reached:
                break
        if early_peak and not SANITIZED:
            self.assertLess(late_peak - early_peak, 2048,
                            f"resident size grew from {early_peak} to {late_peak} kB")
        return consumed

    def test_a_megabyte_typed_into_the_terminal_never_crashes_the_program(self):
        keys = random_keys(7, MEGABYTE, leave_out=LEAVING_KEYS)
        workdir = temp_folder()
        typed, runs, started = 0, 0, time.monotonic()
        while typed < len(keys):
            runs += 1
            # Keys typed after the end must not kill the pane with it (Ctrl-\\, Ctrl-Z).
            with TmuxRun(workdir=workdir, prefix="stty -isig;") as run:
                run.wait_for_text("(!) Abort!")
                typed += self.type_until_the_end(run, keys[typed:])
                if not run.exited():
                    # Whatever state the keys left, this leaves: BEL ends a control string,
                    # Enter finishes a line entry (an empty line always fits, and so does a
                    # lone "!"), "!" leaves the menu or a choice menu's wait.
                    wait_until(lambda: leave_from_anywhere(run), timeout=60,
                               what="the program to end", interval=0.1)
                code = run.wait_exit(timeout=30)
                rows = run.rows()
                self.assertIn(code, (0, 255), "\n".join(rows))
                if code == 255:
                    self.assertTrue(any(REPORT.match((r + "\r\n").encode()) for r in rows),
                                    "\n".join(rows))
                self.assertEqual(run.stty("after"), run.stty("before"))
        print(f"\n  typed {typed} random bytes in {time.monotonic() - started:.1f} s, {runs} runs")


def leave_from_anywhere(run):
    if run.exited():
        return True
    run.send_keys("C-g", "Enter")
    run.send_text("!")
    return False


VALGRIND = shutil.which("valgrind")
# A descriptor open at exit, and the line after it (where it was opened, or that it was
# inherited, as the log valgrind writes is).
VALGRIND_OPEN_FD = re.compile(r"Open (?:file|AF_\w+ socket) descriptor (\d+):.*\n==\d+==\s+(.*)")


def valgrind_wrapper(directory):
    """A script that runs the program under memcheck, its log beside the script."""
    log = os.path.join(directory, "valgrind.log")
    script = os.path.join(directory, "under-valgrind.sh")
    with open(script, "w") as f:
        f.write("#!/bin/sh\n"
                f"exec {VALGRIND} --quiet --error-exitcode=99 --leak-check=full "
                "--errors-for-leak-kinds=definite,indirect --track-fds=yes "
                f"--log-file={log} {os.path.abspath(BIN)} \"$@\"\n")
    os.chmod(script, 0o755)
    return script, log


@unittest.skipUnless(VALGRIND and tmux_available() and not SANITIZED,
                     "needs valgrind, tmux and a build without sanitizers")
class UnderMemcheck(unittest.TestCase):
    def assert_clean(self, log_path):
        with open(log_path) as f:
            log = f.read()
        self.assertNotIn("== ERROR SUMMARY: ", log.replace("ERROR SUMMARY: 0 errors", ""), log)
        self.assertNotIn("definitely lost", log, log)
        self.assertIn("FILE DESCRIPTORS:", log, "descriptors were tracked")
        opened = [int(fd) for fd, origin in VALGRIND_OPEN_FD.findall(log)
                  if int(fd) > 2 and "inherited from parent" not in origin]
        self.assertEqual(opened, [], "every descriptor the program opened is closed\n" + log)

    def test_random_keys_piped_run_clean(self):
        control = temp_folder("grixzarn-valgrind-")
        script, log = valgrind_wrapper(control)
        keys = random_keys(3, 65536, leave_out=LEAVING_KEYS)
        with tempfile.TemporaryFile() as keys_file:
            keys_file.write(keys)
            keys_file.seek(0)
            code = subprocess.run([script], stdin=keys_file, stdout=subprocess.DEVNULL,
                                  cwd=temp_folder(),
                                  start_new_session=True).returncode
        self.assertEqual(code, 255, "input past its end, and no memcheck error")
        self.assert_clean(log)

    def test_a_quit_in_a_terminal_runs_clean(self):
        control = temp_folder("grixzarn-valgrind-")
        script, log = valgrind_wrapper(control)
        with TmuxRun(env={"GRIXZARN_BIN": script}) as run:
            run.wait_for_text("(!) Abort!", timeout=30)
            run.send_text("q")
            self.assertEqual(run.wait_exit(timeout=60), 0)
            self.assertIsNotNone(run.file("HOLLENT.CFG"))
        self.assert_clean(log)


def bytes_read(pid):
    """All the bytes the process has read so far, keys and files."""
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    return 0


def wait_until_read(pid, total, timeout=30.0):
    """Waits until the process has read `total` bytes: (True, bytes read), or (False, the
    bytes it had read) when it ended first."""
    deadline = time.monotonic() + timeout
    read = 0
    while time.monotonic() < deadline:
        try:
            read = bytes_read(pid)
        except OSError:
            return False, read
        if read >= total:
            return True, read
        time.sleep(0.005)
    raise AssertionError(f"the program stopped taking keys at {read} bytes")


def resident_peak(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


if __name__ == "__main__":
    unittest.main()
