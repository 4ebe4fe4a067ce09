"""Keys and kinds of terminal, end to end in tmux: keypad transmit mode for the session, what a
terminal sends besides keys, a paste far larger than the type-ahead, and what terminals
without cursor addressing or without bright colours are sent."""

import os
import re
import unittest

from expected_menu import MENU_LINES, expected_rows
from tmux_harness import (TmuxRun, built_with_address_sanitizer, read_recording, start_recorded,
                          temp_folder, tmux_available, wait_for_recording, wait_until)

EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "examples")


def example_record(name="standard"):
    with open(os.path.join(EXAMPLES, name, "GRIXZARN.DAT"), "rb") as f:
        return f.read()


def keypad_flags(run):
    """tmux's keypad flags for the pane: application cursor keys, application keypad."""
    return run._tmux("display-message", "-p", "-t", "0",
                     "#{keypad_cursor_flag} #{keypad_flag}").stdout.split()


def sgr_parameters(recorded):
    """Every parameter of every SGR sequence in the bytes, an empty one as 0."""
    found = []
    for match in re.finditer(rb"\x1b\[([0-9;]*)m", recorded):
        found += [int(p) if p else 0 for p in match.group(1).decode().split(";")]
    return found


def proc_value(pid, name):
    """A field of /proc/<pid>/status or /proc/<pid>/io, as a number (kB for memory)."""
    for path in (f"/proc/{pid}/status", f"/proc/{pid}/io"):
        with open(path) as f:
            for line in f:
                key, _, value = line.partition(":")
                if key == name:
                    return int(value.split()[0])
    raise KeyError(name)


def both_menus(recording):
    """The recorded bytes once they hold the menu twice; None before."""
    recorded = read_recording(recording)
    return recorded if recorded.count(b"(!) Abort!\r\n") == 2 else None


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class KeypadMode(unittest.TestCase):
    def test_the_session_turns_keypad_transmit_mode_on_and_gives_it_back(self):
        for term, during in (("tmux-256color", ["1", "1"]), ("linux", ["0", "0"])):
            with self.subTest(term=term):
                with TmuxRun(term=term) as run:
                    run.wait_for_text("(!) Abort!")
                    self.assertEqual(keypad_flags(run), during, "smkx while the menu waits")
                    # In keypad mode the cursor keys come as ESC O D: still a key at a prompt.
                    run.send_text("g")
                    run.wait_for_text("Number to dial:")
                    run.send_text("5551234")
                    run.send_keys("Left", "Left", "BSpace", "Home", "DC", "Enter")
                    run.wait_for_text("[55134  ]")
                    run.send_text("!")
                    self.assertEqual(run.wait_exit(), 0)
                    self.assertEqual(keypad_flags(run), ["0", "0"], "rmkx at the end")


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class WhatTerminalsSendBesidesKeys(unittest.TestCase):
    def test_mouse_reports_strings_and_replies_change_nothing_and_q_saves_the_record_as_it_was(self):
        record = example_record()
        with TmuxRun(files={"GRIXZARN.DAT": record}) as run:
            run.wait_for_text("(!) Abort!")
            before = run.rows()
            # A click at column 1, row 1 would be "!" and at column 49 "Q" if read as keys;
            # the title string would toggle A and B and open the skill prompt.
            reports = (b"\x1b[M !!" + b"\x1b[M Q!" + b"\x1b[<0;10;5M\x1b[<0;10;5m" +
                       b"\x1b[32;49;1M" + b"\x1b[I\x1b[O" + b"\x1b[24;80R\x1b[?64;1;2c" +
                       b"\x1b]2;abc\x1b\\" + b"\x1b]2;" + b"abc" * 33333 + b"\x07")
            folder = temp_folder()
            paste = os.path.join(folder, "reports")
            with open(paste, "wb") as f:
                f.write(reports)
            read_before = proc_value(run.pid(), "rchar")
            run._tmux("load-buffer", "-b", "reports", paste)
            run._tmux("paste-buffer", "-b", "reports", "-r", "-t", "0")
            # Read through the last report (or through whatever came of it) before "q".
            def read_all_or_ended():
                try:
                    return proc_value(run.pid(), "rchar") - read_before >= len(reports)
                except FileNotFoundError:
                    return True
            wait_until(read_all_or_ended, what="the program to read the reports")
            self.assertTrue(os.path.exists(f"/proc/{run.pid()}"), "a report ended the program")
            run.send_text("q")
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual(run.rows(), before)
            self.assertEqual(run.file("GRIXZARN.DAT"), record)

    @unittest.skipIf(built_with_address_sanitizer(), "memory is measured in the plain build")
    def test_a_20_mb_paste_keeps_resident_memory_flat_and_rings_the_bell_once(self):
        folder = temp_folder()
        paste = os.path.join(folder, "paste")
        size = 20 * 1024 * 1024
        with open(paste, "wb") as f:
            f.write(b"x" * size)  # keys that only redraw the menu
        run, recording = start_recorded()
        with run:
            run.wait_for_text("(!) Abort!")
            pid = run.pid()
            peak_before = proc_value(pid, "VmHWM")
            read_before = proc_value(pid, "rchar")
            run._tmux("load-buffer", "-b", "paste", paste)
            run._tmux("paste-buffer", "-b", "paste", "-t", "0")
            wait_until(lambda: proc_value(pid, "rchar") - read_before >= size, timeout=120,
                       what="the program to read the whole paste")
            peak_after = proc_value(pid, "VmHWM")
            # The type-ahead may be full when a key comes: press "!" until one is taken.
            self.assertEqual(run.answer_exit_pause("!", timeout=60), 0)
            recorded = wait_for_recording(recording)
        self.assertLessEqual(peak_after - peak_before, 1024,
                             f"peak resident memory went from {peak_before} to {peak_after} kB")
        # One bell a burst of dropped keys; the paste is one burst, unless tmux paused in it.
        self.assertGreaterEqual(recorded.count(b"\a"), 1)
        self.assertLessEqual(recorded.count(b"\a"), 10)


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class KindsOfTerminal(unittest.TestCase):
    def test_a_failure_on_a_terminal_without_cursor_addressing_still_pauses(self):
        workdir = temp_folder()
        os.mkdir(os.path.join(workdir, "GRIXZARN.DAT"))  # the data file cannot be opened
        with TmuxRun(workdir=workdir, term="dumb") as run:
            run.wait_for_text("Press any key to return to system")
            self.assertFalse(run.exited(), "the exit pause waits for a key")
            self.assertEqual(run.answer_exit_pause(" "), 255)

    def test_a_terminal_without_cursor_addressing_gets_plain_lines_and_keys_still_work(self):
        run, recording = start_recorded(term="dumb")
        with run:
            run.wait_for_text("(!) Abort!")
            run.send_text("c")
            run.wait_for_text("Skill level (1-4):")
            run.send_text("34")
            run.wait_for_text("Skill level (1-4):34")  # echoed while it is typed
            run.send_keys("BSpace")
            run.wait_for(lambda rows: "Skill level (1-4):3" in rows, what="the 4 rubbed out")
            run.send_keys("Enter")
            wait_until(lambda: "(C) Skill Level [ 3 ]" in "\n".join(run.rows()),
                       what="the menu drawn again with skill 3")
            run.send_text("q")
            self.assertEqual(run.wait_exit(), 0)
            recorded = wait_until(lambda: both_menus(recording), what="both menus recorded")
        self.assertNotIn(b"\x1b", recorded)
        self.assertNotIn(b"\n", recorded.replace(b"\r\n", b""), "every line ends in CR LF")
        lines = [line.rstrip() for line in recorded.decode("utf-8").split("\r\n")]
        first = lines.index(MENU_LINES[3])
        self.assertEqual(lines[first - 3:first + 24], MENU_LINES)
        # The echo: "3" and "4" as typed; Backspace writes the row again from its start.
        self.assertEqual(lines[first + 24],
                         "Skill level (1-4):34\rSkill level (1-4):3 \rSkill level (1-4):3")
        self.assertEqual(lines[first + 25:first + 25 + 27],
                         [line.replace("[ 0 ]", "[ 3 ]", 1) if "Skill" in line else line
                          for line in MENU_LINES])

    def test_each_kind_gets_only_the_colours_it_has(self):
        cells = [
            # term, SGR parameters it must never get, one it must get
            ("screen", set(range(90, 98)) | set(range(100, 108)), 1),  # bright as bold
            ("vt220", set(range(1, 108)), None),                       # no colour at all
            ("tmux-256color", {1, 22}, 97),                            # bright as 90..97
        ]
        for term, forbidden, needed in cells:
            with self.subTest(term=term):
                run, recording = start_recorded(term=term)
                with run:
                    run.wait_for_text("(!) Abort!")
                    self.assertEqual(run.rows(), expected_rows(25))
                    run.send_text("!")
                    self.assertEqual(run.wait_exit(), 0)
                    recorded = wait_for_recording(recording)
                sent = set(sgr_parameters(recorded))
                self.assertEqual(sent & forbidden, set())
                if needed is not None:
                    self.assertIn(needed, sent)


if __name__ == "__main__":
    unittest.main()
